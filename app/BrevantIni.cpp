/*
 * Reads settings spread over up to three ini files, one per slot. The constructor takes the
 * candidate paths from Paths() and opens a file object for each path that isn't empty, so a slot
 * can stay null for the object's whole life. Lookups by index and by key both allow for such
 * slots.
 */
#include "app/BrevantIni.h"

#include "app/core/AppFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kFileName = QStringLiteral("BREVANT.INI");

QString InCreatedFolder(const QString& base)
{
    if (base.isEmpty())
        return {};
    // mkpath also succeeds when the folder is already there; on failure the empty result leaves
    // the slot without a file.
    const QString folder = QDir(base).filePath(QStringLiteral("Brevant SW"));
    if (!QDir().mkpath(folder))
        return {};
    return folder + u'/' + kFileName;
}

} // namespace

std::array<QString, 3> TBrevantIni::Paths()
{
    std::array<QString, 3> paths;
    paths[BREVANTINI_USER] = InCreatedFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // The all-users settings file of the folder table itself, which modules read.
    const TFilePath allUsers = GetAppFolderPath(9990);
    if (!allUsers.IsEmpty() && QDir().mkpath(QFileInfo(allUsers.GetPath()).path()))
        paths[BREVANTINI_ALLUSERS] = allUsers.GetPath();
    // Just the first entry counts: "/a:/b" gives "/a". No folder is created for this slot.
    QString system = qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts).value(0);
    if (system.isEmpty())
        system = QStringLiteral("/etc/xdg");
    paths[BREVANTINI_SYSTEM] = QDir(system).filePath(kFileName);
    for (QString& p : paths)
        if (!p.isEmpty())
            p = QDir::cleanPath(p);
    return paths;
}

TBrevantIni::TBrevantIni()
{
    const std::array<QString, 3> paths = Paths();
    for (int i = 0; i < 3; ++i)
        if (!paths[i].isEmpty())
            m_files[i] = std::make_unique<TIniFile>(paths[i]);
}

TBrevantIni::~TBrevantIni()
{
    // Writes reach the disk as they are made; nothing is left to flush.
}

TIniFile* TBrevantIni::GetIniFile(int index) const
{
    // Null means a bad index or an empty slot; the object keeps ownership.
    return index >= 0 && index < 3 ? m_files[index].get() : nullptr;
}

QString TBrevantIni::GetPath(int index) const
{
    const TIniFile* f = GetIniFile(index);
    return f ? f->FileName() : QString();
}

QString TBrevantIni::ReadLastString(const QString& section, const QString& key, bool* found) const
{
    QString value;
    bool any = false;
    // No early exit, so the highest slot holding the key wins: "a" in slot 0 and "b" in slot 2
    // give "b".
    for (const auto& f : m_files) {
        if (f && f->ValueExists(section, key)) {
            value = f->ReadString(section, key);
            any = true;
        }
    }
    if (found)
        *found = any;
    return value;
}
