// The list grid against a tree view of top-level rows set up as the grid behaves (whole rows
// selected, the focus over the whole row, rows of one height): after the same keys, scrolls,
// selections and rows coming and going, both show the same pixels, the same current cell, the
// same selection and the same scroll position. Then what the grid alone promises: only the rows
// on screen are asked for, at a million rows too, and an editor follows its cell.

#include "platform/ui/VirtualTreeView.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <set>

namespace {
QList<int> SelectedRowsOf(QAbstractItemView* v)
{
    std::set<int> rows;
    for (const QModelIndex& i : v->selectionModel()->selectedIndexes())
        rows.insert(i.row());
    return QList<int>(rows.begin(), rows.end());
}

// The same model under both views, each with its own selection.
struct TTwoViews {
    QStandardItemModel model{60, 4};
    QWidget window; // one window: both active, or neither
    QTreeView tree{&window};
    TVirtualTreeView grid{&window};
    QLineEdit elsewhere{&window}; // has the focus: a key would give a view without it the focus
    TTwoViews()
    {
        window.resize(620, 290);
        grid.move(310, 0);
        elsewhere.move(0, 260);
        model.setHorizontalHeaderLabels({"Codice", "Nome", "X", "Y"});
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < 4; ++c)
                model.setItem(r, c, new QStandardItem(QStringLiteral("%1-%2").arg(r).arg(c)));
        tree.setRootIsDecorated(false);
        tree.setUniformRowHeights(true);
        tree.setItemsExpandable(false);
        tree.setAllColumnsShowFocus(true);
        tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree.setSelectionBehavior(QAbstractItemView::SelectRows);
        tree.setEditTriggers(QAbstractItemView::NoEditTriggers);
        for (QAbstractItemView* v : Views()) {
            v->setModel(&model);
            v->resize(300, 240);
        }
        window.show();
        for (QHeaderView* h : {tree.header(), grid.header()}) {
            h->resizeSection(0, 90);
            h->resizeSection(1, 110);
        }
        QCoreApplication::processEvents();
        // neither has the focus nor a current cell yet
        elsewhere.setFocus();
        for (QAbstractItemView* v : Views())
            v->selectionModel()->clearCurrentIndex();
        QCoreApplication::processEvents();
    }
    std::vector<QAbstractItemView*> Views() { return {&tree, &grid}; }
    void Both(const std::function<void(QAbstractItemView*)>& step)
    {
        for (QAbstractItemView* v : Views())
            step(v);
        QCoreApplication::processEvents();
    }
    // What a user sees and what the window reads; empty when both agree.
    std::string Differences()
    {
        std::string out;
        auto differ = [&](const char* what, auto a, auto b) {
            if (a != b)
                out += std::string(what) + " differ; ";
            if constexpr (std::is_same_v<decltype(a), int>)
                if (a != b)
                    out += std::to_string(a) + " vs " + std::to_string(b) + "; ";
        };
        differ("focus", tree.hasFocus(), grid.hasFocus());
        differ("current rows", tree.currentIndex().row(), grid.currentIndex().row());
        differ("current columns", tree.currentIndex().column(), grid.currentIndex().column());
        differ("selections", SelectedRowsOf(&tree), SelectedRowsOf(&grid));
        differ("top rows", tree.verticalScrollBar()->value(), grid.verticalScrollBar()->value());
        differ("row ranges", tree.verticalScrollBar()->maximum(), grid.verticalScrollBar()->maximum());
        differ("column offsets", tree.horizontalScrollBar()->value(), grid.horizontalScrollBar()->value());
        const QImage a = tree.viewport()->grab().toImage(), b = grid.viewport()->grab().toImage();
        differ("pixels", a, b);
        if (a != b && a.size() == b.size()) {
            QRect box; // where they differ
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    if (a.pixel(x, y) != b.pixel(x, y))
                        box |= QRect(x, y, 1, 1);
            out += QStringLiteral("in %1,%2 %3x%4; ")
                       .arg(box.x())
                       .arg(box.y())
                       .arg(box.width())
                       .arg(box.height())
                       .toStdString();
        }
        return out;
    }
};
} // namespace

TEST(VirtualTreeView, LooksAndMovesAsATreeViewOfRows)
{
    TTwoViews f;
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        f.Both([&](QAbstractItemView* v) { QTest::keyClick(v, k, m); });
    };
    auto click = [&](int row, int column, Qt::KeyboardModifiers m = Qt::NoModifier) {
        f.Both([&](QAbstractItemView* v) {
            const QRect r = v->visualRect(f.model.index(row, column));
            QTest::mouseClick(v->viewport(), Qt::LeftButton, m, r.center());
        });
        f.elsewhere.setFocus(); // a click gives the focus: to both in turn
        // A click arms the views' delayed scroll to the pressed row (double-click interval plus a
        // little): let it pass here, where the row is in sight, not in a later step of a slow build.
        QTest::qWait(QApplication::doubleClickInterval() + 150);
    };
    auto rows = [&](bool insert, int at, int n) {
        if (insert)
            f.model.insertRows(at, n);
        else
            f.model.removeRows(at, n);
        QCoreApplication::processEvents();
    };
    struct SStep {
        const char* name;
        std::function<void()> run;
    } steps[] = {
        {"nothing yet", [] {}},
        {"Down from no current", [&] { key(Qt::Key_Down); }},
        {"Down", [&] { key(Qt::Key_Down); }},
        {"PageDown", [&] { key(Qt::Key_PageDown); }},
        {"PageDown again", [&] { key(Qt::Key_PageDown); }},
        {"Shift+Down", [&] { key(Qt::Key_Down, Qt::ShiftModifier); }},
        {"Shift+PageUp", [&] { key(Qt::Key_PageUp, Qt::ShiftModifier); }},
        {"End", [&] { key(Qt::Key_End); }},
        {"PageUp", [&] { key(Qt::Key_PageUp); }},
        {"Up", [&] { key(Qt::Key_Up); }},
        {"Right scrolls", [&] { key(Qt::Key_Right); }},
        {"Left scrolls back", [&] { key(Qt::Key_Left); }},
        {"Home", [&] { key(Qt::Key_Home); }},
        {"click", [&] { click(3, 1); }},
        {"Shift+click", [&] { click(7, 2, Qt::ShiftModifier); }},
        {"Ctrl+click", [&] { click(5, 0, Qt::ControlModifier); }},
        {"rows inserted above", [&] { rows(true, 1, 2); }},
        {"rows inserted below", [&] { rows(true, 30, 3); }},
        {"rows removed above", [&] { rows(false, 0, 1); }},
        {"the current row removed", [&] { rows(false, 9, 1); }},
        {"scrolled to a row at the top",
         [&] {
             f.Both([&](QAbstractItemView* v) { v->scrollTo(f.model.index(40, 0), QAbstractItemView::PositionAtTop); });
         }},
        {"rows inserted above the screen", [&] { rows(true, 2, 1); }},
        {"rows removed on screen", [&] { rows(false, 42, 2); }},
        {"scrolled to a row at the centre",
         [&] {
             f.Both(
                 [&](QAbstractItemView* v) { v->scrollTo(f.model.index(20, 3), QAbstractItemView::PositionAtCenter); });
         }},
        {"scrolled to a row at the bottom",
         [&] {
             f.Both(
                 [&](QAbstractItemView* v) { v->scrollTo(f.model.index(30, 0), QAbstractItemView::PositionAtBottom); });
         }},
        {"made visible", [&] { f.Both([&](QAbstractItemView* v) { v->scrollTo(f.model.index(58, 1)); }); }},
        {"a range selected",
         [&] {
             f.Both([&](QAbstractItemView* v) {
                 v->selectionModel()->select(QItemSelection(f.model.index(50, 0), f.model.index(55, 3)),
                                             QItemSelectionModel::ClearAndSelect);
             });
         }},
        {"a single cell selected",
         [&] {
             f.Both([&](QAbstractItemView* v) {
                 v->selectionModel()->select(f.model.index(56, 2), QItemSelectionModel::Select);
             });
         }},
        {"a column moved",
         [&] {
             f.tree.header()->moveSection(2, 1);
             f.grid.header()->moveSection(2, 1);
             QCoreApplication::processEvents();
         }},
        {"a column hidden",
         [&] {
             f.tree.header()->hideSection(3);
             f.grid.header()->hideSection(3);
             QCoreApplication::processEvents();
         }},
        {"a column narrowed",
         [&] {
             f.tree.header()->resizeSection(1, 30);
             f.grid.header()->resizeSection(1, 30);
             QCoreApplication::processEvents();
         }},
        {"End after the changes", [&] { key(Qt::Key_End); }},
    };
    for (const SStep& s : steps) {
        s.run();
        EXPECT_EQ(f.Differences(), "") << s.name;
    }
}

TEST(VirtualTreeView, ShowsTheFocusOverTheWholeRowAsATreeViewDoes)
{
    TTwoViews f;
    f.Both([&](QAbstractItemView* v) {
        v->selectionModel()->setCurrentIndex(f.model.index(4, 2),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
    const QImage unfocused = f.grid.viewport()->grab().toImage();
    QImage images[2];
    f.window.activateWindow();
    if (!QTest::qWaitForWindowActive(&f.window))
        GTEST_SKIP() << "no window is made active on this platform";
    for (int i = 0; i < 2; ++i) {
        QAbstractItemView* v = f.Views()[size_t(i)];
        v->setFocus();
        QCoreApplication::processEvents();
        if (!v->hasFocus())
            GTEST_SKIP() << "no window takes the focus on this platform";
        images[i] = v->viewport()->grab().toImage();
    }
    EXPECT_EQ(images[0], images[1]);
    EXPECT_NE(images[1], unfocused); // the focus frame shows
}

namespace {
// A million rows that count which rows were asked for.
class TCountingModel : public QAbstractTableModel {
public:
    int rows = 1'000'000;
    mutable std::set<int> asked;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        asked.insert(index.row());
        return role == Qt::DisplayRole ? QVariant(QString::number(index.row())) : QVariant();
    }
    void InsertAt(int row)
    {
        beginInsertRows({}, row, row);
        ++rows;
        endInsertRows();
    }
    void RemoveAt(int row)
    {
        beginRemoveRows({}, row, row);
        --rows;
        endRemoveRows();
    }
};
} // namespace

TEST(VirtualTreeView, AsksOnlyForTheRowsOnScreenAtAMillionRows)
{
    TCountingModel model;
    TVirtualTreeView grid;
    grid.setModel(&model);
    grid.resize(300, 200);
    grid.show();
    QCoreApplication::processEvents();
    const int h = grid.RowHeight();
    ASSERT_GT(h, 0);
    auto onScreen = [&] {
        std::set<int> rows;
        for (int r = grid.FirstVisibleRow(); r <= grid.LastVisibleRow(); ++r)
            rows.insert(r);
        return rows;
    };
    auto askedOutside = [&] {
        for (int r : model.asked)
            if (r != 0 && (r < grid.FirstVisibleRow() || r > grid.LastVisibleRow()))
                return r; // row 0 gives the row height
        return -1;
    };
    grid.scrollTo(model.index(900'000, 0), QAbstractItemView::PositionAtTop);
    EXPECT_EQ(grid.FirstVisibleRow(), 900'000);
    EXPECT_EQ(grid.LastVisibleRow(), 900'000 + (grid.viewport()->height() - 1) / h);
    model.asked.clear();
    grid.viewport()->grab();
    EXPECT_EQ(askedOutside(), -1);
    for (int r : onScreen())
        EXPECT_TRUE(model.asked.count(r)) << r;

    // rows coming and going, a change of every row, select all: still only the screen
    grid.selectionModel()->setCurrentIndex(model.index(900'005, 1),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    model.asked.clear();
    model.InsertAt(10);
    model.InsertAt(950'000);
    model.RemoveAt(20);
    emit model.dataChanged(model.index(0, 0), model.index(model.rows - 1, 2));
    grid.selectAll();
    QCoreApplication::processEvents();
    grid.viewport()->grab();
    EXPECT_EQ(askedOutside(), -1);
    EXPECT_EQ(grid.currentIndex().row(), 900'005); // one row more above it, one less
    EXPECT_EQ(grid.SelectedCount(), model.rows);
    EXPECT_EQ(grid.verticalScrollBar()->maximum(), model.rows - grid.viewport()->height() / h);

    // keys and a click at the end of the list
    grid.setCurrentIndex(model.index(5, 0));
    QTest::keyClick(&grid, Qt::Key_End);
    EXPECT_EQ(grid.currentIndex().row(), model.rows - 1);
    EXPECT_EQ(grid.LastVisibleRow(), model.rows - 1);
    const int firstAtEnd = grid.FirstVisibleRow();
    QTest::keyClick(&grid, Qt::Key_PageUp); // a screen up: just above the screen, then shown at its top
    EXPECT_LT(grid.currentIndex().row(), firstAtEnd);
    EXPECT_GE(grid.currentIndex().row(), firstAtEnd - 2);
    EXPECT_EQ(grid.FirstVisibleRow(), grid.currentIndex().row());
    QTest::keyClick(&grid, Qt::Key_Home);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(grid.FirstVisibleRow(), 0);
    EXPECT_EQ(grid.indexAt(QPoint(5, 2 * h + 1)).row(), 2);
    EXPECT_EQ(grid.visualRect(model.index(3, 0)).top(), 3 * h);
}

TEST(VirtualTreeView, AnEditorSitsOnItsCellFollowsTheScrollAndEnds)
{
    TTwoViews f;
    TVirtualTreeView& g = f.grid;
    QStringList texts;
    g.OnNewText = [&](int r, int c, const QString& t) { texts << QStringLiteral("%1:%2:%3").arg(r).arg(c).arg(t); };
    std::vector<std::pair<int, bool>> ended;
    g.OnEdited = [&](int r, int, bool cancelled) { ended.push_back({r, cancelled}); };
    ASSERT_TRUE(g.EditNode(12, 1));
    auto* edit = g.findChild<QLineEdit*>(QStringLiteral("VTStringEditor"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("12-1"));
    EXPECT_EQ(edit->geometry(), g.CellRect(12, 1));
    EXPECT_LE(g.FirstVisibleRow(), 12);
    EXPECT_GE(g.LastVisibleRow(), 12);
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->value() + 2);
    EXPECT_EQ(edit->geometry(), g.CellRect(12, 1));
    edit->setText(QStringLiteral("nuovo"));
    g.EndEditNode();
    EXPECT_FALSE(g.IsEditing());
    EXPECT_EQ(texts, QStringList({"12:1:nuovo"}));
    EXPECT_EQ(ended, (std::vector<std::pair<int, bool>>{{12, false}}));

    // a double click edits the cell under the mouse; Escape cancels
    g.scrollTo(f.model.index(0, 0));
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, g.CellRect(2, 0).center());
    ASSERT_TRUE(g.IsEditing());
    EXPECT_EQ(g.EditRow(), 2);
    EXPECT_EQ(g.EditColumn(), 0);
    g.CancelEditNode();
    EXPECT_EQ(ended.back(), std::make_pair(2, true));
    EXPECT_EQ(texts.size(), 1);
}

TEST(VirtualTreeView, ACheckBoxToggledByClickOrSpaceGoesThroughTheModelAndCanBeRefused)
{
    TTwoViews f;
    TVirtualTreeView& g = f.grid;
    for (int r = 0; r < 5; ++r)
        f.model.item(r, 0)->setCheckable(true); // rows 5 on have no box
    f.model.item(1, 0)->setCheckState(Qt::Checked);
    std::vector<std::pair<int, Qt::CheckState>> told;
    g.OnChecked = [&](int r, Qt::CheckState s) { told.push_back({r, s}); };
    bool refuse = false;
    g.OnChecking = [&](int, Qt::CheckState) { return !refuse; };
    QCoreApplication::processEvents();

    EXPECT_TRUE(g.HasCheckBox(0));
    EXPECT_FALSE(g.HasCheckBox(5));
    EXPECT_TRUE(g.CheckBoxRect(5).isEmpty());
    const QRect box = g.CheckBoxRect(0);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_TRUE(g.CellRect(0, 0).contains(box));
    // The box is drawn where it is clicked: its pixels differ checked and unchecked.
    const QImage before = g.viewport()->grab(box).toImage();
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    EXPECT_EQ(f.model.item(0, 0)->checkState(), Qt::Checked);
    EXPECT_NE(g.viewport()->grab(box).toImage(), before);
    // A second click on the focused box toggles it back and never opens an editor.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    QTest::qWait(g.GetEditDelay() + 100);
    EXPECT_FALSE(g.IsEditing());
    EXPECT_EQ(f.model.item(0, 0)->checkState(), Qt::Unchecked);
    // A click in the row beside the box selects only.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, g.CellRect(1, 1).center());
    EXPECT_EQ(f.model.item(1, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(g.FocusedRow(), 1);
    // Space toggles the focused box; elsewhere in the row it does not.
    g.SetFocusedColumn(0);
    QTest::keyClick(&g, Qt::Key_Space);
    EXPECT_EQ(f.model.item(1, 0)->checkState(), Qt::Unchecked);
    // Refused: nothing changes and nothing is told.
    refuse = true;
    EXPECT_FALSE(g.SetCheckState(2, Qt::Checked));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, g.CheckBoxRect(2).center());
    EXPECT_EQ(f.model.item(2, 0)->checkState(), Qt::Unchecked);
    refuse = false;
    EXPECT_FALSE(g.SetCheckState(5, Qt::Checked)); // no box
    EXPECT_EQ(told, (std::vector<std::pair<int, Qt::CheckState>>{
                        {0, Qt::Checked}, {0, Qt::Unchecked}, {1, Qt::Unchecked}}));
}
