// The view tools (pan, dynamic zoom, zoom window) and the box-taking base with its rectangle pick.
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/TrackFitWin.h"
#include "platform/cadengine/TrackGetRectangle.h"
#include "platform/cadengine/TrackPan.h"
#include "platform/cadengine/TrackZoom.h"

#include <algorithm>
#include <cmath>

// ---- box ----

CTrackRubberBox::CTrackRubberBox(CDocumentBase* doc, CGCadView* view, int32_t kind, int32_t typeId, int32_t cursorId)
    : CTrackerBase(doc, view, kind, typeId, cursorId), m_Box(new CGhostPLine(view))
{
    // Handing the ghost to the base makes the base its owner; m_Box stays as the typed way to its
    // vertices.
    m_Ghost = m_Box;
}

// The corners may be any two opposite ones: (0, 0) and (4, 3) give (0, 0), (4, 0), (4, 3), (0, 3)
// and (0, 0) again to close the outline.
void CTrackRubberBox::ShowBox(const T_POINT2D& a, const T_POINT2D& b)
{
    m_Box->Clear();
    m_Box->AddVertex(a.X, a.Y, 0);
    m_Box->AddVertex(b.X, a.Y, 0);
    m_Box->AddVertex(b.X, b.Y, 0);
    m_Box->AddVertex(a.X, b.Y, 0);
    m_Box->AddVertex(a.X, a.Y, 0);
    GhostChanged();
}

void CTrackRubberBox::ClearBox()
{
    // An empty box costs no repaint, so callers need not know whether one is shown.
    if (m_Box->GetVertexCount() == 0)
        return;
    m_Box->Clear();
    GhostChanged();
}

void CTrackRubberBox::Begin(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    m_Pressed = true;
    // Once a first corner is taken, the press for the second must not move it.
    if (!m_HasFirst) {
        m_FirstPixel = pixel;
        m_First = snapped;
    }
}

bool CTrackRubberBox::Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    // The length is |dx| + |dy|, so 3 pixels across and 2 down count as 5. Up to and including
    // kClickPixels the press is still a click.
    const bool dragging = m_Pressed && (pixel - m_FirstPixel).manhattanLength() > kClickPixels;
    if (!m_HasFirst && !dragging)
        return false;
    m_Running = true;
    ShowBox(m_First, MovingCorner(snapped));
    return true;
}

// A release takes one of three ways: a click offers itself to OnClick and else becomes the first
// corner, a drag takes both corners at once, and a release with a first corner already held takes
// the second.
bool CTrackRubberBox::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    const bool wasPressed = m_Pressed;
    // Cleared before any return, so no outcome leaves the tool believing the button is still down.
    m_Pressed = false;
    const bool dragged = wasPressed && (pixel - m_FirstPixel).manhattanLength() > kClickPixels;
    if (!m_HasFirst && !dragged) {
        if (OnClick(snapped))
            return true;
        // The first corner of a box made by two clicks.
        T_POINT2D first = snapped;
        // TakeCorner may alter the point, so it works on a copy; a refusal leaves m_First
        // untouched.
        if (!TakeCorner(first, 0))
            return false;
        m_First = first;
        m_HasFirst = true;
        m_Running = true;
        return true;
    }
    // A dragged box has not taken its first corner yet; once taken, it is kept as the first of
    // two clicks should the second be refused.
    if (!m_HasFirst) {
        T_POINT2D first = m_First;
        // The corner pressed at the start of the drag is put to TakeCorner only now, since until
        // the release the press could still have been a click.
        if (!TakeCorner(first, 0)) {
            m_Running = false;
            ClearBox();
            return false;
        }
        m_First = first;
        m_HasFirst = true;
    }
    T_POINT2D corner = snapped;
    // The first corner survives this refusal: the box is shown again and the next release is taken
    // as another try at the second corner.
    if (!TakeCorner(corner, 1)) {
        m_Running = true;
        ShowBox(m_First, MovingCorner(snapped));
        return false;
    }
    const T_POINT2D a = m_First, b = MovingCorner(corner);
    // The state is reset before OnBox because an override may finish the tool, and its OnFinish
    // handler should find no input under way.
    m_HasFirst = false;
    m_Running = false;
    ClearBox();
    OnBox(a, b, dragged);
    return true;
}

void CTrackRubberBox::Abort()
{
    // m_Running is left to the base's Abort, which reads it to decide whether to report the
    // cancellation.
    m_HasFirst = false;
    m_Pressed = false;
    ClearBox();
    CTrackerBase::Abort();
}

// ---- pan ----

CTrackPan::CTrackPan(CDocumentBase* doc, CGCadView* view)
    : CTrackerBase(doc, view, TRK_KIND_TEMPORARY, TRK_TYPE_PAN, 15)
{
}

void CTrackPan::Begin(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    m_Start = pixel;
    m_Running = true;
    if (m_View)
        m_View->StartPan();
}

bool CTrackPan::Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (!m_Running || !m_View)
        return false;
    // The offset is the whole way from the pressed pixel, not the step since the last move:
    // pressed at x 100, moves to 110 and 130 pass 10 and then 30.
    m_View->ScrollTo(pixel.x() - m_Start.x(), pixel.y() - m_Start.y());
    return true;
}

bool CTrackPan::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    if (!m_Running)
        return false;
    // Applies the release pixel itself, which no move need have reported.
    Continue(pixel, snapped, real);
    m_Running = false;
    if (m_View)
        m_View->EndPan();
    return true;
}

void CTrackPan::Abort()
{
    // Only a pan under way is taken back to offset 0 and closed, so EndPan is not called without
    // its StartPan.
    if (m_Running && m_View) {
        m_View->ScrollTo(0, 0);
        m_View->EndPan();
    }
    CTrackerBase::Abort();
}

// ---- dynamic zoom ----

CTrackZoom::CTrackZoom(CDocumentBase* doc, CGCadView* view)
    : CTrackerBase(doc, view, TRK_KIND_TEMPORARY, TRK_TYPE_ZOOM, 14)
{
}

void CTrackZoom::Begin(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    m_Start = pixel;
    m_Factor = 1.0;
    m_Running = true;
    // The pressed pixel is handed over once, as the fixed point; later calls pass only a factor.
    if (m_View)
        m_View->StartDynamicZoom(pixel.x(), pixel.y());
}

bool CTrackZoom::Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (!m_Running || !m_View)
        return false;
    // Bounded so that a long drag cannot make the frame unusable.
    const double dy = std::clamp(double(pixel.y() - m_Start.y()), -3000.0, 3000.0);
    // Pixel y grows downwards, so a drag of 100 up gives 2 and one of 100 down gives 0.5. The
    // bound of 3000 keeps the factor between 2^-30 and 2^30. It is measured from the press, so
    // returning there gives 1 again.
    m_Factor = std::pow(2.0, -dy / kPixelsPerDoubling);
    m_View->DynamicZoom(m_Factor);
    return true;
}

bool CTrackZoom::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    if (!m_Running)
        return false;
    Continue(pixel, snapped, real);
    // m_Factor keeps the final zoom for GetFactor until the next press or an abort.
    m_Running = false;
    if (m_View)
        m_View->EndDynamicZoom();
    return true;
}

void CTrackZoom::Abort()
{
    if (m_Running && m_View) {
        // Back to factor 1 before closing, so that the abandoned zoom is not what the view ends
        // on.
        m_View->DynamicZoom(1.0);
        m_View->EndDynamicZoom();
    }
    m_Factor = 1.0;
    CTrackerBase::Abort();
}

// ---- zoom window ----

CTrackFitWin::CTrackFitWin(CDocumentBase* doc, CGCadView* view)
    : CTrackRubberBox(doc, view, TRK_KIND_TEMPORARY, TRK_TYPE_FITWIN, 16)
{
}

void CTrackFitWin::OnBox(const T_POINT2D& a, const T_POINT2D& b, bool)
{
    // A box without width or height gives no window to fit, so the view stays as it is.
    if (!m_View || a.X == b.X || a.Y == b.Y)
        return;
    // Sorting lets the box be drawn in any direction: (5, 1) and (2, 7) become 2, 1, 5, 7.
    SCadBox box{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    m_View->FitWindowEx(box);
}

// ---- rectangle pick ----

CTrackGetRectangle::CTrackGetRectangle(CDocumentBase* doc, CGCadView* view)
    : CTrackRubberBox(doc, view, TRK_KIND_WORKING, TRK_TYPE_PICK, 16)
{
}

void CTrackGetRectangle::OnBox(const T_POINT2D& a, const T_POINT2D& b, bool)
{
    // Drawing y grows upwards, so the top is the larger y: (5, 1) and (2, 7) give left top (2, 7)
    // and right bottom (5, 1).
    m_LeftTop = T_POINT2D{std::min(a.X, b.X), std::max(a.Y, b.Y)};
    m_RightBottom = T_POINT2D{std::max(a.X, b.X), std::min(a.Y, b.Y)};
    // Both corners are stored first, because OnFinish may read them during this call.
    Finish(false);
}
