// Selection through a document's filter and inside a polygon, on the entities' real geometry.
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DocumentBase.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Positions in the Switches array of a filter record, so a value may change only together with the
// code that fills that array.
enum ESwitch {
    SwPoints = 0,
    SwPLines = 1,
    SwPolygons = 2,
    SwArcs = 3,
    SwCircles = 4,
    SwTexts = 5,
    SwImages = 6,
    SwGuideLines = 7,
    SwContourLines = 8,
    SwReferences = 9,
};

// Both limits belong to the range. An unusable elevation is never in it, so once a range is asked
// for, a point without a Z is refused.
bool InRange(const SSelFilterRecord& f, double z)
{
    return IsUsableReal(z) && z >= f.ElevationMin && z <= f.ElevationMax;
}

// The outline a polygon selection tests: points in order, closed when the last joins the first.
struct SOutline {
    std::vector<T_POINT2D> pts;
    bool closed = false;
    bool area = false; // a filled shape (taken by its extents): a polygon inside it crosses it
};

// Reduces an entity to points in drawing units for Hit. Answers false when there is no usable
// geometry, and out may then be half filled, so the caller must skip the entity. The caller passes
// the same outline for one entity after another, which is why it is reset first.
bool OutlineOf(const CCadEntity* e, SOutline& out)
{
    out.pts.clear();
    out.closed = out.area = false;
    switch (e->GetObjectID()) {
    case ECadObjType::Point: {
        auto* p = static_cast<const CEntityPoint*>(e);
        if (!IsUsableReal(p->GetX()) || !IsUsableReal(p->GetY()))
            return false;
        out.pts.push_back({p->GetX(), p->GetY()});
        return true;
    }
    case ECadObjType::PLine: {
        auto* p = static_cast<const CEntityPLine*>(e);
        SVertex v;
        for (bool ok = p->FirstVertex(v); ok; ok = p->NextVertex(v)) {
            // One vertex without usable coordinates rules out the whole polyline, since its true
            // course is unknown.
            if (!IsUsableReal(v.X) || !IsUsableReal(v.Y))
                return false;
            out.pts.push_back({v.X, v.Y});
        }
        // A closed polyline of two vertices counts as open: its closing segment would only retrace
        // the first.
        out.closed = p->IsClosed() && out.pts.size() > 2;
        return !out.pts.empty();
    }
    case ECadObjType::Arc: {
        auto* a = static_cast<const CEntityArc*>(e);
        double cx, cy;
        a->GetCenter(cx, cy);
        const double r = a->GetRay(), sweep = a->GetSweep();
        // Written as !(r > 0) so that a NaN radius is refused along with zero and negative ones.
        if (!IsUsableReal(cx) || !IsUsableReal(cy) || !(r > 0) || !std::isfinite(sweep))
            return false;
        // Chords of at most 1/128 of a turn: within 0.03% of the radius of the arc.
        const int n = std::max(2, int(std::ceil(sweep / (2 * M_PI / 128))));
        // The sweep is taken as a size and the inversion gives its direction. A half turn gives 64
        // chords and so 65 points, both ends included.
        const double dir = a->GetInvert() ? -1.0 : 1.0;
        for (int i = 0; i <= n; ++i) {
            // The last point of a circle would repeat the first; the closed flag supplies that
            // final chord instead.
            if (a->IsCircle() && i == n)
                break;
            const double t = a->GetAlfa() + dir * sweep * i / n;
            out.pts.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
        }
        out.closed = a->IsCircle();
        return true;
    }
    default: {
        double x0, y0, x1, y1;
        if (!e->GetExtents(x0, y0, x1, y1))
            return false;
        // Extents shrunk to a point are tested as a point, because a box without size has no
        // inside.
        if (x0 == x1 && y0 == y1) {
            out.pts.push_back({x0, y0});
            return true;
        }
        // Corners in ring order, so that each neighbouring pair is a side of the box.
        out.pts = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        out.closed = true;
        // A text is not a filled shape: a polygon drawn wholly within its box, touching no side,
        // does not select it.
        out.area = e->GetObjectID() != ECadObjType::Text;
        return true;
    }
    }
}

// Even-odd rule: counts the sides crossed by a ray going right from the point. In a square from 0
// to 10, the point (5, 5) passes only the side at x = 10, one crossing, so it is inside. Comparing
// both ends with > counts a shared corner once and skips horizontal sides, which also keeps the
// division from a zero divisor. Points on the border may fall either way: here x = 0 is inside and
// x = 10 is not.
bool PointInPolygon(const T_POINT2D* p, int n, double x, double y)
{
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++)
        if ((p[i].Y > y) != (p[j].Y > y) && x < (p[j].X - p[i].X) * (y - p[i].Y) / (p[j].Y - p[i].Y) + p[i].X)
            in = !in;
    return in;
}

// Positive when b lies to the left of the line from o to a (Y upward), negative to the right, zero
// when the three are in line. For o (0, 0), a (1, 0), b (0, 1) it gives 1.
double Cross(const T_POINT2D& o, const T_POINT2D& a, const T_POINT2D& b)
{
    return (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X);
}

// Tests only the box around ab, so it holds just for a point already known to be in line with a
// and b.
bool OnSegment(const T_POINT2D& a, const T_POINT2D& b, const T_POINT2D& p)
{
    return std::min(a.X, b.X) <= p.X && p.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= p.Y &&
           p.Y <= std::max(a.Y, b.Y);
}

// Whether segments ab and cd meet; `proper` asks for a crossing at one inner point of both.
bool SegmentsMeet(const T_POINT2D& a, const T_POINT2D& b, const T_POINT2D& c, const T_POINT2D& d, bool proper)
{
    // d1 and d2 tell on which sides of line cd the points a and b lie, d3 and d4 the same for c
    // and d about ab. Strictly opposite signs in both pairs mean a crossing at an inner point.
    const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    if (proper)
        return false;
    // Touching and overlapping cases: an end of one segment lies on the other. With ab from (0, 0)
    // to (10, 0) and cd from (5, 0) to (5, 5), d3 is 0 and c lies on ab, so they meet, though not
    // properly.
    return (d1 == 0 && OnSegment(c, d, a)) || (d2 == 0 && OnSegment(c, d, b)) || (d3 == 0 && OnSegment(a, b, c)) ||
           (d4 == 0 && OnSegment(a, b, d));
}

// Calls fn(a, b) for every segment of the outline until it answers true.
template <class Fn> bool AnySegment(const SOutline& o, Fn fn)
{
    const size_t n = o.pts.size();
    // Written as i + 1 < n because n - 1 would wrap around for an empty outline.
    for (size_t i = 0; i + 1 < n; ++i)
        if (fn(o.pts[i], o.pts[i + 1]))
            return true;
    return o.closed && n > 2 && fn(o.pts[n - 1], o.pts[0]);
}

bool SegmentMeetsPolygon(const T_POINT2D& a, const T_POINT2D& b, const T_POINT2D* poly, int n, bool proper)
{
    // j trails i and starts at the last corner, so the closing side of the polygon is tested
    // first.
    for (int i = 0, j = n - 1; i < n; j = i++)
        if (SegmentsMeet(a, b, poly[j], poly[i], proper))
            return true;
    return false;
}

// With whollyInside the entire outline must lie in the polygon; without it a single touch is
// enough. An outline of one point has no segments, so its position alone decides in both modes.
bool Hit(const SOutline& o, const T_POINT2D* poly, int n, bool whollyInside)
{
    if (whollyInside) {
        for (const T_POINT2D& p : o.pts)
            if (!PointInPolygon(poly, n, p.X, p.Y))
                return false;
        // Every vertex inside, yet a segment may leave the polygon through a notch.
        return !AnySegment(o, [&](const T_POINT2D& a, const T_POINT2D& b) {
            // A segment running exactly through corners of the polygon has no proper crossing; the
            // midpoint test catches it when its middle lies outside.
            const T_POINT2D mid{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
            return SegmentMeetsPolygon(a, b, poly, n, true) || !PointInPolygon(poly, n, mid.X, mid.Y);
        });
    }
    for (const T_POINT2D& p : o.pts)
        if (PointInPolygon(poly, n, p.X, p.Y))
            return true;
    // Finds outlines with no vertex inside, such as a long line passing right through the polygon.
    // Touching the border is enough here.
    if (AnySegment(o,
                   [&](const T_POINT2D& a, const T_POINT2D& b) { return SegmentMeetsPolygon(a, b, poly, n, false); }))
        return true;
    // A filled shape holding the whole polygon is crossed by it.
    return o.area && PointInPolygon(o.pts.data(), int(o.pts.size()), poly[0].X, poly[0].Y);
}
} // namespace

// Picks the switch that governs an entity from its type and, for polylines and arcs, from what
// they represent. The elevation range is consulted for points and contour lines alone; other kinds
// pass whatever their height.
bool SelFilterAccepts(const SSelFilterRecord& f, const CCadEntity* e)
{
    if (!e)
        return false;
    const bool* s = f.Switches;
    switch (e->GetObjectID()) {
    case ECadObjType::Point:
        return s[SwPoints] && (!f.ElevationRange || InRange(f, static_cast<const CEntityPoint*>(e)->GetZ()));
    case ECadObjType::PLine: {
        auto* p = static_cast<const CEntityPLine*>(e);
        // Asked before the contour and closed tests, so a closed guide line obeys the guide line
        // switch and not the polygon one.
        if (p->IsGuideLine())
            return s[SwGuideLines];
        if (p->IsCDL()) {
            if (!s[SwContourLines])
                return false;
            SVertex v;
            // The first vertex stands for the whole contour line. One without vertices is refused
            // while a range is set.
            return !f.ElevationRange || (p->FirstVertex(v) && InRange(f, v.Z));
        }
        return p->IsClosed() ? s[SwPolygons] : s[SwPLines];
    }
    case ECadObjType::Arc:
        return static_cast<const CEntityArc*>(e)->IsCircle() ? s[SwCircles] : s[SwArcs];
    case ECadObjType::Text:
        return s[SwTexts];
    case ECadObjType::Image:
    case ECadObjType::ImageCorrRefGrid:
        return s[SwImages];
    case ECadObjType::Reference:
        return s[SwReferences];
    default:
        // Kinds without a switch of their own (hatches, models, groups) as the pick mask has them.
        return s[SwImages] || s[SwReferences];
    }
}

// Shared body of both rectangle selections; accept is the caller's filter. Selects or deselects
// according to select and returns how many entities changed, leaving out those already in the
// wanted state. Fewer than three points enclose nothing and give 0.
template <class Accept>
int CCadManager::SelectByPolygon(const T_POINT2D* pts, int count, Accept accept, bool select, bool whollyInside)
{
    if (!pts || count < 3)
        return 0;
    double px0 = pts[0].X, px1 = pts[0].X, py0 = pts[0].Y, py1 = pts[0].Y;
    for (int i = 1; i < count; ++i) {
        px0 = std::min(px0, pts[i].X);
        px1 = std::max(px1, pts[i].X);
        py0 = std::min(py0, pts[i].Y);
        py1 = std::max(py1, pts[i].Y);
    }
    int changed = 0;
    SOutline outline;
    // Candidates from the spatial index, taken in drawing order as a walk would meet them.
    std::vector<CCadEntity*> candidates;
    GetSpatialIndex().Query(SCadBox{px0, py0, px1, py1}, candidates);
    std::sort(candidates.begin(), candidates.end(),
              [](const CCadEntity* a, const CCadEntity* b) { return a->m_OrderKey < b->m_OrderKey; });
    for (CCadEntity* e : candidates) {
        if (e->ISSelected() == select || !IsPickable(e) || !accept(e))
            continue;
        double x0, y0, x1, y1;
        // The index holds boxes rounded outward to floats and may offer near misses, so the exact
        // extents are compared again.
        if (!e->GetExtents(x0, y0, x1, y1) || x0 > px1 || x1 < px0 || y0 > py1 || y1 < py0)
            continue; // far from the polygon: no need for the outline
        if (!OutlineOf(e, outline) || !Hit(outline, pts, count, whollyInside))
            continue;
        Select(e, select);
        ++changed;
    }
    // One notification for the whole batch, and none when nothing changed.
    if (changed)
        Notify(gcNOTIFY_SELECTION_CHANGED);
    return changed;
}

int CCadManager::SelectEntityByRect(const T_POINT2D* pts, int count, EPickMask filter, bool select, bool whollyInside)
{
    // The mask sees only the object type, so it cannot tell guide lines or closed polygons from
    // other polylines; the overload with a filter record can.
    return SelectByPolygon(
        pts, count, [filter](const CCadEntity* e) { return PickMaskHas(filter, PickMaskOfType(e->GetObjectID())); },
        select, whollyInside);
}

int CCadManager::SelectEntityByRect(const T_POINT2D* pts, int count, const SSelFilterRecord& filter, bool select,
                                    bool whollyInside)
{
    return SelectByPolygon(
        pts, count, [&filter](const CCadEntity* e) { return SelFilterAccepts(filter, e); }, select, whollyInside);
}

// Adds to the present selection: entities the filter refuses keep their state. Unlike the polygon
// selection, it notifies even when nothing changed.
void CCadManager::SelectAllEntity(const SSelFilterRecord& filter)
{
    for (CCadEntity* e = m_First; e; e = e->m_Next)
        if (!e->ISSelected() && e->IsVisible() && SelFilterAccepts(filter, e))
            Select(e, true);
    Notify(gcNOTIFY_SELECTION_CHANGED);
}

// Hidden or refused entities keep their state. With A selected, B not, and C selected but hidden,
// the result is B and C.
void CCadManager::InvertSelection(const SSelFilterRecord& filter)
{
    for (CCadEntity* e = m_First; e; e = e->m_Next)
        if (e->IsVisible() && SelFilterAccepts(filter, e))
            Select(e, !e->ISSelected());
    Notify(gcNOTIFY_SELECTION_CHANGED);
}
