// The 2D solver on control sets that strain it: long and thin sets at survey coordinates against
// independent least-squares fits computed here (SVD; a scan of the angle for the two-scale kinds),
// nearly collinear sets, weights at the ends of the doubles' range, and iterations that do not settle.

#include "platform/geometry/DampedLeastSquares.h"
#include "platform/geometry/RotoTransSolver.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct SCouple {
    double sx, sy, dx, dy, w;
};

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

bool Weighted(uint32_t kind)
{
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
        cost += (weighted ? c.w : 1.0) * ((out.X - c.dx) * (out.X - c.dx) + (out.Y - c.dy) * (out.Y - c.dy));
    }
    return cost;
}

struct SCentred {
    std::vector<Eigen::Vector2d> p, q;
    std::vector<double> w;
};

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
    for (const auto& c : cs) {
        out.p.push_back(Eigen::Vector2d(c.sx, c.sy) - S);
        out.q.push_back(Eigen::Vector2d(c.dx, c.dy) - D);
        out.w.push_back(weighted ? c.w : 1.0);
    }
    return out;
}

// Affine least squares by the SVD of the weighted design [x, y, 1], centred: the smallest cost.
double AffineReferenceCost(const std::vector<SCouple>& cs)
{
    const SCentred c = Centred(cs, true);
    const Eigen::Index n = Eigen::Index(cs.size());
    Eigen::MatrixXd A(n, 3), B(n, 2);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double sw = std::sqrt(c.w[size_t(i)]);
        A.row(i) << sw * c.p[size_t(i)].x(), sw * c.p[size_t(i)].y(), sw;
        B.row(i) << sw * c.q[size_t(i)].x(), sw * c.q[size_t(i)].y();
    }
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
            u.push_back({co * c.q[i].x() + si * c.q[i].y(), -si * c.q[i].x() + co * c.q[i].y()});
            nx += c.w[i] * u[i].x() * c.p[i].x();
            dx += c.w[i] * c.p[i].x() * c.p[i].x();
            ny += c.w[i] * u[i].y() * c.p[i].y();
            dy += c.w[i] * c.p[i].y() * c.p[i].y();
        }
        const double kx = nx / dx, ky = ny / dy;
        double s = 0;
        for (size_t i = 0; i < c.p.size(); ++i)
            s += c.w[i] * (std::pow(u[i].x() - kx * c.p[i].x(), 2) + std::pow(u[i].y() - ky * c.p[i].y(), 2));
        return s;
    };
    const int steps = 200000;
    double best = cost(-M_PI), bestA = -M_PI;
    for (int i = 1; i < steps; ++i) {
        const double a = -M_PI + 2 * M_PI * i / steps;
        const double v = cost(a);
        if (v < best)
            best = v, bestA = a;
    }
    double lo = bestA - 2 * M_PI / steps, hi = bestA + 2 * M_PI / steps;
    for (int i = 0; i < 200; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (cost(m1) < cost(m2))
            hi = m2;
        else
            lo = m1;
    }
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
        const double t = i == 0 ? 0 : i == 1 ? 1000 : along(gen), s = across(gen) * thickness;
        const double x = 500000 + t * ux - s * uy, y = 5000000 + t * uy + s * ux;
        const double u = x - 500000, v = y - 5000000;
        cs.push_back({x, y, 20000 + 1.0002 * u + 0.0004 * v + noise(gen), 30000 - 0.0003 * u + 0.9997 * v + noise(gen),
                      weight(gen)});
    }
    return cs;
}

TEST(SolverConditioning, AffineFitOfALongThinSetIsTheLeastSquaresOne)
{
    for (double thickness : {0.1e-3, 1.0, 10.0}) {
        SCOPED_TRACE(thickness);
        for (unsigned seed : {1u, 2u, 3u}) {
            const auto cs = LongSet(thickness, seed);
            auto s = CreateGfxRotoTrans();
            ASSERT_EQ(Solve(s.Get(), GFXRT_KIND_AFFINE, cs), S_OK);
            const double ref = AffineReferenceCost(cs);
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
            const double ref = TwoScaleReferenceCost(cs, Weighted(kind));
            EXPECT_LE(SolverCost(s.Get(), cs, Weighted(kind)), ref * (1 + 1e-6) + 1e-12);
        }
}

TEST(SolverConditioning, ProjectiveFitIsNeverWorseThanTheAffineFitItHolds)
{
    for (double thickness : {0.1e-3, 1.0, 100.0}) {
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
        EXPECT_EQ(Solve(s.Get(), kind, LongSet(1e-6, 5)), GFXRT_E_DEGENERATE) << kind; // 1 um across 1 km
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
            EXPECT_TRUE(std::isfinite(e) && std::isfinite(n));
        }
    }
}

// Rosenbrock's valley: a damped iteration settles at (1, 1), and says so when it cannot within its cap.
TEST(SolverConditioning, IterationsThatDoNotSettleSaySo)
{
    auto res = [](const Eigen::VectorXd& x, Eigen::VectorXd& r) {
        r << 10 * (x(1) - x(0) * x(0)), 1 - x(0);
        return true;
    };
    auto jac = [](const Eigen::VectorXd& x, Eigen::MatrixXd& J) { J << -20 * x(0), 10, -1, 0; };
    Eigen::VectorXd x(2);
    x << -1.2, 1;
    EXPECT_EQ(GfxDampedLeastSquares(x, 2, res, jac, 3), GFXRT_E_NOCONVERGENCE);
    x << -1.2, 1;
    EXPECT_EQ(GfxDampedLeastSquares(x, 2, res, jac), S_OK);
    EXPECT_NEAR(x(0), 1, 1e-9);
    EXPECT_NEAR(x(1), 1, 1e-9);
}

} // namespace
