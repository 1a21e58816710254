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
        const double last = x + (r1 - 1 - r0) * slope;
        if (std::min(x, last) >= 0.5 && std::max(x, last) < w && std::fabs(slope) < w) {
            // Inside the clip all along: the crossing in fixed point, 32 bits of fraction, one
            // integer add a row (a general side would round and clamp each row).
            constexpr double kOne = 4294967296.0;
            int64_t fixed = int64_t(std::floor((x - 0.5) * kOne));
            const int64_t step = int64_t(std::floor(slope * kOne));
            for (int r = r0; r < r1; ++r, fixed += step)
                f(r, int(fixed >> 32) + 1);
            continue;
        }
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

namespace {
// One side of a ring that is not level, its lower end first.
struct SMeasureSide {
    double X0, Y0, X1, Y1, Slope;
    size_t Ring;
    double XAt(double y) const { return y == Y1 ? X1 : X0 + (y - Y0) * Slope; }
};

// Walks a row left to right over the sides that cross it, keeping which rings cover the stretch
// after each side, and says whether the fill mode covers it.
class CCoverageWalk
{
public:
    CCoverageWalk(size_t rings, int mode) : m_Inside(rings, 0), m_Rings(rings), m_Mode(mode) {}
    void Reset()
    {
        std::fill(m_Inside.begin(), m_Inside.end(), uint8_t(0));
        m_Covering = m_Parity = 0;
    }
    void Cross(size_t ring)
    {
        m_Inside[ring] ^= 1;
        m_Covering += m_Inside[ring] ? 1 : -1;
        m_Parity ^= 1;
    }
    bool Covered() const
    {
        switch (m_Mode) {
        case 1: return m_Covering == 1;
        case 2: return m_Covering == long(m_Rings);
        case 3: return m_Covering >= 2;
        case 4: return m_Covering >= 1;
        case 5: return m_Inside[0] && m_Covering == 1;
        default: return m_Parity != 0;
        }
    }

private:
    std::vector<uint8_t> m_Inside;
    size_t m_Rings;
    int m_Mode;
    long m_Covering = 0;
    int m_Parity = 0;
};
} // namespace

namespace {
bool MeasureCover(const std::vector<QPolygonF>& rings, int mode, double& area, double& perimeter, size_t budget)
{
    if (rings.size() < 2 || mode < 1 || mode > 5)
        mode = 0;
    // Around the middle of the rings, so that map coordinates keep their digits.
    QRectF bounds;
    for (const QPolygonF& ring : rings)
        bounds |= ring.boundingRect();
    const QPointF centre = bounds.center();
    std::vector<SMeasureSide> sides;
    std::vector<double> levels;
    for (size_t r = 0; r < rings.size(); ++r) {
        const QPolygonF& ring = rings[r];
        const qsizetype n = ring.size();
        if (n < 3)
            continue;
        for (qsizetype k = 0; k < n; ++k) {
            QPointF a = ring[k] - centre, b = ring[(k + 1) % n] - centre;
            if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
                return false;
            levels.push_back(a.y());
            if (a.y() == b.y())
                continue; // a level side shows as the change of cover across its level
            if (a.y() > b.y())
                std::swap(a, b);
            sides.push_back({a.x(), a.y(), b.x(), b.y(), (b.x() - a.x()) / (b.y() - a.y()), r});
        }
    }
    // Sides this close along a row lie on one another: far below any digit shown.
    const double same = std::max(bounds.width(), bounds.height()) * 1e-12;
    // Work in step with the outline's size is always taken.
    budget += 64 * sides.size();
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    std::sort(sides.begin(), sides.end(), [](const SMeasureSide& a, const SMeasureSide& b) { return a.Y0 < b.Y0; });
    auto spend = [&](size_t steps) {
        if (steps > budget)
            return false;
        budget -= steps;
        return true;
    };
    if (!spend(sides.size() + levels.size()))
        return false;

    CCoverageWalk walk(rings.size(), mode);
    std::vector<const SMeasureSide*> active, order;
    std::vector<double> cuts;
    std::vector<std::pair<double, double>> ends;
    std::vector<std::pair<double, double>> below, above; // covered stretches just under / over a level
    // The covered stretches at level y, the sides in the order `order` holds them for the band
    // beside it.
    auto stretchesAt = [&](double y, std::vector<std::pair<double, double>>& out) {
        out.clear();
        walk.Reset();
        for (size_t i = 0; i < order.size(); ++i) {
            const bool was = walk.Covered();
            walk.Cross(order[i]->Ring);
            const double x = order[i]->XAt(y);
            if (!was && walk.Covered())
                out.push_back({x, x});
            else if (was && !walk.Covered() && !out.empty())
                out.back().second = std::max(out.back().first, x);
        }
    };
    // The length where exactly one of two sets of sorted stretches covers.
    auto differing = [](const std::vector<std::pair<double, double>>& a, const std::vector<std::pair<double, double>>& b) {
        std::vector<std::pair<double, int>> ends;
        for (const auto& s : a)
            ends.push_back({s.first, 1}), ends.push_back({s.second, -1});
        for (const auto& s : b)
            ends.push_back({s.first, 1}), ends.push_back({s.second, -1});
        std::sort(ends.begin(), ends.end());
        double length = 0;
        int depth = 0;
        for (size_t i = 0; i < ends.size(); ++i) {
            if (depth == 1 && i > 0)
                length += ends[i].first - ends[i - 1].first;
            depth += ends[i].second;
        }
        return length;
    };

    size_t next = 0;
    below.clear();
    for (size_t l = 0; l < levels.size(); ++l) {
        const double ya = levels[l];
        // The sides that span the band from this level to the next.
        active.erase(std::remove_if(active.begin(), active.end(), [&](const SMeasureSide* s) { return s->Y1 <= ya; }),
                     active.end());
        while (next < sides.size() && sides[next].Y0 <= ya)
            active.push_back(&sides[next++]);
        if (l + 1 == levels.size() || active.empty()) {
            perimeter += differing(below, {});
            below.clear();
            continue;
        }
        const double yb = levels[l + 1];
        // Ordered along the band's lower edge; each swap that brings them to the order of its upper
        // edge is two sides crossing inside the band.
        order = active;
        std::sort(order.begin(), order.end(), [&](const SMeasureSide* a, const SMeasureSide* b) {
            const double xa = a->XAt(ya), xb = b->XAt(ya);
            return xa != xb ? xa < xb : a->XAt(yb) < b->XAt(yb);
        });
        // A sort costs about n log n steps.
        const size_t sortSteps = order.size() * size_t(std::bit_width(order.size()));
        if (!spend(order.size() + sortSteps))
            return false;
        cuts.assign(1, ya);
        {
            // Both ends of each side, in the lower edge's order.
            ends.clear();
            for (const SMeasureSide* s : order)
                ends.push_back({s->XAt(ya), s->XAt(yb)});
            for (size_t i = 1; i < ends.size(); ++i)
                for (size_t j = i; j > 0 && ends[j - 1].second > ends[j].second; --j) {
                    if (!spend(1))
                        return false;
                    const auto [pa, pb] = ends[j - 1];
                    const auto [qa, qb] = ends[j];
                    const double t = (qa - pa) / ((pb - pa) - (qb - qa));
                    if (t > 0 && t < 1)
                        cuts.push_back(ya + t * (yb - ya));
                    std::swap(ends[j - 1], ends[j]);
                }
        }
        cuts.push_back(yb);
        std::sort(cuts.begin() + 1, cuts.end() - 1);
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (size_t c = 0; c + 1 < cuts.size(); ++c) {
            const double s0 = cuts[c], s1 = cuts[c + 1], mid = (s0 + s1) / 2;
            std::sort(order.begin(), order.end(),
                      [&](const SMeasureSide* a, const SMeasureSide* b) { return a->XAt(mid) < b->XAt(mid); });
            if (!spend(sortSteps))
                return false;
            if (c == 0) {
                // The level between the last band and this one: where the cover changes across
                // it, a level side bounds the area.
                stretchesAt(s0, above);
                perimeter += differing(below, above);
            }
            // Within a band without crossings each stretch widens linearly, so its width at the
            // middle times the band's height is its area; a side bounds the area where the cover
            // differs on its two sides.
            walk.Reset();
            double start = 0;
            for (size_t i = 0; i < order.size();) {
                // Sides that lie on one another (neighbours' shared sides) change the cover
                // together: a shared side between two covered paths bounds nothing.
                const double x = order[i]->XAt(mid);
                const bool was = walk.Covered();
                size_t j = i;
                while (j < order.size() && std::fabs(order[j]->XAt(mid) - x) <= same)
                    walk.Cross(order[j++]->Ring);
                if (!was && walk.Covered())
                    start = x;
                else if (was && !walk.Covered())
                    area += (x - start) * (s1 - s0);
                if (was != walk.Covered()) {
                    const SMeasureSide* s = order[i];
                    perimeter += std::hypot(s->X1 - s->X0, s->Y1 - s->Y0) * ((s1 - s0) / (s->Y1 - s->Y0));
                }
                i = j;
            }
        }
        stretchesAt(yb, below);
    }
    return std::isfinite(area) && std::isfinite(perimeter);
}
} // namespace

bool HatchCoveredMeasures(const std::vector<QPolygonF>& rings, int mode, double& area, double& perimeter,
                          size_t budget)
{
    area = perimeter = 0;
    if (MeasureCover(rings, mode, area, perimeter, budget))
        return true;
    area = perimeter = 0;
    return false;
}
