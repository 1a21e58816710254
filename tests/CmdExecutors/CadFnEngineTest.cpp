// What the CAD functions stand on: the selection-transform tools, the chainage and triangle picks
// run through a CAD window's modal loop with real clicks, the guarded root, the selection by
// distance, finding the CAD window, the TIN edits and the two small dialogs.
#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "cad/GCADPanel.h"
#include "dialogs/FormGLineStep.h"
#include "dialogs/FormViewParamsCHG.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/TrackGetOneTriangle.h"
#include "platform/cadengine/TrackGetProgressiva.h"
#include "platform/cadengine/TrackMirrorSel.h"
#include "platform/cadengine/TrackRotateSel.h"
#include "platform/cadengine/TrackZoomSel.h"
#include "platform/com/SmartRef.h"
#include "terrain/SafeSqrt.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {
// Loads the messages on construction. As a base class it runs before the fixture's members are
// built; the dialog tests, which have no fixture, create one as a local.
struct MessagesLoaded {
    MessagesLoaded() { LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040); }
};

// A CAD window on a document, its view centred on the origin at 0.1 drawing units a pixel.
struct CadFnEngine : ::testing::Test, MessagesLoaded {
    CDocument doc{nullptr, nullptr, nullptr, 1};
    std::unique_ptr<TCadWindowBase> win;
    TGCADPanel* panel = nullptr;
    CGCadView* view = nullptr;
    void SetUp() override
    {
        // The window and the entities made by the helpers below need the document's manager, so it
        // comes first.
        doc.CreateCadManager(nullptr);
        // Snaps would move the clicks onto the test's own entities.
        doc.SnapData().SnapOn = false;
        SCadWindowParams params{&doc, QStringLiteral("GEMRA_MAIN_VIEW")};
        win = std::make_unique<TCadWindowBase>(nullptr, &params);
        // The unique_ptr owns the window; deletion on close as well would free it twice.
        win->setAttribute(Qt::WA_DeleteOnClose, false);
        win->resize(600, 400);
        win->show();
        // Lets the show and resize events take effect before the view's scale is read.
        QApplication::processEvents();
        panel = win->GetMainCADPanel();
        view = panel->GetView();
        // Corrects the present scale by the ratio of wanted to actual pixel size: if a pixel
        // measured 0.5 units, the scale would be multiplied by 0.1 / 0.5 = 0.2.
        view->SetFrame(0, 0, view->GetScale() * 0.1 / view->PixelToRealSz(1));
    }
    // Destroys the window while the document it was opened on still exists.
    void TearDown() override { win.reset(); }
    CCadManager* M() { return doc.GetCadManager(); }
    void Mouse(QEvent::Type type, QPoint at)
    {
        // In Qt the held buttons of a release event no longer include the button being released.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent e(type, at, panel->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(panel, &e);
    }
    // A click at a drawing position (the pixel nearest to it).
    void ClickAt(double x, double y)
    {
        const QPoint p = view->RealToPixel(x, y);
        Mouse(QEvent::MouseMove, p);
        Mouse(QEvent::MouseButtonPress, p);
        Mouse(QEvent::MouseButtonRelease, p);
    }
    // Where a click at (x, y) lands in drawing units.
    T_POINT2D Landed(double x, double y)
    {
        // Rounding to a pixel moves a click by up to about 0.05 units on each axis, so exact
        // expectations are computed from this position and not from the one asked for.
        const QPoint p = view->RealToPixel(x, y);
        T_POINT2D r;
        view->PixelToReal(p.x(), p.y(), r.X, r.Y);
        return r;
    }
    int RunWith(CTrackerBase* t, std::function<void()> act, int flags = 31)
    {
        // RUN_Modal_Tracker blocks, so the actions are queued first and run from inside its event
        // loop. They must end the tracker, by a completing click or Escape, or the call does not
        // return. The result is 0 for a completed pick and -1 after Escape.
        QTimer::singleShot(0, [act] { act(); });
        return win->RUN_Modal_Tracker(win.get(), true, -7, t, flags, false);
    }
    CEntityPoint* Point(double x, double y, double z = 100)
    {
        auto* p = new CEntityPoint(M());
        p->SetXYZ(x, y, z);
        p->AutoCreateEUID();
        return p;
    }
    CEntityPLine* Line(std::initializer_list<std::pair<double, double>> pts)
    {
        auto* l = new CEntityPLine(M());
        for (auto [x, y] : pts)
            l->AddVertex(gcVERTEXPOS_LAST, x, y, 0);
        l->AutoCreateEUID();
        return l;
    }
};
} // namespace

TEST(CadFnSafeSqrt, RootOfMagnitudeAndUndefinedOutsideRange)
{
    struct {
        // The sign is dropped, so -4 gives 2. Magnitudes such as 2e38, infinity and NaN give
        // -1e100, the value for undefined, while 1e38 is still accepted.
        double x, root;
    } cases[] = {{4, 2},       {-4, 2}, {0, 0}, {1e38, 1e19}, {2e38, -1e100}, {-2e38, -1e100}, {INFINITY, -1e100},
                 {NAN, -1e100}};
    for (auto c : cases)
        EXPECT_DOUBLE_EQ(SafeSqrt(c.x), c.root) << c.x;
}

TEST_F(CadFnEngine, PointsBySelectionDistanceIncludeTheLimit)
{
    // Distances to this segment are 2 for on, 2.001 for beyond, 1.5 for side (measured to the end
    // at the origin) and 1 for hidden.
    CEntityPLine* ref = Line({{0, 0}, {10, 0}});
    CEntityPoint* on = Point(5, 2); // exactly at the maximum
    CEntityPoint* beyond = Point(5, 2.001);
    CEntityPoint* side = Point(-1.5, 0); // nearest to the end
    CEntityPoint* hidden = Point(5, 1);
    hidden->SetHidden(true);
    // A zero distance or a missing reference line selects nothing.
    EXPECT_EQ(doc.SelectPointsByDistance(ref, 0), 0);
    EXPECT_EQ(doc.SelectPointsByDistance(nullptr, 5), 0);
    // The count covers on and side; the hidden point is left out although it is the nearest.
    EXPECT_EQ(doc.SelectPointsByDistance(ref, 2), 2);
    EXPECT_TRUE(on->ISSelected());
    EXPECT_TRUE(side->ISSelected());
    EXPECT_FALSE(beyond->ISSelected());
    EXPECT_FALSE(hidden->ISSelected());
}

TEST_F(CadFnEngine, FindCadWindowGivesTheRegisteredWindow)
{
    EXPECT_EQ(doc.FindCadWindow(false), win.get());
    EXPECT_EQ(doc.FindCadWindow(true), win.get());
    // Destroying the window must also take it off the document, or the next lookup would return a
    // dangling pointer. The later reset in TearDown then finds nothing to do.
    win.reset();
    EXPECT_EQ(doc.FindCadWindow(false), nullptr);
}

TEST_F(CadFnEngine, RotateScaleMirrorTheSelectionAtTheClick)
{
    CEntityPoint* p = Point(10, 0, 5);
    p->SetSelected(true, false);
    const T_POINT2D c{0, 0}, r{10, 0};
    // A quarter turn: the reference direction (east) to north.
    CTrackRotateSel rot(&doc, view, c, r);
    // From east to a click due north is about 90 degrees, which takes (10, 0) to about (0, 10).
    ASSERT_EQ(RunWith(&rot, [&] { ClickAt(0, 20); }), 0);
    const T_POINT2D north = Landed(0, 20);
    const double a = std::atan2(north.Y, north.X);
    EXPECT_NEAR(p->GetX(), 10 * std::cos(a), 1e-9);
    EXPECT_NEAR(p->GetY(), 10 * std::sin(a), 1e-9);
    EXPECT_EQ(doc.GetUndoCount(), 1);

    // Scale about the centre by the click's distance over the reference's.
    p->SetXYZ(10, 0, 5);
    // The reference is 10 from the centre, so a click at about 25 scales by 2.5 and moves x from
    // 10 to about 25. The position was reset directly, which adds no undo step.
    CTrackZoomSel zoom(&doc, view, c, r);
    ASSERT_EQ(RunWith(&zoom, [&] { ClickAt(25, 0); }), 0);
    const T_POINT2D at = Landed(25, 0);
    const double f = std::hypot(at.X, at.Y) / 10;
    EXPECT_NEAR(p->GetX(), 10 * f, 1e-9);
    EXPECT_EQ(doc.GetUndoCount(), 2);

    // Mirror across the vertical axis through the origin; a click on the first point is ignored.
    p->SetXYZ(10, 3, 5);
    // The first axis point comes from Landed, so a click at (0, 0) hits exactly the same position
    // and would give an axis of no length.
    CTrackMirrorSel mirror(&doc, view, Landed(0, 0));
    ASSERT_EQ(RunWith(&mirror,
                      [&] {
                          ClickAt(0, 0);
                          EXPECT_FALSE(mirror.IsFinished());
                          ClickAt(0, 30);
                      }),
              0);
    // The axis runs through pixel positions, so it can lie 0.05 units off x = 0, which mirroring
    // doubles to 0.1; hence the wide tolerance.
    EXPECT_NEAR(p->GetX(), -10, 0.2);
    EXPECT_NEAR(p->GetY(), 3, 0.2);
    EXPECT_EQ(doc.GetUndoCount(), 3);
    // Takes back the mirror alone, returning to the position set directly before it.
    doc.Undo();
    EXPECT_NEAR(p->GetX(), 10, 1e-9);
}

TEST_F(CadFnEngine, EscapeInATransformToolChangesNothing)
{
    CEntityPoint* p = Point(10, 0);
    p->SetSelected(true, false);
    CTrackRotateSel rot(&doc, view, {0, 0}, {10, 0});
    EXPECT_EQ(RunWith(&rot,
                      [&] {
                          // The move gives the tool a direction first, so Escape has a pending
                          // rotation to discard.
                          Mouse(QEvent::MouseMove, view->RealToPixel(0, 20));
                          QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                          QApplication::sendEvent(panel, &e);
                      }),
              -1);
    EXPECT_DOUBLE_EQ(p->GetX(), 10);
    EXPECT_EQ(doc.GetUndoCount(), 0);
}

TEST_F(CadFnEngine, ChainagePickMeasuresAlongThePickedLine)
{
    // The corner lies at chainage 10, so a pick at (10, 4) measures 10 + 4 = 14 along the line.
    CEntityPLine* l = Line({{0, 0}, {10, 0}, {10, 10}});
    CTrackGetProgressiva pick(&doc, view);
    // Before a pick the value is undefined, not 0, which would be a valid chainage at the line's
    // start.
    EXPECT_EQ(pick.GetValue(0), -1e100);
    // A click on nothing is not taken; the one on the line is.
    ASSERT_EQ(RunWith(&pick,
                      [&] {
                          ClickAt(-20, 15);
                          EXPECT_FALSE(pick.IsFinished());
                          ClickAt(10, 4);
                      }),
              0);
    const T_POINT2D at = Landed(10, 4);
    EXPECT_EQ(pick.GetEntity(), l);
    EXPECT_EQ(pick.GetEntityEUID(), l->GetEUID());
    EXPECT_NEAR(pick.GetValue(0), 10 + at.Y, 1e-9);
    // Value 1 is the offset from the line; its sign is left open here, so magnitudes are compared.
    EXPECT_NEAR(std::fabs(pick.GetValue(1)), std::fabs(at.X - 10), 1e-9);
}

namespace {
// A unit square of two triangles (diagonal a-c) on a fresh manager.
TSmartRef<ITrgManager> Square(uint32_t v[4])
{
    // Fills v with the vertex handles in the order of xy; the returned reference keeps the manager
    // alive for the caller.
    TSmartRef<ITrgManager> m;
    GetTDIObject(m.Put());
    const double xy[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i) {
        STrgInputVertex in;
        // Elevations 100 to 103 tell the vertices apart, so v[1] is at 101.
        in.x = xy[i][0], in.y = xy[i][1], in.z = 100 + i;
        v[i] = m->AddVertex(&in);
    }
    STrgTriangle t;
    t.vertex[0] = v[0], t.vertex[1] = v[1], t.vertex[2] = v[2];
    m->AddTriangle(&t, 1);
    t.vertex[0] = v[0], t.vertex[1] = v[2], t.vertex[2] = v[3];
    m->AddTriangle(&t, 1);
    return m;
}
} // namespace

TEST_F(CadFnEngine, TrianglePickFindsTheTriangleUnderTheClick)
{
    uint32_t v[4];
    TSmartRef<ITrgManager> m = Square(v);
    CTrackGetOneTriangle pick(&doc, view);
    pick.SetTrgManager(m.Get());
    // (8, 2) is below the diagonal, inside the triangle of v[0], v[1] and v[2].
    ASSERT_EQ(RunWith(&pick, [&] { ClickAt(8, 2); }), 0);
    STrgTriangle t;
    ASSERT_GE(m->GetTriangle(pick.GetTriangle(), &t), 0);
    // Adding the handles makes the check independent of corner order; the other triangle has v[3]
    // in place of v[1], so its sum differs.
    EXPECT_EQ(t.vertex[0] + t.vertex[1] + t.vertex[2], v[0] + v[1] + v[2]);
    // A click outside the TIN still completes the pick, unlike the chainage tool, and replaces the
    // earlier result with handle 0, meaning no triangle.
    ASSERT_EQ(RunWith(&pick, [&] { ClickAt(30, 2); }), 0);
    EXPECT_EQ(pick.GetTriangle(), 0u);
}

TEST_F(CadFnEngine, EveryTinEditMarksTheDocumentChanged)
{
    uint32_t v[4];
    TSmartRef<ITrgManager> m = Square(v);
    auto* tin = new CEntityTriangles(M(), 7);
    tin->AutoCreateEUID();
    tin->SetTRGManagerObject(m.Get());
    const uint32_t t1 = m->FirstTriangle(), t2 = m->NextTriangle(t1);
    STrgTriangle r1, r2;
    m->GetTriangle(t1, &r1);
    m->GetTriangle(t2, &r2);
    // The diagonal is the side whose handle both triangles list; 0 means none was found.
    uint32_t common = 0;
    for (uint32_t s : r1.side)
        for (uint32_t o : r2.side)
            if (s == o)
                common = s;
    ASSERT_NE(common, 0u);
    // The edits work on the same TIN in this order: the swap needs the shared side, so it precedes
    // the deletion, and the deletion asks for the first triangle when it runs, not for a handle
    // taken before the swap.
    struct Case {
        const char* what;
        std::function<bool()> edit;
    } cases[] = {
        {"colour", [&] { return doc.TinSetTriangleColor(tin, t1, 5); }},
        {"swap", [&] { return doc.TinSwapSide(tin, common); }},
        {"delete", [&] { return doc.TinDeleteTriangle(tin, m->FirstTriangle()); }},
        {"new vertex", [&] { return doc.TinTakeVertex(tin, 20, 20, 7) != 0; }},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so an earlier edit's mark cannot hide one that sets none.
        doc.ClearModified();
        ASSERT_TRUE(c.edit()) << c.what;
        EXPECT_TRUE(doc.IsModified()) << c.what;
        EXPECT_EQ(doc.GetUndoCount(), 0) << c.what; // not an undo step
    }
    // A refused edit changes nothing.
    doc.ClearModified();
    EXPECT_FALSE(doc.TinDeleteTriangle(tin, 777));
    EXPECT_FALSE(doc.IsModified());
    // A vertex within 1e-6 is reused: without elevation unchanged, with one it takes it.
    EXPECT_EQ(doc.TinTakeVertex(tin, 10 + 1e-7, 0, -1e100), v[1]);
    EXPECT_FALSE(doc.IsModified());
    STrgVertex back;
    m->GetVertex(v[1], &back);
    // Still the 100 + 1 given by Square: an elevation of -1e100 does not overwrite a known one.
    EXPECT_EQ(back.z, 101);
    EXPECT_EQ(doc.TinTakeVertex(tin, 10, 0, 55.5), v[1]);
    m->GetVertex(v[1], &back);
    EXPECT_EQ(back.z, 55.5);
    EXPECT_EQ(back.x, 10);
    EXPECT_TRUE(doc.IsModified());
}

TEST(CadFnDialogs, ViewParamsShowAndReadTheBoundValues)
{
    // Must come before the form is built, since the window title is compared with a loaded
    // message.
    MessagesLoaded messages;
    EXPECT_DOUBLE_EQ(TFormViewParamsCHG::InvertScale(0.001), 1000);
    EXPECT_DOUBLE_EQ(TFormViewParamsCHG::InvertScale(500), 0.002);
    // Zero has no inverse and stays 0; 2e38 and infinity are out of range and come back unchanged.
    EXPECT_EQ(TFormViewParamsCHG::InvertScale(0), 0);
    EXPECT_EQ(TFormViewParamsCHG::InvertScale(2e38), 2e38);
    EXPECT_TRUE(std::isinf(TFormViewParamsCHG::InvertScale(INFINITY)));

    TFormViewParamsCHG f(nullptr);
    EXPECT_EQ(f.windowTitle(), LoadLangString(90000));
    SViewParamsValues v;
    v.ReferenceScale = 1000;
    v.Width = 250;
    // The form keeps the address of v and writes to it on accept, so v must still exist then.
    f.BindValues(&v);
    EXPECT_FALSE(f.ReferenceScale->text().isEmpty());
    f.ReferenceScale->setText(QStringLiteral("500"));
    f.accept();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(v.ReferenceScale, 500);
    EXPECT_DOUBLE_EQ(v.Width, 250); // untouched boxes give back their values bit for bit

    // A box that does not read keeps the dialog open.
    TFormViewParamsCHG g(nullptr);
    g.BindValues(&v);
    g.Scale->setText(QStringLiteral("abc"));
    // Sets a known result first: it would change to Accepted if accept() let the unreadable text
    // through.
    g.setResult(QDialog::Rejected);
    g.accept();
    EXPECT_EQ(g.result(), QDialog::Rejected);
}

TEST(CadFnDialogs, TickStepStartsByStepAndScopeFollowsTheEntity)
{
    MessagesLoaded messages;
    SGLineStepValues v;
    TFormGLineStep polyline(nullptr);
    // The flag says whether the entity is a polyline, which decides if the choice between whole
    // polyline and segment is offered.
    polyline.BindValues(&v, true);
    EXPECT_TRUE(polyline.rbPasso->isChecked());
    EXPECT_TRUE(polyline.rbPLine->isChecked());
    EXPECT_TRUE(polyline.rbSegmento->isEnabled());
    EXPECT_EQ(polyline.ScopeGroup->title(), QLatin1Char(' ') + LoadLangString(55003) + QLatin1Char(' '));
    polyline.rbParti->setChecked(true);
    polyline.rbSegmento->setChecked(true);
    polyline.Parti->setText(QStringLiteral("4"));
    polyline.accept();
    EXPECT_TRUE(v.ByParts);
    EXPECT_FALSE(v.WholePolyline);
    EXPECT_EQ(v.Parti, 4);
    // The step keeps its value of 10 even though the division is by parts.
    EXPECT_DOUBLE_EQ(v.Passo, 10);

    SGLineStepValues a;
    TFormGLineStep arc(nullptr);
    // For an entity that is not a polyline, neither scope is checked or enabled, while the choice
    // of step remains.
    arc.BindValues(&a, false);
    EXPECT_FALSE(arc.rbPLine->isChecked());
    EXPECT_FALSE(arc.rbSegmento->isChecked());
    EXPECT_FALSE(arc.rbPLine->isEnabled());
    EXPECT_FALSE(arc.rbSegmento->isEnabled());
    EXPECT_TRUE(arc.rbPasso->isChecked());
}

TEST_F(CadFnEngine, ViewParamsCommandShowsAndStoresTheReferenceScale)
{
    // The dialog shows the inverse of this scale: 1 / 0.001 = 1000.
    M()->SetPenThickScale(0.001);
    const SFrameParams before = view->GetFrameParams();
    QString shown;
    // Execute blocks in the dialog's own loop, so the answer is queued beforehand and finds the
    // dialog as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TFormViewParamsCHG*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        shown = d->ReferenceScale->text();
        d->ReferenceScale->setText(QStringLiteral("500"));
        d->CenterX->setText(QStringLiteral("12"));
        d->BtnOK->click();
    });
    ASSERT_TRUE(TFormViewParamsCHG::Execute(win.get(), view, M()));
    EXPECT_DOUBLE_EQ(shown.toDouble(), 1000);
    // The entered 500 is stored as 1 / 500 = 0.002 in these six scales together, not just in the
    // pen thickness that was shown.
    for (double s : {M()->Scales.PenThick, M()->Scales.PenSymbolSize, M()->Scales.BrushSymbolSize,
                     M()->Scales.BrushThick, M()->Scales.FontSize, M()->Scales.PointSymbolSize})
        EXPECT_DOUBLE_EQ(s, 0.002);
    const SFrameParams after = view->GetFrameParams();
    EXPECT_NEAR(after.Center_X, 12, 1e-6);
    // Moving the centre must leave the zoom as it was; the tolerance is relative to the scale's
    // size.
    EXPECT_NEAR(after.Scale_X, before.Scale_X, before.Scale_X * 1e-9);

    // Cancel changes nothing.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(TFormViewParamsCHG::Execute(win.get(), view, M()));
    EXPECT_DOUBLE_EQ(M()->Scales.FontSize, 0.002);
}

TEST_F(CadFnEngine, TicksByPartsStandAtTheStartAndEveryPartNotAtTheEnd)
{
    CEntityPLine* l = Line({{0, 0}, {6, 0}, {6, 4}}); // length 10
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TFormGLineStep*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->rbParti->setChecked(true);
        d->Parti->setText(QStringLiteral("4"));
        d->BtnOK->click();
    });
    // The return value is the number of ticks drawn.
    EXPECT_EQ(TFormGLineStep::Execute(win.get(), &doc, view, l, nullptr, nullptr), 4);
    EXPECT_EQ(doc.GetUndoCount(), 1); // one step for all the ticks
    std::vector<std::pair<double, double>> mids;
    for (CCadEntity* e = M()->FirstEntityObjByType(EWalkClass::PLine); e;
         e = M()->NextEntityObjByType(e, EWalkClass::PLine)) {
        // The ticks are polylines too, so the walk also meets the measured line, which is skipped.
        if (e == l)
            continue;
        SVertex a, b;
        auto* tick = static_cast<CEntityPLine*>(e);
        ASSERT_TRUE(tick->FirstVertex(a));
        // NextVertex moves on from the vertex it is given, so b starts as a copy of a.
        b = a;
        ASSERT_TRUE(tick->NextVertex(b));
        // A tick is centred on the line, so its midpoint gives its position whatever its length or
        // direction.
        mids.push_back({(a.X + b.X) / 2, (a.Y + b.Y) / 2});
    }
    // Four parts of 10 give a step of 2.5, so ticks stand at 0, 2.5, 5 and 7.5. The last is 1.5
    // past the corner at 6, hence (6, 1.5); the end at 10 gets none.
    const std::vector<std::pair<double, double>> expected{{0, 0}, {2.5, 0}, {5, 0}, {6, 1.5}};
    ASSERT_EQ(mids.size(), expected.size());
    for (size_t i = 0; i < mids.size(); ++i) {
        EXPECT_NEAR(mids[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(mids[i].second, expected[i].second, 1e-9) << i;
    }
    // A step of nothing draws nothing and never hangs.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TFormGLineStep*>(QApplication::activeModalWidget());
        d->Passo->setText(QStringLiteral("0"));
        d->BtnOK->click();
    });
    EXPECT_EQ(TFormGLineStep::Execute(win.get(), &doc, view, l, nullptr, nullptr), 0);
    // Still the one step from the first call: drawing nothing leaves no empty entry in the undo
    // list.
    EXPECT_EQ(doc.GetUndoCount(), 1);
}
