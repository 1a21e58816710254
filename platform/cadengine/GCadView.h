#pragma once
// A view of a drawing: a frame (centre, scale 1:N, rotation) over a pixel rectangle. It converts
// between drawing and pixel positions, fits, pans and zooms, and paints into any QPaintDevice
// from a cached image of the drawing that it re-renders only where the drawing changed; the
// selection, the ghosts and the graphic cursor are layers painted over the cache.

#include "platform/cadengine/CadRenderOptions.h"
#include "platform/cadengine/FrameParams.h"
#include "platform/cadengine/ViewObject.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QTransform>

#include <functional>
#include <vector>

class CGhostObject;
class QPainter;

class CGCadView : public CViewObject {
public:
    CGCadView(CCadManager* mgr, const QString& name);
    ~CGCadView() override;

    // ---- size and resolution ----
    void SetClientSize(int w, int h);
    int GetWidth() const { return m_W; }
    int GetHeight() const { return m_H; }
    // Screen resolution in pixels per inch: a logical unit is a metre on this screen.
    void SetDpi(double dpi);
    double GetDpi() const { return m_Dpi; }

    // ---- frame ----
    double GetCenterX() const { return m_CX; }
    double GetCenterY() const { return m_CY; }
    // The N of 1:N: drawing metres per metre of screen.
    double GetScale() const { return m_Scale; }
    double GetRotation() const { return m_Rot; }
    // Drawing units a pixel covers.
    double GetUnitsPerPixel() const;
    // Sets the frame; refused (false, the frame stays) for a non-finite centre, a non-finite or
    // non-positive scale or a non-finite rotation. The frame left is kept as the previous one.
    bool SetFrame(double cx, double cy, double scale, double rotation = 0);
    SFrameParams GetFrameParams() const;
    bool SetFrameParams(const SFrameParams& p, bool noRedraw = false);
    bool HasPreviousFrame() const { return m_HasPrev; }
    bool RestorePreviousFrame();
    // Fits the visible drawing with margins in pixels; false (frame unchanged) when nothing is
    // drawn or the extents are unusable.
    bool FitAll(int marginX = 10, int marginY = 10);
    bool FitWindowEx(const SCadBox& box, int marginX = 0, int marginY = 0);
    void ScrollPointToCenter(double x, double y);
    void PanByPixels(int dx, int dy);
    // Zooms by `factor` (>1 closer) keeping the drawing point under the pixel in place.
    bool ZoomAt(int px, int py, double factor);

    // ---- dynamic pan and zoom: the previews move the cached image, one render at the end ----
    void StartPan();
    void ScrollTo(int dx, int dy); // offset from where the pan started, in pixels
    void EndPan();
    void StartDynamicZoom(int px, int py);
    void DynamicZoom(double factor);
    void EndDynamicZoom();
    double GetZoomFactor() const { return m_DynZoom; }
    bool IsDynamic() const { return m_DynPan || m_DynZooming; }

    // ---- conversions ----
    // Pixel of a drawing point, saturated to ±2^30 (NaN to the lower bound).
    QPoint RealToPixel(double x, double y) const;
    QPointF RealToPixelEx(double x, double y) const;
    int RealToPixelSz(double size) const;
    void PixelToReal(double px, double py, double& x, double& y) const;
    double PixelToRealSz(double pixels) const { return pixels * GetUnitsPerPixel(); }
    // Logical units (metres on screen) to drawing units: times the scale.
    double LogicToRealSz(double logical) const { return logical * m_Scale; }
    // Drawing to pixel as a transform (for painters).
    QTransform WorldToPixel() const;
    // The drawing box a pixel rectangle covers (the rotated rectangle's bounds).
    SCadBox PixelRectToReal(const QRect& r) const;

    // ---- graphic cursor: 0 none, 1 small cross, 2 full-screen cross, 3 cross with box, 4 box ----
    void GraphicCursorOn(int type);
    void GraphicCursorOff() { GraphicCursorOn(0); }
    int GetGraphicCursorType() const { return m_CursorType; }
    void SetGraphicCursorPos(const QPoint& p);

    // ---- overlays ----
    void SetGhost(CGhostObject* ghost);
    CGhostObject* GetGhost() const { return m_Ghost; }
    // The active tool's two ghosts, painted after the panel's one (not owned).
    void SetTrackerGhosts(CGhostObject* a, CGhostObject* b);
    CGhostObject* GetTrackerGhost(int i) const
    {
        return i == 0 ? m_TrackerGhost[0] : i == 1 ? m_TrackerGhost[1] : nullptr;
    }
    // Repaints the overlays (the ghost moved).
    void DrawGhostNow();

    // ---- painting ----
    // Paints the view at the device's origin: cached drawing (brought up to date), selection,
    // ghost, cursor. Returns false when it drew nothing (no manager or no size).
    bool Paint(QPainter& p);
    // Asked whenever the view needs painting again (rectangle in pixels; empty = all).
    void SetRepaintCallback(std::function<void(const QRect&)> cb) { m_Repaint = std::move(cb); }
    void RegenerateAll();
    void RegenerateSelection() { RequestRepaint(QRect()); }
    // Counts how many renders of the cache (whole or partial) happened: for tests and benches.
    uint64_t GetRenderCount() const { return m_RenderCount; }
    // Frames drawn while moving because the pan or zoom options leave something out.
    uint64_t GetMovingFrameCount() const { return m_MovingFrames; }
    uint64_t GetDrawnEntityCount() const { return m_DrawnCount; }
    // Bands the last whole render was drawn in: more than one when the CAD options ask for
    // multithreaded drawing and the drawing is big enough to gain from it.
    int GetLastRenderBands() const { return m_LastBands; }
    // Entities from which a whole render goes to several threads (tests make it small).
    void SetThreadedMinimum(size_t entities) { m_ThreadedMin = entities; }
    const QImage& GetCache() const { return m_Cache; }

    void OnDrawingChanged(bool full, const std::vector<SCadBox>& boxes, bool selection) override;

private:
    void FrameChanged();
    void RequestRepaint(const QRect& r);
    void EnsureCache();
    void Render(const QRect& region);
    // Draws the whole cache in horizontal bands, one thread each; false when it is not to be
    // drawn that way (option off, small drawing, small view).
    bool RenderInBands();
    // Calls f for each entity whose indexed box meets a box, in drawing order; `inView` holds the
    // index's answer.
    template <class F>
    void ForEachInView(const SCadBox& box, std::vector<CCadEntity*>& inView, F&& f) const;
    void DrawEntities(QPainter& p, const SCadBox& box, const QTransform& worldToPixel, double upp,
                      ECadViewPhase phase, std::vector<CCadEntity*>& inView, uint64_t& drawn);
    void PaintOverlays(QPainter& p);

    int m_W = 0, m_H = 0;
    double m_Dpi = 96.0;
    double m_CX = 0, m_CY = 0, m_Scale = 1000.0, m_Rot = 0;
    double m_PrevCX = 0, m_PrevCY = 0, m_PrevScale = 1000.0, m_PrevRot = 0;
    bool m_HasPrev = false;

    QImage m_Cache;
    bool m_CacheValid = false;
    // The options the kept picture was drawn with: when the global options change, every view
    // draws its picture again at its next paint.
    SCadRenderOptions m_CacheOptions;
    // What the index gave a render, kept between renders: a big drawing's redraw reuses it rather
    // than taking fresh memory (and its page faults) each time.
    std::vector<CCadEntity*> m_InView;
    std::vector<QRect> m_DirtyRects;
    uint64_t m_RenderCount = 0;
    uint64_t m_MovingFrames = 0;
    uint64_t m_DrawnCount = 0;
    int m_LastBands = 1;
    size_t m_ThreadedMin = 20000;

    bool m_DynPan = false, m_DynZooming = false;
    QPoint m_DynOffset;
    QPoint m_DynZoomAt;
    double m_DynZoom = 1.0;

    int m_CursorType = 0;
    QPoint m_CursorPos{-1, -1};
    CGhostObject* m_Ghost = nullptr;
    CGhostObject* m_TrackerGhost[2] = {};
    std::function<void(const QRect&)> m_Repaint;
};
