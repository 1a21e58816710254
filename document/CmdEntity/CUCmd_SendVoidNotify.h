#pragma once
// A notification without data as a step of a group: one code when the group runs, another when
// it is undone (2322 before and 2323 after a group of vertex changes, both ways).

#include "document/CmdEntityPerformer.h"

class CCadManager;

class CUCmd_SendVoidNotify : public CCmdEntityPerformer {
public:
    CUCmd_SendVoidNotify(CCadManager* receiver, int32_t executeCode, int32_t undoCode);

protected:
    bool DoExecute() override { return Send(m_ExecuteCode); }
    bool DoUndo() override { return Send(m_UndoCode); }

private:
    bool Send(int32_t code);
    int32_t m_ExecuteCode;
    int32_t m_UndoCode;
    CCadManager* m_Receiver;
};
