// The manager's spatial index, its views and picking.
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DocumentBase.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/HatchRing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/ViewObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

// ---- spatial index ----
const CCadSpatialIndex& CCadManager::GetSpatialIndex()
{
    // Built whole on first need. While it stays valid, later calls apply only the changes
    // GeometryChanged has collected, so a run of edits costs one update at the next query.
    if (!m_IndexValid) {
        m_Index.Build(m_First);
        m_IdxPending.clear();
        m_IndexValid = true;
    } else {
        FlushIndex();
    }
    return m_Index;
}

void CCadManager::GeometryChanged(CCadEntity* e)
{
    if (!e || m_Destroying || m_Loading)
        return;
    // Set before the link test: a change to an entity outside the drawing marks the document too.
    m_Dirty = true;
    if (!e->HasFlag(CBaseEntity::FlagLinked))
        return; // not in the drawing (yet, or any more)
    // Without an index there are no old boxes to tell which parts of the view changed, so
    // everything is redrawn.
    if (!m_IndexValid) {
        m_FullRedraw = true;
        return;
    }
    // The entity and the groups that hold it, climbed in a loop: a deep nesting of groups costs
    // no stack.
    for (CCadEntity* at = e; at && at->HasFlag(CBaseEntity::FlagLinked);) {
        // The flag keeps an entity from being queued twice. The climb goes on even when it is set,
        // so the groups above are still reached.
        if (!at->HasFlag(CBaseEntity::FlagIdxPending)) {
            at->SetFlag(CBaseEntity::FlagIdxPending, true);
            m_IdxPending.insert(at);
        }
        CEntityGroup* g = at->GetEntityGroup();
        at = g != at ? g : nullptr;
    }
}

// Once a full redraw is due, single boxes add nothing and are dropped. The 257th box of a batch
// turns the batch into a full redraw.
void CCadManager::NoteChangedBox(const SCadBox& b)
{
    if (m_FullRedraw)
        return;
    // Many scattered changes are cheaper to redraw whole than box by box.
    if (m_ChangedBoxes.size() >= 256) {
        m_FullRedraw = true;
        m_ChangedBoxes.clear();
        return;
    }
    m_ChangedBoxes.push_back(b);
}

void CCadManager::FlushIndex()
{
    if (m_IdxPending.empty())
        return;
    // The set is swapped out first: a change noted during the loop goes into the fresh set and
    // cannot disturb this iteration.
    std::unordered_set<CCadEntity*> pending;
    pending.swap(m_IdxPending);
    for (CCadEntity* e : pending) {
        e->SetFlag(CBaseEntity::FlagIdxPending, false);
        SCadBox old, now;
        // The old box is read before Update, which works on the same entity. Both boxes are noted:
        // a moved entity must be wiped from its old place and drawn at the new one.
        const bool held = e->HasFlag(CBaseEntity::FlagIndexed);
        if (held)
            old = SCadBox{e->m_IdxBox[0], e->m_IdxBox[1], e->m_IdxBox[2], e->m_IdxBox[3]};
        const bool has = m_Index.Update(e, nullptr, &now);
        if (held)
            NoteChangedBox(old);
        if (has)
            NoteChangedBox(now);
    }
}

bool CCadManager::GetVisibleExtents(SCadBox& out)
{
    const CCadSpatialIndex& index = GetSpatialIndex();
    SCadBox all;
    // On false, here or at the end, the caller's box is left as it was.
    if (!index.Bounds(all))
        return false;
    bool any = false;
    index.Query(all, [&](CCadEntity* e) {
        // The index bounds cover hidden entities as well, so they serve only as the search box.
        // The result is joined from the extents of the visible ones.
        if (!e->IsVisible())
            return true;
        SCadBox b;
        if (!e->GetExtents(b.MinX, b.MinY, b.MaxX, b.MaxY) || !CadUsableBox(b))
            return true;
        if (!any) {
            out = b;
            any = true;
        } else {
            out.MinX = std::min(out.MinX, b.MinX);
            out.MinY = std::min(out.MinY, b.MinY);
            out.MaxX = std::max(out.MaxX, b.MaxX);
            out.MaxY = std::max(out.MaxY, b.MaxY);
        }
        return true;
    });
    return any;
}

// An entity can be held back at three levels: itself, its layer and its effective drawing. A
// missing layer or drawing holds nothing back.
bool CCadManager::IsPickable(const CCadEntity* e)
{
    if (!e->IsVisible() || e->IsFrozen())
        return false;
    if (e->GetLayer() && e->GetLayer()->IsFrozen())
        return false;
    const CDrawing* d = e->GetEffectiveDrawing();
    return !(d && d->IsLocked());
}

namespace {
// Projects the point on the line through a and b, then clamps to the segment. From (0, 0) to (10,
// 0), the point (5, 3) gives t = 0.5 and distance 3; (13, 4) gives t = 1.3, clamped to 1, and
// distance 5. A segment of no length counts as the point a.
double SegDist(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Distance to a closed ring's outline, 0 inside it.
double RingDist(const T_POINT2D* p, size_t n, double x, double y, bool fillInside)
{
    // Must come before the loop: n - 1 would wrap round for an empty ring.
    if (n == 0)
        return std::numeric_limits<double>::infinity();
    double d = std::numeric_limits<double>::infinity();
    bool inside = false;
    // j trails i and starts at the last point, so the closing side is covered without repeating
    // the first point.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        d = std::min(d, SegDist(x, y, p[j].X, p[j].Y, p[i].X, p[i].Y));
        // Counts the sides crossed by a ray towards +x; an odd count is inside. The first test
        // lets through only sides whose ends differ in Y, so the division is never by zero, and a
        // vertex at the ray's height is not counted twice as the ray passes through it.
        if ((p[i].Y > y) != (p[j].Y > y) && x < (p[j].X - p[i].X) * (y - p[i].Y) / (p[j].Y - p[i].Y) + p[i].X)
            inside = !inside;
    }
    return inside && fillInside ? 0.0 : d;
}

double BoxDist(const CCadEntity* e, double x, double y)
{
    double x0, y0, x1, y1;
    if (!e->GetExtents(x0, y0, x1, y1))
        return std::numeric_limits<double>::infinity();
    // Each axis gives 0 within the box and the overshoot outside it: for a box of 0..10 both ways,
    // (13, -4) gives 3 and 4, hence 5.
    const double dx = std::max({x0 - x, 0.0, x - x1}), dy = std::max({y0 - y, 0.0, y - y1});
    return std::hypot(dx, dy);
}
} // namespace

// Infinity means the entity cannot be hit: FindNearest takes only a finite aperture, and infinity
// is beyond each of those.
double CCadManager::EntityDistance(const CCadEntity* e, double x, double y)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    switch (e->GetObjectID()) {
    case ECadObjType::Point: {
        auto* p = static_cast<const CEntityPoint*>(e);
        return p->IsValidSurveyPoint() ? std::hypot(p->GetX() - x, p->GetY() - y) : inf;
    }
    case ECadObjType::PLine: {
        auto* p = static_cast<const CEntityPLine*>(e);
        SVertex v, first;
        double d = inf, px = 0, py = 0;
        bool have = false;
        for (bool ok = p->FirstVertex(v); ok; ok = p->NextVertex(v)) {
            // A bad vertex breaks the line, so no segment is measured across the gap.
            if (!IsUsableReal(v.X) || !IsUsableReal(v.Y)) {
                have = false;
                continue;
            }
            // An empty hVertex marks that no usable vertex has been met yet; the closing side
            // needs the first one.
            if (!first.hVertex)
                first = v;
            // A vertex with no usable one before it is measured as a point, so a polyline of one
            // vertex can still be picked.
            d = std::min(d, have ? SegDist(x, y, px, py, v.X, v.Y) : std::hypot(v.X - x, v.Y - y));
            px = v.X;
            py = v.Y;
            have = true;
        }
        if (p->IsClosed() && have && first.hVertex)
            d = std::min(d, SegDist(x, y, px, py, first.X, first.Y));
        return d;
    }
    case ECadObjType::Arc: {
        auto* a = static_cast<const CEntityArc*>(e);
        double cx, cy;
        a->GetCenter(cx, cy);
        if (!IsUsableReal(cx) || !IsUsableReal(cy))
            return inf;
        const double r = a->GetRay(), dc = std::hypot(x - cx, y - cy);
        // At the exact centre there is no direction to test, so it falls through to the ends.
        // Within the arc's angles the distance is to the curve: 12 from the centre of a radius 10
        // arc gives 2. Elsewhere the nearer end counts.
        if (dc > 0 && a->ContainsAngle(std::atan2(y - cy, x - cx)))
            return std::fabs(dc - r);
        double sx, sy, ex, ey;
        a->GetPtStart(sx, sy);
        a->GetPtEnd(ex, ey);
        return std::min(std::hypot(sx - x, sy - y), std::hypot(ex - x, ey - y));
    }
    case ECadObjType::Text: {
        T_POINT2D c[4];
        // A text without a box of its own is measured by its extents.
        if (!static_cast<const CEntityText*>(e)->GetTextBox(c))
            return BoxDist(e, x, y);
        return RingDist(c, 4, x, y, true);
    }
    case ECadObjType::Hatch: {
        auto* h = static_cast<const CEntityHatch*>(e);
        double d = inf;
        bool inside = false;
        std::vector<T_POINT2D> ring;
        for (int i = 0; i < h->GetPathCount(); ++i) {
            HatchRingPoints(h->GetPathVertex(i), h->GetPathVertexCount(i), 0, ring); // arcs as arcs
            const double edge = RingDist(ring.data(), ring.size(), x, y, false);
            d = std::min(d, edge);
            // Each ring that holds the point flips the state: inside an outer ring and its hole it
            // flips twice, so a click in the hole is measured to the nearest edge instead of
            // giving 0.
            if (RingDist(ring.data(), ring.size(), x, y, true) == 0)
                inside = !inside; // even-odd, as it is filled
        }
        return inside ? 0.0 : d;
    }
    case ECadObjType::Group: {
        // Groups in the group are walked from a list, not by recursion: a deep nesting costs no
        // stack. An entity is in one group at most and never in one it holds, so each member
        // is met once.
        double d = inf;
        std::vector<const CEntityGroup*> groups{static_cast<const CEntityGroup*>(e)};
        while (!groups.empty()) {
            const CEntityGroup* g = groups.back();
            groups.pop_back();
            for (CCadEntity* m = g->FirstEntity(); m; m = g->NextEntity(m))
                if (m->GetObjectID() == ECadObjType::Group)
                    groups.push_back(static_cast<const CEntityGroup*>(m));
                else
                    d = std::min(d, EntityDistance(m, x, y));
        }
        return d;
    }
    default:
        // Triangles, clouds and images end here, so a click anywhere in their extents is at
        // distance 0.
        return BoxDist(e, x, y);
    }
}

// The index narrows the search, then pickability and the caller's filter are tested before the
// costlier exact distance.
template <class Accept>
CCadEntity* CCadManager::FindNearest(double x, double y, double aperture, Accept accept, double* dist)
{
    // An aperture of 0 is allowed and takes exact hits only. On refused input dist is not written.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(aperture) || aperture < 0)
        return nullptr;
    const CCadSpatialIndex& index = GetSpatialIndex();
    // A click inside an area (a TIN, a cloud, an image, the inside of a hatch) is at distance 0
    // from it: such a hit yields to any point, line or text within the aperture, or nothing over
    // a TIN could be picked.
    struct SBest {
        CCadEntity* e = nullptr;
        double d = std::numeric_limits<double>::infinity();
        void Offer(CCadEntity* c, double cd)
        {
            // On equal distances the higher m_OrderKey wins, so the result does not depend on the
            // order in which the index visits entities.
            if (!e || cd < d || (cd == d && c->m_OrderKey > e->m_OrderKey)) {
                e = c;
                d = cd;
            }
        }
    } best, area;
    // The search box is a square, so an entity near its corner can be up to about 1.4 apertures
    // away; the exact distance below drops it.
    index.Query(SCadBox{x - aperture, y - aperture, x + aperture, y + aperture}, [&](CCadEntity* e) {
        if (!IsPickable(e) || !accept(e))
            return true;
        const double d = EntityDistance(e, x, y);
        if (d > aperture)
            return true;
        (IsAreaHit(e, d) ? area : best).Offer(e, d);
        return true;
    });
    // An area is chosen only when nothing else was hit: a point 3 away wins over a TIN at 0. With
    // no hit at all, dist receives infinity.
    const SBest& chosen = best.e ? best : area;
    if (dist)
        *dist = chosen.d;
    return chosen.e;
}

bool CCadManager::IsAreaHit(const CCadEntity* e, double distance)
{
    switch (e->GetObjectID()) {
    case ECadObjType::Triangles:
    case ECadObjType::PointCloud:
    case ECadObjType::Image:
        return true;
    case ECadObjType::Hatch:
        // Only a click inside the hatch, or right on its edge, is an area hit. Near the outline
        // from outside, the hatch competes like a line.
        return distance == 0;
    default:
        return false;
    }
}

CCadEntity* CCadManager::FindNearestEntityObj(double x, double y, double aperture, EPickMask filter, double* dist)
{
    return FindNearest(
        x, y, aperture, [filter](const CCadEntity* e) { return PickMaskHas(filter, PickMaskOfType(e->GetObjectID())); },
        dist);
}

CCadEntity* CCadManager::FindNearestEntityObj(double x, double y, double aperture, const SSelFilterRecord& filter,
                                              double* dist)
{
    // The filter is captured by reference, which holds because the search ends before this call
    // returns.
    return FindNearest(
        x, y, aperture, [&filter](const CCadEntity* e) { return SelFilterAccepts(filter, e); }, dist);
}

// ---- views ----
CViewObject::CViewObject(CCadManager* mgr, const QString& name) : m_Mgr(mgr), m_Name(name)
{
    // The view enters itself in the manager's list, and the destructor takes it out again, so the
    // list of plain pointers keeps none to a destroyed view.
    if (m_Mgr)
        m_Mgr->AddView(this);
}

CViewObject::~CViewObject()
{
    if (m_Mgr)
        m_Mgr->RemoveView(this);
}

bool CViewObject::IsLockUpdate() const
{
    // Either lock is enough: the view's own depth count, or the manager's lock, which holds back
    // all its views.
    return m_LockDepth > 0 || (m_Mgr && m_Mgr->IsLockedForUpdate());
}

void CCadManager::AddView(CViewObject* view)
{
    // A view is listed once however often it is added, so loops over the views handle it once.
    if (view && std::find(m_Views.begin(), m_Views.end(), view) == m_Views.end())
        m_Views.push_back(view);
}

void CCadManager::RemoveView(CViewObject* view)
{
    m_Views.erase(std::remove(m_Views.begin(), m_Views.end(), view), m_Views.end());
}

CViewObject* CCadManager::GetViewByName(const QString& name) const
{
    // Names are compared without regard to case. When two views share a name, the one added first
    // is returned.
    for (CViewObject* v : m_Views)
        if (v->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return nullptr;
}

void CCadManager::AdoptView(CViewObject* view)
{
    if (view)
        m_AdoptedViews.emplace_back(view);
}

void CCadManager::ApplyColorToAllView(const SViewColors& colors)
{
    m_ViewColors = colors;
    // Clamped before the unsigned cast below, where -1 would become 4294967295. With 0 no colour
    // counts as lost in the background.
    m_ViewColors.Tolerance = std::max(0, colors.Tolerance);
    const QRgb bg = m_ViewColors.Background, fg = m_ViewColors.Foreground;
    const auto bgc = tagCOLORSTRUCT::Rgb(uint8_t(qRed(bg)), uint8_t(qGreen(bg)), uint8_t(qBlue(bg)));
    const auto fgc = tagCOLORSTRUCT::Rgb(uint8_t(qRed(fg)), uint8_t(qGreen(fg)), uint8_t(qBlue(fg)));
    for (size_t i = 0; i < m_Views.size(); ++i)
        m_Views[i]->SetPaperColor(bgc, fgc, uint32_t(m_ViewColors.Tolerance));
    // Comes after the colours are stored and each view has them, so what is remade uses the new
    // ones.
    DoRemakeDispList();
}
