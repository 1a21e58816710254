#pragma once
// The polyline tool. Each click fixes a vertex (on the point snapped to, when it is one); the
// rubber-band vertex follows the pointer. Enter, F9 or a double click ends the shape, Backspace or
// Delete drops the last vertex; a line (usage 0) ends at its second vertex. The shape becomes a
// polyline through the document (closed for the polygon usages), replaces the vertices of the
// entity being edited again, or, for the area usage, is only reported to OnFinish.
// While a line, polyline or polygon is drawn, A (or the window's menu, through AskAttributes)
// asks the document for the colour and thickness its vertices take; every vertex, those fixed
// and those to come, takes the answer.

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
    // Whether the shape has a colour and thickness to ask (not the area usage, which builds
    // nothing, nor the parallel, which copies its source).
    bool OffersAttributes() const
    {
        return m_Usage == PLINE_USAGE_LINE || m_Usage == PLINE_USAGE_OPEN || m_Usage == PLINE_USAGE_POLYGON;
    }
    static constexpr int32_t kAttributesKey = 'A';
    // The document's polyline attribute question with the values the vertices take now; on OK
    // they take the answer. False when not offered, cancelled or without a document.
    bool AskAttributes();
    tagCOLORSTRUCT GetVertexColor() const { return m_Color; }
    gcTHICKNESSINMICRONS GetVertexThick() const { return m_Thick; }

private:
    void SetRubber(double x, double y);
    void DropRubber();
    int MinVertices() const { return IsClosedUsage() ? 3 : 2; }

    CTrackPLineEntityUsage m_Usage;
    CGhostPLine* m_PLine;
    int m_Fixed = 0;
    bool m_HasRubber = false;
    // What each vertex takes: the polyline's own colour and the ghost's thickness until asked.
    tagCOLORSTRUCT m_Color = tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY);
    gcTHICKNESSINMICRONS m_Thick = 100.0f;
};
