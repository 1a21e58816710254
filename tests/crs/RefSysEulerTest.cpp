// Euler angles to rotation matrices: the six order codes, the sign and composition conventions
// and unknown codes.

#include "platform/crs/RefSysEuler.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace {

using Mat3 = std::array<std::array<double, 3>, 3>;

// Right-handed rotation about one axis, written out element by element.
Mat3 Elementary(char axis, double a)
{
    const double c = std::cos(a), s = std::sin(a);
    switch (axis) {
    case 'X': return Mat3{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    case 'Y': return Mat3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
    default: return Mat3{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
    }
}

Mat3 Mul(const Mat3& a, const Mat3& b)
{
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}

std::array<double, 3> Apply(const double* m, std::array<double, 3> p)
{
    std::array<double, 3> out{};
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    return out;
}

constexpr double kHalfPi = std::numbers::pi / 2;

} // namespace

TEST(RefSysEuler, EveryOrderCodeTurnsAboutItsAxesFirstAngleFirst)
{
    const struct {
        int code;
        const char* axes;
    } cases[] = {{REFSYS_EULER_XYZ, "XYZ"}, {REFSYS_EULER_XZY, "XZY"}, {REFSYS_EULER_YXZ, "YXZ"},
                 {REFSYS_EULER_YZX, "YZX"}, {REFSYS_EULER_ZXY, "ZXY"}, {REFSYS_EULER_ZYX, "ZYX"}};
    const double angles[3] = {0.3, -1.1, 2.4};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axes);
        // The first rotation is applied first, so it stands rightmost in the product.
        const Mat3 expected = Mul(Elementary(c.axes[2], angles[2]),
                                  Mul(Elementary(c.axes[1], angles[1]), Elementary(c.axes[0], angles[0])));
        double m[16];
        for (double& v : m)
            v = 42; // every value is written
        ASSERT_TRUE(refsysFromEuler(angles, c.code, m));
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(m[4 * col + r], expected[r][col], 1e-15) << r << "," << col;
            EXPECT_EQ(m[4 * r + 3], 0.0); // row 3
            EXPECT_EQ(m[12 + r], 0.0);    // no translation
        }
        EXPECT_EQ(m[15], 1.0);
    }
}

TEST(RefSysEuler, SignAndOrderConventionsOnAxisPoints)
{
    const struct {
        int code;
        double a, b, c;
        std::array<double, 3> in, out;
    } cases[] = {
        // A positive turn about Z carries +X toward +Y; about X, +Y toward +Z; about Y, +Z toward +X.
        {REFSYS_EULER_ZYX, kHalfPi, 0, 0, {1, 0, 0}, {0, 1, 0}},
        {REFSYS_EULER_XYZ, kHalfPi, 0, 0, {0, 1, 0}, {0, 0, 1}},
        {REFSYS_EULER_YXZ, kHalfPi, 0, 0, {0, 0, 1}, {1, 0, 0}},
        // The same two quarter turns in the two orders end in different places.
        {REFSYS_EULER_XYZ, 0, kHalfPi, kHalfPi, {0, 0, 1}, {0, 1, 0}},
        {REFSYS_EULER_ZYX, kHalfPi, kHalfPi, 0, {0, 0, 1}, {1, 0, 0}},
        {REFSYS_EULER_XYZ, kHalfPi, kHalfPi, 0, {0, 0, 1}, {0, -1, 0}},
    };
    for (const auto& c : cases) {
        const double angles[3] = {c.a, c.b, c.c};
        double m[16];
        ASSERT_TRUE(refsysFromEuler(angles, c.code, m));
        const auto p = Apply(m, c.in);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], c.out[k], 1e-15) << "code " << c.code << " component " << k;
    }
}

TEST(RefSysEuler, UnknownOrderCodeGivesTheIdentity)
{
    const double angles[3] = {0.5, 0.6, 0.7};
    for (int code : {-1, 6, 100}) {
        double m[16];
        for (double& v : m)
            v = 42;
        EXPECT_FALSE(refsysFromEuler(angles, code, m)) << code;
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(m[k], k % 5 == 0 ? 1.0 : 0.0) << code << " value " << k;
    }
}
