// The virtual trackball: geometry, drags offered to the owner first, the spring, the wheel and
// the painted ball.

#include "terrain/view3d/TBrvOpenGLViewPanel.h"
#include "terrain/view3d/TBrvVirtualTrackball.h"

#include "platform/core/TEncodedColor.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

// Calls the trackball's mouse, wheel and spring methods directly and watches the events it offers,
// its focus and its painted image. A drag runs from MouseDown, which offers a start event, through
// MouseMove steps to MouseUp; with no handler set it drives the attached panel instead. Most tests
// use a 183 by 183 client, whose centre (91, 91) and radius 76 give the pixel positions and
// expected numbers. The last test checks the darkening of an encoded colour on its own.
TEST(Trackball, GeometryFollowsTheClientSize)
{
    struct Case {
        int w, h, cx, cy, r;
    } cases[] = {{183, 183, 91, 91, 76}, {40, 40, 20, 20, 15}, {183, 251, 91, 125, 76}};
    for (const Case& c : cases) {
        TBrvVirtualTrackball t;
        t.resize(c.w, c.h);
        EXPECT_EQ(t.CentreX(), c.cx) << c.w;
        EXPECT_EQ(t.CentreY(), c.cy) << c.w;
        EXPECT_EQ(t.Radius(), c.r) << c.w;
    }
}

TEST(Trackball, DragsAreOfferedFirstAndACancelStopsOneStepOnly)
{
    TBrvVirtualTrackball t;
    t.resize(183, 183);
    std::vector<TBrvVirtualTrackballEvent> events;
    int cancelAt = 2;
    t.OnTrackballEvent = [&](TBrvVirtualTrackball*, TBrvVirtualTrackballEvent& e, bool& cancel) {
        // The flag must arrive false each time, or the cancel of the second event would carry over
        // into the third.
        EXPECT_FALSE(cancel);
        events.push_back(e);
        cancel = int(events.size()) == cancelAt;
    };
    t.MouseDown(Qt::LeftButton, 91, 91); // rotate
    t.MouseMove(101, 81);
    t.MouseMove(111, 71);
    t.MouseUp();
    // The press and the two moves; the release offers no event, and the cancelled step does not
    // end the drag.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, 1);
    EXPECT_TRUE(events[0].isStart);
    EXPECT_FALSE(events[1].isStart);
    EXPECT_NEAR(events[0].start.z, 1.0, 1e-9);
    EXPECT_GT(events[2].current.y, 0.0); // up on the ball is positive
    EXPECT_GT(events[2].current.x, 0.0);

    events.clear();
    // Never equal to the number of events, so nothing is cancelled from here on.
    cancelAt = -1;
    t.MouseDown(Qt::RightButton, 91 + 38, 91); // pan, halfway to the rim
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 0);
    // z of the ball point: sqrt(76² - 38²) = 65.8; depth = floor((1 - 65.8/76) × 100) = 13.
    EXPECT_EQ(events[0].depth, 13);
    t.MouseUp();
}

TEST(Trackball, ARotateDragDrivesThePanelWithoutAHandler)
{
    TBrvOpenGLViewPanel panel;
    panel.resize(100, 100);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QCoreApplication::processEvents();
    ASSERT_NE(panel.Scene(), nullptr);
    TBrvVirtualTrackball t;
    t.resize(183, 183);
    // No event handler is set on this ball, so its drag steps go to the panel.
    t.SetBrvOpenGLPanel(&panel);
    const int frames = panel.RenderCount();
    t.MouseDown(Qt::LeftButton, 91, 91);
    t.MouseMove(120, 91);
    t.MouseMove(130, 91);
    t.MouseUp();
    EXPECT_EQ(panel.RenderCount(), frames + 2); // RotStart draws nothing, each RotDrag repaints
}

TEST(Trackball, TheFocusStaysOnTheBallAndSpringsBackInStepsOf7)
{
    TBrvVirtualTrackball t;
    t.resize(183, 183);
    t.SetFocusXY(300, 0, false);
    // 300 lies beyond the ball and is brought back to the radius, 76.
    EXPECT_EQ(t.FocusX(), 76);
    EXPECT_EQ(t.FocusY(), 0);
    t.SpringTick();
    EXPECT_EQ(t.FocusX(), 69);
    for (int i = 0; i < 20; ++i)
        t.SpringTick();
    // 76 is not a multiple of 7: ten ticks leave 6, and the eleventh must stop at 0 instead of
    // passing it. The ticks after that must keep it there.
    EXPECT_EQ(t.FocusX(), 0);
    t.SetFocusXY(30, 40, false);
    t.SetBallWithSpring(false);
    t.SpringTick();
    // (30, 40) is 50 from the centre, inside the radius, so it is kept as given; with the spring
    // off a tick leaves it alone.
    EXPECT_EQ(t.FocusX(), 30);
    EXPECT_EQ(t.FocusY(), 40);
}

TEST(Trackball, AFocusOnTheRimSendsNothing)
{
    TBrvVirtualTrackball t;
    t.resize(183, 183);
    int events = 0;
    t.OnTrackballEvent = [&](TBrvVirtualTrackball*, TBrvVirtualTrackballEvent&, bool&) { ++events; };
    t.MouseDown(Qt::LeftButton, 91 + 500, 91); // limited to the rim: exactly R from the centre
    // A press exactly on the rim counts as off the ball here, unlike the panel's TrackballVector,
    // which accepts its rim.
    EXPECT_EQ(events, 0);
    t.MouseUp();
}

TEST(Trackball, TheWheelZoomsOnlyWhenTheMiddleButtonZooms)
{
    TBrvVirtualTrackball t;
    t.resize(183, 183);
    std::vector<TBrvVirtualTrackballEvent> events;
    t.OnTrackballEvent = [&](TBrvVirtualTrackball*, TBrvVirtualTrackballEvent& e, bool&) { events.push_back(e); };
    EXPECT_TRUE(t.DoMouseWheel(120));
    // The wheel is reported as handled even when the middle button's mode gives it nothing to do.
    EXPECT_TRUE(events.empty());
    t.SetMiddleBtnMode(vtmZoom);
    EXPECT_TRUE(t.DoMouseWheel(120));
    // One wheel call plays a whole drag: a start event and a single step.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, 2);
    EXPECT_TRUE(events[0].isStart);
    // The simulated drag goes 9 pixels up ((183 / 2) / 10 = 9): y stays as the ball gives it.
    EXPECT_LT(events[1].current.y, 0.0);
    // The focus is back at the centre at once, without any spring ticks.
    EXPECT_EQ(t.FocusX(), 0);
    EXPECT_EQ(t.FocusY(), 0);
}

TEST(Trackball, LightBallMovesTheLightWithAnyButton)
{
    TBrvVirtualTrackball t;
    t.resize(183, 183);
    t.SetLeftBtnMode(vtmLightPos);
    t.SetMiddleBtnMode(vtmLightPos);
    t.SetRightBtnMode(vtmLightPos);
    std::vector<int> kinds;
    t.OnTrackballEvent = [&](TBrvVirtualTrackball*, TBrvVirtualTrackballEvent& e, bool&) { kinds.push_back(e.kind); };
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
        // 9 pixels right of and below the centre, well inside the ball, so each press offers an
        // event.
        t.MouseDown(b, 100, 100);
        t.MouseUp();
    }
    EXPECT_EQ(kinds, (std::vector<int>{3, 3, 3}));
}

TEST(Trackball, ThePaintedBallIsShadedAndKeptBetweenPaints)
{
    TBrvVirtualTrackball t;
    t.resize(60, 60);
    t.SetBallColor(QColor(255, 255, 0));
    t.SetFocusColor(QColor(255, 255, 255));
    t.RenderTrackball();
    const QImage& img = t.Surface();
    ASSERT_EQ(img.size(), QSize(60, 60));
    const QColor centre = img.pixelColor(30, 30);
    EXPECT_GT(centre.red(), 200);   // lit face-on: nearly the ball colour
    // Yellow has no blue and the focus colour is white, so a low blue means this pixel shows the
    // ball itself.
    EXPECT_LT(centre.blue(), 10);
    // constBits does not detach the image, so equal pointers mean the same buffer was painted
    // again.
    const uchar* before = img.constBits();
    t.RenderTrackball();
    EXPECT_EQ(t.Surface().constBits(), before); // same size: the surface is kept
}

TEST(EncodedColor, MakeDarkerLowersEachChannelFlooredAtZero)
{
    TEncodedColor c(100, 5, 255);
    c.MakeDarker(10);
    EXPECT_EQ(c.Red(), 90);
    // 5 - 10 stops at 0 instead of wrapping round to 251. The amount is subtracted, not a
    // percentage: 255 becomes 245.
    EXPECT_EQ(c.Green(), 0);
    EXPECT_EQ(c.Blue(), 245);
}
