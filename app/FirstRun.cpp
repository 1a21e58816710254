#include "app/FirstRun.h"

#include "app/core/AppFolders.h"

#include "platform/ini/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <deque>

namespace {

// Template files whose folder is one of these are the installation's own and are refreshed.
bool IsSystemFile(const QString& relativePath)
{
    const QString p = u'/' + relativePath;
    return p.contains(QLatin1String("/Sys/"), Qt::CaseInsensitive) ||
           p.contains(QLatin1String("/Predefined/"), Qt::CaseInsensitive);
}

void ClearPredefinedRoadSections()
{
    const TFilePath folder = GetAppFolderPath(11102);
    if (folder.IsEmpty() || !QFileInfo(folder.GetPath()).isDir())
        return;
    QDir dir(folder.GetPath());
    dir.setNameFilters({QStringLiteral("*.sez")});
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : dir.entryList())
        dir.remove(name);
}

// Copies keeping the source's time, as the installation's files carry theirs. An existing
// target is replaced only when overwrite is set, and then through a rename, so the user's
// copy is never lost half-way; a read-only target is replaced too.
bool CopyTemplateFile(const QString& source, const QString& target, bool overwrite)
{
    const bool exists = QFileInfo::exists(target);
    if (exists && !overwrite)
        return false;
    const QString temp = target + QStringLiteral(".brvnew");
    QFile::remove(temp);
    if (!QFile::copy(source, temp))
        return false;
    QFile copy(temp);
    copy.setPermissions(copy.permissions() | QFileDevice::WriteOwner);
    if (copy.open(QIODevice::ReadWrite)) {
        copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
        copy.close();
    }
    if (exists && !QFile::remove(target)) {
        QFile::remove(temp);
        return false;
    }
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

void PassLanguageOn(const QString& templateRoot)
{
    const QString templateLang = templateRoot + QStringLiteral("Config/Lang.ini");
    const QString userLang = GetAppFolder(10100) + QStringLiteral("Lang.ini");
    const QFileInfo t(templateLang), u(userLang);
    if (!t.exists() || !u.exists() || t.lastModified() <= u.lastModified())
        return;
    const QString code =
        IniReadString(templateLang, QStringLiteral("LINGUA"), QStringLiteral("ID"), QStringLiteral("IT")).left(255);
    // A template that still asks for the language ("xx", as shipped) must not undo the user's
    // choice each time an update brings a newer template.
    if (code.compare(QLatin1String("xx"), Qt::CaseInsensitive) == 0)
        return;
    IniWriteString(userLang, QStringLiteral("LINGUA"), QStringLiteral("ID"), code);
}

} // namespace

QStringList ListTemplateFiles(const QString& templateRoot)
{
    QStringList files;
    std::deque<QString> folders{templateRoot};
    while (!folders.empty()) {
        const QString folder = folders.front();
        folders.pop_front();
        // Hidden entries are the version control's placeholders, not the template's files.
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo& e : entries) {
            if (e.isDir())
                folders.push_back(folder + e.fileName() + u'/');
            else
                files.push_back(folder.mid(templateRoot.size()) + e.fileName());
        }
    }
    return files;
}

void RunFirstRunSetup()
{
    const TFilePath userRoot = GetAppFolderPath(10000);
    if (userRoot.IsEmpty())
        return;
    const QString user = userRoot.GetPath();
    const QString templateRoot = GetProgramFolder() + QStringLiteral("to_doc_folder/");

    ClearPredefinedRoadSections();

    QStringList files = ListTemplateFiles(templateRoot);
    for (const char* protectedName : {"default.rpr", "default.typ"}) {
        const QString name = QString::fromLatin1(protectedName);
        files.removeIf([&](const QString& rel) {
            return QFileInfo(rel).fileName().compare(name, Qt::CaseInsensitive) == 0 && QFileInfo::exists(user + rel);
        });
    }

    for (const QString& rel : files) {
        const QString target = user + rel;
        QDir().mkpath(QFileInfo(target).path());
        const bool overwrite = IsSystemFile(rel);
        // a failure without overwrite is the normal case of a file the user already has
        CopyTemplateFile(templateRoot + rel, target, overwrite);
    }

    PassLanguageOn(templateRoot);
}
