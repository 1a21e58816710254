#pragma once
// The polyline tool. Each click fixes a vertex (on the point snapped to, when it is one); the
// rubber-band vertex follows the pointer. Enter, F9 or a double click ends the shape, Backspace or
// Delete drops the last vertex; a line (usage 0) ends at its second vertex. The shape becomes a
// polyline through the document (closed for the polygon usages), replaces the vertices of the
// entity being edited again, or, for the area usage, is only reported to OnFinish.

#include "platform/cadengine/TrackerBase.h"

class CGhostPLine;

// What the polyline tool draws.
enum CTrackPLineEntityUsage : int32_t {
    PLINE_USAGE_LINE = 0,
    PLINE_USAGE_OPEN = 1,
    PLINE_USAGE_POLYGON = 2,
    PLINE_USAGE_PARALLEL = 3,
    PLINE_USAGE_AREA = 4
};

class CTrackPLine : public CTrackerBase {
public:
    // Takes the ghost (owned from here on); without one it makes its own. A ghost that already
    // has vertices is continued from its last vertex.
    CTrackPLine(CDocumentBase* doc, CGCadView* view, CTrackPLineEntityUsage usage, CGhostPLine* ghost = nullptr);

    CTrackPLineEntityUsage GetUsage() const { return m_Usage; }
    CGhostPLine* GetGhostPLine() const { return m_PLine; }
    // Vertices fixed so far (the rubber-band one not counted).
    int GetFixedCount() const { return m_Fixed; }
    bool IsClosedUsage() const { return m_Usage == PLINE_USAGE_POLYGON || m_Usage == PLINE_USAGE_AREA; }

    void Init() override;
    void Begin(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool KeyPress(int32_t key) override;
    void Abort() override;
    bool WantELEVATION() const override { return true; }
    bool WantCONSTRAINT() const override { return true; }
    bool ClearSelectionOnTakeOver() const override { return true; }
    // Drops the last fixed vertex; false when none is left.
    bool UndoLastVertex();
    // Ends the shape: builds it when it has enough vertices; false (the shape dropped) otherwise.
    bool EndShape();

private:
    void SetRubber(double x, double y);
    void DropRubber();
    int MinVertices() const { return IsClosedUsage() ? 3 : 2; }

    CTrackPLineEntityUsage m_Usage;
    CGhostPLine* m_PLine;
    int m_Fixed = 0;
    bool m_HasRubber = false;
};
