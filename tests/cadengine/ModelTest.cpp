/*
 * Exercises the CAD model kept by CCadManager: entities, layers, drawings, notices, selection,
 * codes, labels, images, and saving and loading. Each test builds its own manager, makes entities
 * bound to it through their constructors, changes them, and checks both the entity and what the
 * manager's look-ups, counts and walks then report. Most points come from the NewPoint helper, and
 * tests about notices register a Recorder that keeps codes and objects in arrival order. Two
 * pieces of state reach beyond one manager: the number formatter installed for the label test,
 * which has to be removed again, and the memory streams that carry a saved model into a second
 * manager.
 */
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/BulkSelection.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/ModifyImageParams.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/numbers/CBrvNoManager.h"
#include "platform/numbers/NumUnits.h"
#include "platform/storage/Stream.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {
// Notice receiver that appends to two parallel vectors, so codes[i] and objects[i] describe the
// same notice. The object pointers serve as identities to compare and are not followed, because a
// removal notice names an object that is going away.
struct Recorder : INotifyReceiver {
    std::vector<uint32_t> codes;
    std::vector<void*> objects;
    void OnNotify(const SGCadNotice& n) override
    {
        codes.push_back(n.Code);
        objects.push_back(n.Object);
    }
    // Offers no other interface. The out pointer is cleared before failing, as COM expects, so a
    // caller that ignores the result does not go on with an uninitialised pointer.
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // No reference is counted: a Recorder is a local variable of its test, so its lifetime is the
    // scope and Release must not delete it.
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
};

// Makes a point at height 0 and gives it its EUID last, once position and code are set. The nested
// lock test relies on the whole sequence sending a single notice, the one for the added entity.
// Tests delete a point themselves just where its removal is part of what they check.
CEntityPoint* NewPoint(CCadManager& m, double x, double y, const QString& code = {})
{
    auto* p = new CEntityPoint(&m);
    p->SetXYZ(x, y, 0);
    p->SetCode(code);
    p->AutoCreateEUID();
    return p;
}
} // namespace

TEST(CadEuid, RebuiltEntityGetsItsFormerEuidWhenItsUniqueIdIsRestored)
{
    CCadManager m;
    CEntityPoint* p = NewPoint(m, 1, 2);
    // Both ids are copied out now because the entity is deleted below. The EUID is the number
    // looked up in the manager; the unique id is the key by which a rebuilt entity claims that
    // number back.
    const uint32_t euid = p->GetEUID();
    const gcUNIQUEID uid = p->GetGCADUniqueID();
    ASSERT_NE(euid, 0u);
    ASSERT_NE(uid, 0u);
    NewPoint(m, 5, 5); // another entity made meanwhile must not take the EUID
    delete p;
    EXPECT_EQ(m.FindEntityByEUID(euid), nullptr);

    auto* again = new CEntityPoint(&m);
    // The unique id has to be restored before AutoCreateEUID, since that call is where the former
    // EUID is looked for. In the other order the entity would already have a new number.
    again->SetGCADUniqueID(uid);
    EXPECT_EQ(again->AutoCreateEUID(), euid);
    EXPECT_EQ(m.FindEntityByEUID(euid), again);
    EXPECT_EQ(m.FindEntityByUniqueID(uid), again);

    // Without a restored id a rebuilt entity gets a new EUID and a new unique id.
    delete again;
    // Deleting the rebuilt entity gives the EUID up a second time, yet an entity that states no
    // unique id must not receive it: the number is kept for the id it belonged to.
    auto* fresh = new CEntityPoint(&m);
    EXPECT_NE(fresh->AutoCreateEUID(), euid);
    EXPECT_NE(fresh->GetGCADUniqueID(), uid);
}

// Entities are counted by type after they are made; those deleted before that, in any order, and
// new ones made in their memory must not upset the counts.
TEST(CadCounts, CountsByTypeFollowEntitiesDeletedBeforeTheyWereCounted)
{
    CCadManager m;
    // Baselines are taken first, so the test does not depend on what a new manager holds. Asking
    // for a count also has entities counted, which is why no count is asked for in the middle of a
    // round.
    const int points0 = m.GetEntityCountByType(ECadObjType::Point);
    const int lines0 = m.GetEntityCountByType(ECadObjType::PLine);
    std::vector<CCadEntity*> lines, points;
    // A round adds 55 lines and removes 21, and adds 50 points and removes 1, so the expected
    // totals grow by 34 and 49: 34 and 49 after the first round, 102 and 147 after the third. From
    // the second round on, the oldest entities were counted at the end of an earlier round, so
    // deletion of counted ones is covered as well.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 50; ++i) {
            lines.push_back(new CEntityPLine(&m));
            points.push_back(NewPoint(m, i, round));
        }
        // the oldest first: not the latest made, so not at the end of the waiting list
        for (int i = 0; i < 20; ++i) {
            delete lines.front();
            lines.erase(lines.begin());
        }
        delete points.front();
        points.erase(points.begin());
        // made again, mostly in the memory just freed
        for (int i = 0; i < 5; ++i)
            lines.push_back(new CEntityPLine(&m));
        delete lines.back(); // the latest made, still waiting
        lines.pop_back();
        EXPECT_EQ(m.GetEntityCountByType(ECadObjType::PLine), lines0 + int(lines.size())) << round;
        EXPECT_EQ(m.GetEntityCountByType(ECadObjType::Point), points0 + int(points.size())) << round;
        // A mask of two types must give the sum of both, which ties the masked count to the two
        // counts by type.
        EXPECT_EQ(m.IGetEntityCount(EPickMask::PLines | EPickMask::Points),
                  lines0 + points0 + int(lines.size() + points.size()));
    }
}

// The typology and the public flags share one word of the point.
TEST(CadPoint, TypologyAndPublicFlagsAreKeptApart)
{
    CCadManager m;
    CEntityPoint* p = NewPoint(m, 1, 2, QStringLiteral("P1"));
    // All eight flag bits are set before the typology is written, so a typology that spilled into
    // the flags, or cleared them, would show in the next check. Clearing the flags afterwards
    // tests the other direction.
    p->SetPublicFlags(0xFF);
    p->SetPCodeValue(QStringLiteral("PF"));
    EXPECT_EQ(p->GetPublicFlags(), 0xFF);
    EXPECT_EQ(p->GetPCodeValue(), QStringLiteral("PF"));
    p->SetPublicFlags(0);
    EXPECT_EQ(p->GetPCodeValue(), QStringLiteral("PF"));
    // 0x81 sets the lowest and the highest of the eight bits, so clearing the typology with a mask
    // one bit too wide at either end of the flags would change the value.
    p->SetPublicFlags(0x81);
    p->SetPCodeValue(QString());
    EXPECT_EQ(p->GetPublicFlags(), 0x81);
    EXPECT_TRUE(p->GetPCodeValue().isEmpty());
}

// An EUID identifies one object within its manager. SetEUID returns false for a number in use and,
// for a free one, registers the entity so that the look-up finds it at once. The last check shows
// that the solid pen found by its fixed EUID is the very object found by its name.
TEST(CadEuid, SetEuidRefusesATakenOne)
{
    CCadManager m;
    CEntityPoint* a = NewPoint(m, 0, 0);
    auto* b = new CEntityPoint(&m);
    EXPECT_FALSE(b->SetEUID(a->GetEUID()));
    EXPECT_TRUE(b->SetEUID(50000));
    EXPECT_EQ(m.FindEntityByEUID(50000), b);
    EXPECT_EQ(dynamic_cast<CPenSymbol*>(m.FindEntityByEUID(gcEUID_PEN_SOLID)), m.GetPenSymbolByName("Solido"));
}

// Locks nest. Both LockUpdate calls send 4 and both matching UnlockUpdate calls send 5, while
// notices about entities go out at once, even under a lock. Repainting is what waits: the counter
// stays put after the inner unlock and rises by one when the outermost lock is released, however
// much changed in between.
TEST(CadNotices, NestedLocksSendBatchNoticesInOrderAndRepaintOnceAtTheEnd)
{
    CCadManager m;
    Recorder rec;
    m.IGetNotifyManager()->RegisterReceiver(&rec);
    const uint64_t paints = m.GetRepaintCount();
    m.LockUpdate();
    m.LockUpdate();
    CEntityPoint* p = NewPoint(m, 1, 1);
    m.UnlockUpdate();
    EXPECT_EQ(m.GetRepaintCount(), paints);
    delete p;
    m.UnlockUpdate();
    // With no lock left this call adds neither a 5 nor a repaint. If it took the depth below zero,
    // the next LockUpdate would no longer hold anything back.
    m.UnlockUpdate(); // unbalanced: ignored
    EXPECT_EQ((std::vector<uint32_t>{4, 4, gcNOTIFY_ENTITY_ADDED, 5, gcNOTIFY_OBJECT_REMOVED, 5}), rec.codes);
    EXPECT_EQ(rec.objects[2], p);
    EXPECT_EQ(m.GetRepaintCount(), paints + 1);
    // The receiver is declared after the manager and is therefore destroyed before it. As the
    // manager sends a notice when it is destroyed, leaving the receiver registered would make it
    // call a dead object.
    m.IGetNotifyManager()->UnregisterReceiver(&rec);
}

TEST(CadNotices, ManagerAnnouncesItsOwnRemoval)
{
    // Declared outside the block so that it outlives the manager and can still take the notice
    // sent during destruction.
    Recorder rec;
    void* mgr;
    {
        CCadManager m;
        mgr = &m;
        NewPoint(m, 0, 0);
        // Registered after the point is made, so the point's own added notice is not recorded. The
        // single code expected below then also shows that destroying the manager sends no separate
        // removal for the point it still held.
        m.IGetNotifyManager()->RegisterReceiver(&rec);
    }
    ASSERT_EQ(rec.codes.size(), 1u);
    EXPECT_EQ(rec.codes[0], uint32_t(gcNOTIFY_OBJECT_REMOVED));
    EXPECT_EQ(rec.objects[0], mgr);
}

// Covers the selection as an ordered list. Walks follow the order in which entities were selected,
// not the order in which they were made: b is selected before a and so comes first. Inverting with
// a alone selected leaves b and the text, hence two entities of which one is a point.
TEST(CadSelection, OrderWalksCountsRectangleAndInvert)
{
    CCadManager m;
    CEntityPoint* a = NewPoint(m, 0, 0);
    CEntityPoint* b = NewPoint(m, 10, 10);
    auto* t = new CEntityText(&m);
    t->SetXYZ(5, 5, 0);
    t->AutoCreateEUID();
    b->SetSelected(true);
    a->SetSelected(true);
    EXPECT_EQ(m.FirstSelectEntityObj(), b);
    EXPECT_EQ(m.NextSelectEntityObj(b), a);
    EXPECT_EQ(m.NextSelectEntityObj(a), nullptr);
    EXPECT_EQ(m.GetSelPointCount(), 2);
    b->SetSelected(false);
    EXPECT_EQ(m.FirstSelectEntityObj(), a);
    m.InvertSelection(EPickMask::All);
    EXPECT_EQ(m.GetSelEntityCount(), 2);
    EXPECT_EQ(m.FirstSelectEntityObjByType(EWalkClass::Text), t);
    EXPECT_EQ(m.IGetSelEntityCount(EPickMask::Points), 1);
    m.UnselectAllEntity();

    // The square from -1 to 6 encloses a at (0, 0) and the text at (5, 5) but not b at (10, 10).
    // With the mask for points that leaves a alone.
    const T_POINT2D rect[4] = {{-1, -1}, {6, -1}, {6, 6}, {-1, 6}};
    EXPECT_EQ(m.SelectEntityByRect(rect, 4, EPickMask::Points, true, true), 1);
    EXPECT_TRUE(a->ISSelected());
    EXPECT_FALSE(t->ISSelected());
    // The result counts entities whose state changed, not those found inside. The text lies in the
    // rectangle too but was not selected, so unselecting reports 1 for a.
    EXPECT_EQ(m.SelectEntityByRect(rect, 4, EPickMask::All, false, true), 1);
    EXPECT_EQ(m.GetSelEntityCount(), 0);
    EXPECT_EQ(m.FirstEntityObjByType(EWalkClass::Point), a);
    EXPECT_EQ(m.NextEntityObjByType(a, EWalkClass::Point), b);
    EXPECT_EQ(m.LastEntityObjByType(EWalkClass::Text), t);
}

// A list selecting, unselecting or inverting a million rows: one notice for the whole change,
// labels following their entity, nulls and entities of another manager skipped.
TEST(CadSelection, BulkSelectionAnnouncesOnceAndKeepsCountsAndOrder)
{
    CCadManager m;
    // A second manager supplies an entity that m must refuse. Selection belongs to one manager, so
    // taking the stranger into m's list would mix two models.
    CCadManager other;
    CEntityPoint* a = NewPoint(m, 0, 0);
    CEntityPoint* b = NewPoint(m, 1, 0);
    CEntityPoint* c = NewPoint(m, 2, 0);
    CEntityPoint* stranger = NewPoint(other, 3, 0);
    auto* label = new CEntityText(&m);
    label->AutoCreateEUID();
    label->SetParent(b);
    auto* line = new CEntityPLine(&m);
    line->AutoCreateEUID();
    Recorder r;
    m.IGetNotifyManager()->RegisterReceiver(&r);
    CCadEntity* rows[] = {a, nullptr, b, c, stranger, line};

    // The steps build on each other: the state left by one is the start of the next. The expected
    // count includes labels that followed their entity, although labels are not among the rows.
    // The first step thus changes 4, three points and b's label, and the label stands right after
    // b in the selection order.
    struct {
        EBulkSelect how;
        EPickMask filter;
        bool labels;
        int changed;
        std::vector<CCadEntity*> selected; // in selection order
    } steps[] = {
        {EBulkSelect::Select, EPickMask::Points, true, 4, {a, b, label, c}},
        {EBulkSelect::Select, EPickMask::All, false, 1, {a, b, label, c, line}},
        {EBulkSelect::Invert, EPickMask::Points, false, 3, {label, line}},
        // b's label takes b's new state, which it has already
        {EBulkSelect::Invert, EPickMask::All, true, 4, {label, a, b, c}},
        {EBulkSelect::Unselect, EPickMask::All, true, 4, {}},
        {EBulkSelect::Unselect, EPickMask::All, true, 0, {}}, // nothing changed: no notice
    };
    // The recorder is emptied in each turn so that the notices seen belong to one call. One
    // SelectEntities call must send exactly one notice, about the manager, when something changed
    // and none otherwise, whatever the number of rows.
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto& s = steps[i];
        r.codes.clear();
        r.objects.clear();
        std::vector<std::pair<size_t, size_t>> runs, walkedRuns;
        EXPECT_EQ(SelectEntities(&m, rows, std::size(rows), s.how, s.filter, s.labels, &runs), s.changed) << i;
        // the runs reported are those a walk of the rows finds
        for (size_t k = 0; k < std::size(rows); ++k)
            if (rows[k] && rows[k]->ISSelected()) {
                // Runs are inclusive pairs of first and last row index, and a row extends the last
                // run just when it directly follows it. After the first step rows 0, 2 and 3 are
                // selected: the null in row 1 breaks the sequence, giving (0, 0) and (2, 3). The
                // second step adds (5, 5), since the stranger in row 4 stays out.
                if (!walkedRuns.empty() && walkedRuns.back().second + 1 == k)
                    walkedRuns.back().second = k;
                else
                    walkedRuns.emplace_back(k, k);
            }
        EXPECT_EQ(runs, walkedRuns) << i;
        std::vector<CCadEntity*> walked;
        for (CCadEntity* e = m.FirstSelectEntityObj(); e; e = m.NextSelectEntityObj(e))
            walked.push_back(e);
        EXPECT_EQ(walked, s.selected) << i;
        EXPECT_EQ(m.GetSelEntityCount(), int(s.selected.size())) << i;
        EXPECT_FALSE(stranger->ISSelected());
        if (s.changed) {
            EXPECT_EQ(r.codes, std::vector<uint32_t>({gcNOTIFY_SELECTION_CHANGED})) << i;
            EXPECT_EQ(r.objects, std::vector<void*>({&m})) << i;
        } else {
            EXPECT_TRUE(r.codes.empty()) << i;
        }
    }
    // Without a manager nothing can change, so the call returns 0 instead of following the null
    // pointer.
    EXPECT_EQ(SelectEntities(nullptr, rows, std::size(rows), EBulkSelect::Select), 0);
    m.IGetNotifyManager()->UnregisterReceiver(&r);
}

// A new manager already has layer zero and drawing zero. Names are found without regard to case,
// and a new drawing goes to the end of its list, so its index is the count minus one. Hiding a
// drawing hides the entities on it.
TEST(CadLists, LayerZeroDrawingsAndLookUps)
{
    CCadManager m;
    ASSERT_NE(m.GetLayerZero(), nullptr);
    ASSERT_NE(m.GetDrawingZero(), nullptr);
    EXPECT_NE(m.FindEntityByEUID(gcEUID_SYSTEMLAYER), nullptr);
    auto* d = new CDrawing(&m);
    d->AutoCreateEUID();
    d->SetName("Libretto");
    d->SetHidden(true);
    EXPECT_EQ(m.GetObjectByName("libretto", EObjectList::Drawings), d);
    EXPECT_EQ(m.GetObjectIndex(d), m.GetObjectCount(EObjectList::Drawings) - 1);
    CEntityPoint* p = NewPoint(m, 0, 0);
    p->SetDrawing(d);
    EXPECT_FALSE(p->IsVisible());
    auto* l = new CLayer(&m);
    l->SetName("Muri");
    l->AutoCreateEUID();
    p->SetLayer(l);
    // The point still refers to this layer. Deleting it must move the point to layer zero, or
    // GetLayer would return a dangling pointer.
    delete l; // entities fall back to layer zero
    EXPECT_EQ(p->GetLayer(), m.GetLayerZero());
}

TEST(CadPLine, VertexWalkSurvivesInsertionBehindAndLinksFollowThePoint)
{
    CCadManager m;
    auto* pl = new CEntityPLine(&m);
    pl->AutoCreateEUID();
    CEntityPoint* pt = NewPoint(m, 5, 5);
    pl->AddVertex(gcVERTEXPOS_LAST, 0, 0, 0);
    // A vertex made from a point takes the point's coordinates and stays tied to it, so it moves
    // when the point moves.
    pl->AddVertex(gcVERTEXPOS_LAST, pt);
    pl->AddVertex(gcVERTEXPOS_LAST, 10, 0, 0);
    SVertex v;
    ASSERT_TRUE(pl->FirstVertex(v));
    ASSERT_TRUE(pl->NextVertex(v));
    EXPECT_EQ(v.pPoint, pt);
    EXPECT_EQ(v.X, 5);
    // The walk stands on the linked vertex, at index 1. The two insertions shift that vertex to
    // index 3, giving X values -1, -2, 0, 5, 10. A walk that remembered a bare index would now
    // return a vertex it had passed or one newly inserted; it must go on to 10.
    pl->AddVertex(gcVERTEXPOS_FIRST, -1, -1, 0); // behind the walk
    pl->AddVertex(1, -2, -2, 0);
    ASSERT_TRUE(pl->NextVertex(v));
    EXPECT_EQ(v.X, 10);
    EXPECT_FALSE(pl->NextVertex(v));
    EXPECT_EQ(pl->GetVertexCount(), 5);
    ASSERT_TRUE(pl->GetVertexByPosition(1, v));
    EXPECT_EQ(v.X, -2);

    pl->SetClosed(true);
    // On a closed polyline NextVertexEx wraps from the last vertex to the first, whose X is now
    // -1, whereas NextVertex ended the walk after the last one.
    ASSERT_TRUE(pl->LastVertex(v));
    ASSERT_TRUE(pl->NextVertexEx(v));
    EXPECT_EQ(v.X, -1);

    pt->SetXYZ(7, 7, 1);
    EXPECT_EQ(pt->GetFirstVertex()->GetX(), 7);
    // The polyline must drop its pointer to the point without losing the vertex. The vertex keeps
    // the position from the latest move, X = 7, not the 5 it was made with.
    delete pt; // the vertex stays, free at the point's last place
    ASSERT_TRUE(pl->GetVertexByPosition(3, v));
    EXPECT_EQ(v.pPoint, nullptr);
    EXPECT_EQ(v.X, 7);
}

// The three points (1, 0), (0, 1) and (-1, 0) lie on the unit circle, so centre (0, 0), radius 1
// and a half circle of length pi are exact expectations. The small tolerance absorbs rounding
// alone.
TEST(CadArc, BuildersGiveCentreRadiusAndAngles)
{
    CCadManager m;
    auto* a = new CEntityArc(&m);
    SVertex v1, v2, v3;
    v1.X = 1, v1.Y = 0, v2.X = 0, v2.Y = 1, v3.X = -1, v3.Y = 0;
    ASSERT_TRUE(a->MakeBy_3Point(v1, v2, v3, false, false));
    double cx, cy;
    a->GetCenter(cx, cy);
    EXPECT_NEAR(cx, 0, 1e-12);
    EXPECT_NEAR(cy, 0, 1e-12);
    EXPECT_NEAR(a->GetRay(), 1, 1e-12);
    EXPECT_NEAR(a->GetPerimetro(), PIGRE, 1e-12);
    EXPECT_EQ(a->GetArcMode(), EArcMode::By3Point);
    v3.X = 2, v3.Y = 0; // collinear
    // All three points now have Y = 0, so no circle passes through them. The builder must report
    // this, and the arc keeps its mode.
    SVertex w1 = v1, w2;
    w2.X = 3, w2.Y = 0;
    EXPECT_FALSE(a->MakeBy_3Point(w1, w2, v3, false, false));
    EXPECT_EQ(a->GetArcMode(), EArcMode::By3Point);
    // Here v1 is the centre, not a point on the arc. Radius 2 over a quarter turn gives 2 * pi / 2
    // = pi, the same length as the half circle above, so GetPerimetro measures the arc alone
    // without its chord.
    ASSERT_TRUE(a->MakeBy_Angle(v1, 2.0, 0.0, PIGRE / 2, false, false));
    EXPECT_NEAR(a->GetPerimetro(), PIGRE, 1e-12);
}

namespace {
// Manager that handles one property itself, as a field book would. Returning false means the
// property is not its own, which leaves it to the entity; answering true for everything would hide
// the ordinary properties from the round trips. The quality is one value for the whole manager,
// not one per point.
struct FieldBookManager : CCadManager {
    int32_t quality = 3;
    bool GetEntityProperty(CBaseEntity* e, int32_t id, SPropertyValue& out) override
    {
        if (id != gcPROP_FB_QUALITY || e->GetObjectID() != ECadObjType::Point)
            return false;
        out = SPropertyValue::FromInt(quality);
        return true;
    }
    bool SetEntityProperty(CBaseEntity* e, int32_t id, const SPropertyValue& v) override
    {
        if (id != gcPROP_FB_QUALITY)
            return false;
        if (v.Kind == gcPVK_INT)
            quality = v.Int;
        Notify(gcNOTIFY_FB_QUALITY, e);
        return true;
    }
};
} // namespace

TEST(CadProperties, RoundTripsByKindAndManagerRouting)
{
    FieldBookManager m;
    CEntityPoint* p = NewPoint(m, 1, 2);
    auto* l = new CLayer(&m);
    l->AutoCreateEUID();
    auto* t = new CEntityText(&m);
    t->AutoCreateEUID();
    auto* pl = new CEntityPLine(&m);
    pl->AutoCreateEUID();
    struct Case {
        CBaseEntity* e;
        int32_t id;
        SPropertyValue v;
    } cases[] = {
        {p, gcPROP_NAME, SPropertyValue::FromString("nome")},
        {p, gcPROP_CODE, SPropertyValue::FromString("100")},
        {p, gcPROP_COLOR, SPropertyValue::FromColor(tagCOLORSTRUCT::Rgb(1, 2, 3))},
        {p, gcPROP_PENTHICK, SPropertyValue::FromDouble(250.0)},
        {p, gcPROP_LAYER, SPropertyValue::FromEUID(l->GetEUID())},
        {p, gcPROP_VISIBLE, SPropertyValue::FromBool(false)},
        {p, gcPROP_POINT_Z, SPropertyValue::FromDouble(12.5)},
        {p, gcPROP_FB_TYPOLOGY, SPropertyValue::FromString("SPIGOLO")},
        {p, gcPROP_FB_QUALITY, SPropertyValue::FromInt(2)},
        {t, gcPROP_TEXT_TEXT, SPropertyValue::FromString("[CODICE]")},
        {t, gcPROP_TEXT_ROTATION, SPropertyValue::FromInt(900)},
        {t, gcPROP_TEXT_ALIGN, SPropertyValue::FromInt(17)},
        {pl, gcPROP_PLINE_CLOSED, SPropertyValue::FromBool(true)},
        {pl, gcPROP_PLINE_SMOOTH, SPropertyValue::FromInt(-3)},
        {pl, gcPROP_PLINE_EXTRUSIONVALUE, SPropertyValue::FromDouble(2.5)},
    };
    // Writes, reads back and compares one property at a time; the trace puts the property id into
    // a failure message. The values are chosen to differ in kind: text, colour, number, reference
    // by EUID, flag.
    for (auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(c.e->SetProperty(c.id, c.v));
        SPropertyValue back;
        ASSERT_TRUE(c.e->GetProperty(c.id, back));
        EXPECT_TRUE(back.Compare(c.v));
    }
    // Proves the routing: the quality written through the point ended up in the manager, whose
    // starting value was 3. The next check shows that the typology property and GetPCodeValue
    // reach the same data.
    EXPECT_EQ(m.quality, 2);
    EXPECT_EQ(p->GetPCodeValue(), "SPIGOLO");
    // Wrong kinds and values out of range change nothing.
    EXPECT_FALSE(p->SetProperty(gcPROP_POINT_X, SPropertyValue::FromString("1")));
    // Smoothness accepts -3 in the table above and refuses 5, so the range is checked as well as
    // the kind. A layer reference likewise has to name an existing object, not merely be an EUID.
    EXPECT_FALSE(pl->SetProperty(gcPROP_PLINE_SMOOTH, SPropertyValue::FromInt(5)));
    EXPECT_FALSE(p->SetProperty(gcPROP_LAYER, SPropertyValue::FromEUID(999999)));
    SPropertyValue none;
    // A point has no text property. The read fails and leaves the output with no kind, so a caller
    // cannot take an old value for an answer.
    EXPECT_FALSE(p->GetProperty(gcPROP_TEXT_TEXT, none));
    EXPECT_EQ(none.Kind, gcPVK_NONE);
}

TEST(CadAttributes, CommonAttributesOfTheSelectionMarkDifferences)
{
    CCadManager m;
    CEntityPoint* a = NewPoint(m, 0, 0);
    CEntityPoint* b = NewPoint(m, 1, 1);
    // Both points get the same owner but a different sheet, "1" and "2", so that one common
    // attribute agrees and one differs.
    for (auto [e, v] : {std::pair{a, "1"}, std::pair{b, "2"}}) {
        CAttributesDB* db = e->GetAttributesDB(true);
        db->AddTextAttribute(gcEAC_ATTRIBUTES, "Proprietario", "Rossi");
        db->AddTextAttribute(gcEAC_ATTRIBUTES, "Foglio", v);
        db->__Release();
    }
    CAttributesDB* onlyA = a->GetAttributesDB(false); // each look-up hands out a reference
    onlyA->AddTextAttribute(gcEAC_ATTRIBUTES, "Solo", "x");
    onlyA->__Release();
    a->SetSelected(true);
    b->SetSelected(true);
    // Merges the attributes that all selected entities have. "Solo" exists on a alone and drops
    // out, which leaves two. The result is a reference the caller has to release, like those from
    // GetAttributesDB.
    CAttributesDB* common = m.GetSelEntitiesCommonAttributes(gcEAC_ATTRIBUTES);
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->GetCount(), 2);
    EXPECT_EQ(common->Find(gcEAC_ATTRIBUTES, "proprietario")->runtimeFlags & gcENTATTRRUNTIMEFLG_DIFFERS, 0u);
    EXPECT_NE(common->Find(gcEAC_ATTRIBUTES, "Foglio")->runtimeFlags & gcENTATTRRUNTIMEFLG_DIFFERS, 0u);
    // "Foglio" is taken, so the new name is built from the base given last, with a number after
    // it.
    EXPECT_EQ(common->ForceNameToBeUnique(gcEAC_ATTRIBUTES, "Foglio", "Attributo"), "Attributo 1");
    EXPECT_TRUE(common->ChangeAttributeType(gcEAC_ATTRIBUTES, "Foglio", gcEAT_INT32));
    // The merged entry is marked as differing but still holds a value: the text "1" of a, the
    // first one selected, which the change of type turns into the number 1.
    EXPECT_EQ(common->Find(gcEAC_ATTRIBUTES, "Foglio")->Int, 1);
    common->__Release();
}

// Auxiliary data is stored under keys the manager hands out by a pair of names; the last argument
// says whether a missing key is created. Reading with the wrong type fails rather than converting.
TEST(CadAuxData, StoreSurvivesExtractAndGiveBack)
{
    CCadManager m;
    CEntityPoint* p = NewPoint(m, 0, 0);
    EXPECT_EQ(m.GetAuxDataDNS("CATASTO", "CLASSE", false), nullptr);
    CAuxDataKey* k = m.GetAuxDataDNS("CATASTO", "CLASSE", true);
    CAuxDataKey* q = m.GetAuxDataDNS("CATASTO", "QUALITA", true);
    ASSERT_TRUE(k && q);
    p->GetAuxDataInt(true)->SetInt32(k, 4);
    int32_t v = 0;
    QString s;
    EXPECT_FALSE(p->GetAuxDataInt()->GetString(k, s)); // wrong type
    // Takes the whole store out of the entity, which then reports none. The caller holds it until
    // SetAuxDataInt gives it back; the values in it stay reachable through the same key.
    CAuxDataInterface* taken = p->ExtractAuxDataInt();
    EXPECT_EQ(p->GetAuxDataInt(), nullptr);
    p->SetAuxDataInt(taken);
    ASSERT_TRUE(p->GetAuxDataInt()->GetInt32(k, v));
    EXPECT_EQ(v, 4);
}

TEST(CadLabels, EveryFieldOfTheComposerShowsTheParentsValue)
{
    CCadManager m;
    auto* walls = new CLayer(&m);
    walls->SetName("Muri");
    walls->AutoCreateEUID();
    CEntityPoint* high = NewPoint(m, 1500.25, 2500.5, "6");
    // NewPoint fixes the height at 0, so it is set here. The point named flat gets the undefined
    // height the same way, and its label must show nothing for it, not the marker value.
    high->SetXYZ(1500.25, 2500.5, 105.5);
    high->SetName("spigolo");
    high->SetPCodeValue("Pozzetto");
    high->SetLayer(walls);
    CAttributesDB* db = high->GetAttributesDB(true);
    // The annotation numbers leave a gap at 2. [Note] must skip it and join the rest with one
    // space, "muro nord".
    db->AddTextAttribute(gcEAC_ANNOTATIONS, "$annotation.1$", "muro");
    db->AddTextAttribute(gcEAC_ANNOTATIONS, "$annotation.3$", "nord");
    db->__Release();
    CEntityPoint* flat = NewPoint(m, 10, 20, "7");
    flat->SetXYZ(10, 20, UNDEFINED_REAL);
    // The open line has sides 10 and 10, length 20. The fourth vertex makes a square when closed:
    // area 100 and length 40, closing side included. Area and perimeter exist for the closed one
    // alone.
    auto pline = [&m](bool closed) {
        auto* p = new CEntityPLine(&m);
        p->AddVertex(gcVERTEXPOS_LAST, 0, 0, 0);
        p->AddVertex(gcVERTEXPOS_LAST, 10, 0, 0);
        p->AddVertex(gcVERTEXPOS_LAST, 10, 10, 0);
        if (closed)
            p->AddVertex(gcVERTEXPOS_LAST, 0, 10, 0);
        p->SetClosed(closed);
        p->SetCode(closed ? "F1" : "L1");
        p->AutoCreateEUID();
        return p;
    };
    CEntityPLine* open = pline(false);
    CEntityPLine* closed = pline(true);
    SVertex centre;
    centre.X = 100, centre.Y = 200;
    auto* arc = new CEntityArc(&m);
    ASSERT_TRUE(arc->MakeBy_Angle(centre, 2.0, 0.0, PIGRE / 2, false, false));
    arc->AutoCreateEUID();
    auto* circle = new CEntityArc(&m);
    ASSERT_TRUE(circle->MakeBy_Angle(centre, 1.0, 0.0, 0.0, false, true));
    circle->AutoCreateEUID();

    const struct {
        CCadEntity* parent;
        const char* text;
        const char* parsed;
    } cases[] = {
        {high, "[Codice][Quota]", "6105.500"},
        {high, "[codice] [NOME] [Descrizione]", "6 spigolo spigolo"},
        {high, "E [Est] N [Nord]", "E 1500.250 N 2500.500"},
        {high, "[Layer] [Tipo] [Note]", "Muri Pozzetto muro nord"},
        // what a point has not: no text, never a placeholder or "-1e+100"
        {high, "<[Area][Perimetro][Lunghezza][Numero vertici][Raggio][Data][Strumento][Altezza prisma][Stazione]>",
         "<>"},
        {flat, "[Codice] Q=[Quota]", "7 Q="},
        {open, "[Lunghezza] [Numero vertici] <[Area][Perimetro][Raggio]>", "20.000 3 <>"},
        {closed, "[Area] [Perimetro] [Lunghezza] [Numero vertici] [Tipo]", "100.000 40.000 40.000 4 "},
        {arc, "[Raggio] [Lunghezza] [Est] [Nord] <[Area][Numero vertici]>", "2.000 3.142 100.000 200.000 <>"},
        {circle, "[Area] [Perimetro] [Raggio]", "3.142 6.283 1.000"},
        // anything else in brackets is text
        {high, "[Sconosciuto] [[Codice] [Codice", "[Sconosciuto] [6 [Codice"},
    };
    // A label keeps the text with its fields and works out the shown text from its parent. Both
    // are checked, since replacing the fields in the stored text would stop the label following
    // later changes.
    for (const auto& c : cases) {
        CEntityText* label = c.parent->AddLabel(QString::fromUtf8(c.text));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetParsedText(), QString::fromUtf8(c.parsed)) << c.text;
        EXPECT_EQ(label->GetUnparsedText(), QString::fromUtf8(c.text));
    }

    // The program's units and decimals: feet, areas in square feet, two decimals.
    CBrvNoManager feet;
    ASSERT_TRUE(feet.SetUnitSystem(NUM_SYSTEM_IMPERIAL));
    ASSERT_TRUE(feet.SetDistDecimals(2));
    // Installs a pointer to a local object for the whole program. It must be taken out before feet
    // goes out of scope, or later formatting would use a dead object. The assertions that can
    // leave the test come before this line, so the reset below is reached.
    SetBrvNoManager(&feet);
    // The model stays in metres and just the shown text is converted: 100 square metres are
    // 1076.39 square feet, and 40 m are 131.23 ft.
    EXPECT_EQ(closed->AddLabel("[Area] [Perimetro]")->GetParsedText(), "1076.39 131.23");
    EXPECT_EQ(high->AddLabel("[Quota]")->GetParsedText(), "346.13");
    SetBrvNoManager(nullptr);
}

TEST(CadCodes, TheLastNumberGoesUpAndWhatFollowsItStays)
{
    CCadManager m;
    // The last run of digits goes up and the text around it stays. Leading zeros keep the width,
    // so A009 gives A010, and the width grows on a carry, so 99 gives 100. A dot is plain text:
    // 12.9 gives 12.10. The twenty nines exceed 64 bits, so the digits cannot go through an
    // integer.
    const struct {
        const char* code;
        const char* next;
    } cases[] = {
        {"12", "13"},         {"A009", "A010"},     {"99", "100"},         {"A99", "A100"},
        {"0%", "1%"},         {"9%", "10%"},        {"P9A", "P10A"},       {"1.5", "1.6"},
        {"12.9", "12.10"},    {"A", "A1"},          {"007", "008"},        {"0099x", "0100x"},
        {"99999999999999999999", "100000000000000000000"},
    };
    for (const auto& c : cases) {
        QString code = QString::fromLatin1(c.code);
        // Changes the code in place and also records it as the last code of that kind, from which
        // an empty code continues later.
        m.MakeNextIncrementalCode(code, ECodeKind::PLine);
        EXPECT_EQ(code, QString::fromLatin1(c.next)) << c.code;
        EXPECT_EQ(m.GetLastCode(ECodeKind::PLine), code);
    }
    // An empty code continues from the kind's last one; with none it starts at 1.
    QString code;
    m.SetLastCode(ECodeKind::Point, QString());
    m.MakeNextIncrementalCode(code, ECodeKind::Point);
    EXPECT_EQ(code, "1");
    code.clear();
    m.SetLastCode(ECodeKind::Point, "0%");
    m.MakeNextIncrementalCode(code, ECodeKind::Point);
    EXPECT_EQ(code, "1%");
    // Unique point codes step over the taken ones the same way.
    NewPoint(m, 0, 0, "1%");
    NewPoint(m, 0, 0, "2%");
    EXPECT_EQ(m.GetUniquePointCode("1%"), "3%");
    // Searching for a free code does not use it up: the last code is still the one
    // MakeNextIncrementalCode recorded, not 3%.
    EXPECT_EQ(m.GetLastCode(ECodeKind::Point), "1%");
}

TEST(CadCodes, IncrementalAndUniqueCodes)
{
    CCadManager m;
    QString c = "A009";
    m.MakeNextIncrementalCode(c, ECodeKind::Point);
    EXPECT_EQ(c, "A010");
    EXPECT_EQ(m.GetLastCode(ECodeKind::Point), "A010");
    NewPoint(m, 0, 0, "100");
    NewPoint(m, 0, 0, "101");
    EXPECT_EQ(m.GetUniquePointCode("100"), "102");
    NewPoint(m, 0, 0, "100");
    // The codes are 100, 101 and again 100. The repair renames the second 100 to the next free
    // code, 102, and reports one change.
    EXPECT_EQ(m.MakeUniqueCode(), 1);
    EXPECT_NE(m.FindPointByUniqueCode("102"), nullptr);
}

// The repair compares codes without case and treats an empty one as needing a name. The first
// holder keeps its code as written, "a1", while "A1" is renamed. The list of renames follows
// drawing order and holds the EUID with old and new code.
TEST(CadCodes, RepairRenamesRepeatsIgnoringCaseAndEmptyCodesAndKeepsFirstOnes)
{
    CCadManager m;
    CEntityPoint* first = NewPoint(m, 0, 0, "a1");
    CEntityPoint* repeat = NewPoint(m, 0, 0, "A1");
    CEntityPoint* empty = NewPoint(m, 0, 0, "");
    CEntityPoint* other = NewPoint(m, 0, 0, "7");
    std::vector<CCadManager::SCodeRename> renames;
    EXPECT_EQ(m.MakeUniqueCode(&renames), 2);
    ASSERT_EQ(renames.size(), 2u);
    EXPECT_EQ(renames[0].EUID, repeat->GetEUID());
    EXPECT_EQ(renames[0].OldCode, "A1");
    EXPECT_EQ(renames[1].EUID, empty->GetEUID());
    EXPECT_EQ(renames[1].OldCode, "");
    EXPECT_EQ(first->GetCode(), "a1");
    EXPECT_EQ(other->GetCode(), "7");
    EXPECT_EQ(repeat->GetCode(), renames[0].NewCode);
    EXPECT_EQ(empty->GetCode(), renames[1].NewCode);
    QStringList codes;
    for (CCadEntity* e = m.FirstEntityObj(); e; e = m.NextEntityObj(e))
        codes << e->GetCode().toCaseFolded();
    codes.removeDuplicates();
    EXPECT_EQ(codes.size(), 4);
    renames.clear();
    // A second run finds nothing to do, which shows that the new codes clash neither with each
    // other nor with the old ones.
    EXPECT_EQ(m.MakeUniqueCode(&renames), 0);
    EXPECT_TRUE(renames.empty());
}

TEST(CadImage, ExtentsAreTheCornersWhereThePlacementPutsThem)
{
    CCadManager m;
    auto* im = new CEntityImage(&m);
    im->AutoCreateEUID();
    im->SetPixelSize(100, 50);
    gcIMAGEPARAMS2 p;
    // Affine placement far from the origin: X = 0.5u + 0.1v + 1500000, Y = -0.1u + 0.5v + 5000000.
    p.Mode = 1;
    // In this mode the fields are read as six coefficients in order: two factors and an offset for
    // X, then the same for Y. Their names fit the other mode, in which they hold centre and scale.
    p.OriginX = 0.5;
    p.OriginY = 0.1;
    p.D28 = 1500000;
    p.D36 = -0.1;
    p.InvScaleX = 0.5;
    p.InvScaleY = 5000000;
    im->SetParamsEx(&p);
    double x0, y0, x1, y1;
    ASSERT_TRUE(im->GetExtents(x0, y0, x1, y1));
    EXPECT_DOUBLE_EQ(x0, 1500000);      // u = 0, v = 0
    EXPECT_DOUBLE_EQ(x1, 1500055);      // u = 100, v = 50
    EXPECT_DOUBLE_EQ(y0, 4999990);      // u = 100, v = 0
    EXPECT_DOUBLE_EQ(y1, 5000025);      // u = 0, v = 50

    // By its centre: a 1 x 0.5 m sheet at scale 100 (factors 0.01) lies 100 x 50 about (10, 20).
    p = gcIMAGEPARAMS2{};
    p.Mode = 0;
    p.OriginX = 10;
    p.OriginY = 20;
    p.InvScaleX = 0.01;
    p.InvScaleY = 0.01;
    gcImageParamsSetSize(p, {1.0, 0.5, 100, 50});
    p.NegRotation = 0;
    im->SetParamsEx(&p);
    ASSERT_TRUE(im->GetExtents(x0, y0, x1, y1));
    EXPECT_DOUBLE_EQ(x0, -40);
    EXPECT_DOUBLE_EQ(y0, -5);
    EXPECT_DOUBLE_EQ(x1, 60);
    EXPECT_DOUBLE_EQ(y1, 45);
    // Turned a quarter, about the centre.
    p.NegRotation = -M_PI / 2;
    im->SetParamsEx(&p);
    ASSERT_TRUE(im->GetExtents(x0, y0, x1, y1));
    EXPECT_NEAR(x0, -15, 1e-9);
    EXPECT_NEAR(y0, -30, 1e-9);
    EXPECT_NEAR(x1, 35, 1e-9);
    EXPECT_NEAR(y1, 70, 1e-9);
}

// A survey point's code, typology and field-book link live in the point or in shared storage:
// none of them makes the point allocate its record of rarely set data, before or after a load.
TEST(CadCodes, SurveyFieldsNeedNoExtraRecord)
{
    CCadManager m;
    // One short and one long code, so that both are covered whatever room the point itself has for
    // text.
    auto* shortCode = NewPoint(m, 1, 2, "1234567");
    auto* longCode = NewPoint(m, 3, 4, "P-000123456789");
    for (CEntityPoint* p : {shortCode, longCode}) {
        p->SetPCodeValue("PF");
        p->SetFieldBookUID(77);
        EXPECT_EQ(p->ExtraOrNull(), nullptr);
    }
    EXPECT_EQ(shortCode->GetCode(), "1234567");
    EXPECT_EQ(longCode->GetCode(), "P-000123456789");
    // The view points into the very text being replaced, so SetCode must not free or overwrite it
    // before the new text has been taken. The shorter code below overlaps its own source in the
    // same way.
    longCode->SetCode(longCode->GetCodeView().mid(2)); // a view of its own text
    EXPECT_EQ(longCode->GetCode(), "000123456789");
    shortCode->SetCode(shortCode->GetCodeView().mid(1, 3));
    EXPECT_EQ(shortCode->GetCode(), "234");
    EXPECT_EQ(shortCode->GetPCodeValue(), "PF");

    TSmartRef<IStream> s = CreateMemoryStream();
    m.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
    // Writing leaves the position at the end of the stream, so loading without going back to the
    // start would find no data.
    s->Seek(0, STREAM_SEEK_SET, nullptr);
    CCadManager loaded;
    ASSERT_EQ(loaded.LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, s.Get()), gcLOAD_OK);
    int points = 0;
    for (CCadEntity* e = loaded.FirstEntityObj(); e; e = loaded.NextEntityObj(e), ++points) {
        // The cast holds because the saved model contained points alone.
        auto* p = static_cast<CEntityPoint*>(e);
        EXPECT_EQ(p->ExtraOrNull(), nullptr);
        EXPECT_EQ(p->GetPCodeValue(), "PF");
        EXPECT_EQ(p->GetFieldBookUID(), 77u);
    }
    EXPECT_EQ(points, 2);
    EXPECT_NE(loaded.FindPointByUniqueCode("234"), nullptr);
    EXPECT_NE(loaded.FindPointByUniqueCode("000123456789"), nullptr);
}

// A description alone keeps a point off the whole record of rarely set data, through a save and
// a load; the name survives when the point later needs that record, and when it is cleared.
TEST(CadCodes, ADescriptionAloneNeedsNoWholeExtraRecord)
{
    CCadManager m;
    auto* described = NewPoint(m, 1, 2, "10");
    auto* grouped = NewPoint(m, 3, 4, "11");
    auto* cleared = NewPoint(m, 5, 6, "12");
    for (CEntityPoint* p : {described, grouped, cleared})
        p->SetName(QStringLiteral("spigolo fabbricato"));
    EXPECT_EQ(described->ExtraOrNull(), nullptr);
    // Covers the move from the light form to the whole record: the name set before must still be
    // there afterwards, while the point with just a description stays without a record.
    grouped->SetNodeCoords(7, 8, 9); // needs the whole record: the name moves into it
    ASSERT_NE(grouped->ExtraOrNull(), nullptr);
    cleared->SetName(QString());
    EXPECT_EQ(described->GetName(), "spigolo fabbricato");
    EXPECT_EQ(grouped->GetName(), "spigolo fabbricato");
    EXPECT_EQ(cleared->GetName(), QString());

    TSmartRef<IStream> s = CreateMemoryStream();
    m.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
    s->Seek(0, STREAM_SEEK_SET, nullptr);
    CCadManager loaded;
    ASSERT_EQ(loaded.LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, s.Get()), gcLOAD_OK);
    auto* d = loaded.FindPointByUniqueCode("10");
    auto* g = loaded.FindPointByUniqueCode("11");
    auto* c = loaded.FindPointByUniqueCode("12");
    ASSERT_TRUE(d && g && c);
    EXPECT_EQ(d->GetName(), "spigolo fabbricato");
    EXPECT_EQ(d->ExtraOrNull(), nullptr);
    EXPECT_EQ(g->GetName(), "spigolo fabbricato");
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(g->GetNodeCoords(x, y, z));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(c->GetName(), QString());
    // Changing the name of a loaded point checks that a description restored from the stream can
    // still be replaced.
    d->SetName(QStringLiteral("altro"));
    EXPECT_EQ(d->GetName(), "altro");
}

// Order keys must follow the list however entities are put back: one after the other at one
// place (as an undo does), ahead of the first, and between two neighbours again and again.
TEST(CadOrder, KeysFollowTheListThroughRepeatedInsertsAtOnePlace)
{
    CCadManager m;
    std::vector<CEntityPoint*> pts;
    for (int i = 0; i < 3000; ++i)
        pts.push_back(NewPoint(m, i, 0));
    CEntityPoint* anchor = pts[1500];
    for (int i = 0; i < 1200; ++i)
        m.ZOBefore(pts[size_t(i)], anchor); // a run growing in front of one entity
    // Runs downwards, so 2001 is the last one put at the front and must be the first entity at the
    // end.
    for (int i = 2999; i > 2000; --i)
        m.ZOBottom(pts[size_t(i)]); // a run growing at the front
    for (int i = 0; i < 100; ++i)
        m.ZONext(pts[1600]); // back and forth between neighbours
    int n = 0;
    // Starting from 0 with a strict comparison also requires the first key to be above 0. Equal
    // keys fail too, since they would leave the order of two neighbours open.
    uint64_t last = 0;
    for (CCadEntity* e = m.FirstEntityObj(); e; e = m.NextEntityObj(e), ++n) {
        const uint64_t key = CCadManager::GetOrderKey(e);
        ASSERT_GT(key, last) << "at place " << n;
        last = key;
    }
    EXPECT_EQ(n, 3000);
    EXPECT_EQ(m.FirstEntityObj(), pts[2001]);
}

// Retired EUIDs come back for their unique ids whatever the step of the run that noted them:
// ids one apart either way, wider steps, and taken out of order from the middle of a run.
TEST(RetiredEUIDsTest, EachUniqueIdGetsItsOwnEuidBackFromAnyRun)
{
    struct TCase {
        const char* name;
        int64_t uidStep;
        int64_t euidStep;
    };
    for (const TCase c :
         {TCase{"forward", 1, 1}, TCase{"backward", -1, -1}, TCase{"wide", 3, 2}, TCase{"wide backward", -5, 7}}) {
        SCOPED_TRACE(c.name);
        // Tested on its own, without a manager. Take hands out an EUID once and returns 0 when it
        // has none for the id.
        CRetiredEUIDs retired;
        constexpr int kCount = 20;
        // Computed in signed 64 bits so that negative steps work before the conversion. For "wide
        // backward", k = 19 gives unique id 905 and EUID 633.
        const auto uid = [&](int k) { return gcUNIQUEID(int64_t(1000) + k * c.uidStep); };
        const auto euid = [&](int k) { return uint32_t(int64_t(500) + k * c.euidStep); };
        for (int k = 0; k < kCount; ++k)
            retired.Note(uid(k), euid(k));
        EXPECT_EQ(retired.Take(5000), 0u); // never noted
        // The order is deliberate: 7 splits the run in the middle, 0 and 19 trim its ends, and 8
        // and 6 are the neighbours of the hole just made. The loop below then takes what is left
        // on both sides, 1 to 5 and 9 to 18.
        for (int k : {7, 0, kCount - 1, 8, 6})
            EXPECT_EQ(retired.Take(uid(k)), euid(k)) << k;
        EXPECT_EQ(retired.Take(uid(7)), 0u); // taken already
        for (int k = 1; k < kCount - 1; ++k) {
            if (k < 6 || k > 8) {
                EXPECT_EQ(retired.Take(uid(k)), euid(k)) << k;
            }
        }
        // Follows the step pattern exactly but was not noted, so a run must know its length and
        // not merely its step.
        EXPECT_EQ(retired.Take(uid(kCount)), 0u); // one step past the run
    }
}

TEST(CadCodes, RepairFindsEveryRepeatAmongManyCodes)
{
    // Enough codes to spread over every bucket of the search for repeats: every other code comes
    // back, in another case and in another order (codes a thousand apart, so that each renamed
    // repeat finds a free code at the first step).
    CCadManager m;
    constexpr int kCodes = 30000;
    std::vector<CEntityPoint*> firsts, repeats;
    for (int i = 0; i < kCodes; ++i)
        firsts.push_back(NewPoint(m, i, 0, QStringLiteral("q%1").arg(i * 1000)));
    // Goes from 29999 down to 1 in steps of two, which makes 15000 repeats. They are drawn after
    // all the firsts, so the lower-case codes are the ones to be kept.
    for (int i = kCodes - 1; i >= 0; i -= 2)
        repeats.push_back(NewPoint(m, i, 1, QStringLiteral("Q%1").arg(i * 1000)));
    std::vector<CCadManager::SCodeRename> renames;
    EXPECT_EQ(m.MakeUniqueCode(&renames), int(repeats.size()));
    ASSERT_EQ(renames.size(), repeats.size());
    for (size_t i = 0; i < repeats.size(); ++i)
        EXPECT_EQ(renames[i].EUID, repeats[i]->GetEUID()); // in drawing order
    for (int i = 0; i < kCodes; ++i)
        ASSERT_EQ(firsts[size_t(i)]->GetCode(), QStringLiteral("q%1").arg(i * 1000));
    QSet<QString> codes;
    for (CCadEntity* e = m.FirstEntityObj(); e; e = m.NextEntityObj(e))
        codes.insert(e->GetCode().toCaseFolded());
    // With case folded, all 45000 codes must be distinct: a missed repeat, or a new code that
    // clashes with another, would make the set smaller.
    EXPECT_EQ(codes.size(), kCodes + int(repeats.size()));
}
