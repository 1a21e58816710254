#pragma once
// A framebuffer to draw a scene into without a window: either with a context of its own on an
// offscreen surface, or inside a context that already exists (a view's, for its snapshots).

#include "platform/scene3d/IBrvGLRenderTarget.h"

#include <QImage>

#include <memory>

class QOffscreenSurface;
class QOpenGLFramebufferObject;
class QSurface;

class TBrvGLOffscreenTarget : public IBrvGLRenderTarget {
public:
    // A context of its own, made with g3dSurfaceFormat().
    explicit TBrvGLOffscreenTarget(QSize size);
    // In the given context and surface, which outlive the target.
    TBrvGLOffscreenTarget(QSize size, QOpenGLContext* context, QSurface* surface);
    ~TBrvGLOffscreenTarget() override;

    bool IsValid() const { return fbo_ != nullptr; }
    // What was drawn, as an RGB image.
    QImage Image();

    bool MakeCurrent() override;
    QOpenGLContext* Context() const override { return context_; }
    QSize DeviceSize() const override { return size_; }
    unsigned Framebuffer() const override;

private:
    void CreateFramebuffer();

    QSize size_;
    std::unique_ptr<QOpenGLContext> ownContext_;
    std::unique_ptr<QOffscreenSurface> ownSurface_;
    QOpenGLContext* context_ = nullptr;
    QSurface* surface_ = nullptr;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};
