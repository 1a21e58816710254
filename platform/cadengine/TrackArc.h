#pragma once
// The arc and circle tool. Its mode (the item of the window's mode box) says how the clicks make
// the shape; the last click's place follows the pointer in the ghost until it is clicked. The
// result is an arc through the document, kept in the build mode whose data it has, or the arc
// being edited again takes the new shape.
//
// Arcs (every arc runs counter-clockwise from its start unless its clicks say otherwise):
//  1 centre; the radius typed at once; the start and the end by their directions from the centre
//    (kept as centre, radius and two angles);
//  2 three points on it: start, a point on the way, end (kept as three points);
//  3 centre; the start, whose distance is offered as the radius to type; the end by its
//    direction (kept as centre, radius and two angles);
//  4 centre, start, end (the end by its direction; kept as centre and two points);
//  5 start, end, then a click on the side it bulges towards (and past the half circle when the
//    arc through the three clicks is), the radius typed, offered as that arc's (kept as two
//    points and a radius);
//  6 tangent: start, a point along the direction it leaves the start, end; a first click on the
//    end of the arc this tool drew last goes on from there, tangent to it (kept as three points
//    on it).
// Circles: 1 centre and a point on it; 2 three points on it; 3 centre and a point whose direction
// starts it, the radius typed; 4 the two ends of a diameter; 6 a point, the direction of the
// tangent there and a second point on it. Mode 5 is only for arcs.

#include "platform/cadengine/TrackerBase.h"

class CGhostArc;

enum ETrackArcMode : int32_t {
    TRKARC_CENTRE_RADIUS = 1,
    TRKARC_THREE_POINTS = 2,
    TRKARC_DISTANCE_ANGLE = 3,
    TRKARC_CENTRE_START_END = 4,
    TRKARC_START_END_RADIUS = 5,
    TRKARC_TANGENT = 6
};

class CTrackArc : public CTrackerBase {
public:
    // Takes the ghost (owned from here on); without one it makes its own.
    CTrackArc(CDocumentBase* doc, CGCadView* view, bool circle, CGhostArc* ghost = nullptr);

    bool IsCircle() const { return m_Circle; }
    CGhostArc* GetGhostArc() const { return m_Arc; }
    // One of ETrackArcMode (5 only for arcs); ignored while a shape is being clicked.
    void SetMode(int32_t mode) override;
    // Whether the tool takes the mode.
    bool AcceptsMode(int32_t mode) const;
    // How many clicks the current mode takes.
    int ClicksNeeded() const;
    int GetFixedCount() const { return m_Fixed; }

    bool Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool KeyPress(int32_t key) override;
    void Abort() override;
    bool WantCONSTRAINT() const override { return true; }
    bool ClearSelectionOnTakeOver() const override { return true; }

private:
    // The ghost for the fixed clicks with the pointer at (x, y) as the next one.
    void Shape(double x, double y);
    // The ghost in the build mode the finished shape is kept in; false when the clicks make none.
    bool ShapeToBuild();
    // The value a click brings beyond its place (the radius of modes 1, 3 and 5); false when the
    // click is not to be taken.
    bool AskAfterClick(double x, double y, double& z);

    bool m_Circle;
    CGhostArc* m_Arc;
    int m_Fixed = 0;
    double m_X[3] = {}, m_Y[3] = {}, m_Z[3] = {};
    uint32_t m_Ref[3] = {};
    // The radius typed for the shape under way, and the last one typed (offered next time).
    double m_R = 0, m_LastR = 0;
    // Where the last arc this tool drew ends, and the direction it leaves there.
    bool m_HasLastEnd = false;
    T_POINT2D m_LastEnd{}, m_LastDir{};
};
