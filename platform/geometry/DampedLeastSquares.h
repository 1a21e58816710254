#pragma once
// Damped Gauss-Newton (Levenberg-Marquardt) for the solver's iterating fits: each step solves the
// least-squares problem [J; sqrt(lambda) D] step = [-r; 0] by QR (D the column norms of J), so steps stay
// short where the control set leaves a direction poorly determined (elongated sets), and the damping
// falls as the model behaves.

#include "platform/geometry/RotoTransSolver.h"

#include <Eigen/Dense>

#include <algorithm>

// The cap on accepted steps; a fit that has not settled by then is reported, not passed off as solved.
inline constexpr int GFXRT_MAX_ITERATIONS = 200;

// Minimises |r(x)|^2 from the start x (changed in place). residuals(x, r) fills r (rows values) and
// returns false where the model breaks down; jacobian(x, J) fills J (rows x x.size()).
// S_OK when a step changed x by less than 1e-12 of its size, lowered the cost by less than 1e-14 of
// it, or no step lowers the cost any more (the minimum within rounding); GFXRT_E_NOCONVERGENCE when
// maxIterations accepted steps did not get there; GFXRT_E_DEGENERATE for an unusable start or a step
// that is not finite.
template <class FRes, class FJac>
HRESULT GfxDampedLeastSquares(Eigen::VectorXd& x, int rows, FRes residuals, FJac jacobian,
                              int maxIterations = GFXRT_MAX_ITERATIONS)
{
    const Eigen::Index p = x.size();
    Eigen::VectorXd r(rows), rNew(rows), rhs = Eigen::VectorXd::Zero(rows + p);
    Eigen::MatrixXd J(rows, p), aug(rows + p, p);
    if (!residuals(x, r))
        return GFXRT_E_DEGENERATE;
    double cost = r.squaredNorm();
    double lambda = 1e-4;
    for (int it = 0; it < maxIterations; ++it) {
        jacobian(x, J);
        Eigen::VectorXd d = J.colwise().norm().transpose();
        const double dMax = d.maxCoeff();
        if (!std::isfinite(dMax))
            return GFXRT_E_DEGENERATE;
        if (dMax == 0 || cost == 0)
            return S_OK;
        d = d.cwiseMax(1e-12 * dMax);
        rhs.head(rows) = -r;
        bool accepted = false;
        Eigen::VectorXd step, xNew;
        double costNew = cost;
        while (lambda <= 1e16) {
            aug.topRows(rows) = J;
            aug.bottomRows(p) = (std::sqrt(lambda) * d).asDiagonal();
            step = aug.colPivHouseholderQr().solve(rhs);
            if (!step.allFinite())
                return GFXRT_E_DEGENERATE;
            xNew = x + step;
            if (residuals(xNew, rNew) && (costNew = rNew.squaredNorm()) < cost) {
                accepted = true;
                break;
            }
            lambda *= 10;
        }
        if (!accepted)
            return S_OK; // no step lowers the cost: x is the minimum within rounding
        lambda = std::max(lambda / 10, 1e-15);
        const double change = step.norm(), size = x.norm();
        const double drop = cost - costNew;
        x = xNew;
        r = rNew;
        cost = costNew;
        if (change <= 1e-12 * (size + 1e-12) || drop <= 1e-14 * (cost + drop))
            return S_OK;
    }
    return GFXRT_E_NOCONVERGENCE;
}
