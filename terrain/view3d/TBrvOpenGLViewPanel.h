#pragma once
// The panel that hosts one OpenGL scene: it owns the scene and its seven display lists, which its
// owner fills in OnDrawScene, navigates with the mouse (rotation on a virtual trackball, panning,
// the wheel), ticks a timer, picks, answers depth and world-point queries and takes snapshots.
// It knows nothing of documents. Pixel positions are device pixels.

#include "platform/raster/LImage.h"
#include "platform/scene3d/IBrvGLScene.h"
#include "platform/scene3d/Scene3DTypes.h"
#include "platform/scene3d/TBrvGLDisplayLists.h"

#include <QOpenGLWidget>
#include <QTimer>

#include <functional>
#include <memory>

class TBrvOpenGLViewPanel : public QOpenGLWidget, public IBrvGLRenderTarget {
    Q_OBJECT
public:
    using TOnGLViewPanelDrawScene = std::function<void(TBrvOpenGLViewPanel*, IBrvGLScene*, TBrvGLDisplayListType)>;
    using TOnGLViewPanelAfterRenderScene = std::function<void(TBrvOpenGLViewPanel*, IBrvGLScene*)>;
    using TOnGLViewCheckIsUpdateLocked = std::function<bool(TBrvOpenGLViewPanel*)>;
    using TOnGLViewPanelTimerTick = std::function<void(TBrvOpenGLViewPanel*)>;
    // Mouse and key events after the panel's own handling: button, modifiers, device pixels.
    using TOnMouse = std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)>;
    using TOnKey = std::function<bool(int key, Qt::KeyboardModifiers)>;

    explicit TBrvOpenGLViewPanel(QWidget* parent = nullptr);
    ~TBrvOpenGLViewPanel() override;

    TOnGLViewPanelDrawScene OnDrawScene;
    TOnGLViewPanelAfterRenderScene OnAfterRenderScene;
    TOnGLViewCheckIsUpdateLocked OnCheckIsUpdateLocked;
    TOnGLViewPanelTimerTick OnTimerTick;
    // The scene exists (the panel was first shown, or its context came anew): the owner sets the
    // view it wants.
    std::function<void(TBrvOpenGLViewPanel*)> OnSceneCreated;
    TOnMouse OnMouseDown;
    TOnMouse OnMouseMove;
    TOnMouse OnMouseUp;
    TOnMouse OnDblClick;
    TOnKey OnKeyDown;

    // The scene, or null before the panel is first shown or when OpenGL 2.1 is missing.
    IBrvGLScene* Scene() const { return HasScene() ? scene_.get() : nullptr; }
    // True when the context could not give the scene what it needs (the panel stays empty).
    bool SceneFailed() const { return sceneFailed_; }

    // Drawing: 0 on success, kBrvGLFail without a scene or while updates are locked.
    int UpdateScene(TBrvGLDisplayListsSet set);
    int UpdateSceneNoRegen() { return UpdateScene(0); }
    int UpdateSceneRegenAll() { return UpdateScene(kAllDisplayLists); }
    int Regen(TBrvGLDisplayListsSet set);
    int RenderScene();
    bool IsUpdateLocked();
    void OnDrawGLScene(IBrvGLScene* scene);
    // Frames rendered so far (for the tests of what repaints).
    int RenderCount() const { return renderCount_; }
    std::uint32_t ListId(TBrvGLDisplayListType kind) const { return lists_.Id(kind); }

    // View.
    void SetCameraViewPoint(TBrvGLCameraViewPoint vp, bool update);
    TBrvGLSceneRenderType GetRenderType() const;
    void SetRenderType(TBrvGLSceneRenderType type, bool regenerate);
    TBrvOpenGLShadingType GetShadingType() const;
    void SetShadingType(TBrvOpenGLShadingType type);
    TBrvGLColor GetColor(TBrvGLColors kind) const;
    void SetColor(TBrvGLColors kind, const TBrvGLColor& color);
    void EnableLighting(bool on);
    void RestoreLighting();
    void ZoomIn();
    void ZoomOut();
    void ZoomAll(const T_RECT3D& box);
    void PanStart(double x, double y);
    void PanDrag(double x, double y);
    void Pan(double x, double y);
    void RotReset();
    void RotStart(const TBrv3DVector& v);
    void RotDrag(const TBrv3DVector& v);
    void ZoomStart(const TBrv3DVector& v);
    void ZoomDrag(const TBrv3DVector& v);
    void Zoom(const TBrv3DVector& v);
    void LightPosReset();
    void LightPosRotStart(const TBrv3DVector& v);
    void LightPosRotDrag(const TBrv3DVector& v);

    bool ShowAxes() const { return showAxes_; }
    bool ShowLightDir() const { return showLightDir_; }
    bool ShowGridXY() const { return showGridXY_; }
    bool ShowGridXZ() const { return showGridXZ_; }
    bool ShowGridYZ() const { return showGridYZ_; }
    void SetShowAxes(bool on) { SetShown(showAxes_, on); }
    void SetShowLightDir(bool on) { SetShown(showLightDir_, on); }
    void SetShowGridXY(bool on) { SetShown(showGridXY_, on); }
    void SetShowGridXZ(bool on) { SetShown(showGridXZ_, on); }
    void SetShowGridYZ(bool on) { SetShown(showGridYZ_, on); }
    int SelectionMaxDist() const { return selectionMaxDist_; }
    void SetSelectionMaxDist(int pixels) { selectionMaxDist_ = pixels; }
    bool TimerEnabled() const { return timerEnabled_; }
    void SetTimerEnabled(bool on) { timerEnabled_ = on; }
    int TimerTickDelay() const { return timerTickDelay_; }
    void SetTimerTickDelay(int ms);
    bool TimerActive() const { return timer_.isActive(); }

    // Picking, walking and coordinates (rows counted from the top, as the mouse gives them).
    int SelectAt(int x, int y, TBrvGLSelectionBufferData& data);
    bool GetIsSelectionMode() const;
    void StartWalkMode(double fourMetres);
    void EndWalkMode();
    bool IsWalkModeOn() const;
    void SetWalkZenit(double radians);
    double GetWalkZenit() const;
    void SetWalkingPos(const TBrv3DVector& pos, const TBrv3DVector& dir, bool keepUp);
    void SetRef(const TBrv3DVector& v, bool keepPan);
    bool GetDepthAt(int x, int y, float& depth) const;
    int GetWorldCoordinates(int x, int y, tagT_POINT3D& p) const;
    int GetWorldCoordinatesForcedDepth(int x, int y, float depth, tagT_POINT3D& p) const;
    int RayFromMousePos(int x, int y, TBrv3DVector& origin, TBrv3DVector& direction) const;

    // Snapshots, rendered into a framebuffer of their own in the panel's context.
    bool GetViewAsRasterImage(KImgMgr::ILImage** image);
    bool SaveViewAsRasterImage(const QString& path, int code);
    bool CopyViewToClipboardAsRasterImage();

    // The trackball vector of a pointer position; false outside the ball's circle.
    bool TrackballVector(int x, int y, TBrv3DVector& v) const;
    int ClientWidth() const;
    int ClientHeight() const;

    // The wheel: out for a negative delta, in for a positive one; always handled.
    bool DoMouseWheel(int delta);

    // IBrvGLRenderTarget
    bool MakeCurrent() override;
    QOpenGLContext* Context() const override;
    QSize DeviceSize() const override;
    unsigned Framebuffer() const override;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool HasScene() const { return scene_ && scene_->IsInitialised(); }
    void SetShown(bool& flag, bool on);
    void Repaint();
    void ReleaseScene();
    QPoint DevicePos(const QPointF& logical) const;

    std::unique_ptr<IBrvGLScene> scene_;
    TBrvGLDisplayLists lists_;
    bool sceneFailed_ = false;
    bool inPaint_ = false;
    bool fresh_ = false;
    int renderCount_ = 0;
    QTimer timer_;
    // The scene goes with its context; one connection for the context the panel has now.
    QMetaObject::Connection contextGone_;

    bool showAxes_ = false;
    bool showLightDir_ = false;
    bool showGridXY_ = false;
    bool showGridXZ_ = false;
    bool showGridYZ_ = false;
    int selectionMaxDist_ = 3;
    bool timerEnabled_ = true;
    int timerTickDelay_ = 50;
    bool rightCaptured_ = false;
    bool middleCaptured_ = false;
};
