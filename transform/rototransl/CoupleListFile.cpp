// Couple-list files (".rtp" for the roto-translation dialog, ".igr" for image georeferencing):
// an ini file with a [Header] (Format, Count) and one [Point<i>] section per couple.

#include "platform/ini/IniFile.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>
#include <exception>
#include <filesystem>

namespace {

const QString kHeader = QStringLiteral("Header");
const QString kFormatTag = QStringLiteral("BrvGeoRefPtList_v0100");
// A count beyond this is a damaged file, not a survey.
constexpr int kMaxCouples = 1000000;

QString RealText(double v)
{
    if (!IsUsableReal(v, USABLE_LIMIT_DIALOG))
        return QStringLiteral("NAN");
    return QString::asprintf("%.12f", v);
}

// "NAN" in any case, text that is not one real, or a value out of range: the undefined real.
double ScanReal(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0)
        return UNDEFINED_REAL;
    bool ok = false;
    const double v = t.toDouble(&ok); // C locale: the file's decimal point is always '.'
    return ok && IsUsableReal(v, USABLE_LIMIT_DIALOG) ? v : UNDEFINED_REAL;
}

// The name with its extension replaced by ".bak" (appended when it has none).
QString BackupName(const QString& path)
{
    const QFileInfo fi(path);
    const QString base = fi.fileName().contains(QLatin1Char('.')) ? fi.completeBaseName() : fi.fileName();
    return fi.path() + QLatin1Char('/') + base + QStringLiteral(".bak");
}

QString PointSection(int i)
{
    return QStringLiteral("Point%1").arg(i);
}

// A [Point<n>] section, n a positive number; names are case-folded.
bool IsPointSection(const QString& folded)
{
    if (!folded.startsWith(QLatin1String("point")))
        return false;
    bool ok = false;
    return folded.mid(5).toInt(&ok) > 0 && ok;
}

} // namespace

bool CStandardRotoTraslaObj::LoadCoupleList(const QString& path)
{
    // The couples are replaced only by a file read whole: a failed load keeps what was entered.
    try {
        if (!QFileInfo(path).isFile())
            return false;
        // Read once: a lookup per key in a file of thousands of couples would take minutes.
        const TIniFile::Values values = TIniFile(path).ReadAllValues();
        const auto header = values.value(kHeader.toCaseFolded());
        if (header.value(QStringLiteral("format")) != kFormatTag)
            return false;
        const int count = TIniFile::ParseInteger(header.value(QStringLiteral("count")), -1);
        if (count < 0 || count > kMaxCouples)
            return false;
        // A count beyond the couples the file holds is a damaged file, not a list of undefined
        // couples.
        int held = 0;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (IsPointSection(it.key()))
                ++held;
        if (count > held)
            return false;
        std::vector<SRotoTraslaCouple> couples;
        couples.reserve(static_cast<size_t>(count));
        for (int i = 1; i <= count; ++i) {
            const auto sec = values.value(PointSection(i).toCaseFolded());
            const auto read = [&](const char* key, const QString& def) {
                const auto it = sec.constFind(QLatin1String(key));
                return it == sec.cend() ? def : *it;
            };
            const QString nan = QStringLiteral("NAN");
            SRotoTraslaCouple c;
            c.srcX = ScanReal(read("srcx", nan));
            c.srcY = ScanReal(read("srcy", nan));
            c.dstX = ScanReal(read("dstx", nan));
            c.dstY = ScanReal(read("dsty", nan));
            const double w = ScanReal(read("weight", QStringLiteral("1.0")));
            c.weight = numRealIsNAN(w) ? 1.0 : std::fabs(w);
            if (TIniFile::ParseInteger(read("use", QString()), 0) == 0)
                c.weight = c.weight == 0.0 ? -1.0 : -c.weight;
            couples.push_back(c);
        }
        m_couples = std::move(couples);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CStandardRotoTraslaObj::SaveCoupleList(const QString& path) const
{
    try {
        // The previous content goes to the .bak file; the file itself is replaced only once the
        // new content is written whole, so a failed save loses nothing.
        const std::filesystem::path target = QFile::encodeName(path).toStdString();
        std::error_code ec;
        const std::filesystem::file_status old = std::filesystem::status(target, ec);
        const bool replacing = !ec && std::filesystem::is_regular_file(old);
        if (QFileInfo::exists(path)) {
            const QString bak = BackupName(path);
            QFile::remove(bak);
            if (!QFile::copy(path, bak))
                return false;
        }
        const QFileInfo fi(path);
        QTemporaryFile tmp(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
        tmp.setAutoRemove(true);
        if (!tmp.open())
            return false;
        tmp.close();
        {
            TIniFile ini(tmp.fileName());
            ini.BeginUpdate();
            ini.WriteString(kHeader, QStringLiteral("Format"), kFormatTag);
            ini.WriteInteger(kHeader, QStringLiteral("Count"), GetCoupleCount());
            for (int i = 0; i < GetCoupleCount(); ++i) {
                const SRotoTraslaCouple& c = m_couples[static_cast<size_t>(i)];
                const QString sec = PointSection(i + 1);
                ini.WriteString(sec, QStringLiteral("SrcX"), RealText(c.srcX));
                ini.WriteString(sec, QStringLiteral("SrcY"), RealText(c.srcY));
                ini.WriteString(sec, QStringLiteral("DstX"), RealText(c.dstX));
                ini.WriteString(sec, QStringLiteral("DstY"), RealText(c.dstY));
                ini.WriteString(sec, QStringLiteral("Weight"), RealText(std::fabs(c.weight)));
                ini.WriteInteger(sec, QStringLiteral("Use"), c.IsUsed() ? 1 : 0);
            }
            if (!ini.EndUpdate())
                return false;
        }
        // The replacement takes the mode of the file it replaces (a new file: read-write for its
        // owner, readable by the others), before it takes its name.
        const std::filesystem::path written = QFile::encodeName(tmp.fileName()).toStdString();
        using std::filesystem::perms;
        std::filesystem::permissions(written,
                                     replacing ? old.permissions()
                                               : perms::owner_read | perms::owner_write | perms::group_read |
                                                     perms::others_read,
                                     ec);
        if (ec)
            return false;
        std::filesystem::rename(written, target, ec);
        if (ec)
            return false;
        tmp.setAutoRemove(false); // renamed: nothing left to remove
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
