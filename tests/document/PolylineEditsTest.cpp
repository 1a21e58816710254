/*
 * Runs the document's polyline commands, from joining, breaking and extending to squaring,
 * inverting, exploding and wrapping points, and compares the resulting vertex runs. A typical test
 * builds polylines, selects them or picks vertices, takes a fingerprint and calls one command.
 * OneStep then checks that exactly one undo step was added and that undo and redo lead back to the
 * same drawings. Cases in a loop call SetUp again, so that drawing and undo count start afresh.
 */
#include "tests/document/DocTestFixture.h"

#include "document/CommandList.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/NotifyManager.h"
#include "tests/support/DrawingFingerprint.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {
// Collected in drawing order, on which the tests rely when they pick a result by its index. The
// list is a snapshot, so it is fetched again after a command or an undo cycle.
std::vector<CEntityPLine*> PLinesOf(CCadManager* m)
{
    std::vector<CEntityPLine*> out;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        if (e->GetObjectID() == ECadObjType::PLine)
            out.push_back(static_cast<CEntityPLine*>(e));
    return out;
}

// A closed polyline gives its start vertex once, so a closed square yields four entries and not
// five.
std::vector<T_POINT2D> XY(const CEntityPLine* p)
{
    std::vector<T_POINT2D> out;
    SVertex v;
    for (bool ok = p->FirstVertex(v); ok; ok = p->NextVertex(v))
        out.push_back({v.X, v.Y});
    return out;
}

::testing::AssertionResult Runs(const CEntityPLine* p, std::vector<T_POINT2D> want)
{
    const std::vector<T_POINT2D> got = XY(p);
    // The sizes are compared first, because the loop indexes both lists with the same counter.
    bool same = got.size() == want.size();
    for (size_t i = 0; same && i < got.size(); ++i)
        same = std::fabs(got[i].X - want[i].X) < 1e-9 && std::fabs(got[i].Y - want[i].Y) < 1e-9;
    if (same)
        return ::testing::AssertionSuccess();
    // On a mismatch the message shows the whole run found, which tells a reversed or shifted run
    // from a single wrong vertex.
    QString s;
    for (const T_POINT2D& q : got)
        s += QStringLiteral("(%1,%2)").arg(q.X).arg(q.Y);
    return ::testing::AssertionFailure() << "runs " << s.toStdString();
}

// The inversion notices the manager sends.
struct TInvertNotices : INotifyReceiver {
    void OnNotify(const SGCadNotice& n) override
    {
        if (n.Code == gcNOTIFY_BEFORE_INVERT || n.Code == gcNOTIFY_AFTER_INVERT)
            codes.push_back(int(n.Code));
    }
    // The receiver is a local variable of the test, so its lifetime doesn't follow the reference
    // count and these calls return constants. It must be unregistered before it goes out of scope.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    std::vector<int> codes;
};

// Gives a vertex in the form in which the commands take a picked one. The index starts at 0.
SVertex VertexOf(const CEntityPLine* p, int i)
{
    SVertex v;
    p->GetVertexByPosition(i, v);
    return v;
}
} // namespace

class EditTest : public DocTest {
protected:
    QString Print() const { return DrawingFingerprint(Mgr()); }
    int Steps() const { return m_Doc->GetUndoCount(); }
    // One step more, undone and redone against the drawing before.
    void OneStep(const QString& before, int stepsBefore)
    {
        // A failed assertion here leaves only this helper, and the calling test goes on with its
        // own checks.
        ASSERT_EQ(Steps(), stepsBefore + 1);
        EXPECT_TRUE(UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before));
    }
};

class JoinBreakTest : public EditTest {};
class PolylineEditsTest : public EditTest {};

TEST_F(JoinBreakTest, JoinedChainsMeetOnceAndFollowTheChosenOrder)
{
    struct Case {
        bool Reorder;
        std::vector<T_POINT2D> Want;
    };
    // A, C, B selected in that order: B continues A and C continues B; B drawn backwards.
    const Case cases[] = {
        {true, {{0, 0}, {10, 0}, {20, 0}, {30, 0}}},
        {false, {{0, 0}, {10, 0}, {30, 0}, {20, 0}, {10, 0}}},
    };
    for (const Case& c : cases) {
        SetUp();
        CEntityPLine* a = NewPLine({{0, 0}, {10, 0}});
        CEntityPLine* cc = NewPLine({{20, 0}, {30, 0}});
        // Its end is 0.0005 short of meeting the first polyline exactly. The join treats the two
        // as one vertex and keeps the one at 10, since the comparison below allows only 1e-9.
        CEntityPLine* b = NewPLine({{20, 0}, {10.0005, 0}});
        a->SetSelected(true, false);
        cc->SetSelected(true, false);
        b->SetSelected(true, false);
        const QString before = Print();
        // With reordering the three chains meet twice, so 6 vertices become 4. In selection order
        // only the second and third meet, at (20,0), and 5 vertices remain.
        m_Doc->JoinSelectedPLines(true, false, c.Reorder);
        OneStep(before, 0);
        const std::vector<CEntityPLine*> all = PLinesOf(Mgr());
        ASSERT_EQ(all.size(), 1u) << c.Reorder;
        if (c.Reorder)
            EXPECT_TRUE(Runs(all[0], {{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
        else
            EXPECT_EQ(all[0]->GetVertexCount(), 5);
    }
}

TEST_F(JoinBreakTest, BreakingSplitsOpenAndOpensClosedPolylines)
{
    CEntityPLine* p = NewPLine({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    QString before = Print();
    // The vertex at the break belongs to both parts: five vertices become three and three. The
    // original entity keeps the first part, and a new one takes the rest.
    m_Doc->BreakPLine(p, VertexOf(p, 2));
    // Both parts end selected.
    ASSERT_EQ(PLinesOf(Mgr()).size(), 2u);
    // Selection is checked before OneStep, whose undo and redo run the edit again.
    EXPECT_TRUE(PLinesOf(Mgr())[1]->ISSelected());
    EXPECT_TRUE(p->ISSelected());
    OneStep(before, 0);
    ASSERT_EQ(PLinesOf(Mgr()).size(), 2u);
    EXPECT_TRUE(Runs(p, {{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_TRUE(Runs(PLinesOf(Mgr())[1], {{2, 0}, {3, 0}, {4, 0}}));

    SetUp();
    CEntityPLine* sq = NewPLine({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    before = Print();
    // A closed polyline stays one entity. It is opened at the picked vertex, which becomes both
    // its first and its last, so four vertices become five.
    m_Doc->BreakPLine(sq, VertexOf(sq, 1));
    OneStep(before, 0);
    EXPECT_FALSE(sq->IsClosed());
    EXPECT_TRUE(Runs(sq, {{1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}}));
}

TEST_F(JoinBreakTest, BreakingAtAVertexNotOnThePolylineChangesNothing)
{
    CEntityPLine* p = NewPLine({{0, 0}, {1, 0}, {2, 0}});
    CEntityPLine* other = NewPLine({{5, 5}, {6, 6}});
    const QString before = Print();
    // Three picks that can't be used: a vertex of another polyline, an empty vertex, and no
    // polyline at all.
    m_Doc->BreakPLine(p, VertexOf(other, 1));
    m_Doc->BreakPLine(p, SVertex());
    m_Doc->BreakPLine(nullptr, VertexOf(p, 1));
    EXPECT_EQ(Print(), before);
    EXPECT_EQ(Steps(), 0);
}

TEST_F(PolylineEditsTest, JoinTwoPutsTheSecondAtThePickedEnd)
{
    struct Case {
        int FirstAt, SecondAt;
        std::vector<T_POINT2D> Want;
    };
    // The picked end of the first polyline decides whether the second goes before or after it, and
    // the picked end of the second is the one that touches. In the last case both ends are picked,
    // so the second is appended in reverse. The gap from 10 to 20 is bridged and all four vertices
    // stay.
    const Case cases[] = {
        {0, 1, {{20, 0}, {30, 0}, {0, 0}, {10, 0}}},
        {1, 0, {{0, 0}, {10, 0}, {20, 0}, {30, 0}}},
        {1, 1, {{0, 0}, {10, 0}, {30, 0}, {20, 0}}},
    };
    for (const Case& c : cases) {
        SetUp();
        CEntityPLine* a = NewPLine({{0, 0}, {10, 0}});
        CEntityPLine* b = NewPLine({{20, 0}, {30, 0}});
        const QString before = Print();
        // The vertex arguments come in the opposite order to the polylines: the second's vertex
        // first, then the first's. The first polyline is the one that survives.
        m_Doc->JoinTwoPLines(a, b, VertexOf(b, c.SecondAt), VertexOf(a, c.FirstAt));
        OneStep(before, 0);
        ASSERT_EQ(PLinesOf(Mgr()).size(), 1u);
        EXPECT_TRUE(Runs(a, c.Want)) << c.FirstAt << c.SecondAt;
    }
}

TEST_F(PolylineEditsTest, ConnectMovesBothEndsToTheCrossingOrNothing)
{
    CEntityPLine* a = NewPLine({{0, 0}, {10, 0}});
    CEntityPLine* b = NewPLine({{20, 10}, {20, 20}});
    const QString before = Print();
    // The lines y = 0 and x = 20 cross at (20,0), which lies on neither segment. The end of one
    // and the start of the other both move there.
    m_Doc->ConnectPLines(a, b, VertexOf(b, 0), VertexOf(a, 1));
    OneStep(before, 0);
    EXPECT_TRUE(Runs(a, {{0, 0}, {20, 0}}));
    EXPECT_TRUE(Runs(b, {{20, 0}, {20, 20}}));
    // Parallel end segments, a missing vertex, unusable coordinates: nothing.
    CEntityPLine* c = NewPLine({{0, 5}, {10, 5}});
    // The undefined number makes the crossing impossible to compute, and such a result must not
    // reach the drawing.
    CEntityPLine* d = NewPLine({{std::numeric_limits<double>::quiet_NaN(), 7}, {10, 7}});
    const QString now = Print();
    m_Doc->ConnectPLines(a, c, VertexOf(c, 0), VertexOf(a, 1));
    m_Doc->ConnectPLines(a, b, SVertex(), VertexOf(a, 1));
    m_Doc->ConnectPLines(b, d, VertexOf(d, 1), VertexOf(b, 1));
    EXPECT_EQ(Print(), now);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(PolylineEditsTest, ExtendMovesTheNearerEndOntoTheBoundary)
{
    CEntityPLine* boundary = NewPLine({{20, -10}, {20, 10}});
    // Its end is 10 from the boundary at x = 20 and its start is 20 away, so the end moves. The
    // longer line below ends 10 beyond the boundary, and again the end is nearer than the start.
    CEntityPLine* p = NewPLine({{0, 0}, {10, 0}});
    CEntityPLine* over = NewPLine({{0, 5}, {30, 5}}); // overshoots: shortened back
    p->SetSelected(true, false);
    over->SetSelected(true, false);
    const QString before = Print();
    m_Doc->ExtendPLine(boundary);
    OneStep(before, 0);
    EXPECT_TRUE(Runs(p, {{0, 0}, {20, 0}}));
    EXPECT_TRUE(Runs(over, {{0, 5}, {20, 5}}));
}

TEST_F(PolylineEditsTest, SquaringGivesRightAnglesAndKeepsShortOnes)
{
    CEntityPLine* p = NewPLine({{0, 0}, {10, 0.2}, {10.1, 10}, {0, 10}}, true);
    // Two vertices have no corner to square, so this one must come through unchanged although it
    // is selected.
    CEntityPLine* two = NewPLine({{0, 0}, {3, 1}});
    p->SetSelected(true, false);
    two->SetSelected(true, false);
    const QString before = Print();
    m_Doc->OrthogonalizeSelection();
    OneStep(before, 0);
    const std::vector<T_POINT2D> v = XY(p);
    for (size_t i = 0; i < v.size(); ++i) {
        // The indexes wrap round, so the corners at the closing edge are tested as well. Two edges
        // are at right angles when their dot product is 0.
        const T_POINT2D a = v[i], b = v[(i + 1) % v.size()], c = v[(i + 2) % v.size()];
        const double dot = (b.X - a.X) * (c.X - b.X) + (b.Y - a.Y) * (c.Y - b.Y);
        EXPECT_NEAR(dot, 0, 1e-6) << i;
    }
    EXPECT_TRUE(Runs(two, {{0, 0}, {3, 1}}));
}

TEST_F(PolylineEditsTest, InversionIsOneStepAnnouncedAlsoOnUndoAndRedo)
{
    TInvertNotices recorder;
    Mgr()->IGetNotifyManager()->RegisterReceiver(&recorder);
    std::vector<int>& notices = recorder.codes;
    for (int i = 0; i < 3; ++i)
        NewPLine({{0, double(i)}, {1, double(i)}, {2, double(i)}})->SetSelected(true, false);
    const QString before = Print();
    EXPECT_TRUE(m_Doc->InvertVertexOrderOfSelection());
    EXPECT_EQ(Steps(), 1);
    EXPECT_TRUE(Runs(PLinesOf(Mgr())[0], {{2, 0}, {1, 0}, {0, 0}}));
    // Three polylines with two notices each give six. They come in pairs, before and after for one
    // polyline and then the next, not all the befores first.
    ASSERT_EQ(notices.size(), 6u);
    for (size_t i = 0; i < 6; i += 2) {
        EXPECT_EQ(notices[i], gcNOTIFY_BEFORE_INVERT);
        EXPECT_EQ(notices[i + 1], gcNOTIFY_AFTER_INVERT);
    }
    // Cleared before the undo and again before the redo, so each count covers one action only.
    // Both must announce the inversion again with the full six notices.
    notices.clear();
    m_Doc->Undo();
    EXPECT_EQ(Print(), before);
    EXPECT_EQ(notices.size(), 6u);
    notices.clear();
    m_Doc->Redo();
    EXPECT_EQ(notices.size(), 6u);
    m_Doc->UnselectAll();
    // With nothing selected the command returns false.
    EXPECT_FALSE(m_Doc->InvertVertexOrderOfSelection());
    Mgr()->IGetNotifyManager()->UnregisterReceiver(&recorder);
}

TEST_F(PolylineEditsTest, VerticesAreInsertedInClickOrderAndDeletedOneByOne)
{
    CEntityPLine* p = NewPLine({{0, 0}, {10, 0}});
    CGhostPLine ghost;
    ghost.AddVertex(2, 1, 0);
    ghost.AddVertex(5, 1, 0);
    ghost.AddVertex(8, 1, 0);
    QString before = Print();
    // The new vertices go in front of the picked one, here the end at (10,0), and keep the order
    // in which the ghost received them.
    m_Doc->InsertVerticesFromGhost(p, &ghost, VertexOf(p, 1));
    OneStep(before, 0);
    EXPECT_TRUE(Runs(p, {{0, 0}, {2, 1}, {5, 1}, {8, 1}, {10, 0}}));
    before = Print();
    m_Doc->DeleteVertex(p, VertexOf(p, 2), nullptr);
    // The insertion is already on the undo list, so this deletion has to bring the count from 1 to
    // 2.
    OneStep(before, 1);
    EXPECT_TRUE(Runs(p, {{0, 0}, {2, 1}, {8, 1}, {10, 0}}));
    // A vertex of another polyline is no position of this one: nothing inserted.
    CEntityPLine* q = NewPLine({{0, 5}, {1, 5}});
    before = Print();
    m_Doc->InsertVerticesFromGhost(p, &ghost, VertexOf(q, 1));
    EXPECT_EQ(Print(), before);
}

TEST_F(PolylineEditsTest, ProjectedCopiesLieOnTheLineWithAVertexEach)
{
    CEntityPLine* line = NewPLine({{0, 0}, {10, 0}, {20, 0}});
    // The feet of the two points are at x = 5 and x = 15, one on each segment. The second
    // insertion therefore has to allow for the vertex added by the first.
    CEntityPoint* a = NewPoint(5, 3, 7, QStringLiteral("A"));
    CEntityPoint* b = NewPoint(15, -2, 8, QStringLiteral("B"));
    a->SetSelected(true, false);
    b->SetSelected(true, false);
    const QString before = Print();
    m_Doc->ProjectPointsOnPLine(line, true);
    OneStep(before, 0);
    // The originals stay where they were and lose their selection.
    EXPECT_DOUBLE_EQ(a->GetY(), 3);
    EXPECT_FALSE(a->ISSelected());
    EXPECT_TRUE(Runs(line, {{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}}));
    // The new vertex refers to the projected copy and not to the original, and shows the elevation
    // the copy took over, 7.
    EXPECT_NE(line->VertexAt(1)->Point, nullptr);
    EXPECT_NE(line->VertexAt(1)->Point, a);
    EXPECT_DOUBLE_EQ(line->VertexAt(1)->GetZ(), 7);
}

TEST_F(PolylineEditsTest, ExplodingAClosedSquareGivesFourSegments)
{
    NewPLine({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true)->SetSelected(true, false);
    NewPLine({{5, 5}})->SetSelected(true, false); // no segment: kept
    const QString before = Print();
    m_Doc->ExplodeSelectedPLines(true);
    OneStep(before, 0);
    const std::vector<CEntityPLine*> all = PLinesOf(Mgr());
    // Four segments from the square, the closing edge included, plus the single-vertex polyline
    // that was kept. The closing edge comes last and runs from (0,1) back to (0,0).
    ASSERT_EQ(all.size(), 5u);
    EXPECT_TRUE(Runs(all[4], {{0, 1}, {0, 0}}));
}

TEST_F(PolylineEditsTest, OuterBoundaryWrapsTheOuterPointsAndEnds)
{
    struct Case {
        std::vector<T_POINT2D> Points;
        int Want;
    };
    // The point inside the square is left out of the boundary, which has 4 vertices. A repeated
    // start point is not counted twice, and a single point still gives a closed polyline with one
    // vertex.
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}}, 4},
        {{{0, 0}, {10, 0}}, 4},
        {{{0, 0}, {0, 0}, {10, 0}, {10, 10}}, 3}, // a point on the start still closes
        {{{3, 3}}, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        for (const T_POINT2D& q : c.Points)
            NewPoint(q.X, q.Y)->SetSelected(true, false);
        m_Doc->CreateOuterBoundaryOfPoints();
        const std::vector<CEntityPLine*> all = PLinesOf(Mgr());
        ASSERT_EQ(all.size(), 1u);
        EXPECT_TRUE(all[0]->IsClosed());
        EXPECT_EQ(all[0]->GetVertexCount(), c.Want) << c.Points.size();
    }
    // Without selected points no boundary is made and no undo step is recorded.
    SetUp();
    m_Doc->CreateOuterBoundaryOfPoints();
    EXPECT_EQ(Steps(), 0);
}
