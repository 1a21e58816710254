// Groups, references, origins, clipping and the zoomed detail of the document; the edits the
// drawing tools hand to it; symbols made from the selection.
#include "tests/document/DocTestFixture.h"

#include "app/core/LangSupport.h"
#include "document/CommandList.h"
#include "document/DocumentAsk.h"
#include "document/ZoomedDetailParams.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadExtentsWalk.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityReference.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/cadengine/SymbolSteps.h"
#include "platform/storage/Stream.h"
#include "platform/ui/MessageBox.h"
#include "platform/strings/StripString.h"
#include "tests/support/DrawingFingerprint.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {
// Walks the manager's entity list once and keeps the entities whose type code matches. The cast is
// unchecked, so T has to be the class that belongs to `type`. The result follows the manager's
// order, and the tests lean on that: they take the newest entity with back() and tell references
// apart by index.
template <class T> std::vector<T*> All(CCadManager* m, ECadObjType type)
{
    std::vector<T*> out;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        if (e->GetObjectID() == type)
            out.push_back(static_cast<T*>(e));
    return out;
}

// Adds to whatever is already selected, which is why callers run UnselectAllEntity first when they
// need a fresh selection. The order of the list matters, because it becomes the selection order
// that groups and references follow.
void Select(std::initializer_list<CCadEntity*> es)
{
    for (CCadEntity* e : es)
        e->SetSelected(true, false);
}
} // namespace

class GroupsReferencesTest : public DocTest {
protected:
    // The text that stands for the whole drawing when two states are compared. Take it before the
    // edit under test, since Cycles needs the state that undo has to bring back.
    QString Print() const { return DrawingFingerprint(Mgr()); }
    ::testing::AssertionResult Cycles(const QString& before)
    {
        // The cycles end with the edit applied again, so a test that wants the earlier state
        // afterwards still has to call Undo itself, and the step count is the same as before the
        // call.
        return UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before);
    }
    unsigned Steps() const { return m_Doc->GetUndoList()->GetUndoCount(); }
};

// Grouping is not an undoable step: it drops the history, so a step is made first to show that the
// count falls from 1 to 0.
TEST_F(GroupsReferencesTest, GroupingGathersTheSelectionUnderANewCodeAndEmptiesHistory)
{
    auto* a = NewPoint(0, 0);
    auto* b = NewPLine({{0, 0}, {5, 5}});
    auto* c = NewText(QStringLiteral("t"), 1, 1);
    m_Doc->CreatePointWithCode(9, 9, 0, QStringLiteral("9")); // something to undo
    ASSERT_EQ(Steps(), 1u);
    // Selected as b, a, c but created as a, b, c, so the member checks below can tell selection
    // order from creation order.
    Select({b, a, c});
    m_Doc->ClearModified();
    m_Doc->GroupSelection();
    auto groups = All<CEntityGroup>(Mgr(), ECadObjType::Group);
    ASSERT_EQ(groups.size(), 1u);
    CEntityGroup* g = groups[0];
    EXPECT_EQ(g->GetName(), QStringLiteral("GRUPPO"));
    EXPECT_EQ(g->GetCode(), QStringLiteral("1"));
    EXPECT_EQ(g->GetEntityCount(), 3);
    EXPECT_EQ(g->FirstEntity(), b); // selection order
    EXPECT_EQ(g->NextEntity(b), a);
    EXPECT_EQ(Steps(), 0u);
    EXPECT_TRUE(m_Doc->IsModified());
    // The next group takes the next code; members already grouped stay in their group.
    Mgr()->UnselectAllEntity();
    auto* d = NewPoint(3, 3);
    // Here a already belongs to the first group, so the second group receives d alone and its
    // count is 1, not 2.
    Select({d, a});
    m_Doc->GroupSelection();
    groups = All<CEntityGroup>(Mgr(), ECadObjType::Group);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1]->GetCode(), QStringLiteral("2"));
    EXPECT_EQ(groups[1]->GetEntityCount(), 1);
    EXPECT_EQ(a->GetEntityGroup(), g);
}

// A grouping or a reference that would put some of the selection deeper among groups and
// references than a drawing is drawn (and opened again) is refused whole: the user is told,
// nothing changes and the history stays. One level less is made, and the drawing saved and
// loaded again holds no fault.
TEST_F(GroupsReferencesTest, AGroupingOrAReferencePastTheDepthIsRefusedWithAMessageAndChangesNothing)
{
    // Groups one in another, the innermost holding a point: the outermost is `levels` deep.
    auto nest = [&](int levels) {
        // Each turn wraps the result of the turn before, so nest(2) returns a group holding a
        // group holding the point. With 0 levels it would return the bare point.
        CCadEntity* inner = NewPoint(1, 1);
        for (int i = 0; i < levels; ++i) {
            auto* g = new CEntityGroup(Mgr());
            g->AutoCreateEUID();
            // An EXPECT, because the lambda returns a value and the ASSERT macros can be used only
            // in functions returning void.
            EXPECT_TRUE(g->AddEntity(inner));
            inner = g;
        }
        return inner;
    };
    // Already as deep as permitted, so one more group or reference around it is one level too
    // many.
    CCadEntity* full = nest(kCadLinkDepth);
    // One level short of the limit, so a group around it lands exactly on kCadLinkDepth and has to
    // be accepted.
    CCadEntity* fits = nest(kCadLinkDepth - 1);
    // A shallow entity that could be grouped or referenced by itself. It is selected beside the
    // deep one in each case, to show that a refusal covers the whole selection and not just the
    // deep part.
    auto* loose = NewPoint(2, 2);
    auto* line = NewPLine({{0, 0}, {5, 5}});
    CCadEntity* shown = line;
    for (int i = 0; i < kCadLinkDepth; ++i) { // references of references, kCadLinkDepth of them
        auto* r = new CEntityReference(Mgr());
        r->AutoCreateEUID();
        ASSERT_TRUE(r->SetReferenced(shown, false));
        // The next reference points at this one, so after the loop `shown` is the outermost of a
        // chain that ends at the line.
        shown = r;
    }
    // As a user makes it with the commands: a line grouped, a reference of the group, and
    // kCadLinkDepth - 2 groups over the reference: as deep as a drawing is drawn.
    Select({NewPLine({{0, 9}, {5, 9}})});
    m_Doc->GroupSelection();
    // The group just made is now the selection, so this makes a reference of the group and not of
    // the line inside it.
    ASSERT_TRUE(m_Doc->CreateReferences(nullptr, nullptr, false, 30, 30, 1, 1));
    Mgr()->UnselectAllEntity();
    // The chain above made references too; the newest one is last in the list.
    auto* overRef = All<CEntityReference>(Mgr(), ECadObjType::Reference).back();
    Select({overRef});
    // Each new group replaces its members as the selection, so repeating the command nests the
    // groups. The levels add up to the limit: one group around the line, one reference, and
    // kCadLinkDepth - 2 groups on top.
    for (int i = 0; i < kCadLinkDepth - 2; ++i)
        m_Doc->GroupSelection();
    CCadEntity* grouped = overRef;
    // Climbs from the reference through its owning groups until a group has no owner, which gives
    // the outermost one.
    while (grouped->GetEntityGroup())
        grouped = grouped->GetEntityGroup();
    ASSERT_EQ(grouped->GetObjectID(), ECadObjType::Group);
    CCadEntity* groupedLess = static_cast<CEntityGroup*>(grouped)->FirstEntity(); // one level less
    ASSERT_EQ(CadCountLinkFaults(*Mgr()), 0u);

    enum ECommand { Group, Reference };
    auto run = [&](ECommand c) {
        if (c == Group)
            m_Doc->GroupSelection();
        else
            m_Doc->CreateReferences(nullptr, nullptr, false, 40, 40, 1, 1);
    };
    // The expected texts are built with the same depth value the user is told. They must be
    // present and differ from each other, or the check on the box shown could not tell the two
    // refusals apart.
    const QString refusedGroup = LoadLangMessage(HInstance, 1192, kCadLinkDepth);
    const QString refusedReference = LoadLangMessage(HInstance, 1193, kCadLinkDepth);
    ASSERT_FALSE(refusedGroup.isEmpty());
    ASSERT_FALSE(refusedReference.isEmpty());
    ASSERT_NE(refusedGroup, refusedReference);
    // Collects the text of each message box instead of showing it, and answers OK so that the
    // command carries on. The destructor puts the previous hook back, which also covers an ASSERT
    // leaving the test early. Shown is declared before Previous so that the list exists by the
    // time the hook that writes to it is installed.
    struct SBoxes {
        QStringList Shown;
        TMsgBoxHook Previous = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            Shown << text;
            return IDOK;
        });
        ~SBoxes() { SetMsgBoxHook(Previous); }
    } boxes;

    // Refused: the history has a step before, and keeps it.
    m_Doc->CreatePointWithCode(9, 9, 0, QStringLiteral("9"));
    ASSERT_EQ(Steps(), 1u);
    // The chain of references appears with grouping but not with the reference command, because
    // that command skips selected references and so would not go any deeper.
    const struct {
        const char* Name;
        ECommand Command;
        CCadEntity* Deep;
    } refused[] = {
        {"grouping groups as deep as drawn", Group, full},
        {"grouping references as deep as drawn", Group, shown},
        {"grouping groups over a reference of a group, as deep as drawn", Group, grouped},
        {"a reference of groups as deep as drawn", Reference, full},
        {"a reference of groups over a reference of a group, as deep as drawn", Reference, grouped},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.Name);
        Mgr()->UnselectAllEntity();
        // The loose point comes first, so a command that handled entities one at a time would
        // already have changed it before reaching the deep one.
        Select({loose, r.Deep});
        m_Doc->ClearModified();
        const bool modified = m_Doc->IsModified(); // the step in the history counts
        const QString before = Print();
        const size_t groups = All<CEntityGroup>(Mgr(), ECadObjType::Group).size();
        const size_t references = All<CEntityReference>(Mgr(), ECadObjType::Reference).size();
        boxes.Shown.clear();
        run(r.Command);
        // Comparing whole lists checks the number of boxes as well as the text: exactly one
        // message for each refusal.
        EXPECT_EQ(boxes.Shown, QStringList{r.Command == Group ? refusedGroup : refusedReference});
        EXPECT_EQ(Print(), before) << "the drawing and its selection as they were";
        EXPECT_EQ(All<CEntityGroup>(Mgr(), ECadObjType::Group).size(), groups);
        EXPECT_EQ(All<CEntityReference>(Mgr(), ECadObjType::Reference).size(), references);
        EXPECT_EQ(loose->GetEntityGroup(), nullptr);
        EXPECT_EQ(m_Doc->IsModified(), modified);
        // A grouping that succeeds empties the history, so a count still at 1 shows the refusal
        // came before that point.
        EXPECT_EQ(Steps(), 1u);
    }
    // The history still undoes.
    m_Doc->Undo();
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(Mgr()->FindPointByUniqueCode(QStringLiteral("9")), nullptr);

    // One level less: made, and nothing the load would call damaged.
    const struct {
        const char* Name;
        ECommand Command;
        CCadEntity* Deep;
    } made[] = {
        {"a reference of groups one level less", Reference, static_cast<CEntityGroup*>(full)->FirstEntity()},
        {"a reference of groups over a reference of a group, one level less", Reference, groupedLess},
        {"grouping groups one level less", Group, fits},
    };
    // The grouping case stands last in the table: it puts the loose point into a group and empties
    // the history, while the reference cases before it count on one more step being added.
    for (const auto& r : made) {
        SCOPED_TRACE(r.Name);
        ASSERT_NE(r.Deep, nullptr);
        Mgr()->UnselectAllEntity();
        Select({loose, r.Deep});
        const unsigned steps = Steps();
        const size_t references = All<CEntityReference>(Mgr(), ECadObjType::Reference).size();
        boxes.Shown.clear();
        run(r.Command);
        EXPECT_TRUE(boxes.Shown.isEmpty()) << boxes.Shown.join(u'\n').toStdString();
        if (r.Command == Reference) {
            auto refs = All<CEntityReference>(Mgr(), ECadObjType::Reference);
            // One reference for the loose point and one for the deep entity. They are made in
            // selection order, so the last one refers to the deep entity.
            ASSERT_EQ(refs.size(), references + 2);
            EXPECT_EQ(refs.back()->GetReferenced(), r.Deep);
            EXPECT_EQ(Steps(), steps + 1);
        } else {
            ASSERT_NE(r.Deep->GetEntityGroup(), nullptr);
            EXPECT_EQ(loose->GetEntityGroup(), r.Deep->GetEntityGroup());
        }
        EXPECT_EQ(CadCountLinkFaults(*Mgr()), 0u);
        // Saved and loaded again: still no fault, every reference kept.
        auto stream = CreateMemoryStream();
        // Saves the live drawing, including what earlier cases added, and loads it into a separate
        // manager. The document's own manager stays as it is for the next case.
        Mgr()->SaveToStream(TGemraFileFilter(), {}, {}, nullptr, stream.Get());
        CCadManager again;
        // Loading reads from a new stream made from the saved bytes, so it does not depend on
        // where saving left the first stream.
        auto in = CreateMemoryStream(*MemoryStreamBytes(stream.Get()));
        ASSERT_EQ(again.LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, in.Get()), gcLOAD_OK);
        EXPECT_EQ(CadCountLinkFaults(again), 0u);
        EXPECT_EQ(again.GetEntityCountByType(ECadObjType::Reference),
                  Mgr()->GetEntityCountByType(ECadObjType::Reference));
    }
}

TEST_F(GroupsReferencesTest, ExplodingRemovesSelectedGroupsAndKeepsEverythingElse)
{
    auto* a = NewPoint(0, 0);
    auto* b = NewPLine({{0, 0}, {5, 5}});
    auto* other = NewPoint(7, 7);
    Select({a, b});
    m_Doc->GroupSelection();
    Mgr()->UnselectAllEntity();
    auto* g = All<CEntityGroup>(Mgr(), ECadObjType::Group).at(0);
    // Selects the group together with a point outside it, to show that exploding takes the group
    // away and leaves the other selected entities in place.
    Select({g, other});
    m_Doc->ExplodeSelectedGroups();
    EXPECT_TRUE(All<CEntityGroup>(Mgr(), ECadObjType::Group).empty());
    EXPECT_EQ(a->GetEntityGroup(), nullptr);
    EXPECT_EQ(b->GetEntityGroup(), nullptr);
    // The two points are the former member a and the outsider; the members outlive their group.
    EXPECT_EQ(Mgr()->GetEntityCountByType(ECadObjType::Point), 2);
    EXPECT_EQ(Mgr()->GetEntityCountByType(ECadObjType::PLine), 1);
    // Nothing selected, or no group among it: nothing happens.
    Mgr()->UnselectAllEntity();
    m_Doc->ExplodeSelectedGroups();
    EXPECT_EQ(Mgr()->GetEntityCountByType(ECadObjType::Point), 2);
}

TEST_F(GroupsReferencesTest, ReferencesOfTheSelectionSkipReferencesAndUndoAsOneStep)
{
    auto* a = NewPoint(0, 0, 0, QStringLiteral("12"));
    auto* l = NewPLine({{0, 0}, {5, 0}}, false, QStringLiteral("7"));
    Select({a});
    m_Doc->CreateReferences(nullptr, nullptr, true, 10, 10, 1, 1);
    ASSERT_EQ(Mgr()->GetEntityCountByType(ECadObjType::Reference), 1);
    auto* first = All<CEntityReference>(Mgr(), ECadObjType::Reference).at(0);
    // The name is built from the code of the referenced entity: code 12 gives R:12.
    EXPECT_EQ(first->GetName(), QStringLiteral("R:12"));
    EXPECT_TRUE(first->IsAbsReferenced());
    EXPECT_EQ(first->GetReferenced(), a);
    Mgr()->UnselectAllEntity();
    // The existing reference is placed first in the selection, so skipping it must not shift the
    // pairing: the line gets the second reference and the point the third.
    Select({first, l, a});
    const QString before = Print();
    const unsigned steps = Steps();
    m_Doc->CreateReferences(nullptr, nullptr, false, 20, 20, 1, 1);
    // Two references are made but one step is recorded, so a single undo removes both.
    EXPECT_EQ(Steps(), steps + 1);
    auto refs = All<CEntityReference>(Mgr(), ECadObjType::Reference);
    ASSERT_EQ(refs.size(), 3u); // the reference got none of its own
    EXPECT_EQ(refs[1]->GetReferenced(), l);
    EXPECT_EQ(refs[2]->GetReferenced(), a);
    EXPECT_NE(refs[1]->GetCode(), refs[2]->GetCode());
    EXPECT_TRUE(Cycles(before));
    // Nothing selected: no step at all.
    Mgr()->UnselectAllEntity();
    m_Doc->CreateReferences(nullptr, nullptr, false, 20, 20, 1, 1);
    // The cycles above left the edit applied, so the count to compare with is still steps + 1.
    EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(GroupsReferencesTest, ARelativeReferenceFollowsANewOriginAnAbsoluteOneDoesNot)
{
    auto* l = NewPLine({{10, 10}, {12, 10}});
    Select({l});
    // The origin is the source point that a reference places at its own position. Both references
    // below are made while it is at (10, 10).
    m_Doc->SetSelectionOrigin(10, 10);
    m_Doc->CreateReferences(nullptr, nullptr, true, 100, 100, 1, 1);
    m_Doc->CreateReferences(nullptr, nullptr, false, 200, 200, 1, 1);
    auto refs = All<CEntityReference>(Mgr(), ECadObjType::Reference);
    ASSERT_EQ(refs.size(), 2u);
    // Told apart by their flag, so the test does not depend on which of the two comes first in the
    // list.
    CEntityReference* abs = refs[0]->IsAbsReferenced() ? refs[0] : refs[1];
    CEntityReference* rel = abs == refs[0] ? refs[1] : refs[0];
    m_Doc->ClearModified();
    Mgr()->UnselectAllEntity();
    Select({l, rel}); // the reference's own node is left alone
    m_Doc->SetSelectionOrigin(12, 10);
    EXPECT_TRUE(m_Doc->IsModified());
    EXPECT_FALSE(rel->HasNodeCoords());
    double x, y;
    // The relative reference now places the new origin (12, 10) on its position (200, 200), where
    // (10, 10) was before. The absolute one still sends (10, 10) to (100, 100).
    rel->MapPoint(12, 10, x, y);
    EXPECT_DOUBLE_EQ(x, 200);
    EXPECT_DOUBLE_EQ(y, 200);
    abs->MapPoint(10, 10, x, y);
    EXPECT_DOUBLE_EQ(x, 100);
    EXPECT_DOUBLE_EQ(y, 100);
}

TEST_F(GroupsReferencesTest, ClippingSetsTheClipOfSelectedReferencesUndoably)
{
    auto* a = NewPoint(0, 0);
    auto* clip = NewPLine({{-1, -1}, {1, -1}, {1, 1}}, true);
    Select({a});
    m_Doc->CreateReferences(nullptr, nullptr, false, 5, 5, 1, 1);
    auto* r = All<CEntityReference>(Mgr(), ECadObjType::Reference).at(0);
    Mgr()->UnselectAllEntity();
    // The point is selected as well, to show that clipping passes over what is not a reference.
    Select({r, a});
    const QString before = Print();
    m_Doc->SetClipEntityOfSelectedReferences(clip);
    EXPECT_EQ(r->GetPLineClipping(), clip);
    EXPECT_TRUE(Cycles(before));
    // Not a polyline: nothing.
    const unsigned steps = Steps();
    m_Doc->SetClipEntityOfSelectedReferences(a);
    m_Doc->SetClipEntityOfSelectedReferences(nullptr);
    EXPECT_EQ(Steps(), steps);
    // The clip deleted later: the reference is simply unclipped.
    delete clip;
    EXPECT_EQ(r->GetPLineClipping(), nullptr);
    double x0, y0, x1, y1;
    EXPECT_TRUE(r->GetExtents(x0, y0, x1, y1));
}

class ZoomedDetailTest : public GroupsReferencesTest {
protected:
    void SetUp() override
    {
        GroupsReferencesTest::SetUp();
        view = std::make_unique<CGCadView>(Mgr(), QStringLiteral("TEST"));
        // The parameters hold a plain pointer, while the fixture owns the view and keeps it alive
        // for the length of the test.
        p.View = view.get();
    }
    std::vector<CEntityPLine*> PLines() const { return All<CEntityPLine>(Mgr(), ECadObjType::PLine); }
    std::unique_ptr<CGCadView> view;
    SZoomedDetailParams p;
};

TEST_F(ZoomedDetailTest, CircleClippingGivesSixtyFourVertexFramesOfBothRadii)
{
    auto* inside = NewPoint(3, 2);
    auto* outside = NewPoint(50, 50);
    // A line the area cuts is in the detail too, its frame clipping it.
    auto* crossing = NewPLine({{-20, 1}, {20, 3}});
    // The area is 10 by 4 with its centre at (5, 2). The circle takes half the longer side, so the
    // source frame has radius 5 and the detail frame, at factor 2, radius 10.
    p.X1 = 0, p.Y1 = 0, p.X2 = 10, p.Y2 = 4;
    p.X = 100, p.Y = 100;
    p.ScaleX = 2, p.ScaleY = 2;
    p.ClipKind = 2;
    const QString before = Print();
    ASSERT_TRUE(m_Doc->CreateZoomedDetail(p));
    EXPECT_EQ(Steps(), 1u);
    auto lines = PLines();
    ASSERT_EQ(lines.size(), 4u); // the crossing line, source frame, detail frame, link line
    ASSERT_EQ(lines[0], crossing);
    lines.erase(lines.begin());
    // Gives the distance shared by all vertices from the given centre, or -1 when two neighbouring
    // vertices differ by more than 1e-9 or the line has no vertices.
    auto radius = [](CEntityPLine* l, double cx, double cy) {
        SVertex v;
        double r = -1;
        for (bool ok = l->FirstVertex(v); ok; ok = l->NextVertex(v)) {
            const double d = std::hypot(v.X - cx, v.Y - cy);
            if (r >= 0 && std::fabs(d - r) > 1e-9)
                return -1.0;
            r = d;
        }
        return r;
    };
    EXPECT_EQ(lines[0]->GetVertexCount(), 64);
    EXPECT_NEAR(radius(lines[0], 5, 2), 5, 1e-9);
    EXPECT_EQ(lines[1]->GetVertexCount(), 64);
    EXPECT_NEAR(radius(lines[1], 100, 100), 10, 1e-9);
    EXPECT_TRUE(lines[0]->IsClosed());
    EXPECT_FALSE(lines[2]->IsClosed());
    auto refs = All<CEntityReference>(Mgr(), ECadObjType::Reference);
    // The point at (50, 50) gets no reference. The crossing line gets one although both its ends
    // lie outside the area.
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0]->GetReferenced(), inside);
    EXPECT_EQ(refs[1]->GetReferenced(), crossing);
    // The references are clipped by the detail frame at the target position, not by the frame
    // drawn around the source.
    EXPECT_EQ(refs[0]->GetPLineClipping(), lines[1]);
    EXPECT_EQ(refs[1]->GetPLineClipping(), lines[1]);
    EXPECT_FALSE(refs[0]->IsAbsReferenced());
    // The source's centre lands on the position, twice as large.
    double x, y;
    refs[0]->MapPoint(5, 2, x, y);
    EXPECT_DOUBLE_EQ(x, 100);
    EXPECT_DOUBLE_EQ(y, 100);
    refs[0]->MapPoint(3, 2, x, y);
    // The point lies 2 to the left of the centre, and factor 2 doubles that: 100 + (3 - 5) * 2 =
    // 96.
    EXPECT_DOUBLE_EQ(x, 96);
    EXPECT_FALSE(outside->HasNodeCoords());
    EXPECT_EQ(Mgr()->GetSelEntityCount(), 0);
    // One undo takes everything back, the nodes too.
    EXPECT_TRUE(Cycles(before));
    // Needed because the cycles end with the detail in place. The node that the detail gave the
    // inner point must go together with the rest.
    m_Doc->Undo();
    EXPECT_FALSE(inside->HasNodeCoords());
}

TEST_F(ZoomedDetailTest, WithoutClippingTheFrameIsEmptyAndTheLinkRunsFromTheCentreToItself)
{
    NewPoint(3, 2);
    p.X1 = 10, p.Y1 = 4, p.X2 = 0, p.Y2 = 0; // corners in either order
    p.X = 100, p.Y = 100;
    p.ClipKind = 0;
    p.SourceFrame = false;
    ASSERT_TRUE(m_Doc->CreateZoomedDetail(p));
    auto lines = PLines();
    // Two lines remain without the source frame: the detail frame, which exists even with no
    // vertices, and the link line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->GetVertexCount(), 0);
    SVertex v;
    ASSERT_TRUE(lines[1]->FirstVertex(v));
    EXPECT_EQ(v.X, 5);
    EXPECT_EQ(v.Y, 2);
    ASSERT_TRUE(lines[1]->NextVertex(v));
    EXPECT_EQ(v.X, 5);
    EXPECT_EQ(v.Y, 2);
    auto refs = All<CEntityReference>(Mgr(), ECadObjType::Reference);
    ASSERT_EQ(refs.size(), 1u);
    // The empty frame is still set as the clip, so the reference keeps its tie to the frame even
    // when nothing is cut.
    EXPECT_EQ(refs[0]->GetPLineClipping(), lines[0]);
}

TEST_F(ZoomedDetailTest, UnusableValuesChangeNothing)
{
    NewPoint(3, 2);
    p.X2 = 10, p.Y2 = 4, p.X = 100, p.Y = 100;
    const QString before = Print();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct SCase {
        const char* what;
        // A pointer to member lets each row name the one field it spoils. The loop works on a
        // copy, so every refusal comes from that single value.
        double SZoomedDetailParams::*field;
        double value;
    } cases[] = {
        {"corner beyond reach", &SZoomedDetailParams::X1, 1e46},
        {"undefined position", &SZoomedDetailParams::Y, -1e100},
        {"zero factor", &SZoomedDetailParams::ScaleX, 0},
        {"negative factor", &SZoomedDetailParams::ScaleY, -2},
        {"factor no number", &SZoomedDetailParams::ScaleX, nan},
        {"infinite factor", &SZoomedDetailParams::ScaleY, std::numeric_limits<double>::infinity()},
        {"empty area", &SZoomedDetailParams::X2, 0},
    };
    for (const SCase& c : cases) {
        SZoomedDetailParams q = p;
        q.*c.field = c.value;
        EXPECT_FALSE(CDocument::IsZoomedDetailUsable(q)) << c.what;
        EXPECT_FALSE(m_Doc->CreateZoomedDetail(q)) << c.what;
        EXPECT_EQ(Print(), before) << c.what;
    }
    SZoomedDetailParams noView = p;
    noView.View = nullptr;
    EXPECT_FALSE(m_Doc->CreateZoomedDetail(noView));
    EXPECT_EQ(Steps(), 0u);
}

// ---- edits of the drawing tools ----

class EditHooksTest : public GroupsReferencesTest {};

TEST_F(EditHooksTest, EscapementsOfAnglesInAnyTurn)
{
    // The angle in radians is brought into one full turn, changed to tenths of a degree and cut
    // off, not rounded. 1.0 is 57.295 degrees and gives 572; -1.0 becomes 302.704 and gives 3027;
    // 7.0 loses a turn and leaves 41.07, so 410. An angle just below zero gives 3599 and not 3600.
    const struct {
        double angle;
        int tenths;
    } cases[] = {{1.0, 572}, {-1.0, 3027}, {7.0, 410}, {-7.0, 3189}, {0.0, 0}, {2 * M_PI, 0}, {-1e-12, 3599}};
    for (const auto& c : cases) {
        // No valid result can be 9999, so a call that reported success without writing a value
        // would be noticed.
        uint16_t e = 9999;
        ASSERT_TRUE(CDocument::EscapementFromAngle(c.angle, e)) << c.angle;
        EXPECT_EQ(e, c.tenths) << c.angle;
    }
    uint16_t e = 7;
    EXPECT_FALSE(CDocument::EscapementFromAngle(std::numeric_limits<double>::quiet_NaN(), e));
    EXPECT_FALSE(CDocument::EscapementFromAngle(std::numeric_limits<double>::infinity(), e));
    // On failure the output keeps the value it had.
    EXPECT_EQ(e, 7);
}

TEST_F(EditHooksTest, TurningATextIsOneStepAndWithCopyLeavesTheOldAngleOnACopy)
{
    auto* t = NewText(QStringLiteral("casa"), 1, 1);
    t->SetCode(QStringLiteral("5"));
    t->SetEscapement(100);
    QString before = Print();
    ASSERT_TRUE(m_Doc->RotateTextFromTracker(t, false, 1.0));
    EXPECT_EQ(t->GetEscapement(), 572);
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(m_Doc->GetUndoCaption().contains(LoadLangString(3007)), true);
    EXPECT_TRUE(Cycles(before));
    EXPECT_FALSE(m_Doc->RotateTextFromTracker(t, false, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(Steps(), 1u);

    Select({t});
    before = Print();
    // The original takes the new angle and the copy stays behind with the old one: t goes from 572
    // to 3027 while the copy keeps 572. Copy and turn together are one step.
    ASSERT_TRUE(m_Doc->RotateTextFromTracker(t, true, -1.0));
    EXPECT_EQ(Steps(), 2u);
    auto texts = All<CEntityText>(Mgr(), ECadObjType::Text);
    ASSERT_EQ(texts.size(), 2u);
    CEntityText* copy = texts[0] == t ? texts[1] : texts[0];
    EXPECT_EQ(t->GetEscapement(), 3027);
    EXPECT_EQ(copy->GetEscapement(), 572);
    EXPECT_TRUE(copy->ISSelected());
    EXPECT_NE(copy->GetCode(), t->GetCode());
    EXPECT_TRUE(Cycles(before));
}

TEST_F(EditHooksTest, AVertexDraggedOntoAPointTakesItAndUndoGivesTheOldOneBack)
{
    auto* old = NewPoint(0, 0);
    auto* target = NewPoint(7, 8, 9);
    auto* l = NewPLine({{0, 0}, {5, 0}});
    SVertex v;
    ASSERT_TRUE(l->FirstVertex(v));
    old->LinkVertex(v.hVertex);
    // Read again after linking. SVertex carries its own X and Y, so it has to be fetched anew
    // after each change before its coordinates are compared.
    ASSERT_TRUE(l->FirstVertex(v));
    const QString before = Print();
    ASSERT_TRUE(m_Doc->MoveVertexFromTracker(v, target, 7, 8, 9));
    ASSERT_TRUE(l->FirstVertex(v));
    EXPECT_EQ(v.X, 7);
    EXPECT_EQ(v.Y, 8);
    EXPECT_EQ(v.hVertex->Point, target);
    EXPECT_EQ(Steps(), 1u);
    EXPECT_TRUE(Cycles(before));
    m_Doc->Undo();
    ASSERT_TRUE(l->FirstVertex(v));
    EXPECT_EQ(v.X, 0);
    EXPECT_EQ(v.hVertex->Point, old);
    // A text as the snapped entity is no point: the vertex moves and links to nothing new.
    auto* text = NewText(QStringLiteral("x"), 3, 3);
    ASSERT_TRUE(l->FirstVertex(v));
    ASSERT_TRUE(m_Doc->MoveVertexFromTracker(v, text, 3, 3, 0));
    ASSERT_TRUE(l->FirstVertex(v));
    EXPECT_EQ(v.X, 3);
}

TEST_F(EditHooksTest, AnImagePlacedByCoefficientsDoesNotTurn)
{
    auto* img = new CEntityImage(Mgr());
    gcIMAGEPARAMS2 params;
    params.Mode = 1;
    img->SetParamsEx(&params);
    img->AutoCreateEUID();
    const QString before = Print();
    // Returns true although nothing turns: an image in this mode counts as handled, with no step
    // recorded and no change to the drawing.
    ASSERT_TRUE(m_Doc->RotateImageFromTracker(img, false, 0.5));
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(Print(), before);
    // Placed by its own values: the angle is added to its rotation.
    params.Mode = 0;
    params.NegRotation = 0.25;
    img->SetParamsEx(&params);
    ASSERT_TRUE(m_Doc->RotateImageFromTracker(img, false, 0.5));
    EXPECT_EQ(Steps(), 1u);
    gcIMAGEPARAMS2 now;
    img->GetParamsEx(&now);
    // 0.25 + 0.5 = 0.75, so the angle is added to the stored rotation and does not replace it.
    EXPECT_DOUBLE_EQ(now.NegRotation, 0.75);
}

// ---- symbols from the selection ----

class SymbolFromSelectionTest : public GroupsReferencesTest {
protected:
    // The hook outlives the fixture and its lambda holds `this`, so it must be cleared before the
    // fixture object is gone.
    void TearDown() override { DocumentAskHooks().AskNewSymbol = nullptr; }
    void Answer(bool ok, int kind, const QString* name = nullptr)
    {
        // Stands in for the dialog: it records the proposed name, replaces it if the test gave
        // one, and sets the kind. The name is captured as a pointer, so the caller's string has to
        // live until the symbol command has run.
        DocumentAskHooks().AskNewSymbol = [=, this](QString& n, int& k) {
            asked = n;
            if (name)
                n = *name;
            k = kind;
            return ok;
        };
    }
    QString asked;
};

TEST_F(SymbolFromSelectionTest, EachKindMakesItsSymbolLeavingTheDrawingAlone)
{
    auto* l = NewPLine({{0, 0}, {4, 0}});
    Select({l});
    const int points = Mgr()->GetObjectCount(EObjectList::PointSymbols);
    const int pens = Mgr()->GetObjectCount(EObjectList::PenSymbols);
    const int brushes = Mgr()->GetObjectCount(EObjectList::BrushSymbols);
    struct {
        int kind;
        EObjectList list;
        ECadObjType type;
    } cases[] = {{0, EObjectList::PointSymbols, ECadObjType::PointSymbol},
                 {1, EObjectList::PenSymbols, ECadObjType::PenSymbol},
                 {2, EObjectList::BrushSymbols, ECadObjType::BrushSymbol}};
    for (const auto& c : cases) {
        Answer(true, c.kind);
        m_Doc->ClearModified();
        // A new symbol is added at the end of its list, so the count taken before is also the
        // index of the new one.
        const int before = Mgr()->GetObjectCount(c.list);
        ASSERT_TRUE(m_Doc->CreateSymbolFromSelection());
        ASSERT_EQ(Mgr()->GetObjectCount(c.list), before + 1);
        CBaseEntity* s = Mgr()->GetObjectPtr(c.list, before);
        EXPECT_EQ(s->GetObjectID(), c.type);
        // The accepted name is the proposed one after cleaning, so the expected value goes through
        // the same cleaning instead of being compared raw.
        EXPECT_EQ(s->GetName(), brvStripStringW(LoadLangString(10002), 99, false, QStringLiteral("_.")));
        EXPECT_NE(s->GetEUID(), 0u);
        CSymbolSteps steps;
        EXPECT_TRUE(CSymbolSteps::Parse(static_cast<CCadSymbol*>(s)->GetDefinition(), steps));
        // One selected line becomes one drawing step in the definition.
        EXPECT_EQ(steps.Steps().size(), 1u);
        EXPECT_TRUE(m_Doc->IsModified());
    }
    EXPECT_EQ(asked, LoadLangString(10002));
    EXPECT_EQ(Mgr()->GetObjectCount(EObjectList::PointSymbols), points + 1);
    EXPECT_EQ(Mgr()->GetObjectCount(EObjectList::PenSymbols), pens + 1);
    EXPECT_EQ(Mgr()->GetObjectCount(EObjectList::BrushSymbols), brushes + 1);
    // Making a symbol marks the document as modified but adds nothing to the undo history.
    EXPECT_EQ(Steps(), 0u);
    EXPECT_TRUE(l->ISSelected());
}

TEST_F(SymbolFromSelectionTest, CancelOrANameThatCleansToNothingMakesNone)
{
    const int points = Mgr()->GetObjectCount(EObjectList::PointSymbols);
    Answer(false, 0);
    EXPECT_FALSE(m_Doc->CreateSymbolFromSelection());
    // None of these characters survives the cleaning, so the name ends up empty and the command
    // fails even though the dialog was accepted.
    const QString junk = QStringLiteral("?? !!");
    Answer(true, 0, &junk);
    EXPECT_FALSE(m_Doc->CreateSymbolFromSelection());
    EXPECT_EQ(Mgr()->GetObjectCount(EObjectList::PointSymbols), points);
    EXPECT_FALSE(m_Doc->IsModified());
    // An empty selection gives a symbol that draws the default cross.
    const QString name = QStringLiteral("croce_1.a");
    Answer(true, 0, &name);
    ASSERT_TRUE(m_Doc->CreateSymbolFromSelection());
    // The two failed attempts added nothing, so the count from the start is still the index of the
    // new symbol.
    auto* s = static_cast<CPointSymbol*>(Mgr()->GetObjectPtr(EObjectList::PointSymbols, points));
    EXPECT_EQ(s->GetName(), name);
    EXPECT_TRUE(s->GetDefinition().isEmpty());
}

// The new group is the selection in place of its members: moved, moved back by undo and
// exploded straight away, as a user does after "Raggruppa".
TEST_F(GroupsReferencesTest, TheNewGroupIsTheSelectionThroughAMoveAndItsUndo)
{
    auto* a = NewPoint(0, 0);
    auto* b = NewPLine({{0, 0}, {5, 5}});
    Select({a, b});
    m_Doc->GroupSelection();
    auto* g = All<CEntityGroup>(Mgr(), ECadObjType::Group).at(0);
    EXPECT_TRUE(g->ISSelected());
    EXPECT_FALSE(a->ISSelected()) << "a member moved with its group is not moved twice";
    m_Doc->TranslateSelection(false, nullptr, 3, 4, -1e100);
    // The point moves once, through its group. Were it still selected as well, it would be moved
    // twice and end at 6.
    EXPECT_DOUBLE_EQ(a->GetX(), 3);
    EXPECT_TRUE(g->ISSelected());
    m_Doc->Undo();
    EXPECT_DOUBLE_EQ(a->GetX(), 0);
    EXPECT_TRUE(g->ISSelected()) << "the group, not only its members";
    // Nothing is selected again before this call, so it works only if undo left the group itself
    // selected.
    m_Doc->ExplodeSelectedGroups();
    EXPECT_TRUE(All<CEntityGroup>(Mgr(), ECadObjType::Group).empty());
}
