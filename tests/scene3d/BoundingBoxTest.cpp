// The box every 3D view is fitted to: never a zero extent, so no scale divides by zero.

#include "platform/scene3d/TBrv3DBoundingBox.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sets boxes by hand, runs them through FixMinMax and compares each corner with the expected one,
// then checks that the scales are finite and positive. A second test takes a box with extent on
// every axis and checks its centre and scales without calling FixMinMax.
struct BoxCase {
    const char* name;
    double lo[3], hi[3];
    double wantLo[3], wantHi[3];
};

} // namespace

TEST(BoundingBox, FixMinMaxGivesEveryAxisAnExtent)
{
    // The largest finite double, so the empty case is an inverted box.
    const double big = 1.7976931348623157e308;
    const BoxCase cases[] = {
        {"empty", {big, big, big}, {-big, -big, -big}, {-25, -25, -25}, {25, 25, 25}},
        {"flat terrain", {0, 0, 10}, {100, 50, 10}, {0, 0, 9}, {100, 50, 11}},
        {"one point", {5, 5, 5}, {5, 5, 5}, {-20, -20, -20}, {30, 30, 30}},
        {"vertical line", {3, 4, 0}, {3, 4, 500}, {-2, -1, 0}, {8, 9, 500}},
        {"undefined heights", {0, 0, -1e100}, {10, 10, -1e100}, {0, 0, -25}, {10, 10, 25}},
        {"usable", {1, 2, 3}, {4, 6, 8}, {1, 2, 3}, {4, 6, 8}},
    };
    for (const BoxCase& c : cases) {
        TBrv3DBoundingBox b;
        b.xmin = c.lo[0];
        b.ymin = c.lo[1];
        b.zmin = c.lo[2];
        b.xmax = c.hi[0];
        b.ymax = c.hi[1];
        b.zmax = c.hi[2];
        // With 50, a flat axis grows by a fiftieth of the largest extent, half to each side: 100 /
        // 50 = 2 turns z 10 into 9..11, and 500 / 50 = 10 turns x 3 into -2..8. With no extent at
        // all, the point gets 25 each way.
        b.FixMinMax(50.0);
        const double lo[3] = {b.xmin, b.ymin, b.zmin}, hi[3] = {b.xmax, b.ymax, b.zmax};
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(lo[a], c.wantLo[a], 1e-9) << c.name << " axis " << a;
            EXPECT_NEAR(hi[a], c.wantHi[a], 1e-9) << c.name << " axis " << a;
        }
        double sx, sy, sz;
        b.GetScalesToUnit(sx, sy, sz);
        EXPECT_TRUE(std::isfinite(sx) && std::isfinite(sy) && std::isfinite(sz) && sx > 0 && sy > 0 && sz > 0)
            << c.name;
        EXPECT_FALSE(b.IsEmpty()) << c.name;
    }
}

TEST(BoundingBox, CentreAndScales)
{
    TBrv3DBoundingBox b;
    b.xmin = 0;
    b.xmax = 200;
    b.ymin = 10;
    b.ymax = 20;
    b.zmin = -4;
    b.zmax = 4;
    const TBrv3DVector c = b.GetCenter();
    EXPECT_DOUBLE_EQ(c.x, 100);
    EXPECT_DOUBLE_EQ(c.y, 15);
    EXPECT_DOUBLE_EQ(c.z, 0);
    double sx, sy, sz;
    b.GetScalesToUnit(sx, sy, sz);
    // Each axis has its own scale, the reciprocal of its extent.
    EXPECT_DOUBLE_EQ(sx, 1.0 / 200);
    EXPECT_DOUBLE_EQ(sy, 1.0 / 10);
    EXPECT_DOUBLE_EQ(sz, 1.0 / 8);
}
