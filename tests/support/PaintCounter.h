#pragma once
// Counts the paint events an object receives once installed as its event filter: a test tells a
// view painted again from one left showing old values by it.

#include <QEvent>
#include <QObject>

struct TPaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::Paint;
        return false;
    }
};
