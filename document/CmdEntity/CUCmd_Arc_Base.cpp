/*
 * Creates, deletes and redefines arcs from two records: the entity snapshot for identity and
 * style, and the build parameters for geometry. A delete captures both before the arc is
 * destroyed, and Rebuild makes a new arc from them. Redefining keeps the arc and exchanges its
 * parameters with the stored ones.
 */
#include "document/CmdEntity/CUCmd_Arc_Base.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPoint.h"

namespace {
// Stores points as EUIDs and clears the pointers, since the entities behind them may be gone when
// the command runs again.
void KeepVertices(TArcBuildParams& b, const SVertex* const (&vs)[3])
{
    for (int i = 0; i < 3; ++i) {
        b.Vertex[i] = *vs[i];
        b.PointEUID[i] = vs[i]->pPoint ? vs[i]->pPoint->GetEUID() : 0;
        b.Vertex[i].hVertex = nullptr;
        b.Vertex[i].pPoint = nullptr;
        b.Vertex[i].pOwner = nullptr;
    }
}
} // namespace

CUCmd_Arc_CreateEntity::CUCmd_Arc_CreateEntity(const CUCmd_Arc_CreateEntity_Params& p)
    : CUCmd_Arc_Base(p.CadManager, true)
{
    m_Snap.Name = p.Name;
    m_Snap.Code.Set(p.Code);
    m_Snap.TakeStyle(p);
    const SVertex* const vs[3] = {&p.Vertex1, &p.Vertex2, &p.Vertex3};
    KeepVertices(m_Build, vs);
    m_Build.Mode = p.Mode;
    m_Build.Circle = p.Circle;
    m_Build.Radius = p.Radius;
    m_Build.StartAngle = p.StartAngle;
    m_Build.EndAngle = p.EndAngle;
    m_Build.Invert = p.Invert;
}

CUCmd_Arc_DeleteEntity::CUCmd_Arc_DeleteEntity(CCadEntity* arc)
    : CUCmd_Arc_Base(arc ? arc->GetCadManager() : nullptr, false)
{
    // Only the EUID is taken here; the arc's data is captured when the command runs, so changes
    // made in between are included.
    m_Snap.EUID = EuidOrZero(arc);
}

bool CUCmd_Arc_Base::CaptureAndDelete()
{
    auto* a = static_cast<CEntityArc*>(m_Snap.Find(ECadObjType::Arc));
    if (!a)
        return false;
    m_Snap.Capture(a);
    m_Build.Read(a);
    delete a;
    return true;
}

bool CUCmd_Arc_Base::Rebuild()
{
    if (!m_Snap.Mgr)
        return false;
    auto* a = new CEntityArc(m_Snap.Mgr);
    m_Snap.Identify(a);
    m_Snap.ApplyCommon(a);
    m_Build.Apply(a, m_Snap.Mgr);
    m_Snap.Finish(a);
    return true;
}

CUCmd_Arc_SetBuildParam::CUCmd_Arc_SetBuildParam(const Params& p)
    : CCmdEntityPerformer(cpfDefault, QString()), m_Mgr(p.CadManager), m_Arc(p.Arc)
{
    const SVertex* const vs[3] = {&p.Vertex1, &p.Vertex2, &p.Vertex3};
    KeepVertices(m_Build, vs);
    m_Build.Mode = p.Mode;
    m_Build.Circle = p.Circle;
    m_Build.Radius = p.Radius;
    m_Build.StartAngle = p.StartAngle;
    m_Build.EndAngle = p.EndAngle;
    m_Build.Invert = p.Invert;
}

bool CUCmd_Arc_SetBuildParam::Swap()
{
    CBaseEntity* e = m_Mgr && m_Arc ? m_Mgr->FindEntityByEUID(m_Arc) : nullptr;
    if (!e || e->GetObjectID() != ECadObjType::Arc)
        return false;
    auto* arc = static_cast<CEntityArc*>(e);
    // For an arc built by ray with radius 5 and a stored radius of 8, execute leaves 8 on the arc
    // and 5 in the record, and undo exchanges them again.
    TArcBuildParams present;
    present.Read(arc);
    if (!m_Build.Apply(arc, m_Mgr))
        return false;
    // Reached only after a successful build, so a failed one keeps the stored parameters.
    m_Build = present;
    return true;
}
