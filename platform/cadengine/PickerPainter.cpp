/*
 * Paints list items for colour and symbol pickers, and previews of hatches. An item is painted as
 * a swatch or preview first and its text last, with the caller's pen put back in between because
 * the text is drawn in it. Pattern previews get their geometry from the hatch registry, which
 * passes primitives to a Sink callback; these are collected and then drawn in one go. Painter
 * state changed for a preview is restored before returning.
 */
#include "platform/cadengine/PickerPainter.h"

#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadPainter.h"
#include "platform/cadengine/GCadPalette.h"
#include "platform/cadengine/HatchRegistry.h"
#include "platform/cadengine/HatchRing.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdlib>

namespace {
constexpr int kOtherColour = 257;

QColor Screen(const CGCadPalette& palette, int index)
{
    return QColor(palette.GetScreenColor(index) | 0xFF000000u);
}

// The text from `left` to the rectangle's right edge, vertically centred, clipped to the item.
void DrawItemText(QPainter& p, const QRect& r, int left, const QString& text)
{
    if (text.isEmpty() || left > r.right())
        return;
    p.drawText(QRect(QPoint(left, r.top()), r.bottomRight()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               text);
}
} // namespace

void CPickerPainter::DrawPaletteItem(QPainter& p, const CGCadPalette& palette, int object, const QRect& r,
                                     const QString& text)
{
    // Object 257 also starts out white here; its stripes are painted over that below.
    const QColor swatch = object <= 0 || object > 255 ? QColor(Qt::white) : Screen(palette, object);
    const int side = std::abs(r.height()) - 4;
    // QRect corners are inclusive, hence the -1. A row 20 pixels high gives a side of 16, with the
    // swatch from 2 to 17 in both directions.
    const QRect sw(QPoint(r.left() + 2, r.top() + 2), QPoint(r.left() + 2 + side - 1, r.bottom() - 2));
    const QPen textPen = p.pen();
    const QBrush oldBrush = p.brush();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(swatch);
    p.drawRect(sw);
    if (object == 7) {
        // Black and white: whichever the background is, half of it shows.
        QPolygon lower;
        lower << sw.topLeft() << sw.bottomRight() << sw.bottomLeft();
        p.setBrush(Qt::black);
        p.drawPolygon(lower);
    } else if (object == kOtherColour) {
        int index = 1;
        // Stripes stand on every second column inside the border, with white between them. A
        // swatch 16 pixels wide takes seven, in palette colours 1 to 7.
        for (int x = sw.left() + 1; x < sw.right(); x += 2, ++index) {
            p.setPen(Screen(palette, index));
            p.drawLine(x, sw.top() + 1, x, sw.bottom() - 1);
        }
    }
    // The text below must come out in the caller's pen, not in the black edge or the last stripe
    // colour.
    p.setBrush(oldBrush);
    p.setPen(textPen);
    DrawItemText(p, r, r.left() + side + 4, text);
}

// A row of 120 by 22 gives a height of 16 and a width of 34, or 16 for a point symbol. A null
// symbol gets the wide box. Small rows give zero or negative sizes, which callers must check
// before drawing.
void CPickerPainter::SymbolBox(const CCadSymbol* symbol, const QRect& r, int& width, int& height)
{
    height = std::abs(r.height()) - 6;
    width = symbol && symbol->GetObjectID() == ECadObjType::PointSymbol ? height : std::abs(r.width()) / 3 - 6;
}

double CPickerPainter::FitPatternScale(const IHatchRegistry& registry, HHATCHPATTERN pattern, EFitRule rule)
{
    const double failed = rule == EFitRule::Chooser ? 0.0 : 1.0;
    SHatchMeasure m;
    m.Pattern = pattern;
    m.Scale = 0.05;
    // The scale runs 0.05, 0.1, 0.2 and so on. The loop ends when the rule passes, the registry
    // fails to measure, or the scale passes the limit, which bounds it to about 130 rounds.
    for (;;) {
        if (registry.Measure(m) != 0)
            return failed;
        const double* v = m.Measures;
        // The two rules read different measures with different limits. A zero in v[1] waives the
        // limit joined to it in either rule, as a zero in v[2] does in the chooser's.
        const bool readable = rule == EFitRule::Chooser
                                  ? v[3] > 5 && (v[2] == 0 || v[2] > 10) && (v[1] == 0 || v[0] > 5)
                                  : v[0] > 3 && (v[1] == 0 || v[1] > 4);
        if (readable)
            return m.Scale;
        m.Scale *= 2;
        if (!std::isfinite(m.Scale) || std::fabs(m.Scale) > 1e38)
            return failed;
    }
}

void CPickerPainter::DrawPattern(QPainter& p, const IHatchRegistry& registry, HHATCHPATTERN pattern, const QRect& box,
                                 double scale, const QColor& colour)
{
    if (box.width() <= 0 || box.height() <= 0)
        return;
    SHatchRenderRequest rq;
    rq.Pattern = pattern;
    // The outline starts at (0,0) and the box corner is added in the Sink, so the pattern looks
    // the same wherever the box lies on the painter.
    rq.Outline = {QPolygonF(QRectF(0, 0, box.width(), box.height()))};
    rq.Scale = scale;
    rq.YDown = true;
    rq.MaxPrimitives = 20000; // a preview of a pattern too fine to see draws nothing
    QVector<QLineF> lines;
    QVector<QPoint> dots;
    const QPointF at = box.topLeft();
    rq.Sink = [&](const SHatchPrimitive& prim) {
        // whole pixels, as the preview's own pixels
        const QPoint a = (prim.P1 + at).toPoint(), b = (prim.P2 + at).toPoint();
        // Bit 0 of Flags marks a dot, for which only P1 is used.
        if (prim.Flags & 1) {
            dots.append(a);
        } else {
            lines.append(QLineF(a, b));
            // The end pixel is also drawn as a point, so a line whose two ends round to the same
            // pixel still leaves a mark.
            dots.append(b);
        }
    };
    registry.Render(rq);
    p.save();
    // A primitive on the outline's far edge lands one pixel past the box: with a width of 10,
    // local x = 10 is beyond the last column, 9. The clip cuts that off.
    p.setClipRect(box, Qt::IntersectClip);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(colour, 0));
    p.drawLines(lines);
    p.drawPoints(dots.constData(), int(dots.size()));
    p.restore();
}

// Fits the rings into the box, chooses between filling them directly and filling through a mask,
// then fills and draws the outlines on top. Empty or non-finite bounds draw nothing.
void CPickerPainter::DrawHatchPreview(QPainter& p, const QRect& box, const std::vector<QPolygonF>& rings,
                                      HHATCHPATTERN pattern, int brushStyle, double scale, double rotation,
                                      int fillMode, const QColor& colour)
{
    QRectF bounds;
    for (const QPolygonF& ring : rings)
        bounds = bounds.isNull() ? ring.boundingRect() : bounds.united(ring.boundingRect());
    const QRectF inner = QRectF(box).adjusted(4, 4, -4, -4);
    if (bounds.isEmpty() || inner.isEmpty() || !std::isfinite(bounds.width()) || !std::isfinite(bounds.height()))
        return;
    // Drawing units to box pixels, y turned down, the rings centred.
    const double f = std::min(inner.width() / bounds.width(), inner.height() / bounds.height());
    // The smaller ratio keeps the proportions. Rings 200 by 50 in a 108 by 108 box have 100 by 100
    // to fill, so f is 0.5 and they take 100 by 25 pixels.
    if (!std::isfinite(f) || !(f > 0))
        return;
    // The steps apply to a point from last to first: the rings' centre goes to the origin, is
    // scaled with y flipped, then moves to the centre of the box.
    QTransform t;
    t.translate(inner.center().x(), inner.center().y());
    t.scale(f, -f);
    t.translate(-bounds.center().x(), -bounds.center().y());
    std::vector<QPolygonF> mapped;
    for (const QPolygonF& ring : rings)
        mapped.push_back(t.map(ring));
    QPainterPath outline;
    for (const QPolygonF& ring : mapped)
        outline.addPolygon(ring), outline.closeSubpath();
    // Paths combined by a fill mode, or outlines that cross the box's rows over and over, fill
    // through a coverage mask of the box: combining such paths takes minutes.
    const int mode = mapped.size() > 1 ? fillMode : 0;
    // A fill mode matters only with more than one ring. The second condition means more than 32
    // crossings per pixel row on average, so above 3200 for a box 100 pixels high.
    const bool masked = (mode >= 1 && mode <= 5) || HatchRowCrossings(mapped, box) > 32.0 * box.height();
    QImage mask;
    if (masked) {
        mask = HatchCoverageMask(mapped, mode, box);
        // Without a mask nothing is drawn, not even the outlines.
        if (mask.isNull())
            return;
    }
    // In the masked case the fill covers the whole box, since the mask alone decides what stays.
    const std::vector<QPolygonF> covered = masked ? std::vector<QPolygonF>{QPolygonF(QRectF(box))} : mapped;
    QPainterPath area;
    area.setFillRule(Qt::OddEvenFill);
    for (const QPolygonF& ring : covered)
        area.addPolygon(ring), area.closeSubpath();

    // Shared by both cases: it draws either on the caller's painter or on the layer's. The brush
    // style is the fallback when there is no pattern, its scale is unusable, or the registry
    // answers kHatchUnknown.
    auto fill = [&](QPainter& q) {
        int drawn = kHatchUnknown;
        if (pattern) {
            THatchRegistryRef registry;
            SHatchRenderRequest rq;
            rq.Pattern = pattern;
            rq.Outline = covered;
            // Scale and origin go through the same mapping as the rings, so the pattern keeps its
            // position relative to them. A scale of 2 with f = 0.5 is requested as 1.
            rq.Scale = scale * f;
            rq.Rotation = rotation;
            rq.Origin = t.map(QPointF(0, 0));
            rq.YDown = true;
            rq.MinSpacing = 2.0;
            rq.MaxPrimitives = 200000;
            QVector<QLineF> lines;
            rq.Sink = [&](const SHatchPrimitive& prim) {
                // A dot becomes a line half a pixel long, so one list holds both kinds.
                lines.append((prim.Flags & 1) ? QLineF(prim.P1, prim.P1 + QPointF(0.5, 0)) : QLineF(prim.P1, prim.P2));
            };
            if (std::isfinite(rq.Scale) && rq.Scale > 0)
                drawn = registry->Render(rq);
            if (drawn == kHatchRendered) {
                q.setPen(QPen(colour, 0));
                q.drawLines(lines);
            } else if (drawn == kHatchTint) {
                QColor tint = colour;
                // 110 of 255 is about 43 percent opaque, so the background shows through and the
                // tint differs from a solid fill.
                tint.setAlpha(110);
                q.fillPath(area, tint);
            } else if (drawn == kHatchSolid) {
                q.fillPath(area, colour);
            }
        }
        if (drawn == kHatchUnknown)
            q.fillPath(area, QBrush(colour, Qt::BrushStyle(brushStyle)));
    };

    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (masked) {
        // The fill over the whole box on a layer, then kept where the mask covers.
        QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
        if (!layer.isNull()) {
            layer.fill(Qt::transparent);
            QPainter lp(&layer);
            // Moves the box's corner to the layer's (0,0), so that fill can go on using the
            // caller's coordinates.
            lp.translate(-box.topLeft());
            lp.setBrushOrigin(-box.topLeft());
            fill(lp);
            // The mask is laid over the layer from its own (0,0), so the shift has to be undone
            // first.
            lp.resetTransform();
            // DestinationIn keeps what is already on the layer in proportion to the mask's alpha,
            // which erases the fill wherever the mask is empty.
            lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            lp.drawImage(0, 0, mask);
            lp.end();
            p.drawImage(box.topLeft(), layer);
        }
    } else {
        fill(p);
    }
    p.setPen(QPen(colour, 0));
    p.setBrush(Qt::NoBrush);
    // Drawn after the fill so that it stays visible, and with all the rings, whatever the fill
    // mode leaves out.
    p.drawPath(outline);
    p.restore();
}

void CPickerPainter::DrawSymbolItem(QPainter& p, const CCadSymbol* symbol, const QRect& r, QRgb colour,
                                    const QString& text, bool fitPatterns)
{
    int w = 0, h = 0;
    SymbolBox(symbol, r, w, h);
    const int left = r.left() + 3, top = r.top() + 3;
    // Without a symbol or room for a box the preview is skipped, but the text is still drawn.
    if (symbol && w > 0 && h > 0) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        const QColor ink(colour | 0xFF000000u);
        switch (symbol->GetObjectID()) {
        case ECadObjType::PointSymbol:
            // On a pixel's centre, so that the symbol's straight strokes stay sharp.
            CCadPainter::DrawPointSymbol(p, static_cast<const CPointSymbol*>(symbol),
                                         QPointF(left + h / 2 + 0.5, top + h / 2 + 0.5), h, ink.rgb());
            break;
        case ECadObjType::PenSymbol: {
            QPen pen(ink, 1);
            pen.setStyle(CCadPainter::PenStyleOf(static_cast<const CPenSymbol*>(symbol)));
            p.setPen(pen);
            // Smoothing is switched off again for the straight line, which would otherwise blur
            // across two pixel rows.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.drawLine(left, top + h / 2, left + w, top + h / 2);
            break;
        }
        case ECadObjType::BrushSymbol: {
            p.setRenderHint(QPainter::Antialiasing, false);
            const auto* brush = static_cast<const CBrushSymbolBrevant*>(symbol);
            const QRect box(left, top, w, h);
            if (fitPatterns) {
                THatchRegistryRef registry;
                SHatchPatternInfo info;
                // A brush without a registry pattern, or whose name is not found, leaves this null
                // and is filled with its brush style inside the frame.
                const HHATCHPATTERN pattern =
                    brush->IsHatchPattern() ? registry->FindPattern(brush->GetHatchPatternName(), &info) : nullptr;
                // The painter still has the caller's pen here, so the frame takes its colour; the
                // width of 0 makes it one pixel wide.
                p.setPen(QPen(p.pen().color(), 0));
                p.setBrush(Qt::NoBrush);
                p.drawRect(box);
                if (pattern && info.Name.compare(QLatin1String("SOLID"), Qt::CaseInsensitive) != 0) {
                    const double scale =
                        FitPatternScale(*registry.get(), pattern, EFitRule::BrushPicker);
                    DrawPattern(p, *registry.get(), pattern, box.adjusted(1, 1, 0, 0), scale, ink);
                    break;
                }
                // The frame's right and bottom edges fall one pixel outside the box, so only left
                // and top need an inset. A box at x = 3 with width 34 has frame columns 3 and 37,
                // and the fill takes 4 to 36.
                p.fillRect(box.adjusted(1, 1, 0, 0), QBrush(ink, CCadPainter::BrushStyleOf(brush)));
                break;
            }
            p.fillRect(box, QBrush(ink, CCadPainter::BrushStyleOf(brush)));
            break;
        }
        default:
            break;
        }
        p.restore();
    }
    // In a very narrow row w is negative, and the maximum keeps the text from sliding left. A row
    // 12 pixels wide gives w = -2 for a pen, and the text starts at 6.
    DrawItemText(p, r, r.left() + std::max(w, 0) + 6, text);
}
