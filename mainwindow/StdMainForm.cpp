/*
 * Builds and runs the program's main window. The constructor makes the actions from the command
 * table, then the panes, ribbon and classic bars that show them; FormCreate later adds what
 * depends on drivers, modules and language texts. The parts find each other by name through
 * m_actions, m_commandActions and m_components, so an object has to be made and registered before
 * it is looked up. UpdateCommandSets decides which commands are enabled and ExecuteCommand runs
 * them, with the modules and the base form behind both. Tool bar layouts are saved on close, the
 * window's place in FormDestroy.
 */
#include "mainwindow/StdMainForm.h"

#include "app/core/AppFolders.h"
#include "app/FormFilmati.h"
#include "app/AppDebugLog.h"
#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "app/XMQManager.h"
#include "cad/CadWindowBase.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "mainwindow/CmdLookUpBox.h"
#include "mainwindow/InfoPanel.h"
#include "mainwindow/MainCommandTable.h"
#include "mainwindow/ModelList.h"
#include "mainwindow/MainWndLink.h"
#include "mainwindow/SpareBars.h"
#include "platform/cadengine/DriversManager.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/BarLayout.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QMenu>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

const QString AppCaption = QStringLiteral("Brevant Suite 365");
// The place and size ApplyPlacement falls back on. Each pair is replaced on its own, so a stored
// size without a stored place opens at 263, 193.
constexpr int DesignedLeft = 263, DesignedTop = 193, DesignedWidth = 1204, DesignedHeight = 661;
// Ids for GetAppFolder. FolderConfig is where ProjectView.ini and both tool bar files are kept.
constexpr int FolderProgram = 0, FolderLang = 500, FolderDrivers = 200, FolderConfig = 10100;

struct TShortcut {
    const char* Command;
    const char* Keys;
};
// Each command named here must have an action from the command table, because BuildActions sets
// the shortcut directly on what Cmd returns. Enter is not in the list: UpdateCommandSets gives it
// to the properties action and takes it away as the state changes.
const TShortcut Shortcuts[] = {
    {"file.new", "Ctrl+N"},
    {"file.open", "Ctrl+O"},
    {"file.save", "Ctrl+S"},
    {"edit.undo", "Ctrl+Z"},
    {"edit.redo", "Ctrl+Shift+Z"},
    {"edit.cut", "Ctrl+X"},
    {"edit.copy", "Ctrl+C"},
    {"edit.paste", "Ctrl+V"},
    {"edit.select.all", "Ctrl+A"},
    {"edit.select.none", "Ctrl+Shift+A"},
    {"edit.edit.continue", "Ctrl+W"},
    {"edit.delete", "Del"},
    {"edit.find", "Ctrl+F"},
    {"edit.options.normal", "Ctrl+Alt+O"},
    {"edit.options.units", "Ctrl+Alt+U"},
    {"edit.select.onlylabels", "Shift+F1"},
    {"edit.select.exclude.labels", "Alt+F1"},
    {"views.params", "F4"},
    {"views.regen", "F5"},
    {"views.altimetric", "F6"},
    {"window.show.snapview", "F7"},
    {"window.show.airview", "F8"},
    {"key.f9", "F9"},
    {"window.show.trackerview", "F12"},
    {"key.escape", "Esc"},
    {"cds.merge", "Ctrl+Alt+A"},
    {"cds.parcels.select", "Ctrl+Alt+S"},
    {"tin.manager", "Ctrl+Shift+T"},
    {"image.manager", "Ctrl+Shift+I"},
};

// Actions the window's action hook tells apart by their tag.
const char* const FramingActions[] = {"CadActionMousePan", "CadActionMouseFit", "CadActionMouseZoom",
                                      "CadActionUndoFrame", "CadActionFitAll"};
// BuildActions tags these with 128 and the framing actions above with 64, so one property tells
// the two groups apart. The names are action names, not command names, and must come from the
// command table, since the tagging loops run before any other action is made.
const char* const SnapActions[] = {"ActionSnapRefInsPoint",  "CadActionSnapTrgVertices", "CadActionShowSnapView",
                                   "CadActionShowAirView",   "CadActionSnapAllOff",      "CadActionSnapONOFF",
                                   "CadActionSnapVertex",    "CadActionSnapPunto",       "CadActionSnapInt",
                                   "CadActionSnapIntPLine",  "CadActionSnapFigura",      "CadActionSnapMedio",
                                   "CadActionSnapCenter",    "CadActionSnapCQuadrant",   "CadActionSnapAchiXCerchi",
                                   "CadActionSnapText",      "CadActionSnapImage",       "CadActionSnapGriglia",
                                   "CadActionTrackerView",   "CadActionDConAssi",        "CadActionDConOrto",
                                   "CadActionDConTan",       "CadActionDConParallete",   "CadActionDConEstensione",
                                   "CadActionDConSnapPoint", "CadActionDConUseDist",     "ActionCQMAuto",
                                   "ActionCQMVert",          "ActionCQMHoriz",           "ActionCQMAuto45",
                                   "ActionCQMAuto5"};

// Toggle buttons show their command's checked state.
bool IsToggle(int32_t id)
{
    // BuildActions makes just these ids checkable. The id 3702 lies inside a range but is left
    // out: 3701 and 3703 give toggles, 3702 a plain action.
    return (id >= 1000 && id <= 1011) || (id >= 3000 && id <= 3002) || (id >= 3700 && id <= 3727 && id != 3702) ||
           (id >= 4005 && id <= 4008);
}

// Captions the language texts compose with a trailing "...".
bool CaptionTakesDots(int id)
{
    // These are ids of language texts, not of commands; ApplyLanguageTexts passes the row's
    // CaptionId.
    return id == 102042 || id == 20380 || id == 22644;
}

// Texts of components that are not command actions: (component, caption id, hint id).
struct TTextRow {
    // A zero in either id leaves that text as it was when the component was built.
    const char* Component;
    int Caption;
    int Hint;
};
// ApplyLanguageTexts looks each name up among the actions first and then among the components. The
// window buttons have caption 0, so btnActivateNextWnd keeps its arrow sign and gets only the tip
// 20269.
const TTextRow OtherTexts[] = {
    {"ActionPrint", 20179, 20180},
    {"ActionPrintWindow", 20181, 0},
    {"ActionRIZOZE", 20102, 20103},
    {"ActionAreaDivision", 20070, 0},
    {"CadActionGLTan", 20314, 0},
    {"CadActionZoom", 20373, 20374},
    {"Riducialtezza1", 20382, 0},
    {"Aumentaaltezza1", 20268, 0},
    {"Nascondi1", 20392, 0},
    {"actRunRemoteSupport", 20418, 0},
    {"btnActivateNextWnd", 0, 20269},
    {"btnActivatePrevWnd", 0, 20270},
    {"btnDockPrjTreeToOtherSide", 0, 20272},
    {"btnExpandCollapsePrjTree", 0, 20273},
};

} // namespace

namespace {
// A child window larger than the window area (a size kept from a larger screen, a window that
// asks for more than the area has) is fitted inside it, as the main window is to its screen.
void FitIntoArea(QMdiSubWindow* sub, const QRect& area)
{
    // Maximised and minimised frames are left alone, because their size is not one the user gave
    // them. An empty area would shrink every window to nothing.
    if (!sub || area.isEmpty() || sub->isMaximized() || sub->isMinimized())
        return;
    const QRect g = sub->geometry();
    const int width = std::min(g.width(), area.width()), height = std::min(g.height(), area.height());
    // The size is cut first, so the upper bound cannot fall below the lower one, which std::clamp
    // requires. In an area of 800 by 600 at the origin, a frame 300 wide at left 700 is moved to
    // 800 - 300 = 500. The +1 is there because QRect::right() is one less than left plus width.
    const int left = std::clamp(g.left(), area.left(), area.right() + 1 - width);
    const int top = std::clamp(g.top(), area.top(), area.bottom() + 1 - height);
    // A window that already fits is not touched, so resizing the area causes no needless geometry
    // events.
    if (QRect(left, top, width, height) != g)
        sub->setGeometry(left, top, width, height);
}
} // namespace

// The builders run in order of need: the panes, ribbon and classic bars fetch actions that
// BuildActions made, InitBarsAndActions hides some of what they built, and AssignCommandIcons
// reads the finished menus and buttons. The project tree manager gets its widgets only after
// BuildPanes has made them.
TStdMainForm::TStdMainForm(QWidget* parent) : TBaseMainForm(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(AppCaption);
    setDockNestingEnabled(false);
    BuildActions();
    BuildPanes();
    BuildRibbon();
    BuildClassicBars();
    InitBarsAndActions();
    AssignCommandIcons();
    m_prjTree->clear();
    TProjectTreeConfig config;
    config.Pane = m_prjPane;
    config.DockHost = this;
    config.Tree = m_prjTree;
    // BuildPanes registers the panel and its bar by object name, so the names here have to match
    // the ones set there.
    config.ToolbarPanel = qobject_cast<QWidget*>(m_components.value(QStringLiteral("PrjTreeToolbarPanel")));
    config.RightToolbar = qobject_cast<QWidget*>(m_components.value(QStringLiteral("PrjRightToolbar")));
    config.SettingsFile = GetAppFolder(FolderConfig) + QStringLiteral("ProjectView.ini");
    FillTreeCallbacks(config);
    m_ProjectTreeManager.Init(config);
    ApplyPlacement();
}

// Runs before the base destructors delete the child actions and buttons, so the command registry
// is told to let go of them while they still exist.
TStdMainForm::~TStdMainForm()
{
    ReleaseExecutors();
    UnregisterAllCmdComps(this);
}

// ---- construction ----------------------------------------------------------------------------

QAction* TStdMainForm::MakeAction(const QString& name, const QString& caption)
{
    // A known name returns the existing action and ignores the caption. A control named in two
    // rows of the command table is therefore one action, reachable under both commands.
    if (QAction* a = m_actions.value(name))
        return a;
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    // Zero is the neutral tag; BuildActions raises it for the framing and snap actions.
    a->setProperty("tag", 0);
    addAction(a); // shortcuts work wherever the focus is in the window
    m_actions.insert(name, a);
    return a;
}

// Finds an action by command name, such as file.new, not by its control name. The assertion stops
// a debug build on a misspelt name in the long lists below; with assertions compiled out the
// result is null.
QAction* TStdMainForm::Cmd(const QString& command) const
{
    QAction* a = m_commandActions.value(command);
    Q_ASSERT_X(a, "TStdMainForm", qPrintable(command));
    return a;
}

void TStdMainForm::BuildActions()
{
    for (const TMainCommandRow& row : MainCommandRows()) {
        const QString control = QString::fromLatin1(row.Control);
        // Rows without a control have nothing to show. Names starting with btn belong to tool
        // buttons, which BuildPanes makes and keeps in m_components.
        if (control.isEmpty() || control.startsWith(QLatin1String("btn")))
            continue;
        QAction* a = MakeAction(control, QString::fromUtf16(row.Caption));
        a->setCheckable(IsToggle(row.Id));
        a->setEnabled(false); // designed disabled: the first state refresh decides
        // The same action is now in two maps, under its control name in m_actions and its command
        // name here. Code below uses Cmd for the second and m_actions for the first.
        m_commandActions.insert(QString::fromLatin1(row.Name), a);
    }
    // Follows the loop over the command table, because Cmd finds only actions already entered
    // there.
    for (const TShortcut& s : Shortcuts)
        Cmd(QString::fromLatin1(s.Command))->setShortcut(QKeySequence(QString::fromLatin1(s.Keys)));
    for (const char* name : FramingActions)
        m_actions.value(QString::fromLatin1(name))->setProperty("tag", 64);
    for (const char* name : SnapActions)
        m_actions.value(QString::fromLatin1(name))->setProperty("tag", 128);

    // The actions from here on are reached by name through m_actions, not through Cmd. The
    // captions are first texts only: ApplyLanguageTexts replaces those of the actions listed in
    // OtherTexts.
    MakeAction(QStringLiteral("ActionPrint"), QStringLiteral("Stampa"));
    MakeAction(QStringLiteral("ActionPrintWindow"), QStringLiteral("Stampa finestra"));
    MakeAction(QStringLiteral("ActionRIZOZE"), QStringLiteral("Importa RIZOZE..."));
    // Bound to no command and without a handler: it stays disabled.
    MakeAction(QStringLiteral("ActionAreaDivision"), QStringLiteral("Dividi area..."))->setEnabled(false);
    MakeAction(QStringLiteral("CadActionGLTan"), QStringLiteral("Tangente"))->setVisible(false);
    MakeAction(QStringLiteral("actRunRemoteSupport"), QStringLiteral("Assistenza remota"))->setEnabled(false);
    // The caption is the name without its six-letter prefix, so fsvActGoSurvey shows as GoSurvey.
    // InitBarsAndActions hides the whole set by that same prefix.
    for (const char* name : {"fsvActGPSTiltCompOnOff", "fsvActGoOffline", "fsvActGoOfflineKeepAlive",
                             "fsvActGoOnline_TS", "fsvActGoOnline_GPS", "fsvActSettings", "fsvActGoSurvey",
                             "fsvActGoStakeout", "fsvActGPSFollowMe", "fsvActGPSSkyplot", "fsvActDisplaySettings",
                             "fsvActGPSEBubbleOnOff", "fsvActGPSLocalize", "fsvActFastAccessInterface"})
        MakeAction(QString::fromLatin1(name), QString::fromLatin1(name).mid(6));
}

void TStdMainForm::BuildPanes()
{
    // Child windows live in this area as closable tabs. AddMDIChild puts them in, PlaceNewChild
    // sizes them.
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIClientArea"));
    m_mdi->setViewMode(QMdiArea::TabbedView);
    m_mdi->setTabsClosable(true);
    setCentralWidget(m_mdi);
    // The filter watches the viewport, not the area itself, because the viewport is the rectangle
    // the child windows are placed in; eventFilter refits them when it is resized.
    m_mdi->viewport()->installEventFilter(this);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // The signal also comes with null when no child is active any more, and there is then no
        // widget to report.
        if (sub)
            ChildActivated(sub->widget());
    });

    // The project pane: its tool bar panel and the tree.
    m_prjPane = new QDockWidget(QStringLiteral("Progetto"), this);
    m_prjPane->setObjectName(QStringLiteral("ViewProject_DevExpress"));
    // Floating is left out of the features, so the pane can be closed and moved between dock areas
    // but not torn off.
    m_prjPane->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    auto* body = new QWidget(m_prjPane);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(body);
    panel->setObjectName(QStringLiteral("PrjTreeToolbarPanel"));
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(panel);
    bar->setObjectName(QStringLiteral("PrjRightToolbar"));
    bar->setIconSize(QSize(16, 16));
    h->addWidget(bar);
    h->addStretch(1);
    // Entered by name because the constructor hands both to the project tree manager later on.
    m_components.insert(panel->objectName(), panel);
    m_components.insert(bar->objectName(), bar);
    // Makes a button and registers it under its object name. RegisterMainCommands finds the
    // control of a btn row through that entry, and so does ApplyLanguageTexts for the tip, so the
    // names must stay as the tables spell them.
    auto addButton = [&](const char* name, const QString& text) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setAutoRaise(true);
        bar->addWidget(b);
        m_components.insert(b->objectName(), b);
        return b;
    };
    addButton("btnTileVertically", QStringLiteral("||"));
    addButton("btnTileHorizontally", QStringLiteral("="));
    addButton("btnCascade", QStringLiteral("\u29C9"));
    addButton("btnActivatePrevWnd", QStringLiteral("<"));
    addButton("btnActivateNextWnd", QStringLiteral(">"));
    QToolButton* expand = addButton("btnExpandCollapsePrjTree", QStringLiteral("\u00B1"));
    QToolButton* side = addButton("btnDockPrjTreeToOtherSide", QStringLiteral("\u21C4"));
    connect(side, &QToolButton::clicked, this, [this] { m_ProjectTreeManager.ToggleDockSide(); });
    // One collapsed top-level node is enough to make the click expand everything; only a tree
    // whose top level is fully open is collapsed. A half-open tree thus opens on the first click
    // and closes on the second. Deeper nodes do not count in the test.
    connect(expand, &QToolButton::clicked, this, [this] {
        bool anyCollapsed = false;
        for (int i = 0; i < m_prjTree->topLevelItemCount(); ++i)
            anyCollapsed |= !m_prjTree->topLevelItem(i)->isExpanded();
        anyCollapsed ? m_prjTree->expandAll() : m_prjTree->collapseAll();
    });
    // The map holds plain QObject pointers, which have no clicked member to name, so this
    // connection is made by signature. A misspelling here shows up at run time only, not when
    // compiling.
    connect(m_components.value(QStringLiteral("btnActivateNextWnd")), SIGNAL(clicked()), m_mdi,
            SLOT(activateNextSubWindow()));
    connect(m_components.value(QStringLiteral("btnActivatePrevWnd")), SIGNAL(clicked()), m_mdi,
            SLOT(activatePreviousSubWindow()));
    v->addWidget(panel);
    m_prjTree = new QTreeWidget(body);
    m_prjTree->setObjectName(QStringLiteral("PrjTreeView"));
    m_prjTree->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(m_prjTree, 1);
    m_prjPane->setWidget(body);
    addDockWidget(Qt::LeftDockWidgetArea, m_prjPane);

    // The tree's context menu.
    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PrjTreeView_PopupMenu"));
    popup->addAction(Cmd(QStringLiteral("currdoc.open")));
    popup->addSeparator();
    popup->addAction(Cmd(QStringLiteral("currdoc.subdoc.new")));
    popup->addSeparator();
    popup->addAction(Cmd(QStringLiteral("currdoc.rename")));
    popup->addAction(Cmd(QStringLiteral("currdoc.delete")));
    popup->addSeparator();
    QMenu* sort = popup->addMenu(QStringLiteral("&Ordine"));
    sort->setObjectName(QStringLiteral("PrjTreeView_Sort_Submenu"));
    sort->addAction(Cmd(QStringLiteral("currdoc.order.up")));
    sort->addAction(Cmd(QStringLiteral("currdoc.order.down")));
    sort->addSeparator();
    sort->addAction(Cmd(QStringLiteral("currdoc.order.sort")));
    // The popup is registered as a menu, but the sub-menu through its menuAction, since
    // ApplyLanguageTexts casts the entry to QAction to set the caption.
    m_components.insert(popup->objectName(), popup);
    m_components.insert(sort->objectName(), sort->menuAction());
    connect(m_prjTree, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint& at) {
        // The commands of this menu act on the selected node, so a right click first selects the
        // node under the pointer. A click on empty space keeps the present selection.
        if (QTreeWidgetItem* item = m_prjTree->itemAt(at))
            m_prjTree->setCurrentItem(item);
        // exec does not return until the menu is closed, so the states have to be renewed before
        // it. Otherwise the items could show what was allowed for the node selected earlier.
        InvalidateCommandStates(true);
        popup->exec(m_prjTree->viewport()->mapToGlobal(at));
    });
    connect(m_prjTree, &QTreeWidget::currentItemChanged, this, [this] { InvalidateCommandStates(false); });

    // The information panel at the bottom.
    m_bottomPanel = new QDockWidget(this);
    m_bottomPanel->setObjectName(QStringLiteral("WndBottomPanel"));
    // The user can neither close, move nor float this panel; it is shown and hidden through
    // ToggleInfoPanel.
    m_bottomPanel->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty widget as title bar takes the place of the usual one, so no caption strip is drawn.
    m_bottomPanel->setTitleBarWidget(new QWidget(m_bottomPanel));
    m_infoList = new QListWidget(m_bottomPanel);
    m_infoList->setObjectName(QStringLiteral("MainInfoListBox"));
    m_infoList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_bottomPanel->setWidget(m_infoList);
    addDockWidget(Qt::BottomDockWidgetArea, m_bottomPanel);
    auto* infoMenu = new QMenu(this);
    infoMenu->setObjectName(QStringLiteral("MainInfoListBox_PopupMenu"));
    QAction* smaller = MakeAction(QStringLiteral("Riducialtezza1"), QStringLiteral("Riduci altezza"));
    QAction* larger = MakeAction(QStringLiteral("Aumentaaltezza1"), QStringLiteral("Aumenta altezza"));
    QAction* hide = MakeAction(QStringLiteral("Nascondi1"), QStringLiteral("Nascondi"));
    infoMenu->addAction(smaller);
    infoMenu->addAction(larger);
    infoMenu->addSeparator();
    infoMenu->addAction(hide);
    auto* infoPanel = new TInfoPanel(this, m_bottomPanel, m_infoList);
    connect(smaller, &QAction::triggered, infoPanel, &TInfoPanel::Smaller);
    connect(larger, &QAction::triggered, infoPanel, &TInfoPanel::Bigger);
    // Goes through the command instead of hiding the dock directly, so this item and the same
    // command on the ribbon take one path.
    connect(hide, &QAction::triggered, this,
            [this] { ExecuteCommandByName(nullptr, QStringLiteral("edit.show.infoview"), 0); });
    connect(m_infoList, &QWidget::customContextMenuRequested, this,
            [this, infoMenu](const QPoint& at) { infoMenu->exec(m_infoList->viewport()->mapToGlobal(at)); });
}

// Adds each inner list as one group with a break before it. A name is tried as a command first and
// as an action name second, which is how CadActionGLTan and actRunRemoteSupport can stand among
// command names. It has to be in one of the two maps.
void TStdMainForm::Fill(TRibbonGallery* gallery, const QList<QStringList>& groups)
{
    for (const QStringList& group : groups) {
        gallery->AddGroupBreak();
        for (const QString& item : group)
            gallery->AddItem(m_commandActions.contains(item) ? Cmd(item) : m_actions.value(item));
    }
}

namespace {

// Draws a recent project's row as RecentPathShown gives it; what still does not fit loses its
// middle as the list's own rows do.
class TRecentPathDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call comes first because it fills in the text and the font whose metrics are
        // used next. The shortened text goes only into the option; the item keeps the whole path,
        // which ExtraPaneItemClick reads back.
        QStyledItemDelegate::initStyleOption(option, index);
        const int margins = 8; // the text margins of the row's frame
        option->text = TStdMainForm::RecentPathShown(option->text, option->fontMetrics, option->rect.width() - margins);
    }
};

} // namespace

// Shortens a path to width pixels, sacrificing the folder before the file name. With 200 pixels of
// room and a name 80 wide, the folder with its closing slash gets 120 and loses its middle, and
// the name follows whole. A path that fits is returned unchanged.
QString TStdMainForm::RecentPathShown(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    // Both kinds of slash count, and the later one wins. With none the index is -1, so the name is
    // the whole path and the test below sends it to plain shortening.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString name = path.mid(slash + 1);
    const int nameWidth = metrics.horizontalAdvance(name);
    const int folderRoom = width - nameWidth;
    // Too little room for even a slash, an ellipsis and a slash means the folder cannot be shown
    // in part. The same test catches a name wider than the row, where folderRoom is negative. The
    // path is then cut as one piece and the name may lose letters too.
    if (slash < 0 || folderRoom < metrics.horizontalAdvance(QStringLiteral("/\u2026/")))
        return metrics.elidedText(path, Qt::ElideMiddle, width);
    return metrics.elidedText(path.left(slash + 1), Qt::ElideMiddle, folderRoom) + name;
}

// Builds the tabs, the quick access bar and the application menu. The object names given here are
// keys: ApplyLanguageTexts finds captions by them, AssignCommandIcons finds pictures and
// FormCreate finds the items it moves or hides. A name changed here has to be changed in those
// places as well.
void TStdMainForm::BuildRibbon()
{
    m_ribbon = new TRibbon(QStringLiteral("GemraRibbon"), this);
    // The ribbon takes the place of the main window's menu bar, above the tool bar areas.
    setMenuWidget(m_ribbon);
    auto L = [](std::initializer_list<const char*> names) {
        QStringList out;
        for (const char* n : names)
            out << QString::fromLatin1(n);
        return out;
    };

    // Principale
    TRibbonTab* principale = m_ribbon->AddTab(QStringLiteral("ARibbonPrincipale"), QStringLiteral("Principale"));
    TRibbonGroup* file = principale->AddGroup(QStringLiteral("GemraBarFile"), QStringLiteral("File"));
    Fill(file->AddGallery(QStringLiteral("rgPrincipaleImmagini"), QStringLiteral("Immagini")),
         {L({"image.manager"}), L({"image.load", "image.load.and.georef", "image.georef", "image.worldfile.save"}),
          L({"image.unlock"}), L({"image.transparency.edit"}), L({"image.run.pdfextractor"})});
    // No group shows this menu. It is filled here and hung into the application menu further down,
    // which is why the pointer has to stay in scope to the end of the method.
    auto* printMenu = new QMenu(QStringLiteral("Stampe"), this);
    printMenu->setObjectName(QStringLiteral("dxBarSubItem_Print"));
    for (const char* n : {"file.print", "file.print.wnd"})
        printMenu->addAction(Cmd(QString::fromLatin1(n)));
    printMenu->addAction(m_actions.value(QStringLiteral("ActionPrint")));
    printMenu->addAction(m_actions.value(QStringLiteral("ActionPrintWindow")));
    // Registered as an action because the caption table for menus works on actions. The item in
    // the application menu is a second entry with its own name and gets its caption separately.
    m_components.insert(printMenu->objectName(), printMenu->menuAction());

    TRibbonGroup* modifica = principale->AddGroup(QStringLiteral("GemraBarModifica"), QStringLiteral("Modifica"));
    Fill(modifica->AddGallery(QStringLiteral("rgPrincipaleSelezione"), QStringLiteral("Selezione")),
         {L({"edit.select.all", "edit.select.none", "edit.select.invert"}),
          L({"edit.select.onlylabels", "edit.select.exclude.labels", "edit.select.labels"}),
          L({"edit.select.bypolygon", "cad.tools.selection.bycodes", "edit.select.byrules", "edit.select.ptsbydist"})});
    Fill(modifica->AddGallery(QStringLiteral("rgPrincipaleModifica"), QStringLiteral("Modifica")),
         {L({"edit.cut", "edit.copy", "edit.paste", "edit.delete"}),
          L({"edit.edit.continue", "edit.vertices.order.invert"}), L({"edit.group.make", "edit.group.explode"}),
          L({"edit.options.normal", "edit.options.units"}), L({"edit.options.proxy"}), L({"keyboard.edit.shortcuts"})});
    modifica->AddLargeButton(Cmd(QStringLiteral("edit.properties.notenterkey")));

    TRibbonGroup* tools = principale->AddGroup(QStringLiteral("GemraBarToolsCAD"), QStringLiteral("Strumenti"));
    Fill(tools->AddGallery(QStringLiteral("rgCADDisegno"), QStringLiteral("Disegno")),
         {L({"tool.select"}),
          L({"tool.draw.point", "tool.draw.line", "tool.draw.polyline", "tool.draw.polygon", "tool.draw.rectangle"}),
          L({"tool.draw.square", "tool.draw.polygon.regular", "tool.draw.polyline.parallel", "tool.draw.circlearc",
             "tool.draw.circle", "tool.draw.text", "tool.draw.hatch", "cadfn.label.add"}),
          L({"framing.pan", "framing.zoom.dynamic", "framing.zoom.window", "framing.zoom.all", "framing.undo"})});
    Fill(tools->AddGallery(QStringLiteral("rgCADSnap"), QStringLiteral("Snap")),
         {L({"snap.reset", "snap.onoff"}),
          L({"snap.vertex", "snap.point", "snap.nearest", "snap.midpoint", "snap.intersection",
             "snap.intersection.pline", "snap.centerpt", "snap.circle.quadrant", "snap.arc.ascircle", "snap.text",
             "snap.image.corners", "snap.grid", "snap.ref.origin"})});
    // The menu has no title of its own. It hangs on the button named rgCADASSI, which receives
    // only a tip from the language texts.
    auto* axes = new QMenu(this);
    axes->setObjectName(QStringLiteral("PopupMenuVincoloAssi"));
    for (const char* n :
         {"snap.constraint.angle.step90", "snap.constraint.angle.horizontal", "snap.constraint.angle.vertical",
          "snap.constraint.angle.step45", "snap.constraint.angle.step5"})
        axes->addAction(Cmd(QString::fromLatin1(n)));
    m_components.insert(axes->objectName(), axes->menuAction());
    tools->AddSplitButton(Cmd(QStringLiteral("snap.constraint.anglestep")), axes, QStringLiteral("rgCADASSI"));
    TRibbonGallery* vincoli = tools->AddGallery(QStringLiteral("rgCADVincoli"), QStringLiteral("Vincoli"));
    Fill(vincoli, {L({"snap.constraint.ortho", "snap.constraint.tangent", "snap.constraint.parallel",
                      "snap.constraint.extension", "snap.constraint.intersection", "snap.constraint.usedist"})});
    // Items are appended in order of the calls, so the heading must come after the first Fill and
    // before the four static constraints. Its name leads ApplyLanguageTexts to the text.
    vincoli->AddTitledSeparator(QStringLiteral("dxBarSeparator9"), QStringLiteral("Vincoli statici"));
    for (const char* n : {"constraint.remove", "constraint.onoff", "constraint.ortho", "constraint.tangent"})
        vincoli->AddItem(Cmd(QString::fromLatin1(n)));
    Fill(tools->AddGallery(QStringLiteral("rgCADGuide"), QStringLiteral("Guide")),
         {L({"xline.remove.all"}),
          L({"xline.new.horizontal", "xline.new.vertical", "xline.new.2p", "xline.new.segment", "xline.new.ortho",
             "CadActionGLTan", "xline.new.parallel", "xline.new.equspaced", "xline.new.bisector"})});

    TRibbonGroup* funzioni = principale->AddGroup(QStringLiteral("GemraBarFunzioni"), QStringLiteral("Funzioni"));
    Fill(funzioni->AddGallery(QStringLiteral("rgCAD_CAD"), QStringLiteral("CAD")),
         {L({"cadfn.label.add"}), L({"cadfn.translate.2d", "cadfn.translate.3d"}),
          L({"cadfn.copy.rectangular", "cadfn.copy.radial", "cadfn.rotate"}),
          L({"cadfn.points.create", "cadfn.points.project"}), L({"cadfn.vertex.add", "cadfn.vertex.delete"}),
          L({"cadfn.offset"}), L({"cadfn.polyline.explode"}), L({"cadfn.impostaquota"}),
          L({"cadfn.polyline.extend", "cadfn.trim", "cadfn.join", "cadfn.connect", "cadfn.break",
             "cadfn.orthogonalize"}),
          L({"cadfn.mirror", "cadfn.scale"})});
    TRibbonGallery* cogo = funzioni->AddGallery(QStringLiteral("rgCAD_COGO"), QStringLiteral("COGO"));
    QMenu* newPoint = cogo->AddSubMenu(QStringLiteral("dxbsSpecialNewPtSubMenu"), QStringLiteral("Nuovo punto"));
    for (const char* n : {"cadfn.point.bycogo.trilateration", "cadfn.point.bycogo.elevation",
                          "cadfn.point.bycogo.distandofs", "cadfn.point.bycogo.polar", "cadfn.point.bycogo.distance"})
        newPoint->addAction(Cmd(QString::fromLatin1(n)));
    m_components.insert(newPoint->objectName(), newPoint->menuAction());
    for (const char* n : {"cadfn.offset", "cadfn.points.create"})
        cogo->AddItem(Cmd(QString::fromLatin1(n)));
    // Taken from m_actions because this action belongs to no command; Cmd would stop on it in a
    // debug build.
    cogo->AddItem(m_actions.value(QStringLiteral("ActionAreaDivision")));
    TRibbonGallery* avanzate = funzioni->AddGallery(QStringLiteral("rgCADAvanzate"), QStringLiteral("Avanzate"));
    avanzate->AddItem(Cmd(QStringLiteral("cadfn.point.bycogo.all")));
    avanzate->AddItem(Cmd(QStringLiteral("cadfn.rename")));
    QMenu* roto = avanzate->AddSubMenu(QStringLiteral("dxBarSubItem8"), QStringLiteral("Rototraslazione"));
    for (const char* n : {"cadfn.rototranslate", "cadfn.rototranslate.byparams", "cadfn.rototranslate3d"})
        roto->addAction(Cmd(QString::fromLatin1(n)));
    m_components.insert(roto->objectName(), roto->menuAction());
    // Filled after the sub-menu so that these groups stand below it. actRunRemoteSupport is no
    // command name and is found by the second lookup in Fill.
    Fill(avanzate,
         {L({"cadfn.polygon.create", "cadfn.outerboundary", "cadfn.prjbuildingsurvey", "cadfn.slopepatterns",
             "cadfn.points.sortbyprj"}),
          L({"symbol.new", "symbol.load", "symbol.save"}), L({"edit.cad.options.global"}), L({"actRunRemoteSupport"})});
    Fill(funzioni->AddGallery(QStringLiteral("rgCADMisure"), QStringLiteral("Misure")),
         {L({"cadfn.query.coordinates"}), L({"cadfn.query.measure"}),
          L({"cadfn.query.angle.4p", "cadfn.query.angle.3p", "cadfn.query.pgondraw.areaandperimeter"})});

    TRibbonGroup* finestre = principale->AddGroup(QStringLiteral("GemraBarFinestreMain"), QStringLiteral("Finestre"));
    Fill(finestre->AddGallery(QStringLiteral("rgCADFinestre"), QStringLiteral("Finestre")),
         {L({"window.invertbkgnd"}), L({"edit.layers.list", "edit.drawings.list", "edit.fonts.list"}),
          L({"edit.points.list", "edit.entities.list", "edit.palette"}), L({"edit.vertices.list"}),
          L({"window.cascade", "window.tile.h", "window.tile.v"}),
          L({"entities.zorder.down", "entities.zorder.up", "entities.zorder.last", "entities.zorder.first"}),
          L({"window.show.snapview", "window.show.airview", "window.show.trackerview"}), L({"edit.show.vpmwindow"}),
          L({"edit.show.infoview"})});
    Fill(finestre->AddGallery(QStringLiteral("rgCADViste"), QStringLiteral("Viste")),
         {L({"views.new.2d", "views.new.3d", "views.close", "views.regen", "views.params", "views.altimetric"})});
    // The two help buttons get names so that FormCreate can move them back to the end once the
    // modules have built their own ribbon items.
    finestre->AddLargeButton(Cmd(QStringLiteral("help.guide")))->setObjectName(QStringLiteral("lbtnOnlineGuide"));
    finestre->AddLargeButton(Cmd(QStringLiteral("help.about")))->setObjectName(QStringLiteral("lbtnAbout"));

    // Topografia: module groups only.
    m_ribbon->AddTab(QStringLiteral("ARibbonTopografia"), QStringLiteral("Topografia"));

    // Catasto
    TRibbonTab* catasto = m_ribbon->AddTab(QStringLiteral("ARibbonCatasto"), QStringLiteral("Catasto"));
    TRibbonGroup* proposta = catasto->AddGroup(QStringLiteral("GemraBarProposta"), QStringLiteral("Proposta"));
    Fill(proposta->AddGallery(QStringLiteral("rgCatastoFunzioni"), QStringLiteral("Funzioni")),
         {L({"cds.orientate", "cds.adapt", "cds.elaborate", "cds.merge"}), L({"cds.parcels.properties"}),
          L({"cds.mapupd.confirm", "cds.mapupd.delete"}), L({"cds.parcels.rename"})});
    for (const char* n : {"cds.emp.load", "cds.emp.save", "cds.parcels.select"})
        proposta->AddLargeButton(Cmd(QString::fromLatin1(n)));
    for (const char* n : {"cds.linetype.continuous", "cds.linetype.dashed", "cds.linetype.dotted", "cds.color.green",
                          "cds.color.blue", "cds.color.red"})
        proposta->AddSmallButton(Cmd(QString::fromLatin1(n)));
    Fill(proposta->AddGallery(QStringLiteral("rgCatastoAutoallestito"), QStringLiteral("Autoallestito")),
         {L({"cds.parcels.add", "cds.parcels.delete"}), L({"cds.building.annex", "cds.building.define"}),
          L({"cds.excerpt.confirm"})});
    Fill(proposta->AddGallery(QStringLiteral("rgCatastoDisegni"), QStringLiteral("Disegni")),
         {L({"cds.viewmode.fb", "cds.viewmode.cds", "cds.viewmode.emp", "cds.viewmode.mapupd"})});
    Fill(proposta->AddGallery(QStringLiteral("rgCatastoModelli"), QStringLiteral("Modelli")),
         {L({"cds.model.3spc", "cds.model.51m", "cds.model.51"})});

    // Immagini
    TRibbonTab* img = m_ribbon->AddTab(QStringLiteral("ARibbonImg"), QStringLiteral("Immagini"));
    TRibbonGroup* gestione = img->AddGroup(QStringLiteral("ToolBarIMG"), QStringLiteral("Gestione"));
    gestione->AddLargeButton(Cmd(QStringLiteral("image.manager")));
    for (const char* n : {"image.load", "image.georef", "image.unlock", "image.worldfile.save", "image.load.and.georef",
                          "image.transparency.edit"})
        gestione->AddSmallButton(Cmd(QString::fromLatin1(n)));
    gestione->AddLargeButton(Cmd(QStringLiteral("image.run.pdfextractor")));

    // Modellazione
    TRibbonTab* model = m_ribbon->AddTab(QStringLiteral("ARibbonModellazione"), QStringLiteral("Modellazione"));
    TRibbonGroup* trg = model->AddGroup(QStringLiteral("GemraBarTriangolazioni"), QStringLiteral("Triangolazioni"));
    trg->AddLargeButton(Cmd(QStringLiteral("tin.triangulate")));
    trg->AddLargeButton(Cmd(QStringLiteral("tin.triangulate.redo")));
    for (const char* n : {"tin.viewmode.noedges", "tin.viewmode.shaded", "tin.viewmode.highlightconstraints",
                          "tin.viewmode.hullandvertices", "tin.properties"})
        trg->AddSmallButton(Cmd(QString::fromLatin1(n)));
    // Lists the surface models for the modelling group. It is registered by name because
    // FormDestroy empties it by that name.
    auto* active = new QComboBox;
    active->setObjectName(QStringLiteral("TBXTrgSelected"));
    active->setToolTip(QStringLiteral("Attiva"));
    active->setMinimumWidth(120);
    trg->AddWidget(active);
    m_components.insert(active->objectName(), active);
    // The pointer is not kept here: RefreshModelList gets the list back through TModelList::Of.
    new TModelList(this, active);
    trg->AddSmallButton(Cmd(QStringLiteral("tin.manager")));
    TRibbonGallery* tin = trg->AddGallery(QStringLiteral("rbTIN"), QStringLiteral("TIN"));
    Fill(tin, {L({"tin.manager"}),
               L({"tin.triangulate", "tin.triangulate.redo", "tin.srcentities.select", "tin.properties", "tin.delete"}),
               L({"tin.viewmode.noedges", "tin.viewmode.highlightconstraints", "tin.viewmode.shaded",
                  "tin.viewmode.hullandvertices"})});
    tin->AddTitledSeparator(QStringLiteral("dxBarSeparator6"), QStringLiteral("Manuale"));
    for (const char* n : {"tin.new", "tin.trg.add", "tin.trg.delete", "tin.trg.swap"})
        tin->AddItem(Cmd(QString::fromLatin1(n)));
    tin->AddTitledSeparator(QStringLiteral("dxBarSeparator2"), QStringLiteral("Imposta colori"));
    for (const char* n : {"tin.colors.bypolygon", "tin.colors.reset", "tin.trg.setcolor"})
        tin->AddItem(Cmd(QString::fromLatin1(n)));
    TRibbonGroup* adv = model->AddGroup(QStringLiteral("GemraBarModellazioneAvanzata"), QStringLiteral("Avanzata"));
    Fill(adv->AddGallery(QStringLiteral("rgFunzioniAvanzate"), QStringLiteral("Funzioni")),
         {L({"tin.merge.advanced", "tin.merge.simple", "cadfn.pitch", "cadfn.polyline.prjovertin", "tin.translate"})});

    // Rilievo strumentale (hidden by construction)
    TRibbonTab* fs = m_ribbon->AddTab(QStringLiteral("GemraRibbonFieldSurvey"), QStringLiteral("Rilievo Strumentale"));
    fs->AddGroup(QStringLiteral("GemraBarManagerBar8"), QString());
    TRibbonGroup* mode = fs->AddGroup(QStringLiteral("GemraBarManagerBar9"), QStringLiteral("Mode"));
    for (const char* n :
         {"fsvActGoOffline", "fsvActGoOnline_TS", "fsvActGoOnline_GPS", "fsvActSettings", "fsvActDisplaySettings"})
        mode->AddLargeButton(m_actions.value(QString::fromLatin1(n)));
    TRibbonGroup* acts = fs->AddGroup(QStringLiteral("GemraBarManagerBar10"), QStringLiteral("Actions"));
    for (const char* n : {"fsvActGoSurvey", "fsvActGoStakeout"})
        acts->AddLargeButton(m_actions.value(QString::fromLatin1(n)));
    TRibbonGroup* sat = fs->AddGroup(QStringLiteral("GemraBarManagerBar11"), QStringLiteral("Satellite System"));
    for (const char* n : {"fsvActGPSFollowMe", "fsvActGPSSkyplot", "fsvActGPSEBubbleOnOff", "fsvActGPSTiltCompOnOff",
                          "fsvActGPSLocalize"})
        sat->AddLargeButton(m_actions.value(QString::fromLatin1(n)));

    // Quick access bar
    QToolBar* qa = m_ribbon->QuickAccessBar();
    // This is the designed content. LoadToolbarLayouts later passes the bar to LoadBarLayout with
    // its stored section.
    for (const char* n :
         {"file.save", "window.invertbkgnd", "edit.properties.notenterkey", "edit.find", "edit.undo", "edit.redo",
          "edit.show.infoview", "edit.points.list", "edit.entities.list", "keyboard.edit.shortcuts"})
        qa->addAction(Cmd(QString::fromLatin1(n)));
    qa->addAction(m_actions.value(QStringLiteral("fsvActFastAccessInterface")));

    // Application menu
    TApplicationMenu* menu = m_ribbon->ApplicationMenu();
    menu->setObjectName(QStringLiteral("GemraApplicationMenu"));
    for (const char* n : {"file.new", "file.open", "file.save", "file.saveas"})
        menu->AddItem(Cmd(QString::fromLatin1(n)));
    menu->AddSeparator();
    auto* io = new QMenu(QStringLiteral("Importa/Esporta"), this);
    // The menu and the item that opens it are two objects with two names, the menu's ending in
    // _menu. ApplyLanguageTexts sets the same caption on both.
    io->setObjectName(QStringLiteral("dxBarSubItemImportExport_menu"));
    io->addAction(Cmd(QStringLiteral("file.import")));
    io->addAction(Cmd(QStringLiteral("file.importgps")));
    io->addAction(m_actions.value(QStringLiteral("ActionRIZOZE")));
    io->addAction(Cmd(QStringLiteral("file.export")));
    io->addSeparator();
    io->addAction(Cmd(QStringLiteral("file.importgps.zubra")));
    io->addAction(Cmd(QStringLiteral("file.exportgps.zubra")));
    m_components.insert(QStringLiteral("dxBarSubItemImportExport"),
                        menu->AddSubMenuItem(io, QStringLiteral("dxBarSubItemImportExport"), io->title()));
    menu->AddSeparator();
    // Shows the print menu built with the first tab. Its item is registered as
    // dxBarSubItem_PrintApp, next to the menu's own entry dxBarSubItem_Print, and both get text
    // 22618.
    m_components.insert(QStringLiteral("dxBarSubItem_PrintApp"),
                        menu->AddSubMenuItem(printMenu, QStringLiteral("dxBarSubItem_PrintApp"), printMenu->title()));
    menu->AddSeparator();
    menu->AddItem(Cmd(QStringLiteral("file.close")));
    menu->AddSeparator();
    menu->AddItem(Cmd(QStringLiteral("file.quit")));
    menu->AddFooterButton(Cmd(QStringLiteral("help.about")));
    menu->AddFooterButton(Cmd(QStringLiteral("file.quit")));
    menu->SetExtraPaneHeader(QStringLiteral("Documenti recenti"));
    // Recent projects mostly share their folder: a path too long for the pane loses its middle,
    // so that the file name stays in sight, and shows whole as the item's tip.
    QListWidget* recent = menu->ExtraPane();
    recent->setTextElideMode(Qt::ElideMiddle);
    recent->setItemDelegate(new TRecentPathDelegate(recent));
    recent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(menu, &TApplicationMenu::ExtraPaneItemClicked, this, &TStdMainForm::ExtraPaneItemClick);
}

// Makes one text-only bar and registers it by name. That name joins the tables: it finds the bar's
// title in ApplyLanguageTexts and its ini section in BarFiles. A bar without a row in BarFiles
// would have no stored layout.
QToolBar* TStdMainForm::MakeClassicBar(const QString& name, const QString& caption, const QStringList& commands)
{
    auto* bar = new QToolBar(caption, this);
    bar->setObjectName(name);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const QString& c : commands)
        bar->addAction(Cmd(c));
    addToolBar(Qt::TopToolBarArea, bar);
    m_classicBars << bar;
    m_components.insert(name, bar);
    return bar;
}

void TStdMainForm::BuildClassicBars()
{
    auto L = [](std::initializer_list<const char*> names) {
        QStringList out;
        for (const char* n : names)
            out << QString::fromLatin1(n);
        return out;
    };
    MakeClassicBar(QStringLiteral("toolbarFinestre"), QStringLiteral("Finestre"),
                   L({"views.new.3d", "edit.vertices.list", "edit.layers.list", "edit.drawings.list", "edit.fonts.list",
                      "window.show.snapview", "window.show.airview", "window.show.trackerview"}));
    MakeClassicBar(
        QStringLiteral("toolbarCAD"), QStringLiteral("CAD"),
        L({"tool.select", "tool.draw.point", "tool.draw.line", "tool.draw.polyline", "tool.draw.polygon",
           "tool.draw.polyline.parallel", "tool.draw.circlearc", "tool.draw.circle", "tool.draw.text",
           "tool.draw.rectangle", "tool.draw.square", "tool.draw.polygon.regular", "tool.draw.hatch", "framing.pan",
           "framing.zoom.all", "framing.zoom.window", "framing.zoom.dynamic", "framing.undo"}));
    MakeClassicBar(QStringLiteral("toolbarSnap"), QStringLiteral("Snap"),
                   L({"snap.onoff",
                      "snap.reset",
                      "snap.vertex",
                      "snap.point",
                      "snap.nearest",
                      "snap.midpoint",
                      "snap.intersection",
                      "snap.intersection.pline",
                      "snap.centerpt",
                      "snap.circle.quadrant",
                      "snap.arc.ascircle",
                      "snap.text",
                      "snap.trg.vertices",
                      "snap.image.corners",
                      "snap.grid",
                      "snap.ref.origin",
                      "snap.constraint.anglestep",
                      "snap.constraint.ortho",
                      "snap.constraint.tangent",
                      "snap.constraint.parallel",
                      "snap.constraint.extension",
                      "snap.constraint.intersection",
                      "snap.constraint.usedist"}));
    // The bars added from here on start a second row.
    addToolBarBreak(Qt::TopToolBarArea);
    MakeClassicBar(QStringLiteral("toolbarFunzioni"), QStringLiteral("Funzioni"),
                   L({"cadfn.label.add",
                      "cadfn.impostaquota",
                      "cadfn.translate.3d",
                      "cadfn.translate.2d",
                      "cadfn.copy.rectangular",
                      "cadfn.copy.radial",
                      "cadfn.rotate",
                      "cadfn.scale",
                      "cadfn.mirror",
                      "cadfn.offset",
                      "edit.vertices.order.invert",
                      "cadfn.polyline.extend",
                      "cadfn.join",
                      "cadfn.connect",
                      "cadfn.trim",
                      "cadfn.polyline.explode",
                      "cadfn.break",
                      "cadfn.polygon.create",
                      "cadfn.orthogonalize",
                      "cadfn.vertex.add",
                      "cadfn.vertex.delete",
                      "cadfn.points.project",
                      "cadfn.points.create",
                      "cadfn.slopepatterns"}));
    MakeClassicBar(
        QStringLiteral("toolbarMisure"), QStringLiteral("Misure"),
        L({"cadfn.query.coordinates", "cadfn.query.measure", "cadfn.query.angle.3p", "cadfn.query.angle.4p"}));
    MakeClassicBar(
        QStringLiteral("toolbarLineeGuida"), QStringLiteral("Linee guida"),
        L({"xline.remove.all", "xline.new.horizontal", "xline.new.vertical", "xline.new.2p", "xline.new.segment",
           "xline.new.ortho", "xline.new.parallel", "xline.new.equspaced", "xline.new.bisector"}));
    MakeClassicBar(QStringLiteral("toolbarPiani"), QStringLiteral("Ordine"),
                   L({"entities.zorder.up", "entities.zorder.down", "entities.zorder.first", "entities.zorder.last"}));
    // FormCreate shows or hides this bar, depending on whether the module for the correction grid
    // is loaded.
    MakeClassicBar(QStringLiteral("toolbarImgCorrGrid"), QStringLiteral("Griglia di correzione"),
                   L({"tool.draw.imgcorrrefgrid", "edit.imgcorrrefgrid.size", "tool.imgcorrrefgrid.movevtx"}));
}

void TStdMainForm::InitBarsAndActions()
{
    // These lookups go straight to the action, so the names must exist by now. ActionShowVPMWindow
    // comes from the command table, the other two from the end of BuildActions.
    for (const char* n : {"ActionPrint", "ActionPrintWindow", "ActionShowVPMWindow"})
        m_actions.value(QString::fromLatin1(n))->setVisible(false);
    QAction* rizoze = m_actions.value(QStringLiteral("ActionRIZOZE"));
    rizoze->setEnabled(false);
    rizoze->setVisible(false);
    m_actions.value(QStringLiteral("ActionRunDralo"))->setVisible(true);
    for (const char* n : {"ARibbonImg", "ARibbonCatasto", "ARibbonModellazione"})
        m_ribbon->SetTabVisible(m_ribbon->FindTab(QString::fromLatin1(n)), true);
    m_ribbon->SetTabVisible(m_ribbon->FindTab(QStringLiteral("GemraRibbonFieldSurvey")), false);
    // Hiding the tab is not enough: fsvActFastAccessInterface also sits on the quick access bar,
    // so the actions themselves are hidden too.
    for (QAction* a : m_actions)
        if (a->objectName().startsWith(QLatin1String("fsvAct")))
            a->setVisible(false);
    m_actions.value(QStringLiteral("ActionImportaDatiGPS"))->setVisible(true);
    // The two field-software items are never shown.
    m_actions.value(QStringLiteral("ActionZubraImport"))->setVisible(false);
    m_actions.value(QStringLiteral("ActionZubraExport"))->setVisible(false);
    // Starting values only. LoadOptions replaces the first from the ini file, and ForwardIdle sets
    // the second on its first pass.
    m_ShowVideosAtStart = true;
    m_VideosShown = false;
}

// Restores the window's place from the SCREEN section, where FormDestroy wrote it. The flag lets
// this take effect a single time, so a later call cannot move a window the user has already
// placed.
void TStdMainForm::ApplyPlacement()
{
    if (m_placed)
        return;
    m_placed = true;
    TIniManager* ini = GetIniManager();
    const QString s = QStringLiteral("SCREEN");
    // The default -1 stands for not stored, in all four numbers.
    int left = ini->GetIniInteger(s, QStringLiteral("M_LEFT"), -1);
    int top = ini->GetIniInteger(s, QStringLiteral("M_TOP"), -1);
    int width = ini->GetIniInteger(s, QStringLiteral("M_WIDTH"), -1);
    int height = ini->GetIniInteger(s, QStringLiteral("M_HEIGHT"), -1);
    const int state = ini->GetIniInteger(s, QStringLiteral("WINDOW_STATE"), 0);
    // A size that was never stored, or could not be, is the designed one.
    if (width <= 0 || height <= 0) {
        // One unusable number replaces both. A stored width of 900 with a height of 0 opens as
        // 1204 by 661, not as 900 by 661.
        width = DesignedWidth;
        height = DesignedHeight;
    }
    // Only the pair counts as not stored. A left of -1 with a top of 40 is a real place and is
    // kept.
    if (left == -1 && top == -1) {
        left = DesignedLeft;
        top = DesignedTop;
    }
    // The codes are those FormDestroy writes: 2 for maximised, 1 for minimised, 0 for normal. A
    // maximised window returns here, so its stored numbers are not applied. A minimised one goes
    // on and still gets its geometry.
    if (state == 2) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    if (state == 1)
        setWindowState(Qt::WindowMinimized);
    // The designed size is bigger than a small laptop screen, and a stored place may be on a
    // monitor that is no longer connected: the window is fitted into the screen it opens on.
    if (QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // The available area leaves out the taskbar and similar strips of the desktop.
        const QRect avail = scr->availableGeometry();
        width = std::min(width, avail.width());
        height = std::min(height, avail.height());
        // Clamped after the size is cut, so the range is valid. On a screen with 1366 by 728 free
        // at the origin, the designed window keeps its 1204 by 661, but left goes from 263 to 1366
        // - 1204 = 162 and top from 193 to 728 - 661 = 67.
        left = std::clamp(left, avail.left(), avail.right() + 1 - width);
        top = std::clamp(top, avail.top(), avail.bottom() + 1 - height);
    }
    // setGeometry and geometry() both leave out the window frame, so saving and restoring does not
    // make the window creep.
    setGeometry(left, top, width, height);
}

// ---- start-up and shut-down ------------------------------------------------------------------

void TStdMainForm::FormCreate()
{
    // The pane starts hidden, as it is when CloseProject has run: without a project it has nothing
    // to show.
    m_ProjectTreeManager.HidePane();
    QCoreApplication::setApplicationName(AppCaption);
    setWindowTitle(AppCaption);
    // Without a drivers manager the default folders and drivers are not read, and the list of
    // recent projects is not filled. FormDestroy makes the same test before writing them back.
    if (CDriversManager* drivers = GetDriversManager()) {
        // Path and language are set before LoadDrivers below, so they are in place when the
        // drivers are loaded.
        drivers->SetLangPath(GetAppFolder(FolderLang));
        drivers->SetLang(GetCurrentLangId());
        TIniManager* ini = GetIniManager();
        // A folder missing from the ini file keeps the value the array already holds, because that
        // value is passed as the default.
        for (int k = 0; k < dkCount; ++k) {
            const QString key = QString::fromLatin1(DefaultKindKeys[k]);
            m_DefaultDirs[size_t(k)] =
                ini->GetIniString(QStringLiteral("Default Directory"), key, m_DefaultDirs[size_t(k)]);
            const QString guid = ini->GetIniString(QStringLiteral("Default Driver"), key,
                                                   QString::fromStdString(GuidToString(GUID_NULL)));
            // Text that does not parse as a GUID ends as GUID_NULL, the same as a missing key, so
            // a damaged entry cannot stop the start.
            m_DefaultDrivers[size_t(k)] = GuidFromString(guid.toStdString()).value_or(GUID_NULL);
        }
        drivers->LoadDrivers(GetAppFolder(FolderDrivers));
        FillRecentProjectsPane();
    }
    BeforeLoadModules();
    // The module manager has to exist before the module ribbon items are built, the correction
    // grid is asked about and the modules are told of the start, all further down.
    CreateModuleManager();
    m_ribbon->SetActiveTab(m_ribbon->FindTab(QStringLiteral("ARibbonPrincipale")));
    ApplyLanguageTexts();
    // Comes before the two steps that depend on its outcome: the test for an empty Topografia tab
    // and the moving of the help buttons.
    BuildModuleRibbonItems();
    RefreshModelList();
    TRibbonTab* topo = m_ribbon->FindTab(QStringLiteral("ARibbonTopografia"));
    // BuildRibbon leaves this tab without groups, so one that is still empty received nothing from
    // the modules and is hidden.
    if (topo->Groups().isEmpty())
        m_ribbon->SetTabVisible(topo, false);
    if (auto* finestre = m_ribbon->findChild<TRibbonGroup*>(QStringLiteral("GemraBarFinestreMain"))) {
        // Each call puts its button last, so the order of the two calls leaves the guide next to
        // last and the about button at the very end.
        finestre->MoveToEnd(finestre->findChild<QToolButton*>(QStringLiteral("lbtnOnlineGuide")));
        finestre->MoveToEnd(finestre->findChild<QToolButton*>(QStringLiteral("lbtnAbout")));
    }
    // The correction-grid tools come with their module.
    const bool corrGrid = m_ModuleManager && m_ModuleManager->CorrectionGridModuleLoaded();
    if (auto* bar = qobject_cast<QToolBar*>(m_components.value(QStringLiteral("toolbarImgCorrGrid"))))
        bar->setVisible(corrGrid);
    for (const char* n :
         {"CadActionMMImgCorrRefGrid", "CadActionMMMoveVtxOfImgCorrRefGrid", "CadActionMMEditSizeOfImgCorrRefGrid"})
        m_actions.value(QString::fromLatin1(n))->setVisible(corrGrid);
    LoadOptions();
    UpdateCaption();
    NotifyModulesStarted();
    TIniManager* ini = GetIniManager();
    const int dockHeight = ini->GetIniInteger(QStringLiteral("GUI"), QStringLiteral("MainDockSiteHeight"), 100);
    // The stored height is held to at least 20, so a stored 5 or a negative number still leaves a
    // strip to see.
    resizeDocks({m_bottomPanel}, {std::max(20, dockHeight)}, Qt::Vertical);
    const int fontSize = ini->GetIniInteger(QStringLiteral("GUI"), QStringLiteral("MainInfoFontSize"), -1);
    // The default -1 and any size up to 7 keep the list's own font.
    if (fontSize > 7) {
        QFont f = m_infoList->font();
        f.setPointSize(fontSize);
        m_infoList->setFont(f);
    }
    // Follows the decision on the correction-grid bar, because bars that are hidden at this point
    // are skipped when layouts are loaded.
    LoadToolbarLayouts();
}

void TStdMainForm::showEvent(QShowEvent* e)
{
    TBaseMainForm::showEvent(e);
    // A show event can come more than once in the window's life; the rest of this method is for
    // the first one only.
    if (m_Shown)
        return;
    m_Shown = true;
    // Posted, not called, so it is handled from the event loop after this method has returned.
    PostMessage(this, 2147); // the command line's file, once the window shows
    const bool expanded =
        GetIniManager()->GetIniBoolean(QStringLiteral("RibbonState"), QStringLiteral("Expanded"), true);
    // Applied before the signal is connected, so restoring the state does not write it back to the
    // ini file. From then on each change by the user is stored as it happens.
    m_ribbon->SetCollapsed(!expanded);
    connect(m_ribbon, &TRibbon::CollapsedChanged, this, [this](bool collapsed) {
        if (m_Shown)
            GetIniManager()->SetIniBoolean(QStringLiteral("RibbonState"), QStringLiteral("Expanded"), !collapsed);
    });
    raise();
}

// Lets the base handle the event first, so the window has been painted before the spare bars are
// considered.
bool TStdMainForm::event(QEvent* e)
{
    const bool done = TBaseMainForm::event(e);
    if (e->type() == QEvent::Paint && m_SpareBarsDue) {
        // Cleared before the timer is set, so the further paints that arrive until it fires do not
        // ask for a second set of bars.
        m_SpareBarsDue = false;
        // A zero timer waits for the event loop, because adding bars changes the layout and does
        // not belong inside a paint event.
        QTimer::singleShot(0, this, [this] { AddSpareBars(this); });
    }
    return done;
}

void TStdMainForm::closeEvent(QCloseEvent* e)
{
    // A refusal keeps the window open, and the bar layouts are then not written. They are saved
    // only once closing is certain.
    if (!HandleFormClose()) {
        e->ignore();
        return;
    }
    SaveToolbarLayouts();
    e->accept();
}

void TStdMainForm::FormDestroy()
{
    TIniManager* ini = GetIniManager();
    const QString s = QStringLiteral("SCREEN");
    // The same measure that ApplyPlacement hands to setGeometry.
    const QRect g = geometry();
    ini->SetIniInteger(s, QStringLiteral("M_LEFT"), g.left());
    ini->SetIniInteger(s, QStringLiteral("M_TOP"), g.top());
    ini->SetIniInteger(s, QStringLiteral("M_WIDTH"), g.width());
    ini->SetIniInteger(s, QStringLiteral("M_HEIGHT"), g.height());
    ini->SetIniInteger(s, QStringLiteral("WINDOW_STATE"), isMaximized() ? 2 : isMinimized() ? 1 : 0);
    if (auto* combo = qobject_cast<QComboBox*>(m_components.value(QStringLiteral("TBXTrgSelected"))))
        combo->clear();
    // Without a drivers manager FormCreate did not read these values, so writing them would
    // replace the stored ones with values that were never loaded.
    if (GetDriversManager())
        for (int k = 0; k < dkCount; ++k) {
            const QString key = QString::fromLatin1(DefaultKindKeys[k]);
            ini->SetIniString(QStringLiteral("Default Directory"), key, m_DefaultDirs[size_t(k)]);
            ini->SetIniString(QStringLiteral("Default Driver"), key,
                              QString::fromStdString(GuidToString(m_DefaultDrivers[size_t(k)])));
        }
    SaveStateOnDestroy();
}

void TStdMainForm::ShowTutorialVideos()
{
    // One video window at most: a second request brings the open one forward.
    if (m_Filmati) {
        m_Filmati->raise();
        m_Filmati->activateWindow();
        return;
    }
    auto* videos = new TFormFilmati(this);
    m_Filmati = videos;
    videos->LoadVideoList();
    // The box is ticked before the callback is attached, so showing the stored choice is not taken
    // for a change by the user.
    videos->ckAvvioAutomatico->setChecked(m_ShowVideosAtStart);
    videos->OnAutoStartChanged = [this](bool on) { SetVideosAtStartup(on); };
    videos->show();
}

void TStdMainForm::LoadOptions()
{
    TBaseMainForm::LoadOptions();
    // With nothing stored the answer is true, so the videos are wanted until someone turns them
    // off. ForwardIdle reads the result.
    m_ShowVideosAtStart = GetIniManager()->GetIniBoolean(QStringLiteral("GUIDA"), QStringLiteral("FILMATI_AUTO"), true);
}

void TStdMainForm::SaveOptions()
{
    TBaseMainForm::SaveOptions();
    GetIniManager()->SetIniBoolean(QStringLiteral("GUIDA"), QStringLiteral("FILMATI_AUTO"), m_ShowVideosAtStart);
}

// Runs whenever the program is idle, so each step here has to be cheap or guarded to happen once.
void TStdMainForm::ForwardIdle(bool done)
{
    TBaseMainForm::ForwardIdle(done);
    UpdateModuleToolActions();
    // The tutorial videos open once at start when asked for and their list has an address; the
    // debug log opens once when asked for.
    if (!m_VideosShown) {
        // Set before the window opens, so idle passes that arrive while it is being built do not
        // open another. It is also set when no videos are wanted, so turning the option on later
        // opens nothing until the next start.
        m_VideosShown = true;
        if (m_ShowVideosAtStart && !TFormFilmati::ListAddress().trimmed().isEmpty())
            ShowTutorialVideos();
    }
    InitDebugLog();
}

// ---- texts -----------------------------------------------------------------------------------

void TStdMainForm::ApplyLanguageTexts()
{
    // From here the texts given while building are replaced by those of the current language,
    // found by object name. Most lookups pass over a name that is not there, which leaves the
    // built-in text in place. FormCreate calls this before the module ribbon items are built.
    m_ribbon->ApplicationMenu()->SetExtraPaneHeader(LoadLangString(20381));
    for (const TMainCommandRow& row : MainCommandRows()) {
        // An action wins over a component of the same name. A row found in neither map is skipped.
        QObject* c = m_actions.value(QString::fromLatin1(row.Control));
        if (!c)
            c = m_components.value(QString::fromLatin1(row.Control));
        if (!c)
            continue;
        // Starts from the text now shown, so a row without a caption id can still lend its present
        // caption to the hint.
        QString caption = c->property("text").toString();
        if (row.CaptionId > 0) {
            caption = LoadLangString(row.CaptionId);
            if (CaptionTakesDots(row.CaptionId))
                caption += QStringLiteral("...");
            // Only actions take the caption. A tool button such as btnTileVertically keeps its
            // sign and gets just the tip below.
            if (auto* a = qobject_cast<QAction*>(c))
                a->setText(caption);
        }
        QString hint;
        // A positive HintId is a text id, -1 repeats the caption and -2 repeats it without its
        // dots. For caption 20380, which gets dots added, -1 gives a tip ending in dots and -2 one
        // without them. Zero leaves the tip alone.
        if (row.HintId > 0)
            hint = LoadLangString(row.HintId);
        else if (row.HintId == -1)
            hint = caption;
        else if (row.HintId == -2)
            hint = QString(caption).remove(QStringLiteral("..."));
        if (row.HintId != 0)
            c->setProperty("toolTip", hint);
    }
    for (const TTextRow& row : OtherTexts) {
        QObject* c = m_actions.value(QString::fromLatin1(row.Component));
        if (!c)
            c = m_components.value(QString::fromLatin1(row.Component));
        if (!c)
            continue;
        // Set as a property because the object may be an action or a button, and both have one
        // named text.
        if (row.Caption)
            c->setProperty("text", LoadLangString(row.Caption));
        if (row.Hint)
            c->setProperty("toolTip", LoadLangString(row.Hint));
    }
    const std::pair<const char*, int> tabs[] = {{"ARibbonPrincipale", 22400}, {"ARibbonTopografia", 22404},
                                                {"ARibbonCatasto", 22402},    {"ARibbonModellazione", 22403},
                                                {"ARibbonImg", 22406},        {"GemraRibbonFieldSurvey", 233000}};
    // FormCreate has already used the same tab names. The tab captions are set even on a hidden
    // tab, which then needs no text when shown.
    for (const auto& [name, id] : tabs)
        m_ribbon->SetTabCaption(m_ribbon->FindTab(QString::fromLatin1(name)), LoadLangString(id));
    const std::pair<const char*, int> groups[] = {
        {"ToolBarIMG", 22510},           {"GemraBarFile", 22500},           {"GemraBarModifica", 22501},
        {"GemraBarFinestreMain", 22502}, {"GemraBarToolsCAD", 22504},       {"GemraBarFunzioni", 22505},
        {"GemraBarProposta", 22506},     {"GemraBarTriangolazioni", 22509}, {"GemraBarModellazioneAvanzata", 22508},
        {"GemraBarManagerBar9", 233025}, {"GemraBarManagerBar10", 233026},  {"GemraBarManagerBar11", 233027}};
    // Groups, galleries and separators are searched among the ribbon's children by type and name,
    // so one that was not built is simply passed over.
    for (const auto& [name, id] : groups)
        if (auto* g = m_ribbon->findChild<TRibbonGroup*>(QString::fromLatin1(name)))
            g->SetCaption(LoadLangString(id));
    const std::pair<const char*, int> galleries[] = {{"rgFunzioniAvanzate", 22600},
                                                     {"rbTIN", 22601},
                                                     {"rgCatastoModelli", 22602},
                                                     {"rgCatastoDisegni", 22603},
                                                     {"rgCatastoAutoallestito", 22604},
                                                     {"rgCatastoFunzioni", 22605},
                                                     {"rgCADMisure", 22606},
                                                     {"rgCADAvanzate", 22607},
                                                     {"rgCAD_CAD", 22608},
                                                     {"rgCAD_COGO", 22649},
                                                     {"rgCADGuide", 22609},
                                                     {"rgCADVincoli", 22610},
                                                     {"rgCADSnap", 22612},
                                                     {"rgCADDisegno", 22613},
                                                     {"rgCADFinestre", 22614},
                                                     {"rgCADViste", 22615},
                                                     {"rgPrincipaleModifica", 22616},
                                                     {"rgPrincipaleSelezione", 22617},
                                                     {"rgPrincipaleImmagini", 22619}};
    for (const auto& [name, id] : galleries)
        if (auto* g = m_ribbon->findChild<TRibbonGallery*>(QString::fromLatin1(name)))
            g->SetCaption(LoadLangString(id));
    // This button shows its action's text, so only the tip is set here.
    if (auto* axes = m_ribbon->findChild<QToolButton*>(QStringLiteral("rgCADASSI")))
        axes->setToolTip(LoadLangString(22611));
    const std::pair<const char*, int> separators[] = {
        {"dxBarSeparator9", 22622}, {"dxBarSeparator6", 22623}, {"dxBarSeparator2", 22624}};
    for (const auto& [name, id] : separators)
        if (auto* a = m_ribbon->findChild<QAction*>(QString::fromLatin1(name)))
            a->setText(LoadLangString(id));
    const std::pair<const char*, int> bars[] = {{"toolbarFinestre", 22625}, {"toolbarCAD", 22626},
                                                {"toolbarSnap", 22627},     {"toolbarFunzioni", 22628},
                                                {"toolbarMisure", 22629},   {"toolbarLineeGuida", 22630},
                                                {"toolbarPiani", 22631},    {"toolbarImgCorrGrid", 22650}};
    // The window title of a tool bar is the name it has in the main window's menu of bars.
    for (const auto& [name, id] : bars)
        if (auto* bar = qobject_cast<QToolBar*>(m_components.value(QString::fromLatin1(name))))
            bar->setWindowTitle(LoadLangString(id));
    const std::pair<const char*, int> menus[] = {{"dxBarSubItem_Print", 22618},
                                                 {"PrjTreeView_Sort_Submenu", 22636},
                                                 {"dxbsSpecialNewPtSubMenu", 20420},
                                                 {"dxBarSubItem8", 20419}};
    // Works for sub-menus because their menuAction was registered; the cast gives null for an
    // entry of another type, and the row is skipped.
    for (const auto& [name, id] : menus)
        if (auto* a = qobject_cast<QAction*>(m_components.value(QString::fromLatin1(name))))
            a->setText(LoadLangString(id));
    if (QObject* io = m_components.value(QStringLiteral("dxBarSubItemImportExport")))
        io->setProperty("text", LoadLangString(22651));
    // The sub-menu the item opens carries the same caption.
    if (auto* ioMenu = findChild<QMenu*>(QStringLiteral("dxBarSubItemImportExport_menu")))
        ioMenu->setTitle(LoadLangString(22651));
    if (QObject* print = m_components.value(QStringLiteral("dxBarSubItem_PrintApp")))
        print->setProperty("text", LoadLangString(22618));
    m_prjPane->setWindowTitle(LoadLangString(20220));
    // The File group is hidden once its caption is set: its image commands live on "Immagini".
    if (auto* file = m_ribbon->findChild<TRibbonGroup*>(QStringLiteral("GemraBarFile")))
        file->hide();
}

// ---- commands --------------------------------------------------------------------------------

void TStdMainForm::RegisterMainCommands()
{
    // Each row is registered, with or without a component. A command without a control has no
    // button or menu item here but can still be run by id or name.
    for (const TMainCommandRow& row : MainCommandRows()) {
        const QString control = QString::fromLatin1(row.Control);
        QObject* component = nullptr;
        // The cast gives both branches one type, since one yields a QAction and the other a
        // QObject pointer.
        if (!control.isEmpty())
            component = m_actions.value(control, nullptr) ? static_cast<QObject*>(m_actions.value(control))
                                                          : m_components.value(control);
        RegisterCmdComp(component, row.Id, this, QString::fromLatin1(row.Name));
    }
    CreateExecutors();
}

void TStdMainForm::UpdateCommandSets(ICommandSet* e, ICommandSet* c)
{
    // These four conditions carry the whole table below: an open project, an active document in
    // it, a drivers manager, and recent projects to offer while no project is open. D includes P,
    // so a command that needs a document needs no second test.
    const bool P = m_Project != nullptr;
    const bool D = P && GetActiveDocument();
    const bool M = GetDriversManager() != nullptr;
    const bool R = !P && !GetRecentProjects().isEmpty();
    // Adds or removes, so a command enabled in an earlier pass is switched off again when its
    // condition has gone.
    auto set = [e](int32_t id, bool on) { on ? e->Add(id) : e->Remove(id); };
    for (int32_t id : {99, 307, 308, 309})
        e->Add(id);
    set(110, R);
    set(100, M);
    set(101, M);
    set(102, P);
    set(103, P);
    set(104, D);
    set(109, P);
    set(120, M);
    set(121, M);
    set(123, M);
    set(124, P);
    set(150, M);
    set(151, M);
    for (int32_t id : {140, 2046, 2990})
        e->Add(id);
    set(2024, D);
    set(2016, D);
    e->Add(3208);
    set(3209, P);
    // Window arrangement needs at least one child, whereas 302 below needs a current one.
    const bool children = m_mdi && !m_mdi->subWindowList().isEmpty();
    for (int32_t id : {200, 201, 202, 203})
        set(id, children);
    e->Add(251);
    set(302, m_mdi && m_mdi->currentSubWindow());
    e->Add(330);
    e->Add(331);
    // The tree manager is asked about the selected node on each pass, which is why a change of
    // selection in the tree invalidates the command states. Two of its answers, for moving up and
    // down, come from one method with a flag.
    TProjectTreeManager& tree = m_ProjectTreeManager;
    set(341, tree.CanDeleteSelected());
    set(342, tree.HasSelection());
    set(344, tree.CanRenameSelected());
    set(345, tree.CanMoveSelected(true));
    set(346, tree.CanMoveSelected(false));
    set(347, tree.CanSort());
    set(348, tree.CanNewSubDocument());
    e->Add(340);
    set(306, P);
    set(2015, D);
    for (int32_t id : {2012, 2035, 2036, 2022})
        e->Add(id);
    // The order of these three calls matters: the base form and then the modules see what was set
    // before them and can change it. A state set after them would overrule the modules.
    UpdateCadastreCommandStates(e, c, nullptr);
    TBaseMainForm::UpdateCommandSets(e, c);
    UpdateModuleCommandStates(e, c);
    // Enter runs the properties only while they are enabled and no command waits for input in
    // the drawing, so it reaches the focused control or the command otherwise (a polyline ends
    // with it, whatever is selected).
    const auto* cad = dynamic_cast<const TCadWindowBase*>(GetActiveCadForm());
    // A window that is no CAD window gives a null cast and counts as having no command running.
    const bool commandRunning = cad && cad->IsCommandRunning();
    // Read after the base and the modules have spoken, so Contains sees the final state of 2009.
    // An empty key sequence takes Enter away from the action.
    if (QAction* props = m_actions.value(QStringLiteral("ActionEditProperty")))
        props->setShortcut(e->Contains(2009) && !commandRunning ? QKeySequence(Qt::Key_Return) : QKeySequence());
}

bool TStdMainForm::ExecuteCommand(TCommandInvokePath* path, int32_t id, intptr_t parameter)
{
    // Handles the few ids that belong to this window and passes the others on. Returning true ends
    // the search, so ids 99 and 160 to 163 are taken here without doing anything.
    try {
        switch (id) {
        case 99:
        case 160:
        case 161:
        case 162:
        case 163:
            return true;
        case 309:
            m_ribbon->SetCollapsed(true);
            return true;
        default:
            break;
        }
    } catch (...) {
        // The failed command is reported and counts as handled, so it is not offered to the
        // modules or the base form as well.
        brvMsgBox(nullptr,
                  QStringLiteral("An unhandled exception has occurred while trying to execute the command %1.").arg(id),
                  QString(), MB_OK | MB_ICONERROR);
        return true;
    }
    // The modules are asked before the base form, so a module that handles an id keeps the base
    // from seeing it.
    if (ExecuteModuleCommand(id, parameter))
        return true;
    return TBaseMainForm::ExecuteCommand(path, id, parameter);
}

// ---- overrides -------------------------------------------------------------------------------

bool TStdMainForm::CloseProject()
{
    const bool closed = TBaseMainForm::CloseProject();
    // When the base refuses to close, the pane stays as it is. Otherwise its side and width are
    // saved while it is still in place, and only then is it hidden.
    if (closed) {
        m_ProjectTreeManager.SaveSettings();
        m_ProjectTreeManager.HidePane();
    }
    return closed;
}

void TStdMainForm::TouchRecentProject(const QString& path)
{
    TBaseMainForm::TouchRecentProject(path);
    // The base has changed the list by now, so the pane is filled from the new order.
    FillRecentProjectsPane();
}

bool TStdMainForm::AddMDIChild(QWidget* window)
{
    if (!TBaseMainForm::AddMDIChild(window))
        return false;
    // A window whose parent is already a sub-window frame was placed before and is not framed a
    // second time.
    if (m_mdi && !qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        // Asked before the new frame becomes the current one (the active one is none while
        // another top-level window has the focus).
        const QMdiSubWindow* active = m_mdi->currentSubWindow();
        // The new window opens maximised when the current one is, so the user does not drop out of
        // the maximised view.
        const bool maximised = active && active->isMaximized();
        QMdiSubWindow* sub = m_mdi->addSubWindow(window);
        // The filter lets eventFilter see the frame's close event and note its place.
        sub->installEventFilter(this);
        // A window deleted on its own (its token closed) takes its frame with it. When the frame
        // itself is being destroyed (and takes the window with it) it is no longer a sub-window:
        // the guard holds it as a plain object, and the deferred delete dies with it.
        QPointer<QObject> frame = sub;
        connect(window, &QObject::destroyed, this, [this, frame] {
            if (frame)
                frame->deleteLater();
            // Entries that have turned null are dropped here, including the one of the window just
            // destroyed.
            m_ChildWindows.removeAll(nullptr);
            RefreshWindowTabs();
        });
        PlaceNewChild(sub, maximised);
    }
    return true;
}

void TStdMainForm::PlaceNewChild(QMdiSubWindow* sub, bool maximised)
{
    // Places are kept by object name, so windows that share a name share one place, and the last
    // one closed sets it. A window without a name has none and takes the default size.
    const auto kept = m_ChildPlacements.constFind(sub->widget()->objectName());
    const bool known = !sub->widget()->objectName().isEmpty() && kept != m_ChildPlacements.constEnd();
    // Two reasons lead here: the window current until now was maximised, or this one was when last
    // remembered.
    if (maximised || (known && kept->Maximised)) {
        sub->showMaximized();
        return;
    }
    const QRect area = m_mdi->viewport()->rect();
    if (known && kept->Frame.isValid()) {
        sub->setGeometry(kept->Frame);
    } else {
        // The frame's own hint is its contents' minimum (a grid a few rows high): a list or view
        // opens on two thirds of the area at least, where the area's own placement puts it.
        const QSize hint = sub->sizeHint();
        // In an area of 1200 by 900, a list with a hint of 300 by 650 opens at 800 by 650: two
        // thirds win for the width and the hint wins for the height.
        sub->resize(std::max(hint.width(), area.width() * 2 / 3), std::max(hint.height(), area.height() * 2 / 3));
    }
    sub->show();
    // A kept frame may come from a time when the area was larger, and a hint may exceed it, so the
    // result is fitted once the window is shown.
    FitIntoArea(sub, area);
}

// Notes where a child was, for PlaceNewChild to use when a window of that name opens again.
void TStdMainForm::RememberPlacement(QMdiSubWindow* sub)
{
    const QString name = sub && sub->widget() ? sub->widget()->objectName() : QString();
    // A missing frame or widget gives an empty name and stops here, before sub is used. A
    // minimised window keeps its earlier record, so it does not come back as a title strip.
    if (name.isEmpty() || sub->isMinimized())
        return;
    TChildPlacement& p = m_ChildPlacements[name];
    // While maximised only the flag changes. The frame from the last normal state stays in the
    // record.
    p.Maximised = sub->isMaximized();
    if (!p.Maximised)
        p.Frame = sub->geometry();
}

bool TStdMainForm::eventFilter(QObject* watched, QEvent* e)
{
    // The place is noted as the close event arrives, while the frame still has its geometry. A
    // close that is then refused does no harm, as the next one overwrites the record.
    if (e->type() == QEvent::Close)
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched); sub && sub->mdiArea() == m_mdi)
            RememberPlacement(sub);
    // When the area shrinks, windows that would stick out are moved and cut to fit. Enlarging it
    // leaves those that already fit as they are.
    if (m_mdi && watched == m_mdi->viewport() && e->type() == QEvent::Resize)
        for (QMdiSubWindow* sub : m_mdi->subWindowList())
            FitIntoArea(sub, m_mdi->viewport()->rect());
    // This method only observes; whether an event is swallowed is left to the base.
    return TBaseMainForm::eventFilter(watched, e);
}

void TStdMainForm::CloseAllMDIChildren()
{
    // Closed with the project, not by the user: each is left as it was seen last.
    if (m_mdi)
        for (QMdiSubWindow* sub : m_mdi->subWindowList())
            RememberPlacement(sub);
    // The lines and nodes of the closing project go first, before the base closes the windows.
    m_infoList->clear();
    m_ProjectTreeManager.Clear();
    TBaseMainForm::CloseAllMDIChildren();
}

void TStdMainForm::UpdateCaption()
{
    // Without a project, or with one that has no file name yet, the title is the program's caption
    // alone. Otherwise the file name without its folder comes first, followed by a dash and the
    // caption.
    const QString file = m_Project ? QFileInfo(m_Project->GetProjectFileName()).fileName() : QString();
    setWindowTitle(file.isEmpty() ? AppCaption : file + QStringLiteral(" - ") + AppCaption);
    RefreshWindowTabs();
}

void TStdMainForm::RefreshWindowTabs()
{
    // The MDI area shows its windows as tabs; their titles follow the windows themselves.
    if (m_mdi)
        m_mdi->update();
}

void TStdMainForm::ShowOnOffMessage(bool on)
{
    // The two ids are the texts for on and off.
    AddInfoLine(LoadLangString(on ? 414 : 416), 0);
}

void TStdMainForm::RefreshModelList()
{
    // Does nothing while no model list belongs to this window.
    if (TModelList* list = TModelList::Of(this))
        list->RefreshModelList();
}

void TStdMainForm::AddInfoLine(const QString& text, int kind)
{
    // The line goes through the link, not straight into the list widget. While there is no link
    // the text is dropped.
    if (TMainWndLink* link = TMainWndLink::Instance())
        link->AddInfoLine(text, kind);
}

void TStdMainForm::ClearInfoLines()
{
    if (TMainWndLink* link = TMainWndLink::Instance())
        link->ClearInfoLines();
}

QStringList TStdMainForm::UiStateInfoLines()
{
    QStringList lines;
    for (int i = 0; i < m_infoList->count(); ++i)
        lines << m_infoList->item(i)->text();
    return lines;
}

void TStdMainForm::ToggleInfoPanel()
{
    m_bottomPanel->setVisible(!m_bottomPanel->isVisible());
}

bool TStdMainForm::IsCmdEnabledProperties(QWidget* window, CDocument* document, void* tracker)
{
    // Enter belongs to the command look-up box while it has the focus.
    if (TCmdLookUpBox* box = TCmdLookUpBox::Of(this); box && box->IsActiveWithFocus())
        return false;
    return TBaseMainForm::IsCmdEnabledProperties(window, document, tracker);
}

// ---- recent projects and bar layouts ---------------------------------------------------------

void TStdMainForm::FillRecentProjectsPane()
{
    QListWidget* pane = m_ribbon->ApplicationMenu()->ExtraPane();
    // Drawing is held back until the list is complete, so it does not flicker row by row.
    pane->setUpdatesEnabled(false);
    pane->clear();
    const int rowHeight = pane->fontMetrics().height() + 6;
    for (const QString& path : GetRecentProjects()) {
        // The item's text is the full path, because ExtraPaneItemClick opens exactly that text.
        // Any shortening happens in the delegate when the row is painted.
        auto* item = new QListWidgetItem(path, pane);
        item->setToolTip(QDir::toNativeSeparators(path));
        // No width of its own: the row is as wide as the pane and its text is cut to fit.
        item->setSizeHint(QSize(1, rowHeight));
    }
    pane->setUpdatesEnabled(true);
}

void TStdMainForm::ExtraPaneItemClick(int index)
{
    QListWidget* pane = m_ribbon->ApplicationMenu()->ExtraPane();
    // The index may come from a list that has changed since, so it is checked against the rows now
    // there.
    if (index < 0 || index >= pane->count())
        return;
    // Copied out before the list is refilled, since refilling deletes the item it came from.
    const QString path = pane->item(index)->text();
    // Taken off before anything is opened, so a file that no longer exists disappears from the
    // list along with the message about it.
    RemoveRecentProject(path);
    FillRecentProjectsPane();
    if (!QFileInfo::exists(path)) {
        brvMsgBox(this, LoadLangMessage(HInstance, 1012, path), QCoreApplication::applicationName(),
                  MB_OK | MB_ICONERROR);
        return;
    }
    // The ending is compared without regard to case, so both job.fbk and JOB.FBK are opened as
    // field books.
    const bool fieldBook = QFileInfo(path).suffix().compare(QStringLiteral("fbk"), Qt::CaseInsensitive) == 0;
    // The folder becomes the default for loading only when the project did open.
    if (OpenProjectFile(path, fieldBook, false))
        m_DefaultDirs[dkLoad] = QFileInfo(path).absolutePath();
}

namespace {

// Ties a bar's object name to its section in the layout file. An empty Bar stands for the quick
// access bar, which belongs to the ribbon and is not in m_components.
struct TBarFile {
    const char* Bar;
    const char* Section;
};
// In this order when saving and loading; the quick access bar always, the others while shown.
const TBarFile BarFiles[] = {
    {"", "ToolBar_QuickAccess"},
    {"toolbarFinestre", "ToolBar_Windows"},
    {"toolbarCAD", "ToolBar_CAD1"},
    {"toolbarSnap", "ToolBar_CADSnap"},
    {"toolbarFunzioni", "ToolBar_CAD2"},
    {"toolbarMisure", "ToolBar_CADMeasures"},
    {"toolbarLineeGuida", "ToolBar_CADGuidelines"},
    {"toolbarPiani", "ToolBar_CADEntityOrder"},
    {"toolbarImgCorrGrid", "ToolBar_ImgCorrGrid"},
};
const QString UserBarsHeader = QStringLiteral("Header");

} // namespace

void TStdMainForm::LoadToolbarLayouts()
{
    const QString config = GetAppFolder(FolderConfig);
    for (const TBarFile& row : BarFiles) {
        QToolBar* bar = *row.Bar ? qobject_cast<QToolBar*>(m_components.value(QString::fromLatin1(row.Bar)))
                                 : m_ribbon->QuickAccessBar();
        // isHidden is true only for a bar that was switched off. isVisible would not serve,
        // because it is false for each bar as long as the main window itself is not on screen.
        if (bar && (!*row.Bar || !bar->isHidden()))
            LoadBarLayout(bar, config + QStringLiteral("ToolBars_v12.ini"), QString::fromLatin1(row.Section), 1, false);
    }
    const QString userFile = config + QStringLiteral("UserToolBars_v12.ini");
    if (QFileInfo(userFile).isFile()) {
        const TIniFile ini(userFile);
        // Without a stored count the loop does not run. The names are numbered from zero, so a
        // count of 2 reads Toolbar_0_Name and Toolbar_1_Name.
        const int count = ini.ReadInteger(UserBarsHeader, QStringLiteral("ToolbarCount"), 0);
        for (int i = 0; i < count; ++i) {
            const QString name = ini.ReadString(UserBarsHeader, QStringLiteral("Toolbar_%1_Name").arg(i));
            if (name.isEmpty())
                continue;
            auto* bar = new QToolBar(name, this);
            // The name is caption, object name and ini section in one, so SaveToolbarLayouts can
            // write the bar back from its object name alone.
            bar->setObjectName(name);
            // This mark is how SaveToolbarLayouts tells the user's bars from the classic and spare
            // ones.
            bar->setProperty("userBar", true);
            bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
            addToolBar(Qt::TopToolBarArea, bar);
            LoadBarLayout(bar, userFile, name, 1, true);
        }
    }
    // The spare bars are hidden: built after the window's first paint, they do not delay it.
    m_SpareBarsDue = true;
    raise();
}

void TStdMainForm::SaveToolbarLayouts()
{
    const QString config = GetAppFolder(FolderConfig);
    for (const TBarFile& row : BarFiles) {
        QToolBar* bar = *row.Bar ? qobject_cast<QToolBar*>(m_components.value(QString::fromLatin1(row.Bar)))
                                 : m_ribbon->QuickAccessBar();
        // A bar that is hidden now is not written, so SaveBarLayout does not touch its section.
        // The test is the one used for loading.
        if (bar && (!*row.Bar || !bar->isHidden()))
            SaveBarLayout(bar, config + QStringLiteral("ToolBars_v12.ini"), QString::fromLatin1(row.Section));
    }
    const QString userFile = config + QStringLiteral("UserToolBars_v12.ini");
    TIniFile ini(userFile);
    ini.WriteInteger(UserBarsHeader, QStringLiteral("ToolbarCount"), 0);
    int count = 0;
    for (QToolBar* bar : findChildren<QToolBar*>()) {
        // The search takes in all tool bars below the window, among them the classic bars and the
        // spare ones, and keeps only those marked as the user's.
        if (!bar->property("userBar").toBool())
            continue;
        ++count;
        ini.WriteInteger(UserBarsHeader, QStringLiteral("ToolbarCount"), count);
        // The count has already gone up, so the first bar is written as Toolbar_0_Name with a
        // count of 1, the numbering that LoadToolbarLayouts expects.
        ini.WriteString(UserBarsHeader, QStringLiteral("Toolbar_%1_Name").arg(count - 1), bar->objectName());
        // Two writers share this file: the object here and SaveBarLayout, which is given only the
        // path. The header is put on disk before the other one writes.
        ini.UpdateFile();
        SaveBarLayout(bar, userFile, bar->objectName());
        // Takes in what SaveBarLayout has just written. Without it the next UpdateFile would work
        // from a copy that lacks that bar's section.
        ini.Reload();
    }
}
