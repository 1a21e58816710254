#pragma once
// The regular polygon tool: a click gives the centre and the document asks for the number of
// sides and the radius; without a radius a second click gives the first vertex (radius and turn).
// The polygon becomes a closed polyline through the document.

#include "platform/cadengine/TrackerBase.h"

class CGhostPLine;

class CTrackRPoligon : public CTrackerBase {
public:
    CTrackRPoligon(CDocumentBase* doc, CGCadView* view);
    bool Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    void Abort() override;
    bool WantCONSTRAINT() const override { return true; }
    bool ClearSelectionOnTakeOver() const override { return true; }
    static constexpr int kMaxSides = 1000;

private:
    void Shape(double vx, double vy);
    void Build();

    CGhostPLine* m_PLine;
    T_POINT2D m_Centre{};
    int m_Sides = 0;
};
