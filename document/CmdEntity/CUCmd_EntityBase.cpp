/*
 * Hands the manager to the snapshot and has the snapshot release its contents when the command is
 * discarded.
 */
#include "document/CmdEntity/CUCmd_EntityBase.h"

CUCmd_EntityBase::CUCmd_EntityBase(CCadManager* mgr, bool create)
    : CCmdEntityPerformer(cpfDefault, QString()), m_Create(create)
{
    m_Snap.Mgr = mgr;
}

bool CUCmd_EntityBase::OnDiscard()
{
    m_Snap.Release();
    return true;
}
