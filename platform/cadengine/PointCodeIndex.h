#pragma once
// The drawing's points by code, compared ignoring case. Built on the first look-up and kept up to
// date from then on: entities linked since (whose kind is not known yet when they link) and
// points whose code changed wait in a pending set that the next look-up files.

#include "platform/com/CadBulkAllocator.h"

#include <QStringView>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CCadEntity;
class CEntityPoint;

class CPointCodeIndex {
public:
    CPointCodeIndex();
    ~CPointCodeIndex();
    CPointCodeIndex(const CPointCodeIndex&) = delete;
    CPointCodeIndex& operator=(const CPointCodeIndex&) = delete;

    // A hash of the code as compared ignoring case, made without a folded copy.
    static uint64_t FoldedHash(QStringView code) { return FoldedHashFrom(kHashSeed, code); }
    // The hash of a code that goes on with text after a start whose hash is given.
    static uint64_t FoldedHashFrom(uint64_t startHash, QStringView more);

    bool IsLive() const { return m_Live; }
    void Invalidate();
    // Files every point of the drawing (first: the head of the drawing order).
    void Build(CCadEntity* first);
    // Hooks the manager calls while the index is live.
    void Linked(CCadEntity* e) { m_Pending.insert(e); }
    void Unlinked(CCadEntity* e);
    void CodeChanging(CCadEntity* e);
    // Whether every point filed has a code, and no two the same one (two codes of one hash
    // count as the same: the answer may be no where it is yes, never the other way round).
    bool AllCodesDistinct();
    // The first point in drawing order with that code; null when none.
    CEntityPoint* Find(QStringView code);
    // Whether a point other than e has that code.
    bool HasOtherPoint(QStringView code, const CCadEntity* e);
    // Every point with that code, in no order.
    void FindAll(QStringView code, std::vector<CEntityPoint*>& out);
    // The first number from `from` on (wrapping past the largest) for which prefix followed by
    // the number, written with leading zeros to at least `width` digits, is no point's code
    // (first: the head of the drawing order, whose points the index holds).
    uint64_t FirstFreeNumber(QStringView prefix, int width, uint64_t from, CCadEntity* first);
    // Frees the numbered codes FirstFreeNumber may have gathered.
    void DropNumbered();
    // How many times the numbered codes were gathered (each a walk over the whole drawing).
    uint32_t NumberedBuilds() const { return m_NumberedBuilds; }

private:
    void FlushPending();
    void Remove(CCadEntity* e);

    void Insert(CCadEntity* e);
    CCadEntity* FindHashed(uint64_t hash, QStringView code) const;
    void BuildNumbered(CCadEntity* first);
    // Whether the numbered codes stay right when e, listed under code, is renamed; its number is
    // taken off the bits when no other point keeps it.
    bool KeepNumberedThroughRename(CCadEntity* e, QStringView code);

    static constexpr uint64_t kHashSeed = 1469598103934665603ull; // FNV-1a
    bool m_Live = false;
    // The first point of a hash in an open-addressed table (no allocation a point, one cache
    // line a look-up), the further ones (repeated codes, rare collisions) apart.
    template <class V> class THashTable {
    public:
        V* Find(uint64_t h) const;
        bool TryInsert(uint64_t h, V v); // false when the hash is there already
        void Erase(uint64_t h);
        void Reserve(size_t n);
        size_t Size() const { return m_Count; }

    private:
        struct SSlot {
            uint64_t Hash;
            V Value; // V{}: empty
        };
        size_t Home(uint64_t h) const { return size_t((h ^ (h >> 31)) * 0x9E3779B97F4A7C15ull >> m_Shift); }
        void Grow(size_t size);
        // A big drawing's table is tens of megabytes: taken in huge pages, resident at once.
        std::vector<SSlot, TCadBulkAllocator<SSlot>> m_Slots;
        size_t m_Count = 0;
        int m_Shift = 64;
    };
    // The further points of a hash: a chain each in one array of links, its head by hash, so
    // that a point filed or taken off costs no allocation of its own.
    class TChains {
    public:
        void Add(uint64_t h, CCadEntity* e);
        // Takes one point of the hash off and answers it; null when none.
        CCadEntity* TakeAny(uint64_t h);
        bool Erase(uint64_t h, CCadEntity* e);
        template <class F> void ForEach(uint64_t h, F&& f) const
        {
            if (!m_Count)
                return;
            if (const uint32_t* head = m_Heads.Find(h))
                for (uint32_t i = *head - 1; i != kNone; i = m_Links[i].Next)
                    f(m_Links[i].E);
        }
        bool Empty() const { return m_Count == 0; }

    private:
        static constexpr uint32_t kNone = UINT32_MAX;
        struct SLink {
            CCadEntity* E;
            uint32_t Next;
        };
        void Free(uint32_t i);
        THashTable<uint32_t> m_Heads; // the first link's index + 1
        std::vector<SLink> m_Links;
        uint32_t m_FreeLinks = kNone; // links taken off, chained through Next
        size_t m_Count = 0;
    };
    THashTable<CCadEntity*> m_ByHash;
    TChains m_More;
    std::unordered_set<CCadEntity*> m_Pending;
    // Points whose codes end in digits, by the text before the digits and by number, made when a
    // walk first needs them (see the source); null when not made.
    struct SNumberedList;
    std::unique_ptr<SNumberedList> m_Numbered;
    uint32_t m_NumberedBuilds = 0;
};
