// The 3D similarity fit: exact similarities come back exactly whatever the rotation, weights pull
// the fit toward their couples, and too few or collinear couples give no result.

#include "platform/crs/RefSysEuler.h"
#include "platform/crs/RefSysGeoRef3D.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using V3 = std::array<double, 3>;

// An exact similarity that makes the targets: p goes to t + scale * R * p, with R built from the
// angles in X, Y, Z order. The solver's result is compared in the same terms, its angles starting
// at values[3] and its scale at values[6].
struct TSimilarity {
    V3 angles;
    double scale;
    V3 t;
    V3 Apply(const V3& p) const
    {
        double m[16];
        refsysFromEuler(angles.data(), REFSYS_EULER_XYZ, m);
        V3 out;
        // The matrix is stored by columns, so row r of the rotation is m[r], m[4 + r], m[8 + r].
        // Reading it by rows would apply the inverse rotation.
        for (int r = 0; r < 3; ++r)
            out[r] = t[r] + scale * (m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2]);
        return out;
    }
};

// The mode is handed on without a check here, so a test can pass an unknown one and meet the
// refusal at Solve.
TSmartRef<CRefSysGeoRef3D> NewSolver(int mode)
{
    TSmartRef<CRefSysGeoRef3D> s;
    EXPECT_EQ(refsysAllocGeoRef3D(s.Put()), S_OK);
    s->SetMode(mode);
    return s;
}

// Sets the coordinates and the weight and leaves the couple's other fields as constructed. The
// outcome of AddCouple is not looked at, so couples that the fit should leave out go in through
// here too.
void Add(CRefSysGeoRef3D* s, const V3& src, const V3& dst, double weight = 1.0)
{
    SGeoRef3DCouple c;
    std::copy(src.begin(), src.end(), c.src);
    std::copy(dst.begin(), dst.end(), c.dst);
    c.weight = weight;
    s->AddCouple(&c);
}

// Five points that share neither a line nor a plane, so they fix the rotation about all three
// axes.
const std::vector<V3> kSources = {{1000, 2000, 50}, {1100, 2010, 52}, {1050, 2120, 47}, {990, 2080, 60}, {1200, 2200, 45}};

} // namespace

class GeoRef3DExactTest : public ::testing::TestWithParam<TSimilarity> {};

TEST_P(GeoRef3DExactTest, AnExactSimilarityIsRecoveredAndAppliedOntoEveryTarget)
{
    const TSimilarity& sim = GetParam();
    // The targets carry no error, so both modes have to find the same similarity.
    for (int mode : {1, 2}) {
        auto s = NewSolver(mode);
        for (const V3& p : kSources)
            Add(s.Get(), p, sim.Apply(p));
        const SGeoRef3DResult* r = s->Solve();
        ASSERT_EQ(r->error, 0);
        EXPECT_EQ(r->kind, 1);
        EXPECT_NEAR(r->values[6], sim.scale, 1e-9);
        // Angles may differ by equivalent triples; their matrix must match.
        double got[16], want[16];
        refsysFromEuler(&r->values[3], REFSYS_EULER_XYZ, got);
        refsysFromEuler(sim.angles.data(), REFSYS_EULER_XYZ, want);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(got[k], want[k], 1e-9) << k;
        TSmartRef<CRefSysGeoRef3DApplier> a;
        ASSERT_EQ(refsysAllocGeoRef3DApplier(a.Put()), S_OK);
        ASSERT_TRUE(a->Init(r));
        for (const V3& p : kSources) {
            const V3 want3 = sim.Apply(p);
            double out[3];
            ASSERT_TRUE(a->Apply(p.data(), out));
            // An error in the rotation grows with the coordinates, which reach 2200 in the
            // sources, so positions get a looser limit than matrix terms.
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(out[i], want3[i], 1e-6);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rotations, GeoRef3DExactTest,
    ::testing::Values(TSimilarity{{0, 0, 0}, 1.0, {0, 0, 0}}, TSimilarity{{0, 0, 0.5}, 1.0, {10, -20, 3}},
                      TSimilarity{{0.3, -0.2, 2.9}, 1.0002, {-500, 800, 12}},
                      TSimilarity{{-3.0, 1.2, -1.7}, 0.5, {1e5, 2e5, -100}},
                      TSimilarity{{0.1, std::numbers::pi / 2, 0.4}, 2.0, {1, 2, 3}}, // gimbal lock
                      TSimilarity{{std::numbers::pi, 0, 0}, 1.0, {0, 0, 0}}));

TEST(GeoRef3DTest, WeightsPullTheFitTowardTheirCouplesAndUnusableCouplesAreLeftOut)
{
    const TSimilarity sim{{0, 0, 0.2}, 1.0, {5, 5, 0}};
    // Fits five exact couples plus one whose target is moved by 1 in X, and returns how far the
    // fitted position misses that moved target in X.
    auto fit = [&](double weightOfOutlier) {
        auto s = NewSolver(2);
        for (const V3& p : kSources)
            Add(s.Get(), p, sim.Apply(p));
        V3 bad = sim.Apply({1300, 2300, 40});
        bad[0] += 1.0;
        Add(s.Get(), {1300, 2300, 40}, bad, weightOfOutlier);
        Add(s.Get(), {1, 2, 3}, {-1e100, 0, 0}); // undefined: left out
        Add(s.Get(), {1, 2, 3}, {9, 9, 9}, -1.0); // not used
        Add(s.Get(), {1, 2, 3}, {9, 9, 9}, std::nan("")); // unreadable weight
        const SGeoRef3DResult* r = s->Solve();
        EXPECT_EQ(r->error, 0);
        double in[3] = {1300, 2300, 40}, out[3];
        TSmartRef<CRefSysGeoRef3DApplier> a;
        refsysAllocGeoRef3DApplier(a.Put());
        a->Init(r);
        a->Apply(in, out);
        return std::fabs(out[0] - bad[0]);
    };
    // With weight 0.001 the five exact couples decide and nearly the whole offset of 1 remains;
    // with 1000 the fit passes close to the moved target.
    const double light = fit(0.001), heavy = fit(1000);
    EXPECT_LT(heavy, light);
    EXPECT_LT(heavy, 0.05);
    EXPECT_GT(light, 0.9);
}

TEST(GeoRef3DTest, TooFewCollinearOrUnknownModeGiveNoResult)
{
    struct Case {
        const char* name;
        int mode;
        std::vector<V3> src;
    };
    // The last case has three well spread points, so the mode alone can be the cause of its
    // refusal.
    const std::vector<Case> cases = {
        {"two couples", 2, {{0, 0, 0}, {1, 0, 0}}},
        {"collinear", 1, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}}},
        {"one point repeated", 1, {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}},
        {"unknown mode", 7, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
    };
    for (const Case& c : cases) {
        auto s = NewSolver(c.mode);
        // The targets are the sources shifted by 1 in X, an exact translation, so no misfit can
        // explain the error.
        for (const V3& p : c.src)
            Add(s.Get(), p, {p[0] + 1, p[1], p[2]});
        const SGeoRef3DResult* r = s->Solve();
        EXPECT_NE(r->error, 0) << c.name;
        TSmartRef<CRefSysGeoRef3DApplier> a;
        refsysAllocGeoRef3DApplier(a.Put());
        EXPECT_FALSE(a->Init(r)) << c.name;
        // out starts unset, yet its z must be 3 after the refused Apply: without a valid Init the
        // input point is passed through.
        double in[3] = {1, 2, 3}, out[3];
        EXPECT_FALSE(a->Apply(in, out));
        EXPECT_EQ(out[2], 3.0);
    }
}

TEST(GeoRef3DTest, TheCoupleListKeepsItsOrderThroughSetAndDelete)
{
    auto s = NewSolver(2);
    for (double x : {1.0, 2.0, 3.0})
        Add(s.Get(), {x, 0, 0}, {x, 0, 0});
    SGeoRef3DCouple c;
    c.srcEUID = 77;
    // Index 2 is the last of three couples and is replaced in place; index 3 is past the end and
    // must not append. Deleting index 0 then moves x = 2 to index 0 and the replaced couple to
    // index 1.
    EXPECT_TRUE(s->SetCouple(2, &c));
    EXPECT_FALSE(s->SetCouple(3, &c));
    EXPECT_TRUE(s->DeleteCouple(0));
    EXPECT_FALSE(s->DeleteCouple(5));
    ASSERT_EQ(s->GetCoupleCount(), 2);
    SGeoRef3DCouple out;
    ASSERT_TRUE(s->GetCouple(0, &out));
    EXPECT_EQ(out.src[0], 2.0);
    ASSERT_TRUE(s->GetCouple(1, &out));
    EXPECT_EQ(out.srcEUID, 77u);
    EXPECT_FALSE(s->GetCouple(-1, &out));
}
