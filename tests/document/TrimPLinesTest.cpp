/*
 * Cuts selected polylines and arcs with a cutter, or with one another when the cutter is null, and
 * checks the pieces left in the drawing. A test builds and selects its sources, then calls Cut,
 * which runs TrimPLines as one undo step and cycles it through undo and redo. The results are read
 * back from the drawing by PLinesOf and ArcsOf and compared as plain vertex lists. Tests that pass
 * a command group or expect no step call TrimPLines directly. CollectSegmentIntersections is
 * tested by itself at the end and also supplies the crossings for the expected result of the
 * mutual cut.
 */
#include "tests/document/DocTestFixture.h"

#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/Layer.h"
#include "tests/support/DrawingFingerprint.h"

#include <QRandomGenerator>

#include <cmath>
#include <limits>
#include <vector>

namespace {
// Coordinates left out are zero, so {5, 0} is a point at elevation 0. One test also uses it to
// carry an arc's radius and sweep.
struct P3 {
    double X = 0, Y = 0, Z = 0;
};
using TPiece = std::vector<P3>;

// Lists the polylines in drawing order, which the mutual cut test relies on. The cutter and any
// kept sources are among them, so callers have to leave those out themselves.
std::vector<CEntityPLine*> PLinesOf(CCadManager* m)
{
    std::vector<CEntityPLine*> out;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        if (e->GetObjectID() == ECadObjType::PLine)
            out.push_back(static_cast<CEntityPLine*>(e));
    return out;
}

std::vector<CEntityArc*> ArcsOf(CCadManager* m)
{
    std::vector<CEntityArc*> out;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        if (e->GetObjectID() == ECadObjType::Arc)
            out.push_back(static_cast<CEntityArc*>(e));
    return out;
}

// Copies the vertices out, so that they can still be compared once the polyline is destroyed. A
// closed polyline gives its first vertex once, not again at the end.
TPiece VerticesOf(const CEntityPLine* p)
{
    TPiece out;
    SVertex v;
    for (bool ok = p->FirstVertex(v); ok; ok = p->NextVertex(v))
        out.push_back({v.X, v.Y, v.Z});
    return out;
}

// Compares X and Y in order and ignores Z, so tests that care about elevation check it themselves.
// The same points in reverse do not match. A tolerance of 0 asks for equal coordinates.
bool Same(const TPiece& a, const TPiece& b, double tol = 1e-6)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i].X - b[i].X) > tol || std::fabs(a[i].Y - b[i].Y) > tol)
            return false;
    return true;
}

::testing::AssertionResult HasPiece(const std::vector<TPiece>& pieces, const TPiece& want)
{
    // One match is enough. When there is none, the message lists the pieces that were made, to
    // show how the cut differed.
    for (const TPiece& p : pieces)
        if (Same(p, want))
            return ::testing::AssertionSuccess();
    QString all;
    for (const TPiece& p : pieces) {
        all += QStringLiteral("[");
        for (const P3& v : p)
            all += QStringLiteral("(%1,%2)").arg(v.X).arg(v.Y);
        all += QStringLiteral("] ");
    }
    return ::testing::AssertionFailure() << "piece not made; pieces: " << all.toStdString();
}
} // namespace

class TrimPLinesTest : public DocTest {
protected:
    QString Print() const { return DrawingFingerprint(Mgr()); }
    // The count of undo steps; building entities directly does not add to it.
    unsigned Steps() const { return m_Doc->GetUndoList()->GetUndoCount(); }

    // For sources with elevations of their own, where NewPLine is given X and Y alone. The
    // polyline goes into the test's drawing, and a cut that deletes its sources makes the returned
    // pointer stale.
    CEntityPLine* Line3D(std::initializer_list<P3> pts, bool closed = false)
    {
        auto* p = new CEntityPLine(Mgr());
        for (const P3& q : pts)
            p->AddVertex(gcVERTEXPOS_LAST, q.X, q.Y, q.Z);
        p->SetClosed(closed);
        p->AutoCreateEUID();
        return p;
    }
    // With full false this is the upper half circle from east to west, with a sweep of pi; with
    // full true it is the whole circle. Circle(20, 0, 5, false) runs from (25, 0) over (20, 5) to
    // (15, 0).
    CEntityArc* Circle(double cx, double cy, double r, bool full)
    {
        auto* arc = new CEntityArc(Mgr());
        SVertex a, b, c;
        // Counter-clockwise from east over north to west.
        a.X = cx + r, a.Y = cy, a.Z = 1;
        b.X = cx, b.Y = cy + r, b.Z = 1;
        c.X = cx - r, c.Y = cy, c.Z = 1;
        EXPECT_TRUE(arc->MakeBy_3Point(a, b, c, false, full));
        arc->AutoCreateEUID();
        return arc;
    }
    // Polylines only: arcs have to be read with ArcsOf. Whatever is not in keep counts as a piece,
    // including a source that the cut left in place.
    std::vector<TPiece> PiecesExcept(const std::vector<const CCadEntity*>& keep)
    {
        std::vector<TPiece> out;
        for (CEntityPLine* p : PLinesOf(Mgr()))
            if (std::find(keep.begin(), keep.end(), p) == keep.end())
                out.push_back(VerticesOf(p));
        return out;
    }
    // Compares addresses and does not look into e, so it can be asked about an entity that the cut
    // has destroyed.
    bool Exists(const CCadEntity* e) const
    {
        for (CCadEntity* x = Mgr()->FirstEntityObj(); x; x = Mgr()->NextEntityObj(x))
            if (x == e)
                return true;
        return false;
    }
    // Runs the cut as one step and checks that undo and redo give the drawing before and after.
    void Cut(CCadEntity* cutter, bool deleteSources = true, int mode = 1, double fixedZ = 0)
    {
        // Both are taken before the cut, as the reference for the undo and for the one step it
        // must add.
        const QString before = Print();
        const unsigned steps = Steps();
        m_Doc->TrimPLines(cutter, deleteSources, mode, fixedZ, nullptr);
        // A failure here leaves Cut but not the calling test, which goes on to its own checks.
        ASSERT_EQ(Steps(), steps + 1);
        // The pieces that the tests read after Cut have thus already been undone and redone.
        EXPECT_TRUE(UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before));
    }
};

TEST_F(TrimPLinesTest, OpenPolylineCrossedOnItsSecondSegmentGivesTwoPieces)
{
    CEntityPLine* source = Line3D({{0, 0, 0}, {10, 0, 10}, {10, 10, 20}});
    source->SetSelected(true, false);
    CEntityPLine* cutter = NewPLine({{5, 5}, {15, 5}});
    Cut(cutter);
    EXPECT_FALSE(Exists(source));
    EXPECT_TRUE(Exists(cutter));
    const std::vector<TPiece> pieces = PiecesExcept({cutter});
    ASSERT_EQ(pieces.size(), 2u);
    // The cutter at y = 5 meets the segment from (10, 0, 10) to (10, 10, 20) halfway, so the
    // crossing is at Z = 10 + 0.5 * 10 = 15. HasPiece does not look at Z, which is why the loop
    // below does.
    EXPECT_TRUE(HasPiece(pieces, {{0, 0, 0}, {10, 0, 10}, {10, 5, 15}}));
    EXPECT_TRUE(HasPiece(pieces, {{10, 5, 15}, {10, 10, 20}}));
    // The crossing takes the elevation interpolated along the cut segment.
    for (const TPiece& p : pieces)
        for (const P3& v : p)
            if (std::fabs(v.Y - 5) < 1e-9)
                EXPECT_NEAR(v.Z, 15, 1e-9);
}

TEST_F(TrimPLinesTest, ClosedSquareCrossedTwiceGivesTwoPiecesOneThroughItsFirstVertex)
{
    CEntityPLine* square = NewPLine({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    square->SetSelected(true, false);
    // Crosses the bottom side at (5, 0) and the top side at (5, 10). The piece on the left starts
    // at the second crossing and runs on past the square's start to the first.
    CEntityPLine* cutter = NewPLine({{5, -5}, {5, 15}});
    Cut(cutter);
    const std::vector<TPiece> pieces = PiecesExcept({cutter});
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_TRUE(HasPiece(pieces, {{5, 0}, {10, 0}, {10, 10}, {5, 10}}));
    // The first vertex occurs once, inside the piece that runs through it.
    EXPECT_TRUE(HasPiece(pieces, {{5, 10}, {0, 10}, {0, 0}, {5, 0}}));
    // Pieces of a closed polyline are open. The cutter is open too, so the whole list can be
    // checked.
    for (CEntityPLine* p : PLinesOf(Mgr()))
        EXPECT_FALSE(p->IsClosed());
}

TEST_F(TrimPLinesTest, ElevationModesSetEveryVertexOfEveryPiece)
{
    struct Case {
        int Mode;
        double Fixed;
        double Want; // NaN: the source's own
    };
    // Mode 2 gives the pieces the fixed elevation, and 0 is a value like any other there. Mode 3
    // does not use the 3 passed with it: without a TIN the elevation is the undefined value
    // -1e100.
    const Case cases[] = {{2, 7.5, 7.5}, {2, 0, 0}, {3, 3, -1e100}};
    for (const Case& c : cases) {
        // Starts each case on a new drawing. Pieces left from the case before would break the
        // count of two.
        SetUp();
        CEntityPLine* source = Line3D({{0, 0, 1}, {10, 0, 2}, {10, 10, 3}});
        source->SetSelected(true, false);
        CEntityPLine* cutter = NewPLine({{5, -5}, {5, 5}});
        Cut(cutter, true, c.Mode, c.Fixed);
        const std::vector<TPiece> pieces = PiecesExcept({cutter});
        ASSERT_EQ(pieces.size(), 2u) << c.Mode;
        for (const TPiece& p : pieces)
            for (const P3& v : p)
                EXPECT_EQ(v.Z, c.Want) << "mode " << c.Mode; // no TIN: undefined
    }
}

TEST_F(TrimPLinesTest, KeepingTheOriginalsLeavesTheSourcesAndTheirLabels)
{
    CEntityPLine* source = NewPLine({{0, 0}, {10, 0}});
    source->SetSelected(true, false);
    CEntityPLine* cutter = NewPLine({{5, -5}, {5, 5}});
    Cut(cutter, false);
    EXPECT_TRUE(Exists(source));
    // The original is still a polyline of the drawing, so it has to be left out along with the
    // cutter.
    EXPECT_EQ(PiecesExcept({cutter, source}).size(), 2u);
}

TEST_F(TrimPLinesTest, PiecesTakeTheirSourcesLookAndTag)
{
    CEntityPLine* source = NewPLine({{0, 0}, {10, 0}});
    source->SetColor(tagCOLORSTRUCT::Palette(3));
    source->SetTag(77);
    source->SetSelected(true, false);
    CEntityArc* arc = Circle(20, 0, 5, false);
    arc->SetColor(tagCOLORSTRUCT::Palette(5));
    arc->SetTag(78);
    arc->SetSelected(true, false);
    // One cutter for both sources: its first segment crosses the line at (5, 0) and its last
    // crosses the arc at (20, 5). The segment between them passes about 9.5 from the arc's centre
    // and so misses its radius of 5. Different tags and colours on the two sources show up any
    // mix-up.
    CEntityPLine* cutter = NewPLine({{5, -5}, {5, 5}, {20, 10}, {20, -10}});
    Cut(cutter);
    for (CEntityPLine* p : PLinesOf(Mgr())) {
        if (p == cutter)
            continue;
        EXPECT_EQ(p->GetTag(), 77);
        EXPECT_EQ(p->GetColor().Packed(), tagCOLORSTRUCT::Palette(3).Packed());
    }
    const std::vector<CEntityArc*> arcs = ArcsOf(Mgr());
    ASSERT_EQ(arcs.size(), 2u);
    for (CEntityArc* a : arcs) {
        EXPECT_EQ(a->GetTag(), 78);
        EXPECT_EQ(a->GetColor().Packed(), tagCOLORSTRUCT::Palette(5).Packed());
    }
}

TEST_F(TrimPLinesTest, FullCircleCutTwiceGivesTwoArcsCoveringIt)
{
    CEntityArc* circle = Circle(0, 0, 5, true);
    circle->SetSelected(true, false);
    // Passes through the centre, so the crossings are (-5, 0) and (5, 0) and each arc is a half
    // that starts at one and ends at the other. That is why the end must be the start with its
    // sign changed.
    CEntityPLine* cutter = NewPLine({{-10, 0}, {10, 0}});
    Cut(cutter);
    EXPECT_FALSE(Exists(circle));
    const std::vector<CEntityArc*> arcs = ArcsOf(Mgr());
    ASSERT_EQ(arcs.size(), 2u);
    double sweep = 0;
    for (CEntityArc* a : arcs) {
        EXPECT_FALSE(a->IsCircle());
        EXPECT_NEAR(a->GetRay(), 5, 1e-9);
        sweep += a->GetSweep();
        double sx, sy, ex, ey;
        a->GetPtStart(sx, sy);
        a->GetPtEnd(ex, ey);
        EXPECT_NEAR(std::fabs(sx), 5, 1e-9);
        EXPECT_NEAR(ex, -sx, 1e-9);
    }
    // Two sweeps that add up to the full turn, with opposite ends, mean that nothing of the circle
    // is lost or doubled.
    EXPECT_NEAR(sweep, 2 * M_PI, 1e-9);
}

TEST_F(TrimPLinesTest, ArcCutOnceGivesTwoArcsInItsOwnDirection)
{
    CEntityArc* arc = Circle(0, 0, 5, false); // east to west over north
    arc->SetSelected(true, false);
    // Starts at the centre and meets the arc at its top, (0, 5), which leaves two quarters of pi /
    // 2. A piece running the other way round would have a sweep of 3 * pi / 2 and its middle below
    // the centre.
    CEntityPLine* cutter = NewPLine({{0, 0}, {0, 10}});
    Cut(cutter);
    const std::vector<CEntityArc*> arcs = ArcsOf(Mgr());
    ASSERT_EQ(arcs.size(), 2u);
    for (CEntityArc* a : arcs) {
        EXPECT_NEAR(a->GetSweep(), M_PI / 2, 1e-9);
        double mx, my;
        a->GetPtMiddle(mx, my);
        EXPECT_GT(my, 0);
    }
}

TEST_F(TrimPLinesTest, SourcesThatGiveNoPieceStayAndUncrossedOnesComeBackAsTheyWere)
{
    // An arc whose circle the cutting arc misses, and a full circle nothing crosses: no piece,
    // so they stay. A closed polyline nothing crosses comes back closed, its vertices once.
    CEntityArc* missed = Circle(0, 0, 1, false);
    missed->SetSelected(true, false);
    CEntityArc* circle = Circle(0, 0, 2, true);
    circle->SetSelected(true, false);
    CEntityPLine* ring = NewPLine({{-3, -3}, {3, -3}, {3, 3}, {-3, 3}}, true);
    ring->SetSelected(true, false);
    CEntityArc* cutter = Circle(100, 0, 1, false);
    Cut(cutter);
    EXPECT_TRUE(Exists(missed));
    EXPECT_TRUE(Exists(circle));
    // The ring looks the same afterwards but is a new entity; the one selected was deleted.
    EXPECT_FALSE(Exists(ring));
    const std::vector<CEntityPLine*> lines = PLinesOf(Mgr());
    // The cutter is an arc here, so the ring's replacement is the one polyline left.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0]->IsClosed());
    EXPECT_TRUE(Same(VerticesOf(lines[0]), {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}}));
}

TEST_F(TrimPLinesTest, UntouchedArcIsRebuiltWholeFromStartToEnd)
{
    CEntityArc* arc = Circle(0, 0, 5, false);
    arc->SetSelected(true, false);
    // Far from the arc, but a polyline. With an arc as cutter, as in the test above, an arc that
    // is missed stays the same entity; here it is replaced by a new one with the full sweep of pi.
    CEntityPLine* cutter = NewPLine({{100, 0}, {100, 10}});
    Cut(cutter);
    EXPECT_FALSE(Exists(arc));
    const std::vector<CEntityArc*> arcs = ArcsOf(Mgr());
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_NEAR(arcs[0]->GetSweep(), M_PI, 1e-9);
}

TEST_F(TrimPLinesTest, WithTheCallersGroupEverythingGoesIntoIt)
{
    CEntityArc* circle = Circle(0, 0, 5, true);
    circle->SetSelected(true, false);
    CEntityPLine* source = NewPLine({{-10, 1}, {10, 1}});
    source->SetSelected(true, false);
    CEntityPLine* cutter = NewPLine({{0, -10}, {0, 10}});
    const QString before = Print();
    auto* group = new TCommandPerformerGroup(cpfDefault, QStringLiteral("pad"));
    // With a group given, TrimPLines adds its commands to it and records no step of its own. The
    // drawing changes when AddCommand runs the group, which then counts as a single step.
    m_Doc->TrimPLines(cutter, true, 1, 0, group);
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(Print(), before); // nothing runs before the caller commits
    EXPECT_GT(group->GetCount(), 0);
    m_Doc->AddCommand(group);
    ASSERT_EQ(Steps(), 1u);
    // The vertical cutter splits the circle at (0, 10 - 5) and (0, -5) into two arcs, and the
    // source at (0, 1) into two pieces. With the cutter itself that makes three polylines.
    EXPECT_EQ(ArcsOf(Mgr()).size(), 2u);
    EXPECT_EQ(PLinesOf(Mgr()).size(), 3u);
    EXPECT_TRUE(UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before));
}

// A caller's group that runs each member as it is added changes the drawing while the cut goes
// on: the pieces must be those of the cut's own step all the same.
TEST_F(TrimPLinesTest, AGroupRunningItsMembersAtOnceGetsTheSamePieces)
{
    CEntityArc* circle = Circle(0, 0, 5, true);
    circle->SetSelected(true, false);
    for (CEntityPLine* p : {NewPLine({{-10, 1}, {10, 1}}), NewPLine({{0, -10}, {0, 10}}),
                            NewPLine({{-8, -8}, {8, 8}, {8, -8}}, true)})
        p->SetSelected(true, false);
    const QString before = Print();
    // Puts arcs into the same list as one-point pieces of radius and sweep, so that HasPiece can
    // compare them too. Where an arc lies is not part of the comparison.
    auto pieces = [&] {
        std::vector<TPiece> out;
        for (CEntityPLine* p : PLinesOf(Mgr()))
            out.push_back(VerticesOf(p));
        for (CEntityArc* a : ArcsOf(Mgr()))
            out.push_back({{a->GetRay(), a->GetSweep(), 0}});
        return out;
    };
    // The reference run: no cutter, so the selected entities cut one another, and no group, so the
    // cut makes its own step. Its pieces are copied before the undo takes them away.
    m_Doc->TrimPLines(nullptr, true, 1, 0, nullptr);
    ASSERT_EQ(Steps(), 1u);
    const std::vector<TPiece> own = pieces();
    m_Doc->Undo();
    ASSERT_EQ(Print(), before);
    // The sources come back unselected.
    for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
        e->SetSelected(true, false);

    // Each member runs when it is added, so sources may already be gone and pieces present while
    // TrimPLines is still working out the rest.
    auto* group = new TCommandPerformerGroup(cpfDefault | cpfExecuteOnAdd, QStringLiteral("pad"));
    m_Doc->TrimPLines(nullptr, true, 1, 0, group);
    m_Doc->AddCommand(group);
    ASSERT_EQ(Steps(), 1u);
    const std::vector<TPiece> atOnce = pieces();
    // Equal counts and a match for each reference piece; the order is left open.
    ASSERT_EQ(atOnce.size(), own.size());
    // Makes sure that the shapes really cut one another, as a run with hardly any pieces would
    // prove little.
    EXPECT_GT(own.size(), 10u);
    for (const TPiece& p : own)
        EXPECT_TRUE(HasPiece(atOnce, p));
    EXPECT_TRUE(UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before));
}

TEST_F(TrimPLinesTest, MutualCutEqualsTheAllPairsWalk)
{
    // A fixed seed, so the same 60 polylines come up on each run. They have two to four vertices,
    // and every seventh is closed, starting with the first.
    QRandomGenerator rng(59);
    std::vector<CEntityPLine*> lines;
    for (int i = 0; i < 60; ++i) {
        auto* p = new CEntityPLine(Mgr());
        const int n = 2 + int(rng.bounded(3));
        for (int k = 0; k < n; ++k)
            p->AddVertex(gcVERTEXPOS_LAST, rng.bounded(100.0), rng.bounded(100.0), rng.bounded(10.0));
        p->SetClosed(i % 7 == 0);
        p->AutoCreateEUID();
        p->SetSelected(true, false);
        lines.push_back(p);
    }
    // The expected pieces: each segment against every segment of every other polyline.
    std::vector<TPiece> want;
    for (CEntityPLine* p : lines) {
        // l is the piece being built. For a closed polyline, first keeps the stretch from its
        // first vertex to its first crossing, which belongs to the end of the last piece.
        TPiece l, first;
        bool firstTaken = false, split = false;
        // Ends the current piece at a crossing. A piece whose first two points lie less than
        // 0.0001 apart in both X and Y is dropped, as when a crossing falls on a vertex.
        auto close = [&]() {
            split = true;
            if (p->IsClosed() && !firstTaken) {
                first = l;
                firstTaken = true;
            } else if (l.size() >= 2 && (std::fabs(l[0].X - l[1].X) >= 0.0001 || std::fabs(l[0].Y - l[1].Y) >= 0.0001)) {
                want.push_back(l);
            }
        };
        const TPiece v = VerticesOf(p);
        // A closed polyline has one more segment, from its last vertex back to the first; the
        // modulo below makes that step.
        const size_t segs = p->IsClosed() ? v.size() : v.size() - 1;
        for (size_t k = 0; k < segs; ++k) {
            const P3 a = v[k], b = v[(k + 1) % v.size()];
            // Collects the crossings with all the other polylines in one list. The loop below cuts
            // in list order, so it relies on them being sorted from a to b.
            CGhostPLine hits;
            for (CEntityPLine* o : lines)
                if (o != p)
                    m_Doc->CollectSegmentIntersections(o, &hits, {a.X, a.Y, a.Z}, {b.X, b.Y, b.Z}, 1, 0);
            l.push_back(a);
            for (const auto& h : hits.Vertices()) {
                l.push_back({h.X, h.Y, h.Z});
                close();
                l = {{h.X, h.Y, h.Z}};
            }
        }
        // Closed and not crossed: expected back with its own vertices, without the closing point
        // added.
        if (p->IsClosed() && !split) {
            want.push_back(v);
            continue;
        }
        l.push_back(p->IsClosed() ? v.front() : v.back());
        // Joins the stored stretch on without its leading vertex, which has just been added. A
        // triangle A B C crossed once at x on AB has first = A, x and l = x, B, C, A, and becomes
        // x, B, C, A, x. For an open polyline first is empty, and the offset must stay 0.
        l.insert(l.end(), first.begin() + (first.empty() ? 0 : 1), first.end());
        want.push_back(l);
    }
    // Comes after the expected pieces are worked out, because the cut deletes the polylines they
    // are read from.
    Cut(nullptr);
    const std::vector<TPiece> got = PiecesExcept({});
    // Compared by position and with no tolerance: the pieces must come in the order of their
    // sources and have the very same X and Y.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(Same(got[i], want[i], 0)) << "piece " << i;
}

TEST_F(TrimPLinesTest, BadInputChangesNothingAndRecordsNoStep)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Nothing selected.
    NewPLine({{0, 0}, {10, 0}});
    // Would cross the line above at (5, 0), so nothing happens just because the line is not
    // selected.
    CEntityPLine* cutter = NewPLine({{5, -5}, {5, 5}});
    m_Doc->TrimPLines(cutter, true, 1, 0, nullptr);
    EXPECT_EQ(Steps(), 0u);
    // One-vertex, undefined, NaN, huge and zero-length: nothing to cut, nothing lost.
    const QString before = Print();
    for (CEntityPLine* p : {NewPLine({{1, 1}}), NewPLine({{-1e100, 0}, {-1e100, 5}}), NewPLine({{nan, 0}, {nan, 5}}),
                            NewPLine({{1e50, 0}, {1e50, 5}}), NewPLine({{5, 0}, {5, 0}})})
        p->SetSelected(true, false);
    // Taken once the bad polylines are in the drawing, so it is the state that both calls below
    // must leave unchanged.
    const QString withBad = Print();
    m_Doc->TrimPLines(cutter, true, 1, 0, nullptr);
    EXPECT_EQ(Print(), withBad);
    // The same sources without a cutter, and with NaN as the fixed elevation.
    m_Doc->TrimPLines(nullptr, true, 2, nan, nullptr);
    EXPECT_EQ(Print(), withBad);
    (void)before;
}

TEST_F(TrimPLinesTest, SegmentCrossingsAreOrderedFromTheStartWithinTolerance)
{
    // A zigzag with uprights at x = 2, 8 and 5.0005; its level parts at y = 1 and y = -1 do not
    // meet the tested segment on y = 0.
    CEntityPLine* other = NewPLine({{2, -1}, {2, 1}, {8, 1}, {8, -1}, {5.0005, -1}, {5.0005, 1}});
    CGhostPLine hits;
    EXPECT_TRUE(m_Doc->CollectSegmentIntersections(other, &hits, {10, 0, 10}, {5, 0, 5}, 1, 0));
    // 8 and the touch within 0.001 of the end at 5 count; 2 lies beyond the segment.
    ASSERT_EQ(hits.GetVertexCount(), 2);
    // The segment starts at x = 10, so 8 comes before 5.0005. Its Z equals its X all along, from
    // 10 down to 5, so the crossing at 8 has elevation 8.
    EXPECT_NEAR(hits.VertexAt(0)->X, 8, 1e-9);
    EXPECT_NEAR(hits.VertexAt(0)->Z, 8, 1e-9);
    EXPECT_NEAR(hits.VertexAt(1)->X, 5.0005, 1e-9);
    // A point has no segments to cross, so the call reports false even though hits still holds the
    // crossings found before.
    CEntityPoint* point = NewPoint(0, 0);
    EXPECT_FALSE(m_Doc->CollectSegmentIntersections(point, &hits, {10, 0, 10}, {5, 0, 5}, 1, 0));
}
