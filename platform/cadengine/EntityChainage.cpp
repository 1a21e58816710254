// Chainage queries of polylines and arcs: a plan point to chainage and offset and back, the
// elevation under a point, vertex chainages and the centroid. The polyline's walk is
// CPLineProjector's; an arc is measured along its sweep from its start point.

#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/PLineProjection.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/RealValue.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Sweep direction: +1 counter-clockwise, -1 clockwise.
double ArcSense(const CEntityArc& a)
{
    return a.GetInvert() ? -1.0 : 1.0;
}

// Both arc conversions pass this gate first: a usable centre, a finite radius above zero and a
// mode other than None. ArcStrToAbs later divides by the radius, so a zero must be stopped here.
bool ArcUsable(const CEntityArc& a)
{
    double cx, cy;
    a.GetCenter(cx, cy);
    const double r = std::abs(a.GetRay());
    return IsUsableReal(cx) && IsUsableReal(cy) && std::isfinite(r) && r > 0 && a.GetArcMode() != EArcMode::None;
}

bool ArcAbsToStr(const CEntityArc& a, double x, double y, double& prog, double& offset)
{
    if (!ArcUsable(a) || !IsUsableReal(x) || !IsUsableReal(y))
        return false;
    double cx, cy;
    a.GetCenter(cx, cy);
    const double r = std::abs(a.GetRay());
    const double d = std::hypot(x - cx, y - cy);
    if (!(d > 0))
        return false; // the centre has no direction
    const double sweep = a.GetSweep();
    // angle travelled from the start, in the arc's own sense, within [0, 2pi)
    double t = std::remainder(ArcSense(a) * (std::atan2(y - cy, x - cx) - a.GetAlfa()), PIGRE2);
    // The remainder lies within half a turn either side of zero, so a negative angle is moved on
    // by one full turn.
    if (t < 0)
        t += PIGRE2;
    // On an open arc, a point off the sweep is measured from whichever end is nearer in angle.
    // With a sweep of 1 rad, t = 6 lies 0.28 before the start and 5 past the end, so it becomes
    // -0.28 and the chainage falls below the start. t = 3 is 2 past the end and 3.28 before the
    // start, so it stays.
    if (!a.IsCircle() && t > sweep && PIGRE2 - t < t - sweep)
        t -= PIGRE2; // nearer the start than the end: before the start
    // With radius 10 and a point 12 from the centre, the offset set below is +2 counter-clockwise
    // and -2 clockwise: positive is the right-hand side in both senses.
    prog = a.GetProgStart() + r * t;
    // counter-clockwise the left side is the inside
    offset = ArcSense(a) * (d - r);
    return IsUsableReal(prog) && IsUsableReal(offset);
}

bool ArcStrToAbs(const CEntityArc& a, double prog, double offset, double& x, double& y)
{
    if (!ArcUsable(a) || !IsUsableReal(prog) || !IsUsableReal(offset))
        return false;
    double cx, cy;
    a.GetCenter(cx, cy);
    const double r = std::abs(a.GetRay());
    double s = prog - a.GetProgStart();
    const double length = r * a.GetSweep();
    // A chainage beyond an open arc is held to the nearer end. A circle needs no limit, because
    // sine and cosine carry it round.
    if (!a.IsCircle())
        s = std::clamp(s, 0.0, length);
    const double angle = a.GetAlfa() + ArcSense(a) * s / r;
    // Undoes the offset of ArcAbsToStr: with radius 10, an offset of 2 gives a distance of 12
    // counter-clockwise and 8 clockwise.
    const double rr = r + ArcSense(a) * offset;
    x = cx + rr * std::cos(angle);
    y = cy + rr * std::sin(angle);
    return IsUsableReal(x) && IsUsableReal(y);
}

} // namespace

bool CCadEntity::AbsToStr(double x, double y, double& prog, double& offset) const
{
    // The object id alone decides the cast, so a class must report its own id here. Other kinds
    // answer false with the outputs untouched.
    switch (GetObjectID()) {
    case ECadObjType::PLine: {
        double fx, fy;
        return static_cast<const CEntityPLine*>(this)->AbsToStrEx(x, y, prog, offset, fx, fy);
    }
    case ECadObjType::Arc:
        return ArcAbsToStr(*static_cast<const CEntityArc*>(this), x, y, prog, offset);
    default:
        return false;
    }
}

bool CCadEntity::StrToAbs(double prog, double offset, double& x, double& y) const
{
    switch (GetObjectID()) {
    case ECadObjType::PLine: {
        const auto* p = static_cast<const CEntityPLine*>(this);
        return CPLineProjector(*p, GetProgStart()).PointAt(prog, offset, x, y);
    }
    case ECadObjType::Arc:
        return ArcStrToAbs(*static_cast<const CEntityArc*>(this), prog, offset, x, y);
    default:
        return false;
    }
}

double CEntityPLine::GetQuotaByPoint(double x, double y) const
{
    // One projector serves both steps, so the chainage of the foot is read back against the same
    // start.
    const CPLineProjector projector(*this, GetProgStart());
    SPLineProjection p;
    if (!projector.Project(x, y, p))
        return UNDEFINED_REAL;
    return projector.QuotaByProg(p.Chainage);
}

double CEntityPLine::GetVertexProg(int position) const
{
    if (position < 0 || position >= GetVertexCount())
        return UNDEFINED_REAL;
    double prog = GetProgStart();
    if (!IsUsableReal(prog))
        prog = 0;
    bool havePrev = false;
    double px = 0, py = 0;
    SVertex v;
    int i = 0;
    for (bool ok = FirstVertex(v); ok; ok = NextVertex(v), ++i) {
        const bool usable = IsUsableReal(v.X) && IsUsableReal(v.Y);
        if (usable) {
            // An unusable vertex adds no length: the next usable one is measured straight from the
            // last usable one. With (0,0), an undefined vertex and (3,4), position 2 lies 5 past
            // the start and position 1 is undefined.
            if (havePrev)
                prog += std::hypot(v.X - px, v.Y - py);
            px = v.X;
            py = v.Y;
            havePrev = true;
        }
        if (i == position)
            return usable ? prog : UNDEFINED_REAL;
    }
    return UNDEFINED_REAL;
}

bool CEntityPLine::GetFirstVertexByProg(double prog, SVertex& out) const
{
    out = SVertex();
    double start = GetProgStart();
    if (!IsUsableReal(start))
        start = 0;
    if (!std::isfinite(prog) || prog < start)
        return false;
    double at = start;
    SVertex a, b;
    if (!FirstVertex(a))
        return false;
    // NextVertexEx goes round a closed polyline without end, so the first handle is kept to stop
    // after the closing segment.
    const CCadVertex* first = a.hVertex;
    for (b = a; NextVertexEx(b); a = b) {
        if (IsUsableReal(a.X) && IsUsableReal(a.Y) && IsUsableReal(b.X) && IsUsableReal(b.Y)) {
            at += std::hypot(b.X - a.X, b.Y - a.Y);
            // A chainage exactly on a vertex belongs to the segment ending there. With 10-long
            // segments from 100, 110 gives the second vertex and 110.1 the third; 100 itself gives
            // the second.
            if (prog <= at) {
                out = b;
                return true;
            }
        }
        if (b.hVertex == first)
            break;
    }
    return false;
}

bool CEntityPLine::GetNearestVertex(double x, double y, double radius, SVertex& out) const
{
    out = SVertex();
    double best = radius;
    bool found = false;
    SVertex v;
    for (bool ok = FirstVertex(v); ok; ok = NextVertex(v)) {
        if (!IsUsableReal(v.X) || !IsUsableReal(v.Y))
            continue;
        const double d = std::hypot(v.X - x, v.Y - y);
        // The first hit may lie exactly at the radius; later ones must be strictly nearer, so the
        // earliest vertex wins a tie.
        if (found ? d < best : d <= best) {
            best = d;
            out = v;
            found = true;
        }
    }
    return found;
}

bool CEntityPLine::GetCentroid(double& x, double& y) const
{
    std::vector<T_POINT2D> pts;
    pts.reserve(size_t(GetVertexCount()));
    SVertex v;
    for (bool ok = FirstVertex(v); ok; ok = NextVertex(v))
        if (IsUsableReal(v.X) && IsUsableReal(v.Y))
            pts.push_back({v.X, v.Y});
    // The area centroid is tried first; if it cannot be had, the closed ring falls through to the
    // length-weighted middle below.
    if (IsClosed() && pts.size() >= 3) {
        T_POINT2D c;
        if (lcPolygonCenterOfGravity2d(pts.data(), int(pts.size()), c) && IsUsableReal(c.X) && IsUsableReal(c.Y)) {
            x = c.X;
            y = c.Y;
            return true;
        }
    }
    if (IsClosed() && pts.size() > 2)
        pts.push_back(pts.front());
    double sx = 0, sy = 0, total = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
        const double l = std::hypot(pts[i].X - pts[i - 1].X, pts[i].Y - pts[i - 1].Y);
        // Each segment counts at its midpoint, weighted by its length. For the open line (0,0),
        // (10,0), (10,10) the result is (7.5, 2.5).
        sx += l * (pts[i].X + pts[i - 1].X) / 2;
        sy += l * (pts[i].Y + pts[i - 1].Y) / 2;
        total += l;
    }
    if (!(total > 0))
        return false;
    x = sx / total;
    y = sy / total;
    return IsUsableReal(x) && IsUsableReal(y);
}
