#include "document/RotateBackups.h"

#include "app/core/IniManager.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

bool Failed(SBackupFailure* failure, const QString& source, const QString& target, int error)
{
    if (failure)
        *failure = SBackupFailure{source, target, error ? error : EIO};
    return false;
}

// The oldest backup, renamed out of its slot while it waits to be removed.
QString DroppedName(const QString& projectFile)
{
    return projectFile + QStringLiteral(".bkdrop~");
}

// The removal of a dropped backup: freeing a big file's blocks takes the system a while, which
// the save need not wait for. One at a time, and waited for at the end of the program.
std::mutex g_dropMutex;
std::thread g_drop;
struct SDropJoiner {
    ~SDropJoiner() { WaitForDroppedBackups(); }
} g_dropJoiner;

void RemoveInBackground(const QByteArray& path)
{
    const std::lock_guard<std::mutex> lock(g_dropMutex);
    if (g_drop.joinable())
        g_drop.join();
    try {
        g_drop = std::thread([path] { ::unlink(path.constData()); });
    } catch (const std::system_error&) {
        ::unlink(path.constData());
    }
}

bool Stat(const QString& path, struct stat& st)
{
    return ::lstat(Native(path).constData(), &st) == 0;
}

bool Exists(const QString& path)
{
    struct stat st {};
    return Stat(path, st);
}

bool SameFile(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    return Stat(a, sa) && Stat(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// rename() that also takes the place of another name of the same file: there it does nothing
// and leaves both names, so the source is removed, as the rename would have done.
bool RenameOver(const QString& source, const QString& target)
{
    if (::rename(Native(source).constData(), Native(target).constData()) != 0)
        return false;
    if (Exists(source) && SameFile(source, target) && ::unlink(Native(source).constData()) != 0)
        return false;
    return true;
}

// A slot that holds something else than a file (a folder) cannot take a backup.
bool IsFolder(const QString& path)
{
    struct stat st {};
    return Stat(path, st) && S_ISDIR(st.st_mode);
}

// Makes target a copy of source in one step. A hard link costs nothing and stays the old
// project, because a save never writes the project file in place but renames a new one over it;
// where links are not possible the bytes are copied into a temporary file that is then renamed.
// errno tells why it failed.
bool CopyInOneStep(const QString& source, const QString& target)
{
    const QString temp = target + QStringLiteral(".tmp~");
    ::unlink(Native(temp).constData());
    if (::link(Native(source).constData(), Native(temp).constData()) == 0) {
        if (RenameOver(temp, target))
            return true;
        const int error = errno;
        ::unlink(Native(temp).constData());
        errno = error;
        return false;
    }
    // A folder that refuses the link refuses the copy too, and says why more plainly.
    const int linkError = errno;
    if (linkError == EACCES || linkError == EPERM || linkError == EROFS || linkError == ENOSPC ||
        linkError == EDQUOT) {
        errno = linkError;
        return false;
    }
    errno = 0;
    return CopyFileReplacing(source, target);
}

} // namespace

bool CopyFileReplacing(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

QString BackupSlotName(const QString& projectFile, int slot)
{
    if (slot <= 1)
        return projectFile + QStringLiteral(".bak");
    return projectFile + QString::asprintf(".bk%d", slot);
}

int GetBackupSlotCount()
{
    const int count = GetIniManager()->GetIniInteger(QStringLiteral("Backups"), QStringLiteral("MaxCount"), 5);
    return std::clamp(count, 1, BACKUP_SLOTS_MAX);
}

bool CanRotateBackups(const QString& projectFile, SBackupFailure* failure)
{
    if (!Exists(projectFile))
        return true;
    const QString first = BackupSlotName(projectFile, 1);
    const QByteArray folder = Native(QFileInfo(projectFile).absolutePath());
    if (::access(folder.constData(), W_OK) != 0)
        return Failed(failure, projectFile, first, errno);
    const int count = GetBackupSlotCount();
    for (int slot = 1; slot <= count; ++slot)
        if (IsFolder(BackupSlotName(projectFile, slot)))
            return Failed(failure, slot == 1 ? projectFile : BackupSlotName(projectFile, slot - 1),
                          BackupSlotName(projectFile, slot), EISDIR);
    return true;
}

bool RotateBackups(const QString& projectFile, SBackupFailure* failure)
{
    const int count = GetBackupSlotCount();
    // What a killed save may have left: the oldest backup on its way out, the link that was to
    // become slot 1.
    WaitForDroppedBackups();
    ::unlink(Native(DroppedName(projectFile)).constData());
    ::unlink(Native(BackupSlotName(projectFile, 1) + QStringLiteral(".tmp~")).constData());
    for (int slot = BACKUP_SLOTS_MAX; slot > count; --slot)
        QFile::remove(BackupSlotName(projectFile, slot));
    if (!Exists(projectFile))
        return true;
    // Slot 1 is the project file itself when a save was killed after its rotation and before its
    // new file took the project's place: the backups are shifted already.
    const QString first = BackupSlotName(projectFile, 1);
    if (SameFile(projectFile, first))
        return true;
    // The shift goes down to the first free slot; only when none is free is the oldest dropped.
    int free = 1;
    while (free <= count && Exists(BackupSlotName(projectFile, free)))
        ++free;
    bool dropped = false;
    if (free > count) {
        free = count;
        const QString oldest = BackupSlotName(projectFile, count);
        if (IsFolder(oldest))
            return Failed(failure, count == 1 ? projectFile : BackupSlotName(projectFile, count - 1), oldest, EISDIR);
        if (::rename(Native(oldest).constData(), Native(DroppedName(projectFile)).constData()) != 0)
            return Failed(failure, oldest, DroppedName(projectFile), errno);
        dropped = true;
    }
    // rename() replaces its target in one step, so no slot is deleted before its successor exists.
    for (int slot = free; slot >= 2; --slot) {
        const QString source = BackupSlotName(projectFile, slot - 1);
        const QString target = BackupSlotName(projectFile, slot);
        if (!RenameOver(source, target))
            return Failed(failure, source, target, errno);
    }
    if (dropped)
        RemoveInBackground(Native(DroppedName(projectFile)));
    if (!CopyInOneStep(projectFile, first))
        return Failed(failure, projectFile, first, errno);
    return true;
}

void WaitForDroppedBackups()
{
    const std::lock_guard<std::mutex> lock(g_dropMutex);
    if (g_drop.joinable())
        g_drop.join();
}
