#pragma once
// The base of the program's CAD windows: an MDI child that shows one document's drawing on its
// drawing panels (the main panel first), registers with the document for its notifications and
// forwards the wheel to the control under the pointer.

#include "CmdExecutors/CommandMDIChildForm.h"

#include <QList>
#include <QPointer>

class CDocument;
class CGhostObject;
class QAction;
class TGCADPanel;

struct SCadWindowParams {
    CDocument* pDoc = nullptr;
    QString ViewName; // "GEMRA_MAIN_VIEW" for a document's first window, "GEMRA_VIEW" for others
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
};
