#pragma once
// Several performers that make up one user action, undone and redone as one step. The group owns
// its children.
//
// A group never leaves the drawing half-changed: when a child fails, whether it runs as it is
// added (0x100) or when the group runs, the children that have run are undone, last first,
// before the failure is answered.

#include "document/CommandPerformer.h"

#include <deque>
#include <memory>

class TCommandPerformerGroup : public TCommandPerformer {
public:
    using TCommandPerformer::TCommandPerformer;
    ~TCommandPerformerGroup() override;

    // Takes ownership of child (a null child gives false). With 0x100 the child runs at once and
    // the result is its success; a child that fails stays in the group. Once a child has failed
    // the group's change is void, so later children are kept but not run (the result is false).
    bool Add(TCommandPerformer* child);
    int GetCount() const { return int(m_children.size()); }
    TCommandPerformer* GetItem(int i) const { return m_children.at(size_t(i)).get(); }
    // True when a roll-back after a failed child could not undo every child that had run: the
    // drawing then holds part of the group's change.
    bool RollbackFailed() const { return m_rollbackFailed; }

    // Gives the group up as when a child fails: the children that ran are undone, last first,
    // and all are discarded. The group is void afterwards.
    void Abandon();

    QString GetName() const override;

protected:
    bool DoExecute() override;
    bool DoUndo() override;
    bool DoRedo() override;

public:
    bool OnChanged() override;
    bool OnDiscard() override;
    bool IsVoid() const override;

private:
    bool RollBack();

    std::deque<std::unique_ptr<TCommandPerformer>> m_children;
    bool m_childFailed = false;
    bool m_rollbackFailed = false;
};
