// Snapping a position to the drawing, and to the ghosts of the tools.
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DocumentBase.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/GhostArc.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/tin/ITrgManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
// A straight piece of a polyline, kept for the crossing search after all entities are gathered.
// The index is its running number within its owner, which is how neighbours are told from segments
// that truly cross.
struct SSeg {
    double ax, ay, bx, by;
    const CCadEntity* owner;
    int index;
};

// The best place found so far: characteristic places first, then the nearest place on a line,
// then the grid.
struct SBest {
    double tol;
    double d[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::max()};
    T_POINT2D at[3]{};
    int32_t kind[3] = {};
    CCadEntity* ent[3] = {};
    // -1e100 stands for "no elevation known"; places that have no height of their own leave it so.
    double z[3] = {-1e100, -1e100, -1e100};
    const T_POINT2D& p;

    SBest(double t, const T_POINT2D& q) : tol(t), p(q) {}
    // Takes a place if it lies within the aperture circle and is strictly closer than the one its
    // tier holds. On a tie the earlier offer stays, so the order of the calls decides between
    // coinciding places, such as the shared vertex of two polylines.
    void Offer(int32_t k, double x, double y, CCadEntity* e, double elevation = -1e100)
    {
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kCadCoordLimit || std::fabs(y) > kCadCoordLimit)
            return;
        const double dist = std::hypot(x - p.X, y - p.Y);
        const int tier = k == SNAP_NEAREST ? 1 : k == SNAP_GRID ? 2 : 0;
        if (dist > tol || dist >= d[tier])
            return;
        d[tier] = dist;
        at[tier] = T_POINT2D{x, y};
        kind[tier] = k;
        ent[tier] = e;
        z[tier] = elevation;
    }
};

// The point of segment a-b closest to p. The projection parameter t is clamped to the segment: for
// a = (0,0), b = (10,0) and p = (12,3), t is 1.2, cut to 1, giving the end (10,0). A segment of
// zero length gives a, without dividing by zero.
void Foot(double px, double py, double ax, double ay, double bx, double by, double& x, double& y)
{
    const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0.0, 1.0) : 0.0;
    x = ax + t * dx;
    y = ay + t * dy;
}

// Solves a + t*r = b + u*s for the crossing of two segments, the ends included. For (0,0)-(4,0)
// and (1,-1)-(1,1) den is 8, t = 2/8 = 0.25 and u = 4/8 = 0.5, so the crossing is (1,0). Parallel
// segments, overlapping ones too, give none; x and y are then left unset.
bool Cross(const SSeg& a, const SSeg& b, double& x, double& y)
{
    const double rx = a.bx - a.ax, ry = a.by - a.ay, sx = b.bx - b.ax, sy = b.by - b.ay;
    const double den = rx * sy - ry * sx;
    if (std::fabs(den) < 1e-300)
        return false;
    const double qx = b.ax - a.ax, qy = b.ay - a.ay;
    const double t = (qx * sy - qy * sx) / den, u = (qx * ry - qy * rx) / den;
    if (t < 0 || t > 1 || u < 0 || u > 1)
        return false;
    x = a.ax + t * rx;
    y = a.ay + t * ry;
    return true;
}

// Whether the angle lies on the arc drawn from alfa counter-clockwise by sweep.
bool OnArc(double a, double alfa, double sweep)
{
    // The 8 pi keeps the argument of fmod positive for the angles used here, as fmod keeps the
    // sign of its argument. With alfa at 350 degrees, a sweep of 40 and an angle of 10, the
    // difference is 1100, which reduces to 20: on the arc.
    const double d = std::fmod(a - alfa + 8 * M_PI, 2 * M_PI);
    return d <= sweep + 1e-12;
}
} // namespace

// Gathers the places that the switches in s allow around p and returns the best one, or p itself
// with kind SNAP_NONE. bestDist goes both ways: the caller gives the distance to beat, and it
// changes only when a place is taken.
T_POINT2D CCadManager::SnapRealCoordEx(const SSnapDataRecord& s, const SSelFilterRecord& filter, double& bestDist,
                                       const T_POINT2D& p, int32_t& kind, QString& info, CCadEntity*& entity,
                                       double& elevation)
{
    kind = SNAP_NONE;
    entity = nullptr;
    elevation = -1e100;
    info.clear();
    const double tol = s.ApertureReal;
    // Written as !(tol > 0) so that a NaN aperture is refused as well as zero and negative ones.
    if (!s.SnapOn || !(tol > 0) || !std::isfinite(tol) || !std::isfinite(p.X) || !std::isfinite(p.Y))
        return p;
    SBest best(tol, p);
    std::vector<SSeg> segs;
    // The square around the aperture only picks candidates. Its corners reach beyond the aperture
    // circle, so Offer still checks the distance of each place.
    const SCadBox box{p.X - tol, p.Y - tol, p.X + tol, p.Y + tol};
    std::vector<CCadEntity*> found;
    GetSpatialIndex().Query(box, found);
    for (CCadEntity* e : found) {
        if (!IsPickable(e) || !SelFilterAccepts(filter, e))
            continue;
        switch (e->GetObjectID()) {
        case ECadObjType::Point: {
            auto* pt = static_cast<CEntityPoint*>(e);
            if (s.Point || s.PointSnap)
                best.Offer(SNAP_POINT, pt->GetX(), pt->GetY(), e, pt->GetZ());
            break;
        }
        case ECadObjType::PLine: {
            auto* pl = static_cast<CEntityPLine*>(e);
            // Leaving here keeps the polyline's segments out of segs too, so an excluded contour
            // or guide line gives no intersections either.
            if ((s.ExcludeContours && pl->IsCDL()) || (s.ExcludeGuideLines && pl->IsGuideLine()))
                break;
            SVertex first, v, prev;
            int i = 0;
            auto segment = [&](const SVertex& a, const SVertex& b) {
                const SSeg seg{a.X, a.Y, b.X, b.Y, e, i++};
                if (s.Midpoint)
                    best.Offer(SNAP_MIDPOINT, (seg.ax + seg.bx) / 2, (seg.ay + seg.by) / 2, e);
                if (s.Nearest) {
                    double x, y;
                    Foot(p.X, p.Y, seg.ax, seg.ay, seg.bx, seg.by, x, y);
                    best.Offer(SNAP_NEAREST, x, y, e);
                }
                segs.push_back(seg);
            };
            if (!pl->FirstVertex(first))
                break;
            v = first;
            do {
                if (s.Vertex)
                    best.Offer(SNAP_VERTEX, v.X, v.Y, e, v.Z);
                // The vertex is copied before NextVertex is called on v, so after the loop prev
                // holds the last vertex, from which the closing segment starts.
                prev = v;
                if (!pl->NextVertex(v))
                    break;
                segment(prev, v);
            } while (true);
            // i counts the segments so far. With a single one, the closing segment would only run
            // back over it.
            if (pl->IsClosed() && i > 1)
                segment(prev, first);
            break;
        }
        case ECadObjType::Arc: {
            auto* a = static_cast<CEntityArc*>(e);
            double cx, cy;
            a->GetCenter(cx, cy);
            const double r = a->GetRay();
            if (s.Center)
                best.Offer(SNAP_CENTER, cx, cy, e);
            const bool whole = a->IsCircle() || s.ArcsAsCircles;
            // The arc as a counter-clockwise sweep: from its start, or from its end when the middle
            // lies the other way round.
            double sx, sy, mx, my, ex, ey;
            a->GetPtStart(sx, sy);
            a->GetPtMiddle(mx, my);
            a->GetPtEnd(ex, ey);
            double alfa = std::atan2(sy - cy, sx - cx);
            double sweep = std::fmod(std::atan2(ey - cy, ex - cx) - alfa + 8 * M_PI, 2 * M_PI);
            // The sweep from start to end is right only if the middle point lies on it. With the
            // start at 0 degrees, the end at 90 and the middle at 225, the first sweep of 90
            // misses the middle, so the arc is taken from 90 with a sweep of 270.
            if (!OnArc(std::atan2(my - cy, mx - cx), alfa, sweep)) {
                alfa = std::atan2(ey - cy, ex - cx);
                sweep = 2 * M_PI - sweep;
            }
            if (whole)
                sweep = 2 * M_PI;
            if (!a->IsCircle()) {
                double x, y;
                if (s.Vertex) {
                    a->GetPtStart(x, y);
                    best.Offer(SNAP_VERTEX, x, y, e);
                    a->GetPtEnd(x, y);
                    best.Offer(SNAP_VERTEX, x, y, e);
                }
                if (s.Midpoint) {
                    a->GetPtMiddle(x, y);
                    best.Offer(SNAP_MIDPOINT, x, y, e);
                }
            }
            if (s.Quadrants)
                for (int q = 0; q < 4; ++q)
                    if (whole || OnArc(q * M_PI / 2, alfa, sweep))
                        best.Offer(SNAP_QUADRANT, cx + r * std::cos(q * M_PI / 2), cy + r * std::sin(q * M_PI / 2), e);
            if (s.Nearest && r > 0) {
                const double ang = std::atan2(p.Y - cy, p.X - cx);
                // The place on the circle in the direction of p. Beyond the ends of an arc nothing
                // is offered, whereas Foot falls back to the end of its segment.
                if (whole || OnArc(ang, alfa, sweep))
                    best.Offer(SNAP_NEAREST, cx + r * std::cos(ang), cy + r * std::sin(ang), e);
            }
            break;
        }
        case ECadObjType::Text:
            if (s.Text) {
                auto* t = static_cast<CEntityText*>(e);
                best.Offer(SNAP_TEXT, t->GetX(), t->GetY(), e);
            }
            break;
        case ECadObjType::Image:
            if (s.ImageCorners) {
                double x0, y0, x1, y1;
                if (e->GetExtents(x0, y0, x1, y1)) {
                    best.Offer(SNAP_IMAGE_CORNER, x0, y0, e);
                    best.Offer(SNAP_IMAGE_CORNER, x1, y0, e);
                    best.Offer(SNAP_IMAGE_CORNER, x1, y1, e);
                    best.Offer(SNAP_IMAGE_CORNER, x0, y1, e);
                }
            }
            break;
        case ECadObjType::Reference:
            if (s.RefOrigin) {
                double x, y, z;
                if (e->GetReferencePoint(x, y, z))
                    best.Offer(SNAP_REF_ORIGIN, x, y, e);
            }
            break;
        case ECadObjType::Triangles:
            if (s.TinVertices)
                if (ITrgManager* trg = static_cast<CEntityTriangles*>(e)->I3DModel_GetTrgManager()) {
                    STrgVertex v;
                    const uint32_t h = trg->FindVertex(p.X, p.Y, tol);
                    if (h && trg->GetVertex(h, &v) == S_OK)
                        best.Offer(SNAP_ELEVATION, v.x, v.y, e, v.z);
                }
            break;
        default:
            break;
        }
    }
    // Each pair of segments is tried once, so the work grows with the square of their number.
    // Crossings far from p are found as well and turned down by Offer.
    if (s.Intersection || s.PLineIntersection)
        for (size_t i = 0; i < segs.size(); ++i)
            for (size_t j = i + 1; j < segs.size(); ++j) {
                const bool same = segs[i].owner == segs[j].owner;
                // Neighbouring segments of one polyline meet at their vertex: no crossing.
                if (same && (!s.PLineIntersection || std::abs(segs[i].index - segs[j].index) <= 1))
                    continue;
                if (!same && !s.Intersection)
                    continue;
                double x, y;
                // A crossing carries no entity, so a snap can succeed with entity null; it is kind
                // that tells whether anything was found.
                if (Cross(segs[i], segs[j], x, y))
                    best.Offer(same ? SNAP_SELF_INTERSECTION : SNAP_INTERSECTION, x, y, nullptr);
            }
    // The closest grid node: with a step of 5, p.X = 12.4 gives round(2.48) * 5 = 10. It too must
    // lie within the aperture.
    if (s.Grid && s.GridX > 0 && s.GridY > 0 && std::isfinite(s.GridX) && std::isfinite(s.GridY))
        best.Offer(SNAP_GRID, std::round(p.X / s.GridX) * s.GridX, std::round(p.Y / s.GridY) * s.GridY, nullptr);
    // The first tier that holds a place decides alone. A grid node counts only when nothing was
    // found on the drawing, and if the place doesn't beat bestDist the lower tiers are not tried.
    for (int tier = 0; tier < 3; ++tier)
        if (best.kind[tier] != SNAP_NONE) {
            if (!(best.d[tier] < bestDist))
                return p;
            bestDist = best.d[tier];
            kind = best.kind[tier];
            entity = best.ent[tier];
            elevation = best.z[tier];
            return best.at[tier];
        }
    return p;
}

// Snaps to the vertices already placed in the polyline being drawn, and to the midpoints between
// them. Unlike in SBest, the two kinds compete by distance alone. When nothing is closer than both
// bestDist and the aperture, the arguments stay as they were.
bool CGhostPLine::Snap(const SSnapDataRecord& s, double& bestDist, T_POINT2D& p, int32_t& kind, double& elevation) const
{
    const double tol = s.ApertureReal;
    if (!s.SnapOn || !(tol > 0) || m_V.size() < 2)
        return false;
    double limit = std::min(bestDist, tol);
    bool found = false;
    T_POINT2D at{};
    int32_t k = SNAP_NONE;
    double z = -1e100;
    // The place is gathered in locals and p is written only after the loop, so that each distance
    // is measured from the cursor.
    auto offer = [&](int32_t kk, double x, double y, double zz) {
        const double d = std::hypot(x - p.X, y - p.Y);
        if (std::isfinite(d) && d < limit) {
            limit = d;
            at = T_POINT2D{x, y};
            k = kk;
            z = zz;
            found = true;
        }
    };
    // The last vertex follows the cursor.
    const size_t fixed = m_V.size() - 1;
    for (size_t i = 0; i < fixed; ++i) {
        if (IsSeparator(int(i)))
            continue;
        if (s.Vertex)
            offer(SNAP_VERTEX, m_V[i].X, m_V[i].Y, m_V[i].Z);
        // A midpoint needs both ends fixed and no separator at either. With four vertices, fixed
        // is 3: segments 0-1 and 1-2 have midpoints, 2-3 still moves with the cursor.
        if (s.Midpoint && i + 1 < fixed && !IsSeparator(int(i + 1)))
            offer(SNAP_MIDPOINT, (m_V[i].X + m_V[i + 1].X) / 2, (m_V[i].Y + m_V[i + 1].Y) / 2, -1e100);
    }
    if (!found)
        return false;
    bestDist = limit;
    p = at;
    kind = k;
    elevation = z;
    return true;
}

bool CGhostArc::Snap(const SSnapDataRecord& s, double& bestDist, T_POINT2D& p, int32_t& kind, double& elevation) const
{
    const double tol = s.ApertureReal;
    if (!s.SnapOn || !(tol > 0) || m_Count < 2)
        return false;
    double limit = std::min(bestDist, tol);
    bool found = false;
    // The fixed vertices (the last follows the cursor); the centre of a centred shape.
    for (int i = 0; i + 1 < m_Count; ++i) {
        // In the ByCenter mode the first point answers to the Center switch and the others to
        // Vertex; in other modes they all answer to Vertex.
        const bool centre = i == 0 && m_Mode == EArcMode::ByCenter;
        if (!(centre ? s.Center : s.Vertex))
            continue;
        const double d = std::hypot(m_X[i] - p.X, m_Y[i] - p.Y);
        if (std::isfinite(d) && d < limit) {
            limit = d;
            p = T_POINT2D{m_X[i], m_Y[i]};
            kind = centre ? SNAP_CENTER : SNAP_VERTEX;
            elevation = -1e100;
            found = true;
        }
    }
    if (found)
        bestDist = limit;
    return found;
}
