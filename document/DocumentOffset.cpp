// Parallels of the selected polylines and arcs: moved in place, or as copies at growing
// distances. Only polylines and arcs are touched; other selected entities are left alone.

#include "document/Document.h"

#include "document/CmdEntity/CUCmd_Arc_Base.h"
#include "document/CmdEntity/CUCmd_PLine_Base.h"
#include "document/CmdEntity/CUCmd_Vertex_Base.h"
#include "document/CmdEntity/EntitySnapshot.h"
#include "document/CmdToggles.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandPerformerGroup.h"
#include "document/CreateParamsLike.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/geometry/GeometryPrimitives.h"
#include "platform/geometry/PlaneGeometry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

bool ShiftsZ(double dz)
{
    // Undefined heights are expected to lie beyond 1e45, and a NaN also fails this comparison; in
    // both cases Z stays as it is.
    return std::fabs(dz) <= 1e45;
}

// Reads the polyline's vertices in order. records, when given, receives the full vertex records,
// and if it starts empty its index i matches index i of the returned points.
std::vector<T_POINT3D> VerticesOf(const CEntityPLine* p, std::vector<SVertex>* records = nullptr)
{
    std::vector<T_POINT3D> v;
    v.reserve(size_t(p->GetVertexCount()));
    SVertex s;
    for (bool ok = p->FirstVertex(s); ok; ok = p->NextVertex(s)) {
        v.push_back({s.X, s.Y, s.Z});
        if (records)
            records->push_back(s);
    }
    return v;
}

bool ReadArcVertex(const CEntityArc* a, int i, SVertex& v)
{
    // Index 0 and 1 select the first two vertices and anything else the third, so callers keep i
    // within 0 to 2.
    return i == 0 ? a->GetVertex_1(v) : i == 1 ? a->GetVertex_2(v) : a->GetVertex_3(v);
}

// The vertex moved onto the circle of radius r about the centre, along its direction from it; a
// vertex on the centre keeps its plan position.
void MoveRadially(double cx, double cy, double r, double dz, double& x, double& y, double& z)
{
    // A vertex on the centre has no direction to move along, so the angle is not computed for it.
    // Its height is still shifted below.
    if (!(lcIsEqual(x, cx) && lcIsEqual(y, cy))) {
        const double h = lcHAngle(T_POINT2D{cx, cy}, T_POINT2D{x, y});
        // With the centre at (0, 0) and r = 10, a vertex at (3, 4) goes to (6, 8): the direction
        // is kept and only the distance from the centre changes.
        x = cx + r * std::cos(h);
        y = cy + r * std::sin(h);
    }
    if (ShiftsZ(dz))
        z += dz;
}

// Where the arc's radial moves start: after the two tangent-defining vertices of mode 2, after
// the fixed first vertex of mode 3, else at the first vertex.
int FirstRadialVertex(EArcMode mode)
{
    return mode == EArcMode::ByTan ? 2 : mode == EArcMode::ByOrto ? 1 : 0;
}

// The first two arc vertices shifted as a straight two-vertex line.
void OffsetTangentPair(SVertex* v, double distance, double dz)
{
    T_POINT3D pair[2] = {{v[0].X, v[0].Y, v[0].Z}, {v[1].X, v[1].Y, v[1].Z}};
    // The shift works on a copy of the coordinates, so a failure leaves the vertices untouched.
    if (!OffsetPolylineVertices(false, pair, 2, distance, dz))
        return;
    // Only coordinates are written back; the handle, colour and other fields of the records
    // remain.
    for (int i = 0; i < 2; ++i) {
        v[i].X = pair[i].X;
        v[i].Y = pair[i].Y;
        v[i].Z = pair[i].Z;
    }
}

} // namespace

// Moves the selected polylines and arcs themselves. The new positions are computed first and then
// recorded as commands in one group, so the whole selection is undone in a single step.
void CDocument::OffsetSelection(double distance, double zShift)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return;
    TUpdateLock lock(m);
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3034));
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
        if (e->GetObjectID() == ECadObjType::PLine) {
            auto* p = static_cast<CEntityPLine*>(e);
            std::vector<T_POINT3D> v = VerticesOf(p);
            // A polyline that cannot be offset is passed over, and the rest of the selection is
            // still processed.
            if (!OffsetPolylineVertices(p->IsClosed(), v.data(), int(v.size()), distance, zShift))
                continue;
            SVertex s;
            size_t i = 0;
            // The polyline is walked a second time to pair each live vertex record with its
            // shifted point. The command takes the record as it stands and the new coordinates
            // separately.
            for (bool ok = p->FirstVertex(s); ok && i < v.size(); ok = p->NextVertex(s), ++i)
                group->Add(new CCmdSetVertexCoord(m, s, nullptr, v[i].X, v[i].Y, v[i].Z));
        } else if (e->GetObjectID() == ECadObjType::Arc) {
            auto* a = static_cast<CEntityArc*>(e);
            const double radius = a->GetRay() - distance;
            // An arc offset through its centre has no parallel: it is left as it is.
            if (!(radius > 0))
                continue;
            double cx, cy;
            a->GetCenter(cx, cy);
            SVertex v[3];
            int count = 0;
            // Reading stops at the first vertex that cannot be obtained, so v[0] to v[count - 1]
            // are valid.
            while (count < std::min(a->GetVertexCount(), 3) && ReadArcVertex(a, count, v[count]))
                ++count;
            int first = FirstRadialVertex(a->GetArcMode());
            if (a->GetArcMode() == EArcMode::ByTan && count >= 2) {
                // OffsetTangentPair overwrites v, but the commands need the vertices as they were,
                // hence the copy.
                const SVertex before[2] = {v[0], v[1]};
                OffsetTangentPair(v, distance, zShift);
                for (int i = 0; i < 2; ++i)
                    group->Add(new CCmdSetVertexCoord(m, before[i], nullptr, v[i].X, v[i].Y, v[i].Z));
            } else if (a->GetArcMode() == EArcMode::ByTan) {
                // With fewer than two vertices there is no tangent line to shift, so what was read
                // is moved radially like in the other modes.
                first = 0;
            }
            // In ByOrto mode this starts at 1, and the first vertex gets no command at all:
            // neither its plan position nor its height changes.
            for (int i = first; i < count; ++i) {
                double x = v[i].X, y = v[i].Y, z = v[i].Z;
                MoveRadially(cx, cy, radius, zShift, x, y, z);
                group->Add(new CCmdSetVertexCoord(m, v[i], nullptr, x, y, z));
            }
            // The stored radius has to change together with the vertices, so its command joins the
            // same group.
            if (auto* cmd = MakeUndoPropertyDouble(m, gcPROP_ARC_RADIUS, a, radius))
                group->Add(cmd);
        }
    }
    AddCommand(group.release());
}

// Creates up to count parallels of each selected polyline and arc and leaves the sources
// unchanged. All the copies form one undo step.
void CDocument::CreateOffsetCopies(int count, double distance, double zShift)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return;
    TUpdateLock lock(m);
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3035));
    // A count below 1 ends the loop before the first entity.
    for (CCadEntity* e = m->FirstSelectEntityObj(); e && count >= 1; e = m->NextSelectEntityObj(e)) {
        if (e->GetObjectID() == ECadObjType::PLine) {
            auto* p = static_cast<CEntityPLine*>(e);
            std::vector<SVertex> source;
            // The points are offset in place, while source keeps the original records for their
            // looks. The offset receives only a pointer and a length, so both vectors keep the
            // same size.
            std::vector<T_POINT3D> v = VerticesOf(p, &source);
            for (int k = 1; k <= count; ++k) {
                // Each pass shifts the result of the pass before. With distance 2 and zShift 1 the
                // copies lie 2, 4 and 6 away and 1, 2 and 3 higher. After a failure there is no
                // base for further copies, so this polyline ends there.
                if (!OffsetPolylineVertices(p->IsClosed(), v.data(), int(v.size()), distance, zShift))
                    break;
                QString code = m->GetLastCode(ECodeKind::PLine);
                m->MakeNextIncrementalCode(code, ECodeKind::PLine);
                CUCmd_PLine_CreateEntity_Params r = PLineCreateParamsLike(m, p);
                // The parameters are copied from the source, so the code must be replaced by a new
                // one for each copy.
                r.Code = code;
                r.UserValue = GetCreationTag();
                auto* cmd = new CUCmd_PLine_CreateEntity(r);
                group->Add(cmd);
                // Each copied vertex keeps the look of its source vertex.
                for (size_t i = 0; i < v.size(); ++i)
                    group->Add(new CUCmd_Vertex_Create(m, v[i].X, v[i].Y, v[i].Z, gcVERTEXPOS_LAST, cmd, 0,
                                                       source[i].Color, source[i].Thick));
            }
        } else if (e->GetObjectID() == ECadObjType::Arc) {
            auto* a = static_cast<CEntityArc*>(e);
            SVertex v[3];
            bool present[3];
            for (int i = 0; i < 3; ++i) {
                // The result is remembered because an arc can lack a vertex; only those present
                // are moved further down.
                present[i] = ReadArcVertex(a, i, v[i]);
                // The copies are new entities: their vertices are not tied to the source's points.
                v[i].hVertex = nullptr;
                v[i].pPoint = nullptr;
                v[i].pOwner = nullptr;
            }
            const EArcMode mode = a->GetArcMode();
            const int vertexCount = a->GetVertexCount();
            double cx, cy;
            a->GetCenter(cx, cy);
            double radius = a->GetRay();
            for (int k = 1; k <= count; ++k) {
                radius += distance;
                // Copies towards the centre end where the radius would vanish.
                if (!(radius > 0))
                    break;
                int first = FirstRadialVertex(mode);
                // The tangent pair is shifted only when the arc has all three vertices; otherwise
                // every vertex present is moved radially.
                if (mode == EArcMode::ByTan && vertexCount == 3)
                    OffsetTangentPair(v, distance, zShift);
                else if (mode == EArcMode::ByTan)
                    first = 0;
                // The moves accumulate in v, but the centre stays the same, so each vertex travels
                // along its own ray and lands on the circle of the current radius.
                for (int i = first; i < 3; ++i)
                    if (present[i])
                        MoveRadially(cx, cy, radius, zShift, v[i].X, v[i].Y, v[i].Z);
                QString code = m->GetLastCode(ECodeKind::Arc);
                m->MakeNextIncrementalCode(code, ECodeKind::Arc);
                CUCmd_Arc_CreateEntity_Params r = ArcCreateParamsLike(m, a);
                r.Code = code;
                // The vertices and radius copied from the source are replaced together, so they
                // describe the same new arc.
                r.Vertex1 = v[0];
                r.Vertex2 = v[1];
                r.Vertex3 = v[2];
                r.Radius = radius;
                r.UserValue = GetCreationTag();
                group->Add(new CUCmd_Arc_CreateEntity(r));
            }
        }
    }
    // The group gives up ownership here, after the commands of all the copies have been added.
    AddCommand(group.release());
}
