/*
 * Computes plan geometry on survey points: angles, positions and elevations along a line, and
 * edits such as offsetting a polyline, extending a segment to an outline and squaring corners.
 * Lines are built and intersected in X and Y through the lc functions, while Z is interpolated or
 * shifted separately. No state is kept between calls. Offsetting and squaring overwrite the
 * caller's vertices in place, so they first copy the original positions that later steps still
 * read.
 */
#include "platform/geometry/GeometryPrimitives.h"

#include "platform/geometry/PlaneGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// An absolute tolerance: above 1 in size, neighbouring doubles lie at least this far apart, so
// there only identical coordinates merge.
constexpr double kMergeTolerance = 2.220446049250313e-16;

bool UsableXY(double x, double y)
{
    return IsUsableReal(x) && IsUsableReal(y);
}
T_POINT2D Plan(const T_POINT3D& p)
{
    return {p.X, p.Y};
}
// Stands for a missing neighbour at an open end, and for the result of a vertex without usable
// coordinates.
const T_POINT2D kUndefined{UNDEFINED_REAL, UNDEFINED_REAL};

} // namespace

// Brings an angle into 0 to 2*pi, for example -pi/2 to 3*pi/2; a magnitude above 1e45 gives 0.
// Exactly 2*pi is kept, so a full turn can come back as either end of the range.
double NormalizeAngle2Pi(double a)
{
    if (std::fabs(a) > 1e45)
        return 0;
    // Far from the range the loops below would take too long, or never end once 2*pi is below the
    // angle's precision.
    if (std::fabs(a) > 1e6)
        a = std::fmod(a, PIGRE2);
    while (a < 0)
        a += PIGRE2;
    while (a > PIGRE2)
        a -= PIGRE2;
    return a;
}

// Compares each axis separately and strictly, so the accepted area is a square and a tolerance of
// 0 matches nothing.
bool PointsEqual2D(const T_POINT2D& p, const T_POINT2D& q, double tol)
{
    return std::fabs(p.X - q.X) < tol && std::fabs(p.Y - q.Y) < tol;
}

double AzimuthFromNorth(const T_POINT2D& A, const T_POINT2D& B)
{
    if (std::fabs(A.X) > 1e45 || std::fabs(A.Y) > 1e45 || std::fabs(B.X) > 1e45 || std::fabs(B.Y) > 1e45)
        return UNDEFINED_REAL;
    const double dx = B.X - A.X, dy = B.Y - A.Y;
    double a;
    // Nearly level in Y, dx / dy would blow up, so the direction is taken as due east or west, or
    // 0 when dx is 0 too.
    if (std::fabs(dy) < 1e-6)
        a = dx > 0 ? PIGRE / 2 : (dx < 0 ? -PIGRE / 2 : 0);
    else {
        a = std::atan(dx / dy);
        // The arctangent covers only the northern half. From (0,0) to (1,-1) it gives -pi/4, and
        // adding pi yields 3*pi/4, clockwise from north.
        if (B.Y < A.Y)
            a += PIGRE;
    }
    if (a < 0)
        a += PIGRE2;
    else if (a >= PIGRE2)
        a -= PIGRE2;
    return a;
}

double InterpolateElevationOnSegment(const T_POINT2D& A, const T_POINT2D& B, const T_POINT2D& P, double zA, double zB)
{
    if (!UsableXY(A.X, A.Y) || !UsableXY(B.X, B.Y) || !UsableXY(P.X, P.Y))
        return UNDEFINED_REAL;
    const double dAB = lcCalcSqrtDistance(A, B);
    if (dAB == 0)
        return UNDEFINED_REAL;
    // The ratio is not limited to the segment: with AB 10 long, elevations 0 and 10, and P 15 from
    // A beyond B, the result is 15.
    const double z = zA + lcCalcSqrtDistance(A, P) * (zB - zA) / dAB;
    return std::isfinite(z) ? z : UNDEFINED_REAL;
}

// Sets only P.X and P.Y; P.Z is left to the caller.
bool PointAtElevationOnLine(const T_POINT3D& A, const T_POINT3D& B, T_POINT3D& P, double z)
{
    const double d = lcCalcSqrtDistance(Plan(A), Plan(B));
    const double dz = B.Z - A.Z;
    // A level line has no single point at z, so A's position is returned and the answer tells
    // whether z is A's elevation.
    if (dz == 0) {
        P.X = A.X;
        P.Y = A.Y;
        return std::fabs(z - A.Z) < 0.0001;
    }
    T_STRAIGHTLINE line;
    if (!lcCalcStraightLine(Plan(A), Plan(B), line))
        return false;
    T_POINT2D q;
    // The distance is signed: with A at 100, B at 110 and 50 between them, z = 104 lies 20 from A
    // towards B, and z = 98 lies 10 behind A.
    if (!lcCalcPointCoordsFromP0(line, Plan(A), (z - A.Z) / dz * d, q))
        return false;
    P.X = q.X;
    P.Y = q.Y;
    return true;
}

// s is measured in plan, not along the slope, and may be negative; P is written only on success.
bool PointAtDistanceOnLine3D(const T_POINT3D& A, const T_POINT3D& B, T_POINT3D& P, double s)
{
    T_STRAIGHTLINE line;
    T_POINT2D q;
    if (!lcCalcStraightLine(Plan(A), Plan(B), line) || !lcCalcPointCoordsFromP0(line, Plan(A), s, q))
        return false;
    const double d = lcCalcSqrtDistance(Plan(A), Plan(B));
    const double dz = B.Z - A.Z;
    P.X = q.X;
    P.Y = q.Y;
    P.Z = dz == 0 ? A.Z : A.Z + s * dz / d;
    return true;
}

bool PointAtDistanceOnLine(const T_POINT2D& P, const T_POINT2D& Q, T_POINT2D& out, double s)
{
    T_STRAIGHTLINE line;
    if (!lcCalcStraightLine(P, Q, line))
        return false;
    return lcCalcPointCoordsFromP0(line, P, s, out);
}

namespace {

bool Coincide(const T_POINT3D& v, const T_POINT2D& p)
{
    return UsableXY(v.X, v.Y) && std::fabs(v.X - p.X) < kMergeTolerance && std::fabs(v.Y - p.Y) < kMergeTolerance;
}

// Where the perpendicular to from->C through C meets `line`; C itself when they do not meet.
T_POINT2D PerpendicularMeet(const T_POINT2D& from, const T_POINT2D& C, const T_STRAIGHTLINE& line)
{
    T_STRAIGHTLINE perp;
    T_POINT2D r = C;
    if (lcCalcPerpendicularSL(from, C, perp))
        lcCalcSLIntersection(perp, line, r);
    return r;
}

} // namespace

bool OffsetPolylineVertices(bool closed, T_POINT3D* V, int n, double dist, double dz)
{
    if (n < 2 || !V)
        return false;
    // Both ends are copied now because V[0] is already shifted when the last vertex of a closed
    // polyline needs it as its neighbour.
    const T_POINT2D F = Plan(V[0]);
    const T_POINT2D L = Plan(V[n - 1]);
    T_POINT2D current = closed ? L : kUndefined;
    const bool shiftZ = std::fabs(dz) <= 1e45;
    int i = 0;
    while (i < n) {
        const T_POINT2D P = current;
        int k = 0;
        if (IsUsableReal(P.X))
            while (i < n && Coincide(V[i], P)) {
                ++i;
                ++k;
            }
        // Reached when all vertices coincide with the last one of a closed polyline; V[i] would
        // then lie past the array.
        if (k >= n)
            return false;
        const T_POINT2D C = Plan(V[i]);
        // Repeated vertices are treated as one corner, since a zero-length side has no direction
        // to offset.
        while (i + 1 < n && Coincide(V[i + 1], C)) {
            ++i;
            ++k;
        }
        const T_POINT2D N = i + 1 < n ? Plan(V[i + 1]) : (closed ? F : kUndefined);

        T_POINT2D R = kUndefined;
        // An unusable vertex gets undefined X and Y, and its neighbours are then offset like open
        // ends.
        if (UsableXY(C.X, C.Y)) {
            R = C;
            const bool pUsable = UsableXY(P.X, P.Y), nUsable = UsableXY(N.X, N.Y);
            T_STRAIGHTLINE a, b;
            const bool hasA = pUsable && lcCalcParallelSLDist(P, C, -dist, a);
            const bool hasB = nUsable && lcCalcParallelSLDist(C, N, -dist, b);
            if (hasA && hasB) {
                // On a nearly straight run the two parallels almost coincide and their crossing is
                // unstable, so the corner moves square to the incoming side instead. A true corner
                // takes the crossing: sides meeting at a right angle, offset by 1, move it by 1 in
                // both X and Y.
                if (std::fabs(lcCalcDistanceLine2P(C, P, N)) < 0.00001 || lcCalcSLIntersection(a, b, R) != 0)
                    R = PerpendicularMeet(P, C, b);
            } else if (hasA) {
                R = PerpendicularMeet(P, C, a);
            } else if (hasB) {
                R = PerpendicularMeet(N, C, b);
            }
        }
        // The whole merged run gets the same position, so the vertex count is unchanged; i = 4
        // with k = 2 writes vertices 2 to 4.
        for (int j = i - k; j <= i; ++j) {
            V[j].X = R.X;
            V[j].Y = R.Y;
            if (shiftZ)
                V[j].Z += dz;
        }
        // The position before the shift, because the next side must be offset from its original
        // line.
        current = C;
        ++i;
    }
    return true;
}

// Moves B to the crossing nearest to it on the unlimited line through A and B, even behind A.
// Without a crossing B keeps its X and Y and the result is still true.
bool ExtendSegmentToPolyline(bool closed, const T_POINT3D* V, int n, const T_POINT3D& A, T_POINT3D& B)
{
    if (n < 2 || !V)
        return false;
    const T_POINT2D B0 = Plan(B);
    T_STRAIGHTLINE line;
    if (lcCalcStraightLine(Plan(A), B0, line)) {
        double best = DBL_MAX;
        const double ax = A.X, ay = A.Y, dx = B0.X - ax, dy = B0.Y - ay;
        auto tryEdge = [&](const T_POINT3D& e1, const T_POINT3D& e2) {
            T_STRAIGHTLINE edge;
            if (!UsableXY(e1.X, e1.Y) || !UsableXY(e2.X, e2.Y) || !lcCalcStraightLine(Plan(e1), Plan(e2), edge))
                return;
            // The crossing on the edge's own parameter t (0 at e1, 1 at e2), with a tolerance relative to
            // the edge's length: a crossing computed as a point and tested against the edge's rectangle
            // falls off a horizontal or vertical edge by one unit in the last place.
            const double ex = e2.X - e1.X, ey = e2.Y - e1.Y;
            // The cross product of both directions, which is their lengths times the sine of the
            // angle between them; the test below is thus independent of scale. For the edge (5,-5)
            // to (5,5), A (0,0) and B (3,0), det is -30 and t is -15 / -30 = 0.5, giving (5,0).
            const double det = ex * dy - ey * dx;
            if (std::fabs(det) < 1e-12 * std::hypot(ex, ey) * std::hypot(dx, dy))
                return; // parallel
            const double t = ((ax - e1.X) * dy - (ay - e1.Y) * dx) / det;
            constexpr double kEdgeTolerance = 1e-9;
            // Written as a negation so that a NaN is rejected too.
            if (!(t >= -kEdgeTolerance && t <= 1 + kEdgeTolerance))
                return;
            const double tc = std::clamp(t, 0.0, 1.0);
            const T_POINT2D x{e1.X + tc * ex, e1.Y + tc * ey};
            const double d = lcCalcDistance(x, B0);
            if (d < best) {
                best = d;
                B.X = x.X;
                B.Y = x.Y;
            }
        };
        if (closed)
            tryEdge(V[n - 1], V[0]);
        for (int i = 1; i < n; ++i)
            tryEdge(V[i - 1], V[i]);
    }
    // Extrapolated along the line from A: a crossing behind A takes the signed distance, so the grade
    // A->B continues instead of being mirrored.
    const double dz = B.Z - A.Z;
    const double d0 = lcCalcSqrtDistance(Plan(A), B0);
    if (d0 > 0.0001) {
        // Projects the new B on the original direction. With A at elevation 0 and B 10 away at 1,
        // a crossing at 15 gives 1.5 and one at -5 gives -0.5.
        const double along = ((B.X - A.X) * (B0.X - A.X) + (B.Y - A.Y) * (B0.Y - A.Y)) / d0;
        B.Z = A.Z + along * dz / d0;
    } else {
        B.Z = A.Z;
    }
    return true;
}

// C supplies only the direction on entry; it is replaced by the point at len from B whose turn
// from AB is a multiple of 45 degrees.
void SquarePolygonCorner(const T_POINT2D& A, const T_POINT2D& B, T_POINT2D& C, double len)
{
    const double step = PIGRE / 4;
    const double azAB = lcAzimut(A, B);
    const double turn = NormalizeAngle2Pi(lcAzimut(B, C) - azAB);
    // Adding slightly less than a half sends a turn midway between two steps to the lower one. A
    // turn of 100 degrees gives floor(2.22 + 0.49999) = 2 steps, or 90 degrees.
    const double rounded = std::floor(turn / step + 0.49999) * step;
    const double az = NormalizeAngle2Pi(azAB + rounded);
    C.X = B.X + len * std::sin(az);
    C.Y = B.Y + len * std::cos(az);
}

bool SquarePolygonAngles(bool closed, T_POINT2D* V, int n)
{
    if (n < 3 || !V)
        return false;
    T_POINT2D g0;
    if (!lcPolygonCenterOfGravity2d(V, n, g0))
        return false;
    const T_POINT2D first = V[0];
    // Side lengths come from the original vertices, but V[i - 1] is already moved when side i is
    // measured, so its old position is carried along.
    T_POINT2D prevOnEntry = V[1];
    for (int i = 2; i < n; ++i) {
        const T_POINT2D onEntry = V[i];
        SquarePolygonCorner(V[i - 2], V[i - 1], V[i], lcCalcSqrtDistance(prevOnEntry, onEntry));
        prevOnEntry = onEntry;
    }
    if (closed) {
        T_POINT2D f = first;
        // The length 1.0 is arbitrary, as f only fixes the direction of the closing side. V[0]
        // then slides along the first side to meet it, which keeps the first side's direction;
        // without a crossing it stays.
        SquarePolygonCorner(V[n - 2], V[n - 1], f, 1.0);
        T_STRAIGHTLINE l1, l2;
        T_POINT2D x;
        if (lcCalcStraightLine(V[0], V[1], l1) && lcCalcStraightLine(f, V[n - 1], l2) &&
            lcCalcSLIntersection(l1, l2, x) == 0)
            V[0] = x;
    }
    T_POINT2D g1;
    if (!lcPolygonCenterOfGravity2d(V, n, g1))
        return false;
    // Squaring works outward from the first side and makes the figure drift, so it is moved back
    // onto its original centre of gravity.
    for (int i = 0; i < n; ++i) {
        V[i].X += g0.X - g1.X;
        V[i].Y += g0.Y - g1.Y;
    }
    return true;
}

// Minimises the Y deviations only, so swapping the axes gives another line. For (0,0), (1,2) and
// (2,1) the slope is 1 / 2 and b is 0.5, so the ends are (0,0.5) and (2,1.5).
bool FitLeastSquaresLine(int n, const T_POINT2D* P, T_POINT2D& start, T_POINT2D& end)
{
    if (n < 2 || !P)
        return false;
    double sx = 0, sy = 0, xmin = DBL_MAX, xmax = -DBL_MAX;
    for (int i = 0; i < n; ++i) {
        sx += P[i].X;
        sy += P[i].Y;
        xmin = std::fmin(xmin, P[i].X);
        xmax = std::fmax(xmax, P[i].X);
    }
    if (!(xmax > xmin)) // all X equal: no line y = a*x + b
        return false;
    // Centred sums: survey coordinates in the millions would cancel in n*Sxx - Sx^2.
    const double mx = sx / n, my = sy / n;
    double sxx = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        sxx += (P[i].X - mx) * (P[i].X - mx);
        sxy += (P[i].X - mx) * (P[i].Y - my);
    }
    // Distinct X values can still have squares that underflow to 0 or overflow, leaving no usable
    // slope.
    if (!(sxx > 0) || !std::isfinite(sxx))
        return false;
    const double a = sxy / sxx, b = my - a * mx;
    start = {xmin, a * xmin + b};
    end = {xmax, a * xmax + b};
    return true;
}
