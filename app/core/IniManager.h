#pragma once
// TIniManager: the one object through which the program keeps its settings in
// "BrevantSuite.ini" of the configuration folder (10100), over the ini service.

#include "platform/ini/IniFile.h"

#include <QString>

#include <memory>

class TIniManager {
public:
    // Where the file is: only "as named by the file name" exists.
    enum class TIniLocation { FileName };

    TIniManager() = default;

    void SetName(const QString& name) { m_name = name; }
    const QString& Name() const { return m_name; }
    void SetIniLocation(TIniLocation location) { m_location = location; }
    void SetFileName(const QString& path);
    QString FileName() const { return m_file ? m_file->FileName() : QString(); }

    QString GetIniString(const QString& section, const QString& key, const QString& def = QString()) const;
    bool SetIniString(const QString& section, const QString& key, const QString& value);
    int GetIniInteger(const QString& section, const QString& key, int def) const;
    bool SetIniInteger(const QString& section, const QString& key, int value);
    bool GetIniBoolean(const QString& section, const QString& key, bool def) const;
    bool SetIniBoolean(const QString& section, const QString& key, bool value);
    double GetIniNumber(const QString& section, const QString& key, double def) const;
    // The three formatting values callers pass (6, 0, 4096) are accepted for their sake; the
    // value is written as the shortest text that reads back the same real, so nothing is lost.
    bool SetIniNumber(const QString& section, const QString& key, double value, int precision = 6, int digits = 0,
                      int flags = 4096);
    bool EraseSection(const QString& section);
    // The file itself, for settings that read and write it whole; null before SetFileName.
    TIniFile* File() const { return m_file.get(); }

private:
    QString m_name;
    TIniLocation m_location = TIniLocation::FileName;
    std::unique_ptr<TIniFile> m_file;
};

// Creates and sets up the ini manager on "BrevantSuite.ini" of folder 10100 when it does not
// exist yet.
void InitIniManager();
// The one ini manager (created on first use); never null.
TIniManager* GetIniManager();
