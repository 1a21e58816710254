/*
 * Draws a lit ball and turns drags on it into start and drag calls on an OpenGL panel. Qt events
 * are converted to device pixels and handed to the mouse and wheel handlers, which build the
 * parameters for HandleTrackballDrag; that method offers the step to OnTrackballEvent and, unless
 * it is cancelled, forwards it to the panel. The offset fx_, fy_ from the ball's centre is shared
 * by dragging, the spring timer and painting, where it also sets the light direction. A drag step
 * relies on the press before it having stored start_.
 */
#include "terrain/view3d/TBrvVirtualTrackball.h"

#include "platform/core/TEncodedColor.h"
#include "terrain/SafeSqrt.h"
#include "terrain/view3d/TBrvOpenGLViewPanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

QColor Darker(const QColor& c, int step)
{
    TEncodedColor e(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
    e.MakeDarker(step);
    return QColor(e.Red(), e.Green(), e.Blue());
}

TBrv3DVector Normalised(double x, double y, double z)
{
    const double l = std::sqrt(x * x + y * y + z * z);
    // Written as a negation so that NaN is caught as well as zero; both give the vector that
    // points at the viewer.
    if (!(l > 0))
        return {0, 0, 1};
    return {x / l, y / l, z / l};
}

} // namespace

TBrvVirtualTrackball::TBrvVirtualTrackball(QWidget* parent) : QWidget(parent)
{
    // paintEvent covers the whole widget with surface_, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button held, because MouseMove takes the keyboard focus on hover.
    setMouseTracking(true);
    connect(&spring_timer_, &QTimer::timeout, this, &TBrvVirtualTrackball::SpringTick);
    spring_timer_.start(100);
}

int TBrvVirtualTrackball::ClientWidth() const
{
    return std::max(1, int(std::lround(width() * devicePixelRatioF())));
}

int TBrvVirtualTrackball::ClientHeight() const
{
    return std::max(1, int(std::lround(height() * devicePixelRatioF())));
}

int TBrvVirtualTrackball::Radius() const
{
    // The 15 pixel margin leaves room for the rings drawn outside the ball. A side of 183 pixels
    // gives 183 / 2 - 15 = 76; a tiny widget still gets 15, so later divisions by the radius are
    // sound.
    return std::max(std::min(ClientWidth() / 2, ClientHeight() / 2) - 15, 15);
}

QPoint TBrvVirtualTrackball::DevicePos(const QPointF& logical) const
{
    const qreal r = devicePixelRatioF();
    return {int(std::floor(logical.x() * r)), int(std::floor(logical.y() * r))};
}

void TBrvVirtualTrackball::SetFocusXY(int x, int y, bool repaint)
{
    const int R = Radius();
    const double d = SafeSqrt(double(x) * x + double(y) * y);
    if (d > R) {
        // Pulls a point outside the ball back along its own direction. With R = 76, (100, 100)
        // becomes (53, 53); truncation towards zero keeps the result from passing the rim.
        fx_ = int(std::trunc(R * x / d));
        fy_ = int(std::trunc(R * y / d));
    } else {
        fx_ = x;
        fy_ = y;
    }
    if (repaint)
        this->repaint();
}

void TBrvVirtualTrackball::SpringTick()
{
    // The test for the centre also keeps d below from being zero. The spring moves just the mark
    // and sends no event to the panel.
    if (!spring_ || captured_ || (fx_ == 0 && fy_ == 0))
        return;
    const double d = SafeSqrt(double(fx_) * fx_ + double(fy_) * fy_);
    const double sx = fx_ / d * 7.0, sy = fy_ / d * 7.0;
    // Each tick moves the mark 7 pixels towards the centre: (30, 40) has length 50, so the step is
    // (4.2, 5.6) and the result (25, 34). A component smaller than its step snaps to 0 instead of
    // swinging past it.
    fx_ = std::fabs(sx) > std::abs(fx_) ? 0 : int(std::trunc(fx_ - sx));
    fy_ = std::fabs(sy) > std::abs(fy_) ? 0 : int(std::trunc(fy_ - sy));
    update();
}

HandleTrackballDragParams TBrvVirtualTrackball::Params(bool isDrag, int fx, int fy) const
{
    return {dragMode_, isDrag, ClientWidth(), ClientHeight(), CentreX(), CentreY(), Radius(), fx, fy};
}

void TBrvVirtualTrackball::MouseDown(Qt::MouseButton button, int x, int y)
{
    // The mode is fixed at the press and holds for the whole drag, even if a button's mode is
    // changed meanwhile.
    dragMode_ = button == Qt::LeftButton    ? left_
                : button == Qt::RightButton ? right_
                : button == Qt::MiddleButton ? middle_
                                             : vtmNone;
    if (dragMode_ == vtmNone)
        return;
    SetFocusXY(x - CentreX(), y - CentreY(), true);
    captured_ = true;
    HandleTrackballDrag(Params(false, fx_, fy_));
}

void TBrvVirtualTrackball::MouseMove(int x, int y)
{
    if (!captured_) {
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        return;
    }
    if (dragMode_ == vtmNone)
        return;
    SetFocusXY(x - CentreX(), y - CentreY(), true);
    HandleTrackballDrag(Params(true, fx_, fy_));
}

void TBrvVirtualTrackball::MouseUp()
{
    captured_ = false;
}

bool TBrvVirtualTrackball::DoMouseWheel(int delta)
{
    if (middle_ != vtmZoom)
        return true;
    const TBrvVirtualTrackballMode was = dragMode_;
    // The wheel is played as a short drag from the ball's centre. Params reads dragMode_, so it is
    // switched to zoom for the two calls and then restored, which leaves a running drag its mode.
    dragMode_ = vtmZoom;
    HandleTrackballDrag(Params(false, 0, 0));
    // One wheel notch is a delta of 120. At a height of 183 the factor is 91 / 10 = 9, so a notch
    // forward drags to (0, -9).
    const int step = int(std::floor(double(delta) / 120.0 * ((ClientHeight() / 2) / 10)));
    HandleTrackballDrag(Params(true, 0, -step));
    dragMode_ = was;
    return true;
}

void TBrvVirtualTrackball::HandleTrackballDrag(const HandleTrackballDragParams& p)
{
    if ((!OnTrackballEvent && !panel_) || p.mode == vtmNone)
        return;
    const double R = p.radius;
    // Points on the rim or beyond have no height on the ball and are dropped before any event is
    // sent.
    if (double(p.fx) * p.fx + double(p.fy) * p.fy >= R * R)
        return;
    const float x = float(p.fx / R), y = float(p.fy / R);
    const float r2 = x * x + y * y;
    const double z = SafeSqrt(1.0 - double(r2));
    TBrv3DVector v = Normalised(x, y, z);
    TBrvVirtualTrackballEvent ev;
    ev.kind = int(p.mode) - 1;
    ev.isStart = !p.isDrag;
    bool cancel = false;
    if (p.mode == vtmPan) {
        ev.vector = v;
        // z of the unnormalised ball point, 0 at the centre and 100 at the rim.
        const double zu = std::sqrt(std::max(0.0, R * R - double(p.fx) * p.fx - double(p.fy) * p.fy));
        ev.depth = int(std::floor((1.0 - zu / R) * 100.0));
        if (OnTrackballEvent)
            OnTrackballEvent(this, ev, cancel);
        if (!cancel && panel_) {
            if (p.isDrag)
                panel_->PanDrag(v.x, v.y);
            else
                panel_->PanStart(v.x, v.y);
        }
        return;
    }
    // Widget y grows downwards. Rotation, light and the custom modes get it flipped; zoom keeps
    // it, and pan has already returned above.
    if (p.mode != vtmZoom)
        v.y = -v.y; // upward positive
    // Stored before the owner is asked, so a cancelled press still sets the start of later steps.
    if (!p.isDrag)
        start_ = v;
    ev.start = start_;
    ev.current = v;
    if (OnTrackballEvent)
        OnTrackballEvent(this, ev, cancel);
    // The panel calls below use v and start_, so an owner's changes to the event's vectors do not
    // reach the panel.
    if (cancel || !panel_)
        return;
    switch (p.mode) {
    case vtmRotate:
        p.isDrag ? panel_->RotDrag(v) : panel_->RotStart(start_);
        break;
    case vtmZoom:
        p.isDrag ? panel_->ZoomDrag(v) : panel_->ZoomStart(start_);
        break;
    case vtmLightPos:
        p.isDrag ? panel_->LightPosRotDrag(v) : panel_->LightPosRotStart(start_);
        break;
    default: // the custom modes only tell the owner
        break;
    }
}

void TBrvVirtualTrackball::RenderTrackball()
{
    const QSize size(ClientWidth(), ClientHeight());
    if (surface_.size() != size)
        surface_ = QImage(size, QImage::Format_RGB888);
    // RenderSphere skips pixels outside the ball, so the old picture must be wiped first.
    surface_.fill(palette().color(QPalette::Window));
    RenderSphere({size.width(), size.height(), CentreX(), CentreY(), Radius(), fx_, fy_});
}

void TBrvVirtualTrackball::RenderSphere(const RenderSphereParms& p)
{
    const int R = p.radius;
    // Keeps the mark at least 3 pixels inside along each axis; the length test below handles the
    // corners.
    int fx = std::clamp(p.fx, 3 - R, R - 3);
    int fy = std::clamp(p.fy, 3 - R, R - 3);
    const double l = std::sqrt(double(fx) * fx + double(fy) * fy);
    if (l > R) {
        fx = int(std::trunc(fx * R / l));
        fy = int(std::trunc(fy * R / l));
    }
    const double ll = std::sqrt(double(fx) * fx + double(fy) * fy);
    // The light shines from the point of the ball under the mark, so a centred mark lights it
    // straight from the front.
    const TBrv3DVector light = Normalised(fx, fy, SafeSqrt(double(R) * R - ll * ll));
    const double kb[3] = {ball_.red() / 255.0, ball_.green() / 255.0, ball_.blue() / 255.0};
    const double kf[3] = {focus_.red() / 255.0, focus_.green() / 255.0, focus_.blue() / 255.0};
    for (int j = 0; j < p.height && j < surface_.height(); ++j) {
        uchar* row = surface_.scanLine(j);
        for (int i = 0; i < p.width && i < surface_.width(); ++i) {
            const int di = i - p.cx, dj = j - p.cy;
            if (di * di + dj * dj > R * R)
                continue;
            const double nx = double(di) / R, ny = double(dj) / R, r2 = nx * nx + ny * ny;
            const double nz = r2 <= 1.0 ? SafeSqrt(1.0 - r2) : 0.0;
            double I = light.x * nx + light.y * ny + light.z * nz;
            // The side turned away stays just under the 0.1 floor: with R = 76 and I = -1 it gets
            // 0.1 - 2 / 152, about 0.087.
            if (I < 0)
                I = 0.1 - (1.0 - I) / (2.0 * R);
            else if (I < 0.1)
                I = 0.1;
            for (int c = 0; c < 3; ++c)
                row[i * 3 + c] = uchar(std::clamp(int(std::trunc(kb[c] * kf[c] * I * 255.0)), 0, 255));
        }
    }
    QPainter painter(&surface_);
    painter.setRenderHint(QPainter::Antialiasing);
    auto ring = [&](int radius, int width, const QColor& colour, int cx, int cy) {
        painter.setPen(QPen(colour, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPoint(cx, cy), radius, radius);
    };
    const QColor back = palette().color(QPalette::Window);
    // The rings go on after the shading and cover the ball's jagged edge.
    ring(R - 1, 2, Darker(back, 70), p.cx, p.cy);
    const QColor outer = Darker(back, 10);
    ring(R + 1, 3, outer, p.cx, p.cy);
    ring(R + 2, 5, Darker(outer, 10), p.cx, p.cy);
    ring(7, 1, Darker(ball_, 5), p.cx + fx, p.cy + fy);
    ring(5, 1, focus_, p.cx + fx, p.cy + fy);
}

void TBrvVirtualTrackball::paintEvent(QPaintEvent*)
{
    RenderTrackball();
    QPainter painter(this);
    QImage shown = surface_;
    // The ratio is set on a copy, because RenderSphere paints surface_ in device pixels and a
    // ratio there would scale its rings.
    shown.setDevicePixelRatio(devicePixelRatioF());
    painter.drawImage(QPoint(0, 0), shown);
}

void TBrvVirtualTrackball::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = DevicePos(e->position());
    MouseDown(e->button(), p.x(), p.y());
}

void TBrvVirtualTrackball::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = DevicePos(e->position());
    MouseMove(p.x(), p.y());
}

void TBrvVirtualTrackball::mouseReleaseEvent(QMouseEvent*)
{
    MouseUp();
}

void TBrvVirtualTrackball::wheelEvent(QWheelEvent* e)
{
    DoMouseWheel(e->angleDelta().y());
    e->accept();
}
