#pragma once
// Steps played on a driver's control form without a person: drdtool's "control" command and the
// tests run a form this way. The forms share their control names, so one runner serves them all.
//
// Steps, separated by ';' (blanks around them ignored):
//   refresh   press btnRefresh          add      press btnAdd
//   save      press btnSave             delete   press btnDelete
//   ok        press btnOk               cancel   close the form as Escape does
//   type N    item N (from 0) of cbType
//   select N  line N (from 1) of lbJobAreas
// Each step starts once the one before has ended, that is once the form's port is closed again
// (its Stop button disabled, or, on a form without one, its property "busy" false). A form still
// open after the last step is cancelled.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;
class QWidget;

class TDRControlSteps : public QObject {
    Q_OBJECT
public:
    // False with the reason when a step is not one of the list above.
    static bool Parse(const QString& text, QStringList* steps, QString* why);

    explicit TDRControlSteps(QStringList steps, QObject* parent = nullptr);
    // Watches for the form from now on; call before the driver opens it.
    void Start();
    // Whether a form still open after the steps is cancelled (so by default); a person at the
    // screen may take it over instead.
    void SetCancelAtEnd(bool cancel) { m_cancelAtEnd = cancel; }

    // Every line the form's monitor shows, as it is shown (also for a form no step reached).
    void SetMonitorSink(std::function<void(const QString& line)> sink) { m_sink = std::move(sink); }
    // Every monitor line shown, in order (also those of a monitor emptied later), and the job
    // list and instrument as they were last seen.
    const QStringList& MonitorLines() const { return m_lines; }
    const QStringList& JobLines() const { return m_jobLines; }
    QString Instrument() const { return m_instrument; }
    // Steps that could not be played (a control missing or disabled), in words.
    const QStringList& Problems() const { return m_problems; }
    bool SawForm() const { return m_seen; }

private:
    void Tick();
    void Play(const QString& step);
    void Capture();
    bool Busy() const;

    QStringList m_steps;
    int m_next = 0;
    bool m_inStep = false;
    bool m_cancelled = false;
    bool m_cancelAtEnd = true;
    QTimer* m_timer = nullptr;
    QPointer<QWidget> m_form;
    bool m_seen = false;
    QString m_monitor; // the monitor's text at the last look
    QStringList m_lines;
    QStringList m_jobLines;
    QString m_instrument;
    QStringList m_problems;
    std::function<void(const QString&)> m_sink;
};
