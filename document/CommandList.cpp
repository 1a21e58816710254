/*
 * Runs steps and moves them between two stacks that both keep their next step at the front. Add
 * executes a new step and puts it on the undo stack; Undo and Redo share Step, which takes from
 * one front and pushes on the other, so the order reverses by itself. Ownership travels with the
 * unique_ptr. A step that has run and then leaves the list gets OnDiscard before it is destroyed.
 */
#include "document/CommandList.h"

#include "document/CommandPerformerGroup.h"

#include <algorithm>

TCommandList::TCommandList() = default;

TCommandList::~TCommandList()
{
    Clear();
}

// Copies the name because the step is destroyed soon afterwards. Partial can be true only for a
// group, as the cast gives null for a plain step.
void TCommandList::NoteFailure(TCommandFailure::EKind kind, const TCommandPerformer& p)
{
    TCommandFailure f;
    f.Kind = kind;
    f.Name = p.GetName();
    const auto* group = dynamic_cast<const TCommandPerformerGroup*>(&p);
    f.Partial = group && group->RollbackFailed();
    m_failures.push_back(std::move(f));
}

bool TCommandList::Add(TCommandPerformer* performer)
{
    m_failures.clear();
    std::unique_ptr<TCommandPerformer> p(performer);
    if (!p)
        return false;
    // A void step has not run, so it is destroyed without OnDiscard.
    if (p->IsVoid())
        return false;
    // Must come before Execute, because the running step reaches this list's change counter
    // through its owner pointer.
    p->SetOwnerList(this);
    if (!p->Execute()) {
        NoteFailure(TCommandFailure::Execute, *p);
        p->OnDiscard();
        return false;
    }
    if (!(p->GetFlags() & cpfUndoable)) {
        p->OnDiscard();
        return true;
    }
    m_undo.push_front(std::move(p));
    ClearRedo();
    // With a limit of 0 this drops the step just pushed, and Add still returns true.
    Trim(m_undo, m_maxUndo);
    return true;
}

unsigned TCommandList::Step(TStack& from, TStack& to, unsigned n, bool undo, unsigned* failed)
{
    m_failures.clear();
    // Asking for 5 steps with 3 on the stack runs 3 and returns 3.
    n = std::min<unsigned>(n, unsigned(from.size()));
    for (unsigned i = 0; i < n && !from.empty(); ++i) {
        std::unique_ptr<TCommandPerformer> p = std::move(from.front());
        from.pop_front();
        if (undo ? p->Undo() : p->Redo()) {
            to.push_front(std::move(p));
            continue;
        }
        NoteFailure(undo ? TCommandFailure::Undo : TCommandFailure::Redo, *p);
        p->OnDiscard();
    }
    if (failed)
        *failed = unsigned(m_failures.size());
    return n;
}

unsigned TCommandList::Undo(unsigned n, unsigned* failed)
{
    return Step(m_undo, m_redo, n, true, failed);
}

unsigned TCommandList::Redo(unsigned n, unsigned* failed)
{
    return Step(m_redo, m_undo, n, false, failed);
}

bool TCommandList::FrontName(const TStack& stack, QString& name)
{
    if (stack.empty()) {
        name.clear();
        return false;
    }
    name = stack.front()->GetName();
    return true;
}

bool TCommandList::GetUndoName(QString& name) const
{
    return FrontName(m_undo, name);
}

bool TCommandList::GetRedoName(QString& name) const
{
    return FrontName(m_redo, name);
}

void TCommandList::Trim(TStack& stack, unsigned n)
{
    // Drops from the back, the end farthest from the next step: with a limit of 2, the newest two
    // undo steps stay.
    while (stack.size() > n) {
        stack.back()->OnDiscard();
        stack.pop_back();
    }
}

void TCommandList::SetMaxUndo(unsigned n)
{
    Trim(m_undo, n);
    m_maxUndo = n;
}

void TCommandList::SetMaxRedo(unsigned n)
{
    Trim(m_redo, n);
    m_maxRedo = n;
}

void TCommandList::ClearStack(TStack& stack)
{
    // All steps are told first, from back to front, and only then destroyed in the same order.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        (*it)->OnDiscard();
    while (!stack.empty())
        stack.pop_back();
}

void TCommandList::ClearUndo()
{
    ClearStack(m_undo);
}

void TCommandList::ClearRedo()
{
    ClearStack(m_redo);
}

void TCommandList::Clear()
{
    ClearRedo();
    ClearUndo();
}

bool TCommandList::CountChange(bool up)
{
    // Two counted steps and one undo leave the counter at 1; undoing the other brings it to 0 and
    // gives false.
    m_changes += up ? 1 : -1;
    return m_changes != 0;
}
