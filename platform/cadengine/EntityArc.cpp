/*
 * Builds an arc or circle from one to three defining vertices and answers geometric queries about
 * it. The builders store copies of the given vertices, set the mode and flags, then call Rebuild,
 * which derives centre, radius and angles as that mode requires. Queries such as sweep, area,
 * extents and point parameter read those derived values and not the vertices, so a moved vertex
 * shows up in them after the next Rebuild. Saving writes vertices and derived values together;
 * loading restores both without rebuilding, and ResolveLinks must follow to reconnect the vertices
 * to their point entities.
 */
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/cadengine/EntityPoint.h"

#include <cmath>

CEntityArc::~CEntityArc()
{
    ClearVertices();
}

// The arc owns its vertices. A linked point is told to drop the vertex before it is deleted, while
// the pointer is still valid. All three slots end up null, so the function can be called
// repeatedly.
void CEntityArc::ClearVertices()
{
    for (auto*& v : m_V) {
        if (v && v->Point)
            v->Point->UnlinkVertex(v);
        delete v;
        v = nullptr;
    }
}

// Replaces the whole set: n must be 1 to 3, and slots from n upwards stay null after the clearing,
// which is what GetVertexCount relies on.
void CEntityArc::SetVertices(int n, const SVertex* const* vs)
{
    ClearVertices();
    for (int i = 0; i < n; ++i) {
        auto* v = new CCadVertex;
        v->Owner = this;
        v->X = vs[i]->X;
        v->Y = vs[i]->Y;
        v->Z = vs[i]->Z;
        v->Color = vs[i]->Color;
        v->Thick = vs[i]->Thick;
        // Fresh ids are taken even when the coordinates are the same as before; without a manager
        // the id is 0.
        v->UniqueID = m_Mgr ? m_Mgr->NewUniqueID() : 0;
        if (vs[i]->pPoint)
            vs[i]->pPoint->LinkVertex(v);
        m_V[i] = v;
    }
}

int CEntityArc::GetVertexCount() const
{
    int n = 0;
    for (auto* v : m_V)
        n += v != nullptr;
    return n;
}

// The index must be 0 to 2, as it is not checked here. An empty slot gives false.
bool CEntityArc::GetVertex(int i, SVertex& v) const
{
    v.FromVertex(m_V[i]);
    return m_V[i] != nullptr;
}

static double Ang(double cx, double cy, double x, double y)
{
    return angRound0_2PIGRE(std::atan2(y - cy, x - cx));
}

// Solves for the point equidistant from a, b and c. For (1,0), (0,1), (-1,0), d is 4 and the
// result is (0,0).
static bool Circumcentre(double ax, double ay, double bx, double by, double cx, double cy, double& ox, double& oy)
{
    // d is four times the signed area of the triangle, so it vanishes for collinear or coincident
    // points, and the division below needs it nonzero. The limit is absolute and does not scale
    // with the size of the drawing.
    const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    if (std::fabs(d) < 1e-12)
        return false;
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    ox = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
    oy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
    return true;
}

// Needs the slots its mode reads to be filled, as the lambdas dereference them unchecked: three
// for the three-point modes and ByCenter, two for ByRay, one for ByAngle. ByRay also takes m_R as
// input, and ByAngle takes m_R and both angles.
bool CEntityArc::Rebuild()
{
    GeometryChanged();
    auto X = [&](int i) { return m_V[i]->GetX(); };
    auto Y = [&](int i) { return m_V[i]->GetY(); };
    switch (m_Mode) {
    case EArcMode::By3Point:
    case EArcMode::ByTan:
    case EArcMode::ByOrto: {
        double ox, oy;
        if (!Circumcentre(X(0), Y(0), X(1), Y(1), X(2), Y(2), ox, oy))
            return false;
        m_CX = ox;
        m_CY = oy;
        m_R = std::hypot(X(0) - ox, Y(0) - oy);
        // Counter-clockwise from the first to the third point when the middle lies on that way.
        double a0 = Ang(ox, oy, X(0), Y(0)), a1 = Ang(ox, oy, X(1), Y(1)), a2 = Ang(ox, oy, X(2), Y(2));
        // Both angles are measured from a0. With points at 0, 90 and 180 degrees, 90 < 180 keeps
        // the order; with the middle at 270, the ends are swapped and the arc runs from 180
        // through 270 to 0. The start point can therefore be the third vertex.
        bool ccw = angRound0_2PIGRE(a1 - a0) < angRound0_2PIGRE(a2 - a0);
        m_Alfa = ccw ? a0 : a2;
        m_Beta = ccw ? a2 : a0;
        return true;
    }
    case EArcMode::ByCenter:
        m_CX = X(0);
        m_CY = Y(0);
        m_R = std::hypot(X(1) - m_CX, Y(1) - m_CY);
        m_Alfa = Ang(m_CX, m_CY, X(1), Y(1));
        // The third vertex gives a direction and nothing more; its distance from the centre is
        // ignored, so the arc's end need not coincide with it.
        m_Beta = Ang(m_CX, m_CY, X(2), Y(2));
        return m_R > 0;
    case EArcMode::ByRay: {
        // The chord v1-v2 with radius r; the centre on the left of v1->v2.
        const double dx = X(1) - X(0), dy = Y(1) - Y(0), c = std::hypot(dx, dy);
        // A radius below half the chord cannot reach both ends, and would make the square root's
        // argument negative.
        if (c <= 0 || m_R < c / 2)
            return false;
        // h is the distance from the chord's midpoint to the centre. For (0,0) to (6,0) with
        // radius 5, h is 4 and the centre is (3,4).
        const double h = std::sqrt(m_R * m_R - c * c / 4);
        m_CX = X(0) + dx / 2 - dy / c * h;
        m_CY = Y(0) + dy / 2 + dx / c * h;
        m_Alfa = Ang(m_CX, m_CY, X(0), Y(0));
        m_Beta = Ang(m_CX, m_CY, X(1), Y(1));
        return true;
    }
    case EArcMode::ByAngle:
        m_CX = X(0);
        m_CY = Y(0);
        return m_R > 0;
    default:
        return false;
    }
}

// Rebuild picks its formula from m_Mode and reads m_V, so both are set before it is called.
#define GEMRA_ARC_3(Name, Mode)                                                                                        \
    bool CEntityArc::Name(const SVertex& v1, const SVertex& v2, const SVertex& v3, bool invert, bool circle)           \
    {                                                                                                                  \
        const SVertex* vs[3] = {&v1, &v2, &v3};                                                                        \
        auto keep = m_Mode;                                                                                            \
        SetVertices(3, vs);                                                                                            \
        m_Mode = Mode;                                                                                                 \
        m_Invert = invert;                                                                                             \
        m_Circle = circle;                                                                                             \
        if (Rebuild())                                                                                                 \
            return true;                                                                                               \
        m_Mode = keep;                                                                                                 \
        return false;                                                                                                  \
    }
// The first three share one derivation in Rebuild and differ just in the mode that is stored.
GEMRA_ARC_3(MakeBy_3Point, EArcMode::By3Point)
GEMRA_ARC_3(MakeBy_Tan, EArcMode::ByTan)
GEMRA_ARC_3(MakeBy_Orto, EArcMode::ByOrto)
GEMRA_ARC_3(MakeBy_Center, EArcMode::ByCenter)

bool CEntityArc::MakeBy_Ray(const SVertex& v1, const SVertex& v2, double r, bool invert, bool circle)
{
    const SVertex* vs[2] = {&v1, &v2};
    SetVertices(2, vs);
    // Mode and radius must be in place before Rebuild, which derives the centre from them.
    m_Mode = EArcMode::ByRay;
    m_R = r;
    m_Invert = invert;
    m_Circle = circle;
    return Rebuild();
}

bool CEntityArc::MakeBy_Angle(const SVertex& c, double r, double alfa, double beta, bool invert, bool circle)
{
    const SVertex* vs[1] = {&c};
    SetVertices(1, vs);
    m_Mode = EArcMode::ByAngle;
    m_R = r;
    m_Alfa = alfa;
    m_Beta = beta;
    m_Invert = invert;
    m_Circle = circle;
    return Rebuild();
}

// From 350 to 10 degrees the sweep is 20, or 340 when inverted. Equal start and end angles count
// as a full turn, not as an empty arc.
double CEntityArc::GetSweep() const
{
    if (m_Circle)
        return PIGRE2;
    double s = angRound0_2PIGRE(m_Beta - m_Alfa);
    if (m_Invert)
        s = PIGRE2 - s;
    return s == 0 ? PIGRE2 : s;
}

void CEntityArc::GetPtStart(double& x, double& y) const
{
    x = m_CX + m_R * std::cos(m_Alfa);
    y = m_CY + m_R * std::sin(m_Alfa);
}
void CEntityArc::GetPtEnd(double& x, double& y) const
{
    x = m_CX + m_R * std::cos(m_Beta);
    y = m_CY + m_R * std::sin(m_Beta);
}
void CEntityArc::GetPtMiddle(double& x, double& y) const
{
    // Half the sweep is added in the arc's own direction, so an inverted arc steps backwards from
    // the start angle.
    const double a = m_Alfa + (m_Invert ? -1 : 1) * GetSweep() / 2;
    x = m_CX + m_R * std::cos(a);
    y = m_CY + m_R * std::sin(a);
}

double CEntityArc::GetPerimetro() const
{
    return m_R * GetSweep();
}

double CEntityArc::GetArea() const
{
    // Circular segment (sector minus triangle); a whole circle for circles.
    const double s = GetSweep();
    // Past half a turn the sine is negative, so the triangle is added instead of subtracted. At a
    // full turn the sine vanishes and pi times the squared radius remains.
    return m_R * m_R / 2 * (s - std::sin(s));
}

bool CEntityArc::GetExtents(double& minX, double& minY, double& maxX, double& maxY) const
{
    if (!IsUsableReal(m_CX) || !IsUsableReal(m_CY) || m_Mode == EArcMode::None || !std::isfinite(m_R))
        return false;
    if (m_Circle) {
        minX = m_CX - m_R;
        maxX = m_CX + m_R;
        minY = m_CY - m_R;
        maxY = m_CY + m_R;
        return true;
    }
    // The end points, and each quadrant point the arc passes through.
    double x, y;
    GetPtStart(x, y);
    minX = maxX = x;
    minY = maxY = y;
    GetPtEnd(x, y);
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
    // An arc can bulge past its end points where it crosses an axis direction. With radius 10
    // about the origin from 45 to 135 degrees, both ends have y near 7.07, but the point at 90
    // degrees raises maxY to 10.
    for (int q = 0; q < 4; ++q) {
        const double a = q * PIGRE2 / 4;
        if (!ContainsAngle(a))
            continue;
        x = m_CX + m_R * std::cos(a);
        y = m_CY + m_R * std::sin(a);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    return true;
}

bool CEntityArc::ContainsAngle(double a) const
{
    if (m_Circle)
        return true;
    // The offset is measured from the start in the running direction, to be comparable with the
    // sweep. The small tolerance keeps the end angle included when rounding puts it just past the
    // sweep.
    const double d = m_Invert ? angRound0_2PIGRE(m_Alfa - a) : angRound0_2PIGRE(a - m_Alfa);
    return d <= GetSweep() + 1e-12;
}

double CEntityArc::GetPointParam(double x, double y) const
{
    const double a = std::atan2(y - m_CY, x - m_CX);
    // With the start at 90 degrees, a point at 0 degrees gives 270, or 90 on an inverted arc.
    // Circles ignore the invert flag.
    return m_Invert && !m_Circle ? angRound0_2PIGRE(m_Alfa - a) : angRound0_2PIGRE(a - m_Alfa);
}

bool CEntityArc::GetReferencePoint(double& x, double& y, double& z) const
{
    x = m_CX;
    y = m_CY;
    // The height comes from the first vertex, whichever role it has in the mode.
    z = m_V[0] ? m_V[0]->GetZ() : UNDEFINED_REAL;
    return IsUsableReal(m_CX);
}

bool CEntityArc::EngineGetProperty(int32_t id, SPropertyValue& out)
{
    switch (id) {
    case gcPROP_ARC_INVERTED:
        out = SPropertyValue::FromBool(m_Invert);
        return true;
    case gcPROP_ARC_FULLCIRCLE:
        out = SPropertyValue::FromBool(m_Circle);
        return true;
    case gcPROP_ARC_RADIUS:
        out = SPropertyValue::FromDouble(m_R);
        return true;
    case gcPROP_ARC_START:
        out = SPropertyValue::FromDouble(m_Alfa);
        return true;
    case gcPROP_ARC_END:
        out = SPropertyValue::FromDouble(m_Beta);
        return true;
    default:
        return CCadEntity::EngineGetProperty(id, out);
    }
}

bool CEntityArc::EngineSetProperty(int32_t id, const SPropertyValue& v)
{
    switch (id) {
    case gcPROP_ARC_INVERTED:
    case gcPROP_ARC_FULLCIRCLE:
        if (v.Kind != gcPVK_BOOL)
            return false;
        (id == gcPROP_ARC_INVERTED ? m_Invert : m_Circle) = v.Bool;
        return true;
    case gcPROP_ARC_RADIUS:
        // The radius is free only for the modes that keep it.
        if (v.Kind != gcPVK_DOUBLE || !(m_Mode == EArcMode::ByRay || m_Mode == EArcMode::ByAngle) || !(v.Double > 0))
            return false;
        // ByRay moves the centre to suit the new radius, while ByAngle leaves it on its vertex.
        m_R = v.Double;
        return Rebuild();
    case gcPROP_ARC_START:
    case gcPROP_ARC_END:
        // In the other modes the angles are derived, and the next Rebuild would overwrite a value
        // set here.
        if (v.Kind != gcPVK_DOUBLE || m_Mode != EArcMode::ByAngle)
            return false;
        (id == gcPROP_ARC_START ? m_Alfa : m_Beta) = v.Double;
        return true;
    default:
        return CCadEntity::EngineSetProperty(id, v);
    }
}

// Field order and widths must match LoadData exactly, as no field carries a tag.
void CEntityArc::SaveData(CCadStreamWriter& w) const
{
    w.PutI32(int32_t(m_Mode));
    // Bit 0 is the circle flag and bit 1 the invert flag, so an inverted arc that is not a circle
    // stores 2.
    w.PutU8(uint8_t(m_Circle | m_Invert << 1));
    w.PutF64(m_CX);
    w.PutF64(m_CY);
    w.PutF64(m_R);
    w.PutF64(m_Alfa);
    w.PutF64(m_Beta);
    for (auto* v : m_V) {
        // The presence byte keeps each vertex in its slot, since an empty slot writes nothing
        // further.
        w.PutU8(v != nullptr);
        if (!v)
            continue;
        w.PutF64(v->GetX());
        w.PutF64(v->GetY());
        w.PutF64(v->GetZ());
        // The point is stored by its id, with 0 meaning that no point is linked.
        w.PutU32(v->Point ? v->Point->GetEUID() : 0);
        w.PutU64(v->UniqueID);
        w.PutU32(v->Color.Packed());
        w.PutF32(v->Thick);
    }
}

bool CEntityArc::LoadData(CCadStreamReader& r)
{
    m_Mode = EArcMode(r.GetI32());
    uint8_t f = r.GetU8();
    m_Circle = f & 1;
    m_Invert = f & 2;
    m_CX = r.GetF64();
    m_CY = r.GetF64();
    m_R = r.GetF64();
    m_Alfa = r.GetF64();
    m_Beta = r.GetF64();
    ClearVertices();
    for (int i = 0; i < 3; ++i) {
        if (!r.GetU8())
            continue;
        auto* v = new CCadVertex;
        v->Owner = this;
        v->X = r.GetF64();
        v->Y = r.GetF64();
        v->Z = r.GetF64();
        // The id is just noted here; v->Point is left for ResolveLinks, which looks the entity up
        // through the manager.
        m_PendingPoints[i] = r.GetU32();
        v->UniqueID = r.GetU64();
        v->Color = tagCOLORSTRUCT::FromPacked(r.GetU32());
        v->Thick = r.GetF32();
        m_Mgr->NoteUniqueID(v->UniqueID);
        m_V[i] = v;
    }
    // Read errors are reported once, at the end, after the fields have been assigned.
    return r.Ok();
}

// Call after the referenced points can be found in the manager. An id that is unknown or belongs
// to another kind of entity leaves the vertex unlinked.
void CEntityArc::ResolveLinks()
{
    for (int i = 0; i < 3; ++i) {
        if (m_V[i] && m_PendingPoints[i])
            if (auto* p = dynamic_cast<CEntityPoint*>(m_Mgr->FindEntityByEUID(m_PendingPoints[i])))
                p->LinkVertex(m_V[i]);
        // Clearing the id makes a second call harmless, as it then links nothing again.
        m_PendingPoints[i] = 0;
    }
}
