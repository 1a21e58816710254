#include "platform/cadengine/PointCodeIndex.h"

#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/EntityPoint.h"

#include <algorithm>

uint64_t CPointCodeIndex::FoldedHash(QStringView code)
{
    uint64_t h = 1469598103934665603ull; // FNV-1a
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

CEntityPoint* CPointCodeIndex::Find(QStringView code)
{
    FlushPending();
    const uint64_t h = FoldedHash(code);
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
    return static_cast<CEntityPoint*>(best);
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
