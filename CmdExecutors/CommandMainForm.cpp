/*
 * Ties controls to command ids, keeps the sets of enabled and checked commands, and carries a
 * control's signal to an executor. CmdTriggered looks up the control's record and passes the
 * action hook and the pre-execute callback before the id goes to the topmost modal form, or else
 * to the active child and then the main chain. CmdChange takes a shorter way, through
 * DoCommandChange. A handled command marks the states dirty, and the next idle pass refills both
 * sets and writes them to the controls. The busy count and the pushing and destroying flags hold
 * user actions back meanwhile.
 */
#include "CmdExecutors/CommandMainForm.h"

#include "CmdExecutors/CmdExecutorBase.h"
#include "CmdExecutors/CommandIds.h"
#include "CmdExecutors/CommandMDIChildForm.h"
#include "platform/com/Factory.h"
#include "platform/ui/ActionHook.h"
#include "platform/ui/MessageBox.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaMethod>
#include <QSaveFile>
#include <QTabBar>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <unordered_map>

using CodesDB::TBrvStdCode;

namespace {

// Set by the first form constructed and cleared by that form's destructor; a second main form does
// not replace it.
TCommandMainForm* g_mainForm = nullptr;

// Dispatch flags of a registration record: what the control offers.
constexpr uint8_t rfClick = 0x01;
constexpr uint8_t rfChange = 0x04;
constexpr uint8_t rfEnabled = 0x08;
constexpr uint8_t rfChecked = 0x10;
constexpr uint8_t rfDown = 0x20;
constexpr uint8_t rfExecute = 0x80;

// ExecuteCommand tests the depth before it counts itself: from a depth of 0, 33 calls can nest and
// the 34th sees 33 and is refused.
constexpr int MaxDispatchDepth = 32;
// Both the tick period and the age past which an idle pass refreshes the sets though nobody marked
// them dirty.
constexpr int RefreshIntervalMs = 200;

void ReportException(const char* operation)
{
    brvMsgBox(nullptr, QStringLiteral("Exception in TCommandMainForm::%1").arg(QLatin1String(operation)), QString(),
              MB_OK | MB_ICONERROR | MB_TOPMOST);
}

QMetaMethod FindSignal(const QMetaObject* mo, std::initializer_list<const char*> signatures)
{
    // The first signature found wins. Qt lists a signal with a default argument under both forms,
    // clicked(bool) and clicked(), and connecting both would run a command twice for one click.
    for (const char* s : signatures) {
        const int i = mo->indexOfSignal(s);
        if (i >= 0)
            return mo->method(i);
    }
    return {};
}

bool HasBoolProperty(const QMetaObject* mo, const char* name)
{
    const int i = mo->indexOfProperty(name);
    return i >= 0 && mo->property(i).metaType().id() == QMetaType::Bool && mo->property(i).isWritable();
}

// What a kind of control offers to the dispatch: its signals and its state flags. Looked up by
// text once per class, as every control of a class answers the same.
struct TControlKind {
    QMetaMethod Click;
    QMetaMethod Execute;
    QMetaMethod Change;
    uint8_t Flags = 0;
};

template <class T>
const T& KnownPerClass(const QMetaObject* mo, T (*probe)(const QMetaObject*))
{
    // A class of a library unloaded since may leave its address to another class: its name tells.
    static std::unordered_map<const QMetaObject*, std::pair<QByteArray, T>> known;
    // Each T has its own table, so two probes that return the same T must not share it. The
    // returned reference survives later insertions, as an unordered_map does not move its elements
    // when it rehashes.
    auto it = known.find(mo);
    if (it == known.end() || it->second.first != mo->className())
        it = known.insert_or_assign(mo, std::pair<QByteArray, T>(QByteArray(mo->className()), probe(mo))).first;
    return it->second.second;
}

TControlKind ProbeControlKind(const QMetaObject* mo)
{
    TControlKind k;
    k.Click = FindSignal(mo, {"clicked(bool)", "clicked()"});
    k.Execute = FindSignal(mo, {"triggered(bool)", "triggered()"});
    k.Change = FindSignal(mo, {"currentIndexChanged(int)", "valueChanged(int)", "valueChanged(double)"});
    if (k.Click.isValid())
        k.Flags |= rfClick;
    if (k.Change.isValid())
        k.Flags |= rfChange;
    if (k.Execute.isValid())
        k.Flags |= rfExecute;
    if (HasBoolProperty(mo, "enabled"))
        k.Flags |= rfEnabled;
    // QAbstractButton has both properties, so a Qt button takes this branch and its down state is
    // left alone.
    if (HasBoolProperty(mo, "checked"))
        k.Flags |= rfChecked;
    else if (HasBoolProperty(mo, "down")) // a button that shows its state pressed, not checked
        k.Flags |= rfDown;
    return k;
}

// The form's slots the controls' signals go to.
struct TDispatchSlots {
    QMetaMethod Triggered;
    QMetaMethod Change;
};

TDispatchSlots ProbeDispatchSlots(const QMetaObject* mo)
{
    return {mo->method(mo->indexOfSlot("CmdTriggered()")), mo->method(mo->indexOfSlot("CmdChange()"))};
}

// Counts the depth of nested dispatch for the duration of one call.
struct TDepthGuard {
    explicit TDepthGuard(int& d) : depth(d) { ++depth; }
    ~TDepthGuard() { --depth; }
    int& depth;
};

} // namespace

// One control, or one command without a control, tied to an id. Component turns null when the
// control dies while Raw keeps its address, by which ComponentDestroyed still finds the record.
// HasComponent tells a record made without a control from one whose control is gone.
struct TCommandMainForm::TCmdRegRecord {
    QPointer<QObject> Component; // null for a command without a control
    QObject* Raw = nullptr;      // identity of the control, also while it is being destroyed
    bool HasComponent = false;
    int32_t Id = -1;
    QPointer<QWidget> OwnerForm;
    QWidget* OwnerRaw = nullptr; // owner of the name binding this record may have made
    TCmdPreExecute PreExecute;
    uint8_t Flags = 0;
    std::vector<QObject*> Sources; // the signal sources this record holds a reference on
};

TCommandMainForm::TCommandMainForm(QWidget* parent)
    : TMessageForm<QMainWindow>(parent), m_enabled(TSmartRef<ICommandSet>::Adopt(new ICommandSetImp)),
      m_checked(TSmartRef<ICommandSet>::Adopt(new ICommandSetImp))
{
    if (!g_mainForm)
        g_mainForm = this;
    // If no names database comes back, registration returns false and name lookups find nothing.
    brvCoreKAllocIntf(IBrvCodesRenamingDB::iid, m_NamesDB.PutVoid());
    m_lastRefresh.start();
    m_idleTimer.setSingleShot(true);
    // With a zero interval the timer fires once control is back in the event loop, so many
    // MarkDirty calls within one handler cost a single refresh.
    m_idleTimer.setInterval(0);
    connect(&m_idleTimer, &QTimer::timeout, this, &TCommandMainForm::AppIdleProc);
    m_tickTimer.setInterval(RefreshIntervalMs);
    connect(&m_tickTimer, &QTimer::timeout, this, &TCommandMainForm::AppIdleProc);
    m_tickTimer.start();
    m_idleTimer.start(); // the states start dirty: the first idle pass refreshes them
    // Names the file that the idle pass keeps up to date with the UI state; when it is empty
    // nothing is written.
    m_uiStateFile = qEnvironmentVariable("GEMRA_UI_STATE");
}

TCommandMainForm::~TCommandMainForm()
{
    // An exception that left a destructor would end the program, so it is reported here instead.
    try {
        m_destroying = true;
        BeginBusy(); // no command can run from now on
        m_idleTimer.stop();
        m_tickTimer.stop();
        CCmdExecutorBase::ReleaseChain(m_executors);
        UnregisterAllCmdComps(nullptr);
        m_records.clear();
        // The records have given back their sources by now; this disconnects whatever an
        // interrupted release left behind.
        for (auto& [source, src] : m_sources)
            for (const auto& conn : src.Connections)
                disconnect(conn);
        m_sources.clear();
        m_NamesDB.Reset();
        m_enabled.Reset();
        m_checked.Reset();
        m_pushedForms.clear();
        EndBusy();
    } catch (...) {
        ReportException("~TCommandMainForm()");
    }
    if (g_mainForm == this)
        g_mainForm = nullptr;
}

TCommandMainForm* TCommandMainForm::Instance()
{
    return g_mainForm;
}

// ---- registration ----------------------------------------------------------------------------

bool TCommandMainForm::BindName(int32_t id, QString& name, QWidget* ownerForm, bool& added)
{
    // True only when this call made the binding, so RegisterCmdComp can undo exactly that if a
    // later step throws.
    added = false;
    const TBrvStdCode idCode(id);
    // An empty name binds nothing: the registration goes on, and name receives the text already
    // bound to the id, if there is one.
    if (name.isEmpty()) {
        TBrvStdCode bound;
        if (m_NamesDB->GetNameByIdCode(idCode, bound) == S_OK)
            name = bound.AsString();
        return true;
    }
    const TBrvStdCode nameCode(name);
    const bool nameBound = m_NamesDB->IsNameBound(nameCode) == S_OK;
    const bool idBound = m_NamesDB->IsIdBound(idCode) == S_OK;
    // A further control for a known command passes when both directions agree. With id 7 bound to
    // "a.b", registering 7 as "a.b" again is accepted, while 7 as "x" or 9 as "a.b" brings the
    // message and false.
    if (nameBound || idBound) {
        int32_t knownId = -1;
        TBrvStdCode knownName;
        const bool same = m_NamesDB->GetIdByName(nameCode, knownId) == S_OK && knownId == id &&
                          m_NamesDB->GetNameByIdCode(idCode, knownName) == S_OK && knownName == nameCode;
        if (!same) {
            brvMsgBox(
                nullptr,
                QStringLiteral("RegisterCmdComp: \"%1\" <-> %2 command definition is not unique.").arg(name).arg(id),
                QStringLiteral("TCommandMainForm"), MB_OK | MB_ICONERROR | MB_TOPMOST);
            return false;
        }
        return true;
    }
    if (m_NamesDB->AddPair(nameCode, id, idCode, ownerForm) != S_OK)
        return false;
    added = true;
    return true;
}

void TCommandMainForm::ProbeAndConnect(TCmdRegRecord& rec)
{
    QObject* c = rec.Component;
    if (!c)
        return;
    // The flags come from the control itself and not from its default action, because
    // PushCommandStates writes to the control.
    rec.Flags |= KnownPerClass(c->metaObject(), &ProbeControlKind).Flags;
    ConnectSource(rec, c);
    // A tool button that shows an action is clicked through it: the action's trigger is the one
    // dispatch of the click, and its shortcut reaches the button's command as well.
    if (auto* b = qobject_cast<QToolButton*>(c); b && b->defaultAction())
        ConnectSource(rec, b->defaultAction());
}

void TCommandMainForm::ConnectSource(TCmdRegRecord& rec, QObject* source)
{
    // A record counts a source once; a second reference would be out of step with ReleaseSources,
    // which gives back one for each entry.
    if (std::find(rec.Sources.begin(), rec.Sources.end(), source) != rec.Sources.end())
        return;
    rec.Sources.push_back(source);
    TCmdSource& src = m_sources[source];
    // Two tool buttons may show the same action. The first record makes the connections and the
    // second only raises Refs to 2, so one trigger still arrives once.
    if (src.Refs++ > 0)
        return;
    const TControlKind& kind = KnownPerClass(source->metaObject(), &ProbeControlKind);
    const TDispatchSlots& dispatch = KnownPerClass(metaObject(), &ProbeDispatchSlots);
    auto hook = [&](const QMetaMethod& signal, const QMetaMethod& slot) {
        // A class may lack some of these signals, and connect would fail with a warning on an
        // invalid method.
        if (signal.isValid())
            src.Connections << connect(source, signal, this, slot);
    };
    hook(kind.Click, dispatch.Triggered);
    hook(kind.Execute, dispatch.Triggered);
    hook(kind.Change, dispatch.Change);
    // The object is already inside ~QObject when this arrives, so the pointer serves only as an
    // address to compare.
    src.Connections << connect(source, &QObject::destroyed, this, [this](QObject* o) { ComponentDestroyed(o); });
}

void TCommandMainForm::ReleaseSources(TCmdRegRecord& rec)
{
    for (QObject* source : rec.Sources) {
        auto it = m_sources.find(source);
        // The connections stay until the last record lets go: with two buttons on one action, Refs
        // falls from 2 to 1 here and the action still dispatches for the other button.
        if (it == m_sources.end() || --it->second.Refs > 0)
            continue;
        for (const auto& conn : it->second.Connections)
            disconnect(conn);
        m_sources.erase(it);
    }
    rec.Sources.clear();
}

void TCommandMainForm::ComponentDestroyed(QObject* component)
{
    // Records of a destroyed control go with it; a record that only listened to it (a tool
    // button's default action) stays, without that source.
    auto it = m_sources.find(component);
    // Nothing needs disconnecting, as Qt drops the connections of a destroyed object itself.
    if (it != m_sources.end())
        m_sources.erase(it);
    for (auto& r : m_records) {
        if (!r)
            continue;
        std::erase(r->Sources, component);
        if (r->HasComponent && r->Raw == component) {
            DropRecord(*r, r->OwnerRaw);
            // Only emptied here, because erasing would shift the vector under the loop.
            // DropRecord, which searches the list for other users of the id, skips the empty
            // entries.
            r.reset();
        }
    }
    std::erase(m_records, nullptr);
}

bool TCommandMainForm::RegisterCmdComp(QObject* component, int32_t id, QWidget* ownerForm, const QString& name,
                                       TCmdPreExecute preExecute)
{
    Q_ASSERT_X(m_NamesDB, "CommandForms", "m_NamesDB.HasObject()");
    if (!m_NamesDB)
        return false;
    bool added = false;
    // Tells the handler below how far the call got: it stays null until the record is in the list.
    TCmdRegRecord* kept = nullptr;
    try {
        auto rec = std::make_unique<TCmdRegRecord>();
        rec->Component = component;
        rec->Raw = component;
        rec->HasComponent = component != nullptr;
        rec->Id = id;
        rec->OwnerForm = ownerForm;
        rec->OwnerRaw = ownerForm;
        rec->PreExecute = std::move(preExecute);
        QString bound = name;
        // Binding comes before the record is stored, so a name clash leaves no record or
        // connection to undo.
        if (!BindName(id, bound, ownerForm, added))
            return false;
        m_records.push_back(std::move(rec));
        // The list holds unique pointers, so this address stays good when the vector grows.
        kept = m_records.back().get();
        ProbeAndConnect(*kept);
        return true;
    } catch (...) {
        // Leave nothing half-made: no record, no connection, no binding this call added.
        if (kept) {
            ReleaseSources(*kept);
            m_records.pop_back();
        }
        if (added)
            m_NamesDB->RemovePairByIdCode(TBrvStdCode(id));
        ReportException("RegisterCmdComp()");
        return false;
    }
}

bool TCommandMainForm::RegisterCmdCompEx(QObject* component, QWidget* ownerForm, int32_t& id, const QString& name,
                                         TCmdPreExecute preExecute)
{
    id = -1;
    // New ids lie above both the last fixed id and the highest registered one: were the fixed
    // limit 5000 and 5003 in use, the next would be 5004. The comparison is unsigned, so -1 is
    // left out, and another negative id would count as larger than INT32_MAX and make the test
    // below refuse.
    uint32_t highest = uint32_t(cmdLastFixedId);
    for (const auto& r : m_records)
        if (r->Id != -1)
            highest = std::max(highest, uint32_t(r->Id));
    if (highest >= uint32_t(INT32_MAX)) { // no id left to hand out
        ReportException("RegisterCmdCompEx()");
        return false;
    }
    const int32_t newId = int32_t(highest + 1);
    if (!RegisterCmdComp(component, newId, ownerForm, name, std::move(preExecute)))
        return false;
    // Set only after success, so a caller that gets false is left with -1.
    id = newId;
    return true;
}

bool TCommandMainForm::RegisterCmd(int32_t id, QWidget* ownerForm, const QString& name, TCmdPreExecute preExecute)
{
    return RegisterCmdComp(nullptr, id, ownerForm, name, std::move(preExecute));
}

void TCommandMainForm::DropRecord(TCmdRegRecord& rec, QWidget* dbOwner)
{
    // The name stays bound while another control or command still uses the id.
    const bool idStillUsed = std::any_of(m_records.begin(), m_records.end(),
                                         [&](const auto& r) { return r && r.get() != &rec && r->Id == rec.Id; });
    const TBrvStdCode idCode(rec.Id);
    // The owner must match as well, so dropping one form's controls does not take away a name that
    // another form bound.
    if (!idStillUsed && m_NamesDB && m_NamesDB->IsIdBound(idCode) == S_OK && m_NamesDB->GetOwnerById(idCode) == dbOwner)
        m_NamesDB->RemovePairByIdCode(idCode);
    ReleaseSources(rec);
}

void TCommandMainForm::UnregisterCmdComp(QObject* component)
{
    try {
        // HasComponent keeps a null argument from matching a command registered without a control,
        // whose Raw is null too. One call removes one record, the earliest for that control.
        auto it = std::find_if(m_records.begin(), m_records.end(),
                               [&](const auto& r) { return r->HasComponent && r->Raw == component; });
        if (it == m_records.end())
            return;
        DropRecord(**it, (*it)->OwnerRaw);
        m_records.erase(it);
    } catch (...) {
        ReportException("UnregisterCmdComp(inComp)");
    }
}

void TCommandMainForm::UnregisterAllCmdComps(QWidget* ownerForm)
{
    try {
        for (auto& r : m_records) {
            // A null ownerForm takes every record. It is also what DropRecord compares with the
            // database's owner, so in that case only bindings whose owner is null are removed one
            // by one.
            if (ownerForm && r->OwnerRaw != ownerForm)
                continue;
            DropRecord(*r, ownerForm);
            r.reset();
        }
        std::erase(m_records, nullptr);
    } catch (...) {
        ReportException("UnregisterAllCmdComps()");
    }
}

// ---- names, sets, forms --------------------------------------------------------------------------

bool TCommandMainForm::PushCommandForm(QWidget* form)
{
    // The list works as a stack: the last form in it receives the user's actions until it is
    // popped.
    m_pushedForms.append(form);
    return true;
}

bool TCommandMainForm::PopCommandForm(QWidget* form)
{
    // The form need not be the last one pushed; false means it was not in the list.
    return m_pushedForms.removeOne(form);
}

int32_t TCommandMainForm::GetCommandId(const QString& name)
{
    int32_t id = -1;
    if (name.isEmpty() || !m_NamesDB || m_NamesDB->GetIdByName(TBrvStdCode(name), id) != S_OK)
        return -1;
    return id;
}

QString TCommandMainForm::GetCommandName(int32_t id)
{
    TBrvStdCode name;
    // An id outside 0 to cmdMaxSetId gets an empty name, whatever the database holds for it.
    if (id < 0 || id > cmdMaxSetId || !m_NamesDB || m_NamesDB->GetNameByIdCode(TBrvStdCode(id), name) != S_OK)
        return {};
    return name.AsString();
}

bool TCommandMainForm::IsCommandEnabled(int32_t id)
{
    // The answer is as old as the last refresh: a change in what an executor allows shows here
    // only after the sets have been refilled.
    return m_enabled && m_enabled->Contains(id);
}

bool TCommandMainForm::IsCommandEnabledByName(const QString& name)
{
    const int32_t id = GetCommandId(name);
    return id != -1 && IsCommandEnabled(id);
}

bool TCommandMainForm::IsCommandChecked(int32_t id)
{
    return m_checked && m_checked->Contains(id);
}

bool TCommandMainForm::IsCommandCheckedByName(const QString& name)
{
    const int32_t id = GetCommandId(name);
    return id != -1 && IsCommandChecked(id);
}

int TCommandMainForm::BeginBusy()
{
    // A count and not a flag, so busy sections can nest; each call needs its own EndBusy before
    // commands run again.
    return ++m_busy;
}

int TCommandMainForm::EndBusy()
{
    return --m_busy;
}

bool TCommandMainForm::IsBusy()
{
    return m_busy > 0;
}

void TCommandMainForm::GetCommandSets(ICommandSet** enabled, ICommandSet** checked)
{
    if (enabled)
        *enabled = m_enabled.Get();
    if (checked)
        *checked = m_checked.Get();
}

void TCommandMainForm::AddExecutor(CCmdExecutorBase* executor, bool autoDelete)
{
    CCmdExecutorBase::AddToChain(m_executors, executor, autoDelete);
}

TCommandMDIChildForm* TCommandMainForm::ActiveCommandChild() const
{
    auto* area = qobject_cast<QMdiArea*>(centralWidget());
    // currentSubWindow: the active one, also while the application itself is not active
    QMdiSubWindow* sub = area ? area->currentSubWindow() : nullptr;
    // A sub-window whose content takes no part in command routing gives null, and the main form
    // then acts alone.
    return sub ? dynamic_cast<TCommandMDIChildForm*>(sub->widget()) : nullptr;
}

// ---- dispatch --------------------------------------------------------------------------------

bool TCommandMainForm::DoCommandChange(int32_t)
{
    return false;
}

bool TCommandMainForm::ExecuteLocal(TCommandInvokePath* path, int32_t id, bool skip, intptr_t parameter)
{
    if (skip || !m_executors)
        return false;
    return m_executors->Execute(path, id, parameter);
}

bool TCommandMainForm::ExecuteLocalByName(TCommandInvokePath* path, const QString& name, intptr_t parameter)
{
    const int32_t id = GetCommandId(name);
    return id != -1 && ExecuteLocal(path, id, false, parameter);
}

bool TCommandMainForm::ExecuteCommand(TCommandInvokePath* path, int32_t id, intptr_t parameter)
{
    if (m_depth > MaxDispatchDepth)
        return false;
    // Its destructor lowers the count on every return below and also when an executor throws.
    TDepthGuard depth(m_depth);
    std::unique_ptr<TCommandInvokePath> own;
    if (!path) {
        own = std::make_unique<TCommandInvokePath>(this);
        path = own.get();
    }
    // Tested before the child is asked, so a disabled id started by code is refused just as one
    // from a control.
    if (IsBusy() || !IsCommandEnabled(id))
        return false;
    bool handled = false;
    // A child that started this dispatch, or was already asked, is in the path and is passed over.
    // It sends here what it does not handle, so without the test the two would call each other
    // until the depth limit.
    if (TCommandMDIChildForm* child = ActiveCommandChild(); child && !path->Contains(child)) {
        path->Add(child);
        handled = child->ExecuteCommand(path, id, parameter);
    }
    if (!handled)
        handled = ExecuteLocal(path, id, false, parameter);
    // A command may change what is allowed or checked, so the states are renewed, but only at the
    // next idle pass, when the calling handlers have returned.
    if (handled)
        InvalidateCommandStates(false);
    return handled;
}

bool TCommandMainForm::ExecuteCommandByName(TCommandInvokePath* path, const QString& name, intptr_t parameter)
{
    const int32_t id = GetCommandId(name);
    return id != -1 && ExecuteCommand(path, id, parameter);
}

TCommandMainForm::TCmdRegRecord* TCommandMainForm::FindRecord(const QObject* component) const
{
    for (const auto& r : m_records)
        if (r->HasComponent && r->Raw == component)
            return r.get();
    return nullptr;
}

TCommandMainForm::TCmdRegRecord* TCommandMainForm::FindDispatchRecord(const QObject* source) const
{
    if (TCmdRegRecord* rec = FindRecord(source))
        return rec;
    // An action registered only through the tool buttons that show it.
    for (const auto& r : m_records) {
        // Among several buttons that show the action, the first registered one decides which
        // record, and so which id and callback, is used.
        auto* b = r->HasComponent ? qobject_cast<QToolButton*>(r->Component.data()) : nullptr;
        if (b && b->defaultAction() == source)
            return r.get();
    }
    return nullptr;
}

bool TCommandMainForm::CanHandleEvent() const
{
    // A signal that a control emits while PushCommandStates writes to it must not count as the
    // user's action, hence the test of m_pushingStates.
    return m_busy <= 0 && !m_pushingStates && !m_destroying;
}

void TCommandMainForm::CmdTriggered()
{
    QObject* source = sender();
    // A tool button's click also triggers its default action; when that action is connected, its
    // trigger is the dispatch and the click itself is not.
    if (auto* b = qobject_cast<QToolButton*>(source); b && b->defaultAction() && m_sources.count(b->defaultAction()))
        return;
    DispatchUserAction(source);
}

void TCommandMainForm::DispatchUserAction(QObject* source)
{
    if (!CanHandleEvent())
        return;
    const TCmdRegRecord* rec = FindDispatchRecord(source);
    if (!rec)
        return;
    // The application's hook may keep the action from running now (an interactive tool runs).
    if (ApplicationActionHandled(ActionOf(rec->Component)))
        return;
    // Copies: a command may unregister the very record that started it.
    QObject* component = rec->Component;
    const int32_t id = rec->Id;
    const TCmdPreExecute pre = rec->PreExecute;
    const QPointer<QWidget> owner = rec->OwnerForm;
    bool done = false;
    if (pre && !pre(component, owner, id, GetCommandName(id))) {
        done = true; // cancelled: the states may have changed all the same
    } else {
        // The path begins with this form, so a child that does not handle the id returns false and
        // does not call back here.
        TCommandInvokePath path(this);
        if (!m_pushedForms.isEmpty()) {
            // A modal command form takes every user action, and nobody else sees it.
            if (auto* form = dynamic_cast<TCommandMDIChildForm*>(m_pushedForms.last().data()))
                form->ExecuteCommand(&path, id, 0);
            // Done whatever the form answered: the main form is in the path, so the modal form
            // cannot pass the id on, and when the last entry is gone or is no command form the
            // action is simply swallowed.
            done = true;
        } else {
            done = DispatchFromControl(path, id);
        }
    }
    if (done)
        InvalidateCommandStates(false);
}

void TCommandMainForm::CmdChange()
{
    // A change reaches no executor chain, callback, action hook or modal form: the active child's
    // DoCommandChange is asked first, then this form's. The versions in these two base classes
    // return false, so a change has an effect only where a derived class overrides them.
    if (!CanHandleEvent())
        return;
    const TCmdRegRecord* rec = FindRecord(sender());
    if (!rec)
        return;
    const int32_t id = rec->Id;
    bool done = false;
    if (TCommandMDIChildForm* child = ActiveCommandChild())
        done = child->DoCommandChange(id);
    if (!done)
        done = DoCommandChange(id);
    if (done)
        InvalidateCommandStates(false);
}

bool TCommandMainForm::DispatchFromControl(TCommandInvokePath& path, int32_t id)
{
    // The path holds the main form only, so an active child that does not handle the id is
    // offered it once more by ExecuteCommand before the main chain runs.
    if (TCommandMDIChildForm* child = ActiveCommandChild(); child && child->ExecuteCommand(&path, id, 0))
        return true;
    // This call applies the busy and enabled tests, which the child's own chain was not subject to
    // in the call above.
    return ExecuteCommand(&path, id, 0);
}

// ---- state refresh ---------------------------------------------------------------------------

void TCommandMainForm::UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked)
{
    // All write into the same two sets, each getting them as the one before left them: the active
    // child, the main chain, then the topmost modal form.
    if (TCommandMDIChildForm* child = ActiveCommandChild())
        child->UpdateCommandSets(enabled, checked);
    if (m_executors)
        m_executors->UpdateCommandSets(enabled, checked);
    if (!m_pushedForms.isEmpty())
        if (auto* form = dynamic_cast<TCommandMDIChildForm*>(m_pushedForms.last().data()))
            form->UpdateCommandSets(enabled, checked);
}

void TCommandMainForm::RefreshCommandSets()
{
    if (m_destroying || !m_enabled || !m_checked)
        return;
    // Emptied first, so a command is disabled and unchecked unless it is entered again on this
    // pass. ExecuteCommand therefore refuses an id that nobody enabled.
    m_enabled->Clear();
    m_checked->Clear();
    UpdateCommandSets(m_enabled.Get(), m_checked.Get());
}

void TCommandMainForm::PushCommandStates()
{
    if (m_destroying)
        return;
    m_pushingStates = true;
    for (const auto& r : m_records) {
        QObject* c = r->Component;
        if (!c)
            continue;
        const bool e = m_enabled->Contains(r->Id);
        const bool k = m_checked->Contains(r->Id);
        // The flags tell which properties the control's class has; setProperty with a name the
        // class lacks would add a dynamic property to the object instead.
        if (r->Flags & rfEnabled)
            c->setProperty("enabled", e);
        if (r->Flags & rfChecked)
            c->setProperty("checked", k);
        if (r->Flags & rfDown)
            c->setProperty("down", k);
    }
    m_pushingStates = false;
}

void TCommandMainForm::MarkDirty()
{
    // During destruction the mark is set but the stopped timer is not started again, so no idle
    // pass is queued on a form being torn down.
    m_statesDirty = true;
    if (!m_destroying)
        m_idleTimer.start();
}

void TCommandMainForm::InvalidateCommandStates(bool now)
{
    // Without now the work waits for the idle pass. With it the refresh runs inside the caller,
    // even in a busy section, and leaves the dirty mark as it was, so a pending pass still does
    // its work.
    if (!now) {
        MarkDirty();
        return;
    }
    RefreshCommandSets();
    PushCommandStates();
}

void TCommandMainForm::AppIdleProc()
{
    if (m_destroying)
        return;
    // An exception must not travel from this slot into the Qt event loop, so it is reported here.
    try {
        // Sets older than 200 ms count as stale, so a change that nobody reported through
        // InvalidateCommandStates shows after about two ticks at the latest, unless the form is
        // busy.
        if (!m_statesDirty && m_lastRefresh.elapsed() > RefreshIntervalMs)
            m_statesDirty = true;
        // While the form is busy the mark stays set, and the first pass after the last EndBusy
        // catches up.
        if (!IsBusy() && m_statesDirty) {
            // Cleared before the refresh, so a MarkDirty made while the executors fill the sets is
            // kept and brings another pass.
            m_statesDirty = false;
            m_lastRefresh.restart();
            RefreshCommandSets();
            PushCommandStates();
        }
        // Forwarded on every pass, also when the form is busy or the states were fresh.
        ForwardIdle(true);
        if (!m_uiStateFile.isEmpty())
            WriteUiState();
    } catch (...) {
        ReportException("AppIdleProc()");
    }
}

void TCommandMainForm::ForwardIdle(bool done)
{
    if (TCommandMDIChildForm* child = ActiveCommandChild())
        child->OnIdleChild(done);
}

void TCommandMainForm::changeEvent(QEvent* e)
{
    // Gaining activation refreshes at once, so the controls are right before the user reaches
    // them; losing it can wait for the idle pass.
    if (e->type() == QEvent::ActivationChange && !m_destroying)
        InvalidateCommandStates(isActiveWindow());
    TMessageForm<QMainWindow>::changeEvent(e);
}

// ---- actions and captions --------------------------------------------------------------------

QAction* TCommandMainForm::ActionOf(QObject* component)
{
    if (auto* a = qobject_cast<QAction*>(component))
        return a;
    // A tool button stands for its default action. For other controls the result is null, so the
    // action hook gets null and the caption and shortcut methods pass them over.
    if (auto* b = qobject_cast<QToolButton*>(component))
        return b->defaultAction();
    return nullptr;
}

std::vector<TCommandMainForm::TCommandListEntry> TCommandMainForm::GetCommandList(const QString& filter,
                                                                                  bool captionsOnly)
{
    const QString upper = filter.toUpper();
    std::vector<TCommandListEntry> list;
    for (const auto& r : m_records) {
        QAction* a = ActionOf(r->Component);
        if (!a || !a->isVisible())
            continue;
        // Turns a menu text into one plain line: "&Open\r\nfile..." becomes "Open file". The pair
        // \r\n is replaced before the single characters, as it would otherwise leave two spaces.
        QString caption = a->text().trimmed();
        caption.remove(u'&');
        caption.remove(QStringLiteral("..."));
        caption.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        caption.replace(u'\r', u' ');
        caption.replace(u'\n', u' ');
        // A single pass: two spaces become one, but four become two.
        caption.replace(QStringLiteral("  "), QStringLiteral(" "));
        // The length is taken after the clean-up, so "&Up..." counts as two characters and is left
        // out.
        if (caption.size() < 3 || caption.startsWith(QStringLiteral("XMQ")))
            continue;
        if (!upper.isEmpty() && !caption.toUpper().contains(upper))
            continue;
        // With the id in the text, 12|Delete and 40|Delete are different entries and both stay.
        // With captionsOnly they are the same text, and only the first registered one is listed,
        // with its id.
        const QString text = captionsOnly ? caption : QStringLiteral("%1|%2").arg(r->Id).arg(caption);
        if (std::none_of(list.begin(), list.end(), [&](const TCommandListEntry& e) { return e.Text == text; }))
            list.push_back({text, r->Id});
    }
    // The order is that of the text and not of the number: 100|Zoom comes before 20|Copy.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.Text < b.Text; });
    return list;
}

QAction* TCommandMainForm::FindCommandAction(int32_t id, int& index)
{
    // The index is a position in m_records, handed back to FindNextCommandAction to go on from
    // there. Removing a record shifts the positions, so none may be unregistered during such a
    // walk.
    index = -1;
    return id == -1 ? nullptr : ScanActions(id, 0, index);
}

QAction* TCommandMainForm::FindNextCommandAction(int32_t id, int& index)
{
    // A negative index means that the search before found nothing more, so a further call keeps
    // returning null and does not start again from the beginning.
    if (id == -1 || index < 0) {
        index = -1;
        return nullptr;
    }
    return ScanActions(id, index + 1, index);
}

QAction* TCommandMainForm::ScanActions(int32_t id, int from, int& index) const
{
    for (int i = from; i < int(m_records.size()); ++i) {
        if (m_records[size_t(i)]->Id != id)
            continue;
        // Records without an action are passed over. If id 7 sits at positions 2, 5 and 8 and the
        // one at 5 has no action, successive searches give 2, then 8, then -1 with null.
        if (QAction* a = ActionOf(m_records[size_t(i)]->Component)) {
            index = i;
            return a;
        }
    }
    index = -1;
    return nullptr;
}

void TCommandMainForm::ClearCommandShortcuts()
{
    for (const auto& r : m_records)
        if (QAction* a = ActionOf(r->Component))
            a->setShortcut(QKeySequence());
}

void TCommandMainForm::BeginUpdate()
{
    // Only the outermost call acts, on the parent widget when there is one and otherwise on this
    // form.
    if (m_updateLock++ == 0)
        (parentWidget() ? parentWidget() : this)->setUpdatesEnabled(false);
}

void TCommandMainForm::EndUpdate()
{
    if (m_updateLock <= 0 || --m_updateLock > 0)
        return;
    // Chosen anew and not remembered, so the parent must not change between BeginUpdate and this
    // call, or the wrong widget would be switched on.
    QWidget* w = parentWidget() ? parentWidget() : this;
    w->setUpdatesEnabled(true);
    w->update();
}

// ---- test harness state ----------------------------------------------------------------------

namespace {

QJsonValue ScreenRect(const QWidget* w, const QRect& local)
{
    if (!w)
        return QJsonValue::Null;
    // Only the corner is mapped to the screen; the array holds x, y, width and height, in that
    // order.
    const QPoint at = w->mapToGlobal(local.topLeft());
    return QJsonArray{at.x(), at.y(), local.width(), local.height()};
}

// Where the record's control shows on screen: the control itself, a button that shows its
// action, or its item in an open menu; null when it shows nowhere.
QJsonValue ControlRect(QObject* component)
{
    // A widget that is not visible gives null, which lets another control of the same command
    // supply the rectangle in UiStateJson.
    if (auto* w = qobject_cast<QWidget*>(component))
        return w->isVisible() ? ScreenRect(w, w->rect()) : QJsonValue::Null;
    auto* a = qobject_cast<QAction*>(component);
    if (!a || !a->isVisible())
        return QJsonValue::Null;
    for (QObject* o : a->associatedObjects()) {
        if (auto* b = qobject_cast<QToolButton*>(o); b && b->isVisible())
            return ScreenRect(b, b->rect());
        if (auto* m = qobject_cast<QMenu*>(o); m && m->isVisible())
            return ScreenRect(m, m->actionGeometry(a));
    }
    return QJsonValue::Null;
}

} // namespace

QJsonValue TCommandMainForm::UiStateDocument()
{
    return QJsonValue::Null;
}

QByteArray TCommandMainForm::UiStateJson()
{
    QJsonObject commands;
    for (const auto& r : m_records) {
        const QString name = GetCommandName(r->Id);
        // The commands are keyed by name, so an id without one has no place in the object.
        if (name.isEmpty())
            continue;
        // Several controls may share an id. The first record makes the entry and later ones only
        // fill in the rectangle while it is null, so it is that of the first control that shows on
        // screen.
        QJsonObject entry = commands.value(name).toObject();
        if (entry.isEmpty()) {
            entry.insert(QStringLiteral("id"), r->Id);
            entry.insert(QStringLiteral("enabled"), IsCommandEnabled(r->Id));
            entry.insert(QStringLiteral("checked"), IsCommandChecked(r->Id));
            entry.insert(QStringLiteral("rect"), QJsonValue::Null);
        }
        if (entry.value(QStringLiteral("rect")).isNull())
            entry.insert(QStringLiteral("rect"), ControlRect(r->Component));
        commands.insert(name, entry);
    }
    QJsonArray tabs;
    for (QTabBar* bar : findChildren<QTabBar*>()) {
        if (!bar->isVisible())
            continue;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i))
                tabs.append(QJsonObject{{QStringLiteral("text"), bar->tabText(i)},
                                        {QStringLiteral("rect"), ScreenRect(bar, bar->tabRect(i))}});
    }
    QWidget* panel = UiStatePanel();
    QJsonObject root{{QStringLiteral("commands"), commands},
                     {QStringLiteral("tabs"), tabs},
                     {QStringLiteral("panel"), panel ? ScreenRect(panel, panel->rect()) : QJsonValue::Null},
                     {QStringLiteral("document"), UiStateDocument()},
                     {QStringLiteral("infoLines"), QJsonArray::fromStringList(UiStateInfoLines())}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

void TCommandMainForm::WriteUiState()
{
    // Called on every idle pass, so the text is compared with the last one written and the file is
    // left alone while nothing changes.
    const QByteArray json = UiStateJson();
    if (json == m_uiStateLast)
        return;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a reader finds the
    // old text or the new one, not half of it.
    QSaveFile file(m_uiStateFile);
    // The text is remembered only after a successful commit; after a failure the next pass finds a
    // difference and tries again.
    if (file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.commit())
        m_uiStateLast = json;
}
