/*
 * Serves settings from a single manager, made on first request, over "BrevantSuite.ini" in folder
 * 10100. While no file is set, reads return the caller's default and writes return false.
 * GetIniManager runs InitIniManager on each call, so a manager requested before BuildFolderTable
 * gets its file on a later request.
 */
#include "app/core/IniManager.h"

#include "app/core/AppFolders.h"

void TIniManager::SetFileName(const QString& path)
{
    m_file = std::make_unique<TIniFile>(path);
}

QString TIniManager::GetIniString(const QString& section, const QString& key, const QString& def) const
{
    return m_file ? m_file->ReadString(section, key, def) : def;
}

bool TIniManager::SetIniString(const QString& section, const QString& key, const QString& value)
{
    return m_file && m_file->WriteString(section, key, value);
}

int TIniManager::GetIniInteger(const QString& section, const QString& key, int def) const
{
    return m_file ? m_file->ReadInteger(section, key, def) : def;
}

bool TIniManager::SetIniInteger(const QString& section, const QString& key, int value)
{
    return m_file && m_file->WriteInteger(section, key, value);
}

bool TIniManager::GetIniBoolean(const QString& section, const QString& key, bool def) const
{
    return m_file ? m_file->ReadBool(section, key, def) : def;
}

bool TIniManager::SetIniBoolean(const QString& section, const QString& key, bool value)
{
    return m_file && m_file->WriteBool(section, key, value);
}

double TIniManager::GetIniNumber(const QString& section, const QString& key, double def) const
{
    return m_file ? m_file->ReadFloat(section, key, def) : def;
}

bool TIniManager::SetIniNumber(const QString& section, const QString& key, double value, int, int, int)
{
    return m_file && m_file->WriteFloat(section, key, value);
}

bool TIniManager::EraseSection(const QString& section)
{
    return m_file && m_file->EraseSection(section);
}

namespace {
// A local static is made on first use, so the order in which other statics are initialised does
// not matter.
std::unique_ptr<TIniManager>& Slot()
{
    static std::unique_ptr<TIniManager> manager;
    return manager;
}
} // namespace

void InitIniManager()
{
    std::unique_ptr<TIniManager>& manager = Slot();
    if (!manager) {
        manager = std::make_unique<TIniManager>();
        manager->SetName(QStringLiteral("IniFileManager"));
        manager->SetIniLocation(TIniManager::TIniLocation::FileName);
    }
    // Asked for before the folder table exists, the manager has no file yet (it reads defaults
    // and writes nothing) rather than a file in whatever the working folder is.
    if (manager->FileName().isEmpty()) {
        // An empty answer leaves the file unset, and the next call tries again. Once a name is set
        // it is kept, even if the folder table is rebuilt with other paths.
        const TFilePath config = GetAppFolderPath(10100);
        if (!config.IsEmpty())
            manager->SetFileName(config.GetPath() + QStringLiteral("BrevantSuite.ini"));
    }
}

TIniManager* GetIniManager()
{
    InitIniManager();
    // The slot keeps ownership; callers must not delete the pointer.
    return Slot().get();
}
