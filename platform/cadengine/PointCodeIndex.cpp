#include "platform/cadengine/PointCodeIndex.h"

#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/EntityPoint.h"

#include <QVarLengthArray>

#include <algorithm>
#include <tuple>

uint64_t CPointCodeIndex::FoldedHashFrom(uint64_t h, QStringView code)
{
    for (QChar c : code) {
        h ^= c.toCaseFolded().unicode();
        h *= 1099511628211ull;
    }
    return h;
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
    if (!m_ByHash.try_emplace(h, e).second)
        m_More.emplace(h, e);
}

void CPointCodeIndex::Build(CCadEntity* first)
{
    Invalidate();
    size_t n = 0;
    for (CCadEntity* e = first; e; e = e->m_Next)
        ++n;
    m_ByHash.reserve(n);
    for (CCadEntity* e = first; e; e = e->m_Next)
        if (e->GetObjectID() == ECadObjType::Point)
            Insert(e);
    m_Live = true;
}

void CPointCodeIndex::Remove(CCadEntity* e)
{
    const uint64_t h = FoldedHash(e->GetCodeView());
    auto it = m_ByHash.find(h);
    if (it == m_ByHash.end())
        return;
    if (it->second == e) {
        auto more = m_More.find(h);
        if (more == m_More.end()) {
            m_ByHash.erase(it);
        } else {
            it->second = more->second;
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
    auto it = m_ByHash.find(h);
    if (it == m_ByHash.end())
        return nullptr;
    CCadEntity* best = nullptr;
    auto consider = [&](CCadEntity* e) {
        if ((!best || e->m_OrderKey < best->m_OrderKey) && e->GetCodeView().compare(code, Qt::CaseInsensitive) == 0)
            best = e;
    };
    consider(it->second);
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
    auto it = m_ByHash.find(h);
    if (it == m_ByHash.end())
        return;
    if (it->second->GetCodeView().compare(code, Qt::CaseInsensitive) == 0)
        out.push_back(static_cast<CEntityPoint*>(it->second));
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

constexpr uint64_t kPow10[] = {1ull,
                               10ull,
                               100ull,
                               1000ull,
                               10000ull,
                               100000ull,
                               1000000ull,
                               10000000ull,
                               100000000ull,
                               1000000000ull,
                               10000000000ull,
                               100000000000ull,
                               1000000000000ull,
                               10000000000000ull,
                               100000000000000ull,
                               1000000000000000ull,
                               10000000000000000ull,
                               100000000000000000ull,
                               1000000000000000000ull,
                               10000000000000000000ull};
constexpr int kMaxWidth = 19; // the widest zero-led number a walk writes (kPow10 has its floor)

// The kind a number of a walk is written as: 0 without leading zeros, else the zero-led width.
uint32_t KindOf(uint64_t n, int width)
{
    return width >= 2 && width <= kMaxWidth && n < kPow10[width - 1] ? uint32_t(width) : 0;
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

void CPointCodeIndex::BuildNumbered()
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
        m_Numbered.push_back({FoldedHash(code.first(start)), value, kind, e});
    };
    for (const auto& [h, e] : m_ByHash)
        add(e);
    for (const auto& [h, e] : m_More)
        add(e);
    std::sort(m_Numbered.begin(), m_Numbered.end(), [](const SNumbered& a, const SNumbered& b) {
        return std::tie(a.Group, a.Kind, a.Value) < std::tie(b.Group, b.Kind, b.Value);
    });
    m_NumberedLive = true;
}

uint64_t CPointCodeIndex::FirstFreeNumber(QStringView prefix, int width, uint64_t n)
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
            BuildNumbered();
            atKind = UINT32_MAX; // seek afresh in the new list
        }
        if (listable && m_NumberedLive) {
            const uint32_t kind = KindOf(n, width);
            if (kind != atKind || at == m_Numbered.end() || at->Group != group || at->Kind != kind || at->Value > n) {
                const SNumbered key{group, n, kind, nullptr};
                at = std::lower_bound(
                    m_Numbered.begin(), m_Numbered.end(), key, [](const SNumbered& a, const SNumbered& b) {
                        return std::tie(a.Group, a.Kind, a.Value) < std::tie(b.Group, b.Kind, b.Value);
                    });
                atKind = kind;
            }
            while (at != m_Numbered.end() && at->Group == group && at->Kind == kind && at->Value < n)
                ++at;
            bool taken = false;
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
