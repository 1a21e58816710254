/*
 * Plays a list of steps on the modal form a driver opens, finding the controls by object name, and
 * records what the form shows. Start sets a 20 ms timer; Tick takes the first modal widget it sees
 * as the form, captures its contents on each pass and queues the next step once the form is idle.
 * Play works the controls and notes in m_problems what it could not do. All of this runs from the
 * event loop, so it goes on while the form's own modal loop is running.
 */
#include "tools/drdtool/DrControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

namespace {

// Parse accepts a word found here and Play looks up its button here, so one row makes a step both
// valid and playable. The list in Parse's error text is separate.
const char* const kButtons[][2] = {
    {"refresh", "btnRefresh"}, {"add", "btnAdd"}, {"save", "btnSave"}, {"delete", "btnDelete"}, {"ok", "btnOk"}};

const char* ButtonOf(const QString& word)
{
    for (const auto& b : kButtons)
        if (word == QLatin1String(b[0]))
            return b[1];
    return nullptr;
}

} // namespace

// Each part is reduced to single blanks, so " type   2 " becomes "type 2", and empty parts are
// skipped; an empty text gives an empty list and true. steps is written only on success and why
// only on failure, and both may be null.
bool TDRControlSteps::Parse(const QString& text, QStringList* steps, QString* why)
{
    QStringList out;
    for (const QString& part : text.split(u';')) {
        const QString step = part.simplified();
        if (step.isEmpty())
            continue;
        const QStringList words = step.split(u' ');
        const QString& w = words[0];
        bool ok = false;
        if ((w == QLatin1String("type") || w == QLatin1String("select")) && words.size() == 2) {
            const int n = words[1].toInt(&ok);
            // type counts from 0 and select from 1, so "select 0" is refused here while "type 0"
            // passes. The upper limit depends on the open form and is checked in Play.
            ok = ok && n >= (w == QLatin1String("select") ? 1 : 0);
        } else {
            ok = words.size() == 1 && (ButtonOf(w) || w == QLatin1String("cancel"));
        }
        if (!ok) {
            if (why)
                *why = QStringLiteral("\"%1\" is not a step (refresh, type N, select N, save, add, delete, ok, cancel)")
                           .arg(step);
            return false;
        }
        out << step;
    }
    if (steps)
        *steps = out;
    return true;
}

TDRControlSteps::TDRControlSteps(QStringList steps, QObject* parent) : QObject(parent), m_steps(std::move(steps)) {}

void TDRControlSteps::Start()
{
    m_timer = new QTimer(this);
    m_timer->setInterval(20);
    connect(m_timer, &QTimer::timeout, this, &TDRControlSteps::Tick);
    m_timer->start();
}

bool TDRControlSteps::Busy() const
{
    // Without a form there is nothing to wait for. A form with neither btnStop nor the property
    // also counts as idle, since an unset property converts to false.
    if (!m_form)
        return false;
    // a form without a Stop button tells by its property "busy"
    if (const auto* stop = m_form->findChild<QAbstractButton*>(QStringLiteral("btnStop")))
        return stop->isEnabled();
    return m_form->property("busy").toBool();
}

void TDRControlSteps::Capture()
{
    if (!m_form)
        return;
    if (const auto* memo = m_form->findChild<QPlainTextEdit*>(QStringLiteral("memoDownloadLog"))) {
        const QString text = memo->toPlainText();
        if (text != m_monitor) {
            // new lines after what was seen, or the whole text of a monitor emptied meanwhile
            QString added = text.startsWith(m_monitor) && !m_monitor.isEmpty() ? text.mid(m_monitor.size()) : text;
            // Drops the break that joined the old text to the new: from "a" to "a\nb" the rest is
            // "\nb", which would otherwise report an empty line before "b".
            if (added.startsWith(u'\n'))
                added.remove(0, 1);
            for (const QString& line : added.split(u'\n')) {
                m_lines << line;
                if (m_sink)
                    m_sink(line);
            }
            m_monitor = text;
        }
    }
    if (const auto* list = m_form->findChild<QListWidget*>(QStringLiteral("lbJobAreas"))) {
        m_jobLines.clear();
        for (int i = 0; i < list->count(); ++i)
            m_jobLines << list->item(i)->text();
    }
    if (const auto* name = m_form->findChild<QLabel*>(QStringLiteral("stDetectedInstrName")))
        m_instrument = name->text();
}

// Expects a step that Parse has accepted, as words[1] is read unchecked, and a form that still
// exists, which the caller tests. A step that cannot be played is noted and the run goes on with
// the next one.
void TDRControlSteps::Play(const QString& step)
{
    const QStringList words = step.split(u' ');
    const QString& w = words[0];
    if (w == QLatin1String("cancel")) {
        QMetaObject::invokeMethod(m_form, "reject");
        return;
    }
    if (w == QLatin1String("type")) {
        auto* box = m_form->findChild<QComboBox*>(QStringLiteral("cbType"));
        const int n = words[1].toInt();
        if (!box || n >= box->count())
            m_problems << QStringLiteral("%1: no such transfer type").arg(step);
        else
            box->setCurrentIndex(n);
        return;
    }
    if (w == QLatin1String("select")) {
        auto* list = m_form->findChild<QListWidget*>(QStringLiteral("lbJobAreas"));
        const int n = words[1].toInt();
        if (!list || n > list->count())
            m_problems << QStringLiteral("%1: the job list has %2 lines").arg(step).arg(list ? list->count() : 0);
        else
            list->setCurrentRow(n - 1);
        return;
    }
    auto* button = m_form->findChild<QAbstractButton*>(QLatin1String(ButtonOf(w)));
    if (!button || !button->isVisible() || !button->isEnabled()) {
        m_problems << QStringLiteral("%1: the button is not there or not enabled").arg(step);
        return;
    }
    button->click(); // runs the whole procedure; the port is closed again when it returns
}

void TDRControlSteps::Tick()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
        if (m_seen)
            m_timer->stop(); // the form has closed
        return;
    }
    if (!m_seen) {
        m_form = modal;
        m_seen = true;
        // the last lines come as the form closes, also when a person closed it
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            connect(dialog, &QDialog::finished, this, &TDRControlSteps::Capture);
    }
    if (modal != m_form)
        return; // a box of the form's own
    // Comes before the busy test, so that the monitor is also read while a procedure is running.
    Capture();
    if (m_inStep || Busy())
        return; // a procedure runs: its wait loops call in here
    // With nothing left to play, the form is left open if m_cancelAtEnd is off. Otherwise one more
    // pass rejects it, and m_cancelled keeps that from being sent twice.
    if (m_next >= m_steps.size() && (!m_cancelAtEnd || m_cancelled))
        return;
    // The step runs from an event of its own, so that this timer goes on ticking (and the
    // monitor on being read) inside the wait loops of the procedure it starts.
    m_inStep = true;
    QTimer::singleShot(0, this, [this] {
        // The form may have been destroyed between queuing and now; m_form is a QPointer and is
        // then null.
        if (m_form && m_next < m_steps.size()) {
            Play(m_steps[m_next++]);
        } else if (m_form) {
            m_cancelled = true;
            QMetaObject::invokeMethod(m_form, "reject");
        }
        // Picks up what the step wrote last. m_inStep is cleared only after this, so no tick can
        // queue a second step while Play is still inside a click.
        Capture();
        m_inStep = false;
    });
}
