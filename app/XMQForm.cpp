#include "app/XMQForm.h"

#include "CmdExecutors/CommandSet.h"
#include "document/Document.h"
#include "mainwindow/BaseMainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <atomic>

namespace {
TBaseMainForm* MainForm()
{
    return qobject_cast<TBaseMainForm*>(TCommandMainForm::Instance());
}

QString FromW(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}
} // namespace

// The host's side of the link, handed to the module; it outlives the form when the module still
// holds it, and then does nothing.
class IXMQWindowInterfaceImp final : public IXMQWindowInterface {
public:
    explicit IXMQWindowInterfaceImp(TXMQForm* form) : m_Form(form) {}
    void FormGone() { m_Form = nullptr; }

    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        const uint32_t left = --m_Refs;
        if (left == 0)
            delete this;
        return left;
    }
    bool RegisterCommandEx(QObject* component, QWidget* ownerForm, int32_t* id, const char16_t* name) override
    {
        int32_t newId = -1;
        const bool ok = m_Form && m_Form->RegisterCmdCompEx(component, ownerForm, newId, FromW(name));
        if (id)
            *id = newId;
        return ok;
    }
    bool RegisterCommand(QObject* component, QWidget* ownerForm, int32_t id, const char16_t* name) override
    {
        return m_Form && m_Form->RegisterCmdComp(component, id, ownerForm, FromW(name));
    }
    HRESULT UnregisterCommand(QObject* component) override
    {
        if (m_Form)
            m_Form->UnregisterCmdComp(component);
        return S_OK;
    }
    HRESULT UnregisterAllCommands(QWidget* ownerForm) override
    {
        if (m_Form)
            m_Form->UnregisterAllCmdComps(ownerForm);
        return S_OK;
    }
    HRESULT InvalidateCommandStates(bool now) override
    {
        if (m_Form)
            m_Form->InvalidateCommandStates(now);
        return S_OK;
    }
    int32_t GetCommandId(const char16_t* name) override { return m_Form ? m_Form->GetCommandId(FromW(name)) : -1; }
    int32_t GetCommandName(int32_t id, CLWideStr* name) override
    {
        const QString text = m_Form ? m_Form->GetCommandName(id) : QString();
        if (name)
            name->Assign(text);
        return text.isEmpty() ? 0 : 1;
    }
    bool ExecuteCommand(int32_t id, intptr_t parameter, bool throughChain) override
    {
        if (!m_Form)
            return false;
        return throughChain ? m_Form->ExecuteThroughChain(id, parameter)
                            : m_Form->ExecuteCommand(nullptr, id, parameter);
    }
    bool IsCommandChecked(int32_t id) override { return m_Form && m_Form->IsCommandChecked(id); }
    bool IsCommandCheckedByName(const char16_t* name) override
    {
        return m_Form && m_Form->IsCommandCheckedByName(FromW(name));
    }
    uint32_t Detach() override { return m_Form ? m_Form->Detach() : 0; }
    IRav3OMain* GetDocument() override { return m_Form ? m_Form->GetDocument() : nullptr; }
    HRESULT GetWindowHandles(QWidget** form, QWidget** client) override
    {
        if (!form || !client)
            return E_INVALIDARG;
        *form = m_Form;
        *client = m_Form ? m_Form->ClientSB() : nullptr;
        return S_OK;
    }
    HRESULT SetHostedWindow(QWidget* window) override
    {
        if (m_Form)
            m_Form->SetHostedWindow(window, true);
        return S_OK;
    }
    HRESULT Reserved18() override { return S_OK; }
    HRESULT Reserved19(intptr_t, intptr_t, intptr_t) override { return 2; }

private:
    ~IXMQWindowInterfaceImp() = default;
    TXMQForm* m_Form;
    std::atomic<uint32_t> m_Refs{1};
};

// ---- the form ----------------------------------------------------------------------------------------

TXMQForm::TXMQForm(QWidget* owner, CDocument* document) : TCommandMDIChildForm(owner), m_Document(document)
{
    setObjectName(QStringLiteral("XMQForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QApplication::windowIcon());
    m_ClientSB = new QScrollArea(this);
    m_ClientSB->setObjectName(QStringLiteral("ClientSB"));
    m_ClientSB->setFrameShape(QFrame::NoFrame);
    m_ClientSB->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_ClientSB);
    m_HostIntf = new IXMQWindowInterfaceImp(this);
}

TXMQForm::TXMQForm(QWidget* owner, CDocument* document, QWidget* window, IUnknown* ownerObject)
    : TXMQForm(owner, document)
{
    m_Hosted = window;
    m_OwnerObject = ownerObject;
    if (m_OwnerObject) {
        m_OwnerObject->AddRef();
        void* callback = nullptr;
        if (SUCCEEDED(m_OwnerObject->QueryInterface(IXMQWindowCallback::iid, &callback)))
            m_Callback = static_cast<IXMQWindowCallback*>(callback);
    }
    if (m_Callback) {
        m_Callback->SetHost(m_HostIntf);
        m_Callback->OnAttached();
    }
}

TXMQForm* TXMQForm::CreateWithInterface(QWidget* owner, CDocument* document, QWidget* window,
                                        IXMQWindowCallback* callback)
{
    auto* form = new TXMQForm(owner, document);
    form->m_Callback = callback;
    if (callback) {
        callback->AddRef();
        callback->SetHost(form->m_HostIntf);
    }
    form->SetHostedWindow(window, false);
    return form;
}

TXMQForm::~TXMQForm()
{
    FormDestroy();
    m_HostIntf->FormGone();
    m_HostIntf->Release();
}

IXMQWindowInterface* TXMQForm::HostInterface() const
{
    return m_HostIntf;
}

void TXMQForm::FormDestroy()
{
    if (m_Destroyed)
        return;
    m_Destroyed = true;
    if (m_Callback) {
        m_Callback->OnDetaching();
        m_Callback->SetHost(nullptr);
        std::exchange(m_Callback, nullptr)->Release();
    }
    if (m_OwnerObject)
        std::exchange(m_OwnerObject, nullptr)->Release();
    if (TBaseMainForm* main = MainForm())
        main->RemoveModuleForm(this);
}

void TXMQForm::SetHostedWindow(QWidget* window, bool moveControl)
{
    m_Hosted = window;
    if (window && moveControl && window->parentWidget() != m_ClientSB->viewport())
        m_ClientSB->setWidget(window);
    if (window && m_Callback)
        m_Callback->OnAttached();
}

void TXMQForm::FitHostedWindow()
{
    if (!m_Hosted)
        return;
    if (m_ClientSB->widget() == m_Hosted)
        m_Hosted->resize(m_ClientSB->viewport()->size());
    else
        m_Hosted->setGeometry(0, 0, m_ClientSB->viewport()->width(), m_ClientSB->viewport()->height());
}

uint32_t TXMQForm::Detach()
{
    if (m_Callback) {
        m_Callback->OnDetaching();
        std::exchange(m_Callback, nullptr)->Release();
    }
    return m_OwnerObject ? std::exchange(m_OwnerObject, nullptr)->Release() : 0;
}

void TXMQForm::UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked)
{
    if (m_Callback) {
        m_Callback->UpdateCommandStates(enabled, checked);
        return;
    }
    if (enabled) {
        enabled->Add(400); // key.escape
        enabled->Add(401); // key.f9
    }
}

bool TXMQForm::DoCommandChange(int32_t id)
{
    return m_Callback && m_Callback->IsCommandChanged(id);
}

bool TXMQForm::ExecuteCommand(TCommandInvokePath*, int32_t id, intptr_t parameter)
{
    if (m_Callback)
        return m_Callback->ExecuteCommand(id, parameter);
    if (id != 400)
        return false;
    // Escape without callback asks the owner to close, when it answers the owner interface.
    if (m_OwnerObject) {
        void* owner = nullptr;
        if (SUCCEEDED(m_OwnerObject->QueryInterface(IXMQWindowOwner::iid, &owner)) && owner) {
            auto* o = static_cast<IXMQWindowOwner*>(owner);
            o->OnEscape();
            o->Release();
        }
    }
    return true;
}

bool TXMQForm::ExecuteThroughChain(int32_t id, intptr_t parameter)
{
    TCommandInvokePath path(nullptr);
    return TCommandMDIChildForm::ExecuteCommand(&path, id, parameter);
}

void TXMQForm::resizeEvent(QResizeEvent* e)
{
    TCommandMDIChildForm::resizeEvent(e);
    FitHostedWindow();
}

void TXMQForm::closeEvent(QCloseEvent* e)
{
    TCommandMDIChildForm::closeEvent(e);
    if (e->isAccepted())
        FormDestroy();
}

// ---- opening and closing -------------------------------------------------------------------------------

void SplitModuleCaption(const QString& caption, QString& key, QString& title)
{
    const qsizetype at = caption.indexOf(QStringLiteral("$=="));
    if (at < 0) {
        key.clear();
        title = caption;
        return;
    }
    key = caption.left(at);
    title = caption.mid(at + 3);
}

HRESULT OpenXmqWindow(CDocument* document, const QString& caption, QWidget* window, IUnknown* ownerObject,
                      IXMQWindowCallback* callback, bool ex)
{
    TBaseMainForm* main = MainForm();
    if (!main || !main->CanOpenModuleWindow())
        return XMQ_E_NOWINDOW;
    if (ex) {
        const bool modal = caption.startsWith(QStringLiteral("*modal*:"));
        const bool modalMax = caption.startsWith(QStringLiteral("*modalmax*:"));
        if (modal || modalMax) {
            TXMQForm* form = TXMQForm::CreateWithInterface(main, document, window, callback);
            form->setAttribute(Qt::WA_DeleteOnClose, false);
            form->setWindowFlag(Qt::Dialog);
            form->setWindowModality(Qt::ApplicationModal);
            form->SetHostedWindow(window, true);
            form->setWindowTitle(caption.mid(modal ? 8 : 11));
            if (window)
                window->show();
            form->FitHostedWindow();
            if (modalMax) {
                form->showMaximized();
            } else {
                form->resize(form->sizeHint().expandedTo(QSize(400, 300)));
                if (QScreen* s = main->screen())
                    form->move(s->availableGeometry().center() - form->rect().center());
                form->show();
            }
            // Shown modally: the call returns once the user (or the module) closed it.
            QEventLoop loop;
            while (form->isVisible())
                loop.processEvents(QEventLoop::WaitForMoreEvents);
            delete form;
            return S_OK;
        }
    }
    TXMQForm* form = ex ? TXMQForm::CreateWithInterface(main, document, window, callback)
                        : new TXMQForm(main, document, window, ownerObject);
    QString key, title;
    SplitModuleCaption(caption, key, title);
    main->RegisterModuleWindow(form, key);
    form->setWindowTitle(title);
    form->SetHostedWindow(window, true);
    if (window)
        window->show();
    if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget())) {
        QMdiSubWindow* sub = area->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
    } else {
        form->setWindowFlag(Qt::Window);
        form->show();
    }
    form->FitHostedWindow();
    main->RefreshWindowTabs();
    return S_OK;
}

HRESULT CloseXmqWindow(QWidget* window)
{
    TBaseMainForm* main = MainForm();
    if (!main)
        return XMQ_E_NOWINDOW;
    if (QWidget* host = main->RemoveModuleWindow(window)) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(host->parentWidget()))
            sub->close();
        else
            host->close();
    }
    return S_OK;
}
