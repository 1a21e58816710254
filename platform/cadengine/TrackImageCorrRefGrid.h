#pragma once
// The image correction grid tool: four clicks fix the grid's corners (on the places snapped to),
// a rubber-band quadrilateral following the pointer meanwhile; Backspace, Delete or the undo
// command drops the last corner. The fourth click hands the corners to the document, which makes
// the grid, and the tool starts the next one.

#include "platform/cadengine/TrackerBase.h"

class CGhostPLine;

class CTrackImageCorrRefGrid : public CTrackerBase {
public:
    CTrackImageCorrRefGrid(CDocumentBase* doc, CGCadView* view);

    static constexpr int kCorners = 4;
    // Corners fixed so far in the grid under way.
    int GetFixedCount() const { return m_Fixed; }

    void Begin(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool KeyPress(int32_t key) override;
    void Init() override;
    void Abort() override;
    bool WantCONSTRAINT() const override { return true; }
    bool ClearSelectionOnTakeOver() const override { return true; }
    // Drops the last fixed corner; false when none is left.
    bool UndoLastCorner();

private:
    // The outline: the fixed corners and the one under the pointer, closed back to the first.
    void Shape(double x, double y);
    void Build();
    void Reset();

    CGhostPLine* m_Outline;
    CGhostPLine* m_Closing;
    T_POINT2D m_Corners[kCorners] = {};
    int m_Fixed = 0;
};
