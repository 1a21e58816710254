#pragma once
// The overview window of a CAD window: a second view of the same drawing, fitted to the whole
// drawing, with the main view's frame marked as a tinted rectangle and the cursor as a cross.
// The marks are drawn with XOR over the view image from their stored pixels, so a mark moved
// leaves no trail.

#include "cad/CadToolWindow.h"

#include <QPoint>

class CGCadView;
class TBrvDrawPanel;

class TFormAirView : public TCadToolWindow {
public:
    static constexpr unsigned WM_AIRVIEW_CLOSED = 1026;
    explicit TFormAirView(QWidget* cadWindow);

    // The view is the CAD window's: it makes and deletes it.
    void SetView(CGCadView* view) { m_View = view; }
    CGCadView* GetView() const { return m_View; }
    TBrvDrawPanel* AirViewPanel() const { return m_Panel; }

    void InitView();
    void FollowView(const CGCadView* mainView, int width, int height);
    void ShowFrame(double x1, double y1, double x2, double y2);
    void ShowCursorAt(double x, double y);

    bool IsFrameShown() const { return m_FrameShown; }
    QPoint FrameCorner1() const { return m_F1; }
    QPoint FrameCorner2() const { return m_F2; }
    bool IsCursorShown() const { return m_CursorShown; }
    QPoint CursorPixel() const { return m_Cursor; }

    // The marks over a freshly painted view (the panel's paint calls it).
    void PaintMarks(QPainter& p) const;
    void PanelResized();

    static constexpr unsigned kFrameRgb = 0xFF1919; // red 255, green 25, blue 25

private:
    CGCadView* m_View = nullptr;
    TBrvDrawPanel* m_Panel;
    bool m_FrameShown = false;
    QPoint m_F1, m_F2;
    bool m_CursorShown = false;
    QPoint m_Cursor;
};
