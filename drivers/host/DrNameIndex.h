#pragma once
// The first index of each name among a job's stations or known points: an open table of the
// indexes alone (four bytes a slot), whose names are read from the objects themselves through the
// caller's nameAt(index), which gives anything that reads as a std::u16string_view. A map keyed by the names would cost a node of some fifty bytes for each
// of a job's hundred thousand points. The names must not change while they are in the table.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class TDRNameIndex {
public:
    // The index kept for that name, or -1.
    template <class NameAt> int32_t Find(std::u16string_view name, const NameAt& nameAt) const
    {
        if (m_slots.empty())
            return -1;
        for (size_t i = Home(name);; i = Next(i)) {
            const int32_t at = m_slots[i];
            if (at < 0)
                return -1;
            if (nameAt(at) == name)
                return at;
        }
    }

    // Keeps index under the name of its object; of two of a name, the lower index.
    template <class NameAt> void Add(int32_t index, const NameAt& nameAt)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            Grow(nameAt);
        const auto name = nameAt(index);
        for (size_t i = Home(name);; i = Next(i)) {
            int32_t& at = m_slots[i];
            if (at < 0) {
                at = index;
                ++m_count;
                return;
            }
            if (at == index)
                return;
            if (nameAt(at) == name) {
                at = std::min(at, index);
                return;
            }
        }
    }

    // Takes index out, when it is the one kept for the name of its object; whether it was.
    template <class NameAt> bool Remove(int32_t index, const NameAt& nameAt)
    {
        if (m_slots.empty())
            return false;
        size_t i = Home(nameAt(index));
        for (;; i = Next(i)) {
            if (m_slots[i] < 0)
                return false;
            if (m_slots[i] == index)
                break;
        }
        m_slots[i] = -1;
        --m_count;
        // the entries after the gap that could not stand in their home slot move back into it
        for (size_t j = Next(i); m_slots[j] >= 0; j = Next(j)) {
            const size_t home = Home(nameAt(m_slots[j]));
            const bool stays = i < j ? (home > i && home <= j) : (home > i || home <= j);
            if (!stays) {
                m_slots[i] = m_slots[j];
                m_slots[j] = -1;
                i = j;
            }
        }
        return true;
    }

    void Clear()
    {
        m_slots.clear();
        m_count = 0;
    }
    size_t Size() const { return m_count; }

private:
    size_t Home(std::u16string_view name) const { return std::hash<std::u16string_view>{}(name) & (m_slots.size() - 1); }
    size_t Next(size_t i) const { return (i + 1) & (m_slots.size() - 1); }

    template <class NameAt> void Grow(const NameAt& nameAt)
    {
        std::vector<int32_t> old(std::max<size_t>(16, m_slots.size() * 2), -1);
        old.swap(m_slots);
        m_count = 0;
        for (const int32_t at : old)
            if (at >= 0)
                Add(at, nameAt);
    }

    std::vector<int32_t> m_slots; // -1 where empty; the size a power of two
    size_t m_count = 0;
};
