/*
 * Gives the main window its stock of hidden, numbered tool bars, each marked with a property that
 * tells it from other bars.
 */
#include "mainwindow/SpareBars.h"

#include <QAction>
#include <QMainWindow>
#include <QToolBar>

void AddSpareBars(QMainWindow* window)
{
    if (!window)
        return;
    // One layout pass for all of them rather than one per bar.
    const bool updates = window->updatesEnabled();
    window->setUpdatesEnabled(false);
    for (int i = 0; i < SpareBarCount; ++i) {
        auto* bar = new QToolBar(window);
        bar->setObjectName(QStringLiteral("SpareBar%1").arg(i));
        bar->setProperty("spareBar", true);
        bar->toggleViewAction()->setVisible(false);
        window->addToolBar(Qt::TopToolBarArea, bar);
        bar->hide();
    }
    // Puts back the earlier state, so a window that was already frozen stays so.
    window->setUpdatesEnabled(updates);
}
