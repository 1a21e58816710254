#include "survey/pointlist/PointListModel.h"

#include "app/core/LangSupport.h"
#include "platform/cadengine/EntityPoint.h"
#include "survey/pointlist/FormElencoPunti.h"

TPointListModel::TPointListModel(TFormElencoPunti* form) : QAbstractTableModel(form), m_Form(form) {}

void TPointListModel::SetList(CVirtualListEntity* list)
{
    beginResetModel();
    if (m_List)
        m_List->SetObserver(nullptr);
    m_List = list;
    if (m_List)
        m_List->SetObserver(this);
    endResetModel();
}

void TPointListModel::SetColumns(const std::vector<int>& ids)
{
    beginResetModel();
    m_Columns = ids;
    endResetModel();
}

int TPointListModel::ColumnId(int column) const
{
    return column >= 0 && column < int(m_Columns.size()) ? m_Columns[size_t(column)] : -1;
}

int TPointListModel::ColumnOfId(int id) const
{
    for (size_t i = 0; i < m_Columns.size(); ++i)
        if (m_Columns[i] == id)
            return int(i);
    return -1;
}

CEntityPoint* TPointListModel::PointAt(int row) const
{
    if (m_Resetting || row == m_RemovingRow)
        return nullptr;
    CCadEntity* e = m_List ? m_List->GetItem(row) : nullptr;
    return e && e->GetObjectID() == ECadObjType::Point ? static_cast<CEntityPoint*>(e) : nullptr;
}

QModelIndex TPointListModel::index(int row, int column, const QModelIndex& parent) const
{
    // The view asks for every row's index after rows came or went: bounds checked here, without
    // asking the model's counts through virtual calls a million times.
    if (parent.isValid() || !m_List || row < 0 || column < 0 || row >= m_List->GetCount() ||
        column >= int(m_Columns.size()))
        return {};
    return createIndex(row, column);
}

int TPointListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_List ? 0 : m_List->GetCount();
}

int TPointListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_Columns.size());
}

QVariant TPointListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int id = ColumnId(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_Form->CellText(index.row(), id);
    case Qt::ForegroundRole: {
        const QColor c = m_Form->CellFontColor(index.row(), id);
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::TextAlignmentRole: {
        const TPtListHeaderTable& t = PtListHeaders();
        const int at = FindPtListHeader(t, id);
        const char a = at >= 0 ? t[size_t(at)].Align : 'L';
        return int((a == 'R' ? Qt::AlignRight : a == 'C' ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case ImageRole:
        return m_Form->CellImage(index.row(), id);
    case ColumnIdRole:
        return id;
    default:
        return {};
    }
}

QVariant TPointListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    const int id = ColumnId(section);
    const TPtListHeaderTable& t = PtListHeaders();
    const int at = FindPtListHeader(t, id);
    if (at < 0)
        return {};
    if (role == Qt::DisplayRole)
        return LoadLangString(t[size_t(at)].CaptionId);
    if (role == Qt::TextAlignmentRole) {
        const char a = t[size_t(at)].Align;
        return int((a == 'R' ? Qt::AlignRight : a == 'C' ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (role == ColumnIdRole)
        return id;
    return {};
}

Qt::ItemFlags TPointListModel::flags(const QModelIndex& index) const
{
    // Rows never have children: the view's layout of a million rows then asks nothing more of
    // each row.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

void TPointListModel::ListAboutToReset()
{
    ++m_Changing;
    m_Resetting = true;
    beginResetModel();
}

void TPointListModel::ListReset()
{
    m_Resetting = false;
    endResetModel();
    --m_Changing;
    if (OnRowsChanged)
        OnRowsChanged();
    if (OnSelectionChanged)
        OnSelectionChanged(-1);
}

void TPointListModel::ListAboutToInsert(int row)
{
    beginInsertRows(QModelIndex(), row, row);
}

void TPointListModel::ListInserted(int)
{
    endInsertRows();
    if (OnRowsChanged)
        OnRowsChanged();
}

void TPointListModel::ListAboutToRemove(int row)
{
    ++m_Changing;
    m_RemovingRow = row;
    beginRemoveRows(QModelIndex(), row, row);
}

void TPointListModel::ListRemoved(int)
{
    m_RemovingRow = -1;
    endRemoveRows();
    --m_Changing;
    if (OnRowsChanged)
        OnRowsChanged();
}

void TPointListModel::ListRowChanged(int row)
{
    if (m_Columns.empty() || !m_List || m_List->GetCount() == 0)
        return;
    if (row < 0)
        emit dataChanged(index(0, 0), index(m_List->GetCount() - 1, int(m_Columns.size()) - 1));
    else
        emit dataChanged(index(row, 0), index(row, int(m_Columns.size()) - 1));
}

void TPointListModel::ListSelectionChanged(int row)
{
    if (OnSelectionChanged)
        OnSelectionChanged(row);
}

void TPointListModel::ListDestroyed()
{
    beginResetModel();
    m_List = nullptr;
    endResetModel();
    if (OnListGone)
        OnListGone();
}
