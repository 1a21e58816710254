#pragma once
// A command executor knows a family of command ids: it says which are enabled and checked and
// carries them out. Executors form a chain owned by a form, asked from its head; each handles its
// own ids and passes the others on (the base passes everything on).
//
// Derived executors: Execute answers true for every id they know (also when the handler decided
// to do nothing) and calls the base for the others; UpdateCommandSets calls the base first, so the
// executors further down fill the sets first and the one nearer the head has the last word.

#include <QString>

#include <cstdint>

struct ICommandSet;
class TCommandInvokePath;

class CCmdExecutorBase {
public:
    CCmdExecutorBase() = default;
    CCmdExecutorBase(const CCmdExecutorBase&) = delete;
    CCmdExecutorBase& operator=(const CCmdExecutorBase&) = delete;
    virtual ~CCmdExecutorBase();

    // Releases this executor and the rest of the chain behind it: each destroys itself when its
    // auto-delete flag is set; one that is kept is unlinked from the released rest.
    virtual void Release();
    virtual void UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked);
    virtual bool Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter);
    virtual bool ExecuteByName(TCommandInvokePath* path, const QString& name, intptr_t parameter);

    CCmdExecutorBase* GetNext() const { return m_pNext; }
    bool GetAutoDelete() const { return m_bAutoDelete; }
    void SetAutoDelete(bool autoDelete) { m_bAutoDelete = autoDelete; }

    // The forms' chain operations: put an executor at the head (asked first from now on), and
    // release a whole chain from its head.
    static void AddToChain(CCmdExecutorBase*& head, CCmdExecutorBase* executor, bool autoDelete);
    static void ReleaseChain(CCmdExecutorBase*& head);

private:
    CCmdExecutorBase* m_pNext = nullptr;
    bool m_bAutoDelete = true;
};

// The text a command gets as its parameter (a null-terminated UTF-16 text, the way file names
// and options are passed to commands); empty for no parameter.
QString CommandParameterText(intptr_t parameter);
