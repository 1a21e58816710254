/*
 * Keeps the project's import records as one versioned byte stream and finds the latest import of a
 * file. Writing and reading must take the same fields in the same order, since the stream carries
 * no field names. Reading builds a new list aside and moves it in at the end, so a refused stream
 * leaves the old records.
 */
#include "modules/Fldbk/FldbkImportLog.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

namespace {

constexpr quint32 kMagic = 0x464C494Au; // "FLIJ"
// Version 0 and anything above this number are refused on reading.
constexpr quint32 kVersion = 1;
// A record takes at least this many bytes: a count beyond what the bytes can hold is damage.
constexpr qint64 kMinRecordBytes = 4 * 4 + 8 + 3 * 8;

QString CleanPath(const QString& file)
{
    return file.isEmpty() ? file : QDir::cleanPath(QFileInfo(file).absoluteFilePath());
}

} // namespace

const TFldbkImportRecord* CFldbkImportLog::FindFile(const QString& file) const
{
    const QString wanted = CleanPath(file);
    // A job received from the instrument has an empty file name and so matches no search.
    if (wanted.isEmpty())
        return nullptr;
    // Add appends, so walking backwards meets the latest import first.
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
        if (CleanPath(it->file) == wanted)
            return &*it;
    return nullptr;
}

QByteArray CFldbkImportLog::Serialize() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << kVersion << quint32(m_records.size());
    // The date goes out as milliseconds since 1970 in UTC and comes back as UTC, whatever the
    // machine's time zone.
    for (const TFldbkImportRecord& r : m_records)
        out << r.file << r.driver << r.model << qint64(r.date.toMSecsSinceEpoch()) << qint64(r.placed)
            << qint64(r.renamed) << qint64(r.notPlaced);
    return bytes;
}

bool CFldbkImportLog::Deserialize(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0, count = 0;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || version == 0 || version > kVersion ||
        qint64(count) > bytes.size() / kMinRecordBytes)
        return false;
    std::vector<TFldbkImportRecord> records;
    records.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        TFldbkImportRecord r;
        qint64 date = 0, placed = 0, renamed = 0, notPlaced = 0;
        in >> r.file >> r.driver >> r.model >> date >> placed >> renamed >> notPlaced;
        if (in.status() != QDataStream::Ok)
            return false;
        r.date = QDateTime::fromMSecsSinceEpoch(date, Qt::UTC);
        r.placed = placed;
        r.renamed = renamed;
        r.notPlaced = notPlaced;
        records.push_back(std::move(r));
    }
    m_records = std::move(records);
    return true;
}
