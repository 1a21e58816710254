#include "platform/cadengine/DriversManager.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

int CDriversManager::LoadDrivers(const QString& folder)
{
    // The plug-in files are found here; their loading arrives with the plug-ins themselves.
    m_folder = folder;
    return GetDriverCount();
}

const CDriversManager::TDriverInfo* CDriversManager::GetDriver(int index) const
{
    return index >= 0 && index < GetDriverCount() ? &m_drivers[size_t(index)] : nullptr;
}

int CDriversManager::GetDriverIndexByGUID(const GUID& id) const
{
    for (size_t i = 0; i < m_drivers.size(); ++i)
        if (m_drivers[i].Id == id)
            return int(i);
    return -1;
}

GUID CDriversManager::GetDriverGUID(int index) const
{
    const TDriverInfo* d = GetDriver(index);
    return d ? d->Id : GUID_NULL;
}

bool CDriversManager::HasKind(int32_t kind) const
{
    return std::any_of(m_drivers.begin(), m_drivers.end(), [&](const TDriverInfo& d) { return d.Kinds & kind; });
}

bool CDriversManager::PassesFilter(const TDriverInfo& d) const
{
    if (m_filter.isEmpty())
        return true;
    const bool exclude = m_filter.constFirst() == QStringLiteral("-");
    const QString file = QFileInfo(d.FileName).fileName();
    const bool named = m_filter.contains(file, Qt::CaseInsensitive) || m_filter.contains(d.Name, Qt::CaseInsensitive);
    return exclude ? !named : named;
}

QString CDriversManager::GetFilter(int32_t kind, std::vector<int>* indexes) const
{
    QStringList parts;
    for (size_t i = 0; i < m_drivers.size(); ++i) {
        const TDriverInfo& d = m_drivers[i];
        if (!(d.Kinds & kind) || !PassesFilter(d))
            continue;
        const QString pattern = QStringLiteral("*") + d.Extension;
        parts << QStringLiteral("%1 (%2)").arg(d.Name, pattern) << pattern;
        if (indexes)
            indexes->push_back(int(i));
    }
    return parts.join(u'|');
}
