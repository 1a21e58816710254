/*
 * Moves an arc's definition between the entity and a record that keeps no pointers into the
 * drawing. Read copies the inputs of the arc's mode and turns points into EUIDs; Apply resolves
 * those EUIDs again, calls the builder for the mode and settles the vertex ids. The record can
 * therefore outlive the arc and rebuild it later.
 */
#include "document/CmdEntity/ArcBuildParams.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPoint.h"

void TArcBuildParams::Read(const CEntityArc* arc)
{
    Mode = int32_t(arc->GetArcMode());
    // All three slots are cleared first, so a mode with fewer vertices leaves no ids from an
    // earlier read.
    for (int i = 0; i < 3; ++i) {
        Vertex[i] = SVertex();
        PointEUID[i] = 0;
        VertexUID[i] = 0;
    }
    int used = 0;
    switch (arc->GetArcMode()) {
    case EArcMode::By3Point:
    case EArcMode::ByTan:
    case EArcMode::ByOrto:
    case EArcMode::ByCenter:
        used = 3;
        break;
    // Radius and angles are read just for the modes that build from them; otherwise the record
    // keeps the values it had.
    case EArcMode::ByRay:
        used = 2;
        Radius = arc->GetRay();
        break;
    case EArcMode::ByAngle:
        used = 1;
        Radius = arc->GetRay();
        StartAngle = arc->GetAlfa();
        EndAngle = arc->GetBeta();
        break;
    default:
        break;
    }
    for (int i = 0; i < used; ++i) {
        const CCadVertex* v = arc->PrivateGetVertex(i);
        if (!v)
            continue;
        Vertex[i].FromVertex(v);
        Vertex[i].X = v->GetX();
        Vertex[i].Y = v->GetY();
        Vertex[i].Z = v->GetZ();
        PointEUID[i] = v->Point ? v->Point->GetEUID() : 0;
        VertexUID[i] = v->UniqueID;
        Vertex[i].hVertex = nullptr;
        Vertex[i].pPoint = nullptr;
        Vertex[i].pOwner = nullptr;
    }
    Circle = arc->IsCircle();
    Invert = arc->GetInvert();
}

bool TArcBuildParams::Apply(CEntityArc* arc, const CCadManager* mgr)
{
    SVertex v[3] = {Vertex[0], Vertex[1], Vertex[2]};
    for (int i = 0; i < 3; ++i) {
        CBaseEntity* p = mgr && PointEUID[i] ? mgr->FindEntityByEUID(PointEUID[i]) : nullptr;
        // The object kind is checked before the cast, because the EUID may by now belong to
        // something else.
        v[i].pPoint = p && p->GetObjectID() == ECadObjType::Point ? static_cast<CEntityPoint*>(p) : nullptr;
    }
    bool built = false;
    switch (EArcMode(Mode)) {
    case EArcMode::By3Point:
        built = arc->MakeBy_3Point(v[0], v[1], v[2], Invert, Circle);
        break;
    case EArcMode::ByTan:
        built = arc->MakeBy_Tan(v[0], v[1], v[2], Invert, Circle);
        break;
    case EArcMode::ByOrto:
        built = arc->MakeBy_Orto(v[0], v[1], v[2], Invert, Circle);
        break;
    case EArcMode::ByCenter:
        built = arc->MakeBy_Center(v[0], v[1], v[2], Invert, Circle);
        break;
    case EArcMode::ByRay:
        built = arc->MakeBy_Ray(v[0], v[1], Radius, Invert, Circle);
        break;
    case EArcMode::ByAngle:
        built = arc->MakeBy_Angle(v[0], Radius, StartAngle, EndAngle, Invert, Circle);
        break;
    default:
        return false;
    }
    if (!built)
        return false;
    for (int i = 2; i >= 0; --i) {
        CCadVertex* vo = arc->PrivateGetVertex(i);
        if (!vo)
            continue;
        // A zero id, as in the first build of a create command, takes the id the new vertex got; a
        // later build then writes that same id back.
        if (VertexUID[i])
            vo->UniqueID = VertexUID[i];
        else
            VertexUID[i] = vo->UniqueID;
    }
    return true;
}
