// Picking by names, the depth and world-point queries and the round trip of a drawing point
// through scene units.

#include "platform/scene3d/TBrv3DBoundingBox.h"
#include "platform/scene3d/TBrvGLDisplayLists.h"
#include "tests/scene3d/SceneFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>

class PickTest : public SceneFixture {
protected:
    TBrvGLDisplayLists lists;

    // Compiles `draw` into the selectable list, picks at the pixel and returns what was hit.
    TBrvGLSelectionBufferData Pick(int x, int y, int radius, const std::function<void()>& draw)
    {
        scene->SelectionStart(x, y, radius);
        EXPECT_EQ(lists.Regen(*scene, DisplayListBit(dltSelectable), [&](TBrvGLDisplayListType) { draw(); }), 0);
        EXPECT_EQ(lists.Render(*scene), 0);
        TBrvGLSelectionBufferData data;
        EXPECT_EQ(scene->SelectionEnd(data), 0);
        EXPECT_FALSE(scene->IsSelectionMode());
        return data;
    }

    // A point named `name` at the origin, which the top view puts in the middle of the frame.
    void NamedPointAtOrigin(std::uint32_t name)
    {
        scene->LoadName(name);
        scene->Begin(gpPoints);
        scene->Vertex(0, 0, 0);
        scene->End();
    }

    void Quad(double half, double z)
    {
        scene->EnableLighting(false);
        scene->Begin(gpQuads);
        scene->Color(255, 255, 255);
        scene->Vertex(-half, -half, z);
        scene->Vertex(half, -half, z);
        scene->Vertex(half, half, z);
        scene->Vertex(-half, half, z);
        scene->End();
    }
};

TEST_F(PickTest, APickFindsWhatLiesWithinItsRadiusOnly)
{
    const int cx = kW / 2, cy = kH / 2;
    struct Case {
        int dx, radius;
        bool hit;
    } cases[] = {{0, 3, true}, {2, 3, true}, {6, 3, false}, {6, 8, true}, {20, 6, false}};
    for (const Case& c : cases) {
        const auto data = Pick(cx + c.dx, cy, c.radius, [&] { NamedPointAtOrigin(77); });
        EXPECT_EQ(data.count, c.hit ? 1u : 0u) << c.dx << " " << c.radius;
        if (c.hit) {
            EXPECT_EQ(data.names[0], 77u);
        }
    }
}

TEST_F(PickTest, TheNearestHitComesFirst)
{
    const auto data = Pick(kW / 2, kH / 2, 3, [&] {
        scene->LoadName(1);
        scene->Begin(gpPoints);
        scene->Vertex(0, 0, -0.2);
        scene->End();
        scene->LoadName(2);
        scene->Begin(gpPoints);
        scene->Vertex(0, 0, 0.2); // nearer the camera above
        scene->End();
    });
    ASSERT_EQ(data.count, 2u);
    EXPECT_EQ(data.names[0], 2u);
    EXPECT_EQ(data.names[1], 1u);
}

TEST_F(PickTest, NothingIsPickedInWalkMode)
{
    scene->StartWalkMode(0.1);
    const auto data = Pick(kW / 2, kH / 2, 3, [&] { NamedPointAtOrigin(5); });
    EXPECT_EQ(data.count, 0u);
}

TEST_F(PickTest, AtMost64NamesAreReadAlsoWhenTheBufferOverflows)
{
    for (int hits : {100, 3000}) { // the second overflows OpenGL's selection buffer
        const auto data = Pick(kW / 2, kH / 2, 3, [&] {
            for (int i = 1; i <= hits; ++i)
                NamedPointAtOrigin(std::uint32_t(i));
        });
        EXPECT_EQ(data.count, 64u) << hits;
        EXPECT_TRUE(std::all_of(data.names, data.names + 64, [&](std::uint32_t n) { return n >= 1 && int(n) <= hits; }));
    }
}

TEST_F(PickTest, WorldPointsTellFoundNoDepthAndNone)
{
    Frame([&] { Quad(0.1, 0.2); });
    tagT_POINT3D p;
    float depth = 0;
    EXPECT_TRUE(scene->GetDepthAt(kW / 2, kH / 2, depth));
    EXPECT_EQ(scene->GetWorldPoint(kW / 2, kH / 2, p), 0);
    EXPECT_NEAR(p.Z, 0.2, 1e-3);
    EXPECT_NEAR(p.X, 0.0, 0.01);
    // Off the quad: no depth; x and y still found on the plane z = 0.
    EXPECT_FALSE(scene->GetDepthAt(2, 2, depth));
    EXPECT_EQ(scene->GetWorldPoint(2, 2, p), 1);
    EXPECT_LT(p.X, -0.1);
    EXPECT_LT(p.Y, -0.1);
    EXPECT_EQ(p.Z, 0.0);
    EXPECT_EQ(scene->GetWorldPoint(-1, 5, p), 2);
    EXPECT_EQ(scene->GetWorldPoint(kW, 5, p), 2);
    // A forced depth gives a point on the ray through the pixel.
    TBrv3DVector o, d;
    ASSERT_EQ(scene->Ray(2, 2, o, d), 0);
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0, 1e-6);
    EXPECT_LT(d.z, 0.0); // the top view looks down
    EXPECT_EQ(scene->GetWorldPointForcedDepth(2, 2, 0.5f, p), 0);
}

TEST_F(PickTest, ADrawingPointComesBackThroughSceneUnits)
{
    // A survey-sized box far from the origin, brought to scene units as the 3D view does.
    TBrv3DBoundingBox box;
    box.xmin = 1500000;
    box.xmax = 1500800;
    box.ymin = 5000000;
    box.ymax = 5000500;
    box.zmin = 100;
    box.zmax = 140;
    box.FixMinMax(50.0);
    const TBrv3DVector c = box.GetCenter();
    double sx, sy, sz;
    box.GetScalesToUnit(sx, sy, sz);
    const double s = std::min({sx, sy, sz});
    const double zf = 2.0;
    const double wx = 1500123.0, wy = 5000200.0, wz = 130.0;
    const double X = (wx - c.x) * s, Y = (wy - c.y) * s, Z = (wz - c.z) * s * zf;
    scene->SetCameraViewPoint(cvpIsoNE);
    // Turn about the point and come close, so a pixel is a few centimetres of the drawing.
    scene->SetRef({X, Y, Z}, false);
    for (int i = 0; i < 50; ++i)
        scene->ZoomIn();
    // A small flat patch at the point's height around it, so the depth there is the point's.
    Frame([&] {
        scene->EnableLighting(false);
        scene->Begin(gpQuads);
        scene->Color(255, 255, 255);
        scene->Vertex(X - 0.05, Y - 0.05, Z);
        scene->Vertex(X + 0.05, Y - 0.05, Z);
        scene->Vertex(X + 0.05, Y + 0.05, Z);
        scene->Vertex(X - 0.05, Y + 0.05, Z);
        scene->End();
    });
    tagT_POINT3D found{};
    ASSERT_EQ(scene->GetWorldPoint(kW / 2, kH / 2, found), 0);
    EXPECT_NEAR(found.X / s + c.x, wx, 0.1);
    EXPECT_NEAR(found.Y / s + c.y, wy, 0.1);
    EXPECT_NEAR(found.Z / (zf * s) + c.z, wz, 0.1);
}
