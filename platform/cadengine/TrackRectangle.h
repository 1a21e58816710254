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

private:
    bool m_Square;
};
