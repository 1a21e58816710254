/*
 * Presents a virtual list entity to Qt views as a flat table and observes that list for changes.
 * The list announces a reset, insertion or removal before and after it happens, and the model
 * turns each pair into Qt's matching begin and end calls, so the two must come paired. The owner's
 * callbacks run after the end call, when the views are up to date again.
 */
#include "mainwindow/VirtualListModel.h"

TVirtualListModel::TVirtualListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Null leaves the table without rows. The old list stops reporting here before the new one starts,
// so the model hears from one list at a time.
void TVirtualListModel::SetList(CVirtualListEntity* list)
{
    beginResetModel();
    if (m_List)
        m_List->SetObserver(nullptr);
    m_List = list;
    if (m_List)
        m_List->SetObserver(this);
    endResetModel();
}

void TVirtualListModel::SetColumns(const std::vector<int>& ids)
{
    beginResetModel();
    m_Columns = ids;
    endResetModel();
}

int TVirtualListModel::ColumnId(int column) const
{
    return column >= 0 && column < int(m_Columns.size()) ? m_Columns[size_t(column)] : -1;
}

// The reverse of ColumnId: the first column showing that id, or -1 when it is not shown.
int TVirtualListModel::ColumnOfId(int id) const
{
    for (size_t i = 0; i < m_Columns.size(); ++i)
        if (m_Columns[i] == id)
            return int(i);
    return -1;
}

// Null during a reset and for the row being removed, so a view painting in between does not reach
// an entity that is going away.
CCadEntity* TVirtualListModel::EntityAt(int row) const
{
    if (m_Resetting || row == m_RemovingRow || !m_List)
        return nullptr;
    return m_List->GetItem(row);
}

QModelIndex TVirtualListModel::index(int row, int column, const QModelIndex& parent) const
{
    // The view asks for every row's index after rows came or went: bounds checked here, without
    // asking the model's counts through virtual calls a million times.
    if (parent.isValid() || !m_List || row < 0 || column < 0 || row >= m_List->GetCount() ||
        column >= int(m_Columns.size()))
        return {};
    return createIndex(row, column);
}

int TVirtualListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_List ? 0 : m_List->GetCount();
}

int TVirtualListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_Columns.size());
}

Qt::ItemFlags TVirtualListModel::flags(const QModelIndex& index) const
{
    // Rows never have children: the view's layout of a million rows then asks nothing more of
    // each row.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

void TVirtualListModel::ListAboutToReset()
{
    // Stays raised until ListReset lowers it, before the callbacks run.
    ++m_Changing;
    m_Resetting = true;
    beginResetModel();
}

void TVirtualListModel::ListReset()
{
    // Cleared first, because views may query rows from within endResetModel and EntityAt would
    // still answer null.
    m_Resetting = false;
    endResetModel();
    --m_Changing;
    if (OnRowsChanged)
        OnRowsChanged();
    if (OnSelectionChanged)
        OnSelectionChanged(-1);
}

void TVirtualListModel::ListAboutToInsert(int row)
{
    beginInsertRows(QModelIndex(), row, row);
}

void TVirtualListModel::ListInserted(int)
{
    endInsertRows();
    if (OnRowsChanged)
        OnRowsChanged();
}

void TVirtualListModel::ListAboutToRemove(int row)
{
    ++m_Changing;
    m_RemovingRow = row;
    beginRemoveRows(QModelIndex(), row, row);
}

void TVirtualListModel::ListRemoved(int)
{
    // Cleared before the end call: once row 4 is gone, the former row 5 is row 4 and EntityAt must
    // find it.
    m_RemovingRow = -1;
    endRemoveRows();
    --m_Changing;
    if (OnRowsChanged)
        OnRowsChanged();
}

void TVirtualListModel::ListRowChanged(int row)
{
    if (m_Columns.empty() || !m_List || m_List->GetCount() == 0)
        return;
    // A negative row means the whole table: with 10 rows and 4 columns the range runs from (0, 0)
    // to (9, 3).
    if (row < 0)
        emit dataChanged(index(0, 0), index(m_List->GetCount() - 1, int(m_Columns.size()) - 1));
    else
        emit dataChanged(index(row, 0), index(row, int(m_Columns.size()) - 1));
}

void TVirtualListModel::ListSelectionChanged(int row)
{
    if (OnSelectionChanged)
        OnSelectionChanged(row);
}

void TVirtualListModel::ListDestroyed()
{
    beginResetModel();
    // The dying list is only forgotten, not called to detach the observer.
    m_List = nullptr;
    endResetModel();
    if (OnListGone)
        OnListGone();
}
