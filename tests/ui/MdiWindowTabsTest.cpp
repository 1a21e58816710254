// The tab set of an MDI area's windows: shown while a window of the area is maximised, also
// after moving from one maximised window to another by its tab.

#include "platform/ui/MdiWindowTabs.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}
} // namespace

TEST(MdiWindowTabs, StayShownWhileTheAreaIsMaximisedAndHideWhenItIsNot)
{
    QWidget frame;
    auto* layout = new QVBoxLayout(&frame);
    auto* area = new QMdiArea(&frame);
    layout->addWidget(area);
    auto* tabs = new TMdiWindowTabs(area, &frame);
    layout->addWidget(tabs);
    int changes = 0;
    tabs->OnVisibilityChange = [&](bool) { ++changes; };
    frame.resize(800, 600);
    frame.show();
    QMdiSubWindow* drawing = area->addSubWindow(new QLabel(QStringLiteral("drawing")));
    drawing->setWindowTitle(QStringLiteral("Grafica - Rilievo"));
    drawing->show();
    QMdiSubWindow* list = area->addSubWindow(new QLabel(QStringLiteral("list")));
    list->setWindowTitle(QStringLiteral("Elenco punti"));
    list->show();
    Settle();
    EXPECT_FALSE(tabs->isVisible()) << "no window maximised";

    list->showMaximized();
    Settle();
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_TRUE(list->isMaximized()) << "showing the set keeps the window maximised";
    ASSERT_EQ(tabs->count(), 2);

    // a click on the other tab: the area stays maximised with the other window in front
    for (int round = 0; round < 3; ++round) {
        const int other = tabs->TabOf(area->activeSubWindow() == list ? drawing : list);
        ASSERT_GE(other, 0);
        emit tabs->tabBarClicked(other);
        Settle();
        EXPECT_EQ(area->activeSubWindow(), tabs->WindowOf(other)) << round;
        EXPECT_TRUE(tabs->isVisible()) << round;
    }

    area->activeSubWindow()->showNormal();
    Settle();
    EXPECT_FALSE(tabs->isVisible()) << "restored: the set hides";
    EXPECT_GE(changes, 2);
}
