#include "platform/cadengine/HatchRing.h"

#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/SVertex.h"
#include "platform/cadengine/SpatialIndex.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
bool Usable(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < kCadCoordLimit && std::fabs(y) < kCadCoordLimit;
}

// The arc of a bulged side from a to b: centre, radius, start angle and signed sweep; false for
// a straight side (no bulge, or a and b at one place).
bool SideArc(const gcHATCHPATHVERTEX& a, const gcHATCHPATHVERTEX& b, double& cx, double& cy, double& r, double& start,
             double& sweep)
{
    const double bulge = a.Bulge;
    if (!std::isfinite(bulge) || std::fabs(bulge) < 1e-12 || std::fabs(bulge) > 1e6)
        return false;
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double chord = std::hypot(dx, dy);
    if (!(chord > 0))
        return false;
    // The centre lies off the chord's middle, to the left for a counterclockwise arc.
    const double off = chord * (1 - bulge * bulge) / (4 * bulge);
    cx = (a.X + b.X) / 2 - dy / chord * off;
    cy = (a.Y + b.Y) / 2 + dx / chord * off;
    r = chord * (1 + bulge * bulge) / (4 * std::fabs(bulge));
    start = std::atan2(a.Y - cy, a.X - cx);
    sweep = 4 * std::atan(bulge);
    return std::isfinite(cx) && std::isfinite(cy) && std::isfinite(r) && r > 0;
}
} // namespace

void HatchRingPoints(const gcHATCHPATHVERTEX* v, int count, double tolerance, std::vector<T_POINT2D>& out)
{
    out.clear();
    if (!v || count <= 0)
        return;
    for (int k = 0; k < count; ++k) {
        const gcHATCHPATHVERTEX& a = v[k];
        if (!Usable(a.X, a.Y))
            continue;
        out.push_back({a.X, a.Y});
        const gcHATCHPATHVERTEX& b = v[(k + 1) % count];
        double cx, cy, r, start, sweep;
        if (count < 2 || !Usable(b.X, b.Y) || !SideArc(a, b, cx, cy, r, start, sweep))
            continue;
        const double tol = tolerance > 0 ? std::min(tolerance, r) : r * 1e-4;
        const double step = 2 * std::acos(std::clamp(1 - tol / r, -1.0, 1.0));
        const int n = std::clamp(int(std::ceil(std::fabs(sweep) / std::max(step, 1e-6))), 1, 4096);
        for (int i = 1; i < n; ++i) {
            const double t = start + sweep * i / n;
            out.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
        }
    }
}

bool HatchRingBounds(const gcHATCHPATHVERTEX* v, int count, SCadBox& box, bool& any)
{
    bool mine = false;
    auto add = [&](double x, double y) {
        if (!any) {
            box = {x, y, x, y};
            any = true;
        } else {
            box.MinX = std::min(box.MinX, x);
            box.MinY = std::min(box.MinY, y);
            box.MaxX = std::max(box.MaxX, x);
            box.MaxY = std::max(box.MaxY, y);
        }
        mine = true;
    };
    for (int k = 0; v && k < count; ++k) {
        const gcHATCHPATHVERTEX& a = v[k];
        if (!Usable(a.X, a.Y))
            continue;
        add(a.X, a.Y);
        const gcHATCHPATHVERTEX& b = v[(k + 1) % count];
        double cx, cy, r, start, sweep;
        if (count < 2 || !Usable(b.X, b.Y) || !SideArc(a, b, cx, cy, r, start, sweep))
            continue;
        // The quadrant points the arc passes (east, north, west, south).
        const double lo = std::min(start, start + sweep), hi = std::max(start, start + sweep);
        const double quarter = std::numbers::pi / 2;
        for (double q = std::ceil(lo / quarter) * quarter; q <= hi; q += quarter)
            add(cx + r * std::cos(q), cy + r * std::sin(q));
    }
    return mine;
}

bool HatchPathFromEntity(const CCadEntity* e, std::vector<gcHATCHPATHVERTEX>& out)
{
    out.clear();
    if (!e)
        return false;
    if (e->GetObjectID() == ECadObjType::PLine) {
        const auto* pl = static_cast<const CEntityPLine*>(e);
        SVertex v;
        for (bool ok = pl->FirstVertex(v); ok; ok = pl->NextVertex(v))
            out.push_back({v.X, v.Y, 0.0, 0});
        if (out.size() < 3)
            out.clear();
    } else if (e->GetObjectID() == ECadObjType::Arc) {
        const auto* arc = static_cast<const CEntityArc*>(e);
        double cx = 0, cy = 0;
        arc->GetCenter(cx, cy);
        const double r = std::fabs(arc->GetRay());
        if (arc->IsCircle() && r > 0 && Usable(cx, cy))
            out = {{cx + r, cy, 1.0, 0}, {cx - r, cy, 1.0, 0}};
    }
    return !out.empty();
}

std::vector<QPolygonF> HatchFillModeRings(const std::vector<QPolygonF>& rings, int mode)
{
    if (mode < 1 || mode > 5 || rings.empty())
        return rings;
    // Each path on its own, its crossings filled as the path draws alone.
    auto area = [](const QPolygonF& ring) {
        QPainterPath p;
        p.setFillRule(Qt::OddEvenFill);
        p.addPolygon(ring);
        p.closeSubpath();
        return p.simplified();
    };
    QPainterPath result;
    if (mode == 2) {
        result = area(rings[0]);
        for (size_t i = 1; i < rings.size() && !result.isEmpty(); ++i)
            result = result.intersected(area(rings[i]));
    } else if (mode == 5) {
        QPainterPath others;
        for (size_t i = 1; i < rings.size(); ++i)
            others = others.united(area(rings[i]));
        result = area(rings[0]).subtracted(others);
    } else {
        // One pass: the union so far, and what two or more paths cover so far.
        QPainterPath all, twice;
        for (const QPolygonF& ring : rings) {
            const QPainterPath a = area(ring);
            twice = twice.united(a.intersected(all));
            all = all.united(a);
        }
        result = mode == 4 ? all : mode == 3 ? twice : all.subtracted(twice);
    }
    std::vector<QPolygonF> out;
    for (const QPolygonF& ring : result.toSubpathPolygons())
        if (ring.size() > 2)
            out.push_back(ring);
    return out;
}
