#pragma once
// The owner-drawn grid of the original windows, as far as its layout goes: a column count and
// the width of each column. Windows draw their cells through the table view underneath.

#include <QTableWidget>

class TBrvDrawGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TBrvDrawGrid(QWidget* parent = nullptr) : QTableWidget(parent) {}
    int ColCount() const { return columnCount(); }
    void SetColCount(int count) { setColumnCount(std::max(0, count)); }
    int ColWidth(int column) const { return columnWidth(column); }
    void SetColWidth(int column, int width) { setColumnWidth(column, std::max(0, width)); }
};
