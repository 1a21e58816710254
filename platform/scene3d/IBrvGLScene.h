#pragma once
// One OpenGL scene: a perspective camera over a model held in scene units (about a unit box),
// display lists compiled by its owner, a rotatable light, picking by names, depth and world-point
// queries and a walk mode that puts the eye on a path.

#include "platform/scene3d/IBrvGLDraw.h"
#include "platform/scene3d/IBrvGLRenderTarget.h"
#include "platform/scene3d/Scene3DTypes.h"

#include <QSurfaceFormat>

#include <cstdint>
#include <functional>
#include <memory>

class QOpenGLFunctions_2_1;

class IBrvGLScene : public IBrvGLDraw {
public:
    using DrawCallback = std::function<void(IBrvGLScene*)>;

    // Lifecycle. Initialise fails (kBrvGLFail) when the target has no OpenGL 2.1 compatibility
    // context; the scene then draws nothing and every list operation fails.
    virtual int Initialise() = 0;
    virtual void Shutdown() = 0;
    virtual bool IsInitialised() const = 0;
    // Draws into another target from now on (same context or one sharing its lists); returns the
    // one it replaces.
    virtual IBrvGLRenderTarget* SetTarget(IBrvGLRenderTarget* target) = 0;
    virtual void Resize(int width, int height) = 0;
    virtual void SetDrawCallback(DrawCallback callback) = 0;
    // Runs the draw callback, when set, with the scene.
    virtual void CallDrawCallback() = 0;

    // Display lists: a new id starts compiling (0 when none could be had); EndList, CallList
    // answer 0 on success.
    virtual std::uint32_t NewList() = 0;
    virtual int EndList(std::uint32_t id) = 0;
    virtual int CallList(std::uint32_t id) = 0;
    virtual void DeleteList(std::uint32_t id) = 0;
    // A frame: FrameBegin makes the context current, clears and sets camera and light; FrameEnd
    // finishes it and keeps a copy of the depth buffer for the depth and world-point queries.
    virtual int FrameBegin() = 0;
    virtual int FrameEnd() = 0;

    // View.
    virtual void SetCameraViewPoint(TBrvGLCameraViewPoint viewPoint) = 0;
    virtual TBrvGLSceneRenderType GetRenderType() const = 0;
    virtual void SetRenderType(TBrvGLSceneRenderType type) = 0;
    virtual TBrvOpenGLShadingType GetShadingType() const = 0;
    virtual void SetShadingType(TBrvOpenGLShadingType type) = 0;
    virtual TBrvGLColor GetColor(TBrvGLColors kind) const = 0;
    virtual void SetColor(TBrvGLColors kind, const TBrvGLColor& color) = 0;
    virtual void LightPosReset() = 0;
    virtual void LightPosRotStart(const TBrv3DVector& v) = 0;
    virtual void LightPosRotDrag(const TBrv3DVector& v) = 0;

    // Navigation. Pixel offsets: x to the right, y upward.
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    virtual void ZoomAll(const T_RECT3D& box) = 0;
    virtual void PanStart(int px, int py) = 0;
    virtual void PanDrag(int px, int py) = 0;
    virtual void Pan(int dx, int dy) = 0;
    virtual void RotReset() = 0;
    virtual void RotStart(const TBrv3DVector& v) = 0;
    virtual void RotDrag(const TBrv3DVector& v) = 0;
    virtual void ZoomStart(const TBrv3DVector& v) = 0;
    virtual void ZoomDrag(const TBrv3DVector& v) = 0;
    virtual void Zoom(const TBrv3DVector& v) = 0;
    // The camera distance from the point it turns about, in scene units.
    virtual double CameraDistance() const = 0;

    // Picking and coordinates. Pixel positions are device pixels with row 0 at the bottom.
    virtual void SelectionStart(int x, int y, int radius) = 0;
    virtual int SelectionEnd(TBrvGLSelectionBufferData& data) = 0;
    virtual bool IsSelectionMode() const = 0;
    virtual bool GetDepthAt(int x, int y, float& depth) const = 0;
    // 0: point found at its depth; 1: no depth there, x and y on the plane z = 0; 2: no point.
    virtual int GetWorldPoint(int x, int y, tagT_POINT3D& point) const = 0;
    virtual int GetWorldPointForcedDepth(int x, int y, float depth, tagT_POINT3D& point) const = 0;
    // The ray through the pixel: origin on the near plane and unit direction; 0 on success.
    virtual int Ray(int x, int y, TBrv3DVector& origin, TBrv3DVector& direction) const = 0;

    // Walk mode. The value given to StartWalkMode is the length of four metres in scene units; it
    // sets how close to the eye the view still shows things.
    virtual void StartWalkMode(double fourMetres) = 0;
    virtual void EndWalkMode() = 0;
    virtual bool IsWalkModeOn() const = 0;
    // The angle between the straight-up direction and the eye's line of sight, radians.
    virtual void SetWalkZenit(double radians) = 0;
    virtual double GetWalkZenit() const = 0;
    virtual void SetWalkingPos(const TBrv3DVector& pos, const TBrv3DVector& dir, bool keepUp) = 0;
    // The point the view turns about; keepPan false re-centres the view on it.
    virtual void SetRef(const TBrv3DVector& v, bool keepPan) = 0;

    // Helpers drawn over the lists.
    virtual void DrawAxes() = 0;
    virtual void DrawLightDir() = 0;
    virtual void DrawGridXY(double from, double to, double step) = 0;
    virtual void DrawGridXZ(double from, double to, double step) = 0;
    virtual void DrawGridYZ(double from, double to, double step) = 0;

    // The raw functions of the current context (null before Initialise succeeds).
    virtual QOpenGLFunctions_2_1* GL() const = 0;
};

// A scene drawing into the target (not owned).
std::unique_ptr<IBrvGLScene> g3dAllocGLScene(IBrvGLRenderTarget* target);

// The surface format every scene context asks for: OpenGL 2.1, compatibility profile, depth.
QSurfaceFormat g3dSurfaceFormat();
