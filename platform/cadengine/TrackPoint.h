#pragma once
// The point tool: every click makes a point through the document (its elevation from the snap or
// the active 3D model when there is one).

#include "platform/cadengine/TrackerBase.h"

class CTrackPoint : public CTrackerBase {
public:
    CTrackPoint(CDocumentBase* doc, CGCadView* view);
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool WantELEVATION() const override { return true; }
    bool WantCONSTRAINT() const override { return true; }
};
