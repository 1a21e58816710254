/*
 * Shows altimetric profiles in a chart window with a toolbar, and draws its own marks over them.
 * The actions flip member flags; AfterChartPaint reads those for points, vertical lines and slopes
 * each time the chart has painted, while ChartMouseMove reads the one for the floating information
 * window. Slopes come from SlopeBetween, which prefers the heights held by m_ChartView to the
 * plotted ones, so the labels and the point information agree. Without a document or CAD manager
 * there is no m_ChartView, and its users test for that. Saving and printing hand the work to the
 * chart and report failure here.
 */
#include "terrain/models/FormVistaAltimetrica.h"

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "mainwindow/FormChartInfo.h"
#include "mainwindow/MainWndLink.h"
#include "platform/cadengine/CadManager.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/BrvChart.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"
#include "terrain/models/TeeChartView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHideEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The limit lies far above real coordinates and far below the size of the undefined value -1e100,
// so one comparison separates them. A NaN fails it too and counts as undefined.
constexpr double kDefined = 1e45;

bool Defined(double v)
{
    return std::fabs(v) <= kDefined;
}

// Restores the cursor however the work ends.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Slope in percent between two points; the undefined real where the chainages agree.
double Slope(double x0, double z0, double x1, double z1)
{
    // From (0, 100) to (50, 101) the slope is 1 / 50 * 100 = 2 percent. The tolerance on the
    // chainages avoids a division by zero on vertical steps.
    return std::fabs(x1 - x0) > 1e-7 ? (z1 - z0) / (x1 - x0) * 100.0 : -1e100;
}
} // namespace

TFormVistaAltimetrica::TFormVistaAltimetrica(QWidget* owner, CDocument* document)
    : TCommandMDIChildForm(owner), m_Document(document)
{
    setObjectName(QStringLiteral("FormVistaAltimetrica"));
    // Closing the window also deletes it, so a pointer to it must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    ChartToolBar = new QToolBar(this);
    ChartToolBar->setObjectName(QStringLiteral("ChartToolBar"));
    ChartAltimetria = new TBrvChart(this);
    ChartAltimetria->setObjectName(QStringLiteral("ChartAltimetria"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ChartToolBar);
    layout->addWidget(ChartAltimetria, 1);

    auto make = [this](const char* name, bool checkable) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(checkable);
        return a;
    };
    ActionFit = make("ActionFit", false);
    ActionShowGrid = make("ActionShowGrid", true);
    ActionShowCandele = make("ActionShowCandele", true);
    ActionShowNotolini = make("ActionShowNotolini", true);
    ActionShowPendenze = make("ActionShowPendenze", true);
    ActionShowHint = make("ActionShowHint", true);
    ActionCopyToClipB = make("ActionCopyToClipB", false);
    ActionSaveImage = make("ActionSaveImage", false);
    ActionPrint = make("ActionPrint", false);
    ChartToolBar->addAction(ActionFit);
    ChartToolBar->addSeparator();
    for (QAction* a : {ActionShowGrid, ActionShowCandele, ActionShowNotolini, ActionShowPendenze, ActionShowHint})
        ChartToolBar->addAction(a);
    ChartToolBar->addSeparator();
    for (QAction* a : {ActionCopyToClipB, ActionSaveImage, ActionPrint})
        ChartToolBar->addAction(a);
    // The buttons take their first state from the flags. setChecked does not emit triggered, so
    // the handlers connected below would not run from here in any case.
    ActionShowGrid->setChecked(m_Grid);
    ActionShowCandele->setChecked(m_Candles);
    ActionShowNotolini->setChecked(m_HighlightPoints);
    ActionShowPendenze->setChecked(m_Slopes);
    ActionShowHint->setChecked(m_PointInfo);
    SetTexts();

    connect(ActionFit, &QAction::triggered, this, [this] { ChartAltimetria->ResetZoom(); });
    // Qt has already flipped the tick when triggered arrives. Setting it again from the flag keeps
    // button and flag in step.
    connect(ActionShowGrid, &QAction::triggered, this, [this] {
        m_Grid = !m_Grid;
        ActionShowGrid->setChecked(m_Grid);
        ApplyGrid();
    });
    // The handler keeps a reference to the flag and runs long after this constructor, so only
    // members of the window may be passed, not locals.
    auto toggle = [this](QAction* a, bool& flag) {
        connect(a, &QAction::triggered, this, [this, a, &flag] {
            flag = !flag;
            a->setChecked(flag);
            // The flag alone changes nothing on screen: the repaint leads back to AfterChartPaint,
            // which draws according to the new state.
            ChartAltimetria->viewport()->update();
        });
    };
    toggle(ActionShowCandele, m_Candles);
    toggle(ActionShowNotolini, m_HighlightPoints);
    toggle(ActionShowPendenze, m_Slopes);
    connect(ActionShowHint, &QAction::triggered, this, [this] {
        m_PointInfo = !m_PointInfo;
        ActionShowHint->setChecked(m_PointInfo);
        // An information window already on screen goes at once, without waiting for the next mouse
        // move.
        if (!m_PointInfo && m_Info)
            m_Info->hide();
    });
    connect(ActionCopyToClipB, &QAction::triggered, this, [this] { ChartAltimetria->CopyToClipboard(); });
    connect(ActionSaveImage, &QAction::triggered, this, &TFormVistaAltimetrica::ActionSaveImageExecute);
    connect(ActionPrint, &QAction::triggered, this, &TFormVistaAltimetrica::ActionPrintExecute);

    // The chart calls back into this window through these three hooks: after painting, on mouse
    // moves and on a click on a point.
    ChartAltimetria->AfterPaint = [this](QPainter& p) { AfterChartPaint(p); };
    ChartAltimetria->OnMouseMove = [this](const QPointF& px, const QPoint& g) { ChartMouseMove(px, g); };
    ChartAltimetria->OnPointClick = [this](int s, int i) { ChartPointClick(s, i); };

    if (m_Document && m_Document->GetCadManager())
        m_ChartView = std::make_unique<CTeeChartView>(m_Document->GetCadManager(), this, ChartAltimetria);
    // It has no parent widget, so Qt's object tree does not delete it and the unique_ptr has to.
    m_Info = std::make_unique<TFormChartInfo>(nullptr);
    m_Info->hide();
    // The chart's mouse goes to its viewport: leaving either takes the point information away.
    ChartAltimetria->installEventFilter(this);
    ChartAltimetria->viewport()->installEventFilter(this);
}

// The chart's own size hint is a thumbnail: the window opens at two thirds of the screen, so that
// the profile and its labels read at once. A hint rather than a size, as the main window's work
// area sizes a new child by its hint (and fits it into the area).
QSize TFormVistaAltimetrica::sizeHint() const
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize area = screen->availableGeometry().size();
        // On an available area of 1920 by 1040 this gives 1280 by 693, as integer division drops
        // the remainder.
        return {area.width() * 2 / 3, area.height() * 2 / 3};
    }
    return TCommandMDIChildForm::sizeHint();
}

// The window is taken out of the command registry and the main window's list before its parts go.
// m_ChartView was given the chart, so it is released here, while the chart still exists: Qt
// deletes child widgets later, in the base destructor.
TFormVistaAltimetrica::~TFormVistaAltimetrica()
{
    UnregisterAllCmdComps(this);
    if (TMainWndLink* link = TMainWndLink::Instance())
        link->RemoveMDIChild(this, true);
    m_Info.reset();
    m_ChartView.reset();
}

void TFormVistaAltimetrica::SetTexts()
{
    setWindowTitle(LoadLangString(95000));
    const std::pair<QAction*, int> texts[] = {{ActionCopyToClipB, 95001}, {ActionFit, 95002},
                                              {ActionPrint, 95003},       {ActionSaveImage, 95004},
                                              {ActionShowCandele, 95005}, {ActionShowGrid, 95006},
                                              {ActionShowHint, 95007},    {ActionShowNotolini, 95008},
                                              {ActionShowPendenze, 95009}};
    // One string serves as both menu text and tooltip of its action.
    for (const auto& [a, id] : texts) {
        a->setText(LoadLangString(id));
        a->setToolTip(LoadLangString(id));
    }
    ChartToolBar->setWindowTitle(LoadLangString(95010));
}

void TFormVistaAltimetrica::ApplyGrid()
{
    ChartAltimetria->SetAxisGrid(TBrvChart::axLeft, m_Grid);
    ChartAltimetria->SetAxisGrid(TBrvChart::axBottom, m_Grid);
}

void TFormVistaAltimetrica::showEvent(QShowEvent* e)
{
    TCommandMDIChildForm::showEvent(e);
    // The constructor sets only the flag and the button, so the chart's axes get the grid state
    // here, before the window is first seen.
    ApplyGrid();
    if (m_ChartView)
        m_ChartView->TestAndRepaint();
}

void TFormVistaAltimetrica::closeEvent(QCloseEvent* e)
{
    if (m_Info)
        m_Info->hide();
    e->accept();
}

// The information is a window of its own, over every other: it must not outlive the pointer on
// the chart, nor a window that is hidden or no longer the active one.
void TFormVistaAltimetrica::hideEvent(QHideEvent* e)
{
    if (m_Info)
        m_Info->hide();
    TCommandMDIChildForm::hideEvent(e);
}

void TFormVistaAltimetrica::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && m_Info)
        m_Info->hide();
    TCommandMDIChildForm::changeEvent(e);
}

bool TFormVistaAltimetrica::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Leave && m_Info &&
        (watched == ChartAltimetria || watched == ChartAltimetria->viewport()))
        m_Info->hide();
    // The filter only watches: the event goes on to the base class, so the chart still handles its
    // own mouse leave.
    return TCommandMDIChildForm::eventFilter(watched, e);
}

// A point whose label starts with '[' marks a break in the profile and is no measured point. An
// empty label is an ordinary point. Both indices must be valid for the chart.
bool TFormVistaAltimetrica::IsGap(int series, int index) const
{
    return ChartAltimetria->Point(series, index).label.startsWith(QLatin1Char('['));
}

// Chainages come from the chart, heights from m_ChartView where it has a defined one. The choice
// is made for each end separately, and the plotted height stands in when there is no view or no
// value.
double TFormVistaAltimetrica::SlopeBetween(int series, int from, int to) const
{
    const TBrvChart::SPoint& p = ChartAltimetria->Point(series, from);
    const TBrvChart::SPoint& q = ChartAltimetria->Point(series, to);
    auto height = [this, series](int i, double plotted) {
        const double h = m_ChartView ? m_ChartView->Height(series, i) : UNDEFINED_REAL;
        return Defined(h) ? h : plotted;
    };
    return Slope(p.x, height(from, p.y), q.x, height(to, q.y));
}

QString TFormVistaAltimetrica::PointInfo(int series, int index) const
{
    const TBrvChart::SPoint& p = ChartAltimetria->Point(series, index);
    // The ends of a series have a neighbour on one side only. For index 0 the slope before stays
    // undefined, and for the last point the slope after does.
    double before = -1e100, after = -1e100;
    if (index > 0)
        before = SlopeBetween(series, index - 1, index);
    if (index + 1 < ChartAltimetria->PointCount(series))
        after = SlopeBetween(series, index, index + 1);
    // The program's number texts at the decimals chosen for distances, elevations and reals: the
    // chart's doubles carry binary noise ("107.99340000000001") that is no measure.
    const QString eq = QStringLiteral(" = ");
    return LoadLangString(22100) + eq + ChartAltimetria->SeriesTitle(series) + QLatin1Char('\n') +
           LoadLangString(22101) + eq + _Double2StrW(p.x, NUM_KIND_DISTANCE) + QLatin1Char('\n') +
           LoadLangString(22102) + eq + _Double2StrW(p.y, NUM_KIND_ELEVATION) + QLatin1Char('\n') +
           LoadLangString(22103) + eq + _Double2StrW(before, NUM_KIND_DEFAULT) + QLatin1Char('\n') +
           LoadLangString(22104) + eq + _Double2StrW(after, NUM_KIND_DEFAULT);
}

// Draws up to three kinds of marks on each series, working in pixels on the painter the chart
// hands over. The outer save and restore give the painter back to the chart as it was.
void TFormVistaAltimetrica::AfterChartPaint(QPainter& p)
{
    if (!m_HighlightPoints && !m_Candles && !m_Slopes)
        return;
    const QRectF plot = ChartAltimetria->PlotRect();
    const QFont axisFont = ChartAltimetria->AxisLabelFont(TBrvChart::axBottom);
    const QColor axisColor = ChartAltimetria->AxisLabelColor(TBrvChart::axBottom);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int s = 0; s < ChartAltimetria->SeriesCount(); ++s) {
        // The previous point is forgotten at the start of each series, so no slope is measured
        // from the end of one profile to the start of the next.
        bool havePrev = false;
        QPointF prevPx;
        double prevX = 0, prevY = 0;
        int prevIndex = -1;
        for (int i = 0; i < ChartAltimetria->PointCount(s); ++i) {
            if (IsGap(s, i)) {
                havePrev = false; // a gap breaks the slope chain
                continue;
            }
            const TBrvChart::SPoint& pt = ChartAltimetria->Point(s, i);
            const QPointF px = ChartAltimetria->ValueToPixel(pt.x, pt.y);
            if (m_HighlightPoints && plot.contains(px)) {
                p.setPen(QPen(Qt::red, 1));
                p.setBrush(Qt::NoBrush);
                // The circle is 4 pixels wide and centred on the point, hence the offset of 2.
                p.drawEllipse(QRectF(px.x() - 2, px.y() - 2, 4, 4));
            }
            // Pixel y grows downwards, so a point above the plot has a y smaller than its top.
            // With the plot from 10 to 210 and a point at -40, the line is cut to run from 10 to
            // 210. Points below the plot get none.
            if (m_Candles && px.x() > plot.left() && px.x() < plot.right() && px.y() < plot.bottom()) {
                p.setPen(QPen(Qt::gray, 1));
                p.drawLine(QPointF(px.x(), std::max(px.y(), plot.top())), QPointF(px.x(), plot.bottom()));
            }
            // The label starts at the previous point, so that one has to lie inside the plot; the
            // current point may be outside.
            if (m_Slopes && havePrev && Defined(pt.x) && Defined(pt.y) && Defined(prevX) && Defined(prevY) &&
                plot.contains(prevPx)) {
                const double slope = SlopeBetween(s, prevIndex, i);
                const QString text = QString::asprintf("%.3lf%%", slope);
                double angle = 0;
                // The text is turned to follow the segment on screen. If the two points nearly
                // share a pixel column, the angle stays 0.
                if (std::fabs(px.x() - prevPx.x()) > 0.01)
                    angle = lcAzimut(T_POINT2D{prevPx.x(), prevPx.y()}, T_POINT2D{px.x(), px.y()}) - M_PI / 2;
                // The conversion to int drops the fraction: an angle of 0.1 radians is 57.29
                // tenths of a degree, becomes 57, and the painter turns by -5.7 degrees.
                const int tenths = int(angle * 1800.0 / M_PI);
                QFont f = axisFont;
                f.setWeight(QFont::Thin);
                const QFontMetricsF fm(f);
                // The label is drawn only if it is narrower than the horizontal gap between the
                // points, which keeps close points from piling up text. Points on the same
                // chainage leave no gap, so their undefined slope is not printed either.
                if (fm.horizontalAdvance(text) < std::fabs(px.x() - prevPx.x())) {
                    p.save();
                    // A label that begins inside the plot can run past its edge. The clip cuts it
                    // there, and the inner restore lifts clip and rotation before the next point
                    // is drawn.
                    p.setClipRect(plot);
                    p.setFont(f);
                    p.setPen(axisColor);
                    // Moving the origin first makes the rotation turn about the previous point. In
                    // the other order the offset itself would be rotated and the text would land
                    // elsewhere.
                    p.translate(prevPx);
                    // Escapement counts anticlockwise in tenths of a degree; the painter turns clockwise.
                    p.rotate(-tenths / 10.0);
                    p.drawText(QPointF(0, 0), text);
                    p.restore();
                }
            }
            // Each point that is not a gap becomes the start of the next segment, even if it lies
            // outside the plot or nothing was drawn for it.
            havePrev = true;
            prevPx = px;
            prevX = pt.x, prevY = pt.y;
            prevIndex = i;
        }
    }
    p.restore();
}

void TFormVistaAltimetrica::ChartMouseMove(const QPointF& pixel, const QPoint& global)
{
    if (!m_PointInfo || !m_Info)
        return;
    int s = -1, i = -1;
    // A point found under the pointer shows its information, while a gap or empty chart hides it.
    // The offset of 20 pixels keeps the window away from the pointer: underneath it, the window
    // would take the mouse from the chart and cause the leave that hides it.
    if (ChartAltimetria->PointAt(pixel, s, i) && !IsGap(s, i))
        m_Info->ShowText(PointInfo(s, i), global + QPoint(20, 20));
    else
        m_Info->hide();
}

// A click shows the same text as the floating window but does not depend on m_PointInfo. The title
// counts from one, so index 4 reads "Punto [5]".
void TFormVistaAltimetrica::ChartPointClick(int series, int index)
{
    if (IsGap(series, index))
        return;
    brvMsgBox(this, PointInfo(series, index), QStringLiteral("Punto [") + QString::asprintf("%i", index + 1) + u']',
              MB_OK);
}

bool TFormVistaAltimetrica::SaveImageTo(const QString& path)
{
    QString error;
    bool ok = false;
    {
        // The inner block ends the wait cursor before any error message is shown, so the user does
        // not answer it under an hourglass.
        TWaitCursor wait;
        ok = ChartAltimetria->SaveImage(path, &error);
    }
    if (!ok)
        brvMsgBox(this, FormatLangString(95021, path, error), windowTitle(), MB_OK | MB_ICONERROR);
    return ok;
}

void TFormVistaAltimetrica::ActionSaveImageExecute()
{
    TFileDialogParams params;
    params.Save = true;
    params.Filter = LoadLangString(95011);
    params.DefaultExt = QStringLiteral("bmp");
    params.FileName = QStringLiteral("nuova_immagine.bmp");
    params.OverwritePrompt = true;
    const TFileDialogResult r = brvFileDialog(this, params);
    // Cancelling the dialog or returning no name saves nothing. SaveImageTo reports its own
    // errors, so the result is not needed here.
    if (r.Accepted && !r.FileName.isEmpty())
        SaveImageTo(r.FileName);
}

// Takes any paged device, not just a printer, and draws the chart over its whole drawing area. It
// shows no message: false means that painting could not begin or did not end properly, and the
// caller reports it.
bool TFormVistaAltimetrica::PrintTo(QPagedPaintDevice& device)
{
    TWaitCursor wait;
    QPainter p;
    if (!p.begin(&device))
        return false;
    // The page is measured in the device's own pixels, so the chart fills it at whatever
    // resolution the device has.
    const QRect page(0, 0, device.width(), device.height());
    ChartAltimetria->PrintInto(p, page);
    return p.end();
}

void TFormVistaAltimetrica::ActionPrintExecute()
{
    // The printer is used with its default settings and no print dialog is shown.
    QPrinter printer;
    if (!PrintTo(printer)) {
        // The job is given up before the message, so that a page which failed halfway is not left
        // waiting while the user reads it.
        printer.abort();
        brvMsgBox(this, LoadLangString(95022), windowTitle(), MB_OK | MB_ICONERROR);
    }
}
