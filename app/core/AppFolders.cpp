/*
 * Resolves numeric folder ids to paths through one process-wide vector that BuildFolderTable
 * clears, fills, creates on disk and finally sorts by id. Most entries are made by appending a
 * part to the path of an entry already present, so the order of filling matters. Lookups walk the
 * same vector and give an empty path for an id it lacks, which before the first build means each
 * stored id. Ids 9901 and 9990 are not stored: they are worked out anew on each call and touch the
 * disk.
 */
#include "app/core/AppFolders.h"

#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <vector>

namespace {

struct TFolderEntry {
    int id;
    TFilePath path;
};

std::vector<TFolderEntry>& Table()
{
    static std::vector<TFolderEntry> table;
    return table;
}

// Relative entries in the order they are filled: a base comes before what is built on it.
struct TRelativeFolder {
    int id;
    int base;
    const char* part;
};
// Row 500 must stay ahead of 501 to 503, and 600 ahead of 601 and 602, because AddRelative looks
// up the base while the table is still being filled.
constexpr TRelativeFolder kProgramFolders[] = {
    {200, 0, ""},   {201, 0, "DRD/"},     {204, 0, "DAM/"},       {203, 0, ""},
    {300, 0, ""},   {500, 0, "Lang/"},    {501, 500, ""},         {502, 500, "DRD/"},
    {503, 500, ""}, {600, 0, "Reports/"}, {601, 600, "Catasto/"}, {602, 600, ""},
};
// Bases may chain: 11102 builds on 11101, which builds on 11100, giving
// "Roads/Sections/Predefined/" under the folder of id 10000. A new row must follow the row of its
// base.
constexpr TRelativeFolder kUserFolders[] = {
    {10100, 10000, "Config/"},
    {10200, 10000, "RefSys/"},
    {10312, 10200, "IGM/"},
    {10315, 10200, "Localizations/"},
    {10300, 10000, "Geoids/Sys/"},
    {10301, 10000, "Geoids/User/"},
    {10310, 10000, "CSC/Sys/"},
    {10311, 10000, "CSC/User/"},
    {10400, 10000, "Remarks/"},
    {10500, 10000, "Symbols/"},
    {10501, 10000, "Symbols/Predefined/"},
    {10502, 10000, "Symbols/User/"},
    {10600, 10000, "PtPrototypes/Sys/"},
    {10601, 10000, "PtPrototypes/User/"},
    {10700, 10000, "Templates/"},
    {10800, 10000, "Jobs/"},
    {10900, 10000, "Pregeo/TAF/"},
    {10901, 10000, "Pregeo/DIS/"},
    {10902, 10000, "Pregeo/RT/"},
    {11000, 10000, "Logs/"},
    {11100, 10000, "Roads/"},
    {11101, 11100, "Sections/"},
    {11102, 11101, "Predefined/"},
    {11103, 11101, "User/"},
    {11104, 11100, "Settings/"},
    {11200, 10000, "PointClouds/"},
    {11201, 11200, "DEM/"},
    {11202, 11200, "SRTM3/"},
    {11300, 10000, "DBUserPts/"},
    {11400, 10000, "Exports/"},
    {11500, 10000, "DebugLogs/"},
    {30000, 10800, "Imported/PardelZubra/"},
};

// The pointer aims into the vector, so it holds only until an entry is added or the table is
// sorted or cleared.
const TFolderEntry* Find(int id)
{
    for (const TFolderEntry& e : Table())
        if (e.id == id)
            return &e;
    return nullptr;
}

TFilePath FolderPath(const QString& text)
{
    TFilePath p(text);
    p.EnsureTrailingSeparator();
    return p;
}

void AddRelative(const TRelativeFolder& f)
{
    const TFolderEntry* base = Find(f.base);
    // The base path is copied before push_back, which may move the entries and leave the base
    // pointer dangling.
    TFilePath p = base ? base->path : TFilePath();
    p.AppendPath(QString::fromLatin1(f.part));
    Table().push_back({f.id, p});
}

QString ExecutableFolder()
{
    // Qt knows the executable's folder only once the application object exists; before that the
    // working folder stands in.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath() + u'/';
    return QDir::currentPath() + u'/';
}

QString DocumentsFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath also succeeds for a folder that already exists, so the home fallback is taken only
    // when there is no documents location or it cannot be made.
    if (!docs.isEmpty() && QDir().mkpath(docs))
        return docs;
    return QDir::homePath() + QStringLiteral("/BrevantSW/");
}

} // namespace

bool IsFolderWritable(const QString& folder)
{
    const QFileInfo fi(folder);
    // A path that is missing or names a file counts as not writable.
    return fi.isDir() && fi.isWritable();
}

bool BuildFolderTable(TAppStartupRecord& record)
{
    if (record.programFolder.isEmpty())
        record.programFolder = ExecutableFolder();
    std::vector<TFolderEntry>& table = Table();
    table.clear();

    table.push_back({0, FolderPath(record.programFolder)});
    // Written back from the entry, so the caller sees the path with its trailing separator.
    record.programFolder = table.back().path.GetPath();
    table.push_back({100, FolderPath(DocumentsFolder())});
    for (const TRelativeFolder& f : kProgramFolders)
        AddRelative(f);
    table.push_back({9900, FolderPath(QDir::tempPath())});
    AddRelative({700, 0, "Help/"});
    {
        // Id 100 was added above, so Find cannot return null here. The path is copied, which
        // leaves entry 100 unchanged while root is extended.
        TFilePath root = Find(100)->path;
        root.AppendPath(record.companyFolder).EnsureTrailingSeparator();
        root.AppendPath(record.productFolder).EnsureTrailingSeparator();
        table.push_back({10000, root});
    }
    for (const TRelativeFolder& f : kUserFolders)
        AddRelative(f);

    // An installed program folder is read-only: what it lacks cannot be made, and is no fault.
    const QString program = table.front().path.GetPath();
    const bool programWritable = IsFolderWritable(program);
    bool ok = true;
    for (const TFolderEntry& e : table) {
        const QString& path = e.path.GetPath();
        if (QFileInfo(path).isDir())
            continue;
        // The program path ends in a separator, so the text comparison respects folder borders:
        // "/opt/app/" matches "/opt/app/Lang/" but not "/opt/app2/".
        if (!programWritable && path.startsWith(program))
            continue;
        // A failure is only remembered, so the remaining folders are still created.
        if (!QDir().mkpath(path))
            ok = false;
    }
    std::stable_sort(table.begin(), table.end(),
                     [](const TFolderEntry& a, const TFolderEntry& b) { return a.id < b.id; });

    if (!ok && !(record.flags & APPFOLDERS_SILENT)) {
        // No message file is loaded yet: the text is fixed.
        brvMsgBox(nullptr, QStringLiteral("Could not create folders!"), QStringLiteral("Error"),
                  MB_ICONERROR | MB_SYSTEMMODAL);
    }
    return ok;
}

namespace {
// Where file names ignore case, "Brevant.ini" and "BREVANT.INI" name one file, which modules and
// the proxy dialog share. Here the name already on disk is taken whatever its case, so that
// both always open the same file.
QString AllUsersIniName(const QString& base)
{
    const QString standard = QStringLiteral("BREVANT.INI");
    const QDir folder(QDir(base).filePath(QStringLiteral("Brevant SW")));
    // Sorting by name makes the choice repeatable when several spellings exist. A missing folder
    // gives an empty list and so the standard name.
    QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.removeIf([&](const QString& n) { return n.compare(standard, Qt::CaseInsensitive) != 0; });
    // The exact standard spelling wins: with "Brevant.ini" and "BREVANT.INI" both present the
    // latter is used, with "Brevant.ini" alone that one is.
    if (names.isEmpty() || names.contains(standard))
        return standard;
    return names.first();
}
} // namespace

TFilePath GetAppFolderPath(int id)
{
    if (id == 9901) {
        const TFolderEntry* temp = Find(9900);
        if (!temp)
            return {};
        QTemporaryFile file(temp->path.GetPath() + QStringLiteral("BrvXXXXXX.tmp"));
        // Without this the file would be deleted when the local object goes out of scope; removing
        // it is left to the caller.
        file.setAutoRemove(false);
        if (!file.open())
            return {};
        return TFilePath(file.fileName());
    }
    if (id == 9990) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // Only the base folder is made here, not "Brevant SW" below it. The folder table is not
        // consulted, so this id also works before the table is built.
        if (base.isEmpty() || !QDir().mkpath(base))
            return {};
        return TFilePath(FolderPath(base).AppendPath(QStringLiteral("Brevant SW/") + AllUsersIniName(base)));
    }
    const TFolderEntry* e = Find(id);
    return e ? e->path : TFilePath();
}

QString GetAppFolder(int id)
{
    const TFilePath p = GetAppFolderPath(id);
    // The "?" also stands for a failed 9901 or 9990, not just for an unknown id.
    return p.IsEmpty() ? APPFOLDER_UNKNOWN : p.GetPath();
}

QString GetProgramFolder()
{
    const TFolderEntry* e = Find(0);
    return e ? e->path.GetPath() : ExecutableFolder();
}
