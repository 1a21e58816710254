// Colour blending, progress, grid and bar layouts, and the test harness's state file.

#include "tests/mainwindow/MainWindowFixture.h"

#include "app/core/IniManager.h"
#include "mainwindow/BlendColors.h"
#include "mainwindow/ColumnManager.h"
#include "mainwindow/DlgProgress.h"
#include "mainwindow/ProgressObject.h"
#include "mainwindow/MainWndLink.h"
#include "platform/ui/BarLayout.h"
#include "platform/ui/BrvDrawGrid.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

TEST(BlendColors, WorkedValuesAndClamping)
{
    struct Case {
        TColor base, target;
        int percent;
        TColor expected;
    };
    const Case cases[] = {
        {0xFFFFFF, 0x00FFFF, 15, 0xD8FFFF},  {0xFFFFFF, 0x008000, 15, 0xD8EBD8},  {0xFFFFFF, 0x0000FF, 15, 0xD8D8FF},
        {0x123456, 0xABCDEF, 0, 0x123456},   {0x123456, 0xABCDEF, 100, 0xABCDEF}, {0x000000, 0xFFFFFF, 50, 0x7F7F7F},
        {0x000000, 0xFFFFFF, 150, 0xFFFFFF}, {0x808080, 0x000000, 150, 0x000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendColors(c.base, c.target, c.percent), c.expected)
            << std::hex << c.base << " " << c.target << " " << std::dec << c.percent;
    // A system colour blends as its present RGB value, and the result is plain RGB.
    EXPECT_EQ(BlendColors(clBtnFace, clBlack, 0), ColorToRGB(clBtnFace));
    EXPECT_EQ(uint32_t(BlendColors(clWindow, clHighlight, 40)) >> 24, 0u);
}

TEST_F(MainWindowTest, StateFileFollowsTheWindow)
{
    const QString file = Path("state.json");
    qputenv("GEMRA_UI_STATE", file.toLocal8Bit());
    TMainForm& w = Window();
    qunsetenv("GEMRA_UI_STATE");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto read = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!read().isEmpty(), 5000);
    QJsonObject state = read();
    const QJsonObject commands = state.value(QStringLiteral("commands")).toObject();
    const QJsonObject save = commands.value(QStringLiteral("file.save")).toObject();
    EXPECT_EQ(save.value(QStringLiteral("id")).toInt(), 102);
    EXPECT_FALSE(save.value(QStringLiteral("enabled")).toBool());
    EXPECT_EQ(save.value(QStringLiteral("rect")).toArray().size(), 4); // on the quick access bar
    EXPECT_TRUE(commands.value(QStringLiteral("file.new")).toObject().value(QStringLiteral("enabled")).toBool());
    EXPECT_TRUE(state.value(QStringLiteral("panel")).isNull());
    EXPECT_TRUE(state.value(QStringLiteral("document")).isNull());
    EXPECT_GE(state.value(QStringLiteral("tabs")).toArray().size(), 4);

    // A change on screen reaches the file at the next idle pass.
    TMainWndLink::Instance()->AddInfoLine(QStringLiteral("fatto"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(read().value(QStringLiteral("infoLines")).toArray().size(), 1, 5000);
}

TEST_F(MainWindowTest, ProgressIsThrottledClampedAndStoppable)
{
    Window();
    CProgressObject progress;
    TDlgProgress* d = GetProgressDialog(false);
    ASSERT_NE(d, nullptr);
    double now = 1000;
    d->SetClock([&] { return now; });
    // The dialog outlives the test: it must not keep reading this test's clock.
    struct TSystemClockBack {
        QPointer<TDlgProgress> dialog;
        ~TSystemClockBack()
        {
            if (dialog)
                dialog->SetClock({});
        }
    } clockBack{d};
    progress.Begin();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    EXPECT_FALSE(progress.IsHidden());

    bool stop = true;
    progress.SetPercent(150, &stop); // shows at once, clamped
    EXPECT_FALSE(stop);
    EXPECT_EQ(d->TimeText(), QStringLiteral("100% (00:00:00)"));
    EXPECT_EQ(d->BarWidth(), d->BarAreaWidth());
    now += 0.2;
    progress.SetPercent(10, &stop); // too soon: nothing moves
    EXPECT_EQ(d->TimeText(), QStringLiteral("100% (00:00:00)"));
    now += 1;
    progress.SetPercent(97, &stop); // five points or fewer: nothing, not even the time
    EXPECT_EQ(d->TimeText(), QStringLiteral("100% (00:00:00)"));
    now += 66;
    progress.SetPercent(42, &stop);
    EXPECT_EQ(d->TimeText(), QStringLiteral("042% (00:01:07)"));
    now += 1;
    progress.SetPercent(-20, &stop);
    EXPECT_EQ(d->BarWidth(), 0);

    // Stop holds until the window is shown again.
    d->findChild<QPushButton*>(QStringLiteral("btnStop"))->click();
    progress.SetPercent(50, &stop);
    EXPECT_TRUE(stop);
    now += 0.1;
    progress.SetPercent(50, &stop);
    EXPECT_TRUE(stop);

    // Message lines: gaps are filled, lines past the eighth are ignored.
    d->ClearMessageLines();
    progress.SetMessageLine(5, u"sesta");
    progress.SetMessageLine(8, u"nona");
    EXPECT_EQ(d->MessageText(), QStringLiteral("\n\n\n\n\nsesta"));

    // The report keeps 128 lines and counts only those it keeps.
    for (int i = 0; i < 130; ++i)
        progress.AddReportLine(i % 2 ? 3 : 1, u"riga");
    EXPECT_EQ(d->ReportLineCount(), 128);
    EXPECT_EQ(progress.Count(0) + progress.Count(1), 128);
    EXPECT_FALSE(progress.Summary().isEmpty());
    progress.Suspend();
    EXPECT_TRUE(progress.IsHidden());
    progress.Resume();
    EXPECT_FALSE(progress.IsHidden());
    d->ClearReport(); // no summary window at the end
    progress.End();
    EXPECT_TRUE(progress.IsHidden());
    EXPECT_TRUE(Window().isEnabled());
}

TEST_F(MainWindowTest, GridColumnLayouts)
{
    TIniManager* ini = GetIniManager();
    const QString section = QStringLiteral("TEST_GRID");
    ini->EraseSection(section);
    TBrvDrawGrid grid;
    grid.SetColCount(5);
    CColumnManager columns(5, &grid);
    EXPECT_EQ(columns.GetColumnId(3), 3);
    EXPECT_EQ(columns.SetVisible(1, false), 4);
    EXPECT_EQ(columns.SetVisible(9, false), 4); // out of range: only counted
    EXPECT_EQ(columns.VisibleToIndex(1), 2);
    EXPECT_EQ(columns.GetVisibleColumnId(3), 4);
    EXPECT_EQ(columns.VisibleToIndex(4), -1);
    columns.SwapVisibleColumns(0, 3);
    EXPECT_EQ(columns.GetColumnId(0), 4);
    EXPECT_EQ(columns.GetColumnId(4), 0);
    columns.SwapVisibleColumns(0, 7); // not a visible position: nothing
    EXPECT_EQ(columns.GetColumnId(0), 4);
    for (int i = 0; i < 5; ++i)
        columns.SetOrder(i, 5 - i);
    columns.SortByOrder();
    EXPECT_EQ(columns.GetColumnId(0), 0);

    // Three stored records for a five-column manager: the grid takes the visible ones among them.
    ini->SetIniInteger(section, QStringLiteral("COL_COUNT"), 3);
    ini->SetIniInteger(section, QStringLiteral("WIDTH_0"), 50);
    ini->SetIniBoolean(section, QStringLiteral("VISIBLE_1"), false);
    CColumnManager loaded(5, &grid);
    loaded.LoadLayout(section, ini);
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.ColWidth(0), 50);
    EXPECT_EQ(grid.ColWidth(1), 0); // WIDTH_2 missing
    EXPECT_EQ(loaded.GetColumnId(2), 2);
    EXPECT_EQ(loaded.GetWidth(3), 80); // beyond the stored ones: as it was
    // Written for more columns than the grid has: ignored.
    ini->SetIniInteger(section, QStringLiteral("COL_COUNT"), 6);
    grid.SetColCount(5);
    loaded.LoadLayout(section, ini);
    EXPECT_EQ(grid.ColCount(), 5);

    // The main window's plain column widths.
    TMainForm& w = Window();
    grid.SetColCount(3);
    grid.SetColWidth(2, 77);
    w.SaveGridColumns(QStringLiteral("TEST_COLS"), &grid);
    TBrvDrawGrid two;
    two.SetColCount(2);
    w.LoadGridColumns(QStringLiteral("TEST_COLS"), &two); // only the columns it has
    EXPECT_EQ(two.ColWidth(1), grid.ColWidth(1));
    w.LoadGridColumns(QStringLiteral("TEST_COLS"), nullptr);
}

TEST_F(MainWindowTest, BarLayoutsNeedTheSameItems)
{
    const QString file = Path("ToolBars_v12.ini");
    QWidget window;
    QToolBar bar(&window);
    QList<QAction*> actions;
    for (int i = 0; i < 4; ++i) {
        actions << bar.addAction(QStringLiteral("A%1").arg(i));
        actions.back()->setObjectName(QStringLiteral("act%1").arg(i));
    }
    EXPECT_FALSE(LoadBarLayout(&bar, file, QStringLiteral("ToolBar_CAD1"), 1, false)); // no file
    SaveBarLayout(&bar, file, QStringLiteral("ToolBar_CAD1"));
    // Reordered on screen, then the saved order comes back.
    bar.clear();
    for (int i = 3; i >= 0; --i)
        bar.addAction(actions[i]);
    EXPECT_TRUE(LoadBarLayout(&bar, file, QStringLiteral("ToolBar_CAD1"), 1, false));
    EXPECT_EQ(bar.actions().front()->objectName(), QStringLiteral("act0"));
    // A bar that gained an item ignores the old layout unless forced.
    bar.addAction(QStringLiteral("nuovo"))->setObjectName(QStringLiteral("act4"));
    EXPECT_FALSE(LoadBarLayout(&bar, file, QStringLiteral("ToolBar_CAD1"), 1, false));
    EXPECT_EQ(bar.actions().size(), 5);
    EXPECT_FALSE(LoadBarLayout(&bar, file, QStringLiteral("ToolBar_Other"), 1, true));
    EXPECT_TRUE(LoadBarLayout(&bar, file, QStringLiteral("ToolBar_CAD1"), 1, true));
    EXPECT_EQ(bar.actions().size(), 4);
    // A bar (with a separator) already in the stored order keeps its very buttons; one out of
    // order is rebuilt, the separator in its place.
    bar.insertSeparator(actions[2]);
    SaveBarLayout(&bar, file, QStringLiteral("ToolBar_CAD1"));
    QWidget* button = bar.widgetForAction(actions[1]);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(LoadBarLayout(&bar, file, QStringLiteral("ToolBar_CAD1"), 1, false));
    EXPECT_EQ(bar.widgetForAction(actions[1]), button);
    bar.removeAction(actions[0]);
    bar.addAction(actions[0]);
    EXPECT_TRUE(LoadBarLayout(&bar, file, QStringLiteral("ToolBar_CAD1"), 1, false));
    ASSERT_EQ(bar.actions().size(), 5);
    EXPECT_EQ(bar.actions()[0], actions[0]);
    EXPECT_TRUE(bar.actions()[2]->isSeparator());
    EXPECT_EQ(bar.actions()[3], actions[2]);
}
