#pragma once
// Shared behaviour of the create and delete commands of one entity kind: a create command builds
// the entity when it runs and takes it out on undo, a delete command does the opposite. The kind
// supplies the two halves; the snapshot holds everything needed in between.

#include "document/CmdEntityPerformer.h"
#include "document/CmdEntity/EntitySnapshot.h"

class CUCmd_EntityBase : public CCmdEntityPerformer {
public:
    CUCmd_EntityBase(CCadManager* mgr, bool create);
    uint32_t GetEntity() const override { return m_Snap.EUID; }
    bool IsCreate() const { return m_Create; }
    // The named drawing a new entity goes to (0 = none); set before the command runs.
    void SetDrawing(uint32_t drawingEuid) { m_Snap.Drawing = drawingEuid; }
    // The code of a new entity, in place of its record's; set before the command runs.
    void SetCode(QStringView code) { m_Snap.Code.Set(code); }

protected:
    bool DoExecute() override { return m_Create ? Rebuild() : CaptureAndDelete(); }
    bool DoUndo() override { return m_Create ? CaptureAndDelete() : Rebuild(); }

public:
    bool OnDiscard() override;

protected:
    virtual bool Rebuild() = 0;
    virtual bool CaptureAndDelete() = 0;

    TEntitySnapshot m_Snap;
    bool m_Create;
};
