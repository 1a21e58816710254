#pragma once
// The altimetric profile window: the first selected polyline's profile over the TINs of a
// document, kept up to date by its chart view, with point markers, candles, slopes, a grid and
// the values of the point under the mouse; the chart saves, prints and copies.

#include "CmdExecutors/CommandMDIChildForm.h"


#include <memory>

class QAction;
class QPagedPaintDevice;
class QToolBar;
class CDocument;
class CTeeChartView;
class TBrvChart;
class TFormChartInfo;

class TFormVistaAltimetrica : public TCommandMDIChildForm {
    Q_OBJECT
public:
    TFormVistaAltimetrica(QWidget* owner, CDocument* document);
    ~TFormVistaAltimetrica() override;

    QSize sizeHint() const override;

    // The information text of a series point.
    QString PointInfo(int series, int index) const;
    // Whether a point is a gap of the profile (outside every triangle).
    bool IsGap(int series, int index) const;
    // The slope in percent from point `from` to point `to` of a series, from the terrain heights
    // (not the rounded ones the chart plots); the undefined real where the chainages agree.
    double SlopeBetween(int series, int from, int to) const;
    // Writes the chart; false (and said) when it could not be written, the old file kept whole.
    bool SaveImageTo(const QString& path);
    // Prints the chart into the page of a device; false when the job failed.
    bool PrintTo(QPagedPaintDevice& device);
    // The mouse at a chart pixel and a screen point; a left click on a point.
    void ChartMouseMove(const QPointF& pixel, const QPoint& global);
    void ChartPointClick(int series, int index);

    TBrvChart* ChartAltimetria = nullptr;
    QToolBar* ChartToolBar = nullptr;
    QAction* ActionFit = nullptr;
    QAction* ActionShowGrid = nullptr;
    QAction* ActionShowCandele = nullptr;
    QAction* ActionShowNotolini = nullptr;
    QAction* ActionShowPendenze = nullptr;
    QAction* ActionShowHint = nullptr;
    QAction* ActionCopyToClipB = nullptr;
    QAction* ActionSaveImage = nullptr;
    QAction* ActionPrint = nullptr;

    bool m_HighlightPoints = true;
    bool m_Candles = false;
    bool m_Slopes = true;
    bool m_Grid = false;
    bool m_PointInfo = false;

    CTeeChartView* ChartView() const { return m_ChartView.get(); }
    TFormChartInfo* InfoWindow() const { return m_Info.get(); }
    CDocument* GetDocument() const { return m_Document; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SetTexts();
    void ApplyGrid();
    void AfterChartPaint(QPainter& p);
    void ActionSaveImageExecute();
    void ActionPrintExecute();

    CDocument* m_Document;
    std::unique_ptr<CTeeChartView> m_ChartView;
    std::unique_ptr<TFormChartInfo> m_Info;
};
