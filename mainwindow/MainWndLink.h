#pragma once
// The one object through which the rest of the program reaches the main window: documents, CAD
// windows, dialogs, executors and the information-line helpers. It exists from the end of the
// main window's construction to the start of its destruction; callers test Instance() first.

#include "CmdExecutors/CommandInvokePath.h"

#include <QString>

#include <cstdint>

class CDocument;
class QAction;
class QWidget;
class TMainForm;
struct SPrjToken;

class TMainWndLink {
public:
    explicit TMainWndLink(TMainForm* mainForm);
    ~TMainWndLink();
    TMainWndLink(const TMainWndLink&) = delete;
    TMainWndLink& operator=(const TMainWndLink&) = delete;

    static TMainWndLink* Instance();
    TMainForm* MainForm() const { return m_MainForm; }

    // ---- forwarders ----
    int32_t GetCommandId(const QString& name);
    QString GetCommandName(int32_t id);
    void AddMDIChild(QWidget* window);
    void RemoveMDIChild(QWidget* window, bool detachToken);
    void SetActiveChild(QWidget* window);
    QWidget* GetActiveCommandChild(bool excludeActiveChild);
    void DisableOtherChildren(QWidget* window);
    void EnableAllChildren();
    void InvalidateCommandStates(bool now);
    bool ExecuteCommand(TCommandInvokePath* path, int32_t id, intptr_t parameter);
    bool ExecuteCommandByName(TCommandInvokePath* path, const QString& name, intptr_t parameter);
    QWidget* GetActiveCadForm();
    void Open3DView(SPrjToken* token, CDocument* document);
    void SetPropertiesAllowed(bool allowed);
    // Imports a file into the document through the named import drivers (a comma list); an
    // empty path lets the main window ask for it.
    bool ImportFile(CDocument* document, const QString& drivers, bool noActivate, const QString& path);

    // ---- command-state rules ----
    bool IsCmdEnabledClipboard(CDocument* d, int32_t id);
    bool IsCmdEnabledSelect(CDocument* d, int32_t id);
    bool IsCmdEnabledFind(CDocument* d);
    bool IsCmdEnabledProperties(QWidget* window, CDocument* d, void* tracker);
    bool IsCmdEnabledDelete(CDocument* d, void* tracker);
    bool IsCmdEnabledSelectOnlyLabels(CDocument* d);
    bool IsCmdEnabledSelectLabels(CDocument* d);
    bool IsCmdEnabledExcludeLabels(CDocument* d);
    bool IsCmdEnabledVertexList(CDocument* d);
    bool IsCmdEnabledInvertVertices(CDocument* d);
    bool IsCmdEnabledGroup(CDocument* d);
    bool IsCmdEnabledUngroup(CDocument* d);
    bool IsCmdEnabledRenameCodes(CDocument* d);
    bool IsCmdEnabledTranslate(CDocument* d);
    bool IsCmdEnabledImgGridMoveVertex(CDocument* d);
    bool IsCmdEnabledImgGridSize(CDocument* d);
    bool IsCmdEnabledSelectByRules(CDocument* d);
    bool IsCmdEnabledZOrder(int32_t id, CDocument* d);
    bool IsCmdEnabledSymbol(int32_t id, CDocument* d);
    bool IsCmdEnabledCopyRect(CDocument* d);
    bool IsCmdEnabledCopyRadial(CDocument* d);
    bool IsCmdEnabledAddLabel(CDocument* d);
    bool IsCmdEnabledOffset(CDocument* d);
    bool IsCmdEnabledRotoTranslate(CDocument* d);
    bool IsCmdEnabledRotoTranslateByParams(CDocument* d);
    bool IsCmdEnabledRotoTranslate3D(CDocument* d);
    bool IsCmdEnabledSlopeBarbs(CDocument* d);
    bool IsCmdEnabledTinProperties(CDocument* d);
    bool IsCmdEnabledTinNew(CDocument* d);
    bool IsCmdEnabledTinDelete(CDocument* d);
    bool IsCmdEnabledTinTriangulate(CDocument* d);
    bool IsCmdEnabledTinRebuild(CDocument* d);
    void GetTinViewModeHull(CDocument* d, bool& enabled, bool& checked);
    void GetTinViewModeNoEdges(CDocument* d, bool& enabled, bool& checked);
    void GetTinViewModeConstraints(CDocument* d, bool& enabled, bool& checked);
    void GetTinViewModeShaded(CDocument* d, bool& enabled, bool& checked);
    bool IsCmdEnabledTinEdit(CDocument* d);
    bool IsCmdEnabledTinMerge(CDocument* d);
    bool IsCmdEnabledTinColorsByPolygon(CDocument* d);
    bool IsCmdEnabledTinMergeSimple(CDocument* d);
    bool IsCmdEnabledTinSelectSources(CDocument* d);
    bool IsCmdEnabledRefSetClip(CDocument* d);
    bool IsCmdEnabledRefMakeAbs(CDocument* d);
    bool IsCmdEnabledRefSetOrigin(CDocument* d);
    bool IsCmdEnabledRefMakeZoomed(CDocument* d);
    bool IsCmdEnabledRefMakeRel(CDocument* d);

    // ---- direct services ----
    // Appends a line of the kind (0 plain, 1 note, 2 warning, 3 error) to the information list,
    // which keeps at most 129 lines, and shows it.
    void AddInfoLine(const QString& text, int kind);
    void ClearInfoLines();
    int GetBackgroundTolerance();
    void SetVideosAtStartup(bool on);
    void SetModalTrackerActive(bool active);
    // The main window's action of that component name; null for another component.
    QAction* FindAction(const QString& name);
    bool IsMainWindowEnabled();
    void EnableMainWindow(bool enabled);

private:
    TMainForm* m_MainForm;
};
