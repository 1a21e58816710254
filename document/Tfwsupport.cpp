/*
 * Finds, reads and writes the six-number text file that places a raster image. Both reading and
 * writing first turn the image path into a world-file path through FindWorldFile, which builds on
 * WorldFilePathFor. Reading then pulls lines one at a time and checks the whole set before handing
 * it over; writing sends the same record out in the same line order, so kFileOrder must serve both
 * directions.
 */
#include "document/Tfwsupport.h"

#include "app/core/LangSupport.h"
#include "document/FileManager.h"
#include "platform/raster/TFWGeoRef.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {
constexpr int kLineBuffer = 512;
const char* const kEof = "**EOF**";
// Record fields in the order of the file's lines.
constexpr int kFileOrder[6] = {0, 2, 3, 1, 4, 5};

bool Ask(int id, const QString& path)
{
    return brvMsgBox(nullptr, FormatLangString(id, QDir::toNativeSeparators(path)), QCoreApplication::applicationName(),
                     MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void Tell(bool quiet, int id, const QString& path)
{
    if (!quiet)
        brvMsgBox(nullptr, FormatLangString(id, QDir::toNativeSeparators(path)), QCoreApplication::applicationName(),
                  MB_OK | MB_ICONWARNING);
}

// The number a line starts with (C notation, a dot as separator); false when it starts with none.
bool LeadingNumber(const QString& line, double& value)
{
    // Text after the number is ignored, so "0.5 m" gives 0.5. The leading plus is skipped by hand
    // because from_chars does not accept one; a number too large for a double comes back as an
    // error and so as false.
    const QByteArray text = line.toLatin1();
    const char* first = text.constData();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end != first;
}
} // namespace

QString WorldFilePathFor(const QString& imagePath)
{
    const QFileInfo info(imagePath);
    // Only what follows the last dot counts: "plan.v2.png" has the suffix "png" and becomes
    // "plan.v2.PGW".
    const QString suffix = info.suffix();
    // The extension with its dot must be longer than three characters.
    if (info.fileName().lastIndexOf(QLatin1Char('.')) < 0 || suffix.size() + 1 <= 3)
        return {};
    const QString ext = (QString(suffix.front()) + suffix.back() + QLatin1Char('W')).toUpper();
    return imagePath.left(imagePath.size() - suffix.size()) + ext;
}

QString FindWorldFile(const QString& imagePath)
{
    const QString designed = WorldFilePathFor(imagePath);
    if (designed.isEmpty())
        return {};
    if (QFileInfo(designed).isFile())
        return designed;
    // On a file system that tells case apart, "sheet.tfw" is missed by the exact test above, so
    // the folder is searched. The name returned is spelled as on disk.
    const QFileInfo info(designed);
    const QDir dir = info.dir();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return {};
}

QString ReadNextNonEmptyLine(CFileManager& file)
{
    int32_t eof = 0;
    // A failed end-of-file query or a failed read also ends in the marker, so the caller sees a
    // file cut short.
    while (file.IsEOF(&eof) == S_OK && !eof) {
        char buffer[kLineBuffer] = {};
        if (file.ReadLine(buffer, kLineBuffer - 1) < 0)
            break;
        const QString line = QString::fromLatin1(buffer).trimmed();
        if (!line.isEmpty())
            return std::strlen(buffer) >= size_t(kLineBuffer - 2) ? QString() : line; // too long: no number
    }
    return QString::fromLatin1(kEof);
}

bool ReadWorldFile(const QString& imagePath, STFWParams& params, bool quiet)
{
    const QString path = FindWorldFile(imagePath);
    if (path.isEmpty())
        return false;
    if (!quiet && !Ask(1300, path))
        return false;
    CFileManager file;
    if (!file.Open(path, true))
        return false;
    // Filled apart from params, which is assigned only once all checks have passed.
    STFWParams read;
    int count = 0;
    bool numbers = true;
    for (; count < 6; ++count) {
        const QString line = ReadNextNonEmptyLine(file);
        if (line == QLatin1String(kEof))
            break;
        double value = 0;
        // from_chars also accepts "inf" and "nan", hence the finite test. An overlong line arrives
        // as an empty string and fails here too.
        if (!LeadingNumber(line, value) || !std::isfinite(value))
            numbers = false;
        read.Values[kFileOrder[count]] = value;
    }
    file.Close();
    const double* v = read.Values;
    // A E - B D = 0 or a value out of range cannot place any image.
    if (count < 6 || !numbers || !imgTFWCoefficientsUsable(v[0], v[3], v[2], v[1], v[4], v[5])) {
        Tell(quiet, 1306, path);
        return false;
    }
    params = read;
    return true;
}

bool WriteWorldFile(const QString& imagePath, const STFWParams& params, bool quiet)
{
    const QString found = FindWorldFile(imagePath);
    // An existing file keeps its own spelling, so no second one differing only in case appears
    // beside it.
    const QString path = found.isEmpty() ? WorldFilePathFor(imagePath) : found;
    if (path.isEmpty())
        return false;
    if (!quiet && !Ask(1302, path))
        return false;
    if (!found.isEmpty() && !quiet && !Ask(1301, path))
        return false;
    // Through a temporary file: the old world file stays until the new one is whole.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    for (int i = 0; ok && i < 6; ++i) {
        // Fixed notation, twelve decimals, a dot whatever the user's locale.
        const QByteArray line = QByteArray::number(params.Values[kFileOrder[i]], 'f', 12) + "\r\n";
        // A short write counts as a failure and stops the loop, so commit is never reached.
        ok = file.write(line) == line.size();
    }
    if (ok && file.commit())
        return true;
    file.cancelWriting();
    Tell(quiet, 1307, path);
    return false;
}
