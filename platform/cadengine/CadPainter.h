#pragma once
// Draws entities and ghosts with a QPainter through a drawing-to-pixel transform: colours by
// layer and palette against the view's background, pens from thickness and pen symbol, point
// symbols at their size on screen. Lines of one pen are gathered and drawn together, a run of one
// pen in one drawLines call; a long run is drawn in parts only where that paints the same pixels.

#include "platform/cadengine/CadRenderOptions.h"
#include "platform/cadengine/CadManager.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPen>
#include <QPolygonF>
#include <QRect>
#include <QTransform>
#include <QVector>

#include <algorithm>
#include <functional>
#include <vector>

class QPainter;
class CGhostObject;

class CCadPainter {
public:
    CCadPainter(QPainter& p, CCadManager& mgr, const QTransform& worldToPixel, double unitsPerPixel, double dpi);
    ~CCadPainter();
    CCadPainter(const CCadPainter&) = delete;
    CCadPainter& operator=(const CCadPainter&) = delete;

    // Everything in one colour (the selection layer); an invalid colour goes back to the
    // entities' own.
    void SetOverrideColor(const QColor& c) { m_Override = c; }
    // What to leave out or smooth (the global rendering options of the view's phase).
    void SetRenderOptions(const SCadRenderOptions& o);
    void Draw(const CCadEntity* e);
    void DrawGhost(const CGhostObject* ghost, const QColor& color);
    void Flush();
    // Gathered lines past which a run of one pen is drawn in parts (tests make it small).
    void SetPartSize(int lines) { m_PartSize = m_PartAt = std::max(16, lines); }

    // Pixels of a size on paper (micrometres) at the painter's resolution.
    double MicronsToPixels(double microns) const { return microns * m_Dpi / 25400.0; }
    QRgb ResolveColor(const tagCOLORSTRUCT& c, const CCadEntity* e) const;
    // A point symbol alone, centred on a pixel point in a square of the given side (the point
    // list's cells and symbol pickers draw it as the drawing does).
    static void DrawPointSymbol(QPainter& p, const class CPointSymbol* symbol, QPointF centre, double side, QRgb rgb);
    // The line type of a pen symbol and the pattern of a brush symbol as the views draw them.
    static Qt::PenStyle PenStyleOf(const class CPenSymbol* symbol);
    static Qt::BrushStyle BrushStyleOf(const class CBrushSymbolBrevant* symbol);

private:
    // The lines (and filled polygons) of a point symbol of half-size `half` around a pixel point.
    static void AppendPointSymbol(QVector<QLineF>& lines, QVector<QPolygonF>* fills, const class CPointSymbol* symbol,
                                  QPointF c, double half);
    void DrawEntity(const CCadEntity* e);
    // False when the entity is already shown on the way here (a cycle of a damaged drawing).
    bool IsShowing(const CCadEntity* e) const;
    void DrawPoint(const class CEntityPoint* e);
    void DrawPLine(const class CEntityPLine* e);
    // The marks of a polyline's vertices (when the options send them to the drawing): a small
    // square round each, in the line's colour.
    static constexpr int kVertexMarkHalfPixels = 2;
    void DrawVertexMarks(const class CEntityPLine* e, QRgb rgb, double lineWidth);
    void DrawText(const class CEntityText* e);
    void DrawArc(const class CEntityArc* e);
    void DrawHatch(const class CEntityHatch* e);
    // The pixels of the device the painter may still paint (its clip), in device pixels.
    QRect DeviceClip() const;
    // Paints what `paint` draws (through the painter's own transform) on a layer of the clip,
    // in device pixels, and puts the layer on the device where the mask covers; a solid brush is
    // put straight from the mask instead.
    void PaintMasked(const QImage& mask, const QRect& clip, const std::function<void(QPainter&)>& paint,
                     const QBrush* solid = nullptr);
    void DrawImage(const class CEntityImage* e);
    void DrawGrid(const class CEntityImageCorrRefGrid* e);
    void DrawReference(const class CEntityReference* e);
    void DrawTriangles(const class CEntityTriangles* e);
    void DrawPointCloud(const class CEntityPointCloud* e);
    // A model's colour value (palette index or colour reference); false for none.
    bool ModelColor(uint32_t value, QRgb& rgb) const;
    // Width in pixels (0 = a hairline) and line type of an entity's pen.
    double PenWidthOf(const CCadEntity* e) const;
    // Makes the batch pen this one; a pen equal to the current one costs a comparison.
    void UsePen(QRgb rgb, double width = 0, Qt::PenStyle style = Qt::SolidLine);
    // Draws the front part of a long run of one pen, where a cut leaves the pixels unchanged.
    void DrawPart();
    QPointF Map(double x, double y) const { return m_T.map(QPointF(x, y)); }

    QPainter& m_P;
    CCadManager& m_Mgr;
    QTransform m_T;
    double m_Upp;
    double m_Dpi;
    QColor m_Override;
    QPen m_BatchPen;
    bool m_HasBatchPen = false;
    QRgb m_BatchRgb = 0;
    double m_BatchWidth = 0;
    Qt::PenStyle m_BatchStyle = Qt::SolidLine;
    // The last pens made: a map alternates a few pens entity by entity (outline, hatch), and a
    // pen made anew each time costs an allocation.
    struct SPenSlot {
        QRgb Rgb = 0;
        double Width = -1;
        Qt::PenStyle Style = Qt::NoPen;
        QPen Pen;
    };
    SPenSlot m_Pens[4];
    int m_NextPenSlot = 0;
    // The registry pattern of the last pattern brush drawn: a map has a few brushes, hatch
    // after hatch, and a look-up by name costs the name's text each time.
    class IHatchRegistry* m_Registry = nullptr; // counted, taken at the first pattern hatch
    const class CBrushSymbolBrevant* m_PatternBrush = nullptr;
    const void* m_Pattern = nullptr;
    std::vector<T_POINT2D> m_RingPoints; // reused hatch after hatch
    QVector<QLineF> m_Lines;
    int m_PartSize = 8192;
    qsizetype m_PartAt = 8192;  // gathered lines at which a part is tried next
    qsizetype m_RunDrawn = 0;   // lines of the current run already drawn (in parts)
    QVector<QPolygonF> m_Fills; // a symbol's filled steps, drawn at once
    int m_RefDepth = 0;
    // The groups and references being shown on the way to the entity drawn (one met again is a
    // cycle and is drawn no further), and what this painter has drawn through them: a crafted
    // drawing of copies of copies would paint for hours, so past these budgets the rest is left
    // out of the paint.
    std::vector<const CCadEntity*> m_Showing;
    size_t m_ShownMembers = 0;
    size_t m_ShownCopies = 0;
    std::vector<QPointF> m_ModelPixels; // a TIN's vertices mapped, reused model after model
    std::vector<uint8_t> m_ModelOut;    // their out-codes, 0xFF unusable
    SCadRenderOptions m_Options;
};
