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

TEST_F(MainWindowTest, SpareBarsAreHiddenAndNeverSaved)
{
    TMainForm& w = Window();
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
