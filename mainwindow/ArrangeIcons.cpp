/*
 * Works in two passes: the first collects the visible minimised windows and their greatest height,
 * the second places them row by row.
 */
#include "mainwindow/ArrangeIcons.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

int ArrangeMinimizedWindows(QMdiArea* area)
{
    if (!area)
        return 0;
    QList<QMdiSubWindow*> icons;
    int rowHeight = 0;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
        if (sub->isMinimized() && !sub->isHidden()) {
            icons << sub;
            rowHeight = std::max(rowHeight, sub->height());
        }
    }
    const int width = area->viewport()->width();
    int x = 0;
    int bottom = area->viewport()->height();
    for (QMdiSubWindow* sub : icons) {
        const int w = sub->width();
        // With a width of 500, windows of 200 go to 0 and 200, and the third wraps. At x 0 even a
        // wider window stays.
        if (x > 0 && x + w > width) {
            x = 0;
            bottom -= rowHeight;
        }
        sub->move(x, bottom - sub->height());
        x += w;
    }
    return int(icons.size());
}
