/*
 * Runs the command list and the command group against a small in-memory drawing whose steps write
 * down what they are told. A test builds steps, hands them to a list or group that takes them
 * over, then compares the marks left, the order of the log, and the counts, names and failures
 * reported. The fixture holds the drawing and the steps keep a reference to it. They log even from
 * their destructor, so lists, groups and steps must be destroyed before the drawing. Tests that
 * loop over cases reset the drawing before building that round's list, which keeps one round's
 * destruction out of the next round's log.
 */
#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A drawing of named marks, and the journal of everything the steps were told.
struct TDrawing {
    std::set<std::string> marks;
    std::vector<std::string> log;
};

// A step that puts one mark into the drawing; each of its operations can be told to fail.
class TMarkStep : public TCommandPerformer {
public:
    // Bits, so that one step can fail in several ways: OnUndo | OnRedo is 6, and each operation
    // tests its own bit.
    enum EFail { None = 0, OnExecute = 1, OnUndo = 2, OnRedo = 4, Throw = 8 };
    // The mark doubles as the command's name, which is why tests can compare GetUndoName or a
    // failure's Name with it. The base is built before m_mark, so the text is read before it is
    // moved away.
    TMarkStep(TDrawing& d, std::string mark, uint32_t flags = cpfDefault, int fail = None)
        : TCommandPerformer(flags, QString::fromStdString(mark)), m_d(d), m_mark(std::move(mark)), m_fail(fail)
    {
    }
    ~TMarkStep() override { m_d.log.push_back("delete " + m_mark); }

protected:
    bool DoExecute() override
    {
        // Both failures leave before the drawing or the log is touched, so a step that fails to
        // execute has nothing to undo and shows no "do" entry.
        if (m_fail & Throw)
            throw std::runtime_error("broken");
        if (m_fail & OnExecute)
            return false;
        m_d.marks.insert(m_mark);
        m_d.log.push_back("do " + m_mark);
        return true;
    }
    bool DoUndo() override
    {
        // A failed undo leaves its mark in the drawing, which is how the tests see a change that
        // could not be taken back.
        if (m_fail & OnUndo)
            return false;
        m_d.marks.erase(m_mark);
        m_d.log.push_back("undo " + m_mark);
        return true;
    }
    bool DoRedo() override
    {
        if (m_fail & OnRedo)
            return false;
        m_d.log.push_back("redo " + m_mark);
        m_d.marks.insert(m_mark);
        return true;
    }

public:
    bool OnChanged() override
    {
        m_d.log.push_back("changed " + m_mark);
        return true;
    }
    bool OnDiscard() override
    {
        m_d.log.push_back("discard " + m_mark);
        return true;
    }

private:
    TDrawing& m_d;
    std::string m_mark;
    int m_fail;
};

class UndoTest : public ::testing::Test {
protected:
    // Returns a bare pointer that nobody owns yet; the Add it is passed to takes it over, even
    // when that Add answers false.
    TMarkStep* Step(const std::string& mark, uint32_t flags = cpfDefault, int fail = TMarkStep::None)
    {
        return new TMarkStep(d, mark, flags, fail);
    }
    bool Has(const std::string& entry) const { return std::find(d.log.begin(), d.log.end(), entry) != d.log.end(); }
    std::vector<std::string> Only(const std::string& prefix) const
    {
        std::vector<std::string> r;
        // rfind from position 0 can match only at the start, so "do" picks "do a" but not "undo
        // a".
        for (const auto& e : d.log)
            if (e.rfind(prefix, 0) == 0)
                r.push_back(e);
        return r;
    }
    TDrawing d;
};

using Log = std::vector<std::string>;

TEST_F(UndoTest, AddRejectsNullAndVoidAndOwnsWhatItDropsOrRuns)
{
    TCommandList list;
    EXPECT_FALSE(list.Add(nullptr));
    ASSERT_TRUE(list.Add(Step("a")));
    // Puts "a" on the redo stack, where it stays as a witness: the redo count of 1 below shows
    // that neither a void nor a non-undoable step clears it.
    ASSERT_EQ(list.Undo(1), 1u);

    auto* empty = new TCommandPerformerGroup(cpfDefault, u"empty");
    EXPECT_FALSE(list.Add(empty)); // void: destroyed unrun
    EXPECT_EQ(list.GetUndoCount(), 0u);
    EXPECT_EQ(list.GetRedoCount(), 1u);

    // Not undoable: runs, answers true, is discarded, and leaves the redo stack alone.
    EXPECT_TRUE(list.Add(Step("once", cpfCountChange)));
    EXPECT_TRUE(d.marks.count("once"));
    // Reads the last two log entries, proving that the step was discarded first and destroyed
    // before Add returned.
    EXPECT_EQ((Log{"discard once", "delete once"}), Log(d.log.end() - 2, d.log.end()));
    EXPECT_EQ(list.GetUndoCount(), 0u);
    EXPECT_EQ(list.GetRedoCount(), 1u);

    // A failed or throwing step is discarded and destroyed, and nothing lands on a stack.
    EXPECT_FALSE(list.Add(Step("bad", cpfDefault, TMarkStep::OnExecute)));
    EXPECT_TRUE(Has("discard bad") && Has("delete bad"));
    EXPECT_FALSE(list.Add(Step("boom", cpfDefault, TMarkStep::Throw)));
    EXPECT_TRUE(Has("delete boom"));
    EXPECT_EQ(list.GetUndoCount(), 0u);
    // "a" added one and its undo took it away, "once" added one, and the two failures added
    // nothing.
    EXPECT_EQ(list.GetChangeCount(), 1); // only "once" counted
}

TEST_F(UndoTest, UndoLimitTrimsTheOldest)
{
    struct Case {
        uint32_t maxUndo; // NoLimit: never set
        int adds;
        unsigned kept;
    };
    // Covers no limit, exactly at the limit, one over, far over, and zero, where each step still
    // runs but is discarded at once.
    for (const Case c : {Case{TCommandList::NoLimit, 300, 300}, Case{128, 128, 128}, Case{128, 129, 128},
                         Case{128, 200, 128}, Case{0, 3, 0}}) {
        SCOPED_TRACE(testing::Message() << "max " << c.maxUndo << " adds " << c.adds);
        d = {};
        TCommandList list;
        if (c.maxUndo != TCommandList::NoLimit)
            list.SetMaxUndo(c.maxUndo);
        EXPECT_EQ(list.GetMaxRedo(), TCommandList::NoLimit);
        for (int i = 0; i < c.adds; ++i)
            ASSERT_TRUE(list.Add(Step(std::to_string(i))));
        EXPECT_EQ(list.GetUndoCount(), c.kept);
        const unsigned dropped = unsigned(c.adds) - c.kept;
        // Counted while the list is alive, so these discards come from trimming and not from its
        // destruction: 200 adds with 128 kept give 72.
        EXPECT_EQ(Only("discard").size(), dropped);
        if (dropped > 0) {
            EXPECT_EQ(Only("discard").front(), "discard 0"); // the oldest goes first
        }
        if (c.kept > 0) {
            QString name;
            EXPECT_TRUE(list.GetUndoName(name));
            EXPECT_EQ(name, QString::number(c.adds - 1));
        }
    }
}

TEST_F(UndoTest, SetMaxTrimsStacksNow)
{
    TCommandList list;
    for (int i = 0; i < 5; ++i)
        list.Add(Step(std::to_string(i)));
    // Of steps 0 to 4 the limit drops 0 and 1. Undoing the rest moves 4, 3 and 2 to the redo stack
    // in that order, leaving 2 on top.
    list.SetMaxUndo(3);
    EXPECT_EQ(list.GetUndoCount(), 3u);
    EXPECT_EQ(Only("discard"), (Log{"discard 0", "discard 1"}));
    EXPECT_EQ(list.Undo(3), 3u);
    list.SetMaxRedo(1);
    EXPECT_EQ(list.GetRedoCount(), 1u);
    QString name;
    EXPECT_TRUE(list.GetRedoName(name));
    EXPECT_EQ(name, "2"); // the step to redo next stays
}

TEST_F(UndoTest, NewStepClearsRedoNewestFirst)
{
    TCommandList list;
    list.Add(Step("a"));
    list.Add(Step("b"));
    list.Add(Step("c"));
    // Undoes c, then b, so c lies deepest in the redo stack. Adding "x" empties that stack from
    // the bottom up.
    EXPECT_EQ(list.Undo(2), 2u);
    EXPECT_EQ(d.marks, (std::set<std::string>{"a"}));
    d.log.clear();
    ASSERT_TRUE(list.Add(Step("x")));
    EXPECT_EQ(Only("discard"), (Log{"discard c", "discard b"})); // the newer one first
    EXPECT_EQ(list.GetRedoCount(), 0u);
    EXPECT_EQ(list.GetUndoCount(), 2u);
}

TEST_F(UndoTest, UndoAndRedoClampAndReportFailures)
{
    TCommandList list;
    list.Add(Step("a"));
    list.Add(Step("b"));
    // 99 is a value no call here produces, so reading 0 afterwards proves that the call wrote the
    // counter.
    unsigned failed = 99;
    EXPECT_EQ(list.Undo(5, &failed), 2u);
    EXPECT_EQ(failed, 0u);
    EXPECT_EQ(list.Redo(5, &failed), 2u);
    EXPECT_EQ(list.GetChangeCount(), 2);

    // An undo that fails: the step is lost to both stacks, still counted, and reported.
    list.Add(Step("c", cpfDefault, TMarkStep::OnUndo));
    // The return value counts the steps attempted, failed ones included; only the second argument
    // tells them apart.
    EXPECT_EQ(list.Undo(1, &failed), 1u);
    EXPECT_EQ(failed, 1u);
    EXPECT_EQ(list.GetUndoCount(), 2u);
    EXPECT_EQ(list.GetRedoCount(), 0u);
    EXPECT_TRUE(Has("discard c") && Has("delete c"));

    ASSERT_EQ(list.GetLastFailures().size(), 1u);
    EXPECT_EQ(list.GetLastFailures()[0].Kind, TCommandFailure::Undo);
    EXPECT_EQ(list.GetLastFailures()[0].Name, QStringLiteral("c"));
    EXPECT_EQ(list.Undo(0, &failed), 0u);
    EXPECT_TRUE(list.GetLastFailures().empty()) << "each call reports its own failures";
    EXPECT_EQ(failed, 0u);
}

TEST_F(UndoTest, SeveralStepsGoOnPastAFailedOne)
{
    TCommandList list;
    list.Add(Step("g"));
    list.Add(Step("h", cpfDefault, TMarkStep::OnUndo | TMarkStep::OnRedo));
    list.Add(Step("i"));
    unsigned failed = 99;
    // Undoes i, loses h, undoes g. The redo stack then holds i with g on top, so redo brings back
    // g before i.
    EXPECT_EQ(list.Undo(3, &failed), 3u);
    EXPECT_EQ(failed, 1u);
    EXPECT_EQ(Only("undo"), (Log{"undo i", "undo g"}));
    EXPECT_EQ(list.GetUndoCount(), 0u);
    ASSERT_EQ(list.GetRedoCount(), 2u) << "the steps undone before and after the lost one wait for redo";
    QString name;
    list.GetRedoName(name);
    EXPECT_EQ(name, QStringLiteral("g"));

    EXPECT_EQ(list.Redo(2, &failed), 2u);
    EXPECT_EQ(failed, 0u);
    EXPECT_EQ(Only("redo"), (Log{"redo g", "redo i"}));
    // h is still here because its undo failed before erasing the mark, although the step itself is
    // gone.
    EXPECT_EQ(d.marks, (std::set<std::string>{"g", "h", "i"}));

    // A redo that fails loses that step only; the next one is still redone.
    list.Add(Step("e", cpfDefault, TMarkStep::OnRedo));
    list.Add(Step("f"));
    EXPECT_EQ(list.Undo(2), 2u);
    // Redo starts with e, the last one undone. It fails and its mark stays out, yet it uses up one
    // of the two requested steps.
    EXPECT_EQ(list.Redo(2, &failed), 2u);
    EXPECT_EQ(failed, 1u);
    ASSERT_EQ(list.GetLastFailures().size(), 1u);
    EXPECT_EQ(list.GetLastFailures()[0].Kind, TCommandFailure::Redo);
    EXPECT_EQ(list.GetLastFailures()[0].Name, QStringLiteral("e"));
    EXPECT_EQ(list.GetRedoCount(), 0u);
    EXPECT_TRUE(Has("discard e") && Has("redo f"));
    EXPECT_TRUE(d.marks.count("f"));
    EXPECT_FALSE(d.marks.count("e"));
}

TEST_F(UndoTest, StatesAllowOnlyTheirSteps)
{
    // Driven directly, without a list, so the refusals come from the step's own state.
    TMarkStep s(d, "s");
    EXPECT_FALSE(s.Undo());
    EXPECT_FALSE(s.Redo());
    EXPECT_TRUE(s.Execute());
    EXPECT_EQ(s.GetState(), TCommandPerformer::csDone);
    EXPECT_FALSE(s.Execute());
    EXPECT_FALSE(s.Redo()); // redo of a done step
    EXPECT_TRUE(s.Undo());
    EXPECT_TRUE(s.Redo());
    EXPECT_EQ(s.GetState(), TCommandPerformer::csRedone);
    EXPECT_TRUE(s.Undo());

    TMarkStep f(d, "f", cpfDefault, TMarkStep::OnExecute);
    EXPECT_FALSE(f.Execute());
    EXPECT_EQ(f.GetState(), TCommandPerformer::csFailed);
    EXPECT_FALSE(f.Execute());

    // These flags lack permission to undo, so Undo is refused even though the step has run.
    TMarkStep noUndo(d, "n", cpfCountChange | cpfRedoable);
    noUndo.Execute();
    EXPECT_FALSE(noUndo.Undo());
}

TEST_F(UndoTest, FlagsDecideCountingAndNotice)
{
    struct Case {
        uint32_t flags;
        int changes;
        bool notified;
    };
    // The rows differ in the two lowest bits: 0x31 counts without a notice, while 0x32 neither
    // counts nor notifies, so a notice needs both bits.
    for (const Case c : {Case{0x33, 1, true}, Case{0x31, 1, false}, Case{0x32, 0, false}, Case{0x30, 0, false}}) {
        SCOPED_TRACE(c.flags);
        d = {};
        TCommandList list;
        list.Add(Step("s", c.flags));
        EXPECT_EQ(list.GetChangeCount(), c.changes);
        EXPECT_EQ(Has("changed s"), c.notified);
        list.Undo(1);
        EXPECT_EQ(list.GetChangeCount(), 0);
    }
}

TEST_F(UndoTest, GroupNameJoinsNonEmptyChildNames)
{
    struct Case {
        QString group;
        std::vector<std::string> children;
        QString expected;
    };
    for (const Case& c : {Case{"", {"first", "", "second"}, "first, second"}, Case{"own", {"first"}, "own"},
                          Case{"", {"", ""}, ""}, Case{"", {"only"}, "only"}}) {
        TCommandPerformerGroup g(cpfDefault, c.group);
        for (const auto& n : c.children)
            g.Add(Step(n));
        EXPECT_EQ(g.GetName(), c.expected);
    }
    // A lone 0xE0 byte is not valid UTF-8, so getting à back shows that narrow text is read as a
    // single-byte encoding.
    TCommandPerformerGroup narrow(cpfDefault, "Sposta entit\xE0");
    EXPECT_EQ(narrow.GetName(), QStringLiteral(u"Sposta entità"));
    // The cast selects the narrow-text constructor, which must accept null and give an empty name.
    TCommandPerformerGroup none(cpfDefault, static_cast<const char*>(nullptr));
    EXPECT_TRUE(none.GetName().isEmpty());
}

TEST_F(UndoTest, GroupThatRunsOnAddIsNotRunTwiceAndCountsEachChild)
{
    TCommandList list;
    // 0x133 is 0x33 plus the bit that makes a group run each child as it is added.
    auto* g = new TCommandPerformerGroup(0x133, u"move");
    EXPECT_FALSE(g->Add(nullptr));
    EXPECT_TRUE(g->Add(Step("a")));
    EXPECT_TRUE(d.marks.count("a")); // ran when added
    EXPECT_TRUE(g->Add(Step("b")));
    EXPECT_EQ(g->GetCount(), 2);
    ASSERT_TRUE(list.Add(g));
    EXPECT_EQ(Only("do"), (Log{"do a", "do b"}));
    EXPECT_EQ(list.GetChangeCount(), 1); // the children counted nothing before the group had a list

    list.Undo(1);
    EXPECT_EQ(Only("undo"), (Log{"undo b", "undo a"}));
    // Undo takes off three, one for the group and one per child: 1 - 3 = -2. The redo below adds
    // the three back, giving 1.
    EXPECT_EQ(list.GetChangeCount(), -2); // the group and its two children
    list.Redo(1);
    EXPECT_EQ(list.GetChangeCount(), 1);
    EXPECT_EQ(d.marks, (std::set<std::string>{"a", "b"}));
}

TEST_F(UndoTest, FailingChildTakesBackWhatRan)
{
    struct Case {
        const char* what;
        uint32_t flags;
    };
    for (const Case c : {Case{"run on add", 0x133}, Case{"run on commit", 0x33}}) {
        SCOPED_TRACE(c.what);
        d = {};
        TCommandList list;
        list.Add(Step("before"));
        auto* g = new TCommandPerformerGroup(c.flags, u"group");
        g->Add(Step("a"));
        g->Add(Step("b"));
        // With 0x133 the child runs here, so the failure and the rollback happen inside this call.
        // With 0x33 the child is only stored, and both wait for list.Add.
        const bool added = g->Add(Step("bad", cpfDefault, TMarkStep::OnExecute));
        EXPECT_EQ(added, c.flags != 0x133);
        g->Add(Step("late"));
        EXPECT_FALSE(list.Add(g));
        EXPECT_EQ(d.marks, (std::set<std::string>{"before"})); // never half-changed
        // "bad" is not undone because it never completed; the children that did run are taken back
        // newest first.
        EXPECT_EQ(Only("undo"), (Log{"undo b", "undo a"}));
        EXPECT_FALSE(Has("do late")); // nothing runs after the failure
        EXPECT_EQ(list.GetUndoCount(), 1u);
        EXPECT_EQ(list.GetChangeCount(), 1);
        EXPECT_TRUE(Has("delete a") && Has("delete bad") && Has("delete late"));
        ASSERT_EQ(list.GetLastFailures().size(), 1u);
        EXPECT_EQ(list.GetLastFailures()[0].Kind, TCommandFailure::Execute);
        // The failure carries the group's name, not that of the child that failed.
        EXPECT_EQ(list.GetLastFailures()[0].Name, QStringLiteral("group"));
        EXPECT_FALSE(list.GetLastFailures()[0].Partial);
    }
}

TEST_F(UndoTest, RollBackStopsAtAnUndoThatFails)
{
    TCommandPerformerGroup g(0x133, u"group");
    g.Add(Step("a"));
    g.Add(Step("stuck", cpfDefault, TMarkStep::OnUndo));
    g.Add(Step("b"));
    // Rollback undoes b, then meets "stuck" and stops, so a keeps its mark too. A list's Undo, by
    // contrast, goes on past a failed step.
    EXPECT_FALSE(g.Add(Step("bad", cpfDefault, TMarkStep::OnExecute)));
    EXPECT_TRUE(g.RollbackFailed());
    EXPECT_EQ(Only("undo"), (Log{"undo b"}));
    EXPECT_EQ(d.marks, (std::set<std::string>{"a", "stuck"}));
}

TEST_F(UndoTest, ACommittedGroupThatKeepsPartOfItsChangeSaysSo)
{
    TCommandList list;
    auto* g = new TCommandPerformerGroup(cpfDefault, u"group");
    g->Add(Step("stuck", cpfDefault, TMarkStep::OnUndo));
    g->Add(Step("bad", cpfDefault, TMarkStep::OnExecute));
    EXPECT_FALSE(list.Add(g));
    ASSERT_EQ(list.GetLastFailures().size(), 1u);
    // "stuck" ran and could not be undone, so the failed group left a change behind; compare the
    // clean rollback above, where Partial is false.
    EXPECT_TRUE(list.GetLastFailures()[0].Partial);
    EXPECT_TRUE(d.marks.count("stuck"));
    EXPECT_TRUE(list.Add(Step("fine")));
    EXPECT_TRUE(list.GetLastFailures().empty());
}

TEST_F(UndoTest, ClearDiscardsFromBackToFront)
{
    {
        TCommandList list;
        list.Add(Step("a"));
        list.Add(Step("b"));
        list.Add(Step("c"));
        list.Undo(1);
        // Cleared just before the list leaves scope, so the log holds only what its destruction
        // does.
        d.log.clear();
    }
    // The redo stack goes first, then the undo stack, where both steps are discarded before either
    // is deleted.
    EXPECT_EQ(d.log, (Log{"discard c", "delete c", "discard a", "discard b", "delete a", "delete b"}));
}

} // namespace
