// The owner-drawn grid: the owner's drawing lands in its cell over (or instead of) the grid's,
// and the grid reports the user's row selection as select / unselect / toggle, showing the
// owner's selection again without reporting it.

#include "platform/ui/BrvDrawGrid.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {
struct TGridFixture {
    TBrvDrawGrid grid;
    std::set<int> selected; // the owner's selection
    QStringList told;
    TGridFixture()
    {
        grid.SetColCount(3);
        grid.SetRowCount(6);
        grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 3; ++c)
                grid.setItem(r, c, new QTableWidgetItem(QStringLiteral("%1,%2").arg(r).arg(c)));
        // The grid asks the owner through this callback whether a row is selected, so `selected`
        // is the truth and Qt's own selection only mirrors it.
        grid.OnRowIsSelected = [this](int r) { return selected.count(r) > 0; };
        grid.OnSelectRow = [this](int r) {
            told << QStringLiteral("+%1").arg(r);
            selected.insert(r);
        };
        grid.OnUnselectRow = [this](int r) {
            told << QStringLiteral("-%1").arg(r);
            selected.erase(r);
        };
        // erase() returns how many entries it removed: 0 means the row was not selected, so it is
        // inserted instead.
        grid.OnToggleRow = [this](int r) {
            told << QStringLiteral("~%1").arg(r);
            if (!selected.erase(r))
                selected.insert(r);
        };
        grid.resize(400, 300);
        grid.show();
        // Runs the pending show and layout events, so that the cell rectangles used for clicks and
        // pixel checks are the final ones.
        QCoreApplication::processEvents();
    }
    // The result is in viewport coordinates, which is why the tests send their clicks to
    // grid.viewport() and not to the grid.
    QPoint CellCentre(int row, int column) { return grid.visualRect(grid.model()->index(row, column)).center(); }
};
} // namespace

TEST(BrvDrawGrid, TheOwnerDrawsInItsCellOverOrInsteadOfTheGrid)
{
    TGridFixture f;
    std::set<std::pair<int, int>> asked;
    // The callback gets the column before the row, the reverse of model()->index(row, column). The
    // pairs in `asked` follow it: {2, 5} is the last cell.
    f.grid.OnDrawCell = [&](QPainter* p, int column, int row, const QRect& rect, QStyle::State) {
        asked.insert({column, row});
        if (column == 2 && row == 1)
            p->fillRect(rect.adjusted(-50, -50, 50, 50), Qt::red); // kept inside its cell
    };
    const QImage shot = f.grid.viewport()->grab().toImage();
    EXPECT_TRUE(asked.count({0, 0}) && asked.count({2, 5}));
    const QRect cell = f.grid.visualRect(f.grid.model()->index(1, 2));
    EXPECT_EQ(shot.pixelColor(cell.center()), QColor(Qt::red));
    const QRect left = f.grid.visualRect(f.grid.model()->index(1, 1));
    EXPECT_NE(shot.pixelColor(left.center().x(), left.center().y()), QColor(Qt::red));
    // Three pixels above the cell is well inside the 50-pixel overflow of the fill, so red here
    // would mean the painter was not clipped to the cell.
    EXPECT_NE(shot.pixelColor(cell.center().x(), cell.top() - 3), QColor(Qt::red));

    // Without the grid's drawing the cell text is gone: only what the owner draws shows.
    auto textPixels = [&](const QImage& img, const QRect& r) {
        int dark = 0;
        // QRect's bottom() and right() are the last pixels inside the rectangle, hence <= in both
        // loops.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                dark += qGray(img.pixel(x, y)) < 128;
        return dark;
    };
    // Proves that the text of cell "1,1" is dark enough to be counted; without this the 0 expected
    // below would prove nothing.
    EXPECT_GT(textPixels(shot, left), 0);
    f.grid.DefaultDrawing = false;
    f.grid.viewport()->update();
    EXPECT_EQ(textPixels(f.grid.viewport()->grab().toImage(), left), 0);
}

TEST(BrvDrawGrid, RowSelectionIsToldAsSelectUnselectAndToggleAndShownBackSilently)
{
    TGridFixture f;
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, Qt::NoModifier, f.CellCentre(1, 0));
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, Qt::NoModifier, f.CellCentre(3, 1));
    // The plain click on row 3 first takes row 1 back and then selects row 3, so the owner never
    // holds both.
    EXPECT_EQ(f.told, QStringList({"+1", "-1", "+3"}));
    f.told.clear();
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, Qt::ControlModifier, f.CellCentre(4, 1));
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, Qt::ControlModifier, f.CellCentre(3, 2));
    EXPECT_EQ(f.told, QStringList({"~4", "~3"}));
    // From {3}, toggling row 4 inserts it and toggling row 3 erases it.
    EXPECT_EQ(f.selected, (std::set<int>{4}));

    // The owner's selection shown again: the grid selects it and tells nothing.
    f.told.clear();
    f.selected = {0, 2, 5};
    f.grid.ShowRowSelection();
    EXPECT_TRUE(f.told.isEmpty());
    std::set<int> shown;
    // selectedRows() lists only rows selected in every column, so a row shown only in part would
    // be missing from `shown`.
    for (const QModelIndex& i : f.grid.selectionModel()->selectedRows())
        shown.insert(i.row());
    EXPECT_EQ(shown, f.selected);
}
