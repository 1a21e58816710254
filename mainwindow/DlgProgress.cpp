/*
 * Runs the shared progress window, which work on the GUI thread drives by calling SetPercent
 * repeatedly. That call redraws the bar and the time when enough has changed, lets pending events
 * run, and returns the stop flag that the Stop button sets. The two time marks kept by ResetTimer
 * decide when the next redraw is due and how much time has elapsed. Showing the window clears the
 * stop flag and disables the main form; hiding it enables the form again.
 */
#include "mainwindow/DlgProgress.h"

#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "app/ShellUtils.h"
#include "platform/ui/VclColors.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace {

// Becomes null by itself when the main form deletes the dialog it owns, so a later request creates
// a new one instead of returning a dangling pointer.
QPointer<TDlgProgress> g_dialog;
constexpr double UpdateInterval = 0.5; // seconds
constexpr int MaxLines = 8;

double SystemNow()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The bar; in marquee mode diagonal stripes that move one step at each repaint.
class TProgressPanel : public QWidget {
public:
    // Holds references to the dialog's own fields: a change of mode is seen at the next paint, and
    // the stripe phase advances in the dialog.
    TProgressPanel(QWidget* parent, const bool& marquee, int& phase)
        : QWidget(parent), m_marquee(marquee), m_phase(phase)
    {
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!m_marquee) {
            p.fillRect(rect(), ToQColor(clSkyBlue));
            return;
        }
        // The phase runs 0, 2, 4, 6 and back to 0, shifting the brush origin so that the stripes
        // appear to move.
        m_phase = (m_phase + 2) % 8;
        p.fillRect(rect(), QColor(255, 255, 0));
        p.setBrushOrigin(m_phase, 0);
        p.fillRect(rect(), QBrush(ToQColor(clSkyBlue), Qt::FDiagPattern));
    }

private:
    const bool& m_marquee;
    int& m_phase;
};

} // namespace

// An empty function restores the system clock. The stored time marks still come from the former
// clock, so call ResetTimer(true) after a change.
void TDlgProgress::SetClock(std::function<double()> now)
{
    m_now = now ? std::move(now) : std::function<double()>(SystemNow);
}

TDlgProgress::TDlgProgress(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_now(SystemNow)
{
    setObjectName(QStringLiteral("DlgProgress"));
    setWindowTitle(QStringLiteral("Attendere..."));
    resize(491, 257);
    auto* v = new QVBoxLayout(this);
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("pnlBarAndStop"));
    auto* h = new QHBoxLayout(strip);
    h->setContentsMargins(0, 0, 0, 0);
    m_gauge = new QWidget(strip);
    m_gauge->setObjectName(QStringLiteral("GaugeContainer"));
    m_gauge->setAutoFillBackground(true);
    QPalette pal = m_gauge->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_gauge->setPalette(pal);
    m_gauge->setMinimumHeight(22);
    h->addWidget(m_gauge, 1);
    m_btnStop = new QPushButton(QStringLiteral("Stop"), strip);
    m_btnStop->setObjectName(QStringLiteral("btnStop"));
    h->addWidget(m_btnStop);
    v->addWidget(strip);
    // The bar is placed by hand and not by a layout, because its width is the record of the
    // percentage shown, which SetPercent reads back.
    m_bar = new TProgressPanel(m_gauge, m_marquee, m_phase);
    m_bar->setGeometry(0, 0, 0, 21);
    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("Message"));
    m_message->setReadOnly(true);
    v->addWidget(m_message);
    auto* row = new QHBoxLayout;
    m_btnDetails = new QPushButton(this);
    m_btnDetails->setObjectName(QStringLiteral("btnDetails"));
    m_labelTime = new QLabel(this);
    m_labelTime->setObjectName(QStringLiteral("labelTime"));
    row->addWidget(m_btnDetails);
    row->addStretch(1);
    row->addWidget(m_labelTime);
    v->addLayout(row);
    m_report = new QListWidget(this);
    m_report->setObjectName(QStringLiteral("Report"));
    v->addWidget(m_report);
    // The flag alone stops work that polls SetPercent or StopRequested; a modal run must also be
    // closed, hence the reject.
    connect(m_btnStop, &QPushButton::clicked, this, [this] {
        m_stop = true;
        if (m_modalRun)
            reject();
    });
    connect(m_btnDetails, &QPushButton::clicked, this, [this] { ShowDetails(m_report->isHidden()); });
    ApplyLanguage();
    SetMessageLineCount(1);
    ShowDetails(false);
    ResetTimer(true);
}

TDlgProgress::~TDlgProgress() = default;

void TDlgProgress::ApplyLanguage()
{
    setWindowTitle(LoadLangString(97000));
    m_btnDetails->setText(LoadLangString(97001));
    m_btnStop->setText(LoadLangString(97002));
}

int TDlgProgress::BarAreaWidth() const
{
    // Never less than 1, since SetPercent divides by it.
    return std::max(1, m_gauge->width() - 1);
}

int TDlgProgress::BarWidth() const
{
    return m_bar->width();
}

QString TDlgProgress::TimeText() const
{
    return m_labelTime->text();
}

QString TDlgProgress::MessageText() const
{
    return m_message->toPlainText();
}

// Whole seconds since the start, never negative: 3725.9 seconds give 01:02:05.
QString TDlgProgress::Elapsed(double now) const
{
    const qint64 s = qint64(std::max(0.0, now - m_start));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

bool TDlgProgress::SetPercent(int percent)
{
    const double now = m_now();
    if (now - m_last > UpdateInterval) {
        if (m_marquee) {
            m_bar->repaint();
            m_labelTime->setText(QStringLiteral("(%1)").arg(Elapsed(now)));
            // Events run before the timer is reset, so the time spent handling them does not count
            // towards the next interval.
            QCoreApplication::processEvents();
            ResetTimer(false);
        } else {
            // The percentage on screen is worked out from the bar's width. With an area of 200 and
            // a bar of 100 it is 50, so 55 is skipped and 56 is drawn.
            const int shown = BarWidth() * 100 / BarAreaWidth();
            if (std::abs(percent - shown) > 5) {
                percent = std::clamp(percent, 0, 100);
                m_labelTime->setText(
                    QStringLiteral("%1% (%2)").arg(percent, 3, 10, QLatin1Char('0')).arg(Elapsed(now)));
                m_bar->setGeometry(0, 0, int(BarAreaWidth() * percent * 0.01), std::max(1, m_gauge->height() - 1));
                QCoreApplication::processEvents();
                ResetTimer(false);
            }
        }
    }
    // Evaluated on every call, throttled or not, and after the events above, so a Stop click
    // handled just now is already returned.
    m_stop = m_stop || QCoreApplication::closingDown();
    return m_stop;
}

void TDlgProgress::SetMessageLine(int line, const QString& text)
{
    if (line < 0 || line >= MaxLines)
        return;
    QStringList lines = m_message->toPlainText().split(u'\n');
    if (m_message->toPlainText().isEmpty())
        lines.clear();
    while (lines.size() <= line)
        lines << QString();
    lines[line] = text;
    m_message->setPlainText(lines.join(u'\n'));
}

void TDlgProgress::ClearMessageLines()
{
    m_message->clear();
}

void TDlgProgress::SetMessageLineCount(int count)
{
    const int lineHeight = QFontMetrics(m_message->font()).height();
    // A count below 1 is treated as 1. With a font height of 16, three lines give 3 * 22 + 8 = 74
    // pixels.
    m_message->setFixedHeight(std::max(1, count) * (lineHeight + 6) + 8);
    RecomputeHeight();
}

void TDlgProgress::ShowDetails(bool show)
{
    m_report->setVisible(show);
    m_btnDetails->setText(LoadLangString(show ? 101 : 100));
    RecomputeHeight();
}

void TDlgProgress::RecomputeHeight()
{
    const int details = m_btnDetails->sizeHint().height();
    // isVisibleTo tells whether the report would show once the dialog does, so the height is also
    // right while the dialog is still hidden. A plain visibility test would answer false then.
    const int h = m_report->isVisibleTo(this) ? m_report->sizeHint().height() + m_message->height() + 2 * details + 74
                                              : m_message->height() + 2 * details + 68;
    setFixedHeight(h);
}

void TDlgProgress::ShowStopButton(bool show)
{
    if (show == m_stopVisible)
        return;
    m_stopVisible = show;
    UpdateStopButton();
}

void TDlgProgress::UpdateStopButton()
{
    m_btnStop->setVisible(m_stopVisible);
}

// The marquee fills the whole area; switching it off leaves a bar of width 0, from which
// SetPercent must move by more than five points to draw.
void TDlgProgress::SetMarquee(bool on)
{
    m_marquee = on;
    m_bar->setGeometry(0, 0, on ? BarAreaWidth() : 0, std::max(1, m_gauge->height() - 1));
    m_labelTime->clear();
    m_bar->repaint();
}

// Passing false only marks the last update; true also restarts the elapsed time.
void TDlgProgress::ResetTimer(bool restart)
{
    const double now = m_now();
    m_last = now;
    if (restart) {
        m_start = now;
        m_last = now - UpdateInterval - 0.001; // the next percentage shows at once
    }
}

void TDlgProgress::AddReportLine(const QString& text)
{
    m_report->addItem(text);
}

int TDlgProgress::ReportLineCount() const
{
    return m_report->count();
}

void TDlgProgress::ClearReport()
{
    m_report->clear();
}

void TDlgProgress::showEvent(QShowEvent* e)
{
    // With a modal widget active the main form's state is left alone, here and in hideEvent.
    if (QWidget* main = GetAppMainForm(); main && !QApplication::activeModalWidget())
        main->setEnabled(false);
    // Disabling the main form also disables its children, this dialog among them. A window can be
    // enabled on its own, so this has to come after.
    setEnabled(true);
    m_stop = false;
    m_modalRun = isModal();
    m_btnStop->setText(LoadLangString(m_modalRun ? 103 : 102));
    ShowDetails(m_report->isVisibleTo(this));
    m_labelTime->clear();
    UpdateStopButton();
    QDialog::showEvent(e);
}

void TDlgProgress::hideEvent(QHideEvent* e)
{
    if (QWidget* main = GetAppMainForm(); main && !QApplication::activeModalWidget())
        main->setEnabled(true);
    // Hiding the Stop button lasts for one showing only: it is back for the next user of the
    // window.
    m_stopVisible = true;
    UpdateStopButton();
    QDialog::hideEvent(e);
}

// Returns null when no dialog exists and create is false, so callers passing false must test the
// result.
TDlgProgress* GetProgressDialog(bool create)
{
    if (!g_dialog && create)
        g_dialog = new TDlgProgress(GetAppMainForm());
    return g_dialog;
}

TDlgProgress* ResetProgressDialog()
{
    TDlgProgress* d = GetProgressDialog(true);
    d->ClearReport();
    d->ClearMessageLines();
    return d;
}
