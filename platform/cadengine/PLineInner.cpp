/*
 * Tests whether a plan point lies inside a polyline and finds a point inside one. Both methods
 * work on a copy of the usable vertices, joined by straight edges and closed from last to first,
 * and both intersect those edges with a horizontal line.
 */
#include "platform/cadengine/EntityPLine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The ring's usable plan vertices (finite, defined).
std::vector<T_POINT2D> Ring(const CEntityPLine& p)
{
    std::vector<T_POINT2D> ring;
    ring.reserve(size_t(p.GetVertexCount()));
    for (const CCadVertex* v = p.VertexAt(0); v; v = v->Next) {
        const double x = v->GetX(), y = v->GetY();
        if (std::isfinite(x) && std::isfinite(y) && !IsUndefinedReal(x) && !IsUndefinedReal(y))
            ring.push_back({x, y});
    }
    return ring;
}

} // namespace

bool CEntityPLine::CheckPointInner(double x, double y) const
{
    const std::vector<T_POINT2D> ring = Ring(*this);
    if (ring.size() < 3 || !std::isfinite(x) || !std::isfinite(y))
        return false;
    bool inside = false;
    // j trails i and starts at the last vertex, so the closing edge is tested too.
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const T_POINT2D& a = ring[i];
        const T_POINT2D& b = ring[j];
        // One strict comparison for both ends gives a vertex lying on the line a definite side and
        // keeps horizontal edges out of the division. In the square (0,0) to (4,4), point (1,2)
        // has only the edge at x = 4 to its right: one toggle, inside.
        if ((a.Y > y) != (b.Y > y) && x < (b.X - a.X) * (y - a.Y) / (b.Y - a.Y) + a.X)
            inside = !inside;
    }
    return inside;
}

bool CEntityPLine::GetInnerPoint(double& x, double& y) const
{
    const std::vector<T_POINT2D> ring = Ring(*this);
    if (ring.size() < 3)
        return false;
    double minY = ring[0].Y, maxY = ring[0].Y;
    for (const T_POINT2D& p : ring) {
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    if (!(maxY > minY))
        return false;
    // A few lines across the ring, the middle one first; a line through a vertex is nudged off
    // so that no crossing is counted twice.
    double bestWidth = 0;
    for (double f : {0.5, 0.25, 0.75, 0.125, 0.375, 0.625, 0.875}) {
        double ly = minY + (maxY - minY) * f;
        for (int nudge = 0; nudge < 8; ++nudge) {
            bool onVertex = false;
            for (const T_POINT2D& p : ring)
                onVertex = onVertex || p.Y == ly;
            if (!onVertex)
                break;
            ly += (maxY - minY) * 1e-7 * (nudge + 1);
        }
        std::vector<double> xs;
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const T_POINT2D& a = ring[i];
            const T_POINT2D& b = ring[j];
            if ((a.Y > ly) != (b.Y > ly))
                xs.push_back(a.X + (b.X - a.X) * (ly - a.Y) / (b.Y - a.Y));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings pair up as entry and exit, so each pair spans the interior; the middle
        // of the widest span is taken.
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            if (xs[k + 1] - xs[k] > bestWidth) {
                bestWidth = xs[k + 1] - xs[k];
                x = (xs[k] + xs[k + 1]) / 2;
                y = ly;
            }
        // The middle line settles it if it has any span; otherwise all the other lines compete for
        // the widest.
        if (bestWidth > 0 && f == 0.5)
            break;
    }
    return bestWidth > 0;
}
