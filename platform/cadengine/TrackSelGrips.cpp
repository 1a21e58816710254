// The grips of the selection tool: a polyline vertex dragged, a text or image turned by its
// handle or scaled by a corner. The tool only follows the drag; the document makes the undoable
// change.
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DocumentBase.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/ModifyImageParams.h"
#include "platform/cadengine/TrackSel.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
double Dist(const T_POINT2D& a, const T_POINT2D& b)
{
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

// v as a sx + b sy; false for sides that span no area.
bool InSides(const T_POINT2D& v, const T_POINT2D& sx, const T_POINT2D& sy, double& a, double& b)
{
    // Cramer's rule. With sx (4,0), sy (0,2) and v (2,1), det is 8 and a and b are both 0.5: half
    // of each side. The exact zero test rejects parallel or zero-length sides before the division.
    const double det = sx.X * sy.Y - sx.Y * sy.X;
    if (!std::isfinite(det) || det == 0)
        return false;
    a = (v.X * sy.Y - v.Y * sy.X) / det;
    b = (sx.X * v.Y - sx.Y * v.X) / det;
    return std::isfinite(a) && std::isfinite(b);
}
} // namespace

// An image's corners are its pixel corners (0,0), (w,0), (w,h), (0,h) put through its placement,
// so turned pictures come out right. The outputs may be partly written when this returns false.
bool CTrackSel::GetScaleCorners(const CCadEntity* e, T_POINT2D c[4], T_POINT2D& sideX, T_POINT2D& sideY)
{
    if (!e)
        return false;
    if (e->GetObjectID() == ECadObjType::Text) {
        if (!static_cast<const CEntityText*>(e)->GetTextBox(c))
            return false;
    } else if (e->GetObjectID() == ECadObjType::Image) {
        auto* img = static_cast<const CEntityImage*>(e);
        gcIMAGEPARAMS2 p;
        img->GetParamsEx(&p);
        const double w = img->GetPixelWidth(), h = img->GetPixelHeight();
        if (w <= 0 || h <= 0 || !gcImageParamsPoint(p, 0, 0, c[0]) || !gcImageParamsPoint(p, w, 0, c[1]) ||
            !gcImageParamsPoint(p, w, h, c[2]) || !gcImageParamsPoint(p, 0, h, c[3]))
            return false;
    } else {
        return false;
    }
    sideX = {c[1].X - c[0].X, c[1].Y - c[0].Y};
    sideY = {c[3].X - c[0].X, c[3].Y - c[0].Y};
    double a, b;
    // The solved values are thrown away; the call only checks that the two sides span an area,
    // which the later InSides calls on these sides divide by.
    return InSides(sideX, sideX, sideY, a, b);
}

// The distance from the kept point is measured in fractions of the sides, so the 1e-9 limit
// doesn't depend on the entity's size. A corner on the kept point has both fractions at 0 and
// could give no ratio.
bool CTrackSel::SScaleGrips::IsGrip(int i) const
{
    double a, b;
    return i >= 0 && i < 4 && InSides({Corners[i].X - Kept.X, Corners[i].Y - Kept.Y}, SideX, SideY, a, b) &&
           (std::fabs(a) > 1e-9 || std::fabs(b) > 1e-9);
}

bool CTrackSel::GetScaleGrips(const CCadEntity* e, SScaleGrips& g)
{
    if (!GetScaleCorners(e, g.Corners, g.SideX, g.SideY))
        return false;
    double z;
    if (e->GetObjectID() == ECadObjType::Text) {
        g.OneFactor = true;
        return e->GetReferencePoint(g.Kept.X, g.Kept.Y, z);
    }
    // An image placed by its six coefficients is not scaled (the document leaves it): no grips
    // that would do nothing.
    gcIMAGEPARAMS2 p;
    static_cast<const CEntityImage*>(e)->GetParamsEx(&p);
    if (p.Mode != 0)
        return false;
    g.OneFactor = false;
    g.Kept = {p.OriginX, p.OriginY};
    return std::isfinite(g.Kept.X) && std::isfinite(g.Kept.Y);
}

// Both positions are expressed in fractions of the sides from the kept point, then divided. With
// sides (4,0) and (0,2), kept point (0,0) and the corner at (4,2), dragging to (8,3) gives 2 and
// 1.5 for an image, and 2 on both axes for a text.
bool CTrackSel::ScaleFactors(const SScaleGrips& g, int corner, const T_POINT2D& to, double& factorX,
                             double& factorY)
{
    double a0, b0, a, b;
    if (!g.IsGrip(corner) ||
        !InSides({g.Corners[corner].X - g.Kept.X, g.Corners[corner].Y - g.Kept.Y}, g.SideX, g.SideY, a0, b0) ||
        !InSides({to.X - g.Kept.X, to.Y - g.Kept.Y}, g.SideX, g.SideY, a, b))
        return false;
    // A corner on a side through the kept point does not move along that side.
    const bool alongX = std::fabs(a0) > 1e-9, alongY = std::fabs(b0) > 1e-9;
    // The 1.0 stands in where the old distance is practically zero and can't be divided by.
    factorX = alongX ? a / a0 : 1.0;
    factorY = alongY ? b / b0 : 1.0;
    if (g.OneFactor) {
        const double f = alongX && alongY ? std::max(factorX, factorY) : alongX ? factorX : factorY;
        factorX = factorY = f;
    }
    // Dragged across the kept point or onto its line: no size to take.
    return std::isfinite(factorX) && std::isfinite(factorY) && factorX > 0 && factorY > 0;
}

// Each corner is split into its parts along the two sides, and each part is stretched by its own
// factor. This keeps a turned box aligned to its own axes, not to the drawing's.
void CTrackSel::ScaledCorners(const SScaleGrips& g, double fx, double fy, T_POINT2D out[4])
{
    for (int i = 0; i < 4; ++i) {
        double a = 0, b = 0;
        InSides({g.Corners[i].X - g.Kept.X, g.Corners[i].Y - g.Kept.Y}, g.SideX, g.SideY, a, b);
        out[i] = {g.Kept.X + fx * a * g.SideX.X + fy * b * g.SideY.X, g.Kept.Y + fx * a * g.SideX.Y + fy * b * g.SideY.Y};
    }
}

// The grip keeps an EUID, not a pointer, so the entity is looked up afresh when needed. Null means
// no grip, no manager, or nothing of that kind found under the EUID.
CCadEntity* CTrackSel::GripEntity() const
{
    CCadManager* mgr = m_View ? m_View->GetCadManager() : nullptr;
    return mgr && m_GripEUID ? dynamic_cast<CCadEntity*>(mgr->FindEntityByEUID(m_GripEUID)) : nullptr;
}

bool CTrackSel::GetTurnHandle(const CCadEntity* e, T_POINT2D& centre, T_POINT2D& handle) const
{
    double z;
    if (!e || !m_View || !e->GetReferencePoint(centre.X, centre.Y, z))
        return false;
    double a = 0;
    if (e->GetObjectID() == ECadObjType::Text) {
        // The escapement counts tenths of a degree: 900 becomes pi/2.
        a = static_cast<const CEntityText*>(e)->GetEscapement() * M_PI / 1800.0;
    } else if (e->GetObjectID() == ECadObjType::Image) {
        // Along the picture's own X axis, wherever its placement turns it.
        T_POINT2D c[4], sx, sy;
        if (GetScaleCorners(e, c, sx, sy)) {
            a = std::atan2(sx.Y, sx.X);
        } else {
            // Without a usable box the angle comes from the rotation field, which holds minus the
            // turn. An image placed by coefficients keeps angle 0 here.
            gcIMAGEPARAMS2 p;
            static_cast<const CEntityImage*>(e)->GetParamsEx(&p);
            if (p.Mode == 0 && std::isfinite(p.NegRotation))
                a = -p.NegRotation;
        }
    } else {
        return false;
    }
    // The arm is a pixel length converted to drawing units, so it looks equally long at every zoom
    // and FindGrip can compare against it in drawing units.
    const double d = m_View->PixelToRealSz(kTurnHandlePixels);
    handle = {centre.X + d * std::cos(a), centre.Y + d * std::sin(a)};
    return true;
}

// The mode and single-selection conditions match those in FindGrip; keep the two in step, or grips
// would show that can't be taken or be taken without showing.
void CTrackSel::PaintOverlay(QPainter& p) const
{
    CCadManager* mgr = m_View ? m_View->GetCadManager() : nullptr;
    if (!mgr || !m_Doc || m_Mode != 1 || mgr->GetSelEntityCount() != 1)
        return;
    const CCadEntity* e = mgr->FirstSelectEntityObj();
    if (!e || !e->IsVisible())
        return;
    const QColor ink = QColor::fromRgb(mgr->GetViewColors().Selection);
    // The margin keeps squares whose centre lies just outside the view but whose edge reaches into
    // it.
    const QRect screen = QRect(0, 0, m_View->GetWidth(), m_View->GetHeight()).adjusted(-8, -8, 8, 8);
    const int h = kGripHalfPixels;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    if (e->GetObjectID() == ECadObjType::PLine) {
        auto* pl = static_cast<const CEntityPLine*>(e);
        std::vector<QPoint> at;
        SVertex v;
        for (bool ok = pl->FirstVertex(v); ok; ok = pl->NextVertex(v)) {
            const QPoint q = m_View->RealToPixel(v.X, v.Y);
            if (!screen.contains(q))
                continue;
            // Reached at the 4097th vertex in view; vertices off screen don't count, so zooming in
            // brings the squares back.
            if (at.size() == size_t(kMaxGripSquares)) {
                at.clear(); // too dense to pick one anyway: the drawing stays readable
                break;
            }
            at.push_back(q);
        }
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(ink);
        for (const QPoint& q : at)
            p.drawRect(QRect(q.x() - h, q.y() - h, 2 * h + 1, 2 * h + 1));
    } else if (e->GetObjectID() == ECadObjType::Text || e->GetObjectID() == ECadObjType::Image) {
        SScaleGrips grips;
        if (GetScaleGrips(e, grips)) {
            p.setPen(QPen(Qt::black, 0));
            p.setBrush(Qt::NoBrush);
            for (int i = 0; i < 4; ++i) {
                const QPoint q = m_View->RealToPixel(grips.Corners[i].X, grips.Corners[i].Y);
                if (grips.IsGrip(i) && screen.contains(q))
                    p.drawRect(QRect(q.x() - h, q.y() - h, 2 * h, 2 * h));
            }
        }
        T_POINT2D centre, handle;
        // Separate from the scale grips on purpose: an image placed by coefficients has no corner
        // squares but still gets its turning handle.
        if (GetTurnHandle(e, centre, handle)) {
            const QPoint c = m_View->RealToPixel(centre.X, centre.Y);
            const QPoint k = m_View->RealToPixel(handle.X, handle.Y);
            p.setPen(QPen(ink, 0, Qt::DashLine));
            p.drawLine(c, k);
            p.setPen(QPen(Qt::black, 0));
            p.setBrush(ink);
            p.drawRect(QRect(c.x() - h, c.y() - h, 2 * h + 1, 2 * h + 1));
            p.setRenderHint(QPainter::Antialiasing, true);
            p.drawEllipse(QPointF(k), h + 1, h + 1);
        }
    }
    p.restore();
}

// Expects m_Grip to be None on entry, as DropGrip and Abort leave it: the tests below read m_Grip
// to learn whether this call found something. On success the fields of the grip found are filled
// for Continue and End.
bool CTrackSel::FindGrip(const T_POINT2D& at)
{
    CCadManager* mgr = m_View ? m_View->GetCadManager() : nullptr;
    if (!mgr || !m_Doc || m_Mode != 1 || mgr->GetSelEntityCount() != 1)
        return false;
    CCadEntity* e = mgr->FirstSelectEntityObj();
    if (!e)
        return false;
    // The reach is never less than 5 pixels, converted to drawing units.
    const double tol = std::max(PickDistance(), m_View->PixelToRealSz(kClickPixels + 2));
    if (e->GetObjectID() == ECadObjType::PLine) {
        auto* p = static_cast<CEntityPLine*>(e);
        double best = tol;
        SVertex v, prev;
        bool hasPrev = false;
        for (bool ok = p->FirstVertex(v); ok; ok = p->NextVertex(v)) {
            const double d = Dist(at, {v.X, v.Y});
            // The nearest vertex within reach wins, and the later one on a tie. With a reach of 6
            // and distances 5, 2, 3 for A, B, C, A is taken first, B replaces it with A as its
            // previous neighbour, and C becomes the next one.
            if (v.hVertex && d <= best) {
                best = d;
                m_Grip = EGrip::Vertex;
                m_GripVertexUID = v.hVertex->UniqueID;
                m_GripZ = v.Z;
                m_HasPrev = hasPrev;
                m_GripPrev = {prev.X, prev.Y};
                // The next neighbour isn't known yet; one found for an earlier candidate must not
                // survive.
                m_HasNext = false;
            } else if (m_Grip == EGrip::Vertex && !m_HasNext && prev.hVertex &&
                       prev.hVertex->UniqueID == m_GripVertexUID) {
                m_HasNext = true;
                m_GripNext = {v.X, v.Y};
            }
            prev = v;
            hasPrev = true;
        }
        // A closed polyline's first and last vertices are neighbours.
        if (m_Grip == EGrip::Vertex && p->IsClosed() && p->GetVertexCount() > 2) {
            // The walk leaves the first vertex without a previous neighbour and the last without a
            // next one; only those gaps are filled. With two vertices the other end is already the
            // neighbour.
            SVertex first, last;
            p->FirstVertex(first);
            p->GetVertexByPosition(p->GetVertexCount() - 1, last);
            if (!m_HasPrev && first.hVertex && first.hVertex->UniqueID == m_GripVertexUID) {
                m_HasPrev = true;
                m_GripPrev = {last.X, last.Y};
            }
            if (!m_HasNext && last.hVertex && last.hVertex->UniqueID == m_GripVertexUID) {
                m_HasNext = true;
                m_GripNext = {first.X, first.Y};
            }
        }
    } else if (e->GetObjectID() == ECadObjType::Text || e->GetObjectID() == ECadObjType::Image) {
        T_POINT2D centre, handle;
        SScaleGrips grips;
        // The turning handle is tried first, so it wins where a corner is also within reach.
        if (GetTurnHandle(e, centre, handle) && Dist(at, handle) <= tol) {
            m_Grip = e->GetObjectID() == ECadObjType::Text ? EGrip::Text : EGrip::Image;
            m_GripCentre = centre;
            // Kept so that End can turn an image by the change in angle since the press.
            m_GripStartAngle = std::atan2(handle.Y - centre.Y, handle.X - centre.X);
        } else if (GetScaleGrips(e, grips)) {
            double best = tol;
            for (int i = 0; i < 4; ++i) {
                const double d = Dist(at, grips.Corners[i]);
                if (grips.IsGrip(i) && d <= best) {
                    best = d;
                    m_Grip = EGrip::Scale;
                    // A copy of the box as it was at the press, so the factors are always measured
                    // from the same start.
                    m_Scale = grips;
                    m_ScaleCorner = i;
                }
            }
        }
    }
    if (m_Grip == EGrip::None)
        return false;
    m_GripEUID = e->AutoCreateEUID();
    return true;
}

// Returns the tool to idle without touching the entity. End calls it before the document's change,
// and Escape calls it to give up the drag.
void CTrackSel::DropGrip()
{
    m_Grip = EGrip::None;
    m_GripEUID = 0;
    m_GripVertexUID = 0;
    m_Pressed = false;
    m_Running = false;
    ClearBox();
}

void CTrackSel::Begin(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    // FindGrip stands last because it stores the grip it finds. A box waiting for its second
    // corner, or Shift held, must reach the base class without a grip being taken.
    if (!m_HasFirst && (m_Shift & TRK_SHIFT) == 0 && FindGrip(real)) {
        Note(pixel, snapped, real);
        m_Pressed = true;
        m_FirstPixel = pixel;
        m_First = real;
        return;
    }
    CTrackRubberBox::Begin(pixel, snapped, real);
}

bool CTrackSel::Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    if (m_Grip == EGrip::None)
        return CTrackRubberBox::Continue(pixel, snapped, real);
    Note(pixel, snapped, real);
    // Up to 3 pixels, counted as horizontal plus vertical movement, is still a click: an offset of
    // (2,1) is one, (2,2) starts the drag.
    if (!m_Pressed || (pixel - m_FirstPixel).manhattanLength() <= kClickPixels)
        return false;
    m_Running = true;
    // The ghost: the moved vertex between its neighbours, or the handle's arm.
    m_Box->Clear();
    if (m_Grip == EGrip::Vertex) {
        if (m_HasPrev)
            m_Box->AddVertex(m_GripPrev.X, m_GripPrev.Y, 0);
        m_Box->AddVertex(snapped.X, snapped.Y, 0);
        if (m_HasNext)
            m_Box->AddVertex(m_GripNext.X, m_GripNext.Y, 0);
        // A vertex without neighbours is added twice, so that the ghost has two vertices like any
        // other line.
        if (m_Box->GetVertexCount() == 1)
            m_Box->AddVertex(snapped.X, snapped.Y, 0);
    } else if (m_Grip == EGrip::Scale) {
        // The box the release would give: scaled about the point the scaling keeps.
        double fx, fy;
        if (ScaleFactors(m_Scale, m_ScaleCorner, real, fx, fy)) {
            T_POINT2D q[4];
            ScaledCorners(m_Scale, fx, fy, q);
            // Five vertices for four corners: the last repeats the first and closes the outline.
            for (int i = 0; i <= 4; ++i)
                m_Box->AddVertex(q[i % 4].X, q[i % 4].Y, 0);
        } else {
            // No valid factors here, so a plain line from the kept point replaces the box; a
            // release at this spot changes nothing.
            m_Box->AddVertex(m_Scale.Kept.X, m_Scale.Kept.Y, 0);
            m_Box->AddVertex(real.X, real.Y, 0);
        }
    } else {
        m_Box->AddVertex(m_GripCentre.X, m_GripCentre.Y, 0);
        m_Box->AddVertex(real.X, real.Y, 0);
    }
    GhostChanged();
    return true;
}

bool CTrackSel::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    if (m_Grip == EGrip::None)
        return CTrackRubberBox::End(pixel, snapped, real);
    Note(pixel, snapped, real);
    const bool dragged = m_Pressed && (pixel - m_FirstPixel).manhattanLength() > kClickPixels;
    // Everything the change needs is copied before DropGrip, which clears the grip, its EUID and
    // the vertex UID. GripEntity must also run before it, since it looks up by that EUID.
    const EGrip grip = m_Grip;
    CCadEntity* e = GripEntity();
    const gcUNIQUEID vertexUID = m_GripVertexUID;
    const double startAngle = m_GripStartAngle, z0 = m_GripZ;
    const T_POINT2D centre = m_GripCentre;
    const SScaleGrips scale = m_Scale;
    const int scaleCorner = m_ScaleCorner;
    const bool copy = (m_Shift & TRK_CTRL) != 0;
    DropGrip();
    // Judged by the release position alone, so a drag brought back to within 3 pixels of the press
    // ends as a click.
    if (!dragged)
        return OnClick(snapped); // a click on a grip is a click
    if (!e || !m_Doc)
        return true;
    if (grip == EGrip::Vertex) {
        auto* p = dynamic_cast<CEntityPLine*>(e);
        SVertex v;
        bool found = false;
        // The vertex is found again by its UniqueID, since only that was kept from the press. The
        // step is skipped once found, so v stays on the match; without a match nothing moves.
        for (bool ok = p && p->FirstVertex(v); ok && !found; ok = !found && p->NextVertex(v))
            found = v.hVertex && v.hVertex->UniqueID == vertexUID;
        if (!found)
            return true;
        // Snapped onto a survey point, the vertex takes that point's elevation and the point is
        // passed along; otherwise it keeps the elevation it had at the press.
        CCadEntity* point = m_SnapEntity && m_SnapEntity->GetObjectID() == ECadObjType::Point ? m_SnapEntity : nullptr;
        const double z = point ? static_cast<CEntityPoint*>(point)->GetZ() : z0;
        m_Doc->MoveVertexFromTracker(v, point, snapped.X, snapped.Y, z);
        return true;
    }
    if (grip == EGrip::Scale) {
        double fx, fy;
        // Uses the unsnapped position, as the ghost does, so the result matches the box last
        // shown.
        if (ScaleFactors(scale, scaleCorner, real, fx, fy))
            m_Doc->ScaleTextOrImage(e, fx, fy);
        return true;
    }
    const double a = std::atan2(real.Y - centre.Y, real.X - centre.X);
    if (!std::isfinite(a))
        return true;
    // A text gets the direction from its centre to the cursor as its new angle; an image gets only
    // the difference from the start. That difference isn't wrapped: from 170 to -170 degrees
    // passes 340, the same direction as -20.
    if (grip == EGrip::Text)
        m_Doc->RotateTextFromTracker(static_cast<CEntityText*>(e), copy, a);
    else
        // The placement's rotation field holds minus the turn: a counter-clockwise drag lowers it.
        m_Doc->RotateImageFromTracker(e, copy, -(a - startAngle));
    return true;
}

bool CTrackSel::KeyPress(int32_t key)
{
    // Escape during a grip drag ends only the drag; without a grip the key goes to the base class.
    if (key == TRK_KEY_ESCAPE && m_Grip != EGrip::None) {
        DropGrip();
        return true;
    }
    return CTrackRubberBox::KeyPress(key);
}

// The grip is cleared here because the base class knows nothing of it; left set, it would steer
// the next Continue and End into the grip branches.
void CTrackSel::Abort()
{
    m_Grip = EGrip::None;
    m_GripEUID = 0;
    CTrackRubberBox::Abort();
}
