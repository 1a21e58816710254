// Edits of existing polylines: joining two at picked ends, connecting facing ends, extending ends
// onto a boundary, squaring corners, inverting the vertex order, deleting and inserting
// vertices, projecting points onto a line, exploding into segments, and the outer boundary of the
// selected points. Each is one undo step.

#include "document/Document.h"

#include "document/CmdEntity/CUCmd_SendVoidNotify.h"
#include "document/CmdEntity/CUCmd_Vertex_Base.h"
#include "document/CmdToggles.h"
#include "document/CommandPerformerGroup.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/geometry/GeometryPrimitives.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/RealValue.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {
// Edits existing polylines by gathering vertex and entity commands in a group and handing it to
// AddCommand, so that one undo takes back the whole edit. Vertices are read as SVertex copies by
// walking from one end; the handle in hVertex ties a copy to its vertex, and an empty handle
// stands for no vertex. Requests that cannot be met return before a group is made, so they leave
// no undo step. Groups made with kRunAtOnce run their commands as they are added, so the edits
// using it list their targets before adding the first command that changes them.
constexpr uint32_t kRunAtOnce = 0x133;

// Gives 0 for a vertex that hangs on no point. Joining and exploding pass the result on, so a
// rebuilt vertex stays tied to the same point as its source.
uint32_t PointRefOf(const SVertex& v)
{
    return v.pPoint ? v.pPoint->GetEUID() : 0;
}

bool Usable(double v)
{
    return IsUsableReal(v);
}

// Compares handles, not coordinates, so two vertices at the same place are still told apart. An
// empty picked handle gives false, which the callers treat as a pick of the first end.
bool IsLast(const CEntityPLine* p, const SVertex& v)
{
    SVertex l;
    return v.hVertex && p->LastVertex(l) && l.hVertex == v.hVertex;
}

// The vertex next to a picked end along its end segment: the one before the last for the last
// vertex, else the second.
SVertex Neighbour(const CEntityPLine* p, const SVertex& picked)
{
    SVertex n;
    // A picked vertex that is not the last one, an inner vertex included, is handled as the first
    // end.
    if (IsLast(p, picked)) {
        p->LastVertex(n);
        // With a single vertex there is nothing before it; the reset keeps the picked vertex from
        // being returned as its own neighbour.
        if (!p->PrevVertex(n))
            n = SVertex();
    } else if (p->FirstVertex(n) && !p->NextVertex(n)) {
        n = SVertex();
    }
    return n;
}

// Both elevations are needed to carry a slope on to the new place, so one unusable value makes the
// result undefined instead of copying the other.
double ElevationAlong(const SVertex& from, const SVertex& to, const T_POINT2D& at)
{
    if (!Usable(from.Z) || !Usable(to.Z))
        return UNDEFINED_REAL;
    return InterpolateElevationOnSegment({from.X, from.Y}, {to.X, to.Y}, at, from.Z, to.Z);
}
} // namespace

// Copies the vertices of the second polyline onto the picked end of the first and deletes the
// second, so the first keeps its identity and the second does not. Mind the parameter order: the
// second polyline's picked vertex comes before the first one's.
void CDocument::JoinTwoPLines(CEntityPLine* first, CEntityPLine* second, const SVertex& secondVertex,
                              const SVertex& firstVertex)
{
    CCadManager* m = GetCadManager();
    // Joining a polyline to itself is refused, because the source of the copied vertices is
    // deleted at the end.
    if (!m_UndoList || !m || !first || !second || first == second)
        return;
    TUpdateLock lock(m);
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3038));
    const int32_t at = IsLast(first, firstVertex) ? gcVERTEXPOS_LAST : gcVERTEXPOS_FIRST;
    const bool backward = IsLast(second, secondVertex);
    SVertex v;
    // The walk starts at the picked end of the second polyline and moves away from it, so that the
    // two picked ends become neighbours. With A B C picked at C and D E F picked at F, the
    // vertices go in as F, E, D and the result is A B C F E D.
    for (bool ok = backward ? second->LastVertex(v) : second->FirstVertex(v); ok;
         ok = backward ? second->PrevVertex(v) : second->NextVertex(v))
        group->Add(new CUCmd_Vertex_CreateForExistingPline(m, v.X, v.Y, v.Z, at, first->GetEUID(), PointRefOf(v),
                                                           v.Color, v.Thick));
    // The deletion joins the same group after the vertex commands, so one undo both removes the
    // copied vertices and brings the second polyline back.
    AddEntityDeleteCommands(group.get(), second, true);
    AddCommand(group.release());
}

// Moves both picked ends to the place where the straight lines through their end segments cross;
// the polylines remain separate entities. If one end segment runs from (0,0) to (4,0) and the
// other from (10,10) to (10,3), both ends go to (10,0).
void CDocument::ConnectPLines(CEntityPLine* first, CEntityPLine* second, const SVertex& secondVertex,
                              const SVertex& firstVertex)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !first || !second || !firstVertex.hVertex || !secondVertex.hVertex)
        return;
    const SVertex na = Neighbour(first, firstVertex), nb = Neighbour(second, secondVertex);
    // The eight coordinates are checked together before any line is built, since one unusable
    // value would spoil the crossing for both ends.
    for (double c : {firstVertex.X, firstVertex.Y, na.X, na.Y, secondVertex.X, secondVertex.Y, nb.X, nb.Y})
        if (!Usable(c))
            return;
    T_STRAIGHTLINE la, lb;
    T_POINT2D x;
    // Nothing changes when an end segment defines no line, when the intersection call reports
    // anything but 0, or when the crossing has unusable coordinates.
    if (!lcCalcStraightLine({na.X, na.Y}, {firstVertex.X, firstVertex.Y}, la) ||
        !lcCalcStraightLine({nb.X, nb.Y}, {secondVertex.X, secondVertex.Y}, lb) ||
        lcCalcSLIntersection(la, lb, x) != 0 || !Usable(x.X) || !Usable(x.Y))
        return;
    TUpdateLock lock(m);
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3052));
    // Each end takes its elevation from its own segment, so the two ends can meet in plan and
    // still differ in height.
    group->Add(new CCmdSetVertexCoord(m, firstVertex, nullptr, x.X, x.Y, ElevationAlong(na, firstVertex, x)));
    group->Add(new CCmdSetVertexCoord(m, secondVertex, nullptr, x.X, x.Y, ElevationAlong(nb, secondVertex, x)));
    AddCommand(group.release());
}

// Moves one end of each selected polyline that has vertices, the end nearer to the boundary, using
// the end segment for the direction.
void CDocument::ExtendPLine(CEntityPLine* boundary)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !boundary)
        return;
    TUpdateLock lock(m);
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3039));
    // The boundary's vertices are copied once, since ExtendSegmentToPolyline wants them as one
    // array and the same array serves all the selected polylines.
    std::vector<T_POINT3D> edge;
    SVertex v;
    for (bool ok = boundary->FirstVertex(v); ok; ok = boundary->NextVertex(v))
        edge.push_back({v.X, v.Y, v.Z});
    // The offset carries a side in its sign, so its size is compared. An end that cannot be
    // projected counts as infinitely far, which lets the other end win.
    auto distance = [&](const SVertex& p) {
        double prog, offset;
        return boundary->AbsToStr(p.X, p.Y, prog, offset) ? std::fabs(offset) : std::numeric_limits<double>::max();
    };
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::PLine); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::PLine)) {
        auto* p = static_cast<CEntityPLine*>(e);
        SVertex f, l;
        if (!p->FirstVertex(f) || !p->LastVertex(l))
            continue;
        // On equal distances the last vertex moves, as the comparison is strict. Offsets of 3 at
        // the first end and -2 at the last give 3 < 2, which is false, so the last end is
        // extended.
        const bool moveFirst = distance(f) < distance(l);
        const SVertex end = moveFirst ? f : l;
        SVertex n = end;
        if (!(moveFirst ? p->NextVertex(n) : p->PrevVertex(n)))
            n = SVertex();
        const T_POINT3D a{n.X, n.Y, n.Z};
        T_POINT3D b{end.X, end.Y, end.Z};
        // The inner vertex a stays fixed, while b goes in as the old end and comes out as the
        // place the command writes. If b is left alone, the command sets the old position again.
        ExtendSegmentToPolyline(boundary->IsClosed(), edge.data(), int(edge.size()), a, b);
        group->Add(new CCmdSetVertexCoord(m, end, nullptr, b.X, b.Y, b.Z));
    }
    AddCommand(group.release());
}

// Squares the corners of each selected polyline in plan. The coordinates are worked on in a
// separate array and written back by commands, so the vertices themselves are not touched during
// the calculation.
void CDocument::OrthogonalizeSelection()
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return;
    TUpdateLock lock(m);
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3040));
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::PLine); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::PLine)) {
        auto* p = static_cast<CEntityPLine*>(e);
        // These two arrays run in step: index i is the same vertex in both, vs holding the
        // original and xy the working place.
        std::vector<SVertex> vs;
        std::vector<T_POINT2D> xy;
        SVertex v;
        for (bool ok = p->FirstVertex(v); ok; ok = p->NextVertex(v)) {
            vs.push_back(v);
            xy.push_back({v.X, v.Y});
        }
        // A figure with an unusable vertex cannot be squared: it keeps its coordinates.
        bool usable = true;
        for (const T_POINT2D& q : xy)
            usable = usable && Usable(q.X) && Usable(q.Y);
        // A failed squaring may leave xy partly changed, so the original places are put back
        // before commands are made from it. Figures with fewer than three vertices are not squared
        // and also get their own coordinates.
        if (usable && xy.size() >= 3 && !SquarePolygonAngles(p->IsClosed(), xy.data(), int(xy.size())))
            for (size_t i = 0; i < xy.size(); ++i)
                xy[i] = {vs[i].X, vs[i].Y};
        if (!usable)
            continue;
        for (size_t i = 0; i < vs.size(); ++i)
            group->Add(new CCmdSetVertexCoord(m, vs[i], nullptr, xy[i].X, xy[i].Y, vs[i].Z));
    }
    AddCommand(group.release());
}

// Returns false, with no undo step, when no polyline is selected, and true once the group has been
// handed over.
bool CDocument::InvertVertexOrderOfSelection()
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || m->GetSelPLineCount() == 0)
        return false;
    TUpdateLock lock(m);
    auto group = std::make_unique<TCommandPerformerGroup>(kRunAtOnce, GetUndoName(3040));
    // Inverting runs as soon as its command is added, so the selection is walked to its end first.
    std::vector<CEntityPLine*> lines;
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::PLine); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::PLine))
        lines.push_back(static_cast<CEntityPLine*>(e));
    // The notices are members, so that undo and redo announce the inversion as well.
    for (CEntityPLine* p : lines) {
        // The two codes are swapped between the notices around the inversion. Undo runs backwards
        // and starts from the second notice, so listeners hear "before" ahead of the change and
        // "after" behind it in both directions.
        group->Add(new CUCmd_SendVoidNotify(m, gcNOTIFY_BEFORE_INVERT, gcNOTIFY_AFTER_INVERT));
        group->Add(new CCmdInvertVertexOrder(m, p));
        group->Add(new CUCmd_SendVoidNotify(m, gcNOTIFY_AFTER_INVERT, gcNOTIFY_BEFORE_INVERT));
    }
    AddCommand(group.release());
    return true;
}

// With a group passed in, the deletion becomes part of the caller's undo step and the caller must
// hand that group over; without one, it is a step of its own. A vertex that has no position on
// this polyline is ignored.
void CDocument::DeleteVertex(CEntityPLine* pline, const SVertex& vertex, TCommandPerformerGroup* group)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !pline || !vertex.hVertex || pline->GetVertexPosition(vertex.hVertex) < 0)
        return;
    TUpdateLock lock(m);
    if (group) {
        group->Add(new CUCmd_Vertex_Delete(m, vertex));
        return;
    }
    auto own = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3043));
    own->Add(new CUCmd_Vertex_Delete(m, vertex));
    AddCommand(own.release());
}

void CDocument::InsertVerticesFromGhost(CEntityPLine* pline, const CGhostPLine* ghost, const SVertex& reference)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !pline || !ghost || !reference.hVertex)
        return;
    // A position the polyline lacks inserts nothing.
    const int at = pline->GetVertexPosition(reference.hVertex);
    if (at < 0 || ghost->GetVertexCount() == 0)
        return;
    TUpdateLock lock(m);
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3044));
    // All the new vertices go to the same position, each pushing the one added before it further
    // along. The ghost is therefore read from its end: adding G2, G1, G0 leaves them in the order
    // G0, G1, G2.
    for (int i = ghost->GetVertexCount() - 1; i >= 0; --i) {
        const auto* g = ghost->VertexAt(i);
        group->Add(new CUCmd_Vertex_CreateForExistingPline(m, g->X, g->Y, g->Z, at, pline->GetEUID(),
                                                           ghost->GetPointRef(i), g->Color, g->Thick));
    }
    AddCommand(group.release());
}

// Moves the selected points onto a polyline or arc. A polyline also gets a vertex at each foot,
// tied to the moved point; an arc is not changed.
void CDocument::ProjectPointsOnPLine(CCadEntity* target, bool keepCopies)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !target ||
        (target->GetObjectID() != ECadObjType::PLine && target->GetObjectID() != ECadObjType::Arc))
        return;
    TUpdateLock lock(m);
    auto group = std::make_unique<TCommandPerformerGroup>(kRunAtOnce, GetUndoName(3045));
    // The copies must come before the moves, because they are to hold the points' old places.
    if (keepCopies)
        CopySelectionInPlace(group.get());
    std::vector<CEntityPoint*> points;
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e))
        if (e->GetObjectID() == ECadObjType::Point)
            points.push_back(static_cast<CEntityPoint*>(e));
    for (CEntityPoint* pt : points) {
        double x, y, z, prog, offset, fx, fy;
        pt->GetXYZ(x, y, z);
        // Going to chainage and offset and back with offset 0 gives the foot of the point. On a
        // line from (0,0) to (10,0) with chainage starting at 0, the point (3,4) has chainage 3
        // and lands on (3,0). A point that fails either way stays where it is.
        if (!target->AbsToStr(x, y, prog, offset) || !target->StrToAbs(prog, 0, fx, fy))
            continue;
        // The point keeps its own elevation, and the vertex made below takes the same one, not the
        // height of the line there.
        group->Add(new CCmdPointSetPosition(pt, fx, fy, z));
        if (target->GetObjectID() != ECadObjType::PLine)
            continue;
        auto* p = static_cast<CEntityPLine*>(target);
        SVertex v;
        // The vertex found by chainage tells where to insert. It is looked up anew for each point,
        // since vertices inserted for earlier points have already shifted the positions.
        if (!p->GetFirstVertexByProg(prog, v))
            continue;
        group->Add(new CUCmd_Vertex_CreateForExistingPline(m, fx, fy, z, p->GetVertexPosition(v.hVertex), p->GetEUID(),
                                                           pt->GetEUID(), tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY),
                                                           0.0f));
    }
    AddCommand(group.release());
}

// Replaces or supplements each selected polyline with separate two-vertex polylines, one for each
// segment.
void CDocument::ExplodeSelectedPLines(bool deleteSources)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return;
    {
        TUpdateLock lock(m);
        auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3056));
        std::vector<CEntityPLine*> lines;
        for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::PLine); e;
             e = m->NextSelectEntityObjByType(e, EWalkClass::PLine))
            lines.push_back(static_cast<CEntityPLine*>(e));
        CGhostPLine ghost;
        for (CEntityPLine* p : lines) {
            SVertex a, b;
            if (!p->FirstVertex(a))
                continue;
            const CCadVertex* first = a.hVertex;
            int made = 0;
            // On a closed figure NextVertexEx goes on from the last vertex to the first. A closed
            // triangle A B C gives AB, BC and CA, and stops on reaching A again; an open one gives
            // AB and BC.
            for (b = a; p->NextVertexEx(b); a = b) {
                ghost.Clear();
                ghost.AddVertex(a.X, a.Y, a.Z, PointRefOf(a), a.Color, a.Thick);
                ghost.AddVertex(b.X, b.Y, b.Z, PointRefOf(b), b.Color, b.Thick);
                CreatePLineFromGhost(group.get(), &ghost, false, false, nullptr, p, false, false, false, nullptr,
                                     nullptr, nullptr);
                ++made;
                if (b.hVertex == first)
                    break; // the closing segment was the last
            }
            // A polyline without a segment is not lost.
            if (deleteSources && made > 0)
                AddEntityDeleteCommands(group.get(), p, true);
        }
        AddCommand(group.release());
    }
    // The inner block ends first, so the update lock is released before the repaint.
    m->DoRepaint();
}

// Wraps the selected points from outside: starting at an extreme point, it goes on to the point
// that needs the smallest turn until it is back at the start, and makes a polyline from the ghost.
// Points with an unusable X or Y are left out; the elevation is not tested.
void CDocument::CreateOuterBoundaryOfPoints()
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return;
    std::vector<CEntityPoint*> pts;
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
        if (e->GetObjectID() != ECadObjType::Point)
            continue;
        double x, y, z;
        static_cast<CEntityPoint*>(e)->GetXYZ(x, y, z);
        if (Usable(x) && Usable(y))
            pts.push_back(static_cast<CEntityPoint*>(e));
    }
    if (pts.empty())
        return;
    auto xyz = [](const CEntityPoint* p) {
        T_POINT3D q;
        p->GetXYZ(q.X, q.Y, q.Z);
        return q;
    };
    // The leftmost point has no other point beyond it, so it lies on the boundary. Among equals
    // the first in selection order is kept.
    size_t start = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        if (xyz(pts[i]).X < xyz(pts[start]).X)
            start = i;
    CGhostPLine ghost;
    T_POINT3D s = xyz(pts[start]);
    ghost.AddVertex(s.X, s.Y, s.Z, pts[start]->GetEUID());
    double reference = -M_PI / 2;
    size_t current = start;
    // A wrap visits each point at most once more than there are points; this bounds it.
    for (size_t step = 0; step <= pts.size(); ++step) {
        const T_POINT3D c = xyz(pts[current]);
        size_t chosen = pts.size();
        double best = PIGRE2;
        for (size_t i = 0; i < pts.size(); ++i) {
            const T_POINT3D q = xyz(pts[i]);
            // A point on the current one gives no direction.
            if (i == current || (q.X == c.X && q.Y == c.Y))
                continue;
            // The turn is measured from the direction of the last edge and brought into one full
            // circle. With a last direction of 0.5, candidates at 0.7 and 1.4 turn by 0.2 and 0.9,
            // so the first wins; one at 0.3 turns by -0.2, which becomes about 6.08.
            double turn = angRound0_2PIGRE(lcAzimut(c.X, c.Y, q.X, q.Y) - reference);
            if (turn < 9.999999e-12)
                turn = PIGRE2;
            if (turn < best) {
                best = turn;
                chosen = i;
            }
        }
        // No candidate is left when there is a single point or when the others lie on the current
        // one.
        if (chosen == pts.size())
            break;
        const T_POINT3D q = xyz(pts[chosen]);
        // A point lying on the start closes the wrap as the start does.
        if ((chosen == start || (q.X == s.X && q.Y == s.Y)) && ghost.GetVertexCount() > 2)
            break;
        reference = angRound0_2PIGRE(lcAzimut(c.X, c.Y, q.X, q.Y));
        current = chosen;
        ghost.AddVertex(q.X, q.Y, q.Z, pts[chosen]->GetEUID());
    }
    CreatePLineFromGhost(nullptr, &ghost, true, false, nullptr, nullptr, false, false, false, nullptr, nullptr,
                         nullptr);
}
