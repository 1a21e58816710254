// The unit options of the main ini file, the spare bars and the arrangement of minimised windows.

#include "tests/mainwindow/MainWindowFixture.h"

#include "app/core/IniManager.h"
#include "dialogs/AutoLabelSettings.h"
#include "mainwindow/ArrangeIcons.h"
#include "mainwindow/SpareBars.h"
#include "platform/numbers/CBrvNoManager.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>

namespace {
const QString kUnits = QStringLiteral("UNITA_MISURA");

int Ini(const char* key, int def = -999)
{
    return GetIniManager()->GetIniInteger(kUnits, QString::fromLatin1(key), def);
}
} // namespace

TEST_F(MainWindowTest, UnitOptionsWithoutTheirSectionAreTheDefaults)
{
    Window();
    CBrvNoManager* n = GetBrvNoManager();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetUnitSystem(), 0);
    EXPECT_EQ(n->GetRealDecimals(), 3);
    EXPECT_EQ(n->GetDistDecimals(), 3);
    EXPECT_EQ(n->GetAngleDecimals(), 3);
    EXPECT_EQ(n->GetLatLonDecimals(), 5);
    EXPECT_EQ(n->GetDistValue(0, 1), 0);
    EXPECT_EQ(n->GetDistValue(0, 2), -3);
    EXPECT_EQ(n->GetDistValue(0, 3), -3);
    EXPECT_EQ(n->GetDistValue(0, 4), -2);
    EXPECT_EQ(n->GetDistUM(), 1);
    EXPECT_EQ(n->GetAngleUnit(), 2);
    EXPECT_EQ(n->GetLatLonForm(), 10000);
}

TEST_F(MainWindowTest, UnitOptionsAreReadAtStartAndWrittenAtTheEnd)
{
    TIniManager* ini = GetIniManager();
    ini->SetIniInteger(kUnits, QStringLiteral("RealNumDec"), 5);
    ini->SetIniInteger(kUnits, QStringLiteral("AngNumDec"), 42); // refused: the default stays
    ini->SetIniInteger(kUnits, QStringLiteral("LatLonUM"), 10001);
    ini->SetIniInteger(kUnits, QStringLiteral("SNAP_DIST"), -3);
    ini->SetIniString(kUnits, QStringLiteral("DistNumDec"), QStringLiteral("molti")); // unreadable
    Window();
    CBrvNoManager* n = GetBrvNoManager();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetRealDecimals(), 5);
    EXPECT_EQ(n->GetAngleDecimals(), 3);
    EXPECT_EQ(n->GetDistDecimals(), 3);
    EXPECT_EQ(n->GetLatLonForm(), 10001);
    EXPECT_EQ(n->GetDistValue(0, 4), -3);

    // What the options dialog changes in memory reaches the file when the window goes.
    n->SetDistDecimals(4);
    n->SetAngleUnit(1);
    n->SetDistValue(0, 7, -2);
    GetAutoLabelSettings().Text = QStringLiteral("[Nome]");
    TearDown();
    EXPECT_EQ(GetBrvNoManager(), nullptr); // the window's manager is gone with it
    EXPECT_EQ(Ini("SISTEMA"), 0);
    EXPECT_EQ(Ini("DistNumDec"), 4);
    EXPECT_EQ(Ini("AngNumDec"), 3);
    EXPECT_EQ(Ini("AngUM"), 1);
    EXPECT_EQ(Ini("QUOTA"), -2);
    EXPECT_EQ(Ini("THICK"), -3);
    EXPECT_EQ(Ini("LatLonUM"), 10001);
    EXPECT_EQ(GetIniManager()->GetIniString(QStringLiteral("LABEL_POINT_AUTO"), QStringLiteral("TEXT")),
              QStringLiteral("[Nome]"));
    GetAutoLabelSettings().SetDefaults();
}

namespace {
int SpareBars(const QWidget& w)
{
    int spare = 0;
    for (const QToolBar* bar : w.findChildren<QToolBar*>())
        spare += bar->property("spareBar").toBool();
    return spare;
}
} // namespace

TEST_F(MainWindowTest, SpareBarsAreHiddenAndNeverSaved)
{
    // They come once the window has painted: they do not delay its first showing.
    TMainForm& w = Window();
    EXPECT_EQ(SpareBars(w), 0);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (int i = 0; i < 250 && SpareBars(w) != SpareBarCount; ++i)
        QTest::qWait(20);
    EXPECT_EQ(SpareBars(w), SpareBarCount);
    // Once only, whatever paints after.
    w.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(SpareBars(w), SpareBarCount);
    int spare = 0;
    for (QToolBar* bar : w.findChildren<QToolBar*>()) {
        if (!bar->property("spareBar").toBool())
            continue;
        ++spare;
        EXPECT_TRUE(bar->isHidden());
        EXPECT_FALSE(bar->toggleViewAction()->isVisible()); // not offered in the bar menu
        EXPECT_FALSE(bar->property("userBar").toBool());
    }
    EXPECT_EQ(spare, SpareBarCount);
}

TEST_F(MainWindowTest, ArrangeIconsLinesMinimisedWindowsUpAlongTheBottom)
{
    // The command reaches the window's area (tabbed, so with nothing minimised to move).
    TMainForm& w = Window();
    w.MdiArea()->addSubWindow(new QWidget)->show();
    Refresh();
    ASSERT_TRUE(Enabled(203));
    EXPECT_TRUE(w.ExecuteCommand(nullptr, 203, 0));

    QMdiArea area;
    area.resize(900, 600);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QList<QMdiSubWindow*> subs;
    for (int i = 0; i < 4; ++i) {
        QMdiSubWindow* sub = area.addSubWindow(new QWidget);
        sub->setWindowTitle(QStringLiteral("Finestra %1").arg(i));
        sub->show();
        subs << sub;
    }
    for (int i = 0; i < 3; ++i) {
        subs[i]->showMinimized();
        subs[i]->move(40 + 90 * i, 30 + 50 * i); // dragged about by the user
    }
    subs[3]->setGeometry(300, 100, 200, 150);
    const QRect open = subs[3]->geometry();
    ASSERT_EQ(ArrangeMinimizedWindows(&area), 3);
    const int bottom = area.viewport()->height();
    int x = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(subs[i]->geometry().bottom() + 1, bottom);
        EXPECT_EQ(subs[i]->x(), x);
        x += subs[i]->width();
    }
    EXPECT_EQ(subs[3]->geometry(), open); // a window that is not minimised stays where it is

    // A row that is full goes on in a row above it.
    area.resize(subs[0]->width() * 2 + 10, area.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(ArrangeMinimizedWindows(&area), 3);
    EXPECT_EQ(subs[2]->x(), 0);
    EXPECT_EQ(subs[2]->geometry().bottom() + 1, subs[0]->y());
    EXPECT_EQ(ArrangeMinimizedWindows(nullptr), 0);
}

// A list or view opened beside the drawing: maximised while the window around it is (the tab set
// then lists both), else large enough to show its rows; reopened as the user left the last one of
// its kind, maximised or at its own frame.
TEST_F(MainWindowTest, ChildWindowsOpenMaximisedWithTheOthersOrAsTheUserLeftThem)
{
    TMainForm& w = Window();
    w.resize(1400, 900);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QMdiArea* area = w.MdiArea();
    auto open = [&](const char* name) {
        auto* child = new QWidget;
        child->setObjectName(QString::fromLatin1(name));
        EXPECT_TRUE(w.AddMDIChild(child));
        QCoreApplication::processEvents();
        return qobject_cast<QMdiSubWindow*>(child->parentWidget());
    };
    auto close = [&](QMdiSubWindow* sub) {
        sub->close();
        QCoreApplication::processEvents();
    };
    // The tab set showing up takes back the maximise that made it appear (the tab set's own
    // fault): the user's second click holds.
    auto maximise = [&](QMdiSubWindow* sub) {
        for (int i = 0; i < 2 && !sub->isMaximized(); ++i) {
            sub->showMaximized();
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(sub->isMaximized());
    };

    // Nothing maximised around it, nothing kept: two thirds of the area at least.
    QMdiSubWindow* list = open("form.ptlist");
    ASSERT_NE(list, nullptr);
    const QSize room = area->viewport()->size();
    EXPECT_FALSE(list->isMaximized());
    EXPECT_GE(list->width(), room.width() * 2 / 3);
    EXPECT_GE(list->height(), room.height() * 2 / 3);
    EXPECT_TRUE(area->viewport()->rect().contains(list->geometry()));
    // Left at a frame of the user's: the next one opens there.
    const QRect frame(40, 30, 700, 500);
    list->setGeometry(frame);
    close(list);
    list = open("form.ptlist");
    EXPECT_EQ(list->geometry(), frame);
    // Left maximised: opens maximised.
    maximise(list);
    close(list);
    list = open("form.ptlist");
    EXPECT_TRUE(list->isMaximized());
    close(list);

    // A drawing maximised: the entity list, never opened before, opens maximised too, in front.
    QMdiSubWindow* drawing = open("GCadForm");
    maximise(drawing);
    QMdiSubWindow* entities = open("form.entitylist");
    EXPECT_TRUE(entities->isMaximized());
    EXPECT_EQ(area->currentSubWindow(), entities);
    close(entities);
    close(drawing);
}
