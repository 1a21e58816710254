#include "document/VirtualListEntity.h"

#include "document/DocumentHooks.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/ui/WindowMessages.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {
// EUIDs are small and dense; one beyond this is looked for by walking the rows instead of taking
// a slot of the index.
constexpr uint32_t kMaxIndexedEuid = 1u << 26;

// A row's number and its place in the present order.
struct SOrd {
    double Num;
    uint32_t Row;
};

std::vector<SOrd> NumberedRows(const std::vector<double>& nums)
{
    std::vector<SOrd> order(nums.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = {nums[i], uint32_t(i)};
    return order;
}

void Reorder(std::vector<CCadEntity*>& items, const std::vector<SOrd>& order)
{
    // In place, keeping the rows' spare room: the next added row then moves rows, never all of
    // them to a new block.
    const std::vector<CCadEntity*> before(items);
    for (size_t i = 0; i < order.size(); ++i)
        items[i] = before[order[i].Row];
}
} // namespace

CVirtualListEntity::CVirtualListEntity(CCadManager* manager) : m_Manager(manager)
{
    if (m_Manager)
        m_Manager->IGetNotifyManager()->RegisterReceiver(this);
}

CVirtualListEntity::~CVirtualListEntity()
{
    if (IVirtualListObserver* o = std::exchange(m_Observer, nullptr))
        o->ListDestroyed();
    m_Items.clear();
    Detach();
}

void CVirtualListEntity::Detach()
{
    if (m_Manager)
        m_Manager->IGetNotifyManager()->UnregisterReceiver(this);
    m_Manager = nullptr;
}

HRESULT CVirtualListEntity::QueryInterface(REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return E_NOINTERFACE;
}

void CVirtualListEntity::AddTypeFilter(int32_t type, int32_t subtype)
{
    if (m_FilterCount >= MaxTypeFilters)
        return;
    m_FilterTypes[m_FilterCount] = type;
    m_FilterSubtypes[m_FilterCount] = subtype;
    ++m_FilterCount;
}

bool CVirtualListEntity::PassesFilter(const CCadEntity* e) const
{
    if (!e)
        return false;
    const int32_t type = int32_t(e->GetObjectID());
    const int32_t* end = m_FilterTypes + m_FilterCount;
    const int32_t* at = std::find(m_FilterTypes, end, type);
    if (at == end)
        return false;
    const int32_t subtype = m_FilterSubtypes[at - m_FilterTypes];
    if (type != int32_t(ECadObjType::Point) || !(subtype & SubtypeFieldBookPoints))
        return true;
    const auto* point = static_cast<const CEntityPoint*>(e);
    const uint32_t uid = uint32_t(point->GetFieldBookUID());
    if (!uid)
        return false;
    TSmartRef<IFBPoint> fb = fbPointFromUID(uid);
    if (!fb || fb->GetStatus() != 0)
        return false;
    return fb->PointListFilter();
}

void CVirtualListEntity::Refill(bool inOrder)
{
    m_Items.clear();
    Invalidate();
    if (!m_Manager)
        return;
    for (CCadEntity* e = m_Manager->FirstEntityObj(); e; e = m_Manager->NextEntityObj(e)) {
        if (!e->IsVisible() || !PassesFilter(e) || e->GetEntityGroup())
            continue;
        m_Items.push_back(e);
    }
    if (!inOrder)
        std::reverse(m_Items.begin(), m_Items.end());
}

void CVirtualListEntity::ResetWith(bool inOrder, bool sort)
{
    if (m_Observer)
        m_Observer->ListAboutToReset();
    Refill(inOrder);
    if (sort)
        SortItems();
    if (m_Observer)
        m_Observer->ListReset();
}

void CVirtualListEntity::Clear()
{
    if (m_Observer)
        m_Observer->ListAboutToReset();
    m_Items.clear();
    Invalidate();
    if (m_Observer)
        m_Observer->ListReset();
}

void CVirtualListEntity::Rebuild(bool inOrder)
{
    m_Comparator = nullptr;
    ResetWith(inOrder, false);
}

void CVirtualListEntity::Reload()
{
    ResetWith(true, true);
}

void CVirtualListEntity::SortItems()
{
    // rows emptied inside a batch go before any sort
    m_Items.erase(std::remove(m_Items.begin(), m_Items.end(), nullptr), m_Items.end());
    Invalidate();
    if (!m_Comparator)
        return;
    const EEntitySortKey key = SortKeyOfComparator(m_Comparator);
    if (key == EEntitySortKey::None) {
        // A comparator of someone else's: it is asked at each comparison.
        std::stable_sort(m_Items.begin(), m_Items.end(), m_Comparator);
    } else if (SortKeyIsNumberAndCode(key)) {
        // A number for each row, computed once, then the code within runs of equal numbers
        // only (a sort by Y parses hardly a code); the row's place in the present order breaks
        // the last ties, so that equal rows keep their order. The order is that of the
        // comparator: number, code, place.
        std::vector<SOrd> order;
        {
            std::vector<double> nums;
            MakeSortNumbers(key, m_Items, nums);
            order = NumberedRows(nums);
        }
        // NaN never reaches here (keys are made sortable), so < is a strict weak order. Rows
        // already in order of their numbers (a sort by code: all 0) are left as they are.
        auto byNumber = [](const SOrd& a, const SOrd& b) { return a.Num != b.Num ? a.Num < b.Num : a.Row < b.Row; };
        if (!std::is_sorted(order.begin(), order.end(), byNumber))
            std::sort(order.begin(), order.end(), byNumber);
        std::vector<QStringView> codes;
        struct SRunKey {
            SCompactCodeKey Code;
            uint32_t Pos;
        };
        std::vector<SRunKey> run;
        for (size_t i = 0; i < order.size();) {
            size_t j = i + 1;
            while (j < order.size() && order[j].Num == order[i].Num)
                ++j;
            if (j - i > 1) {
                codes.resize(j - i);
                run.resize(j - i);
                for (size_t k = i; k < j; ++k) {
                    const CCadEntity* e = m_Items[order[k].Row];
                    codes[k - i] = e ? e->GetCodeView() : QStringView();
                    run[k - i] = {SCompactCodeKey::Of(SCodeKey::Of(codes[k - i])), uint32_t(k - i)};
                }
                // Two integers decide most comparisons, the codes' texts the rest; positions
                // within the run are in row order: they are the last tie-break.
                std::sort(run.begin(), run.end(), [&](const SRunKey& a, const SRunKey& b) {
                    if (const int c = CompareCompactCodeKeys(a.Code, b.Code))
                        return c < 0;
                    if (const int c = ComparePointCodes(codes[a.Pos], codes[b.Pos]))
                        return c < 0;
                    return a.Pos < b.Pos;
                });
                std::vector<SOrd> sorted(j - i);
                for (size_t k = 0; k < run.size(); ++k)
                    sorted[k] = order[i + run[k].Pos];
                std::copy(sorted.begin(), sorted.end(), order.begin() + std::ptrdiff_t(i));
            }
            i = j;
        }
        Reorder(m_Items, order);
    } else {
        // A free text: every row's key computed once; the row's place in the present order
        // breaks the last ties, so that equal rows keep their order.
        std::vector<SEntitySortKey> keys;
        MakeSortKeys(key, m_Items, keys);
        std::vector<double> nums(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            nums[i] = keys[i].Num;
        std::vector<SOrd> order = NumberedRows(nums);
        std::sort(order.begin(), order.end(), [&](const SOrd& a, const SOrd& b) {
            if (a.Num != b.Num)
                return a.Num < b.Num;
            if (const int c = CompareSortKeys(key, keys[a.Row], keys[b.Row]))
                return c < 0;
            return a.Row < b.Row;
        });
        Reorder(m_Items, order);
    }
    if (!m_Ascending)
        std::reverse(m_Items.begin(), m_Items.end());
}

void CVirtualListEntity::Sort(bool ascending, TComparator comparator)
{
    if (m_Observer)
        m_Observer->ListAboutToReset();
    m_Ascending = ascending;
    m_Comparator = comparator;
    SortItems();
    if (m_Observer)
        m_Observer->ListReset();
}

CVirtualListEntity::TComparator CVirtualListEntity::ComparatorOfKey(int key)
{
    static constexpr TComparator keys[] = {
        LessByType,      LessByCode,   LessByName, LessByLayer,       LessByColour, LessBySymbol, LessByBrushSymbol,
        LessByPerimeter, LessByLength, LessByArea, LessByVertexCount, LessByRefX,   LessByRefY,   LessByRefZ};
    return key >= 1 && key <= 14 ? keys[key - 1] : nullptr;
}

void CVirtualListEntity::SortByKey(bool ascending, int key)
{
    if (TComparator c = ComparatorOfKey(key))
        Sort(ascending, c);
}

int CVirtualListEntity::GetSelCount() const
{
    // The listed rows only: the drawing may have other entities selected (polylines, models,
    // images) and points the list does not show.
    if (!m_Manager || m_Manager->GetSelEntityCount() == 0)
        return 0;
    return int(std::count_if(m_Items.begin(), m_Items.end(), [](const CCadEntity* e) { return e && e->ISSelected(); }));
}

CCadEntity* CVirtualListEntity::GetItem(int index) const
{
    return index >= 0 && index < GetCount() ? m_Items[size_t(index)] : nullptr;
}

void CVirtualListEntity::Invalidate() const
{
    m_Indexed = false;
    m_RowLog.clear();
}

void CVirtualListEntity::Reindex() const
{
    m_RowLog.clear();
    const int n = GetCount();
    for (int i = 0; i < n; ++i) {
        const CCadEntity* e = m_Items[size_t(i)];
        const uint32_t euid = e ? e->GetEUID() : 0;
        if (!euid || euid > kMaxIndexedEuid)
            continue;
        if (euid >= m_RowOfEuid.size())
            m_RowOfEuid.resize(std::max<size_t>(euid + 1, m_RowOfEuid.size() * 3 / 2));
        m_RowOfEuid[euid] = {i, 0};
    }
    m_Indexed = true;
}

void CVirtualListEntity::LogRow(int32_t entry, const CCadEntity* inserted)
{
    if (!m_Indexed)
        return;
    if (m_RowLog.size() >= MaxRowLog) {
        Invalidate(); // rebuilt at the next look-up
        return;
    }
    m_RowLog.push_back(entry);
    const uint32_t euid = inserted ? inserted->GetEUID() : 0;
    if (!euid || euid > kMaxIndexedEuid)
        return;
    if (euid >= m_RowOfEuid.size())
        m_RowOfEuid.resize(std::max<size_t>(euid + 1, m_RowOfEuid.size() * 3 / 2));
    m_RowOfEuid[euid] = {entry, uint32_t(m_RowLog.size())};
}

int CVirtualListEntity::IndexOf(const CBaseEntity* e) const
{
    if (!e)
        return -1;
    const uint32_t euid = e->GetEUID();
    if (!euid || euid > kMaxIndexedEuid) {
        auto it = std::find(m_Items.begin(), m_Items.end(), e);
        return it == m_Items.end() ? -1 : int(it - m_Items.begin());
    }
    if (!m_Indexed)
        Reindex();
    if (euid >= m_RowOfEuid.size())
        return -1;
    SRowSlot& slot = m_RowOfEuid[euid];
    int32_t r = slot.Row;
    if (r < 0)
        return -1;
    for (size_t k = slot.LogAt; k < m_RowLog.size(); ++k) {
        const int32_t at = m_RowLog[k];
        if (at >= 0) {
            r += r >= at;
        } else if (r == ~at) {
            slot.Row = -1; // its row went
            return -1;
        } else {
            r -= r > ~at;
        }
    }
    slot = {r, uint32_t(m_RowLog.size())};
    // An entity not listed any more (or never) keeps a stale slot: the row must hold it.
    return r < GetCount() && m_Items[size_t(r)] == e ? r : -1;
}

void CVirtualListEntity::InsertSorted(CCadEntity* e)
{
    auto at = m_Items.end();
    if (m_Comparator) {
        TComparator less = m_Comparator;
        at = m_Ascending ? std::upper_bound(m_Items.begin(), m_Items.end(), e, less)
                         : std::upper_bound(m_Items.begin(), m_Items.end(), e,
                                            [less](const CCadEntity* a, const CCadEntity* b) { return less(b, a); });
    }
    const int row = int(at - m_Items.begin());
    if (m_Observer)
        m_Observer->ListAboutToInsert(row);
    m_Items.insert(at, e);
    LogRow(row, e);
    if (m_Observer)
        m_Observer->ListInserted(row);
}

void CVirtualListEntity::RemoveRow(int row)
{
    if (m_Observer)
        m_Observer->ListAboutToRemove(row);
    m_Items.erase(m_Items.begin() + row);
    LogRow(~row, nullptr);
    if (m_Observer)
        m_Observer->ListRemoved(row);
}

void CVirtualListEntity::TellOwner()
{
    if (m_OwnerWindow)
        SendMessage(m_OwnerWindow.data(), WM_ENTITYLIST_CHANGED, 0, 0);
}

void CVirtualListEntity::RepaintList()
{
    if (m_ListWindow)
        if (const auto& repaint = DocumentHooks().RepaintWindow)
            repaint(m_ListWindow.data());
}

void CVirtualListEntity::EndBatch()
{
    m_BatchDepth = 0;
    if (m_BatchAddedOrRemoved) {
        Reload();
    } else {
        if (m_BatchChanged && m_Observer)
            m_Observer->ListRowChanged(-1);
        if (m_BatchSelection && m_Observer)
            m_Observer->ListSelectionChanged(-1);
    }
    m_BatchAddedOrRemoved = m_BatchChanged = m_BatchSelection = false;
    TellOwner();
    RepaintList();
}

void CVirtualListEntity::OnNotify(const SGCadNotice& notice)
{
    if (notice.Code == gcNOTIFY_BATCH_BEGIN) {
        ++m_BatchDepth;
        return;
    }
    if (notice.Code == gcNOTIFY_BATCH_END) {
        if (--m_BatchDepth < 1)
            EndBatch();
        return;
    }
    const bool batch = m_BatchDepth >= 1;
    const bool fromManager = notice.Object == static_cast<void*>(m_Manager);

    switch (notice.Code) {
    case gcNOTIFY_ENTITY_ADDED:
    case gcNOTIFY_ENTITY_ADDED2: {
        // Only drawing entities are announced with these codes.
        auto* e = static_cast<CCadEntity*>(notice.Object);
        if (!e || fromManager || !PassesFilter(e) || e->GetEntityGroup())
            return;
        if (batch) {
            m_BatchAddedOrRemoved = true; // listed when the batch ends
            return;
        }
        InsertSorted(e);
        TellOwner();
        return;
    }
    case gcNOTIFY_OBJECT_REMOVED:
    case gcNOTIFY_OBJECT_REMOVED2: {
        if (notice.Object && fromManager) {
            Detach();
            return;
        }
        const int row = IndexOf(static_cast<const CBaseEntity*>(notice.Object));
        if (row < 0)
            return;
        if (batch) {
            // The row stays, empty, until the batch ends: a batch may take out a million rows,
            // and a view painting meanwhile must not reach the entity.
            m_Items[size_t(row)] = nullptr;
            m_BatchAddedOrRemoved = true;
            if (m_Observer)
                m_Observer->ListRowChanged(row);
            return;
        }
        RemoveRow(row);
        TellOwner();
        return;
    }
    case gcNOTIFY_SELECTION_CHANGED: {
        if (batch) {
            m_BatchSelection = true;
            return;
        }
        const int row = fromManager ? -1 : IndexOf(static_cast<const CBaseEntity*>(notice.Object));
        if (!fromManager && row < 0) {
            TellOwner(); // no row changes, but the count of selected entities does
            return;
        }
        if (m_Observer)
            m_Observer->ListSelectionChanged(row);
        TellOwner();
        RepaintList();
        return;
    }
    default: {
        if (batch) {
            m_BatchChanged = true;
            return;
        }
        // One listed entity changed: its row; anything else (a layer renamed, a symbol, the
        // manager) may show in any row.
        const int row = fromManager ? -1 : IndexOf(static_cast<const CBaseEntity*>(notice.Object));
        if (m_Observer)
            m_Observer->ListRowChanged(row);
        TellOwner();
        RepaintList();
        return;
    }
    }
}
