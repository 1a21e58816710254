/*
 * Shows a drawing through a cached picture of the window. Changes of frame, size or drawing just
 * mark the cache invalid or note dirty rectangles and ask for a repaint; Paint then has
 * EnsureCache render what is missing, copies the picture out and draws selection, ghosts and
 * cursor over it. New centres, scales and rotations pass through SetFrame, which also remembers
 * the frame being left. A running pan or zoom leaves the frame alone and is applied to it when it
 * ends.
 */
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/CadPainter.h"
#include "platform/cadengine/GhostObject.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

namespace {
// About half the int range, so a small offset added to a saturated pixel position cannot overflow.
constexpr double kSaturate = double(1 << 30);
constexpr int kMarginPx = 16; // symbols and thick pens reach this far past an entity's box

// Converting a double beyond the int range is undefined, so it is clamped first. NaN is caught
// before that, since clamp would hand it through.
int Saturate(double v)
{
    if (!(v == v))
        return -(1 << 30);
    return int(std::clamp(v, -kSaturate, kSaturate));
}

bool Finite(double v)
{
    return std::isfinite(v) && std::fabs(v) < kCadCoordLimit;
}
} // namespace

CGCadView::CGCadView(CCadManager* mgr, const QString& name) : CViewObject(mgr, name) {}

CGCadView::~CGCadView() = default;

// A negative size counts as zero. Centre and scale stay, so a larger window shows more of the
// drawing, not a larger drawing.
void CGCadView::SetClientSize(int w, int h)
{
    w = std::max(0, w);
    h = std::max(0, h);
    if (w == m_W && h == m_H)
        return;
    m_W = w;
    m_H = h;
    m_CacheValid = false;
    RequestRepaint(QRect());
}

void CGCadView::SetDpi(double dpi)
{
    // The resolution is a divisor in GetUnitsPerPixel, so a value that is not finite or not above
    // 1 is ignored and the old one stays.
    if (std::isfinite(dpi) && dpi > 1) {
        m_Dpi = dpi;
        FrameChanged();
    }
}

// 0.0254 is the inch in metres: at scale 1000 and 96 dpi a pixel covers 1000 * 0.0254 / 96, about
// 0.265 units.
double CGCadView::GetUnitsPerPixel() const
{
    return m_Scale * 0.0254 / m_Dpi;
}

// Refuses bad values before touching any member, so on false the current and the previous frame
// are both unchanged.
bool CGCadView::SetFrame(double cx, double cy, double scale, double rotation)
{
    if (!Finite(cx) || !Finite(cy) || !std::isfinite(scale) || !(scale > 0) || scale > 1e15 || !std::isfinite(rotation))
        return false;
    m_PrevCX = m_CX;
    m_PrevCY = m_CY;
    m_PrevScale = m_Scale;
    m_PrevRot = m_Rot;
    m_HasPrev = true;
    m_CX = cx;
    m_CY = cy;
    m_Scale = scale;
    // Folds the angle into -pi to pi: a rotation of 3/2 pi is kept as -1/2 pi.
    m_Rot = std::remainder(rotation, 2 * M_PI);
    FrameChanged();
    return true;
}

SFrameParams CGCadView::GetFrameParams() const
{
    SFrameParams p;
    p.Center_X = m_CX;
    p.Center_Y = m_CY;
    p.Scale_X = p.Scale_Y = m_Scale;
    p.Extents_X = m_W * GetUnitsPerPixel();
    p.Extents_Y = m_H * GetUnitsPerPixel();
    p.RotationAngle = m_Rot;
    return p;
}

// Takes centre, rotation and Scale_X; Scale_Y, extents, offsets, flags and style have no effect
// here.
bool CGCadView::SetFrameParams(const SFrameParams& p, bool noRedraw)
{
    const bool ok = SetFrame(p.Center_X, p.Center_Y, p.Scale_X, p.RotationAngle);
    (void)noRedraw; // the redraw is lazy: it happens at the next paint either way
    return ok;
}

// SetFrame stores the frame being left as the previous one, so two calls in a row come back to the
// start. Its arguments go by value, which lets it overwrite the stored fields meanwhile.
bool CGCadView::RestorePreviousFrame()
{
    if (!m_HasPrev)
        return false;
    return SetFrame(m_PrevCX, m_PrevCY, m_PrevScale, m_PrevRot);
}

bool CGCadView::FitAll(int marginX, int marginY)
{
    SCadBox b;
    if (!m_Mgr || !m_Mgr->GetVisibleExtents(b))
        return false;
    return FitWindowEx(b, marginX, marginY);
}

bool CGCadView::FitWindowEx(const SCadBox& b, int marginX, int marginY)
{
    if (!CadUsableBox(b) || m_W <= 0 || m_H <= 0)
        return false;
    // The box's size seen in the view's rotation.
    const double ca = std::fabs(std::cos(m_Rot)), sa = std::fabs(std::sin(m_Rot));
    const double bw = b.MaxX - b.MinX, bh = b.MaxY - b.MinY;
    // The upright box around the rotated one: 100 by 50 units turned by 90 degrees needs 50 by
    // 100.
    const double w = bw * ca + bh * sa, h = bw * sa + bh * ca;
    // Margins come off both sides, and at least one pixel is left, so oversized margins cannot
    // lead to a division by zero.
    const double pw = std::max(1, m_W - 2 * std::max(0, marginX)), ph = std::max(1, m_H - 2 * std::max(0, marginY));
    // The tighter direction decides: 100 by 50 units in 800 by 200 pixels gives max(0.125, 0.25),
    // so 0.25 units per pixel.
    double upp = std::max(w / pw, h / ph);
    if (!(upp > 0))
        upp = GetUnitsPerPixel(); // a single point: keep the scale, centre it
    // The inverse of GetUnitsPerPixel; the two formulas must change together.
    const double scale = upp * m_Dpi / 0.0254;
    return SetFrame((b.MinX + b.MaxX) / 2, (b.MinY + b.MaxY) / 2, scale, m_Rot);
}

void CGCadView::ScrollPointToCenter(double x, double y)
{
    SetFrame(x, y, m_Scale, m_Rot);
}

void CGCadView::PanByPixels(int dx, int dy)
{
    // The drawing moves with the pixels: the centre goes the other way.
    double x, y;
    // In a view 800 wide, dragging right by 100 makes the point under pixel 300 the new centre.
    PixelToReal(m_W / 2.0 - dx, m_H / 2.0 - dy, x, y);
    SetFrame(x, y, m_Scale, m_Rot);
}

// A factor above 1 zooms in, since the scale is divided by it.
bool CGCadView::ZoomAt(int px, int py, double factor)
{
    if (!std::isfinite(factor) || !(factor > 0))
        return false;
    double x, y;
    PixelToReal(px, py, x, y);
    // Example with an upright view 800 wide, centre 0, 1 unit per pixel: pixel 600 shows x = 200.
    // Factor 2 gives 0.5 units per pixel and u = 100, so the centre becomes 100 and pixel 600
    // still shows 200.
    const double upp = GetUnitsPerPixel() / factor;
    // The point under the pixel stays: the new centre is offset from it by the pixel's offset.
    const double u = (px - m_W / 2.0) * upp, v = (m_H / 2.0 - py) * upp;
    const double c = std::cos(m_Rot), s = std::sin(m_Rot);
    const double cx = x - (u * c - v * s), cy = y - (u * s + v * c);
    return SetFrame(cx, cy, m_Scale / factor, m_Rot);
}

namespace {
// Moves an image's pixels by (dx, dy) in place, rows and then each row's pixels (32-bit
// pixels only); what comes into view keeps stale pixels for the caller to paint.
void ScrollImage(QImage& img, int dx, int dy)
{
    const int w = img.width(), h = img.height();
    // A shift by the full width or height leaves no pixel to keep.
    if (std::abs(dx) >= w || std::abs(dy) >= h)
        return;
    uchar* bits = img.bits();
    const qsizetype bpl = img.bytesPerLine();
    const size_t rowBytes = size_t(w) * 4;
    // Moving down copies from the bottom row up, moving up from the top row down, so each source
    // row is read before it is overwritten.
    if (dy > 0)
        for (int y = h - 1; y >= dy; --y)
            std::memcpy(bits + y * bpl, bits + (y - dy) * bpl, rowBytes);
    else if (dy < 0)
        for (int y = 0; y < h + dy; ++y)
            std::memcpy(bits + y * bpl, bits + (y - dy) * bpl, rowBytes);
    if (dx == 0)
        return;
    const size_t keep = size_t(w - std::abs(dx)) * 4;
    for (int y = 0; y < h; ++y) {
        uchar* row = bits + y * bpl;
        // Source and target overlap within the row, which memmove allows and memcpy does not.
        if (dx > 0)
            std::memmove(row + size_t(dx) * 4, row, keep);
        else
            std::memmove(row, row + size_t(-dx) * 4, keep);
    }
}
} // namespace

void CGCadView::StartPan()
{
    m_DynPan = true;
    m_DynOffset = QPoint();
}

// The offset is the total since StartPan, not a step: (5,0) followed by (8,0) pans by 8 pixels.
void CGCadView::ScrollTo(int dx, int dy)
{
    if (!m_DynPan)
        return;
    m_DynOffset = QPoint(dx, dy);
    RequestRepaint(QRect());
}

void CGCadView::EndPan()
{
    if (!m_DynPan)
        return;
    m_DynPan = false;
    const QPoint d = m_DynOffset;
    m_DynOffset = QPoint();
    // The frame is unchanged, but the moving pictures were painted without overlays, so one more
    // paint brings them back.
    if (d.isNull()) {
        RequestRepaint(QRect());
        return;
    }
    // Shift the cache and render only the strips that came into view.
    if (m_CacheValid && std::abs(d.x()) < m_W && std::abs(d.y()) < m_H && m_Cache.depth() == 32) {
        ScrollImage(m_Cache, d.x(), d.y()); // the strips left behind are rendered below
        PanByPixels(d.x(), d.y());          // invalidates the cache: make it valid again with dirty strips
        m_CacheValid = true;
        m_DirtyRects.clear();
        // A drawing moved right by 30 uncovers columns 0 to 29; moved left by 30 it uncovers the
        // last 30.
        if (d.x() > 0)
            m_DirtyRects.push_back(QRect(0, 0, d.x(), m_H));
        else if (d.x() < 0)
            m_DirtyRects.push_back(QRect(m_W + d.x(), 0, -d.x(), m_H));
        // A diagonal pan gives two strips that share a corner; EnsureCache joins them into a
        // region, so the corner is rendered once.
        if (d.y() > 0)
            m_DirtyRects.push_back(QRect(0, 0, m_W, d.y()));
        else if (d.y() < 0)
            m_DirtyRects.push_back(QRect(0, m_H + d.y(), m_W, -d.y()));
        RequestRepaint(QRect());
        return;
    }
    // Here there is no cache to shift or nothing of it would stay in view, so the cache is left
    // invalid and the next paint renders everything.
    PanByPixels(d.x(), d.y());
}

void CGCadView::StartDynamicZoom(int px, int py)
{
    m_DynZooming = true;
    m_DynZoomAt = QPoint(px, py);
    m_DynZoom = 1.0;
}

// The factor counts from StartDynamicZoom and replaces the last one. The clamp keeps it away from
// zero, as Paint inverts the preview's transform.
void CGCadView::DynamicZoom(double factor)
{
    if (!m_DynZooming || !std::isfinite(factor) || !(factor > 0))
        return;
    m_DynZoom = std::clamp(factor, 1e-6, 1e6);
    RequestRepaint(QRect());
}

void CGCadView::EndDynamicZoom()
{
    if (!m_DynZooming)
        return;
    m_DynZooming = false;
    const double f = m_DynZoom;
    m_DynZoom = 1.0;
    // A factor of 1 skips ZoomAt, which would otherwise overwrite the remembered previous frame
    // with the current one.
    if (f != 1.0)
        ZoomAt(m_DynZoomAt.x(), m_DynZoomAt.y(), f);
    else
        RequestRepaint(QRect());
}

// The matrix form of RealToPixelEx, with y flipped because pixel rows grow downwards. PixelToReal
// is the inverse of both; all three must agree, or positions taken from pixels no longer match the
// picture.
QTransform CGCadView::WorldToPixel() const
{
    const double upp = GetUnitsPerPixel(), c = std::cos(m_Rot), s = std::sin(m_Rot);
    // px = w/2 + ((x-cx) c + (y-cy) s)/upp ; py = h/2 - (-(x-cx) s + (y-cy) c)/upp
    const double m11 = c / upp, m21 = s / upp, m12 = s / upp, m22 = -c / upp;
    const double dx = m_W / 2.0 - (m_CX * m11 + m_CY * m21), dy = m_H / 2.0 - (m_CX * m12 + m_CY * m22);
    return QTransform(m11, m12, m21, m22, dx, dy);
}

QPointF CGCadView::RealToPixelEx(double x, double y) const
{
    const double upp = GetUnitsPerPixel(), c = std::cos(m_Rot), s = std::sin(m_Rot);
    const double dx = x - m_CX, dy = y - m_CY;
    const double u = (dx * c + dy * s) / upp, v = (-dx * s + dy * c) / upp;
    return QPointF(m_W / 2.0 + u, m_H / 2.0 - v);
}

QPoint CGCadView::RealToPixel(double x, double y) const
{
    const QPointF p = RealToPixelEx(x, y);
    // Rounds halves upwards on both sides of zero, 2.5 to 3 and -2.5 to -2, so the pixel steps
    // stay even across the window's edge.
    return QPoint(Saturate(std::floor(p.x() + 0.5)), Saturate(std::floor(p.y() + 0.5)));
}

int CGCadView::RealToPixelSz(double size) const
{
    return Saturate(std::floor(size / GetUnitsPerPixel() + 0.5));
}

void CGCadView::PixelToReal(double px, double py, double& x, double& y) const
{
    const double upp = GetUnitsPerPixel(), c = std::cos(m_Rot), s = std::sin(m_Rot);
    const double u = (px - m_W / 2.0) * upp, v = (m_H / 2.0 - py) * upp;
    x = m_CX + u * c - v * s;
    y = m_CY + u * s + v * c;
}

SCadBox CGCadView::PixelRectToReal(const QRect& r) const
{
    SCadBox b;
    bool first = true;
    // QRect's right and bottom are the last pixels inside: a rectangle 10 wide at 0 has its right
    // at 9, and the added point reaches the outer edge at 10. In a rotated view the result is the
    // upright box around the four corners.
    for (QPoint p :
         {r.topLeft(), r.topRight() + QPoint(1, 0), r.bottomRight() + QPoint(1, 1), r.bottomLeft() + QPoint(0, 1)}) {
        double x, y;
        PixelToReal(p.x(), p.y(), x, y);
        if (first) {
            b = SCadBox{x, y, x, y};
            first = false;
        }
        b.MinX = std::min(b.MinX, x);
        b.MinY = std::min(b.MinY, y);
        b.MaxX = std::max(b.MaxX, x);
        b.MaxY = std::max(b.MaxY, y);
    }
    return b;
}

void CGCadView::GraphicCursorOn(int type)
{
    // A type outside 0 to 4 counts as 0, which draws no cursor.
    type = type >= 0 && type <= 4 ? type : 0;
    if (type == m_CursorType)
        return;
    m_CursorType = type;
    RequestRepaint(QRect());
}

void CGCadView::SetGraphicCursorPos(const QPoint& p)
{
    m_CursorPos = p;
    if (m_CursorType)
        RequestRepaint(QRect());
}

// Ghosts are drawn over the cached picture, so a change needs a repaint but no rendering.
void CGCadView::SetGhost(CGhostObject* ghost)
{
    m_Ghost = ghost;
    RequestRepaint(QRect());
}

void CGCadView::SetTrackerGhosts(CGhostObject* a, CGhostObject* b)
{
    if (a == m_TrackerGhost[0] && b == m_TrackerGhost[1])
        return;
    m_TrackerGhost[0] = a;
    m_TrackerGhost[1] = b;
    DrawGhostNow();
}

void CGCadView::DrawGhostNow()
{
    RequestRepaint(QRect());
}

void CGCadView::FrameChanged()
{
    m_CacheValid = false;
    // Dirty rectangles are pixels of the old frame and mean nothing in the new one; the full
    // render covers them anyway.
    m_DirtyRects.clear();
    RequestRepaint(QRect());
}

void CGCadView::RegenerateAll()
{
    m_CacheValid = false;
    RequestRepaint(QRect());
}

void CGCadView::RequestRepaint(const QRect& r)
{
    // Without a callback the request is dropped, but what was marked invalid or dirty is still
    // picked up by the next Paint.
    if (m_Repaint)
        m_Repaint(r);
}

void CGCadView::OnDrawingChanged(bool full, const std::vector<SCadBox>& boxes, bool selection)
{
    if (full) {
        m_CacheValid = false;
        m_DirtyRects.clear();
        RequestRepaint(QRect());
        return;
    }
    const QTransform t = WorldToPixel();
    const QRect view(0, 0, m_W, m_H);
    for (const SCadBox& b : boxes) {
        if (!CadUsableBox(b))
            continue;
        const QRectF pr = t.mapRect(QRectF(QPointF(b.MinX, b.MinY), QPointF(b.MaxX, b.MaxY)).normalized());
        // A box landing on columns 100 to 120 marks 84 to 136. Whatever lies outside the view is
        // cut off, and a box wholly outside adds nothing.
        const QRect r = QRectF(pr.adjusted(-kMarginPx, -kMarginPx, kMarginPx, kMarginPx)).toAlignedRect() & view;
        if (!r.isEmpty())
            m_DirtyRects.push_back(r);
    }
    // The selection is an overlay, so a change of it repaints without marking any part of the
    // cache dirty.
    if (!m_DirtyRects.empty() || selection)
        RequestRepaint(QRect());
}

void CGCadView::EnsureCache()
{
    if (m_W <= 0 || m_H <= 0)
        return;
    const SCadRenderOptions options = CadRenderOptions(ECadViewPhase::Still);
    // The cache holds a picture drawn with certain options; when these change it is out of date
    // although the drawing is not.
    if (!(options == m_CacheOptions))
        m_CacheValid = false;
    if (!m_CacheValid || m_Cache.size() != QSize(m_W, m_H)) {
        m_CacheOptions = options;
        if (m_Cache.size() != QSize(m_W, m_H))
            // Opaque: the background is always filled, and an opaque picture is copied onto the
            // screen, not blended.
            m_Cache = QImage(m_W, m_H, QImage::Format_RGB32);
        m_DirtyRects.clear();
        Render(QRect(0, 0, m_W, m_H));
        m_CacheValid = true;
        return;
    }
    if (m_DirtyRects.empty())
        return;
    // Close rectangles are joined; a region made of many is rendered as its bounds.
    QRegion region;
    for (const QRect& r : m_DirtyRects)
        region += r;
    m_DirtyRects.clear();
    if (region.rectCount() > 16)
        region = region.boundingRect();
    for (const QRect& r : region)
        Render(r);
}

void CGCadView::Render(const QRect& region)
{
    ++m_RenderCount;
    m_LastBands = 1;
    // Bands overwrite the whole cache, so they are tried for full renders alone. On false nothing
    // has been drawn and the single-threaded way below follows.
    if (m_Mgr && region == m_Cache.rect() && RenderInBands())
        return;
    const QRgb bg = m_Mgr ? m_Mgr->GetViewColors().Background : 0xFFFFFFFF;
    // The whole picture is filled at memory speed; a strip through the painter.
    if (region == m_Cache.rect())
        m_Cache.fill(QColor::fromRgb(bg));
    QPainter p(&m_Cache);
    // Entities reaching beyond the strip are drawn whole; the clip keeps them from being painted a
    // second time over neighbouring pixels that are still valid.
    p.setClipRect(region);
    if (region != m_Cache.rect())
        p.fillRect(region, QColor::fromRgb(bg));
    if (!m_Mgr)
        return;
    // The search area is wider than the strip, so an entity whose box ends just outside but whose
    // pen or symbol reaches in is drawn too.
    const QRect grown = region.adjusted(-kMarginPx, -kMarginPx, kMarginPx, kMarginPx);
    DrawEntities(p, PixelRectToReal(grown), WorldToPixel(), GetUnitsPerPixel(), ECadViewPhase::Still, m_InView,
                 m_DrawnCount);
    // A small view of a big drawing need not hold a big list until the next render.
    if (m_InView.capacity() > 65536 && m_InView.size() < m_InView.capacity() / 4)
        std::vector<CCadEntity*>().swap(m_InView);
}

// Renders the whole view as horizontal bands on several threads and copies them into the cache.
// Returns false, with the cache untouched, when the option is off, the drawing or view is too
// small, or it holds models.
bool CGCadView::RenderInBands()
{
    int threaded = 0;
    if (!gcGetGlobalOption(2, &threaded) || !threaded || size_t(m_Mgr->GetEntityCount()) < m_ThreadedMin)
        return false;
    // Bands of at least 32 rows: thinner ones would draw the same long lines over and over.
    const int bands = std::min({int(std::max(1u, std::thread::hardware_concurrency())), 8, m_H / 32});
    // With 4 hardware threads and 600 rows there are min(4, 8, 18) = 4 bands; a view below 64 rows
    // gets at most one and is left to Render.
    if (bands < 2)
        return false;
    const QRgb bg = m_Mgr->GetViewColors().Background;
    const QTransform worldToPixel = WorldToPixel();
    const double upp = GetUnitsPerPixel();
    // Computed from the full height each time, so bands meet without gaps: 700 rows in 3 bands
    // start at 0, 233 and 466 and end at 700. The 64-bit product cannot overflow.
    auto bandTop = [&](int b) { return int(int64_t(m_H) * b / bands); };
    // What each band draws, in drawing order, sorted out here once: an entity goes to every band
    // its box (grown by the margin) reaches, as a render of that band alone would take it.
    std::vector<std::vector<CCadEntity*>> lists(static_cast<size_t>(bands));
    const double m12 = worldToPixel.m12(), m22 = worldToPixel.m22(), dy = worldToPixel.dy();
    const QRect whole(0, 0, m_W, m_H);
    // Models and clouds read their engines' walks and build cached meshes as they are drawn:
    // a view holding one is drawn on one thread.
    bool models = false;
    ForEachInView(PixelRectToReal(whole.adjusted(-kMarginPx, -kMarginPx, kMarginPx, kMarginPx)), m_InView,
                  [&](CCadEntity* e) {
                      if (!e->IsVisible())
                          return;
                      const ECadObjType kind = e->GetObjectID();
                      models = models || kind == ECadObjType::Triangles || kind == ECadObjType::PointCloud;
                      SCadBox b;
                      // Starts as the full height, so an entity without a box or with rows that
                      // are not finite goes to every band and is not lost.
                      double top = -kMarginPx, bottom = m_H + kMarginPx;
                      if (CCadManager::GetIndexedBox(e, b)) {
                          // The rows of the box's corners: y' = m12 x + m22 y + dy.
                          const double ys[4] = {m12 * b.MinX + m22 * b.MinY, m12 * b.MaxX + m22 * b.MinY,
                                                m12 * b.MinX + m22 * b.MaxY, m12 * b.MaxX + m22 * b.MaxY};
                          // Bands span the full width, so only rows matter; with a rotated view
                          // any corner may be the top or bottom one.
                          const auto [lo, hi] = std::minmax({ys[0], ys[1], ys[2], ys[3]});
                          if (std::isfinite(lo) && std::isfinite(hi)) {
                              top = lo + dy - kMarginPx;
                              bottom = hi + dy + kMarginPx;
                          }
                      }
                      // Both comparisons include the border, so an entity touching it is listed in
                      // both bands.
                      for (int k = 0; k < bands; ++k)
                          if (bottom >= bandTop(k) && top <= bandTop(k + 1))
                              lists[size_t(k)].push_back(e);
                  });
    if (models)
        return false;
    // Sized before the threads start: each band writes its own slot and the vectors do not grow,
    // so no lock is needed.
    std::vector<QImage> images(static_cast<size_t>(bands));
    std::vector<uint64_t> drawn(size_t(bands), 0);
    // Each band is a picture of its own drawn through the same transform, shifted by whole rows.
    auto renderBand = [&](int k) {
        const int y0 = bandTop(k), y1 = bandTop(k + 1);
        QImage& image = images[size_t(k)];
        image = QImage(m_W, y1 - y0, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(bg));
        QPainter p(&image);
        // Row y0 of the view becomes row 0 of the band's picture, while the painter keeps the
        // whole view's transform.
        p.translate(0, -y0);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        CCadPainter painter(p, *m_Mgr, worldToPixel, upp, m_Dpi);
        painter.SetRenderOptions(CadRenderOptions(ECadViewPhase::Still));
        for (CCadEntity* e : lists[size_t(k)])
            painter.Draw(e);
        drawn[size_t(k)] = lists[size_t(k)].size();
    };
    std::vector<std::thread> workers;
    // Band 0 is kept for this thread. If creating the thread for band 3 fails, started stays 3 and
    // bands 3 and up are drawn here after band 0.
    int started = 1;
    try {
        for (; started < bands; ++started)
            workers.emplace_back(renderBand, started);
    } catch (const std::system_error&) {
        // No thread to be had: the bands left are drawn here.
    }
    renderBand(0);
    for (int k = started; k < bands; ++k)
        renderBand(k);
    // The workers use local variables by reference, so all must end before the pictures are read
    // and before this method returns.
    for (std::thread& w : workers)
        w.join();
    const size_t rowBytes = size_t(m_W) * 4;
    for (int k = 0; k < bands; ++k) {
        const QImage& image = images[size_t(k)];
        for (int row = 0; row < image.height(); ++row)
            std::memcpy(m_Cache.scanLine(bandTop(k) + row), image.constScanLine(row), rowBytes);
        // Counts drawing work, not distinct entities: one listed in three bands adds 3.
        m_DrawnCount += drawn[size_t(k)];
    }
    m_LastBands = bands;
    return true;
}

// Calls f in drawing order for the entities the index places in the box. The list is scratch space
// and may be left unfilled. f must keep its entity in the drawing, because the walk asks for the
// one after it.
template <class F>
void CGCadView::ForEachInView(const SCadBox& box, std::vector<CCadEntity*>& inView, F&& f) const
{
    const CCadSpatialIndex& index = m_Mgr->GetSpatialIndex();
    // In drawing order. When most of the drawing is in view a walk of the order is cheaper than
    // sorting what the index gave; when all of it is, the index need not be asked at all.
    auto walk = [&] {
        for (CCadEntity* e = m_Mgr->FirstEntityObj(); e; e = m_Mgr->NextEntityObj(e)) {
            SCadBox b;
            if (CCadManager::GetIndexedBox(e, b) && b.Intersects(box))
                f(e);
        }
    };
    SCadBox all;
    // The box encloses all that is indexed, so a query could leave nothing out.
    if (index.Bounds(all) && box.MinX <= all.MinX && box.MinY <= all.MinY && box.MaxX >= all.MaxX &&
        box.MaxY >= all.MaxY) {
        walk();
        return;
    }
    inView.clear();
    index.Query(box, inView);
    // The limit is a quarter of the drawing: of 1000 entities, 250 hits are sorted and 251 lead to
    // the walk.
    if (inView.size() * 4 > size_t(m_Mgr->GetEntityCount())) {
        walk();
    } else {
        // Later entities cover earlier ones, so hits must be put back in drawing order before they
        // are drawn.
        std::sort(inView.begin(), inView.end(), [](const CCadEntity* a, const CCadEntity* b) {
            return CCadManager::GetOrderKey(a) < CCadManager::GetOrderKey(b);
        });
        for (CCadEntity* e : inView)
            f(e);
    }
}

// Draws the visible entities of the box with the options of the given phase, for still renders and
// moving frames alike. The count is added to, not reset.
void CGCadView::DrawEntities(QPainter& p, const SCadBox& box, const QTransform& worldToPixel, double upp,
                             ECadViewPhase phase, std::vector<CCadEntity*>& inView, uint64_t& drawn)
{
    p.setRenderHint(QPainter::TextAntialiasing, true);
    CCadPainter painter(p, *m_Mgr, worldToPixel, upp, m_Dpi);
    painter.SetRenderOptions(CadRenderOptions(phase));
    ForEachInView(box, inView, [&](CCadEntity* e) {
        if (!e->IsVisible())
            return;
        painter.Draw(e);
        ++drawn;
    });
}

void CGCadView::PaintOverlays(QPainter& p)
{
    const auto& vc = m_Mgr->GetViewColors();
    {
        CCadPainter painter(p, *m_Mgr, WorldToPixel(), GetUnitsPerPixel(), m_Dpi);
        painter.SetOverrideColor(QColor::fromRgb(vc.Selection));
        const SCadBox view = PixelRectToReal(QRect(-kMarginPx, -kMarginPx, m_W + 2 * kMarginPx, m_H + 2 * kMarginPx));
        // Selected entities are drawn a second time in the selection colour, over their normal
        // look in the cache; deselecting them just leaves this out.
        for (CCadEntity* e = m_Mgr->FirstSelectEntityObj(); e; e = m_Mgr->NextSelectEntityObj(e)) {
            SCadBox b;
            if (e->IsVisible() && e->GetExtents(b.MinX, b.MinY, b.MaxX, b.MaxY) && b.Intersects(view))
                painter.Draw(e);
        }
        for (CGhostObject* g : {m_Ghost, m_TrackerGhost[0], m_TrackerGhost[1]})
            if (g)
                painter.DrawGhost(g, QColor::fromRgb(vc.Foreground));
    }
    if (m_CursorType && m_CursorPos.x() >= 0) {
        // A pen of width 0 is cosmetic in Qt: one pixel wide under any transform.
        p.setPen(QPen(QColor::fromRgb(vc.Foreground), 0));
        const QPoint c = m_CursorPos;
        // Type 2 spans the view: arms of twice its longer side reach the edges from any position
        // inside it.
        const int arm = m_CursorType == 2 ? std::max(m_W, m_H) * 2 : 12;
        if (m_CursorType != 4) {
            p.drawLine(c.x() - arm, c.y(), c.x() + arm, c.y());
            p.drawLine(c.x(), c.y() - arm, c.x(), c.y() + arm);
        }
        // So type 1 is a small cross, 2 a long one, 3 a small cross with a square and 4 the square
        // alone.
        if (m_CursorType >= 3)
            p.drawRect(c.x() - 4, c.y() - 4, 8, 8);
    }
}

bool CGCadView::Paint(QPainter& p)
{
    if (!m_Mgr || m_W <= 0 || m_H <= 0)
        return false;
    const QRgb bg = m_Mgr->GetViewColors().Background;
    if (m_DynPan || m_DynZooming) {
        p.fillRect(QRect(0, 0, m_W, m_H), QColor::fromRgb(bg));
        const ECadViewPhase phase = m_DynPan ? ECadViewPhase::Pan : ECadViewPhase::Zoom;
        if (CadPhaseDrawsOtherwise(phase)) {
            // The options leave something out while moving: each frame is drawn with them.
            QTransform move;
            if (m_DynPan) {
                move.translate(m_DynOffset.x(), m_DynOffset.y());
            } else {
                // Scales about the anchor: the pixel where the zoom began stays in place, as it
                // will in ZoomAt.
                move.translate(m_DynZoomAt.x(), m_DynZoomAt.y());
                move.scale(m_DynZoom, m_DynZoom);
                move.translate(-m_DynZoomAt.x(), -m_DynZoomAt.y());
            }
            // The part of the unmoved view that ends up on screen: at factor 0.5 about the middle
            // of a view 800 wide, pixels -400 to 1200.
            const QRect seen = move.inverted().mapRect(QRectF(0, 0, m_W, m_H)).toAlignedRect();
            const double z = m_DynPan ? 1.0 : m_DynZoom;
            p.save();
            p.setClipRect(QRect(0, 0, m_W, m_H));
            ++m_MovingFrames;
            // The frame's own transform comes first, then the move in pixels. Units per pixel are
            // divided by the zoom to match, since at factor 2 a pixel covers half as much.
            DrawEntities(p, PixelRectToReal(seen.adjusted(-kMarginPx, -kMarginPx, kMarginPx, kMarginPx)),
                         WorldToPixel() * move, GetUnitsPerPixel() / z, phase, m_InView, m_DrawnCount);
            p.restore();
            return true;
        }
        // Otherwise previews move or scale the last image; the drawing is rendered once they end.
        if (m_CacheValid) {
            if (m_DynPan) {
                p.drawImage(m_DynOffset, m_Cache);
            } else {
                const QPointF at = m_DynZoomAt;
                p.save();
                p.translate(at);
                p.scale(m_DynZoom, m_DynZoom);
                p.translate(-at);
                p.drawImage(QPoint(0, 0), m_Cache);
                p.restore();
            }
        }
        // Without a valid cache only the background shows until the pan or zoom ends.
        return true;
    }
    EnsureCache();
    p.drawImage(QPoint(0, 0), m_Cache);
    // Overlays go onto the target and not into the cache, so moving the cursor or a ghost costs a
    // copy and no render.
    PaintOverlays(p);
    return true;
}
