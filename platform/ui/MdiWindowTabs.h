#pragma once
// A tab set of the windows of an MDI area: one tab a window, its text the window's title, shown
// only while a window of the area is maximised. It follows the area's and the windows' own events:
// a window focused gets its tab (added when it has none), a closed one loses it, a maximised
// one shows the set and a restored or minimised one hides it. Clicking a tab shows its window.

#include <QTabBar>

#include <functional>

class QMdiArea;
class QMdiSubWindow;

class TMdiWindowTabs : public QTabBar {
public:
    TMdiWindowTabs(QMdiArea* area, QWidget* parent);

    // Every tab again, from the area's windows (last first), the active one selected.
    void RebuildWindowTabs();
    // The tabs' texts from their windows' titles.
    void RefreshWindowTabs();
    int TabOf(const QMdiSubWindow* window) const;
    QMdiSubWindow* WindowOf(int tab) const;
    // Called when the set's visibility changes (the main window lays its panels out again).
    std::function<void(bool)> OnVisibilityChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnChildFocused(QMdiSubWindow* window);
    void OnChildMinMax(QMdiSubWindow* window);
    void OnChildDestroyed(QObject* window);
    void Watch(QMdiSubWindow* window);
    void SetShown(bool shown);
    // Shows the set while a window of the area is maximised, once the events being delivered are done.
    void ScheduleShown();

    QMdiArea* m_area;
    bool m_updating = false;
    bool m_shownPending = false;
};
