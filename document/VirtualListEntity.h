#pragma once
// A live, sortable list of some of a drawing's entities: the rows behind the point list and
// entity list windows. It keeps itself up to date from the CAD manager's notices and tells its
// owner window with message 1025 after its rows changed; an observer (the grid's model) hears
// each change as it happens: which row was inserted, removed or changed, or that all changed.
//
// Built for a million rows: a notice about one entity finds its row in constant time (rows are
// indexed by EUID; rows inserted or removed since the index was built are a short log replayed
// on look-up, not a re-index), an added entity goes to its sorted place, a batch refills only
// when entities came or went during it, and a sort computes every row's key once.

#include "document/EntitySortComparators.h"
#include "platform/cadengine/NotifyManager.h"

#include <QObject>
#include <QPointer>

#include <vector>

class CCadManager;
class CCadEntity;
class CBaseEntity;

// Sent (synchronously) to the owner window after the rows changed.
inline constexpr unsigned WM_ENTITYLIST_CHANGED = 1025; // WM_USER + 1

// What a view of the list hears; every About call comes before the list changes and its pair
// after. Rows are those of the list at the time of the call.
class IVirtualListObserver {
public:
    virtual ~IVirtualListObserver() = default;
    virtual void ListAboutToReset() = 0;
    virtual void ListReset() = 0;
    virtual void ListAboutToInsert(int row) = 0;
    virtual void ListInserted(int row) = 0;
    virtual void ListAboutToRemove(int row) = 0;
    virtual void ListRemoved(int row) = 0;
    // A row's entity changed; -1: any row may have.
    virtual void ListRowChanged(int row) = 0;
    // A row's entity was selected or unselected; -1: the selection changed as a whole.
    virtual void ListSelectionChanged(int row) = 0;
    // The list is going away (its document closes): forget it.
    virtual void ListDestroyed() {}
};

class CVirtualListEntity : public INotifyReceiver {
public:
    using TComparator = TEntityComparator;
    static constexpr int MaxTypeFilters = 32;
    // Subtype bit on type 10: only points with a usable field-book record that the book's point
    // list shows.
    static constexpr int SubtypeFieldBookPoints = 1;

    explicit CVirtualListEntity(CCadManager* manager);
    ~CVirtualListEntity() override;
    CVirtualListEntity(const CVirtualListEntity&) = delete;
    CVirtualListEntity& operator=(const CVirtualListEntity&) = delete;

    void SetListWindow(QObject* window) { m_ListWindow = window; }
    void SetOwnerWindow(QObject* window) { m_OwnerWindow = window; }
    QObject* GetOwnerWindow() const { return m_OwnerWindow.data(); }
    // One observer (or none); not owned.
    void SetObserver(IVirtualListObserver* observer) { m_Observer = observer; }

    // Type filter: after ClearTypeFilter nothing passes until pairs are added (at most 32).
    void ClearTypeFilter() { m_FilterCount = 0; }
    void AddTypeFilter(int32_t type, int32_t subtype);
    int GetTypeFilterCount() const { return m_FilterCount; }
    bool PassesFilter(const CCadEntity* e) const;

    void Clear();
    // Refills in the manager's order (or its reverse) and leaves the rows unsorted.
    void Rebuild(bool inOrder);
    // Refills and sorts again with the current comparator and direction.
    void Reload();
    void Sort(bool ascending, TComparator comparator);
    // Keys 1 to 14 (type, code, name, layer, colour, symbol, brush, perimeter, length, area,
    // vertex count, X, Y, Z); any other key changes nothing.
    void SortByKey(bool ascending, int key);
    static TComparator ComparatorOfKey(int key);
    TComparator GetComparator() const { return m_Comparator; }
    bool IsAscending() const { return m_Ascending; }

    // Inside a batch a removed entity leaves an empty row (GetItem answers null) until the
    // batch ends.
    int GetCount() const { return int(m_Items.size()); }
    int GetSelCount() const;
    CCadEntity* GetItem(int index) const;
    // The rows in order (null for a row emptied inside a batch).
    const std::vector<CCadEntity*>& Items() const { return m_Items; }
    // Constant time: at most MaxRowLog logged inserts and removals are replayed (the index is
    // rebuilt, once, after more).
    int IndexOf(const CBaseEntity* e) const;
    static constexpr size_t MaxRowLog = 1024;
    CCadManager* GetCadManager() const { return m_Manager; }
    // Whether a batch of the manager is open.
    bool InBatch() const { return m_BatchDepth > 0; }

    // INotifyReceiver
    void OnNotify(const SGCadNotice& notice) override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }

private:
    void Refill(bool inOrder);
    void SortItems();
    void ResetWith(bool inOrder, bool sort);
    void InsertSorted(CCadEntity* e);
    void RemoveRow(int row);
    void TellOwner();
    void RepaintList();
    void Detach();
    void Reindex() const;
    void Invalidate() const;
    void LogRow(int32_t entry, const CCadEntity* inserted);
    void EndBatch();

    CCadManager* m_Manager;
    QPointer<QObject> m_ListWindow;
    QPointer<QObject> m_OwnerWindow;
    IVirtualListObserver* m_Observer = nullptr;
    TComparator m_Comparator = nullptr;
    bool m_Ascending = true;
    std::vector<CCadEntity*> m_Items;
    // Row of each EUID when the index was built or the entity inserted, and how much of the row
    // log had happened by then: the log from there on moves it to its present row.
    struct SRowSlot {
        int32_t Row = -1;
        uint32_t LogAt = 0;
    };
    mutable std::vector<SRowSlot> m_RowOfEuid;
    // Rows inserted (r) and removed (~r) since the index was built, in order.
    mutable std::vector<int32_t> m_RowLog;
    mutable bool m_Indexed = false;
    int32_t m_FilterCount = 1;
    int32_t m_FilterTypes[MaxTypeFilters] = {10};
    int32_t m_FilterSubtypes[MaxTypeFilters] = {0};
    int32_t m_BatchDepth = 0;
    bool m_BatchAddedOrRemoved = false;
    bool m_BatchChanged = false;
    bool m_BatchSelection = false;
};
