// The adapters that show a TIN, the progress object and the polyline creation to the advanced
// calculations.
#include "tests/terrain/RecordingTrgManager.h"

#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/GhostPLine.h"
#include "terrain/earthworks/Ugemraadapter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A manager of n x n vertices z = 10 + x, triangulated, wrapped to count its walk steps.
TSmartRef<TRecordingTrgManager> Grid(int n, double undefinedZAt = -1)
{
    // Vertices go in column by column, x in the outer loop, so a grid of n = 3 is added as (0, 0),
    // (0, 1), (0, 2), (1, 0) and so on. The tests read the walk order back from the manager
    // instead of relying on this.
    TSmartRef<TRecordingTrgManager> m(new TRecordingTrgManager);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            STrgInputVertex v;
            // The default -1 equals no column index, so each vertex gets an elevation. With
            // undefinedZAt = 1 the vertex (1, 0) alone gets -1e100, which stands for a missing
            // elevation, while (1, 1) still gets 11.
            v.x = i, v.y = j, v.z = (i == undefinedZAt && j == 0) ? -1e100 : 10 + i;
            m->AddVertex(&v);
        }
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and so cannot be used
    // in a function that returns one.
    EXPECT_EQ(m->Triangulate(nullptr, nullptr), S_OK);
    return m;
}

// Holds one counted reference for the length of a scope. A new adapter starts at a count of zero,
// so the AddRef here makes the first reference and the Release in the destructor destroys the
// adapter, unless someone else still holds it.
template <class A> struct TAdapterRef {
    A* p;
    explicit TAdapterRef(A* a) : p(a) { p->AddRef(); }
    ~TAdapterRef() { p->Release(); }
    A* operator->() const { return p; }
};

// Receives an interface pointer through an out parameter and gives its reference back at the end
// of the scope. It starts null, so a refused call leaves nothing to release. Use a fresh one for
// each call: a second call into the same p would overwrite a pointer that still owes a Release.
template <class I> struct TOut {
    I* p = nullptr;
    ~TOut()
    {
        if (p)
            p->Release();
    }
};

// Counts walk steps to show that asking for points in rising order costs one step each, and that
// an index below the current place makes the walk start over.
TEST(UgemraAdapter, PointWalkKeepsItsPlaceAndRestartsBelowIt)
{
    TSmartRef<TRecordingTrgManager> m = Grid(3);
    TAdapterRef<TTrgManagerAdapter> mesh(new TTrgManagerAdapter(m.Get()));
    std::vector<double> xs;
    // The expected order comes from the inner manager's own walk; a handle of 0 ends it.
    for (uint32_t h = m->Inner()->FirstVertex(); h; h = m->Inner()->NextVertex(h)) {
        STrgVertex v;
        m->Inner()->GetVertex(h, &v);
        // Packs both coordinates into one number, unambiguous since y stays below 100: vertex (2,
        // 1) becomes 201.
        xs.push_back(v.x * 100 + v.y);
    }
    // Cleared here so that the counts below come from GetPoint alone.
    m->firsts = m->nexts = 0;
    for (int i : {0, 1, 2}) {
        TOut<I3dPointGet2> pt;
        ASSERT_TRUE(mesh->GetPoint(i, &pt.p));
        EXPECT_EQ(pt.p->X() * 100 + pt.p->Y(), xs[size_t(i)]);
    }
    // Index 0 needs the one start, and indexes 1 and 2 need one step each.
    EXPECT_EQ(m->firsts, 1);
    EXPECT_EQ(m->nexts, 2);
    TOut<I3dPointGet2> again;
    ASSERT_TRUE(mesh->GetPoint(1, &again.p));
    EXPECT_EQ(again.p->X() * 100 + again.p->Y(), xs[1]);
    // Index 1 lies below the place reached, 2, so there is a second start and one more step: 1 + 1
    // starts and 2 + 1 steps.
    EXPECT_EQ(m->firsts, 2);
    EXPECT_EQ(m->nexts, 3);
    EXPECT_EQ(mesh->GetPointCount(), 9);
}

TEST(UgemraAdapter, TriangleWalkPastTheEndAnswersFalseThenStartsAgain)
{
    TSmartRef<TRecordingTrgManager> m = Grid(3);
    TAdapterRef<TTrgManagerAdapter> mesh(new TTrgManagerAdapter(m.Get()));
    const int n = mesh->GetTriangleCount();
    // A 3 x 3 grid has four squares of two triangles each.
    ASSERT_EQ(n, 8);
    TOut<I3dTriangleGet> none;
    // The valid indexes are 0 to n - 1, so n runs the walk off its end. The next request has to
    // begin a new walk rather than go on from the spent one.
    EXPECT_FALSE(mesh->GetTriangle(n, &none.p));
    EXPECT_EQ(none.p, nullptr);
    m->firsts = 0;
    TOut<I3dTriangleGet> first;
    ASSERT_TRUE(mesh->GetTriangle(0, &first.p));
    EXPECT_EQ(m->firsts, 1);
    // Sides of the triangle join its corners as asked, and lead back to it.
    for (int k = 0; k < 3; ++k) {
        TOut<I3dTriangleSideGet> side;
        ASSERT_TRUE(first.p->GetSide(k, &side.p)) << k;
        TOut<I3dPointGet2> a, b, c0, c1;
        // The corners that each side joins: side 0 has corners 0 and 1, side 1 has 0 and 2, side 2
        // has 1 and 2.
        static constexpr int ends[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        ASSERT_TRUE(side.p->GetVertex(0, &a.p) && side.p->GetVertex(1, &b.p));
        ASSERT_TRUE(first.p->GetVertex(ends[k][0], &c0.p) && first.p->GetVertex(ends[k][1], &c1.p));
        // Keys are compared by value, so the check does not depend on the side and the triangle
        // handing out the same point object.
        const uint32_t ka = *static_cast<const uint32_t*>(a.p->GetKey());
        const uint32_t kb = *static_cast<const uint32_t*>(b.p->GetKey());
        const uint32_t k0 = *static_cast<const uint32_t*>(c0.p->GetKey());
        const uint32_t k1 = *static_cast<const uint32_t*>(c1.p->GetKey());
        // Either direction will do; only the pair of corners is fixed.
        EXPECT_TRUE((ka == k0 && kb == k1) || (ka == k1 && kb == k0)) << k;
    }
    TOut<I3dTriangleSideGet> bad;
    EXPECT_FALSE(first.p->GetSide(3, &bad.p));
    // Index 3 is not an error, as it asks for the centroid, so 4 is the first one refused.
    TOut<I3dPointGet2> badPoint;
    EXPECT_FALSE(first.p->GetVertex(4, &badPoint.p));
}

TEST(UgemraAdapter, CentroidOfATriangleWithAnUndefinedZHasPlanCoordinatesOnly)
{
    TSmartRef<TRecordingTrgManager> m = Grid(2, 0); // vertex (0, 0) without elevation
    TAdapterRef<TTrgManagerAdapter> mesh(new TTrgManagerAdapter(m.Get()));
    // The diagonal of the square may run either way, so (0, 0) belongs to one triangle or to both.
    // The test therefore asks for at least one centroid without Z.
    bool sawUndefined = false;
    for (int i = 0; i < mesh->GetTriangleCount(); ++i) {
        TOut<I3dTriangleGet> t;
        ASSERT_TRUE(mesh->GetTriangle(i, &t.p));
        TOut<I3dPointGet2> c;
        ASSERT_TRUE(t.p->GetVertex(3, &c.p));
        EXPECT_TRUE(c.p->HasX());
        EXPECT_TRUE(c.p->HasY());
        // Two of the corners share an x of 0 or of 1, so the centroid lies at 1/3 or 2/3.
        EXPECT_GT(c.p->X(), 0.0);
        EXPECT_LT(c.p->X(), 1.0);
        // A centroid is no vertex of the mesh, so it carries the key of its triangle.
        EXPECT_EQ(*static_cast<const uint32_t*>(c.p->GetKey()), *static_cast<const uint32_t*>(t.p->GetKey()));
        if (!c.p->HasZ())
            sawUndefined = true;
    }
    EXPECT_TRUE(sawUndefined);
    // The extents leave the missing elevation out.
    double minZ = 0, maxZ = 0;
    ASSERT_TRUE(mesh->GetZRange(&minZ, &maxZ));
    // The minimum comes from (0, 1), the one vertex of column 0 that has an elevation.
    EXPECT_EQ(minZ, 10.0);
    EXPECT_EQ(maxZ, 11.0);
    double ext[4];
    ASSERT_TRUE(mesh->GetExtents(ext));
    EXPECT_EQ(ext[0], 0.0);
    EXPECT_EQ(ext[3], 1.0);
}

TEST(UgemraAdapter, CornersByValueAreWhatTheObjectsAnswer)
{
    TSmartRef<TRecordingTrgManager> m = Grid(3, 1); // vertex (1, 0) without elevation
    TAdapterRef<TTrgManagerAdapter> mesh(new TTrgManagerAdapter(m.Get()));
    // Handed out through QueryInterface with a reference of its own; other ids refused.
    I3dMeshCornersGet* corners = nullptr;
    ASSERT_EQ(mesh->QueryInterface(I3dMeshCornersGet::iid, reinterpret_cast<void**>(&corners)), S_OK);
    ASSERT_NE(corners, nullptr);
    // One reference is held by mesh and one by corners.
    EXPECT_EQ(mesh->GetRefCount(), 2);
    // Starts as a non-null value, so that the check below proves that a refusal clears the
    // pointer.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(mesh->QueryInterface(I3dTriangleGet::iid, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    int withoutZ = 0;
    const int n = mesh->GetTriangleCount();
    // Asked in an order that makes the walk restart, as the objects are.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 2, 0}) {
        double xyz[9];
        bool has[3];
        ASSERT_TRUE(corners->GetTriangleCorners(i, xyz, has)) << i;
        TOut<I3dTriangleGet> t;
        ASSERT_TRUE(mesh->GetTriangle(i, &t.p));
        for (int k = 0; k < 3; ++k) {
            TOut<I3dPointGet2> p;
            ASSERT_TRUE(t.p->GetVertex(k, &p.p));
            // One flag covers all three coordinates: a corner that lacks only its Z is marked as
            // not having a position.
            EXPECT_EQ(has[k], p.p->HasX() && p.p->HasY() && p.p->HasZ()) << i << " " << k;
            EXPECT_EQ(xyz[3 * k], p.p->X());
            EXPECT_EQ(xyz[3 * k + 1], p.p->Y());
            EXPECT_EQ(xyz[3 * k + 2], p.p->Z());
            // Counts corners that carry the -1e100 mark in place of an elevation. Triangles asked
            // for twice count twice, hence only the test for more than zero below.
            withoutZ += xyz[3 * k + 2] < -1e99 ? 1 : 0;
        }
    }
    EXPECT_GT(withoutZ, 0);
    double xyz[9];
    bool has[3];
    EXPECT_FALSE(corners->GetTriangleCorners(n, xyz, has));
    EXPECT_FALSE(corners->GetTriangleCorners(-1, xyz, has));
    // Given back by hand, as corners is a plain pointer. The 1 that remains is the reference of
    // mesh, which goes at the end of the scope.
    EXPECT_EQ(corners->Release(), 1u);
}

TEST(UgemraAdapter, CountingFollowsTheRules)
{
    // Created with a count of zero: the first AddRef answers 1, and the Release that brings the
    // count back to 0 deletes the object, so a must not be used after it.
    auto* a = new TTrgPointAdapterEx(1, 2, 3, 7);
    EXPECT_EQ(a->AddRef(), 1u);
    EXPECT_EQ(a->AddRef(), 2u);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(a->QueryInterface(I3dPointGet2::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(a->Release(), 1u);
    EXPECT_EQ(a->Release(), 0u); // destroyed
}

// Gives each test a fresh document with its CAD manager in place, so the polylines found there are
// those that the test's own line set has created.
class LineSinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        m_doc->CreateCadManager(nullptr);
    }
    std::unique_ptr<CDocument> m_doc;
};

TEST_F(LineSinkTest, ClosedLineGetsItsFirstPointAgainAndASeparator)
{
    auto* sink = new TI3dContourLineSet(m_doc.get(), 77, tagCOLORSTRUCT::Palette(1));
    sink->AddRef();
    EXPECT_FALSE(sink->EndLine(false)); // nothing yet
    EXPECT_TRUE(sink->BeginLine());
    sink->AddPoint(0, 0, 1);
    sink->AddPoint(10, 0, 2);
    sink->AddPoint(10, 10, 3);
    ASSERT_TRUE(sink->EndLine(true));
    const CGhostPLine* g = sink->GetGhost();
    // Three points, the first point again at index 3 because the line was closed, and a separator
    // at index 4.
    ASSERT_EQ(g->GetVertexCount(), 5);
    double x, y, z;
    g->GetVertex(3, x, y, z);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(z, 1.0);
    EXPECT_TRUE(g->IsSeparator(4));
    // A second, open line after a separator of its own.
    sink->BeginLine();
    sink->AddPoint(20, 0, 5);
    sink->AddPoint(30, 0, 6);
    sink->EndLine(false);
    // Taken before the Release, since it is the last release that turns the gathered ghost into
    // polylines, one for each line.
    const int before = m_doc->GetCadManager()->GetPLineCount();
    sink->Release();
    CCadManager* m = m_doc->GetCadManager();
    ASSERT_EQ(m->GetPLineCount(), before + 2);
    for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::PLine); e;
         e = m->NextEntityObjByType(e, EWalkClass::PLine))
        EXPECT_EQ(e->GetTag(), 77);
    // The polylines carry tag 77, yet the document's own creation tag must be 0 afterwards, or
    // later entities would inherit the 77.
    EXPECT_EQ(m_doc->GetCreationTag(), 0);
}

// A line that was begun but got no point must leave neither an entity nor an undo step behind.
TEST_F(LineSinkTest, ReleasedEmptyCreatesNothing)
{
    auto* sink = new TI3dContourLineSet(m_doc.get(), 5, tagCOLORSTRUCT::Palette(1));
    sink->AddRef();
    sink->BeginLine();
    sink->Release();
    EXPECT_EQ(m_doc->GetCadManager()->GetPLineCount(), 0);
    EXPECT_TRUE(m_doc->IsUndoEmpty());
}

struct SReportCase {
    uint32_t kind;
    int mapped; // -1: refused
};

class ReportKindTest : public ::testing::TestWithParam<SReportCase> {};

TEST_P(ReportKindTest, ReportKindsMapOntoTheProgressReport)
{
    TRecordingProgress progress;
    auto* w = new TIWorkInProgress(&progress);
    w->AddRef();
    const SReportCase& c = GetParam();
    // The return value tells whether the kind was accepted; a refused kind must not reach the
    // progress object at all.
    EXPECT_EQ(w->Report(c.kind, u"testo"), c.mapped >= 0);
    if (c.mapped >= 0) {
        ASSERT_EQ(progress.reports.size(), 1u);
        EXPECT_EQ(progress.reports[0].first, c.mapped);
        EXPECT_EQ(progress.reports[0].second, QStringLiteral("testo"));
    } else {
        EXPECT_TRUE(progress.reports.empty());
    }
    w->Release();
}

// The whole value is matched, not its low part: 0x40000003 maps to 1 but plain 3 is refused, and
// 0x80000004 maps to 2 but 0x40000004 is refused.
INSTANTIATE_TEST_SUITE_P(Kinds, ReportKindTest,
                         ::testing::Values(SReportCase{0, 5}, SReportCase{1, 4}, SReportCase{2, 3},
                                           SReportCase{0x40000003u, 1}, SReportCase{0x80000004u, 2}, SReportCase{3, -1},
                                           SReportCase{0x40000004u, -1}));

// Only the outermost Begin and its matching End reach the progress object, so the inner title is
// not shown. The first End takes the nesting from 2 to 1 silently, the second from 1 to 0 with a
// call.
TEST(UgemraAdapter, NestedProgressLevelsBeginAndEndOnce)
{
    TRecordingProgress progress;
    auto* w = new TIWorkInProgress(&progress);
    w->AddRef();
    ASSERT_TRUE(w->Begin(u"Uno"));
    ASSERT_TRUE(w->Begin(u"Due"));
    EXPECT_EQ(w->GetNesting(), 2);
    EXPECT_EQ(progress.calls.count(QStringLiteral("begin")), 1);
    EXPECT_EQ(progress.calls.count(QStringLiteral("title:Uno")), 1);
    EXPECT_EQ(progress.calls.count(QStringLiteral("title:Due")), 0);
    ASSERT_TRUE(w->End());
    EXPECT_EQ(progress.calls.count(QStringLiteral("end")), 0);
    ASSERT_TRUE(w->End());
    EXPECT_EQ(progress.calls.count(QStringLiteral("end")), 1);
    // The stop request is polled with the last percentage.
    w->SetPercent(40);
    progress.stopNow = true;
    bool cancelled = false;
    ASSERT_TRUE(w->IsCancelled(&cancelled));
    EXPECT_TRUE(cancelled);
    // Asking about cancellation reports a percentage to the progress object, and it must be the 40
    // set before, not a reset value.
    EXPECT_EQ(progress.percents.back(), 40);
    // Another reference through GetInterface; the last release of an open level ends it.
    IWorkInProgress* again = nullptr;
    ASSERT_TRUE(w->GetInterface(&again));
    w->Begin(u"Tre");
    // Not the last reference, so the level just opened stays open. The Release of w then destroys
    // the object and ends that level, which makes the second "end".
    again->Release();
    w->Release();
    EXPECT_EQ(progress.calls.count(QStringLiteral("end")), 2);
}

} // namespace
