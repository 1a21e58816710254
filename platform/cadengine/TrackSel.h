#pragma once
// The selection tool, idle between commands: a click picks the entity under the pointer, a box
// selects what lies wholly inside (dragged rightwards) or what it crosses (leftwards).
// Modes: 1 the pick replaces the selection (Shift adds or toggles), 2 adds, 3 removes.
//
// Grips (mode 1, one entity selected): a vertex of a selected polyline dragged and released moves
// it where the snap lands (onto a survey point when it snaps onto one); the handle beside a
// selected text or image turns it. The document makes the change (its tracker slots); Ctrl held
// at the release turns a copy, a ghost follows the drag and Escape drops it.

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
    // pixels along its direction).
    static constexpr int kTurnHandlePixels = 24;
    bool GetTurnHandle(const CCadEntity* e, T_POINT2D& centre, T_POINT2D& handle) const;
    // The grips on screen: a square on each vertex in view of the one selected polyline (none
    // when more than kMaxGripSquares would show), the arm and round handle of a text or image.
    static constexpr int kGripHalfPixels = 3;
    static constexpr int kMaxGripSquares = 4096;
    void PaintOverlay(QPainter& p) const override;

protected:
    void OnBox(const T_POINT2D& a, const T_POINT2D& b, bool dragged) override;
    bool OnClick(const T_POINT2D& at) override;

private:
    enum class EGrip { None, Vertex, Text, Image };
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
};
