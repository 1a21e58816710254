// Joining the selected polylines into one chain, and breaking a polyline at a vertex.

#include "document/Document.h"

#include "document/CmdEntity/CUCmd_PLine_Base.h"
#include "document/CmdEntity/CUCmd_Vertex_Base.h"
#include "document/CommandPerformerGroup.h"
#include "document/CreateParamsLike.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/geometry/PlaneGeometry.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {
// A coordinate the duplicate test cannot compare.
bool Comparable(double v)
{
    // isfinite is tested first, so NaN and infinities are refused along with finite values beyond
    // 1e38.
    return std::isfinite(v) && std::fabs(v) <= 1e38;
}

double Difference(double a, double b)
{
    // An incomparable coordinate counts as a difference of 1, far above the 0.001 tolerance used
    // below, so such a vertex is kept as new instead of being dropped as a duplicate.
    return Comparable(a) && Comparable(b) ? std::fabs(a - b) : 1;
}

uint32_t PointRefOf(const SVertex& v)
{
    // Zero stands for a vertex tied to no point; AppendGhostVertexIfNew relies on that to skip
    // SetPointRef.
    return v.pPoint ? v.pPoint->GetEUID() : 0;
}

double Dist(const SVertex& a, const SVertex& b)
{
    // Distance in plan only: Z plays no part in choosing the direction in which a polyline is
    // joined.
    return lcCalcDistance(T_POINT2D{a.X, a.Y}, T_POINT2D{b.X, b.Y});
}
} // namespace

// Adds v unless it repeats chainEnd, and returns whether it was added. chainEnd moves only on an
// addition, so after a dropped vertex it still describes the last vertex in the ghost.
bool AppendGhostVertexIfNew(CGhostPLine* ghost, const SVertex& v, T_POINT3D& chainEnd, uint32_t pointRef)
{
    if (!ghost)
        return false;
    // Z is judged differently from X and Y: a height that cannot be compared counts as equal. With
    // the chain end at (10, 0, 5), a vertex at (10.0005, 0) with a NaN height is dropped, while
    // one at height 5.01 is added.
    const bool zSame = !Comparable(v.Z) || !Comparable(chainEnd.Z) || std::fabs(v.Z - chainEnd.Z) <= 0.001;
    if (Difference(v.X, chainEnd.X) <= 0.001 && Difference(v.Y, chainEnd.Y) <= 0.001 && zSame)
        return false;
    const int i = ghost->AddVertex(v.X, v.Y, v.Z, 0, v.Color, v.Thick);
    if (pointRef)
        ghost->SetPointRef(i, pointRef);
    chainEnd = {v.X, v.Y, v.Z};
    return true;
}

// Copies the polyline into the ghost from its first vertex onwards, or from its last backwards,
// and leaves chainEnd at the last vertex taken. A polyline without vertices changes nothing.
void AppendPLineToGhost(const CEntityPLine* pline, CGhostPLine* ghost, T_POINT3D& chainEnd, bool forward)
{
    if (!pline || !ghost)
        return;
    SVertex v;
    bool ok = forward ? pline->FirstVertex(v) : pline->LastVertex(v);
    if (!ok)
        return;
    // Only the joint is tested for a duplicate. When the starting vertex is dropped, the joint
    // keeps the colour, thickness and point reference of the polyline joined before.
    AppendGhostVertexIfNew(ghost, v, chainEnd, PointRefOf(v));
    while (forward ? pline->NextVertex(v) : pline->PrevVertex(v)) {
        ghost->AddVertex(v.X, v.Y, v.Z, PointRefOf(v), v.Color, v.Thick);
        chainEnd = {v.X, v.Y, v.Z};
    }
}

// Appends the source's vertices as they are, with no duplicate test at the joint.
void AppendGhostVertices(CGhostPLine* target, const CGhostPLine* source)
{
    if (!target || !source)
        return;
    for (const auto& v : source->Vertices())
        target->AddVertex(v.X, v.Y, v.Z, v.PointRef, v.Color, v.Thick);
}

// Collects the selected polylines, orders them if asked, strings their vertices into one ghost and
// turns that into a new polyline. Deletions and creation share one group, so they form a single
// undo step.
void CDocument::JoinSelectedPLines(bool deleteSources, bool close, bool reorder)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return;
    TUpdateLock lock(m);
    if (m->GetSelPLineCount() < 2)
        return;
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3038));
    CGhostPLine ghost;
    std::vector<CEntityPLine*> list;
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::PLine); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::PLine))
        list.push_back(static_cast<CEntityPLine*>(e));
    // Reordering permutes list, so the deletions further down use this copy in selection order.
    const std::vector<CEntityPLine*> selected = list;
    if (reorder) {
        // Greedy chaining: each next one is the nearest by its ends.
        for (size_t i = 0; i + 1 < list.size(); ++i) {
            // The first selected polyline stays the start of the chain. If B lies 5 from A and C
            // lies 2, C is swapped into second place, giving A, C, B; on a tie the earlier one
            // stays, because the comparison is strict.
            size_t best = i + 1;
            double bestD = PLineEndsMinDistance(list[i], list[best]);
            for (size_t j = i + 2; j < list.size(); ++j) {
                const double d = PLineEndsMinDistance(list[i], list[j]);
                if (d < bestD) {
                    bestD = d;
                    best = j;
                }
            }
            if (best != i + 1)
                std::swap(list[best], list[i + 1]);
        }
    }
    T_POINT3D chainEnd{UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL};
    for (size_t i = 0; i < list.size(); ++i) {
        SVertex f, l;
        list[i]->FirstVertex(f);
        list[i]->LastVertex(l);
        bool forward;
        if (i + 1 < list.size()) {
            SVertex nf, nl;
            list[i + 1]->FirstVertex(nf);
            list[i + 1]->LastVertex(nl);
            // The polyline runs forward when its last vertex is nearer to either end of the next
            // one. From (0,0) to (10,0), followed by one starting at (10,0) and ending at (20,0),
            // the test is 0 < 10, so it runs forward. Equal distances give backward.
            forward = std::min(Dist(l, nf), Dist(l, nl)) < std::min(Dist(f, nf), Dist(f, nl));
        } else {
            SVertex e;
            e.X = chainEnd.X;
            e.Y = chainEnd.Y;
            // The last polyline has no successor to aim at, so it starts from whichever end is
            // nearer to the chain built so far.
            forward = Dist(f, e) < Dist(l, e);
        }
        AppendPLineToGhost(list[i], &ghost, chainEnd, forward);
    }
    if (deleteSources)
        for (CEntityPLine* p : selected)
            AddEntityDeleteCommands(group.get(), p, false);
    CreatePLineFromGhost(group.get(), &ghost, close, false, nullptr, nullptr, false, false, false, nullptr, nullptr,
                         nullptr);
    AddCommand(group.release());
}

// Breaks the polyline at one of its own vertices. A closed one becomes a single open run; an open
// one keeps the part up to the vertex, and a new polyline takes the rest.
void CDocument::BreakPLine(CEntityPLine* pline, const SVertex& vertex)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !pline)
        return;
    // A vertex that is not the polyline's own leaves it whole.
    const int k = vertex.hVertex ? pline->GetVertexPosition(vertex.hVertex) : -1;
    if (k < 0)
        return;
    TUpdateLock lock(m);
    m->UnselectAllEntity();
    pline->SetSelected(true, true);
    if (pline->IsClosed()) {
        // It opens at the vertex: from there round to the same vertex again.
        CGhostPLine a, b;
        bool closed = false;
        PLineToGhost(pline, &a, false, closed);
        auto take = [&](int i) {
            const auto* x = a.VertexAt(i);
            b.AddVertex(x->X, x->Y, x->Z, x->PointRef, x->Color, x->Thick);
        };
        // The break vertex is taken in both loops, so it becomes both ends of the run. With four
        // vertices and k = 1 the order is 1, 2, 3, 0, 1.
        for (int i = k; i < a.GetVertexCount(); ++i)
            take(i);
        for (int i = 0; i <= k; ++i)
            take(i);
        ReplacePLineFromGhost(pline, &b, false);
        return;
    }
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3037));
    QString code = m->GetLastCode(ECodeKind::PLine);
    m->MakeNextIncrementalCode(code, ECodeKind::PLine);
    CUCmd_PLine_CreateEntity_Params r = PLineCreateParamsLike(m, pline);
    r.Code = code;
    r.Select = true;
    r.GuideLine = false;
    r.CDL = false;
    r.UserValue = GetCreationTag();
    auto* cmd = new CUCmd_PLine_CreateEntity(r);
    // The creation of the polyline goes into the group ahead of its vertices, whose commands refer
    // to it through cmd.
    group->Add(cmd);
    bool after = false;
    int index = 0;
    SVertex v;
    // Vertices before the break are left alone, the break vertex is copied, and later ones are
    // deleted here and created in the new polyline. Breaking 0 to 4 at vertex 2 leaves 0, 1, 2 and
    // gives the new one 2, 3, 4 at indexes 0, 1, 2.
    for (bool ok = pline->FirstVertex(v); ok; ok = pline->NextVertex(v)) {
        if (v.hVertex == vertex.hVertex) {
            after = true;
        } else if (after) {
            group->Add(new CUCmd_Vertex_Delete(m, v));
        } else {
            continue;
        }
        group->Add(new CUCmd_Vertex_Create(m, v.X, v.Y, v.Z, index++, cmd, PointRefOf(v), v.Color, v.Thick));
    }
    AddCommand(group.release());
}
