#pragma once
// Moves one node of an image correction grid: a press near a node (within the pick distance)
// takes it, the drag shows it on rubber lines to its neighbours in the grid, the release puts it
// where the snap lands, through the document (one undo step). A press away from the nodes, or a
// release where it was pressed, changes nothing; Escape drops the drag.
//
// The grid is kept by its id and looked up at each press and release: deleted meanwhile, the tool
// does nothing.

#include "platform/cadengine/TrackerBase.h"

class CGhostPLine;
class CEntityImageCorrRefGrid;

class CTrackMovePtOfImageCorrRefGrid : public CTrackerBase {
public:
    CTrackMovePtOfImageCorrRefGrid(CDocumentBase* doc, CGCadView* view, CCadEntity* grid);

    uint32_t GetGridEUID() const { return m_GridEUID; }
    // The grid, or null when it is gone.
    CEntityImageCorrRefGrid* GetGrid() const;
    // The node taken by the press under way; false when none.
    bool GetDraggedNode(int& row, int& col) const;

    void Begin(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool KeyPress(int32_t key) override;
    void Abort() override;

private:
    // The node nearest to (x, y) within the pick distance; false when none.
    bool FindNode(const T_POINT2D& at, int& row, int& col) const;
    // The node at p on lines to its neighbours.
    void Shape(const T_POINT2D& p);
    // Where the node goes for a step: the snapped place, unless that is the shown node itself.
    T_POINT2D Target(const T_POINT2D& snapped, const T_POINT2D& real) const;
    void DropDrag();

    uint32_t m_GridEUID = 0;
    bool m_Pressed = false;
    int m_Row = -1, m_Col = -1;
    QPoint m_FirstPixel;
    // The node's neighbours: column - 1, column + 1, row - 1, row + 1; absent ones are not drawn.
    T_POINT2D m_Near[4] = {};
    bool m_HasNear[4] = {};
    // Where the node is shown: the rubber lines' own vertex.
    T_POINT2D m_Shown{};
    bool m_HasShown = false;
    CGhostPLine* m_Across;
    CGhostPLine* m_Along;
};
