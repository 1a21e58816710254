/*
 * Routes commands for a child window: its own executor chain is tried first, and what the chain
 * leaves goes to the main form, with a path that keeps the two from calling each other for ever.
 * Registration, names and checked states are passed on to the main form's instance, and these
 * calls cope with there being none. The window also follows the MDI area's activation signal, so
 * the command states are refreshed when it gains or loses the active place.
 */
#include "CmdExecutors/CommandMDIChildForm.h"

#include "CmdExecutors/CmdExecutorBase.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <memory>

TCommandMDIChildForm::TCommandMDIChildForm(QWidget* parent) : TMessageForm<QWidget>(parent)
{
    WatchSubWindow();
}

TCommandMDIChildForm::~TCommandMDIChildForm()
{
    // Set first, so an activation signal that arrives during teardown no longer calls Activate or
    // Deactivate.
    m_destroying = true;
    disconnect(m_subWindowWatch);
    CCmdExecutorBase::ReleaseChain(m_executors);
    UnregisterAllCmdComps(this);
}

bool TCommandMDIChildForm::RegisterCmdComp(QObject* component, int32_t id, QWidget* ownerForm, const QString& name,
                                           TCmdPreExecute preExecute)
{
    TCommandMainForm* main = TCommandMainForm::Instance();
    return main && main->RegisterCmdComp(component, id, ownerForm, name, std::move(preExecute));
}

bool TCommandMDIChildForm::RegisterCmdCompEx(QObject* component, QWidget* ownerForm, int32_t& id, const QString& name,
                                             TCmdPreExecute preExecute)
{
    id = -1;
    TCommandMainForm* main = TCommandMainForm::Instance();
    return main && main->RegisterCmdCompEx(component, ownerForm, id, name, std::move(preExecute));
}

bool TCommandMDIChildForm::RegisterCmd(int32_t id, QWidget* ownerForm, const QString& name, TCmdPreExecute preExecute)
{
    TCommandMainForm* main = TCommandMainForm::Instance();
    return main && main->RegisterCmd(id, ownerForm, name, std::move(preExecute));
}

void TCommandMDIChildForm::UnregisterCmdComp(QObject* component)
{
    if (TCommandMainForm* main = TCommandMainForm::Instance())
        main->UnregisterCmdComp(component);
}

void TCommandMDIChildForm::UnregisterAllCmdComps(QWidget* ownerForm)
{
    if (TCommandMainForm* main = TCommandMainForm::Instance())
        main->UnregisterAllCmdComps(ownerForm);
}

int32_t TCommandMDIChildForm::GetCommandId(const QString& name)
{
    TCommandMainForm* main = TCommandMainForm::Instance();
    return main ? main->GetCommandId(name) : -1;
}

QString TCommandMDIChildForm::GetCommandName(int32_t id)
{
    TCommandMainForm* main = TCommandMainForm::Instance();
    return main ? main->GetCommandName(id) : QString();
}

void TCommandMDIChildForm::InvalidateCommandStates(bool now)
{
    if (TCommandMainForm* main = TCommandMainForm::Instance())
        main->InvalidateCommandStates(now);
}

void TCommandMDIChildForm::UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked)
{
    if (m_executors)
        m_executors->UpdateCommandSets(enabled, checked);
}

bool TCommandMDIChildForm::DoCommandChange(int32_t)
{
    return false;
}

bool TCommandMDIChildForm::ExecuteLocal(TCommandInvokePath* path, int32_t id, bool skip, intptr_t parameter)
{
    if (skip || !m_executors)
        return false;
    return m_executors->Execute(path, id, parameter);
}

bool TCommandMDIChildForm::ExecuteLocalByName(TCommandInvokePath* path, const QString& name, intptr_t parameter)
{
    const int32_t id = GetCommandId(name);
    return id != -1 && ExecuteLocal(path, id, false, parameter);
}

bool TCommandMDIChildForm::ExecuteCommand(TCommandInvokePath* path, int32_t id, intptr_t parameter)
{
    // A null path means the dispatch starts here; the path made for it lives until this call
    // returns, nested forwarding included.
    std::unique_ptr<TCommandInvokePath> own;
    if (!path) {
        own = std::make_unique<TCommandInvokePath>(this);
        path = own.get();
    }
    if (ExecuteLocal(path, id, false, parameter))
        return true;
    TCommandMainForm* main = TCommandMainForm::Instance();
    // The local chain above runs without the enabled test; only forwarding needs it. When the main
    // form began the dispatch it is already in the path, so false goes back to it and it tries its
    // own chain.
    if (!main || !main->IsCommandEnabled(id) || path->Contains(main))
        return false;
    path->Add(main);
    return main->ExecuteCommand(path, id, parameter);
}

bool TCommandMDIChildForm::ExecuteCommandByName(TCommandInvokePath* path, const QString& name, intptr_t parameter)
{
    const int32_t id = GetCommandId(name);
    return id != -1 && ExecuteCommand(path, id, parameter);
}

bool TCommandMDIChildForm::IsCommandChecked(int32_t id)
{
    TCommandMainForm* main = TCommandMainForm::Instance();
    return main && main->IsCommandChecked(id);
}

bool TCommandMDIChildForm::IsCommandCheckedByName(const QString& name)
{
    const int32_t id = GetCommandId(name);
    return id != -1 && IsCommandChecked(id);
}

void TCommandMDIChildForm::AddExecutor(CCmdExecutorBase* executor, bool autoDelete)
{
    CCmdExecutorBase::AddToChain(m_executors, executor, autoDelete);
}

void TCommandMDIChildForm::BeginUpdate()
{
    // Calls nest: going from 0 to 1 switches painting off, and only the last matching EndUpdate
    // switches it on.
    if (m_updateLock++ == 0)
        setUpdatesEnabled(false);
}

void TCommandMDIChildForm::EndUpdate()
{
    // A surplus call leaves the count at zero; at -1 the next BeginUpdate would miss its test for
    // 0.
    if (m_updateLock <= 0 || --m_updateLock > 0)
        return;
    setUpdatesEnabled(true);
    update();
}

void TCommandMDIChildForm::OnIdleChild(bool) {}

void TCommandMDIChildForm::Activate()
{
    InvalidateCommandStates(true);
}

void TCommandMDIChildForm::Deactivate()
{
    InvalidateCommandStates(false);
}

// The area tells which sub-window became active once its own state follows, so the refresh
// sees this window as the active child.
void TCommandMDIChildForm::WatchSubWindow()
{
    // This runs again on each parent change, and the area the window has left must not report to
    // it any more.
    disconnect(m_subWindowWatch);
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub)
        return;
    sub->removeEventFilter(this);
    sub->installEventFilter(this); // the sub-window joins its area later
    QMdiArea* area = sub->mdiArea();
    if (!area)
        return;
    m_subWindowWatch = connect(area, &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* w) {
        if (m_destroying)
            return;
        // Only a change counts: when two other windows become active in turn, the second signal
        // finds m_active already false and does nothing. A null w, sent when no sub-window is
        // active, counts as losing the place.
        const bool active = w == sub;
        if (active && !m_active)
            Activate();
        else if (!active && m_active)
            Deactivate();
        m_active = active;
    });
}

bool TCommandMDIChildForm::eventFilter(QObject* watched, QEvent* e)
{
    // The sub-window itself got a new parent, so mdiArea() may now find the area it lacked before.
    if (watched == parentWidget() && e->type() == QEvent::ParentChange)
        WatchSubWindow();
    return TMessageForm<QWidget>::eventFilter(watched, e);
}

bool TCommandMDIChildForm::event(QEvent* e)
{
    if (e->type() == QEvent::ParentChange)
        WatchSubWindow();
    return TMessageForm<QWidget>::event(e);
}
