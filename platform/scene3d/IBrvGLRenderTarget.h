#pragma once
// Where a scene draws: a widget's surface, or an offscreen framebuffer. The scene never sees a
// widget; it asks its target to make the context current and to name the framebuffer to draw into.

#include <QSize>

class QOpenGLContext;

class IBrvGLRenderTarget {
public:
    virtual ~IBrvGLRenderTarget() = default;
    // Makes the target's context current; false when it has none.
    virtual bool MakeCurrent() = 0;
    virtual QOpenGLContext* Context() const = 0;
    // The size in device pixels.
    virtual QSize DeviceSize() const = 0;
    // The framebuffer object to bind before drawing (0 is the window's own).
    virtual unsigned Framebuffer() const = 0;
};
