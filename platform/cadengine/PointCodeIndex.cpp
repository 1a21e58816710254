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

CCadEntity** CPointCodeIndex::THashTable::Find(uint64_t h) const
{
    if (m_Slots.empty())
        return nullptr;
    const size_t mask = m_Slots.size() - 1;
    for (size_t i = Home(h);; i = (i + 1) & mask) {
        const SSlot& s = m_Slots[i];
        if (!s.E)
            return nullptr;
        if (s.Hash == h)
            return const_cast<CCadEntity**>(&s.E);
    }
}

bool CPointCodeIndex::THashTable::TryInsert(uint64_t h, CCadEntity* e)
{
    // Filled up to three quarters before it doubles: with a good hash the runs stay short, and the
    // fresh pages of a big drawing's table cost more than a few more probes.
    if ((m_Count + 1) * 4 > m_Slots.size() * 3)
        Grow(std::max<size_t>(64, m_Slots.size() * 2));
    const size_t mask = m_Slots.size() - 1;
    for (size_t i = Home(h);; i = (i + 1) & mask) {
        SSlot& s = m_Slots[i];
        if (!s.E) {
            s = {h, e};
            ++m_Count;
            return true;
        }
        if (s.Hash == h)
            return false;
    }
}

void CPointCodeIndex::THashTable::Erase(uint64_t h)
{
    if (m_Slots.empty())
        return;
    const size_t mask = m_Slots.size() - 1;
    size_t i = Home(h);
    while (m_Slots[i].E && m_Slots[i].Hash != h)
        i = (i + 1) & mask;
    if (!m_Slots[i].E)
        return;
    // Backward shift: the entries after the hole that may move into it do, so that no probe run
    // is broken and no tombstones pile up.
    for (size_t j = (i + 1) & mask; m_Slots[j].E; j = (j + 1) & mask) {
        const size_t home = Home(m_Slots[j].Hash);
        // j's entry may fill the hole at i unless its home lies cyclically in (i, j].
        if (((j - home) & mask) >= ((j - i) & mask)) {
            m_Slots[i] = m_Slots[j];
            i = j;
        }
    }
    m_Slots[i] = {0, nullptr};
    --m_Count;
}

void CPointCodeIndex::THashTable::Reserve(size_t n)
{
    size_t size = 64;
    while (size * 3 < n * 4)
        size *= 2;
    if (size > m_Slots.size())
        Grow(size);
}

void CPointCodeIndex::THashTable::Grow(size_t size)
{
    auto old = std::move(m_Slots);
    m_Slots.assign(size, SSlot{0, nullptr});
    m_Shift = 64 - std::countr_zero(size);
    m_Count = 0;
    for (const SSlot& s : old)
        if (s.E)
            TryInsert(s.Hash, s.E);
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
        m_More.emplace(h, e);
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
        auto more = m_More.find(h);
        if (more == m_More.end()) {
            m_ByHash.Erase(h);
        } else {
            *first = more->second;
            m_More.erase(more);
        }
        return;
    }
    auto [b, end] = m_More.equal_range(h);
    for (; b != end; ++b)
        if (b->second == e) {
            m_More.erase(b);
            return;
        }
}

void CPointCodeIndex::Unlinked(CCadEntity* e)
{
    // The numbered list may hold it; a point renamed stays listed, as the walk checks its code.
    if (m_Numbered)
        DropNumbered();
    if (!m_Pending.erase(e))
        Remove(e);
}

void CPointCodeIndex::CodeChanging(CCadEntity* e)
{
    const QStringView code = e->GetCodeView();
    if (m_Numbered && !code.isEmpty() && code.back() >= u'0' && code.back() <= u'9')
        DropNumbered();
    // Filed under the code it still has; filed again under the new one by the next look-up.
    if (!m_Pending.count(e)) {
        Remove(e);
        m_Pending.insert(e);
    }
}

void CPointCodeIndex::FlushPending()
{
    if (m_Pending.empty())
        return;
    for (CCadEntity* e : m_Pending)
        if (e->GetObjectID() == ECadObjType::Point)
            Insert(e);
    m_Pending.clear();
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
    if (!m_More.empty()) {
        auto [b, end] = m_More.equal_range(h);
        for (; b != end; ++b)
            consider(b->second);
    }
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
    auto [b, end] = m_More.equal_range(h);
    for (; b != end; ++b)
        if (b->second->GetCodeView().compare(code, Qt::CaseInsensitive) == 0)
            out.push_back(static_cast<CEntityPoint*>(b->second));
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

// Points whose codes end in digits: grouped by the hash of the text before the digits, within a
// group by kind (0: digits without a leading zero, else the digit count of zero-led ones) and
// number, so that a walk over a block of taken numbers reads them in a row instead of looking
// each one up. They hold the points and codes of the index when made: a numbered point leaving
// or renamed drops them; points filed since are found by look-up.
struct CPointCodeIndex::SNumberedList {
    struct SEntry {
        uint64_t Value;
        CCadEntity* E;
        uint32_t Kind;
        uint32_t Group; // while the list is made: the group's index in the order first met
    };
    struct SGroup {
        uint64_t Hash;
        size_t Begin, End; // in Entries
        bool Same;         // every code of the group has the same text before its digits
    };
    std::vector<SEntry, TCadBulkAllocator<SEntry>> Entries;
    std::vector<SGroup> Groups; // by hash

    static bool ByNumber(const SEntry& a, const SEntry& b)
    {
        return a.Kind != b.Kind ? a.Kind < b.Kind : a.Value < b.Value;
    }
    const SGroup* FindGroup(uint64_t hash) const
    {
        auto g = std::lower_bound(Groups.begin(), Groups.end(), hash,
                                  [](const SGroup& x, uint64_t h) { return x.Hash < h; });
        return g != Groups.end() && g->Hash == hash ? &*g : nullptr;
    }
};

CPointCodeIndex::CPointCodeIndex() = default;
CPointCodeIndex::~CPointCodeIndex() = default;

void CPointCodeIndex::DropNumbered()
{
    m_Numbered.reset();
}

void CPointCodeIndex::BuildNumbered(CCadEntity* first)
{
    using SEntry = SNumberedList::SEntry;
    using SGroup = SNumberedList::SGroup;
    auto list = std::make_unique<SNumberedList>();
    // One pass in drawing order (mostly the order in memory) lists the numbered codes and counts
    // each group's; the groups are then laid out one after the other and only a group whose
    // numbers did not come in order is sorted: drawings are mostly numbered as surveyed.
    struct SMet {
        uint64_t Hash;
        QStringView Text; // the first code's, unchanged while the list is made
        size_t Count;
        bool Same;
    };
    std::vector<SMet> met;
    std::unordered_map<uint64_t, uint32_t> metIndex;
    std::vector<SEntry, TCadBulkAllocator<SEntry>> flat;
    flat.reserve(m_ByHash.Size() + m_More.size());
    uint32_t last = UINT32_MAX;
    for (CCadEntity* e = first; e; e = e->m_Next) {
        if (e->GetObjectID() != ECadObjType::Point)
            continue;
        const QStringView code = e->GetCodeView();
        qsizetype start = code.size();
        while (start > 0 && IsAsciiDigit(code[start - 1]))
            --start;
        const qsizetype digits = code.size() - start;
        if (digits == 0 || digits > 20)
            continue;
        uint64_t value = 0;
        bool fits = true;
        for (qsizetype i = start; i < code.size() && fits; ++i) {
            const uint64_t d = code[i].unicode() - u'0';
            fits = value <= (UINT64_MAX - d) / 10; // past any number a walk writes
            value = value * 10 + d;
        }
        if (!fits)
            continue;
        uint32_t kind = 0;
        if (code[start] == u'0' && digits > 1) {
            if (digits > kMaxWidth)
                continue;
            kind = uint32_t(digits);
        }
        const QStringView before = code.first(start);
        const uint64_t hash = FoldedHash(before);
        if (last == UINT32_MAX || met[last].Hash != hash) {
            auto [it, added] = metIndex.try_emplace(hash, uint32_t(met.size()));
            if (added)
                met.push_back({hash, before, 0, true});
            last = it->second;
        }
        SMet& g = met[last];
        ++g.Count;
        if (g.Same && !SameIgnoringCase(before, g.Text))
            g.Same = false;
        flat.push_back({value, e, kind, last});
    }
    // The groups by hash, each given its place.
    std::vector<uint32_t> order(met.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return met[a].Hash < met[b].Hash; });
    std::vector<size_t> at(met.size());
    size_t begin = 0;
    for (uint32_t i : order) {
        at[i] = begin;
        list->Groups.push_back({met[i].Hash, begin, begin + met[i].Count, met[i].Same});
        begin += met[i].Count;
    }
    if (met.size() <= 1) {
        list->Entries = std::move(flat);
    } else {
        list->Entries.resize(flat.size());
        for (const SEntry& x : flat)
            list->Entries[at[x.Group]++] = x;
        flat = {};
    }
    for (const SGroup& g : list->Groups) {
        const auto b = list->Entries.begin() + ptrdiff_t(g.Begin), e = list->Entries.begin() + ptrdiff_t(g.End);
        if (!std::is_sorted(b, e, SNumberedList::ByNumber))
            std::sort(b, e, SNumberedList::ByNumber);
    }
    m_Numbered = std::move(list);
}

uint64_t CPointCodeIndex::FirstFreeNumber(QStringView prefix, int width, uint64_t n, CCadEntity* first)
{
    using SEntry = SNumberedList::SEntry;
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
    // The group's listed codes once the list is there, and whether they are this prefix's.
    bool seen = false, trusted = false;
    const SEntry *begin = nullptr, *end = nullptr, *at = nullptr;
    uint32_t atKind = UINT32_MAX;
    uint64_t atFrom = 0;
    for (;; ++n) {
        if (listable && !m_Numbered && ++probes > kProbesBeforeList)
            BuildNumbered(first);
        const uint32_t kind = KindOf(n, width);
        if (listable && m_Numbered) {
            if (!seen) {
                seen = true;
                if (const SNumberedList::SGroup* g = m_Numbered->FindGroup(group)) {
                    begin = m_Numbered->Entries.data() + g->Begin;
                    end = m_Numbered->Entries.data() + g->End;
                    trusted =
                        g->Same && TextBeforeDigits(begin->E->GetCodeView()).compare(prefix, Qt::CaseInsensitive) == 0;
                }
                at = end;
            }
            // Numbers only grow (but for a wrap past the largest): the place found is read on.
            if (kind != atKind || n < atFrom) {
                at = std::lower_bound(begin, end, SEntry{n, nullptr, kind, 0}, SNumberedList::ByNumber);
                atKind = kind;
            }
            atFrom = n;
            while (at != end && at->Kind == kind && at->Value < n)
                ++at;
            if (trusted) {
                // A block of listed numbers is taken as a whole, without a look-up a number.
                if (at != end && at->Kind == kind && at->Value == n) {
                    for (;;) {
                        while (at != end && at->Kind == kind && at->Value == n)
                            ++at;
                        if (n == UINT64_MAX || at == end || at->Kind != kind || at->Value != n + 1 ||
                            KindOf(n + 1, width) != kind)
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
            for (const SEntry* it = at; !taken && it && it != end && it->Kind == kind && it->Value == n; ++it) {
                // Found by a look-up of that code: the same hash and the same text ignoring case.
                const QStringView its = it->E->GetCodeView();
                taken = FoldedHash(its) == hash && its.compare(candidate, Qt::CaseInsensitive) == 0;
            }
        if (!taken && !FindHashed(hash, candidate))
            return n;
    }
}
