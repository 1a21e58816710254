#pragma once
// The owner-drawn grid of the program's windows: columns of given widths over rows of cells the
// grid draws as usual (when DefaultDrawing is on) and the owner draws over (OnDrawCell). Rows
// are selected whole; the owner keeps which rows are selected: the grid tells what the user did
// (a row selected, unselected, or toggled with Ctrl) and shows the owner's selection again on
// request (ShowRowSelection, from OnRowIsSelected).

#include <QStyle>
#include <QTableWidget>

#include <functional>

class TBrvDrawGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TBrvDrawGrid(QWidget* parent = nullptr);
    int ColCount() const { return columnCount(); }
    void SetColCount(int count) { setColumnCount(std::max(0, count)); }
    int ColWidth(int column) const { return columnWidth(column); }
    void SetColWidth(int column, int width) { setColumnWidth(column, std::max(0, width)); }
    int RowCount() const { return rowCount(); }
    void SetRowCount(int count) { setRowCount(std::max(0, count)); }

    // ---- owner drawing ----
    // Called for every cell painted, after the grid's own drawing when DefaultDrawing is on;
    // rect is the cell in the viewport, state tells selected, focused, enabled.
    std::function<void(QPainter* painter, int column, int row, const QRect& rect, QStyle::State state)> OnDrawCell;
    bool DefaultDrawing = true;
    // The cell drawn again.
    void InvalidateCell(int column, int row);

    // ---- row selection ----
    std::function<bool(int row)> OnRowIsSelected;
    std::function<void(int row)> OnSelectRow;
    std::function<void(int row)> OnUnselectRow;
    std::function<void(int row)> OnToggleRow;
    // Selects the rows OnRowIsSelected answers for, telling nothing back.
    void ShowRowSelection();

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void RowSelectionChanged(const QItemSelection& on, const QItemSelection& off);

    bool m_Showing = false;  // the grid is selecting, not the user
    bool m_Toggling = false; // a Ctrl press is under way
};
