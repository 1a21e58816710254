/*
 * Checks commands that change or remove parts of existing entities: arc parameters, attributes,
 * layers, labels and polyline vertices. Each test runs its command through ExpectExactUndo, which
 * does the step once and then undoes and redoes it three times, seven runs in all. It then looks
 * at ids, positions and parents, often after one more undo. Two tests also listen to the manager's
 * notices and count them over those seven runs. Several end with input that the command must
 * refuse, shown by Add returning false.
 */
#include "tests/CmdEntity/CmdEntityFixture.h"

#include "document/CmdEntity/CUCmd_Arc_Base.h"
#include "document/CmdEntity/CUCmd_DelLayer.h"
#include "document/CmdEntity/CUCmd_EntAttribute_AddDelete.h"
#include "document/CmdEntity/CUCmd_FreeLabel.h"
#include "document/CmdEntity/CUCmd_PlineEdit.h"
#include "document/CmdEntity/CUCmd_SendVoidNotify.h"
#include "document/CmdEntity/CUCmd_Vertex_Base.h"
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/Layer.h"

#include <vector>

namespace {
// Records the codes 2320 to 2323 in the order they arrive and drops other notices, so the tests
// can compare exact counts. It lives on the test's stack, hence the reference counting that does
// nothing, and it must be unregistered before the test returns.
struct TNotices : INotifyReceiver {
    void OnNotify(const SGCadNotice& n) override
    {
        if (n.Code >= 2320 && n.Code <= 2323)
            codes.push_back(n.Code);
    }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    std::vector<uint32_t> codes;
};

SVertex At(double x, double y, CEntityPoint* p = nullptr)
{
    SVertex v;
    v.X = x;
    v.Y = y;
    v.Z = 0;
    v.pPoint = p;
    return v;
}

std::vector<gcUNIQUEID> ArcVertexIds(const CEntityArc* a)
{
    std::vector<gcUNIQUEID> ids;
    // A missing vertex is entered as 0, so the list has three entries whatever the arc's mode and
    // two lists can be compared directly.
    for (int i = 0; i < 3; ++i)
        ids.push_back(a->PrivateGetVertex(i) ? a->PrivateGetVertex(i)->UniqueID : 0);
    return ids;
}
} // namespace

TEST_F(CmdEntityTest, ArcsOfEveryModeAreCreatedAndDeletedExactly)
{
    CEntityPoint* centre = NewPoint(100, 100, 5, QStringLiteral("C"));
    // Each pass creates an arc and deletes it again, so every mode starts from a drawing that
    // holds just the centre point.
    for (int mode = 1; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        CUCmd_Arc_CreateEntity_Params p;
        p.CadManager = Mgr();
        p.Mode = mode;
        // Modes 5 and 6 tie the first vertex to a real point entity, so the link has to survive
        // the undo and redo as well as the coordinates.
        p.Vertex1 = At(100, 100, mode == 6 || mode == 5 ? centre : nullptr);
        p.Vertex2 = At(110, 100);
        p.Vertex3 = At(100, 110);
        if (mode == 2 || mode == 3) { // a tangent or square start needs a direction point first
            // The direction runs from (90, 100) to (100, 100), along X, and the arc starts at the
            // second of these and ends at (110, 110).
            p.Vertex1 = At(90, 100);
            p.Vertex2 = At(100, 100);
            p.Vertex3 = At(110, 110);
        }
        p.Radius = 10;
        p.StartAngle = 0.25;
        p.EndAngle = 2.0;
        p.Circle = mode == 4;
        auto* create = new CUCmd_Arc_CreateEntity(p);
        ExpectExactUndo({create});
        auto* arc = dynamic_cast<CEntityArc*>(Mgr()->FindEntityByEUID(create->GetEntity()));
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(int(arc->GetArcMode()), mode);
        ExpectExactUndo({new CUCmd_Arc_DeleteEntity(arc)});
    }
}

TEST_F(CmdEntityTest, AnArcsBuildParametersSwapBackWithTheirVertexIds)
{
    auto* arc = new CEntityArc(Mgr());
    arc->MakeBy_3Point(At(0, 0), At(10, 10), At(20, 0), false, false);
    arc->AutoCreateEUID();
    // Taken before the change, so that the undo can be shown to bring back the same vertices by id
    // and not merely new ones at the same coordinates.
    const std::vector<gcUNIQUEID> ids = ArcVertexIds(arc);
    CUCmd_Arc_SetBuildParam::Params p;
    p.CadManager = Mgr();
    p.Arc = arc->GetEUID();
    p.Mode = 5;
    p.Vertex1 = At(5, 5);
    p.Radius = 3;
    p.StartAngle = 0;
    p.EndAngle = 1;
    // The command changes the arc in place, which is why the same pointer is still used after the
    // step and after the undo.
    ExpectExactUndo({new CUCmd_Arc_SetBuildParam(p)});
    EXPECT_EQ(int(arc->GetArcMode()), 5);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(int(arc->GetArcMode()), 1);
    EXPECT_EQ(ArcVertexIds(arc), ids);
    // An EUID of 0 names no arc, so the command fails when it is run.
    p.Arc = 0;
    EXPECT_FALSE(m_Doc->GetUndoList()->Add(new CUCmd_Arc_SetBuildParam(p)));
}

TEST_F(CmdEntityTest, AttributesAreAddedAndRemovedAtTheirPlace)
{
    CEntityPoint* p = NewPoint(0, 0);
    CAttributesDB* db = p->GetAttributesDB(true);
    db->AddTextAttribute(gcEAC_ATTRIBUTES, QStringLiteral("a"), QStringLiteral("1"));
    db->AddTextAttribute(gcEAC_ATTRIBUTES, QStringLiteral("b"), QStringLiteral("2"));
    db->AddTextAttribute(gcEAC_ATTRIBUTES, QStringLiteral("c"), QStringLiteral("3"));
    gcENTITYATTRIBUTE extra;
    extra.Name = QStringLiteral("nuovo");
    extra.Text = QStringLiteral("x");
    // Inserted at position 0, the new attribute pushes the others back: nuovo, a, b, c.
    ExpectExactUndo({new CUCmd_EntAttribute_AddDelete(true, Mgr(), p, &extra, 0)});
    EXPECT_EQ(db->GetAt(gcEAC_ANY, 0)->Name, QStringLiteral("nuovo"));
    // Index 2 is now b, in the middle, and its removal leaves nuovo, a, c. An undo that appended
    // would put b at index 3, not 2.
    ExpectExactUndo({new CUCmd_EntAttribute_AddDelete(false, Mgr(), p, db->GetAt(gcEAC_ANY, 2), -1)});
    EXPECT_EQ(db->GetCount(), 3);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(db->GetAt(gcEAC_ANY, 2)->Name, QStringLiteral("b"));
    // Gives back the reference that GetAttributesDB handed out.
    db->__Release();
}

TEST_F(CmdEntityTest, ADeletedLayerComesBackWithItsIdAndEntities)
{
    auto* other = new CLayer(Mgr());
    other->SetName(QStringLiteral("Altro"));
    other->AutoCreateEUID();
    auto* layer = new CLayer(Mgr());
    layer->SetName(QStringLiteral("Fabbricati"));
    layer->SetColor(tagCOLORSTRUCT::Palette(1));
    layer->SetPenThick(500);
    layer->SetFrozen(true);
    layer->SetPrintable(false);
    layer->AutoCreateEUID();
    // Sets the layer's place in the manager's list explicitly, in addition to the settings above.
    Mgr()->SetObjectIndex(layer, 1);
    CEntityPoint* p = NewPoint(1, 1);
    p->SetLayer(layer);
    CEntityPLine* l = NewPLine({{0, 0}, {1, 0}});
    l->SetLayer(layer);
    const uint32_t euid = layer->GetEUID();
    // The point and the polyline are not deleted with their layer, so their pointers stay usable.
    // The layer itself has to be looked up again by its EUID.
    ExpectExactUndo({new CUCmd_DelLayer(Mgr(), layer)});
    ASSERT_TRUE(Undo());
    CBaseEntity* back = Mgr()->FindEntityByEUID(euid);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(p->GetLayer(), back);
    EXPECT_EQ(l->GetLayer(), back);
}

TEST_F(CmdEntityTest, AFreedLabelIsAttachedAgainInItsPlace)
{
    CEntityPoint* p = NewPoint(3, 3, 0, QStringLiteral("7"));
    p->AddLabel(QStringLiteral("a"));
    // The middle one of three labels, so attaching it again at either end would change the order.
    CEntityText* b = p->AddLabel(QStringLiteral("b"));
    p->AddLabel(QStringLiteral("c"));
    // Freeing keeps the label as an entity of its own and only cuts the tie to the point, so b
    // stays usable throughout.
    ExpectExactUndo({new CUCmd_FreeLabel(b)});
    EXPECT_EQ(b->GetParent(), nullptr);
    ASSERT_TRUE(Undo());
    EXPECT_EQ(b->GetParent(), p);
    CEntityText* lone = NewText(QStringLiteral("libero"), 0, 0);
    // A text without a parent has nothing to be freed from, so the command is refused, as it is
    // for null.
    EXPECT_FALSE(m_Doc->GetUndoList()->Add(new CUCmd_FreeLabel(lone)));
    EXPECT_FALSE(m_Doc->GetUndoList()->Add(new CUCmd_FreeLabel(nullptr)));
}

TEST_F(CmdEntityTest, VertexGroupsAreBracketedBy2322And2323BothWays)
{
    TNotices notices;
    Mgr()->IGetNotifyManager()->RegisterReceiver(&notices);
    CEntityPLine* l = NewPLine({{0, 0}, {1, 0}, {2, 0}});
    SVertex v;
    l->GetVertexByPosition(1, v);
    // The first number is sent on a do or redo, the second on an undo. An undo runs the members
    // backwards, so the last one opens with 2322 and the first one closes with 2323, the same
    // order as forwards.
    ExpectExactUndo({new CUCmd_SendVoidNotify(Mgr(), 2322, 2323), new CUCmd_Vertex_Delete(Mgr(), v),
                     new CUCmd_SendVoidNotify(Mgr(), 2323, 2322)});
    // Seven runs with two notices each. The assert also keeps codes[i + 1] in range below.
    ASSERT_EQ(notices.codes.size(), 14u);
    for (size_t i = 0; i < notices.codes.size(); i += 2) {
        EXPECT_EQ(notices.codes[i], 2322u) << i;
        EXPECT_EQ(notices.codes[i + 1], 2323u) << i;
    }
    Mgr()->IGetNotifyManager()->UnregisterReceiver(&notices);
    EXPECT_FALSE(m_Doc->GetUndoList()->Add(new CUCmd_SendVoidNotify(nullptr, 1, 2)));
}

TEST_F(CmdEntityTest, AVertexListEditIsUndoneWithTheFormerIds)
{
    TNotices notices;
    Mgr()->IGetNotifyManager()->RegisterReceiver(&notices);
    CEntityPoint* a = NewPoint(5, 5, 5, QStringLiteral("A"));
    CEntityPLine* l = NewPLine({{0, 0}, {1, 0}, {2, 0}});
    l->AddVertex(gcVERTEXPOS_LAST, a);
    auto* record = new PlineEditParams;
    record->PLine = l->GetEUID();
    // Must equal the polyline's present vertex count, here three free vertices and one on point a,
    // or the record is not filled.
    record->FormerCount = 4;
    ASSERT_TRUE(FillPlineEditRecord(Mgr(), record));
    // The fourth row moves up to the middle, so the edit covers a deletion, a new order and a move
    // in one step.
    record->Edited = {record->Former[0], record->Former[3], record->Former[2]}; // second deleted
    record->Edited[2].X = 9;                                                    // third moved
    record->EditedCount = 3;
    // Copied before the command is given the record; the stale record below needs these rows.
    const std::vector<PlineEditParams_Vertex> former = record->Former;
    ExpectExactUndo({new CUCmd_PlineEdit(Mgr(), record)});
    EXPECT_EQ(l->GetVertexCount(), 3);
    EXPECT_EQ(l->VertexAt(1)->Point, a);
    for (size_t i = 0; i < notices.codes.size(); i += 2) {
        EXPECT_EQ(notices.codes[i], 2320u);
        EXPECT_EQ(notices.codes[i + 1], 2321u);
    }
    // One pair of 2320 and 2321 for each of the seven runs, however many vertices the edit
    // touches.
    EXPECT_EQ(notices.codes.size(), 14u);
    Mgr()->IGetNotifyManager()->UnregisterReceiver(&notices);

    // A record whose count no longer matches is refused and left alone.
    PlineEditParams stale;
    stale.PLine = l->GetEUID();
    // The polyline has three vertices after the edit, so a count of 4 no longer fits.
    stale.FormerCount = 4;
    stale.Former = former;
    EXPECT_FALSE(FillPlineEditRecord(Mgr(), &stale));
    EXPECT_EQ(stale.Former[1].UniqueID, former[1].UniqueID);

    // A row whose point is gone comes back free at its coordinates.
    ASSERT_TRUE(Undo());
    // The undo has put the four former vertices back, and the redo now has to rebuild a row that
    // names a point which is no longer there. It must still succeed, using the recorded X of 5.
    delete a;
    ASSERT_TRUE(Redo());
    EXPECT_EQ(l->GetVertexCount(), 3);
    EXPECT_EQ(l->VertexAt(1)->Point, nullptr);
    EXPECT_EQ(l->VertexAt(1)->X, 5);
}
