#pragma once
// Base of the tools that take a box: a press dragged to a release, or two clicks. The box shows as
// a closed rubber-band rectangle until the tool has it.

#include "platform/cadengine/TrackerBase.h"

class CGhostPLine;

class CTrackRubberBox : public CTrackerBase {
public:
    CTrackRubberBox(CDocumentBase* doc, CGCadView* view, int32_t kind, int32_t typeId, int32_t cursorId);

    void Begin(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    void Abort() override;

    // A press and release closer than this (pixels) is a click.
    static constexpr int kClickPixels = 3;

protected:
    // The box is there: the two corners as given (a, b) and whether it was dragged. A click
    // without a box (a pick) comes as a equal to b with dragged false and box false.
    virtual void OnBox(const T_POINT2D& a, const T_POINT2D& b, bool dragged) = 0;
    // A single click where no box was begun; true when the tool took it (then no box starts).
    virtual bool OnClick(const T_POINT2D& at) { return false; }
    // The corner that follows the cursor (the square variant bends it).
    virtual T_POINT2D MovingCorner(const T_POINT2D& p) const { return p; }
    // The corner a click gives (0 the first, 1 the second): a tool may take it from elsewhere
    // (the keyboard); false when it takes none, and the box stays as it was.
    virtual bool TakeCorner(T_POINT2D&, int) { return true; }
    void ShowBox(const T_POINT2D& a, const T_POINT2D& b);
    void ClearBox();

    CGhostPLine* m_Box;
    bool m_HasFirst = false;
    bool m_Pressed = false;
    QPoint m_FirstPixel;
    T_POINT2D m_First{};
};
