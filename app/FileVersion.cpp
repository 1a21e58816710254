/*
 * Finds version texts in three ways: the running program answers from its build-time constant,
 * other files are searched for an embedded marker, and folders or Version.ini paths are read as
 * INI files. GetFileVersionText picks the way from the last part of the path.
 */
#include "app/FileVersion.h"

#include "platform/ini/IniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

#ifndef GEMRA_VERSION_TEXT
#define GEMRA_VERSION_TEXT "0.0.0"
#endif

namespace {

// Four numbers, padded with zeros when the build gives fewer.
QString FourPartVersion(const char* text)
{
    QStringList parts = QString::fromLatin1(text).split(u'.');
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.mid(0, 4).join(u'.');
}

// The program's own marker, so that the program file answers like any plug-in.
[[gnu::used]] const char kProgramMarker[] = "@(#)GemraFileVersion " GEMRA_VERSION_TEXT ".0";

QString ReadMarkedVersion(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("n/d");
    const qint64 size = f.size();
    // Mapping avoids copying a large file; if it fails, the whole file is read instead. An empty
    // file leaves data null and ends as "n/d".
    const uchar* data = size > 0 ? f.map(0, size) : nullptr;
    QByteArray whole;
    if (!data && size > 0) {
        whole = f.readAll();
        data = reinterpret_cast<const uchar*>(whole.constData());
    }
    if (!data)
        return QStringLiteral("n/d");
    const char* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + size;
    const size_t markerLen = std::strlen(FILE_VERSION_MARKER);
    static const QRegularExpression four(QStringLiteral(R"(^(\d{1,5})\.(\d{1,5})\.(\d{1,5})\.(\d{1,5})$)"));
    bool marked = false;
    // The marker text also stands in the reader's own code: only a marker followed by a version counts.
    for (const char* p = begin;; p += markerLen) {
        p = std::search(p, end, FILE_VERSION_MARKER, FILE_VERSION_MARKER + markerLen);
        if (p == end)
            break;
        const char* v = p + markerLen;
        // The zero end must come within 32 bytes, enough for the longest accepted text, four
        // five-digit numbers and three dots (23 characters). An empty, unended or longer text is
        // passed over and the search goes on behind the marker.
        const char* z = std::find(v, std::min(end, v + 32), '\0');
        if (z == v || z == end || z == v + 32)
            continue;
        marked = true;
        const QString text = QString::fromLatin1(v, z - v);
        if (four.match(text).hasMatch())
            return text;
    }
    return marked ? QStringLiteral("0.0.0.0") : QStringLiteral("n/d");
}

} // namespace

QString GetProgramVersionText()
{
    return FourPartVersion(GEMRA_VERSION_TEXT);
}

QString GetFileVersionText(const QString& path)
{
    const QString name = QFileInfo(path).fileName().trimmed();
    if (!name.isEmpty() && name.compare(QLatin1String("Version.ini"), Qt::CaseInsensitive) != 0) {
        if (QCoreApplication::instance() && QFileInfo(path).canonicalFilePath() ==
                                                QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
            return GetProgramVersionText();
        (void)kProgramMarker;
        return ReadMarkedVersion(path);
    }
    QString ini = path;
    // A trailing '/' leaves the file name empty, so "dir/" is read as "dir/Version.ini".
    if (name.isEmpty()) {
        if (!ini.endsWith(u'/'))
            ini += u'/';
        ini += QStringLiteral("Version.ini");
    }
    return TIniFile(ini).ReadString(QStringLiteral("Version"), QStringLiteral("LastVersion"));
}
