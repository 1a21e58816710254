/*
 * Builds and runs a drawing window: the control bar above the CAD panel, the status line below it,
 * the context menu and the floating snap, air-view and tool-info windows. The panel reports
 * through callbacks set in the constructor, and these fill the status line and keep the tool
 * windows in step. Choices in the layer, font and colour boxes become document commands on the
 * selected entities, or change the engine's current object when nothing is selected. Document
 * change messages come back through HandleDocumentNotify, which refills the boxes. The
 * constructor's order matters: controls, then local actions, then command registrations, then the
 * first fill of the boxes.
 */
#include "cad/GCadForm.h"

#include "document/DocumentAsk.h"

#include "survey/pointdialogs/PointDialogCommands.h"
#include "CmdExecutors/CmdExecutor_CadWnd.h"

#include "app/core/LangSupport.h"
#include "cad/ConstraintLine.h"
#include "cad/DynamicConstraintManager.h"
#include "cad/FormAirView.h"
#include "cad/FormSnap.h"
#include "cad/FormTrackInfo.h"
#include "cad/GCADPanel.h"
#include "dialogs/FormEditFont.h"
#include "dialogs/FrameSelColor.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "document/LayerState.h"
#include "mainwindow/MainWndLink.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/TrackArc.h"
#include "platform/cadengine/TrackPLine.h"
#include "platform/cadengine/TrackSel.h"
#include "platform/cadengine/TrackerBase.h"
#include "platform/core/DebugLog.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/BrvComboBox.h"
#include "platform/ui/ImageListLayer.h"
#include "platform/ui/MessageBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// Local becomes the object name of the window's own action, Main is the name looked up in the main
// form, and Id is the command number both are registered under. RegisterCommands pairs this table
// with m_LocalActions by index.
struct SLocalAction {
    const char* Local;
    const char* Main;
    int Id;
};
// The local actions, the main-window actions they copy and their command ids, in registration
// order.
const SLocalAction kLocalActions[] = {
    {"ActionEditProperty", "ActionEditProperty", 2009},
    {"ActionEditUndo", "ActionUndo", 2000},
    {"ActionEditRedo", "ActionRedo", 2001},
    {"ActionEditDeleteSel", "ActionDeleteSel", 2011},
    {"ActionEditFont", "CadActionEditFont", 2031},
    {"ActionEditLayers", "CadActionEditLayers", 2032},
    {"ActionEditVertexList", "ActionVertexList", 2013},
    {"ActionChgPlineVtxOrder", "ActionChgPLineVerOrder", 2014},
    {"ActionZOrderFirst", "CadActionZOrderFirst", 3302},
    {"ActionZOrderLast", "CadActionZOrderLast", 3303},
    {"ActionZOrderUp", "CadActionZOrderUp", 3300},
    {"ActionZOrderDown", "CadActionZOrderDown", 3301},
    {"ActionSelectAll", "ActionSelectAll", 2005},
    {"ActionUnselectAll", "ActionUnselectAll", 2006},
    {"ActionInvertSelection", "ActionInvertSelection", 2007},
    {"ActionSelEntityVtxPoints", "ActionSelEntityVtxPoints", 2040},
    {"ActionViewFitAll", "CadActionFitAll", 3004},
    {"ActionViewUndoFrame", "CadActionUndoFrame", 3003},
    {"ActionViewEditParams", "ActionViewParams", 303},
};

// Re-entry flags of the bar's handlers, shared by all CAD windows.
bool g_InLayerChange = false;
// Each of these flags guards one handler, so work in the font box does not block the layer box or
// the colour frame.
bool g_InFontChange = false;
bool g_InColorChange = false;
bool g_InLayerClick = false;
bool g_InFontClick = false;

// Raises a flag for the life of a scope, so that early returns and exceptions lower it too. The
// destructor sets it to false instead of restoring the earlier value, so callers must test the
// flag before building a TFlag: a nested one would lower it too soon.
struct TFlag {
    explicit TFlag(bool& f) : m_F(f) { f = true; }
    ~TFlag() { m_F = false; }
    bool& m_F;
};

// An id with no text in the language resources gives the fallback, so a caption does not become
// blank. Some callers pass the control's present text as the fallback, which then leaves it
// unchanged.
QString Lang(int id, const QString& fallback)
{
    const QString t = LoadLangString(id);
    return t.isEmpty() ? fallback : t;
}

// Null when there is no main form yet or it has no action of that name. CreateLocalActions then
// leaves its own action without text and icon.
QAction* MainAction(const char* name)
{
    TCommandMainForm* main = TCommandMainForm::Instance();
    return main ? main->findChild<QAction*>(QLatin1String(name)) : nullptr;
}

// Returns the same pointer, so creating and naming fit in one expression. The names are not
// decoration: CreateLocalActions finds actions by them and ControlNames reports them.
template <class T> T* Named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Resolves an engine colour through the palette of its manager, with black when there is no
// manager. QColor::fromRgb ignores the alpha byte, so the result is opaque.
QColor ScreenColor(CCadManager* m, const tagCOLORSTRUCT& c)
{
    if (!m)
        return Qt::black;
    return QColor::fromRgb(m->GetPalette().ToRgb(c, 0xFF000000));
}
} // namespace

// Runs a handler body and turns a std::exception into a message box; other exception types pass
// through. A return inside the body leaves the lambda alone, so code after the Guard call still
// runs. The name is just text for the message and need not match the method: PlaceToolWindows
// passes "FormResize".
template <class F> void TGCadForm::Guard(const char* operation, F&& f)
{
    try {
        f();
    } catch (const std::exception&) {
        // The box is opened from the event loop by a zero timer, after the failing handler has
        // unwound, so no modal loop runs inside a paint or resize event. The text is captured by
        // value because this frame is gone by then.
        const QString text = QStringLiteral("Exception in TGCadForm::%1()").arg(QLatin1String(operation));
        QTimer::singleShot(0, [text] { brvMsgBox(nullptr, text, QString(), MB_TOPMOST); });
    }
}

// Builds the entries of the mode box: Message is a language string id, Object the item data that
// cbTrackerModeChange takes apart. The low 16 bits are the mode and the higher bits are flags, so
// 0x20002 gives mode 2. A circle gets five entries and an arc six.
std::vector<TGCadForm::STrackerModeItem> TGCadForm::TrackerModeItems(bool arc, bool circleMode)
{
    if (!arc)
        return {{200, 1}, {201, 0x20002}};
    // The low word is the arc tool's mode (ETrackArcMode). A circle has no start and end: its
    // fourth construction is the diameter, and start-end-radius is only for arcs.
    std::vector<STrackerModeItem> items{{202, kModeRestart | TRKARC_CENTRE_RADIUS},
                                        {203, kModeRestart | TRKARC_THREE_POINTS},
                                        {201, kModeRestart | TRKARC_DISTANCE_ANGLE},
                                        {circleMode ? 204 : 208, kModeRestart | TRKARC_CENTRE_START_END}};
    if (!circleMode)
        items.push_back({206, kModeRestart | TRKARC_START_END_RADIUS});
    // The tangent construction comes last for both kinds, after the entry that arcs alone have.
    items.push_back({209, kModeRestart | TRKARC_TANGENT});
    return items;
}

// BuildControls must run first, because the panel callbacks and CreateLocalActions use the labels,
// menus and actions it makes. RegisterCommands needs the finished m_LocalActions, and FormCreate
// fills the boxes at the end.
TGCadForm::TGCadForm(QWidget* owner, const SCadWindowParams* inParams) : TCadWindowBase(owner, inParams)
{
    setObjectName(QStringLiteral("GCadForm"));
    // The fonts command of this window needs the dialog (the program installs it at start-up too).
    InstallFontsDialogHooks();
    // Checked before anything is built, since the code below uses the panel without further tests.
    // Throwing here means that this class's destructor does not run.
    if (!GetMainCADPanel())
        throw std::logic_error("CadWindow: cadPanel != NULL");
    BuildControls();
    TGCADPanel* panel = GetMainCADPanel();
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel, &QWidget::customContextMenuRequested, this, [this, panel](const QPoint& at) {
        // "Termina" is there only while a running tool accepts being ended.
        const bool canEnd = CanEndActiveTracker();
        ActionEndTool->setEnabled(canEnd);
        ActionEndTool->setVisible(canEnd);
        const bool attributes = PLineAttributesTracker() != nullptr;
        ActionPLineAttributes->setEnabled(attributes);
        ActionPLineAttributes->setVisible(attributes);
        cadRightClickMenu->popup(panel->mapToGlobal(at));
    });
    panel->OnNotify = [this](TGCADPanel* p, int kind) { HandleMainCADPanelGenericNotify(p, kind); };
    panel->OnCoordinates = [this](TGCADPanel*, double x, double y, double z) { OnCoordinates(x, y, z); };
    // The mere existence of the info window is the switch: while TrackerView has it open, the
    // panel is told that tool information is wanted.
    panel->OnQueryTrackInfo = [this](TGCADPanel*) { return m_TrackInfoView != nullptr; };
    panel->OnTrackerStep = [this](TGCADPanel*, CTrackerBase* t, double) {
        if (t && m_TrackInfoView && t->HasInfo())
            ShowTrackerInfo(t->GetInfoText());
    };
    panel->OnSnapHint = [this](TGCADPanel*, const QString& text) { OnSnapHint(text); };
    panel->OnHelpText = [this](TGCADPanel*, const QString& text) { OnHelpText(text); };
    panel->OnGraphicCursor = [](TGCADPanel*, const sGCADCURSORINFO&) {};
    panel->m_CursorConstraintOn = true;
    // The window owns the constraint manager, and the panel receives a bare pointer to it. The
    // destructor therefore has to take that pointer back.
    m_Constraints = std::make_unique<TDynamicConstraintManager>(m_Document);
    m_Constraints->SetView(panel->GetView());
    panel->SetDynamicConstraints(m_Constraints.get());
    // A repeating timer, started from eventFilter by mouse moves. It goes on ticking once started,
    // so OnGetEntityTimer decides for each tick whether there is anything to do.
    m_HoverTimer = new QTimer(this);
    m_HoverTimer->setInterval(TDynamicConstraintManager::kHoverMs);
    connect(m_HoverTimer, &QTimer::timeout, this,
            [this] { OnGetEntityTimer(uint64_t(QDateTime::currentMSecsSinceEpoch())); });
    // Sends the panel's events through eventFilter first, which feeds the hover timer and catches
    // the space bar before the running tool sees it.
    panel->installEventFilter(this);
    CreateLocalActions();
    CBLayer->OnItemClick = [this](int i, int x, bool& ordinary) { CBLayerItemClick(i, x, ordinary); };
    CBFont->OnItemClick = [this](int i, int x, bool& ordinary) { CBFontItemClick(i, x, ordinary); };
    // Gives the shared base class its status labels by position: snap hint, coordinates, scale,
    // help text. The order has to stay as it is for code that uses the array by index.
    m_StatusLabels[0] = sbLbl_SnapHint;
    m_StatusLabels[1] = sbLbl_Coords;
    m_StatusLabels[2] = sbLbl_Scale;
    m_StatusLabels[3] = sbLbl_HelpText;
    m_SmallProgressPanel = sbPnl_SmallProgress;
    // Hidden explicitly because SmallProgress takes a hidden label as the sign that a new progress
    // run begins.
    sbLbl_SmallProgress->hide();
    sbLbl_SmallProgress->setFixedWidth(0);
    ShowLocalGUIControls();
    RegisterCommands();
    // The window's only executor, after its registrations.
    AddExecutor(new CCmdExecutor_CadWnd(this), true);
    FormCreate();
}

TGCadForm::~TGCadForm()
{
    // m_Constraints is destroyed with the members, before the base class removes the child
    // widgets. Without this call the panel would hold a dangling pointer in between.
    if (TGCADPanel* p = GetMainCADPanel())
        p->SetDynamicConstraints(nullptr);
    // The registrations hold pointers to this window's actions and buttons, so they go while those
    // objects still exist.
    UnregisterAllCmdComps(this);
    // Both calls do nothing harmful when the window is already closed. AirView(false) also frees
    // the second engine view, which the form's own destruction would not do here.
    if (GetMainCADPanel()) {
        AirView(false);
        SnapView(false);
    }
    delete m_TrackInfoView;
    m_TrackInfoView = nullptr;
    // A window that goes while its progress shows must not leave the main form disabled.
    if (m_ProgressDisabledMain)
        if (TCommandMainForm* main = TCommandMainForm::Instance())
            main->setEnabled(true);
}

// Replaces the base class's plain layout with three rows: control bar, drawing area with the right
// panel, status line. The menus are created here empty and filled later by CreateLocalActions.
void TGCadForm::BuildControls()
{
    auto* oldLayout = layout();
    TGCADPanel* panel = GetMainCADPanel();
    // The panel is taken out before the old layout is deleted, and stays alive as a child widget.
    // The old layout must go because a QWidget accepts a single layout, and a new one is installed
    // on the window further down.
    oldLayout->removeWidget(panel);
    delete oldLayout;

    CADTopControlsPanel = Named(new QWidget(this), "CADTopControlsPanel");
    auto* grid = Named(new QWidget(CADTopControlsPanel), "GridPanel3");
    auto* bar = new QHBoxLayout(grid);
    bar->setContentsMargins(2, 2, 2, 2);
    // Buttons are appended to the bar as they are created, so the order of the calls is the order
    // from left to right.
    auto tool = [&](const char* name, const QString& text) {
        auto* b = Named(new QToolButton(grid), name);
        b->setText(text);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    btnInvBkgnd = tool("btnInvBkgnd", QStringLiteral("◐"));
    btnToolEdit = tool("btnToolEdit", QStringLiteral("⌨"));
    btnToolEdit->setToolTip(QStringLiteral("Input coordinate da tastiera"));
    cbTrackerMode = Named(new TBrvComboBox(grid), "cbTrackerMode");
    // The boxes ask for their designed widths and give way in a narrow window area, so that the
    // window always fits in it.
    cbTrackerMode->setMinimumWidth(60);
    cbTrackerMode->setMaximumWidth(150);
    // Disabled and empty until SetTrackerModeBox fills it for a polyline or arc tool.
    cbTrackerMode->setEnabled(false);
    cbTrackerMode->OnDrawItem = [this](QPainter& p, int i, const QRect& r, bool s) { DrawModeItem(p, i, r, s); };
    bar->addWidget(cbTrackerMode, 1);
    QFont boxFont(QStringLiteral("Tahoma"));
    boxFont.setBold(true);
    CBFont = Named(new TBrvComboBox(grid), "CBFont");
    CBLayer = Named(new TBrvComboBox(grid), "CBLayer");
    for (TBrvComboBox* box : {CBFont, CBLayer}) {
        // One pixel more than the 16-pixel icons that DrawLayerItem and DrawFontItem place in a
        // row.
        box->SetItemHeight(17);
        box->setMaxVisibleItems(25);
        box->setFont(boxFont);
        box->setMinimumWidth(80);
        box->setMaximumWidth(200);
    }
    CBLayer->OnDrawItem = [this](QPainter& p, int i, const QRect& r, bool s) { DrawLayerItem(p, i, r, s); };
    CBFont->OnDrawItem = [this](QPainter& p, int i, const QRect& r, bool s) { DrawFontItem(p, i, r, s); };
    bar->addWidget(CBFont, 1);
    bar->addWidget(CBLayer, 1);
    btnOpenLayers = tool("btnOpenLayers", QStringLiteral("☰"));
    btnSelObjLayerOff = tool("btnSelObjLayerOff", QStringLiteral("⊘"));
    btnSelObjLayerOff->setToolTip(QStringLiteral("Spegne il layer che contiene le entità CAD selezionate"));
    MainDefColor = Named(new TFrameSelColor(grid), "MainDefColor");
    MainDefColor->setMinimumWidth(90);
    MainDefColor->setMaximumWidth(150);
    bar->addWidget(MainDefColor, 1);
    bar->addStretch();
    // In a narrow window area the bar gives way (its last controls are cut) rather than widen
    // the window past the area.
    grid->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* topLayout = new QHBoxLayout(CADTopControlsPanel);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(grid);

    auto* middle = new QWidget(this);
    pnlClientInClient = Named(new QWidget(middle), "pnlClientInClient");
    auto* clientLayout = new QVBoxLayout(pnlClientInClient);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    panel->setParent(pnlClientInClient);
    clientLayout->addWidget(panel);
    // Changing a widget's parent hides it, so the panel has to be shown again.
    panel->show();
    CADRightPanel = Named(new QWidget(middle), "CADRightPanel");
    // Takes no room until SnapView puts the snap form in it and shows it.
    CADRightPanel->hide();
    auto* middleLayout = new QHBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->setSpacing(0);
    // The stretch of 1 gives spare width to the drawing, while the right panel keeps the fixed
    // width that SnapView sets.
    middleLayout->addWidget(pnlClientInClient, 1);
    middleLayout->addWidget(CADRightPanel);

    ToolBarPanel = Named(new QWidget(this), "ToolBarPanel");
    auto* status = new QHBoxLayout(ToolBarPanel);
    status->setContentsMargins(4, 1, 4, 1);
    // The stretch factors used below are 1, 2, 1 and 3, so the help text gets three sevenths of
    // the width left beside the progress panel and the coordinates two sevenths.
    auto label = [&](const char* name, int stretch) {
        auto* l = Named(new QLabel(ToolBarPanel), name);
        l->setFrameShape(QFrame::StyledPanel);
        // A long help text or hint is cut, never widens the window.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        status->addWidget(l, stretch);
        return l;
    };
    sbLbl_SnapHint = label("sbLbl_SnapHint", 1);
    sbLbl_Coords = label("sbLbl_Coords", 2);
    sbLbl_Scale = label("sbLbl_Scale", 1);
    sbLbl_HelpText = label("sbLbl_HelpText", 3);
    sbPnl_SmallProgress = Named(new QFrame(ToolBarPanel), "sbPnl_SmallProgress");
    static_cast<QFrame*>(sbPnl_SmallProgress)->setFrameShape(QFrame::StyledPanel);
    // 100 pixels for the bar plus one on either side. SmallProgress subtracts those two, so one
    // percent is one pixel wide.
    sbPnl_SmallProgress->setFixedWidth(102);
    // Not in a layout: it is placed by hand, and its changing width is itself the progress bar.
    sbLbl_SmallProgress = Named(new QLabel(sbPnl_SmallProgress), "sbLbl_SmallProgress");
    sbLbl_SmallProgress->setAutoFillBackground(true);
    // A widget with auto-fill paints its background in the Window role, so the highlight colours
    // are copied into the roles that the label really uses.
    QPalette pp = sbLbl_SmallProgress->palette();
    pp.setColor(QPalette::Window, pp.color(QPalette::Highlight));
    pp.setColor(QPalette::WindowText, pp.color(QPalette::HighlightedText));
    sbLbl_SmallProgress->setPalette(pp);
    sbLbl_SmallProgress->move(1, 1);
    sbLbl_SmallProgress->setFixedHeight(16);
    status->addWidget(sbPnl_SmallProgress);

    // Parts of the window that stay hidden.
    for (const char* name : {"fsv_pnlToolsLeft", "fsv_pnlToolsRight", "WndBottomPanel", "pnlSnapInfo", "pnl_ScaleBar"})
        m_HiddenParts << Named(new QWidget(this), name);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(CADTopControlsPanel);
    main->addWidget(middle, 1);
    main->addWidget(ToolBarPanel);

    cadRightClickMenu = Named(new QMenu(this), "cadRightClickMenu");
    smOrdine = Named(new QMenu(QStringLiteral("Ordine"), cadRightClickMenu), "smOrdine");
    ActionEndTool = Named(new QAction(QStringLiteral("Termina"), this), "ActionEndTool");
    // The result is ignored here: the menu entry is offered while a tool runs, and there is no key
    // event to mark as handled.
    connect(ActionEndTool, &QAction::triggered, this, [this] { EndActiveTrackerInput(); });
    ActionPLineAttributes = Named(new QAction(QStringLiteral("Attributi polilinea..."), this), "ActionPLineAttributes");
    // The tool is looked up again on execution instead of being remembered from the opening of the
    // menu, so a tool changed or ended meanwhile is not touched.
    connect(ActionPLineAttributes, &QAction::triggered, this, [this] {
        Guard("ActionPLineAttributesExecute", [&] {
            if (CTrackPLine* t = PLineAttributesTracker())
                t->AskAttributes();
        });
    });
}

// Makes a local twin of each main-window action in the table, then fills the context menu from the
// twins. Text, icon and tool tip are copied once, at creation.
void TGCadForm::CreateLocalActions()
{
    for (const SLocalAction& a : kLocalActions) {
        auto* act = Named(new QAction(this), a.Local);
        if (QAction* from = MainAction(a.Main)) {
            act->setText(from->text());
            act->setToolTip(from->toolTip());
            act->setShortcut(from->shortcut());
            act->setProperty("tag", from->property("tag"));
            act->setIcon(from->icon());
        }
        // Shown in the menu only: the main window's own actions already take the keys, and two
        // actions with one key would make Qt run neither.
        act->setShortcutContext(Qt::WidgetShortcut);
        // Appended in table order, even if the main action was not found. RegisterCommands relies
        // on equal indexes in the list and the table.
        m_LocalActions << act;
    }
    // Finds an action by its object name, so each name listed below must be a Local entry of
    // kLocalActions. A misspelt one would yield a null action.
    auto local = [this](const char* name) { return findChild<QAction*>(QLatin1String(name)); };
    for (const char* name : {"ActionEditProperty", "ActionEditDeleteSel", "ActionEditUndo", "ActionEditRedo"})
        cadRightClickMenu->addAction(local(name));
    cadRightClickMenu->addSeparator();
    for (const char* name :
         {"ActionSelectAll", "ActionUnselectAll", "ActionInvertSelection", "ActionSelEntityVtxPoints"})
        cadRightClickMenu->addAction(local(name));
    cadRightClickMenu->addSeparator();
    for (const char* name : {"ActionEditVertexList", "ActionChgPlineVtxOrder", "ActionEditLayers", "ActionEditFont"})
        cadRightClickMenu->addAction(local(name));
    for (const char* name : {"ActionZOrderFirst", "ActionZOrderLast", "ActionZOrderUp", "ActionZOrderDown"})
        smOrdine->addAction(local(name));
    cadRightClickMenu->addMenu(smOrdine);
    cadRightClickMenu->addSeparator();
    for (const char* name : {"ActionViewFitAll", "ActionViewUndoFrame", "ActionViewEditParams"})
        cadRightClickMenu->addAction(local(name));
    cadRightClickMenu->addSeparator();
    // These two are shown or hidden by the panel's context-menu handler each time the menu opens.
    cadRightClickMenu->addAction(ActionPLineAttributes);
    cadRightClickMenu->addAction(ActionEndTool);
}

// Collects the pairs of component and command id in m_Registrations, then registers the lot with
// this window as the owner. One id may have several components: 2032 is shared by ActionEditLayers
// and btnOpenLayers.
void TGCadForm::RegisterCommands()
{
    for (int i = 0; i < int(std::size(kLocalActions)); ++i)
        m_Registrations.emplace_back(m_LocalActions[i], kLocalActions[i].Id);
    m_Registrations.emplace_back(btnInvBkgnd, 250);
    m_Registrations.emplace_back(btnToolEdit, 4400);
    m_Registrations.emplace_back(btnOpenLayers, 2032);
    m_Registrations.emplace_back(btnSelObjLayerOff, 2037);
    for (const auto& [component, id] : m_Registrations)
        RegisterCmdComp(component, id, this, QString());
}

// Sets the translated captions and fills the boxes for the first time. If something throws, the
// rest of the guarded block is skipped and a message appears, but the box signals below are still
// connected.
void TGCadForm::FormCreate()
{
    Guard("FormCreate", [&] {
        if (!m_Document)
            throw std::logic_error("CadWindow: this->Document != NULL");
        setWindowTitle(Lang(27000, QStringLiteral("Rappresentazione grafica")));
        smOrdine->setTitle(Lang(27004, QStringLiteral("Ordine")));
        btnToolEdit->setToolTip(Lang(27009, btnToolEdit->toolTip()));
        ActionEndTool->setText(Lang(20405, QStringLiteral("Termina")));
        ActionPLineAttributes->setText(Lang(27012, ActionPLineAttributes->text()));
        btnSelObjLayerOff->setToolTip(Lang(20394, btnSelObjLayerOff->toolTip()));
        setWindowIcon(QApplication::windowIcon());
        RemakeComboLayer();
        RemakeComboFont();
        MainDefColor->Init(m_Document->GetCadManager(), true, false);
        MainDefColor->OnChange = [this] { MainDefColorcbCOLORChange(); };
        RemakeComboColor();
        CADRightPanel->hide();
    });
    // QComboBox::activated reports a choice by the user, not a setCurrentIndex call. The Remake
    // methods and ChooseListObject can therefore set the boxes without starting these handlers.
    connect(CBLayer, &QComboBox::activated, this, [this] { CBLayerChange(); });
    connect(CBFont, &QComboBox::activated, this, [this] { CBFontChange(); });
    connect(cbTrackerMode, &QComboBox::activated, this, [this] { cbTrackerModeChange(); });
}

void TGCadForm::ShowLocalGUIControls()
{
    Guard("ShowLocalGUIControls", [&] {
        // An explicit hide is needed: child widgets that were not hidden themselves would appear
        // together with the window.
        for (QWidget* w : m_HiddenParts)
            w->hide();
    });
}

// Lists the named child widgets at any depth, leaving out Qt's internal ones, whose names begin
// with "qt_", and the parts kept hidden.
QStringList TGCadForm::ControlNames() const
{
    QStringList names;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")) &&
            !m_HiddenParts.contains(w))
            names << w->objectName();
    }
    return names;
}

QWidget* TGCadForm::GetCadPanelsParent()
{
    return pnlClientInClient;
}

// ---- tool windows ----

void TGCadForm::PlaceToolWindows()
{
    Guard("FormResize", [&] {
        // Ten pixels below the bar. The air view keeps the same gap to the right edge: in a window
        // 1000 wide, an air view 200 wide starts at x = 790.
        const int top = CADTopControlsPanel->height() + 10;
        if (m_AirView)
            m_AirView->move(width() - m_AirView->width() - 10, top);
        if (m_SnapView) {
            m_SnapView->move(0, 0);
            m_SnapView->resize(m_SnapView->width(), CADRightPanel->height());
        }
        if (m_TrackInfoView)
            m_TrackInfoView->move(10, top);
    });
}

void TGCadForm::resizeEvent(QResizeEvent* e)
{
    TCadWindowBase::resizeEvent(e);
    PlaceToolWindows();
}

// Opening an existing snap window just gives it the focus, and closing a missing one is harmless.
// m_SnapViewShown records what was asked for, and is set even when there is no panel to open the
// window for.
void TGCadForm::SnapView(bool show)
{
    Guard("SnapView", [&] {
        m_SnapViewShown = show;
        if (!show) {
            CADRightPanel->hide();
            if (m_SnapView) {
                m_SnapView->hide();
                delete m_SnapView;
                m_SnapView = nullptr;
            }
            return;
        }
        if (m_SnapView) {
            m_SnapView->setFocus();
            return;
        }
        TGCADPanel* panel = GetMainCADPanel();
        if (!panel)
            return;
        // The form receives the addresses of the document's own snap data and selection filter,
        // not copies, so the document must outlive it.
        m_SnapView = new TFormSnap(this, CADRightPanel, &m_Document->SnapData(), &m_Document->SelFilter(),
                                   panel->GetView(), panel);
        CADRightPanel->show();
        // The panel takes its width from the form, while the form takes its height from the panel.
        // A panel just shown may not be laid out yet, hence the floor of 200: a height of 30 gives
        // 200, one of 600 stays 600.
        CADRightPanel->setFixedWidth(m_SnapView->width());
        m_SnapView->resize(m_SnapView->width(), std::max(CADRightPanel->height(), 200));
        CngSnapViewTools();
        m_SnapView->move(0, 0);
        m_SnapView->show();
    });
}

// Turns the snap window to the page for the active tool. Without a snap window or a tool it does
// nothing, so it can be called after any tool change.
void TGCadForm::CngSnapViewTools()
{
    Guard("CngSnapViewTools", [&] {
        TGCADPanel* panel = GetMainCADPanel();
        if (m_SnapView && panel && panel->GetTracker())
            m_SnapView->ShowPageForTool(panel->GetTracker()->GetTypeId());
    });
}

// Opens or closes the small overview, which has an engine view of its own on the same CAD manager
// as the main one. Showing it again moves the focus there and brings its frame up to date.
void TGCadForm::AirView(bool show)
{
    Guard("AirView", [&] {
        TGCADPanel* panel = GetMainCADPanel();
        if (show) {
            if (m_AirView) {
                m_AirView->setFocus();
            } else if (panel) {
                m_AirView = new TFormAirView(this);
                auto* view = new CGCadView(panel->GetView()->GetCadManager(), QStringLiteral("GEMRA_AIRVIEW"));
                TBrvDrawPanel* airPanel = m_AirView->AirViewPanel();
                // The callback captures the panel of the air-view form as a bare pointer, so this
                // view must be deleted before that form.
                view->SetRepaintCallback([airPanel](const QRect&) { airPanel->update(); });
                m_AirView->SetView(view);
                PlaceToolWindows();
                m_AirView->show();
                m_AirView->raise();
                m_AirView->InitView();
            }
            m_AirViewShown = true;
            if (m_AirView && panel)
                m_AirView->FollowView(panel->GetView(), panel->width(), panel->height());
            return;
        }
        m_AirViewShown = false;
        if (m_AirView) {
            // Order matters: the engine view goes first, while the panel it repaints still exists;
            // then the form forgets it; then the form itself is deleted.
            delete m_AirView->GetView();
            m_AirView->SetView(nullptr);
            delete m_AirView;
            m_AirView = nullptr;
        }
    });
}

// A toggle: it closes the info window if there is one and opens it otherwise. String 251 stands in
// until a tool supplies text, as it does in ShowTrackerInfo for an empty text.
void TGCadForm::TrackerView()
{
    Guard("TrackerView", [&] {
        if (m_TrackInfoView) {
            m_TrackInfoView->hide();
            delete m_TrackInfoView;
            m_TrackInfoView = nullptr;
            return;
        }
        if (!GetMainCADPanel())
            return;
        m_TrackInfoView = new TFormTrackInfo(this);
        PlaceToolWindows();
        m_TrackInfoView->SetInfoText(LoadLangString(251));
        m_TrackInfoView->show();
        m_TrackInfoView->raise();
    });
}

void TGCadForm::ShowTrackerInfo(const QString& text)
{
    if (m_TrackInfoView)
        m_TrackInfoView->SetInfoText(text.isEmpty() ? LoadLangString(251) : text);
}

void TGCadForm::CadSettingsChanged()
{
    // A hidden or missing snap window is skipped.
    if (m_SnapView && m_SnapView->isVisible())
        m_SnapView->Refresh();
}

void TGCadForm::SpecialNewPoint(int kind)
{
    if (!m_Document || !m_Document->GetCadManager())
        return;
    // The point dialogs get a callback instead of the form's command machinery: they hand back a
    // command by name and this window executes it.
    RunSpecialNewPoint(this, m_Document, kind,
                       [this](const QString& command) { ExecuteCommandByName(nullptr, command, 0); });
}

// ---- information line ----

void TGCadForm::ShowOnOffInfo(bool on)
{
    // String 414 stands for on and 416 for off; ShowCommandEnd reuses the pair for done and not
    // done.
    AddInfo(LoadLangString(on ? 414 : 416), 0);
}

void TGCadForm::ShowCommandEnd(bool done)
{
    ShowOnOffInfo(done);
}

void TGCadForm::AddInfo(const QString& text, int kind)
{
    // Without a main-window link the line is dropped silently.
    if (TMainWndLink* link = TMainWndLink::Instance())
        link->AddInfoLine(text, kind);
}

void TGCadForm::ClearInfo()
{
    if (TMainWndLink* link = TMainWndLink::Instance())
        link->ClearInfoLines();
}

// ---- messages and events ----

bool TGCadForm::HandleMessage(TMessage& msg)
{
    switch (msg.Msg) {
    case WM_SNAPVIEW_CLOSED:
        m_SnapViewShown = false;
        // With WParam 1 the form may still be running its own closing code, so it is deleted later
        // from the event loop. The pointer is cleared at once, so that a new SnapView(true) builds
        // a new form. Any other value lets SnapView(false) delete it directly.
        if (msg.WParam == 1) {
            // The window closed itself: it goes, and so does the panel that held it.
            if (m_SnapView)
                m_SnapView->deleteLater();
            m_SnapView = nullptr;
            CADRightPanel->hide();
        } else {
            SnapView(false);
        }
        return true;
    case WM_AIRVIEW_CLOSED:
        // Closed by its own box: its engine view must not go on drawing into a hidden panel.
        AirView(false);
        return true;
    case WM_CONSTRAINT_ORTHO:
    case WM_CONSTRAINT_TANGENT:
        // Kind 0 is the ortho constraint and 1 the tangent one.
        InstallCursorConstraint(msg.Msg == WM_CONSTRAINT_ORTHO ? 0 : 1);
        ShowOnOffInfo(true);
        return true;
    case WM_TRACKINFO_CLOSED:
        // Deferred for the same reason as the snap form. Clearing the pointer also tells the
        // panel, through OnQueryTrackInfo, that information is no longer wanted.
        if (m_TrackInfoView)
            m_TrackInfoView->deleteLater();
        m_TrackInfoView = nullptr;
        return true;
    default:
        return TCadWindowBase::HandleMessage(msg);
    }
}

void TGCadForm::closeEvent(QCloseEvent* e)
{
    // A modal pick has its own loop waiting inside this window, so closing now would destroy the
    // window under it. The message posted below is not handled by this class and reaches the base
    // class's HandleMessage.
    if (IsModalTrackerRunning()) {
        // The pick ends first (with -1); the window closes after it.
        e->ignore();
        PostMessage(this, WM_MODAL_TRACKER_END, 1, 0);
        return;
    }
    TCadWindowBase::closeEvent(e);
}

bool TGCadForm::eventFilter(QObject* watched, QEvent* e)
{
    // The window sees the panel's keys first: the space bar ends the running tool's input.
    if (watched == GetMainCADPanel()) {
        // A move arms the hover timer (while a construction switch is on); any press, move or
        // release suspends the acquisition until the pointer rests again.
        if (e->type() == QEvent::MouseMove) {
            // Lifts the suspension set by a press or release. Starting a running QTimer restarts
            // its interval, so a tick comes after the pointer has been still for the whole hover
            // time.
            m_HoverSuspended = false;
            if (m_Constraints && m_Constraints->HoverWanted())
                m_HoverTimer->start();
        } else if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
            // From here OnGetEntityTimer ignores the ticks until the next move; the timer itself
            // is not stopped.
            m_HoverSuspended = true;
        }
    }
    // EndActiveTrackerInput acts on the tool, so it stands last in the condition and runs for the
    // space bar alone. It returns true for an idle tool as well, so the panel does not see the key
    // whenever there is a tool.
    if (watched == GetMainCADPanel() && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space && EndActiveTrackerInput())
        return true;
    return TCadWindowBase::eventFilter(watched, e);
}

// The same rule for the space bar when the window itself has the focus, as after a choice in the
// mode box.
void TGCadForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space && EndActiveTrackerInput()) {
        e->accept();
        return;
    }
    TCadWindowBase::keyPressEvent(e);
}

// ---- status line ----

void TGCadForm::OnSnapHint(const QString& text)
{
    sbLbl_SnapHint->setText(text);
}

void TGCadForm::OnHelpText(const QString& text)
{
    sbLbl_HelpText->setText(text);
}

// Writes the cursor position to the status line and passes it on to the air view.
void TGCadForm::OnCoordinates(double x, double y, double z)
{
    char16_t bx[256], by[256], bz[256];
    // Keeps the text empty when z is not formatted. An undefined elevation such as -1e100, or a
    // NaN, fails the test below, and the line then shows two numbers instead of three.
    bz[0] = 0;
    _Double2StrW(x, bx, 256, 5);
    _Double2StrW(y, by, 256, 6);
    if (std::fabs(z) <= 1e45)
        _Double2StrW(z, bz, 256, 7);
    const QString sx = QString::fromUtf16(bx), sy = QString::fromUtf16(by), sz = QString::fromUtf16(bz);
    sbLbl_Coords->setText(sz.isEmpty() ? QStringLiteral("%1, %2").arg(sx, sy)
                                       : QStringLiteral("%1, %2, %3").arg(sx, sy, sz));
    if (m_AirView)
        m_AirView->ShowCursorAt(x, y);
}

// Reacts to the panel's numbered events: 0 updates the scale, 1 synchronises the air view and snap
// window, 2 is a double click, 5 places the floating windows again. Other kinds are ignored.
void TGCadForm::HandleMainCADPanelGenericNotify(TGCADPanel* panel, int kind)
{
    Guard("HandleMainCADPanelGenericNotify", [&] {
        switch (kind) {
        case 0:
            // Three decimals: a scale of 500 is shown as "1:500.000".
            if (panel && panel->GetView())
                sbLbl_Scale->setText(QString::asprintf("1:%.3lf", panel->GetView()->GetFrameParams().Scale_X));
            break;
        case 1:
            if (m_AirView && panel)
                m_AirView->FollowView(panel->GetView(), panel->width(), panel->height());
            CadSettingsChanged();
            break;
        case 2: {
            // A double click with the idle selection tool opens the properties of the selection.
            auto* sel = panel ? dynamic_cast<CTrackSel*>(panel->GetTracker()) : nullptr;
            // A selection still in progress keeps its double click; properties open for an idle
            // tool alone.
            if (sel && !sel->IsRunning()) {
                sel->ResetAfterDblClick();
                // Posted, not called, so that the properties open after the panel has finished
                // with the double click. The message carries this window and the main form's own
                // action, not the local twin.
                if (TCommandMainForm* main = TCommandMainForm::Instance())
                    PostMessage(main, WM_EDIT_PROPERTIES, WPARAM(this),
                                LPARAM(main->findChild<QAction*>(QStringLiteral("ActionEditProperty"))));
            }
            break;
        }
        case 5:
            PlaceToolWindows();
            break;
        default:
            break;
        }
    });
}

// A percentage from 0 to 100 shows the bar, a negative value ends it. The main form is disabled
// for the duration, and m_ProgressDisabledMain remembers that this window did it.
void TGCadForm::SmallProgress(int percent)
{
    Guard("SmallProgress", [&] {
        TCommandMainForm* main = TCommandMainForm::Instance();
        if (percent < 0) {
            sbLbl_SmallProgress->hide();
            sbLbl_SmallProgress->clear();
            // A main form disabled by someone else is left alone: it is enabled again only if this
            // window disabled it.
            if (main && !QApplication::activeModalWidget() && m_ProgressDisabledMain)
                main->setEnabled(true);
            m_ProgressDisabledMain = false;
            return;
        }
        const bool justShown = sbLbl_SmallProgress->isHidden();
        if (justShown)
            sbLbl_SmallProgress->show();
        // With the panel's 102 pixels, 37 percent gives (102 - 2) * 37 / 100 = 37 pixels.
        sbLbl_SmallProgress->setFixedWidth((sbPnl_SmallProgress->width() - 2) * percent / 100);
        sbLbl_SmallProgress->setText(QStringLiteral("%1%").arg(percent));
        // Done on the first step of a run, and not when the form is already disabled or a modal
        // dialog is up. In those cases the flag stays false, and the end of the run leaves the
        // form as it was.
        if (justShown && main && !QApplication::activeModalWidget() && main->isEnabled()) {
            main->setEnabled(false);
            m_ProgressDisabledMain = true;
        }
    });
}

// ---- tracker-mode box ----

void TGCadForm::SetTrackerModeBox(bool arc, bool circleMode, int currentMode)
{
    cbTrackerMode->setEnabled(true);
    cbTrackerMode->clear();
    for (const STrackerModeItem& it : TrackerModeItems(arc, circleMode))
        cbTrackerMode->addItem(LoadLangString(it.Message), it.Object);
    // Rebuilds the item data from the tool's bare mode number, with the flags TrackerModeItems
    // uses. Arc modes carry the restart flag, polyline mode 1 has no flag and other polyline modes
    // carry the constraint flag. If nothing matches, findData gives -1 and the box shows no
    // choice.
    const int wanted = arc ? currentMode + kModeRestart : (currentMode == 1 ? 1 : currentMode + kModeDropConstraint);
    cbTrackerMode->setCurrentIndex(cbTrackerMode->findData(wanted));
    CngSnapViewTools();
}

void TGCadForm::DrawModeItem(QPainter& p, int index, const QRect& r, bool selected)
{
    // A negative index stands for an empty box, with no text to draw.
    if (index < 0)
        return;
    p.fillRect(r, selected ? palette().highlight() : palette().base());
    p.setPen(selected ? palette().highlightedText().color() : palette().text().color());
    p.drawText(r.adjusted(1, 1, -1, -1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               cbTrackerMode->itemText(index));
}

// ---- layer, font and colour bar ----

CLayer* TGCadForm::LayerAt(int index) const
{
    if (index < 0 || index >= CBLayer->count())
        return nullptr;
    return static_cast<CLayer*>(CBLayer->itemData(index).value<void*>());
}

// The index is a position in the box, which is sorted by name, and not the font's index in the
// engine.
CFont* TGCadForm::FontAt(int index) const
{
    if (index < 0 || index >= CBFont->count())
        return nullptr;
    return static_cast<CFont*>(CBFont->itemData(index).value<void*>());
}

namespace {
// The layer and font boxes in the bar keep their width; their lists are as wide as the longest
// name after the icons drawn in front of it (DrawLayerItem, DrawFontItem), with the scroll bar of
// a long list.
void WidenListToNames(TBrvComboBox* box)
{
    // Must equal the text offset in DrawLayerItem and DrawFontItem; a smaller value would cut the
    // longest name.
    constexpr int kTextLeft = 80;
    QAbstractItemView* list = box->view();
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(box->itemText(i)));
    // The scroll bar counts when there are more items than fit, so from the 26th item with the
    // limit of 25 set in BuildControls.
    const int bar = box->count() > box->maxVisibleItems() ? list->verticalScrollBar()->sizeHint().width() : 0;
    // With a longest name of 120 pixels, no scroll bar and a frame of 1 this gives 80 + 120 + 8 +
    // 0 + 2 = 210.
    list->setMinimumWidth(kTextLeft + widest + 8 + bar + 2 * list->frameWidth());
}
} // namespace

// Refills the box from the engine's list, in the engine's order, and selects the current layer
// again. A missing document throws, which Guard turns into a message; a missing manager leaves the
// box as it is.
void TGCadForm::RemakeComboLayer()
{
    Guard("RemakeComboLayer", [&] {
        if (!m_Document)
            throw std::logic_error("CadWindow: this->Document != NULL");
        TGCADPanel* panel = GetMainCADPanel();
        CCadManager* m = panel && panel->GetView() ? panel->GetView()->GetCadManager() : nullptr;
        if (!m)
            return;
        CLayer* current = m->GetLayerSelected();
        // clear, addItem and setCurrentIndex each change the current index; blocked signals keep
        // listeners from seeing these intermediate states.
        CBLayer->blockSignals(true);
        CBLayer->clear();
        for (int i = 0; i < m->GetObjectCount(EObjectList::Layers); ++i)
            if (auto* l = static_cast<CLayer*>(m->GetObjectPtr(EObjectList::Layers, i)))
                CBLayer->addItem(l->GetName(), QVariant::fromValue(static_cast<void*>(l)));
        // The layer is found by its pointer, not its name. If it is not in the list the index
        // becomes -1 and the box shows nothing.
        CBLayer->setCurrentIndex(CBLayer->findData(QVariant::fromValue(static_cast<void*>(current))));
        CBLayer->blockSignals(false);
        WidenListToNames(CBLayer);
    });
}

void TGCadForm::RemakeComboFont()
{
    Guard("RemakeComboFont", [&] {
        if (!m_Document)
            throw std::logic_error("CadWindow: this->Document != NULL");
        TGCADPanel* panel = GetMainCADPanel();
        CCadManager* m = panel && panel->GetView() ? panel->GetView()->GetCadManager() : nullptr;
        if (!m)
            return;
        CFont* current = m->GetFontSelected();
        std::vector<CFont*> fonts;
        for (int i = 0; i < m->GetObjectCount(EObjectList::Fonts); ++i)
            if (auto* f = static_cast<CFont*>(m->GetObjectPtr(EObjectList::Fonts, i)))
                fonts.push_back(f);
        // Sorted by name for the user, unlike the layers. The stable sort keeps fonts with the
        // same name in the engine's order, so the list does not shuffle between refills.
        std::stable_sort(fonts.begin(), fonts.end(), [](CFont* a, CFont* b) { return a->GetName() < b->GetName(); });
        CBFont->blockSignals(true);
        CBFont->clear();
        for (CFont* f : fonts)
            CBFont->addItem(f->GetName(), QVariant::fromValue(static_cast<void*>(f)));
        CBFont->setCurrentIndex(CBFont->findData(QVariant::fromValue(static_cast<void*>(current))));
        CBFont->blockSignals(false);
        WidenListToNames(CBFont);
    });
}

void TGCadForm::RemakeComboColor()
{
    Guard("RemakeComboColor", [&] {
        if (!m_Document)
            throw std::logic_error("CadWindow: this->Document != NULL");
        CCadManager* m = m_Document->GetCadManager();
        if (!m)
            return;
        // The frame is initialised again before the colour is set, so that it works with the
        // manager the document has now.
        MainDefColor->Init(m, true, false);
        MainDefColor->SetColor(m->GetDefaultColor());
    });
}

void TGCadForm::HandleDocumentNotify(const TMessage& message)
{
    if (message.Msg != WM_DOCUMENT_CHANGED)
        return;
    // The bits are tested independently, so one message can refresh several boxes.
    const auto bits = message.LParam;
    if (bits & DOCCHANGED_LAYERS)
        RemakeComboLayer();
    if (bits & DOCCHANGED_FONTS)
        RemakeComboFont();
    if (bits & DOCCHANGED_COLORS)
        RemakeComboColor();
}

// Draws a row as visibility, freeze and print icons, a colour swatch and the name. The columns
// start at 2, 22, 42 and 62, with the text at 80. CBLayerItemClick turns the same columns into
// actions, so the two must be changed together.
void TGCadForm::DrawLayerItem(QPainter& p, int index, const QRect& r, bool selected)
{
    Guard("CBLayerDrawItem", [&] {
        if (!m_Document || index < 0)
            return;
        p.fillRect(r, selected ? palette().highlight() : palette().base());
        const QColor text = selected ? palette().highlightedText().color() : palette().text().color();
        if (CLayer* l = LayerAt(index)) {
            // Centres the 16-pixel icon: no offset in a row of 17, 4 pixels in one of 25.
            const int y = r.top() + (r.height() - 16) / 2;
            p.drawPixmap(r.left() + 2, y, ImageListLayer::Get(l->IsVisible() ? 1 : 0));
            p.drawPixmap(r.left() + 22, y, ImageListLayer::Get(l->IsFrozen() ? 2 : 3));
            p.drawPixmap(r.left() + 42, y, ImageListLayer::Get(l->IsPrintable() ? 5 : 4));
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(ScreenColor(m_Document->GetCadManager(), l->GetColor()));
            p.drawRect(QRect(QPoint(r.left() + 62, r.top() + 2), QPoint(r.left() + 76, r.bottom() - 2)));
            p.setBrush(Qt::NoBrush);
        }
        p.setPen(text);
        p.drawText(QRect(r.left() + 80, r.top(), r.width() - 80, r.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, CBLayer->itemText(index));
    });
}

// The same columns as in a layer row, without the swatch. From left to right they are italic,
// underline and bold, which is not the order of the GetParams arguments.
void TGCadForm::DrawFontItem(QPainter& p, int index, const QRect& r, bool selected)
{
    Guard("CBFontDrawItem", [&] {
        if (!m_Document || index < 0)
            return;
        p.fillRect(r, selected ? palette().highlight() : palette().base());
        const QColor text = selected ? palette().highlightedText().color() : palette().text().color();
        if (CFont* f = FontAt(index)) {
            QString face;
            bool italic, bold, underline;
            f->GetParams(face, italic, bold, underline);
            // The icons sit on the window colour even in the selected item.
            p.fillRect(QRect(r.left(), r.top(), 60, r.height()), palette().base());
            const int y = r.top() + (r.height() - 16) / 2;
            p.drawPixmap(r.left() + 2, y, ImageListLayer::Get(italic ? 7 : 6));
            p.drawPixmap(r.left() + 22, y, ImageListLayer::Get(underline ? 9 : 8));
            p.drawPixmap(r.left() + 42, y, ImageListLayer::Get(bold ? 11 : 10));
        }
        p.setPen(text);
        p.drawText(QRect(r.left() + 80, r.top(), r.width() - 80, r.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, CBFont->itemText(index));
    });
}

// Brings the drawing up to date after a click on an icon that changes its look. The layer box's
// print icon does not need it, since it changes nothing on the screen.
void TGCadForm::RepaintMainView()
{
    if (CCadManager* m = m_Document->GetCadManager()) {
        m->InvalidateAllView();
        m->DoRepaint();
        m->DoRemakeDispList();
    }
    TestCadRepaint();
}

// Turns a click on a row into a switch of the layer or an ordinary choice, depending on x. For
// example, x = 25 toggles the freeze state, while x = 100 falls on the name and sets ordinary.
void TGCadForm::CBLayerItemClick(int index, int x, bool& ordinary)
{
    if (g_InLayerClick)
        return;
    TFlag busy(g_InLayerClick);
    ordinary = false;
    CCadManager* m = m_Document->GetCadManager();
    if (!GetMainCADPanel() || !m)
        return;
    // Paired with UnlockUpdate at the end. There is no return between the two, and one must not be
    // added without unlocking first.
    m->LockUpdate();
    CLayer* l = LayerAt(index);
    if (index >= 0 && l) {
        // With the list open, the position passed in is replaced by the cursor's position in the
        // list.
        if (CBLayer->IsDroppedDown())
            x = CBLayer->CursorClientX();
        // The command takes a complete layer state, so the present values are copied first and a
        // single one is flipped. A field left out here would be overwritten by the command.
        SLayerState st;
        st.Name = l->GetName();
        st.Color = l->GetColor();
        st.PenThick = l->GetPenThick();
        st.Visible = l->IsVisible();
        st.Frozen = l->IsFrozen();
        st.Printable = l->IsPrintable();
        if (x >= 1 && x <= 19) {
            st.Visible = !st.Visible;
            m_Document->AddSetLayerCommand(nullptr, l, st);
            RepaintMainView();
        } else if (x >= 20 && x <= 39) {
            st.Frozen = !st.Frozen;
            m_Document->AddSetLayerCommand(nullptr, l, st);
            RepaintMainView();
        } else if (x >= 40 && x <= 59) {
            st.Printable = !st.Printable;
            m_Document->AddSetLayerCommand(nullptr, l, st);
        } else if (x >= 60 && x <= 79) {
            // the swatch: nothing
        } else {
            ordinary = true;
        }
        if (!ordinary)
            CBLayer->RedrawItem(index);
    }
    m->UnlockUpdate();
}

// Works like the layer version, but the columns switch italic, underline and bold. There is no
// swatch, so a click from x = 60 on counts as an ordinary choice.
void TGCadForm::CBFontItemClick(int index, int x, bool& ordinary)
{
    if (g_InFontClick)
        return;
    TFlag busy(g_InFontClick);
    ordinary = false;
    CCadManager* m = m_Document->GetCadManager();
    CFont* f = FontAt(index);
    if (!GetMainCADPanel() || !m || !f)
        return;
    if (CBFont->IsDroppedDown())
        x = CBFont->CursorClientX();
    QString face;
    bool italic, bold, underline;
    f->GetParams(face, italic, bold, underline);
    if (x >= 1 && x <= 19)
        italic = !italic;
    else if (x >= 20 && x <= 39)
        underline = !underline;
    else if (x >= 40 && x <= 59)
        bold = !bold;
    else
        ordinary = true;
    if (ordinary)
        return;
    // Name, scale and face are passed back unchanged, because the call sets the full group of font
    // parameters. Note the order: italic, bold, underline.
    m_Document->SetFontParams(f, f->GetName(), f->GetScalaRef(), italic, bold, underline, face);
    RepaintMainView();
    CBFont->RedrawItem(index);
}

// Puts one change per selected entity into a group, so that the whole selection is a single step
// for the document. Callers check first that there is a manager and a selection; an empty
// selection would add an empty group.
void TGCadForm::ChangeSelection(const std::function<TCommandPerformer*(CCadManager*, CCadEntity*)>& make)
{
    CCadManager* m = m_Document->GetCadManager();
    auto* group = new TCommandPerformerGroup(0x33, LoadLangString(3064));
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
        e->AutoCreateEUID(); // undo steps hold entities by EUID
        group->Add(make(m, e));
    }
    m_Document->AddCommand(group);
}

// The shared body of the layer and font boxes. Without a selection the chosen object becomes the
// engine's current one; with a selection that stays as it was and the selected entities receive
// the object through undoable commands.
void TGCadForm::ChooseListObject(TBrvComboBox* box, bool& busyFlag, EObjectList list, int32_t property)
{
    if (busyFlag)
        return;
    TFlag busy(busyFlag);
    CCadManager* m = m_Document->GetCadManager();
    const bool layers = list == EObjectList::Layers;
    CBaseEntity* obj = layers ? static_cast<CBaseEntity*>(LayerAt(box->currentIndex()))
                              : static_cast<CBaseEntity*>(FontAt(box->currentIndex()));
    if (!m || !obj)
        return;
    if (m->GetSelEntityCount() == 0) {
        m->SetSelected(list, obj);
        return;
    }
    // The commands refer to the layer or font by EUID, as they do to the entities, so one is
    // created now if the object has none.
    const uint32_t euid = obj->AutoCreateEUID();
    ChangeSelection(
        [euid, property](CCadManager* mm, CCadEntity* e) { return MakeUndoPropertyEUID(mm, property, e, euid); });
    // The box shows the current object again, not the chosen one.
    void* current = layers ? static_cast<void*>(m->GetLayerSelected()) : static_cast<void*>(m->GetFontSelected());
    box->setCurrentIndex(box->findData(QVariant::fromValue(current)));
}

void TGCadForm::CBLayerChange()
{
    ChooseListObject(CBLayer, g_InLayerChange, EObjectList::Layers, gcPROP_LAYER);
}

void TGCadForm::CBFontChange()
{
    ChooseListObject(CBFont, g_InFontChange, EObjectList::Fonts, gcPROP_TEXT_FONT);
}

// The same rule as for layers and fonts: a default colour without a selection, a change of the
// selected entities with one. The flag stops the handler from entering itself when it sets the
// frame's colour.
void TGCadForm::MainDefColorcbCOLORChange()
{
    if (!m_Document || g_InColorChange)
        return;
    TFlag busy(g_InColorChange);
    CCadManager* m = m_Document->GetCadManager();
    if (!m)
        return;
    // Starts from the default colour so that c holds a defined value before the frame writes to
    // it.
    tagCOLORSTRUCT c = m->GetDefaultColor();
    MainDefColor->GetColor(c);
    if (m->GetSelEntityCount() == 0) {
        m->SetDefaultColor(c);
        return;
    }
    m->LockUpdate();
    ChangeSelection([c](CCadManager* mm, CCadEntity* e) { return MakeUndoPropertyColor(mm, gcPROP_COLOR, e, c); });
    m->UnlockUpdate();
    // The frame goes back to the default colour, because the choice was meant for the selection.
    MainDefColor->SetColor(m->GetDefaultColor());
}

// ---- polygon report ----

void TGCadForm::ShowPolygonAreaAndPerimeter(const CGhostPLine* ghost, bool cancelled)
{
    if (cancelled || !ghost || ghost->GetVertexCount() < 3)
        return;
    std::vector<T_POINT3D> pts;
    for (int i = 0; i < ghost->GetVertexCount(); ++i) {
        T_POINT3D p;
        // A vertex that cannot be read is left out, so the calculations use pts.size() and not the
        // ghost's vertex count.
        if (ghost->GetVertex(i, p.X, p.Y, p.Z))
            pts.push_back(p);
    }
    // What cannot be computed stays undefined and shows as such: the spatial perimeter of a
    // polygon drawn without elevations is no 0.
    double area = -1e100, plane = -1e100, spatial = -1e100, value = 0;
    // The three calculations share one output variable, and it is copied only after success. A
    // failed one therefore cannot show the result of the one before.
    if (lcPolygonArea2dEx(pts.data(), int(pts.size()), value))
        area = value;
    if (lcPolygonPerimeter2dEx(pts.data(), int(pts.size()), value))
        plane = value;
    if (lcPolygonPerimeter3d(pts.data(), int(pts.size()), value))
        spatial = value;
    QString a = FormatRealDecimalsEx(5, true, area);
    // An undefined area may give an empty text, and a lone unit would look like a value.
    if (!a.isEmpty())
        a += QStringLiteral("²");
    AddInfo(FormatLangString(27010, a, FormatRealDecimalsEx(5, true, plane), FormatRealDecimalsEx(5, true, spatial)),
            0);
}

// ---- trackers ----

CTrackPLine* TGCadForm::SetPLineTracker(CGhostPLine* ghost, int usage, CCadEntity* reEditEntity)
{
    CTrackPLine* t = TCadWindowBase::SetPLineTracker(ghost, usage, reEditEntity);
    if (t) {
        // The prompt names the attributes' key and menu item.
        t->OnHelpText = [this](CTrackerBase*, const QString& text) { OnHelpText(text); };
        t->SetPrompt(t->OffersAttributes() ? LoadLangString(27011) : QString());
        // Shows the prompt at once, without waiting for the tool's next help message.
        OnHelpText(t->GetHelpText());
        SetTrackerModeBox(false, false, t->GetMode());
        CngSnapViewTools();
    }
    return t;
}

CTrackArc* TGCadForm::SetCircleTracker(CGhostArc* ghost, int circleMode, CCadEntity* reEditEntity)
{
    CTrackArc* t = TCadWindowBase::SetCircleTracker(ghost, circleMode, reEditEntity);
    TGCADPanel* panel = GetMainCADPanel();
    // Works on the tool the panel has now and not on the returned pointer, since the panel's tool
    // is the one the box and the help line must describe.
    if (panel && panel->GetTracker()) {
        CTrackerBase* active = panel->GetTracker();
        active->OnHelpText = [this](CTrackerBase*, const QString& text) { OnHelpText(text); };
        // An arc handed over to be edited again keeps its own kind, whatever the mode said.
        auto* arc = dynamic_cast<CTrackArc*>(active);
        SetTrackerModeBox(true, arc ? arc->IsCircle() : circleMode != 0, active->GetMode());
        CngSnapViewTools();
    }
    return t;
}

// Applies the chosen mode in a fixed order: drop the constraint, abort the running construction,
// then set the mode, so that the new mode starts from a stopped tool. For the item kModeRestart |
// TRKARC_THREE_POINTS the tool is aborted and then gets TRKARC_THREE_POINTS.
void TGCadForm::cbTrackerModeChange()
{
    Guard("cbTrackerModeChange", [&] {
        TGCADPanel* panel = GetMainCADPanel();
        CTrackerBase* t = panel ? panel->GetTracker() : nullptr;
        if (t && cbTrackerMode->currentIndex() >= 0) {
            const int obj = cbTrackerMode->currentData().toInt();
            if (obj & kModeDropConstraint)
                panel->RemoveConstraint();
            if (obj & kModeRestart) {
                t->Abort();
                TestCadRepaint();
            }
            // The mask removes the flags, which the tool does not know: 0x20002 arrives as 2.
            t->SetMode(obj & 0xFFFF);
        }
        // Takes the focus from the box, so that the space bar reaches the window and not the combo
        // box.
        setFocus();
    });
}

// Gives the active tool if it is a polyline tool that offers attributes, otherwise null. The
// context menu uses it both to show the entry and to execute it.
CTrackPLine* TGCadForm::PLineAttributesTracker() const
{
    TGCADPanel* panel = GetMainCADPanel();
    auto* t = panel ? dynamic_cast<CTrackPLine*>(panel->GetTracker()) : nullptr;
    return t && t->OffersAttributes() ? t : nullptr;
}

bool TGCadForm::CanEndActiveTracker() const
{
    TGCADPanel* panel = GetMainCADPanel();
    return panel && panel->GetTracker() && panel->GetTracker()->IsRunning();
}

// Asks a running tool to finish by sending it key code 120. The result tells whether there is a
// tool at all, not whether it was running, which makes it different from CanEndActiveTracker.
bool TGCadForm::EndActiveTrackerInput()
{
    TGCADPanel* panel = GetMainCADPanel();
    if (!panel || !panel->GetTracker())
        return false;
    if (panel->GetTracker()->IsRunning())
        panel->GetTracker()->KeyPress(120);
    return true;
}

void TGCadForm::InstallCursorConstraint(int kind)
{
    if (TGCADPanel* panel = GetMainCADPanel())
        panel->SetConstraint(new CConstraintLine(this, kind));
}

// Reduces a finished tool to its polyline. For another kind of tool, or a null pointer, the cast
// gives null and nothing is reported.
void TGCadForm::ShowPolygonAreaAndPerimeter(CTrackerBase* tracker, bool cancelled)
{
    auto* pl = dynamic_cast<CTrackPLine*>(tracker);
    if (!cancelled && pl)
        ShowPolygonAreaAndPerimeter(pl->GetGhostPLine(), false);
}

// Runs on the ticks of the hover timer and lets the constraint manager acquire or release what
// lies under the resting pointer.
void TGCadForm::OnGetEntityTimer(uint64_t nowMs)
{
    Guard("OnGetEntityTimer", [&] {
        // The order is deliberate: a suspended tick ends before the manager is asked, so
        // HoverTickActs is not called for it.
        if (m_HoverSuspended || !m_Constraints || !m_Constraints->HoverTickActs(nowMs))
            return;
        if (!m_Document)
            return;
        HoverLog(QStringLiteral("->> TimerGetEntityTimer ingresso"));
        TGCADPanel* panel = GetMainCADPanel();
        CTrackerBase* t = panel ? panel->GetTracker() : nullptr;
        if (t && panel->GetView()) {
            CGCadView* view = panel->GetView();
            const int aperture = m_Document->SelFilter().PickAperture;
            // The aperture is scaled by 0.001 before conversion to drawing units, so 5 gives
            // 0.005. Below 1 it is replaced by 0.002, which keeps the tolerance from being zero or
            // negative.
            const double tol = view->LogicToRealSz(aperture >= 1 ? aperture * 0.001 : 0.002);
            auto* pl = dynamic_cast<CTrackPLine*>(t);
            // Uses the position without snap, since a snapped one could lie away from where the
            // pointer really rests. The polyline under construction is passed along when there is
            // one; other tools pass null.
            const auto r = m_Constraints->HoverAt(t->GetRealPosNoSnap(), view->PixelToRealSz(5),
                                                  pl ? pl->GetGhostPLine() : nullptr, tol);
            if (r != TDynamicConstraintManager::EHover::Nothing) {
                panel->update();
                TestCadRepaint();
            }
            // A release ends the handler before its closing line.
            if (r == TDynamicConstraintManager::EHover::Released)
                return;
        }
        HoverLog(QStringLiteral("->> TimerGetEntityTimer uscita"));
    });
}

// Writes one line with a time to the millisecond to the document's log, or nothing when there is
// no log. The document must exist, and OnGetEntityTimer checks that before its first call.
void TGCadForm::HoverLog(const QString& text)
{
    IDebugLog* log = m_Document->GetDebugLog();
    if (!log)
        return;
    DbgLogEntry entry;
    entry.Level = DBGLOG_INFO;
    entry.Source = CLWideStr(QStringLiteral("Gemra"));
    entry.Text = CLWideStr(text);
    entry.Time = CLWideStr(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    log->AddEntry(&entry);
}
