#pragma once
// Scaling the selection about a centre: the distance of the next click from the centre over the
// reference point's distance is the factor; the click scales the selection as one undo step.

#include "platform/cadengine/TrackerBase.h"

class CGhostPLine;

class CTrackZoomSel : public CTrackerBase {
public:
    CTrackZoomSel(CDocumentBase* doc, CGCadView* view, const T_POINT2D& centre, const T_POINT2D& reference);
    void Start() override;
    bool Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    void Abort() override;
    bool WantCONSTRAINT() const override { return true; }
    // The factor the cursor at p gives; false where it gives none (on the centre).
    bool FactorAt(const T_POINT2D& p, double& factor) const;

private:
    T_POINT2D m_C, m_R;
    CGhostPLine* m_PLine;
    double m_Box[4] = {};
    bool m_HasBox = false;
};
