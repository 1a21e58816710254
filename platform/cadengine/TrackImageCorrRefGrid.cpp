// The image correction grid tool: it collects the four corners, the document makes the grid.
#include "platform/cadengine/TrackImageCorrRefGrid.h"
#include "platform/cadengine/DocumentBase.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"

#include <cmath>

CTrackImageCorrRefGrid::CTrackImageCorrRefGrid(CDocumentBase* doc, CGCadView* view)
    : CTrackerBase(doc, view, TRK_KIND_WORKING, TRK_TYPE_IMGCORRREFGRID, 18), m_Outline(new CGhostPLine(view)),
      m_Closing(new CGhostPLine(view))
{
    m_Ghost = m_Outline;
    m_Ghost2 = m_Closing;
    SetHelp(QString());
}

void CTrackImageCorrRefGrid::Shape(double x, double y)
{
    m_Outline->Clear();
    m_Closing->Clear();
    if (m_Fixed > 0) {
        for (int i = 0; i < m_Fixed; ++i)
            m_Outline->AddVertex(m_Corners[i].X, m_Corners[i].Y, -1e100);
        // The corner under the pointer is the last vertex of both lines: the snap skips a ghost's
        // last vertex, so it never lands on the place it is moving away from.
        m_Outline->AddVertex(x, y, -1e100);
        if (m_Fixed > 1) {
            m_Closing->AddVertex(m_Corners[0].X, m_Corners[0].Y, -1e100);
            m_Closing->AddVertex(x, y, -1e100);
        }
    }
    GhostChanged();
}

void CTrackImageCorrRefGrid::Reset()
{
    m_Fixed = 0;
    m_Running = false;
    Shape(0, 0);
}

void CTrackImageCorrRefGrid::Build()
{
    CGhostPLine corners(m_View);
    for (const T_POINT2D& c : m_Corners)
        corners.AddVertex(c.X, c.Y, -1e100);
    if (m_Doc)
        m_Doc->CreateImageCorrRefGrid(&corners);
    // Ready for the next grid, as the other drawing tools are after their shape.
    Reset();
    Finish(false);
}

void CTrackImageCorrRefGrid::Begin(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (!m_Running)
        m_Finished = false;
}

bool CTrackImageCorrRefGrid::Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (!m_Running || m_Fixed == 0)
        return false;
    Shape(snapped.X, snapped.Y);
    return true;
}

bool CTrackImageCorrRefGrid::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (!std::isfinite(snapped.X) || !std::isfinite(snapped.Y))
        return false;
    if (!m_Running) {
        m_Finished = false;
        m_Running = true;
    }
    // A click on the corner just fixed adds nothing (the second click of a double click).
    if (m_Fixed > 0 && m_Corners[m_Fixed - 1].X == snapped.X && m_Corners[m_Fixed - 1].Y == snapped.Y)
        return true;
    m_Corners[m_Fixed++] = snapped;
    SetLastPoint(snapped.X, snapped.Y);
    if (m_Fixed == kCorners)
        Build();
    else
        Shape(snapped.X, snapped.Y);
    return true;
}

bool CTrackImageCorrRefGrid::UndoLastCorner()
{
    if (m_Fixed == 0)
        return false;
    --m_Fixed;
    if (m_Fixed == 0) {
        m_Running = false;
        m_HasRef = false;
    } else {
        SetLastPoint(m_Corners[m_Fixed - 1].X, m_Corners[m_Fixed - 1].Y);
    }
    Shape(m_Snapped.X, m_Snapped.Y);
    return true;
}

bool CTrackImageCorrRefGrid::KeyPress(int32_t key)
{
    if (key == TRK_KEY_BACK || key == TRK_KEY_DELETE)
        return UndoLastCorner();
    return false;
}

void CTrackImageCorrRefGrid::Init()
{
    OfferTrackerUndo([this] { return UndoLastCorner(); });
}

void CTrackImageCorrRefGrid::Abort()
{
    m_Fixed = 0;
    Shape(0, 0);
    WithdrawTrackerUndo();
    CTrackerBase::Abort();
}
