/*
 * Records a polyline's own attributes and applies them to a fresh entity, leaving its vertices to
 * other commands. CaptureAndDelete reads everything from the live polyline before deleting it, and
 * Rebuild writes the values back between the snapshot's common part and its Finish. Extrusion and
 * display flags are not among the creation parameters, so a new polyline gets the member defaults
 * for them.
 */
#include "document/CmdEntity/CUCmd_PLine_Base.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"

CUCmd_PLine_CreateEntity::CUCmd_PLine_CreateEntity(const CUCmd_PLine_CreateEntity_Params& p)
    : CUCmd_PLine_Base(p.CadManager, true)
{
    m_Snap.Name = p.Name;
    m_Snap.Code.Set(p.Code);
    m_Snap.TakeStyle(p);
    m_Closed = p.Closed;
    m_SmoothLevel = p.SmoothLevel;
    m_SmoothParam = p.SmoothParam;
    m_VertexDrawFlags = p.VertexDrawFlags;
    m_VertexDrawSize = p.VertexDrawSize;
    // Cleared first because the member starts at 1, which would force the first flag on. Any
    // nonzero entry then sets its bit: {1, 0, 1, 0} gives 1 + 4 = 5.
    m_TinFlags = 0;
    for (int i = 0; i < 4; ++i)
        m_TinFlags |= uint8_t(p.Flags[i] ? 1u << i : 0u);
    m_GuideLine = p.GuideLine;
    m_CDL = p.CDL;
    // The id is copied out at once, so the caller's pointer need not outlive the constructor; null
    // becomes 0.
    m_IsoLineSource = p.IsoLineSource ? *p.IsoLineSource : 0;
}

CUCmd_PLine_DeleteEntity::CUCmd_PLine_DeleteEntity(CCadEntity* pline)
    : CUCmd_PLine_Base(pline ? pline->GetCadManager() : nullptr, false)
{
    m_Snap.EUID = EuidOrZero(pline);
}

bool CUCmd_PLine_Base::CaptureAndDelete()
{
    auto* p = static_cast<CEntityPLine*>(m_Snap.Find(ECadObjType::PLine));
    if (!p)
        return false;
    m_Snap.Capture(p);
    m_Closed = p->IsClosed();
    m_SmoothLevel = p->GetSmoothLevel();
    m_SmoothParam = 0; // the engine keeps no smoothing parameter of its own
    // The whole byte is taken, so a contour line bit, which the four creation flags cannot set,
    // survives deletion and return.
    m_TinFlags = p->GetTinFlags();
    for (int i = 0; i < 4; ++i)
        m_DisplayFlags[i] = p->GetDisplayFlags(i);
    m_ExtrusionType = p->GetTipoEstrusione();
    m_ExtrusionHeight = p->GetQuotaEstrusione();
    m_VertexDrawFlags = p->GetVertexDrawFlags();
    m_VertexDrawSize = p->GetVertexDrawSize();
    m_GuideLine = p->IsGuideLine();
    m_CDL = p->IsCDL();
    m_IsoLineSource = p->GetUIDOfEntityUsedToComputeThisIsoLine();
    delete p;
    return true;
}

bool CUCmd_PLine_Base::Rebuild()
{
    if (!m_Snap.Mgr)
        return false;
    auto* p = new CEntityPLine(m_Snap.Mgr);
    m_Snap.Identify(p);
    m_Snap.ApplyCommon(p);
    p->SetClosed(m_Closed);
    p->SetSmoothLevel(m_SmoothLevel);
    p->SetTinFlags(m_TinFlags);
    for (int i = 0; i < 4; ++i)
        p->SetDisplayFlags(i, m_DisplayFlags[i]);
    p->SetGuideLine(m_GuideLine);
    p->SetCDL(m_CDL);
    p->SetQuotaEstrusione(m_ExtrusionHeight);
    p->SetTipoEstrusione(m_ExtrusionType);
    p->SetVertexDrawFlags(m_VertexDrawFlags);
    p->SetVertexDrawSize(m_VertexDrawSize);
    m_Snap.Finish(p);
    p->SetUIDOfEntityUsedToComputeThisIsoLine(m_IsoLineSource);
    return true;
}
