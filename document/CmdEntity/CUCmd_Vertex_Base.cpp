/*
 * Adds or removes one vertex of a polyline, undo being the opposite operation on the same fields.
 * A run first asks the commands it depends on for their EUIDs, then calls AddVertex or
 * RemoveVertex. RemoveVertex stores everything AddVertex needs to put the vertex back, and the
 * vertex's unique id links the two, since no vertex pointer is kept between runs.
 */
#include "document/CmdEntity/CUCmd_Vertex_Base.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"

CUCmd_Vertex_Base::CUCmd_Vertex_Base(CCadManager* mgr, bool create)
    : CCmdEntityPerformer(cpfDefault, QString()), m_Mgr(mgr), m_Create(create)
{
}

CUCmd_Vertex_Create::CUCmd_Vertex_Create(CCadManager* mgr, double x, double y, double z, int32_t position,
                                         CCmdEntityPerformer* plineCommand, uint32_t pointEuid, tagCOLORSTRUCT color,
                                         gcTHICKNESSINMICRONS thick)
    : CUCmd_Vertex_Base(mgr, true)
{
    Keep(x, y, z, position, pointEuid, color, thick);
    m_PLineCmd = plineCommand;
}

CUCmd_Vertex_CreateForExistingPline::CUCmd_Vertex_CreateForExistingPline(CCadManager* mgr, double x, double y, double z,
                                                                         int32_t position, uint32_t plineEuid,
                                                                         uint32_t pointEuid, tagCOLORSTRUCT color,
                                                                         gcTHICKNESSINMICRONS thick)
    : CUCmd_Vertex_Base(mgr, true)
{
    Keep(x, y, z, position, pointEuid, color, thick);
    m_PLineEUID = plineEuid;
}

void CUCmd_Vertex_Base::Keep(double x, double y, double z, int32_t position, uint32_t pointEuid, tagCOLORSTRUCT color,
                             gcTHICKNESSINMICRONS thick)
{
    m_X = x;
    m_Y = y;
    m_Z = z;
    m_Position = position;
    m_PointEUID = pointEuid;
    m_Color = color;
    m_Thick = thick;
}

CUCmd_Vertex_Delete::CUCmd_Vertex_Delete(CCadManager* mgr, const SVertex& vertex) : CUCmd_Vertex_Base(mgr, false)
{
    m_X = vertex.X;
    m_Y = vertex.Y;
    m_Z = vertex.Z;
    m_PointEUID = vertex.pPoint ? vertex.pPoint->GetEUID() : 0;
    // The owner named in the record comes first; the vertex's own is used only when the record has
    // none.
    const CCadEntity* owner = vertex.pOwner ? vertex.pOwner : (vertex.hVertex ? vertex.hVertex->Owner : nullptr);
    m_PLineEUID = owner ? owner->GetEUID() : 0;
    // A vertex read from an old file may have no unique id yet: it gets one, or it could not be
    // found again when the command runs.
    if (vertex.hVertex && !vertex.hVertex->UniqueID && mgr)
        vertex.hVertex->UniqueID = mgr->NewUniqueID();
    m_VertexUID = vertex.hVertex ? vertex.hVertex->UniqueID : 0;
    // No real position yet: RemoveVertex reads it when the command runs.
    m_Position = -1;
}

bool CUCmd_Vertex_Base::DoExecute()
{
    // Asked at each run, because the entity of the other command may not exist when this command
    // is made.
    if (m_PointCmd)
        m_PointEUID = m_PointCmd->GetEntity();
    if (m_PLineCmd)
        m_PLineEUID = m_PLineCmd->GetEntity();
    return m_Create ? AddVertex() : RemoveVertex();
}

bool CUCmd_Vertex_Base::DoUndo()
{
    // The EUIDs found by the last run still apply, so the other commands are not asked again.
    return m_Create ? RemoveVertex() : AddVertex();
}

bool CUCmd_Vertex_Base::AddVertex()
{
    CBaseEntity* e = m_Mgr && m_PLineEUID ? m_Mgr->FindEntityByEUID(m_PLineEUID) : nullptr;
    // With no polyline to add to, the step counts as done and changes nothing; RemoveVertex
    // reports failure in the same case.
    if (!e || e->GetObjectID() != ECadObjType::PLine)
        return true;
    auto* pline = static_cast<CEntityPLine*>(e);
    CBaseEntity* point = m_PointEUID ? m_Mgr->FindEntityByEUID(m_PointEUID) : nullptr;
    CCadVertex* v = nullptr;
    if (point && point->GetObjectID() == ECadObjType::Point)
        v = pline->AddVertex(m_Position, static_cast<CEntityPoint*>(point));
    else // free, or its point is gone: back at its kept coordinates rather than lost
        v = pline->AddVertex(m_Position, m_X, m_Y, m_Z);
    if (!v)
        return true;
    v->Color = m_Color;
    v->Thick = m_Thick;
    // The first addition takes over the id the new vertex came with. Later ones write that id
    // back, so that RemoveVertex and others holding it find the vertex again.
    if (m_VertexUID)
        v->UniqueID = m_VertexUID;
    else
        m_VertexUID = v->UniqueID;
    return true;
}

bool CUCmd_Vertex_Base::RemoveVertex()
{
    if (!m_Mgr)
        return false;
    CBaseEntity* e = m_PLineEUID ? m_Mgr->FindEntityByEUID(m_PLineEUID) : nullptr;
    if (!e || e->GetObjectID() != ECadObjType::PLine)
        return false;
    auto* pline = static_cast<CEntityPLine*>(e);
    CCadVertex* v = pline->FindVertexByUniqueID(m_VertexUID);
    if (!v)
        return false;
    // Read at every removal, so changes made to the vertex since it was added come back with it.
    m_Color = v->Color;
    m_Thick = v->Thick;
    m_X = v->GetX();
    m_Y = v->GetY();
    m_Z = v->GetZ();
    m_PointEUID = v->Point ? v->Point->GetEUID() : 0;
    // The position counts at this moment, before the removal. Taking out vertex 4 and then 3
    // stores 4 and 3, and undoing in reverse puts back 3 first, then 4.
    m_Position = pline->GetVertexPosition(v);
    pline->RemoveVertex(v);
    // The vertex is not touched after its removal; the notification uses the coordinates copied
    // above.
    m_Mgr->NotifyVertexRemoved(pline, m_X, m_Y, m_Z);
    return true;
}
