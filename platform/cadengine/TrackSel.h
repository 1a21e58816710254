#pragma once
// The selection tool, idle between commands: a click picks the entity under the pointer, a box
// selects what lies wholly inside (dragged rightwards) or what it crosses (leftwards).
// Modes: 1 the pick replaces the selection (Shift adds or toggles), 2 adds, 3 removes.
//
// Grips (mode 1, one entity selected): a vertex of a selected polyline dragged and released moves
// it where the snap lands (onto a survey point when it snaps onto one); the handle beside a
// selected text or image turns it; a corner of a selected text or image scales it, by the ratio
// of the new to the old distance from the opposite corner along each of the entity's own axes.
// The document makes the change (its tracker slots); Ctrl held at the release turns a copy, a
// ghost follows the drag and Escape drops it.

#include "platform/cadengine/TrackRubberBox.h"

class CTrackSel : public CTrackRubberBox {
public:
    CTrackSel(CDocumentBase* doc, CGCadView* view);
    bool WantSNAP() const override { return m_Grip == EGrip::Vertex; }
    // Ready again after a double click opened the properties.
    void ResetAfterDblClick() { Abort(); }

    void Begin(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool KeyPress(int32_t key) override;
    void Abort() override;

    // Where the turning handle of a text or image lies (beside its insertion point, this many
    // pixels along its own X axis).
    static constexpr int kTurnHandlePixels = 24;
    bool GetTurnHandle(const CCadEntity* e, T_POINT2D& centre, T_POINT2D& handle) const;
    // The scale grips of a text or image: its four corners in order round its box (the opposite
    // of corner i is corner (i + 2) % 4) and its two sides from corner 0, along its own X axis
    // (to corner 1) and its own Y axis (to corner 3). False for another entity, or one whose box
    // is unknown or flat.
    static bool GetScaleCorners(const CCadEntity* e, T_POINT2D corners[4], T_POINT2D& sideX, T_POINT2D& sideY);
    // The two factors that take `corner` to `to` with `opposite` fixed: the ratios of the new to
    // the old distance from `opposite` along each side. False unless both are finite and positive.
    static bool ScaleFactors(const T_POINT2D& opposite, const T_POINT2D& corner, const T_POINT2D& sideX,
                             const T_POINT2D& sideY, const T_POINT2D& to, double& factorX, double& factorY);
    // The grips on screen: a square on each vertex in view of the one selected polyline (none
    // when more than kMaxGripSquares would show), the arm and round handle of a text or image.
    static constexpr int kGripHalfPixels = 3;
    static constexpr int kMaxGripSquares = 4096;
    void PaintOverlay(QPainter& p) const override;

protected:
    void OnBox(const T_POINT2D& a, const T_POINT2D& b, bool dragged) override;
    bool OnClick(const T_POINT2D& at) override;

private:
    enum class EGrip { None, Vertex, Text, Image, Scale };
    bool FindGrip(const T_POINT2D& at);
    void DropGrip();
    CCadEntity* GripEntity() const;

    EGrip m_Grip = EGrip::None;
    uint32_t m_GripEUID = 0;
    gcUNIQUEID m_GripVertexUID = 0;
    double m_GripZ = -1e100;
    T_POINT2D m_GripCentre{}, m_GripPrev{}, m_GripNext{};
    bool m_HasPrev = false, m_HasNext = false;
    double m_GripStartAngle = 0;
    // A scale grip: the corner taken, the one that stays, the entity's sides.
    T_POINT2D m_GripCorner{}, m_GripOpposite{}, m_GripSideX{}, m_GripSideY{};
};
