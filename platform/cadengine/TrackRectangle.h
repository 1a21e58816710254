#pragma once
// The rectangle tool (and its square variant): the box taken becomes a closed polyline through
// the document.

#include "platform/cadengine/TrackRubberBox.h"

class CTrackRectangle : public CTrackRubberBox {
public:
    CTrackRectangle(CDocumentBase* doc, CGCadView* view, bool square = false);
    bool IsSquare() const { return m_Square; }
    void SetSquare(bool on) { m_Square = on; }
    bool WantCONSTRAINT() const override { return true; }
    bool WantSNAP() const override { return true; }
    bool ClearSelectionOnTakeOver() const override { return true; }

protected:
    void OnBox(const T_POINT2D& a, const T_POINT2D& b, bool dragged) override;
    T_POINT2D MovingCorner(const T_POINT2D& p) const override;
    bool TakeCorner(T_POINT2D& p, int which) override;

private:
    bool m_Square;
    // The elevations of the two corners taken (typed ones; undefined from the pointer).
    double m_CornerZ[2] = {-1e100, -1e100};
};
