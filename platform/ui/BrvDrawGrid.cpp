/*
 * Paints grid cells through an owner callback and turns changes of Qt's selection into callbacks
 * per row. Selection changes arrive in RowSelectionChanged, where two flags tell the cause.
 * m_Showing silences it while ShowRowSelection writes the owner's rows into the model; m_Toggling,
 * set during a press with Ctrl, sends the rows to OnToggleRow instead of the select and unselect
 * callbacks.
 */
#include "platform/ui/BrvDrawGrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <set>
#include <utility>

namespace {
// Hands each painted cell to the grid's owner.
class TDrawGridDelegate : public QStyledItemDelegate {
public:
    explicit TDrawGridDelegate(TBrvDrawGrid* grid) : QStyledItemDelegate(grid), m_Grid(grid) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (m_Grid->DefaultDrawing)
            QStyledItemDelegate::paint(p, option, index);
        if (m_Grid->OnDrawCell) {
            p->save();
            // Intersecting keeps the clip already set on the painter and narrows it to this cell.
            p->setClipRect(option.rect, Qt::IntersectClip);
            m_Grid->OnDrawCell(p, index.column(), index.row(), option.rect, option.state);
            p->restore();
        }
    }

private:
    TBrvDrawGrid* m_Grid;
};

// A set gives each row once and in ascending order, however the ranges overlap: rows 2 to 4 and 4
// to 5 give 2, 3, 4, 5.
std::set<int> RowsOf(const QItemSelection& s)
{
    std::set<int> rows;
    for (const QItemSelectionRange& r : s)
        for (int row = r.top(); row <= r.bottom(); ++row)
            rows.insert(row);
    return rows;
}
} // namespace

TBrvDrawGrid::TBrvDrawGrid(QWidget* parent) : QTableWidget(parent)
{
    setItemDelegate(new TDrawGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TBrvDrawGrid::RowSelectionChanged);
}

void TBrvDrawGrid::InvalidateCell(int column, int row)
{
    viewport()->update(visualRect(model()->index(row, column)));
}

void TBrvDrawGrid::RowSelectionChanged(const QItemSelection& on, const QItemSelection& off)
{
    if (m_Showing)
        return;
    const std::set<int> selected = RowsOf(on);
    std::set<int> unselected;
    // A row in the off list may also be in the on list or still be selected whole in the model;
    // such a row is not reported as unselected.
    for (int row : RowsOf(off))
        if (!selected.count(row) && !selectionModel()->isRowSelected(row, QModelIndex()))
            unselected.insert(row);
    if (m_Toggling && OnToggleRow) {
        std::set<int> rows = selected;
        rows.insert(unselected.begin(), unselected.end());
        for (int row : rows)
            OnToggleRow(row);
        return;
    }
    // Unselected rows are told first, so an owner that holds one row can clear the old one before
    // it gets the new one.
    if (OnUnselectRow)
        for (int row : unselected)
            OnUnselectRow(row);
    if (OnSelectRow)
        for (int row : selected)
            OnSelectRow(row);
}

void TBrvDrawGrid::ShowRowSelection()
{
    const bool showing = std::exchange(m_Showing, true);
    QItemSelection sel;
    if (OnRowIsSelected && columnCount() > 0)
        for (int row = 0; row < rowCount(); ++row)
            if (OnRowIsSelected(row))
                sel.select(model()->index(row, 0), model()->index(row, columnCount() - 1));
    // An empty selection clears the grid, as happens when OnRowIsSelected is unset.
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    m_Showing = showing;
}

void TBrvDrawGrid::mousePressEvent(QMouseEvent* e)
{
    const bool toggling = std::exchange(m_Toggling, (e->modifiers() & Qt::ControlModifier) != 0);
    QTableWidget::mousePressEvent(e);
    m_Toggling = toggling;
}
