#pragma once
// The base of the program's CAD windows: an MDI child that shows one document's drawing on its
// drawing panels (the main panel first), registers with the document for its notifications and
// forwards the wheel to the control under the pointer.

#include "CmdExecutors/CommandMDIChildForm.h"

#include <QList>
#include <QPointer>

#include <functional>

class CCadEntity;
class CDocument;
class CGhostArc;
class CGhostObject;
class CGhostPLine;
class CTrackArc;
class CTrackerBase;
class CTrackPLine;
class QAction;
class TGCADPanel;
class TModalTrackerFilter;

struct SCadWindowParams {
    CDocument* pDoc = nullptr;
    QString ViewName; // "GEMRA_MAIN_VIEW" for a document's first window, "GEMRA_VIEW" for others
};

// How DoSelectEntitiesEx picks: prompts shown (empty ones are not) and the check of each pick.
struct DoSelectEntitiesExParams {
    bool ReturnIfSelection = false;
    bool ClearSelection = false;
    bool ToggleSelected = false;
    QString StartPrompt, PickPrompt1, PickPrompt2, EndPrompt;
    // True accepts the picked entity, false unselects it again.
    std::function<bool(const DoSelectEntitiesExParams&, CDocument*, CCadEntity*)> OnPick;
};

class TCadWindowBase : public TCommandMDIChildForm {
public:
    // Refuses (throws std::invalid_argument) parameters without a document, or a document
    // without its CAD manager: such a window could show nothing.
    TCadWindowBase(QWidget* parent, const SCadWindowParams* inParams);
    ~TCadWindowBase() override;

    CDocument* GetDocument() const { return m_Document; }
    TGCADPanel* GetMainCADPanel() const { return m_CadPanels.isEmpty() ? nullptr : m_CadPanels.first(); }
    bool IsModalTrackerRunning() const { return m_ModalTrackerRunning; }
    // Whether a command waits for input in the drawing: a pick, or a command's tool on the main
    // panel. Its keys (Enter first) are then the command's, not the main window's shortcuts'.
    bool IsCommandRunning() const;

    // ---- operations the commands, the main window and the document reach ----
    virtual void ActivateDefaultTool();
    virtual void OneActionExecute(QAction* action);
    virtual TGCADPanel* SetMainPanelGhost(CGhostObject* ghost);
    virtual void ClearMainPanelGhost();
    virtual void CadSettingsChanged() {}
    virtual bool TestCadRepaint();
    virtual bool CanDeferAction() const { return m_ModalTrackerAcceptsActions; }
    virtual void DeferAction(QAction* action);
    virtual void SmallProgress(int percent) {}
    virtual void CheckDocumentHook(int a, int b, int c, int d);
    virtual void ReservedHook() {}
    virtual QWidget* GetCadPanelsParent() { return nullptr; }
    virtual void HandleDocumentNotify(const TMessage& message) {}
    virtual void RunDeferredAction();
    // Installs a polyline tool on the main panel (the ghost, owned by the tool from here on, may
    // be null; drawing continues from its last vertex) and returns it; null when that failed.
    virtual CTrackPLine* SetPLineTracker(CGhostPLine* ghost, int usage, CCadEntity* reEditEntity);
    // Installs the arc tool (a circle tool when circleMode is set, or when the ghost is a circle).
    virtual CTrackArc* SetCircleTracker(CGhostArc* ghost, int circleMode, CCadEntity* reEditEntity);
    virtual void HandleMainCADPanelGenericNotify(TGCADPanel* panel, int kind) {}
    virtual void WindowCreatedHook() {}
    // The main window's information line (through its link; nothing without it).
    virtual void ShowOnOffInfo(bool on);
    virtual void AddInfo(const QString& text, int kind);
    virtual void ClearInfo();
    virtual int ShowMessageBox(const QString& caption, const QString& text, unsigned flags);

    // ---- modal picks ----
    // Runs the tracker on the main panel until it finishes (0), Enter (-2), Escape or message
    // 1027 (-1), or a main-window action was deferred (cancelResult); 1 without a tracker. The
    // document's selection filter is narrowed to selFlags (1 points, 2 texts, 4 lines, 8 arcs,
    // 16 images) meanwhile. A loop may run inside another one on the same window: the inner one
    // gives back only its own tracker and filter; the rest comes back when the outermost ends.
    // Every ending, an exception too, gives everything back. The tracker stays the caller's.
    int RUN_Modal_Tracker(QWidget* requester, bool acceptsActions, int cancelResult, CTrackerBase* tracker,
                          int selFlags, bool passFlagsToTracker);
    int DoSelectEntitiesEx(const DoSelectEntitiesExParams& params);
    int GetModalDepth() const { return m_ModalDepth; }
    void ShowGraphicCursorAt(double x, double y);
    void HideGraphicCursor() {}
    void ShowPointMarker(int tag, bool showCursor, double x, double y);

    static constexpr unsigned WM_END_MODAL_TRACKER = 1027; // wParam 0 cancel, 1 and close, 2 and quit
    static constexpr unsigned WM_RUN_DEFERRED_ACTION = 1033;

protected:
    virtual void Initialize(const QString& viewName);
    virtual void Finalize();
    bool HandleMessage(TMessage& msg) override;
    void wheelEvent(QWheelEvent* e) override;
    // Shows "Exception in TCadWindowBase::<operation>()" once the event is over.
    static void ReportException(const char* operation);

    QList<TGCADPanel*> m_CadPanels;
    CDocument* m_Document = nullptr;
    bool m_ModalTrackerRunning = false;
    bool m_ModalTrackerAcceptsActions = false;
    QPointer<QAction> m_DeferredAction;
    bool m_ModalTrackerEndRequest = false;

private:
    friend class TModalTrackerFilter;
    int m_ModalDepth = 0;
    // What the outermost loop gives back at its end.
    Qt::ContextMenuPolicy m_SavedMenuPolicy = Qt::DefaultContextMenu;
    bool m_SavedMainEnabled = true;
};
