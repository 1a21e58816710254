#pragma once
// A small shaded ball whose drags drive an OpenGL view panel: each mouse button has a mode (pan,
// rotate, zoom, light position or a custom one), every drag step is first offered to the owner,
// who may cancel it, and a spring brings the focus mark back to the centre after a drag.

#include "platform/scene3d/Scene3DTypes.h"

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

class TBrvOpenGLViewPanel;

enum TBrvVirtualTrackballMode : int {
    vtmNone = 0,
    vtmPan = 1,
    vtmRotate = 2,
    vtmZoom = 3,
    vtmLightPos = 4,
    vtmCustom1 = 5,
    vtmCustom2 = 6,
    vtmCustom3 = 7,
    vtmCustom4 = 8,
    vtmCustom5 = 9,
};

struct TBrvVirtualTrackballEvent {
    int kind = 0;          // the mode minus one
    bool isStart = false;  // the press, not a drag step
    // Pan: the ball vector and the depth (0 at the centre, 100 at the rim).
    TBrv3DVector vector;
    int depth = 0;
    // Other kinds: the vector where the drag started and the current one.
    TBrv3DVector start;
    TBrv3DVector current;
};

struct RenderSphereParms {
    int width, height, cx, cy, radius, fx, fy;
};

struct HandleTrackballDragParams {
    TBrvVirtualTrackballMode mode;
    bool isDrag;
    int width, height, cx, cy, radius, fx, fy;
};

class TBrvVirtualTrackball : public QWidget {
    Q_OBJECT
public:
    using TOnBrvVirtualTrackballEvent = std::function<void(TBrvVirtualTrackball*, TBrvVirtualTrackballEvent&, bool&)>;

    explicit TBrvVirtualTrackball(QWidget* parent = nullptr);

    TBrvVirtualTrackballMode LeftBtnMode() const { return left_; }
    TBrvVirtualTrackballMode MiddleBtnMode() const { return middle_; }
    TBrvVirtualTrackballMode RightBtnMode() const { return right_; }
    void SetLeftBtnMode(TBrvVirtualTrackballMode m) { SetAndRepaint(left_, m); }
    void SetMiddleBtnMode(TBrvVirtualTrackballMode m) { SetAndRepaint(middle_, m); }
    void SetRightBtnMode(TBrvVirtualTrackballMode m) { SetAndRepaint(right_, m); }
    QColor BallColor() const { return ball_; }
    QColor FocusColor() const { return focus_; }
    void SetBallColor(const QColor& c) { SetAndRepaint(ball_, c); }
    void SetFocusColor(const QColor& c) { SetAndRepaint(focus_, c); }
    bool BallWithSpring() const { return spring_; }
    void SetBallWithSpring(bool on) { spring_ = on; }
    TBrvOpenGLViewPanel* BrvOpenGLPanel() const { return panel_; }
    void SetBrvOpenGLPanel(TBrvOpenGLViewPanel* panel) { panel_ = panel; }
    TOnBrvVirtualTrackballEvent OnTrackballEvent;

    // The ball's geometry for the current size, device pixels.
    int ClientWidth() const;
    int ClientHeight() const;
    int CentreX() const { return ClientWidth() / 2; }
    int CentreY() const { return ClientHeight() / 2; }
    int Radius() const;
    int FocusX() const { return fx_; }
    int FocusY() const { return fy_; }

    void SetFocusXY(int x, int y, bool repaint);
    // Handlers, with positions in device pixels.
    void MouseDown(Qt::MouseButton button, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp();
    bool DoMouseWheel(int delta);
    // One tick of the spring.
    void SpringTick();
    void RenderTrackball();
    void RenderSphere(const RenderSphereParms& p);
    void HandleTrackballDrag(const HandleTrackballDragParams& p);
    // The painted ball (kept between paints, made anew when the size changes).
    const QImage& Surface() const { return surface_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    template <class T> void SetAndRepaint(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        update();
    }
    QPoint DevicePos(const QPointF& logical) const;
    HandleTrackballDragParams Params(bool isDrag, int fx, int fy) const;

    TBrvVirtualTrackballMode left_ = vtmRotate;
    TBrvVirtualTrackballMode middle_ = vtmNone;
    TBrvVirtualTrackballMode right_ = vtmPan;
    QColor ball_ = Qt::yellow;
    QColor focus_ = Qt::blue;
    bool spring_ = true;
    TBrvOpenGLViewPanel* panel_ = nullptr;
    int fx_ = 0, fy_ = 0;
    TBrvVirtualTrackballMode dragMode_ = vtmNone;
    bool captured_ = false;
    TBrv3DVector start_;
    QImage surface_;
    QTimer spring_timer_;
};
