/*
 * Keeps a tab bar in step with an MDI area from three sources: the area's activation signal adds
 * and selects tabs, an event filter on each watched window reports state and title changes, and
 * the window's destroyed signal removes its tab. A tab holds its window as a QObject pointer in
 * its tab data, which WindowOf reads back and TabOf searches. Following the maximised state is put
 * off through ScheduleShown until the event loop runs; losing the last tab hides the bar at once.
 */
#include "platform/ui/MdiWindowTabs.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

TMdiWindowTabs::TMdiWindowTabs(QMdiArea* area, QWidget* parent) : QTabBar(parent), m_area(area)
{
    setObjectName(QStringLiteral("TSWindowList"));
    setShape(QTabBar::RoundedSouth);
    setExpanding(false);
    setDrawBase(false);
    setFixedHeight(21 + 4);
    hide();
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (w)
            OnChildFocused(w);
    });
    // Listens to clicks rather than to changes of the current tab, so the setCurrentIndex calls in
    // this class don't activate windows through it. A click beside the tabs gives -1, for which
    // WindowOf answers null.
    connect(this, &QTabBar::tabBarClicked, this, [this](int index) {
        if (QMdiSubWindow* w = WindowOf(index)) {
            m_area->setActiveSubWindow(w);
            w->show();
        }
    });
    for (QMdiSubWindow* w : area->subWindowList())
        Watch(w);
}

void TMdiWindowTabs::Watch(QMdiSubWindow* window)
{
    // OnChildFocused comes here on each activation; without the mark, destroyed would be connected
    // once more every time.
    if (window->property("tabsWatched").toBool())
        return;
    window->setProperty("tabsWatched", true);
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, &TMdiWindowTabs::OnChildDestroyed);
}

int TMdiWindowTabs::TabOf(const QMdiSubWindow* window) const
{
    for (int i = 0; i < count(); ++i)
        if (WindowOf(i) == window)
            return i;
    return -1;
}

QMdiSubWindow* TMdiWindowTabs::WindowOf(int tab) const
{
    if (tab < 0 || tab >= count())
        return nullptr;
    return qobject_cast<QMdiSubWindow*>(tabData(tab).value<QObject*>());
}

void TMdiWindowTabs::OnChildFocused(QMdiSubWindow* window)
{
    Watch(window);
    int tab = TabOf(window);
    if (tab < 0) {
        tab = addTab(window->windowTitle());
        setTabData(tab, QVariant::fromValue(static_cast<QObject*>(window)));
    }
    m_updating = true;
    setCurrentIndex(tab);
    m_updating = false;
    ScheduleShown();
}

void TMdiWindowTabs::OnChildMinMax(QMdiSubWindow*)
{
    ScheduleShown();
    RefreshWindowTabs();
}

void TMdiWindowTabs::ScheduleShown()
{
    // Activating another window of a maximised area maximises it and restores the one before,
    // whose change comes last: deciding on the window whose state just changed hid the set while
    // the area stayed maximised. The set follows the area once its windows have settled, which
    // also keeps the main window's new layout out of the state change being delivered.
    if (m_shownPending)
        return;
    m_shownPending = true;
    // Queued, so several changes in a row lead to a single check. The flag is cleared before
    // SetShown runs, so that changes it causes can ask for another.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_shownPending = false;
            bool maximised = false;
            for (QMdiSubWindow* w : m_area->subWindowList())
                maximised = maximised || (w->isMaximized() && !w->isHidden());
            SetShown(maximised);
        },
        Qt::QueuedConnection);
}

void TMdiWindowTabs::OnChildDestroyed(QObject* window)
{
    // By the time destroyed is sent the window is only a QObject, so addresses are compared
    // instead of casting through WindowOf. Going backwards keeps the indexes still to visit valid
    // after removeTab.
    for (int i = count() - 1; i >= 0; --i)
        if (tabData(i).value<QObject*>() == window || !tabData(i).value<QObject*>())
            removeTab(i);
    if (count() == 0)
        SetShown(false);
}

void TMdiWindowTabs::RebuildWindowTabs()
{
    while (count())
        removeTab(0);
    const QList<QMdiSubWindow*> windows = m_area->subWindowList();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        Watch(*it);
        const int tab = addTab((*it)->windowTitle());
        setTabData(tab, QVariant::fromValue(static_cast<QObject*>(*it)));
    }
    setCurrentIndex(TabOf(m_area->activeSubWindow()));
}

void TMdiWindowTabs::RefreshWindowTabs()
{
    for (int i = 0; i < count(); ++i)
        if (QMdiSubWindow* w = WindowOf(i))
            setTabText(i, w->windowTitle());
}

void TMdiWindowTabs::SetShown(bool shown)
{
    // isVisibleTo leaves aside whether the parent itself is on screen, so OnVisibilityChange is
    // called only when the bar's own state changes.
    if (shown == isVisibleTo(parentWidget()))
        return;
    setVisible(shown);
    if (OnVisibilityChange)
        OnVisibilityChange(shown);
}

bool TMdiWindowTabs::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QMdiSubWindow*>(watched);
    if (w) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
            OnChildMinMax(w);
            break;
        case QEvent::WindowTitleChange:
            RefreshWindowTabs();
            break;
        default:
            break;
        }
    }
    return QTabBar::eventFilter(watched, event);
}
