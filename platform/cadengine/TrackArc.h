#pragma once
// The arc and circle tool. An arc takes three clicks (start, a point on it, end; mode 1) or, in
// mode 6, its centre, its start and its end; a circle takes its centre and a point on it. The
// last point follows the pointer until it is clicked. The result is an arc through the document,
// or the arc being edited again takes the new shape.

#include "platform/cadengine/TrackerBase.h"

class CGhostArc;

class CTrackArc : public CTrackerBase {
public:
    // Takes the ghost (owned from here on); without one it makes its own.
    CTrackArc(CDocumentBase* doc, CGCadView* view, bool circle, CGhostArc* ghost = nullptr);

    bool IsCircle() const { return m_Circle; }
    CGhostArc* GetGhostArc() const { return m_Arc; }
    // 1 three points, 6 centre and two points (arcs; a circle is always centre and radius).
    void SetMode(int32_t mode) override;

    bool Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool KeyPress(int32_t key) override;
    void Abort() override;
    bool WantCONSTRAINT() const override { return true; }
    bool ClearSelectionOnTakeOver() const override { return true; }

private:
    void Shape(int fixed, double x, double y);

    bool m_Circle;
    CGhostArc* m_Arc;
    int m_Fixed = 0;
    double m_X[3] = {}, m_Y[3] = {}, m_Z[3] = {};
    uint32_t m_Ref[3] = {};
};
