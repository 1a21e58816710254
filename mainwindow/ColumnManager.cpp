/*
 * Keeps a grid's columns as a vector of records whose sequence is the column order. Plain indexes
 * count every record, while visible positions skip hidden ones; VisibleToIndex translates between
 * the two. Swapping and sorting move whole records, so an index names a place and ValueId tells
 * what is shown there. The setters change records only; LoadLayout is what pushes column count and
 * widths to the grid.
 */
#include "mainwindow/ColumnManager.h"

#include "app/core/IniManager.h"
#include "platform/ui/BrvDrawGrid.h"

#include <utility>

// A negative count makes an empty layout. Each column starts out showing the value of its own
// index.
CColumnManager::CColumnManager(int count, TBrvDrawGrid* grid) : m_grid(grid), m_records(size_t(std::max(0, count)))
{
    for (int i = 0; i < Count(); ++i)
        m_records[size_t(i)].ValueId = i;
}

void CColumnManager::SetCaption(int i, const QByteArray& text)
{
    if (Valid(i))
        m_records[size_t(i)].Caption = text;
}

void CColumnManager::SetColumnId(int i, int32_t id)
{
    if (Valid(i))
        m_records[size_t(i)].ValueId = id;
}

void CColumnManager::SetWidth(int i, int32_t width)
{
    if (Valid(i))
        m_records[size_t(i)].Width = width;
}

void CColumnManager::SetOrder(int i, int32_t order)
{
    if (Valid(i))
        m_records[size_t(i)].Order = order;
}

int CColumnManager::VisibleCount() const
{
    int n = 0;
    for (const SColumnRecord& r : m_records)
        n += r.Visible;
    return n;
}

int CColumnManager::SetVisible(int i, bool visible)
{
    if (Valid(i))
        m_records[size_t(i)].Visible = visible;
    return VisibleCount();
}

// Changes the first record with this id only; an unknown id changes nothing and the count is still
// returned.
int CColumnManager::SetVisibleById(int32_t id, bool visible)
{
    for (SColumnRecord& r : m_records)
        if (r.ValueId == id) {
            r.Visible = visible;
            break;
        }
    return VisibleCount();
}

QByteArray CColumnManager::GetCaption(int i) const
{
    return Valid(i) ? m_records[size_t(i)].Caption : QByteArray();
}

bool CColumnManager::IsVisible(int i) const
{
    return Valid(i) && m_records[size_t(i)].Visible;
}

int32_t CColumnManager::GetWidth(int i) const
{
    return Valid(i) ? m_records[size_t(i)].Width : 0;
}

int32_t CColumnManager::GetColumnId(int i) const
{
    return Valid(i) ? m_records[size_t(i)].ValueId : -1;
}

int CColumnManager::VisibleToIndex(int p) const
{
    if (p < 0)
        return -1;
    // The && lets p count down on visible records only. With visible, hidden, visible and p = 1,
    // record 0 lowers p to 0, record 1 is skipped and 2 is returned.
    for (int i = 0; i < Count(); ++i)
        if (m_records[size_t(i)].Visible && p-- == 0)
            return i;
    return -1;
}

int32_t CColumnManager::GetVisibleColumnId(int p) const
{
    const int i = VisibleToIndex(p);
    return i < 0 ? -1 : m_records[size_t(i)].ValueId;
}

// Hidden records between the two keep their places; if either position does not exist, nothing
// moves.
void CColumnManager::SwapVisibleColumns(int a, int b)
{
    const int ia = VisibleToIndex(a);
    const int ib = VisibleToIndex(b);
    if (ia >= 0 && ib >= 0)
        std::swap(m_records[size_t(ia)], m_records[size_t(ib)]);
}

// An exchange sort, smallest Order first. It is not stable: orders 2, 2, 1 end with the two equal
// records reversed.
void CColumnManager::SortByOrder()
{
    for (int p = 0; p + 1 < Count(); ++p)
        for (int q = p + 1; q < Count(); ++q)
            if (m_records[size_t(q)].Order < m_records[size_t(p)].Order)
                std::swap(m_records[size_t(p)], m_records[size_t(q)]);
}

void CColumnManager::SaveLayout(const QString& section, TIniManager* ini) const
{
    if (!m_grid || !ini)
        return;
    ini->SetIniInteger(section, QStringLiteral("COL_COUNT"), Count());
    // Order is not written: the key number k carries the sequence, so a sort survives only through
    // the places it gave the records.
    for (int k = 0; k < Count(); ++k) {
        const SColumnRecord& r = m_records[size_t(k)];
        ini->SetIniString(section, QStringLiteral("CAPTION_%1").arg(k), QString::fromLatin1(r.Caption));
        ini->SetIniInteger(section, QStringLiteral("WIDTH_%1").arg(k), r.Width);
        ini->SetIniBoolean(section, QStringLiteral("VISIBLE_%1").arg(k), r.Visible);
        ini->SetIniInteger(section, QStringLiteral("V_ID_%1").arg(k), r.ValueId);
    }
}

void CColumnManager::LoadLayout(const QString& section, TIniManager* ini)
{
    if (!m_grid || !ini)
        return;
    // A section without a count reads as 0 and is left alone like one with too many columns.
    const int c = ini->GetIniInteger(section, QStringLiteral("COL_COUNT"), 0);
    if (c <= 0 || c > Count())
        return; // written for another grid: the present layout stays
    std::vector<int> widths;
    for (int k = 0; k < c; ++k) {
        SColumnRecord& r = m_records[size_t(k)];
        r.Caption = ini->GetIniString(section, QStringLiteral("CAPTION_%1").arg(k)).toLatin1();
        r.Width = ini->GetIniInteger(section, QStringLiteral("WIDTH_%1").arg(k), 0);
        r.Visible = ini->GetIniBoolean(section, QStringLiteral("VISIBLE_%1").arg(k), true);
        r.ValueId = ini->GetIniInteger(section, QStringLiteral("V_ID_%1").arg(k), k);
        if (r.Visible)
            widths.push_back(r.Width);
    }
    // Grid columns are the visible records only: widths 80, 60 (hidden) and 120 give two columns,
    // 80 and 120. The count is set first so that the columns exist when their widths arrive.
    m_grid->SetColCount(int(widths.size()));
    for (size_t i = 0; i < widths.size(); ++i)
        m_grid->SetColWidth(int(i), widths[i]);
}
