#pragma once
// Exact plane predicates: every decision of the triangulation is taken on the exact sign of the
// determinant of the input doubles. A floating-point evaluation with a proven error bound answers
// almost every call; only when it cannot decide is the determinant evaluated exactly with
// floating-point expansions.

namespace tin {

// > 0 when a, b, c turn counter-clockwise, < 0 clockwise, 0 exactly collinear.
int Orient2D(double ax, double ay, double bx, double by, double cx, double cy);

// > 0 when d lies strictly inside the circle through a, b, c (counter-clockwise), < 0 outside,
// 0 exactly on it.
int InCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

// The exact evaluations alone (tests compare them with the filtered ones).
int Orient2DExact(double ax, double ay, double bx, double by, double cx, double cy);
int InCircleExact(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

} // namespace tin
