#pragma once
// How the colour and symbol pickers, and the list sources that add-on modules draw from, show
// one item of a list: a swatch or a symbol preview at the left of the item's rectangle and the
// item's text after it, vertically centred, in the painter's current pen.

#include <QPolygonF>
#include <QRgb>

#include <vector>

class QColor;
class QPainter;
class QRect;
class QString;
class CGCadPalette;
class CCadSymbol;
class IHatchRegistry;
using HHATCHPATTERN = const void*;

class CPickerPainter {
public:
    // A palette item: a swatch 2 pixels inside the rectangle, as wide as it is high, in the
    // palette's screen colour of the object (white for 0 and above 255), black-edged; object 7
    // (black or white) half black below the diagonal, object 257 (other colour) a rainbow of the
    // first palette colours. The text starts 4 pixels after the swatch.
    static void DrawPaletteItem(QPainter& p, const CGCadPalette& palette, int object, const QRect& r,
                                const QString& text);
    // A symbol item: a preview box 3 pixels inside the rectangle (square for point symbols, a
    // third of the width for pen and brush symbols) showing the symbol in the colour (a point
    // symbol centred, a pen symbol as a line across, a brush symbol filling the box), the text
    // 6 pixels after the box.
    // With fitPatterns (the pickers' frames), a brush symbol made from a hatch registry pattern
    // (not "SOLID") is drawn as that pattern at the scale that makes it readable in the box,
    // framed in the painter's pen.
    static void DrawSymbolItem(QPainter& p, const CCadSymbol* symbol, const QRect& r, QRgb colour, const QString& text,
                               bool fitPatterns = false);

    // The scale at which a pattern reads well in a preview: from 0.05, doubled until the
    // registry's measures pass the rule. The chooser's rule gives 0 when the registry cannot
    // measure the pattern or the scale passes 1e38; the brush pickers' rule gives 1.0 then.
    enum class EFitRule { Chooser, BrushPicker };
    static double FitPatternScale(const IHatchRegistry& registry, HHATCHPATTERN pattern, EFitRule rule);
    // The pattern rendered into a box of the painter at a scale (box pixels per pattern unit),
    // in one colour: lines, and dots as single pixels.
    static void DrawPattern(QPainter& p, const IHatchRegistry& registry, HHATCHPATTERN pattern, const QRect& box,
                            double scale, const QColor& colour);
    // A hatch as it would be made, fitted into the box with a small margin: its rings (drawing
    // units, y up) through the fill mode, outlined, and filled with the pattern (scale in pattern
    // units per drawing unit, rotation in radians; a tint where its lines fall closer than 2
    // pixels) or, without one, with the brush style, in the colour.
    static void DrawHatchPreview(QPainter& p, const QRect& box, const std::vector<QPolygonF>& rings,
                                 HHATCHPATTERN pattern, int brushStyle, double scale, double rotation, int fillMode,
                                 const QColor& colour);
    // The preview box of a symbol item: height and width (0 or less: no room for one).
    static void SymbolBox(const CCadSymbol* symbol, const QRect& r, int& width, int& height);
};
