// The 2D least-squares solver: recovery of known transformations, least-squares optimality
// against independent computations, weights, degenerate input and the parameter record; control
// sets that strain it (long and thin sets at survey coordinates against fits computed here, nearly
// collinear sets, weights at the ends of the doubles' range, iterations that do not settle).

#include "platform/geometry/RotoTransSolver.h"

#include "platform/geometry/DampedLeastSquares.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

using Rec = GfxRotoTransStreamableCoeffs;
using Map = std::function<T_POINT2D(double, double)>;

// One control couple: a source point, its destination and a weight. It is a plain aggregate filled
// by braces, so the order of the fields matters.
struct SCouple {
    double sx, sy, dx, dy, w;
};

// Creates a solver through its class identifier. The check is EXPECT and not ASSERT because ASSERT
// returns from the function without a value, which a function returning a reference cannot do.
TSmartRef<IGfxRotoTrans> Solver()
{
    TSmartRef<IGfxRotoTrans> s;
    EXPECT_EQ(brvCoreKAllocIntf("{5C973B82-00A3-46D2-8772-8878017F789E}", s.PutVoid(), nullptr), S_OK);
    return s;
}

// Clears the solver, loads all couples and returns the code of the solve. Clearing first lets one
// solver serve many sets, and the kind is set after it so that clearing cannot undo the choice.
HRESULT Solve(IGfxRotoTrans* s, uint32_t kind, const std::vector<SCouple>& cs)
{
    s->Clear();
    s->SetKind(kind);
    for (const auto& c : cs) {
        GfxRotoTransCouple r;
        r.srcX = c.sx;
        r.srcY = c.sy;
        r.dstX = c.dx;
        r.dstY = c.dy;
        r.weight = c.w;
        EXPECT_EQ(s->AddCouple(&r), S_OK);
    }
    return s->Solve();
}

// Expects success, so it is for solved or loaded solvers only. The refusal test calls Transform
// itself, where an error is the wanted result.
T_POINT2D Apply(IGfxRotoTrans* s, double x, double y)
{
    T_POINT2D in{x, y}, out{};
    EXPECT_EQ(s->Transform(&in, &out), S_OK);
    return out;
}

// Source points of a site a few hundred metres wide, away from the origin.
std::vector<T_POINT2D> SitePoints()
{
    // Eight couples give sixteen equations, which leaves some to spare even for kind 18 with its
    // eight unknowns.
    return {{5012.3, 3004.1}, {5410.7, 3050.2}, {5388.2, 3421.9}, {4990.5, 3390.4},
            {5200.0, 3200.0}, {5105.5, 3333.3}, {5300.1, 3100.9}, {5250.0, 3400.0}};
}

// Sends the source points through f, so the destinations fit f exactly up to rounding and all
// couples get the same weight.
std::vector<SCouple> CouplesOf(const Map& f, const std::vector<T_POINT2D>& src, double w = 1.0)
{
    std::vector<SCouple> cs;
    for (const auto& p : src) {
        const T_POINT2D d = f(p.X, p.Y);
        cs.push_back({p.X, p.Y, d.X, d.Y, w});
    }
    return cs;
}

// Turns counter-clockwise by a, scales by k, then shifts. With a = pi/2, k = 2 and no shift, {1,
// 0} goes to {0, 2}.
Map Similar(double a, double k, double tx, double ty)
{
    return [=](double x, double y) {
        return T_POINT2D{k * (std::cos(a) * x - std::sin(a) * y) + tx, k * (std::sin(a) * x + std::cos(a) * y) + ty};
    };
}
// The scales act along the source axes before the turn, so the images of the two axes stay at
// right angles, which a general affine map does not promise.
Map TwoScales(double a, double kx, double ky, double tx, double ty)
{
    return [=](double x, double y) {
        return T_POINT2D{std::cos(a) * kx * x - std::sin(a) * ky * y + tx,
                         std::sin(a) * kx * x + std::cos(a) * ky * y + ty};
    };
}
Map Affine(double a, double b, double c, double d, double e, double f)
{
    return [=](double x, double y) { return T_POINT2D{a * x + b * y + c, d * x + e * y + f}; };
}
// The array parameter is really a pointer, and the lambda copies only that pointer. The eight
// numbers must therefore outlive the returned map.
Map Homography(const double h[8])
{
    return [=](double x, double y) {
        // The ninth coefficient is fixed at 1, which removes the free common factor of a
        // projective map. Points where s is 0 have no image.
        const double s = h[6] * x + h[7] * y + 1;
        return T_POINT2D{(h[0] * x + h[1] * y + h[2]) / s, (h[3] * x + h[4] * y + h[5]) / s};
    };
}

// The last two numbers bend the map only mildly over the site: at {5000, 3000} the divisor is 1 +
// 0.01 - 0.0045 = 1.0055, well away from 0.
const double kHomography[8] = {0.98, 0.12, 1200.0, -0.09, 1.03, -800.0, 2.0e-6, -1.5e-6};

// One kind of transformation with a map it can reproduce exactly. A NaN rotation means that the
// rotation is not compared.
struct SRecoveryCase {
    uint32_t kind;
    Map f;
    double rotation; // counter-clockwise rotation the solver reports
};

// The parameter is an index into RecoveryCases, so a row added there is not run until the range of
// the instantiation grows with it.
class RotoTransRecovery : public testing::TestWithParam<int> {};

// For the affine row the expected rotation is the direction in which the source X axis ends up,
// atan2(d, a) with a = 1.01 and d = -0.15.
std::vector<SRecoveryCase> RecoveryCases()
{
    return {
        {14, Similar(0.7, 1.0, 150000.0, 420000.0), 0.7},
        {11, Similar(-2.5, 1.0, -3000.0, 12.5), -2.5},
        {15, Similar(0.3, 1.0004, 1000.0, 2000.0), 0.3},
        {8, Similar(3.0, 0.9996, 5.0, -7.0), 3.0},
        {16, TwoScales(0.4, 1.002, 0.997, 100.0, 200.0), 0.4},
        {20, TwoScales(-1.1, 0.5, 0.52, 1e5, 2e5), -1.1},
        {13, TwoScales(2.0, 1.1, 0.9, -50.0, 75.0), 2.0},
        {17, Affine(1.01, 0.2, 300.0, -0.15, 0.97, -40.0), std::atan2(-0.15, 1.01)},
        {18, Homography(kHomography), std::nan("")},
    };
}

TEST_P(RotoTransRecovery, ExactCouplesGiveTheTransformBack)
{
    const SRecoveryCase c = RecoveryCases()[GetParam()];
    SCOPED_TRACE(c.kind);
    auto s = Solver();
    ASSERT_EQ(Solve(s.Get(), c.kind, CouplesOf(c.f, SitePoints())), S_OK);
    EXPECT_EQ(s->IsSolved(), S_OK);
    EXPECT_EQ(s->GetKind(), c.kind);
    // Points inside and outside the couples' area, forward and back.
    for (const T_POINT2D p : {T_POINT2D{5012.3, 3004.1}, T_POINT2D{5150.0, 3250.0}, T_POINT2D{4800.0, 3600.0}}) {
        const T_POINT2D want = c.f(p.X, p.Y);
        const T_POINT2D got = Apply(s.Get(), p.X, p.Y);
        EXPECT_NEAR(got.X, want.X, 1e-9);
        EXPECT_NEAR(got.Y, want.Y, 1e-9);
        T_POINT2D back{};
        // The inverse is fed the exact image and not the solver's own forward result, so errors in
        // the two directions cannot cancel.
        ASSERT_EQ(s->InverseTransform(&want, &back), S_OK);
        EXPECT_NEAR(back.X, p.X, 1e-9);
        EXPECT_NEAR(back.Y, p.Y, 1e-9);
    }
    if (!std::isnan(c.rotation)) {
        EXPECT_NEAR(s->GetRotation(), c.rotation, 1e-12);
    }
    // The start values are negative, which a root mean square cannot be. The fit is exact, so what
    // remains is only rounding.
    double e = -1, n = -1;
    ASSERT_EQ(s->GetResidualErrors(&e, &n), S_OK);
    EXPECT_LT(e, 1e-9);
    EXPECT_LT(n, 1e-9);

    // The record loaded into another solver transforms alike.
    Rec r;
    ASSERT_EQ(s->GetParameters(&r), S_OK);
    EXPECT_EQ(r.size, 308u);
    EXPECT_EQ(r.kind, c.kind);
    auto s2 = Solver();
    ASSERT_EQ(s2->SetParameters(&r), S_OK);
    EXPECT_EQ(s2->GetKind(), c.kind);
    const T_POINT2D a = Apply(s.Get(), 4800.0, 3600.0), b = Apply(s2.Get(), 4800.0, 3600.0);
    // Exact equality is meant: the record has to carry each parameter at full precision, so that
    // both solvers do the same arithmetic.
    EXPECT_EQ(a.X, b.X);
    EXPECT_EQ(a.Y, b.Y);
}

// Range leaves out its end, so the indices run from 0 to 8, one for each of the nine rows.
INSTANTIATE_TEST_SUITE_P(Kinds, RotoTransRecovery, testing::Range(0, 9));

// What each kind's record means, read independently of the solver: the recovered record holds
// the parameters of the generating transformation at the documented offsets.
TEST(RotoTransRecord, FieldsHoldTheParametersOfEachKind)
{
    auto s = Solver();
    Rec r;
    ASSERT_EQ(Solve(s.Get(), 8, CouplesOf(Similar(0.3, 2.0, 10, 20), SitePoints())), S_OK);
    ASSERT_EQ(s->GetParameters(&r), S_OK);
    // Offsets 68 and 76 hold k sin a and k cos a, so their ratio gives the angle and their length
    // the scale. For a = 0.3 and k = 2 they are about 0.591 and 1.911.
    EXPECT_NEAR(std::atan2(r.Real(68), r.Real(76)), 0.3, 1e-12);
    EXPECT_NEAR(std::hypot(r.Real(68), r.Real(76)), 2.0, 1e-12);
    // The destination centroid is the image of the source centroid.
    const T_POINT2D img = Similar(0.3, 2.0, 10, 20)(r.Real(52), r.Real(60));
    // A similarity carries the weighted mean of points to the weighted mean of their images, so
    // offsets 100 and 108 must be the image of offsets 52 and 60.
    EXPECT_NEAR(r.Real(100), img.X, 1e-9);
    EXPECT_NEAR(r.Real(108), img.Y, 1e-9);

    // Kind 20: clockwise angle, scales along the source axes.
    ASSERT_EQ(Solve(s.Get(), 20, CouplesOf(TwoScales(-0.25, 1.5, 0.5, 0, 0), SitePoints())), S_OK);
    ASSERT_EQ(s->GetParameters(&r), S_OK);
    // The map turns by -0.25 counter-clockwise, which is 0.25 clockwise. Offset 92 holds the sine
    // and offset 84 the cosine.
    EXPECT_NEAR(std::atan2(r.Real(92), r.Real(84)), 0.25, 1e-12);
    EXPECT_NEAR(r.Real(68), 1.5, 1e-12);
    EXPECT_NEAR(r.Real(76), 0.5, 1e-12);

    // Classic kinds: the pivot fields hold the translation of the origin.
    ASSERT_EQ(Solve(s.Get(), 16, CouplesOf(TwoScales(0.5, 2.0, 3.0, 700, -900), SitePoints())), S_OK);
    ASSERT_EQ(s->GetParameters(&r), S_OK);
    EXPECT_EQ(r.Word(52) & 7u, 3u);
    // In this record the angle is stored directly and counter-clockwise, unlike the sine and
    // cosine of a clockwise angle in kind 20.
    EXPECT_NEAR(r.Real(56), 0.5, 1e-12);
    EXPECT_NEAR(r.Real(64), 700, 1e-8);
    EXPECT_NEAR(r.Real(72), -900, 1e-8);
    EXPECT_NEAR(r.Real(80), 2.0, 1e-12);
    // The second scale is stored as a ratio to the first: 3.0 / 2.0 = 1.5.
    EXPECT_NEAR(r.Real(88), 1.5, 1e-12);

    ASSERT_EQ(Solve(s.Get(), 17, CouplesOf(Affine(1, 2, 3, 4, 5, 6), SitePoints())), S_OK);
    ASSERT_EQ(s->GetParameters(&r), S_OK);
    // The six coefficients lie row by row, eight bytes apart from offset 52, in the same order as
    // the arguments of Affine.
    const double want[6] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(r.Real(52 + 8 * i), want[i], 1e-8) << i;

    ASSERT_EQ(Solve(s.Get(), 18, CouplesOf(Homography(kHomography), SitePoints())), S_OK);
    ASSERT_EQ(s->GetParameters(&r), S_OK);
    // The tolerance grows with coefficients above 1 and stays at 1e-9 below that: 1.2e-6 for the
    // 1200, and 1e-9 for the last two, which are only millionths themselves.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(r.Real(52 + 8 * i), kHomography[i], 1e-9 * std::max(1.0, std::fabs(kHomography[i]))) << i;
}

// A kind-0 record built byte by byte transforms by the documented formula.
TEST(RotoTransRecord, KindZeroFollowsItsFormula)
{
    Rec r;
    // Kind 0 can be loaded from a record although Solve refuses it as an unknown kind.
    r.kind = 0;
    const double piv[2] = {100, 200}, a = 0.6, k = 1.7, t[2] = {30, -40};
    r.SetReal(52, piv[0]);
    r.SetReal(60, piv[1]);
    r.SetReal(68, k * std::sin(a));
    r.SetReal(76, k * std::cos(a));
    // The destination pivot is stored as a position and not as a shift, here {130, 160}.
    r.SetReal(84, piv[0] + t[0]);
    r.SetReal(92, piv[1] + t[1]);
    auto s = Solver();
    ASSERT_EQ(s->SetParameters(&r), S_OK);
    const double x = 123.4, y = -56.7;
    const T_POINT2D p = Apply(s.Get(), x, y);
    // The expected values are built from the record's own numbers, so this checks the formula and
    // the offsets and not how the parameters were made.
    EXPECT_NEAR(p.X, r.Real(84) + r.Real(76) * (x - r.Real(52)) - r.Real(68) * (y - r.Real(60)), 1e-12);
    EXPECT_NEAR(p.Y, r.Real(92) + r.Real(68) * (x - r.Real(52)) + r.Real(76) * (y - r.Real(60)), 1e-12);
    EXPECT_NEAR(s->GetRotation(), a, 1e-15);
    // A singular record (scale 0) loads and transforms, but has no inverse.
    r.SetReal(68, 0);
    r.SetReal(76, 0);
    ASSERT_EQ(s->SetParameters(&r), S_OK);
    const T_POINT2D q = Apply(s.Get(), x, y);
    // With scale 0 each point falls on the destination pivot, 100 + 30 and 200 - 40, so the point
    // it came from cannot be recovered.
    EXPECT_DOUBLE_EQ(q.X, 130);
    EXPECT_DOUBLE_EQ(q.Y, 160);
    T_POINT2D back{};
    EXPECT_FALSE(SUCCEEDED(s->InverseTransform(&q, &back)));

    // Sizes other than 308 are refused and leave the record alone.
    r.size = 300;
    EXPECT_EQ(s->SetParameters(&r), E_INVALIDARG);
    // The caller has to set the size for reading as well. A refused read leaves the buffer as it
    // was, so offset 52 still holds 100.
    EXPECT_EQ(s->GetParameters(&r), E_INVALIDARG);
    EXPECT_EQ(r.Real(52), 100);
}

// ---- least squares with noise: the solver's residuals against independent fits ----

std::vector<SCouple> Noisy(const Map& f, unsigned seed, double sigma)
{
    // The fixed seed makes a failure repeatable, and callers pass different seeds to get different
    // sets.
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    std::uniform_real_distribution<double> weight(0.5, 4.0);
    std::vector<SCouple> cs = CouplesOf(f, SitePoints());
    for (auto& c : cs) {
        // Noise goes on the destinations only, since the fits minimise the distances there and
        // take the source points as exact.
        c.dx += noise(gen);
        c.dy += noise(gen);
        // The weights differ by up to a factor of 8, so a fit that ignores them gives visibly
        // different residuals from one that uses them.
        c.w = weight(gen);
    }
    return cs;
}

// Weighted linear least squares: rows of (design, observation) per couple coordinate.
Eigen::VectorXd LinearLS(const std::vector<Eigen::VectorXd>& rows, const std::vector<double>& obs,
                         const std::vector<double>& w)
{
    // The first row gives the number of unknowns, so at least one row is needed, and all rows must
    // have the same length.
    const int u = static_cast<int>(rows[0].size());
    Eigen::MatrixXd N = Eigen::MatrixXd::Zero(u, u);
    Eigen::VectorXd b = Eigen::VectorXd::Zero(u);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Builds the normal equations N v = b one observation at a time, so w counts each squared
        // residual once, as in the weighted sum being minimised.
        N += w[i] * rows[i] * rows[i].transpose();
        b += w[i] * obs[i] * rows[i];
    }
    return N.ldlt().solve(b);
}

// Residuals are transformed minus given, in the order of the couples. ExpectResiduals pairs them
// by index.
std::vector<T_POINT2D> SolverResiduals(IGfxRotoTrans* s, const std::vector<SCouple>& cs)
{
    std::vector<T_POINT2D> r;
    for (const auto& c : cs) {
        const T_POINT2D p = Apply(s, c.sx, c.sy);
        r.push_back({p.X - c.dx, p.Y - c.dy});
    }
    return r;
}

// Compares the solver's residuals point by point with those of an independent fit, then recomputes
// the reported errors. With noisy data, equal residuals show that both found the same minimum.
void ExpectResiduals(IGfxRotoTrans* s, const std::vector<SCouple>& cs, const Map& fit, bool weighted)
{
    const auto got = SolverResiduals(s, cs);
    double sw = 0, se = 0, sn = 0;
    for (size_t i = 0; i < cs.size(); ++i) {
        const T_POINT2D p = fit(cs[i].sx, cs[i].sy);
        EXPECT_NEAR(got[i].X, p.X - cs[i].dx, 1e-7) << i;
        EXPECT_NEAR(got[i].Y, p.Y - cs[i].dy, 1e-7) << i;
        const double w = weighted ? cs[i].w : 1.0;
        sw += w;
        se += w * got[i].X * got[i].X;
        sn += w * got[i].Y * got[i].Y;
    }
    double e, n;
    ASSERT_EQ(s->GetResidualErrors(&e, &n), S_OK);
    // The reported error is the root of the weighted mean square per axis: the divisor is the sum
    // of weights, with nothing taken off for the unknowns. The tolerance is tighter than above
    // because both sides come from the solver's own transformation.
    EXPECT_NEAR(e, std::sqrt(se / sw), 1e-12);
    EXPECT_NEAR(n, std::sqrt(sn / sw), 1e-12);
    EXPECT_GT(e, 1e-4); // the noise shows
}

// A similarity is linear in k cos a, k sin a and the two shifts, so its best fit follows from a
// linear system without iteration. The affine map is linear in its six coefficients as well.
TEST(RotoTransLeastSquares, LinearKindsMatchTheNormalEquations)
{
    const auto cs = Noisy(Similar(0.8, 1.001, 2000, -1000), 7, 0.02);
    for (uint32_t kind : {15u, 8u}) {
        const bool weighted = kind == 8;
        std::vector<Eigen::VectorXd> rows;
        std::vector<double> obs, w;
        for (const auto& c : cs) {
            Eigen::VectorXd r1(4), r2(4);
            // Each couple gives two rows, X = v0 x - v1 y + v2 and Y = v1 x + v0 y + v3, and both
            // rows share the couple's weight.
            r1 << c.sx, -c.sy, 1, 0;
            r2 << c.sy, c.sx, 0, 1;
            rows.insert(rows.end(), {r1, r2});
            obs.insert(obs.end(), {c.dx, c.dy});
            w.insert(w.end(), 2, weighted ? c.w : 1.0);
        }
        const Eigen::VectorXd v = LinearLS(rows, obs, w);
        const Map fit = [v](double x, double y) {
            return T_POINT2D{v(0) * x - v(1) * y + v(2), v(1) * x + v(0) * y + v(3)};
        };
        auto s = Solver();
        ASSERT_EQ(Solve(s.Get(), kind, cs), S_OK);
        SCOPED_TRACE(kind);
        ExpectResiduals(s.Get(), cs, fit, weighted);
    }

    const auto ca = Noisy(Affine(1.01, 0.2, 300.0, -0.15, 0.97, -40.0), 11, 0.05);
    std::vector<Eigen::VectorXd> rows;
    std::vector<double> obs, w;
    for (const auto& c : ca) {
        Eigen::VectorXd r1(6), r2(6);
        // The X and Y rows share no unknowns, so the system falls into two separate fits of three
        // coefficients.
        r1 << c.sx, c.sy, 1, 0, 0, 0;
        r2 << 0, 0, 0, c.sx, c.sy, 1;
        rows.insert(rows.end(), {r1, r2});
        obs.insert(obs.end(), {c.dx, c.dy});
        w.insert(w.end(), 2, c.w);
    }
    const Eigen::VectorXd v = LinearLS(rows, obs, w);
    auto s = Solver();
    ASSERT_EQ(Solve(s.Get(), 17, ca), S_OK);
    ExpectResiduals(s.Get(), ca, Affine(v(0), v(1), v(2), v(3), v(4), v(5)), true);
}

// Couples about their (weighted) centroids S and D.
struct SCentred {
    Eigen::Vector2d S, D;
    // p holds source offsets from S and q destination offsets from D. Both run parallel to the
    // couples and to w.
    std::vector<Eigen::Vector2d> p, q;
    std::vector<double> w;
};

// Works in two passes, because both centroids must be final before the offsets are taken. The
// total weight must not be 0, since the sums are divided by it.
SCentred Centred(const std::vector<SCouple>& cs, bool weighted)
{
    double W = 0;
    Eigen::Vector2d S = Eigen::Vector2d::Zero(), D = Eigen::Vector2d::Zero();
    for (const auto& c : cs) {
        const double w = weighted ? c.w : 1.0;
        W += w;
        S += w * Eigen::Vector2d(c.sx, c.sy);
        D += w * Eigen::Vector2d(c.dx, c.dy);
    }
    S /= W;
    D /= W;
    SCentred out;
    out.S = S;
    out.D = D;
    for (const auto& c : cs) {
        out.p.push_back(Eigen::Vector2d(c.sx, c.sy) - S);
        out.q.push_back(Eigen::Vector2d(c.dx, c.dy) - D);
        out.w.push_back(weighted ? c.w : 1.0);
    }
    return out;
}

TEST(RotoTransLeastSquares, RigidKindsMatchAnSvdFit)
{
    const auto cs = Noisy(Similar(-1.3, 1.0, 50, 60), 3, 0.03);
    for (uint32_t kind : {14u, 11u}) {
        const bool weighted = kind == 11;
        // Kabsch: rotation from the SVD of the weighted cross-covariance.
        const SCentred k = Centred(cs, weighted);
        const Eigen::Vector2d S = k.S, D = k.D;
        Eigen::Matrix2d C = Eigen::Matrix2d::Zero();
        for (size_t i = 0; i < k.p.size(); ++i)
            C += k.w[i] * k.q[i] * k.p[i].transpose();
        Eigen::JacobiSVD<Eigen::Matrix2d> svd(C, Eigen::ComputeFullU | Eigen::ComputeFullV);
        Eigen::Matrix2d R = svd.matrixU() * svd.matrixV().transpose();
        // U times V transposed can also come out as a reflection. No sign correction is made here,
        // so this check makes sure that the set gives a proper rotation.
        ASSERT_GT(R.determinant(), 0);
        const Map fit = [=](double x, double y) {
            // For a rigid fit the best shift takes the source centroid to the destination
            // centroid, so only the rotation has to come from the decomposition.
            const Eigen::Vector2d p = D + R * (Eigen::Vector2d(x, y) - S);
            return T_POINT2D{p.x(), p.y()};
        };
        auto s = Solver();
        ASSERT_EQ(Solve(s.Get(), kind, cs), S_OK);
        SCOPED_TRACE(kind);
        ExpectResiduals(s.Get(), cs, fit, weighted);
    }
}

// The iterative kinds: no small change of the parameters lowers the weighted sum of squares.
double WeightedCost(const std::vector<SCouple>& cs, const Map& f, bool weighted)
{
    double c = 0;
    for (const auto& k : cs) {
        const T_POINT2D p = f(k.sx, k.sy);
        // Squared distance at the destination times the weight: the quantity that the iterative
        // solver is expected to have made smallest.
        c += (weighted ? k.w : 1.0) * ((p.X - k.dx) * (p.X - k.dx) + (p.Y - k.dy) * (p.Y - k.dy));
    }
    return c;
}

// First shows that the model built from the record gives the solver's residuals, which proves that
// the offsets are read correctly. Then it moves one parameter at a time both ways and expects no
// lower cost. This finds a local minimum only.
void ExpectMinimum(const std::vector<SCouple>& cs, const std::vector<double>& params,
                   const std::function<Map(const std::vector<double>&)>& model, bool weighted, IGfxRotoTrans* s)
{
    const Map fit = model(params);
    ExpectResiduals(s, cs, fit, weighted);
    const double c0 = WeightedCost(cs, fit, weighted);
    for (size_t i = 0; i < params.size(); ++i) {
        for (double sign : {-1.0, 1.0}) {
            std::vector<double> p = params;
            // The step is a millionth of the parameter, or 1e-6 for parameters below 1 in size, so
            // large shifts and small projective terms both get a usable nudge.
            p[i] += sign * 1e-6 * std::max(1.0, std::fabs(p[i]));
            // The small slack absorbs rounding, because the cost is nearly flat around a minimum.
            EXPECT_GE(WeightedCost(cs, model(p), weighted), c0 * (1 - 1e-12)) << "parameter " << i;
        }
    }
}

TEST(RotoTransLeastSquares, IterativeKindsReachTheMinimum)
{
    {
        const auto cs = Noisy(TwoScales(0.4, 1.002, 0.997, 100.0, 200.0), 5, 0.05);
        auto s = Solver();
        ASSERT_EQ(Solve(s.Get(), 16, cs), S_OK);
        Rec r;
        ASSERT_EQ(s->GetParameters(&r), S_OK);
        // X' = P + R(a) diag(k, k r) (x - P) + T
        auto model = [](const std::vector<double>& v) {
            return Map([v](double x, double y) {
                // The second scale is v[3] * v[4], since this record holds a ratio and not a
                // second scale.
                const double c = std::cos(v[0]), si = std::sin(v[0]), kx = v[3], ky = v[3] * v[4];
                const double u = x - v[1], w = y - v[2];
                return T_POINT2D{v[1] + c * kx * u - si * ky * w + v[5], v[2] + si * kx * u + c * ky * w + v[6]};
            });
        };
        SCOPED_TRACE(16);
        // At the source origin the model gives P - M P + T, where M is the turn with its scales.
        // With the pivot holding the image of the origin, as the record test expects, T has to
        // equal M P.
        ExpectMinimum(cs, {r.Real(56), r.Real(64), r.Real(72), r.Real(80), r.Real(88), r.Real(112), r.Real(120)}, model,
                      false, s.Get());
    }
    for (uint32_t kind : {20u, 13u}) {
        const auto cs = Noisy(TwoScales(-0.9, 1.3, 0.8, 1e4, -2e4), 9, 0.05);
        auto s = Solver();
        ASSERT_EQ(Solve(s.Get(), kind, cs), S_OK);
        Rec r;
        ASSERT_EQ(s->GetParameters(&r), S_OK);
        // Clockwise angle p: X' = D + [[cos p, sin p], [-sin p, cos p]] diag(k, m) (x - S)
        auto model = [](const std::vector<double>& v) {
            return Map([v](double x, double y) {
                const double c = std::cos(v[0]), si = std::sin(v[0]);
                const double u = v[3] * (x - v[1]), w = v[4] * (y - v[2]);
                return T_POINT2D{v[5] + c * u + si * w, v[6] - si * u + c * w};
            });
        };
        SCOPED_TRACE(kind);
        // The data turn by -0.9 counter-clockwise, so the clockwise angle is +0.9 and a wrong sign
        // would show here. Noise of 5 cm on a site some 400 m wide moves the angle by the order of
        // 1e-4.
        EXPECT_NEAR(std::atan2(r.Real(92), r.Real(84)), 0.9, 1e-3);
        ExpectMinimum(cs,
                      {std::atan2(r.Real(92), r.Real(84)), r.Real(52), r.Real(60), r.Real(68), r.Real(76), r.Real(100),
                       r.Real(108)},
                      model, true, s.Get());
    }
    {
        const auto cs = Noisy(Homography(kHomography), 13, 0.05);
        auto s = Solver();
        ASSERT_EQ(Solve(s.Get(), 18, cs), S_OK);
        Rec r;
        ASSERT_EQ(s->GetParameters(&r), S_OK);
        std::vector<double> v;
        for (int i = 0; i < 8; ++i)
            v.push_back(r.Real(52 + 8 * i));
        // Homography keeps only the pointer. That works here because each parameter vector lives
        // longer than the map made from it in ExpectMinimum.
        auto model = [](const std::vector<double>& p) { return Homography(p.data()); };
        SCOPED_TRACE(18);
        ExpectMinimum(cs, v, model, true, s.Get());
    }
}

// ---- weights ----

TEST(RotoTransWeights, WeightsActAsTheyShould)
{
    const Map f = Similar(0.5, 1.0, 100, 100);
    std::vector<SCouple> good = CouplesOf(f, SitePoints());
    std::vector<SCouple> bad = good;
    bad.push_back({5500, 3500, 0, 0, 1.0}); // far off the others
    bad[2].dx += 0.1;                       // a little noise, so fits differ
    good[2].dx += 0.1;

    auto ref = Solver();
    ASSERT_EQ(Solve(ref.Get(), 8, good), S_OK);
    // Reference point for the checks below: where the fit without the outlier sends {5000, 3000}.
    const T_POINT2D want = Apply(ref.Get(), 5000, 3000);
    auto s = Solver();

    // The outlier drags a weighted fit ...
    ASSERT_EQ(Solve(s.Get(), 8, bad), S_OK);
    EXPECT_GT(std::fabs(Apply(s.Get(), 5000, 3000).X - want.X), 1.0);
    // ... unless its weight is 0 (used: it gets residuals) or negative (not used).
    for (double w : {0.0, -1.0, std::nan("")}) {
        // A NaN weight has to leave the fit alone just as 0 and -1 do. Let into the sums, it would
        // turn all of them into NaN.
        bad.back().w = w;
        ASSERT_EQ(Solve(s.Get(), 8, bad), S_OK) << w;
        const T_POINT2D p = Apply(s.Get(), 5000, 3000);
        EXPECT_NEAR(p.X, want.X, 1e-9) << w;
        EXPECT_NEAR(p.Y, want.Y, 1e-9) << w;
    }
    // A classic kind ignores the weights: a weight-0 couple counts fully.
    bad.back().w = 0.0;
    ASSERT_EQ(Solve(s.Get(), 15, bad), S_OK);
    EXPECT_GT(std::fabs(Apply(s.Get(), 5000, 3000).X - want.X), 1.0);
    // A couple of weight 2 is a couple given twice; scaling every weight changes nothing.
    std::vector<SCouple> twice = good, doubled = good, scaled = good;
    // Couple 2 carries the 0.1 error, so counting it twice pulls the fit towards it. Agreement
    // between the three sets then shows that the weight was really used.
    twice.push_back(good[2]);
    doubled[2].w = 2.0;
    for (auto& c : scaled)
        c.w *= 7.5;
    // Couple 2 ends at 15 and the others at 7.5, the same ratio as 2 to 1 in the set called
    // doubled.
    scaled[2].w *= 2.0;
    for (uint32_t kind : {8u, 11u, 20u, 17u, 18u}) {
        auto a = Solver(), b = Solver(), c = Solver();
        ASSERT_EQ(Solve(a.Get(), kind, twice), S_OK);
        ASSERT_EQ(Solve(b.Get(), kind, doubled), S_OK);
        ASSERT_EQ(Solve(c.Get(), kind, scaled), S_OK);
        const T_POINT2D pa = Apply(a.Get(), 4900, 3700), pb = Apply(b.Get(), 4900, 3700),
                        pc = Apply(c.Get(), 4900, 3700);
        // Not compared exactly, because the same total reached through different sums rounds
        // differently.
        EXPECT_NEAR(pa.X, pb.X, 1e-8) << kind;
        EXPECT_NEAR(pa.Y, pb.Y, 1e-8) << kind;
        EXPECT_NEAR(pc.X, pb.X, 1e-8) << kind;
        EXPECT_NEAR(pc.Y, pb.Y, 1e-8) << kind;
    }
}

// ---- refusals ----

TEST(RotoTransRefusal, DegenerateInputIsRefusedClearly)
{
    auto s = Solver();
    const Map f = Similar(0.2, 1.0, 0, 0);
    // Points on y = x say nothing about the scale across that line, so kinds with a second scale
    // or more freedom cannot be determined. A similarity still can, as the last two cases show.
    const std::vector<T_POINT2D> line = {{0, 0}, {10, 10}, {20, 20}, {35, 35}, {50, 50}};
    const std::vector<T_POINT2D> one = {{5, 5}, {5, 5}, {5, 5}, {5, 5}};
    // The table tells too few couples apart from enough couples in a bad position. One couple is
    // too few for kinds 14 and 8, two for 17 and 20, and three for 18, whose eight unknowns need
    // four points.
    struct {
        uint32_t kind;
        std::vector<T_POINT2D> src;
        HRESULT want;
    } cases[] = {
        {14, {{0, 0}}, GFXRT_E_TOOFEWCOUPLES},
        {8, {{0, 0}}, GFXRT_E_TOOFEWCOUPLES},
        {17, {{0, 0}, {1, 0}}, GFXRT_E_TOOFEWCOUPLES},
        {20, {{0, 0}, {1, 0}}, GFXRT_E_TOOFEWCOUPLES},
        {18, {{0, 0}, {1, 0}, {0, 1}}, GFXRT_E_TOOFEWCOUPLES},
        {14, one, GFXRT_E_DEGENERATE},
        {15, one, GFXRT_E_DEGENERATE},
        {16, line, GFXRT_E_DEGENERATE},
        {20, line, GFXRT_E_DEGENERATE},
        {13, line, GFXRT_E_DEGENERATE},
        {17, line, GFXRT_E_DEGENERATE},
        {18, line, GFXRT_E_DEGENERATE},
        {18, {{0, 0}, {10, 0}, {20, 0}, {5, 10}}, GFXRT_E_DEGENERATE}, // three on one line
        {0, SitePoints(), GFXRT_E_UNKNOWNKIND},
        {12, SitePoints(), GFXRT_E_UNKNOWNKIND},
        // Points on one line are enough for a similarity.
        {14, line, S_OK},
        {8, line, S_OK},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Solve(s.Get(), c.kind, CouplesOf(f, c.src)), c.want) << "kind " << c.kind << " with " << c.src.size();
        // S_FALSE is itself a success code, so SUCCEEDED would not tell solved from unsolved and
        // the exact value is compared.
        EXPECT_EQ(s->IsSolved(), c.want == S_OK ? S_OK : S_FALSE);
    }
    // Destinations all in one place: no transformation to speak of.
    std::vector<SCouple> same = CouplesOf(f, SitePoints());
    // Only a map of scale 0 sends all points to one place, and it leaves the rotation open. The
    // source points are good here, so the refusal must come from the destinations.
    for (auto& c : same)
        c.dx = 1, c.dy = 2;
    for (uint32_t kind : {14u, 8u, 17u, 20u})
        EXPECT_EQ(Solve(s.Get(), kind, same), GFXRT_E_DEGENERATE) << kind;
    // Weighted kinds need couples of positive weight; the classic ones count weight 0 fully.
    std::vector<SCouple> zero = CouplesOf(f, SitePoints(), 0.0);
    // Couples of weight 0 are accepted and get residuals, but they do not count towards the number
    // needed.
    EXPECT_EQ(Solve(s.Get(), 8, zero), GFXRT_E_TOOFEWCOUPLES);
    EXPECT_EQ(Solve(s.Get(), 15, zero), S_OK);
    // An unusable coordinate in a used couple is refused, in a couple not used it is ignored.
    std::vector<SCouple> bad = CouplesOf(f, SitePoints());
    bad[1].sx = -1e100;
    EXPECT_EQ(Solve(s.Get(), 15, bad), GFXRT_E_BADCOUPLE);
    bad[1].w = -1;
    // Kind 15 ignores the size of a weight, yet a negative one still takes its couple out, and the
    // seven that remain are enough.
    EXPECT_EQ(Solve(s.Get(), 15, bad), S_OK);

    // Nothing solved: the points pass unchanged and the record is not given.
    s->Clear();
    T_POINT2D in{1, 2}, out{};
    // The call reports an error and still writes the input point to the output, so a caller that
    // goes on gets the point unchanged.
    EXPECT_EQ(s->Transform(&in, &out), GFXRT_E_NOTSOLVED);
    EXPECT_EQ(out.X, 1);
    Rec r;
    EXPECT_EQ(s->GetParameters(&r), GFXRT_E_NOTSOLVED);
    GfxRotoTransCouple c;
    // The size field has to match what the solver expects before a couple is taken.
    c.size = 200;
    EXPECT_EQ(s->AddCouple(&c), E_INVALIDARG);
}

// ---- control sets that strain the solver ----

bool Weighted(uint32_t kind)
{
    // Kinds 14, 15 and 16 count each used couple fully, so a reference for them must drop the
    // weights as well or the two costs cannot be compared.
    return kind != 14 && kind != 15 && kind != 16;
}

// The solver's weighted sum of squared residuals over the couples.
double SolverCost(IGfxRotoTrans* s, const std::vector<SCouple>& cs, bool weighted)
{
    double cost = 0;
    for (const auto& c : cs) {
        const T_POINT2D in{c.sx, c.sy};
        T_POINT2D out{};
        EXPECT_EQ(s->Transform(&in, &out), S_OK);
        // The same sum as WeightedCost, but through the solver's own Transform, so it can be set
        // against a reference that works with other parameters.
        cost += (weighted ? c.w : 1.0) * ((out.X - c.dx) * (out.X - c.dx) + (out.Y - c.dy) * (out.Y - c.dy));
    }
    return cost;
}

// Affine least squares by the SVD of the weighted design [x, y, 1], centred: the smallest cost.
double AffineReferenceCost(const std::vector<SCouple>& cs)
{
    const SCentred c = Centred(cs, true);
    const Eigen::Index n = Eigen::Index(cs.size());
    Eigen::MatrixXd A(n, 3), B(n, 2);
    for (Eigen::Index i = 0; i < n; ++i) {
        // Each row is scaled by the root of its weight, so squaring the residual brings back the
        // full weight.
        const double sw = std::sqrt(c.w[size_t(i)]);
        A.row(i) << sw * c.p[size_t(i)].x(), sw * c.p[size_t(i)].y(), sw;
        B.row(i) << sw * c.q[size_t(i)].x(), sw * c.q[size_t(i)].y();
    }
    // Decomposes the design itself. Normal equations would square its condition: a spread of 0.1
    // mm against 1 km is a ratio of 1e7, which would become 1e14, close to the limit of doubles.
    const Eigen::MatrixXd X = A.jacobiSvd(Eigen::ComputeThinU | Eigen::ComputeThinV).solve(B);
    return (A * X - B).squaredNorm();
}

// Two scales along the source axes after a rotation: for a fixed angle the scales are a linear fit,
// so the cost is a function of the angle alone, scanned finely and then narrowed.
double TwoScaleReferenceCost(const std::vector<SCouple>& cs, bool weighted)
{
    const SCentred c = Centred(cs, weighted);
    auto cost = [&](double a) {
        const double co = std::cos(a), si = std::sin(a);
        double nx = 0, dx = 0, ny = 0, dy = 0;
        std::vector<Eigen::Vector2d> u;
        for (size_t i = 0; i < c.p.size(); ++i) {
            // Turns the destination offsets back by a, after which each axis is a separate fit of
            // one scale through the origin.
            u.push_back({co * c.q[i].x() + si * c.q[i].y(), -si * c.q[i].x() + co * c.q[i].y()});
            nx += c.w[i] * u[i].x() * c.p[i].x();
            dx += c.w[i] * c.p[i].x() * c.p[i].x();
            ny += c.w[i] * u[i].y() * c.p[i].y();
            dy += c.w[i] * c.p[i].y() * c.p[i].y();
        }
        // The best scale per axis is sum(w u p) / sum(w p p). The divisors are 0 only if all
        // points share one x or one y, which the line at 35 degrees in LongSet rules out.
        const double kx = nx / dx, ky = ny / dy;
        double s = 0;
        for (size_t i = 0; i < c.p.size(); ++i)
            s += c.w[i] * (std::pow(u[i].x() - kx * c.p[i].x(), 2) + std::pow(u[i].y() - ky * c.p[i].y(), 2));
        return s;
    };
    // Scans the full circle in steps of about 3.1e-5 rad, because the cost can have more than one
    // valley and the narrowing below works only inside one.
    const int steps = 200000;
    double best = cost(-M_PI), bestA = -M_PI;
    for (int i = 1; i < steps; ++i) {
        const double a = -M_PI + 2 * M_PI * i / steps;
        const double v = cost(a);
        if (v < best)
            best = v, bestA = a;
    }
    double lo = bestA - 2 * M_PI / steps, hi = bestA + 2 * M_PI / steps;
    // Each pass keeps two thirds of the bracket, so 200 passes shrink it far below the spacing of
    // doubles.
    for (int i = 0; i < 200; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (cost(m1) < cost(m2))
            hi = m2;
        else
            lo = m1;
    }
    // Keeps the scanned value in case the narrowing ends slightly higher through rounding.
    return std::min(best, cost((lo + hi) / 2));
}

// Points along a 1 km line at 35 degrees near E 500,000, N 5,000,000, spread across by thickness,
// carried by a mild affine map with 3 mm of noise.
std::vector<SCouple> LongSet(double thickness, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> along(0, 1000), across(-0.5, 0.5), weight(0.5, 4);
    std::normal_distribution<double> noise(0, 0.003);
    const double a = 35 * M_PI / 180, ux = std::cos(a), uy = std::sin(a);
    std::vector<SCouple> cs;
    for (int i = 0; i < 12; ++i) {
        // The first two points are pinned to the ends so that each set spans the full 1 km. The
        // offset across stays within half the thickness on either side.
        const double t = i == 0 ? 0 : i == 1 ? 1000 : along(gen), s = across(gen) * thickness;
        const double x = 500000 + t * ux - s * uy, y = 5000000 + t * uy + s * ux;
        const double u = x - 500000, v = y - 5000000;
        // The scales 1.0002 and 0.9997 come with cross terms that are no pure turn, so even
        // without noise the two-scale kinds cannot fit exactly. Braced elements are evaluated left
        // to right, so the generator serves the noise in X, the noise in Y and the weight in a
        // fixed order.
        cs.push_back({x, y, 20000 + 1.0002 * u + 0.0004 * v + noise(gen), 30000 - 0.0003 * u + 0.9997 * v + noise(gen),
                      weight(gen)});
    }
    return cs;
}

TEST(SolverConditioning, AffineFitOfALongThinSetIsTheLeastSquaresOne)
{
    // The thinnest set is 0.1 mm across 1 km, a ratio of 1e-7, which puts heavy strain on the
    // coefficients across the line.
    for (double thickness : {0.1e-3, 1.0, 10.0}) {
        SCOPED_TRACE(thickness);
        for (unsigned seed : {1u, 2u, 3u}) {
            const auto cs = LongSet(thickness, seed);
            auto s = CreateGfxRotoTrans();
            ASSERT_EQ(Solve(s.Get(), GFXRT_KIND_AFFINE, cs), S_OK);
            const double ref = AffineReferenceCost(cs);
            // Costs are compared and not coefficients, since a thin set barely fixes those across
            // the line. One side is enough: the reference is the smallest cost possible, so the
            // solver can go below it only by rounding.
            EXPECT_LE(SolverCost(s.Get(), cs, true), ref * (1 + 1e-6) + 1e-12) << "seed " << seed;
        }
    }
}

TEST(SolverConditioning, TwoScaleFitsOfLongSetsReachTheLeastSquaresMinimum)
{
    for (uint32_t kind : {16u, 20u, 13u})
        for (double thickness : {0.1e-3, 2.0, 50.0}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", thickness " << thickness);
            const auto cs = LongSet(thickness, 7);
            auto s = CreateGfxRotoTrans();
            ASSERT_EQ(Solve(s.Get(), kind, cs), S_OK);
            // Kind 16 ignores the weights, so both its reference and its cost are taken with
            // weights of 1.
            const double ref = TwoScaleReferenceCost(cs, Weighted(kind));
            EXPECT_LE(SolverCost(s.Get(), cs, Weighted(kind)), ref * (1 + 1e-6) + 1e-12);
        }
}

// A projective map whose two divisor terms are 0 is affine, so the best projective cost cannot
// exceed the best affine one. This gives a bound without an independent projective fit.
TEST(SolverConditioning, ProjectiveFitIsNeverWorseThanTheAffineFitItHolds)
{
    for (double thickness : {20e-6, 0.1e-3, 1.0, 100.0}) {
        SCOPED_TRACE(thickness);
        const auto cs = LongSet(thickness, 11);
        auto s = CreateGfxRotoTrans();
        ASSERT_EQ(Solve(s.Get(), GFXRT_KIND_HOMOGRAPHIC, cs), S_OK);
        EXPECT_LE(SolverCost(s.Get(), cs, true), AffineReferenceCost(cs) * (1 + 1e-6) + 1e-12);
    }
}

TEST(SolverConditioning, NearlyCollinearSetsAreDegenerate)
{
    for (uint32_t kind : {16u, 20u, 13u, 17u, 18u}) {
        auto s = CreateGfxRotoTrans();
        // Doubles near 5000000 are about 1e-9 apart, so 3 um is thousands of steps. The set is
        // therefore refused for its shape and not because the points round onto one line.
        EXPECT_EQ(Solve(s.Get(), kind, LongSet(3e-6, 5)), GFXRT_E_DEGENERATE) << kind; // 3 um across 1 km
        EXPECT_EQ(s->IsSolved(), S_FALSE);
        EXPECT_EQ(Solve(s.Get(), kind, LongSet(1e-3, 5)), S_OK) << kind; // 1 mm across 1 km
    }
}

TEST(SolverConditioning, WeightsCountRelativeToTheLargest)
{
    const auto base = LongSet(50.0, 3);
    for (uint32_t kind : {8u, 11u, 20u, 17u, 18u}) {
        auto ref = CreateGfxRotoTrans();
        ASSERT_EQ(Solve(ref.Get(), kind, base), S_OK);
        const T_POINT2D probe{500300, 5000250};
        T_POINT2D want{}, got{};
        ASSERT_EQ(ref->Transform(&probe, &want), S_OK);
        // With the large factor a weight of 4 becomes 1e308, and two of those already add up
        // beyond the largest double, about 1.8e308. The small factor goes below the smallest
        // normal double, about 2.2e-308. Only ratios should matter, so both must give the
        // reference fit.
        for (double scale : {1e308 / 4, 1e-310}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", weights times " << scale);
            auto cs = base;
            for (auto& c : cs)
                c.w = std::min(c.w * scale, 1e308);
            auto s = CreateGfxRotoTrans();
            ASSERT_EQ(Solve(s.Get(), kind, cs), S_OK);
            ASSERT_EQ(s->Transform(&probe, &got), S_OK);
            // Subnormal weights keep only a few digits of their ratios.
            const double tol = scale < 1e-300 ? 1e-2 : 1e-7;
            EXPECT_NEAR(got.X, want.X, tol);
            EXPECT_NEAR(got.Y, want.Y, tol);
            double e = 0, n = 0;
            EXPECT_EQ(s->GetResidualErrors(&e, &n), S_OK);
            // The mean error divides by the sum of weights too, so an overflow there would show up
            // as an infinity or a NaN.
            EXPECT_TRUE(std::isfinite(e) && std::isfinite(n));
        }
    }
}

// Rosenbrock's valley: a damped iteration settles at (1, 1), and says so when it cannot within its cap.
TEST(SolverConditioning, IterationsThatDoNotSettleSaySo)
{
    // Both residuals are 0 at {1, 1}, the only exact solution. The factor 10 makes the curved
    // valley x1 = x0 * x0 steep and narrow, so steps along it have to be short.
    auto res = [](const Eigen::VectorXd& x, Eigen::VectorXd& r) {
        r << 10 * (x(1) - x(0) * x(0)), 1 - x(0);
        return true;
    };
    // Row by row the derivatives of the two residuals: -20 x0 and 10 for the first, -1 and 0 for
    // the second. It must be changed together with res.
    auto jac = [](const Eigen::VectorXd& x, Eigen::MatrixXd& J) { J << -20 * x(0), 10, -1, 0; };
    Eigen::VectorXd x(2);
    // The start lies across the valley from the solution, with residuals 10 * (1 - 1.44) = -4.4
    // and 2.2.
    x << -1.2, 1;
    // Three iterations are too few from this start, so the cap is reached and reported instead of
    // passing the last point off as a solution.
    EXPECT_EQ(GfxDampedLeastSquares(x, 2, res, jac, 3), GFXRT_E_NOCONVERGENCE);
    // The iteration works on x in place, so the start has to be set again before the second run.
    x << -1.2, 1;
    EXPECT_EQ(GfxDampedLeastSquares(x, 2, res, jac), S_OK);
    EXPECT_NEAR(x(0), 1, 1e-9);
    EXPECT_NEAR(x(1), 1, 1e-9);
}

} // namespace
