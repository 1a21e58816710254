/*
 * Drives the module's import dialog from a timer, since the call that opens it does not return
 * until it closes. PlayImportDialog looks for the visible dialog by object name and hands it to
 * play, for which ChooseGsiJob fills in the fields.
 */
#include "tests/Fldbk/PlayDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

void PlayImportDialog(std::function<void(QDialog*)> play, bool* saw)
{
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, play, saw] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == "FldbkImportDialog" && d->isVisible()) {
                *saw = true;
                // Stopped before play, whose clicks may run an event loop in which the timer would
                // fire again.
                timer->stop();
                timer->deleteLater();
                play(d);
                return;
            }
        // 200 tries at 20 ms are about four seconds.
        if (++*tries > 200) {
            timer->stop();
            timer->deleteLater();
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    timer->start(20);
}

void ChooseGsiJob(QDialog* d, const QString& job)
{
    auto* driver = d->findChild<QComboBox*>("cbDriver");
    for (int i = 0; i < driver->count(); ++i)
        if (driver->itemData(i).toString().endsWith("/tsdrvOrvikB.drd"))
            driver->setCurrentIndex(i);
    d->findChild<QComboBox*>("cbModel")->setCurrentIndex(2);
    d->findChild<QLineEdit*>("edFile")->setText(job);
    d->findChild<QPushButton*>("btnOk")->click();
}
