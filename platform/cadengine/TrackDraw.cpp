// The drawing tools: point, polyline, arc and circle, text, rectangle, regular polygon. Each builds
// its result through the document's slots, which make it one undoable step.
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DocumentBase.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostArc.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/TrackArc.h"
#include "platform/cadengine/TrackPLine.h"
#include "platform/cadengine/TrackPoint.h"
#include "platform/cadengine/TrackRPoligon.h"
#include "platform/cadengine/TrackRectangle.h"
#include "platform/cadengine/TrackText.h"

#include <algorithm>
#include <cmath>

namespace {
// The elevation the panel found for the step, or undefined.
double StepZ(double elevation)
{
    return std::isfinite(elevation) && std::fabs(elevation) <= 1e38 ? elevation : -1e100;
}

uint32_t PointRefOf(const CCadEntity* e)
{
    return e && e->GetObjectID() == ECadObjType::Point ? e->GetEUID() : 0;
}

// A closed ring through the corners, as the ghost of a polygon (the first vertex not repeated:
// the document closes it).
void RingToGhost(CGhostPLine* g, const T_POINT2D* pts, int n)
{
    g->Clear();
    for (int i = 0; i < n; ++i)
        g->AddVertex(pts[i].X, pts[i].Y, -1e100);
}
} // namespace

// ---- point ----

CTrackPoint::CTrackPoint(CDocumentBase* doc, CGCadView* view)
    : CTrackerBase(doc, view, TRK_KIND_WORKING, TRK_TYPE_POINT, 12)
{
}

bool CTrackPoint::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    T_POINT2D at = snapped;
    double z = StepZ(m_Elevation);
    if (!TakePosition(at, z))
        return false;
    if (m_Doc)
        m_Doc->CreatePointFromTracker(at.X, at.Y, z);
    SetLastPoint(at.X, at.Y);
    Finish(false);
    return true;
}

// ---- polyline ----

namespace {
int32_t PLineType(CTrackPLineEntityUsage u)
{
    switch (u) {
    case PLINE_USAGE_LINE:
        return TRK_TYPE_LINE;
    case PLINE_USAGE_POLYGON:
    case PLINE_USAGE_AREA:
        return TRK_TYPE_POLYGON;
    case PLINE_USAGE_PARALLEL:
        return TRK_TYPE_PARALLEL;
    default:
        return TRK_TYPE_PLINE;
    }
}
} // namespace

CTrackPLine::CTrackPLine(CDocumentBase* doc, CGCadView* view, CTrackPLineEntityUsage usage, CGhostPLine* ghost)
    : CTrackerBase(doc, view, TRK_KIND_WORKING, PLineType(usage),
                   usage == PLINE_USAGE_POLYGON || usage == PLINE_USAGE_AREA ? 18 : 11),
      m_Usage(usage >= PLINE_USAGE_LINE && usage <= PLINE_USAGE_AREA ? usage : PLINE_USAGE_OPEN),
      m_PLine(ghost ? ghost : new CGhostPLine(view))
{
    m_Ghost = m_PLine;
    m_F9 = true;
    // A ghost handed over with vertices is continued from its last one.
    m_Fixed = m_PLine->GetVertexCount();
    if (m_Fixed > 0) {
        double x, y, z;
        m_PLine->GetVertex(m_Fixed - 1, x, y, z);
        SetLastPoint(x, y);
        m_Running = true;
    }
    SetHelp(QString());
}

void CTrackPLine::Init()
{
    OfferTrackerUndo([this] { return UndoLastVertex(); });
}

void CTrackPLine::SetRubber(double x, double y)
{
    if (!m_HasRubber) {
        m_PLine->AddVertex(x, y, -1e100, 0, m_Color, m_Thick);
        m_HasRubber = true;
    } else {
        m_PLine->SetVertex(m_PLine->GetVertexCount() - 1, x, y, -1e100);
    }
    GhostChanged();
}

void CTrackPLine::DropRubber()
{
    if (m_HasRubber && m_PLine->GetVertexCount() > m_Fixed)
        m_PLine->DeleteVertex(m_PLine->GetVertexCount() - 1);
    m_HasRubber = false;
}

void CTrackPLine::Begin(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (!m_Running)
        m_Finished = false;
}

bool CTrackPLine::Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (!m_Running || m_Fixed == 0)
        return false;
    SetRubber(snapped.X, snapped.Y);
    return true;
}

bool CTrackPLine::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (!std::isfinite(snapped.X) || !std::isfinite(snapped.Y))
        return false;
    // Typed coordinates of a following vertex are shown from the vertex before.
    T_POINT2D at = snapped;
    // A vertex put on a survey point stands at the point's elevation, as the point it is linked to.
    double z = StepElevation();
    double px = 0, py = 0, pz = -1e100;
    if (m_Fixed > 0)
        m_PLine->GetVertex(m_Fixed - 1, px, py, pz);
    if (!TakePosition(at, z, m_Fixed > 0, px, py, pz))
        return false;
    // A typed position away from the snapped point is not on that point any more.
    const uint32_t ref = at.X == snapped.X && at.Y == snapped.Y ? PointRefOf(m_SnapEntity) : 0;
    if (!m_Running) {
        m_Finished = false;
        m_Running = true;
    }
    DropRubber();
    // A click on the vertex just fixed adds nothing (the second click of a double click).
    if (m_Fixed > 0 && px == at.X && py == at.Y) {
        SetRubber(at.X, at.Y);
        return true;
    }
    m_PLine->AddVertex(at.X, at.Y, z, ref, m_Color, m_Thick);
    ++m_Fixed;
    SetLastPoint(at.X, at.Y);
    if (m_Usage == PLINE_USAGE_LINE && m_Fixed >= 2) {
        EndShape();
        return true;
    }
    SetRubber(at.X, at.Y);
    return true;
}

bool CTrackPLine::UndoLastVertex()
{
    if (m_Fixed == 0)
        return false;
    DropRubber();
    m_PLine->DeleteVertex(m_Fixed - 1);
    --m_Fixed;
    if (m_Fixed == 0) {
        m_Running = false;
        m_HasRef = false;
    } else {
        double x, y, z;
        m_PLine->GetVertex(m_Fixed - 1, x, y, z);
        SetLastPoint(x, y);
        SetRubber(m_Snapped.X, m_Snapped.Y);
    }
    GhostChanged();
    return true;
}

bool CTrackPLine::EndShape()
{
    DropRubber();
    const bool enough = m_Fixed >= MinVertices();
    if (enough && m_Doc) {
        auto* edited = dynamic_cast<CEntityPLine*>(m_ReEdit);
        if (edited)
            m_Doc->ReplacePLineFromGhost(edited, m_PLine, IsClosedUsage());
        else if (m_Usage != PLINE_USAGE_AREA)
            m_Doc->CreatePLineFromTracker(m_PLine, IsClosedUsage(), false);
        // Edited once: the next shape is a new entity.
        m_ReEdit = nullptr;
    }
    if (enough)
        Finish(false);
    // The area usage's caller reads the ghost in OnFinish; then the next shape starts empty.
    m_PLine->Clear();
    m_Fixed = 0;
    m_Running = false;
    GhostChanged();
    return enough;
}

bool CTrackPLine::AskAttributes()
{
    if (!m_Doc || !OffersAttributes())
        return false;
    tagCOLORSTRUCT colour = m_Color;
    float thick = m_Thick;
    if (!m_Doc->AskPLineAttributes(colour, thick))
        return false;
    m_Color = colour;
    m_Thick = thick;
    for (int i = 0; i < m_PLine->GetVertexCount(); ++i) {
        m_PLine->SetColor(i, colour);
        m_PLine->SetThick(i, thick);
    }
    GhostChanged();
    return true;
}

bool CTrackPLine::KeyPress(int32_t key)
{
    switch (key) {
    case kAttributesKey:
        if (!OffersAttributes())
            return false;
        AskAttributes();
        return true;
    case TRK_KEY_ENTER:
    case TRK_KEY_F9:
        if (!m_Running)
            return false;
        EndShape();
        return true;
    case TRK_KEY_BACK:
    case TRK_KEY_DELETE:
        return UndoLastVertex();
    default:
        return false;
    }
}

void CTrackPLine::Abort()
{
    m_HasRubber = false;
    m_PLine->Clear();
    m_Fixed = 0;
    GhostChanged();
    WithdrawTrackerUndo();
    CTrackerBase::Abort();
}

// ---- arc and circle ----

namespace {
// An arc as drawn: centre, radius, the angles of its start and end (radians, counter-clockwise
// from the X axis) and its way from the start.
struct SArcGeo {
    double cx = 0, cy = 0, r = 0, alfa = 0, beta = 0;
    bool clockwise = false;
};

double Sweep(const SArcGeo& g)
{
    const double d = g.clockwise ? angRound0_2PIGRE(g.alfa - g.beta) : angRound0_2PIGRE(g.beta - g.alfa);
    return d == 0 ? 2 * M_PI : d;
}

T_POINT2D PointAt(const SArcGeo& g, double a)
{
    return T_POINT2D{g.cx + g.r * std::cos(a), g.cy + g.r * std::sin(a)};
}

T_POINT2D Middle(const SArcGeo& g)
{
    return PointAt(g, g.alfa + (g.clockwise ? -1 : 1) * Sweep(g) / 2);
}

bool Usable(const SArcGeo& g)
{
    return std::isfinite(g.cx) && std::isfinite(g.cy) && std::isfinite(g.r) && g.r > 0;
}

// Centre and radius from the centre and a point; the arc starts at the point.
bool GeoFromCentre(double cx, double cy, double x, double y, SArcGeo& g)
{
    g = SArcGeo{cx, cy, std::hypot(x - cx, y - cy), std::atan2(y - cy, x - cx), 0, false};
    g.beta = g.alfa;
    return Usable(g);
}

// Through a start, a point on the way and an end.
bool GeoFrom3(double ax, double ay, double bx, double by, double qx, double qy, SArcGeo& g)
{
    const double d = 2 * (ax * (by - qy) + bx * (qy - ay) + qx * (ay - by));
    const double scale = std::max({std::fabs(ax - bx), std::fabs(ay - by), std::fabs(qx - bx), std::fabs(qy - by)});
    if (!(std::fabs(d) > 1e-12 * scale * scale))
        return false;
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, q2 = qx * qx + qy * qy;
    g.cx = (a2 * (by - qy) + b2 * (qy - ay) + q2 * (ay - by)) / d;
    g.cy = (a2 * (qx - bx) + b2 * (ax - qx) + q2 * (bx - ax)) / d;
    g.r = std::hypot(ax - g.cx, ay - g.cy);
    g.alfa = std::atan2(ay - g.cy, ax - g.cx);
    g.beta = std::atan2(qy - g.cy, qx - g.cx);
    const double am = angRound0_2PIGRE(std::atan2(by - g.cy, bx - g.cx) - g.alfa);
    const double ae = angRound0_2PIGRE(g.beta - g.alfa);
    g.clockwise = !(am < ae);
    return Usable(g);
}

// Leaving (px, py) towards (dx, dy), ending at (ex, ey): the centre lies on the normal to the
// direction at the start, as far from the start as from the end.
bool GeoTangent(double px, double py, double dx, double dy, double ex, double ey, SArcGeo& g)
{
    const double tl = std::hypot(dx - px, dy - py);
    const double wx = ex - px, wy = ey - py, wl = std::hypot(wx, wy);
    if (!(tl > 0) || !(wl > 0))
        return false;
    const double nx = -(dy - py) / tl, ny = (dx - px) / tl; // the left of the direction
    const double across = wx * nx + wy * ny;
    // An end on the line of the direction has no arc (its radius would be endless).
    if (!(std::fabs(across) > 1e-9 * wl))
        return false;
    const double s = (wx * wx + wy * wy) / (2 * across);
    g.cx = px + nx * s;
    g.cy = py + ny * s;
    g.r = std::fabs(s);
    g.alfa = std::atan2(py - g.cy, px - g.cx);
    g.beta = std::atan2(ey - g.cy, ex - g.cx);
    g.clockwise = s < 0; // the centre on the right turns clockwise
    return Usable(g);
}

// The arc of radius r from (sx, sy) to (ex, ey) bulging to the side of (qx, qy), past the half
// circle when the arc through the three points is.
bool GeoStartEndRadius(double sx, double sy, double ex, double ey, double qx, double qy, double r, SArcGeo& g)
{
    SArcGeo through;
    if (!GeoFrom3(sx, sy, qx, qy, ex, ey, through))
        return false;
    const double dx = ex - sx, dy = ey - sy, c = std::hypot(dx, dy);
    if (!(c > 0) || !(r > 0) || !std::isfinite(r))
        return false;
    const double side = dx * (qy - sy) - dy * (qx - sx) > 0 ? 1.0 : -1.0; // +1: left of start-end
    const double centreSide = dx * (through.cy - sy) - dy * (through.cx - sx);
    const bool major = (centreSide > 0 ? 1.0 : -1.0) == side;
    const double h2 = r * r - c * c / 4;
    if (h2 < -1e-9 * r * r)
        return false;
    const double h = std::sqrt(std::max(h2, 0.0)) * (major ? side : -side);
    g.cx = sx + dx / 2 - dy / c * h;
    g.cy = sy + dy / 2 + dx / c * h;
    g.r = r;
    g.alfa = std::atan2(sy - g.cy, sx - g.cx);
    g.beta = std::atan2(ey - g.cy, ex - g.cx);
    // Bulging to the right of start-end runs counter-clockwise.
    g.clockwise = side > 0;
    return Usable(g);
}

// The mean of two elevations, when both are there.
double MeanZ(double a, double b)
{
    return StepZ(a) > -1e99 && StepZ(b) > -1e99 ? (a + b) / 2 : -1e100;
}
} // namespace

CTrackArc::CTrackArc(CDocumentBase* doc, CGCadView* view, bool circle, CGhostArc* ghost)
    : CTrackerBase(doc, view, TRK_KIND_WORKING, circle ? TRK_TYPE_CIRCLE : TRK_TYPE_ARC, circle ? 17 : 10),
      m_Circle(circle), m_Arc(ghost ? ghost : new CGhostArc(view))
{
    m_Ghost = m_Arc;
    m_Mode = circle ? TRKARC_CENTRE_RADIUS : TRKARC_THREE_POINTS;
}

bool CTrackArc::AcceptsMode(int32_t mode) const
{
    return mode >= TRKARC_CENTRE_RADIUS && mode <= TRKARC_TANGENT && !(m_Circle && mode == TRKARC_START_END_RADIUS);
}

void CTrackArc::SetMode(int32_t mode)
{
    if (m_Fixed == 0 && AcceptsMode(mode))
        m_Mode = mode;
}

int CTrackArc::ClicksNeeded() const
{
    if (!m_Circle)
        return 3;
    return m_Mode == TRKARC_THREE_POINTS || m_Mode == TRKARC_TANGENT ? 3 : 2;
}

void CTrackArc::Shape(double x, double y)
{
    const int k = std::min(m_Fixed, 2); // the pointer is click k
    double px[3], py[3];
    for (int i = 0; i < 3; ++i)
        px[i] = m_X[i], py[i] = m_Y[i];
    px[k] = x, py[k] = y;
    m_Arc->Clear();
    SArcGeo g;
    bool formed = false, whole = m_Circle;
    if (k == 1) {
        if (m_Circle && m_Mode == TRKARC_CENTRE_START_END) {
            // The circle on the diameter from the first click to the pointer.
            formed = GeoFromCentre((px[0] + x) / 2, (py[0] + y) / 2, x, y, g);
            whole = true;
        } else if (!m_Circle && m_Mode == TRKARC_CENTRE_RADIUS) {
            // The typed radius, turning with the pointer until the start is clicked.
            formed = GeoFromCentre(px[0], py[0], x, y, g) && m_R > 0;
            g.r = m_R;
            whole = true;
        } else if (m_Mode == TRKARC_CENTRE_RADIUS || m_Mode == TRKARC_DISTANCE_ANGLE ||
                   m_Mode == TRKARC_CENTRE_START_END) {
            formed = GeoFromCentre(px[0], py[0], x, y, g);
            whole = true;
        }
    } else if (k == 2) {
        switch (m_Mode) {
        case TRKARC_CENTRE_RADIUS:
        case TRKARC_DISTANCE_ANGLE:
        case TRKARC_CENTRE_START_END:
            formed = GeoFromCentre(px[0], py[0], px[1], py[1], g);
            if (m_Mode != TRKARC_CENTRE_START_END)
                g.r = m_R;
            g.beta = std::atan2(y - py[0], x - px[0]);
            formed = formed && g.r > 0;
            break;
        case TRKARC_THREE_POINTS:
            formed = GeoFrom3(px[0], py[0], px[1], py[1], x, y, g);
            break;
        case TRKARC_START_END_RADIUS:
            // The radius is typed at the click; until then the arc through the pointer.
            formed = GeoFrom3(px[0], py[0], x, y, px[1], py[1], g);
            break;
        case TRKARC_TANGENT:
            formed = GeoTangent(px[0], py[0], px[1], py[1], x, y, g);
            break;
        default:
            break;
        }
    }
    if (formed) {
        // Shown as centre, start and end, the way the painter draws any arc.
        const T_POINT2D a = PointAt(g, g.alfa), b = PointAt(g, g.beta);
        m_Arc->SetVertex(0, g.cx, g.cy, m_Z[0]);
        m_Arc->SetVertex(1, a.X, a.Y, m_Z[0]);
        m_Arc->SetVertex(2, b.X, b.Y, m_Z[0]);
        m_Arc->SetMode(EArcMode::ByCenter);
        m_Arc->SetRay(g.r);
        m_Arc->SetAlfa(g.alfa);
        m_Arc->SetBeta(g.beta);
        m_Arc->SetArcDirection(g.clockwise);
        m_Arc->SetCircle(whole);
    } else {
        // Not an arc yet: the clicks joined up to the pointer.
        for (int i = 0; i <= k; ++i)
            m_Arc->SetVertex(i, px[i], py[i], m_Z[0]);
        m_Arc->SetCircle(m_Circle);
    }
    GhostChanged();
}

bool CTrackArc::ShapeToBuild()
{
    const double* X = m_X;
    const double* Y = m_Y;
    SArcGeo g;
    bool formed = false;
    m_Arc->Clear();
    auto vertex = [&](int i, double x, double y, double z, int click) {
        m_Arc->SetVertex(i, x, y, z);
        if (click >= 0)
            m_Arc->SetPointRef(i, m_Ref[click]);
    };
    auto threePoints = [&](const T_POINT2D& mid, double midZ) {
        vertex(0, X[0], Y[0], m_Z[0], 0);
        vertex(1, mid.X, mid.Y, midZ, -1);
        vertex(2, X[2], Y[2], m_Z[2], 2);
        m_Arc->SetMode(EArcMode::By3Point);
    };
    auto byAngle = [&]() {
        vertex(0, X[0], Y[0], m_Z[0], 0);
        m_Arc->SetMode(EArcMode::ByAngle);
        m_Arc->SetRay(g.r);
        m_Arc->SetAlfa(angRound0_2PIGRE(g.alfa));
        m_Arc->SetBeta(angRound0_2PIGRE(g.beta));
    };
    switch (m_Mode) {
    case TRKARC_CENTRE_RADIUS:
        if (m_Circle) {
            formed = GeoFromCentre(X[0], Y[0], X[1], Y[1], g) &&
                     m_Arc->BuildFromCenter(X[0], Y[0], m_Z[0], X[1], Y[1], X[1], Y[1], false);
            m_Arc->SetPointRef(0, m_Ref[0]);
            m_Arc->SetPointRef(1, m_Ref[1]);
            break;
        }
        [[fallthrough]];
    case TRKARC_DISTANCE_ANGLE:
        formed = GeoFromCentre(X[0], Y[0], X[1], Y[1], g) && m_R > 0;
        g.r = m_R;
        if (!m_Circle)
            g.beta = std::atan2(Y[2] - Y[0], X[2] - X[0]);
        if (formed)
            byAngle();
        break;
    case TRKARC_THREE_POINTS:
        formed = GeoFrom3(X[0], Y[0], X[1], Y[1], X[2], Y[2], g);
        for (int i = 0; i < 3; ++i)
            vertex(i, X[i], Y[i], m_Z[i], i);
        m_Arc->SetMode(EArcMode::By3Point);
        break;
    case TRKARC_CENTRE_START_END:
        if (m_Circle) {
            // The two ends of a diameter, about their middle.
            const double cx = (X[0] + X[1]) / 2, cy = (Y[0] + Y[1]) / 2;
            formed = GeoFromCentre(cx, cy, X[0], Y[0], g) &&
                     m_Arc->BuildFromCenter(cx, cy, MeanZ(m_Z[0], m_Z[1]), X[0], Y[0], X[1], Y[1], false);
            if (formed) {
                m_Arc->SetVertex(1, X[0], Y[0], m_Z[0]);
                m_Arc->SetVertex(2, X[1], Y[1], m_Z[1]);
                m_Arc->SetPointRef(1, m_Ref[0]);
                m_Arc->SetPointRef(2, m_Ref[1]);
            }
            break;
        }
        formed = GeoFromCentre(X[0], Y[0], X[1], Y[1], g) &&
                 m_Arc->BuildFromCenter(X[0], Y[0], m_Z[0], X[1], Y[1], X[2], Y[2], false);
        g.beta = std::atan2(Y[2] - Y[0], X[2] - X[0]);
        for (int i = 0; i < 3; ++i)
            m_Arc->SetPointRef(i, m_Ref[i]);
        break;
    case TRKARC_START_END_RADIUS: {
        // Kept as a chord and a radius, the centre on the left of the chord's first vertex to its
        // second: an arc whose centre lies on the right is kept from its end to its start.
        formed = GeoStartEndRadius(X[0], Y[0], X[1], Y[1], X[2], Y[2], m_R, g);
        if (!formed)
            break;
        const double dx = X[1] - X[0], dy = Y[1] - Y[0];
        const bool centreLeft = dx * (g.cy - Y[0]) - dy * (g.cx - X[0]) >= 0;
        const int first = centreLeft ? 0 : 1;
        vertex(0, X[first], Y[first], m_Z[first], first);
        vertex(1, X[1 - first], Y[1 - first], m_Z[1 - first], 1 - first);
        m_Arc->SetMode(EArcMode::ByRay);
        m_Arc->SetRay(m_R);
        // Counter-clockwise from the first vertex is the arc within the half circle.
        m_Arc->SetArcDirection(Sweep(g) > M_PI + 1e-12);
        break;
    }
    case TRKARC_TANGENT:
        formed = GeoTangent(X[0], Y[0], X[1], Y[1], X[2], Y[2], g);
        if (formed)
            threePoints(Middle(g), MeanZ(m_Z[0], m_Z[2]));
        break;
    default:
        break;
    }
    m_Arc->SetCircle(m_Circle);
    if (formed && !m_Circle) {
        const double s = g.clockwise ? -1 : 1;
        m_HasLastEnd = true;
        m_LastEnd = PointAt(g, g.beta);
        m_LastDir = T_POINT2D{-s * std::sin(g.beta), s * std::cos(g.beta)};
    }
    return formed;
}

bool CTrackArc::AskAfterClick(double x, double y, double& z)
{
    const bool radiusNow = !m_Circle && m_Mode == TRKARC_CENTRE_RADIUS && m_Fixed == 0;
    const bool radiusOfStart = m_Mode == TRKARC_DISTANCE_ANGLE && m_Fixed == 1;
    const bool radiusOfChord = m_Mode == TRKARC_START_END_RADIUS && m_Fixed == 2;
    if (!radiusNow && !radiusOfStart && !radiusOfChord)
        return true;
    double d = m_LastR, minimum = 0;
    if (radiusOfStart) {
        d = std::hypot(x - m_X[0], y - m_Y[0]);
        if (!(d > 0))
            return false; // a start on the centre has no direction
    } else if (radiusOfChord) {
        SArcGeo g;
        if (!GeoFrom3(m_X[0], m_Y[0], x, y, m_X[1], m_Y[1], g))
            return false; // on the line of the chord: no side to bulge to
        d = g.r;
        minimum = std::hypot(m_X[1] - m_X[0], m_Y[1] - m_Y[0]) / 2;
    }
    if (!AskDistance(d, z, minimum))
        return false;
    m_R = d;
    m_LastR = d;
    return true;
}

bool CTrackArc::Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (m_Fixed == 0 || m_Asking)
        return false;
    Shape(snapped.X, snapped.Y);
    return true;
}

bool CTrackArc::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (!std::isfinite(snapped.X) || !std::isfinite(snapped.Y) || m_Asking)
        return false;
    T_POINT2D at = snapped;
    double z = StepZ(m_Elevation);
    const bool following = m_Fixed > 0;
    if (!TakePosition(at, z, following, following ? m_X[m_Fixed - 1] : 0, following ? m_Y[m_Fixed - 1] : 0,
                      following ? m_Z[m_Fixed - 1] : -1e100))
        return false;
    if (following && m_X[m_Fixed - 1] == at.X && m_Y[m_Fixed - 1] == at.Y)
        return true; // the second click of a double click
    const double zBefore = z;
    if (!AskAfterClick(at.X, at.Y, z)) {
        if (m_Fixed > 0)
            Shape(m_Snapped.X, m_Snapped.Y);
        return false;
    }
    if (m_Fixed == 0)
        m_Finished = false;
    // An elevation typed with the radius is the whole arc's.
    if (z != zBefore && !(z < -1e99 && zBefore < -1e99))
        for (int i = 0; i < m_Fixed; ++i)
            m_Z[i] = z;
    m_X[m_Fixed] = at.X;
    m_Y[m_Fixed] = at.Y;
    m_Z[m_Fixed] = z;
    m_Ref[m_Fixed] = at.X == snapped.X && at.Y == snapped.Y ? PointRefOf(m_SnapEntity) : 0;
    ++m_Fixed;
    // Tangent, starting on the end of the last arc drawn: its direction goes on from there.
    if (m_Mode == TRKARC_TANGENT && m_Fixed == 1 && m_HasLastEnd) {
        const double tol = 1e-9 * std::max({1.0, std::fabs(at.X), std::fabs(at.Y)});
        if (std::fabs(at.X - m_LastEnd.X) <= tol && std::fabs(at.Y - m_LastEnd.Y) <= tol) {
            m_X[1] = at.X + m_LastDir.X;
            m_Y[1] = at.Y + m_LastDir.Y;
            m_Z[1] = z;
            m_Ref[1] = 0;
            ++m_Fixed;
        }
    }
    m_Running = true;
    SetLastPoint(at.X, at.Y);
    if (m_Fixed < ClicksNeeded()) {
        Shape(at.X, at.Y);
        return true;
    }
    // A shape that could not be formed (points on one line, zero radius) builds nothing.
    const bool formed = ShapeToBuild();
    if (formed && m_Doc) {
        if (auto* edited = dynamic_cast<CEntityArc*>(m_ReEdit))
            m_Doc->SetArcFromGhost(edited, m_Arc);
        else
            m_Doc->CreateArcFromGhost(m_Arc);
        m_ReEdit = nullptr;
    }
    m_Fixed = 0;
    m_R = 0;
    m_Arc->Clear();
    GhostChanged();
    Finish(!formed);
    return true;
}

bool CTrackArc::KeyPress(int32_t key)
{
    if ((key == TRK_KEY_BACK || key == TRK_KEY_DELETE) && m_Fixed > 0 && !m_Asking) {
        --m_Fixed;
        if (m_Fixed == 0) {
            m_Arc->Clear();
            m_Running = false;
            GhostChanged();
        } else {
            Shape(m_Snapped.X, m_Snapped.Y);
        }
        return true;
    }
    return false;
}

void CTrackArc::Abort()
{
    m_Fixed = 0;
    m_R = 0;
    m_Arc->Clear();
    GhostChanged();
    CTrackerBase::Abort();
}

// ---- text ----

CTrackText::CTrackText(CDocumentBase* doc, CGCadView* view)
    : CTrackerBase(doc, view, TRK_KIND_WORKING, TRK_TYPE_TEXT, 13)
{
}

bool CTrackText::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (!m_Doc)
        return false;
    char16_t buf[kMaxText + 1] = {};
    if (!m_Doc->AskText(QString(), QString(), buf, kMaxText))
        return true;
    const QString text = QString::fromUtf16(buf).left(kMaxText);
    if (text.isEmpty())
        return true;
    const CCadManager* mgr = m_Doc->GetCadManager();
    const float size = mgr ? mgr->Defaults.TextSize : 2000.0f;
    m_Doc->CreateTextEntity(text, 0, snapped.X, snapped.Y, StepZ(m_Elevation), size, 0, 0);
    Finish(false);
    return true;
}

// ---- rectangle ----

CTrackRectangle::CTrackRectangle(CDocumentBase* doc, CGCadView* view, bool square)
    : CTrackRubberBox(doc, view, TRK_KIND_WORKING, square ? TRK_TYPE_SQUARE : TRK_TYPE_RECTANGLE, square ? 22 : 21),
      m_Square(square)
{
}

T_POINT2D CTrackRectangle::MovingCorner(const T_POINT2D& p) const
{
    if (!m_Square)
        return p;
    const double dx = p.X - m_First.X, dy = p.Y - m_First.Y;
    const double side = std::max(std::fabs(dx), std::fabs(dy));
    return T_POINT2D{m_First.X + std::copysign(side, dx), m_First.Y + std::copysign(side, dy)};
}

bool CTrackRectangle::TakeCorner(T_POINT2D& p, int which)
{
    // Only typed corners have an elevation: the rectangle of the pointer has none, as before.
    double z = m_CoordInput ? StepZ(m_Elevation) : -1e100;
    if (!TakePosition(p, z, which == 1, m_First.X, m_First.Y, m_CornerZ[0]))
        return false;
    m_CornerZ[which == 1] = z;
    if (which == 0)
        m_CornerZ[1] = -1e100;
    return true;
}

void CTrackRectangle::OnBox(const T_POINT2D& a, const T_POINT2D& b, bool)
{
    const double za = m_CornerZ[0], zb = m_CornerZ[1];
    m_CornerZ[0] = m_CornerZ[1] = -1e100;
    if (a.X == b.X || a.Y == b.Y || !m_Doc)
        return;
    const T_POINT2D ring[4] = {{a.X, a.Y}, {b.X, a.Y}, {b.X, b.Y}, {a.X, b.Y}};
    CGhostPLine shape(m_View);
    RingToGhost(&shape, ring, 4);
    // The two typed corners keep their elevations; the other two have one only when both agree
    // (two different heights leave the plane of the rectangle undecided).
    const double other = za == zb ? za : -1e100;
    const double zs[4] = {za, other, zb, other};
    for (int i = 0; i < 4; ++i)
        shape.SetVertex(i, ring[i].X, ring[i].Y, zs[i]);
    m_Doc->CreatePLineFromTracker(&shape, true, false);
    Finish(false);
}

// ---- regular polygon ----

CTrackRPoligon::CTrackRPoligon(CDocumentBase* doc, CGCadView* view)
    : CTrackerBase(doc, view, TRK_KIND_WORKING, TRK_TYPE_RPOLYGON, 20), m_PLine(new CGhostPLine(view))
{
    m_Ghost = m_PLine;
}

void CTrackRPoligon::Shape(double vx, double vy)
{
    const double r = std::hypot(vx - m_Centre.X, vy - m_Centre.Y);
    const double a0 = std::atan2(vy - m_Centre.Y, vx - m_Centre.X);
    m_PLine->Clear();
    if (r > 0 && std::isfinite(r))
        for (int i = 0; i <= m_Sides; ++i) {
            const double a = a0 + 2 * M_PI * (i % m_Sides) / m_Sides;
            m_PLine->AddVertex(m_Centre.X + r * std::cos(a), m_Centre.Y + r * std::sin(a), -1e100);
        }
    GhostChanged();
}

void CTrackRPoligon::Build()
{
    // The ghost repeats its first vertex to close the drawing; the document closes the ring itself.
    if (m_PLine->GetVertexCount() > 3) {
        m_PLine->DeleteVertex(m_PLine->GetVertexCount() - 1);
        m_Doc->CreatePLineFromTracker(m_PLine, true, false);
    }
    m_PLine->Clear();
    m_Running = false;
    GhostChanged();
    Finish(false);
}

bool CTrackRPoligon::Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (!m_Running)
        return false;
    Shape(snapped.X, snapped.Y);
    return true;
}

bool CTrackRPoligon::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (!m_Doc || !std::isfinite(snapped.X) || !std::isfinite(snapped.Y))
        return false;
    if (m_Running) {
        if (snapped.X == m_Centre.X && snapped.Y == m_Centre.Y)
            return true;
        Shape(snapped.X, snapped.Y);
        Build();
        return true;
    }
    int sides = m_Sides > 2 ? m_Sides : 6;
    double radius = 0;
    if (!m_Doc->AskRegularPolygon(sides, radius) || sides < 3 || sides > kMaxSides)
        return true;
    m_Finished = false;
    m_Sides = sides;
    m_Centre = snapped;
    SetLastPoint(snapped.X, snapped.Y);
    if (radius > 0 && std::isfinite(radius)) {
        Shape(m_Centre.X + radius, m_Centre.Y);
        Build();
    } else {
        m_Running = true;
    }
    return true;
}

void CTrackRPoligon::Abort()
{
    m_PLine->Clear();
    GhostChanged();
    CTrackerBase::Abort();
}
