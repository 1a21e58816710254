#pragma once
// The point list's grid model: row i is item i of the document's point list, a column per
// visible header entry. Nothing is kept per row: every cell is computed when the view asks for
// it (and the view asks only for the rows on screen). The live list reports each change, which
// becomes the model's row signals.

#include "document/VirtualListEntity.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

class CEntityPoint;
class TFormElencoPunti;

class TPointListModel : public QAbstractTableModel, public IVirtualListObserver {
    Q_OBJECT
public:
    // The image index a cell shows (column 0 and column 400), -1 for none.
    static constexpr int ImageRole = Qt::UserRole + 1;
    // The column id of a column.
    static constexpr int ColumnIdRole = Qt::UserRole + 2;

    explicit TPointListModel(TFormElencoPunti* form);

    void SetList(CVirtualListEntity* list);
    CVirtualListEntity* List() const { return m_List; }
    // The visible column ids in their order; the model's columns follow.
    void SetColumns(const std::vector<int>& ids);
    const std::vector<int>& Columns() const { return m_Columns; }
    int ColumnId(int column) const;
    int ColumnOfId(int id) const;
    // The point of a row; null for a row out of range, emptied, or not a point.
    CEntityPoint* PointAt(int row) const;
    // Rows are being taken out or the list refilled: an entity on its way out must not be
    // reached (the selection model reports the rows it drops meanwhile).
    bool IsChanging() const { return m_Changing > 0; }

    // What the form hears of the list beyond the row signals.
    std::function<void(int row)> OnSelectionChanged; // -1: all
    std::function<void()> OnRowsChanged;             // rows came or went (or a reset)
    std::function<void()> OnListGone;                // the document closes

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // IVirtualListObserver
    void ListAboutToReset() override;
    void ListReset() override;
    void ListAboutToInsert(int row) override;
    void ListInserted(int row) override;
    void ListAboutToRemove(int row) override;
    void ListRemoved(int row) override;
    void ListRowChanged(int row) override;
    void ListSelectionChanged(int row) override;
    void ListDestroyed() override;

private:
    TFormElencoPunti* m_Form;
    CVirtualListEntity* m_List = nullptr;
    std::vector<int> m_Columns;
    int m_Changing = 0;
    int m_RemovingRow = -1; // its entity is on its way out
    bool m_Resetting = false;
};
