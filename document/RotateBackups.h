#pragma once
// Backup slots beside a project file: slot 1 (the newest) is the file name followed by ".bak",
// slots 2 to 9 by ".bk2" to ".bk9". How many slots are in use is the main ini value "MaxCount"
// of section "Backups" (default 5, clamped to 1..9).

#include <QString>

inline constexpr int BACKUP_SLOTS_MAX = 9;

// The file name of a backup slot (1 to 9) of the project file.
QString BackupSlotName(const QString& projectFile, int slot);
// The number of slots in use, from the main ini file.
int GetBackupSlotCount();

// A backup that could not be made: the file it was to come from, the slot, and the system's error.
struct SBackupFailure {
    QString source;
    QString target;
    int error = 0;
};

// Whether the backups of the project file can be made, asked before a save writes anything, so
// that the user hears at once and the save is not written in vain: the folder must take new
// names and slot 1 must be a place for a file. Nothing is changed; false with the reason in
// failure.
bool CanRotateBackups(const QString& projectFile, SBackupFailure* failure = nullptr);

// Shifts the backups one slot down and makes slot 1 the project file as it is (a link to it, or
// a copy where links are not possible). Called once the new project is whole on disk and just
// before it takes the project file's place, so that a save that fails or is killed on the way
// leaves every slot as it was. A rotation that a killed save finished already (slot 1 is the
// project file itself) is not made twice, and a free slot (a rotation killed half way) takes the
// shift, so that no generation is lost or kept twice. Only when every slot in use is taken is
// the oldest dropped: renamed away and removed in the background, off the save's path. The
// project file itself is never moved or touched. The first step that fails stops the rotation
// and is told in failure (the caller tells the user, and does not save without its backup);
// false then.
bool RotateBackups(const QString& projectFile, SBackupFailure* failure = nullptr);

// Waits until the backups dropped in the background are removed.
void WaitForDroppedBackups();

// Writes target as a copy of source's bytes through a temporary file renamed over it: a copy that
// fails leaves the old target whole. False when source cannot be read or target not written.
bool CopyFileReplacing(const QString& source, const QString& target);
