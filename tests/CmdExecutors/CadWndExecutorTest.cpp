// The CAD window's executor on the real main and CAD windows, offscreen: which commands it
// enables and checks, where its ids go, and its view, tool, edit, label and guide-line commands
// with picks answered by clicks on the main panel.
#include "tests/CmdExecutors/CadWndFixture.h"

#include "CmdExecutors/CmdExecutor_CadWnd.h"
#include "CmdExecutors/CommandSet.h"
#include "app/core/LangSupport.h"
#include "dialogs/entityprops/FormProperty.h"
#include "cad/FormSnap.h"
#include "cad/GCADPanel.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/TrackImageCorrRefGrid.h"
#include "platform/cadengine/TrackMovePtOfImageCorrRefGrid.h"
#include "platform/cadengine/TrackPLine.h"
#include "platform/cadengine/TrackPan.h"
#include "platform/cadengine/TrackSel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Walks the polyline with its FirstVertex/NextVertex cursor, whose false return ends the loop, so
// a polyline without vertices gives an empty vector. Z is dropped, as the checks here compare only
// in the plane.
std::vector<T_POINT2D> Vertices(const CEntityPLine* p)
{
    std::vector<T_POINT2D> out;
    SVertex v;
    for (bool ok = p->FirstVertex(v); ok; ok = p->NextVertex(v))
        out.push_back({v.X, v.Y});
    return out;
}

// A correction grid of four corners, made by the document (one undo step).
CEntityImageCorrRefGrid* AddGrid(CDocument* doc, const std::vector<T_POINT2D>& corners)
{
    CGhostPLine ghost(nullptr, 4, 4);
    for (const T_POINT2D& c : corners)
        ghost.AddVertex(c.X, c.Y, 0);
    // The result is null when the document makes no grid or an entity of another class, so callers
    // assert on it before using it.
    return dynamic_cast<CEntityImageCorrRefGrid*>(doc->CreateImageCorrRefGrid(&ghost));
}

// Reads the nodes row by row, so node (r, c) sits at index r * columns + c. The drag test relies
// on this order to find the one node it moves.
std::vector<T_POINT2D> Nodes(const CEntityImageCorrRefGrid* g)
{
    std::vector<T_POINT2D> out;
    for (int r = 0; r < g->GetRowCount(); ++r)
        for (int c = 0; c < g->GetColCount(); ++c) {
            T_POINT2D p{};
            g->GetGridPtCoordsByRC(r, c, p);
            out.push_back(p);
        }
    return out;
}

// Compares bit for bit, with no tolerance, because nodes that were not touched, or were restored
// by undo, must keep their exact coordinates. The four-iterator form of std::equal also answers
// false when the two lists differ in length.
bool SameNodes(const std::vector<T_POINT2D>& a, const std::vector<T_POINT2D>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const T_POINT2D& p, const T_POINT2D& q) { return p.X == q.X && p.Y == q.Y; });
}

// The corners of a grid in the order the tool takes them.
std::vector<T_POINT2D> Corners(const CEntityImageCorrRefGrid* g)
{
    const int last = g->GetRowCount() - 1, lastCol = g->GetColCount() - 1;
    // Goes round the edge rather than row by row: a 4 x 4 grid gives (0,0), (0,3), (3,3), (3,0).
    // Listing both rows from left to right would swap the last two corners and no longer match the
    // order of the clicks.
    const int rc[4][2] = {{0, 0}, {0, lastCol}, {last, lastCol}, {last, 0}};
    std::vector<T_POINT2D> out;
    for (const auto& [r, c] : rc) {
        T_POINT2D p{};
        g->GetGridPtCoordsByRC(r, c, p);
        out.push_back(p);
    }
    return out;
}
} // namespace

// ---- command states ----

TEST_F(CadWndTest, EnablingFollowsTheDrawingAndTheSelection)
{
    // setUp fills a drawing that starts empty, and enabled then lists command ids with the state
    // expected after one refresh. An id left out of a case is simply not checked there.
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::vector<std::pair<int32_t, bool>> enabled;
    };
    const Case cases[] = {
        {"empty drawing",
         [] {},
         {{3803, false},
          {3804, false},
          {3805, false},
          {3819, false},
          {2040, false},
          {2039, false},
          {2027, false},
          {3500, false},
          {3501, true},
          {3821, true},
          {1001, true},
          {3601, false},
          {1014, false},
          {1015, false},
          {2042, false},
          {2000, false}}},
        {"one polyline",
         [this] {
             // Drawn but not selected, which is why 2008 is expected off here and on in the next
             // case, where a polyline is selected.
             AddPLine({{0, 0}, {10, 0}, {10, 10}});
         },
         {{3811, true},
          {3815, true},
          {3816, true},
          {3828, true},
          {3808, false},
          {3810, false},
          {3820, false},
          {3809, false},
          {3500, true},
          {2000, true},
          {2008, false}}},
        {"two polylines, one selected",
         [this] {
             AddPLine({{0, 0}, {10, 0}});
             AddPLine({{0, 5}, {10, 5}})->SetSelected(true);
         },
         {{3808, true},
          {3810, true},
          {3820, true},
          {3809, true},
          {2008, true},
          {2020, true},
          {3803, true},
          {3819, true},
          {2040, true},
          {3835, false}}},
        {"one selected point",
         [this] { AddPoint(5, 5)->SetSelected(true); },
         {{3835, false}, {2039, true}, {2027, true}, {3831, true}, {3817, false}, {3803, true}, {2008, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Doc->UnselectAll();
        c.setUp();
        RefreshStates();
        for (const auto& [id, on] : c.enabled)
            EXPECT_EQ(m_Enabled->Contains(id), on) << id;
        // The state was kept: start the next case on an empty drawing.
        m_Win.reset();
        // The window is destroyed first because it was built on the raw pointer of the old
        // document, which this assignment deletes. The setUp lambdas capture this and not the
        // document, so the next case draws into the new one.
        m_Doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        m_Doc->CreateCadManager(nullptr);
        SCadWindowParams params{m_Doc.get(), QStringLiteral("GEMRA_MAIN_VIEW")};
        m_Win = std::make_unique<TCadWndUnderTest>(nullptr, &params);
        m_Win->show();
    }
}

TEST_F(CadWndTest, CheckedStatesFollowTheToolsSnapsAndConstraint)
{
    // No static constraint: 3601 off whatever the panel's flag says.
    Panel()->m_CursorConstraintOn = true;
    RefreshStates();
    EXPECT_FALSE(m_Enabled->Contains(3601));
    EXPECT_FALSE(m_Checked->Contains(3601));

    struct Case {
        int32_t run;
        std::vector<std::pair<int32_t, bool>> checked, enabled;
    };
    // The cases run one after another on the same window and each starts from the state the last
    // one left. That is why 4400 stands twice: the first run switches it on and the second
    // switches it off again. 4401 is enabled only under the tool of 1000, so it goes off with 1002
    // and stays off with 3000.
    const Case cases[] = {
        {1000, {{1000, true}, {1002, false}, {3000, false}}, {{4401, true}}},
        {1002, {{1000, false}, {1002, true}}, {{4401, false}}},
        {3000, {{3000, true}, {1002, false}}, {{4401, false}}},
        {3001, {{3001, true}, {3000, false}}, {}},
        {4400, {{4400, true}}, {}},
        {4400, {{4400, false}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        EXPECT_TRUE(Run(c.run));
        RefreshStates();
        for (const auto& [id, on] : c.checked)
            EXPECT_EQ(m_Checked->Contains(id), on) << id;
        for (const auto& [id, on] : c.enabled)
            EXPECT_EQ(m_Enabled->Contains(id), on) << id;
    }
}

TEST_F(CadWndTest, SnapCommandsToggleTheDocumentSettings)
{
    // A reference to the live settings, so every read after a command sees what the command
    // changed. The four flags are set first so that the outcome of 3702 does not depend on the
    // defaults.
    SSnapDataRecord& s = m_Doc->SnapData();
    s.SnapOn = true;
    s.Vertex = true;
    s.RefOrigin = true;
    s.DynOrtho = true;
    EXPECT_TRUE(Run(3702));
    EXPECT_TRUE(s.SnapOn);
    // 3702 clears the vertex snap but must leave the main switch, the reference origin and the
    // dynamic ortho flag alone. The check marks follow: 3703 shows SnapOn and 3704 shows Vertex.
    EXPECT_FALSE(s.Vertex);
    EXPECT_TRUE(s.RefOrigin);
    EXPECT_TRUE(s.DynOrtho);
    RefreshStates();
    EXPECT_TRUE(m_Checked->Contains(3703));
    EXPECT_FALSE(m_Checked->Contains(3704));

    EXPECT_TRUE(Run(3724));
    EXPECT_EQ(s.AngleMode, 2);
    RefreshStates();
    // The five ids behave as one radio group: after 3724 it alone is checked, and the other four
    // must be off.
    for (int32_t id = 3723; id <= 3727; ++id)
        EXPECT_EQ(m_Checked->Contains(id), id == 3724) << id;

    struct Flip {
        int32_t id;
        // A pointer to member lets one loop read the flag that belongs to each command.
        bool SSnapDataRecord::*field;
    };
    for (Flip f : {Flip{3704, &SSnapDataRecord::Vertex}, Flip{3713, &SSnapDataRecord::Text},
                   Flip{3712, &SSnapDataRecord::ArcsAsCircles}, Flip{3716, &SSnapDataRecord::DynAngle},
                   Flip{3722, &SSnapDataRecord::UseMaxDistance}, Flip{3703, &SSnapDataRecord::SnapOn}}) {
        // The starting value is read and not assumed, because it differs by field: Vertex is false
        // here since 3702 cleared it, so 3704 turns it on, while SnapOn is still true, so 3703
        // turns it off. The check mark must agree with the new value in both directions.
        const bool before = s.*f.field;
        EXPECT_TRUE(Run(f.id));
        EXPECT_NE(s.*f.field, before) << f.id;
        EXPECT_EQ(IsChecked(f.id), s.*f.field) << f.id;
    }
}

TEST_F(CadWndTest, TheSnapWindowShowsThePageOfTheActiveTool)
{
    // Opened while a drawing tool runs: the snap page.
    EXPECT_TRUE(Run(1001));
    m_Win->SnapView(true);
    TFormSnap* snap = m_Win->GetSnapView();
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(snap->CurrentPage(), 1);
    // Pages: 0 selection filter, 1 snap, 2 framing.
    struct Case {
        int32_t run;
        int page;
    };
    for (Case c : {Case{1000, 0}, Case{1002, 1}, Case{1000, 0}, Case{1006, 1}, Case{1011, 1}, Case{1004, 1},
                   Case{1000, 0}, Case{3000, 0}}) { // the pan tool leaves the page
        // The order of the runs matters. 3000 comes right after 1000, so page 0 is what it has to
        // leave in place; after a drawing tool the expected page would be 1.
        EXPECT_TRUE(Run(c.run));
        EXPECT_EQ(snap->CurrentPage(), c.page) << c.run;
    }
    // By type id alone: 0 the framing page, any number beyond the drawing tools leaves it.
    for (Case c : {Case{0, 2}, Case{15, 2}, Case{1, 0}, Case{1000, 0}, Case{14, 1}, Case{2, 1}, Case{-1, 1}}) {
        // Here the number is a tool type and not a command id, so 1000 is just a value out of
        // range. Each such value is expected to keep the page before it: 15 keeps 2 after type 0,
        // 1000 keeps 0 after type 1, and -1 keeps 1 after type 2.
        snap->ShowPageForTool(c.run);
        EXPECT_EQ(snap->CurrentPage(), c.page) << c.run;
    }
    m_Win->SnapView(false);
}

// ---- routing ----

TEST_F(CadWndTest, IdsThatAreNotCarriedOutHereGoDownTheChain)
{
    // Roto-translation and unknown ids: the window's chain answers false, so the main window
    // carries them out.
    EXPECT_FALSE(m_Win->ExecuteLocal(nullptr, 3812, false, 0));
    EXPECT_FALSE(m_Win->ExecuteLocal(nullptr, 9999, false, 0));
    EXPECT_FALSE(m_Win->ExecuteLocal(nullptr, 2000, false, 0));
    // Own and base ids are handled here.
    EXPECT_TRUE(m_Win->ExecuteLocal(nullptr, 3500, false, 0));
    EXPECT_TRUE(m_Win->ExecuteLocal(nullptr, 3004, false, 0));
    EXPECT_TRUE(m_Win->ExecuteLocal(nullptr, 1000, false, 0));
}

// ---- view and framing ----

TEST_F(CadWndTest, PanAndZoomStepsAndEscape)
{
    const double scale = View()->GetScale();
    EXPECT_TRUE(Run(3009));
    EXPECT_TRUE(Run(3010));
    // The two zoom steps do not cancel out. Together they leave the scale at 1 / 0.96 of the
    // start, so a scale of 1 would end near 1.0417. The tolerance is relative, so it holds for
    // whatever scale the window opens with.
    EXPECT_NEAR(View()->GetScale(), scale / 0.96, scale * 1e-9);
    double x0, y0, x1, y1;
    View()->PixelToReal(100, 100, x0, y0);
    EXPECT_TRUE(Run(3008));
    View()->PixelToReal(100, 100, x1, y1);
    // The same pixel is converted before and after the pan, so the change in its real X is the
    // distance the view moved: 32 pixels at the current scale. The absolute value leaves the
    // direction open.
    EXPECT_NEAR(std::fabs(x1 - x0), View()->PixelToRealSz(32), 1e-6);
    // A missing or empty rectangle frames nothing.
    const SFrameParams before = View()->GetFrameParams();
    EXPECT_TRUE(Run(3011, 0));
    EXPECT_EQ(View()->GetFrameParams().Center_X, before.Center_X);

    // Escape with a selection clears it and keeps the tool; without one it takes the selection tool.
    CEntityPoint* p = AddPoint(5, 5);
    // The polyline tool is started before the point is selected, so that the first 400 has both a
    // selection to clear and a tool to keep. The second finds no selection and changes the tool.
    Run(1002);
    p->SetSelected(true);
    Run(400);
    EXPECT_TRUE(m_Doc->IsSelectionEmpty());
    EXPECT_NE(dynamic_cast<CTrackPLine*>(Panel()->GetTracker()), nullptr);
    Run(400);
    EXPECT_NE(dynamic_cast<CTrackSel*>(Panel()->GetTracker()), nullptr);
}

// ---- tools and edit commands ----

TEST_F(CadWndTest, EnterMovesTheFocusInAFieldAndEndsTheRunningTool)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* first = new QLineEdit(&form);
    auto* second = new QLineEdit(&form);
    layout->addWidget(first);
    layout->addWidget(second);
    form.show();
    // Qt reports a focus widget only for the active window, so the form is activated and the
    // events are processed before the focus is relied on. The assertion stops the test here if the
    // focus did not arrive, since the next step would then prove nothing.
    QApplication::setActiveWindow(&form);
    first->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), first);
    // With the polyline tool running, 2010 has two possible receivers. The focused field must win:
    // the focus goes to the second field and the tool keeps running.
    Run(1002);
    EXPECT_TRUE(Run(2010));
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_NE(dynamic_cast<CTrackPLine*>(Panel()->GetTracker()), nullptr);
    form.hide();

    // In the drawing: 2009 leaves the polyline tool alone, 2010 ends its polyline.
    QApplication::setActiveWindow(m_Win.get());
    Panel()->setFocus();
    QApplication::processEvents();
    ClickAt(10, 10);
    ClickAt(40, 10);
    // Counted after both clicks, so the one step added later can only come from 2010 finishing the
    // polyline, not from placing its vertices.
    const int steps = m_Doc->GetUndoCount();
    EXPECT_TRUE(Run(2009));
    EXPECT_EQ(m_Doc->GetUndoCount(), steps);
    EXPECT_TRUE(Run(2010));
    EXPECT_EQ(m_Doc->GetUndoCount(), steps + 1);
    CEntityPLine* made = static_cast<CEntityPLine*>(M()->LastEntityObjByType(EWalkClass::PLine));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetVertexCount(), 2);
}

TEST_F(CadWndTest, PropertiesOpenTheDialogOnTheSelectionWithTheSelectionTool)
{
    auto* p = new CEntityPoint(M());
    p->SetXYZ(5, 5, 0);
    p->AutoCreateEUID();
    Run(400);
    // The runner is shared by all dialogs of this class, so it is saved here and put back before
    // the test ends. The replacement captures a local by reference and must not outlive this
    // function; an ASSERT placed between the two would return early and leave it installed.
    TFormProperty::TRunner saved = TFormProperty::Runner();
    int opened = 0;
    TFormProperty::Runner() = [&](TFormProperty& d) { opened += d.Data().Points; };
    EXPECT_TRUE(Run(2009));
    EXPECT_EQ(opened, 0) << "nothing selected: no dialog";
    M()->SelectOneEntity(p);
    Panel()->setFocus();
    EXPECT_TRUE(Run(2009));
    EXPECT_TRUE(Run(2010));
    TFormProperty::Runner() = saved;
    // The replacement adds the number of points the dialog was given. One selected point, shown
    // once by 2009 and once by 2010, makes 2.
    EXPECT_EQ(opened, 2);
}

TEST_F(CadWndTest, DeleteGoesToTheToolWithoutSelectionAndDeletesTheSelectionInOneStep)
{
    Run(1002);
    auto* tool = dynamic_cast<CTrackPLine*>(Panel()->GetTracker());
    ASSERT_NE(tool, nullptr);
    ClickAt(10, 10);
    ClickAt(40, 10);
    ClickAt(40, 40);
    // Read from the tool and not taken to be three, since only the difference counts: with nothing
    // selected, 2011 takes back exactly one fixed vertex.
    const int fixed = tool->GetFixedCount();
    ASSERT_GE(fixed, 2);
    EXPECT_TRUE(Run(2011));
    EXPECT_EQ(tool->GetFixedCount(), fixed - 1);

    Run(400);
    AddPoint(1, 1)->SetSelected(true);
    AddPoint(2, 2)->SetSelected(true);
    AddPLine({{0, 50}, {10, 50}})->SetSelected(true);
    // Both counts are taken after the three entities are added, so they measure the deletion
    // alone. It must be a single step, because one Undo has to bring all three back.
    const int steps = m_Doc->GetUndoCount();
    const int entities = M()->GetEntityCount();
    EXPECT_TRUE(Run(2011));
    EXPECT_EQ(M()->GetEntityCount(), entities - 3);
    EXPECT_EQ(m_Doc->GetUndoCount(), steps + 1);
    m_Doc->Undo();
    EXPECT_EQ(M()->GetEntityCount(), entities);
}

TEST_F(CadWndTest, ContinueReopensTheSelectedPolyline)
{
    CEntityPLine* pl = AddPLine({{0, 0}, {20, 0}, {20, 20}});
    pl->SetSelected(true);
    EXPECT_TRUE(Run(2008));
    auto* tool = dynamic_cast<CTrackPLine*>(Panel()->GetTracker());
    ASSERT_NE(tool, nullptr);
    // The tool must work on the selected entity itself, not on a new polyline with the same
    // vertices.
    EXPECT_EQ(tool->GetReEditEntity(), pl);
    EXPECT_EQ(tool->GetUsage(), PLINE_USAGE_OPEN);
}

TEST_F(CadWndTest, TheGridToolMakesOneUndoableGridOfFourClicksAndStaysForTheNext)
{
    auto grids = [this] { return M()->GetEntityCountByType(ECadObjType::ImageCorrRefGrid); };
    EXPECT_TRUE(Run(1014));
    auto* tool = dynamic_cast<CTrackImageCorrRefGrid*>(Panel()->GetTracker());
    ASSERT_NE(tool, nullptr);
    const int steps = m_Doc->GetUndoCount();
    // The four clicks form an irregular quadrilateral with no two equal coordinates on either
    // axis, so corners swapped or mirrored by mistake would show up.
    const T_POINT2D clicks[4] = {{10, 12}, {80, 15}, {85, 70}, {12, 75}};
    for (const T_POINT2D& c : clicks)
        ClickAt(c.X, c.Y);
    ASSERT_EQ(grids(), 1);
    auto* g = static_cast<CEntityImageCorrRefGrid*>(M()->FirstEntityObjByType(EWalkClass::ImageCorrRefGrid));
    EXPECT_EQ(g->GetRowCount(), 4);
    EXPECT_EQ(g->GetColCount(), 4);
    auto expectCorners = [&](const CEntityImageCorrRefGrid* grid) {
        const auto corners = Corners(grid);
        for (int i = 0; i < 4; ++i) {
            // A click lands on a whole pixel, so the expected corner is the real position of that
            // pixel and not the nominal coordinate. The other tests that compare with a click
            // convert it the same way.
            const T_POINT2D at = RealOf(PixelOf(clicks[i].X, clicks[i].Y));
            EXPECT_NEAR(corners[size_t(i)].X, at.X, 1e-6) << i;
            EXPECT_NEAR(corners[size_t(i)].Y, at.Y, 1e-6) << i;
        }
    };
    expectCorners(g);
    EXPECT_EQ(m_Doc->GetUndoCount(), steps + 1);
    // The tool waits for the next grid.
    EXPECT_EQ(Panel()->GetTracker(), tool);
    EXPECT_EQ(tool->GetFixedCount(), 0);
    m_Doc->Undo();
    EXPECT_EQ(grids(), 0);
    m_Doc->Redo();
    ASSERT_EQ(grids(), 1);
    // The grid is looked up again after the redo, because the pointer from before the undo is not
    // assumed to be valid still.
    expectCorners(static_cast<CEntityImageCorrRefGrid*>(M()->FirstEntityObjByType(EWalkClass::ImageCorrRefGrid)));

    // Escape after two corners: no grid, no step.
    EXPECT_TRUE(Run(1014));
    ClickAt(20, 20);
    ClickAt(60, 20);
    Run(400);
    EXPECT_EQ(grids(), 1);
    EXPECT_EQ(m_Doc->GetUndoCount(), steps + 1);
}

TEST_F(CadWndTest, MoveGridVertexTakesTheSelectedGridElseTheOnlyOne)
{
    // Asks the panel anew on each call, because commands replace the tracker. Null means that some
    // other tool is running.
    auto tool = [this] { return dynamic_cast<CTrackMovePtOfImageCorrRefGrid*>(Panel()->GetTracker()); };
    EXPECT_TRUE(Run(1015)); // no grid: nothing
    EXPECT_EQ(tool(), nullptr);
    CEntityImageCorrRefGrid* first = AddGrid(m_Doc.get(), {{0, 0}, {30, 0}, {30, 30}, {0, 30}});
    ASSERT_NE(first, nullptr);
    // The selection is emptied so that the command has to find the grid as the only one in the
    // drawing, not as the selected one.
    m_Doc->UnselectAll();
    Run(1015);
    ASSERT_NE(tool(), nullptr);
    EXPECT_EQ(tool()->GetGridEUID(), first->GetEUID());

    // Leaves the move tool first; otherwise a tracker from the previous run could be mistaken for
    // one started by the next 1015.
    Run(1000);
    CEntityImageCorrRefGrid* second = AddGrid(m_Doc.get(), {{50, 50}, {90, 50}, {90, 90}, {50, 90}});
    ASSERT_NE(second, nullptr);
    // Two grids and nothing selected: which one is not known, the tool stays as it was.
    m_Doc->UnselectAll();
    Run(1015);
    EXPECT_EQ(tool(), nullptr);
    EXPECT_NE(dynamic_cast<CTrackSel*>(Panel()->GetTracker()), nullptr);
    // A selected point first is no grid either.
    AddPoint(5, 5)->SetSelected(true);
    Run(1015);
    EXPECT_EQ(tool(), nullptr);
    m_Doc->UnselectAll();
    // The selected one, of two; the command ends the selection as Escape does.
    second->SetSelected(true);
    Run(1015);
    ASSERT_NE(tool(), nullptr);
    EXPECT_EQ(tool()->GetGridEUID(), second->GetEUID());
    EXPECT_TRUE(m_Doc->IsSelectionEmpty());

    // Without a CAD manager nothing at all, even with a grid selected.
    Run(1000);
    first->SetSelected(true);
    // Kept so that the same manager can be put back once the command has run, as the checks after
    // it and the grid itself still need it.
    CCadManager* m = M();
    m_Doc->SetCadManager(nullptr);
    m_Win->ExecuteCommand(nullptr, 1015, 0);
    m_Doc->SetCadManager(m);
    EXPECT_EQ(tool(), nullptr);
    // Still selected: without a manager the command must stop before the point where it would end
    // the selection.
    EXPECT_TRUE(first->ISSelected());
}

TEST_F(CadWndTest, MoveGridVertexDragsOneNodeInOneUndoStep)
{
    // Nodes every 20 units: node (r, c) at (10 + 20c, 10 + 20r).
    CEntityImageCorrRefGrid* g = AddGrid(m_Doc.get(), {{10, 10}, {70, 10}, {70, 70}, {10, 70}});
    ASSERT_NE(g, nullptr);
    m_Doc->UnselectAll();
    Run(1015);
    ASSERT_NE(dynamic_cast<CTrackMovePtOfImageCorrRefGrid*>(Panel()->GetTracker()), nullptr);
    const auto before = Nodes(g);
    const int steps = m_Doc->GetUndoCount();
    // Press, two moves and release, like a hand drag that passes halfway. The events are processed
    // before returning, so the caller can check the grid at once.
    auto drag = [this](T_POINT2D from, T_POINT2D to) {
        QTest::mousePress(Panel(), Qt::LeftButton, Qt::NoModifier, PixelOf(from.X, from.Y));
        QTest::mouseMove(Panel(), PixelOf((from.X + to.X) / 2, (from.Y + to.Y) / 2));
        QTest::mouseMove(Panel(), PixelOf(to.X, to.Y));
        QTest::mouseRelease(Panel(), Qt::LeftButton, Qt::NoModifier, PixelOf(to.X, to.Y));
        QApplication::processEvents();
    };
    // Between four nodes, 14 units from each: nothing taken, nothing moved, no step.
    drag({20, 20}, {26, 27});
    EXPECT_TRUE(SameNodes(Nodes(g), before));
    EXPECT_EQ(m_Doc->GetUndoCount(), steps);

    // Node (1, 2) pressed a little off, released elsewhere: it alone moves there.
    drag({50.3, 30.2}, {57, 38});
    const T_POINT2D to = RealOf(PixelOf(57, 38));
    const auto after = Nodes(g);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        // Row 1, column 2 in a grid of four columns is index 6 of the list from Nodes. The other
        // fifteen nodes are compared exactly, so even a slight shift of a neighbour fails.
        if (i == 1 * 4 + 2) {
            EXPECT_NEAR(after[i].X, to.X, 1e-6);
            EXPECT_NEAR(after[i].Y, to.Y, 1e-6);
        } else {
            EXPECT_EQ(after[i].X, before[i].X) << i;
            EXPECT_EQ(after[i].Y, before[i].Y) << i;
        }
    }
    EXPECT_EQ(m_Doc->GetUndoCount(), steps + 1);
    m_Doc->Undo();
    EXPECT_TRUE(SameNodes(Nodes(g), before));
}

TEST_F(CadWndTest, TheOfferedDistanceIsTheLastUsableOne)
{
    struct Case {
        double given, offered;
    };
    // The distance is kept by the class and not by a window, so this holds only while nothing
    // earlier in the same process has remembered another one.
    EXPECT_EQ(CCmdExecutor_CadWnd::OfferedPointsDistance(), 10.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (Case c :
         {Case{2.5, 2.5}, Case{0, 10}, Case{-3, 10}, Case{7, 7}, Case{1e39, 10}, Case{nan, 10}, Case{-1e100, 10}}) {
        // An unusable value brings back 10 and does not keep the one before: 0 after 2.5 offers
        // 10, and so does 1e39 after 7. 1e39 is a finite double but lies above the largest float.
        // The last case leaves 10 behind, the value the test started from.
        CCmdExecutor_CadWnd::RememberPointsDistance(c.given);
        EXPECT_EQ(CCmdExecutor_CadWnd::OfferedPointsDistance(), c.offered) << c.given;
    }
}

TEST_F(CadWndTest, LinkedPointsOfTheSelection)
{
    CEntityPoint* a = AddPoint(0, 0);
    CEntityPoint* b = AddPoint(10, 0);
    auto* label = new CEntityText(M());
    label->SetText(QStringLiteral("B"));
    label->SetXYZ(11, 1, 0);
    // Makes the text a label of b. Only the label is selected, not b, so b can enter the selection
    // only through this link.
    label->SetParent(b);
    label->AutoCreateEUID();
    auto* free = new CEntityText(M());
    free->SetText(QStringLiteral("free"));
    free->SetXYZ(50, 50, 0);
    free->AutoCreateEUID();
    a->SetSelected(true);
    label->SetSelected(true);
    free->SetSelected(true);
    EXPECT_TRUE(Run(2040));
    EXPECT_TRUE(a->ISSelected());
    EXPECT_TRUE(b->ISSelected());
    EXPECT_FALSE(label->ISSelected());
    EXPECT_FALSE(free->ISSelected());
    // The selected point stays, the label is replaced by its point, and the text without a parent
    // drops out. The count of 2 shows that nothing else was added.
    EXPECT_EQ(M()->GetSelEntityCount(), 2);
}

// ---- point labels ----

TEST_F(CadWndTest, LabelAdjustmentMovesCoincidentLabelsApartInOneUndoStep)
{
    std::vector<CEntityText*> labels;
    for (int i = 0; i < 3; ++i) {
        // The points lie at x = 20, 20.2 and 20.4, while all three labels are put at (21, 21), so
        // every pair overlaps at the start.
        CEntityPoint* p = AddPoint(20 + i * 0.2, 20);
        auto* t = new CEntityText(M());
        t->SetText(QStringLiteral("P%1").arg(i));
        t->SetXYZ(21, 21, 0);
        t->SetParent(p);
        t->AutoCreateEUID();
        p->SetSelected(true);
        labels.push_back(t);
    }
    // Checks the starting condition, without which the later checks for no overlap would pass even
    // if the command moved nothing.
    ASSERT_TRUE(CCmdExecutor_CadWnd::TextRectsOverlap(View(), labels[0], labels[1]));
    const int steps = m_Doc->GetUndoCount();
    EXPECT_TRUE(Run(2027));
    EXPECT_EQ(m_Doc->GetUndoCount(), steps + 1);
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(CCmdExecutor_CadWnd::TextRectsOverlap(View(), labels[i], labels[j])) << i << j;
    m_Doc->Undo();
    for (CEntityText* t : labels) {
        EXPECT_DOUBLE_EQ(t->GetX(), 21);
        EXPECT_DOUBLE_EQ(t->GetY(), 21);
    }
    // A lone labelled point: nothing moves, still one (empty) step.
    m_Doc->UnselectAll();
    // Only the first point is selected; the other two labels lie at the same place again after the
    // undo but are not part of the selection.
    static_cast<CEntityPoint*>(labels[0]->GetParent())->SetSelected(true);
    const int before = m_Doc->GetUndoCount();
    Run(2027);
    EXPECT_DOUBLE_EQ(labels[0]->GetX(), 21);
    EXPECT_LE(m_Doc->GetUndoCount(), before + 1);
}

// ---- guide lines ----

TEST_F(CadWndTest, GuideLinesThroughClicks)
{
    // Horizontal and vertical: extended lines through the click.
    Script({Click(30, 40)});
    EXPECT_TRUE(Run(3501));
    EXPECT_TRUE(ScriptDone());
    const T_POINT2D at = RealOf(PixelOf(30, 40));
    auto lines = GuideLines();
    ASSERT_EQ(lines.size(), 1u);
    auto v = Vertices(lines[0]);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0].Y, at.Y, 1e-6);
    EXPECT_NEAR(v[1].Y, at.Y, 1e-6);
    // Both ends share the Y of the click but lie more than 100000 units apart: the line is stored
    // as an ordinary two-vertex polyline, long enough to act as endless.
    EXPECT_GT(std::fabs(v[1].X - v[0].X), 100000);
    EXPECT_EQ(InfoCount(414), 1);

    // Escape at the first click: no line, no report.
    Script({Press(Qt::Key_Escape)});
    EXPECT_TRUE(Run(3502));
    EXPECT_EQ(GuideLines().size(), 1u);
    // Still the one report from the first line. The cancelled command adds neither a second 414
    // nor a 416.
    EXPECT_EQ(InfoCount(414), 1);
    EXPECT_EQ(InfoCount(416), 0);

    EXPECT_TRUE(Run(3500));
    EXPECT_TRUE(GuideLines().empty());
}

TEST_F(CadWndTest, GuideLinesFromPickedSegments)
{
    struct Case {
        const char* name;
        std::vector<std::vector<T_POINT2D>> plines;
        int32_t id;
        std::vector<T_POINT2D> picks; // entity picks first, then clicks
        // Checks the new guide line (null: none expected).
        std::function<void(const std::vector<T_POINT2D>&)> check;
    };
    const Case cases[] = {
        {"corner bisector",
         {{{0, 0}, {60, 0}, {60, 60}}},
         3506,
         {{30, 0}, {60, 30}},
         [](const std::vector<T_POINT2D>& v) {
             // The bisector of the corner at (60, 0) between west and north: x + y = 60.
             for (const T_POINT2D& p : v)
                 EXPECT_NEAR(p.X + p.Y, 60, 1e-6);
         }},
        {"parallel segments", {{{0, 10}, {80, 10}}, {{0, 50}, {80, 50}}}, 3506, {{40, 10}, {40, 50}}, nullptr},
        {"vertical segment",
         {{{20, 0}, {20, 80}}},
         3508,
         {{20, 40}, {70, 30}},
         [this](const std::vector<T_POINT2D>& v) {
             // The guide line runs parallel to the picked segment and through the second click, so
             // both of its ends have the X of that click, near 70, and not the segment's own X of
             // 20.
             const T_POINT2D at = RealOf(PixelOf(70, 30));
             for (const T_POINT2D& p : v)
                 EXPECT_NEAR(p.X, at.X, 1e-6);
         }},
        {"segment",
         {{{10, 10}, {50, 50}}},
         3504,
         {{30, 30}},
         [](const std::vector<T_POINT2D>& v) {
             // The segment lies on y = x, so its extension must keep X and Y equal at both far
             // ends.
             for (const T_POINT2D& p : v)
                 EXPECT_NEAR(p.X, p.Y, 1e-6);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the guide lines, and the reports are cleared next, so that the counts below
        // belong to this case alone.
        Run(3500);
        m_Win->Infos.clear();
        for (const auto& pl : c.plines)
            AddPLine(pl);
        std::vector<std::function<void()>> steps;
        // One click per pick, in the order in which the command asks: for 3508 first the segment,
        // then the point the line passes through.
        for (const T_POINT2D& p : c.picks)
            steps.push_back(Click(p.X, p.Y));
        Script(steps);
        EXPECT_TRUE(Run(c.id));
        EXPECT_TRUE(ScriptDone());
        const auto lines = GuideLines();
        if (c.check) {
            // Guards the access to the first line. As an ASSERT it leaves the whole test, so the
            // remaining cases are not run after a failure here.
            ASSERT_EQ(lines.size(), 1u);
            c.check(Vertices(lines[0]));
        } else {
            EXPECT_TRUE(lines.empty());
        }
        // Past its first pick a guide-line command reports itself done, also when it made nothing.
        EXPECT_EQ(InfoCount(414), 1);
        // Clear the drawing for the next case.
        m_Doc->SelectAll();
        m_Doc->DeleteSelection(nullptr);
    }
}

TEST_F(CadWndTest, StaticConstraintCommands)
{
    AddPLine({{0, 0}, {10, 0}});
    EXPECT_TRUE(Run(3601));
    // The flag is on at the start, so the first 3601 turns it off and the second turns it on
    // again. After 3600 the panel must hold no constraint at all.
    EXPECT_FALSE(Panel()->m_CursorConstraintOn);
    EXPECT_TRUE(Run(3601));
    EXPECT_TRUE(Panel()->m_CursorConstraintOn);
    EXPECT_TRUE(Run(3600));
    EXPECT_EQ(Panel()->GetConstraint(), nullptr);
}
