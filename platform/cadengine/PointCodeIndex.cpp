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
        h ^= c.toCaseFolded().unicode();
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
    if ((m_Count + 1) * 2 > m_Slots.size())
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
    while (size < n * 2)
        size *= 2;
    if (size > m_Slots.size())
        Grow(size);
}

void CPointCodeIndex::THashTable::Grow(size_t size)
{
    std::vector<SSlot> old = std::move(m_Slots);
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
    if (m_NumberedLive)
        DropNumbered();
    if (!m_Pending.erase(e))
        Remove(e);
}

void CPointCodeIndex::CodeChanging(CCadEntity* e)
{
    const QStringView code = e->GetCodeView();
    if (m_NumberedLive && !code.isEmpty() && code.back() >= u'0' && code.back() <= u'9')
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
} // namespace

namespace {
QStringView TextBeforeDigits(QStringView code)
{
    qsizetype start = code.size();
    while (start > 0 && IsAsciiDigit(code[start - 1]))
        --start;
    return code.first(start);
}
} // namespace

void CPointCodeIndex::BuildNumbered(CCadEntity* first)
{
    m_Numbered.clear();
    auto add = [&](CCadEntity* e) {
        const QStringView code = e->GetCodeView();
        qsizetype start = code.size();
        while (start > 0 && IsAsciiDigit(code[start - 1]))
            --start;
        const qsizetype digits = code.size() - start;
        if (digits == 0 || digits > 20)
            return;
        uint64_t value = 0;
        for (qsizetype i = start; i < code.size(); ++i) {
            const uint64_t d = code[i].unicode() - u'0';
            if (value > (UINT64_MAX - d) / 10)
                return; // past any number a walk writes
            value = value * 10 + d;
        }
        uint32_t kind = 0;
        if (code[start] == u'0' && digits > 1) {
            if (digits > kMaxWidth)
                return;
            kind = uint32_t(digits);
        }
        m_Numbered.push_back({FoldedHash(code.first(start)), value, kind, 0, e});
    };
    // In drawing order, which is mostly the order in memory: every point linked is filed.
    for (CCadEntity* e = first; e; e = e->m_Next)
        if (e->GetObjectID() == ECadObjType::Point)
            add(e);
    std::sort(m_Numbered.begin(), m_Numbered.end(), ByKey);
    // A group whose texts before the digits all match ignoring case (no hash collision in it)
    // can be trusted without comparing each code.
    for (auto b = m_Numbered.begin(); b != m_Numbered.end();) {
        auto e = b;
        const QStringView first = TextBeforeDigits(b->E->GetCodeView());
        bool same = true;
        for (; e != m_Numbered.end() && e->Group == b->Group; ++e)
            same = same && TextBeforeDigits(e->E->GetCodeView()).compare(first, Qt::CaseInsensitive) == 0;
        for (; b != e; ++b)
            b->Same = same ? 1 : 0;
    }
    m_NumberedLive = true;
}

uint64_t CPointCodeIndex::FirstFreeNumber(QStringView prefix, int width, uint64_t n, CCadEntity* first)
{
    // Numbers are looked up one by one at first; a walk longer than a few dozen numbers reads
    // the rest of the block from the sorted numbered codes.
    constexpr int kProbesBeforeList = 48;
    FlushPending();
    width = std::clamp(width, 0, kMaxWidth);
    QVarLengthArray<char16_t, 64> code(prefix.size() + 20);
    std::copy(prefix.utf16(), prefix.utf16() + prefix.size(), code.data());
    const uint64_t group = FoldedHash(prefix);
    // With a digit before the number the codes' own digit runs start elsewhere: look-ups only.
    const bool listable = prefix.isEmpty() || !IsAsciiDigit(prefix.back());
    int probes = 0;
    int trusted = -1; // whether the group's listed codes are this prefix's, once known
    auto at = m_Numbered.end();
    uint32_t atKind = UINT32_MAX;
    for (;; ++n) {
        char16_t written[20];
        const char16_t* digits = WriteNumber(n, width, written + 20);
        const qsizetype count = written + 20 - digits;
        std::copy(digits, static_cast<const char16_t*>(written + 20), code.data() + prefix.size());
        const QStringView number(code.data() + prefix.size(), count);
        const QStringView candidate(code.data(), prefix.size() + count);
        const uint64_t hash = FoldedHashFrom(group, number);
        if (listable && !m_NumberedLive && ++probes > kProbesBeforeList) {
            BuildNumbered(first);
            atKind = UINT32_MAX; // seek afresh in the new list
            trusted = -1;
        }
        if (listable && m_NumberedLive) {
            const uint32_t kind = KindOf(n, width);
            if (kind != atKind || at == m_Numbered.end() || at->Group != group || at->Kind != kind || at->Value > n) {
                const SNumbered key{group, n, kind, 0, nullptr};
                at = std::lower_bound(m_Numbered.begin(), m_Numbered.end(), key, ByKey);
                atKind = kind;
            }
            while (at != m_Numbered.end() && at->Group == group && at->Kind == kind && at->Value < n)
                ++at;
            if (trusted < 0) {
                const SNumbered key{group, 0, 0, 0, nullptr};
                auto g = std::lower_bound(m_Numbered.begin(), m_Numbered.end(), key, ByKey);
                trusted = g != m_Numbered.end() && g->Group == group && g->Same &&
                          TextBeforeDigits(g->E->GetCodeView()).compare(prefix, Qt::CaseInsensitive) == 0;
            }
            bool taken = trusted && at != m_Numbered.end() && at->Group == group && at->Kind == kind && at->Value == n;
            for (auto it = at;
                 !taken && it != m_Numbered.end() && it->Group == group && it->Kind == kind && it->Value == n; ++it) {
                // Found by a look-up of that code: the same hash and the same text ignoring case.
                const QStringView its = it->E->GetCodeView();
                taken = FoldedHash(its) == hash && its.compare(candidate, Qt::CaseInsensitive) == 0;
            }
            if (taken)
                continue;
        }
        if (!FindHashed(hash, candidate))
            return n;
    }
}
