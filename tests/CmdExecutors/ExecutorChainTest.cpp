/*
 * Exercises a linked chain of command executors and the path object handed along with each
 * command. Probe executors write to a shared log when asked and when destroyed, so the tests can
 * compare the exact order of calls and deletions. Commands travel from the head until one executor
 * accepts, while command-set updates take effect from the far end back to the head.
 */
#include "CmdExecutors/CmdExecutorBase.h"
#include "CmdExecutors/CommandInvokePath.h"
#include "CmdExecutors/CommandSetImp.h"
#include "platform/com/SmartRef.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An executor that knows a few ids, enables them (or disables them) and records what it is told.
class TProbeExecutor : public CCmdExecutorBase {
public:
    TProbeExecutor(std::string name, std::vector<int32_t> ids, std::vector<std::string>& log, bool enable = true)
        : m_name(std::move(name)), m_ids(std::move(ids)), m_log(log), m_enable(enable)
    {
    }
    ~TProbeExecutor() override { m_log.push_back("delete " + m_name); }
    void UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked) override
    {
        // The base call comes first because it lets the executors further down write their state.
        // This probe's ids are applied afterwards and so override theirs.
        CCmdExecutorBase::UpdateCommandSets(enabled, checked);
        for (int32_t id : m_ids)
            m_enable ? enabled->Add(id) : enabled->Remove(id);
    }
    bool Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter) override
    {
        m_log.push_back("ask " + m_name);
        // A known id ends the search here; otherwise the base passes the command on, and the
        // result is false once the chain runs out.
        if (std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end())
            return true;
        return CCmdExecutorBase::Execute(path, id, parameter);
    }

private:
    std::string m_name;
    std::vector<int32_t> m_ids;
    // Held by reference and written by the destructor, so the log must outlive the probe.
    std::vector<std::string>& m_log;
    bool m_enable;
};

using Log = std::vector<std::string>;

TEST(ExecutorChain, LastAddedIsAskedFirstAndHasTheLastWord)
{
    Log log;
    CCmdExecutorBase* head = nullptr;
    // AddToChain puts the newcomer in front and updates head, so after both calls the order is B,
    // A.
    CCmdExecutorBase::AddToChain(head, new TProbeExecutor("A", {100, 200}, log, true), true);
    CCmdExecutorBase::AddToChain(head, new TProbeExecutor("B", {200, 300}, log, false), true);

    TCommandInvokePath path(nullptr);
    EXPECT_TRUE(head->Execute(&path, 100, 0));
    EXPECT_EQ(log, (Log{"ask B", "ask A"}));
    log.clear();
    EXPECT_TRUE(head->Execute(&path, 300, 0));
    EXPECT_EQ(log, (Log{"ask B"}));
    EXPECT_FALSE(head->Execute(&path, 999, 0)); // nobody knows it
    EXPECT_FALSE(head->ExecuteByName(&path, QStringLiteral("file.new"), 0));

    auto enabled = TSmartRef<ICommandSet>::Adopt(new ICommandSetImp);
    auto checked = TSmartRef<ICommandSet>::Adopt(new ICommandSetImp);
    head->UpdateCommandSets(enabled.Get(), checked.Get());
    EXPECT_TRUE(enabled->Contains(100));
    EXPECT_FALSE(enabled->Contains(200)); // A enabled it, B (nearer the head) disabled it
    EXPECT_TRUE(checked->IsEmpty());

    log.clear();
    // Deletion runs from the head, and the caller's pointer is reset to null.
    CCmdExecutorBase::ReleaseChain(head);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(log, (Log{"delete B", "delete A"}));
}

TEST(ExecutorChain, ReleaseKeepsOnlyWhatIsNotAutoDeleted)
{
    Log log;
    CCmdExecutorBase* head = nullptr;
    CCmdExecutorBase::AddToChain(head, new TProbeExecutor("A", {}, log), true);
    // Declared after log, so it is destroyed while the log still exists.
    TProbeExecutor kept("K", {}, log);
    // The false flag keeps ReleaseChain from deleting an object that lives on the stack.
    CCmdExecutorBase::AddToChain(head, &kept, false);
    // The chain is now C, K, A, so the release has to step over K to reach A.
    CCmdExecutorBase::AddToChain(head, new TProbeExecutor("C", {}, log), true);
    EXPECT_FALSE(kept.GetAutoDelete());
    CCmdExecutorBase::ReleaseChain(head);
    EXPECT_EQ(log, (Log{"delete C", "delete A"}));
    // K is unlinked as well, which leaves it no pointer to the deleted A.
    EXPECT_EQ(kept.GetNext(), nullptr);
    log.clear();
}

TEST(ExecutorChain, InvokePathRemembersVisitedForms)
{
    QWidget a, b;
    // The starting widget counts as visited, so adding b brings the count to 2.
    TCommandInvokePath path(&a);
    EXPECT_TRUE(path.Contains(&a));
    EXPECT_FALSE(path.Contains(&b));
    path.Add(&b);
    EXPECT_TRUE(path.Contains(&b));
    EXPECT_EQ(path.Count(), 2);
}

} // namespace
