/*
 * Execute, undo and redo are one and the same exchange: the parcel is looked up again by its EUID,
 * and the run fails when it is gone or is no polyline.
 */
#include "cadastre/CmdSetDatiParticella.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"

CCmdSetDatiParticella::CCmdSetDatiParticella(CCadEntity* entity, const SDatiParticellaCatasto& data) : m_Data(data)
{
    if (entity) {
        m_Parcel = entity->GetEUID();
        m_Manager = entity->GetCadManager();
    }
}

bool CCmdSetDatiParticella::DoExecute()
{
    auto* pline = m_Manager && m_Parcel ? dynamic_cast<CEntityPLine*>(m_Manager->FindEntityByEUID(m_Parcel)) : nullptr;
    if (!pline)
        return false;
    SDatiParticellaCatasto previous;
    GetDatiParticellaCatasto(pline, &previous);
    const bool hadData = HasDatiParticellaCatasto(pline);
    if (m_HasData) {
        if (!SetDatiParticellaCatasto(pline, &m_Data, true))
            return false;
    } else {
        RemoveDatiParticellaCatasto(pline);
    }
    // Taken over only after the write succeeded, so a failed run leaves the held record as it was.
    m_Data = previous;
    m_HasData = hadData;
    return true;
}
