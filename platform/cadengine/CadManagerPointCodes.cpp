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
    m_DupProbes.clear();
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
    m_DupProbes.clear();
    ClearImported();
    m_DupImportedOrder.clear();
    m_DupRenames.clear();
    m_CodeIndex.DropNumbered();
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
    // Keyed by the prefix folded, a separator and the digit count (at most 18), made in one string.
    QString key;
    key.reserve(prefix.size() + 3);
    key.append(prefix);
    key = std::move(key).toCaseFolded();
    key.append(QChar(0x1F));
    if (width >= 10)
        key.append(QChar(u'0' + width / 10));
    key.append(QChar(u'0' + width % 10));
    SDupProbe& run = m_DupProbes[key];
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
        run = {first, n};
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
    CEntityPoint* met = nullptr;
    CEntityPoint* first = nullptr; // of all with the code, the first in drawing order
    bool repeated = false;
    for (CEntityPoint* p : same) {
        if (!first || p->m_OrderKey < first->m_OrderKey)
            first = p;
        if (p == point)
            continue;
        if (IsImportedPoint(p))
            repeated = true;
        else if (!met)
            met = p;
    }
    if (met) {
        // Among points of the drawing that share a code, the first in drawing order is the one met
        // (as a look-up by the code answers, without a second look-up in a big drawing's table).
        if (first != point && !IsImportedPoint(first))
            met = first;
        m_DupList.push_back({met->AutoCreateEUID(), euid});
    }
    if (met || repeated)
        m_DupPending.push_back(euid);
    return code;
}

void CCadManager::PDupList_Settle()
{
    std::vector<CEntityPoint*>& same = m_DupScratch;
    for (const uint32_t euid : m_DupPending) {
        CEntityPoint* p = PointOf(FindEntityByEUID(euid));
        if (!p)
            continue;
        same.clear();
        const QString old = p->GetCode();
        FindPointsByCode(old, same);
        if (same.size() < 2)
            continue; // what it met has gone or changed its code since
        const QString unique = NextFreeImportCode(old);
        p->SetCode(unique);
        m_DupRenames.push_back({euid, old, unique});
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
