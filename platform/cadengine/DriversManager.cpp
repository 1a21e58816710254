/*
 * Loads plug-ins from a folder, keeps one record per driver, and runs the selected one to read or
 * write a document. Two kinds of index are in play: an absolute one is a place in m_drivers, a
 * relative one a place in the list that Listed builds for a kind under the current filter. The
 * dialog calls take relative indexes, while m_selected holds an absolute one. A selecting call
 * must succeed before Load or Save, which both go through RunSelected.
 */
#include "platform/cadengine/DriversManager.h"

#include "platform/cadengine/DocDriverInterface.h"
#include "platform/core/Module.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

CDriversManager::CDriversManager() = default;

CDriversManager::~CDriversManager()
{
    UnloadDrivers();
}

void CDriversManager::UnloadDrivers()
{
    // Drivers are released while m_modules still holds their modules, because the code that
    // Release runs lives there. A record without a plug-in has a null Driver and is just dropped.
    for (TDriverInfo& d : m_drivers)
        if (d.Driver) {
            d.Driver->Release();
            d.Driver = nullptr;
        }
    m_drivers.clear();
    m_modules.clear();
    m_selected = -1;
}

int CDriversManager::LoadDrivers(const QString& folder)
{
    m_folder = folder;
    m_loadLog.clear();
    // Name order makes the indexes repeatable, and decides which of two plug-ins with the same
    // GUID is kept: the first.
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.dvq")}, QDir::Files | QDir::Readable,
                                                           QDir::Name | QDir::IgnoreCase);
    const std::u16string lang = m_langPath.toStdU16String();
    for (const QFileInfo& fi : files) {
        // A file already loaded is passed over without a log line, so a second call adds only new
        // plug-ins and keeps existing indexes.
        if (IsUsable(fi.fileName()))
            continue;
        auto module = std::make_unique<TModule>();
        auto skip = [&](const QString& why) {
            const QString line = QStringLiteral("document driver %1 skipped: %2").arg(fi.fileName(), why);
            m_loadLog << line;
            qWarning().noquote() << line;
        };
        if (!module->Load(fi.absoluteFilePath())) {
            skip(module->LastError());
            continue;
        }
        auto entry = module->Function<TGemraDvqGetDriver>(GEMRA_DVQ_ENTRY);
        if (!entry) {
            skip(QStringLiteral("it is not a document driver"));
            continue;
        }
        IGemraDocDriver* driver = nullptr;
        // The entry point answers 0 when it accepts our interface version; another value is
        // reported as the version it speaks. A null driver counts as a refusal too.
        const uint32_t spoken = entry(GemraDvqInterfaceVersion, &driver);
        if (spoken != 0 || !driver) {
            skip(QStringLiteral("it speaks interface version %1, not %2").arg(spoken).arg(GemraDvqInterfaceVersion));
            continue;
        }
        // The language is set before the filter text is read, so that a driver can give its name
        // in that language.
        driver->SetLang(lang.c_str(), m_lang);
        TDriverInfo info;
        info.Id = driver->GetGUID();
        info.Kinds = driver->GetKinds();
        info.FileName = fi.fileName();
        // A driver with several kinds is named by its import text: kinds 3 (import and export) ask
        // for 1, while kinds 2 ask for 2.
        const int32_t nameKind = (info.Kinds & dkImport) ? dkImport : info.Kinds;
        info.Name = QString::fromUtf16(driver->GetFilterText(nameKind));
        // Extensions are stored in lower case with a leading dot, the form SetSelectedByDocFileExt
        // looks for: "DXF;.dwg" becomes ".dxf" and ".dwg".
        for (const QString& e : QString::fromUtf16(driver->GetExtensions()).split(u';', Qt::SkipEmptyParts))
            info.Extensions << (e.startsWith(u'.') ? e : QStringLiteral(".") + e).toLower();
        info.Extension = info.Extensions.value(0);
        // The duplicate is released here, before continue destroys the local module that holds its
        // code.
        if (GetDriverIndexByGUID(info.Id) >= 0) {
            driver->Release();
            skip(QStringLiteral("another driver has its GUID"));
            continue;
        }
        info.Driver = driver;
        // The record keeps the driver pointer and m_modules keeps its code loaded. The two vectors
        // need not line up, since AddDriver adds a record without a module.
        m_drivers.push_back(info);
        m_modules.push_back(std::move(module));
    }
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

bool CDriversManager::IsUsable(const QString& fileName) const
{
    const QString name = QFileInfo(fileName).fileName();
    return std::any_of(m_drivers.begin(), m_drivers.end(),
                       [&](const TDriverInfo& d) { return d.FileName.compare(name, Qt::CaseInsensitive) == 0; });
}

bool CDriversManager::HasKind(int32_t kind) const
{
    return std::any_of(m_drivers.begin(), m_drivers.end(), [&](const TDriverInfo& d) { return d.Kinds & kind; });
}

// The sign becomes an entry of its own at the front, where PassesFilter looks for it: "-a.dvq,
// b.dvq" gives "-", "a.dvq", "b.dvq".
void CDriversManager::ExcludeOrIncludeDrivers(const QString& list)
{
    QString text = list.trimmed();
    m_filter.clear();
    if (text.isEmpty())
        return;
    if (text.startsWith(u'-')) {
        m_filter << QStringLiteral("-");
        text.remove(0, 1);
    }
    for (const QString& name : text.split(u',', Qt::SkipEmptyParts))
        m_filter << name.trimmed();
}

bool CDriversManager::PassesFilter(const TDriverInfo& d) const
{
    if (m_filter.isEmpty())
        return true;
    // A driver can be named by its plug-in file or by its display name, in either case. With "-"
    // and "a.dvq", a.dvq fails and the others pass.
    const bool exclude = m_filter.constFirst() == QStringLiteral("-");
    const QString file = QFileInfo(d.FileName).fileName();
    const bool named = m_filter.contains(file, Qt::CaseInsensitive) || m_filter.contains(d.Name, Qt::CaseInsensitive);
    return exclude ? !named : named;
}

// The place in the result is the relative index and the value is the absolute one: if drivers 0, 2
// and 3 qualify, relative 1 means driver 2. Changing the filter or the drivers can shift relative
// indexes, so they should not be kept across such a change.
std::vector<int> CDriversManager::Listed(int32_t kind) const
{
    std::vector<int> out;
    for (size_t i = 0; i < m_drivers.size(); ++i)
        if ((m_drivers[i].Kinds & kind) && PassesFilter(m_drivers[i]))
            out.push_back(int(i));
    return out;
}

QString CDriversManager::GetFilter(int32_t kind, std::vector<int>* indexes) const
{
    QStringList parts;
    for (int i : Listed(kind)) {
        const TDriverInfo& d = m_drivers[size_t(i)];
        QStringList patterns;
        // A record with no extension list falls back on its default extension.
        for (const QString& e : d.Extensions.isEmpty() ? QStringList{d.Extension} : d.Extensions)
            patterns << QStringLiteral("*") + e;
        const QString pattern = patterns.join(u';');
        // Each driver adds two parts, label and pattern, so filter entry n stays in step with
        // relative index n.
        parts << QStringLiteral("%1 (%2)").arg(d.Name, pattern) << pattern;
        if (indexes)
            indexes->push_back(i);
    }
    return parts.join(u'|');
}

int CDriversManager::GetDrvIndexByGUID(int32_t kind, const GUID& id) const
{
    const std::vector<int> listed = Listed(kind);
    for (size_t i = 0; i < listed.size(); ++i)
        if (m_drivers[size_t(listed[i])].Id == id)
            return int(i);
    return -1;
}

GUID CDriversManager::GetDrvGUIDByIndex(int32_t kind, int relIndex) const
{
    const std::vector<int> listed = Listed(kind);
    return relIndex >= 0 && size_t(relIndex) < listed.size() ? m_drivers[size_t(listed[size_t(relIndex)])].Id
                                                             : GUID_NULL;
}

QString CDriversManager::AddFileNameExtension(int32_t kind, int filterIndex, const QString& name) const
{
    const std::vector<int> listed = Listed(kind);
    // Dialog filters count from 1; zero or a negative index is taken as the first.
    const int rel = std::max(filterIndex, 1) - 1;
    if (size_t(rel) >= listed.size())
        return name;
    const QFileInfo fi(name);
    // Only the last suffix is replaced: with ".dxf", "map.v2.dwg" becomes "map.v2.dxf", and "map"
    // becomes "map.dxf".
    const QString base = fi.suffix().isEmpty() ? name : name.left(name.size() - fi.suffix().size() - 1);
    return base + m_drivers[size_t(listed[size_t(rel)])].Extension;
}

bool CDriversManager::SetSelectedRel(int32_t kind, int relIndex)
{
    const std::vector<int> listed = Listed(kind);
    // A failed choice clears the earlier selection, so a later Load or Save fails instead of
    // running the previous driver.
    m_selected = relIndex >= 0 && size_t(relIndex) < listed.size() ? listed[size_t(relIndex)] : -1;
    return m_selected >= 0;
}

// Searches all drivers of the kind and not Listed, so a driver the filter hides can still be
// selected by its file name.
bool CDriversManager::SetSelectedByName(int32_t kind, const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    for (size_t i = 0; i < m_drivers.size(); ++i)
        if ((m_drivers[i].Kinds & kind) && m_drivers[i].FileName.compare(name, Qt::CaseInsensitive) == 0) {
            m_selected = int(i);
            return true;
        }
    m_selected = -1;
    return false;
}

bool CDriversManager::SetSelectedByDocFileExt(const QString& path, int32_t kind)
{
    const QString ext = QStringLiteral(".") + QFileInfo(path).suffix().toLower();
    // When several drivers read the extension, the lowest absolute index wins.
    for (int i : Listed(kind))
        if (m_drivers[size_t(i)].Extensions.contains(ext) || m_drivers[size_t(i)].Extension.toLower() == ext) {
            m_selected = i;
            return true;
        }
    m_selected = -1;
    return false;
}

namespace {
constexpr int ErrorCapacity = 8192;
}

HRESULT CDriversManager::Load(const QString& path, IRav3OMain* document, void* window, int32_t mode,
                              IProgressInterface* progress)
{
    return RunSelected(false, path, document, window, mode, progress);
}

HRESULT CDriversManager::Save(const QString& path, IRav3OMain* document, void* window, int32_t mode,
                              IProgressInterface* progress)
{
    return RunSelected(true, path, document, window, mode, progress);
}

HRESULT CDriversManager::RunSelected(bool save, const QString& path, IRav3OMain* document, void* window, int32_t mode,
                                     IProgressInterface* progress)
{
    m_lastError.clear();
    // GetDriver returns null for -1, so having no selection ends in E_FAIL, as does a record
    // without a plug-in.
    const TDriverInfo* d = GetDriver(m_selected);
    if (!d || !d->Driver) {
        m_lastError = QStringLiteral("no document driver is selected");
        return E_FAIL;
    }
    // The driver writes its error text into our buffer: keep it terminated whatever it wrote.
    std::u16string error(ErrorCapacity, u'\0');
    const std::u16string file = path.toStdU16String();
    const HRESULT hr =
        save ? d->Driver->Save(file.c_str(), document, window, mode, progress, error.data(), ErrorCapacity)
             : d->Driver->Load(file.c_str(), document, window, mode, progress, error.data(), ErrorCapacity);
    // The last unit is reserved for the terminator, leaving at most 8191 units of text. The text
    // is kept whatever the result, as a successful load may also report something.
    error[ErrorCapacity - 1] = 0;
    m_lastError = QString::fromUtf16(error.c_str());
    return hr;
}
