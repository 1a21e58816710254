/*
 * Pins down the angle, line and polygon routines with small cases worked by hand. X runs east and
 * Y north, and azimuths turn clockwise from north. Failures come back as false or as
 * UNDEFINED_REAL, and coordinates such as 2e45 stand for values out of range. Many of the routines
 * write their result into the arguments, so the tests set up fresh points before such calls. The
 * last test replaces hand-made cases by seeded random ones.
 */
#include "platform/geometry/GeometryPrimitives.h"

#include "platform/geometry/PlaneGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

namespace {
constexpr double kTol = 1e-9;
const double kDeg = PIGRE / 180;
} // namespace

TEST(GeometryPrimitives, NormalizeAngle2Pi)
{
    // The range is closed at both ends: 2 pi stays 2 pi instead of becoming 0, while 5 pi comes
    // down to pi. Inputs of 2e45 in either direction give 0.
    struct Case {
        double in, out;
    } cases[] = {{-PIGRE / 2, 1.5 * PIGRE}, {PIGRE2, PIGRE2}, {5 * PIGRE, PIGRE}, {0, 0}, {2e45, 0}, {-2e45, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(NormalizeAngle2Pi(c.in), c.out, 1e-12) << c.in;
    // Far out angles come back into range instead of looping forever.
    const double far = NormalizeAngle2Pi(1e40);
    EXPECT_GE(far, 0);
    EXPECT_LE(far, PIGRE2);
}

TEST(GeometryPrimitives, PointsEqualIsStrict)
{
    // Each axis is compared by itself: the two points are about 0.00127 apart, more than the
    // tolerance, yet count as equal because each difference is 0.0009.
    EXPECT_TRUE(PointsEqual2D({0, 0}, {0.0009, -0.0009}, 0.001));
    EXPECT_FALSE(PointsEqual2D({0, 0}, {0.001, 0}, 0.001));
}

TEST(GeometryPrimitives, AzimuthFromNorth)
{
    // The target {-1, 5e-7} would be 5e-7 past 1.5 pi if computed exactly, far more than kTol, so
    // so small a step in Y has to count as none. Coincident points give 0, not a failure.
    struct Case {
        T_POINT2D to;
        double az;
    } cases[] = {{{1, 0}, PIGRE / 2},       {{0, -1}, PIGRE},    {{-1, 0}, 1.5 * PIGRE}, {{0, 0}, 0},
                 {{-1, 5e-7}, 1.5 * PIGRE}, {{1, 1}, PIGRE / 4}, {{-1, 1}, 1.75 * PIGRE}};
    for (const Case& c : cases)
        EXPECT_NEAR(AzimuthFromNorth({0, 0}, c.to), c.az, kTol) << c.to.X << "," << c.to.Y;
    EXPECT_EQ(AzimuthFromNorth({0, 0}, {1e46, 0}), UNDEFINED_REAL);
}

TEST(GeometryPrimitives, InterpolateElevationOnSegment)
{
    // A and B coincide, so there is no grade to follow.
    EXPECT_EQ(InterpolateElevationOnSegment({1, 1}, {1, 1}, {2, 2}, 10, 14), UNDEFINED_REAL);
    // The grade is (14 - 10) / 4 = 1 per unit, so a point 6 from A gets 10 + 6 = 16.
    EXPECT_NEAR(InterpolateElevationOnSegment({0, 0}, {4, 0}, {6, 0}, 10, 14), 16, kTol); // beyond B
    // Behind A the unsigned distance counts: the mirror image's elevation.
    EXPECT_NEAR(InterpolateElevationOnSegment({0, 0}, {4, 0}, {-2, 0}, 10, 14), 12, kTol);
    EXPECT_EQ(InterpolateElevationOnSegment({0, 0}, {4, 0}, {2e45, 0}, 10, 14), UNDEFINED_REAL);
}

TEST(GeometryPrimitives, PointsOnA3DLine)
{
    // The odd start values show which coordinates a call writes.
    T_POINT3D p{7, 7, 7};
    // Level line: only its own elevation is found, at A.
    EXPECT_TRUE(PointAtElevationOnLine({1, 2, 5}, {9, 2, 5}, p, 5.00005));
    EXPECT_DOUBLE_EQ(p.X, 1);
    EXPECT_DOUBLE_EQ(p.Y, 2);
    // The level line accepts a difference of 0.00005 but refuses 0.0002.
    EXPECT_FALSE(PointAtElevationOnLine({1, 2, 5}, {9, 2, 5}, p, 5.0002));
    p = {7, 7, 7};
    // The line rises 10 over 10 in Y; 120 is 20 above A, so the point lies at Y = 20, beyond the
    // second end.
    ASSERT_TRUE(PointAtElevationOnLine({0, 0, 100}, {0, 10, 110}, p, 120));
    EXPECT_NEAR(p.Y, 20, kTol);
    EXPECT_EQ(p.Z, 7); // left to the caller

    // A negative distance goes behind A. It is measured in plan, not along the slope: 5 back in Y
    // also lowers Z by 5.
    ASSERT_TRUE(PointAtDistanceOnLine3D({0, 0, 100}, {0, 10, 110}, p, -5));
    EXPECT_NEAR(p.Y, -5, kTol);
    EXPECT_NEAR(p.Z, 95, kTol);
    // A vertical line has no direction in plan, so no distance can be laid off along it.
    EXPECT_FALSE(PointAtDistanceOnLine3D({0, 0, 100}, {0, 0, 110}, p, 1));

    T_POINT2D q{9, 9};
    // The segment has length 5 and direction (0.6, 0.8); 10 along it gives (6, 8).
    ASSERT_TRUE(PointAtDistanceOnLine({0, 0}, {3, 4}, q, 10));
    EXPECT_NEAR(q.X, 6, kTol);
    EXPECT_NEAR(q.Y, 8, kTol);
}

TEST(GeometryPrimitives, OffsetPolylineVertices)
{
    // Open two-vertex line heading east: a positive distance moves it to the right (south).
    T_POINT3D line[] = {{0, 0, 1}, {10, 0, 2}};
    // The vertices are rewritten in place. The first 2 is the vertex count, the second the
    // distance, and 0.5 is added to each Z.
    ASSERT_TRUE(OffsetPolylineVertices(false, line, 2, 2, 0.5));
    EXPECT_NEAR(line[0].X, 0, kTol);
    EXPECT_NEAR(line[0].Y, -2, kTol);
    EXPECT_NEAR(line[1].X, 10, kTol);
    EXPECT_NEAR(line[1].Y, -2, kTol);
    EXPECT_DOUBLE_EQ(line[0].Z, 1.5);

    // Closed square walked counterclockwise: the right side is outside.
    T_POINT3D sq[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    // Each corner moves by 1 across both of its edges, so (0, 0) becomes (-1, -1).
    ASSERT_TRUE(OffsetPolylineVertices(true, sq, 4, 1, UNDEFINED_REAL));
    const T_POINT2D expected[] = {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(sq[i].X, expected[i].X, kTol) << i;
        EXPECT_NEAR(sq[i].Y, expected[i].Y, kTol) << i;
        EXPECT_EQ(sq[i].Z, 0); // the undefined shift shifts nothing
    }

    // Coincident consecutive vertices get the same offset point.
    T_POINT3D dup[] = {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    // The path goes east, then north. Its right side is y = -1 and then x = 11, and these meet at
    // (11, -1) for both copies of the corner.
    ASSERT_TRUE(OffsetPolylineVertices(false, dup, 4, 1, 0));
    EXPECT_NEAR(dup[1].X, 11, kTol);
    EXPECT_NEAR(dup[1].Y, -1, kTol);
    EXPECT_DOUBLE_EQ(dup[2].X, dup[1].X);
    EXPECT_DOUBLE_EQ(dup[2].Y, dup[1].Y);

    T_POINT3D same[] = {{3, 3, 0}, {3, 3, 0}, {3, 3, 0}};
    // With all vertices in one place the closed line fails, while the open one succeeds and leaves
    // the points where they were.
    EXPECT_FALSE(OffsetPolylineVertices(true, same, 3, 1, 0));
    ASSERT_TRUE(OffsetPolylineVertices(false, same, 3, 1, 0));
    EXPECT_EQ(same[2].X, 3);

    T_POINT3D bad[] = {{0, 0, 0}, {2e45, 0, 0}, {10, 0, 0}};
    // One vertex out of range does not fail the call; it is marked undefined, so callers must
    // check the vertices as well as the result.
    ASSERT_TRUE(OffsetPolylineVertices(false, bad, 3, 1, 0));
    EXPECT_EQ(bad[1].X, UNDEFINED_REAL);
    EXPECT_EQ(bad[1].Y, UNDEFINED_REAL);
    EXPECT_FALSE(OffsetPolylineVertices(false, bad, 1, 1, 0));
}

TEST(GeometryPrimitives, ExtendSegmentToPolyline)
{
    // A boundary with two vertical edges, x = 20 and x = -5, both crossing the line y = 0.
    const T_POINT3D boundary[] = {{20, -10, 0}, {20, 10, 0}, {-5, 10, 0}, {-5, -10, 0}};
    const T_POINT3D A{0, 0, 100};
    struct Case {
        const char* what;
        bool closed;
        // Limits how many boundary vertices are used: 2 leaves just the edge at x = 20.
        int n;
        T_POINT3D B, expected;
    } cases[] = {
        {"nearest crossing ahead", false, 2, {10, 0, 110}, {20, 0, 120}},
        // Of the crossings at x = 20 and x = -5 the one behind A is nearer to B: the grade continues.
        {"behind A", true, 4, {1, 0, 101}, {-5, 0, 95}},
        {"crossing outside the edge", false, 2, {10, 30, 110}, {10, 30, 110}},
        {"parallel edge", false, 2, {0, -12, 90}, {0, -12, 90}},
    };
    // A lies at the origin with Z 100. For "behind A", B at x = 1 is 6 from x = -5 but 19 from x =
    // 20, and the grade of 1 gives Z 95. For "crossing outside the edge", the line reaches x = 20
    // at y = 60, past the edge's end at 10. Without a crossing the call still returns true and
    // leaves B unchanged, so true does not mean that B moved.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        T_POINT3D B = c.B;
        ASSERT_TRUE(ExtendSegmentToPolyline(c.closed, boundary, c.n, A, B));
        EXPECT_NEAR(B.X, c.expected.X, kTol);
        EXPECT_NEAR(B.Y, c.expected.Y, kTol);
        EXPECT_NEAR(B.Z, c.expected.Z, kTol);
    }
    T_POINT3D B{1, 1, 1};
    // A single vertex makes no edge, and this does return false.
    EXPECT_FALSE(ExtendSegmentToPolyline(false, boundary, 1, A, B));
}

TEST(GeometryPrimitives, SquarePolygonCornerRounding)
{
    // Turns go to the nearest multiple of 45 degrees, and the halfway 22.5 goes down to 0. The
    // sign is kept: -30 becomes -45.
    struct Case {
        double turnDeg, expectedDeg;
    } cases[] = {{22.4999, 0}, {22.5, 0}, {22.51, 45}, {80, 90}, {-30, -45}};
    for (const Case& c : cases) {
        // A -> B heads north; C at distance 5 from B with the given clockwise turn.
        const T_POINT2D A{0, 0}, B{0, 10};
        // Sine goes with X and cosine with Y because the turn is measured clockwise from north.
        T_POINT2D C{B.X + 5 * std::sin(c.turnDeg * kDeg), B.Y + 5 * std::cos(c.turnDeg * kDeg)};
        SquarePolygonCorner(A, B, C, 5);
        EXPECT_NEAR(C.X, B.X + 5 * std::sin(c.expectedDeg * kDeg), 1e-9) << c.turnDeg;
        EXPECT_NEAR(C.Y, B.Y + 5 * std::cos(c.expectedDeg * kDeg), 1e-9) << c.turnDeg;
    }
}

TEST(GeometryPrimitives, SquarePolygonAngles)
{
    T_POINT2D rect[] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
    // A polygon that is already square must come back unchanged.
    ASSERT_TRUE(SquarePolygonAngles(true, rect, 4));
    const T_POINT2D same[] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(rect[i].X, same[i].X, 1e-9);
        EXPECT_NEAR(rect[i].Y, same[i].Y, 1e-9);
    }

    T_POINT2D skew[] = {{0, 0}, {10, 0}, {10.4, 5}, {0.3, 5.2}};
    T_POINT2D g0, g1;
    // The centre of gravity is taken before and after, since squaring may move the corners but not
    // the polygon as a whole.
    ASSERT_TRUE(lcPolygonCenterOfGravity2d(skew, 4, g0));
    ASSERT_TRUE(SquarePolygonAngles(true, skew, 4));
    ASSERT_TRUE(lcPolygonCenterOfGravity2d(skew, 4, g1));
    EXPECT_NEAR(g0.X, g1.X, 1e-9);
    EXPECT_NEAR(g0.Y, g1.Y, 1e-9);
    for (int i = 0; i < 4; ++i) { // every corner now a right angle
        const T_POINT2D& a = skew[(i + 3) % 4];
        const T_POINT2D& b = skew[i];
        const T_POINT2D& c = skew[(i + 1) % 4];
        // The dot product of the two edges at b is zero for a right angle. It scales with their
        // lengths, here about 10 by 5, hence the wider tolerance.
        EXPECT_NEAR((a.X - b.X) * (c.X - b.X) + (a.Y - b.Y) * (c.Y - b.Y), 0, 1e-6) << i;
    }
    T_POINT2D two[] = {{0, 0}, {1, 0}};
    EXPECT_FALSE(SquarePolygonAngles(true, two, 2));
    // Three vertices are enough in number, but on one straight line they are refused.
    T_POINT2D flat[] = {{0, 0}, {1, 0}, {2, 0}};
    EXPECT_FALSE(SquarePolygonAngles(false, flat, 3));
}

TEST(GeometryPrimitives, FitLeastSquaresLine)
{
    T_POINT2D s, e;
    const T_POINT2D diag[] = {{0, 0}, {1, 1}, {2, 2}};
    ASSERT_TRUE(FitLeastSquaresLine(3, diag, s, e));
    EXPECT_NEAR(s.X, 0, kTol);
    EXPECT_NEAR(s.Y, 0, kTol);
    EXPECT_NEAR(e.X, 2, kTol);
    EXPECT_NEAR(e.Y, 2, kTol);
    // A vertical line has no slope in X and is refused. 0.1 has no exact binary form, so sums of
    // it can leave a tiny false spread in X that must not pass for a real one.
    const T_POINT2D vertical[] = {{0.1, 0}, {0.1, 1}, {0.1, 2}};
    EXPECT_FALSE(FitLeastSquaresLine(3, vertical, s, e));
    EXPECT_FALSE(FitLeastSquaresLine(1, diag, s, e));
    // Survey coordinates in the millions keep their precision.
    const T_POINT2D far[] = {{500000, 5000001}, {500001, 5000003}, {500002, 5000005}};
    ASSERT_TRUE(FitLeastSquaresLine(3, far, s, e));
    EXPECT_NEAR(s.Y, 5000001, 1e-6);
    EXPECT_NEAR(e.Y, 5000005, 1e-6);
}

// Random crossings with horizontal and vertical edges, near the origin and at survey coordinates: the
// moving end lands on the edge every time.
TEST(GeometryPrimitives, ExtendSegmentMeetsAxisParallelEdges)
{
    // The fixed seed repeats the same trials on every run, so a miss can be reproduced.
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> u(0, 1);
    for (const T_POINT2D origin : {T_POINT2D{0, 0}, T_POINT2D{500000, 5000000}}) {
        for (bool vertical : {false, true}) {
            SCOPED_TRACE(testing::Message() << "origin " << origin.X << ", vertical " << vertical);
            int missed = 0;
            const int trials = 2000;
            for (int i = 0; i < trials; ++i) {
                // The edge from e1 to e2, the crossing X on it, A and B on one line through X.
                const double c = origin.Y + 200 * u(gen), lo = origin.X + 100 * u(gen), len = 1 + 300 * u(gen);
                // t stays between 0.02 and 0.98, which keeps the crossing off the ends of the
                // edge. az stays between 0.2 and 2.9, so dy is at least about 0.199 in size and
                // the line is never close to parallel with a horizontal edge.
                const double t = 0.02 + 0.96 * u(gen), az = 0.2 + 2.7 * u(gen);
                T_POINT3D e1{lo, c, 0}, e2{lo + len, c, 0};
                T_POINT2D X{lo + t * len, c};
                if (vertical) {
                    // Swapping X and Y stands the edge upright; the crossing is swapped with it to
                    // stay on the edge.
                    std::swap(e1.X, e1.Y);
                    std::swap(e2.X, e2.Y);
                    std::swap(X.X, X.Y);
                }
                const double dx = std::cos(az), dy = -std::sin(az);
                const T_POINT3D edge[] = {e1, e2};
                // A lies 50 and B 20 before the crossing on the same line, so B has to move 20
                // further on.
                const T_POINT3D A{X.X - 50 * dx, X.Y - 50 * dy, 10};
                T_POINT3D B{X.X - 20 * dx, X.Y - 20 * dy, 13};
                ASSERT_TRUE(ExtendSegmentToPolyline(false, edge, 2, A, B));
                // Along the edge an error of 1e-6 is allowed, but the coordinate that the edge
                // holds constant must match exactly.
                if (std::fabs(B.X - X.X) > 1e-6 || std::fabs(B.Y - X.Y) > 1e-6 ||
                    (vertical ? B.X != e1.X : B.Y != e1.Y))
                    ++missed;
            }
            EXPECT_EQ(missed, 0) << "of " << trials;
        }
    }
}
