/*
 * Execute and undo both exchange one flag within the full register record, which is read, altered
 * and written back whole so that the other fields keep their values.
 */
#include "cadastre/CmdSetFabbricato.h"

#include "cadastre/ParcelData.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"

CCmdSetFabbricato::CCmdSetFabbricato(CCadEntity* entity, bool value) : m_Value(value)
{
    if (entity) {
        m_Parcel = entity->GetEUID();
        m_Manager = entity->GetCadManager();
    }
}

bool CCmdSetFabbricato::DoExecute()
{
    if (m_Parcel == 0 || !m_Manager)
        return false;
    auto* pline = dynamic_cast<CEntityPLine*>(m_Manager->FindEntityByEUID(m_Parcel));
    if (!pline)
        return false;
    SDatiParticellaCatasto data;
    GetDatiParticellaCatasto(pline, &data);
    const bool previous = data.FABBRICATO;
    data.FABBRICATO = m_Value;
    SetDatiParticellaCatasto(pline, &data, true);
    // With true held and false on the parcel, false stays here for the undo.
    m_Value = previous;
    return true;
}
