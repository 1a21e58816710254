#pragma once
// The module's data in a project: the instrument jobs imported into it, in order. It is saved in
// the module's own storage of the project and read back when the project loads.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

struct TFldbkImportRecord {
    QString file;   // the job file, or empty for a job received from the instrument
    QString driver; // the driver's file name
    QString model;  // the model's name (text part 0)
    QDateTime date; // UTC
    int64_t placed = 0;
    int64_t renamed = 0;   // codes made unique
    int64_t notPlaced = 0; // objects of the job that gave no point
};

class CFldbkImportLog {
public:
    const std::vector<TFldbkImportRecord>& Records() const { return m_records; }
    void Add(TFldbkImportRecord record) { m_records.push_back(std::move(record)); }
    void Clear() { m_records.clear(); }
    // The last import of this file (paths compared as absolute, clean paths), or null.
    const TFldbkImportRecord* FindFile(const QString& file) const;

    QByteArray Serialize() const;
    // Replaces the records by those of the bytes; false (records untouched) when the bytes are
    // not a log of this module or one written by a later version.
    bool Deserialize(const QByteArray& bytes);

    // The name of the module's stream in its storage.
    static const char16_t* StreamName() { return u"JobImports"; }

private:
    std::vector<TFldbkImportRecord> m_records;
};
