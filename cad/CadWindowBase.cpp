/*
 * Runs the shared part of a CAD window: it builds the drawing panel, keeps the window registered
 * with its document, installs drawing tools and turns messages and wheel events into work on the
 * panel. Most methods begin at GetMainCADPanel() and do nothing, or return null, when there is no
 * panel or view. Construction creates the panel and its view before registering with the document,
 * and destruction runs the other way round. An action deferred during a pick is only stored by
 * DeferAction() and is triggered later by RunDeferredAction(). Several operations catch standard
 * exceptions and hand them to ReportException() instead of letting them reach the caller.
 */
#include "cad/CadWindowBase.h"
#include "cad/GCADPanel.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "app/core/LangSupport.h"
#include "mainwindow/MainWndLink.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostArc.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/TrackArc.h"
#include "platform/cadengine/TrackGetOneEntity.h"
#include "platform/cadengine/TrackPLine.h"
#include "platform/cadengine/TrackSel.h"
#include "platform/ui/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <stdexcept>

namespace {
// Guards a forwarded wheel event against coming back to a CAD window.
bool g_ForwardingWheel = false;
} // namespace

TCadWindowBase::TCadWindowBase(QWidget* parent, const SCadWindowParams* inParams) : TCommandMDIChildForm(parent)
{
    // Both checks come before any member is used, so a refused window has created no panel and is
    // unknown to the document.
    if (!inParams || !inParams->pDoc)
        throw std::invalid_argument("CadWindowBase: m_Document != NULL");
    if (!inParams->pDoc->GetGemraCadManager())
        throw std::invalid_argument("CadWindowBase: m_Document->CadManager != NULL");
    m_Document = inParams->pDoc;
    // Closing the window also destroys it, so it must be created with new, and a plain pointer
    // kept elsewhere is dead after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    // This comes before AddWindow() because it throws when no view can be made. The destructor
    // does not run for a constructor that threw, so a window registered earlier would stay in the
    // document's list. As in any constructor, the call reaches this class's Initialize(), not an
    // override.
    Initialize(inParams->ViewName);
    // The document posts its change notices to its windows; registered once.
    m_Document->AddWindow(this);
}

TCadWindowBase::~TCadWindowBase()
{
    if (m_Document) {
        // The view frame has to be saved while the main panel still exists, because Finalize()
        // below deletes the panels.
        if (TGCADPanel* p = GetMainCADPanel(); p && p->GetView())
            m_Document->SaveViewFrame(p->GetView());
        m_Document->RemoveWindow(this);
    }
    Finalize();
}

void TCadWindowBase::ReportException(const char* operation)
{
    // The text is complete before the timer starts and is captured by value, and the box has no
    // parent, so it can still open if the window that failed has been destroyed by then.
    const QString text = QStringLiteral("Exception in TCadWindowBase::%1()").arg(QLatin1String(operation));
    QTimer::singleShot(0, [text] { brvMsgBox(nullptr, text, QString(), MB_TOPMOST); });
}

void TCadWindowBase::Initialize(const QString& viewName)
{
    QWidget* host = GetCadPanelsParent() ? GetCadPanelsParent() : this;
    auto* panel = new TGCADPanel(host, m_Document);
    panel->Setup(this);
    // The first panel appended is the one GetMainCADPanel() returns, so it must be in the list
    // before anything asks for the main panel.
    m_CadPanels.append(panel);
    // A host that already has a layout keeps it and just gains the panel; a second layout on the
    // same widget would be refused by Qt.
    if (!host->layout()) {
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    host->layout()->addWidget(panel);
    panel->CreateView(viewName);
    if (!panel->GetView())
        throw std::logic_error("CadWindowBase: GetMainCADPanel()->View != NULL");
}

void TCadWindowBase::Finalize()
{
    // Each panel leaves the list before it is deleted, so the list never holds a dead pointer. The
    // main panel, being first, goes last, and GetMainCADPanel() returns null afterwards.
    while (!m_CadPanels.isEmpty())
        delete m_CadPanels.takeLast();
}

void TCadWindowBase::ActivateDefaultTool()
{
    try {
        // Until an executor takes the command, the selection tool is installed here.
        if (!ExecuteCommand(nullptr, 1000, 0))
            if (TGCADPanel* p = GetMainCADPanel(); p && p->GetView() && !p->GetTracker())
                p->SetTracker(new CTrackSel(m_Document, p->GetView()), true);
    } catch (const std::exception&) {
        ReportException("ActivateDefaultTool");
    }
}

bool TCadWindowBase::IsCommandRunning() const
{
    const TGCADPanel* p = GetMainCADPanel();
    return m_ModalTrackerRunning || (p && p->IsCommandToolActive());
}

void TCadWindowBase::OneActionExecute(QAction* action)
{
    try {
        if (!action || !TMainWndLink::Instance())
            return;
        QString caption = action->text();
        // Menu texts lose their mnemonic marks and dots, so "&Open..." is shown as "Open".
        caption.remove(QLatin1Char('.')).remove(QLatin1Char('&'));
        AddInfo(caption, 1);
    } catch (const std::exception&) {
        ReportException("OneActionExecute");
    }
}

void TCadWindowBase::ShowOnOffInfo(bool on)
{
    AddInfo(LoadLangString(on ? 414 : 416), 0);
}

void TCadWindowBase::AddInfo(const QString& text, int kind)
{
    if (TMainWndLink* link = TMainWndLink::Instance())
        link->AddInfoLine(text, kind);
}

void TCadWindowBase::ClearInfo()
{
    if (TMainWndLink* link = TMainWndLink::Instance())
        link->ClearInfoLines();
}

int TCadWindowBase::ShowMessageBox(const QString& caption, const QString& text, unsigned flags)
{
    return brvMsgBox(this, text, caption, flags);
}

CTrackPLine* TCadWindowBase::SetPLineTracker(CGhostPLine* ghost, int usage, CCadEntity* reEditEntity)
{
    try {
        TGCADPanel* p = GetMainCADPanel();
        if (!p || !p->GetView()) {
            // The ghost was handed over with the call, so it is deleted here when no tool can take
            // it. A caller must not use it again after getting null.
            delete ghost;
            return nullptr;
        }
        auto* t = new CTrackPLine(m_Document, p->GetView(), CTrackPLineEntityUsage(usage), ghost);
        // The tool gets its entity and cursor before the panel receives it, so it is already set
        // up when it becomes active.
        t->SetReEditEntity(reEditEntity);
        t->SetCursorId(usage == PLINE_USAGE_POLYGON || usage == PLINE_USAGE_AREA ? 18 : 11);
        p->SetTracker(t, true);
        return t;
    } catch (const std::exception&) {
        ReportException("SetPLineTracker");
        return nullptr;
    }
}

// The circleMode argument counts only when the ghost is null or has no vertices. With circleMode 1
// and a ghost that has vertices but is not a circle, the result is an arc tool with cursor 10.
CTrackArc* TCadWindowBase::SetCircleTracker(CGhostArc* ghost, int circleMode, CCadEntity* reEditEntity)
{
    try {
        TGCADPanel* p = GetMainCADPanel();
        if (!p || !p->GetView()) {
            delete ghost;
            return nullptr;
        }
        // An arc handed over to be edited again keeps its own kind.
        const bool circle = ghost && ghost->GetVertexCount() > 0 ? ghost->IsCircle() : circleMode != 0;
        auto* t = new CTrackArc(m_Document, p->GetView(), circle, ghost);
        t->SetReEditEntity(reEditEntity);
        t->SetCursorId(circle ? 17 : 10);
        p->SetTracker(t, true);
        return t;
    } catch (const std::exception&) {
        ReportException("SetCircleTracker");
        return nullptr;
    }
}

void TCadWindowBase::ShowGraphicCursorAt(double x, double y)
{
    TGCADPanel* p = GetMainCADPanel();
    if (!p || !p->GetView())
        return;
    sGCADCURSORINFO info;
    // The drawing coordinates are converted to pixels of the current view, and all three positions
    // of the cursor get that same pixel.
    info.Pos = info.Pos2 = info.Pos3 = p->GetView()->RealToPixel(x, y);
    info.Type = m_Document->SnapData().GraphicCursorType;
    p->UpdateGraphicCursor(info);
}

void TCadWindowBase::ShowPointMarker(int, bool showCursor, double x, double y)
{
    if (TGCADPanel* p = GetMainCADPanel())
        p->CenterOnPoint(x, y, showCursor);
}

TGCADPanel* TCadWindowBase::SetMainPanelGhost(CGhostObject* ghost)
{
    TGCADPanel* p = GetMainCADPanel();
    if (p)
        p->SetGhost(ghost, -1);
    return p;
}

void TCadWindowBase::ClearMainPanelGhost()
{
    if (TGCADPanel* p = GetMainCADPanel())
        p->SetGhost(nullptr, -1);
}

// The result is true in every case, also without a view or after an exception, so it does not tell
// whether anything was repainted.
bool TCadWindowBase::TestCadRepaint()
{
    try {
        if (TGCADPanel* p = GetMainCADPanel(); p && p->GetView() && p->GetView()->GetCadManager())
            p->GetView()->GetCadManager()->TestAndRepaint();
    } catch (const std::exception&) {
        ReportException("TestCadRepaint");
    }
    return true;
}

// Nothing runs here. A second call before RunDeferredAction() replaces the first action, and since
// the pointer is a QPointer, an action destroyed in the meantime reads as null.
void TCadWindowBase::DeferAction(QAction* action)
{
    m_DeferredAction = action;
    m_ModalTrackerEndRequest = true;
}

void TCadWindowBase::CheckDocumentHook(int, int, int, int)
{
    if (!m_Document)
        throw std::logic_error("CadWindowBase: this->Document != NULL");
}

void TCadWindowBase::RunDeferredAction()
{
    // The request is copied and cleared before the trigger, because the action may itself start a
    // pick or defer another action. Clearing afterwards would wipe out that new request.
    QAction* a = m_DeferredAction;
    m_DeferredAction = nullptr;
    m_ModalTrackerEndRequest = false;
    if (a) {
        if (CCadManager* m = m_Document->GetCadManager())
            m->InvalidateAllView();
        a->trigger();
    }
}

bool TCadWindowBase::HandleMessage(TMessage& msg)
{
    switch (msg.Msg) {
    case WM_DOCUMENT_CHANGED:
        // The window's own handler sees the notice first, so whatever it changes in the drawing is
        // included in the regeneration that follows.
        HandleDocumentNotify(msg);
        if (TGCADPanel* p = GetMainCADPanel(); p && p->GetView())
            p->GetView()->RegenerateAll();
        return true;
    case WM_RUN_DEFERRED_ACTION:
        RunDeferredAction();
        return true;
    default:
        return false;
    }
}

void TCadWindowBase::wheelEvent(QWheelEvent* e)
{
    // Qt gives the wheel to the widget under the pointer; what still reaches the window itself is
    // handed to the control under the pointer, unless a modal dialog is up or it came back here.
    try {
        if (g_ForwardingWheel || QApplication::activeModalWidget()) {
            e->ignore();
            return;
        }
        QWidget* under = QApplication::widgetAt(e->globalPosition().toPoint());
        // Only a descendant of this window may receive the wheel; the window itself or a widget of
        // another window leaves the event ignored.
        if (!under || under == this || !isAncestorOf(under)) {
            e->ignore();
            return;
        }
        // sendEvent() works synchronously, and a wheel event the child does not accept travels up
        // its parents back to this window. The flag makes that return visit end at the first test
        // instead of forwarding again without end.
        g_ForwardingWheel = true;
        // The local position must be recalculated for the receiving widget; the global position
        // and the other values pass through unchanged.
        QWheelEvent copy(under->mapFromGlobal(e->globalPosition()), e->globalPosition(), e->pixelDelta(),
                         e->angleDelta(), e->buttons(), e->modifiers(), e->phase(), e->inverted());
        QApplication::sendEvent(under, &copy);
        g_ForwardingWheel = false;
        e->accept();
    } catch (const std::exception&) {
        // The flag is shared by all CAD windows, so leaving it set after an exception would stop
        // wheel forwarding in every one of them.
        g_ForwardingWheel = false;
        ReportException("SelfMouseWheel");
    }
}
