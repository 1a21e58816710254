#pragma once
// The selection tool, idle between commands: a click picks the entity under the pointer, a box
// selects what lies wholly inside (dragged rightwards) or what it crosses (leftwards).
// Modes: 1 the pick replaces the selection (Shift adds or toggles), 2 adds, 3 removes.
//
// Grips (mode 1, one entity selected): a vertex of a selected polyline dragged and released moves
// it where the snap lands (onto a survey point when it snaps onto one); the handle beside a
// selected text or image turns it; a corner of a selected text or image scales it about the point
// the scaling keeps (an image's placement point, the middle of the picture; a text's insertion
// point), by the ratio of the new to the old distance from that point along each of the entity's
// own axes, so that the corner lands under the pointer (a text takes the larger ratio on both).
// An image placed by coefficients has no scale grips: a scale leaves it as it is.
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
    // What a scale grip of a text or image works with: its corners and sides (as GetScaleCorners),
    // the point the scaling keeps, and whether both axes take one factor (a text).
    struct SScaleGrips {
        T_POINT2D Corners[4];
        T_POINT2D SideX, SideY;
        T_POINT2D Kept;
        bool OneFactor = false;
        // Whether corner i can be dragged (it is not the kept point itself).
        bool IsGrip(int i) const;
    };
    // False for another entity, one whose box is unknown or flat, and an image placed by
    // coefficients (the field at byte 8 of its placement is not 0).
    static bool GetScaleGrips(const CCadEntity* e, SScaleGrips& grips);
    // The two factors that take corner `corner` to `to` with the kept point fixed: the ratios of the
    // new to the old distance from it along each side (an axis the corner does not leave the kept
    // point along keeps its size; a text takes the larger on both). False unless both are finite
    // and positive.
    static bool ScaleFactors(const SScaleGrips& grips, int corner, const T_POINT2D& to, double& factorX,
                             double& factorY);
    // The corners of the entity scaled by the factors about the kept point, in the same order.
    static void ScaledCorners(const SScaleGrips& grips, double factorX, double factorY, T_POINT2D out[4]);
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
    // A scale grip: the entity's grips and the corner taken.
    SScaleGrips m_Scale{};
    int m_ScaleCorner = -1;
};
