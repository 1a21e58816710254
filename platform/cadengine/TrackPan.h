#pragma once
// The pan tool: the drawing follows the pointer while a button is down (the view moves its cached
// image; one render at the release).

#include "platform/cadengine/TrackerBase.h"

class CTrackPan : public CTrackerBase {
public:
    CTrackPan(CDocumentBase* doc, CGCadView* view);
    void Begin(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    void Abort() override;
    bool WantSNAP() const override { return false; }

private:
    QPoint m_Start;
};
