#pragma once
// The base of the program's main window: it owns what lives as long as the window (the project
// tree manager, the document drivers manager, the module manager, the open project and the
// lists of child windows), keeps the window-wide defaults and options, and declares the
// operations through which the rest of the program reaches the main window (by way of the
// window link).

#include "CmdExecutors/CommandMainForm.h"
#include "mainwindow/ProjectTreeManager.h"
#include "platform/com/Guid.h"

#include <QIcon>
#include <QPointer>
#include <QStringList>

#include <array>
#include <memory>

class CB3DProject;
class CBrvNoManager;
class CDocument;
class CDriversManager;
class CStandardRotoTraslaObj;
struct SGeoRef3DResult;
class CCatastoObject;
class TCommandPerformerGroup;
class CXMQManager;
class TBrvDrawGrid;
struct SPrjToken;
enum class TTokenType : int32_t;

class TBaseMainForm : public TCommandMainForm {
    Q_OBJECT
public:
    // The six kinds of file dialog, each with its default folder and driver.
    enum TDefaultKind { dkLoad, dkSave, dkImport, dkExport, dkSaveSym, dkLoadSym, dkCount };
    static const char* const DefaultKindKeys[dkCount];

    explicit TBaseMainForm(QWidget* parent = nullptr);
    ~TBaseMainForm() override;

    virtual void CreateExecutors() = 0;
    // Called first by the designed window's destructor (so the base version runs there).
    virtual void ReleaseExecutors() {}

    // ---- recent projects ("Project Recent File" of the main ini file) ----
    virtual QStringList GetRecentProjects();
    virtual void SaveRecentProjects(const QStringList& list);
    virtual void RemoveRecentProject(const QString& path);
    virtual void AddRecentProject(const QString& path);
    virtual void TouchRecentProject(const QString& path);

    // ---- project ----
    virtual CDocument* GetActiveDocument();
    virtual bool CloseDocument(CDocument* document, bool ask);
    virtual bool NewEmptyDocument();
    virtual CB3DProject* GetProject(bool create);
    // True when no project remains open; false when the user kept it (cancel, failed save).
    virtual bool CloseProject();
    // False when cancelled or when the file could not be written.
    virtual bool SaveProject(bool saveAs);
    // Opens a project file as the open project (closing the one open first); false when the
    // open project stayed or the file could not be read.
    bool OpenProjectFile(const QString& path, bool fieldBook, bool quiet);

    // ---- import through the document drivers ----
    // Asks for a file with the import filter of the listed drivers; false when cancelled.
    virtual bool ChooseImportFile(const QString& drivers, QString& path);
    // Opens a file (asked for when path is empty) as a new document; true when a file was given
    // or chosen, also when its import then failed.
    virtual bool ImportAsNewDocument(const QString& drivers, const QString& path, bool noActivate);
    // Loads a file (asked for when path is empty) into a document, selects what it brought and
    // resolves the point codes the document already had; true when the import ran.
    virtual bool ImportFile(CDocument* document, const QString& drivers, bool noActivate, const QString& path);
    // Runs the roto-translation dialog on the prepared couples (a new object of its own when
    // null), then applies it to the chosen models and the selection; true when it was applied.
    virtual bool RotoTranslate(CDocument* document, CStandardRotoTraslaObj* object);
    // The roto-translation by parameters, applied as RotoTranslate applies; true when applied.
    virtual bool RotoTranslateByParams(CDocument* document, CStandardRotoTraslaObj* object);
    // The 3D roto-translation dialog; on its OK the selected points move by the result in one
    // undo step. True when they were moved.
    virtual bool RotoTranslate3D(CDocument* document);
    // Resets a 3D result record for its kind: identity matrix, zero translation and rotations,
    // unit scales; kind and error flag are kept.
    static void InitRotoTrasla3DParams(SGeoRef3DResult* record);
    // The TIN dialog on the document (or the active one): 1 triangulates the selection, 2 makes a
    // new empty TIN, 3 shows the active TIN's properties. Modes 1 and 2 clear the undo history.
    virtual void EditTin(CDocument* document, int mode);
    int GetImportFilterIndex() const { return m_ImportFilterIndex; }

    // ---- cadastre ----
    // Makes the cadastre object for the document (or the active one) when there is none.
    virtual void CreateCadastreObject(CDocument* document);
    virtual CCatastoObject* GetCadastreObject() { return m_Cadastre; }
    void FreeCadastreObject();
    // Sets (1), clears (0), toggles (2) or re-applies (other modes) the building flag of the
    // selected parcels of "EstrattoDiMappa" and "Proposta", with the building look; one undo step.
    virtual void DefineBuilding(CDocument* document, int mode);
    // The same changes added to a group the caller hands to the document.
    static void AddBuildingCommands(CDocument* document, int mode, TCommandPerformerGroup* group);

    // ---- child windows ----
    virtual bool IsCommandChild(QWidget* window);
    virtual void DisableOtherChildren(QWidget* window);
    virtual void EnableAllChildren();
    virtual QWidget* GetActiveCadForm();
    // The active child when it is a 3D view, else null.
    virtual QWidget* GetActive3DView();
    // Opens the 3D view of the token's document (without a token: of the document, or of the
    // active one), or brings forward the one it has.
    virtual void Open3DView(SPrjToken* token, CDocument* document);
    virtual QWidget* GetActiveCommandChild(bool excludeActiveChild);
    virtual void SetActiveChild(QWidget* window);
    // The window area brought `window` to the front (a click, a tab, the window menu): it becomes
    // the active child and its token the project's current one, so that the edit commands act on
    // that window's document.
    void ChildActivated(QWidget* window);
    virtual int GetChildCount();
    virtual QWidget* GetChild(int index);
    virtual bool AddMDIChild(QWidget* window);
    virtual bool RemoveMDIChild(QWidget* window, bool detachToken);
    virtual void CloseAllMDIChildren();
    virtual void CloseAllModuleWindows();
    virtual bool CanOpenModuleWindow() { return true; }
    virtual void UpdateCaption();
    virtual void RefreshWindowTabs();

    // ---- information line and lists of the concrete window ----
    virtual void ShowOnOffMessage(bool) {}
    virtual void AddInfoLine(const QString&, int) {}
    // Add-on modules hold the main window as a widget only: they reach the information line by name.
    Q_INVOKABLE void AddInfoLineFromModule(const QString& text, int kind) { AddInfoLine(text, kind); }
    virtual void ClearInfoLines() {}
    virtual void RefreshModelList() {}
    virtual void BuildModuleRibbonItems() {}

    // ---- grid layouts ----
    // Column widths of a grid in a section of the main ini file (COL_COUNT, COL_n); dialogs
    // keep theirs through these too.
    static void SaveGridColumns(const QString& section, TBrvDrawGrid* grid);
    static void LoadGridColumns(const QString& section, TBrvDrawGrid* grid);

    // ---- command-state rules ----
    virtual bool IsCmdEnabledClipboard(CDocument* document, int32_t id);
    virtual bool IsCmdEnabledSelect(CDocument* document, int32_t id);
    virtual bool IsCmdEnabledProperties(QWidget* window, CDocument* document, void* tracker);
    virtual bool IsCmdEnabledDelete(CDocument* document, void* tracker);
    virtual bool IsCmdEnabledVertexList(CDocument* document);
    virtual bool IsCmdEnabledInvertVertices(CDocument* document);
    virtual bool IsCmdEnabledSelectOnlyLabels(CDocument* document);
    virtual bool IsCmdEnabledExcludeLabels(CDocument* document);
    virtual bool IsCmdEnabledGroup(CDocument* document);
    virtual bool IsCmdEnabledUngroup(CDocument* document);
    virtual bool IsCmdEnabledFind(CDocument* document);
    virtual bool IsCmdEnabledSelectLabels(CDocument* document);
    virtual bool IsCmdEnabledSelectByRules(CDocument* document);
    virtual bool IsCmdEnabledZOrder(int32_t id, CDocument* document);
    virtual bool IsCmdEnabledSymbol(int32_t id, CDocument* document);
    virtual bool IsCmdEnabledTranslate(CDocument* document);
    virtual bool IsCmdEnabledCopyRect(CDocument* document);
    virtual bool IsCmdEnabledCopyRadial(CDocument* document);
    virtual bool IsCmdEnabledAddLabel(CDocument* document);
    virtual bool IsCmdEnabledOffset(CDocument* document);
    virtual bool IsCmdEnabledRotoTranslate(CDocument* document);
    virtual bool IsCmdEnabledRotoTranslateByParams(CDocument* document);
    virtual bool IsCmdEnabledRotoTranslate3D(CDocument* document);
    virtual bool IsCmdEnabledRenameCodes(CDocument* document);
    virtual bool IsCmdEnabledSlopeBarbs(CDocument* document);
    virtual bool IsCmdEnabledTinProperties(CDocument* document);
    virtual bool IsCmdEnabledTinNew(CDocument* document);
    virtual bool IsCmdEnabledTinDelete(CDocument* document);
    virtual bool IsCmdEnabledTinTriangulate(CDocument* document);
    virtual bool IsCmdEnabledTinRebuild(CDocument* document);
    virtual void GetTinViewModeHull(CDocument* document, bool& enabled, bool& checked);
    virtual void GetTinViewModeNoEdges(CDocument* document, bool& enabled, bool& checked);
    virtual void GetTinViewModeConstraints(CDocument* document, bool& enabled, bool& checked);
    virtual void GetTinViewModeShaded(CDocument* document, bool& enabled, bool& checked);
    virtual bool IsCmdEnabledTinMerge(CDocument* document);
    virtual bool IsCmdEnabledTinEdit(CDocument* document);
    virtual bool IsCmdEnabledTinColorsByPolygon(CDocument* document);
    virtual bool IsCmdEnabledTinMergeSimple(CDocument* document);
    virtual bool IsCmdEnabledTinSelectSources(CDocument* document);
    virtual void UpdateCadastreCommandStates(ICommandSet* enabled, ICommandSet* checked, CDocument* document);
    virtual bool IsCmdEnabledImgGridSize(CDocument* document);
    virtual bool IsCmdEnabledImgGridMoveVertex(CDocument* document);
    virtual bool IsCmdEnabledRefSetClip(CDocument* document);
    virtual bool IsCmdEnabledRefMakeAbs(CDocument* document);
    virtual bool IsCmdEnabledRefSetOrigin(CDocument* document);
    virtual bool IsCmdEnabledRefMakeZoomed(CDocument* document);
    virtual bool IsCmdEnabledRefMakeRel(CDocument* document);
    virtual void SetPropertiesAllowed(bool allowed) { m_PropertiesAllowed = allowed; }

    // ---- life ----
    virtual void BeforeLoadModules() {}
    // Decides whether the window may close: false keeps it open.
    virtual bool HandleFormClose();
    virtual void SaveStateOnDestroy();
    virtual void LoadOptions();
    virtual void SaveOptions();
    // Creates the module host and loads the modules (BaseMainFormModules.cpp).
    virtual void CreateModuleManager();
    // Start-up notices 6 and 7 to the modules.
    virtual void NotifyModulesStarted();

    // ---- add-on modules (BaseMainFormModules.cpp) ----
    // Adds a module window's host to the module-window list and, with a key and a project, to the
    // project tree.
    void RegisterModuleWindow(QWidget* host, const QString& key);
    // Takes the host of that hosted window off the list and the tree; null when none.
    QWidget* RemoveModuleWindow(QWidget* hosted);
    // Takes a host that is going away off the list and the tree.
    void RemoveModuleForm(QWidget* host);
    QList<QWidget*> ModuleWindows() const;
    // Runs a tool of the named module on the active document as one undo step.
    virtual void RunModuleTool(const QString& module, int32_t toolId, bool logToInfoLine, const QString& undoName);
    // Offers a command to the modules; true when one handled it.
    virtual bool ExecuteModuleCommand(int32_t id, intptr_t parameter);
    // The execute and update handlers of a module tool's action (its tag is the tool index).
    virtual void ExecuteModuleToolAction(QAction* action);
    virtual void UpdateModuleToolAction(QAction* action);
    // The modules put their commands into the two sets.
    void UpdateModuleCommandStates(ICommandSet* enabled, ICommandSet* checked);
    // Notice 5: the application closes.
    void NotifyModulesClosing();
    // Closes the module windows and unloads the modules.
    void DestroyModuleManager();

    // ---- what the executors and the link read ----
    TProjectTreeManager& ProjectTreeManager() { return m_ProjectTreeManager; }
    CDriversManager* GetDriversManager() const { return m_DriversManager.get(); }
    CXMQManager* GetModuleManager() const { return m_ModuleManager; }
    QString GetDefaultDir(TDefaultKind kind) const { return m_DefaultDirs[kind]; }
    void SetDefaultDir(TDefaultKind kind, const QString& dir) { m_DefaultDirs[kind] = dir; }
    GUID GetDefaultDriver(TDefaultKind kind) const { return m_DefaultDrivers[kind]; }
    void SetDefaultDriver(TDefaultKind kind, const GUID& id) { m_DefaultDrivers[kind] = id; }
    const QString& GetProjectFolder() const { return m_ProjectFolder; }
    void SetModalTrackerActive(bool active) { m_ModalTrackerActive = active; }
    bool IsModalTrackerActive() const { return m_ModalTrackerActive; }
    int32_t GetCadBackColor() const { return m_CadBackColor; }
    int32_t GetCadForeColor() const { return m_CadForeColor; }
    int32_t GetForeColorTolerance() const { return m_ForeColorTolerance; }
    // The options dialog's colours; saved with the other options.
    void SetCadColors(int32_t back, int32_t fore, int32_t tolerance)
    {
        m_CadBackColor = back;
        m_CadForeColor = fore;
        m_ForeColorTolerance = tolerance;
    }
    QJsonValue UiStateDocument() override;
    // The program's own clipboard format.
    static QString ClipboardFormat();
    // The field-book module's command that opens the window of a field-book tree node; empty
    // for other kinds.
    static QString FieldBookWindowCommand(TTokenType kind);

protected:
    // The eleven tree callbacks (kind 1 nodes carry the token as data).
    void OnOpenNode(int kind, intptr_t data, const QString& text);
    bool OnCanRenameNode(int kind, intptr_t data, const QString& text);
    bool OnRenameNode(int kind, intptr_t data, QString& text);
    bool OnCanDeleteNode(int kind, intptr_t data, const QString& text);
    void OnDeleteNode(int kind, intptr_t data, const QString& text);
    bool OnCanMoveNode(int kind, intptr_t data, bool up, const QString& text);
    void OnMoveNode(int kind, intptr_t data, bool up, const QString& text);
    bool OnCanSortNodes();
    void OnSortNodes();
    bool OnCanNewSubDocument();
    void OnNewSubDocument();
    void FillTreeCallbacks(TProjectTreeConfig& config);
    // The project's token of a tree node, when it still is one of the project's.
    SPrjToken* NodeToken(int kind, intptr_t data) const;
    // Fills the project pane from the project's registry.
    void FillProjectTree(bool showPane, bool expand);
    // Hands the project what it asks of the main window.
    virtual void LinkProject(CB3DProject* project);

    TProjectTreeManager m_ProjectTreeManager;
    std::unique_ptr<CDriversManager> m_DriversManager;
    std::unique_ptr<CBrvNoManager> m_NumberManager; // installed as the global one while it lives
    CXMQManager* m_ModuleManager = nullptr;
    QList<QIcon> m_ModuleSmallImages; // the module tools' icons, by the tools' image index
    QList<QIcon> m_ModuleLargeImages;
    CB3DProject* m_Project = nullptr;
    CCatastoObject* m_Cadastre = nullptr; // owned; never outlives its document or the project
    QPointer<QWidget> m_ActiveChild;
    QList<QPointer<QWidget>> m_ChildWindows;
    QList<QPointer<QWidget>> m_ModuleWindows;
    int32_t m_CadBackColor = 0xFFFFFF;
    int32_t m_CadForeColor = 0;
    int32_t m_ForeColorTolerance = 50;
    std::array<QString, dkCount> m_DefaultDirs;
    std::array<GUID, dkCount> m_DefaultDrivers{};
    QString m_ProjectFolder;
    bool m_ModalTrackerActive = false;
    int m_ImportFilterIndex = 1; // the import dialog's last filter (1-based): the driver chosen
    bool m_PropertiesAllowed = true;
};
