#include "tests/pointlist/PointListFixture.h"

#include "app/core/LangSupport.h"
#include "platform/ui/VTEditors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {
QList<int> Range(int from, int to)
{
    QList<int> v;
    for (int i = from; i <= to; ++i)
        v << i;
    return v;
}
} // namespace

TEST_F(PointListTest, GridAndDrawingSelectionsFollowEachOther)
{
    auto pts = MakePoints(10);
    Open();
    TVirtualTreeView* g = m_Form->Grid();
    auto* m = m_Form->Model();
    // grid -> drawing
    g->selectionModel()->select(m->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(pts[2]->ISSelected());
    EXPECT_EQ(m_Form->StatusText(), LoadLangMessage(HInstance, 816, 10, 1));
    g->selectionModel()->select(m->index(2, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    EXPECT_FALSE(pts[2]->ISSelected());
    // drawing -> grid, one entity
    Mgr()->SelectOneEntity(pts[7]);
    EXPECT_EQ(GridSelection(), QList<int>({7}));
    // select all and invert, through the window's commands
    m_Form->SelectAllListed();
    EXPECT_EQ(GridSelection(), Range(0, 9));
    EXPECT_EQ(g->selectionModel()->selection().size(), 1); // one range, not ten rows
    pts[4]->SetSelected(false);
    m_Form->InvertListedSelection();
    EXPECT_EQ(DrawingSelection(), QList<int>({4}));
    EXPECT_EQ(GridSelection(), QList<int>({4}));
    // the drawing's own "select none"
    Mgr()->UnselectAllEntity();
    EXPECT_TRUE(GridSelection().isEmpty());
}

// Invert hands the grid the runs its own walk left selected: the grid shows what the drawing
// holds, as one range a run.
TEST_F(PointListTest, InvertLeavesTheGridOnTheDrawingsRunsOfRows)
{
    struct {
        QList<int> before, after;
        int ranges;
    } cases[] = {
        {{}, Range(0, 9), 1},
        {Range(0, 9), {}, 0},
        {{1, 2, 5, 8}, {0, 3, 4, 6, 7, 9}, 4},
        {{0, 9}, Range(1, 8), 1},
    };
    auto pts = MakePoints(10);
    Open();
    for (const auto& c : cases) {
        Mgr()->UnselectAllEntity();
        for (int r : c.before)
            pts[size_t(r)]->SetSelected(true);
        ASSERT_EQ(GridSelection(), c.before);
        m_Form->InvertListedSelection();
        EXPECT_EQ(DrawingSelection(), c.after) << c.before.size();
        EXPECT_EQ(GridSelection(), c.after) << c.before.size();
        EXPECT_EQ(m_Form->Grid()->selectionModel()->selection().size(), c.ranges) << c.before.size();
    }
}

// "Select all" inside a batch of someone else's that takes a row out: the grid follows what the
// drawing holds once the batch ends, not the rows it had when the command ran.
TEST_F(PointListTest, SelectAllInsideAnotherBatchMirrorsTheRowsLeft)
{
    auto pts = MakePoints(6);
    Open();
    Mgr()->LockUpdate();
    delete pts[3];
    m_Form->SelectAllListed();
    Mgr()->UnlockUpdate();
    ASSERT_EQ(m_Form->GetList()->GetCount(), 5);
    EXPECT_EQ(GridSelection(), Range(0, 4));
    EXPECT_EQ(DrawingSelection(), Range(0, 4));
    m_Form->InvertListedSelection();
    EXPECT_TRUE(GridSelection().isEmpty());
    EXPECT_TRUE(DrawingSelection().isEmpty());
}

TEST_F(PointListTest, RangeMarkingSelectsFromTheMarkToTheFocusedRow)
{
    MakePoints(12);
    Open();
    TVirtualTreeView* g = m_Form->Grid();
    auto* m = m_Form->Model();
    g->selectionModel()->setCurrentIndex(m->index(10, 2),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_Form->MarkSelectionStart();
    EXPECT_EQ(m_Form->GetSelectionStartMark(), 10);
    EXPECT_TRUE(GridSelection().isEmpty());
    g->selectionModel()->setCurrentIndex(m->index(4, 2), QItemSelectionModel::NoUpdate);
    m_Form->MarkSelectionEnd();
    EXPECT_EQ(GridSelection(), Range(4, 10));
    EXPECT_EQ(DrawingSelection(), Range(4, 10));
    EXPECT_EQ(m_Form->GetSelectionStartMark(), 4);
}

TEST_F(PointListTest, DeletingRowsSelectsTheRowThatTakesTheirPlace)
{
    struct SCase {
        int from, to;
        int expected; // the row selected afterwards
    } cases[] = {{3, 5, 3}, {7, 9, 6}, {0, 1, 0}};
    for (const SCase& c : cases) {
        for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->FirstEntityObj())
            delete e;
        auto pts = MakePoints(10);
        if (!m_Form)
            Open();
        m_Form->ReloadPoints();
        TVirtualTreeView* g = m_Form->Grid();
        auto* m = m_Form->Model();
        g->selectionModel()->select(QItemSelection(m->index(c.from, 0), m->index(c.to, m->columnCount() - 1)),
                                    QItemSelectionModel::ClearAndSelect);
        const QString survivor = c.expected < c.from ? pts[size_t(c.expected)]->GetCode()
                                                     : pts[size_t(c.to + 1 + c.expected - c.from)]->GetCode();
        m_Form->DeleteSelected();
        EXPECT_EQ(m->rowCount(), 10 - (c.to - c.from + 1)) << c.from;
        EXPECT_EQ(GridSelection(), QList<int>({c.expected})) << c.from;
        EXPECT_EQ(g->FocusedRow(), c.expected) << c.from;
        EXPECT_EQ(Text(c.expected, pcCode), survivor) << c.from;
    }
}

TEST_F(PointListTest, ModelSignalsFollowAddsDeletesAndBatches)
{
    auto pts = MakePoints(5);
    Open();
    auto* m = m_Form->Model();
    QSignalSpy inserted(m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(m, &QAbstractItemModel::modelReset);
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    m_Form->SortByColumnId(pcCode, true);
    reset.clear();
    CEntityPoint* p = NewPoint(0, 0, 0, QStringLiteral("3a")); // after "5": codes that are numbers first
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 5);
    p->SetProperty(gcPROP_NAME, SPropertyValue::FromString(QStringLiteral("n")));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().at(0).value<QModelIndex>().row(), 5);
    EXPECT_EQ(changed.first().at(1).value<QModelIndex>().row(), 5);
    delete pts[0];
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(m->rowCount(), 5);
    EXPECT_TRUE(reset.isEmpty());
    // a batch that adds: one reset at its end
    Mgr()->LockUpdate();
    NewPoint(0, 0, 0, QStringLiteral("9"));
    NewPoint(0, 0, 0, QStringLiteral("8"));
    EXPECT_EQ(m->rowCount(), 5);
    Mgr()->UnlockUpdate();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(m->rowCount(), 7);
    EXPECT_EQ(CodesInGrid(), QStringList({"2", "3", "4", "5", "8", "9", "3a"}));
}

TEST_F(PointListTest, PageJumpMovesTheChosenNumberOfRowsAndIsKept)
{
    MakePoints(40);
    Open();
    m_Form->SetPageJump(10);
    EXPECT_EQ(LoadTreePageRowDelta(PtListKeyOptionsPath()), 10);
    TVirtualTreeView* g = m_Form->Grid();
    g->setFocus();
    g->selectionModel()->setCurrentIndex(m_Form->Model()->index(3, 2),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(g, Qt::Key_PageDown);
    EXPECT_EQ(g->FocusedRow(), 13);
    EXPECT_EQ(GridSelection(), QList<int>({13}));
    QTest::keyClick(g, Qt::Key_PageUp);
    QTest::keyClick(g, Qt::Key_PageUp);
    EXPECT_EQ(g->FocusedRow(), 0);
    // a value no item has becomes Auto when the menu opens
    m_Form->SetPageJump(7);
    emit m_Form->PopupMenu()->aboutToShow();
    EXPECT_EQ(m_Form->GetPageJump(), -1);
}

// A big job's counts are longer than the panel's 200 pixels: the panel widens, no digit is cut.
TEST_F(PointListTest, StatusPanelShowsTheWholeCountLine)
{
    auto pts = MakePoints(12);
    Open();
    QFont big = m_Form->StatusPanel->font();
    big.setPixelSize(40); // as long on screen as a count line of a million points in the usual font
    m_Form->StatusPanel->setFont(big);
    m_Form->SelectAllListed();
    QApplication::processEvents();
    const QString text = m_Form->StatusPanel->text();
    ASSERT_EQ(text, LoadLangMessage(HInstance, 816, 12, 12));
    const int needed = QFontMetrics(big).horizontalAdvance(text);
    ASSERT_GT(needed, 200);
    EXPECT_GE(m_Form->StatusPanel->contentsRect().width(), needed);
}
