/*
 * Edits a ghost polyline and builds a ghost arc, reading back the stored values after each change.
 * The polyline steps build on one another: deleting the separator and sorting shift the indices
 * that later checks use. The arc goes from a refused build, which leaves it empty, through a valid
 * one and back to empty.
 */
#include "platform/cadengine/GhostArc.h"
#include "platform/cadengine/GhostPLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

TEST(Ghost, PolylineKeepsPerVertexDataThroughEdits)
{
    CGhostPLine g(nullptr, 16, 16);
    EXPECT_EQ(g.AddVertex(0, 0, 1, 7), 0);
    EXPECT_EQ(g.AddVertex(10, 0, 2), 1);
    EXPECT_EQ(g.AddSeparator(), 2);
    EXPECT_EQ(g.AddVertex(10, 10, 3, 9), 3);
    EXPECT_TRUE(g.SetColor(1, tagCOLORSTRUCT::Palette(4)));
    EXPECT_TRUE(g.SetThick(1, 250.0f));
    EXPECT_TRUE(g.IsSeparator(2));
    EXPECT_FALSE(g.SetPointRef(4, 1)); // out of range refused, nothing written
    EXPECT_EQ(g.GetPointRef(0), 7u);
    EXPECT_EQ(g.GetColor(1).value[0], 4);
    EXPECT_FLOAT_EQ(g.GetThick(1), 250.0f);

    // segments touching the separator are never found
    EXPECT_EQ(g.FindSegmentNear(5, 0.1, 0.5), 0);
    EXPECT_EQ(g.FindSegmentNear(10, 5, 0.5), -1);

    const uint64_t before = g.GetChangeCount();
    EXPECT_TRUE(g.DeleteVertex(2));
    EXPECT_GT(g.GetChangeCount(), before);
    // With the separator gone, (10, 0) and (10, 10) are neighbours and form segment 1, which
    // passes 0.2 from this point, within the 0.5 allowed.
    EXPECT_EQ(g.FindSegmentNear(10.2, 5, 0.5), 1);
    EXPECT_TRUE(g.MoveCurrentPoint(11, 11, 4));
    double x, y, z;
    ASSERT_TRUE(g.GetVertex(2, x, y, z));
    EXPECT_EQ(x, 11);
    EXPECT_EQ(g.GetPointRef(2), 9u); // moving the cursor vertex keeps its point

    // Nearest first: (11, 11) at 0, (10, 0) at about 11.05, (0, 0) at about 15.6. The order
    // reverses and each point reference travels with its vertex.
    g.SortByDist(11, 11);
    EXPECT_EQ(g.GetPointRef(0), 9u);
    EXPECT_EQ(g.GetPointRef(2), 7u);
    g.Clear();
    EXPECT_EQ(g.GetVertexCount(), 0);
    EXPECT_FALSE(g.MoveCurrentPoint(0, 0, 0));
}

TEST(Ghost, ArcFromCentreAndTwoPoints)
{
    CGhostArc a;
    EXPECT_FALSE(a.BuildFromCenter(1, 1, 0, 1, 1, 3, 3, false)); // first point on the centre
    EXPECT_EQ(a.GetVertexCount(), 0);
    ASSERT_TRUE(a.BuildFromCenter(0, 0, 5, 2, 0, 0, 2, true));
    EXPECT_EQ(a.GetMode(), EArcMode::ByCenter);
    EXPECT_DOUBLE_EQ(a.GetRay(), 2);
    EXPECT_DOUBLE_EQ(a.GetAlfa(), 0);
    // The second point (0, 2) lies straight above the centre, hence a quarter turn; the first, (2,
    // 0), gives angle 0 and radius 2.
    EXPECT_DOUBLE_EQ(a.GetBeta(), std::numbers::pi / 2);
    EXPECT_TRUE(a.GetArcDirection());
    EXPECT_EQ(a.GetVertexCount(), 3);
    EXPECT_FALSE(a.SetVertex(3, 0, 0, 0));
    a.Clear();
    EXPECT_EQ(a.GetVertexCount(), 0);
    EXPECT_EQ(a.GetMode(), EArcMode::None);
}
