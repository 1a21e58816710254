#pragma once
// The zoom-window tool: the box taken fills the view.

#include "platform/cadengine/TrackRubberBox.h"

class CTrackFitWin : public CTrackRubberBox {
public:
    CTrackFitWin(CDocumentBase* doc, CGCadView* view);
    bool WantSNAP() const override { return false; }

protected:
    void OnBox(const T_POINT2D& a, const T_POINT2D& b, bool dragged) override;
};
