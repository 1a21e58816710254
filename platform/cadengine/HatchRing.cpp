#include "platform/cadengine/HatchRing.h"

#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/SVertex.h"
#include "platform/cadengine/SpatialIndex.h"

#include <QPainterPath>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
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

namespace {
// Calls f(row, column) for each row of [0, h) whose centre one side crosses, with the first
// column (of [0, w]) whose centre lies right of the crossing. Rows are taken half open, so a
// vertex on a row's centre is crossed once.
template <class F>
void ForEachRowCrossing(const QPolygonF& ring, const QPointF& offset, int w, int h, F&& f)
{
    const qsizetype n = ring.size();
    for (qsizetype k = 0; k < n; ++k) {
        QPointF a = ring[k] - offset, b = ring[(k + 1) % n] - offset;
        if (a.y() == b.y())
            continue;
        if (a.y() > b.y())
            std::swap(a, b);
        const int r0 = std::max(0, int(std::ceil(std::clamp(a.y() - 0.5, -1.0, double(h))))),
                  r1 = std::min(h, int(std::ceil(std::clamp(b.y() - 0.5, -1.0, double(h)))));
        if (r0 >= r1)
            continue;
        const double slope = (b.x() - a.x()) / (b.y() - a.y());
        double x = a.x() + (r0 + 0.5 - a.y()) * slope;
        for (int r = r0; r < r1; ++r, x += slope)
            f(r, int(std::clamp(std::floor(x - 0.5) + 1, 0.0, double(w))));
    }
}

// One pass over up to sizeof(Word) * 8 rings: each ring flips its bit at each crossing, and a
// running exclusive or along the row gives, at each pixel, the rings that cover its centre.
// `take` gets the row, the column and that word.
template <class Word, class Take>
void CoveragePass(const std::vector<QPolygonF>& rings, size_t first, size_t count, bool oneBit, const QRect& clip,
                  std::vector<Word>& flips, Take&& take)
{
    const int w = clip.width(), h = clip.height();
    const QPointF offset = clip.topLeft();
    const size_t stride = size_t(w) + 1;
    for (size_t i = 0; i < count; ++i) {
        const Word bit = oneBit ? Word(1) : Word(Word(1) << i);
        ForEachRowCrossing(rings[first + i], offset, w, h,
                           [&](int r, int c) { flips[size_t(r) * stride + size_t(c)] ^= bit; });
    }
    for (int r = 0; r < h; ++r) {
        Word* row = flips.data() + size_t(r) * stride;
        Word inside = 0;
        for (int c = 0; c < w; ++c) {
            inside ^= row[c];
            row[c] = 0; // ready for the next pass
            take(r, c, inside);
        }
        row[w] = 0;
    }
}
} // namespace

double HatchRowCrossings(const std::vector<QPolygonF>& rings, const QRect& clip)
{
    double rows = 0;
    const double top = clip.top(), bottom = clip.top() + clip.height();
    for (const QPolygonF& ring : rings) {
        const qsizetype n = ring.size();
        for (qsizetype k = 0; k < n; ++k) {
            const double a = ring[k].y(), b = ring[(k + 1) % n].y();
            rows += std::max(0.0, std::min(std::max(a, b), bottom) - std::max(std::min(a, b), top));
        }
    }
    return rows;
}

QImage HatchCoverageMask(const std::vector<QPolygonF>& rings, int mode, const QRect& clip)
{
    if (clip.isEmpty())
        return {};
    QImage mask(clip.size(), QImage::Format_Alpha8);
    if (mask.isNull())
        return mask;
    mask.fill(0);
    const int w = clip.width(), h = clip.height();
    const size_t pixels = size_t(w) * size_t(h), stride = size_t(w) + 1;
    uchar* const bits = mask.bits();
    const qsizetype line = mask.bytesPerLine();
    auto set = [&](int r, int c) { bits[r * line + c] = 0xFF; };
    if (!(mode >= 1 && mode <= 5 && rings.size() > 1)) {
        // Mode 0 (and a single path): the parity of every crossing, all rings alike, a bit a
        // pixel so that a row's flips stay in the processor's cache while the sides walk down.
        const size_t words = (size_t(w) + 64) / 64;
        std::vector<uint64_t> flips(words * size_t(h), 0);
        const QPointF offset = clip.topLeft();
        for (const QPolygonF& ring : rings)
            ForEachRowCrossing(ring, offset, w, h, [&](int r, int c) {
                flips[size_t(r) * words + size_t(c >> 6)] ^= uint64_t(1) << (c & 63);
            });
        for (int r = 0; r < h; ++r) {
            const uint64_t* row = flips.data() + size_t(r) * words;
            uchar* out = bits + r * line;
            uint64_t carry = 0; // all ones when the row is inside at the word's start
            for (size_t k = 0; k * 64 < size_t(w); ++k) {
                // Each bit becomes the exclusive or of itself and the bits before it.
                uint64_t x = row[k];
                x ^= x << 1;
                x ^= x << 2;
                x ^= x << 4;
                x ^= x << 8;
                x ^= x << 16;
                x ^= x << 32;
                x ^= carry;
                carry = (x >> 63) ? ~uint64_t(0) : 0;
                const int n = std::min(64, w - int(k * 64));
                for (int b = 0; b < n; ++b)
                    out[k * 64 + size_t(b)] = (x >> b) & 1 ? 0xFF : 0;
            }
        }
        return mask;
    }
    // How many rings cover each pixel, and whether the first does.
    std::vector<uint32_t> count(pixels, 0);
    std::vector<uint8_t> inFirst(mode == 5 ? pixels : 0, 0);
    std::vector<uint64_t> flips(stride * size_t(h), 0);
    for (size_t first = 0; first < rings.size(); first += 64) {
        const size_t n = std::min<size_t>(64, rings.size() - first);
        CoveragePass(rings, first, n, false, clip, flips, [&](int r, int c, uint64_t in) {
            const size_t at = size_t(r) * size_t(w) + size_t(c);
            count[at] += uint32_t(std::popcount(in));
            if (first == 0 && mode == 5 && (in & 1))
                inFirst[at] = 1;
        });
    }
    const uint32_t all = uint32_t(rings.size());
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const size_t at = size_t(r) * size_t(w) + size_t(c);
            const uint32_t k = count[at];
            const bool in = mode == 1 ? k == 1 : mode == 2 ? k == all : mode == 3 ? k >= 2 : mode == 4 ? k >= 1
                                                                                                : inFirst[at] && k == 1;
            if (in)
                set(r, c);
        }
    return mask;
}
