// Which commands the main window enables, and the shared command-state rules.

#include "tests/mainwindow/MainWindowFixture.h"

#include "app/core/IniManager.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/VirtualListEntity.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/VirtualTreeView.h"
#include "survey/pointlist/FormElencoPunti.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QToolButton>

TEST_F(MainWindowTest, StatesWithoutAProject)
{
    TMainForm& w = Window();
    Refresh();
    for (int32_t id : {99, 100, 101, 140, 330, 331, 2012, 2022, 2036, 2046, 2990, 3208, 340, 347})
        EXPECT_TRUE(Enabled(id)) << id;
    for (int32_t id : {102, 103, 104, 109, 110, 124, 200, 201, 202, 203, 302, 2000, 2016, 2024, 3209, 341, 342})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(w.Action(QStringLiteral("ActionSaveFile"))->isEnabled());
    EXPECT_TRUE(w.Action(QStringLiteral("ActionNewFile"))->isEnabled());
    // Enter is the properties' key only while they are enabled.
    EXPECT_TRUE(w.Action(QStringLiteral("ActionEditProperty"))->shortcut().isEmpty());

    // A recent project to reopen enables 110 while no project is open.
    w.AddRecentProject(Path("a.gpf"));
    Refresh();
    EXPECT_TRUE(Enabled(110));
}

TEST_F(MainWindowTest, WindowCommandsNeedAChild)
{
    TMainForm& w = Window();
    Refresh();
    EXPECT_FALSE(Enabled(200));
    QMdiSubWindow* sub = w.MdiArea()->addSubWindow(new QWidget);
    sub->show();
    w.MdiArea()->setActiveSubWindow(sub);
    Refresh();
    for (int32_t id : {200, 201, 202, 203, 302})
        EXPECT_TRUE(Enabled(id)) << id;
    // Both bindings of a window command run it, once per click.
    w.findChild<QToolButton*>(QStringLiteral("btnCascade"))->click();
    w.Action(QStringLiteral("ActionCascade"))->trigger();
    EXPECT_TRUE(w.ExecuteCommandByName(nullptr, QStringLiteral("views.close"), 0));
    EXPECT_TRUE(w.MdiArea()->subWindowList().isEmpty());
    Refresh();
    EXPECT_FALSE(Enabled(202));
}

TEST_F(MainWindowTest, SwallowedAndRibbonCommands)
{
    TMainForm& w = Window();
    Refresh();
    EXPECT_TRUE(w.ExecuteCommand(nullptr, 162, 0)); // printing without a CAD window does nothing
    EXPECT_TRUE(w.ExecuteCommand(nullptr, 99, 0));
    EXPECT_TRUE(w.ExecuteCommand(nullptr, 309, 0));
    EXPECT_TRUE(w.Ribbon()->IsCollapsed());
    EXPECT_TRUE(w.ExecuteCommand(nullptr, 251, 0));   // handled, nothing happens
    EXPECT_FALSE(w.ExecuteCommand(nullptr, 2008, 0)); // nobody takes it
}

// The rules on a document of the project, through the counters of its CAD manager.
class StateRulesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        project = Window().GetProject(true);
        token = project->New(1, QStringLiteral("Rilievo"), true, false, QStringLiteral("Grafica"));
        doc = token->Document;
        cad = doc->GetCadManager();
    }
    CEntityPoint* Point()
    {
        auto* p = new CEntityPoint(cad);
        p->AutoCreateEUID();
        return p;
    }
    CB3DProject* project = nullptr;
    SPrjToken* token = nullptr;
    CDocument* doc = nullptr;
    CCadManager* cad = nullptr;
};

TEST_F(StateRulesTest, SelectionRules)
{
    TMainForm& w = Window();
    EXPECT_TRUE(w.IsCmdEnabledClipboard(doc, 2002));
    EXPECT_FALSE(w.IsCmdEnabledSelect(doc, 2005));
    EXPECT_FALSE(w.IsCmdEnabledFind(doc));
    CEntityPoint* p = Point();
    auto* line = new CEntityPLine(cad);
    line->AutoCreateEUID();
    auto* arc = new CEntityArc(cad);
    arc->AutoCreateEUID();
    EXPECT_EQ(cad->GetEntityCountByType(ECadObjType::PLine), 1);
    EXPECT_TRUE(w.IsCmdEnabledSelect(doc, 2005));
    EXPECT_FALSE(w.IsCmdEnabledSelect(doc, 2006));
    EXPECT_FALSE(w.IsCmdEnabledSelect(doc, 1));
    EXPECT_TRUE(w.IsCmdEnabledFind(doc));

    // One arc and one polyline: offsets; a point among them: none.
    cad->SelectOneEntity(line);
    cad->SelectOneEntity(arc);
    EXPECT_TRUE(w.IsCmdEnabledOffset(doc));
    EXPECT_TRUE(w.IsCmdEnabledVertexList(doc));
    EXPECT_FALSE(w.IsCmdEnabledSlopeBarbs(doc));
    EXPECT_FALSE(w.IsCmdEnabledZOrder(3300, doc));
    EXPECT_TRUE(w.IsCmdEnabledZOrder(3303, doc));
    cad->SelectOneEntity(p);
    EXPECT_FALSE(w.IsCmdEnabledOffset(doc));
    EXPECT_TRUE(w.IsCmdEnabledSelect(doc, 2006));
    EXPECT_TRUE(w.IsCmdEnabledGroup(doc));
    EXPECT_FALSE(w.IsCmdEnabledUngroup(doc));
    EXPECT_FALSE(w.IsCmdEnabledRefSetClip(doc));
    w.SetPropertiesAllowed(false); // a modal tracker loop runs
    EXPECT_FALSE(w.IsCmdEnabledProperties(nullptr, doc, nullptr));
    w.SetPropertiesAllowed(true);
    EXPECT_TRUE(w.IsCmdEnabledProperties(nullptr, doc, nullptr));

    // Counts follow entities as they go.
    delete line;
    EXPECT_EQ(cad->GetEntityCountByType(ECadObjType::PLine), 0);
    EXPECT_EQ(cad->GetEntityCountByType(ECadObjType::Point), 1);
    EXPECT_FALSE(w.IsCmdEnabledVertexList(doc));
}

TEST_F(StateRulesTest, TinRules)
{
    TMainForm& w = Window();
    EXPECT_FALSE(w.IsCmdEnabledRotoTranslate(doc));
    auto* tin = new CEntityTriangles(cad);
    tin->AutoCreateEUID();
    // No selection, one TIN: the three roto-translations.
    EXPECT_TRUE(w.IsCmdEnabledRotoTranslate(doc));
    EXPECT_TRUE(w.IsCmdEnabledRotoTranslateByParams(doc));
    EXPECT_TRUE(w.IsCmdEnabledRotoTranslate3D(doc));
    EXPECT_FALSE(w.IsCmdEnabledTinMergeSimple(doc));
    cad->SetActiveTriangles(tin);
    bool enabled = true, checked = true;
    tin->SetFastDraw(true);
    w.GetTinViewModeHull(doc, enabled, checked);
    EXPECT_TRUE(enabled && checked);
    for (auto rule : {&TBaseMainForm::GetTinViewModeNoEdges, &TBaseMainForm::GetTinViewModeConstraints,
                      &TBaseMainForm::GetTinViewModeShaded}) {
        (w.*rule)(doc, enabled, checked);
        EXPECT_FALSE(enabled || checked);
    }
    tin->SetFastDraw(false);
    tin->SetShade(true);
    w.GetTinViewModeShaded(doc, enabled, checked);
    EXPECT_TRUE(enabled && checked);
    w.GetTinViewModeNoEdges(doc, enabled, checked);
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(checked);
    // Not shown in a CAD window: no new TIN, no triangulation, no cadastre 4101 to 4103.
    EXPECT_FALSE(w.IsCmdEnabledTinNew(doc));
    EXPECT_FALSE(w.IsCmdEnabledTinRebuild(doc));
    ICommandSet* enabledSet = nullptr;
    w.GetCommandSets(&enabledSet, nullptr);
    w.UpdateCadastreCommandStates(enabledSet, nullptr, doc);
    EXPECT_FALSE(enabledSet->Contains(4101));
    EXPECT_TRUE(enabledSet->Contains(4100));
    EXPECT_FALSE(enabledSet->Contains(4126));
}

// A window the main form is handed without a frame (the point list, a further view) opens framed
// in the window area, and takes its frame with it when it goes.
TEST_F(MainWindowTest, ThePointListOpensFramedInTheWindowArea)
{
    TMainForm& w = Window();
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(w.OpenProjectFile(MakeProjectFile(QStringLiteral("lista.gpf"), 3), false, true));
    const qsizetype before = w.MdiArea()->subWindowList().size();
    CB3DProject* project = w.GetProject(false);
    ASSERT_NE(project, nullptr);
    ASSERT_NE(OpenPointList(&w, project, project->GetMainDocument()), nullptr);
    QMdiSubWindow* frame = nullptr;
    for (QMdiSubWindow* sub : w.MdiArea()->subWindowList())
        if (sub->widget() && sub->widget()->inherits("TFormElencoPunti"))
            frame = sub;
    ASSERT_NE(frame, nullptr) << "the list is a child of the window area";
    EXPECT_EQ(w.MdiArea()->subWindowList().size(), before + 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_GE(frame->widget()->width(), 200) << "not a sliver in a corner of the main window";
    // Asked for again while behind another window, or minimised, it comes back whole and in front.
    auto* other = w.MdiArea()->addSubWindow(new QWidget);
    other->resize(600, 400);
    other->show();
    for (const bool minimised : {false, true}) {
        if (minimised)
            frame->showMinimized();
        w.MdiArea()->setActiveSubWindow(other);
        QCoreApplication::processEvents();
        ASSERT_NE(w.MdiArea()->activeSubWindow(), frame);
        EXPECT_EQ(OpenPointList(&w, project, project->GetMainDocument()), frame->widget());
        QCoreApplication::processEvents();
        EXPECT_FALSE(frame->isMinimized()) << minimised;
        EXPECT_EQ(w.MdiArea()->activeSubWindow(), frame) << minimised;
    }
    delete other;
    // Closed by its tab, as the user closes it.
    QPointer<QMdiSubWindow> watch = frame;
    QPointer<QWidget> list = frame->widget();
    frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(w.MdiArea()->subWindowList().size(), before);
    // and opens again
    TFormElencoPunti* again = OpenPointList(&w, project, project->GetMainDocument());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(qobject_cast<QMdiSubWindow*>(again->parentWidget()), nullptr);
}

// Inside the main window, the list's keys that the main window also holds must still work in the
// list: two actions on one key make Qt run neither.
TEST_F(MainWindowTest, SelectionKeysWorkInThePointList)
{
    TMainForm& w = Window();
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(w.OpenProjectFile(MakeProjectFile(QStringLiteral("tasti.gpf"), 3), false, true));
    CB3DProject* project = w.GetProject(false);
    ASSERT_NE(project, nullptr);
    CDocument* doc = project->GetMainDocument();
    TFormElencoPunti* list = OpenPointList(&w, project, doc);
    ASSERT_NE(list, nullptr);
    QCoreApplication::processEvents();
    doc->UnselectAll();
    w.activateWindow(); // past the progress window of the opening
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(list->parentWidget()));
    list->Grid()->setFocus();
    Refresh();
    ASSERT_TRUE(w.Action(QStringLiteral("ActionSelectAll"))->isEnabled()) << "the main window holds Ctrl+A too";
    const int listed = list->GetList()->GetCount();
    ASSERT_GT(listed, 0);

    QTest::keyClick(list->Grid(), Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->GetList()->GetSelCount(), listed) << "Ctrl+A selects every listed point";
    Refresh();
    QTest::keyClick(list->Grid(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->GetList()->GetSelCount(), 0) << "Ctrl+Shift+A selects none";
    // Undo takes the last step of the list's document back.
    const int before = doc->GetCadManager()->GetEntityCount();
    list->Grid()->selectionModel()->setCurrentIndex(list->Grid()->model()->index(0, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    Refresh();
    QTest::keyClick(list->Grid(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    ASSERT_EQ(doc->GetCadManager()->GetEntityCount(), before - 1) << "Del deletes the focused point";
    Refresh();
    QTest::keyClick(list->Grid(), Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->GetCadManager()->GetEntityCount(), before) << "Ctrl+Z undoes it";
    // and the edit commands act on the list's document while the list is the active window
    EXPECT_EQ(w.GetActiveDocument(), doc);
}
