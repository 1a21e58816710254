#pragma once
// Mirroring the selection: the axis runs from the given point to the next click, which mirrors
// the selection as one undo step. A click on the first point gives no axis and is ignored.

#include "platform/cadengine/TrackerBase.h"

class CGhostPLine;

class CTrackMirrorSel : public CTrackerBase {
public:
    CTrackMirrorSel(CDocumentBase* doc, CGCadView* view, const T_POINT2D& first);
    void Start() override;
    bool Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    void Abort() override;
    bool WantCONSTRAINT() const override { return true; }

private:
    T_POINT2D m_A;
    CGhostPLine* m_PLine;
    double m_Box[4] = {};
    bool m_HasBox = false;
};
