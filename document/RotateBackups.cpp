#include "document/RotateBackups.h"

#include "app/core/IniManager.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>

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

// Makes target a copy of source in one step. A hard link costs nothing and stays the old
// project, because a save never writes the project file in place but renames a new one over it;
// where links are not possible the bytes are copied into a temporary file that is then renamed.
// errno tells why it failed.
bool CopyInOneStep(const QString& source, const QString& target)
{
    const QString temp = target + QStringLiteral(".tmp~");
    ::unlink(Native(temp).constData());
    if (::link(Native(source).constData(), Native(temp).constData()) == 0) {
        if (::rename(Native(temp).constData(), Native(target).constData()) == 0)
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

bool RotateBackups(const QString& projectFile, SBackupFailure* failure)
{
    const int count = GetBackupSlotCount();
    for (int slot = BACKUP_SLOTS_MAX; slot > count; --slot)
        QFile::remove(BackupSlotName(projectFile, slot));
    // rename() replaces its target in one step, so no slot is deleted before its successor exists.
    for (int slot = count; slot >= 2; --slot) {
        const QString source = BackupSlotName(projectFile, slot - 1);
        const QString target = BackupSlotName(projectFile, slot);
        if (!QFileInfo::exists(source))
            continue;
        if (::rename(Native(source).constData(), Native(target).constData()) != 0)
            return Failed(failure, source, target, errno);
    }
    if (QFileInfo::exists(projectFile)) {
        const QString target = BackupSlotName(projectFile, 1);
        if (!CopyInOneStep(projectFile, target))
            return Failed(failure, projectFile, target, errno);
    }
    return true;
}
