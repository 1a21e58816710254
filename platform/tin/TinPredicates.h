#pragma once
// Exact plane predicates: every decision of the triangulation is taken on the exact sign of the
// determinant of the input doubles. A floating-point evaluation with a proven error bound answers
// almost every call and is taken in line; only when it cannot decide is the determinant evaluated
// exactly with floating-point expansions.

#include <cmath>
#include <limits>

namespace tin {

namespace predicates_detail {
constexpr double kEps = std::numeric_limits<double>::epsilon() * 0.5;
constexpr double kOrientBound = (3.0 + 16.0 * kEps) * kEps;
constexpr double kInCircleBound = (10.0 + 96.0 * kEps) * kEps;

// What the filters leave undecided.
int Orient2DUndecided(double ax, double ay, double bx, double by, double cx, double cy, double det, double detsum);
int InCircleUndecided(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);
} // namespace predicates_detail

// > 0 when a, b, c turn counter-clockwise, < 0 clockwise, 0 exactly collinear.
inline int Orient2D(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double detleft = (ax - cx) * (by - cy);
    const double detright = (ay - cy) * (bx - cx);
    const double det = detleft - detright;
    const double detsum = std::fabs(detleft) + std::fabs(detright);
    const double bound = predicates_detail::kOrientBound * detsum;
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    return predicates_detail::Orient2DUndecided(ax, ay, bx, by, cx, cy, det, detsum);
}

// > 0 when d lies strictly inside the circle through a, b, c (counter-clockwise), < 0 outside,
// 0 exactly on it.
inline int InCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    const double adx = ax - dx, bdx = bx - dx, cdx = cx - dx;
    const double ady = ay - dy, bdy = by - dy, cdy = cy - dy;
    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    const double alift = adx * adx + ady * ady;
    const double cdxady = cdx * ady, adxcdy = adx * cdy;
    const double blift = bdx * bdx + bdy * bdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    const double clift = cdx * cdx + cdy * cdy;
    const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                             (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                             (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    const double bound = predicates_detail::kInCircleBound * permanent;
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    return predicates_detail::InCircleUndecided(ax, ay, bx, by, cx, cy, dx, dy);
}

// The exact evaluations alone (tests compare them with the filtered ones).
int Orient2DExact(double ax, double ay, double bx, double by, double cx, double cy);
int InCircleExact(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

} // namespace tin
