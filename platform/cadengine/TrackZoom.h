#pragma once
// The dynamic zoom tool: dragging down zooms out, up zooms in, about the pressed pixel; the
// previews scale the cached image, one render at the release.

#include "platform/cadengine/TrackerBase.h"

class CTrackZoom : public CTrackerBase {
public:
    CTrackZoom(CDocumentBase* doc, CGCadView* view);
    void Begin(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    void Abort() override;
    bool WantSNAP() const override { return false; }
    // The zoom of the drag so far (1 none, above 1 closer).
    double GetFactor() const { return m_Factor; }
    // Pixels of vertical drag that halve or double the scale.
    static constexpr double kPixelsPerDoubling = 100.0;

private:
    QPoint m_Start;
    double m_Factor = 1.0;
};
