/*
 * Tests the triangulation engine from its predicates up to its saved form. Most cases build a mesh
 * from generated points, triangulate it and hand the result to the independent checks, along with
 * counts, areas or elevations that can be worked out by hand. Points that are binary fractions of
 * a metre allow exact integer checks; meshes with other coordinates are checked in doubles. The
 * random generators have fixed seeds, and several tests also assert that the hard cases they aim
 * at really came up.
 */
#include "TinCheck.h"

#include "platform/tin/TinMesh.h"
#include "platform/tin/TinPredicates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

using tin::CTinMesh;
using tin::ETriangulateResult;
using tin::SVertex;
using tincheck::CheckMesh;
using tincheck::SExact;

namespace {

// An origin of the size of survey coordinates, where doubles are already coarse: neighbouring
// values near 5,000,000 are about 1e-9 apart.
constexpr double kE = 500000.0, kN = 5000000.0;
// Offsets from the origin that are multiples of 1/1024 become whole numbers, for example 0.125 m
// becomes 128. Points off that lattice would be cut to it, so their meshes are checked without
// this object.
const SExact kExact{kE, kN, 10}; // 1/1024 m steps

// Random binary fractions of a metre near E 500,000 N 5,000,000.
std::vector<SVertex> RandomPoints(int n, unsigned seed, int range = 60000)
{
    // With the default range the points spread over 60000 / 1024, about 58.6 m, each way, and
    // their elevations run from 100 to about 114.6.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, range);
    std::vector<SVertex> p;
    for (int i = 0; i < n; ++i)
        p.push_back({kE + d(rng) / 1024.0, kN + d(rng) / 1024.0, 100.0 + d(rng) / 4096.0});
    return p;
}

// Answers one handle for each input, in input order. A merged point gets the handle of the vertex
// it was merged with, so handles can repeat, and a refused point gets 0.
std::vector<uint32_t> AddAll(CTinMesh& m, const std::vector<SVertex>& p)
{
    std::vector<uint32_t> h;
    for (const SVertex& v : p)
        h.push_back(m.AddVertex(v.x, v.y, v.z));
    return h;
}

// For meshes whose vertices all lie on the 1/1024 m lattice. With delaunay false the check still
// demands that each unconstrained edge be locally Delaunay.
void ExpectValid(const CTinMesh& m, bool delaunay, int holes = 0)
{
    const auto err = CheckMesh(m, &kExact, delaunay, holes);
    for (const auto& e : err)
        ADD_FAILURE() << e;
}

} // namespace

// Compares the filtered predicates with their exact versions and with 128-bit integer arithmetic,
// on points chosen so that many determinants are exactly zero.
TEST(TinPredicates, AgreeWithIntegerArithmeticNearDegenerateCases)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> d(-4000, 4000);
    int zeroO = 0, zeroC = 0;
    for (int i = 0; i < 20000; ++i) {
        // points on a small lattice: many exact collinear and co-circular quadruples
        SVertex p[4];
        // The remainder runs from -8 to 8, so each coordinate falls on one of 17 values between -1
        // and 1 in steps of 1/8.
        for (auto& v : p)
            v = {kE + (d(rng) % 9) / 8.0, kN + (d(rng) % 9) / 8.0, 0};
        const int o = tin::Orient2D(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        ASSERT_EQ(o, kExact.Orient(p[0], p[1], p[2]));
        ASSERT_EQ(o, tin::Orient2DExact(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y));
        zeroO += o == 0;
        // The sign of the in-circle test is only meaningful for a counter-clockwise triangle, so
        // the other triples are passed over.
        if (o > 0) {
            const int c = tin::InCircle(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
            ASSERT_EQ(c, kExact.InCircle(p[0], p[1], p[2], p[3]));
            ASSERT_EQ(c, tin::InCircleExact(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y));
            zeroC += c == 0;
        }
    }
    EXPECT_GT(zeroO, 100); // the degenerate cases were really exercised
    EXPECT_GT(zeroC, 100);
    // a point a few ulps off a line at survey coordinates
    const double x = 500000.125, y = 5000000.25;
    // The next double above y, less than 1e-9 m away. It lies to the left of a line running east,
    // hence 1, and to the right of the same line running west, hence -1.
    const double yNext = std::nextafter(y, 1e300);
    EXPECT_EQ(tin::Orient2D(x - 1, y, x + 1, y, x, y), 0);
    EXPECT_EQ(tin::Orient2D(x - 1, y, x + 1, y, x, yNext), 1);
    EXPECT_EQ(tin::Orient2D(x + 1, y, x - 1, y, x, yNext), -1);
}

TEST(TinTriangulate, RandomPointsAreDelaunay)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        CTinMesh m;
        const auto p = RandomPoints(400, seed);
        AddAll(m, p);
        ASSERT_EQ(m.Triangulate(nullptr, nullptr), ETriangulateResult::Ok);
        ExpectValid(m, true);
        // every input vertex is present or was reported merged
        std::set<uint32_t> used;
        for (uint32_t t = 0; t < m.TriangleSlots(); ++t)
            for (int i = 0; i < 3; ++i)
                used.insert(m.Corner(t, i));
        // A merged point has no vertex of its own, so the vertices in use and the merged ones add
        // up to the 400 inputs.
        EXPECT_EQ(used.size() + m.Stats().merged, p.size());
    }
}

// Co-circular points leave the choice of diagonal open. Counts are therefore fixed but the edges
// are not, and the circle test accepts any diagonal among them.
TEST(TinTriangulate, GridsAndCirclesOfCoCircularPoints)
{
    struct Case {
        const char* name;
        std::vector<SVertex> pts;
        uint32_t triangles;
    };
    std::vector<Case> cases;
    {
        std::vector<SVertex> g;
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j)
                g.push_back({kE + i / 8.0, kN + j / 8.0, double(i + j)});
        // 19 x 19 squares of two triangles each, 722 in all.
        cases.push_back({"grid", g, 2 * 19 * 19});
    }
    {
        // eight points on one circle (3-4-5 style integer points) and its centre
        std::vector<SVertex> c;
        // Twelve points at distance 5 from the centre; divided by 4 below, they stay exact binary
        // fractions.
        const int pts[][2] = {{5, 0},  {4, 3},   {3, 4},   {0, 5},  {-3, 4}, {-4, 3},
                              {-5, 0}, {-4, -3}, {-3, -4}, {0, -5}, {3, -4}, {4, -3}};
        for (auto& q : pts)
            c.push_back({kE + q[0] / 4.0, kN + q[1] / 4.0, 1});
        // A convex polygon of 12 corners always splits into 12 - 2 = 10 triangles. With the centre
        // added, each of its 12 sides makes one triangle with it.
        cases.push_back({"circle", c, 10});
        c.push_back({kE, kN, 2});
        cases.push_back({"circle and centre", c, 12});
    }
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        CTinMesh m;
        AddAll(m, cs.pts);
        ASSERT_EQ(m.Triangulate(nullptr, nullptr), ETriangulateResult::Ok);
        EXPECT_EQ(m.TriangleCount(), cs.triangles);
        ExpectValid(m, true);
    }
}

TEST(TinTriangulate, FewDuplicateAndCollinearInputs)
{
    struct Case {
        const char* name;
        std::vector<SVertex> pts;
        ETriangulateResult result;
        uint32_t triangles, merged;
    };
    // In "duplicates" the second point equals the first and the third lies 1e-7 from it, so two
    // merge and only two vertices remain. In "collinear and one off" the four points on the line
    // give three segments, each a triangle with the fifth point.
    const std::vector<Case> cases = {
        {"three points", {{kE, kN, 1}, {kE + 1, kN, 2}, {kE, kN + 1, 3}}, ETriangulateResult::Ok, 1, 0},
        {"two points", {{kE, kN, 1}, {kE + 1, kN, 2}}, ETriangulateResult::TooFewPoints, 0, 0},
        {"duplicates",
         {{kE, kN, 1}, {kE, kN, 5}, {kE + 1e-7, kN, 1}, {kE + 1, kN, 2}},
         ETriangulateResult::TooFewPoints,
         0,
         2},
        {"collinear",
         {{kE, kN, 1}, {kE + 0.5, kN + 0.25, 1}, {kE + 1, kN + 0.5, 1}, {kE + 3, kN + 1.5, 1}},
         ETriangulateResult::Collinear,
         0,
         0},
        {"collinear and one off",
         {{kE, kN, 1}, {kE + 0.5, kN, 1}, {kE + 1, kN, 1}, {kE + 2, kN, 1}, {kE + 1, kN + 1, 1}},
         ETriangulateResult::Ok,
         3,
         0},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        CTinMesh m;
        AddAll(m, cs.pts);
        std::vector<std::string> report;
        EXPECT_EQ(m.Triangulate(nullptr, &report), cs.result);
        EXPECT_EQ(m.TriangleCount(), cs.triangles);
        EXPECT_EQ(m.Stats().merged, cs.merged);
        // A refusal has to come with a reason for the user.
        if (cs.result != ETriangulateResult::Ok) {
            EXPECT_FALSE(report.empty());
        }
        // Holds for the refused inputs too: a mesh without triangles has nothing to violate, and
        // the Euler check skips it.
        ExpectValid(m, true);
    }
}

TEST(TinTriangulate, MergedVertexKeepsFirstZAndCountsDisagreement)
{
    CTinMesh m;
    const uint32_t a = m.AddVertex(kE, kN, 10);
    bool merged = false;
    // Half a micrometre off in each axis is 0.71 um in plan, inside the merge distance of 1 um.
    // The first vertex keeps its Z of 10, and the difference of 2.5 is only recorded.
    EXPECT_EQ(m.AddVertex(kE + 5e-7, kN + 5e-7, 12.5, &merged), a);
    EXPECT_TRUE(merged);
    EXPECT_NE(m.AddVertex(kE + 2e-6, kN, 1), a); // 2 um apart: a vertex of its own
    EXPECT_EQ(m.Vertex(a).z, 10);
    EXPECT_DOUBLE_EQ(m.Stats().maxMergeDZ, 2.5);
    // 1 mm spacing stays apart, 1e-7 spacing merges
    CTinMesh mm, tiny;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j) {
            // Thirty steps of 1 mm keep all 900 points apart, while the same count at 1e-7 covers
            // a patch just 2.9 um wide, where few vertices can stand more than 1 um from each
            // other.
            mm.AddVertex(kE + i * 0.001, kN + j * 0.001, 0);
            tiny.AddVertex(kE + i * 1e-7, kN + j * 1e-7, 0);
        }
    EXPECT_EQ(mm.VertexCount(), 900u);
    EXPECT_EQ(mm.Triangulate(nullptr, nullptr), ETriangulateResult::Ok);
    // Millimetre steps are not binary fractions, so the mesh is checked in doubles.
    EXPECT_TRUE(CheckMesh(mm, nullptr, false).empty());
    EXPECT_EQ(tiny.VertexCount() + tiny.Stats().merged, 900u);
    EXPECT_LT(tiny.VertexCount(), 20u);
    // Handles run from 1 to VertexCount without gaps. No two vertices that remain may be within
    // the merge distance of each other.
    for (uint32_t i = 1; i <= tiny.VertexCount(); ++i)
        for (uint32_t j = i + 1; j <= tiny.VertexCount(); ++j)
            EXPECT_GT(std::hypot(tiny.Vertex(i).x - tiny.Vertex(j).x, tiny.Vertex(i).y - tiny.Vertex(j).y), 1e-6);
}

// Adding vertices in bulk must give the same handles, the same vertices bit for bit and the same
// statistics as adding them one by one. Merging depends on which point comes first, so bulk adding
// may sort inside but has to answer as if it had kept the input order.
TEST(TinTriangulate, ManyVerticesAtOnceAnswerAsOneByOne)
{
    // repeated points exactly, within and just beyond the merge distance, chains of near points,
    // points that cross cell borders of the sorted path, refused ones among them
    auto jittered = [](std::vector<SVertex> p, unsigned seed, double step) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<size_t> pick(0, p.size() - 1);
        std::uniform_real_distribution<double> d(-step, step);
        const size_t n = p.size();
        // Half as many points again, each a shifted copy of an original with Z raised by 1, so
        // that a merge also shows up in the largest Z difference. The picker covers the first n
        // points only, so copies are not copied again.
        for (size_t i = 0; i < n / 2; ++i) {
            const SVertex& v = p[pick(rng)];
            p.push_back({v.x + d(rng), v.y + d(rng), v.z + 1});
        }
        // Then exact repeats of some originals, a tenth as many.
        for (size_t i = 0; i < n / 10; ++i)
            p.push_back(p[pick(rng)]);
        // Mixed, so that a copy can arrive before its original and become the vertex that is kept.
        std::shuffle(p.begin(), p.end(), rng);
        return p;
    };
    std::vector<SVertex> cluster; // 5 cm: cells of the sorted path four merge distances wide
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0, 0.05);
        for (int i = 0; i < 3000; ++i)
            cluster.push_back({kE + u(rng), kN + u(rng), 100 + u(rng)});
    }
    std::vector<SVertex> chain;
    // Neighbours are 0.9 um apart and would merge, but every second point is 1.8 um away. Point 1
    // joins point 0, point 2 stands on its own, point 3 joins point 2: the outcome hangs on the
    // order.
    for (int i = 0; i < 40; ++i)
        chain.push_back({kE + i * 0.9e-6, kN, double(i)});
    std::vector<SVertex> crowd; // one cell of the sorted path holds them all: the hash instead
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            crowd.push_back({kE + i * 1e-7, kN + j * 1e-7, 0});
    // One distant point stretches the extents to 100 m, so that the 2.9 um crowd becomes tiny
    // against them.
    crowd.push_back({kE + 100, kN + 100, 0});
    std::vector<SVertex> refused = RandomPoints(200, 3);
    // Every seventh point gets a bad x, NaN for odd indexes and 1e41 for even ones.
    for (size_t i = 0; i < refused.size(); i += 7)
        refused[i].x = i % 2 ? std::nan("") : 1e41;
    // Index 5 is not a multiple of 7, so this point has good plan coordinates and an infinite Z
    // alone.
    refused[5].z = INFINITY;
    std::vector<SVertex> far; // beyond 1e12 only equal points are within the merge distance
    // The factors bring both coordinates to about 2e12, where neighbouring doubles are some 2.4e-4
    // apart, far more than the merge distance.
    for (const SVertex& v : jittered(RandomPoints(300, 4), 5, 1e-3))
        far.push_back({v.x * 4e6, v.y * 4e5, v.z});
    struct Case {
        const char* name;
        std::vector<SVertex> before; // one by one before the many
        std::vector<SVertex> pts;
    };
    // A shift of up to 0.8 um in each axis reaches 1.13 um on the diagonal, so the repeats fall on
    // both sides of the merge distance.
    const std::vector<Case> cases = {
        {"near repeats", {}, jittered(RandomPoints(2000, 1), 2, 0.8e-6)},
        {"repeats just apart", {}, jittered(RandomPoints(2000, 3), 4, 1.2e-6)},
        {"cell borders", {}, jittered(cluster, 8, 0.8e-6)},
        {"chain", {}, chain},
        {"crowded cell", {}, crowd},
        {"refused among them", {}, refused},
        {"all refused", {}, {{std::nan(""), kN, 0}, {kE, INFINITY, 0}}},
        {"far away", {}, far},
        {"into a model with vertices", RandomPoints(50, 9), jittered(RandomPoints(500, 9), 10, 0.8e-6)},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        // The mesh "one" is the reference, filled vertex by vertex; "many" gets the same start and
        // then the whole list in one call.
        CTinMesh one, many;
        AddAll(one, cs.before);
        AddAll(many, cs.before);
        const auto expected = AddAll(one, cs.pts);
        // Filled with a handle that cannot be right here, so that an entry left unwritten shows
        // up.
        std::vector<uint32_t> got(cs.pts.size(), 12345);
        many.AddVertices(cs.pts.data(), cs.pts.size(), got.data());
        EXPECT_EQ(got, expected);
        ASSERT_EQ(many.VertexCount(), one.VertexCount());
        // Compared as bytes and not with ==, which would call two NaN values different and miss a
        // change of sign on zero.
        for (uint32_t v = 1; v <= one.VertexCount(); ++v)
            ASSERT_EQ(std::memcmp(&many.Vertex(v), &one.Vertex(v), sizeof(SVertex)), 0) << v;
        EXPECT_EQ(many.Stats().inputVertices, one.Stats().inputVertices);
        EXPECT_EQ(many.Stats().merged, one.Stats().merged);
        EXPECT_EQ(many.Stats().maxMergeDZ, one.Stats().maxMergeDZ);
        // a single vertex after the many still finds them
        if (many.VertexCount() > 0) {
            const SVertex& v = one.Vertex(1);
            bool merged = false;
            // The search structure left by the bulk call has to serve single additions too. For
            // the far points the 1e-7 vanishes in rounding, so there the lookup is for an equal
            // point.
            EXPECT_EQ(many.AddVertex(v.x + 1e-7, v.y, 0, &merged), 1u);
            EXPECT_TRUE(merged);
        }
    }
}

TEST(TinConstraints, CrossingsMergeWithNearVerticesAlsoAfterManyAtOnce)
{
    // two breaklines crossing 0.5 um from a point of the model: the crossing is that point
    std::vector<SVertex> p = {{kE, kN, 0},         {kE + 10, kN, 0}, {kE + 10, kN + 10, 0}, {kE, kN + 10, 0},
                              {kE + 1, kN + 5, 0}, {kE + 9, kN + 5, 0}, {kE + 5, kN + 1, 0}, {kE + 5, kN + 9, 0},
                              {kE + 5 + 5e-7, kN + 5, 7}};
    // Both ways of adding must leave vertices that the crossing search can find.
    for (bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "at once" : "one by one");
        CTinMesh m;
        std::vector<uint32_t> h(p.size());
        if (atOnce)
            m.AddVertices(p.data(), p.size(), h.data());
        else
            h = AddAll(m, p);
        // One line runs along y = 5 and the other along x = 5. They meet at (5, 5), and the last
        // point lies half a micrometre from there.
        for (auto [a, b] : {std::pair{4, 5}, std::pair{6, 7}}) {
            const uint32_t bl = m.AddBreakline(tin::kBreakline);
            m.AddBreaklineVertex(bl, h[a]);
            m.AddBreaklineVertex(bl, h[b]);
        }
        ASSERT_EQ(m.Triangulate(nullptr, nullptr), ETriangulateResult::Ok);
        // No vertex was made for the crossing, so the nine inputs are still all there is, and it
        // does not count as a crossing.
        EXPECT_EQ(m.VertexCount(), p.size());
        EXPECT_EQ(m.Stats().crossings, 0u);
    }
}

TEST(TinTriangulate, BadVerticesAreRefused)
{
    CTinMesh m;
    // Handle 0 is the refusal. Values that are not numbers, are infinite or are far too large for
    // a coordinate must not enter the model.
    for (double bad : {std::nan(""), double(INFINITY), 1e40, -2e41})
        EXPECT_EQ(m.AddVertex(bad, kN, 0), 0u);
    EXPECT_EQ(m.AddVertex(kE, std::nan(""), 0), 0u);
    EXPECT_EQ(m.VertexCount(), 0u);
    // An unusable Z is no reason to refuse a vertex: its plan position is good, so it is kept
    // without elevation.
    const uint32_t v = m.AddVertex(kE, kN, std::nan(""));
    EXPECT_FALSE(tin::IsDefinedZ(m.Vertex(v).z)); // undefined Z stays undefined
    // A kind that is not known is refused with 0, as are an unknown vertex handle and an unknown
    // breakline in the lines that follow.
    EXPECT_EQ(m.AddBreakline(3), 0u);
    const uint32_t bl = m.AddBreakline(tin::kBreakline);
    EXPECT_FALSE(m.AddBreaklineVertex(bl, 99));
    EXPECT_FALSE(m.AddBreaklineVertex(bl + 1, v));
}

namespace {

// One set of breaklines to lay over the same points. The indexes count from the first of the extra
// points; base is added when they are used.
struct SBreakCase {
    const char* name;
    std::vector<std::pair<int, std::vector<int>>> lines; // kind, indexes into a grid of points
};

} // namespace

TEST(TinConstraints, BreaklinesBecomeChainsOfEdges)
{
    // random points plus the line end points; lines crossing, overlapping and T-joined
    auto pts = RandomPoints(300, 11, 40000);
    const std::vector<SVertex> extra = {
        {kE + 2, kN + 2, 10},   {kE + 36, kN + 36, 20}, // 0-1 diagonal
        {kE + 2, kN + 36, 30},  {kE + 36, kN + 2, 40},  // 2-3 the other diagonal: crosses 0-1
        {kE + 10, kN + 10, 12}, {kE + 30, kN + 30, 18}, // 4-5 on the first diagonal: overlaps it
        {kE + 25, kN + 5, 0},   {kE + 25, kN + 25, 0},  // 6-7 ends on 0-1: a T-join
    };
    // There are 300 random points before the extra ones, so index 4 of a case means pts[304].
    const int base = int(pts.size());
    pts.insert(pts.end(), extra.begin(), extra.end());
    const std::vector<SBreakCase> cases = {
        {"crossing", {{2, {0, 1}}, {2, {2, 3}}}},
        {"overlapping", {{2, {0, 1}}, {2, {4, 5}}}},
        {"T-joined", {{2, {0, 1}}, {2, {6, 7}}}},
        {"all", {{2, {0, 1}}, {2, {2, 3}}, {2, {4, 5}}, {4, {6, 7}}}},
    };
    for (const SBreakCase& cs : cases) {
        SCOPED_TRACE(cs.name);
        CTinMesh m;
        const auto h = AddAll(m, pts);
        for (const auto& [kind, idx] : cs.lines) {
            const uint32_t bl = m.AddBreakline(kind);
            for (int i : idx)
                ASSERT_TRUE(m.AddBreaklineVertex(bl, h[base + i]));
        }
        ASSERT_EQ(m.Triangulate(nullptr, nullptr), ETriangulateResult::Ok);
        EXPECT_EQ(m.Stats().unresolved, 0u);
        EXPECT_TRUE(CheckMesh(m, nullptr, false).empty());
        // However a line was split at crossings or at vertices lying on it, its first and last
        // points must still be joined along constrained edges.
        for (const auto& [kind, idx] : cs.lines)
            EXPECT_TRUE(tincheck::ConstraintIsChain(m, h[base + idx[0]], h[base + idx[1]]));
        const std::string name = cs.name;
        if (name == "crossing" || name == "all") {
            // the second line also crosses the T-joined one in "all"
            EXPECT_EQ(m.Stats().crossings, name == "all" ? 2u : 1u);
            // Z along the first added line as it runs through its vertices (10,10,12) and
            // (25,25,0) at the crossing (19, 19): 12 - 9/15 * 12
            const uint32_t xv = m.FindVertex(kE + 19, kN + 19, 1e-6);
            ASSERT_NE(xv, 0u);
            EXPECT_NEAR(m.Vertex(xv).z, 4.8, 1e-9);
            if (name == "crossing") {
                // The second diagonal goes from Z 30 to Z 40 and is crossed at its middle, hence
                // 35. The first line's Z is the one kept, and the gap of 30.2 is recorded.
                EXPECT_NEAR(m.Stats().maxCrossingDZ, 35.0 - 4.8, 1e-9); // 35 along the second
            }
        } else {
            // Overlapping and T-joined lines meet at vertices that exist already, so no crossing
            // has to be made.
            EXPECT_EQ(m.Stats().crossings, 0u);
        }
    }
}

TEST(TinConstraints, PerimeterWithHoleKeepsOnlyTheRing)
{
    CTinMesh m;
    std::vector<SVertex> p;
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 16; ++j)
            p.push_back({kE + i, kN + j, 0});
    const auto h = AddAll(m, p);
    // The points were added column by column, 17 to a column: at(2, 14) is h[48].
    auto at = [&](int i, int j) { return h[i * 17 + j]; };
    const uint32_t per = m.AddBreakline(tin::kPerimeter);
    // The first vertex is given again at the end, which is what closes the ring.
    for (auto [i, j] : std::vector<std::pair<int, int>>{{2, 2}, {14, 2}, {14, 14}, {2, 14}, {2, 2}})
        m.AddBreaklineVertex(per, at(i, j));
    const uint32_t hole = m.AddBreakline(tin::kHole);
    for (auto [i, j] : std::vector<std::pair<int, int>>{{6, 6}, {10, 6}, {10, 10}, {6, 10}, {6, 6}})
        m.AddBreaklineVertex(hole, at(i, j));
    ASSERT_EQ(m.Triangulate(nullptr, nullptr), ETriangulateResult::Ok);
    double a2, a3;
    m.Areas(a2, a3);
    // A 12 m square less a 4 m one leaves 128 square metres; what lies outside the perimeter or
    // inside the hole is gone.
    EXPECT_DOUBLE_EQ(a2, 12.0 * 12.0 - 4.0 * 4.0);
    ExpectValid(m, false, 1);
    // an open perimeter acts as a breakline, and says so
    CTinMesh o;
    const auto h2 = AddAll(o, p);
    const uint32_t op = o.AddBreakline(tin::kPerimeter);
    o.AddBreaklineVertex(op, h2[0]);
    // The line runs from (0, 0) through (5, 9) to (16, 3) and does not return to its start.
    o.AddBreaklineVertex(op, h2[5 * 17 + 9]);
    o.AddBreaklineVertex(op, h2[16 * 17 + 3]);
    std::vector<std::string> report;
    ASSERT_EQ(o.Triangulate(nullptr, &report), ETriangulateResult::Ok);
    EXPECT_EQ(o.Stats().openClosedKinds, 1u);
    o.Areas(a2, a3);
    // Nothing was cut away: the whole 16 x 16 m grid is still covered.
    EXPECT_DOUBLE_EQ(a2, 256.0);
    EXPECT_FALSE(report.empty());
}

TEST(TinConstraints, LongTrianglesOnACShape)
{
    // a C of points 1 m apart: the mouth of the C is spanned by long triangles
    std::vector<SVertex> p;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j)
            if (i <= 4 || j <= 4 || j >= 16)
                p.push_back({kE + i, kN + j, 0});
    auto run = [&](int opt4, int opt5) {
        CTinMesh m;
        AddAll(m, p);
        m.m_IntOptions[4] = opt4;
        m.m_IntOptions[5] = opt5;
        // The length limit. It lets through the 1.41 m diagonal of a unit square, so the arms of
        // the C survive, and anything spanning the mouth is longer.
        m.m_RealOptions[0] = 1.5;
        EXPECT_EQ(m.Triangulate(nullptr, nullptr), ETriangulateResult::Ok);
        double a2, a3;
        m.Areas(a2, a3);
        return a2;
    };
    EXPECT_DOUBLE_EQ(run(0, 0), 400.0); // the convex hull
    // the C's three arms, plus a half square in each inner corner (sides 1, 1, 1.41)
    const double cArea = 20.0 * 20.0 - 16.0 * 12.0 + 1.0;
    // The gap between the arms measures 16 x 12 m. In each of its two inner corners one triangle
    // with sides 1, 1 and 1.41 passes the limit and adds 0.5, so the area is 400 - 192 + 1 = 209.
    EXPECT_DOUBLE_EQ(run(1, 0), cArea);
    EXPECT_DOUBLE_EQ(run(1, 1), cArea); // peeling reaches the mouth from the outside
}

// Stopping must be harmless: no triangles are left behind, while vertices and breaklines stay as
// they were and can be triangulated afterwards.
TEST(TinTriangulate, StopLeavesTheInput)
{
    CTinMesh m;
    const auto p = RandomPoints(70000, 5, 1 << 20);
    AddAll(m, p);
    const uint32_t bl = m.AddBreakline(tin::kBreakline);
    m.AddBreaklineVertex(bl, 1);
    m.AddBreaklineVertex(bl, 2);
    const uint32_t before = m.VertexCount();
    std::vector<std::string> report;
    // The progress callback answers true, which asks for the stop.
    EXPECT_EQ(m.Triangulate([](int) { return true; }, &report), ETriangulateResult::Stopped);
    EXPECT_EQ(m.TriangleCount(), 0u);
    EXPECT_EQ(m.VertexCount(), before);
    EXPECT_EQ(m.Breaklines().size(), 1u);
    EXPECT_FALSE(report.empty());
    EXPECT_EQ(m.Triangulate(nullptr, nullptr), ETriangulateResult::Ok); // the input is still whole
}

TEST(TinQueries, SectionOfAPlaneIsExactAtEachCrossing)
{
    // All elevations lie on one plane. Linear interpolation in any triangle gives that plane back,
    // so the expected Z is known at every point without knowing the triangles.
    const double a = 0.125, b = -0.25, c = 100;
    CTinMesh m;
    for (const SVertex& v : RandomPoints(200, 21, 30000))
        m.AddVertex(v.x, v.y, a * (v.x - kE) + b * (v.y - kN) + c);
    ASSERT_EQ(m.Triangulate(nullptr, nullptr), ETriangulateResult::Ok);
    // The model covers at most 0 to 29.3 m each way, so the first point at -5 and the last at 40
    // are outside it. The line's own Z values of 0 must not appear in the result.
    const std::vector<SVertex> line = {
        {kE - 5, kN + 3, 0}, {kE + 10, kN + 12, 0}, {kE + 25, kN + 4, 0}, {kE + 40, kN + 40, 0}};
    std::vector<SVertex> out;
    m.Section(line, out);
    // Four points went in; the rest are crossings with triangle edges.
    ASSERT_GT(out.size(), 20u);
    EXPECT_EQ(out.front().x, line.front().x);
    EXPECT_EQ(out.front().z, tin::kUndefinedZ); // outside the TIN
    EXPECT_EQ(out.back().x, line.back().x);
    int inside = 0;
    for (const SVertex& v : out)
        if (tin::IsDefinedZ(v.z)) {
            ++inside;
            EXPECT_NEAR(v.z, a * (v.x - kE) + b * (v.y - kN) + c, 1e-9);
        }
    EXPECT_GT(inside, 15);
    // in order along the line: chainage never decreases
    double chain = 0, last = -1;
    for (size_t i = 1; i < out.size(); ++i) {
        chain += std::hypot(out[i].x - out[i - 1].x, out[i].y - out[i - 1].y);
        EXPECT_GE(chain, last);
        last = chain;
    }
}

// Swapping a diagonal inside the model relinks the four triangles around it: every swap keeps
// the links whole, and the model saves and loads back as it is.
TEST(TinEdit, SwappedDiagonalsKeepTheirNeighboursAndTheModelLoadsBack)
{
    CTinMesh m;
    AddAll(m, RandomPoints(60, 7));
    ASSERT_EQ(m.Triangulate(nullptr, nullptr), ETriangulateResult::Ok);
    int swapped = 0;
    // Each swap changes the triangles being walked, so liveness and neighbour are read afresh for
    // every side. SwapSide answers false for a diagonal it will not swap, and those are not
    // counted.
    for (uint32_t t = 0; t < m.TriangleSlots(); ++t)
        for (int i = 0; i < 3; ++i)
            if (m.TriangleAlive(t) && m.Neighbor(t, i) != tin::kNone && m.SwapSide(3 * t + i)) {
                ++swapped;
                // Checked after each swap and not once at the end, so that a broken link is caught
                // at the swap that caused it.
                for (const auto& e : CheckMesh(m, nullptr, false)) // a swap may leave it not Delaunay
                    ADD_FAILURE() << e;
            }
    ASSERT_GT(swapped, 20);
    std::vector<uint8_t> data;
    m.Save(data);
    CTinMesh back;
    std::string error;
    ASSERT_TRUE(back.Load(data.data(), data.size(), &error)) << error;
    EXPECT_EQ(back.TriangleCount(), m.TriangleCount());
    EXPECT_TRUE(CheckMesh(back, nullptr, false).empty());
}

// A model saved with links that disagree with its triangles' corners (as the faulty diagonal swap
// of an earlier version left them) loads with its links made again from the corners.
TEST(TinStream, CrossedLinksAreMadeAgainFromTheCorners)
{
    CTinMesh m;
    AddAll(m, RandomPoints(80, 5));
    ASSERT_EQ(m.Triangulate(nullptr, nullptr), ETriangulateResult::Ok);
    std::vector<uint8_t> data;
    m.Save(data);
    // The stream's link array: after the magic, the version, the vertices (x, y, z), the vertex
    // colours and the corners, each a count and its items.
    size_t at = 8;
    // Reads an 8-byte count at the current place and moves past it and its items: a count of 80
    // vertices moves it by 8 + 80 * sizeof(SVertex).
    auto skip = [&](size_t itemSize) {
        uint64_t n = 0;
        std::memcpy(&n, data.data() + at, 8);
        at += 8 + size_t(n) * itemSize;
    };
    skip(sizeof(SVertex));
    skip(4);
    skip(4);
    uint64_t links = 0;
    std::memcpy(&links, data.data() + at, 8);
    // Three links for each triangle. This also proves that the skipping above has landed on the
    // right array before it is altered.
    ASSERT_EQ(links, 3u * m.TriangleCount());
    auto* N = reinterpret_cast<uint32_t*>(data.data() + at + 8);
    // two inner links crossed, each pair still pointing at each other
    uint32_t a = 0;
    // Finds the first side that has a neighbour; hull sides have none.
    while (N[a] == tin::kNone)
        ++a;
    uint32_t b = a + 3;
    // The second link must be an inner one as well, and neither link may lead into the other's
    // triangle, so that the exchange joins triangles that are not neighbours through these sides.
    while (N[b] == tin::kNone || N[b] / 3 == a / 3 || N[a] / 3 == b / 3)
        ++b;
    const uint32_t na = N[a], nb = N[b];
    // Each of the four links still has a partner pointing back at it, so a test of mutual links
    // alone would find nothing wrong. Only comparing the corners along the shared edges shows it.
    N[a] = nb, N[nb] = a, N[b] = na, N[na] = b;
    CTinMesh back;
    std::string error;
    ASSERT_TRUE(back.Load(data.data(), data.size(), &error)) << error;
    EXPECT_TRUE(CheckMesh(back, nullptr, false).empty());
    std::vector<uint8_t> again, original;
    back.Save(again);
    m.Save(original);
    // The links made again are the original ones, and everything else in the stream has come
    // through unchanged.
    EXPECT_EQ(again, original);
}

TEST(TinStream, RoundTripAndDamagedData)
{
    CTinMesh m;
    const auto h = AddAll(m, RandomPoints(500, 31));
    const uint32_t bl = m.AddBreakline(tin::kBreakline);
    m.AddBreaklineVertex(bl, h[0]);
    m.AddBreaklineVertex(bl, h[1]);
    m.m_IntOptions[4] = 0;
    ASSERT_EQ(m.Triangulate(nullptr, nullptr), ETriangulateResult::Ok);
    // A colour that differs from the default, to see that it travels with the stream.
    m.SetTriangleColor(3, 7);
    std::vector<uint8_t> data;
    m.Save(data);
    CTinMesh back;
    std::string error;
    ASSERT_TRUE(back.Load(data.data(), data.size(), &error)) << error;
    std::vector<uint8_t> again;
    back.Save(again);
    // Saving the loaded model gives the same bytes, which covers every stored item without naming
    // each.
    EXPECT_EQ(again, data);
    EXPECT_EQ(back.TriangleColor(3), 7u);
    ExpectValid(back, false);
    // every truncation and a few corruptions: a clear refusal, an empty model
    for (size_t cut : {size_t(0), size_t(3), size_t(8), data.size() / 3, data.size() - 1}) {
        CTinMesh t;
        EXPECT_FALSE(t.Load(data.data(), cut, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(t.VertexCount(), 0u);
    }
    std::mt19937 rng(3);
    for (int k = 0; k < 200; ++k) {
        auto bad = data;
        // The value combined in is 1 to 255 and so not zero, which means that the chosen byte
        // really changes.
        bad[rng() % bad.size()] ^= uint8_t(1 + rng() % 255);
        CTinMesh t;
        // Either answer is fine, as a changed coordinate or colour cannot be told from a real one.
        // Errors about orientation or the Euler count are let pass for that reason, but broken
        // neighbour links are not.
        if (t.Load(bad.data(), bad.size(), &error)) {
            // what loads is consistent in its links (coordinates may have changed)
            for (const auto& e : CheckMesh(t, nullptr, false))
                EXPECT_EQ(e.find("neighbour"), std::string::npos) << e;
        }
    }
}

TEST(TinConstraints, ManyCrossingBreaklinesAtMillimetreCoordinates)
{
    // mm-rounded survey coordinates (not binary fractions): crossings fall between doubles
    std::mt19937 rng(77);
    // Whole millimetres from 0 to 200 m.
    std::uniform_int_distribution<int> d(0, 200000);
    CTinMesh m;
    std::vector<uint32_t> h;
    for (int i = 0; i < 3000; ++i)
        h.push_back(m.AddVertex(kE + d(rng) / 1000.0, kN + d(rng) / 1000.0, 100 + d(rng) / 10000.0));
    std::vector<std::pair<uint32_t, uint32_t>> segs;
    for (int s = 0; s < 200; ++s) {
        // Any two of the 3000 points may be joined, so the lines are long and cross each other
        // often. A pair that picks the same vertex twice makes no line and is dropped.
        const uint32_t a = h[rng() % h.size()], b = h[rng() % h.size()];
        if (a == b)
            continue;
        const uint32_t bl = m.AddBreakline(tin::kBreakline);
        m.AddBreaklineVertex(bl, a);
        m.AddBreaklineVertex(bl, b);
        segs.push_back({a, b});
    }
    ASSERT_EQ(m.Triangulate(nullptr, nullptr), ETriangulateResult::Ok);
    // Guards the test itself: with few crossings it would prove little.
    EXPECT_GT(m.Stats().crossings, 100u);
    EXPECT_EQ(m.Stats().unresolved, 0u);
    const auto err = CheckMesh(m, nullptr, false);
    for (const auto& e : err)
        ADD_FAILURE() << e;
    int chains = 0;
    // Crossing vertices are rounded to doubles and so lie slightly off their lines, which the 1e-6
    // tolerance of the chain walk allows for. Each line must still lead from end to end, so the
    // chains found equal the lines added.
    for (const auto& [a, b] : segs)
        chains += tincheck::ConstraintIsChain(m, a, b);
    EXPECT_EQ(chains, int(segs.size()));
}
