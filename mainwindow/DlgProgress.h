#pragma once
// The one progress window of the program: message lines, a bar (or a moving marquee when the
// length of the work is unknown), the elapsed time, a Stop button and a report of problems met
// on the way. Updates are throttled (twice a second at most, and only when the bar moves by more
// than five points) so that tight loops may report on every item; each visible update lets the
// application process its events, so Stop can be pressed during work on the GUI thread.

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TDlgProgress : public QDialog {
    Q_OBJECT
public:
    explicit TDlgProgress(QWidget* owner);
    ~TDlgProgress() override;

    // Percent of the work done (clamped to 0..100); true once Stop was pressed or the
    // application is quitting, until the window is shown again.
    bool SetPercent(int percent);
    void SetMessageLine(int line, const QString& text);
    void SetMessageLineCount(int count);
    void ShowDetails(bool show);
    void ShowStopButton(bool show);
    void SetMarquee(bool on);
    bool IsMarquee() const { return m_marquee; }
    void ResetTimer(bool restart);
    void ApplyLanguage();
    void AddReportLine(const QString& text);
    int ReportLineCount() const;
    void ClearReport();
    void ClearMessageLines();
    bool StopRequested() const { return m_stop; }
    void SetSuspended(bool suspended) { m_suspended = suspended; }
    bool IsSuspended() const { return m_suspended; }

    // The clock in seconds; tests put their own, and an empty one gives the system's back.
    void SetClock(std::function<double()> now);
    int BarWidth() const;
    int BarAreaWidth() const;
    QString TimeText() const;
    QString MessageText() const;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void UpdateStopButton();
    void RecomputeHeight();
    QString Elapsed(double now) const;

    QWidget* m_gauge;
    QWidget* m_bar;
    QPushButton* m_btnStop;
    QPlainTextEdit* m_message;
    QLabel* m_labelTime;
    QPushButton* m_btnDetails;
    QListWidget* m_report;
    bool m_stop = false;
    bool m_suspended = false;
    bool m_marquee = false;
    bool m_stopVisible = true;
    bool m_modalRun = false;
    int m_phase = 0;
    double m_start = 0;
    double m_last = 0;
    std::function<double()> m_now;
};

// The program's progress window; created (owned by the main form) when asked to.
TDlgProgress* GetProgressDialog(bool create);
// Gets or creates the window and empties its report and message lines.
TDlgProgress* ResetProgressDialog();
