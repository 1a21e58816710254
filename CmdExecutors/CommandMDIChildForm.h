#pragma once
// The base of every child window that takes part in command routing (the content of a
// QMdiSubWindow). A child has its own executor chain, so an id can mean something local to the
// window before it means something global; registration, names, sets and the busy state belong to
// the main form, and the child forwards them there.

#include "CmdExecutors/CommandMainForm.h"

#include <QWidget>

class TCommandMDIChildForm : public TMessageForm<QWidget> {
    Q_OBJECT
public:
    explicit TCommandMDIChildForm(QWidget* parent = nullptr);
    ~TCommandMDIChildForm() override;

    virtual bool RegisterCmdComp(QObject* component, int32_t id, QWidget* ownerForm, const QString& name,
                                 TCmdPreExecute preExecute = {});
    virtual bool RegisterCmdCompEx(QObject* component, QWidget* ownerForm, int32_t& id, const QString& name,
                                   TCmdPreExecute preExecute = {});
    virtual bool RegisterCmd(int32_t id, QWidget* ownerForm, const QString& name, TCmdPreExecute preExecute = {});
    virtual void UnregisterCmdComp(QObject* component);
    virtual void UnregisterAllCmdComps(QWidget* ownerForm);
    virtual int32_t GetCommandId(const QString& name);
    virtual QString GetCommandName(int32_t id);
    virtual void InvalidateCommandStates(bool now);
    virtual void UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked);
    virtual bool DoCommandChange(int32_t id);
    virtual bool ExecuteLocal(TCommandInvokePath* path, int32_t id, bool skip, intptr_t parameter);
    virtual bool ExecuteLocalByName(TCommandInvokePath* path, const QString& name, intptr_t parameter);
    virtual bool ExecuteCommand(TCommandInvokePath* path, int32_t id, intptr_t parameter);
    virtual bool ExecuteCommandByName(TCommandInvokePath* path, const QString& name, intptr_t parameter);
    virtual bool IsCommandChecked(int32_t id);
    virtual bool IsCommandCheckedByName(const QString& name);
    virtual void AddExecutor(CCmdExecutorBase* executor, bool autoDelete);
    virtual void BeginUpdate();
    virtual void EndUpdate();
    virtual void OnIdleChild(bool done);

protected:
    // The window became (or stopped being) the active child: the states follow it at once.
    virtual void Activate();
    virtual void Deactivate();
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void WatchSubWindow();

    CCmdExecutorBase* m_executors = nullptr;
    int m_updateLock = 0;
    bool m_destroying = false;
    bool m_active = false;
    QMetaObject::Connection m_subWindowWatch;
};
