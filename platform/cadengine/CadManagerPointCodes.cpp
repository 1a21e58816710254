#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"

void CCadManager::PDupList_Begin()
{
    m_DupList.clear();
    m_DupProbes.clear();
    m_DupListActive = true;
}

void CCadManager::PDupList_End()
{
    m_DupList.clear();
    m_DupProbes.clear();
    m_CodeIndex.DropNumbered();
    m_DupListActive = false;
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
    SDupProbe& run = m_DupProbes[prefix.toString().toCaseFolded() + QChar(0x1F) + QString::number(width)];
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
    const QString number = QString::number(n);
    QString candidate;
    candidate.reserve(prefix.size() + std::max<qsizetype>(width, number.size()));
    candidate += prefix;
    if (number.size() < width)
        candidate += QString(width - number.size(), QLatin1Char('0'));
    candidate += number;
    return candidate;
}

namespace {
CEntityPoint* PointOf(CBaseEntity* e)
{
    return e && e->GetObjectID() == ECadObjType::Point ? static_cast<CEntityPoint*>(e) : nullptr;
}
} // namespace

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
    if (!m_DupListActive) {
        point->SetCode(code);
        return code;
    }
    CEntityPoint* met = FindPointByUniqueCode(code);
    if (met == point)
        met = nullptr;
    if (!met) {
        point->SetCode(code);
        return code;
    }
    const QString unique = NextFreeImportCode(code);
    point->SetCode(unique);
    m_DupList.push_back({met->AutoCreateEUID(), point->AutoCreateEUID()});
    return unique;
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
    if (CPointSymbol* symbol = GetPointSymbolSelected())
        p->SetSymbol(symbol);
    if (!name.isEmpty())
        p->SetName(name);
    SetImportedPointCode(p, code);
    return p;
}
