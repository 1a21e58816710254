/*
 * Drives the document's editing protocol through the fixture's document: commands go in singly or
 * through a pending group, and the tests then read the undo and redo stacks, the captions and the
 * point's coordinates. Most cases begin at x = 0 and give each move its own target, so the x that
 * is left tells which moves ran and which were taken back. Failures and questions to the user come
 * out as message boxes, which a scoped hook answers and records. The last cases cover window
 * notification and the unlocking of drawing zero.
 */
#include "tests/document/DocTestFixture.h"

#include "app/core/LangSupport.h"
#include "document/CmdToggles.h"
#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"
#include "document/PendingCommandGroup.h"
#include "platform/ui/MessageBox.h"
#include "platform/cadengine/Drawing.h"

#include <QCoreApplication>

#include <stdexcept>

namespace {
// Moves a point and counts its runs, so a test can tell when a performer ran.
class TCountedMove : public CCmdPointSetPosition {
public:
    // The counter stays the caller's: the command keeps only the pointer, so the integer must be
    // alive whenever the command executes.
    TCountedMove(CCadEntity* p, double x, int* runs) : CCmdPointSetPosition(p, x, 0, 0), m_runs(runs) {}

protected:
    bool DoExecute() override
    {
        // Counts before the base class runs, so an attempt that fails is counted too.
        ++*m_runs;
        return CCmdPointSetPosition::DoExecute();
    }

private:
    int* m_runs;
};

// Answers message boxes with a fixed value for as long as it is in scope and keeps their texts in
// order. The hook captures this object's address, so it must stay where it was built, and nested
// ones must end in reverse order.
struct TMsgBoxAnswer {
    explicit TMsgBoxAnswer(int answer)
    {
        // Both members are already constructed when the constructor body runs, so a box shown
        // right after the hook is set can be recorded.
        previous = SetMsgBoxHook([this, answer](const QString& text, const QString&, unsigned) {
            texts.push_back(text);
            return answer;
        });
    }
    ~TMsgBoxAnswer() { SetMsgBoxHook(previous); }
    TMsgBoxHook previous;
    std::vector<QString> texts;
};
} // namespace

TEST_F(DocTest, UndoNameIsEmptyWhileAGroupIsPending)
{
    // With no step to name, the document gives the language string of the id passed in.
    EXPECT_EQ(m_Doc->GetUndoName(1015), LoadLangString(1015));
    EXPECT_FALSE(m_Doc->GetUndoName(1015).isEmpty());
    m_Doc->BeginCommandGroup(true, QStringLiteral("Comando"));
    EXPECT_TRUE(m_Doc->GetUndoName(1015).isEmpty());
    // The group closes without members and adds no step, so the name goes back to being non-empty.
    m_Doc->EndCommandGroup();
    EXPECT_FALSE(m_Doc->GetUndoName(1015).isEmpty());
}

TEST_F(DocTest, NestedBeginKeepsTheFirstGroupAndTheFirstEndCommitsOneStep)
{
    CEntityPoint* p = NewPoint(0, 0);
    m_Doc->BeginCommandGroup(true, QStringLiteral("Esterno"));
    // The second begin neither opens an inner group nor counts a level. The group keeps its first
    // caption, and the first end closes it.
    m_Doc->BeginCommandGroup(true, QStringLiteral("Interno"));
    m_Doc->AddCommand(new CCmdPointSetPosition(p, 1, 0, 0));
    m_Doc->AddCommand(new CCmdPointSetPosition(p, 2, 0, 0));
    m_Doc->EndCommandGroup();
    EXPECT_FALSE(m_Doc->HasCommandGroup());
    m_Doc->EndCommandGroup(); // nothing pending any more
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);
    EXPECT_EQ(m_Doc->GetUndoCaption(), QStringLiteral("Esterno"));
    EXPECT_DOUBLE_EQ(p->GetX(), 2);
    // One undo takes back both moves, from 2 straight to 0, because they were committed as a
    // single step.
    m_Doc->Undo();
    EXPECT_DOUBLE_EQ(p->GetX(), 0);
    EXPECT_EQ(m_Doc->GetRedoCaption(), QStringLiteral("Esterno"));
}

namespace {
// An operation with a pending group that leaves by an early return or by an exception.
void MoveInGroup(CDocument* doc, CEntityPoint* p, bool runAtOnce, int how)
{
    // The guard must exist before the first command is added, since its destructor is what closes
    // the group on both ways out. With how = 1 one move has been added by then, with how = 2 both
    // have.
    TPendingCommandGroup group(doc, runAtOnce, QStringLiteral("Guardia"));
    doc->AddCommand(new CCmdPointSetPosition(p, 1, 0, 0));
    if (how == 1)
        return;
    doc->AddCommand(new CCmdPointSetPosition(p, 2, 0, 0));
    if (how == 2)
        throw std::runtime_error("operation failed");
}
} // namespace

TEST_F(DocTest, ThePendingGroupGuardClosesTheGroupOnEveryWayOut)
{
    // The two modes reach the same end differently: when run at once, the abandoned moves have
    // already changed the point and must be undone; otherwise they have not run yet.
    for (bool runAtOnce : {true, false}) {
        SCOPED_TRACE(runAtOnce);
        // Drops the step history of the previous round, so that the counts below start from zero
        // again.
        m_Doc->ClearUndo();
        CEntityPoint* p = NewPoint(0, 0);

        MoveInGroup(m_Doc.get(), p, runAtOnce, 1); // early return: one step, committed
        EXPECT_FALSE(m_Doc->HasCommandGroup());
        EXPECT_EQ(m_Doc->GetUndoCount(), 1);
        EXPECT_EQ(m_Doc->GetUndoCaption(), QStringLiteral("Guardia"));
        EXPECT_DOUBLE_EQ(p->GetX(), 1);

        // An exception abandons the group: members that ran are taken back, no step is kept.
        EXPECT_THROW(MoveInGroup(m_Doc.get(), p, runAtOnce, 2), std::runtime_error);
        EXPECT_FALSE(m_Doc->HasCommandGroup());
        // The one step is still that of the early return. The exception came with x possibly at 2,
        // and x must be back at 1, not at 0.
        EXPECT_EQ(m_Doc->GetUndoCount(), 1);
        EXPECT_DOUBLE_EQ(p->GetX(), 1);
        m_Doc->Undo();
        EXPECT_DOUBLE_EQ(p->GetX(), 0);
    }
}

TEST_F(DocTest, AGroupOpenedAndClosedEmptyLeavesNoStep)
{
    m_Doc->BeginCommandGroup(true, QStringLiteral("Vuoto"));
    // Both ways of ending are tried, because neither may leave a step for an empty group.
    m_Doc->EndCommandGroupIfNotEmpty();
    EXPECT_FALSE(m_Doc->HasCommandGroup());
    EXPECT_EQ(m_Doc->GetUndoCount(), 0);

    m_Doc->BeginCommandGroup(true, QStringLiteral("Vuoto"));
    m_Doc->EndCommandGroup();
    EXPECT_FALSE(m_Doc->HasCommandGroup());
    EXPECT_EQ(m_Doc->GetUndoCount(), 0);
    EXPECT_FALSE(m_Doc->IsModified());
}

TEST_F(DocTest, PendingGroupRunsMembersAtOnceOnlyWithTheRunAtOnceFlag)
{
    CEntityPoint* p = NewPoint(0, 0);
    int runs = 0;
    m_Doc->BeginCommandGroup(true, QStringLiteral("Subito"));
    m_Doc->AddCommand(new TCountedMove(p, 5, &runs));
    EXPECT_EQ(runs, 1);
    EXPECT_DOUBLE_EQ(p->GetX(), 5); // the next operation of the command sees the change
    m_Doc->EndCommandGroup();
    EXPECT_EQ(runs, 1); // committing does not run it again
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);

    runs = 0;
    m_Doc->BeginCommandGroup(false, QStringLiteral("Dopo"));
    // Here the command is only stored. The point stays at 5 until the group ends, and then the
    // command runs exactly once.
    m_Doc->AddCommand(new TCountedMove(p, 9, &runs));
    EXPECT_EQ(runs, 0);
    EXPECT_DOUBLE_EQ(p->GetX(), 5);
    m_Doc->EndCommandGroup();
    EXPECT_EQ(runs, 1);
    EXPECT_DOUBLE_EQ(p->GetX(), 9);
    EXPECT_EQ(m_Doc->GetUndoCount(), 2);
}

TEST_F(DocTest, AddCommandWithoutGroupRunsAndKeepsTheStep)
{
    CEntityPoint* p = NewPoint(0, 0);
    m_Doc->AddCommand(new CCmdPointSetPosition(p, 3, 0, 0));
    EXPECT_DOUBLE_EQ(p->GetX(), 3);
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);
    // A null command is accepted and ignored: no step is added and the earlier one stays.
    m_Doc->AddCommand(nullptr);
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);
}

TEST_F(DocTest, UndoTakenByTheActiveToolLeavesTheStacksAlone)
{
    CEntityPoint* p = NewPoint(0, 0);
    m_Doc->AddCommand(new CCmdPointSetPosition(p, 3, 0, 0));
    int asked = 0;
    // Returning true means that the tool has used up the undo, so the document must not touch its
    // own stacks.
    Mgr()->SetTrackerUndo([&] {
        ++asked;
        return true;
    });
    m_Doc->Undo();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);
    EXPECT_DOUBLE_EQ(p->GetX(), 3);

    // Returning false hands the undo back to the document. It also replaces the callback that
    // refers to the local counter.
    Mgr()->SetTrackerUndo([&] { return false; });
    m_Doc->Undo();
    EXPECT_EQ(m_Doc->GetUndoCount(), 0);
    EXPECT_FALSE(m_Doc->IsRedoEmpty());
    // The undo flag and the manager's update lock hold only during the undo and must both be
    // released when it returns.
    EXPECT_FALSE(m_Doc->IsInUndo());
    EXPECT_FALSE(Mgr()->IsLockedForUpdate());
    m_Doc->Redo(); // the tool is not asked for a redo
    EXPECT_DOUBLE_EQ(p->GetX(), 3);
}

TEST_F(DocTest, ClearUndoEmptiesBothStacksAndLeavesTheDocumentModified)
{
    CEntityPoint* p = NewPoint(0, 0);
    m_Doc->AddCommand(new CCmdPointSetPosition(p, 1, 0, 0));
    m_Doc->AddCommand(new CCmdPointSetPosition(p, 2, 0, 0));
    // Leaves one step on each stack, so the clearing below has something to remove from both.
    m_Doc->Undo();
    m_Doc->ClearUndo();
    EXPECT_TRUE(m_Doc->IsUndoEmpty());
    EXPECT_TRUE(m_Doc->IsRedoEmpty());
    EXPECT_TRUE(m_Doc->GetUndoCaption().isEmpty());
    EXPECT_TRUE(m_Doc->GetRedoCaption().isEmpty());
    EXPECT_TRUE(m_Doc->IsModified());
}

TEST_F(DocTest, IrreversibleChangeAsksOnlyWithHistoryAndKeepsItOnNo)
{
    {
        // The answer is No on purpose: had the question been asked, the call would have returned
        // false.
        TMsgBoxAnswer no(IDNO);
        EXPECT_TRUE(m_Doc->OnIrreversibleChangeAsk(true)); // empty history: nothing to ask
        EXPECT_TRUE(no.texts.empty());
        EXPECT_TRUE(m_Doc->IsModified());
    }
    CEntityPoint* p = NewPoint(0, 0);
    m_Doc->AddCommand(new CCmdPointSetPosition(p, 1, 0, 0));
    {
        TMsgBoxAnswer no(IDNO);
        EXPECT_FALSE(m_Doc->OnIrreversibleChangeAsk(true));
        ASSERT_EQ(no.texts.size(), 1u);
        EXPECT_EQ(no.texts[0], LoadLangString(3100));
        EXPECT_EQ(m_Doc->GetUndoCount(), 1);
    }
    {
        // Yes lets the change through and drops the history, as the change could not be undone.
        TMsgBoxAnswer yes(IDYES);
        EXPECT_TRUE(Mgr()->OnIrreversibleChange(true)); // the manager asks through the document
        EXPECT_EQ(m_Doc->GetUndoCount(), 0);
    }
    m_Doc->AddCommand(new CCmdPointSetPosition(p, 2, 0, 0));
    {
        TMsgBoxAnswer no(IDNO);
        // This call does not ask. It clears the history even though a box would have been answered
        // with No.
        EXPECT_EQ(m_Doc->MarkIrreversibleChange(), S_OK);
        EXPECT_TRUE(no.texts.empty());
        EXPECT_EQ(m_Doc->GetUndoCount(), 0);
    }
}

TEST_F(DocTest, AGroupWhoseMemberFailsLeavesNoStepAndNoChange)
{
    CEntityPoint* p = NewPoint(0, 0);
    CEntityPoint* gone = NewPoint(7, 7);
    // The command has to be built while its point exists. Deleting the point afterwards is what
    // makes the execution fail.
    auto* failing = new CCmdPointSetPosition(gone, 1, 1, 1);
    delete gone;
    // With the flag false nothing runs before the group ends, so the failure and its message come
    // after the hook is in place.
    m_Doc->BeginCommandGroup(false, QStringLiteral("Misto"));
    m_Doc->AddCommand(new CCmdPointSetPosition(p, 4, 0, 0));
    m_Doc->AddCommand(failing);
    TMsgBoxAnswer box(IDOK);
    m_Doc->EndCommandGroup();
    EXPECT_EQ(m_Doc->GetUndoCount(), 0);
    // The first member had moved the point to 4 before the second failed, so the roll-back must
    // bring it to 0.
    EXPECT_DOUBLE_EQ(p->GetX(), 0);
    EXPECT_EQ(box.texts, std::vector<QString>{FormatLangString(3110, QStringLiteral("Misto"))});
}

namespace {
// A step on a point that can be told to fail any of its operations.
class TBrittleMove : public CCmdPointSetPosition {
public:
    // The values are single bits and can be combined: Undo | Redo is 6, which fails both and still
    // lets the execution succeed.
    enum { Execute = 1, Undo = 2, Redo = 4 };
    TBrittleMove(CCadEntity* p, double x, int fail, const QString& name = {})
        : CCmdPointSetPosition(p, x, 0, 0), m_fail(fail)
    {
        SetName(name);
    }

protected:
    // A failing operation returns before the base class is called, so the point keeps the position
    // it had.
    bool DoExecute() override { return !(m_fail & Execute) && CCmdPointSetPosition::DoExecute(); }
    bool DoUndo() override { return !(m_fail & Undo) && CCmdPointSetPosition::DoUndo(); }
    bool DoRedo() override { return !(m_fail & Redo) && CCmdPointSetPosition::DoRedo(); }

private:
    int m_fail;
};
} // namespace

TEST_F(DocTest, FailedStepsUndosAndRedosAreReportedToTheUser)
{
    CEntityPoint* p = NewPoint(0, 0);
    TMsgBoxAnswer box(IDOK);

    // Steps that go well say nothing.
    m_Doc->AddCommand(new TBrittleMove(p, 1, 0, QStringLiteral("Sposta")));
    m_Doc->Undo();
    m_Doc->Redo();
    EXPECT_TRUE(box.texts.empty());

    m_Doc->AddCommand(new TBrittleMove(p, 2, TBrittleMove::Execute, QStringLiteral("Sposta")));
    EXPECT_EQ(box.texts, std::vector<QString>{FormatLangString(3110, QStringLiteral("Sposta"))});
    EXPECT_DOUBLE_EQ(p->GetX(), 1);

    // A group whose roll-back cannot undo a member that ran: the drawing keeps part of it.
    box.texts.clear();
    m_Doc->BeginCommandGroup(true, QStringLiteral("Misto"));
    // This member runs and takes x from 1 to 3. When the next one fails, it cannot be undone, so x
    // stays at 3 and message 3111 is shown instead of 3110.
    m_Doc->AddCommand(new TBrittleMove(p, 3, TBrittleMove::Undo));
    m_Doc->AddCommand(new TBrittleMove(p, 4, TBrittleMove::Execute));
    m_Doc->EndCommandGroup();
    EXPECT_EQ(box.texts, std::vector<QString>{FormatLangString(3111, QStringLiteral("Misto"))});
    EXPECT_DOUBLE_EQ(p->GetX(), 3);
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);

    box.texts.clear();
    // The execution succeeds and the count goes to 2. The failed undo then drops the step instead
    // of keeping it for another try, which leaves 1.
    m_Doc->AddCommand(new TBrittleMove(p, 5, TBrittleMove::Undo | TBrittleMove::Redo, QStringLiteral("Ruota")));
    m_Doc->Undo();
    EXPECT_EQ(box.texts, std::vector<QString>{FormatLangString(3112, QStringLiteral("Ruota"))});
    EXPECT_EQ(m_Doc->GetUndoCount(), 1) << "the step that could not be undone is gone";

    box.texts.clear();
    m_Doc->AddCommand(new TBrittleMove(p, 6, TBrittleMove::Redo, QStringLiteral("Scala")));
    m_Doc->Undo();
    EXPECT_TRUE(box.texts.empty());
    // The undo went well and put the step on the redo stack. The failed redo removes it from there
    // too.
    m_Doc->Redo();
    EXPECT_EQ(box.texts, std::vector<QString>{FormatLangString(3113, QStringLiteral("Scala"))});
    EXPECT_TRUE(m_Doc->IsRedoEmpty());
}

TEST_F(DocTest, NotifyWithoutWindowsDoesNothingAndThreeWindowsGetThreeMessages)
{
    m_Doc->NotifyWindows(DOCCHANGED_ALL);
    TRecorderWindow w[3];
    for (auto& x : w)
        m_Doc->AddWindow(&x);
    m_Doc->NotifyWindows(DOCCHANGED_LAYERS);
    // Delivers the posted messages now, as no event loop is running in the test to do it.
    QCoreApplication::sendPostedEvents();
    for (auto& x : w) {
        ASSERT_EQ(x.received.size(), 1u);
        EXPECT_EQ(x.received[0].LParam, 1);
    }
}

TEST_F(DocTest, UnlockDrawingZeroShowsAndUnlocksIt)
{
    CDrawing* d = Mgr()->GetDrawingZero();
    // Both flags are set first, so that a call which clears only one of them is noticed.
    d->SetHidden(true);
    d->SetLocked(true);
    m_Doc->UnlockDrawingZero();
    EXPECT_FALSE(d->IsHidden());
    EXPECT_FALSE(d->IsLocked());
}
