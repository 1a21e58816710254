#pragma once
// The application folder table: every folder the program reads or writes is named by an id and
// resolved here. The table is built once at start-up; building it also creates its folders.

#include "platform/core/FilePath.h"

#include <QString>

#include <cstdint>

// What start-up tells the folder table.
struct TAppStartupRecord {
    // Folder used as the program folder (id 0); empty means the executable's folder. Building
    // the table writes the folder it used back here.
    QString programFolder;
    // The two folder levels of the user's data under the documents folder.
    QString companyFolder = QStringLiteral("Brevant SW");
    QString productFolder = QStringLiteral("Brevant Suite");
    uint32_t flags = 0;
};
// No message box when folders cannot be created.
inline constexpr uint32_t APPFOLDERS_SILENT = 0x1;

// The text every caller tests for: a folder id the table does not know.
inline const QString APPFOLDER_UNKNOWN = QStringLiteral("?");

// Fills the table from the record and creates its folders; true when every folder exists
// afterwards. Folders inside a program folder that cannot be written (an installed program)
// are not created and do not count as failures. Building again replaces the table.
bool BuildFolderTable(TAppStartupRecord& record);

// The path of a folder id (ending in '/'); 9901 creates a new empty temporary file and gives
// its path, 9990 is the all-users settings file "Brevant SW/BREVANT.INI" (a file of that name in
// any letter case when one exists), the same file as TBrevantIni's all-users one. Empty for an
// unknown id.
TFilePath GetAppFolderPath(int id);
// The text of GetAppFolderPath, or "?" for an unknown id.
QString GetAppFolder(int id);

// The program folder (id 0) once the table is built, else the executable's folder; ends in '/'.
QString GetProgramFolder();
// Whether files can be created in the folder (an installed program folder cannot be written).
bool IsFolderWritable(const QString& folder);
