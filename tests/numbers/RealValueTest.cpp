/*
 * Checks which doubles count as undefined, finite or usable, and that any angle is brought into
 * the half-open range from 0 to a full turn.
 */
#include "platform/numbers/RealValue.h"

#include <gtest/gtest.h>

#include <limits>

TEST(RealValue, UndefinedAndFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(numRealIsNAN(UNDEFINED_REAL));
    EXPECT_TRUE(numRealIsNAN(nan));
    // Infinity is not undefined, yet it isn't finite either, so the two tests are not opposites.
    EXPECT_FALSE(numRealIsNAN(inf));
    EXPECT_FALSE(numRealIsFinite(UNDEFINED_REAL));
    EXPECT_FALSE(numRealIsFinite(inf));
    EXPECT_TRUE(numRealIsFinite(-1e99));
    // The default limit is inclusive: 1e45 still passes.
    EXPECT_TRUE(IsUsableReal(1e45));
    EXPECT_FALSE(IsUsableReal(1.0001e45));
    EXPECT_FALSE(IsUsableReal(1e39, USABLE_LIMIT_DIALOG));
}

TEST(RealValue, AnglesIntoZeroToTwoPi)
{
    struct Case {
        double in, out;
    } cases[] = {
        {0, 0}, {PIGRE2, 0}, {-PIGRE / 2, 1.5 * PIGRE}, {5 * PIGRE, PIGRE}, {-1e-18, 0}, {-PIGRE2, 0},
    };
    for (const Case& c : cases) {
        const double a = angRound0_2PIGRE(c.in);
        EXPECT_NEAR(a, c.out, 1e-12) << c.in;
        EXPECT_GE(a, 0.0);
        // -1e-18 plus a full turn rounds to the full turn itself in a double, so it must come out
        // as 0.
        EXPECT_LT(a, PIGRE2);
    }
    EXPECT_TRUE(std::isnan(angRound0_2PIGRE(std::numeric_limits<double>::quiet_NaN())));
}
