#include "platform/geometry/RotoTransSolver.h"

#include "platform/geometry/DampedLeastSquares.h"

#include "platform/numbers/RealValue.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

using Rec = GfxRotoTransStreamableCoeffs;

bool IsKnownKind(uint32_t kind)
{
    switch (kind) {
    case 8:
    case 11:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 20:
        return true;
    default:
        return false;
    }
}

bool IsWeightedKind(uint32_t kind)
{
    return kind != GFXRT_KIND_CLASSIC_RIGID && kind != GFXRT_KIND_CLASSIC_ISOTROPIC &&
           kind != GFXRT_KIND_CLASSIC_ANISOTROPIC;
}

// Kinds whose model has more freedom than a similarity: they need sources spanning the plane.
bool NeedsPlane(uint32_t kind)
{
    return kind == 13 || kind == 16 || kind == 17 || kind == 18 || kind == 20;
}

int MinCouples(uint32_t kind)
{
    if (kind == GFXRT_KIND_HOMOGRAPHIC)
        return 4;
    return NeedsPlane(kind) ? 3 : 2;
}

Eigen::Matrix2d Rotation(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    Eigen::Matrix2d r;
    r << c, -s, s, c;
    return r;
}

// Every kind evaluated in one form: X' = o2 + (L (x - o) + t) / (1 + g.(x - o)).
struct SModel {
    Eigen::Vector2d o = Eigen::Vector2d::Zero();
    Eigen::Vector2d o2 = Eigen::Vector2d::Zero();
    Eigen::Matrix2d L = Eigen::Matrix2d::Identity();
    Eigen::Vector2d t = Eigen::Vector2d::Zero();
    Eigen::Vector2d g = Eigen::Vector2d::Zero();

    Eigen::Vector2d Apply(double x, double y) const
    {
        const Eigen::Vector2d u(x - o.x(), y - o.y());
        return o2 + (L * u + t) / (1.0 + g.dot(u));
    }
    bool ApplyInverse(double X, double Y, Eigen::Vector2d& out) const
    {
        // w (1 + g.u) = L u + t  =>  (L - w g^T) u = w - t
        const Eigen::Vector2d w(X - o2.x(), Y - o2.y());
        const Eigen::Matrix2d m = L - w * g.transpose();
        const double det = m.determinant();
        if (!std::isfinite(det) || std::fabs(det) <= 1e-300 || std::fabs(det) <= 1e-15 * m.squaredNorm())
            return false;
        out = o + m.inverse() * (w - t);
        return true;
    }
    double Rotation() const { return std::atan2(L(1, 0), L(0, 0)); }
    bool IsFinite() const { return o.allFinite() && o2.allFinite() && L.allFinite() && t.allFinite() && g.allFinite(); }
};

// The evaluation form of a record; false for a kind the solver does not know.
bool ModelFromRecord(const Rec& r, SModel& m)
{
    m = SModel{};
    switch (r.kind) {
    case GFXRT_KIND_PARAMS:
    case GFXRT_KIND_BARY_RIGID: // same layout: pivot, k sin, k cos, destination
        m.o = {r.Real(Rec::P0_PIVOTX), r.Real(Rec::P0_PIVOTY)};
        m.o2 = {r.Real(Rec::P0_DSTX), r.Real(Rec::P0_DSTY)};
        m.L << r.Real(Rec::P0_KCOS), -r.Real(Rec::P0_KSIN), r.Real(Rec::P0_KSIN), r.Real(Rec::P0_KCOS);
        return true;
    case GFXRT_KIND_BARY_ISOTROPIC:
        m.o = {r.Real(Rec::B8_XB), r.Real(Rec::B8_YB)};
        m.o2 = {r.Real(Rec::B8_DSTX), r.Real(Rec::B8_DSTY)};
        m.L << r.Real(Rec::B8_A), -r.Real(Rec::B8_B), r.Real(Rec::B8_B), r.Real(Rec::B8_A);
        return true;
    case GFXRT_KIND_BARY_ANISOTROPIC:
    case GFXRT_KIND_BARY_ANISOTROPIC_2: {
        // Clockwise angle p: Rcw(p) = [[cos, sin], [-sin, cos]], scales along the source axes.
        const double c = r.Real(Rec::B20_COS), s = r.Real(Rec::B20_SIN);
        const double k = r.Real(Rec::B20_K), mm = r.Real(Rec::B20_M);
        m.o = {r.Real(Rec::B20_XB), r.Real(Rec::B20_YB)};
        m.o2 = {r.Real(Rec::B20_DSTX), r.Real(Rec::B20_DSTY)};
        m.L << c * k, s * mm, -s * k, c * mm;
        return true;
    }
    case GFXRT_KIND_CLASSIC_RIGID:
    case GFXRT_KIND_CLASSIC_ISOTROPIC:
    case GFXRT_KIND_CLASSIC_ANISOTROPIC: {
        const uint32_t flags = r.Word(Rec::CL_FLAGS);
        const double a = (flags & Rec::CL_FLAG_NOROTATION) ? 0.0 : r.Real(Rec::CL_ANGLE);
        double k = r.Real(Rec::CL_SCALE), ratio = r.Real(Rec::CL_RATIO);
        if (r.kind == GFXRT_KIND_CLASSIC_RIGID)
            k = 1.0;
        if (r.kind != GFXRT_KIND_CLASSIC_ANISOTROPIC)
            ratio = 1.0;
        const Eigen::Vector2d p(r.Real(Rec::CL_PIVOTX), r.Real(Rec::CL_PIVOTY));
        m.o = p;
        m.o2 = p + Eigen::Vector2d(r.Real(Rec::CL_TRANSX), r.Real(Rec::CL_TRANSY));
        m.L = Rotation(a) * Eigen::Vector2d(k, k * ratio).asDiagonal();
        return true;
    }
    case GFXRT_KIND_AFFINE:
    case GFXRT_KIND_HOMOGRAPHIC:
        m.L << r.Real(Rec::AF_A), r.Real(Rec::AF_B), r.Real(Rec::AF_D), r.Real(Rec::AF_E);
        m.t = {r.Real(Rec::AF_C), r.Real(Rec::AF_F)};
        if (r.kind == GFXRT_KIND_HOMOGRAPHIC)
            m.g = {r.Real(Rec::AF_G), r.Real(Rec::AF_H)};
        return true;
    default:
        return false;
    }
}

// A used couple as the fit sees it: w is the weight the kind gives it.
struct SFitCouple {
    Eigen::Vector2d s, d;
    double w;
};

// Centred couples: p = s - S, q = d - D with the weighted centroids S and D.
struct SCentred {
    Eigen::Vector2d S, D;
    std::vector<Eigen::Vector2d> p, q;
    std::vector<double> w;
    double W = 0;
};

SCentred Centre(const std::vector<SFitCouple>& cs)
{
    SCentred c;
    c.S.setZero();
    c.D.setZero();
    for (const auto& k : cs) {
        c.W += k.w;
        c.S += k.w * k.s;
        c.D += k.w * k.d;
    }
    c.S /= c.W;
    c.D /= c.W;
    for (const auto& k : cs) {
        c.p.push_back(k.s - c.S);
        c.q.push_back(k.d - c.D);
        c.w.push_back(k.w);
    }
    return c;
}

// The linear part of the weighted affine fit of centred couples, by QR on the sources scaled to unit
// size: normal equations would square the conditioning of a thin control set.
Eigen::Matrix2d AffineLinear(const SCentred& c)
{
    const Eigen::Index n = Eigen::Index(c.p.size());
    double size = 0;
    for (Eigen::Index i = 0; i < n; ++i)
        size += c.w[size_t(i)] * c.p[size_t(i)].squaredNorm();
    size = std::sqrt(size / c.W);
    Eigen::MatrixXd P(n, 2), Q(n, 2);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double sw = std::sqrt(c.w[size_t(i)]);
        P.row(i) = sw * c.p[size_t(i)].transpose() / size;
        Q.row(i) = sw * c.q[size_t(i)].transpose();
    }
    const Eigen::Matrix2d X = P.colPivHouseholderQr().solve(Q); // (p / size) X = q
    return X.transpose() / size;
}

// Rotation angle (counter-clockwise) and the two scales along the source axes. For a given angle the
// scales are a linear fit, so the iteration runs on the angle alone (variable projection): in the
// angle and both scales together, the valley of a long thin control set bends, and steps stay tiny.
HRESULT FitTwoScales(const SCentred& c, double& angle, double& sx, double& sy)
{
    const int n = static_cast<int>(c.p.size());
    double dx = 0, dy = 0;
    for (int i = 0; i < n; ++i) {
        dx += c.w[i] * c.p[i].x() * c.p[i].x();
        dy += c.w[i] * c.p[i].y() * c.p[i].y();
    }
    if (!(dx > 0) || !(dy > 0))
        return GFXRT_E_DEGENERATE;
    // The destinations turned back by the angle, u = R(a)^T q, and the scales that fit them best.
    std::vector<Eigen::Vector2d> u(static_cast<size_t>(n));
    auto scales = [&](double a, double& kx, double& ky) {
        const Eigen::Matrix2d Rt = Rotation(a).transpose();
        double nx = 0, ny = 0;
        for (int i = 0; i < n; ++i) {
            u[size_t(i)] = Rt * c.q[i];
            nx += c.w[i] * u[size_t(i)].x() * c.p[i].x();
            ny += c.w[i] * u[size_t(i)].y() * c.p[i].y();
        }
        kx = nx / dx;
        ky = ny / dy;
    };
    // Residuals in the turned frame (the same lengths): sqrt(w) (diag(kx, ky) p - u).
    auto res = [&](const Eigen::VectorXd& v, Eigen::VectorXd& r) {
        double kx, ky;
        scales(v(0), kx, ky);
        for (int i = 0; i < n; ++i) {
            const double sw = std::sqrt(c.w[i]);
            r(2 * i) = sw * (kx * c.p[i].x() - u[size_t(i)].x());
            r(2 * i + 1) = sw * (ky * c.p[i].y() - u[size_t(i)].y());
        }
        return r.allFinite();
    };
    // du/da = (u_y, -u_x); the scales follow the angle.
    auto jac = [&](const Eigen::VectorXd& v, Eigen::MatrixXd& J) {
        double kx, ky;
        scales(v(0), kx, ky);
        double dkx = 0, dky = 0;
        for (int i = 0; i < n; ++i) {
            dkx += c.w[i] * u[size_t(i)].y() * c.p[i].x();
            dky -= c.w[i] * u[size_t(i)].x() * c.p[i].y();
        }
        dkx /= dx;
        dky /= dy;
        for (int i = 0; i < n; ++i) {
            const double sw = std::sqrt(c.w[i]);
            J(2 * i, 0) = sw * (dkx * c.p[i].x() - u[size_t(i)].y());
            J(2 * i + 1, 0) = sw * (dky * c.p[i].y() + u[size_t(i)].x());
        }
    };
    // The cost repeats every half turn (with the scales' signs changed): a round of angles half a
    // degree apart, then each sample lower than both its neighbours narrowed down to where the
    // exact derivative of the cost changes sign. A bracketed search: the curvature of a long thin set
    // is far from the Gauss-Newton one, where steps in the angle crawl.
    const int samples = 360;
    const double step = PIGRE / samples;
    Eigen::VectorXd x(1), r(2 * n);
    Eigen::MatrixXd J(2 * n, 1);
    auto cost = [&](double a) {
        x << a;
        return res(x, r) ? r.squaredNorm() : HUGE_VAL;
    };
    auto slope = [&](double a) {
        x << a;
        if (!res(x, r))
            return std::nan("");
        jac(x, J);
        return r.dot(J.col(0));
    };
    std::vector<double> f(samples);
    for (int k = 0; k < samples; ++k)
        f[size_t(k)] = cost(-PIGRE / 2 + k * step);
    double bestAngle = 0, bestCost = HUGE_VAL;
    HRESULT hr = GFXRT_E_DEGENERATE;
    for (int k = 0; k < samples; ++k) {
        const double fk = f[size_t(k)];
        if (!std::isfinite(fk) || fk > f[size_t((k + samples - 1) % samples)] || fk > f[size_t((k + 1) % samples)])
            continue;
        double lo = -PIGRE / 2 + (k - 1) * step, hi = lo + 2 * step;
        double glo = slope(lo), ghi = slope(hi);
        HRESULT found = S_OK;
        if (glo < 0 && ghi > 0) {
            found = GFXRT_E_NOCONVERGENCE;
            for (int it = 0; it < GFXRT_MAX_ITERATIONS; ++it) {
                const double mid = 0.5 * (lo + hi);
                if (mid <= lo || mid >= hi || hi - lo <= 4 * DBL_EPSILON * std::fabs(mid)) {
                    found = S_OK;
                    break;
                }
                const double g = slope(mid);
                if (!std::isfinite(g))
                    break;
                if (g < 0)
                    lo = mid;
                else
                    hi = mid;
            }
        }
        for (double a : {lo, 0.5 * (lo + hi), hi, -PIGRE / 2 + k * step}) {
            const double v = cost(a);
            if (v < bestCost) {
                bestCost = v;
                bestAngle = a;
                hr = found;
            }
        }
    }
    if (!std::isfinite(bestCost))
        return GFXRT_E_DEGENERATE;
    x << bestAngle;
    angle = x(0);
    scales(angle, sx, sy);
    if (sx < 0) { // the same map half a turn on, with a positive first scale
        angle += PIGRE;
        sx = -sx;
        sy = -sy;
    }
    angle = std::remainder(angle, 2 * PIGRE);
    return hr;
}

// Homography of the couples: damped least squares on the weighted image residuals in normalised
// coordinates (an isotropic scaling of the destination, so the same minimum).
HRESULT FitHomography(const SCentred& c, Eigen::Matrix3d& H)
{
    const int n = static_cast<int>(c.p.size());
    double ss = 0, sd = 0;
    for (int i = 0; i < n; ++i) {
        ss += c.w[i] * c.p[i].squaredNorm();
        sd += c.w[i] * c.q[i].squaredNorm();
    }
    ss = std::sqrt(ss / (2 * c.W));
    sd = std::sqrt(sd / (2 * c.W));
    if (!(ss > 0) || !(sd > 0))
        return GFXRT_E_DEGENERATE;
    std::vector<Eigen::Vector2d> a(n), b(n);
    for (int i = 0; i < n; ++i) {
        a[i] = c.p[i] / ss;
        b[i] = c.q[i] / sd;
    }
    Eigen::MatrixXd M(2 * n, 9);
    for (int i = 0; i < n; ++i) {
        const double sw = std::sqrt(c.w[i]);
        const double x = a[i].x(), y = a[i].y(), X = b[i].x(), Y = b[i].y();
        M.row(2 * i) << x, y, 1, 0, 0, 0, -X * x, -X * y, -X;
        M.row(2 * i + 1) << 0, 0, 0, x, y, 1, -Y * x, -Y * y, -Y;
        M.row(2 * i) *= sw;
        M.row(2 * i + 1) *= sw;
    }
    auto res = [&](const Eigen::VectorXd& v, Eigen::VectorXd& r) {
        for (int i = 0; i < n; ++i) {
            const double px = a[i].x(), py = a[i].y();
            const double s = v(6) * px + v(7) * py + 1.0;
            if (!(s > 1e-12))
                return false; // the centroid side of the horizon holds every point
            const double sw = std::sqrt(c.w[i]);
            r(2 * i) = sw * ((v(0) * px + v(1) * py + v(2)) / s - b[i].x());
            r(2 * i + 1) = sw * ((v(3) * px + v(4) * py + v(5)) / s - b[i].y());
        }
        return r.allFinite();
    };
    // Two starts: the affine fit the homography contains, and the DLT where it is determined; the
    // iteration starts from the closer one, so it never ends worse than the affine fit.
    const Eigen::Matrix2d An = AffineLinear(c) * (ss / sd);
    Eigen::VectorXd x(8);
    x << An(0, 0), An(0, 1), 0, An(1, 0), An(1, 1), 0, 0, 0;
    Eigen::VectorXd r(2 * n);
    double bestCost = res(x, r) ? r.squaredNorm() : HUGE_VAL;
    // Make the matrix at least 9 rows so the SVD gives the whole right null space.
    Eigen::MatrixXd Mf = M;
    if (Mf.rows() < 9) {
        Mf.conservativeResize(9, 9);
        Mf.bottomRows(9 - M.rows()).setZero();
    }
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(Mf, Eigen::ComputeFullV);
    const auto& sv = svd.singularValues();
    if (!(sv(7) > 1e-10 * sv(0)))
        return GFXRT_E_DEGENERATE; // more than one homography fits: points in a degenerate layout
    Eigen::VectorXd h = svd.matrixV().col(8);
    if (std::fabs(h(8)) > 1e-12 * h.norm()) {
        h /= h(8);
        const Eigen::VectorXd dlt = h.head(8);
        if (res(dlt, r) && r.squaredNorm() < bestCost) {
            bestCost = r.squaredNorm();
            x = dlt;
        }
    }
    if (!std::isfinite(bestCost))
        return GFXRT_E_DEGENERATE;
    auto jac = [&](const Eigen::VectorXd& v, Eigen::MatrixXd& J) {
        J.setZero();
        for (int i = 0; i < n; ++i) {
            const double px = a[i].x(), py = a[i].y();
            const double s = v(6) * px + v(7) * py + 1.0;
            const double X = (v(0) * px + v(1) * py + v(2)) / s;
            const double Y = (v(3) * px + v(4) * py + v(5)) / s;
            const double f = std::sqrt(c.w[i]) / s;
            J.row(2 * i) << f * px, f * py, f, 0, 0, 0, -f * X * px, -f * X * py;
            J.row(2 * i + 1) << 0, 0, 0, f * px, f * py, f, -f * Y * px, -f * Y * py;
        }
    };
    const HRESULT hr = GfxDampedLeastSquares(x, 2 * n, res, jac);
    if (FAILED(hr))
        return hr;
    Eigen::Matrix3d Hn;
    Hn << x(0), x(1), x(2), x(3), x(4), x(5), x(6), x(7), 1.0;
    Eigen::Matrix3d Ts, TdInv;
    Ts << 1 / ss, 0, -c.S.x() / ss, 0, 1 / ss, -c.S.y() / ss, 0, 0, 1;
    TdInv << sd, 0, c.D.x(), 0, sd, c.D.y(), 0, 0, 1;
    H = TdInv * Hn * Ts;
    if (!H.allFinite() || std::fabs(H(2, 2)) <= 1e-12 * H.norm())
        return GFXRT_E_DEGENERATE; // the origin maps to infinity: the record cannot hold it
    H /= H(2, 2);
    return S_OK;
}

void WriteClassic(Rec& r, uint32_t kind, const SCentred& c, double angle, double k, double ratio)
{
    const Eigen::Matrix2d A = Rotation(angle) * Eigen::Vector2d(k, k * ratio).asDiagonal();
    const Eigen::Vector2d t = c.D - A * c.S; // image of the origin
    const Eigen::Vector2d T = A * t;
    uint32_t flags = 0;
    if (kind != GFXRT_KIND_CLASSIC_RIGID)
        flags |= Rec::CL_FLAG_SCALE;
    if (kind == GFXRT_KIND_CLASSIC_ANISOTROPIC)
        flags |= Rec::CL_FLAG_ANISOTROPIC;
    if (angle == 0.0)
        flags |= Rec::CL_FLAG_NOROTATION;
    r.SetWord(Rec::CL_FLAGS, flags);
    r.SetReal(Rec::CL_ANGLE, angle);
    r.SetReal(Rec::CL_PIVOTX, t.x());
    r.SetReal(Rec::CL_PIVOTY, t.y());
    r.SetReal(Rec::CL_SCALE, k);
    r.SetReal(Rec::CL_RATIO, ratio);
    r.SetReal(Rec::CL_TRANSX, T.x());
    r.SetReal(Rec::CL_TRANSY, T.y());
}

// Estimates the record of a kind from the used couples (weights already those of the kind).
HRESULT Fit(uint32_t kind, const std::vector<SFitCouple>& cs, Rec& r)
{
    const SCentred c = Centre(cs);
    // Spread of the sources: coincident points, or points on one line where a plane is needed. The
    // singular values of the weighted centred sources measure it without squaring the thin side away.
    Eigen::MatrixXd P(Eigen::Index(c.p.size()), 2);
    double scaleRef = 1.0;
    for (size_t i = 0; i < c.p.size(); ++i) {
        P.row(Eigen::Index(i)) = std::sqrt(c.w[i] / c.W) * c.p[i].transpose();
        scaleRef = std::max({scaleRef, cs[i].s.cwiseAbs().maxCoeff(), cs[i].d.cwiseAbs().maxCoeff()});
    }
    const Eigen::Vector2d sv = Eigen::JacobiSVD<Eigen::MatrixXd>(P).singularValues();
    if (!(sv(0) > 1e-12 * scaleRef))
        return GFXRT_E_DEGENERATE;
    if (NeedsPlane(kind) && !(sv(1) >= GFXRT_THIN_SET * sv(0)))
        return GFXRT_E_DEGENERATE;

    r = Rec{};
    r.kind = kind;
    switch (kind) {
    case GFXRT_KIND_CLASSIC_RIGID:
    case GFXRT_KIND_CLASSIC_ISOTROPIC:
    case GFXRT_KIND_BARY_RIGID:
    case GFXRT_KIND_BARY_ISOTROPIC: {
        double sc = 0, ss = 0, pp = 0;
        for (size_t i = 0; i < c.p.size(); ++i) {
            sc += c.w[i] * c.p[i].dot(c.q[i]);
            ss += c.w[i] * (c.p[i].x() * c.q[i].y() - c.p[i].y() * c.q[i].x());
            pp += c.w[i] * c.p[i].squaredNorm();
        }
        if (std::hypot(sc, ss) <= 1e-24 * scaleRef * scaleRef * c.W)
            return GFXRT_E_DEGENERATE; // the destinations coincide: no direction to turn to
        const bool rigid = kind == GFXRT_KIND_CLASSIC_RIGID || kind == GFXRT_KIND_BARY_RIGID;
        const double angle = std::atan2(ss, sc);
        const double a = rigid ? std::cos(angle) : sc / pp, b = rigid ? std::sin(angle) : ss / pp;
        if (kind == GFXRT_KIND_BARY_RIGID) {
            r.SetReal(Rec::B11_XB, c.S.x());
            r.SetReal(Rec::B11_YB, c.S.y());
            r.SetReal(Rec::B11_SIN, b);
            r.SetReal(Rec::B11_COS, a);
            r.SetReal(Rec::B11_DSTX, c.D.x());
            r.SetReal(Rec::B11_DSTY, c.D.y());
        } else if (kind == GFXRT_KIND_BARY_ISOTROPIC) {
            r.SetReal(Rec::B8_XB, c.S.x());
            r.SetReal(Rec::B8_YB, c.S.y());
            r.SetReal(Rec::B8_B, b);
            r.SetReal(Rec::B8_A, a);
            r.SetReal(Rec::B8_DSTX, c.D.x());
            r.SetReal(Rec::B8_DSTY, c.D.y());
        } else {
            WriteClassic(r, kind, c, angle, rigid ? 1.0 : std::hypot(a, b), 1.0);
        }
        return S_OK;
    }
    case GFXRT_KIND_CLASSIC_ANISOTROPIC:
    case GFXRT_KIND_BARY_ANISOTROPIC:
    case GFXRT_KIND_BARY_ANISOTROPIC_2: {
        double angle, sx, sy;
        const HRESULT hr = FitTwoScales(c, angle, sx, sy);
        if (FAILED(hr))
            return hr;
        if (kind == GFXRT_KIND_CLASSIC_ANISOTROPIC) {
            if (sx == 0.0)
                return GFXRT_E_DEGENERATE;
            WriteClassic(r, kind, c, angle, sx, sy / sx);
        } else {
            r.SetReal(Rec::B20_XB, c.S.x());
            r.SetReal(Rec::B20_YB, c.S.y());
            r.SetReal(Rec::B20_K, sx);
            r.SetReal(Rec::B20_M, sy);
            r.SetReal(Rec::B20_COS, std::cos(-angle)); // clockwise positive
            r.SetReal(Rec::B20_SIN, std::sin(-angle));
            r.SetReal(Rec::B20_DSTX, c.D.x());
            r.SetReal(Rec::B20_DSTY, c.D.y());
        }
        return S_OK;
    }
    case GFXRT_KIND_AFFINE: {
        const Eigen::Matrix2d A = AffineLinear(c);
        const Eigen::Vector2d t = c.D - A * c.S;
        r.SetReal(Rec::AF_A, A(0, 0));
        r.SetReal(Rec::AF_B, A(0, 1));
        r.SetReal(Rec::AF_C, t.x());
        r.SetReal(Rec::AF_D, A(1, 0));
        r.SetReal(Rec::AF_E, A(1, 1));
        r.SetReal(Rec::AF_F, t.y());
        return S_OK;
    }
    case GFXRT_KIND_HOMOGRAPHIC: {
        Eigen::Matrix3d H;
        const HRESULT hr = FitHomography(c, H);
        if (FAILED(hr))
            return hr;
        const size_t offs[8] = {Rec::AF_A, Rec::AF_B, Rec::AF_C, Rec::AF_D, Rec::AF_E, Rec::AF_F, Rec::AF_G, Rec::AF_H};
        for (int i = 0; i < 8; ++i)
            r.SetReal(offs[i], H(i / 3, i % 3));
        return S_OK;
    }
    default:
        return GFXRT_E_UNKNOWNKIND;
    }
}

class CGfxRotoTrans final : public TComObject<IGfxRotoTrans> {
public:
    HRESULT Clear() override
    {
        m_couples.clear();
        Forget();
        return S_OK;
    }
    HRESULT SetKind(uint32_t kind) override
    {
        m_kind = kind;
        return S_OK;
    }
    HRESULT AddCouple(const GfxRotoTransCouple* couple) override
    {
        if (!couple)
            return E_POINTER;
        if (couple->size != sizeof(GfxRotoTransCouple))
            return E_INVALIDARG;
        m_couples.push_back(*couple);
        return S_OK;
    }
    HRESULT Solve() override
    {
        Forget();
        if (!IsKnownKind(m_kind))
            return GFXRT_E_UNKNOWNKIND;
        const bool weighted = IsWeightedKind(m_kind);
        // Weights count relative to the largest: sums of weights near the ends of the doubles'
        // range would overflow or vanish.
        double largest = 0;
        for (const auto& k : m_couples)
            if (k.weight > largest)
                largest = k.weight;
        std::vector<SFitCouple> used;
        for (const auto& k : m_couples) {
            if (!(k.weight >= 0))
                continue; // negative or NaN: not used
            if (!IsUsableReal(k.srcX) || !IsUsableReal(k.srcY) || !IsUsableReal(k.dstX) || !IsUsableReal(k.dstY))
                return GFXRT_E_BADCOUPLE;
            if (weighted && !std::isfinite(k.weight))
                return GFXRT_E_BADCOUPLE;
            const double w = weighted ? k.weight / largest : 1.0;
            // Copies first: the couple record is packed, its doubles are not aligned.
            const double sx = k.srcX, sy = k.srcY, dx = k.dstX, dy = k.dstY;
            if (w > 0)
                used.push_back({{sx, sy}, {dx, dy}, w});
        }
        if (static_cast<int>(used.size()) < MinCouples(m_kind))
            return GFXRT_E_TOOFEWCOUPLES;
        Rec r;
        HRESULT hr = Fit(m_kind, used, r);
        if (FAILED(hr))
            return hr;
        hr = Load(r, true);
        if (FAILED(hr))
            return hr;
        // Residual-error statistics over the couples that took part.
        double sw = 0, se = 0, sn = 0;
        for (const auto& k : used) {
            const Eigen::Vector2d d = m_model.Apply(k.s.x(), k.s.y()) - k.d;
            sw += k.w;
            se += k.w * d.x() * d.x();
            sn += k.w * d.y() * d.y();
        }
        m_errE = std::sqrt(se / sw);
        m_errN = std::sqrt(sn / sw);
        return S_OK;
    }
    HRESULT Transform(const T_POINT2D* in, T_POINT2D* out) override { return TransformPoints(in, out, 1); }
    HRESULT InverseTransform(const T_POINT2D* in, T_POINT2D* out) override
    {
        if (!in || !out)
            return E_POINTER;
        const T_POINT2D p = *in;
        *out = p;
        if (!m_solved)
            return GFXRT_E_NOTSOLVED;
        Eigen::Vector2d u;
        if (!m_model.ApplyInverse(p.X, p.Y, u))
            return GFXRT_E_DEGENERATE;
        *out = {u.x(), u.y()};
        return S_OK;
    }
    HRESULT TransformPoints(const T_POINT2D* in, T_POINT2D* out, int count) override
    {
        if (count < 0)
            return E_INVALIDARG;
        if (count > 0 && (!in || !out))
            return E_POINTER;
        if (!m_solved) {
            std::copy(in, in + count, out);
            return GFXRT_E_NOTSOLVED;
        }
        for (int i = 0; i < count; ++i) {
            const Eigen::Vector2d v = m_model.Apply(in[i].X, in[i].Y);
            out[i] = {v.x(), v.y()};
        }
        return S_OK;
    }
    double GetRotation() override { return m_solved ? m_model.Rotation() : 0.0; }
    HRESULT GetResidualErrors(double* errE, double* errN) override
    {
        if (!errE || !errN)
            return E_POINTER;
        *errE = m_errE;
        *errN = m_errN;
        return m_solved ? S_OK : GFXRT_E_NOTSOLVED;
    }
    HRESULT IsSolved() override { return m_solved ? S_OK : S_FALSE; }
    uint32_t GetKind() override { return m_kind; }
    HRESULT GetParameters(GfxRotoTransStreamableCoeffs* params) override
    {
        if (!params)
            return E_POINTER;
        if (params->size != sizeof(GfxRotoTransStreamableCoeffs))
            return E_INVALIDARG;
        if (!m_solved)
            return GFXRT_E_NOTSOLVED;
        *params = m_params;
        return S_OK;
    }
    HRESULT SetParameters(const GfxRotoTransStreamableCoeffs* params) override
    {
        if (!params)
            return E_POINTER;
        if (params->size != sizeof(GfxRotoTransStreamableCoeffs))
            return E_INVALIDARG;
        Forget();
        const HRESULT hr = Load(*params, false);
        if (SUCCEEDED(hr))
            m_kind = params->kind;
        return hr;
    }

private:
    void Forget()
    {
        m_solved = false;
        m_params = Rec{};
        m_model = SModel{};
        m_errE = m_errN = UNDEFINED_REAL;
    }
    // A loaded record may be singular (a parametric scale of 0 sends everything to one point,
    // and the inverse then fails); an estimated one may not.
    HRESULT Load(const Rec& r, bool invertible)
    {
        SModel m;
        if (!ModelFromRecord(r, m))
            return GFXRT_E_UNKNOWNKIND;
        if (!m.IsFinite())
            return E_INVALIDARG;
        const double det = m.L.determinant();
        if (invertible && !(std::fabs(det) > 1e-15 * m.L.squaredNorm()))
            return GFXRT_E_DEGENERATE;
        m_model = m;
        m_params = r;
        m_solved = true;
        return S_OK;
    }

    std::vector<GfxRotoTransCouple> m_couples;
    uint32_t m_kind = GFXRT_KIND_CLASSIC_RIGID;
    bool m_solved = false;
    Rec m_params;
    SModel m_model;
    double m_errE = UNDEFINED_REAL, m_errN = UNDEFINED_REAL;
};

} // namespace

GEMRA_COM_CREATOR(GfxRotoTrans, IGfxRotoTrans::iid, [](void** out, void*) -> HRESULT {
    *out = static_cast<IGfxRotoTrans*>(new CGfxRotoTrans);
    return S_OK;
});

TSmartRef<IGfxRotoTrans> CreateGfxRotoTrans()
{
    return TSmartRef<IGfxRotoTrans>::Adopt(new CGfxRotoTrans);
}
