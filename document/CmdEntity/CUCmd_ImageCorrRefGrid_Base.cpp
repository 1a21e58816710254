/*
 * Keeps a correction grid as plain values while it is out of the drawing and builds a new entity
 * from them. A create command is filled from its parameters; a delete command starts with little
 * more than the entity's id and reads the rest in CaptureAndDelete. Rebuild serves both and
 * prefers the full point list, falling back on the four corners when the list is empty.
 */
#include "document/CmdEntity/CUCmd_ImageCorrRefGrid_Base.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"

#include <algorithm>

CUCmd_ImageCorrRefGrid_CreateEntity::CUCmd_ImageCorrRefGrid_CreateEntity(
    const CUCmd_ImageCorrRefGrid_CreateEntity_Params& p)
    : CUCmd_ImageCorrRefGrid_Base(p.CadManager, true)
{
    m_Snap.Name = p.Name;
    m_Snap.Code.Set(p.Code);
    m_Snap.TakeStyle(p);
    m_Rows = p.Rows;
    m_Cols = p.Cols;
    for (int i = 0; i < 4; ++i)
        m_Corner[i] = p.Corner[i];
    m_Points = p.Points;
}

CUCmd_ImageCorrRefGrid_DeleteEntity::CUCmd_ImageCorrRefGrid_DeleteEntity(CCadEntity* grid)
    : CUCmd_ImageCorrRefGrid_Base(grid ? grid->GetCadManager() : nullptr, false)
{
    m_Snap.EUID = EuidOrZero(grid);
}

bool CUCmd_ImageCorrRefGrid_Base::CaptureAndDelete()
{
    auto* g = static_cast<CEntityImageCorrRefGrid*>(m_Snap.Find(ECadObjType::ImageCorrRefGrid));
    if (!g)
        return false;
    m_Snap.Capture(g);
    // A negative count becomes 0 before the cast; -1 would otherwise turn into 4294967295 and the
    // loops below would run almost without end.
    m_Rows = uint32_t(std::max(0, g->GetRowCount()));
    m_Cols = uint32_t(std::max(0, g->GetColCount()));
    m_Points.clear();
    m_Points.reserve(size_t(m_Rows) * m_Cols);
    for (uint32_t r = 0; r < m_Rows; ++r) {
        for (uint32_t c = 0; c < m_Cols; ++c) {
            T_POINT2D p{};
            g->GetGridPtCoordsByRC(int(r), int(c), p);
            m_Points.push_back(p);
            const bool lastRow = r + 1 == m_Rows, lastCol = c + 1 == m_Cols;
            // Corners run around the grid: with 3 rows and 4 columns they are nodes (0,0), (0,3),
            // (2,3) and (2,0). The r > 0 and c > 0 tests keep one node from filling two corners in
            // a grid of a single row or column.
            if (r == 0 && c == 0)
                m_Corner[0] = p;
            if (r == 0 && lastCol && c > 0)
                m_Corner[1] = p;
            if (lastRow && lastCol && r > 0 && c > 0)
                m_Corner[2] = p;
            if (lastRow && c == 0 && r > 0)
                m_Corner[3] = p;
        }
    }
    delete g;
    return true;
}

bool CUCmd_ImageCorrRefGrid_Base::Rebuild()
{
    if (!m_Snap.Mgr)
        return false;
    // A point list that is neither empty nor one point per node is refused rather than read past.
    const size_t nodes = size_t(m_Rows) * m_Cols;
    if (!m_Points.empty() && m_Points.size() != nodes)
        return false;
    auto* g = new CEntityImageCorrRefGrid(m_Snap.Mgr);
    m_Snap.Identify(g);
    m_Snap.ApplyCommon(g);
    g->SetRowCount(int(m_Rows));
    g->SetColCount(int(m_Cols));
    // The order differs by source: full points are written after the engine's Rebuild, while
    // corners must be in place before it so that it has them to work from.
    if (!m_Points.empty()) {
        g->Rebuild();
        // Nodes lie row by row, as CaptureAndDelete pushed them: with 4 columns, row 2 and column
        // 1 is element 9.
        for (uint32_t r = 0; r < m_Rows; ++r)
            for (uint32_t c = 0; c < m_Cols; ++c)
                g->SetGridPtCoordsByRC(int(r), int(c), m_Points[size_t(r) * m_Cols + c]);
    } else if (m_Rows && m_Cols) {
        g->SetGridPtCoordsByRC(0, 0, m_Corner[0]);
        g->SetGridPtCoordsByRC(0, int(m_Cols) - 1, m_Corner[1]);
        g->SetGridPtCoordsByRC(int(m_Rows) - 1, int(m_Cols) - 1, m_Corner[2]);
        g->SetGridPtCoordsByRC(int(m_Rows) - 1, 0, m_Corner[3]);
        g->Rebuild();
    }
    m_Snap.Finish(g);
    return true;
}
