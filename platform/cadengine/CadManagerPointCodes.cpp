#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"

namespace {
CEntityPoint* PointOf(CBaseEntity* e)
{
    return e && e->GetObjectID() == ECadObjType::Point ? static_cast<CEntityPoint*>(e) : nullptr;
}
} // namespace

void CCadManager::PDupList_Begin()
{
    m_DupList.clear();
    ClearDupProbes();
    ClearImported();
    m_DupImportedOrder.clear();
    m_DupPending.clear();
    m_DupRenames.clear();
    m_DupListActive = true;
}

void CCadManager::PDupList_End()
{
    PDupList_Settle();
    m_DupList.clear();
    ClearDupProbes();
    ClearImported();
    m_DupImportedOrder.clear();
    m_DupRenames.clear();
    // The numbered codes gathered stay for the next import: the index keeps them right.
    m_DupListActive = false;
}

bool CCadManager::IsImportedPoint(const CEntityPoint* p) const
{
    const uint32_t euid = p->GetEUID();
    if (!euid)
        return false;
    if (euid / 64 < m_DupImportedBits.size() && (m_DupImportedBits[euid / 64] >> (euid % 64) & 1))
        return true;
    return !m_DupImportedFar.empty() && m_DupImportedFar.count(euid);
}

bool CCadManager::NoteImported(uint32_t euid)
{
    if (euid / 64 >= m_DupImportedBits.size() && euid < m_ByEUID.size())
        m_DupImportedBits.resize(std::max(m_ByEUID.size() / 64 + 1, m_DupImportedBits.size() * 3 / 2));
    if (euid / 64 < m_DupImportedBits.size()) {
        uint64_t& word = m_DupImportedBits[euid / 64];
        const uint64_t bit = uint64_t(1) << (euid % 64);
        if (word & bit)
            return false;
        word |= bit;
        // noted apart before the bits reached it
        return m_DupImportedFar.empty() || !m_DupImportedFar.count(euid);
    }
    return m_DupImportedFar.insert(euid).second;
}

void CCadManager::ClearImported()
{
    std::vector<uint64_t>().swap(m_DupImportedBits);
    m_DupImportedFar.clear();
}

void CCadManager::ClearDupProbes()
{
    m_DupProbes.clear();
    m_DupProbeTexts.clear();
    m_DupProbeByHash.clear();
}

CCadManager::SDupProbe& CCadManager::DupProbeRun(QStringView prefix, int width)
{
    const uint64_t key = CPointCodeIndex::FoldedHash(prefix) ^ (uint64_t(width) * 0x9E3779B97F4A7C15ull);
    auto [it, added] = m_DupProbeByHash.try_emplace(key, uint32_t(m_DupProbes.size()));
    uint32_t* link = &it->second;
    if (!added)
        for (uint32_t i = it->second; i != UINT32_MAX; i = m_DupProbes[i].Next) {
            SDupProbe& run = m_DupProbes[i];
            const QStringView text(m_DupProbeTexts.data() + run.TextAt, qsizetype(run.TextSize));
            if (run.Width == width && text.compare(prefix, Qt::CaseInsensitive) == 0)
                return run;
            link = &run.Next;
        }
    *link = uint32_t(m_DupProbes.size());
    SDupProbe run;
    run.TextAt = uint32_t(m_DupProbeTexts.size());
    run.TextSize = uint32_t(prefix.size());
    run.Width = width;
    m_DupProbeTexts.insert(m_DupProbeTexts.end(), prefix.utf16(), prefix.utf16() + prefix.size());
    m_DupProbes.push_back(run);
    return m_DupProbes.back();
}

QString CCadManager::NextFreeImportCode(const QString& code)
{
    // The code's trailing number goes up until the code is free, as GetUniquePointCode does; the
    // runs of taken numbers met are remembered, so that an import meeting a dense block of codes
    // again and again does not walk the block each time.
    qsizetype start = code.size();
    while (start > 0 && code[start - 1] >= u'0' && code[start - 1] <= u'9' && code.size() - start < 18)
        --start;
    const QStringView prefix = QStringView(code).left(start);
    const QStringView digits = QStringView(code).mid(start);
    const int width = int(digits.size());
    uint64_t n = digits.isEmpty() ? 1 : digits.toULongLong() + 1;
    SDupProbe& run = DupProbeRun(prefix, width);
    if (run.Hi && n >= run.Lo && n <= run.Hi)
        n = run.Hi + 1;
    const uint64_t first = n;
    if (!m_CodeIndex.IsLive())
        m_CodeIndex.Build(m_First);
    n = m_CodeIndex.FirstFreeNumber(prefix, width, n, m_First);
    // [first, n] is taken now (n by the point that takes it).
    if (run.Hi && first <= run.Hi + 1 && n + 1 >= run.Lo) {
        run.Lo = std::min(run.Lo, first);
        run.Hi = std::max(run.Hi, n);
    } else {
        run.Lo = first;
        run.Hi = n;
    }
    // The prefix, then the number with leading zeros to the digit count.
    char16_t digitsOut[24];
    char16_t* end = digitsOut + 24;
    char16_t* at = end;
    do {
        *--at = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n);
    while (end - at < width)
        *--at = u'0';
    QString candidate(prefix.size() + (end - at), Qt::Uninitialized);
    QChar* out = std::copy(prefix.begin(), prefix.end(), candidate.data());
    std::copy(at, end, reinterpret_cast<char16_t*>(out));
    return candidate;
}

CEntityPoint* CCadManager::PDupList_GetExistPoint(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_DupList.size())
        return nullptr;
    return PointOf(FindEntityByEUID(m_DupList[size_t(index)].Exist));
}

CEntityPoint* CCadManager::PDupList_GetDupPoint(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_DupList.size())
        return nullptr;
    return PointOf(FindEntityByEUID(m_DupList[size_t(index)].Dup));
}

QString CCadManager::SetImportedPointCode(CEntityPoint* point, const QString& code)
{
    point->SetCode(code);
    if (!m_DupListActive)
        return code;
    const uint32_t euid = point->AutoCreateEUID();
    if (NoteImported(euid))
        m_DupImportedOrder.push_back(euid);
    std::vector<CEntityPoint*>& same = m_DupScratch;
    same.clear();
    FindPointsByCode(code, same);
    // Among points of the drawing that share the code, the first in drawing order is the one met
    // (as a look-up by the code answers).
    CEntityPoint* met = nullptr;
    bool repeated = false;
    for (CEntityPoint* p : same) {
        if (p == point)
            continue;
        if (IsImportedPoint(p))
            repeated = true;
        else if (!met || p->m_OrderKey < met->m_OrderKey)
            met = p;
    }
    if (met)
        m_DupList.push_back({met->AutoCreateEUID(), euid});
    if (met || repeated)
        m_DupPending.push_back(euid);
    return code;
}

void CCadManager::PDupList_Settle()
{
    if (m_DupPending.empty())
        return;
    if (!m_CodeIndex.IsLive())
        m_CodeIndex.Build(m_First);
    // One room for all the renames: grown rename by rename it would be copied and its fresh
    // pages touched again at each doubling.
    m_DupRenames.reserve(m_DupRenames.size() + m_DupPending.size());
    for (const uint32_t euid : m_DupPending) {
        CEntityPoint* p = PointOf(FindEntityByEUID(euid));
        if (!p || !m_CodeIndex.HasOtherPoint(p->GetCodeView(), p))
            continue; // gone, or what it met has gone or changed its code since
        QString old = p->GetCode();
        QString unique = NextFreeImportCode(old);
        p->SetCode(unique);
        m_DupRenames.push_back({euid, std::move(old), std::move(unique)});
    }
    m_DupPending.clear();
}

void CCadManager::FindPointsByCode(const QString& code, std::vector<CEntityPoint*>& out) const
{
    if (!m_CodeIndex.IsLive())
        m_CodeIndex.Build(m_First);
    m_CodeIndex.FindAll(code, out);
}

CEntityPoint* CCadManager::AddImportedPoint(double x, double y, double z, const QString& code, const QString& name)
{
    auto* p = new CEntityPoint(this);
    p->AutoCreateEUID();
    p->SetXYZ(x, y, z);
    // Survey points come in to be used: for terrain models too, as points drawn by hand do.
    p->SetUseInTriangulation(true);
    if (CPointSymbol* symbol = GetPointSymbolSelected())
        p->SetSymbol(symbol);
    if (!name.isEmpty())
        p->SetName(name);
    SetImportedPointCode(p, code);
    return p;
}
