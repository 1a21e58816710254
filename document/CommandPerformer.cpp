/*
 * Guards the life of a step with a small state machine. Execute, Undo and Redo check the state and
 * flags, then RunStep calls the matching virtual Do method and records the outcome. A step goes
 * from new to done, then alternates between undone and redone. Subclasses supply the Do methods,
 * while the checks, exception handling and change counting stay here.
 */
#include "document/CommandPerformer.h"

#include "document/CommandList.h"
#include "platform/strings/Cp1252.h"

#include <QDebug>

#include <exception>

TCommandPerformer::TCommandPerformer() = default;

// A null name becomes an empty one; a string_view must not be built from a null pointer.
TCommandPerformer::TCommandPerformer(uint32_t flags, const char* name)
    : m_name(name ? QStringFromCp1252(std::string_view(name)) : QString()), m_flags(flags)
{
}

TCommandPerformer::TCommandPerformer(uint32_t flags, const char16_t* name)
    : m_name(name ? QString::fromUtf16(name) : QString()), m_flags(flags)
{
}

TCommandPerformer::TCommandPerformer(uint32_t flags, const QString& name) : m_name(name), m_flags(flags) {}

TCommandPerformer::~TCommandPerformer() = default;

QString TCommandPerformer::GetName() const
{
    return m_name;
}

// A subclass that does not override this gets a step that fails when executed.
bool TCommandPerformer::DoExecute()
{
    return false;
}

bool TCommandPerformer::DoUndo()
{
    return false;
}

// Redo repeats the execute by default, so DoExecute must be able to run again after an undo.
bool TCommandPerformer::DoRedo()
{
    return DoExecute();
}

bool TCommandPerformer::OnChanged()
{
    return true;
}

bool TCommandPerformer::OnDiscard()
{
    return true;
}

bool TCommandPerformer::IsVoid() const
{
    return false;
}

// Here doneState is the state taken on success, and up tells which way the change counter moves.
bool TCommandPerformer::RunStep(EStep step, int32_t doneState, bool up)
{
    bool ok = false;
    // A step that throws has failed like one that answers false: the exception must not
    // unwind through the list and leave it holding a half-run step.
    try {
        switch (step) {
        case EStep::Execute:
            ok = DoExecute();
            break;
        case EStep::Undo:
            ok = DoUndo();
            break;
        case EStep::Redo:
            ok = DoRedo();
            break;
        }
    } catch (const std::exception& e) {
        qWarning("Undo step \"%s\" failed: %s", qUtf8Printable(m_name), e.what());
        ok = false;
    } catch (...) {
        qWarning("Undo step \"%s\" failed with an unknown exception", qUtf8Printable(m_name));
        ok = false;
    }
    if (!ok) {
        // Returning here also skips the counter and OnChanged, so a failed step is not counted as
        // a change.
        m_state = csFailed;
        return false;
    }
    m_state = doneState;
    if (m_flags & cpfCountChange) {
        // The counter moves before OnChanged, so an override that reads it sees the new count.
        CountChange(up);
        if (m_flags & cpfNotifyChange)
            OnChanged();
    }
    return true;
}

bool TCommandPerformer::Execute()
{
    // A refused call leaves the state as it was, whereas a step that runs and fails ends in
    // csFailed.
    if (m_state != csNew)
        return false;
    return RunStep(EStep::Execute, csDone, true);
}

bool TCommandPerformer::Undo()
{
    if (!(m_flags & cpfUndoable) || (m_state != csDone && m_state != csRedone))
        return false;
    return RunStep(EStep::Undo, csUndone, false);
}

bool TCommandPerformer::Redo()
{
    // Only a successful Undo sets csUndone, so a second Redo in a row is refused.
    if (!(m_flags & (cpfUndoable | cpfRedoable)) || m_state != csUndone)
        return false;
    return RunStep(EStep::Redo, csRedone, true);
}

void TCommandPerformer::CountChange(bool up)
{
    // Without an owner list there is no counter to move, and the step still succeeds.
    if (m_ownerList)
        m_ownerList->CountChange(up);
}
