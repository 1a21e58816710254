/*
 * Turns a polyline into nodes with running chainages and answers projection, elevation and
 * position queries from them. The constructor does the walking and marks the first and last
 * segments of positive length; the queries search only between those two and fail when there are
 * none. The entity methods build a projector from the entity's own start chainage on each call.
 */
#include "platform/cadengine/PLineProjection.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/numbers/RealValue.h"

#include <algorithm>
#include <cmath>
#include <numeric>

CPLineProjector::CPLineProjector(const CEntityPLine& pline, double startChainage)
{
    m_Closed = pline.IsClosed();
    m_N.reserve(size_t(pline.GetVertexCount()) + 1);
    SVertex v;
    for (bool ok = pline.FirstVertex(v); ok; ok = pline.NextVertex(v))
        if (IsUsableReal(v.X) && IsUsableReal(v.Y))
            m_N.push_back({v.X, v.Y, v.Z, 0.0});
    // Repeating the first node makes the closing edge an ordinary segment. With only two nodes it
    // would just run back over the same line, so it is not added.
    if (m_Closed && m_N.size() > 2)
        m_N.push_back(m_N.front());
    if (!IsUsableReal(startChainage))
        startChainage = 0;
    double prog = startChainage;
    // Chainage adds up plan distance only. Nodes (0,0), (3,4), (3,10) with start 100 get 100, 105
    // and 111.
    for (size_t i = 0; i < m_N.size(); ++i) {
        if (i > 0)
            prog += std::hypot(m_N[i].X - m_N[i - 1].X, m_N[i].Y - m_N[i - 1].Y);
        m_N[i].Prog = prog;
    }
    // Segments without length may remain between the first and last found here, so the queries
    // still have to step over them. Both indices stay -1 when no segment has length.
    for (int i = 0; i + 1 < int(m_N.size()); ++i)
        if (m_N[size_t(i) + 1].Prog > m_N[size_t(i)].Prog) {
            if (m_FirstSeg < 0)
                m_FirstSeg = i;
            m_LastSeg = i;
        }
}

double CPLineProjector::GetLength() const
{
    return m_N.empty() ? 0.0 : m_N.back().Prog - m_N.front().Prog;
}

bool CPLineProjector::Project(double x, double y, SPLineProjection& out) const
{
    if (!IsValid() || !IsUsableReal(x) || !IsUsableReal(y))
        return false;
    int best = -1;
    double bestD2 = 0, bestT = 0;
    for (int i = m_FirstSeg; i <= m_LastSeg; ++i) {
        const SNode& a = m_N[size_t(i)];
        const SNode& b = m_N[size_t(i) + 1];
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        const double l2 = dx * dx + dy * dy;
        if (!(l2 > 0))
            continue;
        double t = ((x - a.X) * dx + (y - a.Y) * dy) / l2;
        // Clamping keeps the foot on the segment itself, so distances to different segments
        // compare fairly.
        t = std::clamp(t, 0.0, 1.0);
        const double fx = a.X + t * dx - x, fy = a.Y + t * dy - y;
        const double d2 = fx * fx + fy * fy;
        // strictly nearer only: on a tie the segment met first (lower chainage) stays
        if (best < 0 || d2 < bestD2) {
            best = i;
            bestD2 = d2;
            bestT = t;
        }
    }
    const SNode& a = m_N[size_t(best)];
    const SNode& b = m_N[size_t(best) + 1];
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double len = b.Prog - a.Prog;
    double t = bestT;
    // The clamped parameter hides how far past the end the point lies, so it is computed again
    // without the clamp. On a single segment (0,0) to (10,0) starting at 0, point (12,1) has t = 1
    // clamped and 1.2 raw: foot (12,0), chainage 12, offset -1.
    if (!m_Closed && ((best == m_FirstSeg && t <= 0) || (best == m_LastSeg && t >= 1))) {
        // past an end: on the end segment extended
        const double raw = ((x - a.X) * dx + (y - a.Y) * dy) / (dx * dx + dy * dy);
        if ((best == m_FirstSeg && raw < 0) || (best == m_LastSeg && raw > 1))
            t = raw;
    }
    out.FootX = a.X + t * dx;
    out.FootY = a.Y + t * dy;
    out.Chainage = a.Prog + t * len;
    const double dist = std::hypot(x - out.FootX, y - out.FootY);
    // The cross product is positive when the point lies left of the segment's direction, which
    // makes the offset negative.
    const double cross = dx * (y - a.Y) - dy * (x - a.X);
    out.Offset = cross > 0 ? -dist : dist;
    return true;
}

// Linear in chainage and not clamped, so a chainage outside the segment extrapolates. The segment
// must have positive length because its length is the divisor. With Z 10 at 100 and 20 at 105,
// chainage 102 gives 14 and 110 gives 30.
double CPLineProjector::SegQuota(int seg, double chainage) const
{
    const SNode& a = m_N[size_t(seg)];
    const SNode& b = m_N[size_t(seg) + 1];
    if (!IsUsableReal(a.Z) || !IsUsableReal(b.Z))
        return UNDEFINED_REAL;
    const double z = a.Z + (b.Z - a.Z) * (chainage - a.Prog) / (b.Prog - a.Prog);
    return IsUsableReal(z) ? z : UNDEFINED_REAL;
}

double CPLineProjector::QuotaByProg(double chainage) const
{
    if (!IsValid() || !IsUsableReal(chainage))
        return UNDEFINED_REAL;
    const double first = m_N[size_t(m_FirstSeg)].Prog;
    const double last = m_N[size_t(m_LastSeg) + 1].Prog;
    // A closed polyline has no end segment to extend, so a chainage outside its range has no
    // elevation.
    if (chainage < first)
        return m_Closed ? UNDEFINED_REAL : SegQuota(m_FirstSeg, chainage);
    if (chainage > last)
        return m_Closed ? UNDEFINED_REAL : SegQuota(m_LastSeg, chainage);
    // the last vertex at or before the chainage, then forward to a segment of positive length
    auto it = std::upper_bound(m_N.begin() + m_FirstSeg, m_N.begin() + m_LastSeg + 2, chainage,
                               [](double c, const SNode& n) { return c < n.Prog; });
    // The search finds the first node beyond the chainage, and the node before it starts the
    // segment. At the very last chainage no node lies beyond, and the clamp brings the index back
    // to m_LastSeg.
    int seg = int(it - m_N.begin()) - 1;
    seg = std::clamp(seg, m_FirstSeg, m_LastSeg);
    while (seg < m_LastSeg && !(m_N[size_t(seg) + 1].Prog > m_N[size_t(seg)].Prog))
        ++seg;
    return SegQuota(seg, chainage);
}

bool CPLineProjector::PointAt(double chainage, double offset, double& x, double& y) const
{
    if (!IsValid() || !IsUsableReal(chainage) || !IsUsableReal(offset))
        return false;
    const double first = m_N[size_t(m_FirstSeg)].Prog;
    const double last = m_N[size_t(m_LastSeg) + 1].Prog;
    // Unlike QuotaByProg, a chainage outside the range is moved to the nearer end, for closed
    // polylines as well.
    chainage = std::clamp(chainage, first, last);
    auto it = std::upper_bound(m_N.begin() + m_FirstSeg, m_N.begin() + m_LastSeg + 2, chainage,
                               [](double c, const SNode& n) { return c < n.Prog; });
    int seg = std::clamp(int(it - m_N.begin()) - 1, m_FirstSeg, m_LastSeg);
    while (seg < m_LastSeg && !(m_N[size_t(seg) + 1].Prog > m_N[size_t(seg)].Prog))
        ++seg;
    const SNode& a = m_N[size_t(seg)];
    const SNode& b = m_N[size_t(seg) + 1];
    const double len = b.Prog - a.Prog;
    const double t = (chainage - a.Prog) / len;
    // Unit direction of the segment. On (0,0) to (10,0) starting at 0, chainage 4 with offset 2
    // gives (4,-2), which is to the right.
    const double ux = (b.X - a.X) / len, uy = (b.Y - a.Y) / len;
    // right of the direction (ux, uy) is (uy, -ux)
    x = a.X + t * (b.X - a.X) + offset * uy;
    y = a.Y + t * (b.Y - a.Y) - offset * ux;
    return IsUsableReal(x) && IsUsableReal(y);
}

// ---- the engine's chainage operations ----

double CCadEntity::GetProgStart() const
{
    // An entity without extra data starts at chainage 0.
    const SEntityExtra* extra = ExtraOrNull();
    return extra ? extra->ProgStart : 0.0;
}

void CCadEntity::SetProgStart(double prog)
{
    // An unusable value is ignored and the earlier start stays.
    if (IsUsableReal(prog))
        Extra().ProgStart = prog;
}

// Walks the whole vertex chain on each call; to project many points, build one CPLineProjector and
// keep it. The outputs are written only on success.
bool CEntityPLine::AbsToStrEx(double x, double y, double& prog, double& offset, double& footX, double& footY) const
{
    SPLineProjection p;
    if (!CPLineProjector(*this, GetProgStart()).Project(x, y, p))
        return false;
    prog = p.Chainage;
    offset = p.Offset;
    footX = p.FootX;
    footY = p.FootY;
    return true;
}

double CEntityPLine::GetQuotaByProg(double prog) const
{
    return CPLineProjector(*this, GetProgStart()).QuotaByProg(prog);
}

bool CCadManager::UnlinkThenRelinkEntitiesInOrder(int32_t count, CCadEntity* const* entities)
{
    if (count < 0)
        return false;
    // Numbers the entities 0 to count - 1 in the order given, so that the array's own order
    // becomes the requested one. The display list is rebuilt only once that order has been
    // accepted.
    std::vector<int32_t> numbers(static_cast<size_t>(count));
    std::iota(numbers.begin(), numbers.end(), 0);
    if (!AdjustEntitiesRelOrder(count, entities, numbers.data()))
        return false;
    DoRemakeDispList();
    return true;
}
