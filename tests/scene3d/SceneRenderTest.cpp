// What the camera shows: the predefined view points, the zoom steps, the light on a face and the
// scene refusing a context it cannot draw with.

#include "tests/scene3d/SceneFixture.h"

#include <cctype>
#include <cmath>
#include <string>

namespace {

// Draws small scenes offscreen and judges the camera, lighting and colours by the pixels that come
// out. For the view points, each ViewCase sets a camera, DrawMarkers paints three coloured dots,
// Centroid finds them in the image and SignOf reduces their offsets from the centre to -1, 0 or 1
// for comparison with the case. The zoom test reads the camera distance instead of pixels, and the
// last test uses a target without a context to check the results of a scene that cannot draw.
enum Side { Left = -1, Middle = 0, Right = 1 };

// Holds only signs, not distances. The east marker's height and the up marker's horizontal place
// are not part of a case and go unchecked.
struct ViewCase {
    TBrvGLCameraViewPoint vp;
    const char* name;
    int eastX;  // where the east marker lies from the centre, horizontally
    int northX; // the north marker
    int northY; // vertically: -1 below, 0 on the centre line, 1 above
    // 0 for the top and bottom views, where the up axis runs along the line of sight.
    int upY;    // the marker above the origin
};

// East, north and up markers at 0.4 from the origin, each a big dot of a pure colour.
void DrawMarkers(IBrvGLScene& s)
{
    // Centroid matches colours exactly, so shading would make the markers impossible to find.
    s.EnableLighting(false);
    s.PointSize(9);
    s.Begin(gpPoints);
    s.Color(255, 0, 0);
    s.Vertex(0.4, 0, 0);
    s.Color(0, 255, 0);
    s.Vertex(0, 0.4, 0);
    s.Color(0, 0, 255);
    s.Vertex(0, 0, 0.4);
    s.End();
}

// An offset of exactly `tol` still counts as 0: with a tolerance of 3, 3 gives 0 and 3.5 gives 1.
int SignOf(double v, double tol)
{
    return v > tol ? 1 : v < -tol ? -1 : 0;
}

} // namespace

// SceneFixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ViewPointTest : public SceneFixture, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewPointTest, MarkersLieWhereTheViewPointPutsThem)
{
    const ViewCase c = GetParam();
    scene->SetCameraViewPoint(c.vp);
    const QImage img = Frame([&] { DrawMarkers(*scene); });
    double ex, ey, nx, ny, ux, uy;
    // The middle of the pixel indices, not of the width: 0..199 gives 99.5 and 0..159 gives 79.5.
    const double mx = (kW - 1) / 2.0, my = (kH - 1) / 2.0;
    // Centroid leaves its outputs unset when it finds no pixel, so the test must stop here rather
    // than compare uninitialised values.
    ASSERT_TRUE(Centroid(img, qRgb(255, 0, 0), ex, ey)) << c.name;
    ASSERT_TRUE(Centroid(img, qRgb(0, 255, 0), nx, ny)) << c.name;
    ASSERT_TRUE(Centroid(img, qRgb(0, 0, 255), ux, uy)) << c.name;
    EXPECT_EQ(SignOf(ex - mx, 3), c.eastX) << c.name;
    EXPECT_EQ(SignOf(nx - mx, 3), c.northX) << c.name;
    EXPECT_EQ(SignOf(ny - my, 3), c.northY) << c.name;
    EXPECT_EQ(SignOf(uy - my, 3), c.upY) << c.name;
}

// Seen from the south-west, for example, the camera faces north-east: east goes to the right,
// north to the left, and north, lying farther off, appears above the centre.
INSTANTIATE_TEST_SUITE_P(
    Scene, ViewPointTest,
    ::testing::Values(ViewCase{cvpTop, "top", Right, Middle, 1, 0},
                      ViewCase{cvpBottom, "bottom", Right, Middle, -1, 0},
                      ViewCase{cvpFront, "front looks north", Right, Middle, 0, 1},
                      ViewCase{cvpRear, "rear looks south", Left, Middle, 0, 1},
                      ViewCase{cvpRight, "right looks west", Middle, Right, 0, 1},
                      ViewCase{cvpLeft, "left looks east", Middle, Left, 0, 1},
                      ViewCase{cvpIsoSW, "iso sw", Right, Left, 1, 1},
                      ViewCase{cvpIsoSE, "iso se", Right, Right, 1, 1},
                      ViewCase{cvpIsoNE, "iso ne", Left, Right, -1, 1},
                      ViewCase{cvpIsoNW, "iso nw", Left, Left, -1, 1}),
    [](const ::testing::TestParamInfo<ViewCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "iso sw"
        // becomes "iso_sw". The names must also stay distinct after this replacement.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST_F(SceneFixture, ZoomStepsScaleTheCameraDistance)
{
    const double d = scene->CameraDistance();
    scene->ZoomIn();
    EXPECT_NEAR(scene->CameraDistance(), d * 0.9, 1e-12);
    scene->ZoomOut();
    // Zooming out multiplies by 1.1, so a step in and a step out do not cancel: 0.9 * 1.1 = 0.99.
    EXPECT_NEAR(scene->CameraDistance(), d * 0.99, 1e-12);
}

TEST_F(SceneFixture, AFifthOfAColourLitFaceOnShowsTheWholeColour)
{
    scene->SetRenderType(srtSolid);
    const QImage img = Frame([&] {
        scene->RestoreLighting();
        scene->Begin(gpQuads);
        scene->Normal(0, 0, 1);
        // The face is given 40, 20, 10 and must show 200, 100, 50, so full light multiplies the
        // colour by five. One level of rounding in the input thus counts for five in the output,
        // which the tolerance of 8 covers.
        scene->Color(200 / 5, 100 / 5, 50 / 5);
        scene->Vertex(-0.3, -0.3, 0);
        scene->Vertex(0.3, -0.3, 0);
        scene->Vertex(0.3, 0.3, 0);
        scene->Vertex(-0.3, 0.3, 0);
        scene->End();
    });
    const QColor c = At(img, kW / 2, kH / 2);
    EXPECT_NEAR(c.red(), 200, 8);
    EXPECT_NEAR(c.green(), 100, 8);
    EXPECT_NEAR(c.blue(), 50, 8);
}

TEST_F(SceneFixture, TheBackgroundColourFillsAnEmptyFrame)
{
    scene->SetColor(gcBackground, TBrvGLColor::FromColorRef(BrvRGB(10, 20, 30)));
    const QImage img = Frame([] {});
    const QColor c = At(img, 3, 3);
    EXPECT_EQ(c.red(), 10);
    EXPECT_EQ(c.green(), 20);
    EXPECT_EQ(c.blue(), 30);
}

TEST_F(SceneFixture, GridsAndAxesDrawInTheirColours)
{
    scene->SetColor(gcGrid, TBrvGLColor::FromColorRef(BrvRGB(0, 200, 200)));
    const QImage img = Frame([&] {
        scene->DrawGridXY(-0.5, 0.5, 0.05);
        scene->DrawAxes();
    });
    double x, y;
    // Only the return value matters here: at least one pixel has exactly the grid's colour. The
    // position is ignored.
    EXPECT_TRUE(Centroid(img, qRgb(0, 200, 200), x, y));
    EXPECT_TRUE(Centroid(img, qRgb(255, 0, 0), x, y)); // the x axis
}

TEST(SceneWithoutContext, SaysSoAndDrawsNothing)
{
    // A target without a context: the scene must fail cleanly, never crash.
    struct NoContext : IBrvGLRenderTarget {
        bool MakeCurrent() override { return false; }
        QOpenGLContext* Context() const override { return nullptr; }
        QSize DeviceSize() const override { return {10, 10}; }
        unsigned Framebuffer() const override { return 0; }
    } none;
    // `none` is declared before the scene, so it is destroyed after it and the scene's pointer to
    // it stays valid.
    auto scene = g3dAllocGLScene(&none);
    EXPECT_EQ(scene->Initialise(), kBrvGLFail);
    EXPECT_EQ(scene->FrameBegin(), kBrvGLFail);
    EXPECT_EQ(scene->NewList(), 0u);
    EXPECT_NE(scene->CallList(1), 0);
    // These calls return nothing to check; the test passes if they come back without a context to
    // draw in.
    scene->Begin(gpPoints);
    scene->Vertex(0, 0, 0);
    scene->End();
    TBrvGLSelectionBufferData sel;
    scene->SelectionStart(1, 1, 3);
    // Ending a selection still reports success, with no hits, unlike Initialise and FrameBegin.
    EXPECT_EQ(scene->SelectionEnd(sel), 0);
    EXPECT_EQ(sel.count, 0u);
    tagT_POINT3D p;
    // The same result as for a pixel outside the window.
    EXPECT_EQ(scene->GetWorldPoint(1, 1, p), 2);
}
