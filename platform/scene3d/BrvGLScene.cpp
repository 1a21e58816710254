// The OpenGL scene over a compatibility-profile context: fixed-function lighting, display lists
// and GL_SELECT picking, with the camera kept on the CPU so that the depth and world-point queries
// need no round trip to the driver.

#include "platform/scene3d/IBrvGLScene.h"

#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QQuaternion>
#include <QVector3D>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

// Keeps the low 24 bits and derives the float channels from them, so a channel byte of 204 becomes
// 0.8. Alpha is set to 0 here; FrameBegin clears with an alpha of 1 of its own instead of taking
// this one.
TBrvGLColor TBrvGLColor::FromColorRef(std::uint32_t colorref)
{
    TBrvGLColor c;
    c.colorref = colorref & 0xFFFFFF;
    c.r = float(c.Red()) / 255.0f;
    c.g = float(c.Green()) / 255.0f;
    c.b = float(c.Blue()) / 255.0f;
    c.a = 0.0f;
    return c;
}

// Initialise refuses OpenGL ES and core-profile contexts, because lists, glBegin and GL_SELECT do
// not exist there, so a context made for this scene has to be asked for in this form. The depth
// buffer is requested because FrameEnd reads it back for the point queries.
QSurfaceFormat g3dSurfaceFormat()
{
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setVersion(2, 1);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setDepthBufferSize(24);
    return f;
}

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kFovDegrees = 30.0f;
// Colours are given at a fifth of their strength; the light gives it back: ambient and diffuse at
// their defaults (0.2 and 0.8) sum to one, so a face turned to the light shows its full colour.
constexpr float kLightGain = 5.0f;
// Counted in GLuint entries, not bytes. A hit takes three entries plus its names, so with the
// single name that SelectionStart pushes and LoadName replaces, there is room for 1024 hits.
constexpr int kSelectBufferSize = 4096;

QVector3D ToQ(const TBrv3DVector& v)
{
    return QVector3D(float(v.x), float(v.y), float(v.z));
}

// Gives the rotation from world to eye space. In a product the right-hand factor acts first: for
// cvpRight, turn(-90) brings west onto north, then tipUp brings north onto -Z, the direction
// looked along, and Z onto Y.
QQuaternion ViewPointRotation(TBrvGLCameraViewPoint vp)
{
    // The camera looks down -Z of its own frame with Y up. Top: east right, north up. The side
    // views first turn the direction looked at onto north, then tip Z up.
    const QQuaternion tipUp = QQuaternion::fromAxisAndAngle(1, 0, 0, -90);
    // At this tip the camera looks about 35.26 degrees below the horizontal, along a cube's
    // diagonal, so the three world axes appear equally shortened.
    const QQuaternion isoTip = QQuaternion::fromAxisAndAngle(1, 0, 0, -54.7356f);
    auto turn = [](float deg) { return QQuaternion::fromAxisAndAngle(0, 0, 1, deg); };
    switch (vp) {
    case cvpFront: return tipUp;                    // looks north
    case cvpRear: return tipUp * turn(180);         // looks south
    case cvpRight: return tipUp * turn(-90);        // looks west
    case cvpLeft: return tipUp * turn(90);          // looks east
    case cvpBottom: return QQuaternion::fromAxisAndAngle(1, 0, 0, 180);
    case cvpIsoSW: return isoTip * turn(45);        // from south-west, looking north-east
    case cvpIsoSE: return isoTip * turn(-45);
    case cvpIsoNE: return isoTip * turn(-135);
    case cvpIsoNW: return isoTip * turn(135);
    case cvpTop:
    default: return QQuaternion();
    }
}

// Initialise must succeed before anything is drawn; until then gl_ is null and the drawing calls
// do nothing. A frame runs from FrameBegin, which loads state and camera, through the drawing
// calls to FrameEnd, which copies the depth buffer and the matrices used. GetDepthAt,
// GetWorldPoint and Ray answer from that copy, so they describe the last finished frame and not a
// camera moved since. Picking is a second pass between SelectionStart and SelectionEnd with the
// same drawing calls. Navigation changes only CPU members, which take effect when LoadCamera next
// runs.
class TBrvGLScene final : public IBrvGLScene {
public:
    explicit TBrvGLScene(IBrvGLRenderTarget* target) : target_(target)
    {
        colors_[gcAmbient] = TBrvGLColor::FromColorRef(BrvRGB(51, 51, 51));
        colors_[gcDiffuse] = TBrvGLColor::FromColorRef(BrvRGB(204, 204, 204));
        colors_[gcSpecular] = TBrvGLColor::FromColorRef(BrvRGB(0, 0, 0));
        colors_[gcBackground] = TBrvGLColor::FromColorRef(BrvRGB(0, 0, 0));
        colors_[gcTexture] = TBrvGLColor::FromColorRef(BrvRGB(255, 255, 255));
        colors_[gcSelection1] = TBrvGLColor::FromColorRef(BrvRGB(255, 0, 0));
        colors_[gcSelection2] = TBrvGLColor::FromColorRef(BrvRGB(0, 255, 255));
        colors_[gcGrid] = TBrvGLColor::FromColorRef(BrvRGB(128, 128, 128));
        LightPosReset();
        if (target_) {
            const QSize s = target_->DeviceSize();
            width_ = s.width();
            height_ = s.height();
        }
    }

    // Lifecycle ---------------------------------------------------------------------------
    int Initialise() override
    {
        // Cleared first so that a failed second call leaves the scene uninitialised instead of
        // holding functions of an earlier context.
        gl_ = nullptr;
        if (!target_ || !target_->MakeCurrent())
            return kBrvGLFail;
        // Asked for only after MakeCurrent has succeeded, since the functions resolved below
        // belong to the context that is current.
        QOpenGLContext* ctx = target_->Context();
        if (!ctx || ctx->isOpenGLES() || ctx->format().profile() == QSurfaceFormat::CoreProfile)
            return kBrvGLFail;
        auto* f = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(ctx);
        if (!f || !f->initializeOpenGLFunctions())
            return kBrvGLFail;
        gl_ = f;
        return 0;
    }
    void Shutdown() override
    {
        gl_ = nullptr;
        parts_.clear();
        compiling_ = 0;
    }
    bool IsInitialised() const override { return gl_ != nullptr; }
    // Hands the previous target back to the caller. The function table in gl_ is left as it is, so
    // a target with another context needs Initialise again.
    IBrvGLRenderTarget* SetTarget(IBrvGLRenderTarget* target) override
    {
        IBrvGLRenderTarget* old = target_;
        target_ = target;
        if (target_) {
            const QSize s = target_->DeviceSize();
            Resize(s.width(), s.height());
        }
        return old;
    }
    void Resize(int width, int height) override
    {
        // At least one pixel each way, because both sizes are used as divisors or as buffer
        // dimensions.
        width_ = std::max(1, width);
        height_ = std::max(1, height);
    }
    void SetDrawCallback(DrawCallback callback) override { callback_ = std::move(callback); }
    void CallDrawCallback() override
    {
        if (callback_)
            callback_(this);
    }

    // Lists ------------------------------------------------------------------------------
    std::uint32_t NewList() override
    {
        if (!Current())
            return 0;
        // Takes away an error left by earlier calls, so that the check after glNewList does not
        // blame this list for it.
        gl_->glGetError();
        const GLuint id = gl_->glGenLists(1);
        if (id == 0)
            return 0;
        gl_->glNewList(id, GL_COMPILE);
        if (gl_->glGetError() != GL_NO_ERROR) {
            gl_->glDeleteLists(id, 1);
            return 0;
        }
        compiling_ = id;
        partFailed_ = false;
        return id;
    }
    // Returns 0, an OpenGL error code, or kBrvGLFail when a buffer or a continuation list of
    // DrawArrays could not be made. After DrawArrays the list open here is the last continuation
    // and not the one named by id, which is why glEndList takes whatever is open.
    int EndList(std::uint32_t id) override
    {
        if (!gl_ || id == 0)
            return kBrvGLFail;
        gl_->glEndList();
        compiling_ = 0;
        const GLenum err = gl_->glGetError();
        if (err != GL_NO_ERROR)
            return int(err);
        return partFailed_ ? kBrvGLFail : 0;
    }
    // Replays a list in the order it was recorded: the list itself up to the first DrawArrays,
    // then for each part its arrays followed by the list that continues after them. A plain
    // glCallList of the id would stop at the first arrays.
    int CallList(std::uint32_t id) override
    {
        if (!gl_ || id == 0 || !gl_->glIsList(id))
            return kBrvGLFail;
        gl_->glCallList(id);
        if (const auto it = parts_.find(id); it != parts_.end())
            for (const SArrayPart& part : it->second) {
                DrawPart(part);
                if (part.next != 0)
                    gl_->glCallList(part.next);
            }
        return 0;
    }
    void DeleteList(std::uint32_t id) override
    {
        // Deletion acts on the context that is current, so without one nothing is removed and the
        // entry in parts_ stays as well.
        if (!gl_ || id == 0 || !Current())
            return;
        if (const auto it = parts_.find(id); it != parts_.end()) {
            for (SArrayPart& part : it->second) {
                // A part without indices has 0 as its index buffer, which glDeleteBuffers ignores.
                const GLuint buffers[2] = {part.buffer, part.indexBuffer};
                gl_->glDeleteBuffers(2, buffers);
                if (part.next != 0)
                    gl_->glDeleteLists(part.next, 1);
            }
            parts_.erase(it);
        }
        gl_->glDeleteLists(id, 1);
    }

    // Makes the context current, clears the target, then sets state and camera. The order matters:
    // the framebuffer has to be bound before the clear, and the depth is cleared to 1.0 because
    // GetDepthAt takes that value to mean that nothing was drawn at a pixel.
    int FrameBegin() override
    {
        if (!Current())
            return kBrvGLFail;
        BindTarget();
        const TBrvGLColor& bg = colors_[gcBackground];
        gl_->glClearColor(bg.r, bg.g, bg.b, 1.0f);
        gl_->glClearDepth(1.0);
        gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SetupState();
        LoadCamera(QMatrix4x4());
        return 0;
    }
    // Ends the frame by copying its depth values to the CPU. It reads the framebuffer FrameBegin
    // bound, so that must still be bound and its context current. Rows arrive bottom first, so the
    // pixel coordinates of the queries count y upward.
    int FrameEnd() override
    {
        if (!gl_)
            return kBrvGLFail;
        gl_->glFinish();
        depth_.assign(size_t(width_) * size_t(height_), 1.0f);
        gl_->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl_->glReadPixels(0, 0, width_, height_, GL_DEPTH_COMPONENT, GL_FLOAT, depth_.data());
        depthW_ = width_;
        depthH_ = height_;
        // Kept together with the depths: a selection pass or a moved camera rewrites proj_ and
        // view_, and depths combined with those would give wrong world points.
        frameProj_ = proj_;
        frameView_ = view_;
        const GLenum err = gl_->glGetError();
        return err == GL_NO_ERROR ? 0 : int(err);
    }

    // Drawing ------------------------------------------------------------------------------
    void Begin(TBrvGLPrimitive p) override
    {
        if (gl_)
            gl_->glBegin(Mode(p));
    }
    void End() override
    {
        if (gl_)
            gl_->glEnd();
    }
    void Vertex(double x, double y, double z) override
    {
        if (gl_)
            gl_->glVertex3d(x, y, z);
    }
    void Normal(double x, double y, double z) override
    {
        if (gl_)
            gl_->glNormal3d(x, y, z);
    }
    void Color(std::uint8_t r, std::uint8_t g, std::uint8_t b) override
    {
        if (gl_)
            gl_->glColor3ub(r, g, b);
    }
    void Material(float r, float g, float b) override
    {
        if (!gl_)
            return;
        const GLfloat m[4] = {r, g, b, 1.0f};
        gl_->glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, m);
    }
    void LineWidth(float w) override
    {
        if (gl_)
            gl_->glLineWidth(w);
    }
    void PointSize(float s) override
    {
        if (gl_)
            gl_->glPointSize(s);
    }
    void LineStipple(bool on, int factor, std::uint16_t pattern) override
    {
        if (!gl_)
            return;
        if (on) {
            gl_->glEnable(GL_LINE_STIPPLE);
            // 1 to 256 is the range OpenGL accepts for the repeat factor.
            gl_->glLineStipple(std::clamp(factor, 1, 256), pattern);
        } else {
            gl_->glDisable(GL_LINE_STIPPLE);
        }
    }
    void DepthFunc(TBrvGLDepthFunc f) override
    {
        if (gl_)
            gl_->glDepthFunc(f == gdAlways ? GL_ALWAYS : f == gdLessOrEqual ? GL_LEQUAL : GL_LESS);
    }
    void PolygonSmooth(bool on) override
    {
        if (gl_)
            on ? gl_->glEnable(GL_POLYGON_SMOOTH) : gl_->glDisable(GL_POLYGON_SMOOTH);
    }
    void LoadName(std::uint32_t name) override
    {
        if (gl_)
            gl_->glLoadName(name);
    }
    void EnableLighting(bool on) override
    {
        if (gl_)
            on ? gl_->glEnable(GL_LIGHTING) : gl_->glDisable(GL_LIGHTING);
    }
    // Puts lighting back to what the render type calls for, not simply on: lit for srtSolid and
    // srtSolidAndWireframe, unlit otherwise. Helpers that switch it off end with this call, so a
    // wireframe scene stays unlit.
    void RestoreLighting() override { EnableLighting(LitByDefault()); }
    bool IsColorMaterial() const override { return true; }
    // Draws whole arrays with the result of giving the vertices one by one. Outside a list they
    // are drawn at once from client memory; inside one they become a part that CallList draws.
    // Malformed or empty arrays draw nothing and leave an open list untouched.
    void DrawArrays(TBrvGLPrimitive p, const TBrvGLVertexArrays& a) override
    {
        if (!gl_ || !a.IsWellFormed())
            return;
        const size_t nv = a.VertexCount();
        const bool indexed = !a.indices.empty();
        const size_t count = indexed ? a.indices.size() : nv;
        if (count == 0)
            return;
        if (compiling_ == 0) {
            SArraysAt at;
            at.positions = a.positions.data();
            at.normals = a.normals.data();
            // Must outlive the draw call below, since at.colours points into it.
            std::vector<float> colours(a.colours.size());
            ColourFloats(a.colours, colours.data());
            at.colours = colours.data();
            at.indices = a.indices.data();
            at.hasNormals = a.HasNormals();
            at.hasColours = a.HasColours();
            at.indexed = indexed;
            DrawVertexArrays(Mode(p), GLsizei(count), at);
        } else {
            // Arrays cannot go into a list: the list ends here, the arrays go into buffer objects
            // drawn when the list is called, and a list of its own takes what follows.
            gl_->glEndList();
            SArrayPart part;
            part.mode = Mode(p);
            part.count = GLsizei(count);
            part.indexed = indexed;
            part.normals = a.HasNormals();
            part.colours = a.HasColours();
            // One buffer holds the three blocks back to back. With 4 vertices, normals and
            // colours, each block is 12 floats or 48 bytes, so normals start at 48 and colours at
            // 96. The colour size is the count of bytes times the size of a float, because each
            // byte is widened.
            const size_t pb = a.positions.size() * sizeof(float);
            const size_t nb = part.normals ? a.normals.size() * sizeof(float) : 0;
            // Colours as the floats OpenGL makes of bytes given one by one, so that the shading
            // between vertices comes out to the same pixels.
            const size_t cb = part.colours ? a.colours.size() * sizeof(float) : 0;
            part.normalsAt = pb;
            part.coloursAt = pb + nb;
            gl_->glGenBuffers(1, &part.buffer);
            gl_->glBindBuffer(GL_ARRAY_BUFFER, part.buffer);
            gl_->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(pb + nb + cb), nullptr, GL_STATIC_DRAW);
            if (auto* dst = static_cast<char*>(gl_->glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY))) {
                std::memcpy(dst, a.positions.data(), pb);
                if (nb)
                    std::memcpy(dst + pb, a.normals.data(), nb);
                if (cb)
                    ColourFloats(a.colours, reinterpret_cast<float*>(dst + pb + nb));
                // A false result means that the contents of the buffer were lost while it was
                // mapped, so the part cannot be relied on. The failure is remembered and reported
                // by EndList.
                if (!gl_->glUnmapBuffer(GL_ARRAY_BUFFER))
                    partFailed_ = true;
            } else {
                partFailed_ = true;
            }
            gl_->glBindBuffer(GL_ARRAY_BUFFER, 0);
            if (indexed) {
                gl_->glGenBuffers(1, &part.indexBuffer);
                gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, part.indexBuffer);
                gl_->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(count * sizeof(std::uint32_t)), a.indices.data(),
                                  GL_STATIC_DRAW);
                gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            }
            // Becomes the open list, so later drawing calls are recorded there until the next
            // DrawArrays or EndList.
            part.next = gl_->glGenLists(1);
            if (part.next != 0)
                gl_->glNewList(part.next, GL_COMPILE);
            else
                partFailed_ = true;
            // Filed under the id NewList returned, which compiling_ keeps through all
            // continuations, so the order of the vector is the drawing order.
            parts_[compiling_].push_back(part);
        }
        // As drawing vertex by vertex leaves them: the last vertex's normal and colour.
        const size_t last = indexed ? a.indices.back() : nv - 1;
        // OpenGL leaves the current normal and colour undefined after drawing with their arrays
        // enabled, so they are set explicitly. While a list is being compiled these calls go into
        // the continuation list and take effect after the part is drawn.
        if (a.HasNormals())
            gl_->glNormal3f(a.normals[3 * last], a.normals[3 * last + 1], a.normals[3 * last + 2]);
        if (a.HasColours())
            gl_->glColor3ub(a.colours[3 * last], a.colours[3 * last + 1], a.colours[3 * last + 2]);
    }

    // View ----------------------------------------------------------------------------------
    void SetCameraViewPoint(TBrvGLCameraViewPoint vp) override
    {
        rotation_ = ViewPointRotation(vp);
        panX_ = panY_ = 0.0;
    }
    TBrvGLSceneRenderType GetRenderType() const override { return renderType_; }
    void SetRenderType(TBrvGLSceneRenderType t) override { renderType_ = t; }
    TBrvOpenGLShadingType GetShadingType() const override { return shading_; }
    void SetShadingType(TBrvOpenGLShadingType t) override { shading_ = t; }
    TBrvGLColor GetColor(TBrvGLColors kind) const override
    {
        return kind >= 0 && kind < gcCount ? colors_[kind] : TBrvGLColor();
    }
    void SetColor(TBrvGLColors kind, const TBrvGLColor& c) override
    {
        if (kind >= 0 && kind < gcCount)
            colors_[kind] = c;
    }
    void LightPosReset() override { light_ = QVector3D(0.0f, 0.0f, 1.0f); }
    // Remembers the light and the ball point where a drag begins. Each LightPosRotDrag turns the
    // remembered light and not the latest one, so rounding does not build up and returning to the
    // start point restores the light.
    void LightPosRotStart(const TBrv3DVector& v) override
    {
        lightStart_ = ToQ(v);
        lightAtStart_ = light_;
    }
    void LightPosRotDrag(const TBrv3DVector& v) override
    {
        light_ = QQuaternion::rotationTo(lightStart_, ToQ(v)).rotatedVector(lightAtStart_).normalized();
    }

    // Navigation ------------------------------------------------------------------------------
    void ZoomIn() override { distance_ *= 0.9; }
    void ZoomOut() override { distance_ *= 1.1; }
    // Aims at the middle of the box and backs off until the sphere around it touches the sides of
    // the vertical field of view, plus 5 percent. A cube of side 1 has a radius of 0.866, and
    // 0.866 / sin(15°) × 1.05 gives a distance of about 3.51.
    void ZoomAll(const T_RECT3D& b) override
    {
        target3_ = QVector3D(float((b.x1 + b.x2) * 0.5), float((b.y1 + b.y2) * 0.5), float((b.z1 + b.z2) * 0.5));
        const double dx = b.x2 - b.x1, dy = b.y2 - b.y1, dz = b.z2 - b.z1;
        double radius = 0.5 * std::sqrt(dx * dx + dy * dy + dz * dz);
        // A point-sized or non-finite extent falls back to half a unit, which gives a distance of
        // about 2.03 instead of zero or NaN.
        if (!std::isfinite(radius) || radius < 1e-9)
            radius = 0.5;
        distance_ = radius / std::sin(kFovDegrees * 0.5 * kPi / 180.0) * 1.05;
        panX_ = panY_ = 0.0;
    }
    void PanStart(int px, int py) override
    {
        panFromX_ = px;
        panFromY_ = py;
    }
    void PanDrag(int px, int py) override
    {
        // Pans by the step since the previous drag event and then moves the reference pixel, so
        // the steps add up to the whole drag.
        Pan(px - panFromX_, py - panFromY_);
        panFromX_ = px;
        panFromY_ = py;
    }
    // Moves the picture by whole pixels: a point at the target's depth follows the cursor exactly,
    // while nearer points move more and farther ones less. A positive dy moves it up.
    void Pan(int dx, int dy) override
    {
        const double perPixel = UnitsPerPixel();
        panX_ += dx * perPixel;
        panY_ += dy * perPixel;
    }
    void RotReset() override { rotation_ = QQuaternion(); }
    void RotStart(const TBrv3DVector& v) override
    {
        rotStart_ = ToQ(v);
        rotAtStart_ = rotation_;
    }
    void RotDrag(const TBrv3DVector& v) override
    {
        // The drag rotation stands on the left because the ball points are in eye space: the model
        // is first turned as it was at RotStart, then about the camera's axes. Normalising keeps
        // repeated drags from drifting away from a pure rotation.
        rotation_ = (QQuaternion::rotationTo(rotStart_, ToQ(v)) * rotAtStart_).normalized();
    }
    void ZoomStart(const TBrv3DVector& v) override
    {
        zoomStart_ = ToQ(v);
        distanceAtStart_ = distance_;
    }
    void ZoomDrag(const TBrv3DVector& v) override
    {
        // Downward on the ball (y grows) moves away, upward comes closer.
        distance_ = std::clamp(distanceAtStart_ * std::exp(double(ToQ(v).y() - zoomStart_.y())), 1e-6, 1e6);
    }
    // Unlike ZoomDrag, which works from the distance at ZoomStart, this scales the current
    // distance, so successive calls accumulate.
    void Zoom(const TBrv3DVector& v) override
    {
        distance_ = std::clamp(distance_ * std::exp(v.y), 1e-6, 1e6);
    }
    double CameraDistance() const override { return distance_; }

    // Picking ------------------------------------------------------------------------------
    void SelectionStart(int x, int y, int radius) override
    {
        selectionMode_ = true;
        selectionNothing_ = walk_ || !Current();
        if (selectionNothing_)
            return;
        BindTarget();
        // OpenGL keeps the address and writes there until SelectionEnd leaves selection mode, so
        // the vector must not be resized meanwhile. The buffer also has to be given before
        // GL_SELECT is entered.
        selectBuffer_.assign(kSelectBufferSize, 0);
        gl_->glSelectBuffer(kSelectBufferSize, selectBuffer_.data());
        gl_->glRenderMode(GL_SELECT);
        gl_->glInitNames();
        // LoadName replaces the top of the name stack and is an error on an empty one, so one
        // placeholder entry is pushed.
        gl_->glPushName(0);
        SetupState();
        // The pick region: a square of 2 × radius pixels about the pixel's centre.
        const float w = float(std::max(1, 2 * radius));
        QMatrix4x4 pick;
        // Moves the picked pixel to the middle of clip space and enlarges the region to fill it.
        // With a width of 800, x 400 and radius 2, w is 4: the pixel's centre at 0.00125 is scaled
        // by 200 to 0.25, and the shift of -0.25 brings it to 0.
        pick.translate((width_ - 2.0f * (x + 0.5f)) / w, (height_ - 2.0f * (y + 0.5f)) / w, 0.0f);
        pick.scale(width_ / w, height_ / w, 1.0f);
        LoadCamera(pick);
    }
    int SelectionEnd(TBrvGLSelectionBufferData& data) override
    {
        // Cleared before any early return, so the caller never sees names from an earlier pick.
        data = TBrvGLSelectionBufferData();
        const bool nothing = selectionNothing_;
        selectionMode_ = false;
        selectionNothing_ = false;
        if (nothing || !Current())
            return 0;
        // Leaving GL_SELECT is what completes the buffer and returns the hit count, so the records
        // can be read only after this call.
        const GLint hits = gl_->glRenderMode(GL_RENDER);
        ReadHits(selectBuffer_, hits, data);
        return 0;
    }
    bool IsSelectionMode() const override { return selectionMode_; }
    // False for a pixel outside the last frame, or one still at the cleared depth of 1. In the
    // second case depth has nevertheless been written.
    bool GetDepthAt(int x, int y, float& depth) const override
    {
        if (x < 0 || y < 0 || x >= depthW_ || y >= depthH_ || depth_.empty())
            return false;
        depth = depth_[size_t(y) * size_t(depthW_) + size_t(x)];
        return depth < 1.0f;
    }
    // Returns 0 for a point on something drawn, 1 for the point where the pixel's ray meets the
    // plane Z = 0, and 2 when there is neither.
    int GetWorldPoint(int x, int y, tagT_POINT3D& p) const override
    {
        if (x < 0 || y < 0 || x >= depthW_ || y >= depthH_)
            return 2;
        float d = 1.0f;
        if (GetDepthAt(x, y, d))
            return GetWorldPointForcedDepth(x, y, d, p);
        TBrv3DVector o, dir;
        if (Ray(x, y, o, dir) != 0 || std::fabs(dir.z) < 1e-12)
            return 2;
        // Solves o.z + t × dir.z = 0: from a height of 5 with dir.z at -0.5, t is 10. A negative t
        // means that the plane lies behind the ray's start.
        const double t = -o.z / dir.z;
        if (t < 0)
            return 2;
        p.X = o.x + t * dir.x;
        p.Y = o.y + t * dir.y;
        p.Z = 0.0;
        return 1;
    }
    // Finds the point of a pixel at a depth the caller chooses, without looking at what was drawn
    // there. Pixels outside the frame are accepted; 2 is returned only when Unproject fails.
    int GetWorldPointForcedDepth(int x, int y, float depth, tagT_POINT3D& p) const override
    {
        bool ok = false;
        const QVector3D w = Unproject(x + 0.5f, y + 0.5f, depth, &ok);
        if (!ok)
            return 2;
        p.X = w.x();
        p.Y = w.y();
        p.Z = w.z();
        return 0;
    }
    // Joins the pixel's points at depth 0 and depth 1, so the origin lies on the near plane and
    // not at the eye, and the direction is of unit length.
    int Ray(int x, int y, TBrv3DVector& origin, TBrv3DVector& direction) const override
    {
        bool ok1 = false, ok2 = false;
        const QVector3D a = Unproject(x + 0.5f, y + 0.5f, 0.0f, &ok1);
        const QVector3D b = Unproject(x + 0.5f, y + 0.5f, 1.0f, &ok2);
        if (!ok1 || !ok2)
            return kBrvGLFail;
        const QVector3D d = (b - a).normalized();
        origin = {a.x(), a.y(), a.z()};
        direction = {d.x(), d.y(), d.z()};
        return 0;
    }

    // Walk --------------------------------------------------------------------------------
    void StartWalkMode(double fourMetres) override
    {
        walk_ = true;
        // The near plane is a fortieth of the given length: 4 gives 0.1, and LoadCamera then puts
        // the far plane at 10000. A zero, negative or non-finite length falls back to 0.001.
        walkNear_ = std::isfinite(fourMetres) && fourMetres > 0 ? fourMetres / 40.0 : 1e-3;
    }
    void EndWalkMode() override { walk_ = false; }
    bool IsWalkModeOn() const override { return walk_; }
    // The angle counts from straight down: 0 looks at the ground, half of pi is level and pi is
    // straight up. A non-finite value is ignored. SetWalkingPos reads the angle, so a change shows
    // only after its next call.
    void SetWalkZenit(double r) override
    {
        if (std::isfinite(r))
            zenit_ = std::clamp(r, 0.0, kPi);
    }
    double GetWalkZenit() const override { return zenit_; }
    void SetWalkingPos(const TBrv3DVector& pos, const TBrv3DVector& dir, bool keepUp) override
    {
        // The heading is the horizontal part of dir. A vertical direction has none, so north is
        // taken instead of dividing by zero.
        QVector3D h(float(dir.x), float(dir.y), 0.0f);
        const float hl = h.length();
        h = hl > 1e-12f ? h / hl : QVector3D(0, 1, 0);
        // The default zenit of 0.45 pi gives 9 degrees below level. Without keepUp the slope of
        // dir is added: for (1, 0, 1) that is 45 degrees, which makes 36 above level.
        double elev = -(kPi / 2 - zenit_);
        if (!keepUp)
            elev += std::atan2(dir.z, double(hl));
        const QVector3D z(0, 0, 1);
        walkEye_ = ToQ(pos);
        walkLook_ = h * float(std::cos(elev)) + z * float(std::sin(elev));
        // Without keepUp the up vector is the look vector turned a quarter circle upward, so the
        // two stay perpendicular even when looking straight up or down.
        walkUp_ = keepUp ? z : (h * float(-std::sin(elev)) + z * float(std::cos(elev)));
    }
    void SetRef(const TBrv3DVector& v, bool keepPan) override
    {
        target3_ = ToQ(v);
        if (!keepPan)
            panX_ = panY_ = 0.0;
    }

    // Helpers ------------------------------------------------------------------------------
    void DrawAxes() override
    {
        if (!gl_)
            return;
        // Unlit, so that the colours come out pure whatever the light's direction.
        gl_->glDisable(GL_LIGHTING);
        gl_->glLineWidth(2.0f);
        gl_->glBegin(GL_LINES);
        gl_->glColor3ub(255, 0, 0);
        gl_->glVertex3d(0, 0, 0);
        gl_->glVertex3d(0.6, 0, 0);
        gl_->glColor3ub(0, 255, 0);
        gl_->glVertex3d(0, 0, 0);
        gl_->glVertex3d(0, 0.6, 0);
        gl_->glColor3ub(0, 0, 255);
        gl_->glVertex3d(0, 0, 0);
        gl_->glVertex3d(0, 0, 0.6);
        gl_->glEnd();
        gl_->glLineWidth(1.0f);
        RestoreLighting();
    }
    void DrawLightDir() override
    {
        if (!gl_)
            return;
        // The light is fixed to the camera: its direction in the model is the camera's turned back.
        const QVector3D d = rotation_.conjugated().rotatedVector(light_) * 0.6f;
        gl_->glDisable(GL_LIGHTING);
        gl_->glBegin(GL_LINES);
        gl_->glColor3ub(255, 255, 0);
        gl_->glVertex3d(target3_.x(), target3_.y(), target3_.z());
        gl_->glVertex3d(target3_.x() + d.x(), target3_.y() + d.y(), target3_.z() + d.z());
        gl_->glEnd();
        RestoreLighting();
    }
    void DrawGridXY(double from, double to, double step) override { DrawGrid(from, to, step, 0, 1); }
    void DrawGridXZ(double from, double to, double step) override { DrawGrid(from, to, step, 0, 2); }
    void DrawGridYZ(double from, double to, double step) override { DrawGrid(from, to, step, 1, 2); }

    QOpenGLFunctions_2_1* GL() const override { return gl_; }

private:
    // Arrays a compiled list draws: one buffer (positions, then normals and colours where
    // given), the indices in a buffer of their own, and the list that goes on after them.
    struct SArrayPart {
        GLuint buffer = 0;
        GLuint indexBuffer = 0;
        GLenum mode = GL_POINTS;
        GLsizei count = 0;
        bool indexed = false;
        bool normals = false;
        bool colours = false;
        size_t normalsAt = 0;
        size_t coloursAt = 0;
        // The list recorded after these arrays; 0 when it could not be made.
        GLuint next = 0;
    };

    static void ColourFloats(const std::vector<std::uint8_t>& bytes, float* out)
    {
        for (size_t i = 0, n = bytes.size(); i < n; ++i)
            out[i] = float(bytes[i]) / 255.0f;
    }

    static GLenum Mode(TBrvGLPrimitive p)
    {
        // Indexed by the value of the primitive, so the order here must follow that of
        // TBrvGLPrimitive. The clamp keeps a value outside the enumeration within the table.
        static const GLenum modes[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_QUADS};
        return modes[std::clamp(int(p), 0, 4)];
    }

    // Where the arrays are: in client memory, or as offsets in the bound buffers (so a null
    // pointer may be a place and the flags say what is given).
    struct SArraysAt {
        const void* positions = nullptr;
        const void* normals = nullptr;
        const void* colours = nullptr;
        const void* indices = nullptr;
        bool hasNormals = false, hasColours = false, indexed = false;
    };

    void DrawVertexArrays(GLenum mode, GLsizei count, const SArraysAt& at)
    {
        gl_->glEnableClientState(GL_VERTEX_ARRAY);
        gl_->glVertexPointer(3, GL_FLOAT, 0, at.positions);
        if (at.hasNormals) {
            gl_->glEnableClientState(GL_NORMAL_ARRAY);
            gl_->glNormalPointer(GL_FLOAT, 0, at.normals);
        }
        if (at.hasColours) {
            gl_->glEnableClientState(GL_COLOR_ARRAY);
            gl_->glColorPointer(3, GL_FLOAT, 0, at.colours);
        }
        if (at.indexed)
            gl_->glDrawElements(mode, count, GL_UNSIGNED_INT, at.indices);
        else
            gl_->glDrawArrays(mode, 0, count);
        // All three are switched off, including any not switched on above, so a later draw without
        // normals or colours does not read through an old pointer.
        gl_->glDisableClientState(GL_COLOR_ARRAY);
        gl_->glDisableClientState(GL_NORMAL_ARRAY);
        gl_->glDisableClientState(GL_VERTEX_ARRAY);
    }

    void DrawPart(const SArrayPart& part)
    {
        // Positions stay null on purpose: with a buffer bound, the pointer is an offset and the
        // positions start at 0.
        SArraysAt at;
        at.normals = reinterpret_cast<const void*>(part.normalsAt);
        at.colours = reinterpret_cast<const void*>(part.coloursAt);
        at.hasNormals = part.normals;
        at.hasColours = part.colours;
        at.indexed = part.indexed;
        gl_->glBindBuffer(GL_ARRAY_BUFFER, part.buffer);
        if (part.indexed)
            gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, part.indexBuffer);
        DrawVertexArrays(part.mode, part.count, at);
        if (part.indexed)
            gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // DrawArrays outside a list passes client addresses, which OpenGL would take for buffer
        // offsets if a buffer were still bound.
        gl_->glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    bool Current() const { return gl_ && target_ && target_->MakeCurrent(); }
    bool LitByDefault() const { return renderType_ == srtSolid || renderType_ == srtSolidAndWireframe; }

    void BindTarget()
    {
        // Framebuffer objects are not part of the OpenGL 2.1 function set in gl_, so this call
        // goes through the context's general functions.
        target_->Context()->functions()->glBindFramebuffer(GL_FRAMEBUFFER, target_->Framebuffer());
        gl_->glViewport(0, 0, width_, height_);
    }

    // Sets the state that drawing relies on anew for every frame and every selection pass, so
    // whatever the previous drawing left behind, such as a stipple or a wide line, does not carry
    // over.
    void SetupState()
    {
        gl_->glEnable(GL_DEPTH_TEST);
        gl_->glDepthFunc(GL_LESS);
        // Rescales normals to unit length, so callers need not supply unit normals for the
        // lighting to be right.
        gl_->glEnable(GL_NORMALIZE);
        gl_->glShadeModel(shading_ == stFlat ? GL_FLAT : GL_SMOOTH);
        // Lets Color and the colour arrays set the material. The tracked faces and properties are
        // chosen before enabling, since enabling at once copies the current colour into them.
        gl_->glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        gl_->glEnable(GL_COLOR_MATERIAL);
        gl_->glDisable(GL_LINE_STIPPLE);
        gl_->glLineWidth(1.0f);
        gl_->glPointSize(1.0f);
        const GLfloat none[4] = {0, 0, 0, 1};
        // Removes OpenGL's own scene-wide ambient light, which would otherwise be added to that of
        // GL_LIGHT0.
        gl_->glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
        auto gained = [](const TBrvGLColor& c, float gain, GLfloat out[4]) {
            out[0] = c.r * gain;
            out[1] = c.g * gain;
            out[2] = c.b * gain;
            out[3] = 1.0f;
        };
        GLfloat amb[4], dif[4], spe[4];
        // With the default colours the light gets 1 for ambient and 4 for diffuse. A material at
        // 0.2 facing the light then comes to 0.2 × (1 + 4) = 1.
        gained(colors_[gcAmbient], kLightGain, amb);
        gained(colors_[gcDiffuse], kLightGain, dif);
        gained(colors_[gcSpecular], 1.0f, spe);
        gl_->glLightfv(GL_LIGHT0, GL_AMBIENT, amb);
        gl_->glLightfv(GL_LIGHT0, GL_DIFFUSE, dif);
        gl_->glLightfv(GL_LIGHT0, GL_SPECULAR, spe);
        gl_->glEnable(GL_LIGHT0);
        RestoreLighting();
    }

    // The visible height at the target's distance divided by the pixels it covers: at a distance
    // of 3.5 and 600 pixels this is about 0.0031 units. It uses the field of view of the orbit
    // camera.
    double UnitsPerPixel() const
    {
        return 2.0 * distance_ * std::tan(kFovDegrees * 0.5 * kPi / 180.0) / std::max(1, height_);
    }

    // Builds the camera from the navigation members and loads it. Drawing passes an identity for
    // pick, while a selection passes the matrix that narrows the view to the picked pixels.
    void LoadCamera(const QMatrix4x4& pick)
    {
        QMatrix4x4 proj;
        QMatrix4x4 view;
        const float aspect = float(width_) / float(std::max(1, height_));
        if (walk_) {
            proj.perspective(kFovDegrees * 1.5f, aspect, float(walkNear_), float(walkNear_ * 1e5));
            view.lookAt(walkEye_, walkEye_ + walkLook_, walkUp_);
        } else {
            // The near plane scales with the distance while the far plane lies 20 units beyond the
            // target, so anything deeper than that is cut off.
            proj.perspective(kFovDegrees, aspect, float(distance_ * 0.01), float(distance_ + 20.0));
            // Applied to a point from the last line up: the target is moved to the origin, the
            // model is turned about it, then shifted by the pan and pushed away from the eye.
            // Rotation is therefore about the target.
            view.translate(float(panX_), float(panY_), float(-distance_));
            view.rotate(rotation_);
            view.translate(-target3_);
        }
        proj_ = proj;
        view_ = view;
        gl_->glMatrixMode(GL_PROJECTION);
        gl_->glLoadMatrixf((pick * proj).constData());
        gl_->glMatrixMode(GL_MODELVIEW);
        // The light is set with an identity modelview, so it stays fixed to the eye.
        gl_->glLoadIdentity();
        // The 0 in the last place makes it a direction, as from an infinitely distant light, so
        // the light's length does not matter.
        const GLfloat pos[4] = {light_.x(), light_.y(), light_.z(), 0.0f};
        gl_->glLightfv(GL_LIGHT0, GL_POSITION, pos);
        gl_->glLoadMatrixf(view.constData());
    }

    // Turns a window position and depth back into a world point. Pixel centres need the half added
    // by the callers. It divides by the size of the stored frame, not by width_ and height_, which
    // a resize may have changed since. Before the first FrameEnd it fails.
    QVector3D Unproject(float x, float y, float depth, bool* ok) const
    {
        *ok = false;
        if (depthW_ <= 0 || depthH_ <= 0)
            return {};
        bool inv = false;
        const QMatrix4x4 m = (frameProj_ * frameView_).inverted(&inv);
        if (!inv)
            return {};
        const QVector4D ndc(2.0f * x / depthW_ - 1.0f, 2.0f * y / depthH_ - 1.0f, 2.0f * depth - 1.0f, 1.0f);
        const QVector4D w = m * ndc;
        if (std::fabs(w.w()) < 1e-20f)
            return {};
        *ok = true;
        return w.toVector3DAffine();
    }

    // Reads the hit records the buffer holds, nearest first, never past its end: on an overflow
    // OpenGL reports -1 hits and the records that fitted are read as far as they are whole.
    static void ReadHits(const std::vector<GLuint>& buf, GLint hits, TBrvGLSelectionBufferData& data)
    {
        struct Hit {
            GLuint zmin, zmax;
            size_t first, count;
        };
        std::vector<Hit> found;
        size_t i = 0;
        const size_t size = buf.size();
        for (GLint h = 0; (hits < 0 || h < hits) && i + 3 <= size; ++h) {
            // A record is the number of names, the nearest and farthest depth, then the names: 1,
            // 100, 200, 7 is one hit of name 7.
            const size_t n = buf[i];
            // Compared by subtraction, which cannot wrap because the loop ensures i + 3 <= size,
            // while adding a huge n could.
            if (n > size - i - 3)
                break;
            found.push_back({buf[i + 1], buf[i + 2], i + 3, n});
            i += 3 + n;
        }
        // Stable, so hits at equal depth keep the order in which they were drawn.
        std::stable_sort(found.begin(), found.end(), [](const Hit& a, const Hit& b) { return a.zmin < b.zmin; });
        for (const Hit& h : found) {
            // The depths reported are those of the nearest hit that has names; names of farther
            // hits follow in the same list until it is full.
            if (data.count == 0) {
                data.zmin = h.zmin;
                data.zmax = h.zmax;
            }
            for (size_t k = 0; k < h.count && data.count < TBrvGLSelectionBufferData::kMaxNames; ++k)
                data.names[data.count++] = buf[h.first + k];
        }
    }

    // Draws lines in both directions across the square from..to on axes a and b, where 0, 1 and 2
    // are X, Y and Z; the remaining axis stays at 0.
    void DrawGrid(double from, double to, double step, int a, int b)
    {
        // Written as negated comparisons so that NaN is refused too. The limit keeps a tiny step
        // from producing an endless grid.
        if (!gl_ || !(step > 0) || !(to > from) || (to - from) / step > 10000)
            return;
        const TBrvGLColor& c = colors_[gcGrid];
        gl_->glDisable(GL_LIGHTING);
        gl_->glColor3f(c.r, c.g, c.b);
        gl_->glBegin(GL_LINES);
        // The small addition saves the last line from rounding: 0.3 / 0.1 comes out just under 3,
        // and floor alone would drop the line at 0.3.
        const int n = int(std::floor((to - from) / step + 1e-9));
        for (int k = 0; k <= n; ++k) {
            const double v = from + k * step;
            double p[3] = {0, 0, 0}, q[3] = {0, 0, 0};
            p[a] = v;
            p[b] = from;
            q[a] = v;
            q[b] = to;
            gl_->glVertex3dv(p);
            gl_->glVertex3dv(q);
            p[a] = from;
            p[b] = v;
            q[a] = to;
            q[b] = v;
            gl_->glVertex3dv(p);
            gl_->glVertex3dv(q);
        }
        gl_->glEnd();
        RestoreLighting();
    }

    // Not owned: the scene never deletes it, so the target must outlive its use here.
    IBrvGLRenderTarget* target_ = nullptr;
    QOpenGLFunctions_2_1* gl_ = nullptr;
    DrawCallback callback_;
    int width_ = 1;
    int height_ = 1;

    TBrvGLColor colors_[gcCount];
    TBrvGLSceneRenderType renderType_ = srtWireframe;
    TBrvOpenGLShadingType shading_ = stFlat;

    // Takes world to eye directions. The pan below is in world units along the screen's axes.
    QQuaternion rotation_;
    QVector3D target3_;
    double distance_ = 3.5;
    double panX_ = 0.0, panY_ = 0.0;
    int panFromX_ = 0, panFromY_ = 0;
    QVector3D rotStart_{0, 0, 1};
    QQuaternion rotAtStart_;
    QVector3D zoomStart_{0, 0, 1};
    double distanceAtStart_ = 3.5;
    // In eye space, so it does not turn with the model.
    QVector3D light_;
    QVector3D lightStart_{0, 0, 1};
    QVector3D lightAtStart_;

    // The first pair is what LoadCamera last built, without the pick matrix; the second is the
    // copy belonging to depth_.
    QMatrix4x4 proj_, view_, frameProj_, frameView_;
    std::vector<float> depth_;
    int depthW_ = 0, depthH_ = 0;

    bool selectionMode_ = false;
    bool selectionNothing_ = false;
    std::vector<GLuint> selectBuffer_;

    std::unordered_map<GLuint, std::vector<SArrayPart>> parts_;
    // The id NewList handed out while its list is open, otherwise 0; DrawArrays chooses between
    // drawing and recording by it.
    GLuint compiling_ = 0;
    bool partFailed_ = false;

    bool walk_ = false;
    double walkNear_ = 1e-3;
    double zenit_ = kPi * 0.45;
    QVector3D walkEye_;
    QVector3D walkLook_{0, 1, 0};
    QVector3D walkUp_{0, 0, 1};
};

} // namespace

// The scene returned only remembers the target and its size; Initialise has to follow before it
// can draw.
std::unique_ptr<IBrvGLScene> g3dAllocGLScene(IBrvGLRenderTarget* target)
{
    return std::make_unique<TBrvGLScene>(target);
}
