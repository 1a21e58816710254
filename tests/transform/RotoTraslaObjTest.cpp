// Roto-translation objects: estimation through the solver with residuals per couple, the
// parametric similarity, and the records that must transform alike.

#include "transform/rototransl/ParamRotoTraslaObj.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"
#include "tests/transform/MakeCouple.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

// Destination = rotation by 30 degrees about the origin plus (1000, 2000).
T_POINT2D Rigid(double x, double y)
{
    const double a = PIGRE / 6;
    return {std::cos(a) * x - std::sin(a) * y + 1000, std::sin(a) * x + std::cos(a) * y + 2000};
}

class StandardObj : public testing::Test {
protected:
    void AddRigid(double x, double y, double w = 1.0)
    {
        const T_POINT2D d = Rigid(x, y);
        obj.AddCouple(Couple(x, y, d.X, d.Y, w));
    }
    void SetUp() override
    {
        AddRigid(0, 0);
        AddRigid(100, 0);
        AddRigid(100, 100);
        AddRigid(0, 100);
    }
    CStandardRotoTraslaObj obj;
};

TEST_F(StandardObj, ComputesResidualsForEveryCouple)
{
    // A couple that is not used, off the transformation by 3-4-5.
    const T_POINT2D d = Rigid(50, 50);
    obj.AddCouple(Couple(50, 50, d.X + 3, d.Y + 4, -2.0));
    ASSERT_TRUE(obj.Compute(11));
    EXPECT_TRUE(obj.IsComputed());
    EXPECT_FALSE(obj.IsAnisotropic());
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(obj.GetCouple(i).residual, 0, 1e-9);
    EXPECT_NEAR(obj.GetCouple(4).residE, -3, 1e-9);
    EXPECT_NEAR(obj.GetCouple(4).residN, -4, 1e-9);
    EXPECT_NEAR(obj.GetCouple(4).residual, 5, 1e-9);
    EXPECT_NEAR(obj.GetResidualErrorE(), 0, 1e-9);
    EXPECT_NEAR(obj.TransformLength(10), 10, 1e-9);
    EXPECT_NEAR(obj.TransformAngle(0.1), 0.1 + PIGRE / 6, 1e-12);
    EXPECT_NEAR(obj.GetTranslationX(), 1000, 1e-9);
    EXPECT_NEAR(obj.GetTranslationY(), 2000, 1e-9);
    T_POINT2D p{}, back{};
    obj.TransformPoint({30, 40}, p);
    EXPECT_NEAR(p.X, Rigid(30, 40).X, 1e-9);
    obj.InverseTransformPoint(p, back);
    EXPECT_NEAR(back.X, 30, 1e-9);
    EXPECT_NEAR(back.Y, 40, 1e-9);
}

TEST_F(StandardObj, FailureMarksEveryResidualUndefined)
{
    ASSERT_TRUE(obj.Compute(14));
    for (int i = 0; i < obj.GetCoupleCount(); ++i)
        obj.GetCouple(i).weight = -1;
    EXPECT_FALSE(obj.Compute(14));
    EXPECT_FALSE(obj.IsComputed());
    for (int i = 0; i < obj.GetCoupleCount(); ++i) {
        EXPECT_EQ(obj.GetCouple(i).residE, UNDEFINED_REAL);
        EXPECT_EQ(obj.GetCouple(i).residual, UNDEFINED_REAL);
    }
    // A weight of 0 is used (a classic kind counts it fully).
    obj.GetCouple(0).weight = 0;
    obj.GetCouple(1).weight = 0;
    EXPECT_TRUE(obj.Compute(14));
    // Too few couples for an affine fit, and an unknown kind.
    EXPECT_FALSE(obj.Compute(17));
    EXPECT_FALSE(obj.Compute(99));
}

TEST_F(StandardObj, HalfEnteredCoupleIsNeverUsed)
{
    ASSERT_TRUE(obj.Compute(8));
    T_POINT2D want{};
    obj.TransformPoint({500, 500}, want);
    // A used couple whose destination is still being typed, and one beyond the usable range.
    obj.AddCouple(Couple(40, 60, UNDEFINED_REAL, UNDEFINED_REAL));
    obj.AddCouple(Couple(2e45, 60, 7, 8));
    EXPECT_FALSE(obj.AreCouplesComplete());
    ASSERT_TRUE(obj.Compute(8));
    T_POINT2D got{};
    obj.TransformPoint({500, 500}, got);
    EXPECT_NEAR(got.X, want.X, 1e-9);
    EXPECT_NEAR(got.Y, want.Y, 1e-9);
    EXPECT_EQ(obj.GetCouple(4).residual, UNDEFINED_REAL);
    EXPECT_EQ(obj.GetCouple(5).residual, UNDEFINED_REAL);
}

TEST_F(StandardObj, ResidualBeyondTheLimitLeavesOnlyThePlanarOneUndefined)
{
    obj.AddCouple(Couple(10, 10, 5e38, Rigid(10, 10).Y, -1));
    ASSERT_TRUE(obj.Compute(14));
    const SRotoTraslaCouple& c = obj.GetCouple(4);
    EXPECT_NEAR(c.residE, Rigid(10, 10).X - 5e38, 1e25);
    EXPECT_NEAR(c.residN, 0, 1e-9);
    EXPECT_EQ(c.residual, UNDEFINED_REAL);
}

TEST_F(StandardObj, ClassicKindsAndAnisotropy)
{
    GfxRotoTransStreamableCoeffs r;
    struct {
        bool scale, aniso;
        uint32_t kind;
        bool anisotropic;
    } cases[] = {{false, false, 14, false}, {false, true, 14, false}, {true, false, 15, false}, {true, true, 16, true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(obj.ComputeClassic(c.scale, c.aniso));
        ASSERT_TRUE(obj.GetSolverParams(&r));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(obj.IsAnisotropic(), c.anisotropic);
    }
    for (int kind : {8, 11, 13, 17, 18, 20}) {
        ASSERT_TRUE(obj.Compute(kind)) << kind;
        EXPECT_EQ(obj.IsAnisotropic(), kind != 8 && kind != 11) << kind;
    }
    // A record of another size is refused and not touched.
    GfxRotoTransStreamableCoeffs small;
    small.size = 300;
    small.kind = 77;
    EXPECT_FALSE(obj.GetSolverParams(&small));
    EXPECT_EQ(small.kind, 77u);
    EXPECT_FALSE(obj.SetSolverParams(&small));
    EXPECT_FALSE(obj.GetSolverParams(nullptr));
}

TEST(StandardObjCouples, ListOperations)
{
    CStandardRotoTraslaObj obj;
    EXPECT_FALSE(obj.AreCouplesComplete());
    EXPECT_FALSE(obj.IsComputed());
    SRotoTraslaCouple* c = obj.AddCouple(Couple(1, 2, 3, 4));
    c->srcEUID = 7;
    obj.AddCouple(Couple(5, 6, 7, 8));
    EXPECT_TRUE(obj.AreCouplesComplete());
    EXPECT_EQ(obj.GetCouple(0).srcEUID, 7u);
    obj.DeleteCouple(0);
    EXPECT_EQ(obj.GetCoupleCount(), 1);
    EXPECT_EQ(obj.GetCouple(0).srcX, 5);
    EXPECT_THROW(obj.GetCouple(1), std::out_of_range);
    EXPECT_THROW(obj.GetCouple(-1), std::out_of_range);
    obj.Clear();
    EXPECT_EQ(obj.GetCoupleCount(), 0);
    EXPECT_FALSE(obj.Compute(14));
    // Not computed: points pass unchanged.
    T_POINT2D p{};
    obj.TransformPoint({3, 4}, p);
    EXPECT_EQ(p.X, 3);
    EXPECT_EQ(p.Y, 4);
}

// ---- the parametric object ----

TEST(ParamObj, TransformsByItsParameters)
{
    CParamRotoTraslaObj obj;
    T_POINT2D p{};
    obj.TransformPoint({1, 2}, p); // nothing set yet
    EXPECT_EQ(p.X, 1);
    EXPECT_EQ(obj.TransformLength(5), 5);
    EXPECT_FALSE(obj.HasValidParams());

    obj.SetParams({100, 200}, PIGRE / 2, 2.0, 10, 20);
    ASSERT_TRUE(obj.HasValidParams());
    obj.TransformPoint({101, 200}, p);
    EXPECT_NEAR(p.X, 110, 1e-12); // (1, 0) -> 2 * (0, 1), plus the translation
    EXPECT_NEAR(p.Y, 222, 1e-12);
    T_POINT2D back{};
    obj.InverseTransformPoint(p, back);
    EXPECT_NEAR(back.X, 101, 1e-12);
    EXPECT_NEAR(back.Y, 200, 1e-12);
    EXPECT_EQ(obj.TransformLength(10), 20);
    EXPECT_NEAR(obj.TransformAngle(0.5), 0.5 + PIGRE / 2, 1e-15);
    EXPECT_EQ(obj.GetTranslationX(), 10);
    double a, k, tx, ty;
    T_POINT2D piv;
    obj.GetParams(a, piv, k, tx, ty);
    EXPECT_EQ(piv.Y, 200);
    EXPECT_EQ(ty, 20);

    // Scale 0: forward to the pivot plus translation, inverse unchanged.
    obj.SetParams({100, 200}, 0.3, 0.0, 10, 20);
    obj.TransformPoint({7, 8}, p);
    EXPECT_DOUBLE_EQ(p.X, 110);
    EXPECT_DOUBLE_EQ(p.Y, 220);
    obj.InverseTransformPoint({7, 8}, back);
    EXPECT_EQ(back.X, 7);
    EXPECT_EQ(obj.TransformLength(3), 3);
    // An undefined parameter or point leaves points alone.
    obj.SetParams({100, UNDEFINED_REAL}, 0.3, 1.0, 10, 20);
    obj.TransformPoint({7, 8}, p);
    EXPECT_EQ(p.X, 7);
    obj.SetParams({100, 200}, 0.3, 1.0, 10, 20);
    obj.TransformPoint({7, 2e45}, p);
    EXPECT_EQ(p.Y, 2e45);
}

// The kind-0 record of a parametric object transforms as the object does.
TEST(ParamObj, KindZeroRecordTransformsAlike)
{
    CParamRotoTraslaObj obj;
    obj.SetParams({512000.25, 4601000.75}, -0.7321, 1.00042, -35.5, 12.25);
    CStandardRotoTraslaObj solved;
    const GfxRotoTransStreamableCoeffs r = obj.MakeSolverParams();
    EXPECT_EQ(r.size, 308u);
    EXPECT_EQ(r.kind, 0u);
    ASSERT_TRUE(solved.SetSolverParams(&r));
    EXPECT_TRUE(solved.IsComputed());
    for (const T_POINT2D q : {T_POINT2D{512100, 4601200}, T_POINT2D{0, 0}, T_POINT2D{-3e5, 7e6}}) {
        T_POINT2D a{}, b{};
        obj.TransformPoint(q, a);
        solved.TransformPoint(q, b);
        EXPECT_NEAR(a.X, b.X, 1e-9);
        EXPECT_NEAR(a.Y, b.Y, 1e-9);
        obj.InverseTransformPoint(q, a);
        solved.InverseTransformPoint(q, b);
        EXPECT_NEAR(a.X, b.X, 1e-9);
        EXPECT_NEAR(a.Y, b.Y, 1e-9);
    }
    // Measured between two images far from the pivot: rounding of coordinates near 5e6.
    EXPECT_NEAR(solved.TransformLength(10), obj.TransformLength(10), 1e-8);
    EXPECT_NEAR(solved.TransformAngle(0.25), obj.TransformAngle(0.25), 1e-12);

    // Undefined values count as 0, an undefined scale as 1.
    CParamRotoTraslaObj partial;
    partial.SetParams({UNDEFINED_REAL, 5}, 0.0, UNDEFINED_REAL, 2e39, 1);
    const GfxRotoTransStreamableCoeffs z = partial.MakeSolverParams();
    EXPECT_EQ(z.Real(52), 0);
    EXPECT_EQ(z.Real(60), 5);
    EXPECT_EQ(z.Real(68), 0);
    EXPECT_EQ(z.Real(76), 1);
    EXPECT_EQ(z.Real(84), 0);
    EXPECT_EQ(z.Real(92), 6);
}

// The two by-parameters paths: a kind-20 record with equal scales and the clockwise angle
// positive, and a parametric object with the same angle negated, give the same points.
TEST(ParamObj, KindTwentyWithEqualScalesMatchesTheParametricObject)
{
    const double typed = 0.4; // clockwise
    const T_POINT2D origin{1000, 2000};
    const double scale = 1.25, tx = 30, ty = -40;
    GfxRotoTransStreamableCoeffs r;
    r.kind = 20;
    r.SetReal(52, origin.X);
    r.SetReal(60, origin.Y);
    r.SetReal(68, scale);
    r.SetReal(76, scale);
    r.SetReal(84, std::cos(+typed));
    r.SetReal(92, std::sin(+typed));
    r.SetReal(100, origin.X + tx);
    r.SetReal(108, origin.Y + ty);
    CStandardRotoTraslaObj byRecord;
    ASSERT_TRUE(byRecord.SetSolverParams(&r));
    CParamRotoTraslaObj byParams;
    byParams.SetParams(origin, -typed, scale, tx, ty);
    for (const T_POINT2D q : {T_POINT2D{1100, 2000}, T_POINT2D{900, 2300}}) {
        T_POINT2D a{}, b{};
        byRecord.TransformPoint(q, a);
        byParams.TransformPoint(q, b);
        EXPECT_NEAR(a.X, b.X, 1e-9);
        EXPECT_NEAR(a.Y, b.Y, 1e-9);
    }
    // Clockwise: a point east of the origin turns south.
    T_POINT2D east{};
    byRecord.TransformPoint({origin.X + 100, origin.Y}, east);
    EXPECT_LT(east.Y, origin.Y + ty);
    EXPECT_NEAR(byRecord.TransformAngle(0), -typed, 1e-12);
}

} // namespace
