/*
 * Checks how commands are registered, enabled and dispatched across a main form, its MDI children
 * and forms pushed on top. Executors that write their name into a shared log stand at each level,
 * so the log's content and order show who was asked and how often. Controls are tied to command
 * ids by registration, then clicked, triggered or changed. The tests mostly force a state refresh
 * before using a control, because a disabled button or action swallows the click or trigger.
 * Message boxes are caught by a hook and kept for comparison.
 */
#include "CmdExecutors/CmdExecutorBase.h"
#include "CmdExecutors/CommandMDIChildForm.h"
#include "CmdExecutors/CommandMainForm.h"
#include "app/core/LangSupport.h"
#include "mainwindow/MainForm.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// An executor that enables and handles its ids, and writes who was asked into a shared log.
class TLogExecutor : public CCmdExecutorBase {
public:
    // With handles set to false the executor still logs the call but reports it as not handled,
    // which lets a test see whether the search goes on to the next chain.
    TLogExecutor(std::string name, std::set<int32_t> ids, Log& log, bool handles = true)
        : m_name(std::move(name)), m_ids(std::move(ids)), m_log(log), m_handles(handles)
    {
    }
    void UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked) override
    {
        // The base runs first, so the states set below for this executor's own ids have the last
        // word.
        CCmdExecutorBase::UpdateCommandSets(enabled, checked);
        for (int32_t id : m_ids) {
            // A cleared flag removes the id rather than skipping it, so a state left in the set
            // from before is withdrawn.
            Enabled ? enabled->Add(id) : enabled->Remove(id);
            Checked ? checked->Add(id) : checked->Remove(id);
        }
    }
    bool Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter) override
    {
        if (!m_ids.count(id))
            return CCmdExecutorBase::Execute(path, id, parameter);
        // Logged before the hook runs, so a command started from inside OnExecute appears after
        // the one that started it.
        m_log.push_back(m_name);
        if (OnExecute)
            OnExecute();
        return m_handles;
    }
    bool Enabled = true;
    bool Checked = false;
    std::function<void()> OnExecute;

private:
    std::string m_name;
    std::set<int32_t> m_ids;
    Log& m_log;
    bool m_handles;
};

class TChildForm : public TCommandMDIChildForm {
public:
    using TCommandMDIChildForm::TCommandMDIChildForm;
};

// A child that writes the changes of its controls' values into a log.
class TChangeLogChild : public TCommandMDIChildForm {
public:
    explicit TChangeLogChild(Log& log) : m_log(log) {}
    bool DoCommandChange(int32_t id) override
    {
        // Reports the change as handled; the "change " prefix tells this path apart from a plain
        // command, which an executor logs by name alone.
        m_log.push_back("change " + std::to_string(id));
        return true;
    }

private:
    Log& m_log;
};

// A main window with an MDI area, message boxes answered here.
class CommandForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Answering at once with IDOK keeps a refused registration from stopping the run on a
        // dialog. The hook captures this fixture, so TearDown has to put the old one back before
        // the fixture is gone.
        m_oldHook = SetMsgBoxHook([this](const QString& text, const QString& caption, unsigned flags) {
            boxes.push_back({text, caption, flags});
            return IDOK;
        });
        area = new QMdiArea;
        // The form takes ownership of the area here, which is why nothing deletes it.
        form.setCentralWidget(area);
    }
    void TearDown() override { SetMsgBoxHook(m_oldHook); }

    TChildForm* AddChild()
    {
        auto* child = new TChildForm;
        // The area wraps the child in a sub-window that becomes its parent; deleting that
        // sub-window deletes the child too.
        QMdiSubWindow* sub = area->addSubWindow(child);
        sub->show();
        // Made active explicitly, because commands are offered to the active child.
        area->setActiveSubWindow(sub);
        return child;
    }
    TLogExecutor* MainExecutor(std::set<int32_t> ids, bool handles = true)
    {
        // The returned pointer lets a test switch Enabled, Checked or OnExecute after the executor
        // has been added.
        auto* e = new TLogExecutor("main", std::move(ids), log, handles);
        form.AddExecutor(e, true);
        return e;
    }

    struct TBox {
        QString text, caption;
        unsigned flags;
    };
    std::vector<TBox> boxes;
    // Declared before the form and so destroyed after it: executors keep a reference to this log
    // for as long as they live.
    Log log;
    TCommandMainForm form;
    QMdiArea* area = nullptr;

private:
    TMsgBoxHook m_oldHook;
};

TEST_F(CommandForms, NamesAndIdsStayOneToOne)
{
    QPushButton a, b, c, d, e;
    EXPECT_EQ(TCommandMainForm::Instance(), &form);
    EXPECT_TRUE(form.RegisterCmdComp(&a, 100, &form, QStringLiteral("file.new")));
    EXPECT_TRUE(form.RegisterCmdComp(&b, 100, &form, QStringLiteral("file.new"))); // a second control
    struct Case {
        int32_t id;
        const char* name;
    };
    // Each case breaks one direction of the binding between 100 and "file.new": first the known
    // name with a new id, then the known id with a new name.
    for (const Case k : {Case{101, "file.new"}, Case{100, "file.open"}}) {
        SCOPED_TRACE(k.name);
        // Cleared on each pass so that exactly one box can be expected for each refusal.
        boxes.clear();
        EXPECT_FALSE(form.RegisterCmdComp(&c, k.id, &form, QString::fromLatin1(k.name)));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("RegisterCmdComp: \"%1\" <-> %2 command definition is not unique.")
                                     .arg(QLatin1String(k.name))
                                     .arg(k.id));
        EXPECT_EQ(boxes[0].caption, QStringLiteral("TCommandMainForm"));
        EXPECT_EQ(boxes[0].flags & (MB_ICONERROR | MB_TOPMOST), MB_ICONERROR | MB_TOPMOST);
    }
    // Counts registrations, not commands: a and b share one command yet count as two, while the
    // refused attempts with c add nothing.
    EXPECT_EQ(form.RegistrationCount(), 2);
    EXPECT_EQ(form.GetCommandId(QStringLiteral("file.new")), 100);
    EXPECT_EQ(form.GetCommandName(100), QStringLiteral("file.new"));
    EXPECT_TRUE(form.GetCommandName(101).isEmpty());
    EXPECT_EQ(form.GetCommandId(QStringLiteral("file.open")), -1);
    EXPECT_EQ(form.GetCommandId(QString()), -1);

    // An empty name takes the bound one; an id without a name registers without one.
    EXPECT_TRUE(form.RegisterCmd(2009, &form, QStringLiteral("edit.properties.notenterkey")));
    QString seen;
    // The callback is given the name bound by RegisterCmd above although this registration passed
    // an empty one. Returning false stops the command after the name has been captured.
    EXPECT_TRUE(form.RegisterCmdComp(&d, 2009, &form, QString(), [&](QObject*, QWidget*, int32_t, const QString& n) {
        seen = n;
        return false;
    }));
    d.click();
    EXPECT_EQ(seen, QStringLiteral("edit.properties.notenterkey"));
    EXPECT_TRUE(form.RegisterCmdComp(&e, 2043, &form, QString()));
    EXPECT_TRUE(form.GetCommandName(2043).isEmpty());

    // A command set hands the same look-ups to modules.
    ICommandSet* enabled = nullptr;
    // A null second argument asks for the enabled set alone.
    form.GetCommandSets(&enabled, nullptr);
    EXPECT_EQ(enabled->GetCommandId(u"file.new"), 100);
    EXPECT_EQ(enabled->GetCommandName(100).ToQString(), QStringLiteral("file.new"));
}

TEST_F(CommandForms, ModuleToolsGetIdsAboveTheFixedOnes)
{
    QAction t1, t2, t3, t4;
    int32_t id = 0;
    EXPECT_TRUE(form.RegisterCmdCompEx(&t1, &form, id, QStringLiteral("xmq.tool.one")));
    // Ids given out by the form start at 32768 and rise by one, whether or not the tool has a
    // name.
    EXPECT_EQ(id, 32768);
    EXPECT_TRUE(form.RegisterCmdCompEx(&t2, &form, id, QString()));
    EXPECT_EQ(id, 32769);

    // A refused registration leaves no record, no binding and no id behind.
    EXPECT_TRUE(form.RegisterCmd(100, &form, QStringLiteral("file.new")));
    const int before = form.RegistrationCount();
    EXPECT_FALSE(form.RegisterCmdCompEx(&t3, &form, id, QStringLiteral("file.new")));
    // The output id is overwritten with -1, so the 32769 from the previous call can't be mistaken
    // for a result.
    EXPECT_EQ(id, -1);
    EXPECT_EQ(form.RegistrationCount(), before);
    EXPECT_TRUE(form.GetCommandName(32770).isEmpty());
    EXPECT_TRUE(form.RegisterCmdCompEx(&t4, &form, id, QString()));
    // The refused attempt used up no number: after 32769 comes 32770, not 32771.
    EXPECT_EQ(id, 32770);
}

TEST_F(CommandForms, ClickGoesToThePushedFormOnly)
{
    TChildForm* child = AddChild();
    // Both the child and the main form handle 100 as well, so an entry from either would show that
    // the click got past the pushed form.
    child->AddExecutor(new TLogExecutor("child", {100}, log), true);
    MainExecutor({100});
    TChildForm pushed;
    pushed.AddExecutor(new TLogExecutor("pushed", {100}, log), true);
    QPushButton button;
    ASSERT_TRUE(form.RegisterCmdComp(&button, 100, &form, QStringLiteral("file.new")));
    form.InvalidateCommandStates(true);

    form.PushCommandForm(&pushed);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(log, (Log{"pushed"}));

    // A pushed form that ignores the id still takes the click.
    log.clear();
    TChildForm deaf;
    form.PushCommandForm(&deaf);
    button.click();
    // An empty log also proves that the form pushed earlier, now second from the top, is not
    // asked.
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(form.PopCommandForm(&deaf));
    EXPECT_TRUE(form.PopCommandForm(&pushed));
    // Popping a form that is no longer on the stack reports false and does no harm to the checks
    // that follow.
    EXPECT_FALSE(form.PopCommandForm(&pushed));
    // With nothing pushed, the click takes the normal route again; the child handles it, so the
    // main executor is not reached.
    button.click();
    EXPECT_EQ(log, (Log{"child"}));
}

TEST_F(CommandForms, ChildChainIsAskedBeforeTheMainChain)
{
    TChildForm* child = AddChild();
    // This child logs but doesn't handle, so the search has to continue to the main chain.
    child->AddExecutor(new TLogExecutor("child", {300}, log, false), true);
    MainExecutor({300});
    QPushButton button;
    form.RegisterCmdComp(&button, 300, &form, QStringLiteral("views.new.2d"));
    form.InvalidateCommandStates(true);

    button.click();
    // The click asks the child; the main form offers it once more (the child is not yet on the
    // path), then its own chain runs.
    EXPECT_EQ(log, (Log{"child", "child", "main"}));

    log.clear();
    EXPECT_TRUE(child->ExecuteCommand(nullptr, 300, 0)); // the main form does not ask the child again
    EXPECT_EQ(log, (Log{"child", "main"}));

    log.clear();
    // Started from the main form, the command reaches the child once and then the main chain,
    // without the extra round a click makes.
    EXPECT_TRUE(form.ExecuteCommandByName(nullptr, QStringLiteral("views.new.2d"), 0));
    EXPECT_EQ(log, (Log{"child", "main"}));
    EXPECT_FALSE(form.ExecuteCommandByName(nullptr, QStringLiteral("views.none"), 0));
}

TEST_F(CommandForms, DispatchRefusals)
{
    TLogExecutor* main = MainExecutor({400, 401});
    int depth = 0;
    std::vector<bool> results;
    main->OnExecute = [&] {
        ++depth;
        // The result is stored only after the nested call returns, so the innermost call writes
        // first and results.front() belongs to the refused one.
        results.push_back(form.ExecuteCommand(nullptr, 400, 0));
    };
    form.InvalidateCommandStates(true);
    EXPECT_TRUE(form.ExecuteCommand(nullptr, 400, 0));
    // The outer call runs the executor once and each nested call once more. Runs 1 to 33 happen;
    // the call made from run 33 is turned away before it reaches the executor, so depth stops
    // there.
    EXPECT_EQ(depth, 33); // the 34th nested call is refused
    ASSERT_FALSE(results.empty());
    EXPECT_FALSE(results.front());
    // Removed so that the later checks start no nested calls.
    main->OnExecute = {};

    // Busy or disabled: refused without a word.
    log.clear();
    // While the form is busy, both a direct call and a button click have to leave the log empty.
    form.BeginBusy();
    EXPECT_FALSE(form.ExecuteCommand(nullptr, 401, 0));
    QPushButton button;
    form.RegisterCmdComp(&button, 401, &form, QStringLiteral("key.f9"));
    button.click();
    // EndBusy returns what remains of the busy count; zero means the single BeginBusy is balanced.
    EXPECT_EQ(form.EndBusy(), 0);
    EXPECT_TRUE(log.empty());
    // No executor here knows 999, so the call is refused just like a disabled id.
    EXPECT_FALSE(form.ExecuteCommand(nullptr, 999, 0));
    // The executor would still log and handle 401, so an empty log shows that the disabled state
    // stops the call before it gets that far.
    main->Enabled = false;
    form.InvalidateCommandStates(true);
    EXPECT_FALSE(form.ExecuteCommand(nullptr, 401, 0));
    EXPECT_TRUE(log.empty());
}

TEST_F(CommandForms, IdleRefreshPushesStatesToControls)
{
    TLogExecutor* main = MainExecutor({2015});
    main->Enabled = false;
    QAction action;
    QCheckBox box;
    form.RegisterCmdComp(&action, 2015, &form, QStringLiteral("edit.palette"));
    form.RegisterCmdComp(&box, 2015, &form, QString());
    // True refreshes at once, so the controls can be checked on the next line without running the
    // event loop.
    form.InvalidateCommandStates(true);
    ASSERT_FALSE(action.isEnabled());

    main->Enabled = true;
    main->Checked = true;
    form.InvalidateCommandStates(false); // only marked: the idle pass does the work
    // No events have been processed since the mark was set, so the action must still show its old
    // state.
    EXPECT_FALSE(action.isEnabled());
    // This macro runs the event loop while it waits, which gives the idle pass its chance to work.
    QTRY_VERIFY_WITH_TIMEOUT(action.isEnabled(), 5000);
    EXPECT_TRUE(box.isEnabled());
    EXPECT_TRUE(box.isChecked());
    EXPECT_TRUE(form.IsCommandCheckedByName(QStringLiteral("edit.palette")));

    // Without any mark the idle pass still refreshes now and then.
    main->Enabled = false;
    // Enabled was changed without telling the form, so only a refresh that comes by itself can
    // turn the action off within the five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!action.isEnabled(), 5000);

    // An action triggers the dispatch too.
    main->Enabled = true;
    form.InvalidateCommandStates(true);
    log.clear();
    action.trigger();
    EXPECT_EQ(log, (Log{"main"}));
}

TEST_F(CommandForms, ActivatingAChildRefreshesAtOnce)
{
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TChildForm* first = AddChild();
    first->AddExecutor(new TLogExecutor("first", {500}, log), true);
    TChildForm* second = AddChild();
    // The list is in creation order by default, so index 0 is the sub-window of the first child.
    QMdiSubWindow* firstSub = area->subWindowList().at(0);
    form.InvalidateCommandStates(true);
    EXPECT_EQ(form.ActiveCommandChild(), second);
    // The second child is active and has no executor for 500, so the first child's offer doesn't
    // count.
    EXPECT_FALSE(form.IsCommandEnabled(500));
    area->setActiveSubWindow(firstSub);
    EXPECT_EQ(form.ActiveCommandChild(), first);
    // No InvalidateCommandStates call stands between the activation and this check: the change of
    // active child must refresh the states by itself.
    EXPECT_TRUE(form.IsCommandEnabled(500));
}

TEST_F(CommandForms, ClosingAChildDropsItsRecordsOnly)
{
    TChildForm* child = AddChild();
    QPushButton mainButton, childButton;
    form.RegisterCmdComp(&mainButton, 2005, &form, QStringLiteral("edit.select.all"));
    // The third argument is the owner of the record, here the child, and closing goes by that
    // owner.
    EXPECT_TRUE(child->RegisterCmdComp(&childButton, 2005, child, QString()));
    EXPECT_TRUE(child->RegisterCmd(4400, child, QStringLiteral("child.local")));
    EXPECT_EQ(form.RegistrationCount(), 3);
    // Takes two of the three records away. The child's button is a local of this test and still
    // exists, so its record goes because of the owner and not because the control died.
    delete child->parentWidget(); // the sub-window with the child
    EXPECT_EQ(form.RegistrationCount(), 1);
    EXPECT_EQ(form.GetCommandId(QStringLiteral("edit.select.all")), 2005);
    EXPECT_EQ(form.GetCommandId(QStringLiteral("child.local")), -1);
}

// Every way a control can be registered: one user action, one dispatch.
TEST_F(CommandForms, EachUserActionDispatchesOnce)
{
    MainExecutor({600});
    // A tool button passes its click on to its default action, so one click can raise two signals.
    // The combinations cover either one registered alone, both in either order, and the same
    // control registered twice.
    enum TReg { Action, Button, ButtonThenAction, ActionThenButton, SameButtonTwice, PlainButtonTwice };
    for (TReg reg : {Action, Button, ButtonThenAction, ActionThenButton, SameButtonTwice, PlainButtonTwice}) {
        SCOPED_TRACE(int(reg));
        // New controls are made on each pass, so no connection from an earlier registration can
        // add to the count.
        QAction action(QStringLiteral("Run"));
        QToolButton tool;
        tool.setDefaultAction(&action);
        QPushButton plain;
        const QString name = QStringLiteral("cmd.run");
        switch (reg) {
        case Action:
            ASSERT_TRUE(form.RegisterCmdComp(&action, 600, &form, name));
            break;
        case Button:
            ASSERT_TRUE(form.RegisterCmdComp(&tool, 600, &form, name));
            break;
        case ButtonThenAction:
            ASSERT_TRUE(form.RegisterCmdComp(&tool, 600, &form, name));
            ASSERT_TRUE(form.RegisterCmdComp(&action, 600, &form, name));
            break;
        case ActionThenButton:
            ASSERT_TRUE(form.RegisterCmdComp(&action, 600, &form, name));
            ASSERT_TRUE(form.RegisterCmdComp(&tool, 600, &form, name));
            break;
        case SameButtonTwice:
            ASSERT_TRUE(form.RegisterCmdComp(&tool, 600, &form, name));
            ASSERT_TRUE(form.RegisterCmdComp(&tool, 600, &form, name));
            break;
        case PlainButtonTwice:
            // The second registration is accepted, but it must not connect the click a second
            // time.
            ASSERT_TRUE(form.RegisterCmdComp(&plain, 600, &form, name));
            ASSERT_TRUE(form.RegisterCmdComp(&plain, 600, &form, name));
            break;
        }
        form.InvalidateCommandStates(true);
        log.clear();
        if (reg == PlainButtonTwice) {
            plain.click();
            EXPECT_EQ(log.size(), 1u);
        } else {
            tool.click(); // also triggers the action
            // With both the button and the action registered, both react to this click, yet only
            // one dispatch may follow.
            EXPECT_EQ(log.size(), 1u) << "click";
            log.clear();
            // The button itself is not clicked here. In the cases where only the button was
            // registered, the command has to arrive through its default action.
            action.trigger(); // its shortcut
            EXPECT_EQ(log.size(), 1u) << "shortcut";
        }
        // Drops this pass's records, so the next one binds the same name and id from an empty
        // state.
        form.UnregisterAllCmdComps(&form);
        EXPECT_EQ(form.RegistrationCount(), 0);
    }
}

// Every control of a kind is hooked up as the first one of that kind: its signal dispatches its
// own command once.
TEST_F(CommandForms, EveryControlOfAKindIsHookedUpAlike)
{
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Value changes are handed to the active child, so this child has to be in place and active
    // before a control is used.
    auto* child = new TChangeLogChild(log);
    QMdiSubWindow* sub = area->addSubWindow(child);
    sub->show();
    area->setActiveSubWindow(sub);
    struct TKind {
        const char* name;
        bool change; // a value control: its change goes to the change handling
        std::function<QObject*()> make;
        std::function<void(QObject*)> use;
    };
    const TKind kinds[] = {
        {"action", false, [] { return new QAction(QStringLiteral("Run")); }, [](QObject* o) { static_cast<QAction*>(o)->trigger(); }},
        {"push button", false, [] { return new QPushButton; }, [](QObject* o) { static_cast<QPushButton*>(o)->click(); }},
        {"check box", false, [] { return new QCheckBox; }, [](QObject* o) { static_cast<QCheckBox*>(o)->click(); }},
        {"combo box", true,
         [] {
             auto* b = new QComboBox;
             // Adding items makes index 0 current, so the later switch to index 1 is a real change
             // and raises the signal.
             b->addItems({QStringLiteral("a"), QStringLiteral("b")});
             return b;
         },
         [](QObject* o) { static_cast<QComboBox*>(o)->setCurrentIndex(1); }},
        {"spin box", true, [] { return new QSpinBox; }, [](QObject* o) { static_cast<QSpinBox*>(o)->setValue(3); }},
        {"double spin box", true, [] { return new QDoubleSpinBox; },
         [](QObject* o) { static_cast<QDoubleSpinBox*>(o)->setValue(2.5); }},
    };
    std::vector<std::unique_ptr<QObject>> controls;
    int32_t id = 700;
    // Six kinds with three copies each take ids 700 to 717; the push buttons, for example, get 703
    // to 705. Copies beyond the first show that hooking up one control of a kind doesn't leave out
    // the next.
    for (const TKind& k : kinds)
        for (int copy = 0; copy < 3; ++copy, ++id) {
            // Each executor is named after its own id, so a control wired to the wrong command
            // shows up as a wrong number in the log.
            form.AddExecutor(new TLogExecutor(std::to_string(id), {id}, log), true);
            controls.emplace_back(k.make());
            ASSERT_TRUE(form.RegisterCmdComp(controls.back().get(), id, &form, QString()));
        }
    form.InvalidateCommandStates(true);
    // Starts again at 700 and walks the kinds in the same order, so id and i point to the control
    // registered with that id.
    id = 700;
    size_t i = 0;
    for (const TKind& k : kinds)
        for (int copy = 0; copy < 3; ++copy, ++id, ++i) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(copy));
            log.clear();
            k.use(controls[i].get());
            // The first push button must log just "703" and the first combo box just "change 709".
            // For value controls this also shows that the executor is not asked.
            EXPECT_EQ(log, (Log{(k.change ? "change " : "") + std::to_string(id)}));
        }
    form.UnregisterAllCmdComps(&form);
    EXPECT_EQ(form.RegistrationCount(), 0);
}

// The callback and the pushed form hold for actions exactly as for buttons.
TEST_F(CommandForms, ActionsKeepTheVetoAndThePushedForm)
{
    MainExecutor({610});
    QAction action;
    int asked = 0;
    bool allow = false;
    ASSERT_TRUE(form.RegisterCmdComp(&action, 610, &form, QStringLiteral("cmd.veto"),
                                     [&](QObject* c, QWidget* owner, int32_t id, const QString& name) {
                                         // Counts the questions, so a veto that comes from being
                                         // asked can be told from a callback that is not called at
                                         // all.
                                         ++asked;
                                         EXPECT_EQ(c, &action);
                                         EXPECT_EQ(owner, &form);
                                         EXPECT_EQ(id, 610);
                                         EXPECT_EQ(name, QStringLiteral("cmd.veto"));
                                         return allow;
                                     }));
    form.InvalidateCommandStates(true);
    action.trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(log.empty());

    // The callback captures this variable by reference, so the answer changes without registering
    // again.
    allow = true;
    TChildForm pushed;
    pushed.AddExecutor(new TLogExecutor("pushed", {610}, log), true);
    form.PushCommandForm(&pushed);
    action.trigger();
    EXPECT_EQ(log, (Log{"pushed"}));
    // Popped while it still exists, since the form on the stack is a local of this test.
    form.PopCommandForm(&pushed);
    action.trigger();
    // The log isn't cleared in between, so the second trigger adds "main" after the earlier
    // "pushed".
    EXPECT_EQ(log, (Log{"pushed", "main"}));
}

TEST_F(CommandForms, DestroyedControlsLeaveNoRecords)
{
    MainExecutor({620});
    // Allocated on the heap so that each control can be deleted in the middle of the test while
    // the form lives on.
    auto* first = new QPushButton;
    auto* second = new QAction;
    ASSERT_TRUE(form.RegisterCmdComp(first, 620, &form, QStringLiteral("cmd.gone")));
    ASSERT_TRUE(form.RegisterCmdComp(second, 620, &form, QStringLiteral("cmd.gone")));
    EXPECT_EQ(form.RegistrationCount(), 2);
    delete first;
    EXPECT_EQ(form.RegistrationCount(), 1);
    // The other control still binds the name.
    EXPECT_EQ(form.GetCommandId(QStringLiteral("cmd.gone")), 620);
    form.InvalidateCommandStates(true); // pushing states must not touch the deleted control
    second->trigger();
    EXPECT_EQ(log, (Log{"main"}));
    delete second;
    EXPECT_EQ(form.RegistrationCount(), 0);
    // The name is released with the last record that used it.
    EXPECT_EQ(form.GetCommandId(QStringLiteral("cmd.gone")), -1);

    // A tool button whose action goes away keeps its record and dispatches its own click.
    QToolButton tool;
    auto* action = new QAction(QStringLiteral("A"));
    tool.setDefaultAction(action);
    ASSERT_TRUE(form.RegisterCmdComp(&tool, 620, &form, QStringLiteral("cmd.gone")));
    // Until now a click went through this action. Without it the button's own click signal is the
    // one left to dispatch the command.
    delete action;
    EXPECT_EQ(form.RegistrationCount(), 1);
    form.InvalidateCommandStates(true);
    log.clear();
    tool.click();
    EXPECT_EQ(log, (Log{"main"}));
}

TEST(MainForm, IsACommandMainFormWithItsCaption)
{
    // The window takes its texts from the message file.
    LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
    TMainForm main;
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Brevant Suite 365"));
    // This test doesn't use the fixture, so no other command main form is alive to be returned
    // here.
    EXPECT_EQ(TCommandMainForm::Instance(), &main);
}

} // namespace
