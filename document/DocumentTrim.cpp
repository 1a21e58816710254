// Cutting the selected polylines and arcs where other lines cross them. Every piece becomes a new
// entity with its source's look; a source is deleted only when it gave pieces, so that nothing
// disappears without a replacement.
//
// Without a cutting entity each segment would have to be tried against every segment of every
// other selected entity; the candidates come instead from an R-tree of those segments, visited in
// the order of that walk (entity by entity in selection order, segment by segment), so the pieces
// are the same.

#include "document/Document.h"

#include "document/CmdEntity/CUCmd_Arc_Base.h"
#include "document/CommandPerformerGroup.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/GhostArc.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/com/SmartRef.h"
#include "platform/geometry/GeometryPrimitives.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/RealValue.h"
#include "platform/tin/ITrgManager.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using TBgPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using TBgBox = bg::model::box<TBgPoint>;
// Box, owner's position among the candidates, segment index (0 for an arc).
struct SIndexed {
    TBgBox Box;
    uint32_t Owner;
    uint32_t Segment;
};
struct SIndexable {
    using result_type = const TBgBox&;
    const TBgBox& operator()(const SIndexed& v) const { return v.Box; }
};
struct SIndexEqual {
    bool operator()(const SIndexed& a, const SIndexed& b) const
    {
        return a.Owner == b.Owner && a.Segment == b.Segment;
    }
};
using TSegmentTree = bgi::rtree<SIndexed, bgi::rstar<16>, SIndexable, SIndexEqual>;

constexpr double kOnSegment = 0.001;  // a crossing belongs to a segment within this
constexpr double kSamePoint = 0.0001; // pieces and arc pieces need their ends this far apart

bool Usable(double x, double y)
{
    return IsUsableReal(x) && IsUsableReal(y);
}

struct SSegment {
    T_POINT2D A, B;
};

// An arc as the cut sees it: centre, radius, and its own tests of a point on its circle.
struct SArcShape {
    const CEntityArc* Arc = nullptr;
    T_POINT2D C;
    double R = 0;
    bool Valid = false;

    explicit SArcShape(const CEntityArc* a) : Arc(a)
    {
        a->GetCenter(C.X, C.Y);
        R = a->GetRay();
        Valid = Usable(C.X, C.Y) && std::isfinite(R) && R > 0 && R <= 1e45;
    }
    // The parameter along the arc, a point a hair before the start counting as the start.
    double Param(const T_POINT2D& p) const
    {
        double t = Arc->GetPointParam(p.X, p.Y);
        if (t > PIGRE2 - Tolerance())
            t -= PIGRE2;
        return t;
    }
    bool Holds(const T_POINT2D& p) const
    {
        if (Arc->IsCircle())
            return true;
        const double t = Param(p);
        return t >= -Tolerance() && t <= Arc->GetSweep() + Tolerance();
    }
    double Tolerance() const { return kOnSegment / R; }
};

// The crossing of two straight segments, within the tolerance of both.
bool CrossSegments(const SSegment& s, const SSegment& o, T_POINT2D& p)
{
    T_STRAIGHTLINE l1, l2;
    if (!lcCalcStraightLine(s.A, s.B, l1) || !lcCalcStraightLine(o.A, o.B, l2))
        return false;
    if (lcCalcSLIntersection(l1, l2, p) != 0)
        return false;
    return lcCheckPtInRectEx(s.A, s.B, p, kOnSegment) && lcCheckPtInRectEx(o.A, o.B, p, kOnSegment);
}

// The crossings of a straight segment with an arc, in the order along the segment's line.
int CrossSegmentArc(const SSegment& s, const SArcShape& arc, T_POINT2D (&out)[2])
{
    T_STRAIGHTLINE line;
    T_POINT2D p[2];
    if (!arc.Valid || !lcCalcStraightLine(s.A, s.B, line) ||
        lcIntersectCircleStraightLine(arc.C, arc.R, line, p[0], p[1]) != 2)
        return 0;
    int n = 0;
    for (const T_POINT2D& q : p)
        if (lcCheckPtInRectEx(s.A, s.B, q, kOnSegment) && arc.Holds(q))
            out[n++] = q;
    return n;
}

// The segments of a polyline in walk order (the closing one of a closed polyline last), appended;
// a segment with an unusable end is kept as a gap so that indices follow the walk.
template <class Usables> void AppendSegments(const CEntityPLine* p, std::vector<SSegment>& out, Usables& usable)
{
    SVertex a, b;
    if (!p->FirstVertex(a))
        return;
    const CCadVertex* start = a.hVertex;
    for (b = a; p->NextVertexEx(b); a = b) {
        out.push_back({{a.X, a.Y}, {b.X, b.Y}});
        usable.push_back(Usable(a.X, a.Y) && Usable(b.X, b.Y));
        if (b.hVertex == start)
            break; // the closing segment was the last
    }
}

std::vector<SSegment> SegmentsOf(const CEntityPLine* p, std::vector<bool>& usable)
{
    std::vector<SSegment> out;
    AppendSegments(p, out, usable);
    return out;
}

// Sorts the ghost's vertices by a key, stably.
template <class Key> void SortGhost(CGhostPLine* g, Key key)
{
    std::vector<CGhostPLine::SGhostVertex> v = g->Vertices();
    std::stable_sort(v.begin(), v.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    g->Clear();
    for (const auto& x : v)
        g->AddVertex(x.X, x.Y, x.Z, x.PointRef, x.Color, x.Thick);
}

using TVerts = std::vector<CGhostPLine::SGhostVertex>;

// An arc piece: about the centre from A to B.
struct SArcPiece {
    T_POINT2D C;
    CGhostPLine::SGhostVertex A, B;
    bool Clockwise;
};

// Every polyline piece of one cut, one after another in a single array (a selection of many small
// polylines would otherwise leave a heap block per piece): piece i ends at Ends[i].
struct SPieceStore {
    TVerts Verts;
    std::vector<size_t> Ends;
    void Add(const TVerts& piece)
    {
        Verts.insert(Verts.end(), piece.begin(), piece.end());
        Ends.push_back(Verts.size());
    }
    size_t Begin(size_t i) const { return i ? Ends[i - 1] : 0; }
    void Clear()
    {
        Verts.clear();
        Ends.clear();
    }
};

// What one source gives: polyline pieces (LinesBegin..LinesEnd of the store), or arc pieces.
struct SPieces {
    CCadEntity* Source = nullptr;
    size_t LinesBegin = 0, LinesEnd = 0;
    bool ClosedWhole = false; // a closed polyline nothing crossed, given back closed
    std::vector<SArcPiece> Arcs;
    bool Empty() const { return LinesBegin == LinesEnd && Arcs.empty(); }
};

// The buffers of the walk along one polyline, reused from one polyline to the next.
struct SCutScratch {
    CGhostPLine Hits{nullptr, 16, 16}; // the crossings of one segment
    TVerts Line, First;
};

} // namespace

double CDocument::ElevationFromActiveTIN(double x, double y) const
{
    CCadManager* m = GetCadManager();
    CEntityTriangles* tin = m ? m->GetActiveTriangles() : nullptr;
    if (!tin)
        return UNDEFINED_REAL;
    TSmartRef<ITrgManager> trg = TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject());
    double z = UNDEFINED_REAL;
    if (!trg || trg->QueryPlanPoint(x, y, &z) != S_OK || !std::isfinite(z))
        return UNDEFINED_REAL;
    return z;
}

namespace {
// The elevation a crossing point gets: interpolated along its segment, the fixed one, or the TIN's.
struct SElevation {
    const CDocument* Doc;
    int Mode;
    double Fixed;
    double AtVertex(double x, double y, double own) const
    {
        return Mode == 2 ? Fixed : Mode == 3 ? Doc->ElevationFromActiveTIN(x, y) : own;
    }
    double OnSegment(const T_POINT3D& a, const T_POINT3D& b, const T_POINT2D& p) const
    {
        if (Mode == 1)
            return InterpolateElevationOnSegment({a.X, a.Y}, {b.X, b.Y}, p, a.Z, b.Z);
        return AtVertex(p.X, p.Y, UNDEFINED_REAL);
    }
    // Points on arcs have no elevation of their own.
    double OnArc(const T_POINT2D& p) const { return AtVertex(p.X, p.Y, UNDEFINED_REAL); }
};

// The crossings of segment a-b with one other entity's segments (those listed, in order), or
// with the other entity as an arc, appended to the ghost.
void AppendSegmentCrossings(const SElevation& el, const T_POINT3D& a, const T_POINT3D& b, const CCadEntity* other,
                            const SSegment* otherSegments, const std::vector<uint32_t>& which, CGhostPLine* target,
                            tagCOLORSTRUCT color, gcTHICKNESSINMICRONS thick)
{
    const SSegment s{{a.X, a.Y}, {b.X, b.Y}};
    auto add = [&](const T_POINT2D& p) { target->AddVertex(p.X, p.Y, el.OnSegment(a, b, p), 0, color, thick); };
    if (other->GetObjectID() == ECadObjType::Arc) {
        T_POINT2D p[2];
        const int n = CrossSegmentArc(s, SArcShape(static_cast<const CEntityArc*>(other)), p);
        for (int i = 0; i < n; ++i)
            add(p[i]);
        return;
    }
    for (uint32_t k : which) {
        T_POINT2D p;
        if (CrossSegments(s, otherSegments[k], p))
            add(p);
    }
}
} // namespace

bool CDocument::CollectSegmentIntersections(const CCadEntity* other, CGhostPLine* target, const T_POINT3D& a,
                                            const T_POINT3D& b, int elevationMode, double fixedZ) const
{
    if (!other || !target)
        return false;
    const ECadObjType type = other->GetObjectID();
    if (type != ECadObjType::PLine && type != ECadObjType::Arc)
        return false;
    const SElevation el{this, elevationMode, fixedZ};
    std::vector<SSegment> segments;
    std::vector<uint32_t> which;
    if (type == ECadObjType::PLine) {
        std::vector<bool> usable;
        segments = SegmentsOf(static_cast<const CEntityPLine*>(other), usable);
        for (uint32_t k = 0; k < segments.size(); ++k)
            if (usable[k])
                which.push_back(k);
    }
    AppendSegmentCrossings(el, a, b, other, segments.data(), which, target, tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY),
                           100.0f);
    target->SortByDist(a.X, a.Y);
    return true;
}

void CDocument::CollectArcIntersections(const CEntityArc* arc, const CCadEntity* other, CGhostPLine* target,
                                        int elevationMode, double fixedZ) const
{
    if (!arc || !target)
        return;
    const SArcShape shape(arc);
    if (!shape.Valid)
        return;
    const SElevation el{this, elevationMode, fixedZ};
    const bool full = arc->IsCircle();
    T_POINT2D start, end;
    arc->GetPtStart(start.X, start.Y);
    arc->GetPtEnd(end.X, end.Y);
    auto add = [&](const T_POINT2D& p) { target->AddVertex(p.X, p.Y, el.OnArc(p)); };
    if (!full)
        add(start);
    bool ends = false;
    if (other && other->GetObjectID() == ECadObjType::PLine) {
        std::vector<bool> usable;
        const std::vector<SSegment> segments = SegmentsOf(static_cast<const CEntityPLine*>(other), usable);
        for (size_t k = 0; k < segments.size(); ++k) {
            if (!usable[k])
                continue;
            T_POINT2D p[2];
            const int n = CrossSegmentArc(segments[k], shape, p);
            for (int i = 0; i < n; ++i)
                add(p[i]);
        }
        ends = static_cast<const CEntityPLine*>(other)->GetVertexCount() >= 1;
    } else if (other && other->GetObjectID() == ECadObjType::Arc) {
        const SArcShape o(static_cast<const CEntityArc*>(other));
        T_POINT2D p[2];
        if (o.Valid && lcIntersectCircle2Circle(shape.C, shape.R, o.C, o.R, p[0], p[1]) == 2) {
            ends = true;
            for (const T_POINT2D& q : p)
                if (shape.Holds(q) && o.Holds(q))
                    add(q);
        }
    }
    if (ends && !full)
        add(end);
    if (full)
        SortGhost(target, [&](const CGhostPLine::SGhostVertex& v) {
            return angRound0_2PIGRE(lcAzimut(shape.C, T_POINT2D{v.X, v.Y}));
        });
    else
        SortGhost(target, [&](const CGhostPLine::SGhostVertex& v) { return shape.Param({v.X, v.Y}); });
}

namespace {
// The other entities a cut looks at, with their segments in an R-tree.
class TCutIndex {
public:
    TCutIndex(const std::vector<CCadEntity*>& others) : m_Others(others)
    {
        // Every polyline's segments in one array, each owner's from its offset on: one block for
        // the whole selection rather than one per entity.
        std::vector<SIndexed> items;
        std::vector<char> usable;
        m_First.reserve(others.size() + 1);
        for (uint32_t i = 0; i < others.size(); ++i) {
            CCadEntity* e = others[i];
            const uint32_t first = uint32_t(m_Segments.size());
            m_First.push_back(first);
            if (e->GetObjectID() == ECadObjType::PLine) {
                AppendSegments(static_cast<CEntityPLine*>(e), m_Segments, usable);
                for (uint32_t k = 0; first + k < m_Segments.size(); ++k) {
                    if (!usable[first + k])
                        continue;
                    const SSegment& s = m_Segments[first + k];
                    items.push_back({Box(std::min(s.A.X, s.B.X), std::min(s.A.Y, s.B.Y), std::max(s.A.X, s.B.X),
                                         std::max(s.A.Y, s.B.Y), kOnSegment),
                                     i, k});
                }
            } else if (e->GetObjectID() == ECadObjType::Arc) {
                double x0, y0, x1, y1;
                if (e->GetExtents(x0, y0, x1, y1) && Usable(x0, y0) && Usable(x1, y1))
                    items.push_back({Box(x0, y0, x1, y1, kOnSegment * 2), i, 0});
            }
        }
        m_Tree = TSegmentTree(items.begin(), items.end());
    }

    // The crossings of a-b with every indexed entity but `self`, appended in the order of the
    // all-pairs walk.
    void Collect(const SElevation& el, const CCadEntity* self, const T_POINT3D& a, const T_POINT3D& b,
                 CGhostPLine* target, tagCOLORSTRUCT color, gcTHICKNESSINMICRONS thick)
    {
        m_Hits.clear();
        m_Tree.query(bgi::intersects(Box(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X),
                                         std::max(a.Y, b.Y), kOnSegment)),
                     std::back_inserter(m_Hits));
        std::sort(m_Hits.begin(), m_Hits.end(), [](const SIndexed& x, const SIndexed& y) {
            return x.Owner != y.Owner ? x.Owner < y.Owner : x.Segment < y.Segment;
        });
        for (size_t i = 0; i < m_Hits.size();) {
            const uint32_t owner = m_Hits[i].Owner;
            m_Which.clear();
            for (; i < m_Hits.size() && m_Hits[i].Owner == owner; ++i)
                m_Which.push_back(m_Hits[i].Segment);
            if (m_Others[owner] != self)
                AppendSegmentCrossings(el, a, b, m_Others[owner], m_Segments.data() + m_First[owner], m_Which, target,
                                       color, thick);
        }
    }

private:
    static TBgBox Box(double x0, double y0, double x1, double y1, double widen)
    {
        return TBgBox(TBgPoint(x0 - widen, y0 - widen), TBgPoint(x1 + widen, y1 + widen));
    }
    const std::vector<CCadEntity*>& m_Others;
    std::vector<SSegment> m_Segments;
    std::vector<uint32_t> m_First; // each owner's first segment in m_Segments
    TSegmentTree m_Tree;
    std::vector<SIndexed> m_Hits;
    std::vector<uint32_t> m_Which;
};

bool FarEnough(const CGhostPLine::SGhostVertex& a, const CGhostPLine::SGhostVertex& b)
{
    return std::fabs(a.X - b.X) >= kSamePoint || std::fabs(a.Y - b.Y) >= kSamePoint;
}

// A piece needs two vertices, its first two apart.
bool IsPiece(const TVerts& g)
{
    return g.size() >= 2 && FarEnough(g[0], g[1]);
}

void Add(TVerts& to, double x, double y, double z, uint32_t ref, tagCOLORSTRUCT color, gcTHICKNESSINMICRONS thick)
{
    CGhostPLine::SGhostVertex v;
    v.X = x, v.Y = y, v.Z = z, v.PointRef = ref, v.Color = color, v.Thick = thick;
    to.push_back(v);
}

uint32_t PointRefOf(const SVertex& v)
{
    return v.pPoint ? v.pPoint->GetEUID() : 0;
}

// The walk along one polyline, cutting it at each crossing; the pieces go into the store.
SPieces CutPLine(CEntityPLine* p, const SElevation& el, TCutIndex& index, SCutScratch& scratch, SPieceStore& store)
{
    SPieces out;
    out.Source = p;
    out.LinesBegin = out.LinesEnd = store.Ends.size();
    const bool closed = p->IsClosed();
    CGhostPLine& hits = scratch.Hits;
    TVerts& l = scratch.Line;
    TVerts& first = scratch.First;
    l.clear();
    first.clear();
    bool firstTaken = false; // a closed polyline's first piece waits for its last one
    bool split = false;
    auto piece = [&](const TVerts& v) {
        store.Add(v);
        out.LinesEnd = store.Ends.size();
    };
    auto close = [&]() {
        split = true;
        if (closed && !firstTaken) {
            first = l;
            firstTaken = true;
        } else if (IsPiece(l)) {
            piece(l);
        }
    };
    SVertex pv, qv;
    if (!p->FirstVertex(pv))
        return out;
    const SVertex start = pv;
    double zp = el.AtVertex(pv.X, pv.Y, pv.Z);
    for (qv = pv; p->NextVertexEx(qv); pv = qv) {
        const bool pUsable = Usable(pv.X, pv.Y);
        if (pUsable && Usable(qv.X, qv.Y)) {
            const double zq = el.AtVertex(qv.X, qv.Y, qv.Z);
            hits.Clear();
            const T_POINT3D a{pv.X, pv.Y, zp}, b{qv.X, qv.Y, zq};
            index.Collect(el, p, a, b, &hits, qv.Color, qv.Thick);
            hits.SortByDist(a.X, a.Y);
            Add(l, pv.X, pv.Y, zp, PointRefOf(pv), pv.Color, pv.Thick);
            for (const auto& x : hits.Vertices()) {
                l.push_back(x);
                close();
                l.assign(1, x);
            }
            zp = zq;
        } else {
            if (pUsable)
                Add(l, pv.X, pv.Y, zp, PointRefOf(pv), pv.Color, pv.Thick);
            if (l.size() >= 2)
                close();
            else
                split = true;
            l.clear();
            zp = el.AtVertex(qv.X, qv.Y, qv.Z);
        }
        if (qv.hVertex == start.hVertex) {
            pv = qv; // the closing segment was the last
            break;
        }
    }
    if (closed && !split) {
        // Nothing crossed it: it comes back whole and closed (a guide line, that cannot be
        // closed, stays as it is).
        if (IsPiece(l) && !p->IsGuideLine()) {
            piece(l);
            out.ClosedWhole = true;
        }
        return out;
    }
    const SVertex& endV = closed ? start : pv;
    if (Usable(endV.X, endV.Y))
        Add(l, endV.X, endV.Y, el.AtVertex(endV.X, endV.Y, endV.Z), PointRefOf(endV), endV.Color, endV.Thick);
    // The first piece of a closed polyline begins at the vertex this one ends at.
    const bool repeats = !l.empty() && !first.empty() && !FarEnough(l.back(), first.front());
    l.insert(l.end(), first.begin() + (repeats ? 1 : 0), first.end());
    if (IsPiece(l))
        piece(l);
    return out;
}

SPieces CutArc(const CDocument* doc, CEntityArc* arc, const std::vector<CCadEntity*>& others, const SElevation& el)
{
    SPieces out;
    out.Source = arc;
    const SArcShape shape(arc);
    if (!shape.Valid)
        return out;
    CGhostPLine pts;
    for (CCadEntity* o : others)
        if (o != arc)
            doc->CollectArcIntersections(arc, o, &pts, el.Mode, el.Fixed);
    if (pts.GetVertexCount() == 0)
        return out;
    if (arc->IsCircle()) {
        const auto v = *pts.VertexAt(0);
        pts.AddVertex(v.X, v.Y, v.Z);
    }
    // Clockwise along a circle, as the azimuths grow; an arc keeps its own direction.
    const bool clockwise = arc->IsCircle() || arc->GetInvert();
    for (int k = 0; k + 1 < pts.GetVertexCount(); ++k) {
        const auto& a = *pts.VertexAt(k);
        const auto& b = *pts.VertexAt(k + 1);
        if (!FarEnough(a, b))
            continue;
        if (std::hypot(a.X - shape.C.X, a.Y - shape.C.Y) > 0)
            out.Arcs.push_back({shape.C, a, b, clockwise});
    }
    return out;
}
} // namespace

void CDocument::TrimPLines(CCadEntity* cutter, bool deleteSources, int elevationMode, double fixedZ,
                           TCommandPerformerGroup* group)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return;
    std::vector<CCadEntity*> selected;
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e))
        selected.push_back(e);
    const std::vector<CCadEntity*> others = cutter ? std::vector<CCadEntity*>{cutter} : selected;
    const SElevation el{this, elevationMode, fixedZ};

    std::optional<TUpdateLock> lock;
    std::unique_ptr<TCommandPerformerGroup> own;
    if (!group) {
        lock.emplace(m);
        own = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3053));
        group = own.get();
    }
    // A group that runs its members as they come would change the drawing under the walk: then
    // every source is cut first and the pieces made after. Otherwise each source's pieces are
    // made as soon as it is cut, and the buffers serve the next source.
    const bool cutAllFirst = (group->GetFlags() & cpfExecuteOnAdd) != 0;
    std::vector<SPieces> results;
    SPieceStore store;
    CGhostPLine g(nullptr, 16, 16); // one buffer for every piece
    auto make = [&](const SPieces& r) {
        if (r.Empty())
            return;
        // The pieces are made while the source, their template, still exists.
        if (r.Source->GetObjectID() == ECadObjType::PLine) {
            auto* p = static_cast<CEntityPLine*>(r.Source);
            for (size_t k = r.LinesBegin; k < r.LinesEnd; ++k) {
                g.Clear();
                for (size_t i = store.Begin(k); i < store.Ends[k]; ++i) {
                    const auto& v = store.Verts[i];
                    g.AddVertex(v.X, v.Y, v.Z, v.PointRef, v.Color, v.Thick);
                }
                if (p->IsGuideLine())
                    CreateGuideLineFromGhost(group, &g);
                else
                    CreatePLineFromGhost(group, &g, r.ClosedWhole, false, nullptr, p, false, false, false, nullptr,
                                         nullptr, nullptr);
            }
        } else {
            for (const SArcPiece& a : r.Arcs) {
                CGhostArc arc;
                if (!arc.BuildFromCenter(a.C.X, a.C.Y, a.A.Z, a.A.X, a.A.Y, a.B.X, a.B.Y, a.Clockwise))
                    continue;
                arc.SetVertex(1, a.A.X, a.A.Y, a.A.Z);
                arc.SetVertex(2, a.B.X, a.B.Y, a.B.Z);
                CreateArcFromGhost(group, &arc, static_cast<CEntityArc*>(r.Source));
            }
        }
        if (deleteSources)
            AddEntityDeleteCommands(group, r.Source, true);
    };
    {
        TCutIndex index(others);
        SCutScratch scratch;
        for (CCadEntity* e : selected) {
            // The cutting line is not cut by itself.
            if (e == cutter)
                continue;
            SPieces r;
            if (e->GetObjectID() == ECadObjType::PLine)
                r = CutPLine(static_cast<CEntityPLine*>(e), el, index, scratch, store);
            else if (e->GetObjectID() == ECadObjType::Arc)
                r = CutArc(this, static_cast<CEntityArc*>(e), others, el);
            else
                continue;
            if (cutAllFirst) {
                results.push_back(std::move(r));
            } else {
                make(r);
                store.Clear();
            }
        }
    }
    for (const SPieces& r : results)
        make(r);
    if (own)
        AddCommand(own.release());
}
