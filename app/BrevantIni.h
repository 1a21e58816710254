#pragma once
// The three "BREVANT.INI" files, opened together for one use: per-user (index 0), all users
// (index 1: the proxy settings) and machine-wide (index 2, read only by the program). Where the
// original kept them in the roaming, the all-users application data and the Windows folder:
//   0  $XDG_DATA_HOME/Brevant SW/BREVANT.INI
//   1  the all-users settings file of the folder table (folder id 9990, under $XDG_CONFIG_HOME):
//      one file, whatever the letter case of its name, as on Windows
//   2  the first folder of $XDG_CONFIG_DIRS (default /etc/xdg) + "BREVANT.INI"

#include "platform/ini/IniFile.h"

#include <QString>

#include <array>
#include <memory>

inline constexpr int BREVANTINI_USER = 0;
inline constexpr int BREVANTINI_ALLUSERS = 1;
inline constexpr int BREVANTINI_SYSTEM = 2;

class TBrevantIni {
public:
    // Opens the three files; "Brevant SW" is created under the two application-data folders
    // when missing. A file that does not exist yet is opened all the same.
    TBrevantIni();
    ~TBrevantIni();
    TBrevantIni(const TBrevantIni&) = delete;
    TBrevantIni& operator=(const TBrevantIni&) = delete;

    // The file of the index (0 to 2), or null when its folder could not be named.
    TIniFile* GetIniFile(int index) const;
    QString GetPath(int index) const;

    // The value of the last file, in index order, that has the key: the machine-wide file wins
    // over the all-users file, which wins over the per-user file. found tells whether any has it.
    QString ReadLastString(const QString& section, const QString& key, bool* found = nullptr) const;

    // The three paths, without opening anything.
    static std::array<QString, 3> Paths();

private:
    std::array<std::unique_ptr<TIniFile>, 3> m_files;
};
