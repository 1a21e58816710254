#include "platform/cadengine/CadPainter.h"
#include "platform/cadengine/CadExtentsWalk.h"
#include "platform/cadengine/SymbolSteps.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityReference.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/HatchRing.h"
#include "platform/cadengine/HatchRegistry.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/GhostArc.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/ModifyImageParams.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/raster/RasterImage.h"
#include "platform/raster/TranspSettings.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {
constexpr double kPixelLimit = 1e7; // beyond this a mapped coordinate is off any screen
// Crossings of a hatch's sides with the rows it spans, on average, past which the hatch is filled
// through a coverage mask rather than as a path.
constexpr double kHatchMaskCrossingsPerRow = 32;

bool Usable(double x, double y)
{
    return std::fabs(x) < kCadCoordLimit && std::fabs(y) < kCadCoordLimit;
}

bool SanePixel(const QPointF& p)
{
    return std::fabs(p.x()) < kPixelLimit && std::fabs(p.y()) < kPixelLimit;
}

int ColorDistance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Line types of the system pen symbols.
Qt::PenStyle StyleOf(const CPenSymbol* s)
{
    if (!s)
        return Qt::SolidLine;
    switch (s->GetEUID()) {
    case gcEUID_PEN_DASHED:
        return Qt::DashLine;
    case gcEUID_PEN_DOTTED:
        return Qt::DotLine;
    default:
        break;
    }
    const QString n = s->GetName().toUpper();
    if (n.contains(QLatin1String("DASHDOT")))
        return Qt::DashDotLine;
    if (n.contains(QLatin1String("DASH")) || n.contains(QLatin1String("TRATT")))
        return Qt::DashLine;
    if (n.contains(QLatin1String("DOT")) || n.contains(QLatin1String("PUNT")))
        return Qt::DotLine;
    return Qt::SolidLine;
}

// The few hatch patterns of the registry the views draw; "SOLID" (or none) fills.
Qt::BrushStyle BrushOf(const CBrushSymbolBrevant* s)
{
    if (!s)
        return Qt::SolidPattern;
    const QString n = s->GetName().toUpper();
    if (n == QLatin1String("SOLID"))
        return Qt::SolidPattern;
    if (n.startsWith(QLatin1String("ANSI37")) || n.contains(QLatin1String("NET")))
        return Qt::DiagCrossPattern;
    if (n.contains(QLatin1String("CROSS")) || n.contains(QLatin1String("GRID")))
        return Qt::CrossPattern;
    if (n.contains(QLatin1String("HOR")) || n == QLatin1String("LINE"))
        return Qt::HorPattern;
    if (n.contains(QLatin1String("VERT")))
        return Qt::VerPattern;
    if (n.contains(QLatin1String("DOTS")))
        return Qt::Dense6Pattern;
    return Qt::BDiagPattern; // ANSI31 and other single-line patterns
}
} // namespace

CCadPainter::CCadPainter(QPainter& p, CCadManager& mgr, const QTransform& t, double upp, double dpi)
    : m_P(p), m_Mgr(mgr), m_T(t), m_Upp(upp), m_Dpi(dpi)
{
    m_Lines.reserve(4096);
}

CCadPainter::~CCadPainter()
{
    Flush();
    if (m_Registry)
        m_Registry->Release();
}

void CCadPainter::Flush()
{
    m_RunDrawn = 0;
    m_PartAt = m_PartSize;
    if (m_Lines.isEmpty())
        return;
    m_P.setPen(m_BatchPen);
    m_P.drawLines(m_Lines);
    m_Lines.clear();
}

namespace {
// Where the raster engine's hairline stepper is left by a line: 1 down, 2 up, 4 right, 8 left (its
// last step direction), or 0 when that is not plain from the line - cut at the device's edge,
// shorter than two pixels, or too near the diagonal for its fixed-point arithmetic to agree.
int StepDirection(const QLineF& l, double w, double h)
{
    const double x1 = l.x1(), y1 = l.y1(), x2 = l.x2(), y2 = l.y2();
    if (!(x1 >= 0 && x1 <= w && x2 >= 0 && x2 <= w && y1 >= 0 && y1 <= h && y2 >= 0 && y2 <= h))
        return 0;
    const double dx = std::fabs(x2 - x1), dy = std::fabs(y2 - y1);
    if (std::max(dx, dy) < 2 || std::fabs(dx - dy) < 0.25)
        return 0;
    if (dy > dx)
        return y2 > y1 ? 1 : 2;
    return x2 > x1 ? 4 : 8;
}
} // namespace

void CCadPainter::DrawPart()
{
    // Within one drawLines call a hairline that starts the opposite way the line before it ended
    // gets half a pixel more at its start; a new call forgets the line before. A cut is made
    // between two lines whose directions are plain and not opposite, so no line changes. Wider
    // pens are stroked sixteen lines at a time: they are cut on those groups' bounds.
    const qsizetype n = m_Lines.size();
    const QPaintDevice* dev = m_P.device();
    if (!dev || !m_P.deviceTransform().isIdentity()) {
        m_PartAt = std::numeric_limits<qsizetype>::max(); // parts only where the engine's pixels are known
        return;
    }
    qsizetype cut = 0;
    if (m_BatchWidth > 0) {
        cut = n - (m_RunDrawn + n) % 16;
    } else {
        const double w = dev->width(), h = dev->height();
        for (qsizetype k = n - 1; k > 0 && k >= n - 64; --k) {
            const int a = StepDirection(m_Lines[k - 1], w, h), b = StepDirection(m_Lines[k], w, h);
            if (a && b && (a | b) != 3 && (a | b) != 12) {
                cut = k;
                break;
            }
        }
    }
    if (cut <= 0) {
        // No safe cut among the last lines (lines cut by the edges, say): the run goes on whole
        // until it has grown by another part.
        m_PartAt = n + m_PartSize;
        return;
    }
    m_P.setPen(m_BatchPen);
    m_P.drawLines(m_Lines.constData(), int(cut));
    m_Lines.remove(0, cut);
    m_RunDrawn += cut;
    m_PartAt = m_PartSize;
}

void CCadPainter::UsePen(QRgb rgb, double width, Qt::PenStyle style)
{
    if (m_HasBatchPen && rgb == m_BatchRgb && width == m_BatchWidth && style == m_BatchStyle)
        return;
    Flush();
    SPenSlot* slot = nullptr;
    for (SPenSlot& s : m_Pens)
        if (s.Rgb == rgb && s.Width == width && s.Style == style)
            slot = &s;
    if (!slot) {
        slot = &m_Pens[m_NextPenSlot];
        m_NextPenSlot = (m_NextPenSlot + 1) % int(std::size(m_Pens));
        slot->Pen = QPen(QColor::fromRgb(rgb), width);
        slot->Pen.setStyle(style);
        slot->Pen.setCapStyle(Qt::FlatCap);
        slot->Rgb = rgb;
        slot->Width = width;
        slot->Style = style;
    }
    m_BatchPen = slot->Pen;
    m_BatchRgb = rgb;
    m_BatchWidth = width;
    m_BatchStyle = style;
    m_HasBatchPen = true;
}

QRgb CCadPainter::ResolveColor(const tagCOLORSTRUCT& c, const CCadEntity* e) const
{
    const auto& vc = m_Mgr.GetViewColors();
    if (m_Override.isValid())
        return m_Override.rgb();
    tagCOLORSTRUCT use = c;
    if (use.kind == gcCOLOR_ASENTITY && e)
        use = e->GetColor();
    if (use.kind == gcCOLOR_BYLAYER || use.kind == gcCOLOR_ASENTITY)
        use = e && e->GetLayer() ? e->GetLayer()->GetColor() : tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER);
    QRgb rgb = m_Mgr.GetPalette().ToRgb(use, vc.Foreground);
    // A colour lost in the background is drawn in the foreground colour.
    if (ColorDistance(rgb, vc.Background) < vc.Tolerance)
        rgb = vc.Foreground;
    return rgb | 0xFF000000u;
}

double CCadPainter::PenWidthOf(const CCadEntity* e) const
{
    const double px = MicronsToPixels(double(e->GetPenThick()) * m_Mgr.Scales.PenThick);
    return px < 1.5 || !std::isfinite(px) ? 0.0 : std::min(px, 64.0);
}

void CCadPainter::SetRenderOptions(const SCadRenderOptions& o)
{
    Flush();
    m_HasBatchPen = false;
    m_Options = o;
    m_P.setRenderHint(QPainter::Antialiasing, o.VectorsAntiAliasing);
}

void CCadPainter::Draw(const CCadEntity* e)
{
    // The groups an entity shows are measured once for the whole of its drawing.
    CCadExtentsWalk walk;
    DrawEntity(e);
}

bool CCadPainter::IsShowing(const CCadEntity* e) const
{
    return std::find(m_Showing.begin(), m_Showing.end(), e) != m_Showing.end();
}

void CCadPainter::DrawEntity(const CCadEntity* e)
{
    if (m_Lines.size() >= m_PartAt)
        DrawPart();
    switch (e->GetObjectID()) {
    case ECadObjType::Point:
        DrawPoint(static_cast<const CEntityPoint*>(e));
        break;
    case ECadObjType::PLine:
        DrawPLine(static_cast<const CEntityPLine*>(e));
        break;
    case ECadObjType::Text:
        DrawText(static_cast<const CEntityText*>(e));
        break;
    case ECadObjType::Arc:
        DrawArc(static_cast<const CEntityArc*>(e));
        break;
    case ECadObjType::Hatch:
        DrawHatch(static_cast<const CEntityHatch*>(e));
        break;
    case ECadObjType::Image:
        DrawImage(static_cast<const CEntityImage*>(e));
        break;
    case ECadObjType::ImageCorrRefGrid:
        DrawGrid(static_cast<const CEntityImageCorrRefGrid*>(e));
        break;
    case ECadObjType::Reference:
        DrawReference(static_cast<const CEntityReference*>(e));
        break;
    case ECadObjType::Group:
        // Members draw themselves in their own place; a highlighted group highlights them, and a
        // reference of the group draws them in its place.
        if ((m_Override.isValid() || m_RefDepth > 0) && m_Showing.size() < size_t(kCadLinkDepth) && !IsShowing(e)) {
            auto* g = static_cast<const CEntityGroup*>(e);
            m_Showing.push_back(e);
            const CCadExtentsWalk::CStep step(e);
            // A group is walked once in its own place; its copies through references count.
            for (CCadEntity* m = g->FirstEntity(); m; m = g->NextEntity(m)) {
                if (m_RefDepth > 0 && ++m_ShownMembers > kCadLinkWalkBudget)
                    break;
                if (m != e)
                    DrawEntity(m);
            }
            m_Showing.pop_back();
        }
        break;
    case ECadObjType::Triangles:
        DrawTriangles(static_cast<const CEntityTriangles*>(e));
        break;
    case ECadObjType::PointCloud:
        DrawPointCloud(static_cast<const CEntityPointCloud*>(e));
        break;
    default:
        break;
    }
}

void CCadPainter::DrawPoint(const CEntityPoint* e)
{
    if (!e->IsValidSurveyPoint() || !Usable(e->GetX(), e->GetY()))
        return;
    const QPointF c = Map(e->GetX(), e->GetY());
    if (!SanePixel(c))
        return;
    UsePen(ResolveColor(e->GetColor(), e));
    double half = MicronsToPixels(double(e->GetSymbolSize()) * m_Mgr.Scales.PointSymbolSize) / 2;
    if (!std::isfinite(half) || half < 1)
        half = 1;
    half = std::min(half, 256.0);
    if (m_Options.HidePointSymbols) {
        m_Lines.append(QLineF(c, c + QPointF(0.5, 0))); // the point alone, one pixel
        return;
    }
    AppendPointSymbol(m_Lines, &m_Fills, e->GetSymbol(), c, half);
    if (!m_Fills.isEmpty()) {
        // Filled steps are rare: drawn at once, in the pen's colour, over the lines before them.
        Flush();
        m_P.setPen(Qt::NoPen);
        m_P.setBrush(m_BatchPen.color());
        for (const QPolygonF& poly : m_Fills)
            m_P.drawPolygon(poly);
        m_P.setBrush(Qt::NoBrush);
        m_P.setPen(m_BatchPen);
        m_Fills.clear();
    }
}

void CCadPainter::AppendPointSymbol(QVector<QLineF>& lines, QVector<QPolygonF>* fills, const CPointSymbol* symbol,
                                    QPointF c, double half)
{
    CSymbolSteps::Of(symbol).Append(lines, fills, c, half);
}

void CCadPainter::DrawPointSymbol(QPainter& p, const CPointSymbol* symbol, QPointF centre, double side, QRgb rgb)
{
    QVector<QLineF> lines;
    QVector<QPolygonF> fills;
    AppendPointSymbol(lines, &fills, symbol, centre, std::max(1.0, side / 2));
    p.save();
    p.setPen(QPen(QColor(rgb), 0));
    p.drawLines(lines);
    if (!fills.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(rgb));
        for (const QPolygonF& poly : fills)
            p.drawPolygon(poly);
    }
    p.restore();
}

Qt::PenStyle CCadPainter::PenStyleOf(const CPenSymbol* symbol)
{
    return StyleOf(symbol);
}

Qt::BrushStyle CCadPainter::BrushStyleOf(const CBrushSymbolBrevant* symbol)
{
    return BrushOf(symbol);
}

void CCadPainter::DrawPLine(const CEntityPLine* e)
{
    const QRgb rgb = ResolveColor(e->GetColor(), e);
    const double width = PenWidthOf(e);
    const Qt::PenStyle style = m_Options.HideLineSymbols ? Qt::SolidLine : StyleOf(e->GetPenSymbol());
    // A segment is drawn in the colour of the vertex it ends at; the closing segment of a
    // closed polyline ends at the first vertex.
    SVertex v;
    bool have = false;
    QPointF prev, first;
    tagCOLORSTRUCT firstColor = tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY);
    QPolygonF poly;
    auto segment = [&](const QPointF& a, const QPointF& b, const tagCOLORSTRUCT& col) {
        if (!m_Override.isValid() && col.kind != gcCOLOR_ASENTITY)
            UsePen(ResolveColor(col, e), width, style);
        else
            UsePen(rgb, width, style);
        m_Lines.append(QLineF(a, b));
    };
    const bool dashed = style != Qt::SolidLine;
    for (bool ok = e->FirstVertex(v); ok; ok = e->NextVertex(v)) {
        const QPointF p = Map(v.X, v.Y);
        if (!Usable(v.X, v.Y) || !SanePixel(p)) {
            have = false; // a bad vertex breaks the line; the rest still draws
            continue;
        }
        if (dashed) {
            poly.append(p);
        } else if (have) {
            segment(prev, p, v.Color);
        } else if (poly.isEmpty()) {
            first = p;
            firstColor = v.Color;
            poly.append(p);
        }
        prev = p;
        have = true;
    }
    if (dashed) {
        // A line type runs along the whole line, not segment by segment.
        UsePen(rgb, width, style);
        Flush();
        m_P.setPen(m_BatchPen);
        if (e->IsClosed() && poly.size() > 2)
            m_P.drawPolygon(poly);
        else if (poly.size() > 1)
            m_P.drawPolyline(poly);
        DrawVertexMarks(e, rgb, width);
        return;
    }
    if (e->IsClosed() && have && !poly.isEmpty() && e->GetVertexCount() > 2)
        segment(prev, first, firstColor);
    DrawVertexMarks(e, rgb, width);
}

void CCadPainter::DrawVertexMarks(const CEntityPLine* e, QRgb rgb, double lineWidth)
{
    if (!m_Options.DrawVertices)
        return;
    // Four thin lines a mark, batched with the other lines of the colour; a mark stands clear of
    // its line's thickness, or a thick line would hide it.
    UsePen(rgb, 0, Qt::SolidLine);
    const double h = std::max(double(kVertexMarkHalfPixels), lineWidth / 2 + kVertexMarkHalfPixels);
    SVertex v;
    for (bool ok = e->FirstVertex(v); ok; ok = e->NextVertex(v)) {
        const QPointF p = Map(v.X, v.Y);
        if (!Usable(v.X, v.Y) || !SanePixel(p))
            continue;
        const QPointF a(p.x() - h, p.y() - h), b(p.x() + h, p.y() - h), c(p.x() + h, p.y() + h),
            d(p.x() - h, p.y() + h);
        m_Lines.append(QLineF(a, b));
        m_Lines.append(QLineF(b, c));
        m_Lines.append(QLineF(c, d));
        m_Lines.append(QLineF(d, a));
    }
}

void CCadPainter::DrawText(const CEntityText* e)
{
    if (m_Options.HideTexts)
        return;
    if (m_Options.HideTextsOfHiddenPoints) {
        const CBaseEntity* parent = e->GetParent();
        if (parent && parent->GetObjectID() == ECadObjType::Point && !static_cast<const CCadEntity*>(parent)->IsVisible())
            return;
    }
    T_POINT2D c[4];
    double h = 0, w = 0;
    if (!e->GetTextBox(c, &h, &w))
        return;
    const double hpx = h / m_Upp;
    if (!std::isfinite(hpx) || hpx > 4000)
        return;
    const QRgb rgb = ResolveColor(e->GetColor(), e);
    Flush();
    m_HasBatchPen = false;
    if (hpx < 3) {
        // Too small to read: its box's base line.
        m_P.setPen(QPen(QColor::fromRgb(rgb), 0));
        m_P.drawLine(Map(c[0].X, c[0].Y), Map(c[1].X, c[1].Y));
        return;
    }
    QFont font;
    if (CFont* f = e->GetFont()) {
        QString face;
        bool italic, bold, underline;
        f->GetParams(face, italic, bold, underline);
        font.setFamily(face);
        font.setItalic(italic);
        font.setBold(bold);
        font.setUnderline(underline);
    }
    font.setPixelSize(std::max(1, int(std::floor(hpx))));
    const QString text = e->GetParsedText();
    // Local frame: origin at the box's lower left, x along the text, y down on screen.
    const QPointF o = Map(c[0].X, c[0].Y), ox = Map(c[1].X, c[1].Y), oy = Map(c[3].X, c[3].Y);
    const QLineF ax(o, ox), ay(o, oy);
    if (ax.length() <= 0 || ay.length() <= 0)
        return;
    m_P.save();
    m_P.translate(o);
    m_P.rotate(-ax.angle());
    // A mirrored view (never here) would flip; the box height runs up the screen.
    const double boxW = ax.length(), boxH = ay.length();
    QFontMetricsF fm(font, m_P.device());
    const double adv = fm.horizontalAdvance(text);
    if (adv > boxW && adv > 0)
        m_P.scale(boxW / adv, 1.0); // narrower than the font: keep within the box
    m_P.setFont(font);
    m_P.setPen(QColor::fromRgb(rgb));
    const double baseline = -boxH * CEntityText::kDescent / (1 + CEntityText::kDescent);
    m_P.drawText(QPointF(0, baseline), text);
    m_P.restore();
}

void CCadPainter::DrawArc(const CEntityArc* e)
{
    double cx, cy;
    e->GetCenter(cx, cy);
    const double r = e->GetRay();
    if (!Usable(cx, cy) || !std::isfinite(r) || r <= 0 || e->GetArcMode() == EArcMode::None)
        return;
    const double sweep = e->GetSweep(), rpx = r / m_Upp;
    if (!std::isfinite(rpx) || rpx > kPixelLimit)
        return;
    const int n = int(std::clamp(sweep * rpx / 3.0, 8.0, 4096.0));
    const double dir = e->IsCircle() || !e->GetInvert() ? 1.0 : -1.0;
    const double a0 = e->IsCircle() ? 0.0 : e->GetAlfa();
    UsePen(ResolveColor(e->GetColor(), e), PenWidthOf(e),
           m_Options.HideLineSymbols ? Qt::SolidLine : StyleOf(e->GetPenSymbol()));
    QPointF prev = Map(cx + r * std::cos(a0), cy + r * std::sin(a0));
    for (int i = 1; i <= n; ++i) {
        const double a = a0 + dir * sweep * i / n;
        const QPointF p = Map(cx + r * std::cos(a), cy + r * std::sin(a));
        m_Lines.append(QLineF(prev, p));
        prev = p;
    }
}

QRect CCadPainter::DeviceClip() const
{
    const QPaintDevice* dev = m_P.device();
    if (!dev)
        return {};
    QRect r(0, 0, dev->width(), dev->height());
    if (m_P.hasClipping())
        r &= m_P.deviceTransform().mapRect(m_P.clipBoundingRect()).toAlignedRect();
    return r;
}

namespace {
QImage SampleScratch(const QSize& size, const QSize& reach);
} // namespace

void CCadPainter::PaintMasked(const QImage& mask, const QRect& clip, const std::function<void(QPainter&)>& paint,
                              const QBrush* solid)
{
    // On the thread's scratch pixels: fresh ones for each paint cost more than the filling.
    QImage layer = SampleScratch(clip.size(), DeviceClip().size());
    if (layer.isNull())
        return;
    if (solid) {
        // A flat colour straight from the mask, in one pass.
        const QRgb colour = qPremultiply(solid->color().rgba());
        for (int y = 0; y < clip.height(); ++y) {
            const uchar* in = mask.constScanLine(y);
            auto* out = reinterpret_cast<QRgb*>(layer.scanLine(y));
            for (int x = 0; x < clip.width(); ++x)
                out[x] = in[x] ? colour : 0;
        }
        m_P.save();
        m_P.resetTransform();
        m_P.drawImage(clip.topLeft(), layer);
        m_P.restore();
        return;
    }
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHints(m_P.renderHints());
        // The layer's pixel (0, 0) is the clip's corner: patterns keep their place on the device.
        lp.setBrushOrigin(-clip.topLeft());
        lp.setTransform(m_P.deviceTransform() * QTransform::fromTranslate(-clip.x(), -clip.y()));
        paint(lp);
        lp.resetTransform();
        lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        lp.drawImage(0, 0, mask);
    }
    m_P.save();
    m_P.resetTransform();
    m_P.drawImage(clip.topLeft(), layer);
    m_P.restore();
}

void CCadPainter::DrawHatch(const CEntityHatch* e)
{
    std::vector<QPolygonF> rings;
    std::vector<T_POINT2D>& points = m_RingPoints;
    for (int i = 0; i < e->GetPathCount(); ++i) {
        QPolygonF ring;
        // arcs as chords within a quarter of a pixel
        HatchRingPoints(e->GetPathVertex(i), e->GetPathVertexCount(i), m_Upp / 4, points);
        ring.reserve(qsizetype(points.size()));
        for (const T_POINT2D& v : points) {
            const QPointF p = Map(v.X, v.Y);
            if (SanePixel(p))
                ring.append(p);
        }
        if (ring.size() > 2)
            rings.push_back(std::move(ring));
    }
    if (rings.empty())
        return;
    const QColor col = QColor::fromRgb(ResolveColor(e->GetColor(), e));
    if (m_Options.NoFillFigures) {
        QPainterPath outline; // the outline only
        for (const QPolygonF& ring : rings)
            outline.addPolygon(ring), outline.closeSubpath();
        Flush();
        m_HasBatchPen = false;
        m_P.strokePath(outline, QPen(col, 0));
        return;
    }
    // Paths combined by a fill mode, and outlines that cross each row of the view over and over,
    // are filled pixel by pixel through a coverage mask of the view: a general path fill (and
    // the union and intersection of such paths) takes seconds to minutes on them.
    const int mode = rings.size() > 1 ? e->GetHatchFillMode() : 0;
    bool masked = mode >= 1 && mode <= 5;
    QRect clip; // device pixels
    QImage mask;
    {
        const QRect device = DeviceClip();
        const QTransform toDevice = m_P.deviceTransform();
        const QRect view = toDevice.inverted().mapRect(device);
        QRectF box;
        for (const QPolygonF& ring : rings)
            box |= ring.boundingRect();
        const double rows = std::min(box.bottom(), double(view.bottom() + 1)) - std::max(box.top(), double(view.top()));
        if (!masked && rows > 0)
            masked = HatchRowCrossings(rings, view) > kHatchMaskCrossingsPerRow * rows;
        if (masked) {
            if (!toDevice.isIdentity())
                for (QPolygonF& ring : rings)
                    ring = toDevice.map(ring);
            clip = device & toDevice.mapRect(box).toAlignedRect().adjusted(-1, -1, 1, 1);
            if (clip.isEmpty())
                return;
            mask = HatchCoverageMask(rings, mode, clip);
            if (mask.isNull())
                return;
            Flush();
            m_HasBatchPen = false;
        }
    }
    auto fill = [&](const QBrush& brush) {
        Flush();
        m_HasBatchPen = false;
        if (masked) {
            PaintMasked(
                mask, clip,
                [&](QPainter& lp) {
                    lp.resetTransform();
                    lp.fillRect(QRect(QPoint(0, 0), clip.size()), brush);
                },
                brush.style() == Qt::SolidPattern ? &brush : nullptr);
            return;
        }
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const QPolygonF& ring : rings)
            path.addPolygon(ring), path.closeSubpath();
        m_P.fillPath(path, brush);
    };
    const CBrushSymbolBrevant* symbol = e->GetBrushSymbol();
    // A pattern hatch keeps its lines when selected, in the selection's colour.
    if (symbol && symbol->IsHatchPattern()) {
        if (!m_Registry)
            m_Registry = gcGetHatchRegistry();
        if (symbol != m_PatternBrush) {
            m_PatternBrush = symbol;
            m_Pattern = m_Registry ? m_Registry->FindPattern(symbol->GetHatchPatternName(), nullptr) : nullptr;
        }
        IHatchRegistry* registry = m_Registry;
        if (HHATCHPATTERN pattern = m_Pattern) {
            // The pattern's lines in pixels: the view's scale and turn from how it maps the x axis.
            const QPointF o = Map(0, 0), x1 = Map(1, 0);
            const double ppu = std::hypot(x1.x() - o.x(), x1.y() - o.y());
            SHatchRenderRequest rq;
            rq.Pattern = pattern;
            // Through the mask the lines cross the whole clip, and the mask keeps what is covered.
            if (masked)
                rq.Outline = {QPolygonF(m_P.deviceTransform().inverted().mapRect(QRectF(clip)))};
            else
                rq.Outline = std::move(rings);
            rq.Scale = e->GetACADBrushSymbolScaling() * ppu;
            rq.Rotation = e->GetBrushSymbolRotation() + std::atan2(o.y() - x1.y(), x1.x() - o.x());
            rq.Origin = o;
            rq.YDown = true;
            rq.MinSpacing = 2.0;
            rq.MaxPrimitives = 400000;
            const double width = MicronsToPixels(double(e->GetBrushThick()) * m_Mgr.Scales.BrushThick);
            UsePen(col.rgb(), width < 1.5 || !std::isfinite(width) ? 0.0 : std::min(width, 64.0));
            rq.Sink = [this](const SHatchPrimitive& prim) {
                // a dot as the shortest line that still lights its pixel
                m_Lines.append((prim.Flags & 1) ? QLineF(prim.P1, prim.P1 + QPointF(0.5, 0)) : QLineF(prim.P1, prim.P2));
            };
            const int drawn = registry->Render(rq);
            if (!masked)
                rings = std::move(rq.Outline);
            if (drawn == kHatchTint) {
                QColor tint = col;
                tint.setAlpha(110);
                fill(tint);
            } else if (drawn == kHatchSolid) {
                fill(col);
            } else if (masked) {
                QVector<QLineF> lines;
                lines.swap(m_Lines);
                const QPen pen = m_BatchPen;
                Flush();
                PaintMasked(mask, clip, [&](QPainter& lp) {
                    lp.setPen(pen);
                    lp.drawLines(lines);
                });
            }
            return;
        }
    }
    fill(QBrush(col, m_Override.isValid() ? Qt::Dense5Pattern : BrushOf(symbol)));
}

namespace {
// Pixels of the given size for sampling a picture before its transparency rule, over a buffer
// kept for the thread: a view redrawn again and again does not ask the system for fresh memory
// each time (pages first touched cost more than the drawing). It is made as large as the most
// the painter can show (`reach`), so that zooming in on a picture does not grow it again.
QImage SampleScratch(const QSize& size, const QSize& reach)
{
    static thread_local QImage buffer;
    if (buffer.width() < size.width() || buffer.height() < size.height())
        buffer = QImage(size.expandedTo(reach).expandedTo(buffer.size()), QImage::Format_ARGB32_Premultiplied);
    if (buffer.isNull())
        return {};
    return QImage(buffer.bits(), size.width(), size.height(), buffer.bytesPerLine(),
                  QImage::Format_ARGB32_Premultiplied);
}
} // namespace

void CCadPainter::DrawImage(const CEntityImage* e)
{
    const uint32_t flags = e->GetFlags();
    if ((flags & CEntityImage::FlagHidden) || m_Options.HideImages)
        return;
    gcIMAGEPARAMS2 prm;
    e->GetParamsEx(&prm);
    // The picture only when it is drawn whole and not in the selection's one colour.
    const uint32_t handle = (flags & CEntityImage::FlagBordersOnly) || m_Override.isValid() ? 0 : e->GetImage();
    const QImage picture = rasterPicture(handle);
    rasterRelease(handle);
    const double w = picture.isNull() ? std::max(0, e->GetPixelWidth()) : picture.width();
    const double h = picture.isNull() ? std::max(0, e->GetPixelHeight()) : picture.height();
    QPolygonF frame;
    for (auto [u, v] : {std::pair{0.0, 0.0}, {w, 0.0}, {w, h}, {0.0, h}}) {
        T_POINT2D p{};
        if (gcImageParamsPoint(prm, u, v, p) && Usable(p.X, p.Y) && SanePixel(Map(p.X, p.Y)))
            frame.append(Map(p.X, p.Y));
    }
    if (frame.size() != 4)
        return;
    if (!picture.isNull()) {
        // Pixel (x, row) of the picture lies at placement (x, h - row): its rows run down the
        // picture and the placement's axis up the drawing.
        const QPointF o = frame[3], ax = frame[1] - frame[0], ay = frame[0] - frame[3];
        const QTransform place(ax.x() / w, ax.y() / w, ay.x() / h, ay.y() / h, o.x(), o.y());
        if (!place.isInvertible())
            return;
        Flush();
        m_HasBatchPen = false;
        m_P.save();
        m_P.setTransform(place, true);
        m_P.setRenderHint(QPainter::SmoothPixmapTransform, m_Options.ImagesAntiAliasing);
        const STranspSettings transparency = STranspSettings::FromBytes(e->GetTransparency());
        // The transparency rule costs a pass over the pixels: the options may leave it out while
        // the user pans or zooms.
        if (!transparency.ChangesPixels() || m_Options.NoImagesTransparency) {
            m_P.drawImage(QPointF(0, 0), picture);
        } else if (const QPaintDevice* device = m_P.device();
                   device && device->devType() == QInternal::Image && !m_Options.ImagesAntiAliasing &&
                   picture.format() == QImage::Format_RGB32) {
            // An opaque picture sampled without smoothing: the rule goes over the pixels as the
            // view samples them (the same pixel wherever the rule is applied), those it shows only.
            const QTransform full = m_P.worldTransform();
            QRect reach(0, 0, device->width(), device->height());
            if (m_P.hasClipping())
                reach &= full.mapRect(m_P.clipBoundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
            const QPolygonF outline = full.map(QPolygonF(QRectF(picture.rect())));
            const QRect area = outline.boundingRect().toAlignedRect() & reach;
            if (!area.isEmpty()) {
                QImage sampled = SampleScratch(area.size(), reach.size());
                // Pixels the picture leaves uncovered stay clear. Where it covers the whole area,
                // a pixel beyond every edge, each pixel is overwritten by an opaque one.
                const QRectF margin = QRectF(area).adjusted(-1, -1, 1, 1);
                const std::array corners{margin.topLeft(), margin.topRight(), margin.bottomRight(), margin.bottomLeft()};
                const bool covered = std::all_of(corners.begin(), corners.end(), [&](const QPointF& c) {
                    return outline.containsPoint(c, Qt::OddEvenFill);
                });
                if (!covered)
                    sampled.fill(Qt::transparent);
                {
                    QPainter sp(&sampled);
                    sp.setRenderHint(QPainter::SmoothPixmapTransform, false);
                    sp.setTransform(full * QTransform::fromTranslate(-area.left(), -area.top()));
                    sp.drawImage(QPointF(0, 0), picture);
                }
                imgApplyTransparencyToSampled(sampled, transparency);
                m_P.resetTransform();
                m_P.drawImage(area.topLeft(), sampled);
            }
        } else if (const QPaintDevice* device = m_P.device()) {
            // The rule goes over the pixels that reach the view only, never the whole picture.
            const QTransform full = m_P.worldTransform();
            const QRectF seen = full.inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
            const QRect part = seen.toAlignedRect().adjusted(-1, -1, 1, 1) & picture.rect();
            if (!part.isEmpty()) {
                // Reduced first to about the screen's pixels when the view shows the picture
                // smaller than it is (a whole orthophoto at fit-all is 100 million pixels): the
                // rule then goes over what the screen shows, sampled as the plain draw samples.
                const double sx = std::hypot(full.m11(), full.m12()), sy = std::hypot(full.m21(), full.m22());
                const QSize shown(std::max(1, int(std::ceil(part.width() * std::min(1.0, sx)))),
                                  std::max(1, int(std::ceil(part.height() * std::min(1.0, sy)))));
                // The part read in place: a view of the picture's rows, not a copy.
                const QImage source =
                    part == picture.rect()
                        ? picture
                        : QImage(picture.constScanLine(part.top()) + qsizetype(part.left()) * (picture.depth() / 8),
                                 part.width(), part.height(), picture.bytesPerLine(), picture.format());
                const QImage sampled = shown == part.size()
                                           ? source
                                           : source.scaled(shown, Qt::IgnoreAspectRatio,
                                                           m_Options.ImagesAntiAliasing ? Qt::SmoothTransformation
                                                                                        : Qt::FastTransformation);
                m_P.drawImage(QRectF(part), imgApplyTransparency(sampled, transparency));
            }
        }
        m_P.restore();
        return;
    }
    UsePen(ResolveColor(e->GetColor(), e));
    for (int i = 0; i < 4; ++i)
        m_Lines.append(QLineF(frame[i], frame[(i + 1) % 4]));
    if (flags & CEntityImage::FlagBordersOnly || m_Override.isValid())
        return;
    // No picture at hand (its file is missing): the frame, crossed, shows where it lies.
    m_Lines.append(QLineF(frame[0], frame[2]));
    m_Lines.append(QLineF(frame[1], frame[3]));
}

void CCadPainter::DrawGrid(const CEntityImageCorrRefGrid* e)
{
    const int rows = e->GetRowCount(), cols = e->GetColCount();
    UsePen(ResolveColor(e->GetColor(), e));
    auto at = [&](int r, int c, QPointF& out) {
        T_POINT2D p{};
        if (!e->GetGridPtCoordsByRC(r, c, p) || !Usable(p.X, p.Y))
            return false;
        out = Map(p.X, p.Y);
        return SanePixel(out);
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            QPointF a, b;
            if (!at(r, c, a))
                continue;
            if (c + 1 < cols && at(r, c + 1, b))
                m_Lines.append(QLineF(a, b));
            if (r + 1 < rows && at(r + 1, c, b))
                m_Lines.append(QLineF(a, b));
        }
}

void CCadPainter::DrawReference(const CEntityReference* e)
{
    CCadEntity* src = e->GetReferenced();
    // A reference in its own place is drawn once; its copies through other references (each
    // costs a painter state and a clip, and copies of copies grow tenfold a level) count.
    if (!src || src == e || m_Showing.size() >= size_t(kCadLinkDepth) || IsShowing(src) ||
        (m_RefDepth > 0 && ++m_ShownCopies > kCadCopyBudget))
        return;
    double x, y, z, sx, sy;
    e->GetInsertionPoint(x, y, z);
    e->GetScale(sx, sy);
    const double rot = e->GetRotation();
    if (!Usable(x, y) || !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(rot))
        return;
    // The node is measured from inside the reference, as its extents measure it.
    m_Showing.push_back(e);
    const CCadExtentsWalk::CStep step(e);
    const double ca = std::cos(rot), sa = std::sin(rot);
    double nx, ny;
    e->GetMappedNode(nx, ny);
    const QTransform place =
        QTransform::fromTranslate(-nx, -ny) * QTransform(sx * ca, sx * sa, -sy * sa, sy * ca, x, y);
    Flush();
    m_HasBatchPen = false;
    m_P.save();
    if (CEntityPLine* clip = e->GetPLineClipping()) {
        // The clipping outline is in drawing units, where the reference is drawn.
        QPolygonF ring;
        SVertex v;
        for (bool ok = clip->FirstVertex(v); ok; ok = clip->NextVertex(v))
            if (Usable(v.X, v.Y))
                ring.append(Map(v.X, v.Y));
        if (ring.size() > 2)
            m_P.setClipRegion(QRegion(ring.toPolygon()), Qt::IntersectClip);
    }
    const QTransform saved = m_T;
    m_T = place * m_T;
    ++m_RefDepth;
    DrawEntity(src);
    Flush();
    --m_RefDepth;
    m_T = saved;
    m_HasBatchPen = false;
    m_P.restore();
    m_Showing.pop_back();
}

void CCadPainter::DrawGhost(const CGhostObject* ghost, const QColor& color)
{
    Flush();
    m_HasBatchPen = false;
    QPen pen(color, 0);
    if (auto* g = dynamic_cast<const CGhostPLine*>(ghost)) {
        const auto& vs = g->Vertices();
        for (size_t i = 1; i < vs.size(); ++i) {
            const auto &a = vs[i - 1], &b = vs[i];
            if (a.X == CGhostPLine::SEPARATOR || b.X == CGhostPLine::SEPARATOR || !Usable(a.X, a.Y) ||
                !Usable(b.X, b.Y))
                continue;
            QPen p = pen;
            if (b.Color.kind != gcCOLOR_ASENTITY && b.Color.kind != gcCOLOR_BYLAYER)
                p.setColor(QColor::fromRgb(m_Mgr.GetPalette().ToRgb(b.Color, color.rgb())));
            m_P.setPen(p);
            m_P.drawLine(Map(a.X, a.Y), Map(b.X, b.Y));
        }
        return;
    }
    if (auto* g = dynamic_cast<const CGhostArc*>(ghost)) {
        double x[3], y[3], z;
        const int n = g->GetVertexCount();
        for (int i = 0; i < n; ++i)
            g->GetVertex(i, x[i], y[i], z);
        m_P.setPen(pen);
        double cx = 0, cy = 0, r = 0, a0 = 0, sweep = 0;
        if (g->GetMode() == EArcMode::ByCenter && n >= 2 && g->GetRay() > 0) {
            cx = x[0], cy = y[0], r = g->GetRay();
            a0 = g->GetAlfa();
            double d = g->GetBeta() - a0;
            d = std::fmod(d + 4 * M_PI, 2 * M_PI);
            sweep = g->IsCircle() ? 2 * M_PI : (g->GetArcDirection() ? d - 2 * M_PI : d);
        } else if (n == 3) {
            // Through three points.
            const double ax = x[0], ay = y[0], bx = x[1], by = y[1], qx = x[2], qy = y[2];
            const double dd = 2 * (ax * (by - qy) + bx * (qy - ay) + qx * (ay - by));
            if (std::fabs(dd) > 1e-12) {
                const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, q2 = qx * qx + qy * qy;
                cx = (a2 * (by - qy) + b2 * (qy - ay) + q2 * (ay - by)) / dd;
                cy = (a2 * (qx - bx) + b2 * (ax - qx) + q2 * (bx - ax)) / dd;
                r = std::hypot(ax - cx, ay - cy);
                a0 = std::atan2(ay - cy, ax - cx);
                const double am = std::fmod(std::atan2(by - cy, bx - cx) - a0 + 4 * M_PI, 2 * M_PI);
                const double ae = std::fmod(std::atan2(qy - cy, qx - cx) - a0 + 4 * M_PI, 2 * M_PI);
                sweep = g->IsCircle() ? 2 * M_PI : (am < ae ? ae : ae - 2 * M_PI);
            }
        }
        if (r > 0 && std::isfinite(r) && Usable(cx, cy)) {
            const int steps = int(std::clamp(std::fabs(sweep) * r / m_Upp / 3.0, 8.0, 2048.0));
            QPolygonF poly;
            for (int i = 0; i <= steps; ++i) {
                const double a = a0 + sweep * i / steps;
                poly.append(Map(cx + r * std::cos(a), cy + r * std::sin(a)));
            }
            m_P.drawPolyline(poly);
        } else {
            for (int i = 1; i < n; ++i)
                m_P.drawLine(Map(x[i - 1], y[i - 1]), Map(x[i], y[i]));
        }
    }
}
