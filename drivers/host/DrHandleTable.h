#pragma once
// Objects of one kind held by 32-bit handles (0 for none), for what a job's objects seldom have or
// all share (an alternative text, a remark, extra texts, the job's drop log): four bytes in each of
// a hundred thousand points instead of a pointer's eight. One table per kind, made on first use and
// never destroyed, so that objects freed during static teardown still find it; its memory goes
// back whenever no handle is out. The slot of a handle given back serves the next one. Objects never move, so an
// object read through its handle stays where it is while other handles come and go. Taking,
// giving back and finding are locked; the object itself is its holder's, as a member would be.

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

template <class T> class TDRHandleTable {
public:
    static TDRHandleTable& Instance()
    {
        alignas(TDRHandleTable) static unsigned char storage[sizeof(TDRHandleTable)];
        static TDRHandleTable* table = new (storage) TDRHandleTable;
        return *table;
    }

    // A handle to an object as T{} makes it.
    uint32_t Take()
    {
        const std::lock_guard lock(m_lock);
        if (!m_free.empty()) {
            const uint32_t h = m_free.back();
            m_free.pop_back();
            ++m_live;
            return h;
        }
        if (m_slots.size() >= UINT32_MAX - 1)
            throw std::bad_alloc();
        // room for every handle to come back without an allocation in Give
        if (m_free.capacity() < m_slots.size() + 1)
            m_free.reserve(2 * (m_slots.size() + 1));
        m_slots.push_back(std::make_unique<T>());
        ++m_live;
        return uint32_t(m_slots.size());
    }
    // Gives a handle back, its object emptied; 0 is ignored.
    void Give(uint32_t h) noexcept
    {
        if (h == 0)
            return;
        const std::lock_guard lock(m_lock);
        *m_slots[h - 1] = T{};
        m_free.push_back(h); // its room was reserved as the slot was made
        // With no handle out, the table gives its memory back: a module unloaded after its jobs
        // are gone leaves nothing behind.
        if (--m_live == 0) {
            std::vector<std::unique_ptr<T>>().swap(m_slots);
            std::vector<uint32_t>().swap(m_free);
        }
    }
    T& At(uint32_t h)
    {
        const std::lock_guard lock(m_lock);
        return *m_slots[h - 1];
    }

private:
    TDRHandleTable() = default;
    std::mutex m_lock;
    std::vector<std::unique_ptr<T>> m_slots; // each object on its own, so it never moves
    std::vector<uint32_t> m_free;
    size_t m_live = 0;
};
