/*
 * Checks plane geometry functions on small cases that can be worked by hand, then on random lines
 * at survey coordinates. The main path builds a line record from points and hands it to functions
 * that step along it, tell the side of a point or intersect it, so a reversed direction shows up
 * in several checks. Failures come back as false, as a code or as UNDEFINED_REAL, and they are
 * checked beside the good results. The tests share only the tolerance and the point macro, and the
 * random ones use fixed seeds so that a failure can be repeated.
 */
#include "platform/geometry/Line2D.h"
#include "platform/geometry/PlaneGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// An absolute tolerance, meant for results near the origin. At 5000000 neighbouring doubles are
// already about 9.3e-10 apart, so there it leaves room for only about one rounding step.
constexpr double kTol = 1e-9;

// Being a macro, it reports a failure at the line that uses it. The do/while makes it one
// statement, and p is evaluated twice, so pass a variable and not a call with side effects.
#define EXPECT_PT(p, x, y)                                                                                             \
    do {                                                                                                               \
        EXPECT_NEAR((p).X, (x), kTol);                                                                                 \
        EXPECT_NEAR((p).Y, (y), kTol);                                                                                 \
    } while (0)

} // namespace

// The azimuth runs clockwise from +Y and the direction angle counter-clockwise from +X, so for two
// distinct points they add up to pi/2, give or take a full turn: for {-1, 0} it is -pi/2 + pi.
TEST(PlaneGeometry, AzimuthClockwiseFromNorthAndDirectionAngle)
{
    // Expected angles from the origin to the point. The table also fixes which end of the half
    // turn is used: azimuth +pi due south, direction +pi due west, and 0 for both when the points
    // coincide.
    struct Case {
        T_POINT2D to;
        double azimuth, direction;
    } cases[] = {
        {{0, 1}, 0, PIGRE / 2},       {{1, 0}, PIGRE / 2, 0},         {{0, -1}, PIGRE, -PIGRE / 2},
        {{-1, 0}, -PIGRE / 2, PIGRE}, {{1, 1}, PIGRE / 4, PIGRE / 4}, {{0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.X << "," << c.to.Y);
        EXPECT_NEAR(lcAzimut({0, 0}, c.to), c.azimuth, kTol);
        // The overload taking plain coordinates has to agree with the one taking points.
        EXPECT_NEAR(lcAzimut(0, 0, c.to.X, c.to.Y), c.azimuth, kTol);
        EXPECT_NEAR(lcHAngle({0, 0}, c.to), c.direction, kTol);
    }
    // The azimuth may be negative; normalised it lies in [0, 2pi).
    EXPECT_NEAR(angRound0_2PIGRE(lcAzimut({0, 0}, {-1, 0})), 1.5 * PIGRE, kTol);
    // A coordinate of 1e46 counts as unusable. The exact comparison relies on UNDEFINED_REAL being
    // an ordinary number, since a NaN does not equal itself.
    EXPECT_EQ(lcAzimut({1e46, 0}, {0, 0}), UNDEFINED_REAL);
    // The zenith angle starts at 0 straight up and reaches pi/2 on the horizon, so {1, 0, -1}, 45
    // degrees below it, gives three quarters of pi.
    EXPECT_NEAR(lcZenith({0, 0, 0}, {0, 0, 5}), 0, kTol);
    EXPECT_NEAR(lcZenith({0, 0, 0}, {3, 0, 0}), PIGRE / 2, kTol);
    EXPECT_NEAR(lcZenith({0, 0, 0}, {1, 0, -1}), 0.75 * PIGRE, kTol);
    // Coincident points give the undefined value here, whereas the azimuth of coincident points is
    // 0.
    EXPECT_EQ(lcZenith({1, 1, 1}, {1, 1, 1}), UNDEFINED_REAL);
}

TEST(PlaneGeometry, Distances)
{
    EXPECT_DOUBLE_EQ(lcCalcDistance({0, 0}, {3, 4}), 25); // squared
    EXPECT_DOUBLE_EQ(lcCalcSqrtDistance({0, 0}, {3, 4}), 5);
    EXPECT_DOUBLE_EQ(lcCalcSqrtDistanceEx(1, 1, 4, 5), 5);
    // 4 + 9 + 36 = 49, whose root is 7.
    EXPECT_DOUBLE_EQ(lcPointDistance3d({0, 0, 0}, {2, 3, 6}), 7);
    // lcIsNAN accepts both the library's undefined value and a real NaN, so one call covers either
    // kind of missing number.
    EXPECT_TRUE(lcIsNAN(UNDEFINED_REAL));
    EXPECT_TRUE(lcIsNAN(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(lcIsNAN(0));
    // These two lines bracket the tolerance of lcIsEqual: a difference of 1e-10 is equal, one of
    // 1e-8 is not.
    EXPECT_TRUE(lcIsEqual(1, 1 + 1e-10));
    EXPECT_FALSE(lcIsEqual(1, 1 + 1e-8));
    EXPECT_TRUE(lcIsZero(-1e-10));
}

TEST(PlaneGeometry, LinesAreDirectedAndSidesFollowTheConventions)
{
    T_STRAIGHTLINE east;
    ASSERT_TRUE(lcCalcStraightLine({0, 0}, {10, 0}, east));
    // The argument east = {} empties the record before the call, so the good line built above
    // cannot pass for a result. That is why the line is built again after each refusal.
    EXPECT_FALSE(lcCalcStraightLine({1, 1}, {1, 1}, east = {}));
    ASSERT_TRUE(lcCalcStraightLine({0, 0}, {10, 0}, east));
    EXPECT_FALSE(lcCalcStraightLine({0, 0}, {1e46, 0}, east = {}));
    ASSERT_TRUE(lcCalcStraightLine({0, 0}, {10, 0}, east));

    T_POINT2D p;
    ASSERT_TRUE(lcCalcPointCoordsFromP0(east, {0, 0}, 3, p));
    EXPECT_PT(p, 3, 0);
    // The distance is signed along the line's direction, so -2 steps back behind the starting
    // point.
    ASSERT_TRUE(lcCalcPointCoordsFromP0(east, {0, 0}, -2, p));
    EXPECT_PT(p, -2, 0);

    // Right is 1, left is -1, on the line 0.
    EXPECT_EQ(lcGetPointPos({5, -1}, east), 1);
    EXPECT_EQ(lcGetPointPos({5, 1}, east), -1);
    EXPECT_EQ(lcGetPointPos({5, 0}, east), 0);

    // Offsets are positive to the left.
    EXPECT_NEAR(lcCalcDistanceLine2P({5, 2}, {0, 0}, {10, 0}), 2, kTol);
    EXPECT_NEAR(lcCalcDistanceLine2P({5, -2}, {0, 0}, {10, 0}), -2, kTol);
    // A base of zero length has no direction and so no left or right.
    EXPECT_EQ(lcCalcDistanceLine2P({5, 2}, {0, 0}, {0, 0}), UNDEFINED_REAL);
    T_STRAIGHTLINE par;
    // Offset 2 to the left of an eastward base gives the line y = 2, which the next checks confirm
    // by position and by direction.
    ASSERT_TRUE(lcCalcParallelSLDist({0, 0}, {10, 0}, 2, par));
    EXPECT_EQ(lcGetPointPos({0, 2}, par), 0);
    ASSERT_TRUE(lcCalcPointCoordsFromP0(par, {0, 2}, 1, p));
    EXPECT_PT(p, 1, 2); // same direction as the base line
    double x, y;
    // 4 is measured along the base and 3 to its left, which gives 4 up and 3 towards negative X.
    ASSERT_TRUE(lcCalcRightAngleOffset({0, 0}, {0, 10}, 4, 3, x, y)); // heading north, left is west
    EXPECT_NEAR(x, -3, kTol);
    EXPECT_NEAR(y, 4, kTol);
    EXPECT_FALSE(lcCalcRightAngleOffset({0, 0}, {0, 0}, 4, 3, x, y));

    // The perpendicular through the second point runs to the right, so the first point is on its right.
    T_STRAIGHTLINE perp;
    ASSERT_TRUE(lcCalcPerpendicularSL({0, 0}, {10, 0}, perp));
    EXPECT_EQ(lcGetPointPos({0, 0}, perp), 1);
    EXPECT_EQ(lcGetPointPos({20, 0}, perp), -1);
    // One step from the foot goes to y = -1, so the perpendicular of an eastward base heads south.
    ASSERT_TRUE(lcCalcPointCoordsFromP0(perp, {10, 0}, 1, p));
    EXPECT_PT(p, 10, -1);
    // This form takes the perpendicular through a third point, here x = 3, instead of through the
    // end of the base.
    ASSERT_TRUE(lcCalcPerpendicularSLP({0, 0}, {10, 0}, {3, 7}, perp));
    EXPECT_EQ(lcGetPointPos({3, 0}, perp), 0);
    T_STRAIGHTLINE perp2;
    ASSERT_TRUE(lcCalcPerpendicularSLPEx(east, {3, 7}, perp2));
    // Comparing the angles also compares the directions, because a reversed line would differ by
    // pi. The angle says nothing of position, so a point is checked next.
    EXPECT_NEAR(perp2.Angle, perp.Angle, kTol); // the same line, the same way
    EXPECT_EQ(lcGetPointPos({3, -5}, perp2), 0);
}

TEST(PlaneGeometry, IntersectionsAndFeet)
{
    T_STRAIGHTLINE a, b, c;
    ASSERT_TRUE(lcCalcStraightLine({0, 0}, {10, 10}, a));
    ASSERT_TRUE(lcCalcStraightLine({0, 10}, {10, 0}, b));
    ASSERT_TRUE(lcCalcStraightLine({0, 1}, {10, 11}, c));
    // -7 matches no expected result, so it shows whether the function wrote to its output.
    T_POINT2D p{-7, -7};
    EXPECT_EQ(lcCalcSLIntersection(a, b, p), 0);
    EXPECT_PT(p, 5, 5);
    p = {-7, -7};
    EXPECT_EQ(lcCalcSLIntersection(a, c, p), 1); // parallel: untouched
    EXPECT_PT(p, -7, -7);
    // A line with itself has no single crossing and gets the same code as parallel lines.
    EXPECT_EQ(lcCalcSLIntersection(a, a, p), 1);

    // The code tells where the foot of the perpendicular falls along the segment. A foot exactly
    // on the start counts as inside, and a foot beyond either end is still computed, as {-1, 3}
    // giving {-1, 0} shows.
    struct Case {
        T_POINT2D p;
        int code;
        T_POINT2D foot;
    } feet[] = {{{5, 3}, LC_FOOT_INSIDE, {5, 0}},
                {{0, 3}, LC_FOOT_INSIDE, {0, 0}},
                {{-1, 3}, LC_FOOT_BEFORE, {-1, 0}},
                {{11, -3}, LC_FOOT_AFTER, {11, 0}}};
    for (const Case& f : feet) {
        T_POINT2D foot;
        EXPECT_EQ(lcOrthogonalIntersection(f.p, {0, 0}, {10, 0}, foot), f.code);
        EXPECT_PT(foot, f.foot.X, f.foot.Y);
    }
    T_POINT2D foot;
    EXPECT_EQ(lcOrthogonalIntersection({1, 1}, {2, 2}, {2, 2}, foot), LC_FOOT_FAILED);

    T_STRAIGHTLINE bis;
    // The vertex comes first, then a point on each arm. Halfway between east and north is 45
    // degrees, so a step of sqrt(2) lands on {1, 1}.
    ASSERT_TRUE(lcCalcStraightLineBisector({0, 0}, {10, 0}, {0, 10}, bis));
    T_POINT2D q;
    ASSERT_TRUE(lcCalcPointCoordsFromP0(bis, {0, 0}, std::sqrt(2.0), q));
    EXPECT_PT(q, 1, 1);
    // With the arms opposite each other, both perpendiculars halve the angle. The expected one
    // lies to the right of the first arm, here due south.
    ASSERT_TRUE(lcCalcStraightLineBisector({0, 0}, {10, 0}, {-10, 0}, bis)); // straight angle
    ASSERT_TRUE(lcCalcPointCoordsFromP0(bis, {0, 0}, 1, q));
    EXPECT_PT(q, 0, -1);
    // An arm point that coincides with the vertex gives that arm no direction.
    EXPECT_FALSE(lcCalcStraightLineBisector({0, 0}, {0, 0}, {-10, 0}, bis));

    T_STRAIGHTLINE tan;
    ASSERT_TRUE(lcCalcStraightLineTan({1, 1}, 1, 1, tan));
    ASSERT_TRUE(lcCalcPointCoordsFromP0(tan, {1, 1}, std::sqrt(2.0), q));
    EXPECT_PT(q, 2, 2);
    // An infinite slope is valid input and means a vertical line, here heading up, while a NaN
    // slope is refused.
    ASSERT_TRUE(lcCalcStraightLineTan({1, 1}, std::numeric_limits<double>::infinity(), 1, tan));
    ASSERT_TRUE(lcCalcPointCoordsFromP0(tan, {1, 1}, 1, q));
    EXPECT_PT(q, 1, 2);
    EXPECT_FALSE(lcCalcStraightLineTan({1, 1}, std::nan(""), 1, tan));
}

TEST(PlaneGeometry, RectanglesIncludeTheirBorder)
{
    // The corners may come with the larger one first, and a point on the edge x = 0 is inside.
    EXPECT_TRUE(lcCheckPtInRect({10, 10}, {0, 0}, {0, 5}));
    EXPECT_TRUE(lcCheckPtInRect({10, 10}, {0, 0}, {5, 5}));
    EXPECT_FALSE(lcCheckPtInRect({10, 10}, {0, 0}, {10.0005, 5}));
    EXPECT_TRUE(lcCheckPtInRectEx({10, 10}, {0, 0}, {10.0005, 5}, 0.001));
    // A rectangle of zero height still works, because the tolerance widens it on each side. A
    // point exactly 0.001 away is in and one 0.0011 away is out.
    EXPECT_TRUE(lcCheckPtInRectEx({0, 0}, {10, 0}, {5, 0.001}, 0.001));
    EXPECT_FALSE(lcCheckPtInRectEx({0, 0}, {10, 0}, {5, 0.0011}, 0.001));
}

TEST(PlaneGeometry, PointInPolygonBoundaryRule)
{
    const T_POINT2D sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The top dips to {5, 5}, so {5, 8} lies in the cut, and {2.5, 7.5} lies on the sloping edge x
    // + y = 10 and counts as border.
    const T_POINT2D notch[] = {{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}}; // concave
    struct Case {
        T_POINT2D p;
        bool inSquare, inNotch;
    } cases[] = {
        {{5, 2}, true, true},   {{5, 8}, true, false},  {{-1, 5}, false, false}, {{11, 5}, false, false},
        {{5, 0}, false, false}, {{0, 0}, false, false}, {{10, 5}, false, false}, {{2.5, 7.5}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.X << "," << c.p.Y);
        EXPECT_EQ(lcInPolyL(c.p, sq, 4, false), c.inSquare);
        EXPECT_EQ(lcInPolyL(c.p, notch, 5, false), c.inNotch);
    }
    // The last argument decides whether border points count. With true, an edge point and a corner
    // are inside, while the table above expects false for border points.
    EXPECT_TRUE(lcInPolyL({5, 0}, sq, 4, true));
    EXPECT_TRUE(lcInPolyL({10, 10}, sq, 4, true));
    // Two vertices enclose no area, so the answer is false even with the border counted.
    EXPECT_FALSE(lcInPolyL({5, 5}, sq, 2, true));
    const T_POINT2D bad[] = {{0, 0}, {10, 0}, {UNDEFINED_REAL, UNDEFINED_REAL}};
    // One undefined vertex makes the whole polygon answer false.
    EXPECT_FALSE(lcInPolyL({5, 1}, bad, 3, false));
}

TEST(PlaneGeometry, PolygonMeasures)
{
    const T_POINT2D ccw[] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    const T_POINT2D cw[] = {{0, 0}, {0, 3}, {4, 3}, {4, 0}};
    double a = -1;
    ASSERT_TRUE(lcPolygonArea2d(ccw, 4, a));
    EXPECT_DOUBLE_EQ(a, 12);
    ASSERT_TRUE(lcPolygonArea2d(cw, 4, a));
    EXPECT_DOUBLE_EQ(a, 12); // unsigned either way
    EXPECT_FALSE(lcPolygonArea2d(ccw, 2, a));
    // A refused polygon sets the area to 0 and does not leave the 12 of the call before.
    EXPECT_EQ(a, 0);

    // Large survey coordinates keep their precision.
    const T_POINT2D far[] = {{500000, 5000000}, {500004, 5000000}, {500004, 5000003}, {500000, 5000003}};
    ASSERT_TRUE(lcPolygonArea2d(far, 4, a));
    EXPECT_NEAR(a, 12, 1e-9);
    T_POINT2D g;
    ASSERT_TRUE(lcPolygonCenterOfGravity2d(far, 4, g));
    EXPECT_NEAR(g.X, 500002, 1e-9);
    // Doubles near 5000001.5 are about 9.3e-10 apart, so this asks for the centroid to about one
    // rounding step.
    EXPECT_NEAR(g.Y, 5000001.5, 1e-9);

    const T_POINT2D ell[] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}; // L shape, area 3
    ASSERT_TRUE(lcPolygonCenterOfGravity2d(ell, 6, g));
    // The L splits into a 2 by 1 part centred at {1, 0.5} and a unit square centred at {0.5, 1.5},
    // so each coordinate is 2.5 / 3 = 5 / 6.
    EXPECT_NEAR(g.X, 5.0 / 6, kTol);
    EXPECT_NEAR(g.Y, 5.0 / 6, kTol);
    const T_POINT2D line[] = {{0, 0}, {1, 1}, {2, 2}};
    // The centroid formula divides by the area, which is 0 for points on one line.
    EXPECT_FALSE(lcPolygonCenterOfGravity2d(line, 3, g));

    // A tilted rectangle. Two sides go 3 across and 4 up, so they count 3 in plan and 5 in space:
    // the perimeter is 14 in plan and 18 in 3D, and the plan area is 4 * 3.
    const T_POINT3D box[] = {{0, 0, 0}, {4, 0, 0}, {4, 3, 4}, {0, 3, 4}};
    ASSERT_TRUE(lcPolygonArea2dEx(box, 4, a));
    EXPECT_DOUBLE_EQ(a, 12);
    ASSERT_TRUE(lcPolygonPerimeter2dEx(box, 4, a));
    EXPECT_DOUBLE_EQ(a, 14);
    ASSERT_TRUE(lcPolygonPerimeter3d(box, 4, a));
    EXPECT_DOUBLE_EQ(a, 4 + 5 + 4 + 5);
    T_POINT3D g3;
    ASSERT_TRUE(lcPolygonCenterOfGravity3d(box, 4, g3));
    EXPECT_NEAR(g3.X, 2, kTol);
    EXPECT_NEAR(g3.Y, 1.5, kTol);
    EXPECT_NEAR(g3.Z, 2, kTol);
}

TEST(PlaneGeometry, Circles)
{
    T_POINT2D c;
    double r;
    ASSERT_TRUE(lcMakeCircleFunc({5, 0}, {0, 5}, {-5, 0}, c, r));
    EXPECT_PT(c, 0, 0);
    EXPECT_NEAR(r, 5, kTol);
    EXPECT_FALSE(lcMakeCircleFunc({0, 0}, {1, 1}, {2, 2}, c, r));

    T_STRAIGHTLINE east;
    // At height 3 a circle of radius 5 is cut at x = -4 and x = 4. Height 5 touches it once and
    // height 6 misses it.
    ASSERT_TRUE(lcCalcStraightLine({-10, 3}, {10, 3}, east));
    T_POINT2D p1, p2;
    ASSERT_EQ(lcIntersectCircleStraightLine({0, 0}, 5, east, p1, p2), 2);
    EXPECT_PT(p1, -4, 3); // first along the line's direction
    EXPECT_PT(p2, 4, 3);
    ASSERT_TRUE(lcCalcStraightLine({-10, 5}, {10, 5}, east));
    EXPECT_EQ(lcIntersectCircleStraightLine({0, 0}, 5, east, p1, p2), 1);
    ASSERT_TRUE(lcCalcStraightLine({-10, 6}, {10, 6}, east));
    EXPECT_EQ(lcIntersectCircleStraightLine({0, 0}, 5, east, p1, p2), 0);

    ASSERT_EQ(lcIntersectCircle2Circle({0, 0}, 5, {8, 0}, 5, p1, p2), 2);
    EXPECT_PT(p1, 4, 3); // left of the line between the centres
    EXPECT_PT(p2, 4, -3);
    // Circles that touch give one point and circles apart give none. Two identical circles, which
    // share infinitely many points, also answer 0.
    EXPECT_EQ(lcIntersectCircle2Circle({0, 0}, 5, {10, 0}, 5, p1, p2), 1);
    EXPECT_EQ(lcIntersectCircle2Circle({0, 0}, 5, {11, 0}, 5, p1, p2), 0);
    EXPECT_EQ(lcIntersectCircle2Circle({0, 0}, 5, {0, 0}, 5, p1, p2), 0);
}

TEST(PlaneGeometry, TrilaterationSide)
{
    double x, y;
    // Both distances are 5 over a base of 8, so the point is 4 along and sqrt(25 - 16) = 3 aside.
    // The flag picks the side: true is left.
    ASSERT_TRUE(lcTrilat({0, 0}, {0, 8}, 5, 5, true, x, y)); // heading north: left is west
    EXPECT_NEAR(x, -3, kTol);
    EXPECT_NEAR(y, 4, kTol);
    ASSERT_TRUE(lcTrilat({0, 0}, {0, 8}, 5, 5, false, x, y));
    EXPECT_NEAR(x, 3, kTol);
    EXPECT_NEAR(y, 4, kTol);
    EXPECT_FALSE(lcTrilat({0, 0}, {0, 8}, 3, 3, true, x, y));  // circles apart
    EXPECT_FALSE(lcTrilat({0, 0}, {0, 8}, 20, 3, true, x, y)); // one inside the other
}

TEST(PlaneGeometry, Planes)
{
    T_PLANE pl;
    // The three points lie on z = 10 + x, so {5, 5} is at 15.
    ASSERT_TRUE(lcMakePlaneFrom3Pt(pl, {0, 0, 10}, {10, 0, 20}, {0, 10, 10}));
    double z;
    ASSERT_TRUE(lcElevationOnPlane(pl, {5, 5}, z));
    EXPECT_NEAR(z, 15, kTol);
    EXPECT_FALSE(lcMakePlaneFrom3Pt(pl, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}));
    // Collinear in plan but not in space: a vertical plane with no elevation.
    ASSERT_TRUE(lcMakePlaneFrom3Pt(pl, {0, 0, 0}, {1, 0, 0}, {2, 0, 5}));
    EXPECT_FALSE(lcElevationOnPlane(pl, {1, 1}, z));

    // Segment heading north, rising 1 in 10; falls to the right (east) by 45 degrees.
    ASSERT_TRUE(lcMakePlaneFrom2PtRightSlope(pl, {0, 0, 100}, {0, 10, 101}, PIGRE / 4));
    // The heights follow z = 100 + y / 10 - x, since tan 45 degrees is 1. For {-3, 10} that is 100
    // + 1 + 3 = 104.
    struct Case {
        T_POINT2D p;
        double z;
    } cases[] = {{{0, 0}, 100}, {{0, 10}, 101}, {{0, 5}, 100.5}, {{2, 0}, 98}, {{-3, 10}, 104}};
    for (const Case& c : cases) {
        ASSERT_TRUE(lcElevationOnPlane(pl, c.p, z));
        EXPECT_NEAR(z, c.z, kTol);
    }
    // A vertical segment has no heading, so there is no right side to slope towards. A slope of
    // pi/2 is refused too, as its tangent is unbounded.
    EXPECT_FALSE(lcMakePlaneFrom2PtRightSlope(pl, {0, 0, 100}, {0, 0, 101}, 0.1));
    EXPECT_FALSE(lcMakePlaneFrom2PtRightSlope(pl, {0, 0, 100}, {0, 10, 101}, PIGRE / 2));
}

TEST(PlaneGeometry, Line2DDistanceKinds)
{
    T_LINE2D l;
    // A line that has not been set yet answers with the undefined value.
    EXPECT_EQ(l.PtDistance(1, 1, LINE2D_ABS_DISTANCE), UNDEFINED_REAL);
    EXPECT_FALSE(l.From2P({1, 1}, {1, 1}));
    ASSERT_TRUE(l.From2P({0, 0}, {10, 0}));
    EXPECT_NEAR(l.PtDistance(3, -2, LINE2D_ABS_DISTANCE), 2, kTol);
    // Without the absolute flag the distance keeps its sign, negative to the right, as in
    // lcCalcDistanceLine2P.
    EXPECT_NEAR(l.PtDistance(3, -2, 0), -2, kTol);
    EXPECT_EQ(l.PtDistance(UNDEFINED_REAL, 0, LINE2D_ABS_DISTANCE), UNDEFINED_REAL);
}

// Survey coordinates: the line record keeps a point of the line, so results far from the origin are
// as good as near it.
TEST(PlaneGeometry, NearlyParallelLinesMeetWhereTheyShouldAtSurveyCoordinates)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(0, 1);
    double worst = 0;
    for (int i = 0; i < 200; ++i) {
        // Two 1 km lines 1e-8 rad apart, crossing near their middle.
        const double a = 2 * PIGRE * u(gen), d = 1e-8;
        const T_POINT2D m{500000 + 1000 * u(gen), 5000000 + 1000 * u(gen)};
        const T_POINT2D p1{m.X - 500 * std::cos(a), m.Y - 500 * std::sin(a)};
        const T_POINT2D p2{m.X + 500 * std::cos(a), m.Y + 500 * std::sin(a)};
        // The second line reaches 400 back and 600 forward where the first has 500 each way, so
        // the two share no end points.
        const T_POINT2D q1{m.X - 400 * std::cos(a + d), m.Y - 400 * std::sin(a + d)};
        const T_POINT2D q2{m.X + 600 * std::cos(a + d), m.Y + 600 * std::sin(a + d)};
        T_STRAIGHTLINE l1, l2;
        ASSERT_TRUE(lcCalcStraightLine(p1, p2, l1));
        ASSERT_TRUE(lcCalcStraightLine(q1, q2, l2));
        T_POINT2D x;
        // An angle of 1e-8 rad must still count as crossing and not as parallel.
        ASSERT_EQ(lcCalcSLIntersection(l1, l2, x), 0);
        // The crossing of the two lines through the four points as given, in extended precision.
        using L = long double;
        const L ux = L(p2.X) - p1.X, uy = L(p2.Y) - p1.Y, vx = L(q2.X) - q1.X, vy = L(q2.Y) - q1.Y;
        const L wx = L(q1.X) - p1.X, wy = L(q1.Y) - p1.Y;
        // Solves p1 + s u = q1 + t v by crossing both sides with v, which removes t. The divisor
        // is about 1000 * 1000 * 1e-8 = 0.01 in size.
        const L s = (wx * vy - wy * vx) / (ux * vy - uy * vx);
        const L rx = p1.X + s * ux, ry = p1.Y + s * uy;
        worst = std::max(worst, double(std::hypot(L(x.X) - rx, L(x.Y) - ry)));
    }
    EXPECT_LT(worst, 1e-4); // 0.1 mm
}

TEST(PlaneGeometry, PointsOnASegmentAreOnItAtSurveyCoordinates)
{
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(0, 1);
    int off = 0, wrongSide = 0;
    const int trials = 2000;
    for (int i = 0; i < trials; ++i) {
        // Alternates between coordinates of 5e5 to 1e6 and of 5e6 to 1e7, so the side test has to
        // cope with both roundings.
        const double scale = i % 2 ? 5e5 : 5e6;
        const T_POINT2D a{scale * (1 + u(gen)), scale * (1 + u(gen))};
        const T_POINT2D b{a.X + 2000 * (u(gen) - 0.5), a.Y + 2000 * (u(gen) - 0.5)};
        T_STRAIGHTLINE l;
        ASSERT_TRUE(lcCalcStraightLine(a, b, l));
        const double t = u(gen);
        // Rounding puts this point slightly off the exact line, by up to about 1e-9 in a
        // coordinate near 1e7. The side test therefore needs a tolerance that suits the size of
        // the coordinates.
        const T_POINT2D on{a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)};
        if (lcGetPointPos(on, l) != 0)
            ++off;
        // A millimetre to the left is still left, to the right still right.
        const double len = std::hypot(b.X - a.X, b.Y - a.Y);
        // The unit normal to the left of a to b, scaled to 1 mm, which is far above the rounding
        // at these coordinates.
        const double nx = -(b.Y - a.Y) / len * 1e-3, ny = (b.X - a.X) / len * 1e-3;
        if (lcGetPointPos({on.X + nx, on.Y + ny}, l) != -1 || lcGetPointPos({on.X - nx, on.Y - ny}, l) != 1)
            ++wrongSide;
    }
    EXPECT_EQ(off, 0) << "of " << trials;
    EXPECT_EQ(wrongSide, 0);
    // Near the origin the tolerance stays tight.
    T_STRAIGHTLINE east;
    ASSERT_TRUE(lcCalcStraightLine({0, 0}, {10, 0}, east));
    // 1e-9 off the line counts as left here, although rounding of that size has to pass as on the
    // line at survey coordinates.
    EXPECT_EQ(lcGetPointPos({5, 1e-9}, east), -1);
}
