#pragma once
// Plane and elevation geometry helpers of the survey computations, the document's editing operations
// and the cadastre. No state, no allocation; failures are results: UNDEFINED_REAL or false.

#include "platform/geometry/GeoTypes.h"

// The angle brought into [0, 2*pi], both ends included; 0 when its magnitude exceeds 1e45.
double NormalizeAngle2Pi(double a);
// True when the points differ by less than tol in X and in Y.
bool PointsEqual2D(const T_POINT2D& p, const T_POINT2D& q, double tol);
// Azimuth from north, clockwise, in [0, 2*pi); UNDEFINED_REAL for a coordinate above 1e45.
double AzimuthFromNorth(const T_POINT2D& from, const T_POINT2D& to);
// zA + d(A, P) * (zB - zA) / d(A, B) with the unsigned plan distance d(A, P): a point behind A gets the
// elevation of its mirror image ahead of A. UNDEFINED_REAL for an unusable coordinate or A = B.
double InterpolateElevationOnSegment(const T_POINT2D& A, const T_POINT2D& B, const T_POINT2D& P, double zA,
                                     double zB);
// Where the line A-B, its elevation linear from A.Z to B.Z, reaches z (also beyond A or B). Writes only
// P's X and Y.
bool PointAtElevationOnLine(const T_POINT3D& A, const T_POINT3D& B, T_POINT3D& P, double z);
// The point at signed plan distance s from A towards B, its Z interpolated along the line.
bool PointAtDistanceOnLine3D(const T_POINT3D& A, const T_POINT3D& B, T_POINT3D& P, double s);
// The point at signed distance s from P towards Q.
bool PointAtDistanceOnLine(const T_POINT2D& P, const T_POINT2D& Q, T_POINT2D& out, double s);
// Moves every vertex onto the corner of the polyline's parallel at distance dist (positive to the right
// of the walking direction) and shifts Z by dz when |dz| <= 1e45. False for fewer than 2 vertices or a
// closed polyline whose vertices all coincide.
bool OffsetPolylineVertices(bool closed, T_POINT3D* V, int n, double dist, double dz);
// Moves B along the line A-B onto the nearest (to B on entry) crossing with an edge of the polyline V,
// and extrapolates its elevation along the line from A. False only for an unusable polyline.
bool ExtendSegmentToPolyline(bool closed, const T_POINT3D* V, int n, const T_POINT3D& A, T_POINT3D& B);
// Squares the turns of a figure to multiples of 45 degrees, keeping the first edge and the centroid.
bool SquarePolygonAngles(bool closed, T_POINT2D* V, int n);
// Places C at distance len from B so that the turn A-B-C becomes a multiple of 45 degrees.
void SquarePolygonCorner(const T_POINT2D& A, const T_POINT2D& B, T_POINT2D& C, double len);
// Least-squares line y = a*x + b; start and end at the smallest and largest X. False when singular.
bool FitLeastSquaresLine(int n, const T_POINT2D* P, T_POINT2D& start, T_POINT2D& end);
