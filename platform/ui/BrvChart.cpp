/*
 * Shows line series in a Qt Charts view while keeping a full record of the points beside the drawn
 * lines. AddLineSeries gives an index, AddPoint records a point under it and extends the drawn
 * line, and lookups, extents and hit tests read the record. Adding points leaves the axes alone,
 * so ResetZoom has to follow to fit the bottom axis. Range changes lead to PlaceTicks through a
 * signal, and screen, image and page output share one painting path that ends in the AfterPaint
 * hook.
 */
#include "platform/ui/BrvChart.h"

#include <QApplication>
#include <QBuffer>
#include <QChart>
#include <QClipboard>
#include <QFileInfo>
#include <QGraphicsSimpleTextItem>
#include <QImageWriter>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

// The chart is handed to the view as it is made: a view made without one makes a default chart,
// and replacing that one later leaves it to nobody.
TBrvChart::TBrvChart(QWidget* parent) : QChartView(new QChart, parent), m_Chart(chart())
{
    setRenderHint(QPainter::Antialiasing, false);
    // Without tracking, moves arrive only while a button is held and OnMouseMove would miss plain
    // hovering.
    setMouseTracking(true);
    m_Chart->setAnimationOptions(QChart::NoAnimation);
    m_Chart->legend()->setVisible(true);
    m_Chart->legend()->setAlignment(Qt::AlignRight);
    m_Left = new QValueAxis;
    m_Bottom = new QValueAxis;
    m_Left->setGridLineVisible(false);
    m_Bottom->setGridLineVisible(false);
    m_Chart->addAxis(m_Left, Qt::AlignLeft);
    m_Chart->addAxis(m_Bottom, Qt::AlignBottom);
    // Zooming changes the ranges inside Qt Charts, so the ticks follow the signal and not just
    // SetAxisRange.
    for (QValueAxis* a : {m_Left, m_Bottom})
        connect(a, &QValueAxis::rangeChanged, this, [a] { PlaceTicks(a); });
    m_Left->setRange(m_LeftMin, m_LeftMax);
    m_Bottom->setRange(0, 1);
    // The signal comes only when a range really changes, so the first ticks are placed outright.
    PlaceTicks(m_Left);
    PlaceTicks(m_Bottom);
    m_Footer = new QGraphicsSimpleTextItem(m_Chart);
    setRubberBand(QChartView::RectangleRubberBand);
}

TBrvChart::~TBrvChart() = default;

void TBrvChart::ClearSeries()
{
    // This deletes the line objects, so the part pointers in m_Series must be dropped at once.
    // Indices handed out earlier end here too.
    m_Chart->removeAllSeries();
    m_Series.clear();
    ResetZoom();
}

// No line object is made yet: the first drawn point makes it, so a series without one has no
// legend entry.
int TBrvChart::AddLineSeries(const QString& title, const QColor& color)
{
    SSeries s;
    s.title = title;
    s.color = color;
    m_Series.push_back(std::move(s));
    return int(m_Series.size()) - 1;
}

void TBrvChart::AddPoint(int series, double x, double y, const QString& label, const QColor& color)
{
    if (series < 0 || series >= SeriesCount())
        return;
    SSeries& s = m_Series[size_t(series)];
    // Recorded before the colour test, so undrawn points still count in PointCount, the Y extents,
    // ResetZoom and PointAt.
    s.points.push_back({x, y, label, color});
    // Points A, B, one in the background colour, then C, D give two parts, A-B and C-D. The
    // comparison happens now; a later change of background does not affect points already added.
    if (color == BackgroundColor()) {
        s.broken = true;
        return;
    }
    if (s.broken) {
        auto* part = new QLineSeries;
        part->setName(s.title);
        QPen pen(s.color, 1);
        part->setPen(pen);
        part->setColor(s.color);
        m_Chart->addSeries(part);
        // Axes can be attached only once the series belongs to the chart, and its legend markers
        // exist only from then on.
        part->attachAxis(m_Bottom);
        part->attachAxis(m_Left);
        // The legend lists a series once, with its first part.
        if (!s.parts.empty())
            for (QLegendMarker* m : m_Chart->legend()->markers(part))
                m->setVisible(false);
        s.parts.push_back(part);
        s.broken = false;
    }
    s.parts.back()->append(x, y);
}

int TBrvChart::PointCount(int series) const
{
    return series >= 0 && series < SeriesCount() ? int(m_Series[size_t(series)].points.size()) : 0;
}

const TBrvChart::SPoint& TBrvChart::Point(int series, int index) const
{
    // Unlike the other lookups this one throws std::out_of_range on a bad index.
    return m_Series.at(size_t(series)).points.at(size_t(index));
}

QString TBrvChart::SeriesTitle(int series) const
{
    return series >= 0 && series < SeriesCount() ? m_Series[size_t(series)].title : QString();
}

QColor TBrvChart::SeriesColor(int series) const
{
    return series >= 0 && series < SeriesCount() ? m_Series[size_t(series)].color : QColor();
}

double TBrvChart::SeriesMinY(int series) const
{
    // An empty or unknown series returns this start value, and SeriesMaxY its negative, so a
    // minimum above the maximum means no points.
    double v = std::numeric_limits<double>::max();
    if (series >= 0 && series < SeriesCount())
        for (const SPoint& p : m_Series[size_t(series)].points)
            v = std::min(v, p.y);
    return v;
}

double TBrvChart::SeriesMaxY(int series) const
{
    double v = -std::numeric_limits<double>::max();
    if (series >= 0 && series < SeriesCount())
        for (const SPoint& p : m_Series[size_t(series)].points)
            v = std::max(v, p.y);
    return v;
}

void TBrvChart::SetAxisRange(EAxis axis, double min, double max)
{
    // Only the left range is remembered for ResetZoom, which works out the bottom one from the
    // points.
    if (axis == axLeft)
        m_LeftMin = min, m_LeftMax = max;
    Axis(axis)->setRange(min, max);
}

double TBrvChart::AxisMin(EAxis axis) const
{
    return Axis(axis)->min();
}

double TBrvChart::AxisMax(EAxis axis) const
{
    return Axis(axis)->max();
}

double TBrvChart::TickStep(EAxis axis) const
{
    return Axis(axis)->tickInterval();
}

double TBrvChart::TickAnchor(EAxis axis) const
{
    return Axis(axis)->tickAnchor();
}

void TBrvChart::PlaceTicks(QValueAxis* axis)
{
    const double span = axis->max() - axis->min();
    // A zero, reversed or non-finite range has no usable logarithm; the former ticks stay.
    if (!std::isfinite(span) || span <= 0 || !std::isfinite(axis->min()))
        return;
    // About six intervals over the range.
    const double raw = span / 6;
    // Range 0 to 1: raw is 0.167, power 0.1 and f 1.67, so the step is 0.2 with one decimal. Range
    // -10 to 10: raw is 3.33, so the step is 5 with none.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    const double step = (f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10) * power;
    const int decimals = std::clamp(int(-std::floor(std::log10(step) + 1e-9)), 0, 10);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickInterval(step);
    // The first multiple of the step at or above the minimum: 5 for a range from 3 with step 5.
    // The small slack keeps rounding from skipping a minimum that is itself a multiple.
    axis->setTickAnchor(std::ceil(axis->min() / step - 1e-9) * step);
    axis->setLabelFormat(QStringLiteral("%.") + QString::number(decimals) + QLatin1Char('f'));
}

void TBrvChart::SetAxisGrid(EAxis axis, bool visible)
{
    Axis(axis)->setGridLineVisible(visible);
    Axis(axis)->setMinorGridLineVisible(false);
}

bool TBrvChart::AxisGrid(EAxis axis) const
{
    return Axis(axis)->isGridLineVisible();
}

QFont TBrvChart::AxisLabelFont(EAxis axis) const
{
    return Axis(axis)->labelsFont();
}

QColor TBrvChart::AxisLabelColor(EAxis axis) const
{
    return Axis(axis)->labelsColor();
}

void TBrvChart::SetTitle(const QString& title)
{
    m_Chart->setTitle(title);
}

QString TBrvChart::Title() const
{
    return m_Chart->title();
}

void TBrvChart::SetFooter(const QString& footer)
{
    m_Footer->setText(footer);
    PlaceFooter();
}

QString TBrvChart::Footer() const
{
    return m_Footer->text();
}

QColor TBrvChart::BackgroundColor() const
{
    return m_Chart->backgroundBrush().color();
}

// Depends on the text and the chart size, so it must run again whenever either changes.
void TBrvChart::PlaceFooter()
{
    const QRectF r = m_Footer->boundingRect();
    m_Footer->setPos((m_Chart->size().width() - r.width()) / 2, m_Chart->size().height() - r.height() - 4);
}

void TBrvChart::ResetZoom()
{
    // Has to come first: it restores the ranges from before the zoom and would overwrite those set
    // below.
    m_Chart->zoomReset();
    double minX = std::numeric_limits<double>::max(), maxX = -minX;
    for (const SSeries& s : m_Series)
        for (const SPoint& p : s.points)
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    // Without points minX stays above maxX and the axis gets 0 to 1. A single x of 5 gives 5 to 6,
    // as the range needs some width.
    if (minX <= maxX)
        m_Bottom->setRange(minX, maxX > minX ? maxX : minX + 1);
    else
        m_Bottom->setRange(0, 1);
    m_Left->setRange(m_LeftMin, m_LeftMax);
}

QRectF TBrvChart::PlotRect() const
{
    return m_Chart->mapToScene(m_Chart->plotArea()).boundingRect();
}

QPointF TBrvChart::ValueToPixel(double x, double y) const
{
    const QRectF plot = PlotRect();
    const double x0 = m_Bottom->min(), x1 = m_Bottom->max(), y0 = m_Left->min(), y1 = m_Left->max();
    // Values outside the range are not clamped and land outside the plot; an axis without width
    // maps to the plot's edge, avoiding a division by zero.
    const double px = x1 > x0 ? plot.left() + (x - x0) / (x1 - x0) * plot.width() : plot.left();
    // Pixels grow downwards, so y is measured up from the bottom edge.
    const double py = y1 > y0 ? plot.bottom() - (y - y0) / (y1 - y0) * plot.height() : plot.bottom();
    return QPointF(px, py);
}

bool TBrvChart::PointAt(const QPointF& widgetPixel, int& series, int& index, double tolerance) const
{
    const QPointF pixel = mapToScene(widgetPixel.toPoint());
    // Distances are compared squared: tolerance 4 gives 16, so an offset of 3 and 2 (13) hits and
    // 3 and 3 (18) does not. The limit shrinks with each hit, leaving the nearest point, the later
    // one on a tie. Without a hit, series and index are untouched.
    double best = tolerance * tolerance;
    bool found = false;
    for (int s = 0; s < SeriesCount(); ++s)
        for (int i = 0; i < PointCount(s); ++i) {
            const SPoint& p = m_Series[size_t(s)].points[size_t(i)];
            const QPointF q = ValueToPixel(p.x, p.y);
            const double d = (q.x() - pixel.x()) * (q.x() - pixel.x()) + (q.y() - pixel.y()) * (q.y() - pixel.y());
            if (d <= best) {
                best = d;
                series = s;
                index = i;
                found = true;
            }
        }
    return found;
}

void TBrvChart::drawForeground(QPainter* painter, const QRectF& rect)
{
    QChartView::drawForeground(painter, rect);
    if (!AfterPaint)
        return;
    // In the chart's own pixels: the painter maps them to the widget, an image or a page.
    painter->save();
    // The save and restore around the call keep the hook's pen, clip or transform out of later
    // painting.
    AfterPaint(*painter);
    painter->restore();
}

QImage TBrvChart::RenderImage()
{
    // Falls back to the widget's size while the viewport has none.
    QImage img(viewport()->size().isEmpty() ? size() : viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    render(&p, QRectF(QPointF(0, 0), img.size()), viewport()->rect());
    return img;
}

bool TBrvChart::SaveImage(const QString& path, QString* error)
{
    const QImage img = RenderImage();
    // Writes go to a temporary file that replaces the target only at commit.
    QSaveFile file(path);
    QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    // A missing or unsupported extension gets BMP data under the name as given.
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        format = "bmp";
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QImageWriter writer(&file, format);
    if (!writer.write(img)) {
        if (error)
            *error = writer.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void TBrvChart::PrintInto(QPainter& painter, const QRectF& rect)
{
    // By default render keeps the aspect ratio, so part of the rectangle may stay blank.
    render(&painter, rect, viewport()->rect());
}

void TBrvChart::CopyToClipboard()
{
    QApplication::clipboard()->setImage(RenderImage());
}

void TBrvChart::mousePressEvent(QMouseEvent* e)
{
    int s = -1, i = -1;
    // A hit is consumed here, so it starts no rubber band; a miss goes on to the zoom handling.
    if (e->button() == Qt::LeftButton && OnPointClick && PointAt(e->position(), s, i)) {
        OnPointClick(s, i);
        return;
    }
    QChartView::mousePressEvent(e);
}

void TBrvChart::mouseMoveEvent(QMouseEvent* e)
{
    if (OnMouseMove)
        OnMouseMove(e->position(), e->globalPosition().toPoint());
    QChartView::mouseMoveEvent(e);
}

void TBrvChart::resizeEvent(QResizeEvent* e)
{
    // The base call resizes the chart, whose new size PlaceFooter reads.
    QChartView::resizeEvent(e);
    PlaceFooter();
}
