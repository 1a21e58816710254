// The main window's side of the add-on modules: the module host's life, the start-up and closing
// notices, the module windows' list, and running module tools and commands on the active
// document, each run one undo step.

#include "CmdExecutors/CommandSet.h"
#include "app/core/AppFolders.h"
#include "app/GemraAppInterface.h"
#include "app/core/LangSupport.h"
#include "app/XMQForm.h"
#include "app/XMQManager.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "mainwindow/BaseMainForm.h"
#include "mainwindow/ModuleHooksImpl.h"
#include "mainwindow/ModuleInputObject.h"
#include "platform/ui/MessageBox.h"

#include <QAction>

namespace {
// The field-book module runs on the project's primary document.
const QString FieldBookModule = QStringLiteral("Fldbk.xmq");

// A module that throws: reported, and the pending group ends as one step the user can undo.
void ReportModuleException(int32_t id)
{
    brvMsgBox(
        nullptr,
        QStringLiteral("XMQExecute(): an unhandled exception has occurred while trying to execute the command %1.")
            .arg(id),
        QString(), MB_OK | MB_ICONERROR);
}
} // namespace

// Does nothing when a manager exists. The hooks are registered before the modules load, and the
// lookup is published only once loading has finished.
void TBaseMainForm::CreateModuleManager()
{
    if (m_ModuleManager)
        return;
    RegisterModuleHooks();
    m_ModuleManager = new CXMQManager(&m_ModuleLargeImages, &m_ModuleSmallImages);
    m_ModuleManager->SetLanguageId(GetCurrentLangId());
    m_ModuleManager->LoadModules(GetAppFolder(300));
    SetXMQModuleLookup(m_ModuleManager);
}

void TBaseMainForm::DestroyModuleManager()
{
    // The modules' windows go first: their widgets may live in the modules' code.
    CloseAllModuleWindows();
    if (!m_ModuleManager)
        return;
    // Cleared only while it still points to this manager, so a lookup set to another one stays,
    // and none is left pointing to the deleted object.
    if (GetXMQModuleLookup() == m_ModuleManager)
        SetXMQModuleLookup(nullptr);
    // The member becomes null before the destructor runs, so code reached during the deletion that
    // tests m_ModuleManager finds none.
    delete std::exchange(m_ModuleManager, nullptr);
}

void TBaseMainForm::NotifyModulesStarted()
{
    if (!m_ModuleManager)
        return;
    // The cast to QWidget comes before the conversion to an integer because a base class pointer
    // can differ in address from the form's own; the receiver has to read the value back as a
    // QWidget pointer.
    m_ModuleManager->NotifyModules(nullptr, XMQ_NOTIFY_MODULES_LOADED, intptr_t(static_cast<QWidget*>(this)),
                                   &XmqFolderCallback);
    // The record lives on the stack, so its address is good only during this call; what is needed
    // later must be copied out of it.
    SXmqAppRecord record{GetAppInterface(), {0, 0, 0, 0}};
    m_ModuleManager->NotifyModules(nullptr, XMQ_NOTIFY_APP_INTERFACE, intptr_t(&record), nullptr);
}

void TBaseMainForm::NotifyModulesClosing()
{
    if (m_ModuleManager)
        m_ModuleManager->NotifyModules(nullptr, XMQ_NOTIFY_APP_CLOSING, 0, nullptr);
}

// ---- module windows -------------------------------------------------------------------------------

void TBaseMainForm::RegisterModuleWindow(QWidget* host, const QString& key)
{
    // A window already listed is not attached a second time. Without a key or a project it is only
    // listed here and does not reach the project tree.
    if (!host || m_ModuleWindows.contains(host))
        return;
    m_ModuleWindows << host;
    if (!key.isEmpty() && m_Project) {
        m_Project->AttachModuleWindow(host, key);
        m_Project->RefreshProjectTree(false, false);
    }
}

void TBaseMainForm::RemoveModuleForm(QWidget* host)
{
    // The number of entries removed serves as the test: for a host that is not listed, or one
    // already removed, the project is left untouched. The widget itself is neither closed nor
    // deleted.
    if (!host || !m_ModuleWindows.removeAll(host))
        return;
    if (m_Project)
        m_Project->DetachWindow(host);
}

// Finds the form that holds the given module widget, takes it off the list and returns it still
// alive, or null when no form holds it.
QWidget* TBaseMainForm::RemoveModuleWindow(QWidget* hosted)
{
    for (const QPointer<QWidget>& w : m_ModuleWindows) {
        auto* form = qobject_cast<TXMQForm*>(w.data());
        if (form && hosted && form->GetHostedWindow() == hosted) {
            // This call shortens the list being walked, so the loop must be left right after it.
            RemoveModuleForm(form);
            return form;
        }
    }
    return nullptr;
}

QList<QWidget*> TBaseMainForm::ModuleWindows() const
{
    QList<QWidget*> out;
    // The list holds guarded pointers, which turn null when their widget is destroyed; those
    // entries are skipped, so the result can be shorter than the list.
    for (const QPointer<QWidget>& w : m_ModuleWindows)
        if (w)
            out << w.data();
    return out;
}

// ---- tools and commands ---------------------------------------------------------------------------

void TBaseMainForm::RunModuleTool(const QString& module, int32_t toolId, bool logToInfoLine, const QString& undoName)
{
    CDocument* document = GetActiveDocument();
    // An active document of kind 1 is kept; otherwise the project's active token document is
    // taken. Without a project this leaves null and the run stops below.
    if (module.compare(FieldBookModule, Qt::CaseInsensitive) == 0 && (!document || document->GetKind() != 1))
        document = m_Project ? m_Project->GetActiveTokenDocument() : nullptr;
    if (!document || !m_ModuleManager)
        return;
    {
        // The inner block ends the pick object's life before the model list is refreshed at the
        // end of a normal run.
        TModuleInputObject pick(this, document);
        if (document->GetCadManager()) {
            document->BeginCommandGroup(true, undoName);
            int32_t answer = 1;
            try {
                answer = m_ModuleManager->RunModuleTool(module, document, toolId, this, pick.Object);
            } catch (...) {
                document->EndCommandGroupIfNotEmpty();
                document->NotifyWindows(7);
                ReportModuleException(toolId);
                RefreshModelList();
                return;
            }
            if (answer != 0) {
                document->EndCommandGroupIfNotEmpty();
            } else {
                document->EndCommandGroup();
                // Only a completed run is logged. The ampersand that marks a menu shortcut is
                // taken out of a copy, so "&Join" is logged as "Join" and undoName stays as it
                // was.
                if (logToInfoLine)
                    AddInfoLine(LoadLangString(10003) + QStringLiteral(" : ") + QString(undoName).remove(u'&'), 1);
            }
            document->NotifyWindows(7);
        }
    }
    RefreshModelList();
}

// Offers the command to the modules and tells whether one handled it. It can run without a
// document, in which case no group is opened and no windows are notified.
bool TBaseMainForm::ExecuteModuleCommand(int32_t id, intptr_t parameter)
{
    if (!m_ModuleManager)
        return false;
    CDocument* document = GetActiveDocument();
    TModuleInputObject pick(this, document);
    ICommandSet* enabled = nullptr;
    ICommandSet* checked = nullptr;
    GetCommandSets(&enabled, &checked);
    const SXmqCommandContext context{document, pick.Object, this, enabled, checked};
    // Offered every command: a group some caller already opened is left to that caller.
    const bool grouped = document && document->GetCadManager() && !document->HasCommandGroup();
    bool handled = false;
    try {
        if (grouped)
            document->BeginCommandGroup(true, QString());
        handled = m_ModuleManager->ExecuteModuleCommand(&context, id, parameter);
    } catch (...) {
        // What the module changed before it failed is one step the user can take back, not
        // part of the next command.
        if (grouped)
            document->EndCommandGroupIfNotEmpty();
        ReportModuleException(id);
        if (document)
            document->NotifyWindows(7);
        RefreshModelList();
        // A command that failed by exception counts as handled, so the caller does not take it for
        // one that no module knew.
        return true;
    }
    if (grouped) {
        // When no module took the command, the group opened for the offer must not leave an empty
        // undo step behind.
        if (handled)
            document->EndCommandGroup();
        else
            document->EndCommandGroupIfNotEmpty();
        document->NotifyWindows(7);
    }
    if (handled)
        RefreshModelList();
    return handled;
}

// The action carries the tool's index in its "tag" property. Without a document the tool runs
// outside any group; with a document it runs only if that has a drawing manager.
void TBaseMainForm::ExecuteModuleToolAction(QAction* action)
{
    if (!action || !m_ModuleManager)
        return;
    const int index = action->property("tag").toInt();
    CDocument* document = GetActiveDocument();
    {
        TModuleInputObject pick(this, document);
        try {
            if (!document) {
                m_ModuleManager->RunTool(nullptr, pick.Object, index, this);
            } else if (document->GetCadManager()) {
                document->BeginCommandGroup(true, m_ModuleManager->GetToolHint(index));
                if (m_ModuleManager->RunTool(document, pick.Object, index, this) != 0)
                    document->EndCommandGroupIfNotEmpty();
                else
                    document->EndCommandGroup();
                document->NotifyWindows(7);
            }
        } catch (...) {
            // The exception may come from GetToolHint, which is evaluated before the group opens,
            // so the group is ended only if there is one.
            if (document && document->HasCommandGroup())
                document->EndCommandGroupIfNotEmpty();
            if (document)
                document->NotifyWindows(7);
            ReportModuleException(m_ModuleManager->GetToolNumber(index));
        }
        RefreshModelList();
    }
    RefreshModelList();
}

void TBaseMainForm::UpdateModuleToolAction(QAction* action)
{
    if (!action)
        return;
    const int index = action->property("tag").toInt();
    // Without a manager the action is disabled; the active document may be null and is passed on
    // as it is.
    action->setEnabled(m_ModuleManager && m_ModuleManager->IsToolEnabled(index, GetActiveDocument()));
}

void TBaseMainForm::UpdateModuleCommandStates(ICommandSet* enabled, ICommandSet* checked)
{
    if (!m_ModuleManager)
        return;
    // Only the two command sets and the document are filled in: the states are updated without an
    // input object or a parent window, unlike in ExecuteModuleCommand.
    const SXmqCommandContext context{GetActiveDocument(), nullptr, nullptr, enabled, checked};
    m_ModuleManager->UpdateModuleCommandStates(&context);
}
