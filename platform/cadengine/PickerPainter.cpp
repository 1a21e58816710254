#include "platform/cadengine/PickerPainter.h"

#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadPainter.h"
#include "platform/cadengine/GCadPalette.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"

#include <QPainter>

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
    const QColor swatch = object <= 0 || object > 255 ? QColor(Qt::white) : Screen(palette, object);
    const int side = std::abs(r.height()) - 4;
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
        for (int x = sw.left() + 1; x < sw.right(); x += 2, ++index) {
            p.setPen(Screen(palette, index));
            p.drawLine(x, sw.top() + 1, x, sw.bottom() - 1);
        }
    }
    p.setBrush(oldBrush);
    p.setPen(textPen);
    DrawItemText(p, r, r.left() + side + 4, text);
}

void CPickerPainter::SymbolBox(const CCadSymbol* symbol, const QRect& r, int& width, int& height)
{
    height = std::abs(r.height()) - 6;
    width = symbol && symbol->GetObjectID() == ECadObjType::PointSymbol ? height : std::abs(r.width()) / 3 - 6;
}

void CPickerPainter::DrawSymbolItem(QPainter& p, const CCadSymbol* symbol, const QRect& r, QRgb colour,
                                    const QString& text)
{
    int w = 0, h = 0;
    SymbolBox(symbol, r, w, h);
    const int left = r.left() + 3, top = r.top() + 3;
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
            p.setRenderHint(QPainter::Antialiasing, false);
            p.drawLine(left, top + h / 2, left + w, top + h / 2);
            break;
        }
        case ECadObjType::BrushSymbol:
            p.setRenderHint(QPainter::Antialiasing, false);
            p.fillRect(QRect(left, top, w, h),
                       QBrush(ink, CCadPainter::BrushStyleOf(static_cast<const CBrushSymbolBrevant*>(symbol))));
            break;
        default:
            break;
        }
        p.restore();
    }
    DrawItemText(p, r, r.left() + std::max(w, 0) + 6, text);
}
