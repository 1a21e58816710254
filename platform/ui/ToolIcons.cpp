/*
 * Supplies command pictures from two sources: Qt's icon theme lookup, and glyphs painted with
 * QPainter on a 32 x 32 grid. ToolGlyphIcon wraps an engine that paints a size when a request
 * needs it and keeps it in a state shared by the icon's copies, while ToolGlyphPixmap paints
 * afresh on each call; both go through DrawGlyphPixmap, which counts the drawings. IconOnDemand
 * wraps a second engine that holds a function and runs it at the first question about the icon.
 * UseFallbackIconTheme has to run before theme icons are looked up, since it sets the search paths
 * and theme names the lookup relies on.
 */
#include "platform/ui/ToolIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

constexpr char FallbackTheme[] = "Adwaita";

// Draws the glyph on a 32 x 32 grid (the painter is scaled to the pixmap's size).
void DrawGlyph(QPainter& p, EToolGlyph glyph)
{
    const QColor ink(0x2e, 0x34, 0x40);
    const QColor accent(0x1c, 0x71, 0xd8);
    const QColor fill(0xa6, 0xc8, 0xf0);
    QPen line(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPen vertex(accent, 5.0, Qt::SolidLine, Qt::RoundCap);
    // Replaces the painter's pen, so a case calls it after its own strokes. A point drawn with
    // this round-capped pen becomes a disc 5 grid units wide.
    auto dots = [&](std::initializer_list<QPointF> points) {
        p.setPen(vertex);
        for (const QPointF& pt : points)
            p.drawPoint(pt);
    };
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case EToolGlyph::Point:
        p.setPen(QPen(ink, 1.6));
        p.drawLine(QPointF(16, 5), QPointF(16, 27));
        p.drawLine(QPointF(5, 16), QPointF(27, 16));
        p.setPen(QPen(accent, 2.4));
        p.drawEllipse(QPointF(16, 16), 6, 6);
        break;
    case EToolGlyph::Line:
        p.setPen(line);
        p.drawLine(QPointF(6, 26), QPointF(26, 6));
        dots({{6, 26}, {26, 6}});
        break;
    case EToolGlyph::Polyline: {
        const QPolygonF pl{{{4, 26}, {11, 10}, {20, 20}, {28, 5}}};
        p.setPen(line);
        p.drawPolyline(pl);
        dots({pl[0], pl[1], pl[2], pl[3]});
        break;
    }
    case EToolGlyph::Polygon: {
        const QPolygonF pg{{{5, 24}, {9, 7}, {24, 5}, {28, 20}, {16, 28}}};
        p.setPen(line);
        p.setBrush(fill);
        p.drawPolygon(pg);
        dots({pg[0], pg[1], pg[2], pg[3], pg[4]});
        break;
    }
    case EToolGlyph::Rectangle:
        p.setPen(line);
        p.setBrush(fill);
        p.drawRect(QRectF(5, 9, 22, 15));
        dots({{5, 9}, {27, 24}});
        break;
    case EToolGlyph::Circle:
        p.setPen(line);
        p.drawEllipse(QPointF(16, 16), 11, 11);
        p.setPen(QPen(accent, 1.4, Qt::DashLine));
        p.drawLine(QPointF(16, 16), QPointF(27, 16));
        dots({{16, 16}, {27, 16}});
        break;
    case EToolGlyph::Arc: {
        p.setPen(line);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock:
        // the arc starts at 20 degrees and spans 140, so it ends at 160. The centre and radius
        // below repeat this rectangle's, which keeps the dots on the curve.
        p.drawArc(QRectF(5, 7, 22, 22), 20 * 16, 140 * 16);
        const double r = 11, cx = 16, cy = 18;
        auto at = [&](double deg) {
            const double a = deg * M_PI / 180;
            // The sine is subtracted because y grows downwards on the grid: at(90) gives (16, 7),
            // the top of the arc.
            return QPointF(cx + r * std::cos(a), cy - r * std::sin(a));
        };
        dots({at(20), at(90), at(160)});
        break;
    }
    case EToolGlyph::Text: {
        // a family text of its own: Qt's font cache keeps it after a plug-in holding this code is unloaded
        QFont f(QString::fromLatin1("DejaVu Serif"));
        // The size is in grid units, as the painter's scale applies to text too: in a 16-pixel
        // pixmap the letter comes out 12 pixels high.
        f.setPixelSize(24);
        f.setBold(true);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(2, 1, 24, 28), Qt::AlignCenter, QStringLiteral("A"));
        p.setPen(QPen(accent, 2.0));
        p.drawLine(QPointF(24, 7), QPointF(24, 27));
        break;
    }
    case EToolGlyph::Hatch: {
        const QRectF box(5, 5, 22, 22);
        // The clip cuts the slanted lines at the box. It has to be undone before the frame is
        // drawn, or the outer half of the frame's pen would be cut off as well.
        p.save();
        p.setClipRect(box);
        p.setPen(QPen(accent, 1.6));
        // Each line rises at 45 degrees across the full height of the box. The range starts and
        // ends beyond the box on both sides, so both corners get their lines: k = -32 runs from
        // (-27, 27) to (-5, 5), wholly outside it.
        for (int k = -32; k <= 32; k += 6)
            p.drawLine(QPointF(5 + k, 27), QPointF(27 + k, 5));
        p.restore();
        p.setPen(line);
        p.drawRect(box);
        break;
    }
    case EToolGlyph::Select: {
        const QPolygonF arrow{{{8, 4}, {8, 25}, {13, 20}, {17, 28}, {21, 26}, {17, 18}, {24, 18}}};
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::white);
        p.drawPolygon(arrow);
        break;
    }
    case EToolGlyph::Pan: {
        p.setPen(line);
        p.drawLine(QPointF(16, 4), QPointF(16, 28));
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        for (int k = 0; k < 4; ++k) {
            // Save and restore keep the turns from adding up: each arrowhead is turned from the
            // upright grid, about its centre (16, 16). With k = 0 the tip lies at (16, 2).
            p.save();
            p.translate(16, 16);
            p.rotate(90 * k);
            p.drawPolygon(QPolygonF{{{0, -14}, {-5, -8}, {5, -8}}});
            p.restore();
        }
        break;
    }
    case EToolGlyph::Snap:
        p.setPen(line);
        p.drawLine(QPointF(4, 26), QPointF(16, 12));
        p.drawLine(QPointF(16, 12), QPointF(28, 22));
        p.setPen(QPen(accent, 2.0));
        p.drawRect(QRectF(11, 7, 10, 10));
        break;
    case EToolGlyph::Constraint:
        p.setPen(line);
        p.drawLine(QPointF(5, 26), QPointF(27, 26));
        p.drawLine(QPointF(9, 27), QPointF(9, 5));
        p.setPen(QPen(accent, 1.8));
        p.drawRect(QRectF(9, 19, 7, 7));
        break;
    case EToolGlyph::Guide:
        p.setPen(QPen(accent, 1.8, Qt::DashDotLine));
        p.drawLine(QPointF(2, 24), QPointF(30, 8));
        p.setPen(line);
        p.drawLine(QPointF(8, 30), QPointF(20, 2));
        break;
    case EToolGlyph::Measure:
        p.setPen(line);
        p.drawLine(QPointF(4, 24), QPointF(28, 8));
        p.setPen(QPen(accent, 1.8));
        for (int i = 0; i <= 4; ++i) {
            // The five ticks start on the measured line, from (4, 24) in steps of (6, -4) to (28,
            // 8), and the offset below is nearly at right angles to it.
            const QPointF a(4 + i * 6, 24 - i * 4);
            p.drawLine(a, a + QPointF(2.5, 3.7));
        }
        break;
    case EToolGlyph::Layers:
        // Painted from the lowest sheet (y = 20) to the top one (y = 8), so that each sheet covers
        // part of the one beneath it; only the top one takes the blue fill.
        for (int i = 2; i >= 0; --i) {
            const double y = 8 + i * 6;
            const QPolygonF sheet{{{16, y}, {29, y + 5}, {16, y + 10}, {3, y + 5}}};
            p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(i == 0 ? fill : QColor(Qt::white));
            p.drawPolygon(sheet);
        }
        break;
    case EToolGlyph::Windows:
        p.setPen(QPen(ink, 1.6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 6, 17, 14));
        p.setBrush(fill);
        p.drawRect(QRectF(11, 12, 17, 14));
        break;
    }
}

} // namespace

void UseFallbackIconTheme()
{
    // Platforms without a desktop theme of their own search no icon folder of the system; the
    // installed themes live in the data folders' "icons".
    QStringList paths = QIcon::themeSearchPaths();
    // Folders found here go behind the paths Qt already has, so those keep precedence; the test
    // for duplicates makes a second call harmless.
    for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                        QStandardPaths::LocateDirectory))
        if (!paths.contains(dir))
            paths << dir;
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QString::fromLatin1(FallbackTheme));
    // A desktop without a theme of its own: the fallback becomes the theme.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QString::fromLatin1(FallbackTheme));
}

QIcon StandardIcon(const QString& themeName)
{
    return QIcon::fromTheme(themeName);
}

namespace {

// The sizes a glyph is drawn in, in the order a drawn icon holds them.
constexpr std::array<int, 4> GlyphSizes{16, 24, 32, 48};

// Raised in DrawGlyphPixmap alone, so it covers the sizes drawn for icons as well as single
// pixmaps.
int g_glyphPixmapsDrawn = 0;

QPixmap DrawGlyphPixmap(EToolGlyph glyph, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 32-unit grid to the pixmap, pen widths included: at size 16 the factor is 0.5 and
    // the 2.2 pen is 1.1 pixels wide.
    p.scale(size / 32.0, size / 32.0);
    DrawGlyph(p, glyph);
    p.end();
    ++g_glyphPixmapsDrawn;
    return pm;
}

// Which of the sizes a pixmap icon holding all of them serves for a request of that size: the
// smallest that covers the request's area, else the largest. (The choice depends on the areas
// alone, so an icon holding only some of the sizes, among them this one, makes the same choice.)
int GlyphSizeFor(const QSize& request)
{
    // Areas are compared in 64 bits, so large requests do not overflow. A 20 x 20 request wants
    // 400: 16 covers 256 and is too small, 24 covers 576 and is taken, and 32 and 48 then lose to
    // it as larger than needed. For 64 x 64 no size suffices and 48 wins.
    const qint64 wanted = qint64(request.width()) * request.height();
    int best = GlyphSizes[0];
    for (const int size : GlyphSizes) {
        const qint64 a = qint64(size) * size, b = qint64(best) * best;
        best = std::min(a, b) >= wanted ? (a < b ? size : best) : (a > b ? size : best);
    }
    return best;
}

// A glyph's icon that draws each of its sizes the first time a request needs it and hands every
// request to the pixmap icon of the sizes drawn so far; it answers as an icon holding all the
// sizes does. Copies share the sizes drawn.
class TGlyphIconEngine : public QIconEngine {
public:
    explicit TGlyphIconEngine(EToolGlyph glyph) : m_state(std::make_shared<TState>()) { m_state->Glyph = glyph; }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice* device = painter ? painter->device() : nullptr;
        const qreal dpr = device ? device->devicePixelRatio() : 1.0;
        // On a scaled screen the pixmap icon looks for a size in device pixels, which may differ
        // from the one the logical rectangle leads to, so it gets the full set to choose from.
        if (dpr != 1.0)
            DrawAll();
        // Two sizes can be needed: the one for the rectangle and the one for the picture as fitted
        // into it. A 40 x 10 rectangle has area 400 and takes 24, but the fitted picture is 10 x
        // 10 and takes 16.
        For(rect.size());
        For(actualSize(rect.size(), mode, state));
        m_state->Drawn.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        if (!size.isValid())
            return DrawAll().actualSize(size);
        // Answered by arithmetic, without drawing. The picture is shrunk to fit but not enlarged:
        // a 20 x 20 request gives 20 x 20 (from 24), a 64 x 64 request gives 48 x 48.
        QSize actual(GlyphSizeFor(size), GlyphSizeFor(size));
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return For(size).pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // With another scale the size looked for is no longer the one GlyphSizeFor finds for the
        // plain request, so the full set has to be there.
        if (scale != 1.0)
            return DrawAll().pixmap(size, scale, mode, state);
        return For(size).pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        // Draw adds its pixmaps under the default Normal mode and Off state, so sizes are listed
        // for that pair only.
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (const int size : GlyphSizes)
                sizes << QSize(size, size);
        return sizes;
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("TGlyphIconEngine"); }
    // The copy points to the same state, so a size drawn through one copy is there for the others.
    QIconEngine* clone() const override { return new TGlyphIconEngine(m_state); }

private:
    struct TState {
        EToolGlyph Glyph{};
        QIcon Drawn;
        unsigned DrawnSizes = 0; // a bit for each of GlyphSizes
    };
    explicit TGlyphIconEngine(std::shared_ptr<TState> state) : m_state(std::move(state)) {}

    void Draw(size_t index)
    {
        // Keeps a size from being added to the icon twice. Bit 0 stands for 16 and bit 3 for 48,
        // so a value of 5 means that 16 and 32 are drawn.
        if (m_state->DrawnSizes & (1u << index))
            return;
        m_state->DrawnSizes |= 1u << index;
        m_state->Drawn.addPixmap(DrawGlyphPixmap(m_state->Glyph, GlyphSizes[index]));
    }
    // The pixmap icon, holding the size a request of that size takes.
    const QIcon& For(const QSize& request)
    {
        // An empty or invalid size has no area to choose by, so the icon gets the full set and
        // decides itself.
        if (!request.isValid() || request.isEmpty())
            return DrawAll();
        const int size = GlyphSizeFor(request);
        for (size_t i = 0; i < GlyphSizes.size(); ++i)
            if (GlyphSizes[i] == size)
                Draw(i);
        return m_state->Drawn;
    }
    const QIcon& DrawAll()
    {
        for (size_t i = 0; i < GlyphSizes.size(); ++i)
            Draw(i);
        return m_state->Drawn;
    }

    std::shared_ptr<TState> m_state;
};

} // namespace

QIcon ToolGlyphIcon(EToolGlyph glyph)
{
    return QIcon(new TGlyphIconEngine(glyph));
}

// Nothing is kept: each call paints and counts again, even for a size an icon already holds.
QPixmap ToolGlyphPixmap(EToolGlyph glyph, int size)
{
    return DrawGlyphPixmap(glyph, size);
}

int ToolGlyphPixmapsDrawn()
{
    return g_glyphPixmapsDrawn;
}

namespace {

// Stands for the icon `make` gives until something needs it; copies share the one made.
class TOnDemandIconEngine : public QIconEngine {
public:
    explicit TOnDemandIconEngine(std::function<QIcon()> make) : m_state(std::make_shared<TState>())
    {
        m_state->Make = std::move(make);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    QString iconName() override { return Icon().name(); }
    // Even this question runs the function, because only the finished icon can tell whether it is
    // null.
    bool isNull() override { return Icon().isNull(); }
    QString key() const override { return QStringLiteral("TOnDemandIconEngine"); }
    QIconEngine* clone() const override { return new TOnDemandIconEngine(m_state); }

private:
    struct TState {
        std::function<QIcon()> Make;
        QIcon Made;
    };
    explicit TOnDemandIconEngine(std::shared_ptr<TState> state) : m_state(std::move(state)) {}

    const QIcon& Icon()
    {
        // Make doubles as the flag for "not made yet". Clearing it after the call stops a second
        // run and frees what the function captured; an empty function leaves Made a null icon.
        if (m_state->Make) {
            m_state->Made = m_state->Make();
            m_state->Make = nullptr;
        }
        return m_state->Made;
    }

    std::shared_ptr<TState> m_state;
};

} // namespace

// The function may run long after this call, so whatever it refers to has to live until the icon
// is first asked about.
QIcon IconOnDemand(std::function<QIcon()> make)
{
    return QIcon(new TOnDemandIconEngine(std::move(make)));
}
