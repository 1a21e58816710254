// The 2D CAD window: its commands, the layer, font and colour bar, the status line and its tool
// windows, offscreen in a host main form.
#include "SampleDrawing.h"

#include "CmdExecutors/CmdExecutorBase.h"
#include "CmdExecutors/CommandMainForm.h"
#include "CmdExecutors/CommandSet.h"
#include "app/core/LangSupport.h"
#include "cad/FormAirView.h"
#include "cad/FormSnap.h"
#include "cad/FormTrackInfo.h"
#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "dialogs/FrameSelColor.h"
#include "document/Document.h"
#include "document/DocumentAsk.h"
#include "document/DocumentImages.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/TrackArc.h"
#include "platform/cadengine/TrackGetOneClick.h"
#include "platform/cadengine/TrackPLine.h"
#include "platform/cadengine/TrackSel.h"
#include "platform/cadengine/TrackerBase.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/ModifyImageParams.h"
#include "platform/com/SmartRef.h"
#include "platform/raster/LImage.h"
#include "platform/raster/RasterImage.h"
#include "platform/core/DebugLog.h"
#include "platform/ui/BrvComboBox.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {
// Records the information lines the window writes.
class TRecordingForm : public TGCadForm {
public:
    using TGCadForm::OnGetEntityTimer;
    using TGCadForm::TGCadForm;
    // Stores the line as "kind:text" and does not call the base, so the tests can check both the
    // kind and the wording from a single string.
    void AddInfo(const QString& text, int kind) override { Infos << QStringLiteral("%1:%2").arg(kind).arg(text); }
    // Only notes the kind asked for; the base is not called.
    void InstallCursorConstraint(int kind) override { Constraints << kind; }
    // Counts each request and answers with whatever the test has set. True tells the caller that a
    // tool took the request and the key is used up.
    bool EndActiveTrackerInput() override
    {
        ++Ends;
        return ToolRunning;
    }
    int Ends = 0;
    bool ToolRunning = false;
    QStringList Infos;
    QList<int> Constraints;
};

// The windows under test are locals of the test bodies, so they are destroyed before TearDown
// drops the host, and the document goes last of all. That order matters because a window
// unregisters its controls from the host when it goes, and it works on the document for as long as
// it lives.
struct GCadFormFixture : ::testing::Test {
    // Loaded once for the suite and before any window exists, because the windows take their
    // captions from this table and the tests compare them with LoadLangString.
    static void SetUpTestSuite() { LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040); }
    std::unique_ptr<TCommandMainForm> host = std::make_unique<TCommandMainForm>();
    CDocument doc{nullptr, nullptr, nullptr, 1};
    void SetUp() override
    {
        doc.CreateCadManager(nullptr);
        auto* undo = new QAction(QStringLiteral("Annulla"), host.get());
        undo->setObjectName(QStringLiteral("ActionUndo"));
        undo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
        undo->setToolTip(QStringLiteral("Annulla l'ultima operazione"));
        undo->setProperty("tag", 7);
        auto* fit = new QAction(QStringLiteral("Zoom tutto"), host.get());
        fit->setObjectName(QStringLiteral("CadActionFitAll"));
        fit->setShortcut(QKeySequence(QStringLiteral("F5")));
    }
    void TearDown() override { host.reset(); }
    // Builds and shows a window on the fixture's document, always under the same view name, so
    // that a second window finds the frame saved by the first.
    std::unique_ptr<TRecordingForm> Open(int w = 900, int h = 600)
    {
        SCadWindowParams params{&doc, QStringLiteral("GEMRA_MAIN_VIEW")};
        auto win = std::make_unique<TRecordingForm>(nullptr, &params);
        // The unique_ptr owns the window. If closing also deleted it, a test that calls close()
        // would free it twice.
        win->setAttribute(Qt::WA_DeleteOnClose, false);
        win->resize(w, h);
        win->show();
        // Lets the show and layout events run, so that widths, visibility and pixel positions are
        // real when the test reads them.
        QApplication::processEvents();
        return win;
    }
    CCadManager* M() { return doc.GetCadManager(); }
    // The new layer belongs to the document's manager, and nothing here deletes it. A window that
    // is already open does not list it until its box is rebuilt, so tests add layers before Open
    // or send the change notice afterwards. AddFont works the same way.
    CLayer* AddLayer(const QString& name)
    {
        auto* l = new CLayer(M());
        l->SetName(name);
        l->AutoCreateEUID();
        return l;
    }
    CFont* AddFont(const QString& name)
    {
        auto* f = new CFont(M());
        f->SetName(name);
        f->AutoCreateEUID();
        return f;
    }
    static int IndexOfName(QComboBox* box, const QString& name) { return box->findText(name); }
};

// Sits in the window's executor chain to show which command ids arrive there.
class TIdRecorder : public CCmdExecutorBase {
public:
    void UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked) override
    {
        CCmdExecutorBase::UpdateCommandSets(enabled, checked);
        // A button whose command no executor enables stays disabled, and clicking a disabled
        // button does nothing. Enabling the id here is what lets the click through.
        enabled->Add(2032);
    }
    // Reports every command as handled, so nothing is really executed on its behalf.
    bool Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter) override
    {
        Ids << id;
        return true;
    }
    QList<int> Ids;
};
} // namespace

TEST_F(GCadFormFixture, RegistersTwentyThreeControlsWithTheirIds)
{
    // Counted before the window opens, so the test can check both the 23 controls added and that
    // all of them are gone again at the end.
    const int before = host->RegistrationCount();
    auto win = Open();
    // The order matters, since the entries are compared position by position. An id may occur
    // twice: 2032 is at index 5 and again at index 21, for two different controls.
    const int expected[] = {2009, 2000, 2001, 2011, 2031, 2032, 2013, 2014, 3302, 3303, 3300, 3301,
                            2005, 2006, 2007, 2040, 3004, 3003, 303,  250,  4400, 2032, 2037};
    // Has to stop the test on a wrong size, because the loop below indexes the registrations up to
    // the expected count.
    ASSERT_EQ(win->Registrations().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(win->Registrations()[i].second, expected[i]) << i;
    EXPECT_EQ(win->Registrations()[19].first, win->btnInvBkgnd);
    EXPECT_EQ(win->Registrations()[22].first, win->btnSelObjLayerOff);
    EXPECT_EQ(host->RegistrationCount(), before + 23);
    // A click on a registered control reaches the active window's executor chain with its id.
    auto* mdi = new QMdiArea(host.get());
    host->setCentralWidget(mdi);
    host->show();
    // Ownership passes to the MDI subwindow here. Deleting the subwindow later destroys the form
    // too, so a unique_ptr kept on it would free it a second time.
    TRecordingForm* raw = win.release();
    QMdiSubWindow* sub = mdi->addSubWindow(raw);
    sub->show();
    mdi->setActiveSubWindow(sub);
    QApplication::processEvents();
    auto* rec = new TIdRecorder;
    raw->AddExecutor(rec, true);
    // The recorder joined after the states were last worked out. They have to be refreshed before
    // the button can become enabled.
    host->InvalidateCommandStates(true);
    QApplication::processEvents();
    ASSERT_TRUE(raw->btnOpenLayers->isEnabled());
    raw->btnOpenLayers->click();
    QApplication::processEvents();
    EXPECT_TRUE(rec->Ids.contains(2032));
    // Takes the form with it, and the form's registrations must leave the host at the same time,
    // or the host would keep pointers to dead controls.
    delete sub;
    EXPECT_EQ(host->RegistrationCount(), before);
}

TEST_F(GCadFormFixture, LocalActionsCopyTheMainWindowsTexts)
{
    auto win = Open();
    // The window's own action has another object name than the one it copies: ActionEditUndo takes
    // after ActionUndo, and ActionViewFitAll after CadActionFitAll. The values expected are those
    // given in SetUp.
    auto* undo = win->findChild<QAction*>(QStringLiteral("ActionEditUndo"));
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), QStringLiteral("Annulla"));
    EXPECT_EQ(undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(undo->toolTip(), QStringLiteral("Annulla l'ultima operazione"));
    EXPECT_EQ(undo->property("tag").toInt(), 7);
    // Not a window shortcut: the main window's own action takes the key.
    EXPECT_EQ(undo->shortcutContext(), Qt::WidgetShortcut);
    EXPECT_EQ(win->findChild<QAction*>(QStringLiteral("ActionViewFitAll"))->shortcut(),
              QKeySequence(QStringLiteral("F5")));
    EXPECT_EQ(win->windowTitle(), LoadLangString(27000));
}

TEST_F(GCadFormFixture, ConstraintMessagesInstallAndSayOn)
{
    auto win = Open();
    // The message is handled before SendMessage returns, so the results can be checked without
    // running the event loop.
    SendMessage(win.get(), TGCadForm::WM_CONSTRAINT_ORTHO, 0, 0);
    SendMessage(win.get(), TGCadForm::WM_CONSTRAINT_TANGENT, 0, 0);
    // The ortho message asks for kind 0 and the tangent message for kind 1. Each of them also
    // writes one information line, in the order sent.
    EXPECT_EQ(win->Constraints, (QList<int>{0, 1}));
    ASSERT_EQ(win->Infos.size(), 2);
    EXPECT_EQ(win->Infos[0], QStringLiteral("0:") + LoadLangString(414));
}

TEST_F(GCadFormFixture, SnapViewIsOneWindowAndItsCloseBoxFreesIt)
{
    auto win = Open();
    win->SnapView(true);
    TFormSnap* first = win->GetSnapView();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(win->CADRightPanel->isVisible());
    // Asking for a window that is already shown must keep the same object, with whatever the user
    // has set in it.
    win->SnapView(true);
    EXPECT_EQ(win->GetSnapView(), first);
    win->SnapView(false);
    EXPECT_EQ(win->GetSnapView(), nullptr);
    EXPECT_FALSE(win->CADRightPanel->isVisible());
    // Closed by its own box: the window goes and the right panel hides.
    win->SnapView(true);
    // A QPointer turns null when its object is deleted, which is how the test can see the form go
    // without touching freed memory.
    QPointer<TFormSnap> snap = win->GetSnapView();
    snap->close();
    QApplication::processEvents();
    // processEvents does not carry out deleteLater requests made at this level, so they are
    // delivered explicitly. Without this line the form would still exist at the checks below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(win->GetSnapView(), nullptr);
    EXPECT_TRUE(snap.isNull());
    EXPECT_FALSE(win->CADRightPanel->isVisible());
    EXPECT_FALSE(win->IsSnapViewShown());
}

TEST_F(GCadFormFixture, SnapViewPageFollowsTheActiveToolsType)
{
    // A tool of no type of its own: the framing page.
    struct TIdleTool : CTrackerBase {
        // TRK_TYPE_NONE is the point of this tool: it gives the snap window no type to choose a
        // page by.
        TIdleTool(CDocumentBase* d, CGCadView* v) : CTrackerBase(d, v, TRK_KIND_WORKING, TRK_TYPE_NONE, -2) {}
    };
    auto win = Open();
    TGCADPanel* panel = win->GetMainCADPanel();
    win->SnapView(true);
    TFormSnap* snap = win->GetSnapView();
    ASSERT_NE(snap, nullptr);
    struct Case {
        const char* tool;
        std::function<void()> install;
        int page;
    } cases[] = {
        {"polyline", [&] { win->SetPLineTracker(nullptr, 1, nullptr); }, 1},
        {"selection",
         [&] {
             // Setting the tool on the panel goes round the window's own setters, so the page
             // change has to be asked for with CngSnapViewTools. The polyline and circle cases use
             // those setters and need no such call.
             panel->SetTracker(new CTrackSel(&doc, panel->GetView()), true);
             win->CngSnapViewTools();
         },
         0},
        {"circle", [&] { win->SetCircleTracker(nullptr, 1, nullptr); }, 1},
        {"no type",
         [&] {
             panel->SetTracker(new TIdleTool(&doc, panel->GetView()), true);
             win->CngSnapViewTools();
         },
         2},
        {"pick (another type): the page stays",
         [&] {
             panel->SetTracker(new CTrackGetOneClick(&doc, panel->GetView()), true);
             win->CngSnapViewTools();
         },
         2},
    };
    // The cases share one snap window and their order counts. The last expects page 2 only because
    // the tool before it left that page showing; run on its own, it would keep some other page.
    for (const Case& c : cases) {
        c.install();
        EXPECT_EQ(snap->CurrentPage(), c.page) << c.tool;
    }
    // Without the snap window nothing is asked of it.
    win->SnapView(false);
    // Changing tools must neither fail nor bring the snap window back when it is closed.
    win->SetPLineTracker(nullptr, 1, nullptr);
    EXPECT_EQ(win->GetSnapView(), nullptr);
}

TEST_F(GCadFormFixture, OverviewClosedByItsBoxFreesItsView)
{
    cadsample::Build(*M());
    auto win = Open();
    // Taken after Open, so the main view is already included and the overview accounts for exactly
    // one more.
    const int views = M()->GetViewCount();
    win->AirView(true);
    ASSERT_NE(win->GetAirView(), nullptr);
    EXPECT_EQ(M()->GetViewCount(), views + 1);
    EXPECT_TRUE(win->GetAirView()->IsFrameShown());
    win->GetAirView()->close();
    QApplication::processEvents();
    EXPECT_EQ(win->GetAirView(), nullptr);
    // The overview's view is registered with the manager. If it stayed there after the close, the
    // count would remain one too high.
    EXPECT_EQ(M()->GetViewCount(), views);
}

TEST_F(GCadFormFixture, TrackerViewTogglesAndItsCloseBoxFreesIt)
{
    auto win = Open();
    // TrackerView takes no argument: each call turns the window's state round, so the second one
    // closes what the first opened. After a close by its own box, the pointer must be cleared as
    // well.
    win->TrackerView();
    ASSERT_NE(win->GetTrackInfoView(), nullptr);
    win->TrackerView();
    EXPECT_EQ(win->GetTrackInfoView(), nullptr);
    win->TrackerView();
    QPointer<TFormTrackInfo> info = win->GetTrackInfoView();
    info->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(win->GetTrackInfoView(), nullptr);
    EXPECT_TRUE(info.isNull());
}

TEST_F(GCadFormFixture, ASecondWindowOpensOnTheSavedFrame)
{
    cadsample::Build(*M());
    auto win = Open();
    // Zooming about a pixel near the corner changes the centre as well as the scale, so both
    // values checked below differ from those of a freshly opened window.
    win->GetMainCADPanel()->ZoomAt(3.0, QPoint(50, 50));
    const SFrameParams frame = win->GetMainCADPanel()->GetView()->GetFrameParams();
    // The first window has to be gone before the second opens, as the frame passes between them
    // through the document and not from window to window.
    win.reset();
    auto again = Open();
    const SFrameParams now = again->GetMainCADPanel()->GetView()->GetFrameParams();
    EXPECT_DOUBLE_EQ(now.Center_X, frame.Center_X);
    EXPECT_DOUBLE_EQ(now.Scale_X, frame.Scale_X);
}

TEST_F(GCadFormFixture, LayerClicksByColumn)
{
    CLayer* l = AddLayer(QStringLiteral("Recinzioni"));
    auto win = Open();
    win->RemakeComboLayer();
    const int row = IndexOfName(win->CBLayer, QStringLiteral("Recinzioni"));
    ASSERT_GE(row, 0);
    // The state builds up from row to row on one layer. Clicks at 1 and 19 switch visibility off
    // and on again, 20 freezes, 45 stops printing, and each adds an undo step. At 70 the click is
    // taken but changes nothing; at 0 and 120 it is an ordinary choice of the row. The step count
    // therefore stays at 4.
    struct Case {
        int x;
        bool ordinary;
        bool visible, frozen, printable;
        int steps;
    } cases[] = {
        {1, false, false, false, true, 1}, {19, false, true, false, true, 2}, {20, false, true, true, true, 3},
        {45, false, true, true, false, 4}, {70, false, true, true, false, 4}, {0, true, true, true, false, 4},
        {120, true, true, true, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Starts as the opposite of the expected answer, so the check passes only if the method
        // really writes its output.
        bool ordinary = !c.ordinary;
        win->CBLayerItemClick(row, c.x, ordinary);
        EXPECT_EQ(ordinary, c.ordinary);
        EXPECT_EQ(l->IsVisible(), c.visible);
        EXPECT_EQ(l->IsFrozen(), c.frozen);
        EXPECT_EQ(l->IsPrintable(), c.printable);
        EXPECT_EQ(doc.GetUndoCount(), c.steps);
    }
    EXPECT_EQ(doc.GetUndoCaption(), LoadLangString(3002));
    // Negative and unknown indexes change nothing.
    bool ordinary = false;
    // -1 is what a combo box gives for "no row", and 999 lies past the end. Neither may reach a
    // layer or leave an undo step.
    win->CBLayerItemClick(-1, 5, ordinary);
    win->CBLayerItemClick(999, 5, ordinary);
    EXPECT_EQ(doc.GetUndoCount(), 4);
}

TEST_F(GCadFormFixture, FontClicksByColumn)
{
    CFont* f = AddFont(QStringLiteral("Titoli"));
    auto win = Open();
    const int row = IndexOfName(win->CBFont, QStringLiteral("Titoli"));
    ASSERT_GE(row, 0);
    // These flags build up as well: 5 switches italic on, 25 underline and 50 bold, while 65 falls
    // on the name and only reports an ordinary choice. The columns run italic, underline, bold,
    // whereas the fields here and GetParams run italic, bold, underline.
    struct Case {
        int x;
        bool italic, bold, underline, ordinary;
    } cases[] = {{5, true, false, false, false},
                 {25, true, false, true, false},
                 {50, true, true, true, false},
                 {65, true, true, true, true}};
    for (const Case& c : cases) {
        bool ordinary = false;
        win->CBFontItemClick(row, c.x, ordinary);
        QString face;
        bool i, b, u;
        f->GetParams(face, i, b, u);
        EXPECT_EQ(i, c.italic) << c.x;
        EXPECT_EQ(b, c.bold) << c.x;
        EXPECT_EQ(u, c.underline) << c.x;
        EXPECT_EQ(ordinary, c.ordinary) << c.x;
    }
    // The font list is sorted by name.
    for (int r = 1; r < win->CBFont->count(); ++r)
        EXPECT_LT(win->CBFont->itemText(r - 1), win->CBFont->itemText(r));
}

TEST_F(GCadFormFixture, ChoicesWithoutSelectionSetTheCurrentOnes)
{
    CLayer* l = AddLayer(QStringLiteral("Strade"));
    CFont* f = AddFont(QStringLiteral("Note"));
    auto win = Open();
    // Selecting a row from code stands for the user's choice, and the handler is then called
    // directly. With no entity selected, the choice becomes the manager's current layer, font or
    // colour. That is a setting for what is drawn next, so it leaves no undo step.
    win->CBLayer->setCurrentIndex(IndexOfName(win->CBLayer, QStringLiteral("Strade")));
    win->CBLayerChange();
    win->CBFont->setCurrentIndex(IndexOfName(win->CBFont, QStringLiteral("Note")));
    win->CBFontChange();
    win->MainDefColor->SetPaletteIndex(3);
    win->MainDefColorcbCOLORChange();
    EXPECT_EQ(M()->GetLayerSelected(), l);
    EXPECT_EQ(M()->GetFontSelected(), f);
    EXPECT_EQ(M()->GetDefaultColor().kind, gcCOLOR_PALETTE);
    EXPECT_EQ(M()->GetDefaultColor().value[0], 3);
    EXPECT_EQ(doc.GetUndoCount(), 0);
}

TEST_F(GCadFormFixture, ChoicesWithSelectionAreOneUndoStepEach)
{
    cadsample::Build(*M());
    CLayer* l = AddLayer(QStringLiteral("Edifici"));
    auto win = Open();
    M()->SelectAllEntity();
    const int selected = M()->GetSelEntityCount();
    // With more than one entity selected, a count of 1 below proves that the whole selection is
    // changed in a single step and not entity by entity.
    ASSERT_GT(selected, 1);
    // Remembered now, because a choice made for a selection must leave the current layer as it
    // was.
    CLayer* current = M()->GetLayerSelected();
    win->CBLayer->setCurrentIndex(IndexOfName(win->CBLayer, QStringLiteral("Edifici")));
    win->CBLayerChange();
    EXPECT_EQ(doc.GetUndoCount(), 1);
    EXPECT_EQ(doc.GetUndoCaption(), LoadLangString(3064));
    for (CCadEntity* e = M()->FirstSelectEntityObj(); e; e = M()->NextSelectEntityObj(e))
        EXPECT_EQ(e->GetLayer(), l);
    // The box shows the current layer again, not the chosen one.
    EXPECT_EQ(win->CBLayer->currentText(), current->GetName());
    EXPECT_EQ(M()->GetLayerSelected(), current);

    win->MainDefColor->SetPaletteIndex(5);
    win->MainDefColorcbCOLORChange();
    EXPECT_EQ(doc.GetUndoCount(), 2);
    EXPECT_EQ(doc.GetUndoCaption(), LoadLangString(3064));
    for (CCadEntity* e = M()->FirstSelectEntityObj(); e; e = M()->NextSelectEntityObj(e))
        EXPECT_EQ(e->GetColor().value[0], 5);
    // Steps are undone newest first: the colour, then the layer. After both, no selected entity
    // may still be on the chosen layer.
    doc.Undo();
    doc.Undo();
    for (CCadEntity* e = M()->FirstSelectEntityObj(); e; e = M()->NextSelectEntityObj(e))
        EXPECT_NE(e->GetLayer(), l);
}

TEST_F(GCadFormFixture, DocumentNoticeBitsRebuildTheirBoxes)
{
    auto win = Open();
    const int layers = win->CBLayer->count(), fonts = win->CBFont->count();
    AddLayer(QStringLiteral("Nuovo"));
    AddFont(QStringLiteral("Nuovo"));
    // The new layer and font are already in the document, and only the notice brings them into the
    // boxes. Bit 1 rebuilds the layers and bit 2 the fonts; 8 and 16 concern neither. Counts carry
    // over between rows, so the last row shows both boxes grown by one.
    struct Case {
        int bits;
        int layers, fonts;
    } cases[] = {{0, layers, fonts}, {2, layers, fonts + 1}, {8 | 16, layers, fonts + 1}, {1, layers + 1, fonts + 1}};
    for (const Case& c : cases) {
        SendMessage(win.get(), WM_DOCUMENT_CHANGED, 0, c.bits);
        EXPECT_EQ(win->CBLayer->count(), c.layers) << c.bits;
        EXPECT_EQ(win->CBFont->count(), c.fonts) << c.bits;
    }
}

TEST_F(GCadFormFixture, TheLayerAndFontListsShowWholeNamesAndTheBoxesInTheBarKeepTheirWidth)
{
    auto win = Open();
    // Two long names that differ only near their end, so a list that cut them short would make
    // them look the same.
    const QStringList names = {QStringLiteral("PROPOSTA_LabelImmobiliUrbani"), QStringLiteral("PROPOSTA_LabelImmobiliRurali")};
    const struct {
        const char* what;
        TBrvComboBox* box;
        std::function<void(const QString&)> add;
        int bits;
    } boxes[] = {{"layers", win->CBLayer, [this](const QString& n) { AddLayer(n); }, 1},
                 {"fonts", win->CBFont, [this](const QString& n) { AddFont(n); }, 2}};
    for (const auto& b : boxes) {
        // Measured before anything is added. The list may grow as wide as its names need, but the
        // box in the bar has to come back to this width.
        const int boxWidth = b.box->width();
        // A few names and more than the list shows at once, with its scroll bar.
        for (int round : {0, 1}) {
            SCOPED_TRACE(std::string(b.what) + " round " + std::to_string(round));
            if (round == 1)
                for (int i = 0; i < 30; ++i)
                    b.add(QStringLiteral("L%1").arg(i));
            // The second round finds both names already present, so only missing ones are added.
            for (const QString& name : names)
                if (b.box->findText(name) < 0)
                    b.add(name);
            // Rebuilds the box from the document; without it the new names would not be found in
            // the list.
            SendMessage(win.get(), WM_DOCUMENT_CHANGED, 0, b.bits);
            b.box->showPopup();
            QApplication::processEvents();
            QAbstractItemView* list = b.box->view();
            for (const QString& name : names) {
                // The row's rectangle can be wider than what is visible, since a scroll bar takes
                // room from the viewport. The name must fit the smaller of the two widths, after
                // the 80 pixels kept for the icons.
                const QRect item = list->visualRect(list->model()->index(b.box->findText(name), 0));
                // The name starts after the icons (DrawLayerItem, DrawFontItem).
                EXPECT_LE(80 + list->fontMetrics().horizontalAdvance(name),
                          std::min(item.width(), list->viewport()->width()))
                    << name.toStdString();
            }
            b.box->hidePopup();
            EXPECT_EQ(b.box->width(), boxWidth);
        }
    }
}

TEST_F(GCadFormFixture, TrackerModeItemsAndTheirFlags)
{
    // The first argument tells arcs and circles from polylines, and the second tells a circle from
    // an arc.
    const auto circle = TGCadForm::TrackerModeItems(true, true);
    const auto arc = TGCadForm::TrackerModeItems(true, false);
    const auto pline = TGCadForm::TrackerModeItems(false, false);
    EXPECT_EQ(circle.size(), 5u);
    EXPECT_EQ(arc.size(), 6u);
    ASSERT_EQ(pline.size(), 2u);
    // An item's value packs flags above the low 16 bits and the tool's mode within them: 0x20002
    // is mode 2 with a flag.
    EXPECT_EQ(pline[1].Object, 0x20002);
    for (const auto& it : arc)
        EXPECT_TRUE(it.Object & TGCadForm::kModeRestart);
    auto win = Open();
    win->SetTrackerModeBox(false, false, 2);
    EXPECT_EQ(win->cbTrackerMode->currentData().toInt(), 0x20002);
    // The last argument is a mode and not a row: 4 selects the item whose value is 0x10004,
    // wherever it stands in the list.
    win->SetTrackerModeBox(true, true, 4);
    EXPECT_EQ(win->cbTrackerMode->count(), 5);
    EXPECT_EQ(win->cbTrackerMode->currentData().toInt(), 0x10004);
}

TEST_F(GCadFormFixture, CoordinatesWithTwoOrThreeParts)
{
    auto win = Open();
    win->OnCoordinates(1000.5, 2000.25, 12.5);
    EXPECT_EQ(win->sbLbl_Coords->text().count(QStringLiteral(", ")), 2);
    // A height of -1e100 means that none is known. The text then has two parts and one separator
    // in place of three parts and two.
    win->OnCoordinates(1000.5, 2000.25, -1e100);
    EXPECT_EQ(win->sbLbl_Coords->text().count(QStringLiteral(", ")), 1);
    EXPECT_TRUE(win->sbLbl_Coords->text().startsWith(QStringLiteral("1000.5")));
}

TEST_F(GCadFormFixture, SmallProgressWidthsAndTheMainForm)
{
    host->show();
    auto win = Open();
    const int panel = win->sbPnl_SmallProgress->width();
    // Zero is a valid progress value: the bar is shown with no width and the main form is locked.
    // A negative value is what ends the display.
    win->SmallProgress(0);
    EXPECT_TRUE(win->sbLbl_SmallProgress->isVisible());
    EXPECT_EQ(win->sbLbl_SmallProgress->width(), 0);
    EXPECT_FALSE(host->isEnabled());
    win->SmallProgress(50);
    // The full width is the panel's less 2 pixels, in whole numbers. For a panel of 102 pixels, 50
    // percent would give 100 * 50 / 100 = 50.
    EXPECT_EQ(win->sbLbl_SmallProgress->width(), (panel - 2) * 50 / 100);
    EXPECT_EQ(win->sbLbl_SmallProgress->text(), QStringLiteral("50%"));
    win->SmallProgress(-1);
    EXPECT_FALSE(win->sbLbl_SmallProgress->isVisible());
    EXPECT_TRUE(host->isEnabled());
    // A window that goes while its progress shows leaves the main form enabled.
    win->SmallProgress(10);
    EXPECT_FALSE(host->isEnabled());
    // The window is destroyed without the closing -1. If it did not release the lock itself, the
    // main form would stay disabled for good.
    win.reset();
    EXPECT_TRUE(host->isEnabled());
}

TEST_F(GCadFormFixture, ScaleLabelFollowsThePaint)
{
    auto win = Open();
    win->GetMainCADPanel()->GetView()->SetFrame(0, 0, 500);
    // grab() paints the panel at once, and the label is written during that paint; SetFrame by
    // itself gives nothing to read yet.
    win->GetMainCADPanel()->grab();
    EXPECT_EQ(win->sbLbl_Scale->text(), QStringLiteral("1:500.000"));
}

TEST_F(GCadFormFixture, PolygonReportNeedsThreeVerticesAndNoCancel)
{
    auto win = Open();
    CGhostPLine ghost;
    ghost.AddVertex(0, 0, 0);
    ghost.AddVertex(10, 0, 0);
    // Two vertices enclose no area, so nothing is reported. With four, the cancel flag alone keeps
    // the report back. The 10 by 10 square finally gives the area of 100 looked for below.
    win->ShowPolygonAreaAndPerimeter(&ghost, false);
    EXPECT_TRUE(win->Infos.isEmpty());
    ghost.AddVertex(10, 10, 0);
    ghost.AddVertex(0, 10, 0);
    win->ShowPolygonAreaAndPerimeter(&ghost, true);
    EXPECT_TRUE(win->Infos.isEmpty());
    win->ShowPolygonAreaAndPerimeter(&ghost, false);
    ASSERT_EQ(win->Infos.size(), 1);
    EXPECT_TRUE(win->Infos[0].startsWith(QStringLiteral("0:")));
    EXPECT_TRUE(win->Infos[0].contains(QStringLiteral("100")));
    EXPECT_TRUE(win->Infos[0].contains(QStringLiteral("²")));
}

TEST_F(GCadFormFixture, SpaceEndsTheRunningToolsInput)
{
    auto win = Open();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(win->GetMainCADPanel(), &space);
    // While the answer is "no tool running", the key may travel on from the window to the panel
    // and be asked about again, so only a minimum can be demanded here.
    const int asked = win->Ends;
    EXPECT_GE(asked, 1);
    // With a running tool the window takes the key before the panel does: asked once.
    win->ToolRunning = true;
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(win->GetMainCADPanel(), &again);
    EXPECT_EQ(win->Ends, asked + 1);
}

TEST_F(GCadFormFixture, TrackerModesFollowTheTool)
{
    auto win = Open();
    ASSERT_NE(win->SetPLineTracker(nullptr, 1, nullptr), nullptr);
    EXPECT_TRUE(win->cbTrackerMode->isEnabled());
    EXPECT_EQ(win->cbTrackerMode->count(), 2);
    win->SetCircleTracker(nullptr, 1, nullptr);
    EXPECT_EQ(win->cbTrackerMode->count(), 5);
    win->SetCircleTracker(nullptr, 0, nullptr);
    EXPECT_EQ(win->cbTrackerMode->count(), 6);
    // Choosing the polyline's second mode drops the cursor constraint and sets the mode.
    CTrackPLine* t = win->SetPLineTracker(nullptr, 1, nullptr);
    TGCADPanel* panel = win->GetMainCADPanel();
    SendMessage(win.get(), TGCadForm::WM_CONSTRAINT_ORTHO, 0, 0);
    // Row 1 of the polyline's box holds 0x20002, whose low 16 bits are the mode 2 expected from
    // the tool.
    win->cbTrackerMode->setCurrentIndex(1);
    win->cbTrackerModeChange();
    EXPECT_EQ(panel->GetTracker()->GetMode(), 2);
    EXPECT_EQ(panel->GetConstraint(), nullptr);
    (void)t;
    // Every item of the arc's and the circle's boxes puts the tool in the mode it names, with
    // its own label; start-end-radius only for arcs, the diameter only for circles.
    for (bool circle : {false, true}) {
        SCOPED_TRACE(circle ? "circle" : "arc");
        win->SetCircleTracker(nullptr, circle ? 1 : 0, nullptr);
        auto* arc = dynamic_cast<CTrackArc*>(panel->GetTracker());
        ASSERT_NE(arc, nullptr);
        std::vector<int> messages;
        for (const auto& it : TGCadForm::TrackerModeItems(true, circle))
            messages.push_back(it.Message);
        // Message ids in the order of the rows. Circle and arc share 202, 203, 201 and 209; 204
        // belongs to the circle alone, 208 and 206 to the arc alone.
        const std::vector<int> wanted =
            circle ? std::vector<int>{202, 203, 201, 204, 209} : std::vector<int>{202, 203, 201, 208, 206, 209};
        EXPECT_EQ(messages, wanted);
        for (int i = 0; i < win->cbTrackerMode->count(); ++i) {
            EXPECT_FALSE(win->cbTrackerMode->itemText(i).isEmpty()) << messages[size_t(i)];
            // The loop keeps using the same tool pointer, so it relies on a mode change restarting
            // the tool in place and not putting a new one on the panel.
            win->cbTrackerMode->setCurrentIndex(i);
            win->cbTrackerModeChange();
            EXPECT_EQ(arc->GetMode(), win->cbTrackerMode->itemData(i).toInt() & 0xFFFF) << messages[size_t(i)];
        }
    }
}

TEST_F(GCadFormFixture, ClosingDuringAPickClosesAfterItEnds)
{
    auto win = Open();
    TGCADPanel* panel = win->GetMainCADPanel();
    // A local object, so it has to outlive the modal run: the close asked for in between must not
    // pull the window away while the pick is still using it.
    CTrackGetOneClick pick(&doc, panel->GetView());
    // RUN_Modal_Tracker does not return until the pick ends, so the close has to be queued
    // beforehand. The timer fires inside the modal loop, which then ends with -1, and the window
    // is hidden once control is back in the ordinary loop.
    QTimer::singleShot(0, win.get(), [&] { win->close(); });
    EXPECT_EQ(win->RUN_Modal_Tracker(win.get(), true, -7, &pick, 0x01, false), -1);
    QApplication::processEvents();
    EXPECT_FALSE(win->isVisible());
}

TEST_F(GCadFormFixture, DoubleClickWithTheIdleSelectionPostsProperties)
{
    auto win = Open();
    TGCADPanel* panel = win->GetMainCADPanel();
    panel->SetTracker(new CTrackSel(&doc, panel->GetView()), true);
    // The host form handles the message itself; what matters is that it was posted.
    int posted = 0;
    struct TFilter : QObject {
        int& n;
        explicit TFilter(int& c) : n(c) {}
        // Checks the event type before the cast, as other events are not TWindowMessageEvent
        // objects. Returning false lets the message go on to the host as usual.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == TWindowMessageEvent::EventType() &&
                static_cast<TWindowMessageEvent*>(e)->Message.Msg == TGCadForm::WM_EDIT_PROPERTIES)
                ++n;
            return false;
        }
    } filter(posted);
    host->installEventFilter(&filter);
    win->HandleMainCADPanelGenericNotify(panel, 2);
    QApplication::processEvents();
    EXPECT_EQ(posted, 1);
    // A double click while drawing belongs to the drawing tool, so the count must stay at 1.
    win->SetPLineTracker(nullptr, 1, nullptr);
    win->HandleMainCADPanelGenericNotify(panel, 2);
    QApplication::processEvents();
    EXPECT_EQ(posted, 1);
}

namespace {
// A document whose project keeps a debug log: the lines written into it.
class TLoggedDocument : public CDocument, public IDebugLog {
public:
    TLoggedDocument() : CDocument(nullptr, nullptr, nullptr, 1) {}
    // The document is its own log, so whatever the window writes ends up in Lines.
    IDebugLog* GetDebugLog() override { return this; }
    HRESULT BeginUpdate() override { return S_OK; }
    HRESULT EndUpdate() override { return S_OK; }
    // Checks the fixed parts of every entry as it arrives and keeps just the text, which is what
    // the test compares.
    HRESULT AddEntry(const DbgLogEntry* e) override
    {
        EXPECT_EQ(e->Level, DBGLOG_INFO);
        EXPECT_EQ(e->Source.ToQString(), QStringLiteral("Gemra"));
        EXPECT_FALSE(e->Time.IsEmpty());
        Lines << e->Text.ToQString();
        return S_OK;
    }
    HRESULT PostEntry(DbgLogEntryEx*) override { return E_FAIL; }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Reference counting is switched off on purpose of the object's lifetime: it is a local of the
    // test, so a Release must never delete it.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    QStringList Lines;
};
} // namespace

TEST(GCadFormHover, TimerWritesItsEntryAndExitLinesExceptAfterARelease)
{
    // This test does not use the fixture, so it has to load the messages itself before it opens a
    // window.
    LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
    TLoggedDocument doc;
    doc.CreateCadManager(nullptr);
    auto* line = new CEntityPLine(doc.GetCadManager());
    line->AddVertex(gcVERTEXPOS_LAST, 0, 0, 0);
    line->AddVertex(gcVERTEXPOS_LAST, 100, 0, 0);
    line->AutoCreateEUID();
    doc.SnapData().DynOrtho = true;
    doc.SnapData().ApertureReal = 5; // the capture distance a release is measured by
    SCadWindowParams params{&doc, QStringLiteral("GEMRA_MAIN_VIEW")};
    auto win = std::make_unique<TRecordingForm>(nullptr, &params);
    win->setAttribute(Qt::WA_DeleteOnClose, false);
    win->resize(700, 500);
    win->show();
    QApplication::processEvents();
    TGCADPanel* panel = win->GetMainCADPanel();
    panel->GetView()->FitAll(10, 10);
    ASSERT_NE(win->SetPLineTracker(nullptr, 1, nullptr), nullptr);
    const QString in = QStringLiteral("->> TimerGetEntityTimer ingresso"),
                  out = QStringLiteral("->> TimerGetEntityTimer uscita");
    // Before any move the acquisition is suspended: not even the entry line.
    win->OnGetEntityTimer(5'000);
    EXPECT_TRUE(doc.Lines.isEmpty());
    // The middle of the line, turned into a pixel after FitAll, since the earlier view would have
    // given another position. The mouse move sent there ends the suspension and leaves the pointer
    // resting on the segment.
    const QPoint at = panel->GetView()->RealToPixel(50, 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), panel->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    // The times are passed in, so nothing has to wait. The step at 10,100 comes 100 after an
    // acting one and is refused, while the 10,000 between the others is enough. Acquiring and
    // releasing alternate because the pointer does not move in between.
    struct Step {
        uint64_t now;
        QStringList lines;
    } steps[] = {
        {10'000, {in, out}}, // acquired: the whole handler ran
        {10'100, {}},        // the clock gate: too soon after the last acting firing
        {20'000, {in}},      // released: the handler stops before its exit line
        {30'000, {in, out}}, // acquired again
    };
    for (const Step& s : steps) {
        doc.Lines.clear();
        win->OnGetEntityTimer(s.now);
        EXPECT_EQ(doc.Lines, s.lines) << s.now;
    }
    win.reset();
}

// The panel snaps only while the document shows a graphic cursor: switching snapping on, or
// ticking a snap kind, while the cursor type is 0 chooses the cross, as the CAD options window
// would; nothing else touches the cursor type.
TEST_F(GCadFormFixture, SwitchingSnappingOnChoosesTheCrossCursor)
{
    auto win = Open();
    // Makes an action that runs one command id, so commands and check box ticks can stand side by
    // side in the table.
    auto command = [&](int32_t id) { return [&win, id] { win->ExecuteCommand(nullptr, id, 0); }; };
    // Opens the snap window, ticks the named box and calls its change handler, which carries the
    // tick into the document.
    auto tick = [&](const char* box) {
        return [&win, box] {
            win->SnapView(true);
            TFormSnap* snap = win->GetSnapView();
            snap->Control<QCheckBox>(QLatin1String(box))->setChecked(true);
            snap->SnapChange();
        };
    };
    // Only the combination of cursor type 0 and switching snapping or a snap kind on leads to 4.
    // Switching off, resetting, an ortho constraint or an exclusion leaves 0, and a type of 2
    // chosen earlier is kept.
    struct Case {
        const char* what;
        int cursorBefore;
        bool snapOnBefore;
        std::function<void()> act;
        int cursorAfter;
    } cases[] = {
        {"snap switched on", 0, false, command(3703), 4},
        {"point kind ticked", 0, false, command(3705), 4},
        {"vertex kind ticked", 0, true, command(3704), 4},
        {"snap switched off", 0, true, command(3703), 0},
        {"all snap kinds reset", 0, false, command(3702), 0},
        {"ortho constraint", 0, false, command(3717), 0},
        {"a cursor of the user's own stays", 2, false, command(3703), 2},
        {"point ticked in the CAD options window", 0, false, tick("CKBPunto"), 4},
        {"an exclusion ticked in the CAD options window", 0, false, tick("CKBCDL"), 0},
    };
    for (const Case& c : cases) {
        // Each case starts with the window closed and a fresh record, so nothing chosen by the
        // case before can pass for a result.
        win->SnapView(false);
        doc.SnapData() = SSnapDataRecord{};
        doc.SnapData().GraphicCursorType = c.cursorBefore;
        doc.SnapData().SnapOn = c.snapOnBefore;
        c.act();
        EXPECT_EQ(doc.SnapData().GraphicCursorType, c.cursorAfter) << c.what;
        // The window is open only in the cases that tick a box. There its cursor list has to
        // follow the document, or it would show a choice that no longer holds.
        if (TFormSnap* snap = win->GetSnapView())
            EXPECT_EQ(snap->Control<QComboBox>(QStringLiteral("CursorType"))->currentData().toInt(), c.cursorAfter)
                << c.what << ": the window shows the cursor chosen";
    }
}

// A new document's settings, snapping and the point kind switched on from the ribbon: the pointer
// near a point lands on it.
TEST_F(GCadFormFixture, SnappingToAPointWorksOutOfTheBox)
{
    // The point must be in the drawing before the window opens and the pointer comes near it. The
    // manager it is created on keeps it.
    auto* point = new CEntityPoint(M());
    point->SetXYZ(10, 10, 0);
    point->SetCode(QStringLiteral("1"));
    point->AutoCreateEUID();
    auto win = Open();
    TGCADPanel* panel = win->GetMainCADPanel();
    panel->GetView()->SetFrame(0, 0, 1000);
    win->ExecuteCommand(nullptr, 3703, 0);
    win->ExecuteCommand(nullptr, 3705, 0);
    // 0.4 and 0.3 beside the point (10, 10), which is a distance of 0.5.
    T_POINT2D p{10.4, 9.7};
    QPoint pixel = panel->GetView()->RealToPixel(p.X, p.Y);
    CCadEntity* snapped = nullptr;
    double z = -1e100;
    // The position is both input and output: it goes in as the pointer and comes back as the point
    // snapped to, together with the entity found.
    panel->SnapMouseCoord(true, true, p, pixel, &snapped, &z, false);
    EXPECT_DOUBLE_EQ(p.X, 10);
    EXPECT_DOUBLE_EQ(p.Y, 10);
    EXPECT_EQ(snapped, point);
    EXPECT_FALSE(panel->GetSnapHint().isEmpty());
}

// Chosen as from the ribbon, the circle and the arc take the first click in the drawing as their
// first point, as the line and the polyline do: the mode list the tool drops down does not swallow
// it. The clicks come through the window, as a user's do.
TEST_F(GCadFormFixture, CircleAndArcKeepTheFirstClick)
{
    auto win = Open();
    TGCADPanel* panel = win->GetMainCADPanel();
    panel->GetView()->SetFrame(0, 0, 1000);
    // The clicks go to the native window and not straight to the panel. An open drop-down list
    // would thus take the first one, just as it would from a user.
    QWindow* window = win->windowHandle();
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* tool;
        int32_t command;
        // As many clicks as the tool needs and no more, so one swallowed click leaves the shape
        // unfinished and the count below unchanged. The circle is counted as an Arc, the type it
        // is stored under.
        std::vector<QPoint> clicks; // on the panel
        ECadObjType built;
    } cases[] = {
        {"circle", 1005, {{200, 150}, {260, 150}}, ECadObjType::Arc},
        {"arc", 1004, {{150, 200}, {200, 140}, {260, 190}}, ECadObjType::Arc},
        {"line", 1011, {{100, 100}, {300, 120}}, ECadObjType::PLine},
    };
    for (const Case& c : cases) {
        const int before = M()->GetEntityCountByType(c.built);
        win->ExecuteCommand(nullptr, c.command, 0);
        QApplication::processEvents();
        EXPECT_FALSE(win->cbTrackerMode->IsDroppedDown()) << c.tool << ": no open list waits for the click";
        for (const QPoint& at : c.clicks) {
            // The points are given on the panel, while the native window expects them relative to
            // the whole form.
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, panel->mapTo(win.get(), at));
            QApplication::processEvents();
        }
        EXPECT_EQ(M()->GetEntityCountByType(c.built), before + 1)
            << c.tool << ": built with " << c.clicks.size() << " clicks";
    }
}

// The cursor chosen in the snap settings is the one the view draws (the system's is hidden for
// it), and a point shown from elsewhere (the 3D view's sync) gets a marker even without one.
TEST_F(GCadFormFixture, TheChosenGraphicCursorIsDrawnAndAShownPointIsMarked)
{
    auto win = Open();
    TGCADPanel* panel = win->GetMainCADPanel();
    CGCadView* view = panel->GetView();
    view->SetFrame(0, 0, 1000);
    QTest::mouseMove(panel, QPoint(200, 150));
    EXPECT_EQ(view->GetGraphicCursorType(), 0) << "none chosen, none drawn";

    doc.SnapData().GraphicCursorType = 3;
    // A different position from the move before, so that a real move reaches the panel and the
    // newly chosen type is taken up.
    QTest::mouseMove(panel, QPoint(210, 160));
    QApplication::processEvents();
    EXPECT_EQ(view->GetGraphicCursorType(), 3);

    doc.SnapData().GraphicCursorType = 0;
    win->ShowPointMarker(0, true, 12.5, 7.5);
    // Forces a paint, so the marker is checked on a view that has really been drawn.
    panel->grab();
    EXPECT_NE(view->GetGraphicCursorType(), 0) << "the shown point carries a marker";
    const QPoint at = view->RealToPixel(12.5, 7.5);
    // Two pixels are allowed for the rounding between drawing coordinates and pixels.
    EXPECT_NEAR(at.x(), panel->width() / 2, 2) << "the view centres on the point";
    EXPECT_NEAR(at.y(), panel->height() / 2, 2);
}

namespace {
// Answers the polyline attribute question as the user would.
struct TAttributesAnswer {
    explicit TAttributesAnswer(bool ok) : m_Ok(ok)
    {
        DocumentAskHooks().EditPLineAttributes = [this](CCadManager*, tagCOLORSTRUCT& c, double& t) {
            ++Asked;
            // The values offered are noted before they are overwritten, and on a cancel they go
            // back untouched.
            ShownColour = c;
            ShownThickness = t;
            if (!m_Ok)
                return false;
            c = tagCOLORSTRUCT::Rgb(200, 10, 20);
            t = 0.0005;
            return true;
        };
    }
    ~TAttributesAnswer() { DocumentAskHooks().EditPLineAttributes = nullptr; }
    int Asked = 0;
    tagCOLORSTRUCT ShownColour;
    double ShownThickness = 0;

private:
    bool m_Ok;
};
} // namespace

TEST_F(GCadFormFixture, ThePolylineToolAsksItsAttributesByKeyOrMenuAndTheShapeTakesThem)
{
    auto win = Open();
    TGCADPanel* panel = win->GetMainCADPanel();
    panel->GetView()->SetFrame(50, 50, 1000);
    struct SCase {
        const char* way; // "key", "menu"
        bool ok;
    } cases[] = {{"key", true}, {"menu", true}, {"key", false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.way) + (c.ok ? " ok" : " cancel"));
        CTrackPLine* t = win->SetPLineTracker(nullptr, PLINE_USAGE_POLYGON, nullptr);
        ASSERT_NE(t, nullptr);
        // The prompt names the key and the menu item.
        EXPECT_EQ(win->sbLbl_HelpText->text(), LoadLangString(27011));
        EXPECT_FALSE(win->sbLbl_HelpText->text().isEmpty());
        // Begin and End together make one click of the tool. Two vertices are placed before the
        // question is asked, so the test also shows whether the answer reaches vertices that
        // already exist.
        for (const T_POINT2D& p : {T_POINT2D{10, 10}, T_POINT2D{40, 10}}) {
            const QPoint px = panel->GetView()->RealToPixel(p.X, p.Y);
            t->Begin(px, p, p);
            t->End(px, p, p);
        }
        TAttributesAnswer answer(c.ok);
        if (std::string(c.way) == "key") {
            QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(panel, &a);
        } else {
            emit panel->customContextMenuRequested(QPoint(5, 5));
            // The request opens the menu, and hiding it leaves the item's visibility as it was set
            // for the current tool, which is what is checked next.
            win->cadRightClickMenu->hide();
            ASSERT_TRUE(win->ActionPLineAttributes->isVisible());
            EXPECT_EQ(win->ActionPLineAttributes->text(), LoadLangString(27012));
            win->ActionPLineAttributes->trigger();
        }
        ASSERT_EQ(answer.Asked, 1);
        // Shown: what the new polygon would take, its own colour and 100 micrometres.
        EXPECT_EQ(answer.ShownColour.kind, gcCOLOR_ASENTITY);
        EXPECT_NEAR(answer.ShownThickness, 0.0001, 1e-12);
        const T_POINT2D last{40, 40};
        const QPoint px = panel->GetView()->RealToPixel(last.X, last.Y);
        t->Begin(px, last, last);
        t->End(px, last, last);
        // Counted just before Return, which finishes the shape, so that the entity fetched as the
        // last polyline is known to be the new one.
        const int before = M()->GetEntityCountByType(ECadObjType::PLine);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(panel, &enter);
        ASSERT_EQ(M()->GetEntityCountByType(ECadObjType::PLine), before + 1);
        auto* made = static_cast<CEntityPLine*>(M()->LastEntityObjByType(EWalkClass::PLine));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetVertexCount(), 3);
        // Every vertex is looked at, both those placed before the answer and the one after it. The
        // question works in metres and the vertex in micrometres: 0.0005 becomes 500, and after a
        // cancel the 0.0001 offered stays 100.
        SVertex v;
        for (bool ok = made->FirstVertex(v); ok; ok = made->NextVertex(v)) {
            EXPECT_EQ(v.Color.Packed(),
                      (c.ok ? tagCOLORSTRUCT::Rgb(200, 10, 20) : tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY)).Packed());
            EXPECT_FLOAT_EQ(v.Thick, c.ok ? 500.0f : 100.0f);
        }
    }
    // Another tool: no attributes in the menu.
    win->SetCircleTracker(nullptr, 1, nullptr);
    emit panel->customContextMenuRequested(QPoint(5, 5));
    win->cadRightClickMenu->hide();
    EXPECT_FALSE(win->ActionPLineAttributes->isVisible());
}

// A corner grip of a selected picture pressed and dragged through the window, as a user does,
// after a wheel zoom to reach it: the view still shows the selection tool's preview, the box the
// release will give, and the pointer's coordinates follow on the status line. (The wheel's zoom,
// a tool without a ghost, took the selection tool's preview off the view when it ended.)
TEST_F(GCadFormFixture, DraggingAPicturesCornerGripAfterAWheelZoomShowsThePreview)
{
    QImage pic(200, 100, QImage::Format_RGB32);
    pic.fill(Qt::gray);
    // Sets the resolution explicitly, so the picture's size does not hang on the default taken
    // from the screen.
    pic.setDotsPerMeterX(1000);
    pic.setDotsPerMeterY(1000);
    TSmartRef<KImgMgr::ILImage> img;
    imgCreateNew(pic, img.Put());
    gcIMAGEPARAMS2 p;
    p.hImage = img->ShareHandle();
    p.Mode = 0;
    p.OriginX = 505;
    p.OriginY = -172;
    p.InvScaleX = p.InvScaleY = 1.0 / 100;
    CEntityImage* e = CreateImageEntity(&doc, QStringLiteral("/maps/a.png"), p, 0, false);
    // The test gives back its own share once the entity has been made, and does so before the
    // assertion, which would leave the function on a failure.
    rasterRelease(p.hImage);
    ASSERT_NE(e, nullptr);
    // Starts with nothing selected, so the selection found later can only come from the click.
    M()->UnselectAllEntity();

    auto win = Open();
    TGCADPanel* panel = win->GetMainCADPanel();
    CGCadView* view = panel->GetView();
    view->SetFrame(505, -172, 1000);
    win->ExecuteCommand(nullptr, 1000, 0); // the selection tool, as the ribbon installs it
    QApplication::processEvents();
    auto* sel = dynamic_cast<CTrackSel*>(panel->GetTracker());
    ASSERT_NE(sel, nullptr);
    QWindow* window = win->windowHandle();
    ASSERT_NE(window, nullptr);
    // Chosen by a click on it.
    const QPoint centre = view->RealToPixel(505, -172);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, panel->mapTo(win.get(), centre));
    QApplication::processEvents();
    ASSERT_TRUE(e->ISSelected());
    ASSERT_NE(sel->GetGhost(), nullptr);
    EXPECT_EQ(view->GetTrackerGhost(0), sel->GetGhost());
    // One notch of the wheel, and its zoom's end.
    QWheelEvent wheel(QPointF(centre), panel->mapToGlobal(QPointF(centre)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(panel, &wheel);
    // Waits out the longer of two delays. The wheel's zoom must have ended, and the coming press
    // must be too late to count with the earlier click as a double click.
    QTest::qWait(std::max(QApplication::doubleClickInterval(), TGCADPanel::kWheelSettleMs) + 100);
    EXPECT_EQ(view->GetTrackerGhost(0), sel->GetGhost()) << "the wheel's zoom leaves the tool's preview shown";
    CTrackSel::SScaleGrips grips;
    ASSERT_TRUE(CTrackSel::GetScaleGrips(e, grips));
    int corner = -1;
    // Takes the first corner that is a grip, since IsGrip decides for each of the four whether it
    // can be dragged.
    for (int i = 0; i < 4 && corner < 0; ++i)
        if (grips.IsGrip(i))
            corner = i;
    ASSERT_GE(corner, 0);
    const QPoint from = view->RealToPixel(grips.Corners[corner].X, grips.Corners[corner].Y);
    // Moves 30 pixels sideways, away from the corner that stays in place, so the picture grows and
    // does not collapse onto itself.
    const QPoint away = from + QPoint(from.x() < view->RealToPixel(grips.Kept.X, grips.Kept.Y).x() ? -30 : 30, 0);
    // Emptied first, so any text found afterwards was written by the move that follows.
    win->sbLbl_Coords->clear();
    QTest::mouseMove(window, panel->mapTo(win.get(), from));
    QApplication::processEvents();
    EXPECT_FALSE(win->sbLbl_Coords->text().isEmpty()) << "the coordinates follow the pointer to the grip";
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, panel->mapTo(win.get(), from));
    QApplication::processEvents();
    win->sbLbl_Coords->clear();
    // Two moves, halfway and then the full distance, make a drag like a user's. The pixel
    // positions were worked out after the zoom, as the earlier ones no longer hit the grip.
    QTest::mouseMove(window, panel->mapTo(win.get(), (from + away) / 2));
    QTest::mouseMove(window, panel->mapTo(win.get(), away));
    QApplication::processEvents();
    EXPECT_TRUE(sel->IsRunning()) << "the moves reached the tool";
    EXPECT_EQ(view->GetTrackerGhost(0), sel->GetGhost()) << "the preview is on the view while the button is held";
    // Five vertices draw a closed box: four corners and the return to the first.
    EXPECT_EQ(static_cast<CGhostPLine*>(sel->GetGhost())->GetVertexCount(), 5) << "the box the release gives";
    EXPECT_FALSE(win->sbLbl_Coords->text().isEmpty()) << "the coordinates follow the pointer";
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, panel->mapTo(win.get(), away));
    QApplication::processEvents();
}
