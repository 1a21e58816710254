// The walk path on a clock the test sets: distance = speed × time, the end, repeating, pausing and
// the sampled curve.

#include "platform/scene3d/TBrvWalkPath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Runs TBrvWalkPath on time set by hand and checks the positions and directions it reports. A
// Clocked keeps the time and the path together: Straight fills the path, the test sets now, and
// the next Walk turns the elapsed time into a distance along the elements. WalkPeek looks ahead by
// a distance without moving the path, so a test can mix both calls on one object. The curve test
// needs no clock: it converts the elements and looks at how the new ones join.
struct Clocked {
    double now = 0.0;
    TBrvWalkPath path;
    // The lambda keeps this, so a Clocked has to stay at its address for as long as the path may
    // ask for the time.
    Clocked()
    {
        path.SetClock([this] { return now; });
    }
    void Straight(double x1, double y1, double x2, double y2)
    {
        TBrvWalkPathElem e;
        e.MakeStraight(x1, y1, 0, x2, y2, 0);
        path.AddElem(e);
    }
};

void ExpectAt(const TBrv3DVector& v, double x, double y, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-9) << what;
    EXPECT_NEAR(v.y, y, 1e-9) << what;
}

} // namespace

TEST(WalkPath, WalksSpeedTimesTimeAndStopsAtTheEnd)
{
    Clocked w;
    w.Straight(0, 0, 10, 0);
    w.Straight(10, 0, 10, 10);
    w.path.SetSpeed(2.0);
    ASSERT_TRUE(w.path.Run(true));
    TBrv3DVector pos, dir;
    // At speed 2 on a 20 m path, 3 s are 6 m along the first element and 7 s are 14 m, thus 4 m up
    // the second. 20 s would be 40 m, so the walk is held at the end, where Walk returns false but
    // still fills position and direction.
    struct Step {
        double t, x, y, dx, dy;
        bool more;
    } steps[] = {{3, 6, 0, 1, 0, true}, {7, 10, 4, 0, 1, true}, {20, 10, 10, 0, 1, false}};
    for (const Step& s : steps) {
        w.now = s.t;
        EXPECT_EQ(w.path.Walk(pos, dir), s.more) << s.t;
        ExpectAt(pos, s.x, s.y, "position");
        ExpectAt(dir, s.dx, s.dy, "direction");
    }
    EXPECT_FALSE(w.path.WalkPeek(1.0, pos, dir)); // nothing beyond the end of an open path
}

TEST(WalkPath, AutoRepeatStartsOverAndAClosedPathPeeksRoundTheCorner)
{
    Clocked w;
    w.Straight(0, 0, 10, 0);
    w.Straight(10, 0, 10, 10);
    w.path.SetSpeed(2.0);
    w.path.SetAutoRepeat(true);
    w.path.Run(true);
    TBrv3DVector pos, dir;
    w.now = 11; // 22 m of a 20 m path
    EXPECT_TRUE(w.path.Walk(pos, dir));
    ExpectAt(pos, 2, 0, "after repeating");

    Clocked sq;
    sq.Straight(0, 0, 4, 0);
    sq.Straight(4, 0, 4, 4);
    sq.Straight(4, 4, 0, 4);
    sq.Straight(0, 4, 0, 0);
    sq.path.SetClosed(true);
    // This path is never run: after Reset a peek counts from the start. The square is 16 m round,
    // so 17 m ends 1 m past the first corner.
    sq.path.Reset(true);
    ASSERT_TRUE(sq.path.WalkPeek(17.0, pos, dir));
    ExpectAt(pos, 1, 0, "a lap and a metre");
}

TEST(WalkPath, PausedTimeDoesNotCountAndPeekingDoesNotMove)
{
    Clocked w;
    w.Straight(0, 0, 100, 0);
    w.path.SetSpeed(1.0);
    w.path.Run(true);
    TBrv3DVector pos, dir;
    w.now = 5;
    w.path.Walk(pos, dir);
    w.path.Pause();
    EXPECT_TRUE(w.path.IsPaused());
    EXPECT_FALSE(w.path.IsRunning());
    w.now = 50;
    ASSERT_TRUE(w.path.WalkPeek(0, pos, dir));
    ExpectAt(pos, 5, 0, "paused");
    ASSERT_TRUE(w.path.WalkPeek(3, pos, dir));
    ExpectAt(pos, 8, 0, "peek ahead");
    ExpectAt(w.path.GetCurrPos(), 5, 0, "peek does not move");
    // Resuming at 50 leaves out the 45 s of the pause: 5 s before it and 2 s after it give 7 m at
    // speed 1.
    w.path.Resume();
    w.now = 52;
    w.path.Walk(pos, dir);
    ExpectAt(pos, 7, 0, "resumed");
    double len = 0;
    EXPECT_TRUE(w.path.GetCurrElemLength(len));
    EXPECT_DOUBLE_EQ(len, 100);
    w.path.Stop();
    EXPECT_FALSE(w.path.IsRunning() || w.path.IsPaused());
}

TEST(WalkPath, AnEmptyPathNeitherRunsNorWalks)
{
    Clocked w;
    TBrv3DVector pos, dir;
    EXPECT_FALSE(w.path.Run(true));
    EXPECT_FALSE(w.path.Walk(pos, dir));
    EXPECT_FALSE(w.path.WalkPeek(0, pos, dir));
    double len = 0;
    EXPECT_FALSE(w.path.GetCurrElemLength(len));
    EXPECT_EQ(w.path.GetCurrElem(), nullptr);
}

TEST(WalkPath, TheSampledCurveIsStraightJoinedAndKeepsItsEndsAndGaps)
{
    Clocked w;
    // An open run of four corners, a gap (an invalid vertex left out), then a single element.
    w.Straight(0, 0, 10, 0);
    w.Straight(10, 0, 10, 10);
    w.Straight(10, 10, 20, 10);
    w.Straight(30, 30, 40, 30);
    w.path.ConvertToBSpline();
    const int n = w.path.GetElemCount();
    ASSERT_GT(n, 4);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(w.path.GetElem(i)->GetType(), wpetStraight);
    ExpectAt(w.path.GetElem(0)->Start(), 0, 0, "first corner kept");
    // The single element takes the last place, so the open run ends at n - 2.
    ExpectAt(w.path.GetElem(n - 2)->EndPoint(), 20, 10, "run's last corner kept");
    ExpectAt(w.path.GetElem(n - 1)->Start(), 30, 30, "single element untouched");
    ExpectAt(w.path.GetElem(n - 1)->EndPoint(), 40, 30, "single element untouched");
    // Stops before n - 1, because the gap from (20,10) to (30,30) must not be bridged.
    for (int i = 1; i < n - 1; ++i)
        ExpectAt(w.path.GetElem(i)->Start(), w.path.GetElem(i - 1)->EndPoint().x,
                 w.path.GetElem(i - 1)->EndPoint().y, "joined");
    EXPECT_EQ(w.path.GetElem(0)->GetPrev(), nullptr);
    EXPECT_EQ(w.path.GetElem(n - 1)->GetNext(), nullptr);

    Clocked sq;
    sq.Straight(0, 0, 4, 0);
    sq.Straight(4, 0, 4, 4);
    sq.Straight(4, 4, 0, 4);
    sq.Straight(0, 4, 0, 0);
    sq.path.SetClosed(true);
    sq.path.ConvertToBSpline();
    const int m = sq.path.GetElemCount();
    ASSERT_GT(m, 4);
    ExpectAt(sq.path.GetElem(m - 1)->EndPoint(), sq.path.GetElem(0)->Start().x, sq.path.GetElem(0)->Start().y,
             "closed curve stays closed");
}
