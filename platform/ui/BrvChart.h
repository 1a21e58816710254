#pragma once
// One 2D chart of line series over Qt Charts: a value axis on the left and one at the bottom
// (ranges, grids), a title and a footer, a legend of the series; series of points that each
// carry a label and a colour of their own. An after-paint hook draws over the plot with the
// painter; points map to pixels and back; the chart saves as an image file, prints into a page
// rectangle and copies to the clipboard as an image.

#include <QChartView>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

class QChart;
class QLineSeries;
class QValueAxis;
class QGraphicsSimpleTextItem;
class QPagedPaintDevice;

class TBrvChart : public QChartView {
    Q_OBJECT
public:
    enum EAxis { axLeft, axBottom };
    struct SPoint {
        double x = 0, y = 0;
        QString label;
        QColor color;
    };

    explicit TBrvChart(QWidget* parent = nullptr);
    ~TBrvChart() override;

    // ---- series ----
    void ClearSeries();
    int AddLineSeries(const QString& title, const QColor& color);
    void AddPoint(int series, double x, double y, const QString& label, const QColor& color);
    int SeriesCount() const { return int(m_Series.size()); }
    int PointCount(int series) const;
    const SPoint& Point(int series, int index) const;
    QString SeriesTitle(int series) const;
    QColor SeriesColor(int series) const;
    double SeriesMinY(int series) const;
    double SeriesMaxY(int series) const;

    // ---- axes, title, footer ----
    void SetAxisRange(EAxis axis, double min, double max);
    double AxisMin(EAxis axis) const;
    double AxisMax(EAxis axis) const;
    // The step between two ticks and the value of one tick of an axis.
    double TickStep(EAxis axis) const;
    double TickAnchor(EAxis axis) const;
    void SetAxisGrid(EAxis axis, bool visible);
    bool AxisGrid(EAxis axis) const;
    QFont AxisLabelFont(EAxis axis) const;
    QColor AxisLabelColor(EAxis axis) const;
    void SetTitle(const QString& title);
    QString Title() const;
    void SetFooter(const QString& footer);
    QString Footer() const;
    QColor BackgroundColor() const;
    // Back to the whole of every series (the bottom axis over the chainages, the left axis as set).
    void ResetZoom();

    // ---- drawing over the chart ----
    // Called after every paint with a painter in the chart's pixels (those of the widget unless
    // the chart is rendered elsewhere).
    std::function<void(QPainter&)> AfterPaint;
    QRectF PlotRect() const;
    // The chart pixel of a value pair, on the series' axes.
    QPointF ValueToPixel(double x, double y) const;
    // The series point within `tolerance` pixels of a widget pixel: false when none.
    bool PointAt(const QPointF& pixel, int& series, int& index, double tolerance = 4) const;

    // ---- output ----
    // The chart in its present size as an image.
    QImage RenderImage();
    // Writes the image in the type of the file's extension; the old file stays whole on failure.
    bool SaveImage(const QString& path, QString* error = nullptr);
    // Paints the chart into a rectangle of a page.
    void PrintInto(QPainter& painter, const QRectF& rect);
    void CopyToClipboard();

    // Point pressed with the left button, and the mouse moving over the chart (widget pixels).
    std::function<void(int series, int index)> OnPointClick;
    std::function<void(const QPointF& pixel, const QPoint& global)> OnMouseMove;

protected:
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    struct SSeries {
        // Drawn in parts: a point in the background colour is not drawn, and breaks the line.
        std::vector<QLineSeries*> parts;
        bool broken = true;
        QString title;
        QColor color;
        std::vector<SPoint> points;
    };
    QValueAxis* Axis(EAxis axis) const { return axis == axLeft ? m_Left : m_Bottom; }
    // Ticks at round values (1, 2 or 5 times a power of ten) whatever the range, labelled with
    // the decimals the step needs.
    static void PlaceTicks(QValueAxis* axis);
    void PlaceFooter();

    QChart* m_Chart;
    QValueAxis* m_Left;
    QValueAxis* m_Bottom;
    QGraphicsSimpleTextItem* m_Footer;
    std::vector<SSeries> m_Series;
    double m_LeftMin = -10, m_LeftMax = 10;
};
