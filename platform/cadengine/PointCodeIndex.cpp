#include "platform/cadengine/PointCodeIndex.h"

#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/numbers/Pow10.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bit>

uint64_t CPointCodeIndex::FoldedHashFrom(uint64_t h, QStringView code)
{
    for (QChar c : code) {
        // Codes are mostly ASCII, whose folding is lowering A to Z.
        char16_t u = c.unicode();
        if (u < 0x80)
            u = char16_t(unsigned(u - u'A') < 26u ? u + 32 : u);
        else
            u = c.toCaseFolded().unicode();
        h ^= u;
        h *= 1099511628211ull;
    }
    return h;
}

template <class V> V* CPointCodeIndex::THashTable<V>::Find(uint64_t h) const
{
    if (m_Slots.empty())
        return nullptr;
    const size_t mask = m_Slots.size() - 1;
    for (size_t i = Home(h);; i = (i + 1) & mask) {
        const SSlot& s = m_Slots[i];
        if (s.Value == V{})
            return nullptr;
        if (s.Hash == h)
            return const_cast<V*>(&s.Value);
    }
}

template <class V> bool CPointCodeIndex::THashTable<V>::TryInsert(uint64_t h, V v)
{
    // Filled up to three quarters before it doubles: with a good hash the runs stay short, and the
    // fresh pages of a big drawing's table cost more than a few more probes.
    if ((m_Count + 1) * 4 > m_Slots.size() * 3)
        Grow(std::max<size_t>(64, m_Slots.size() * 2));
    const size_t mask = m_Slots.size() - 1;
    for (size_t i = Home(h);; i = (i + 1) & mask) {
        SSlot& s = m_Slots[i];
        if (s.Value == V{}) {
            s = {h, v};
            ++m_Count;
            return true;
        }
        if (s.Hash == h)
            return false;
    }
}

template <class V> void CPointCodeIndex::THashTable<V>::Erase(uint64_t h)
{
    if (m_Slots.empty())
        return;
    const size_t mask = m_Slots.size() - 1;
    size_t i = Home(h);
    while (m_Slots[i].Value != V{} && m_Slots[i].Hash != h)
        i = (i + 1) & mask;
    if (m_Slots[i].Value == V{})
        return;
    // Backward shift: the entries after the hole that may move into it do, so that no probe run
    // is broken and no tombstones pile up.
    for (size_t j = (i + 1) & mask; m_Slots[j].Value != V{}; j = (j + 1) & mask) {
        const size_t home = Home(m_Slots[j].Hash);
        // j's entry may fill the hole at i unless its home lies cyclically in (i, j].
        if (((j - home) & mask) >= ((j - i) & mask)) {
            m_Slots[i] = m_Slots[j];
            i = j;
        }
    }
    m_Slots[i] = {0, V{}};
    --m_Count;
}

template <class V> void CPointCodeIndex::THashTable<V>::Reserve(size_t n)
{
    size_t size = 64;
    while (size * 3 < n * 4)
        size *= 2;
    if (size > m_Slots.size())
        Grow(size);
}

template <class V> void CPointCodeIndex::THashTable<V>::Grow(size_t size)
{
    auto old = std::move(m_Slots);
    m_Slots.assign(size, SSlot{0, V{}});
    m_Shift = 64 - std::countr_zero(size);
    m_Count = 0;
    for (const SSlot& s : old)
        if (s.Value != V{})
            TryInsert(s.Hash, s.Value);
}

void CPointCodeIndex::TChains::Add(uint64_t h, CCadEntity* e)
{
    uint32_t i;
    if (m_FreeLinks != kNone) {
        i = m_FreeLinks;
        m_FreeLinks = m_Links[i].Next;
    } else {
        i = uint32_t(m_Links.size());
        m_Links.push_back({});
    }
    // In front of the hash's chain: the order within a chain means nothing.
    uint32_t next = kNone;
    if (uint32_t* head = m_Heads.Find(h)) {
        next = *head - 1;
        *head = i + 1;
    } else {
        m_Heads.TryInsert(h, i + 1);
    }
    m_Links[i] = {e, next};
    ++m_Count;
}

void CPointCodeIndex::TChains::Free(uint32_t i)
{
    m_Links[i] = {nullptr, m_FreeLinks};
    m_FreeLinks = i;
    if (--m_Count == 0) {
        // all gone: the array starts again from nothing, its room kept
        m_Links.clear();
        m_FreeLinks = kNone;
    }
}

CCadEntity* CPointCodeIndex::TChains::TakeAny(uint64_t h)
{
    uint32_t* head = m_Count ? m_Heads.Find(h) : nullptr;
    if (!head)
        return nullptr;
    const uint32_t i = *head - 1;
    CCadEntity* e = m_Links[i].E;
    if (m_Links[i].Next == kNone)
        m_Heads.Erase(h);
    else
        *head = m_Links[i].Next + 1;
    Free(i);
    return e;
}

bool CPointCodeIndex::TChains::Erase(uint64_t h, CCadEntity* e)
{
    uint32_t* head = m_Count ? m_Heads.Find(h) : nullptr;
    if (!head)
        return false;
    uint32_t prev = kNone;
    for (uint32_t i = *head - 1; i != kNone; prev = i, i = m_Links[i].Next) {
        if (m_Links[i].E != e)
            continue;
        const uint32_t next = m_Links[i].Next;
        if (prev != kNone)
            m_Links[prev].Next = next;
        else if (next != kNone)
            *head = next + 1;
        else
            m_Heads.Erase(h);
        Free(i);
        return true;
    }
    return false;
}

void CPointCodeIndex::Invalidate()
{
    m_Live = false;
    m_ByHash = {};
    m_More = {};
    m_Pending = {};
    DropNumbered();
}

void CPointCodeIndex::Insert(CCadEntity* e)
{
    const uint64_t h = FoldedHash(e->GetCodeView());
    if (!m_ByHash.TryInsert(h, e))
        m_More.Add(h, e);
}

void CPointCodeIndex::Build(CCadEntity* first)
{
    Invalidate();
    size_t n = 0;
    for (CCadEntity* e = first; e; e = e->m_Next)
        ++n;
    m_ByHash.Reserve(n);
    for (CCadEntity* e = first; e; e = e->m_Next)
        if (e->GetObjectID() == ECadObjType::Point)
            Insert(e);
    m_Live = true;
}

void CPointCodeIndex::Remove(CCadEntity* e)
{
    const uint64_t h = FoldedHash(e->GetCodeView());
    CCadEntity** first = m_ByHash.Find(h);
    if (!first)
        return;
    if (*first == e) {
        if (CCadEntity* next = m_More.TakeAny(h))
            *first = next;
        else
            m_ByHash.Erase(h);
        return;
    }
    m_More.Erase(h, e);
}

void CPointCodeIndex::CodeChanging(CCadEntity* e)
{
    const QStringView code = e->GetCodeView();
    if (m_Numbered && !code.isEmpty() && code.back() >= u'0' && code.back() <= u'9' &&
        !KeepNumberedThroughRename(e, code))
        DropNumbered();
    // Filed under the code it still has; filed again under the new one by the next look-up.
    if (!m_Pending.count(e)) {
        Remove(e);
        m_Pending.insert(e);
    }
}

bool CPointCodeIndex::AllCodesDistinct()
{
    FlushPending();
    return m_More.Empty() && !m_ByHash.Find(FoldedHash(QStringView()));
}

CCadEntity* CPointCodeIndex::FindHashed(uint64_t h, QStringView code) const
{
    CCadEntity** first = m_ByHash.Find(h);
    if (!first)
        return nullptr;
    CCadEntity* best = nullptr;
    auto consider = [&](CCadEntity* e) {
        if ((!best || e->m_OrderKey < best->m_OrderKey) && e->GetCodeView().compare(code, Qt::CaseInsensitive) == 0)
            best = e;
    };
    consider(*first);
    m_More.ForEach(h, consider);
    return best;
}

CEntityPoint* CPointCodeIndex::Find(QStringView code)
{
    FlushPending();
    return static_cast<CEntityPoint*>(FindHashed(FoldedHash(code), code));
}

void CPointCodeIndex::FindAll(QStringView code, std::vector<CEntityPoint*>& out)
{
    FlushPending();
    out.clear();
    const uint64_t h = FoldedHash(code);
    CCadEntity** first = m_ByHash.Find(h);
    if (!first)
        return;
    if ((*first)->GetCodeView().compare(code, Qt::CaseInsensitive) == 0)
        out.push_back(static_cast<CEntityPoint*>(*first));
    m_More.ForEach(h, [&](CCadEntity* e) {
        if (e->GetCodeView().compare(code, Qt::CaseInsensitive) == 0)
            out.push_back(static_cast<CEntityPoint*>(e));
    });
}

bool CPointCodeIndex::HasOtherPoint(QStringView code, const CCadEntity* e)
{
    FlushPending();
    const uint64_t h = FoldedHash(code);
    CCadEntity** first = m_ByHash.Find(h);
    if (!first)
        return false;
    auto other = [&](const CCadEntity* p) {
        return p != e && p->GetCodeView().compare(code, Qt::CaseInsensitive) == 0;
    };
    if (other(*first))
        return true;
    bool found = false;
    m_More.ForEach(h, [&](CCadEntity* p) { found = found || other(p); });
    return found;
}

namespace {
bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

constexpr int kMaxWidth = 19; // the widest zero-led number a walk writes (kPow10U64 has its floor)

// The kind a number of a walk is written as: 0 without leading zeros, else the zero-led width.
uint32_t KindOf(uint64_t n, int width)
{
    return width >= 2 && width <= kMaxWidth && n < kPow10U64[width - 1] ? uint32_t(width) : 0;
}

// Writes n with leading zeros to width digits at the end of buf; answers the digits' start.
char16_t* WriteNumber(uint64_t n, int width, char16_t* end)
{
    char16_t* p = end;
    do {
        *--p = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n);
    while (end - p < width)
        *--p = u'0';
    return p;
}

QStringView TextBeforeDigits(QStringView code)
{
    qsizetype start = code.size();
    while (start > 0 && IsAsciiDigit(code[start - 1]))
        --start;
    return code.first(start);
}

bool SameIgnoringCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    return std::equal(a.begin(), a.end(), b.begin()) || a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

namespace {
// A code ending in digits split as the numbered list files it: the hash of the text before the
// digits, the number and its kind (0: digits without a leading zero, else the digit count of
// zero-led ones). False for a code without digits or with more than a walk writes.
struct SNumberedCode {
    QStringView Before;
    uint64_t Hash;
    uint64_t Value;
    uint32_t Kind;
};

bool SplitNumbered(QStringView code, SNumberedCode& out)
{
    qsizetype start = code.size();
    while (start > 0 && IsAsciiDigit(code[start - 1]))
        --start;
    const qsizetype digits = code.size() - start;
    if (digits == 0 || digits > 20)
        return false;
    uint64_t value = 0;
    for (qsizetype i = start; i < code.size(); ++i) {
        const uint64_t d = code[i].unicode() - u'0';
        // Nineteen digits always fit; a twentieth may go past any number a walk writes.
        if (__builtin_mul_overflow(value, 10u, &value) || __builtin_add_overflow(value, d, &value))
            return false;
    }
    uint32_t kind = 0;
    if (code[start] == u'0' && digits > 1) {
        if (digits > kMaxWidth)
            return false;
        kind = uint32_t(digits);
    }
    out.Before = code.first(start);
    out.Hash = CPointCodeIndex::FoldedHash(out.Before);
    out.Value = value;
    out.Kind = kind;
    return true;
}
} // namespace

// Points whose codes end in digits, in ranges of one text before the digits (by its hash) and one
// kind of number, so that a walk over a block of taken numbers reads it in one step instead of
// looking each number up. A range of a group whose codes all have the same text before their
// digits holds its numbers as bits when they lie close enough together, else as points sorted
// by number. They hold the points and codes of the index when made: a numbered point leaving or
// renamed drops them; points filed since are found by look-up.
struct CPointCodeIndex::SNumberedList {
    struct SEntry {
        uint64_t Value;
        CCadEntity* E;
    };
    struct SRange {
        uint64_t Hash;
        uint32_t Kind;
        bool Same; // every code of the group (all kinds) has the same text before its digits
        bool Bits; // numbers as bits from Min on in Words, else points in Entries
        bool Sorted;
        bool Strict;        // each number greater than the one before
        CCadEntity* FirstE; // a point of the group, for its text
        uint64_t Min, Max, Last;
        size_t Count;
        size_t Begin; // the first entry or word
    };
    std::vector<SRange> Ranges; // by hash and kind
    size_t FiledSince = 0;      // points filed in the index after the list was made
    std::vector<SEntry, TCadBulkAllocator<SEntry>> Entries;
    std::vector<uint64_t, TCadBulkAllocator<uint64_t>> Words;

    static bool ByKey(const SRange& r, std::pair<uint64_t, uint32_t> key)
    {
        return r.Hash != key.first ? r.Hash < key.first : r.Kind < key.second;
    }
    const SRange* FindRange(uint64_t hash, uint32_t kind) const
    {
        auto r = std::lower_bound(Ranges.begin(), Ranges.end(), std::pair(hash, kind), ByKey);
        return r != Ranges.end() && r->Hash == hash && r->Kind == kind ? &*r : nullptr;
    }
    const SRange* FirstOfGroup(uint64_t hash) const
    {
        auto r = std::lower_bound(Ranges.begin(), Ranges.end(), std::pair(hash, 0u), ByKey);
        return r != Ranges.end() && r->Hash == hash ? &*r : nullptr;
    }
    bool BitSet(const SRange& r, uint64_t n) const
    {
        if (n < r.Min || n > r.Max)
            return false;
        const uint64_t i = n - r.Min;
        return Words[r.Begin + i / 64] >> (i % 64) & 1;
    }
    // The last number of the run of set bits from n (whose bit is set).
    uint64_t RunEnd(const SRange& r, uint64_t n) const
    {
        uint64_t i = n - r.Min;
        const uint64_t last = r.Max - r.Min;
        for (;;) {
            const uint64_t word = ~(Words[r.Begin + i / 64] >> (i % 64));
            // Bits past the end of the word read as set after the shift's zeros are inverted:
            // the first clear bit from i within this word, if any.
            const int shift = int(i % 64);
            const uint64_t valid = shift ? (~uint64_t(0) >> shift) : ~uint64_t(0);
            const uint64_t clear = word & valid;
            if (clear) {
                const uint64_t end = i + uint64_t(std::countr_zero(clear)) - 1;
                return r.Min + std::min(end, last);
            }
            i = (i / 64 + 1) * 64;
            if (i > last)
                return r.Max;
        }
    }
};

CPointCodeIndex::CPointCodeIndex() = default;
void CPointCodeIndex::Unlinked(CCadEntity* e)
{
    const bool pending = m_Pending.erase(e) != 0;
    // The numbered list stays through the points leaving it (an import's points taken off again,
    // a block deleted) where it can: a list of bits holds no point, and a number whose point left
    // is taken off its bits. An entry of a list of points may hold the point (under a number it
    // had before a rename, too): then the list goes. Only the code is read: the entity may be
    // half destroyed.
    if (m_Numbered) {
        const QStringView code = e->GetCodeView();
        const bool numbered = !code.isEmpty() && code.back() >= u'0' && code.back() <= u'9';
        if (!m_Numbered->Entries.empty() || (numbered && !KeepNumberedThroughRename(e, code)))
            DropNumbered();
    }
    if (!pending)
        Remove(e);
}

void CPointCodeIndex::FlushPending()
{
    if (m_Pending.empty())
        return;
    size_t filed = 0;
    for (CCadEntity* e : m_Pending)
        if (e->GetObjectID() == ECadObjType::Point) {
            Insert(e);
            ++filed;
        }
    m_Pending.clear();
    if (m_Numbered)
        m_Numbered->FiledSince += filed;
}

CPointCodeIndex::~CPointCodeIndex() = default;

void CPointCodeIndex::DropNumbered()
{
    m_Numbered.reset();
}

bool CPointCodeIndex::KeepNumberedThroughRename(CCadEntity* e, QStringView code)
{
    // An import renames its duplicates one after the other: gathering the whole drawing's
    // numbers again after each would cost more than all the renames.
    SNumberedCode c;
    if (!SplitNumbered(code, c))
        return true; // never listed
    const SNumberedList::SRange* range = m_Numbered->FindRange(c.Hash, c.Kind);
    if (!range || range->FirstE == e)
        return range == nullptr; // the group's text is read from its first point
    if (range->Bits ? !m_Numbered->BitSet(*range, c.Value) : c.Value < range->Min || c.Value > range->Max)
        return true; // filed after the list was made: not in it
    // the number stays taken while another point has the same code
    if (HasOtherPoint(code, e))
        return true;
    if (!range->Bits)
        return false; // its entry would still say taken
    const uint64_t i = c.Value - range->Min;
    m_Numbered->Words[range->Begin + i / 64] &= ~(uint64_t(1) << (i % 64));
    return true;
}

void CPointCodeIndex::BuildNumbered(CCadEntity* first)
{
    ++m_NumberedBuilds;
    using SEntry = SNumberedList::SEntry;
    using SRange = SNumberedList::SRange;
    auto list = std::make_unique<SNumberedList>();
    std::vector<SRange>& ranges = list->Ranges;
    // Two passes in drawing order (mostly the order in memory): the first measures each range,
    // the second files the numbers. Nothing is kept a point in between: fresh memory costs more
    // than reading the drawing again.
    struct SKeyHash {
        size_t operator()(const std::pair<uint64_t, uint32_t>& k) const
        {
            return size_t(k.first ^ (uint64_t(k.second) * 0x9E3779B97F4A7C15ull));
        }
    };
    std::unordered_map<std::pair<uint64_t, uint32_t>, uint32_t, SKeyHash> rangeIndex;
    uint32_t lastRange = UINT32_MAX;
    auto rangeOf = [&](const SNumberedCode& c, CCadEntity* e) -> SRange& {
        if (lastRange == UINT32_MAX || ranges[lastRange].Hash != c.Hash || ranges[lastRange].Kind != c.Kind) {
            auto [it, added] = rangeIndex.try_emplace(std::pair(c.Hash, c.Kind), uint32_t(ranges.size()));
            if (added)
                ranges.push_back({c.Hash, c.Kind, true, false, true, true, e, c.Value, c.Value, c.Value, 0, 0});
            lastRange = it->second;
        }
        return ranges[lastRange];
    };
    // Each group's first text and whether every other is the same ignoring case.
    struct SGroup {
        QStringView Text; // unchanged while the list is made
        bool Same;
    };
    std::unordered_map<uint64_t, SGroup> groups;
    SGroup* lastGroup = nullptr;
    uint64_t lastHash = 0;
    SNumberedCode c;
    for (CCadEntity* e = first; e; e = e->m_Next) {
        if (e->GetObjectID() != ECadObjType::Point || !SplitNumbered(e->GetCodeView(), c))
            continue;
        SRange& r = rangeOf(c, e);
        ++r.Count;
        r.Sorted = r.Sorted && c.Value >= r.Last;
        r.Strict = r.Strict && (r.Count == 1 || c.Value > r.Last);
        r.Last = c.Value;
        r.Min = std::min(r.Min, c.Value);
        r.Max = std::max(r.Max, c.Value);
        if (!lastGroup || lastHash != c.Hash) {
            lastGroup = &groups.try_emplace(c.Hash, SGroup{c.Before, true}).first->second;
            lastHash = c.Hash;
        }
        if (lastGroup->Same && !SameIgnoringCase(c.Before, lastGroup->Text))
            lastGroup->Same = false;
    }
    // The ranges by hash and kind, each given its place: bits where they take no more room than
    // the points would, and only for groups whose numbers can be trusted without their codes.
    std::vector<uint32_t> order(ranges.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return ranges[a].Hash != ranges[b].Hash ? ranges[a].Hash < ranges[b].Hash : ranges[a].Kind < ranges[b].Kind;
    });
    std::vector<SRange> sorted;
    sorted.reserve(ranges.size());
    size_t entries = 0, words = 0;
    for (uint32_t i : order) {
        SRange r = ranges[i];
        r.Same = groups[r.Hash].Same;
        const uint64_t span = r.Max - r.Min;
        r.Bits = r.Same && span / 64 + 1 <= r.Count;
        r.Begin = r.Bits ? words : entries;
        (r.Bits ? words : entries) += r.Bits ? size_t(span / 64 + 1) : r.Count;
        rangeIndex[{r.Hash, r.Kind}] = uint32_t(sorted.size());
        sorted.push_back(r);
    }
    ranges = std::move(sorted);
    list->Entries.resize(entries);
    list->Words.assign(words, 0);
    // A range whose numbers came each greater than the one before and fill it from the first to
    // the last is every bit set: known without reading the drawing again (a drawing numbered as
    // surveyed mostly is).
    bool again = false;
    for (const SRange& r : ranges) {
        const uint64_t span = r.Max - r.Min;
        if (!r.Bits || !r.Strict || r.Count - 1 != span) {
            again = true;
            continue;
        }
        uint64_t* w = list->Words.data() + r.Begin;
        std::fill(w, w + (span + 1) / 64, ~uint64_t(0));
        if ((span + 1) % 64)
            w[(span + 1) / 64] = (uint64_t(1) << ((span + 1) % 64)) - 1;
    }
    std::vector<size_t> at(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i)
        at[i] = ranges[i].Begin;
    lastRange = UINT32_MAX;
    for (CCadEntity* e = again ? first : nullptr; e; e = e->m_Next) {
        if (e->GetObjectID() != ECadObjType::Point || !SplitNumbered(e->GetCodeView(), c))
            continue;
        const SRange& r = rangeOf(c, e);
        if (r.Bits) {
            const uint64_t b = c.Value - r.Min;
            list->Words[r.Begin + b / 64] |= uint64_t(1) << (b % 64);
        } else {
            list->Entries[at[lastRange]++] = {c.Value, e};
        }
    }
    for (const SRange& r : ranges)
        if (!r.Bits && !r.Sorted)
            std::sort(list->Entries.begin() + ptrdiff_t(r.Begin), list->Entries.begin() + ptrdiff_t(r.Begin + r.Count),
                      [](const SEntry& a, const SEntry& b) { return a.Value < b.Value; });
    m_Numbered = std::move(list);
}

uint64_t CPointCodeIndex::FirstFreeNumber(QStringView prefix, int width, uint64_t n, CCadEntity* first)
{
    using SEntry = SNumberedList::SEntry;
    using SRange = SNumberedList::SRange;
    // Numbers are looked up one by one at first; a walk longer than a few dozen numbers reads
    // the rest of the block from the numbered codes.
    constexpr int kProbesBeforeList = 48;
    FlushPending();
    width = std::clamp(width, 0, kMaxWidth);
    QVarLengthArray<char16_t, 64> code(prefix.size() + 20);
    std::copy(prefix.utf16(), prefix.utf16() + prefix.size(), code.data());
    const uint64_t group = FoldedHash(prefix);
    // With a digit before the number the codes' own digit runs start elsewhere: look-ups only.
    const bool listable = prefix.isEmpty() || !IsAsciiDigit(prefix.back());
    int probes = 0;
    // Once the list is there: whether the group's listed codes are this prefix's, and the range
    // of the kind the walk is at with the place in it.
    bool seen = false, trusted = false;
    const SRange* range = nullptr;
    const SEntry *at = nullptr, *end = nullptr;
    uint32_t atKind = UINT32_MAX;
    uint64_t atFrom = 0;
    bool regathered = false;
    size_t takenLookups = 0;
    for (;; ++n) {
        if (listable && !m_Numbered && ++probes > kProbesBeforeList)
            BuildNumbered(first);
        const uint32_t kind = KindOf(n, width);
        if (listable && m_Numbered) {
            const SNumberedList& list = *m_Numbered;
            if (!seen) {
                seen = true;
                const SRange* g = list.FirstOfGroup(group);
                trusted = g && g->Same &&
                          TextBeforeDigits(g->FirstE->GetCodeView()).compare(prefix, Qt::CaseInsensitive) == 0;
            }
            // Numbers only grow (but for a wrap past the largest): the place found is read on.
            if (kind != atKind || n < atFrom) {
                range = list.FindRange(group, kind);
                at = end = nullptr;
                if (range && !range->Bits) {
                    const SEntry* b = list.Entries.data() + range->Begin;
                    end = b + range->Count;
                    at = std::lower_bound(b, end, n, [](const SEntry& x, uint64_t v) { return x.Value < v; });
                }
                atKind = kind;
            }
            atFrom = n;
            while (at != end && at->Value < n)
                ++at;
            if (trusted && range) {
                // A block of listed numbers is taken as a whole, without a look-up a number.
                if (range->Bits && list.BitSet(*range, n)) {
                    n = list.RunEnd(*range, n);
                    atFrom = n;
                    continue;
                }
                if (at != end && at->Value == n) {
                    for (;;) {
                        while (at != end && at->Value == n)
                            ++at;
                        if (n == UINT64_MAX || at == end || at->Value != n + 1 || KindOf(n + 1, width) != kind)
                            break;
                        ++n;
                    }
                    atFrom = n;
                    continue;
                }
            }
        }
        char16_t written[20];
        const char16_t* digits = WriteNumber(n, width, written + 20);
        const qsizetype count = written + 20 - digits;
        std::copy(digits, static_cast<const char16_t*>(written + 20), code.data() + prefix.size());
        const QStringView number(code.data() + prefix.size(), count);
        const QStringView candidate(code.data(), prefix.size() + count);
        const uint64_t hash = FoldedHashFrom(group, number);
        bool taken = false;
        if (!trusted)
            for (const SEntry* it = at; !taken && it != end && it->Value == n; ++it) {
                // Found by a look-up of that code: the same hash and the same text ignoring case.
                const QStringView its = it->E->GetCodeView();
                taken = FoldedHash(its) == hash && its.compare(candidate, Qt::CaseInsensitive) == 0;
            }
        if (!taken && !FindHashed(hash, candidate))
            return n;
        // The list outlives imports: a walk that meets many points filed since it was made looks
        // each up, and past a share of the drawing gathering the list again costs less.
        if (listable && m_Numbered && !regathered && m_Numbered->FiledSince > 0 &&
            ++takenLookups > std::max<size_t>(kProbesBeforeList, m_ByHash.Size() / 16)) {
            regathered = true;
            BuildNumbered(first);
            seen = trusted = false;
            range = nullptr;
            at = end = nullptr;
            atKind = UINT32_MAX;
        }
    }
}
