// Trackers on the drawing panel, the modal tracker loop, markers, shapes and the cursor constraint.
#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "cad/ConstraintLine.h"
#include "cad/CustomCursors.h"
#include "cad/GCADPanel.h"
#include "cad/GCADPanelImp.h"
#include "cad/PositionMarker.h"
#include "cad/ShapeArea.h"
#include "cad/ShapeTriangle.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/TrackGetOneClick.h"
#include "platform/cadengine/TrackPLine.h"
#include "platform/cadengine/TrackPan.h"
#include "platform/cadengine/TrackSel.h"
#include "platform/ui/WindowMessages.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {
// Sends synthetic mouse, key and wheel events to the drawing panel of a real CAD window and checks
// which tracker is active, suspended or nested afterwards, and what reached the view and the
// document. PanelFixture supplies the window, and small tracker classes count their aborts or
// throw on starting. RUN_Modal_Tracker blocks in its own event loop until the pick ends, so modal
// tests queue their input on a timer first. The same holds for setting a constraint, whose set-up
// picks in the window. Markers, shapes, cursors and the constraint's geometry are checked mostly
// by direct calls.
struct MessagesLoaded {
    MessagesLoaded() { LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040); }
};

// Counts its own aborts and deletion.
struct TCountedTracker : CTrackerBase {
    // Only the kind varies between tests; the other two base arguments are fixed. Either counter
    // may be null when a test does not count.
    TCountedTracker(CDocumentBase* d, CGCadView* v, int kind, int* deleted, int* aborted)
        : CTrackerBase(d, v, kind, 99, 0), m_Deleted(deleted), m_Aborted(aborted)
    {
    }
    ~TCountedTracker() override
    {
        if (m_Deleted)
            ++*m_Deleted;
    }
    // Counts first, then lets the base class do the real abort, so the panel sees an ordinary
    // tracker.
    void Abort() override
    {
        if (m_Aborted)
            ++*m_Aborted;
        CTrackerBase::Abort();
    }
    // The panel's take-over reads this, so a test must set the flag before it installs the
    // tracker.
    bool ClearSelectionOnTakeOver() const override { return clearsSelection; }
    bool clearsSelection = false;
    int* m_Deleted;
    int* m_Aborted;
};

// MessagesLoaded is a base class, so the message file is loaded before the doc member is
// constructed.
struct PanelFixture : ::testing::Test, MessagesLoaded {
    CDocument doc{nullptr, nullptr, nullptr, 1};
    std::unique_ptr<TCadWindowBase> win;
    TGCADPanel* panel = nullptr;
    CGCadView* view = nullptr;
    void SetUp() override
    {
        doc.CreateCadManager(nullptr);
        SCadWindowParams params{&doc, QStringLiteral("GEMRA_MAIN_VIEW")};
        win = std::make_unique<TCadWindowBase>(nullptr, &params);
        // The unique_ptr owns the window; if closing deleted it too, it would be freed twice.
        win->setAttribute(Qt::WA_DeleteOnClose, false);
        win->resize(600, 400);
        win->show();
        QApplication::processEvents();
        panel = win->GetMainCADPanel();
        view = panel->GetView();
        // Centres the view on the origin and keeps its scale, so entities at (0, 0) are in sight.
        view->SetFrame(0, 0, view->GetScale());
    }
    // The window goes while the document it was given is still alive.
    void TearDown() override { win.reset(); }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton b = Qt::LeftButton)
    {
        // Qt's held-button state no longer includes a button being released. For a press or a
        // move, b itself is taken as held, so a drag passes its button with the move and a plain
        // hover passes NoButton.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
        QMouseEvent e(type, at, panel->mapToGlobal(at), b, held, Qt::NoModifier);
        // sendEvent delivers synchronously: the panel has handled the event when this returns, and
        // the tests can check at once.
        QApplication::sendEvent(panel, &e);
    }
    void Click(QPoint at)
    {
        Mouse(QEvent::MouseButtonPress, at);
        Mouse(QEvent::MouseButtonRelease, at);
    }
    void Key(QWidget* to, int key)
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(to, &e);
    }
    // Runs f from the event loop once a modal loop is under way.
    static void Later(std::function<void()> f, int ms = 0) { QTimer::singleShot(ms, f); }
};
} // namespace

// Kind 0 is laid over the working tool, kind 1 takes its place, and kind 3 can be replaced but is
// not aborted. The deletion count runs 1 for the first pan, 2 for the second, 3 for the line, and
// then stays at 3 while the protected tool is replaced.
TEST_F(PanelFixture, InstallingFollowsTheKindsAndOwnership)
{
    int del = 0, ab = 0;
    auto* line = new TCountedTracker(&doc, view, 1, &del, &ab);
    line->SetCursorId(11);
    panel->SetTracker(line, true);
    EXPECT_EQ(panel->GetTracker(), line);
    EXPECT_EQ(panel->GetCursorId(), 11);
    panel->SetTracker(line, true); // the active one again: nothing
    EXPECT_EQ(ab, 0);

    auto* pan = new TCountedTracker(&doc, view, 0, &del, &ab);
    panel->SetTracker(pan, true); // suspends the working tool, does not abort it
    EXPECT_EQ(panel->GetSuspendedTracker(), line);
    EXPECT_EQ(ab, 0);
    EXPECT_EQ(panel->GetCursorId(), -2); // cursor id 0 shows the engine's cursor only

    auto* pan2 = new TCountedTracker(&doc, view, 0, &del, &ab);
    panel->SetTracker(pan2, true); // the first pan goes; the suspended tool stays
    EXPECT_EQ(del, 1);
    EXPECT_EQ(panel->GetSuspendedTracker(), line);

    panel->SetTracker(line, false); // resumes; the owned temporary tool is freed, not left behind
    EXPECT_EQ(panel->GetTracker(), line);
    EXPECT_EQ(panel->GetSuspendedTracker(), nullptr);
    EXPECT_EQ(del, 2);

    auto* keep = new TCountedTracker(&doc, view, 3, &del, &ab);
    panel->SetTracker(keep, true);
    EXPECT_EQ(del, 3); // the line was aborted and deleted
    auto* next = new TCountedTracker(&doc, view, 1, &del, &ab);
    // Earlier steps have already raised the count, so only the change from here on matters.
    const int abortsBefore = ab;
    panel->SetTracker(next, true); // a protected tool is replaced, never aborted
    EXPECT_EQ(ab, abortsBefore);
    EXPECT_EQ(del, 3);
    EXPECT_TRUE(panel->OwnsTracker(keep)); // replaced but still the panel's: freed with it

    // A caller's tracker installed without abort is never freed by the panel.
    TCountedTracker mine(&doc, view, 1, nullptr, nullptr);
    panel->SetTracker(&mine, false);
    panel->SetTracker(new TCountedTracker(&doc, view, 1, &del, &ab), true);
    EXPECT_EQ(panel->GetTracker() != &mine, true);
}

TEST_F(PanelFixture, WorkingToolThatClearsSelectionTakesItAway)
{
    auto* p = new CEntityPoint(doc.GetCadManager());
    p->SetXYZ(0, 0, 0);
    p->SetSelected(true);
    // This first tool leaves its flag off, so the take-over that clears the selection happens
    // between two working tools.
    panel->SetTracker(new TCountedTracker(&doc, view, 1, nullptr, nullptr), true);
    auto* t = new TCountedTracker(&doc, view, 1, nullptr, nullptr);
    t->clearsSelection = true;
    panel->SetTracker(t, true);
    EXPECT_FALSE(p->ISSelected());
}

TEST_F(PanelFixture, PanelClicksDrawAPolylineIntoTheDocument)
{
    // The window creates and installs the tracker itself; the pointer is only for checking, since
    // the panel owns it.
    CTrackPLine* t = win->SetPLineTracker(nullptr, PLINE_USAGE_OPEN, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(panel->GetCursorId(), 11);
    EXPECT_TRUE(panel->OwnsTracker(t));
    const int before = doc.GetCadManager()->GetPLineCount();
    Click({100, 100});
    // A move without a button lies between two clicks and must add no vertex: three clicks give
    // exactly three vertices.
    Mouse(QEvent::MouseMove, {150, 120}, Qt::NoButton);
    Click({200, 100});
    Click({200, 200});
    int enter = Qt::Key_Return;
    QKeyEvent key(QEvent::KeyPress, enter, Qt::NoModifier);
    QApplication::sendEvent(panel, &key);
    ASSERT_EQ(doc.GetCadManager()->GetPLineCount(), before + 1);
    auto* pl = static_cast<CEntityPLine*>(doc.GetCadManager()->LastEntityObjByType(EWalkClass::PLine));
    EXPECT_EQ(pl->GetVertexCount(), 3);
    double x, y;
    // Vertex positions count from 0, so position 2 is the third click, at pixel (200, 200). Its
    // expected coordinates come from the view's own mapping.
    view->PixelToReal(200, 200, x, y);
    SVertex v;
    ASSERT_TRUE(pl->GetVertexByPosition(2, v));
    EXPECT_NEAR(v.X, x, 1e-6);
    EXPECT_NEAR(v.Y, y, 1e-6);
    // One undo takes back the whole polyline, not just its last vertex.
    doc.Undo();
    EXPECT_EQ(doc.GetCadManager()->GetPLineCount(), before);
}

TEST_F(PanelFixture, MiddleButtonPansThroughANestedTool)
{
    panel->SetTracker(new CTrackSel(&doc, view), true);
    const double cx = view->GetCenterX();
    Mouse(QEvent::MouseButtonPress, {300, 200}, Qt::MiddleButton);
    // The pan is nested inside the selection tool rather than suspending it, so GetTracker still
    // returns the outer tool and the nested one is reached through it.
    ASSERT_NE(panel->GetTracker()->GetNestedTracker(), nullptr);
    EXPECT_EQ(panel->GetCursorId(), 15);
    Mouse(QEvent::MouseMove, {350, 200}, Qt::MiddleButton);
    Mouse(QEvent::MouseButtonRelease, {350, 200}, Qt::MiddleButton);
    EXPECT_EQ(panel->GetTracker()->GetNestedTracker(), nullptr);
    // Dragging 50 pixels to the right pulls the drawing along, so the view's centre moves to a
    // smaller X.
    EXPECT_LT(view->GetCenterX(), cx);
}

TEST_F(PanelFixture, ModalPickEndsEachWay)
{
    // Lives on the stack and serves every case in turn, so the loop must hand it back each time
    // without deleting it.
    CTrackGetOneClick pick(&doc, view);
    auto* previous = new CTrackSel(&doc, view);
    panel->SetTracker(previous, true);
    const SSelFilterRecord before = doc.SelFilter();
    struct Case {
        std::function<void()> act;
        int result;
    };
    // A click gives 0, Return -2, and Escape or the end message -1. A deferred action gives -7,
    // which is the third argument of the call below, so the caller chooses that value.
    const Case cases[] = {
        {[&] {
             Click({120, 80});
         },
         0},
        {[&] { Key(panel, Qt::Key_Return); }, -2},
        {[&] { Key(panel, Qt::Key_Escape); }, -1},
        {[&] { PostMessage(win.get(), TCadWindowBase::WM_END_MODAL_TRACKER, 0, 0); }, -1},
        {[&] { win->DeferAction(nullptr); }, -7},
    };
    for (const Case& c : cases) {
        // Set only inside the queued function, so the test also fails if that function never ran
        // in the loop.
        bool checked = false;
        Later([&] {
            // While it runs: the filter narrowed, the pick active, the menu gone, digits dropped.
            checked = win->IsModalTrackerRunning() && panel->GetTracker() == &pick && !doc.SelFilter().Switches[9] &&
                      doc.SelFilter().Switches[0] && !doc.SelFilter().Switches[5] &&
                      panel->contextMenuPolicy() == Qt::NoContextMenu;
            // The digit goes in before the ending action; if it reached the pick or ended the
            // loop, the result or the state would differ.
            Key(panel, Qt::Key_5);
            c.act();
        });
        EXPECT_EQ(win->RUN_Modal_Tracker(win.get(), true, -7, &pick, 0x01, false), c.result);
        EXPECT_TRUE(checked);
        EXPECT_FALSE(win->IsModalTrackerRunning());
        EXPECT_EQ(panel->GetTracker(), previous);
        EXPECT_EQ(doc.SelFilter().Switches[5], before.Switches[5]);
        EXPECT_EQ(doc.SelFilter().Switches[9], before.Switches[9]);
        EXPECT_NE(panel->contextMenuPolicy(), Qt::NoContextMenu);
    }
    // Without a tracker the call returns 1 at once; no input is queued here, so a loop would never
    // end.
    EXPECT_EQ(win->RUN_Modal_Tracker(win.get(), true, -7, nullptr, 31, false), 1);
}

TEST_F(PanelFixture, EscapeOverAViewToolGoesBackToThePick)
{
    CTrackGetOneClick pick(&doc, view);
    // 99 is none of the results a pick gives, so a leftover start value would show.
    int result = 99;
    Later([&] {
        // The pan suspends the running pick instead of ending its loop. That is why the first
        // Escape only closes the pan, and a second one, queued for a later turn of the event loop,
        // is needed to cancel the pick.
        panel->SetTracker(new CTrackPan(&doc, view), true);
        EXPECT_EQ(panel->GetSuspendedTracker(), &pick);
        Key(panel, Qt::Key_Escape); // back to the pick
        Later([&] {
            EXPECT_EQ(panel->GetTracker(), &pick);
            Key(panel, Qt::Key_Escape); // now it ends
        });
    });
    result = win->RUN_Modal_Tracker(win.get(), true, -1, &pick, 31, false);
    EXPECT_EQ(result, -1);
    // Nothing was installed before the pick, so nothing is put back.
    EXPECT_EQ(panel->GetTracker(), nullptr);
}

TEST_F(PanelFixture, NestedLoopsGiveBackOnlyTheirOwn)
{
    CTrackGetOneClick outer(&doc, view), inner(&doc, view);
    int innerResult = 99;
    bool stillRunning = false, outerBack = false, filterOuter = false;
    Later([&] {
        // A constraint's pick during the command's pick.
        innerResult = win->RUN_Modal_Tracker(win.get(), false, -1, &inner, 0x04, false);
        stillRunning = win->IsModalTrackerRunning();
        outerBack = panel->GetTracker() == &outer;
        filterOuter = doc.SelFilter().Switches[0] && !doc.SelFilter().Switches[1];
        Later([&] { Click({10, 10}); });
    });
    // Queued before the outer loop starts, but by the time it fires the inner pick is active and
    // takes the Return, giving -2. The click that ends the outer pick is queued only after the
    // inner call has returned, giving 0.
    Later([&] { Key(panel, Qt::Key_Return); }, 20);
    const int outerResult = win->RUN_Modal_Tracker(win.get(), true, -1, &outer, 0x01, false);
    EXPECT_EQ(innerResult, -2);
    EXPECT_TRUE(stillRunning) << "the inner loop must not end the outer one's state";
    EXPECT_TRUE(outerBack);
    EXPECT_TRUE(filterOuter);
    EXPECT_EQ(outerResult, 0);
    EXPECT_FALSE(win->IsModalTrackerRunning());
    EXPECT_EQ(win->GetModalDepth(), 0);
}

// Picks started inside picks (a command's pick, a constraint's, a dialog's) all end with one
// Escape: none is left waiting with the main window's actions refused.
TEST_F(PanelFixture, EscapeEndsEveryRunningPick)
{
    for (const int depth : {2, 3}) {
        std::vector<std::unique_ptr<CTrackGetOneClick>> picks;
        for (int i = 0; i < depth; ++i)
            picks.push_back(std::make_unique<CTrackGetOneClick>(&doc, view));
        std::vector<int> results(depth, 99);
        // Each level queues the next one and then blocks, so the loops pile up on the stack. With
        // depth 3, level 0 queues 1, level 1 queues 2, and level 2 queues the single Escape,
        // delayed so that all three are waiting when it arrives.
        std::function<void(int)> run = [&](int level) {
            if (level + 1 < depth)
                Later([&, level] { run(level + 1); });
            else
                Later([&] { Key(panel, Qt::Key_Escape); }, 20);
            results[level] = win->RUN_Modal_Tracker(win.get(), true, -7, picks[level].get(), 31, false);
        };
        run(0);
        // A cancelled pick gives -1; a -7 would mean the loop was abandoned, and 99 that the level
        // never finished.
        for (int level = 0; level < depth; ++level)
            EXPECT_EQ(results[level], -1) << "depth " << depth << ", pick " << level;
        EXPECT_FALSE(win->IsModalTrackerRunning());
        EXPECT_EQ(win->GetModalDepth(), 0);
        EXPECT_EQ(panel->GetTracker(), nullptr);
    }
}

// One notch is one fixed factor: n notches in and n out give the scale back, whether the notches
// come one by one, all in one quick turn, or as one coalesced event.
TEST_F(PanelFixture, WheelNotchesInAndOutGiveTheScaleBack)
{
    // In Qt an angle delta of 120 is one notch of a common wheel, positive when turned away from
    // the user. The pixel delta stays empty, so only the angle counts.
    auto wheel = [&](int delta) {
        const QPointF at(300, 200);
        QWheelEvent e(at, panel->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel, &e);
    };
    // (notches, per event: 1 one event a notch; n one event for all; settle: the wheel rests
    // after every event)
    struct Case {
        int notches;
        bool coalesced;
        bool restEachNotch;
    } cases[] = {{1, false, true}, {10, false, false}, {30, false, false}, {30, false, true}, {30, true, false}};
    const double start = view->GetScale();
    // The factor of one notch, measured.
    wheel(120);
    // Called by hand instead of waiting for the timer, so the test does not depend on real time.
    panel->OnWheelTimer();
    // Zooming in lowers the scale, so the factor is old over new. If it were 1.2, a start of 1000
    // would come to about 161.5 after ten notches, since 1.2 to the tenth is about 6.19.
    const double notch = start / view->GetScale();
    EXPECT_GT(notch, 1.1);
    EXPECT_LT(notch, 1.5);
    wheel(-120);
    panel->OnWheelTimer();
    // An ASSERT, because every case below measures from this same starting scale.
    ASSERT_NEAR(view->GetScale(), start, start * 1e-9);
    for (const Case& c : cases) {
        auto turn = [&](int sign) {
            if (c.coalesced) {
                wheel(sign * 120 * c.notches);
            } else {
                for (int i = 0; i < c.notches; ++i) {
                    wheel(sign * 120);
                    if (c.restEachNotch)
                        panel->OnWheelTimer();
                }
            }
            // Settles notches still pending. Where the wheel already rested after each notch, this
            // is one call more, and it must not change the scale.
            panel->OnWheelTimer();
        };
        turn(+1);
        EXPECT_NEAR(view->GetScale(), start / std::pow(notch, c.notches), start / std::pow(notch, c.notches) * 1e-6)
            << c.notches << " notches in";
        turn(-1);
        EXPECT_NEAR(view->GetScale(), start, start * 1e-6) << c.notches << " notches in and out";
    }
}

namespace {
struct TThrowingTracker : CTrackerBase {
    using CTrackerBase::CTrackerBase;
    // Fails at the moment the tool is started, when the modal call has already begun changing the
    // panel and the filter.
    void Start() override { throw std::runtime_error("broken tool"); }
};
} // namespace

TEST_F(PanelFixture, AnExceptionStillGivesEverythingBack)
{
    auto* previous = new CTrackSel(&doc, view);
    panel->SetTracker(previous, true);
    const bool points = doc.SelFilter().Switches[0];
    TThrowingTracker bad(&doc, view, 1, 99, 0);
    // The exception must not leave the call. It comes back as -1, not as the -7 passed for an
    // abandoned loop.
    EXPECT_EQ(win->RUN_Modal_Tracker(win.get(), true, -7, &bad, 0x02, false), -1); // a cancel
    EXPECT_FALSE(win->IsModalTrackerRunning());
    EXPECT_EQ(win->GetModalDepth(), 0);
    EXPECT_EQ(panel->GetTracker(), previous);
    EXPECT_EQ(doc.SelFilter().Switches[0], points);
    EXPECT_NE(panel->contextMenuPolicy(), Qt::NoContextMenu);
    QApplication::processEvents(); // the message box of the failure is not waited for here
}

TEST_F(PanelFixture, MarkersKeepTheFirstOfANameAndFindTheNearest)
{
    auto* a = new SShapePositionMarker(PositionMarkerType::PMT_SQUARE, 0, 1, 10, 10);
    auto* b = new SShapePositionMarker(PositionMarkerType::PMT_CIRCLE, 2, 7, 12, 10);
    EXPECT_TRUE(panel->AddPositionMarker("a", a));
    EXPECT_TRUE(panel->AddPositionMarker("b", b));
    // The name is taken, so the marker is refused and the count stays at 2.
    EXPECT_FALSE(panel->AddPositionMarker("a", new SShapePositionMarker(PositionMarkerType::PMT_TRIANGLE, 0, 0, 0, 0)));
    EXPECT_EQ(panel->GetPositionMarkerCount(), 2);
    auto* raster = new SRasterPositionMarker;
    EXPECT_TRUE(panel->AddPositionMarker("0", raster));
    // The markers lie at X 10 and 12, so 11 is one unit from each and the name decides. At 11.9
    // the distances are 1.9 and 0.1, and b wins.
    EXPECT_EQ(panel->FindNearestPositionMarker(11, 10, 5), a); // ties: the earlier name
    EXPECT_EQ(panel->FindNearestPositionMarker(11.9, 10, 5), b);
    EXPECT_EQ(panel->FindNearestPositionMarker(100, 100, 5), nullptr);
    SShapePositionMarker stranger(PositionMarkerType::PMT_SQUARE, 0, 0, 0, 0);
    // Not in the panel's list, so it is refused; being on the stack, it must not be deleted
    // either.
    EXPECT_FALSE(panel->RemovePositionMarker(&stranger));
    EXPECT_TRUE(panel->RemovePositionMarker(a));
    // Raster markers have their own struct, so the shape's constructor rejects that type.
    EXPECT_THROW(SShapePositionMarker(PositionMarkerType::PMT_RASTER, 0, 0, 0, 0), std::invalid_argument);
    panel->grab(); // markers of every kind paint
}

TEST_F(PanelFixture, ShapesChainAndDrawTranslucent)
{
    int key1 = 0, key2 = 0;
    auto* area = new CShapeArea(3, &key1, nullptr);
    double x0, y0, x1, y1;
    // Corners are taken from pixels, so the triangle (100, 100), (300, 100), (300, 300) covers
    // known places in the grabbed image.
    view->PixelToReal(100, 100, x0, y0);
    view->PixelToReal(300, 300, x1, y1);
    EXPECT_EQ(area->AddPoint(0, 0, x0, y0), 1);
    area->AddPoint(0, 0, x1, y0);
    area->AddPoint(0, 0, x1, y1);
    // AddPoint returns the count after the call: 1 for the first point, and still 3 when a fourth
    // finds the area full. Valid vertex indexes are therefore 0 to 2.
    EXPECT_EQ(area->AddPoint(0, 0, 0, 0), 3); // full
    EXPECT_FALSE(area->SetVertex(3, 0, 0));
    panel->AddShape(area);
    panel->AddShape(new CShapeTriangle(&key2, nullptr));
    auto* third = new CShapeTriangle(nullptr, nullptr);
    panel->AddShape(third);
    const QImage img = panel->grab().toImage();
    // The slanted side runs along x = y and the area lies where x is greater, so (250, 150) is
    // well inside.
    const QRgb inside = img.pixel(250, 150);
    EXPECT_NE(inside, 0xFFFFFFFFu);
    EXPECT_GT(qRed(inside), qBlue(inside)); // the pale yellow over white
    panel->RemoveShape(&key2);              // from the middle: the one after it stays
    // Shapes are appended, so the first one added stays the head of the chain. Removal goes by the
    // address of the key, not its value: both keys hold 0.
    ASSERT_EQ(panel->GetShapes(), area);
    EXPECT_EQ(area->GetNext(), third);
    panel->ClearShapes();
    EXPECT_EQ(panel->GetShapes(), nullptr);
}

TEST(ConstraintLineTest, LinesByKindAndElement)
{
    struct Case {
        int kind;
        bool arc;
        T_POINT2D a, b, c;
        bool ok;
        T_POINT2D dir; // up to its sign
    };
    const Case cases[] = {
        {0, false, {0, 0}, {10, 0}, {5, 5}, true, {0, 1}}, // across a segment
        {1, false, {3, 0}, {3, 10}, {7, 7}, true, {0, 1}}, // along a vertical segment
        {0, true, {0, 0}, {5, 0}, {10, 0}, true, {1, 0}},  // through the centre
        {1, true, {0, 0}, {5, 0}, {10, 0}, true, {0, 1}},  // tangent at C
        {1, true, {0, 0}, {0, 0}, {0, 0}, false, {0, 0}},  // picked on the centre: refused
        {0, false, {1, 1}, {1, 1}, {5, 5}, false, {0, 0}}, // no direction
        {2, false, {0, 0}, {1, 0}, {5, 5}, false, {0, 0}}, // no such kind
    };
    for (const Case& k : cases) {
        CConstraintLine line(nullptr, k.kind);
        EXPECT_EQ(line.MakeLine(k.arc, k.a, k.b, k.c), k.ok);
        if (!k.ok)
            continue;
        // A line has no sense of direction, so signs are dropped. Comparing each component alone
        // is enough here because the expected directions lie along the axes.
        EXPECT_NEAR(std::fabs(line.GetLineDirection().X), std::fabs(k.dir.X), 1e-12);
        EXPECT_NEAR(std::fabs(line.GetLineDirection().Y), std::fabs(k.dir.Y), 1e-12);
        // Not applied before the set-up ended.
        const T_POINT2D p{k.c.X + 3, k.c.Y + 4};
        // In the first case p is (8, 9), and the vertical line through (5, 5) would turn X into 5;
        // an unchanged 8 shows the line is not yet in force.
        EXPECT_EQ(line.Apply(p).X, p.X);
    }
    CConstraintLine vertical(nullptr, 1);
    ASSERT_TRUE(vertical.MakeLine(false, {3, 0}, {3, 10}, {7, 7}));
    EXPECT_FALSE(vertical.Run()); // no window: the set-up fails, the line with it
    EXPECT_EQ(vertical.GetState(), CConstraint::Ready);
    // The line stands at X 7, so applying it would have moved the point there.
    EXPECT_EQ(vertical.Apply({1, 1}).X, 1);
}

TEST(CustomCursorsTest, FourteenOfOurOwn)
{
    LoadCustomCursors();
    QCursor c;
    // Ids 10 to 23 are the fourteen cursors; the neighbours 9 and 24 below check both ends of the
    // range.
    for (int id = 10; id <= 23; ++id) {
        ASSERT_TRUE(GetCustomCursor(id, c)) << id;
        EXPECT_FALSE(c.pixmap().isNull());
    }
    EXPECT_FALSE(GetCustomCursor(9, c));
    EXPECT_FALSE(GetCustomCursor(24, c));
}

TEST_F(PanelFixture, ConstraintIsPickedInTheWindowAndProjectsThePointer)
{
    // A horizontal polyline through pixels (100, 200) and (400, 200).
    double x0, y0, x1, y1;
    view->PixelToReal(100, 200, x0, y0);
    view->PixelToReal(400, 200, x1, y1);
    auto* pl = new CEntityPLine(doc.GetCadManager());
    pl->AddVertex(gcVERTEXPOS_LAST, x0, y0, 0);
    pl->AddVertex(gcVERTEXPOS_LAST, x1, y1, 0);
    // The first click falls at row 201, one pixel off the polyline at row 200, and still has to
    // hit it.
    doc.SelFilter().PickAperture = 5;
    // Queued first, because SetConstraint does not return until both picks are done. The second
    // click waits for a later turn, when the pick for the point is running.
    Later([&] {
        Click({250, 201});                 // the element
        Later([&] { Click({300, 100}); }); // the point the line passes through
    });
    panel->SetConstraint(new CConstraintLine(win.get(), 0));
    // Read back from the panel instead of keeping the pointer passed in, since a set-up that ends
    // early leaves the panel without a constraint, as the last part of this test shows.
    auto* line = dynamic_cast<CConstraintLine*>(panel->GetConstraint());
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->IsLineValid());
    double cx, cy;
    view->PixelToReal(300, 100, cx, cy);
    // The pointer is 7 units beside the vertical line and 3 along it: the 7 is dropped and the 3
    // is kept.
    const T_POINT2D projected = line->Apply(T_POINT2D{cx + 7, cy + 3});
    EXPECT_NEAR(projected.X, cx, 1e-6); // the orthogonal through C is vertical
    EXPECT_NEAR(projected.Y, cy + 3, 1e-6);

    // Removed while its set-up runs: the pick ends and no constraint remains.
    Later([&] { panel->RemoveConstraint(); });
    panel->SetConstraint(new CConstraintLine(win.get(), 1));
    EXPECT_EQ(panel->GetConstraint(), nullptr);
    EXPECT_FALSE(win->IsModalTrackerRunning());
}
