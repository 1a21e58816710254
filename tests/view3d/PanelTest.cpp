// The OpenGL view panel: list rebuilds, what repaints, the mouse and the wheel, pan clamping, the
// timer, picking and snapshots, on a real context.

#include "terrain/view3d/TBrvOpenGLViewPanel.h"
#include "tests/support/TestEnv.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Drives a shown 200 by 100 panel through its public calls and synthetic mouse events, and judges
// it by the list kinds it asks for, its frame counter, the world point under a pixel and the
// images it saves. The fixture's draw handler both records each kind and supplies one named red
// square, so rebuilds, picks and pixels are all checked against the same scene. The window must be
// exposed and have a scene before the view is framed. Setup already paints, so tests clear the
// record or take the frame count before they act.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel.resize(200, 100);
        panel.OnDrawScene = [this](TBrvOpenGLViewPanel*, IBrvGLScene* s, TBrvGLDisplayListType k) {
            drawn.push_back(k);
            // Both kinds get the same square, so the centre pixel can answer a pick with name 42
            // and a snapshot with red. Lighting is off to keep that red independent of the light.
            if (k == dltNormalNonTIN || k == dltSelectable) {
                s->EnableLighting(false);
                s->LoadName(42);
                s->Begin(gpQuads);
                s->Color(255, 0, 0);
                s->Vertex(-0.2, -0.2, 0);
                s->Vertex(0.2, -0.2, 0);
                s->Vertex(0.2, 0.2, 0);
                s->Vertex(-0.2, 0.2, 0);
                s->End();
            }
        };
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        QCoreApplication::processEvents();
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use Scene()
        // without a null check.
        ASSERT_NE(panel.Scene(), nullptr) << "no OpenGL 2.1 compatibility context";
        panel.ZoomAll({-0.5, -0.5, -0.5, 0.5, 0.5, 0.5});
    }

    void SendMouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // sendEvent delivers before it returns, so the event may live on the stack and callers can
        // read the frame count straight afterwards.
        QMouseEvent e(type, QPointF(pos), panel.mapToGlobal(QPointF(pos)), button, buttons, mods);
        QCoreApplication::sendEvent(&panel, &e);
    }

    // Draws a frame before asking, so the answer belongs to the view as the latest pan left it.
    double CentreWorldX()
    {
        tagT_POINT3D p;
        panel.UpdateSceneNoRegen();
        panel.GetWorldCoordinates(panel.ClientWidth() / 2, panel.ClientHeight() / 2, p);
        return p.X;
    }

    TBrvOpenGLViewPanel panel;
    std::vector<int> drawn;
};

} // namespace

TEST_F(PanelTest, AFreshPanelBuildsAllSevenListsThenOnlyAnythingElse)
{
    TBrvOpenGLViewPanel fresh;
    std::vector<int> kinds;
    fresh.OnDrawScene = [&](TBrvOpenGLViewPanel*, IBrvGLScene*, TBrvGLDisplayListType k) { kinds.push_back(k); };
    fresh.resize(50, 50);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    QCoreApplication::processEvents();
    ASSERT_NE(fresh.Scene(), nullptr);
    // The first paint has already called the handler; only the calls of the next update are to be
    // counted.
    kinds.clear();
    for (int k = 0; k < dltCount; ++k)
        ASSERT_NE(fresh.ListId(TBrvGLDisplayListType(k)), 0u) << "painting builds every list";
    EXPECT_EQ(fresh.UpdateSceneNoRegen(), 0);
    // The other lists are reused as compiled, so a second frame calls the handler just once.
    EXPECT_EQ(kinds, (std::vector<int>{dltAnythingElse}));
}

TEST_F(PanelTest, ALockedPanelDrawsNothingAndRebuildsAfterwards)
{
    // Captured by reference, so clearing it later unlocks the panel without installing a new
    // handler.
    bool locked = true;
    panel.OnCheckIsUpdateLocked = [&](TBrvOpenGLViewPanel*) { return locked; };
    drawn.clear();
    const int frames = panel.RenderCount();
    EXPECT_EQ(panel.UpdateSceneRegenAll(), kBrvGLFail);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(panel.RenderCount(), frames);
    locked = false;
    EXPECT_EQ(panel.UpdateSceneRegenAll(), 0);
    EXPECT_EQ(drawn.size(), size_t(dltCount));
}

TEST_F(PanelTest, ShowingAxesTwiceRepaintsOnce)
{
    const int frames = panel.RenderCount();
    panel.SetShowAxes(true);
    panel.SetShowAxes(true);
    // The first call changes the flag and paints; the second finds it already set. This relies on
    // the axes being off at the start.
    EXPECT_EQ(panel.RenderCount(), frames + 1);
    panel.SetShowGridXY(false); // unchanged: no repaint
    EXPECT_EQ(panel.RenderCount(), frames + 1);
}

TEST_F(PanelTest, TrackballVectorsStartOnTheCircleAndNotOutside)
{
    // 200 × 100: centre (100, 50), radius 100.
    TBrv3DVector v;
    EXPECT_TRUE(panel.TrackballVector(200, 50, v));
    EXPECT_NEAR(v.x, 1.0, 1e-6);
    // Looser than for x: z comes from a square root near zero, which magnifies rounding. An error
    // of 1e-7 under the root already gives about 3e-4.
    EXPECT_NEAR(v.z, 0.0, 1e-3);
    // One pixel further is 101/100 of the radius, just off the ball; the rim itself still counts
    // as on it.
    EXPECT_FALSE(panel.TrackballVector(201, 50, v));
    EXPECT_TRUE(panel.TrackballVector(100, 50, v));
    EXPECT_NEAR(v.z, 1.0, 1e-9);
    // x = (160 - 100) / 100 = 0.6 and y = (50 - 10) / 100 = 0.4, which leaves z = sqrt(1 - 0.36 -
    // 0.16), about 0.69.
    EXPECT_TRUE(panel.TrackballVector(160, 10, v)); // y grows upward
    EXPECT_GT(v.y, 0.0);
    EXPECT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0, 1e-9);
}

TEST_F(PanelTest, PanPositionsAreClampedToTheClientArea)
{
    const double before = CentreWorldX();
    // Taken as (1, -1). Were it not limited, the pan of (-1, 1) below would not bring the view
    // back to where it began.
    panel.Pan(2, -3);
    const double clamped = CentreWorldX();
    panel.Pan(-1, 1); // back by the clamped amount
    EXPECT_NEAR(CentreWorldX(), before, 1e-6);
    panel.Pan(1, -1);
    EXPECT_NEAR(CentreWorldX(), clamped, 1e-6);
    // Without this, a Pan that did nothing would pass the checks above.
    EXPECT_NE(clamped, before);
}

TEST_F(PanelTest, ALeftDragWithoutCtrlRepaintsWithoutTurningAndWithCtrlTurns)
{
    panel.UpdateSceneNoRegen();
    tagT_POINT3D corner0;
    // A pixel on the square but off the centre, because a turn about the middle of the view would
    // hardly move the centre point.
    ASSERT_EQ(panel.GetWorldCoordinates(110, 45, corner0), 0);
    drawn.clear();
    int frames = panel.RenderCount();
    SendMouse(QEvent::MouseButtonPress, {150, 50}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseMove, {120, 30}, Qt::NoButton, Qt::LeftButton);
    SendMouse(QEvent::MouseMove, {100, 20}, Qt::NoButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, {100, 20}, Qt::LeftButton, Qt::NoButton);
    // One frame for each of the two moves; the press and the release paint nothing.
    EXPECT_EQ(panel.RenderCount(), frames + 2);
    EXPECT_EQ(drawn, (std::vector<int>{dltAnythingElse, dltAnythingElse}));
    tagT_POINT3D p;
    ASSERT_EQ(panel.GetWorldCoordinates(110, 45, p), 0);
    EXPECT_NEAR(p.X, corner0.X, 1e-9);
    EXPECT_NEAR(p.Y, corner0.Y, 1e-9);

    SendMouse(QEvent::MouseButtonPress, {150, 50}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    SendMouse(QEvent::MouseMove, {100, 20}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    SendMouse(QEvent::MouseButtonRelease, {100, 20}, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    // The turned square may no longer lie under this pixel, so a failed query counts as a turn
    // too; p is compared only when the query succeeds.
    const int r = panel.GetWorldCoordinates(110, 45, p);
    EXPECT_TRUE(r != 0 || std::fabs(p.X - corner0.X) > 1e-4 || std::fabs(p.Y - corner0.Y) > 1e-4);
}

TEST_F(PanelTest, TheWheelZoomsByItsSignAndIsAlwaysHandled)
{
    IBrvGLScene* s = panel.Scene();
    const double d = s->CameraDistance();
    EXPECT_TRUE(panel.DoMouseWheel(0));
    EXPECT_DOUBLE_EQ(s->CameraDistance(), d);
    EXPECT_TRUE(panel.DoMouseWheel(-120));
    EXPECT_DOUBLE_EQ(s->CameraDistance(), d * 1.1);
    EXPECT_TRUE(panel.DoMouseWheel(120));
    // The two steps are not inverses: one notch out and one in leave 1.1 × 0.9 = 0.99 of the
    // starting distance.
    EXPECT_DOUBLE_EQ(s->CameraDistance(), d * 1.1 * 0.9);
}

TEST_F(PanelTest, TheTimerTicksOnlyWhileEnabledAndNeverFasterThan50ms)
{
    panel.SetTimerTickDelay(10);
    EXPECT_EQ(panel.TimerTickDelay(), 50);
    panel.SetTimerTickDelay(50);
    EXPECT_EQ(panel.TimerTickDelay(), 50);
    EXPECT_TRUE(panel.TimerActive());
    int ticks = 0;
    panel.OnTimerTick = [&](TBrvOpenGLViewPanel*) { ++ticks; };
    // Long enough for about three ticks of 50 ms, yet one is enough to pass, so a slow machine
    // does not fail the test.
    QTest::qWait(180);
    EXPECT_GT(ticks, 0);
    panel.SetTimerEnabled(false);
    // Reset after the timer is disabled, so only ticks that come later would count.
    ticks = 0;
    QTest::qWait(180);
    EXPECT_EQ(ticks, 0);
}

TEST_F(PanelTest, PicksFindTheNameUnlessWalking)
{
    TBrvGLSelectionBufferData data;
    EXPECT_EQ(panel.SelectAt(100, 50, data), 0);
    ASSERT_EQ(data.count, 1u);
    EXPECT_EQ(data.names[0], 42u);
    // A pick that hits nothing still returns 0; the count alone tells a miss from a hit.
    EXPECT_EQ(panel.SelectAt(2, 2, data), 0);
    EXPECT_EQ(data.count, 0u);
    panel.StartWalkMode(0.1);
    // The same pixel that found name 42 above, so the empty result comes from walk mode.
    EXPECT_EQ(panel.SelectAt(100, 50, data), 0);
    EXPECT_EQ(data.count, 0u);
    panel.EndWalkMode();
}

TEST_F(PanelTest, SnapshotsShowTheViewInEachFormat)
{
    panel.SetColor(gcBackground, TBrvGLColor::FromColorRef(BrvRGB(0, 0, 0)));
    struct Case {
        int code;
        const char* file;
        QByteArray format;
    } cases[] = {{6, "v.bmp", "bmp"}, {75, "v.jpg", "jpeg"}, {10, "v.png", "png"}};
    for (const Case& c : cases) {
        const QString path = TestHome() + "/" + c.file;
        ASSERT_TRUE(panel.SaveViewAsRasterImage(path, c.code)) << c.code;
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), c.format);
        const QImage img = reader.read();
        ASSERT_EQ(img.size(), QSize(panel.ClientWidth(), panel.ClientHeight()));
        // Thresholds instead of exact colours, since JPEG is lossy and may shift the values a
        // little.
        EXPECT_GT(img.pixelColor(100, 50).red(), 200) << c.code; // the red square
        EXPECT_LT(img.pixelColor(3, 3).red(), 40) << c.code;     // the background
    }
    EXPECT_FALSE(panel.SaveViewAsRasterImage(TestHome() + "/none/x.png", 10));
    // The window's own picture and queries still work after a snapshot.
    tagT_POINT3D p;
    EXPECT_EQ(panel.GetWorldCoordinates(100, 50, p), 0);
}
