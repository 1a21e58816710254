/*
 * Walks along the first edge line in plan and, at regular stations, sends the sink a stroke
 * between that line and the nearest point of the second. Both arrays are first copied into SPt
 * lists, and everything after that works on the copies. Chainage only grows, so one segment cursor
 * moving forward finds each station. Heights choose the stroke's direction and kind, and Lerp
 * serves both to place stations and to trim strokes.
 */
#include "platform/geometry/SlopeBarbs.h"

#include "platform/numbers/RealValue.h"

#include <cmath>
#include <vector>

namespace {
struct SPt {
    double x, y, z;
    bool hasZ;
};

// The usable points of the array, in order (a point without plan coordinates is skipped).
std::vector<SPt> ReadPoints(I3dPointArrayGet* a)
{
    std::vector<SPt> pts;
    const int32_t n = a->GetCount();
    for (int32_t i = 0; i < n; ++i) {
        I3dPointGet* p = nullptr;
        if (!a->GetPoint(i, &p) || !p)
            continue;
        if (p->HasX() && p->HasY()) {
            const double x = p->X(), y = p->Y();
            if (IsUsableReal(x) && IsUsableReal(y)) {
                // A missing height is stored as 0 and can reach the sink as such; hasZ keeps it
                // out of the cut or fill test.
                const bool hasZ = p->HasZ() && IsUsableReal(p->Z());
                pts.push_back({x, y, hasZ ? p->Z() : 0.0, hasZ});
            }
        }
        p->Release();
    }
    return pts;
}

double PlanLength(const std::vector<SPt>& pts)
{
    double l = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        l += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    return l;
}

SPt Lerp(const SPt& a, const SPt& b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.hasZ && b.hasZ};
}

// The nearest point of the line to p, in plan.
SPt Nearest(const std::vector<SPt>& line, const SPt& p)
{
    SPt best = line.front();
    double bestD = HUGE_VAL;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const SPt& a = line[i];
        const SPt& b = line[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        // The projection of p as a fraction of the segment. A zero-length segment takes 0 instead
        // of dividing by zero.
        double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const SPt q = Lerp(a, b, t);
        const double d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
        if (d < bestD)
            bestD = d, best = q;
    }
    return best;
}

bool IsLong(int32_t type, int64_t station, int32_t shortPerLong)
{
    switch (type) {
    case 0:
        return true;
    case 1:
        return station % 2 == 0;
    case 2:
        // With ShortPerLong 2 the divisor is 3, so stations 0, 3 and 6 are long. A negative value
        // counts as 0, which makes every station long.
        return station % (int64_t(shortPerLong < 0 ? 0 : shortPerLong) + 1) == 0;
    default:
        return false;
    }
}
} // namespace

int32_t lcBuildBarbs(I3dPointArrayGet* first, I3dPointArrayGet* second, const SLcBarbsParams* params, I3dLineDraw* sink,
                     IWorkInProgress* progress)
{
    if (!first || !second || !params || !sink || params->Size != sizeof(SLcBarbsParams) || params->Type < 0 ||
        params->Type > 3)
        return LC_BARBS_BAD_INPUT;
    const double step = params->Step;
    if (!std::isfinite(step) || !(step > 0))
        return LC_BARBS_BAD_STEP;
    const std::vector<SPt> a = ReadPoints(first);
    const std::vector<SPt> b = ReadPoints(second);
    if (a.size() < 2 || b.size() < 2)
        return 0;
    const double length = PlanLength(a);
    // Length 12 and step 5 give floor(9.5 / 5) + 1 = 2 stations, at 2.5 and 7.5. The count stays a
    // double so that the limit below refuses a huge or infinite one before the cast.
    const double count = length > step / 2 ? std::floor((length - step / 2) / step) + 1 : 0.0;
    if (!(count <= double(LC_BARBS_MAX_STROKES)))
        return LC_BARBS_TOO_MANY;
    const int64_t stations = int64_t(count);

    int32_t drawn = 0;
    size_t seg = 0;
    double segStart = 0; // chainage of a[seg]
    for (int64_t k = 0; k < stations; ++k) {
        if (progress && k % 4096 == 0) {
            progress->SetPercent(int32_t(k * 100 / stations));
            bool cancelled = false;
            if (progress->IsCancelled(&cancelled) && cancelled)
                return LC_BARBS_CANCELLED;
        }
        const double s = step / 2 + double(k) * step;
        double segLen = std::hypot(a[seg + 1].x - a[seg].x, a[seg + 1].y - a[seg].y);
        // Stops at the last segment, so rounding in the summed lengths cannot push seg + 1 past
        // the array.
        while (s > segStart + segLen && seg + 2 < a.size()) {
            segStart += segLen;
            ++seg;
            segLen = std::hypot(a[seg + 1].x - a[seg].x, a[seg + 1].y - a[seg].y);
        }
        const SPt p = Lerp(a[seg], a[seg + 1], segLen > 0 ? std::min(1.0, (s - segStart) / segLen) : 0.0);
        const SPt q = Nearest(b, p);
        // Equal heights, or a height missing on either side, count as fill.
        const bool firstHigher = p.hasZ && q.hasZ && p.z > q.z;
        const uint32_t kind = firstHigher ? LC_BARB_KIND_CUT : LC_BARB_KIND_FILL;
        if ((kind == LC_BARB_KIND_CUT && (params->Flags & LC_BARBS_NO_CUT)) ||
            (kind == LC_BARB_KIND_FILL && (params->Flags & LC_BARBS_NO_FILL)))
            continue;
        // From the higher edge toward the lower one.
        const SPt& from = firstHigher ? p : q;
        const SPt& to = firstHigher ? q : p;
        if (from.x == to.x && from.y == to.y)
            continue;
        const double ratio = IsLong(params->Type, k, params->ShortPerLong) ? params->LongRatio : params->ShortRatio;
        const SPt s0 = Lerp(from, to, params->NearTrim);
        // With the default parameters and a gap of 10, a long stroke runs from 0.25 to 9.75 and a
        // short one from 0.25 to 3.25.
        const SPt s1 = Lerp(from, to, ratio + params->FarTrim);
        sink->DrawLine(s0.x, s0.y, s0.z, s1.x, s1.y, s1.z, kind);
        ++drawn;
    }
    if (progress)
        progress->SetPercent(100);
    return drawn;
}
