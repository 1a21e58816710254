#include "cad/CadWindowBase.h"
#include "cad/GCADPanel.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/GCadView.h"
#include "platform/ui/MessageBox.h"

#include <QAction>
#include <QApplication>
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
    if (!inParams || !inParams->pDoc)
        throw std::invalid_argument("CadWindowBase: m_Document != NULL");
    if (!inParams->pDoc->GetGemraCadManager())
        throw std::invalid_argument("CadWindowBase: m_Document->CadManager != NULL");
    m_Document = inParams->pDoc;
    setAttribute(Qt::WA_DeleteOnClose);
    Initialize(inParams->ViewName);
    // The document posts its change notices to its windows; registered once.
    m_Document->AddWindow(this);
}

TCadWindowBase::~TCadWindowBase()
{
    if (m_Document) {
        if (TGCADPanel* p = GetMainCADPanel(); p && p->GetView())
            m_Document->SaveViewFrame(p->GetView());
        m_Document->RemoveWindow(this);
    }
    Finalize();
}

void TCadWindowBase::ReportException(const char* operation)
{
    const QString text = QStringLiteral("Exception in TCadWindowBase::%1()").arg(QLatin1String(operation));
    QTimer::singleShot(0, [text] { brvMsgBox(nullptr, text, QString(), MB_TOPMOST); });
}

void TCadWindowBase::Initialize(const QString& viewName)
{
    QWidget* host = GetCadPanelsParent() ? GetCadPanelsParent() : this;
    auto* panel = new TGCADPanel(host, m_Document);
    panel->Setup(this);
    m_CadPanels.append(panel);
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
    while (!m_CadPanels.isEmpty())
        delete m_CadPanels.takeLast();
}

void TCadWindowBase::ActivateDefaultTool()
{
    try {
        ExecuteCommand(nullptr, 1000, 0);
    } catch (const std::exception&) {
        ReportException("ActivateDefaultTool");
    }
}

void TCadWindowBase::OneActionExecute(QAction* action)
{
    // The caption goes to the main window's information line once its link exists.
    (void)action;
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
    QAction* a = m_DeferredAction;
    m_DeferredAction = nullptr;
    m_ModalTrackerEndRequest = false;
    if (a)
        a->trigger();
}

bool TCadWindowBase::HandleMessage(TMessage& msg)
{
    switch (msg.Msg) {
    case WM_DOCUMENT_CHANGED:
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
        if (!under || under == this || !isAncestorOf(under)) {
            e->ignore();
            return;
        }
        g_ForwardingWheel = true;
        QWheelEvent copy(under->mapFromGlobal(e->globalPosition()), e->globalPosition(), e->pixelDelta(),
                         e->angleDelta(), e->buttons(), e->modifiers(), e->phase(), e->inverted());
        QApplication::sendEvent(under, &copy);
        g_ForwardingWheel = false;
        e->accept();
    } catch (const std::exception&) {
        g_ForwardingWheel = false;
        ReportException("SelfMouseWheel");
    }
}
