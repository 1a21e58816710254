#pragma once
// A live, sortable list of some of a drawing's entities: the rows behind the point list and
// entity list windows. It keeps itself up to date from the CAD manager's notices (added entities
// are appended, removed ones taken out, a batch of changes ends in one reload) and tells its
// owner window with message 1025 after its rows changed. Grids read it by index.

#include "platform/cadengine/NotifyManager.h"

#include <QPointer>
#include <QObject>

#include <vector>

class CCadManager;
class CCadEntity;

// Sent (synchronously) to the owner window after the rows changed.
inline constexpr unsigned WM_ENTITYLIST_CHANGED = 1025; // WM_USER + 1

class CVirtualListEntity : public INotifyReceiver {
public:
    // First before second; false when either is null.
    using TComparator = bool (*)(const CCadEntity* a, const CCadEntity* b);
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

    // Type filter: after ClearTypeFilter nothing passes until pairs are added (at most 32).
    void ClearTypeFilter() { m_FilterCount = 0; }
    void AddTypeFilter(int32_t type, int32_t subtype);
    int GetTypeFilterCount() const { return m_FilterCount; }
    bool PassesFilter(const CCadEntity* e) const;

    void Clear() { m_Items.clear(); }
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

    int GetCount() const { return int(m_Items.size()); }
    int GetSelCount() const;
    CCadEntity* GetItem(int index) const;
    int IndexOf(const CCadEntity* e) const;
    CCadManager* GetCadManager() const { return m_Manager; }

    // INotifyReceiver
    void OnNotify(const SGCadNotice& notice) override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }

private:
    void Refill(bool inOrder);
    void SortItems();
    void TellOwner();
    void Detach();

    CCadManager* m_Manager;
    QPointer<QObject> m_ListWindow;
    QPointer<QObject> m_OwnerWindow;
    TComparator m_Comparator = nullptr;
    bool m_Ascending = true;
    std::vector<CCadEntity*> m_Items;
    int32_t m_FilterCount = 1;
    int32_t m_FilterTypes[MaxTypeFilters] = {10};
    int32_t m_FilterSubtypes[MaxTypeFilters] = {0};
    int32_t m_BatchDepth = 0;
};

// The order of the lists' sort by code: whole numbers first in numeric order, then every other
// code in text order; -1, 0 or 1. A strict weak order, as sorting needs.
int ComparePointCodes(QStringView a, QStringView b);
