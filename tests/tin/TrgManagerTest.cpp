/*
 * Exercises the TIN manager through its interface: building a mesh, walking it, querying it,
 * merging it and editing it by hand. Most tests start from a small grid whose heights lie on a
 * known plane, so elevations, normals and areas can be worked out on paper and compared. Vertices,
 * sides and triangles are named by handles, with 0 meaning none, and calls report failure by a
 * negative result. Records carry a size field that the manager checks. After merging or swapping,
 * the mesh itself is also passed to the tincheck helpers.
 */
#include "TinCheck.h"

#include "platform/com/SmartRef.h"
#include "platform/tin/ITrgManager.h"
#include "platform/tin/TinMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace {

// An offset that puts the tests at large map coordinates, where rounding matters: near 5000000
// neighbouring doubles are about 9.3e-10 apart, against 0 to 10 for the distances under test.
constexpr double kE = 500000.0, kN = 5000000.0;

// Receives the points that Section produces and keeps them in order of arrival. Inserting and
// removing answer E_NOTIMPL, so a section that relied on them would not get its points in.
// GetVertex does not check its index.
class CCollector : public TComObject<ICalcVertexInterface> {
public:
    std::vector<std::array<double, 3>> m_Pts;
    int32_t GetCount() override { return int32_t(m_Pts.size()); }
    HRESULT GetVertex(int32_t i, double* x, double* y, double* z) override
    {
        *x = m_Pts[i][0], *y = m_Pts[i][1], *z = m_Pts[i][2];
        return S_OK;
    }
    HRESULT AddVertex(double x, double y, double z) override
    {
        m_Pts.push_back({x, y, z});
        return S_OK;
    }
    HRESULT InsertVertex(int32_t, double, double, double) override { return E_NOTIMPL; }
    HRESULT RemoveVertex(int32_t) override { return E_NOTIMPL; }
};

// The reference returned owns the manager. EXPECT is used here, as ASSERT would not compile in a
// function with a return value.
TSmartRef<ITrgManager> NewManager()
{
    TSmartRef<ITrgManager> m;
    EXPECT_EQ(GetTDIObject(m.Put()), S_OK);
    return m;
}

// Returns the handle of the vertex, or 0 when the manager refuses the point.
uint32_t Add(ITrgManager* m, double x, double y, double z)
{
    STrgInputVertex v;
    v.x = x, v.y = y, v.z = z;
    return m->AddVertex(&v);
}

// a square grid of n x n points 1 m apart, z = x/4 + y/8 relative to the corner
TSmartRef<ITrgManager> Grid(int n, double x0 = kE, double y0 = kN)
{
    // The result has n * n vertices and 2 * (n - 1) * (n - 1) triangles; for n = 4 that is 16 and
    // 18.
    auto m = NewManager();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            Add(m.Get(), x0 + i, y0 + j, i / 4.0 + j / 8.0);
    EXPECT_EQ(m->Triangulate(nullptr, nullptr), S_OK);
    return m;
}

} // namespace

TEST(TrgManager, WalksAndRecordsDescribeTheSameMesh)
{
    auto m = Grid(6);
    // Sets, so that a handle met twice in a walk counts once and the size then falls short of the
    // number of steps. Handle 0 ends a walk.
    std::set<uint32_t> verts, sides, tris;
    for (uint32_t h = m->FirstVertex(); h; h = m->NextVertex(h))
        verts.insert(h);
    for (uint32_t h = m->FirstSide(); h; h = m->NextSide(h))
        sides.insert(h);
    for (uint32_t h = m->FirstTriangle(); h; h = m->NextTriangle(h))
        tris.insert(h);
    EXPECT_EQ(verts.size(), m->GetVertexCount());
    EXPECT_EQ(sides.size(), m->GetSideCount());
    EXPECT_EQ(tris.size(), m->GetTriangleCount());
    // Euler over the walks: V - E + F = 1 for a disc
    EXPECT_EQ(long(verts.size()) - long(sides.size()) + long(tris.size()), 1);
    // each triangle's sides name its own vertices and this triangle
    for (uint32_t t : tris) {
        STrgTriangle tr;
        ASSERT_EQ(m->GetTriangle(t, &tr), S_OK);
        STrgVertex a, b, c;
        ASSERT_EQ(m->GetVertex(tr.vertex[0], &a), S_OK);
        ASSERT_EQ(m->GetVertex(tr.vertex[1], &b), S_OK);
        ASSERT_EQ(m->GetVertex(tr.vertex[2], &c), S_OK);
        // The cross product is twice the signed area, so a positive value also rules out a
        // triangle without area.
        EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0); // counter-clockwise
        EXPECT_EQ(a.color, 0xFEFFFFFFu);
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(sides.count(tr.side[k]));
            STrgSide s;
            ASSERT_EQ(m->GetSide(tr.side[k], &s), S_OK);
            EXPECT_TRUE(s.triangle[0] == t || s.triangle[1] == t);
            const std::set<uint32_t> ends{s.vertex[0], s.vertex[1]};
            // Side k lies opposite vertex k, so its ends are the other two vertices. Sets are
            // compared because a side may list its ends in either order.
            const std::set<uint32_t> opposite{tr.vertex[(k + 1) % 3], tr.vertex[(k + 2) % 3]};
            EXPECT_EQ(ends, opposite);
        }
    }
    // the larger triangle record carries normals: the plane z = x/4 + y/8
    STrgTriangle big;
    // The size tells GetTriangle how much of the record it may fill; the full size asks for the
    // normals too.
    big.size = sizeof(STrgTriangle);
    ASSERT_EQ(m->GetTriangle(*tris.begin(), &big), S_OK);
    // Length of the upward normal (-1/4, -1/8, 1) of the plane, which turns its components into
    // those of a unit vector.
    const double l = std::sqrt(1 + 1.0 / 16 + 1.0 / 64);
    EXPECT_NEAR(big.faceNormal[0], -0.25 / l, 1e-12);
    EXPECT_NEAR(big.faceNormal[2], 1 / l, 1e-12);
    EXPECT_NEAR(big.vertexNormal[1][1], -0.125 / l, 1e-12);
}

TEST(TrgManager, AVertexNormalIsTheMeanOfItsFacesEachCountedOnce)
{
    // A four-sided pyramid over the square 0..40 with its top (20, 20, 20): the top is inside,
    // so its four faces each count once whichever triangle asks, and the mean of (0, -1, 1),
    // (1, 0, 1), (0, 1, 1), (-1, 0, 1) points straight up. A base corner (on the hull) has the
    // two faces that meet there: at (0, 0), (0, -1, 1) + (-1, 0, 1).
    auto m = NewManager();
    const double corners[4][2] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
    for (const auto& c : corners)
        Add(m.Get(), c[0], c[1], 0);
    const uint32_t top = Add(m.Get(), 20, 20, 20);
    ASSERT_EQ(m->Triangulate(nullptr, nullptr), S_OK);
    ASSERT_EQ(m->GetTriangleCount(), 4u);
    // Counts the meetings with the top, one per triangle, so the checks on its normal cannot pass
    // by never having run.
    int seen = 0;
    for (uint32_t h = m->FirstTriangle(); h; h = m->NextTriangle(h)) {
        STrgTriangle t;
        t.size = sizeof(STrgTriangle);
        ASSERT_EQ(m->GetTriangle(h, &t), S_OK);
        for (int k = 0; k < 3; ++k) {
            STrgVertex v;
            ASSERT_EQ(m->GetVertex(t.vertex[k], &v), S_OK);
            const double* n = t.vertexNormal[k];
            if (t.vertex[k] == top) {
                ++seen;
                EXPECT_NEAR(n[0], 0, 1e-12) << "triangle " << h;
                EXPECT_NEAR(n[1], 0, 1e-12) << "triangle " << h;
                EXPECT_NEAR(n[2], 1, 1e-12) << "triangle " << h;
            } else if (v.x == 0 && v.y == 0) {
                // The two faces sum to (-1, -1, 2), whose length is the square root of 1 + 1 + 4.
                const double l = std::sqrt(6.0);
                EXPECT_NEAR(n[0], -1 / l, 1e-12);
                EXPECT_NEAR(n[1], -1 / l, 1e-12);
                EXPECT_NEAR(n[2], 2 / l, 1e-12);
            }
        }
    }
    EXPECT_EQ(seen, 4);
}

TEST(TrgManager, BadHandlesAndSizesChangeNothing)
{
    auto m = Grid(4);
    STrgVertex v;
    EXPECT_LT(m->GetVertex(0, &v), 0);
    EXPECT_LT(m->GetVertex(999, &v), 0);
    // The handle is good from here on, so the refusal comes from the size alone.
    v.size = 16;
    EXPECT_LT(m->GetVertex(1, &v), 0);
    STrgTriangle t;
    EXPECT_LT(m->GetTriangle(0, &t), 0);
    EXPECT_LT(m->GetTriangle(1000, &t), 0);
    t.size = 8;
    EXPECT_LT(m->GetTriangle(1, &t), 0);
    STrgSide s;
    EXPECT_LT(m->GetSide(0, &s), 0);
    STrgInputVertex in;
    in.size = 24;
    // Well off the grid, so that a point let in by mistake would raise the vertex count instead of
    // merging into an existing vertex.
    in.x = kE + 50;
    EXPECT_EQ(m->AddVertex(&in), 0u);
    in.size = 32;
    in.x = NAN;
    EXPECT_EQ(m->AddVertex(&in), 0u);
    STrgBreakline bl;
    bl.kind = 7;
    EXPECT_EQ(m->AddBreakline(&bl), 0u);
    // The breakline above was refused, so no breakline 5 exists to take a vertex.
    EXPECT_LT(m->AddBreaklineVertex(5, 1), 0);
    EXPECT_LT(m->SetTriangleColor(12345, 3), 0);
    // The counts of the untouched 4 x 4 grid: 16 points and 2 * 3 * 3 triangles.
    EXPECT_EQ(m->GetVertexCount(), 16u);
    EXPECT_EQ(m->GetTriangleCount(), 18u);
    // no copy or merge of a manager into itself, nor with a foreign object
    EXPECT_LT(m->CopyTo(0, m.Get()), 0);
    STrgBoundaryVertex b[3];
    EXPECT_LT(m->MergeInside(0, m.Get(), 3, b), 0);
    STrgMergeRequest r;
    r.other = m.Get();
    EXPECT_LT(m->Merge(&r, nullptr), 0);
    // After a failed merge there is no result for the caller to release.
    EXPECT_EQ(r.result, nullptr);
    EXPECT_EQ(m->GetTriangleCount(), 18u);
}

TEST(TrgManager, ElevationAndSectionFollowThePlane)
{
    auto m = Grid(11);
    double z = 0;
    ASSERT_EQ(m->QueryPlanPoint(kE + 3.3, kN + 7.7, &z), S_OK);
    EXPECT_NEAR(z, 3.3 / 4 + 7.7 / 8, 1e-9);
    // A point off the model fails and also overwrites z with -1e100, so the earlier elevation does
    // not linger.
    EXPECT_LT(m->QueryPlanPoint(kE - 1, kN, &z), 0);
    EXPECT_EQ(z, -1e100);
    STrgSectionPoint sp[2];
    // The line starts 2 before the grid and ends 2 after it, so its first and last points lie off
    // the model and carry -1e100. In between it crosses the 11 grid lines of constant x, others of
    // constant y and cell diagonals.
    sp[0].x = kE - 2, sp[0].y = kN + 0.5;
    sp[1].x = kE + 12, sp[1].y = kN + 9.25;
    TSmartRef<CCollector> c = TSmartRef<CCollector>::Adopt(new CCollector);
    ASSERT_EQ(m->Section(2, sp, c.Get()), S_OK);
    ASSERT_GT(c->GetCount(), 20);
    EXPECT_EQ(c->m_Pts.front()[2], -1e100);
    EXPECT_EQ(c->m_Pts.back()[2], -1e100);
    for (const auto& p : c->m_Pts) {
        if (p[2] != -1e100) {
            EXPECT_NEAR(p[2], (p[0] - kE) / 4 + (p[1] - kN) / 8, 1e-9);
        }
    }
    // One record of the wrong size is enough to refuse the call, even though the first is good.
    sp[1].size = 40;
    EXPECT_LT(m->Section(2, sp, c.Get()), 0);
}

TEST(TrgManager, CopyMergeInsideAndMerge)
{
    auto base = Grid(11);      // 0..10, z on a plane
    auto other = NewManager(); // a raised patch over 3..7
    // The points cover 1 to 9 both ways; the boundary further down picks out the 3 to 7 part.
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
            Add(other.Get(), kE + 1 + i, kN + 1 + j, 50);
    ASSERT_EQ(other->Triangulate(nullptr, nullptr), S_OK);
    // MergeInside changes its target, so it works on a copy and leaves base whole for the Merge
    // below.
    auto copy = NewManager();
    ASSERT_EQ(base->CopyTo(0, copy.Get()), S_OK);
    EXPECT_EQ(copy->GetTriangleCount(), base->GetTriangleCount());

    std::vector<STrgBoundaryVertex> b(4);
    const double corners[4][2] = {{3, 3}, {7, 3}, {7, 7}, {3, 7}};
    for (int k = 0; k < 4; ++k)
        b[k].x = kE + corners[k][0], b[k].y = kN + corners[k][1];
    ASSERT_EQ(copy->MergeInside(0, other.Get(), 4, b.data()), S_OK);
    double z;
    // The plane would give 5/4 + 5/8 = 1.875 here, so 50 can only come from the other model.
    ASSERT_EQ(copy->QueryPlanPoint(kE + 5, kN + 5, &z), S_OK);
    EXPECT_DOUBLE_EQ(z, 50); // the other model inside
    ASSERT_EQ(copy->QueryPlanPoint(kE + 9.5, kN + 1.5, &z), S_OK);
    EXPECT_NEAR(z, 9.5 / 4 + 1.5 / 8, 1e-9); // the target outside
    double a2, a3;
    copy->CalcAreas(&a2, &a3);
    // The plan area is still that of the 10 x 10 square, so the seam leaves neither a gap nor an
    // overlap.
    EXPECT_NEAR(a2, 100, 1e-9);
    EXPECT_TRUE(tincheck::CheckMesh(*copy->Mesh(), nullptr, false).empty());

    STrgMergeRequest r;
    r.other = other.Get();
    r.firstColorIndex = 3;
    r.secondColorIndex = 5;
    ASSERT_EQ(base->Merge(&r, nullptr), S_OK);
    // Adopt takes over the reference that Merge hands out without adding one. The outlines stay a
    // raw pointer and are released by hand after their last use.
    TSmartRef<ITrgManager> res = TSmartRef<ITrgManager>::Adopt(r.result);
    ASSERT_TRUE(res);
    ASSERT_NE(r.outlines, nullptr);
    EXPECT_EQ(r.outlines->GetCount(), 1u);
    // Each of the 4 sides has 8 edges, giving 32 points, and the first one is repeated: 33.
    EXPECT_EQ(r.outlines->GetVertexCount(0), 8u * 4 + 1); // the footprint, closed
    r.outlines->Release();
    ASSERT_EQ(res->QueryPlanPoint(kE + 2, kN + 2, &z), S_OK);
    EXPECT_DOUBLE_EQ(z, 50); // the other wins where they overlap
    std::map<uint32_t, int> colours;
    for (uint32_t h = res->FirstTriangle(); h; h = res->NextTriangle(h)) {
        STrgTriangle t;
        res->GetTriangle(h, &t);
        ++colours[t.color];
    }
    // The number of colours is checked before colours[5] is read, because operator[] would add a
    // missing key and change the size.
    EXPECT_EQ(colours.size(), 2u);
    // The patch keeps its 8 x 8 cells of two triangles, 128 in the second colour.
    EXPECT_EQ(colours[5], 2 * 64);
    res->CalcAreas(&a2, &a3);
    EXPECT_NEAR(a2, 100, 1e-9);
}

TEST(TrgManager, EditingByPicks)
{
    auto m = NewManager();
    const uint32_t a = Add(m.Get(), kE, kN, 1), b = Add(m.Get(), kE + 2, kN, 2), c = Add(m.Get(), kE + 2, kN + 2, 3),
                   d = Add(m.Get(), kE, kN + 2, 4);
    // The pick is 5e-7 from b, inside the tolerance of 1e-6; the next one is at the centre, about
    // 1.41 from each corner, and finds nothing.
    EXPECT_EQ(m->FindVertex(kE + 2 + 5e-7, kN, 1e-6), b);
    EXPECT_EQ(m->FindVertex(kE + 1, kN + 1, 1e-6), 0u);
    STrgTriangle t;
    t.vertex[0] = a, t.vertex[1] = b, t.vertex[2] = c;
    ASSERT_EQ(m->AddTriangle(&t, 1), S_OK);
    EXPECT_LT(m->AddTriangle(&t, 1), 0); // overlaps
    t.vertex[0] = a, t.vertex[1] = c, t.vertex[2] = d;
    ASSERT_EQ(m->AddTriangle(&t, 1), S_OK);
    // The vertex itself is accepted and stays in the model unused; the triangle a, e, c has no
    // area and is refused.
    const uint32_t e = Add(m.Get(), kE + 1, kN + 1, 0); // on the diagonal: degenerate with a, c
    t.vertex[0] = a, t.vertex[1] = e, t.vertex[2] = c;
    EXPECT_LT(m->AddTriangle(&t, 1), 0);
    EXPECT_EQ(m->GetTriangleCount(), 2u);
    // the common side is the diagonal a-c; swapping it in the square makes b-d
    STrgTriangle t1, t2;
    ASSERT_EQ(m->GetTriangle(m->FirstTriangle(), &t1), S_OK);
    ASSERT_EQ(m->GetTriangle(m->NextTriangle(m->FirstTriangle()), &t2), S_OK);
    uint32_t common = 0;
    // Finds the side that both triangles list. common stays 0 if they share none, which the
    // assertion below catches before the swap.
    for (uint32_t s1 : t1.side)
        for (uint32_t s2 : t2.side)
            if (s1 == s2)
                common = s1;
    ASSERT_NE(common, 0u);
    ASSERT_EQ(m->SwapSide(common), S_OK);
    std::set<std::pair<uint32_t, uint32_t>> edges = tincheck::Edges(*m->Mesh());
    // Edges are stored with the lower handle first, hence the min and max.
    EXPECT_TRUE(edges.count({std::min(b, d), std::max(b, d)}));
    EXPECT_FALSE(edges.count({std::min(a, c), std::max(a, c)}));
    EXPECT_TRUE(tincheck::CheckMesh(*m->Mesh(), nullptr, false).empty());
    // a non-convex quadrilateral is refused
    auto k = NewManager();
    // r lies at (1, 1), inside the line x + y = 4 from q to s, so the quadrilateral p, q, r, s is
    // dented at r. Swapping p-r would give q-s, which runs outside it.
    const uint32_t p = Add(k.Get(), kE, kN, 0), q = Add(k.Get(), kE + 4, kN, 0), r = Add(k.Get(), kE + 1, kN + 1, 0),
                   s = Add(k.Get(), kE, kN + 4, 0);
    t.vertex[0] = p, t.vertex[1] = q, t.vertex[2] = r;
    ASSERT_EQ(k->AddTriangle(&t, 1), S_OK);
    t.vertex[0] = p, t.vertex[1] = r, t.vertex[2] = s;
    ASSERT_EQ(k->AddTriangle(&t, 1), S_OK);
    ASSERT_EQ(k->GetTriangle(k->FirstTriangle(), &t1), S_OK);
    for (uint32_t side : t1.side) {
        STrgSide sd;
        k->GetSide(side, &sd);
        // A side on the hull has no second triangle and nothing to swap, so just the shared side
        // is tried.
        if (sd.triangle[1]) {
            EXPECT_LT(k->SwapSide(side), 0);
        }
    }
    EXPECT_EQ(m->DeleteTriangle(m->FirstTriangle()), S_OK);
    EXPECT_EQ(m->GetTriangleCount(), 1u);
    EXPECT_LT(m->DeleteTriangle(77), 0);
}

TEST(TrgManager, StatsAreReadableAfterTriangulating)
{
    auto m = NewManager();
    Add(m.Get(), kE, kN, 1);
    // Same place as the first point but 3 higher: it merges, and the difference 4 - 1 shows up as
    // maxMergeDZ.
    Add(m.Get(), kE, kN, 4);
    Add(m.Get(), kE + 1, kN, 1);
    // S_FALSE passes for success in a FAILED test, so a caller that needs triangles has to compare
    // with S_OK.
    EXPECT_EQ(m->Triangulate(nullptr, nullptr), S_FALSE); // under three distinct points
    STrgStats st;
    ASSERT_EQ(m->GetTriangulationStats(&st), S_OK);
    EXPECT_EQ(st.merged, 1u);
    EXPECT_DOUBLE_EQ(st.maxMergeDZ, 3);
    EXPECT_EQ(st.result, 2u);
    EXPECT_EQ(m->GetTriangleCount(), 0u);
}

// Many records at once answer as one by one: repeats take the earlier handle, a record of another
// size or without usable coordinates gets 0, into an empty model and into one that has points.
TEST(TrgManager, ManyVerticesAtOnceAnswerAsOneByOne)
{
    std::vector<STrgInputVertex> recs;
    // 101 and 97 have no common factor, so a pair of coordinates would first recur after 101 * 97
    // = 9797 records. None of these 400 coincide until the lines below make it so.
    for (int i = 0; i < 400; ++i) {
        STrgInputVertex v;
        v.x = kE + (i * 37) % 101, v.y = kN + (i * 53) % 97, v.z = i;
        recs.push_back(v);
    }
    recs[10].x = recs[3].x + 1e-8, recs[10].y = recs[3].y; // within the merge distance of 3
    recs[20].size = 24;
    recs[30].x = NAN;
    // A finite number, yet refused like NaN.
    recs[40].y = 1e300;
    for (const bool seeded : {false, true}) {
        SCOPED_TRACE(seeded ? "into a model with points" : "into an empty model");
        auto one = NewManager(), many = NewManager();
        // The second seed sits on record 5, so that record has to come back with the handle of a
        // vertex present before the batch.
        if (seeded)
            for (ITrgManager* m : {one.Get(), many.Get()})
                Add(m, kE - 5, kN - 5, 0), Add(m, recs[5].x, recs[5].y, 9);
        // Filled with 77 rather than 0, so a slot that AddVertices left unwritten is not taken for
        // a refusal.
        std::vector<uint32_t> expected, got(recs.size(), 77);
        for (const STrgInputVertex& r : recs)
            expected.push_back(one->AddVertex(&r));
        many->AddVertices(recs.data(), uint32_t(recs.size()), got.data());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(got[10], got[3]);
        EXPECT_EQ(got[20], 0u);
        EXPECT_EQ(got[30], 0u);
        EXPECT_EQ(got[40], 0u);
        // Equal handles do not prove equal contents, so both models are triangulated and their
        // sizes compared as well.
        ASSERT_EQ(one->Triangulate(nullptr, nullptr), S_OK);
        ASSERT_EQ(many->Triangulate(nullptr, nullptr), S_OK);
        EXPECT_EQ(many->GetVertexCount(), one->GetVertexCount());
        EXPECT_EQ(many->GetTriangleCount(), one->GetTriangleCount());
    }
}
