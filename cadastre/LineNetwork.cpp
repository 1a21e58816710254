/*
 * Finds where a segment is crossed by other polylines, resolves segment colours and thicknesses,
 * and turns graph faces back into ghost polylines. The three public collectors are thin calls of
 * Collect, which takes candidates from the spatial index, walks their segments, intersects and
 * filters them, and orders the points from S. What differs between them is held in EMember and the
 * rules chosen by it. Thickness travels through the graph as raw bits, packed before an edge is
 * added and unpacked when a face is read.
 */
#include "cadastre/LineNetwork.h"

#include "cadastre/ParcelData.h"
#include "platform/cadengine/AuxData.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/SpatialIndex.h"
#include "platform/geometry/GeometryPrimitives.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/RealValue.h"
#include "survey/geometry/GrafoObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Segment ends closer than this count as the same node; it is finer than the tolerances that judge
// crossings.
constexpr double kSharedEndTol = 0.00001;
constexpr double kCrossingTol = 0.001;
constexpr double kSplitTol = 0.0001;
constexpr double kValidBound = 1e45;

bool Usable(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kValidBound && !IsUndefinedReal(v);
}

bool Usable2D(const SVertex& v)
{
    return Usable(v.X) && Usable(v.Y);
}

T_POINT2D P2(const T_POINT3D& p)
{
    return {p.X, p.Y};
}

T_POINT2D P2(const SVertex& v)
{
    return {v.X, v.Y};
}

enum class EMember { Crossing, RedLine, Selection };

// `ends` puts S and E into the list around the crossings, `nearEnd` drops crossings close to an
// end of either segment, and `tol` serves as box margin, as slack of the on-segment test and as
// merging distance.
struct TMemberRules {
    bool ends;
    bool nearEnd;
    double tol;
};

TMemberRules Rules(EMember m)
{
    switch (m) {
    case EMember::Crossing:
        return {false, true, kCrossingTol};
    case EMember::RedLine:
        return {true, false, kSplitTol};
    default:
        return {true, false, kSplitTol};
    }
}

// The segment walk of WalkPLineSegments for callers inside this file, without a std::function
// (and its allocation) a polyline.
template <class F> void ForEachSegment(const CEntityPLine* pline, F&& f)
{
    if (!pline)
        return;
    SVertex a;
    if (!pline->FirstVertex(a))
        return;
    // NextVertex moves on from the vertex it is given, so `b` has to start as a copy of `a`.
    SVertex b = a;
    if (!pline->NextVertex(b))
        return;
    // NextVertexEx gives the first vertex once more after the last on a closed polyline.
    for (int guard = pline->GetVertexCount() + 1; guard > 0; --guard) {
        if (!f(a, b))
            return;
        // A closed polyline of vertices 0 to 3 gives 0-1, 1-2, 2-3 and 3-0, then stops here; an
        // open one ends after 2-3 because NextVertexEx fails. The guard bounds the walk should
        // neither happen.
        if (b.hVertex == pline->VertexAt(0) && pline->IsClosed())
            return; // the closing segment was the last
        a = b;
        if (!pline->NextVertexEx(b))
            return;
    }
}

// The candidates in drawing order, into `out`: those whose box meets the segment's, filtered.
template <class Accept>
void Candidates(CCadManager* m, const T_POINT3D& s, const T_POINT3D& e, double tol, Accept&& accept,
                std::vector<CEntityPLine*>& out)
{
    // The ends may come in either direction, hence min and max. The margin also gives a horizontal
    // or vertical segment a box with some width.
    SCadBox box;
    box.MinX = std::min(s.X, e.X) - tol;
    box.MinY = std::min(s.Y, e.Y) - tol;
    box.MaxX = std::max(s.X, e.X) + tol;
    box.MaxY = std::max(s.Y, e.Y) + tol;
    out.clear();
    m->GetSpatialIndex().Query(box, [&](CCadEntity* c) {
        if (c->GetObjectID() == ECadObjType::PLine) {
            auto* p = static_cast<CEntityPLine*>(c);
            if (accept(p))
                out.push_back(p);
        }
        return true;
    });
    // The order matters beyond appearance: of crossings at the same place Collect keeps the first,
    // together with its elevation.
    std::sort(out.begin(), out.end(), [](const CEntityPLine* a, const CEntityPLine* b) {
        return CCadManager::GetOrderKey(a) < CCadManager::GetOrderKey(b);
    });
}

// Only the plane coordinates are checked here; an undefined `za` or `zb` is left to the caller,
// which tests the result.
double ElevationAlong(const T_POINT2D& a, const T_POINT2D& b, double za, double zb, const T_POINT2D& x)
{
    if (!Usable(a.X) || !Usable(a.Y) || !Usable(b.X) || !Usable(b.Y) || !Usable(x.X) || !Usable(x.Y))
        return UNDEFINED_REAL;
    return InterpolateElevationOnSegment(a, b, x, za, zb);
}

void Collect(EMember member, CCadManager* m, CDrawing* drawing, TPointList& out, bool keepOwn, const T_POINT3D& e,
             const T_POINT3D& s)
{
    if (!m || !Usable(s.X) || !Usable(s.Y) || !Usable(e.X) || !Usable(e.Y))
        return;
    // A segment too short to define a line adds nothing at all, not even its ends, since this
    // return comes before S is stored.
    T_STRAIGHTLINE l;
    if (!lcCalcStraightLine(P2(s), P2(e), l))
        return;
    const TMemberRules rules = Rules(member);
    // Points already in the list before this call are neither compared with the new ones nor moved
    // by the sort.
    const size_t first = out.size();
    if (rules.ends)
        out.push_back(s);
    // The flag's key is looked up by name once a call, not once a candidate.
    CAuxDataKey* processKey = member == EMember::Selection ? nullptr : ProcessFlagKey(m);
    // A selection may span drawings, so only the selected state counts there. The other two need a
    // drawing: with null no polyline is accepted, even one that has no drawing either.
    auto accept = [&](CEntityPLine* p) {
        if (member == EMember::Selection)
            return p->ISSelected();
        return p->GetDrawing() == drawing && drawing && IsProcessablePolyline(p, processKey);
    };
    // One buffer for the candidates of every call (the collectors run once a segment).
    thread_local std::vector<CEntityPLine*> candidates;
    // The buffer is shared by the calls on a thread, so nothing inside the loop below may call a
    // collector again: it would empty the list being walked.
    Candidates(m, s, e, rules.tol, accept, candidates);
    for (CEntityPLine* p : candidates) {
        // In this callback `true` means "go on with the next segment", so each early return skips
        // just one segment.
        ForEachSegment(p, [&](const SVertex& a, const SVertex& b) {
            if (!Usable2D(a) || !Usable2D(b))
                return true;
            if (member == EMember::RedLine && !IsRedSegment(p, b))
                return true;
            // Segments that meet at an end are already joined there and need no split. This also
            // passes over S-E itself when its own polyline is among the candidates.
            const T_POINT2D A = P2(a), B = P2(b), S = P2(s), E = P2(e);
            if (PointsEqual2D(A, S, kSharedEndTol) || PointsEqual2D(B, E, kSharedEndTol) ||
                PointsEqual2D(A, E, kSharedEndTol) || PointsEqual2D(B, S, kSharedEndTol))
                return true;
            T_STRAIGHTLINE ml;
            if (!lcCalcStraightLine(A, B, ml))
                return true;
            T_POINT2D x;
            // Parallel or coinciding lines have no single crossing point to add.
            if (lcCalcSLIntersection(l, ml, x) != 0)
                return true;
            if (rules.nearEnd && (PointsEqual2D(x, A, kCrossingTol) || PointsEqual2D(x, B, kCrossingTol) ||
                                  PointsEqual2D(x, E, kCrossingTol) || PointsEqual2D(x, S, kCrossingTol)))
                return true;
            // The intersection is that of endless lines, so it must also lie within both segments.
            // For S (0,0), E (10,0), a segment from (4,-3) to (4,3) gives (4,0), which is kept;
            // one from (4,1) to (4,3) gives the same point, but outside its own box, and is
            // dropped.
            if (!lcCheckPtInRectEx(S, E, x, rules.tol) || !lcCheckPtInRectEx(A, B, x, rules.tol))
                return true;
            // Elevation is worked out for selections only; crossings of the other two collectors
            // carry an undefined Z.
            double z = UNDEFINED_REAL;
            if (member == EMember::Selection) {
                const double own = ElevationAlong(S, E, s.Z, e.Z, x);
                const double crossing = ElevationAlong(A, B, a.Z, b.Z, x);
                z = keepOwn || !Usable(crossing) ? own : crossing;
            }
            // Several polylines through one point give one entry. When the ends are kept, S is
            // already in the list, so a crossing on S is merged into it as well.
            for (size_t i = first; i < out.size(); ++i)
                if (PointsEqual2D(P2(out[i]), x, rules.tol))
                    return true;
            out.push_back({x.X, x.Y, z});
            return true;
        });
    }
    if (rules.ends)
        out.push_back(e);
    // Ordered from S; equal distances keep their order.
    const T_POINT2D S = P2(s);
    std::stable_sort(out.begin() + long(first), out.end(), [&](const T_POINT3D& a, const T_POINT3D& b) {
        return lcCalcSqrtDistance(S, P2(a)) < lcCalcSqrtDistance(S, P2(b));
    });
}

} // namespace

void WalkPLineSegments(const CEntityPLine* pline, const std::function<bool(const SVertex& a, const SVertex& b)>& f)
{
    ForEachSegment(pline, f);
}

tagCOLORSTRUCT SegmentColor(const CEntityPLine* pline, const SVertex& end)
{
    // The result can still be "by layer" or a palette index; ColorLetter is the one that resolves
    // a colour down to its components.
    return end.Color.kind == gcCOLOR_ASENTITY && pline ? pline->GetColor() : end.Color;
}

gcTHICKNESSINMICRONS SegmentThickness(const CEntityPLine* pline, const SVertex& end)
{
    return end.Thick == 0.0f && pline ? pline->GetPenThick() : end.Thick;
}

QChar ColorLetter(const CCadEntity* pline, const tagCOLORSTRUCT& vertexColor)
{
    // The order of the steps is needed, as each may yield a colour for the next: an "as entity"
    // vertex on a "by layer" polyline whose layer has a palette colour passes through all three.
    tagCOLORSTRUCT c = vertexColor;
    if (c.kind == gcCOLOR_ASENTITY && pline)
        c = pline->GetColor();
    if (c.kind == gcCOLOR_BYLAYER && pline && pline->GetLayer())
        c = pline->GetLayer()->GetColor();
    int r = c.value[0], g = c.value[1], b = c.value[2];
    if (c.kind == gcCOLOR_PALETTE && pline && pline->GetCadManager()) {
        const QRgb rgb = pline->GetCadManager()->GetPalette().GetScreenColor(c.value[0]);
        r = qRed(rgb);
        g = qGreen(rgb);
        b = qBlue(rgb);
    }
    // The comparison is strict, so a tie for the largest component gives "N": (255,0,0) is "R",
    // but yellow (255,255,0), white and grey are "N".
    if (r > g && r > b)
        return u'R';
    if (g > r && g > b)
        return u'V';
    return u'N';
}

bool IsRedSegment(const CEntityPLine* pline, const SVertex& end)
{
    return ColorLetter(pline, end.Color) == u'R';
}

bool IsProcessablePolyline(const CCadEntity* entity)
{
    if (!entity || !entity->GetCadManager())
        return true;
    // Looks the key up by name on each call; loops over many entities should fetch it once and use
    // the other overload.
    return IsProcessablePolyline(entity, ProcessFlagKey(entity->GetCadManager()));
}

CAuxDataKey* ProcessFlagKey(CCadManager* m)
{
    return m ? m->GetAuxDataDNS(QString::fromUtf16(kCatastoNamespace), QStringLiteral("ELABORA_FABB"), false) : nullptr;
}

bool IsProcessablePolyline(const CCadEntity* entity, CAuxDataKey* key)
{
    if (!entity || !entity->GetCadManager())
        return true;
    if (const CPenSymbol* pen = entity->GetPenSymbol(); pen && pen->GetEUID() != 201)
        return false;
    // The cast is there because GetAuxDataInt is not const, while this function only reads the
    // flag.
    CAuxDataInterface* store = const_cast<CCadEntity*>(entity)->GetAuxDataInt(false);
    if (!key || !store)
        return true;
    bool process = true;
    store->GetBool(key, process);
    return process;
}

void CollectCrossingPoints(CCadManager* m, CDrawing* drawing, TPointList& out, const T_POINT3D& e, const T_POINT3D& s)
{
    // The `false` has no effect here or for red lines, since Collect reads it only for selections.
    Collect(EMember::Crossing, m, drawing, out, false, e, s);
}

void CollectRedLineSplitPoints(CCadManager* m, CDrawing* drawing, TPointList& out, const T_POINT3D& e,
                               const T_POINT3D& s)
{
    Collect(EMember::RedLine, m, drawing, out, false, e, s);
}

void CollectSelectionSplitPoints(CCadManager* m, TPointList& out, bool keepOwnElevation, const T_POINT3D& e,
                                 const T_POINT3D& s)
{
    Collect(EMember::Selection, m, nullptr, out, keepOwnElevation, e, s);
}

uint32_t ThicknessToEdgeAttr(gcTHICKNESSINMICRONS thick)
{
    // The bits are copied, not the value: a cast would turn 1.5 into 1, while 1.5 stored as
    // 0x3FC00000 comes back exactly. The attribute is therefore no number to compare or add.
    uint32_t u = 0;
    std::memcpy(&u, &thick, 4);
    return u;
}

gcTHICKNESSINMICRONS EdgeAttrToThickness(uint32_t attr)
{
    gcTHICKNESSINMICRONS f = 0;
    std::memcpy(&f, &attr, 4);
    return f;
}

void FaceToGhost(CGrafoObject& graph, int face, CGhostPLine& ghost)
{
    ghost.Clear();
    for (int k = 0; k < graph.GetFaceNodeCount(face); ++k) {
        T_POINT3D p;
        uintptr_t ref = 0;
        uint32_t colour = 0, thick = 0;
        if (graph.GetFaceNode(face, k, p, ref, colour, thick))
            ghost.AddVertex(p.X, p.Y, p.Z, uint32_t(ref), tagCOLORSTRUCT::FromPacked(colour),
                            EdgeAttrToThickness(thick));
    }
    // Counted on the ghost, as nodes that could not be read were left out. A face read as A B C D
    // A becomes A B C D; the test for more than one vertex keeps a lone vertex from matching
    // itself and being deleted.
    const int n = ghost.GetVertexCount();
    double x0, y0, z0, x1, y1, z1;
    if (n > 1 && ghost.GetVertex(0, x0, y0, z0) && ghost.GetVertex(n - 1, x1, y1, z1) &&
        PointsEqual2D({x0, y0}, {x1, y1}, 0.0001))
        ghost.DeleteVertex(n - 1);
}
