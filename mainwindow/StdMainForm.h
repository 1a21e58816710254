#pragma once
// The designed main window: its actions bound to the command table, the ribbon with its tabs,
// groups and galleries, the quick access bar and the application menu with the recent projects,
// the classic tool bars, the project pane, the information panel and the MDI area; start-up,
// showing, closing and shutting down; the main window's command states and its first step of
// command execution.

#include "mainwindow/BaseMainForm.h"

#include <QHash>
#include <QPointer>
#include <QRect>

class QDockWidget;
class QFontMetrics;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeWidget;
class TApplicationMenu;
class TRibbon;
class TRibbonGallery;
class TRibbonGroup;
class TRibbonTab;

class TStdMainForm : public TBaseMainForm {
    Q_OBJECT
public:
    explicit TStdMainForm(QWidget* parent = nullptr);
    ~TStdMainForm() override;

    // The window's action, bar or other component of that name; null when there is none.
    QAction* Action(const QString& name) const { return m_actions.value(name); }
    QList<QToolBar*> ClassicBars() const { return m_classicBars; }
    TRibbon* Ribbon() const { return m_ribbon; }
    QListWidget* InfoList() const { return m_infoList; }
    QTreeWidget* ProjectTree() const { return m_prjTree; }
    QDockWidget* ProjectPane() const { return m_prjPane; }
    QMdiArea* MdiArea() const { return m_mdi; }

    virtual void InitBarsAndActions();
    virtual void LoadToolbarLayouts();
    virtual void SaveToolbarLayouts();
    virtual void FillRecentProjectsPane();
    // A recent project's path as its row shows it in `width` pixels: the folder loses its middle
    // first, so that the file name stays whole while it fits alone.
    static QString RecentPathShown(const QString& path, const QFontMetrics& metrics, int width);
    void ApplyLanguageTexts();
    void ExtraPaneItemClick(int index);

    // Start-up after construction, and shut-down before destruction.
    void FormCreate();
    void FormDestroy();

    void RegisterMainCommands();
    void UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked) override;
    bool ExecuteCommand(TCommandInvokePath* path, int32_t id, intptr_t parameter) override;
    void ForwardIdle(bool done) override;

    bool CloseProject() override;
    void TouchRecentProject(const QString& path) override;
    void CloseAllMDIChildren() override;
    // A child not framed yet (a list, a further view) gets its frame in the window area: shown
    // maximised while the active window is, else as the user left the last window of its kind
    // (by its object name) in this run, else at a size that shows its contents.
    bool AddMDIChild(QWidget* window) override;
    void UpdateCaption() override;
    void RefreshWindowTabs() override;
    void ShowOnOffMessage(bool on) override;
    void AddInfoLine(const QString& text, int kind) override;
    void ClearInfoLines() override;
    void RefreshModelList() override;
    // The module tools' actions and ribbon items (StdMainFormModules.cpp).
    void BuildModuleRibbonItems() override;
    // The module tools' actions without command name: enabled by their tools' rules.
    void UpdateModuleToolActions();
    QList<QAction*> ModuleToolActions() const { return m_ModuleToolActions; }
    bool IsCmdEnabledProperties(QWidget* window, CDocument* document, void* tracker) override;
    void LoadOptions() override;
    void SaveOptions() override;
    void SetVideosAtStartup(bool on) { m_ShowVideosAtStart = on; }
    // The tutorial video list; a second call brings the open one to the front.
    void ShowTutorialVideos();
    QStringList UiStateInfoLines() override;
    // Shows or hides the information panel.
    void ToggleInfoPanel();

protected:
    void showEvent(QShowEvent* e) override;
    // The first paint of the window: what is not in sight at start is built once it is over.
    bool event(QEvent* e) override;
    // The work area shrinking (the project pane shown, the window made smaller) brings the
    // child windows back inside it, title bar and borders included.
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QAction* MakeAction(const QString& name, const QString& caption);
    void BuildActions();
    void BuildRibbon();
    // Pictures for the commands and the ribbon's large buttons (RibbonIcons.cpp).
    void AssignCommandIcons();
    void BuildClassicBars();
    void BuildPanes();
    void ApplyPlacement();
    QToolBar* MakeClassicBar(const QString& name, const QString& caption, const QStringList& commands);
    void Fill(TRibbonGallery* gallery, const QList<QStringList>& groups);
    QAction* Cmd(const QString& command) const;
    void PlaceNewChild(QMdiSubWindow* sub, bool maximised);
    // What the user left a child window in when it closed: maximised or its normal frame.
    void RememberPlacement(QMdiSubWindow* sub);

    QHash<QString, QAction*> m_actions;
    QHash<QString, QAction*> m_commandActions; // command name -> its action
    QHash<QString, QObject*> m_components;     // other named components
    TRibbon* m_ribbon = nullptr;
    QMdiArea* m_mdi = nullptr;
    QDockWidget* m_prjPane = nullptr;
    QTreeWidget* m_prjTree = nullptr;
    QDockWidget* m_bottomPanel = nullptr;
    QListWidget* m_infoList = nullptr;
    QList<QToolBar*> m_classicBars;
    QList<QAction*> m_ModuleToolActions;
    bool m_Shown = false;
    bool m_SpareBarsDue = false; // the spare bars come after the first paint
    bool m_placed = false;
    bool m_ShowVideosAtStart = true;
    bool m_VideosShown = false;
    QPointer<QWidget> m_Filmati;
    struct TChildPlacement {
        bool Maximised = false;
        QRect Frame;
    };
    QHash<QString, TChildPlacement> m_ChildPlacements; // by the child's object name
};
