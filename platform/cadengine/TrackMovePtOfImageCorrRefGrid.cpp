// Moving a node of an image correction grid. The tool only follows the drag; the document makes
// the undoable change.
#include "platform/cadengine/TrackMovePtOfImageCorrRefGrid.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DocumentBase.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/TrackRubberBox.h"

#include <cmath>

CTrackMovePtOfImageCorrRefGrid::CTrackMovePtOfImageCorrRefGrid(CDocumentBase* doc, CGCadView* view, CCadEntity* grid)
    : CTrackerBase(doc, view, TRK_KIND_WORKING, TRK_TYPE_IMGCORRREFGRID_MOVEPT, -2), m_Across(new CGhostPLine(view)),
      m_Along(new CGhostPLine(view))
{
    m_Ghost = m_Across;
    m_Ghost2 = m_Along;
    if (grid && grid->GetObjectID() == ECadObjType::ImageCorrRefGrid)
        m_GridEUID = grid->AutoCreateEUID();
}

CEntityImageCorrRefGrid* CTrackMovePtOfImageCorrRefGrid::GetGrid() const
{
    CCadManager* mgr = m_View ? m_View->GetCadManager() : (m_Doc ? m_Doc->GetCadManager() : nullptr);
    CBaseEntity* e = mgr && m_GridEUID ? mgr->FindEntityByEUID(m_GridEUID) : nullptr;
    return e && e->GetObjectID() == ECadObjType::ImageCorrRefGrid ? static_cast<CEntityImageCorrRefGrid*>(e) : nullptr;
}

bool CTrackMovePtOfImageCorrRefGrid::GetDraggedNode(int& row, int& col) const
{
    if (!m_Pressed)
        return false;
    row = m_Row;
    col = m_Col;
    return true;
}

bool CTrackMovePtOfImageCorrRefGrid::FindNode(const T_POINT2D& at, int& row, int& col) const
{
    const CEntityImageCorrRefGrid* g = GetGrid();
    if (!g)
        return false;
    double best = PickDistance();
    bool found = false;
    for (int r = 0; r < g->GetRowCount(); ++r)
        for (int c = 0; c < g->GetColCount(); ++c) {
            T_POINT2D p;
            if (!g->GetGridPtCoordsByRC(r, c, p))
                continue;
            const double d = std::hypot(p.X - at.X, p.Y - at.Y);
            if (d <= best) {
                best = d;
                row = r;
                col = c;
                found = true;
            }
        }
    return found;
}

void CTrackMovePtOfImageCorrRefGrid::Shape(const T_POINT2D& p)
{
    m_Across->Clear();
    m_Along->Clear();
    // The row through the node in one ghost, the column in the other; a border node has one
    // side only.
    auto line = [&p, this](CGhostPLine* g, int before, int after) {
        if (m_HasNear[before])
            g->AddVertex(m_Near[before].X, m_Near[before].Y, -1e100);
        g->AddVertex(p.X, p.Y, -1e100);
        if (m_HasNear[after])
            g->AddVertex(m_Near[after].X, m_Near[after].Y, -1e100);
    };
    line(m_Across, 0, 1);
    line(m_Along, 2, 3);
    m_Shown = p;
    m_HasShown = true;
    GhostChanged();
}

T_POINT2D CTrackMovePtOfImageCorrRefGrid::Target(const T_POINT2D& snapped, const T_POINT2D& real) const
{
    // The snap sees the rubber lines' own node, where the node was a step ago: landing there
    // would hold it still while the pointer moves on.
    if (m_HasShown && snapped.X == m_Shown.X && snapped.Y == m_Shown.Y)
        return real;
    return snapped;
}

void CTrackMovePtOfImageCorrRefGrid::DropDrag()
{
    m_Pressed = false;
    m_Running = false;
    m_HasShown = false;
    m_Row = m_Col = -1;
    m_Across->Clear();
    m_Along->Clear();
    GhostChanged();
}

void CTrackMovePtOfImageCorrRefGrid::Begin(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    DropDrag();
    int row = -1, col = -1;
    const CEntityImageCorrRefGrid* g = GetGrid();
    // The node is taken where the pointer really is: a snap could have moved it onto another.
    if (!g || !FindNode(real, row, col))
        return;
    m_Finished = false;
    m_Pressed = true;
    m_Row = row;
    m_Col = col;
    m_FirstPixel = pixel;
    const int dr[4] = {0, 0, -1, 1}, dc[4] = {-1, 1, 0, 0};
    for (int i = 0; i < 4; ++i)
        m_HasNear[i] = g->GetGridPtCoordsByRC(row + dr[i], col + dc[i], m_Near[i]);
    T_POINT2D node;
    if (g->GetGridPtCoordsByRC(row, col, node))
        SetLastPoint(node.X, node.Y);
}

bool CTrackMovePtOfImageCorrRefGrid::Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (!m_Pressed || (pixel - m_FirstPixel).manhattanLength() <= CTrackRubberBox::kClickPixels)
        return false;
    m_Running = true;
    Shape(Target(snapped, real));
    return true;
}

bool CTrackMovePtOfImageCorrRefGrid::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    if (!m_Pressed)
        return false;
    const bool dragged = (pixel - m_FirstPixel).manhattanLength() > CTrackRubberBox::kClickPixels;
    const int row = m_Row, col = m_Col;
    const T_POINT2D to = Target(snapped, real);
    DropDrag();
    if (!dragged)
        return true; // a click on a node moves nothing
    CEntityImageCorrRefGrid* g = GetGrid();
    if (!g || !m_Doc || row >= g->GetRowCount() || col >= g->GetColCount())
        return true;
    m_Doc->MoveImageCorrRefGridPtFromTracker(g, row, col, to.X, to.Y);
    SetLastPoint(to.X, to.Y);
    Finish(false);
    return true;
}

bool CTrackMovePtOfImageCorrRefGrid::KeyPress(int32_t key)
{
    if (key == TRK_KEY_ESCAPE && m_Pressed) {
        DropDrag();
        return true;
    }
    return false;
}

void CTrackMovePtOfImageCorrRefGrid::Abort()
{
    CTrackerBase::Abort(); // first: it tells OnFinish only about a drag under way
    DropDrag();
}
