#pragma once
// One undoable step of a drawing change: it knows how to do, undo and redo itself. Steps are
// handed to a TCommandList (usually through a TCommandPerformerGroup), which owns them from then on.

#include <QString>

#include <cstdint>

class TCommandList;

// Flag bits of a performer.
inline constexpr uint32_t cpfCountChange = 0x01;   // moves the owner list's change counter
inline constexpr uint32_t cpfNotifyChange = 0x02;  // OnChanged after each step (with 0x01 only)
inline constexpr uint32_t cpfUndoable = 0x10;      // may be undone; kept on the undo stack
inline constexpr uint32_t cpfRedoable = 0x20;      // may be redone
inline constexpr uint32_t cpfExecuteOnAdd = 0x100; // groups: run each child when it is added
inline constexpr uint32_t cpfDefault = 0x33;

class TCommandPerformer {
public:
    enum EState : int32_t { csNew = 0, csDone = 1, csUndone = 2, csRedone = 3, csFailed = -1 };

    TCommandPerformer();
    TCommandPerformer(uint32_t flags, const char* name); // Windows-1252 name
    TCommandPerformer(uint32_t flags, const char16_t* name);
    TCommandPerformer(uint32_t flags, const QString& name);
    TCommandPerformer(const TCommandPerformer&) = delete;
    TCommandPerformer& operator=(const TCommandPerformer&) = delete;
    virtual ~TCommandPerformer();

    virtual QString GetName() const;

protected:
    virtual bool DoExecute();
    virtual bool DoUndo();
    virtual bool DoRedo();

public:
    virtual bool OnChanged();
    // Told once before a performer that has run is destroyed without going back on a stack:
    // releases what it still holds for a possible undo.
    virtual bool OnDiscard();
    virtual bool IsVoid() const;

    // Each step is allowed only from the states noted; a step that fails (or throws) leaves the
    // performer failed, and a failed performer accepts no further step.
    bool Execute(); // from new
    bool Undo();    // from done or redone, with 0x10
    bool Redo();    // from undone, with 0x10 or 0x20
    void CountChange(bool up);

    int32_t GetState() const { return m_state; }
    uint32_t GetFlags() const { return m_flags; }
    TCommandList* GetOwnerList() const { return m_ownerList; }
    void SetOwnerList(TCommandList* list) { m_ownerList = list; }
    void SetName(const QString& name) { m_name = name; }

private:
    enum class EStep { Execute, Undo, Redo };
    bool RunStep(EStep step, int32_t doneState, bool up);

    TCommandList* m_ownerList = nullptr;
    QString m_name;
    int32_t m_state = csNew; // beside the flags: no padding in a command made per point
    uint32_t m_flags = cpfDefault;
};
