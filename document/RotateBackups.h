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

// Shifts every backup one slot down (dropping the slots beyond the count in use) and makes slot 1
// a copy of the project file. The project file itself is never moved or touched: the save that
// follows replaces it in one step, so there is always a whole project under its name. The first
// step that fails stops the rotation and is told in failure (the caller tells the user, and does
// not save without its backup); false then.
bool RotateBackups(const QString& projectFile, SBackupFailure* failure = nullptr);

// Writes target as a copy of source's bytes through a temporary file renamed over it: a copy that
// fails leaves the old target whole. False when source cannot be read or target not written.
bool CopyFileReplacing(const QString& source, const QString& target);
