#pragma once
// Rotating the selection about a centre: the reference point gives the direction that the next
// click turns to; the click rotates the selection as one undo step (through the document).

#include "platform/cadengine/TrackerBase.h"

class CGhostPLine;

class CTrackRotateSel : public CTrackerBase {
public:
    CTrackRotateSel(CDocumentBase* doc, CGCadView* view, const T_POINT2D& centre, const T_POINT2D& reference);
    void Start() override;
    bool Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    void Abort() override;
    bool WantCONSTRAINT() const override { return true; }
    // The counter-clockwise angle (radians) the cursor at p gives; false where it gives none.
    bool AngleAt(const T_POINT2D& p, double& angle) const;

private:
    T_POINT2D m_C, m_R;
    CGhostPLine* m_PLine;
    double m_Box[4] = {};
    bool m_HasBox = false;
};
