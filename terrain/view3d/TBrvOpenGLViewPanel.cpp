/*
 * Hosts one OpenGL scene in a Qt widget and turns mouse, wheel and owner calls into scene
 * navigation, picking and snapshots. The scene is made in initializeGL and let go in ReleaseScene,
 * when its context goes, when a new one comes or when the panel is destroyed. Frames go through
 * UpdateScene, which rebuilds the lists asked for, renders them and calls the owner's hooks. A
 * frame drawn outside paintGL is marked fresh, and the next paintGL then shows it without drawing
 * it twice. Calls made without an initialised scene do nothing or answer a fixed default.
 */
#include "terrain/view3d/TBrvOpenGLViewPanel.h"

#include "platform/com/SmartRef.h"
#include "platform/scene3d/TBrvGLOffscreenTarget.h"
#include "terrain/SafeSqrt.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

TBrvOpenGLViewPanel::TBrvOpenGLViewPanel(QWidget* parent) : QOpenGLWidget(parent)
{
    // Qt takes the format into account only when it creates the context, so it has to be set
    // before the panel is shown.
    setFormat(g3dSurfaceFormat());
    // Rendering may happen outside paintGL (after a navigation step): the picture must survive
    // until Qt composes it.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a button is held, and the focus change and
    // OnMouseMove for plain hovering would be lost.
    setMouseTracking(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Disabling ticks leaves the timer running and only skips the callback.
        if (timerEnabled_ && OnTimerTick)
            OnTimerTick(this);
    });
}

TBrvOpenGLViewPanel::~TBrvOpenGLViewPanel()
{
    timer_.stop();
    // ~QOpenGLWidget destroys the context after this destructor has run: its notice must not
    // call back into a panel that is no longer one.
    disconnect(contextGone_);
    ReleaseScene();
}

void TBrvOpenGLViewPanel::ReleaseScene()
{
    // A second call finds no scene and returns, so the destructor may follow the context's own
    // notice.
    if (!scene_)
        return;
    // Display lists can be deleted only with their context current. If it cannot be made current,
    // DeleteAll is skipped and only the panel's own record is cleared.
    if (HasScene() && MakeCurrent())
        lists_.DeleteAll(*scene_);
    lists_.Clear();
    scene_->Shutdown();
    scene_.reset();
    doneCurrent();
}

// IBrvGLRenderTarget ----------------------------------------------------------------------------

bool TBrvOpenGLViewPanel::MakeCurrent()
{
    if (!context() || !context()->isValid())
        return false;
    makeCurrent();
    // makeCurrent returns nothing, so success is read from which context is current afterwards.
    return QOpenGLContext::currentContext() == context();
}

QOpenGLContext* TBrvOpenGLViewPanel::Context() const
{
    return context();
}

QSize TBrvOpenGLViewPanel::DeviceSize() const
{
    return {ClientWidth(), ClientHeight()};
}

unsigned TBrvOpenGLViewPanel::Framebuffer() const
{
    return defaultFramebufferObject();
}

int TBrvOpenGLViewPanel::ClientWidth() const
{
    // Rounded to the nearest device pixel and never below 1: a width of 301 at a ratio of 1.5
    // gives 452, and a collapsed panel gives 1.
    return std::max(1, int(std::lround(width() * devicePixelRatioF())));
}

int TBrvOpenGLViewPanel::ClientHeight() const
{
    return std::max(1, int(std::lround(height() * devicePixelRatioF())));
}

QPoint TBrvOpenGLViewPanel::DevicePos(const QPointF& logical) const
{
    // Floor, not truncation: a position of -0.4 becomes -1, where truncation would place it in
    // column 0, inside the panel.
    const qreal r = devicePixelRatioF();
    return {int(std::floor(logical.x() * r)), int(std::floor(logical.y() * r))};
}

// Window life -----------------------------------------------------------------------------------

void TBrvOpenGLViewPanel::initializeGL()
{
    // Qt calls initializeGL again for each new context, so whatever belonged to an earlier one
    // goes first.
    ReleaseScene();
    lists_.Clear();
    scene_ = g3dAllocGLScene(this);
    sceneFailed_ = scene_->Initialise() != 0;
    if (sceneFailed_) {
        // Without OpenGL 2.1 the panel stays empty; every update reports the failure.
        scene_.reset();
    } else {
        scene_->SetDrawCallback([this](IBrvGLScene* s) { OnDrawGLScene(s); });
        scene_->Resize(ClientWidth(), ClientHeight());
        const QColor bg = palette().color(QPalette::Window);
        scene_->SetColor(gcBackground, TBrvGLColor::FromColorRef(BrvRGB(bg.red(), bg.green(), bg.blue())));
    }
    // A functor connection cannot be unique: the one made for an earlier context is let go.
    if (context()) {
        disconnect(contextGone_);
        contextGone_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { ReleaseScene(); });
    }
    // The timer starts even when the scene failed, so OnTimerTick still comes.
    timer_.start(timerTickDelay_);
    // Called last, when the draw callback, size and background are already set and the owner can
    // change them.
    if (!sceneFailed_ && OnSceneCreated)
        OnSceneCreated(this);
}

void TBrvOpenGLViewPanel::resizeGL(int, int)
{
    if (scene_)
        scene_->Resize(ClientWidth(), ClientHeight());
    // A frame drawn before the resize no longer fits the framebuffer, so the next paintGL must
    // render anew.
    fresh_ = false;
}

void TBrvOpenGLViewPanel::paintGL()
{
    if (fresh_) {
        // Rendered a moment ago outside paintGL; the framebuffer still holds it.
        fresh_ = false;
        return;
    }
    // Keeps UpdateScene from marking this frame fresh and calling update(), which would make each
    // paint ask for another.
    inPaint_ = true;
    if (HasScene())
        UpdateSceneNoRegen();
    inPaint_ = false;
}

// Drawing --------------------------------------------------------------------------------------

bool TBrvOpenGLViewPanel::IsUpdateLocked()
{
    return OnCheckIsUpdateLocked ? OnCheckIsUpdateLocked(this) : false;
}

int TBrvOpenGLViewPanel::UpdateScene(TBrvGLDisplayListsSet set)
{
    if (!HasScene() || IsUpdateLocked())
        return kBrvGLFail;
    int r = scene_->FrameBegin();
    if (r != 0)
        return r;
    // Reading the error also clears it, so one recorded before this frame does not show up in a
    // later check.
    if (auto* gl = scene_->GL())
        gl->glGetError();
    // Tested only after WithRequired has had its say, so even UpdateSceneNoRegen, which passes 0,
    // rebuilds the lists it adds.
    set = lists_.WithRequired(set);
    if (set)
        Regen(set);
    r = RenderScene();
    // Comes before FrameEnd, so what the owner draws here is part of the same frame. It is called
    // whatever RenderScene returned.
    if (OnAfterRenderScene)
        OnAfterRenderScene(this, scene_.get());
    if (r == 0) {
        scene_->FrameEnd();
        ++renderCount_;
        // Outside paintGL Qt must still be asked to compose the picture. The paint that follows
        // finds fresh_ set and returns, so one mouse move costs one rendering, not two.
        if (!inPaint_) {
            fresh_ = true;
            update();
        }
    }
    return r;
}

int TBrvOpenGLViewPanel::Regen(TBrvGLDisplayListsSet set)
{
    if (!HasScene() || IsUpdateLocked())
        return 0;
    // The panel draws nothing into a list itself; the contents come from OnDrawScene, called with
    // the kind being filled.
    return lists_.Regen(*scene_, set, [this](TBrvGLDisplayListType kind) {
        if (OnDrawScene)
            OnDrawScene(this, scene_.get(), kind);
    });
}

int TBrvOpenGLViewPanel::RenderScene()
{
    if (!HasScene() || IsUpdateLocked())
        return 0;
    // Grids, axes and the light direction are left out while picking, so they cannot be hit.
    if (scene_->IsSelectionMode())
        return lists_.Render(*scene_);
    const int r = lists_.Render(*scene_);
    if (r != 0)
        return r;
    if (showGridXY_)
        scene_->DrawGridXY(-0.5, 0.5, 0.05);
    if (showGridXZ_)
        scene_->DrawGridXZ(-0.5, 0.5, 0.05);
    if (showGridYZ_)
        scene_->DrawGridYZ(-0.5, 0.5, 0.05);
    if (showAxes_)
        scene_->DrawAxes();
    if (showLightDir_)
        scene_->DrawLightDir();
    return 0;
}

void TBrvOpenGLViewPanel::OnDrawGLScene(IBrvGLScene* scene)
{
    if (!OnDrawScene || IsUpdateLocked())
        return;
    // Draws directly through the owner's handler, in this order, without using the panel's lists.
    for (TBrvGLDisplayListType k : {dltNormalTIN, dltNormalNonTIN, dltSelectable, dltSelected, dltHighlight})
        OnDrawScene(this, scene, k);
}

void TBrvOpenGLViewPanel::Repaint()
{
    UpdateSceneNoRegen();
}

void TBrvOpenGLViewPanel::SetShown(bool& flag, bool on)
{
    // Setting a flag to the value it already has costs no frame.
    if (flag == on)
        return;
    flag = on;
    Repaint();
}

// View -----------------------------------------------------------------------------------------

void TBrvOpenGLViewPanel::SetCameraViewPoint(TBrvGLCameraViewPoint vp, bool update)
{
    if (!HasScene())
        return;
    scene_->SetCameraViewPoint(vp);
    if (update)
        Repaint();
}

TBrvGLSceneRenderType TBrvOpenGLViewPanel::GetRenderType() const
{
    return HasScene() ? scene_->GetRenderType() : srtWireframe;
}

void TBrvOpenGLViewPanel::SetRenderType(TBrvGLSceneRenderType type, bool regenerate)
{
    if (!HasScene())
        return;
    // Without regenerate no frame is drawn here; the scene only holds the new type.
    scene_->SetRenderType(type);
    if (regenerate)
        UpdateSceneRegenAll();
}

TBrvOpenGLShadingType TBrvOpenGLViewPanel::GetShadingType() const
{
    return HasScene() ? scene_->GetShadingType() : stFlat;
}

void TBrvOpenGLViewPanel::SetShadingType(TBrvOpenGLShadingType type)
{
    // Unlike SetColor this does not repaint; the caller has to ask for the frame.
    if (HasScene())
        scene_->SetShadingType(type);
}

TBrvGLColor TBrvOpenGLViewPanel::GetColor(TBrvGLColors kind) const
{
    return HasScene() ? scene_->GetColor(kind) : TBrvGLColor();
}

void TBrvOpenGLViewPanel::SetColor(TBrvGLColors kind, const TBrvGLColor& color)
{
    if (!HasScene())
        return;
    scene_->SetColor(kind, color);
    Repaint();
}

void TBrvOpenGLViewPanel::EnableLighting(bool on)
{
    if (HasScene())
        scene_->EnableLighting(on);
}

void TBrvOpenGLViewPanel::RestoreLighting()
{
    if (HasScene())
        scene_->RestoreLighting();
}

// The return leaves the method that uses the macro, so without a scene there is neither a call nor
// a repaint. The do-while makes the whole a single statement that takes its semicolon.
#define GEMRA_FORWARD_REPAINT(call) \
    do {                            \
        if (!HasScene())            \
            return;                 \
        scene_->call;               \
        Repaint();                  \
    } while (0)

void TBrvOpenGLViewPanel::ZoomIn() { GEMRA_FORWARD_REPAINT(ZoomIn()); }
void TBrvOpenGLViewPanel::ZoomOut() { GEMRA_FORWARD_REPAINT(ZoomOut()); }
void TBrvOpenGLViewPanel::ZoomAll(const T_RECT3D& box) { GEMRA_FORWARD_REPAINT(ZoomAll(box)); }
void TBrvOpenGLViewPanel::RotDrag(const TBrv3DVector& v) { GEMRA_FORWARD_REPAINT(RotDrag(v)); }
void TBrvOpenGLViewPanel::ZoomDrag(const TBrv3DVector& v) { GEMRA_FORWARD_REPAINT(ZoomDrag(v)); }
void TBrvOpenGLViewPanel::Zoom(const TBrv3DVector& v) { GEMRA_FORWARD_REPAINT(Zoom(v)); }
void TBrvOpenGLViewPanel::LightPosReset() { GEMRA_FORWARD_REPAINT(LightPosReset()); }
void TBrvOpenGLViewPanel::LightPosRotDrag(const TBrv3DVector& v) { GEMRA_FORWARD_REPAINT(LightPosRotDrag(v)); }
void TBrvOpenGLViewPanel::SetRef(const TBrv3DVector& v, bool keepPan) { GEMRA_FORWARD_REPAINT(SetRef(v, keepPan)); }
void TBrvOpenGLViewPanel::EndWalkMode() { GEMRA_FORWARD_REPAINT(EndWalkMode()); }

#undef GEMRA_FORWARD_REPAINT

void TBrvOpenGLViewPanel::RotReset()
{
    if (HasScene())
        scene_->RotReset();
}

void TBrvOpenGLViewPanel::RotStart(const TBrv3DVector& v)
{
    // The start of a drag draws nothing; RotDrag is the call that repaints.
    if (HasScene())
        scene_->RotStart(v);
}

void TBrvOpenGLViewPanel::ZoomStart(const TBrv3DVector& v)
{
    if (HasScene())
        scene_->ZoomStart(v);
}

void TBrvOpenGLViewPanel::LightPosRotStart(const TBrv3DVector& v)
{
    if (HasScene())
        scene_->LightPosRotStart(v);
}

namespace {
// A pan position in -1..1 of the client area as a pixel offset, y upward.
void PanPixels(double x, double y, int w, int h, int& px, int& py)
{
    // The finite test must come first: clamp would pass a NaN through, and converting that to int
    // is undefined.
    x = std::clamp(std::isfinite(x) ? x : 0.0, -1.0, 1.0);
    y = std::clamp(std::isfinite(y) ? y : 0.0, -1.0, 1.0);
    // Half the client size is the full reach: in 800 by 600, x = 1 gives 400 and y = 0.5 gives
    // -150.
    px = int(std::trunc(w * x * 0.5));
    py = -int(std::trunc(h * y * 0.5));
}
} // namespace

void TBrvOpenGLViewPanel::PanStart(double x, double y)
{
    if (!HasScene())
        return;
    int px, py;
    PanPixels(x, y, ClientWidth(), ClientHeight(), px, py);
    scene_->PanStart(px, py);
}

void TBrvOpenGLViewPanel::PanDrag(double x, double y)
{
    if (!HasScene())
        return;
    int px, py;
    PanPixels(x, y, ClientWidth(), ClientHeight(), px, py);
    scene_->PanDrag(px, py);
    Repaint();
}

void TBrvOpenGLViewPanel::Pan(double x, double y)
{
    if (!HasScene())
        return;
    int px, py;
    PanPixels(x, y, ClientWidth(), ClientHeight(), px, py);
    scene_->Pan(px, py);
    Repaint();
}

void TBrvOpenGLViewPanel::SetTimerTickDelay(int ms)
{
    // Anything under 50 ms, zero and negative values included, becomes 50.
    ms = std::max(ms, 50);
    if (ms == timerTickDelay_)
        return;
    timerTickDelay_ = ms;
    // A delay set before the timer runs is only stored; initializeGL starts the timer with it.
    if (timer_.isActive()) {
        timer_.stop();
        timer_.start(timerTickDelay_);
    }
}

// Picking and coordinates --------------------------------------------------------------------------

int TBrvOpenGLViewPanel::SelectAt(int x, int y, TBrvGLSelectionBufferData& data)
{
    // Emptied first, so a caller never sees an earlier pick when there is no scene or walk mode is
    // on.
    data = TBrvGLSelectionBufferData();
    if (!HasScene() || scene_->IsWalkModeOn())
        return 0;
    // OpenGL counts rows from the bottom: in a height of 600, row 0 becomes 599 and row 599
    // becomes 0. The scene must be in selection mode before the lists are rebuilt and rendered,
    // and SelectionEnd then collects what that rendering hit.
    scene_->SelectionStart(x, ClientHeight() - y - 1, selectionMaxDist_);
    Regen(DisplayListBit(dltSelectable));
    RenderScene();
    return scene_->SelectionEnd(data);
}

bool TBrvOpenGLViewPanel::GetIsSelectionMode() const
{
    return HasScene() && scene_->IsSelectionMode();
}

void TBrvOpenGLViewPanel::StartWalkMode(double fourMetres)
{
    if (HasScene())
        scene_->StartWalkMode(fourMetres);
}

bool TBrvOpenGLViewPanel::IsWalkModeOn() const
{
    return HasScene() && scene_->IsWalkModeOn();
}

void TBrvOpenGLViewPanel::SetWalkZenit(double radians)
{
    if (HasScene())
        scene_->SetWalkZenit(radians);
}

double TBrvOpenGLViewPanel::GetWalkZenit() const
{
    return HasScene() ? scene_->GetWalkZenit() : 0.0;
}

void TBrvOpenGLViewPanel::SetWalkingPos(const TBrv3DVector& pos, const TBrv3DVector& dir, bool keepUp)
{
    if (HasScene())
        scene_->SetWalkingPos(pos, dir, keepUp);
}

bool TBrvOpenGLViewPanel::GetDepthAt(int x, int y, float& depth) const
{
    // Without a scene the result is false and depth is left untouched.
    return HasScene() && scene_->GetDepthAt(x, ClientHeight() - y - 1, depth);
}

int TBrvOpenGLViewPanel::GetWorldCoordinates(int x, int y, tagT_POINT3D& p) const
{
    // Without a scene the answer is 2 and p is not written.
    return HasScene() ? scene_->GetWorldPoint(x, ClientHeight() - y - 1, p) : 2;
}

int TBrvOpenGLViewPanel::GetWorldCoordinatesForcedDepth(int x, int y, float depth, tagT_POINT3D& p) const
{
    return HasScene() ? scene_->GetWorldPointForcedDepth(x, ClientHeight() - y - 1, depth, p) : 2;
}

int TBrvOpenGLViewPanel::RayFromMousePos(int x, int y, TBrv3DVector& origin, TBrv3DVector& direction) const
{
    return HasScene() ? scene_->Ray(x, ClientHeight() - y - 1, origin, direction) : kBrvGLFail;
}

// Snapshots ----------------------------------------------------------------------------------

bool TBrvOpenGLViewPanel::GetViewAsRasterImage(KImgMgr::ILImage** image)
{
    if (!image)
        return false;
    *image = nullptr;
    if (!HasScene() || !MakeCurrent())
        return false;
    QImage picture;
    {
        // The target has the window's size and lives in its context, so the display lists already
        // built can be used for the snapshot.
        TBrvGLOffscreenTarget offscreen(DeviceSize(), context(), context()->surface());
        if (!offscreen.IsValid())
            return false;
        // The scene draws where its target points, so the old target is kept and put back after
        // the frame, whether rendering succeeded or not.
        IBrvGLRenderTarget* old = scene_->SetTarget(&offscreen);
        const bool wasPaint = inPaint_;
        inPaint_ = true; // no composition for this frame
        const int r = UpdateSceneNoRegen();
        inPaint_ = wasPaint;
        // A failed frame leaves the picture null, which makes the method return false at the end,
        // after the window has been restored.
        if (r == 0)
            picture = offscreen.Image();
        scene_->SetTarget(old);
        // The panel's context is current again before the offscreen target is destroyed at the end
        // of this block.
        MakeCurrent();
    }
    // The depth copy now belongs to the snapshot; bring the window's back.
    UpdateSceneNoRegen();
    return !picture.isNull() && imgCreateNew(picture, image) == S_OK;
}

bool TBrvOpenGLViewPanel::SaveViewAsRasterImage(const QString& path, int code)
{
    TSmartRef<KImgMgr::ILImage> img;
    if (!GetViewAsRasterImage(img.Put()))
        return false;
    return img->SaveToFile(path, code) == 0;
}

bool TBrvOpenGLViewPanel::CopyViewToClipboardAsRasterImage()
{
    TSmartRef<KImgMgr::ILImage> img;
    if (!GetViewAsRasterImage(img.Put()))
        return false;
    return img->CopyToClipboard() == 0;
}

// Mouse ------------------------------------------------------------------------------------

bool TBrvOpenGLViewPanel::TrackballVector(int x, int y, TBrv3DVector& v) const
{
    const int hw = ClientWidth() / 2, hh = ClientHeight() / 2;
    // The ball's radius is half the longer side. In 800 by 600 it is 400, so the whole middle row
    // lies inside while the corner, 500 away from the centre, is outside.
    const int R = std::max(hw, hh);
    const long dx = x - hw, dy = hh - y;
    // R is 0 for a panel one pixel wide and high; returning here avoids the division by it.
    if (R <= 0 || dx * dx + dy * dy > long(R) * R)
        return false;
    const float nx = float(dx) / float(R), ny = float(dy) / float(R);
    const float r2 = nx * nx + ny * ny;
    // On the rim, rounding in float can bring r2 slightly above 1 and make the argument negative.
    // In 800 by 600 the point (640, 300) gives nx = 0.6 and nz = 0.8.
    const double nz = SafeSqrt(1.0 - double(r2));
    // Scaled back to unit length, since the float steps leave small errors.
    const double l = std::sqrt(double(nx) * nx + double(ny) * ny + nz * nz);
    v = {nx / l, ny / l, nz / l};
    return true;
}

void TBrvOpenGLViewPanel::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = DevicePos(e->position());
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (HasScene()) {
        if ((e->button() == Qt::LeftButton && ctrl) || e->button() == Qt::RightButton) {
            TBrv3DVector v;
            // A press outside the ball starts no rotation, but the owner's handler is still called
            // below.
            if (TrackballVector(p.x(), p.y(), v))
                scene_->RotStart(v);
            if (e->button() == Qt::RightButton)
                rightCaptured_ = true;
        } else if (e->button() == Qt::MiddleButton) {
            // Pixels go straight to the scene with y negated; the panel's own PanStart takes
            // fractions of the client area instead.
            scene_->PanStart(p.x(), -p.y());
            middleCaptured_ = true;
        }
    }
    // Called after the scene has been handled, and also when there is no scene.
    if (OnMouseDown)
        OnMouseDown(e->button(), e->modifiers(), p.x(), p.y());
}

void TBrvOpenGLViewPanel::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = DevicePos(e->position());
    const Qt::MouseButtons b = e->buttons();
    if (b == Qt::NoButton) {
        // Hovering takes the keyboard focus, so keys reach the panel without a click first.
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
    } else if (HasScene()) {
        // The middle button wins when several are held, so panning and rotating never mix in one
        // move.
        if (b & Qt::MiddleButton) {
            scene_->PanDrag(p.x(), -p.y());
        } else if (((b & Qt::LeftButton) && (e->modifiers() & Qt::ControlModifier)) || (b & Qt::RightButton)) {
            TBrv3DVector v;
            if (TrackballVector(p.x(), p.y(), v))
                scene_->RotDrag(v);
        }
        // Every move with a button held draws a frame, even a plain left drag that leaves the view
        // alone.
        UpdateSceneNoRegen();
    }
    if (OnMouseMove)
        OnMouseMove(Qt::NoButton, e->modifiers(), p.x(), p.y());
}

void TBrvOpenGLViewPanel::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton)
        rightCaptured_ = false;
    if (e->button() == Qt::MiddleButton)
        middleCaptured_ = false;
    const QPoint p = DevicePos(e->position());
    if (OnMouseUp)
        OnMouseUp(e->button(), e->modifiers(), p.x(), p.y());
}

void TBrvOpenGLViewPanel::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QPoint p = DevicePos(e->position());
    if (OnDblClick)
        OnDblClick(e->button(), e->modifiers(), p.x(), p.y());
}

bool TBrvOpenGLViewPanel::DoMouseWheel(int delta)
{
    // Only the sign counts: deltas of 15 and 120 both zoom one step, and 0 does nothing.
    if (delta < 0)
        ZoomOut();
    else if (delta > 0)
        ZoomIn();
    return true;
}

void TBrvOpenGLViewPanel::wheelEvent(QWheelEvent* e)
{
    DoMouseWheel(e->angleDelta().y());
    // Accepting the event keeps Qt from passing the wheel on to a parent that might scroll.
    e->accept();
}

void TBrvOpenGLViewPanel::keyPressEvent(QKeyEvent* e)
{
    // A key that the owner has no handler for, or declines by returning false, goes on to Qt's
    // default handling.
    if (OnKeyDown && OnKeyDown(e->key(), e->modifiers()))
        e->accept();
    else
        QOpenGLWidget::keyPressEvent(e);
}
