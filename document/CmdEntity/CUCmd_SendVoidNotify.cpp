/*
 * Passes one of two stored codes to the receiving manager on run or undo, and fails the step when
 * there is no receiver.
 */
#include "document/CmdEntity/CUCmd_SendVoidNotify.h"

#include "platform/cadengine/CadManager.h"

CUCmd_SendVoidNotify::CUCmd_SendVoidNotify(CCadManager* receiver, int32_t executeCode, int32_t undoCode)
    : CCmdEntityPerformer(cpfDefault, QString()), m_ExecuteCode(executeCode), m_UndoCode(undoCode), m_Receiver(receiver)
{
}

bool CUCmd_SendVoidNotify::Send(int32_t code)
{
    if (!m_Receiver)
        return false;
    m_Receiver->Notify(uint32_t(code), m_Receiver, 1);
    return true;
}
