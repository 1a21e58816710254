#pragma once
// The undo and redo stacks of one document. Every performer on either stack is owned by the list.

#include "document/CommandPerformer.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// A step that failed in the last Add, Undo or Redo, for the caller to tell the user.
struct TCommandFailure {
    enum EKind { Execute, Undo, Redo };
    EKind Kind = Execute;
    QString Name;
    // A group that failed and could not take back all its children: the drawing holds part of it.
    bool Partial = false;
};

class TCommandList {
public:
    static constexpr uint32_t NoLimit = 0xFFFFFFFF;

    TCommandList();
    TCommandList(const TCommandList&) = delete;
    TCommandList& operator=(const TCommandList&) = delete;
    virtual ~TCommandList();

    // Takes ownership of performer in every case: runs it and keeps it for undo (true), runs and
    // destroys a step that cannot be undone (true), or destroys it when it is null, void or fails
    // (false). A kept step empties the redo stack.
    bool Add(TCommandPerformer* performer);
    // Undo and redo up to n steps; the result is the number of steps taken off the stack,
    // whether or not they succeeded. A step that fails is discarded (lost to both stacks) and the
    // others go on; failed (when given) gets the number of such steps.
    unsigned Undo(unsigned n, unsigned* failed = nullptr);
    unsigned Redo(unsigned n, unsigned* failed = nullptr);
    // The steps that failed in the last Add, Undo or Redo, in order; empty when all went well.
    const std::vector<TCommandFailure>& GetLastFailures() const { return m_failures; }

    unsigned GetUndoCount() const { return unsigned(m_undo.size()); }
    unsigned GetRedoCount() const { return unsigned(m_redo.size()); }
    TCommandPerformer* GetUndoItem(unsigned i) const { return i < m_undo.size() ? m_undo[i].get() : nullptr; }
    TCommandPerformer* GetRedoItem(unsigned i) const { return i < m_redo.size() ? m_redo[i].get() : nullptr; }
    bool GetUndoName(QString& name) const;
    bool GetRedoName(QString& name) const;

    void SetMaxUndo(unsigned n);
    void SetMaxRedo(unsigned n);
    uint32_t GetMaxUndo() const { return m_maxUndo; }
    uint32_t GetMaxRedo() const { return m_maxRedo; }
    void ClearUndo();
    void ClearRedo();
    void Clear();

    // Moves the change counter; true when it is now non-zero.
    bool CountChange(bool up);
    int32_t GetChangeCount() const { return m_changes; }

private:
    using TStack = std::deque<std::unique_ptr<TCommandPerformer>>;
    static void Trim(TStack& stack, unsigned n);
    static void ClearStack(TStack& stack);
    static bool FrontName(const TStack& stack, QString& name);
    unsigned Step(TStack& from, TStack& to, unsigned n, bool undo, unsigned* failed);
    void NoteFailure(TCommandFailure::EKind kind, const TCommandPerformer& p);

    int32_t m_changes = 0;
    uint32_t m_maxUndo = NoLimit;
    uint32_t m_maxRedo = NoLimit;
    TStack m_undo; // newest first
    TStack m_redo; // next to redo first
    std::vector<TCommandFailure> m_failures;
};
