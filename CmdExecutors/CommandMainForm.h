#pragma once
// The base of the program's main window: it owns the command machinery of the whole program.
// Controls (actions, buttons, check boxes, menu items) are registered with a command id and name;
// their click, change and trigger signals then enter the one dispatch below. The form keeps the
// names database (one name per id, one id per name), the enabled and checked command sets with
// the idle refresh that pushes them into the controls, its executor chain, the pushed command
// forms and the busy counter.

#include "CmdExecutors/CommandInvokePath.h"
#include "CmdExecutors/CommandSetImp.h"
#include "platform/com/SmartRef.h"
#include "platform/core/CodesRenamingDB.h"
#include "platform/ui/WindowMessages.h"

#include <QElapsedTimer>
#include <QJsonValue>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CCmdExecutorBase;
class QAction;
class TCommandMDIChildForm;

// Called before a command runs from a click: (component, owner form, id, name); false cancels it.
using TCmdPreExecute = std::function<bool(QObject* component, QWidget* ownerForm, int32_t id, const QString& name)>;

class TCommandMainForm : public TMessageForm<QMainWindow> {
    Q_OBJECT
public:
    explicit TCommandMainForm(QWidget* parent = nullptr);
    ~TCommandMainForm() override;

    // The application's command main form (the first one alive); null when there is none.
    static TCommandMainForm* Instance();

    virtual bool RegisterCmdComp(QObject* component, int32_t id, QWidget* ownerForm, const QString& name,
                                 TCmdPreExecute preExecute = {});
    // Registers with a new id above 0x7FFF, written to id (-1 when the registration fails).
    virtual bool RegisterCmdCompEx(QObject* component, QWidget* ownerForm, int32_t& id, const QString& name,
                                   TCmdPreExecute preExecute = {});
    virtual bool RegisterCmd(int32_t id, QWidget* ownerForm, const QString& name, TCmdPreExecute preExecute = {});
    virtual void UnregisterCmdComp(QObject* component);
    // A null form means every record.
    virtual void UnregisterAllCmdComps(QWidget* ownerForm);
    virtual bool PushCommandForm(QWidget* form);
    virtual bool PopCommandForm(QWidget* form);
    virtual int32_t GetCommandId(const QString& name);
    virtual QString GetCommandName(int32_t id);
    virtual void InvalidateCommandStates(bool now);
    virtual void UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked);
    virtual bool DoCommandChange(int32_t id);
    virtual bool ExecuteLocal(TCommandInvokePath* path, int32_t id, bool skip, intptr_t parameter);
    virtual bool ExecuteLocalByName(TCommandInvokePath* path, const QString& name, intptr_t parameter);
    virtual bool ExecuteCommand(TCommandInvokePath* path, int32_t id, intptr_t parameter);
    virtual bool ExecuteCommandByName(TCommandInvokePath* path, const QString& name, intptr_t parameter);
    virtual bool IsCommandEnabled(int32_t id);
    virtual bool IsCommandEnabledByName(const QString& name);
    virtual bool IsCommandChecked(int32_t id);
    virtual bool IsCommandCheckedByName(const QString& name);
    virtual int BeginBusy();
    virtual int EndBusy();
    virtual bool IsBusy();
    // No reference is added; either out parameter may be null.
    virtual void GetCommandSets(ICommandSet** enabled, ICommandSet** checked);
    // "id|caption" entries (or captions only) of the visible registered actions, sorted, each
    // with its id.
    struct TCommandListEntry {
        QString Text;
        int32_t Id;
    };
    virtual std::vector<TCommandListEntry> GetCommandList(const QString& filter, bool captionsOnly);
    virtual QAction* FindCommandAction(int32_t id, int& index);
    virtual QAction* FindNextCommandAction(int32_t id, int& index);
    virtual void ClearCommandShortcuts();
    // The executor added last is asked first.
    virtual void AddExecutor(CCmdExecutorBase* executor, bool autoDelete);
    virtual void BeginUpdate();
    virtual void EndUpdate();
    virtual void ForwardIdle(bool done);

    // The state file of the test harness: when GEMRA_UI_STATE names a file, every idle pass whose
    // state differs from the last one rewrites it as JSON (commands with their states and the
    // screen rectangles of their visible controls, the tabs of the window's tab bars, the active
    // drawing panel, the active document's entity counts and undo depth, the information lines).
    QByteArray UiStateJson();
    // What the layers above add to the state file: the active drawing panel (null without one),
    // the active document ({entities, undo, redo} or null) and the information lines.
    virtual QWidget* UiStatePanel() { return nullptr; }
    virtual QJsonValue UiStateDocument();
    virtual QStringList UiStateInfoLines() { return {}; }

    // The command child window active in the MDI area, when the central widget is one.
    TCommandMDIChildForm* ActiveCommandChild() const;
    // The idle pass: refreshes and pushes the command states when they are dirty.
    void AppIdleProc();
    int RegistrationCount() const { return int(m_records.size()); }

protected:
    void changeEvent(QEvent* e) override;

private Q_SLOTS:
    void CmdTriggered();
    void CmdChange();

private:
    struct TCmdRegRecord;
    // One signal source (a control, or the default action of a tool button) is connected once,
    // however many records refer to it.
    struct TCmdSource {
        QList<QMetaObject::Connection> Connections;
        int Refs = 0;
    };
    bool BindName(int32_t id, QString& name, QWidget* ownerForm, bool& added);
    void ProbeAndConnect(TCmdRegRecord& rec);
    void ConnectSource(TCmdRegRecord& rec, QObject* source);
    void ReleaseSources(TCmdRegRecord& rec);
    void DropRecord(TCmdRegRecord& rec, QWidget* dbOwner);
    void ComponentDestroyed(QObject* component);
    TCmdRegRecord* FindRecord(const QObject* component) const;
    TCmdRegRecord* FindDispatchRecord(const QObject* source) const;
    bool CanHandleEvent() const;
    void DispatchUserAction(QObject* source);
    bool DispatchFromControl(TCommandInvokePath& path, int32_t id);
    void RefreshCommandSets();
    void PushCommandStates();
    void MarkDirty();
    void WriteUiState();
    static QAction* ActionOf(QObject* component);
    QAction* ScanActions(int32_t id, int from, int& index) const;

    TSmartRef<ICommandSet> m_enabled;
    TSmartRef<ICommandSet> m_checked;
    TSmartRef<IBrvCodesRenamingDB> m_NamesDB;
    std::vector<std::unique_ptr<TCmdRegRecord>> m_records;
    std::map<QObject*, TCmdSource> m_sources;
    bool m_statesDirty = true;
    bool m_pushingStates = false;
    bool m_destroying = false;
    int m_busy = 0;
    int m_depth = 0;
    CCmdExecutorBase* m_executors = nullptr;
    QList<QPointer<QWidget>> m_pushedForms;
    int m_updateLock = 0;
    QElapsedTimer m_lastRefresh;
    QTimer m_idleTimer; // zero interval: runs once the event queue is empty
    QTimer m_tickTimer; // wakes the idle pass so the 200 ms rule holds without other events
    QString m_uiStateFile;
    QByteArray m_uiStateLast;
};
