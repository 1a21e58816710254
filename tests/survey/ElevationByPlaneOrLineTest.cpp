/*
 * Checks elevations taken from three points, or from two when the third is undefined, and how bad
 * input shows itself.
 */
#include "document/CalcualteElevationByPlaneOrLine.h"

#include "platform/numbers/RealValue.h"

#include <gtest/gtest.h>

TEST(ElevationByPlaneOrLine, LineFollowsTheGradeOnBothSides)
{
    // The undefined X of the third point selects the line. Its grade is 1 per unit of X, and an
    // offset in Y changes nothing: (-5, -4) gives 5, just as (-5, 0) does.
    const CCalcualteElevationByPlaneOrLine calc({0, 0, 10}, {10, 0, 20}, {UNDEFINED_REAL, 0, 0});
    EXPECT_TRUE(calc.IsValid());
    struct Case {
        double x, y, z;
    } cases[] = {{5, 3, 15}, {15, 0, 25}, {-5, 0, 5}, {-5, -4, 5}, {0, 7, 10}};
    for (const Case& c : cases)
        EXPECT_NEAR(calc.GetElevation(c.x, c.y), c.z, 1e-9) << c.x << "," << c.y;
}

TEST(ElevationByPlaneOrLine, Plane)
{
    // These points span z = 10 + x, so x = -10 gives 0.
    const CCalcualteElevationByPlaneOrLine calc({0, 0, 10}, {10, 0, 20}, {0, 10, 10});
    EXPECT_TRUE(calc.IsValid());
    EXPECT_NEAR(calc.GetElevation(5, 5), 15, 1e-9);
    EXPECT_NEAR(calc.GetElevation(-10, 3), 0, 1e-9);
}

TEST(ElevationByPlaneOrLine, Failures)
{
    const CCalcualteElevationByPlaneOrLine noZ({0, 0, UNDEFINED_REAL}, {10, 0, 20}, {0, 10, 10});
    EXPECT_FALSE(noZ.IsValid());
    EXPECT_EQ(noZ.GetElevation(5, 5), UNDEFINED_REAL);

    // IsValid does not vouch for the geometry: collinear points pass it, and only GetElevation
    // reports the failure.
    const CCalcualteElevationByPlaneOrLine collinear({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    EXPECT_TRUE(collinear.IsValid());
    EXPECT_EQ(collinear.GetElevation(5, 5), UNDEFINED_REAL);

    const CCalcualteElevationByPlaneOrLine samePlace({3, 3, 0}, {3, 3, 5}, {UNDEFINED_REAL, 0, 0});
    EXPECT_TRUE(samePlace.IsValid());
    EXPECT_EQ(samePlace.GetElevation(3, 3), UNDEFINED_REAL);
}
