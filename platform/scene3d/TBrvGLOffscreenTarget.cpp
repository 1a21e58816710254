/*
 * Gives a scene a framebuffer object to draw into, and reads the result back as an image. Both
 * constructors set the context and surface and end in CreateFramebuffer; if a step fails, fbo_
 * stays null and IsValid tells the caller.
 */
#include "platform/scene3d/TBrvGLOffscreenTarget.h"

#include "platform/scene3d/IBrvGLScene.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

TBrvGLOffscreenTarget::TBrvGLOffscreenTarget(QSize size) : size_(size.expandedTo(QSize(1, 1)))
{
    ownSurface_ = std::make_unique<QOffscreenSurface>();
    ownSurface_->setFormat(g3dSurfaceFormat());
    ownSurface_->create();
    ownContext_ = std::make_unique<QOpenGLContext>();
    ownContext_->setFormat(g3dSurfaceFormat());
    // Returning here leaves context_ and surface_ null, so MakeCurrent answers false from then on.
    if (!ownSurface_->isValid() || !ownContext_->create())
        return;
    context_ = ownContext_.get();
    surface_ = ownSurface_.get();
    CreateFramebuffer();
}

TBrvGLOffscreenTarget::TBrvGLOffscreenTarget(QSize size, QOpenGLContext* context, QSurface* surface)
    : size_(size.expandedTo(QSize(1, 1))), context_(context), surface_(surface)
{
    CreateFramebuffer();
}

TBrvGLOffscreenTarget::~TBrvGLOffscreenTarget()
{
    // Deleting a framebuffer object needs its context current, so it is released here, before the
    // members holding an own surface and context are destroyed.
    if (fbo_ && context_ && surface_ && context_->makeCurrent(surface_))
        fbo_.reset();
}

void TBrvGLOffscreenTarget::CreateFramebuffer()
{
    if (!context_ || !surface_ || !context_->makeCurrent(surface_))
        return;
    QOpenGLFramebufferObjectFormat f;
    f.setAttachment(QOpenGLFramebufferObject::Depth);
    auto fbo = std::make_unique<QOpenGLFramebufferObject>(size_, f);
    if (fbo->isValid())
        fbo_ = std::move(fbo);
}

bool TBrvGLOffscreenTarget::MakeCurrent()
{
    return context_ && surface_ && context_->makeCurrent(surface_);
}

unsigned TBrvGLOffscreenTarget::Framebuffer() const
{
    return fbo_ ? fbo_->handle() : 0;
}

QImage TBrvGLOffscreenTarget::Image()
{
    if (!fbo_ || !MakeCurrent())
        return {};
    // OpenGL stores the bottom row first and QImage the top row first, hence the flip (true).
    return fbo_->toImage(true).convertToFormat(QImage::Format_RGB888);
}
