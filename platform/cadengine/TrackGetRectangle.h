#pragma once
// A pick of a rectangle (two corners) for a caller that reads it when the tool has finished.

#include "platform/cadengine/TrackRubberBox.h"

class CTrackGetRectangle : public CTrackRubberBox {
public:
    CTrackGetRectangle(CDocumentBase* doc, CGCadView* view);
    // Left-top (smallest x, largest y) and right-bottom corners of the box taken.
    T_POINT2D GetLeftTopCoords() const { return m_LeftTop; }
    T_POINT2D GetRightBottomCoords() const { return m_RightBottom; }

protected:
    void OnBox(const T_POINT2D& a, const T_POINT2D& b, bool dragged) override;

private:
    T_POINT2D m_LeftTop{}, m_RightBottom{};
};
