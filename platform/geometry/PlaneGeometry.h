#pragma once
// Plane geometry on survey coordinates: azimuths, distances, straight lines, intersections, polygons,
// circles and planes. No state, no allocation.
//
// Conventions (every function keeps them):
// - Angles are radians. An azimuth is measured from north (+Y) clockwise: a direction of azimuth a has the
//   unit vector (sin a, cos a). A direction angle (lcHAngle) is mathematical: from east (+X), counterclockwise.
// - A straight line is directed. "Left" and "right" are as seen walking along it.
// - Signed offsets and distances across a line are positive to the LEFT (lcCalcParallelSLDist,
//   lcCalcDistanceLine2P, lcCalcRightAngleOffset, T_LINE2D::PtDistance).
// - lcGetPointPos answers 1 for a point on the RIGHT of the line, -1 on its left, 0 on it.
// - A perpendicular (lcCalcPerpendicularSL, ...SLP, ...SLPEx) is directed to the right of the line it is
//   perpendicular to (the line's azimuth + pi/2): the first point of lcCalcPerpendicularSL lies on the
//   right (lcGetPointPos = 1) of the perpendicular built through the second point.
// - Polygon areas are unsigned (never negative), whatever the vertex order; polygons are closed implicitly
//   (the last vertex joins the first) and perimeters include that closing edge.
// - lcInPolyL: a point on the polygon's boundary (within 1e-10, scaled like lcGetPointPos far from the
//   origin) is inside only when boundaryInside is true.
// - lcCheckPtInRect / lcCheckPtInRectEx include the rectangle's border.
// - lcMakePlaneFrom2PtRightSlope: the plane holds the 3D segment p1->p2 and, for a positive angle, falls to
//   the right of p1->p2 (its elevation drops by tan(angle) per unit of distance to the right).
// - lcTrilat / lcIntersectCircle2Circle: "left" is the left of the line from the first centre to the second.
// - A coordinate is usable when finite and of magnitude at most 1e45; functions refuse unusable input
//   (false, a failure code, or UNDEFINED_REAL).

#include "platform/geometry/GeoTypes.h"
#include "platform/numbers/RealValue.h"

// Tolerance of lcIsEqual / lcIsZero.
inline constexpr double LC_EQUAL_TOLERANCE = 1e-9;

bool lcIsNAN(double v); // NaN or the undefined real
bool lcIsEqual(double a, double b, double tolerance = LC_EQUAL_TOLERANCE);
bool lcIsZero(double a, double tolerance = LC_EQUAL_TOLERANCE);

// Azimuth from `from` to `to` in (-pi, pi]: may be negative, callers normalise with angRound0_2PIGRE.
// 0 for coincident points; UNDEFINED_REAL for an unusable coordinate.
double lcAzimut(const T_POINT2D& from, const T_POINT2D& to);
double lcAzimut(double x1, double y1, double x2, double y2);
// Direction angle p0 -> p1 in (-pi, pi], from east counterclockwise; 0 for coincident points.
double lcHAngle(const T_POINT2D& p0, const T_POINT2D& p1);
// Zenith angle from a to b in [0, pi] (0 straight up); UNDEFINED_REAL for coincident points.
double lcZenith(const T_POINT3D& a, const T_POINT3D& b);

double lcCalcDistance(const T_POINT2D& a, const T_POINT2D& b); // the SQUARED plane distance
double lcCalcSqrtDistance(const T_POINT2D& a, const T_POINT2D& b);
double lcCalcSqrtDistanceEx(double x1, double y1, double x2, double y2);
double lcPointDistance3d(const T_POINT3D& a, const T_POINT3D& b);

// The line p1 -> p2; false when the points coincide (within 1e-12) or are unusable.
bool lcCalcStraightLine(const T_POINT2D& p1, const T_POINT2D& p2, T_STRAIGHTLINE& line);
// 0 when the lines meet (point set); 1 when they are parallel or the same line; -1 for a bad record.
int lcCalcSLIntersection(const T_STRAIGHTLINE& l1, const T_STRAIGHTLINE& l2, T_POINT2D& p);
// Perpendicular to p1 -> p2 through p2.
bool lcCalcPerpendicularSL(const T_POINT2D& p1, const T_POINT2D& p2, T_STRAIGHTLINE& line);
// Perpendicular to a -> b through c.
bool lcCalcPerpendicularSLP(const T_POINT2D& a, const T_POINT2D& b, const T_POINT2D& c, T_STRAIGHTLINE& line);
// Perpendicular to `line` through p.
bool lcCalcPerpendicularSLPEx(const T_STRAIGHTLINE& line, const T_POINT2D& p, T_STRAIGHTLINE& perpendicular);
// Parallel to p1 -> p2, same direction, at signed distance s (positive to the left).
bool lcCalcParallelSLDist(const T_POINT2D& p1, const T_POINT2D& p2, double s, T_STRAIGHTLINE& line);
// Bisector of the angle d1 - x - d2, through x, directed into the angle; for a straight angle the
// perpendicular to x -> d1, directed to its right. False when x coincides with d1 or d2.
bool lcCalcStraightLineBisector(const T_POINT2D& x, const T_POINT2D& d1, const T_POINT2D& d2, T_STRAIGHTLINE& line);
// Line through p with slope m = dy/dx (kind 1, the only kind), directed towards growing X; an infinite
// slope gives the line towards north. False for a NaN slope or another kind.
bool lcCalcStraightLineTan(const T_POINT2D& p, double m, int kind, T_STRAIGHTLINE& line);
// The point at signed distance s from p0 along the line's direction.
bool lcCalcPointCoordsFromP0(const T_STRAIGHTLINE& line, const T_POINT2D& p0, double s, T_POINT2D& p);
// Signed offset of p from the line a -> b (positive to the left); UNDEFINED_REAL when a and b coincide.
double lcCalcDistanceLine2P(const T_POINT2D& p, const T_POINT2D& a, const T_POINT2D& b);
// The point at chainage `along` from p1 towards p2 and offset `offset` (positive to the left).
bool lcCalcRightAngleOffset(const T_POINT2D& p1, const T_POINT2D& p2, double along, double offset, double& x,
                            double& y);
// Signed offset of p from the line (positive to the left); UNDEFINED_REAL for an unusable point or line.
double lcCalcSignedOffsetSL(const T_POINT2D& p, const T_STRAIGHTLINE& line);
// 1 right of the line, -1 left, 0 on it (within 1e-12, or a few units in the last place of coordinates
// far from the origin).
int lcGetPointPos(const T_POINT2D& p, const T_STRAIGHTLINE& line);

enum : int {
    LC_FOOT_FAILED = 0, // a and b coincide or a coordinate is unusable
    LC_FOOT_BEFORE = 1, // the foot lies on the line before a
    LC_FOOT_AFTER = 2,  // the foot lies on the line beyond b
    LC_FOOT_INSIDE = 3, // the foot lies on the segment, its ends included
};
// Orthogonal foot of p on the segment a - b.
int lcOrthogonalIntersection(const T_POINT2D& p, const T_POINT2D& a, const T_POINT2D& b, T_POINT2D& foot);

bool lcCheckPtInRect(const T_POINT2D& c1, const T_POINT2D& c2, const T_POINT2D& p);
// As lcCheckPtInRect with the rectangle widened by `tolerance` on every side.
bool lcCheckPtInRectEx(const T_POINT2D& c1, const T_POINT2D& c2, const T_POINT2D& p, double tolerance = 0.001);

bool lcInPolyL(const T_POINT2D& p, const T_POINT2D* poly, int n, bool boundaryInside);

// Unsigned area; false (area 0) for fewer than 3 vertices or an unusable vertex.
bool lcPolygonArea2d(const T_POINT2D* pts, int n, double& area);
bool lcPolygonArea2dEx(const T_POINT3D* pts, int n, double& area); // plan area of 3D vertices
// Closed perimeters; false for fewer than 2 vertices or an unusable vertex.
bool lcPolygonPerimeter2dEx(const T_POINT3D* pts, int n, double& perimeter);
bool lcPolygonPerimeter3d(const T_POINT3D* pts, int n, double& perimeter);
// Area centroid; false for fewer than 3 vertices, an unusable vertex or a zero area.
bool lcPolygonCenterOfGravity2d(const T_POINT2D* pts, int n, T_POINT2D& c);
// Plan area centroid; Z is the mean elevation of the vertices.
bool lcPolygonCenterOfGravity3d(const T_POINT3D* pts, int n, T_POINT3D& c);

// Circle through three points; false when they are collinear.
bool lcMakeCircleFunc(const T_POINT2D& p1, const T_POINT2D& p2, const T_POINT2D& p3, T_POINT2D& centre, double& radius);
// Number of meeting points (0, 1 tangent, 2); p1 comes before p2 along the line's direction.
int lcIntersectCircleStraightLine(const T_POINT2D& centre, double radius, const T_STRAIGHTLINE& line, T_POINT2D& p1,
                                  T_POINT2D& p2);
// Number of meeting points (0, 1 tangent, 2; concentric circles 0); p1 left, p2 right of c1 -> c2.
int lcIntersectCircle2Circle(const T_POINT2D& c1, double r1, const T_POINT2D& c2, double r2, T_POINT2D& p1,
                             T_POINT2D& p2);
// The point at distance d1 from p1 and d2 from p2, on the left (or right) of p1 -> p2; false when the
// circles do not meet.
bool lcTrilat(const T_POINT2D& p1, const T_POINT2D& p2, double d1, double d2, bool left, double& x, double& y);

// Plane through three points; false when they are collinear (in space) or unusable.
bool lcMakePlaneFrom3Pt(T_PLANE& plane, const T_POINT3D& a, const T_POINT3D& b, const T_POINT3D& c);
// See the conventions above; false when p1 and p2 coincide in plan or |angle| >= pi/2.
bool lcMakePlaneFrom2PtRightSlope(T_PLANE& plane, const T_POINT3D& p1, const T_POINT3D& p2, double angle);
// Elevation of the plane above p; false for a vertical plane.
bool lcElevationOnPlane(const T_PLANE& plane, const T_POINT2D& p, double& z);
