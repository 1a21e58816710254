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
    if (m_Doc)
        m_Doc->CreatePointFromTracker(snapped.X, snapped.Y, StepZ(m_Elevation));
    SetLastPoint(snapped.X, snapped.Y);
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
        m_PLine->AddVertex(x, y, -1e100);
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
    if (!m_Running) {
        m_Finished = false;
        m_Running = true;
    }
    DropRubber();
    // A click on the vertex just fixed adds nothing (the second click of a double click).
    if (m_Fixed > 0) {
        double x, y, z;
        m_PLine->GetVertex(m_Fixed - 1, x, y, z);
        if (x == snapped.X && y == snapped.Y)
            return true;
    }
    m_PLine->AddVertex(snapped.X, snapped.Y, StepZ(m_Elevation), PointRefOf(m_SnapEntity));
    ++m_Fixed;
    SetLastPoint(snapped.X, snapped.Y);
    if (m_Usage == PLINE_USAGE_LINE && m_Fixed >= 2) {
        EndShape();
        return true;
    }
    SetRubber(snapped.X, snapped.Y);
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

bool CTrackPLine::KeyPress(int32_t key)
{
    switch (key) {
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

CTrackArc::CTrackArc(CDocumentBase* doc, CGCadView* view, bool circle, CGhostArc* ghost)
    : CTrackerBase(doc, view, TRK_KIND_WORKING, circle ? TRK_TYPE_CIRCLE : TRK_TYPE_ARC, circle ? 17 : 10),
      m_Circle(circle), m_Arc(ghost ? ghost : new CGhostArc(view))
{
    m_Ghost = m_Arc;
    m_Mode = 1;
}

void CTrackArc::SetMode(int32_t mode)
{
    if (m_Fixed == 0 && (mode == 1 || mode == 6))
        m_Mode = mode;
}

void CTrackArc::Shape(int fixed, double x, double y)
{
    double px[3], py[3], pz[3];
    for (int i = 0; i < 3; ++i)
        px[i] = m_X[i], py[i] = m_Y[i], pz[i] = m_Z[i];
    const int n = std::min(fixed + 1, 3);
    px[n - 1] = x, py[n - 1] = y;
    m_Arc->Clear();
    m_Arc->SetCircle(m_Circle);
    if (m_Circle || m_Mode == 6) {
        // Centre, then the start (the radius), then the end.
        if (n >= 2 && m_Arc->BuildFromCenter(px[0], py[0], pz[0], px[1], py[1], n >= 3 ? px[2] : px[1],
                                             n >= 3 ? py[2] : py[1], false)) {
            m_Arc->SetCircle(m_Circle);
        } else {
            m_Arc->SetVertex(0, px[0], py[0], pz[0]);
        }
    } else {
        m_Arc->SetMode(EArcMode::By3Point);
        for (int i = 0; i < n; ++i)
            m_Arc->SetVertex(i, px[i], py[i], pz[i]);
    }
    for (int i = 0; i < std::min(fixed, 3); ++i)
        m_Arc->SetPointRef(i, m_Ref[i]);
    GhostChanged();
}

bool CTrackArc::Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (m_Fixed == 0)
        return false;
    Shape(m_Fixed, snapped.X, snapped.Y);
    return true;
}

bool CTrackArc::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (!std::isfinite(snapped.X) || !std::isfinite(snapped.Y))
        return false;
    if (m_Fixed > 0 && m_X[m_Fixed - 1] == snapped.X && m_Y[m_Fixed - 1] == snapped.Y)
        return true; // the second click of a double click
    if (m_Fixed == 0)
        m_Finished = false;
    m_X[m_Fixed] = snapped.X;
    m_Y[m_Fixed] = snapped.Y;
    m_Z[m_Fixed] = StepZ(m_Elevation);
    m_Ref[m_Fixed] = PointRefOf(m_SnapEntity);
    ++m_Fixed;
    m_Running = true;
    SetLastPoint(snapped.X, snapped.Y);
    const int needed = m_Circle ? 2 : 3;
    Shape(m_Fixed - 1, snapped.X, snapped.Y);
    if (m_Fixed < needed)
        return true;
    // A shape that could not be formed (points on one line, zero radius) builds nothing.
    const bool formed = m_Circle || m_Mode == 6 ? m_Arc->GetMode() == EArcMode::ByCenter : true;
    if (formed && m_Doc) {
        if (auto* edited = dynamic_cast<CEntityArc*>(m_ReEdit))
            m_Doc->SetArcFromGhost(edited, m_Arc);
        else
            m_Doc->CreateArcFromGhost(m_Arc);
        m_ReEdit = nullptr;
    }
    m_Fixed = 0;
    m_Arc->Clear();
    GhostChanged();
    Finish(!formed);
    return true;
}

bool CTrackArc::KeyPress(int32_t key)
{
    if ((key == TRK_KEY_BACK || key == TRK_KEY_DELETE) && m_Fixed > 0) {
        --m_Fixed;
        if (m_Fixed == 0) {
            m_Arc->Clear();
            m_Running = false;
            GhostChanged();
        } else {
            Shape(m_Fixed, m_Snapped.X, m_Snapped.Y);
        }
        return true;
    }
    return false;
}

void CTrackArc::Abort()
{
    m_Fixed = 0;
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

void CTrackRectangle::OnBox(const T_POINT2D& a, const T_POINT2D& b, bool)
{
    if (a.X == b.X || a.Y == b.Y || !m_Doc)
        return;
    const T_POINT2D ring[4] = {{a.X, a.Y}, {b.X, a.Y}, {b.X, b.Y}, {a.X, b.Y}};
    CGhostPLine shape(m_View);
    RingToGhost(&shape, ring, 4);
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
