#pragma once
// The grid model of a live entity list (the point list, the entity list): row i is item i of the
// document's list, a column per visible column id. Nothing is kept per row: every cell is
// computed when the view asks for it (and the view asks only for the rows on screen). The live
// list reports each change, which becomes the model's row signals. A window derives its cells.

#include "document/VirtualListEntity.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

class TVirtualListModel : public QAbstractTableModel, public IVirtualListObserver {
    Q_OBJECT
public:
    // The column id of a column.
    static constexpr int ColumnIdRole = Qt::UserRole + 2;

    explicit TVirtualListModel(QObject* parent);

    void SetList(CVirtualListEntity* list);
    CVirtualListEntity* List() const { return m_List; }
    // The visible column ids in their order; the model's columns follow.
    void SetColumns(const std::vector<int>& ids);
    const std::vector<int>& Columns() const { return m_Columns; }
    int ColumnId(int column) const;
    int ColumnOfId(int id) const;
    // The entity of a row; null for a row out of range, emptied, or on its way out.
    CCadEntity* EntityAt(int row) const;
    // Rows are being taken out or the list refilled: an entity on its way out must not be
    // reached (the selection model reports the rows it drops meanwhile).
    bool IsChanging() const { return m_Changing > 0; }

    // What the window hears of the list beyond the row signals.
    std::function<void(int row)> OnSelectionChanged; // -1: all
    std::function<void()> OnRowsChanged;             // rows came or went (or a reset)
    std::function<void()> OnListGone;                // the document closes

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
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
    CVirtualListEntity* m_List = nullptr;
    std::vector<int> m_Columns;
    int m_Changing = 0;
    int m_RemovingRow = -1; // its entity is on its way out
    bool m_Resetting = false;
};
