/*
 * Computes plane and elevation geometry: lines and their intersections, perpendicular feet,
 * polygon tests and measures, circles, and planes in space. Two points are reduced to a unit
 * direction, which a line stores as a point and an angle; functions that receive a line turn the
 * angle back into a direction. Lines are directed and signed offsets are positive to the left, so
 * swapping the two defining points flips the sign. No state is kept between calls. Failure comes
 * back as false, a code or UNDEFINED_REAL, so results must be checked before the outputs are read.
 */
#include "platform/geometry/PlaneGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Below this length two points count as one and a line has no direction.
constexpr double kPointTolerance = 1e-12;
// Below this sine two lines count as parallel.
constexpr double kParallelSine = 1e-12;
// Distance within which a point lies on a polygon's boundary.
constexpr double kBoundaryTolerance = 1e-10;

bool Usable(const T_POINT2D& p)
{
    return IsUsableReal(p.X) && IsUsableReal(p.Y);
}
bool Usable(const T_POINT3D& p)
{
    return IsUsableReal(p.X) && IsUsableReal(p.Y) && IsUsableReal(p.Z);
}
bool Usable(const T_STRAIGHTLINE& l)
{
    // The bound of 4 lies just above pi, so it admits every angle std::atan2 can return.
    return IsUsableReal(l.X0) && IsUsableReal(l.Y0) && std::isfinite(l.Angle) && std::fabs(l.Angle) <= 4;
}
// A tolerance for values computed from coordinates of magnitude mag: base near the origin, a few units
// in the last place of the coordinates far from it.
double ScaledTolerance(double base, double mag)
{
    // With base 1e-12 the second term takes over at magnitudes above roughly 560; at 5,000,000 it
    // gives about 9e-9.
    return std::max(base, 8 * DBL_EPSILON * mag);
}
double Magnitude(const T_POINT2D& p)
{
    return std::max(std::fabs(p.X), std::fabs(p.Y));
}
T_POINT2D Plan(const T_POINT3D& p)
{
    return {p.X, p.Y};
}

// The line through p with direction (ux, uy).
T_STRAIGHTLINE LineThrough(const T_POINT2D& p, double ux, double uy)
{
    T_STRAIGHTLINE l;
    l.X0 = p.X;
    l.Y0 = p.Y;
    l.Angle = std::atan2(uy, ux);
    return l;
}
// The unit direction; exact along the axes, where cos and sin of the rounded angle are not.
double DirX(const T_STRAIGHTLINE& l)
{
    // std::cos of the double nearest pi/2 is about 6e-17, which would push a point 5,000,000 along
    // a vertical line sideways by about 3e-10.
    return std::fabs(l.Angle) == PIGRE / 2 ? 0.0 : std::cos(l.Angle);
}
double DirY(const T_STRAIGHTLINE& l)
{
    return std::fabs(l.Angle) == PIGRE ? 0.0 : std::sin(l.Angle);
}
// Signed offset of p from the line, positive to the left.
double Offset(const T_STRAIGHTLINE& l, const T_POINT2D& p)
{
    // Cross product of the unit direction with the vector from the line's point to p. For a line
    // along +X through the origin and p = (3, 2) it is 1 * 2 - 0 * 3 = 2, on the left.
    return DirX(l) * (p.Y - l.Y0) - DirY(l) * (p.X - l.X0);
}
// Unit direction a -> b; false when a and b coincide.
bool UnitDirection(const T_POINT2D& a, const T_POINT2D& b, double& ux, double& uy, double* length = nullptr)
{
    if (!Usable(a) || !Usable(b))
        return false;
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double d = std::hypot(dx, dy);
    // The negated comparison also rejects a NaN length. ux, uy and length stay unwritten on
    // failure, and callers pass them uninitialised, so they must test the result first.
    if (!(d > kPointTolerance))
        return false;
    ux = dx / d;
    uy = dy / d;
    if (length)
        *length = d;
    return true;
}

// Tests X and Y only, also for 3D points, so a caller that needs Z checks it separately. A count
// of zero passes, which is why callers test their minimum count themselves.
template <typename P> bool AllUsable(const P* pts, int n)
{
    if (!pts)
        return false;
    for (int i = 0; i < n; ++i)
        if (!IsUsableReal(pts[i].X) || !IsUsableReal(pts[i].Y))
            return false;
    return true;
}

// Twice the signed area (shoelace), relative to the first vertex for precision on large coordinates.
template <typename P> double TwiceSignedArea(const P* pts, int n)
{
    double s = 0;
    const double ox = pts[0].X, oy = pts[0].Y;
    // Sums the fan of triangles from the first vertex, positive when counterclockwise. The unit
    // square (0,0), (1,0), (1,1), (0,1) gives 1 + 1 = 2.
    for (int i = 1; i + 1 < n; ++i)
        s += (pts[i].X - ox) * (pts[i + 1].Y - oy) - (pts[i + 1].X - ox) * (pts[i].Y - oy);
    return s;
}

template <typename P> bool Centroid(const P* pts, int n, double& cx, double& cy)
{
    if (n < 3 || !AllUsable(pts, n))
        return false;
    const double ox = pts[0].X, oy = pts[0].Y;
    double a2 = 0, sx = 0, sy = 0;
    // Each fan triangle has its centroid at a third of (x1 + x2, y1 + y2) from the first vertex,
    // weighted by its doubled signed area c. The sign of c cancels in the division, so orientation
    // does not matter. For the unit square a2 = 2 and sx = 2 + 1 = 3, hence cx = 3 / 6 = 0.5.
    for (int i = 1; i + 1 < n; ++i) {
        const double x1 = pts[i].X - ox, y1 = pts[i].Y - oy;
        const double x2 = pts[i + 1].X - ox, y2 = pts[i + 1].Y - oy;
        const double c = x1 * y2 - x2 * y1;
        a2 += c;
        sx += (x1 + x2) * c;
        sy += (y1 + y2) * c;
    }
    // Vertices on one line, or loops of opposite orientation that cancel, leave no area to divide
    // by.
    if (a2 == 0 || !std::isfinite(a2))
        return false;
    cx = ox + sx / (3 * a2);
    cy = oy + sy / (3 * a2);
    return true;
}

} // namespace

bool lcIsNAN(double v)
{
    return numRealIsNAN(v);
}
// The tolerance is absolute and inclusive. A NaN on either side compares false, and so do two
// equal infinities, whose difference is NaN.
bool lcIsEqual(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance;
}
bool lcIsZero(double a, double tolerance)
{
    return std::fabs(a) <= tolerance;
}

// The swapped std::atan2 arguments measure from north, clockwise, in [-pi, pi]: due west is -pi/2,
// not 3*pi/2. Coinciding points give 0, the same answer as due north.
double lcAzimut(double x1, double y1, double x2, double y2)
{
    if (!IsUsableReal(x1) || !IsUsableReal(y1) || !IsUsableReal(x2) || !IsUsableReal(y2))
        return UNDEFINED_REAL;
    const double dx = x2 - x1, dy = y2 - y1;
    if (dx == 0 && dy == 0)
        return 0;
    return std::atan2(dx, dy);
}
double lcAzimut(const T_POINT2D& from, const T_POINT2D& to)
{
    return lcAzimut(from.X, from.Y, to.X, to.Y);
}
// Counterclockwise from +X, unlike lcAzimut: due north is pi/2 here and 0 there.
double lcHAngle(const T_POINT2D& p0, const T_POINT2D& p1)
{
    if (!Usable(p0) || !Usable(p1))
        return UNDEFINED_REAL;
    const double dx = p1.X - p0.X, dy = p1.Y - p0.Y;
    if (dx == 0 && dy == 0)
        return 0;
    return std::atan2(dy, dx);
}
// Zero is straight up, pi/2 horizontal and pi straight down; a rise of 1 over a plan distance of 1
// gives pi/4. Coinciding points have no zenith and are undefined, not 0.
double lcZenith(const T_POINT3D& a, const T_POINT3D& b)
{
    if (!Usable(a) || !Usable(b))
        return UNDEFINED_REAL;
    const double h = std::hypot(b.X - a.X, b.Y - a.Y), dz = b.Z - a.Z;
    if (h == 0 && dz == 0)
        return UNDEFINED_REAL;
    return std::atan2(h, dz);
}

// Returns the square of the distance: (0,0) to (3,4) gives 25, where lcCalcSqrtDistance gives 5.
// Thresholds compared with it must be squared too.
double lcCalcDistance(const T_POINT2D& a, const T_POINT2D& b)
{
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    return dx * dx + dy * dy;
}
double lcCalcSqrtDistance(const T_POINT2D& a, const T_POINT2D& b)
{
    return std::hypot(b.X - a.X, b.Y - a.Y);
}
double lcCalcSqrtDistanceEx(double x1, double y1, double x2, double y2)
{
    return std::hypot(x2 - x1, y2 - y1);
}
double lcPointDistance3d(const T_POINT3D& a, const T_POINT3D& b)
{
    return std::sqrt((b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y) + (b.Z - a.Z) * (b.Z - a.Z));
}

bool lcCalcStraightLine(const T_POINT2D& p1, const T_POINT2D& p2, T_STRAIGHTLINE& line)
{
    double ux, uy;
    if (!UnitDirection(p1, p2, ux, uy))
        return false;
    line = LineThrough(p1, ux, uy);
    return true;
}

// Returns 0 with p written, 1 when there is no usable crossing (parallel or identical lines), and
// -1 for an unusable line; p keeps its value unless 0 is returned.
int lcCalcSLIntersection(const T_STRAIGHTLINE& l1, const T_STRAIGHTLINE& l2, T_POINT2D& p)
{
    if (!Usable(l1) || !Usable(l2))
        return -1;
    const double u1x = DirX(l1), u1y = DirY(l1), u2x = DirX(l2), u2y = DirY(l2);
    const double det = u1x * u2y - u1y * u2x; // sine of the angle between the lines
    if (std::fabs(det) < kParallelSine)
        return 1;
    // From the first line's own point: only differences of coordinates enter the products.
    const double wx = l2.X0 - l1.X0, wy = l2.Y0 - l1.Y0;
    // Distance along the first line, from crossing both sides of the equation with the second
    // direction. The X axis from (0,0) and a vertical line through (3,5) give det = 1 and s = 3 *
    // 1 - 5 * 0 = 3, so the crossing is (3,0).
    const double s = (wx * u2y - wy * u2x) / det;
    const T_POINT2D q{l1.X0 + s * u1x, l1.Y0 + s * u1y};
    // Nearly parallel lines that pass the sine test can still meet too far away to be a usable
    // coordinate.
    if (!Usable(q))
        return 1;
    p = q;
    return 0;
}

bool lcCalcPerpendicularSLP(const T_POINT2D& a, const T_POINT2D& b, const T_POINT2D& c, T_STRAIGHTLINE& line)
{
    double ux, uy;
    if (!Usable(c) || !UnitDirection(a, b, ux, uy))
        return false;
    line = LineThrough(c, uy, -ux); // the direction turned a quarter clockwise
    return true;
}
bool lcCalcPerpendicularSL(const T_POINT2D& p1, const T_POINT2D& p2, T_STRAIGHTLINE& line)
{
    return lcCalcPerpendicularSLP(p1, p2, p2, line);
}
bool lcCalcPerpendicularSLPEx(const T_STRAIGHTLINE& line, const T_POINT2D& p, T_STRAIGHTLINE& perpendicular)
{
    if (!Usable(line) || !Usable(p))
        return false;
    perpendicular = LineThrough(p, DirY(line), -DirX(line));
    return true;
}

bool lcCalcParallelSLDist(const T_POINT2D& p1, const T_POINT2D& p2, double s, T_STRAIGHTLINE& line)
{
    double ux, uy;
    if (!IsUsableReal(s) || !UnitDirection(p1, p2, ux, uy))
        return false;
    // The start moves along the left normal (-uy, ux) and the direction is kept. For (0,0) to
    // (10,0) and s = 2 the parallel passes through (0,2); a negative s goes to the right.
    line = LineThrough({p1.X - uy * s, p1.Y + ux * s}, ux, uy);
    return true;
}

bool lcCalcStraightLineBisector(const T_POINT2D& x, const T_POINT2D& d1, const T_POINT2D& d2, T_STRAIGHTLINE& line)
{
    double u1x, u1y, u2x, u2y;
    if (!UnitDirection(x, d1, u1x, u1y) || !UnitDirection(x, d2, u2x, u2y))
        return false;
    // Adding unit vectors makes the result independent of how far d1 and d2 lie from x. East plus
    // north gives (1,1), the 45 degree direction.
    double bx = u1x + u2x, by = u1y + u2y;
    const double b = std::hypot(bx, by);
    // Opposite directions cancel, and what remains of the sum is rounding noise. The first
    // direction turned a quarter clockwise is used: with d1 to the east the bisector points south.
    if (b < 1e-9) { // straight angle
        bx = u1y;
        by = -u1x;
    } else {
        bx /= b;
        by /= b;
    }
    line = LineThrough(x, bx, by);
    return true;
}

bool lcCalcStraightLineTan(const T_POINT2D& p, double m, int kind, T_STRAIGHTLINE& line)
{
    if (kind != 1 || std::isnan(m) || !Usable(p))
        return false;
    // An infinite slope of either sign gives the vertical line directed upwards; finite slopes
    // give a direction with positive X.
    if (std::isinf(m)) {
        line = LineThrough(p, 0, 1);
        return true;
    }
    const double d = std::hypot(1.0, m);
    line = LineThrough(p, 1 / d, m / d);
    return true;
}

bool lcCalcPointCoordsFromP0(const T_STRAIGHTLINE& line, const T_POINT2D& p0, double s, T_POINT2D& p)
{
    if (!Usable(line) || !Usable(p0) || !IsUsableReal(s))
        return false;
    // Only the line's direction is used, starting from p0 and not from the line's own point; p0
    // need not lie on the line. Computing into q keeps p unchanged on failure.
    const T_POINT2D q{p0.X + s * DirX(line), p0.Y + s * DirY(line)};
    if (!Usable(q))
        return false;
    p = q;
    return true;
}

double lcCalcDistanceLine2P(const T_POINT2D& p, const T_POINT2D& a, const T_POINT2D& b)
{
    double ux, uy;
    if (!Usable(p) || !UnitDirection(a, b, ux, uy))
        return UNDEFINED_REAL;
    return ux * (p.Y - a.Y) - uy * (p.X - a.X);
}

bool lcCalcRightAngleOffset(const T_POINT2D& p1, const T_POINT2D& p2, double along, double offset, double& x, double& y)
{
    double ux, uy;
    if (!IsUsableReal(along) || !IsUsableReal(offset) || !UnitDirection(p1, p2, ux, uy))
        return false;
    // Goes along the base line, then sideways along its left normal. With p1 = (0,0), p2 = (0,10),
    // along = 4 and offset = 1 the result is (-1,4).
    x = p1.X + along * ux - offset * uy;
    y = p1.Y + along * uy + offset * ux;
    return true;
}

double lcCalcSignedOffsetSL(const T_POINT2D& p, const T_STRAIGHTLINE& line)
{
    if (!Usable(line) || !Usable(p))
        return UNDEFINED_REAL;
    return Offset(line, p);
}

// The codes run against the sign of the offset: 1 is right of the line, -1 left, 0 on it.
int lcGetPointPos(const T_POINT2D& p, const T_STRAIGHTLINE& line)
{
    const double v = Offset(line, p); // positive on the left
    // A point on the line is off it by rounding of its coordinates: scale the tolerance to them.
    if (std::fabs(v) <=
        ScaledTolerance(kPointTolerance, std::max({Magnitude(p), std::fabs(line.X0), std::fabs(line.Y0)})))
        return 0;
    return v < 0 ? 1 : -1;
}

int lcOrthogonalIntersection(const T_POINT2D& p, const T_POINT2D& a, const T_POINT2D& b, T_POINT2D& foot)
{
    double ux, uy, len;
    if (!Usable(p) || !UnitDirection(a, b, ux, uy, &len))
        return LC_FOOT_FAILED;
    // Projection onto the direction, in length units from a. With a = (0,0), b = (10,0) and p =
    // (12,3), t is 12, beyond len = 10: the foot (12,0) is still written and the answer is
    // LC_FOOT_AFTER. Both ends count as inside.
    const double t = (p.X - a.X) * ux + (p.Y - a.Y) * uy;
    foot = {a.X + t * ux, a.Y + t * uy};
    if (t < 0)
        return LC_FOOT_BEFORE;
    if (t > len)
        return LC_FOOT_AFTER;
    return LC_FOOT_INSIDE;
}

bool lcCheckPtInRectEx(const T_POINT2D& c1, const T_POINT2D& c2, const T_POINT2D& p, double tolerance)
{
    // The corners may be any opposite pair in any order, and the border belongs to the rectangle.
    return p.X >= std::min(c1.X, c2.X) - tolerance && p.X <= std::max(c1.X, c2.X) + tolerance &&
           p.Y >= std::min(c1.Y, c2.Y) - tolerance && p.Y <= std::max(c1.Y, c2.Y) + tolerance;
}
bool lcCheckPtInRect(const T_POINT2D& c1, const T_POINT2D& c2, const T_POINT2D& p)
{
    return lcCheckPtInRectEx(c1, c2, p, 0);
}

bool lcInPolyL(const T_POINT2D& p, const T_POINT2D* poly, int n, bool boundaryInside)
{
    if (n < 3 || !Usable(p) || !AllUsable(poly, n))
        return false;
    const double tolerance = ScaledTolerance(kBoundaryTolerance, Magnitude(p));
    bool inside = false;
    // j trails i, starting with the edge from the last vertex to the first, so the polygon need
    // not repeat its first vertex.
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const T_POINT2D& a = poly[j];
        const T_POINT2D& b = poly[i];
        // On the edge a - b?
        const double ex = b.X - a.X, ey = b.Y - a.Y;
        const double len = std::hypot(ex, ey);
        const double cross = ex * (p.Y - a.Y) - ey * (p.X - a.X);
        // cross is the edge length times the distance from the edge's line, hence the factor len.
        // The rectangle test confines the match to the edge itself; for an edge of zero length
        // cross is 0 and that test alone decides.
        if (std::fabs(cross) <= tolerance * std::max(len, 1.0) && lcCheckPtInRectEx(a, b, p, tolerance))
            return boundaryInside;
        // Crossing number with the ray towards +X.
        if ((a.Y > p.Y) != (b.Y > p.Y)) {
            // The strict comparison on both ends counts a vertex level with p as below it, so a
            // ray through a vertex between a higher and a lower neighbour toggles once. Horizontal
            // edges never get here, so ey is not 0.
            const double xCross = a.X + (p.Y - a.Y) * ex / ey;
            if (p.X < xCross)
                inside = !inside;
        }
    }
    return inside;
}

namespace {
template <typename P> bool UnsignedArea(const P* pts, int n, double& area)
{
    area = 0;
    if (n < 3 || !AllUsable(pts, n))
        return false;
    area = std::fabs(TwiceSignedArea(pts, n)) / 2;
    return true;
}
} // namespace

bool lcPolygonArea2d(const T_POINT2D* pts, int n, double& area)
{
    return UnsignedArea(pts, n, area);
}
bool lcPolygonArea2dEx(const T_POINT3D* pts, int n, double& area)
{
    return UnsignedArea(pts, n, area);
}

bool lcPolygonPerimeter2dEx(const T_POINT3D* pts, int n, double& perimeter)
{
    perimeter = 0;
    if (n < 2 || !AllUsable(pts, n))
        return false;
    // The modulo adds the edge back to the first vertex even for two points: 5 apart, they give
    // 10.
    for (int i = 0; i < n; ++i)
        perimeter += lcCalcSqrtDistance(Plan(pts[i]), Plan(pts[(i + 1) % n]));
    return true;
}
bool lcPolygonPerimeter3d(const T_POINT3D* pts, int n, double& perimeter)
{
    perimeter = 0;
    if (n < 2 || !AllUsable(pts, n))
        return false;
    for (int i = 0; i < n; ++i)
        if (!IsUsableReal(pts[i].Z))
            return false;
    for (int i = 0; i < n; ++i)
        perimeter += lcPointDistance3d(pts[i], pts[(i + 1) % n]);
    return true;
}

bool lcPolygonCenterOfGravity2d(const T_POINT2D* pts, int n, T_POINT2D& c)
{
    double x, y;
    if (!Centroid(pts, n, x, y))
        return false;
    c = {x, y};
    return true;
}
bool lcPolygonCenterOfGravity3d(const T_POINT3D* pts, int n, T_POINT3D& c)
{
    double x, y;
    if (!Centroid(pts, n, x, y))
        return false;
    // Z is the plain mean of the vertices, while X and Y are weighted by area. Corner elevations
    // 0, 0, 3, 3 give 1.5; another vertex of elevation 0 on an edge lowers that to 1.2 without
    // moving X and Y.
    double z = 0;
    for (int i = 0; i < n; ++i)
        z += pts[i].Z;
    c = {x, y, z / n};
    return true;
}

bool lcMakeCircleFunc(const T_POINT2D& p1, const T_POINT2D& p2, const T_POINT2D& p3, T_POINT2D& centre, double& radius)
{
    if (!Usable(p1) || !Usable(p2) || !Usable(p3))
        return false;
    const double bx = p2.X - p1.X, by = p2.Y - p1.Y, cx = p3.X - p1.X, cy = p3.Y - p1.Y;
    const double d = 2 * (bx * cy - by * cx);
    const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    // d is compared with the squared side lengths, so the test for points on one line does not
    // depend on the size of the figure.
    if (std::fabs(d) <= 1e-12 * std::max(b2 + c2, 1e-300))
        return false;
    // The centre relative to p1, where both perpendicular bisectors meet; its length is therefore
    // the radius. For (0,0), (2,0), (0,2): d = 8 and the centre is (1,1).
    const double ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
    centre = {p1.X + ux, p1.Y + uy};
    radius = std::hypot(ux, uy);
    return true;
}

int lcIntersectCircleStraightLine(const T_POINT2D& centre, double radius, const T_STRAIGHTLINE& line, T_POINT2D& p1,
                                  T_POINT2D& p2)
{
    if (!Usable(line) || !Usable(centre) || !IsUsableReal(radius) || radius < 0)
        return 0;
    const double dist = Offset(line, centre);
    const T_POINT2D foot{centre.X + dist * DirY(line), centre.Y - dist * DirX(line)};
    // Square of half the chord: radius 5 and distance 3 give 25 - 9 = 16, so the points lie 4
    // either side of the foot. p1 is behind it along the line's direction, p2 ahead.
    const double h2 = radius * radius - dist * dist;
    const double tol = 1e-12 * std::max(radius * radius, 1.0);
    if (h2 < -tol)
        return 0;
    // Within the tolerance the line counts as tangent, and both outputs receive the single point.
    if (h2 <= tol) {
        p1 = p2 = foot;
        return 1;
    }
    const double h = std::sqrt(h2);
    p1 = {foot.X - h * DirX(line), foot.Y - h * DirY(line)};
    p2 = {foot.X + h * DirX(line), foot.Y + h * DirY(line)};
    return 2;
}

int lcIntersectCircle2Circle(const T_POINT2D& c1, double r1, const T_POINT2D& c2, double r2, T_POINT2D& p1,
                             T_POINT2D& p2)
{
    double ux, uy, d;
    if (!IsUsableReal(r1) || !IsUsableReal(r2) || r1 < 0 || r2 < 0 || !UnitDirection(c1, c2, ux, uy, &d))
        return 0;
    // Distance from c1 to the common chord, where both circles have the same half chord. Radii 3
    // and 4 with d = 5 give a = 1.8, h2 = 5.76 and h = 2.4. Circles apart or one within the other
    // make h2 negative.
    const double a = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
    const double h2 = r1 * r1 - a * a;
    const double tol = 1e-12 * std::max(r1 * r1, 1.0);
    if (h2 < -tol)
        return 0;
    const T_POINT2D m{c1.X + a * ux, c1.Y + a * uy};
    if (h2 <= tol) {
        p1 = p2 = m;
        return 1;
    }
    const double h = std::sqrt(h2);
    p1 = {m.X - h * uy, m.Y + h * ux}; // left of c1 -> c2
    p2 = {m.X + h * uy, m.Y - h * ux};
    return 2;
}

bool lcTrilat(const T_POINT2D& p1, const T_POINT2D& p2, double d1, double d2, bool left, double& x, double& y)
{
    T_POINT2D l, r;
    if (lcIntersectCircle2Circle(p1, d1, p2, d2, l, r) == 0)
        return false;
    // Relies on lcIntersectCircle2Circle putting the point left of p1 -> p2 first; exchanging the
    // points with their distances mirrors the choice.
    x = left ? l.X : r.X;
    y = left ? l.Y : r.Y;
    return true;
}

bool lcMakePlaneFrom3Pt(T_PLANE& plane, const T_POINT3D& a, const T_POINT3D& b, const T_POINT3D& c)
{
    if (!Usable(a) || !Usable(b) || !Usable(c))
        return false;
    const double ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z;
    const double vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double n = std::sqrt(nx * nx + ny * ny + nz * nz);
    const double lu = std::sqrt(ux * ux + uy * uy + uz * uz), lv = std::sqrt(vx * vx + vy * vy + vz * vz);
    // n is lu * lv times the sine of the angle at a, so this rejects points on one line whatever
    // the triangle's size.
    if (!(n > 1e-12 * lu * lv) || !(n > 0))
        return false;
    plane.A = nx / n;
    plane.B = ny / n;
    plane.C = nz / n;
    // With the unit normal, A*x + B*y + C*z + D is the signed distance from the plane, positive
    // above it when a, b, c run counterclockwise in plan.
    plane.D = -(plane.A * a.X + plane.B * a.Y + plane.C * a.Z);
    return true;
}

bool lcMakePlaneFrom2PtRightSlope(T_PLANE& plane, const T_POINT3D& p1, const T_POINT3D& p2, double angle)
{
    double ux, uy, len;
    if (!Usable(p1) || !Usable(p2) || !std::isfinite(angle) || std::fabs(angle) >= PIGRE / 2 ||
        !UnitDirection(Plan(p1), Plan(p2), ux, uy, &len))
        return false;
    const double grade = (p2.Z - p1.Z) / len, t = std::tan(angle);
    // z = p1.Z + grade * along - t * toTheRight, with along = (p - p1).u and toTheRight = (p - p1).(uy, -ux)
    const double kx = grade * ux - t * uy, ky = grade * uy + t * ux;
    // The coefficients are grades, not a unit normal, and C = -1 makes the expression positive
    // below the plane. From (0,0,10) to (10,0,11) with tan(angle) = 0.5, A = 0.1, B = 0.5 and D =
    // 10; two units to the right at (0,-2) z is 9.
    plane.A = kx;
    plane.B = ky;
    plane.C = -1;
    plane.D = p1.Z - kx * p1.X - ky * p1.Y;
    return true;
}

bool lcElevationOnPlane(const T_PLANE& plane, const T_POINT2D& p, double& z)
{
    // A vertical plane has no single elevation over a point. z keeps its value on every failure.
    if (!Usable(p) || !std::isfinite(plane.C) || std::fabs(plane.C) < 1e-12)
        return false;
    const double v = -(plane.A * p.X + plane.B * p.Y + plane.D) / plane.C;
    if (!IsUsableReal(v))
        return false;
    z = v;
    return true;
}
