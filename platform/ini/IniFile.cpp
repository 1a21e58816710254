/*
 * Keeps an INI file in memory as a list of lines, each with its original bytes, decoded text and
 * line end, so that saving changes only the edited lines. Load splits and decodes the file, and
 * Parse marks the section and key lines that the lookups search. Reads and edits first call
 * EnsureFresh, which loads the file again when its stamp on disk differs. Edits change the list
 * and end in Changed, which writes at once through UpdateFile or leaves that to the outermost
 * EndUpdate.
 */
#include "platform/ini/IniFile.h"

#include "platform/strings/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <sys/stat.h>

#include <cmath>
#include <limits>

namespace {
const QByteArray kBom = "\xEF\xBB\xBF";

bool IsComment(const QString& trimmed)
{
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

bool IsAscii(const QByteArray& bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool FitsCp1252(const QString& text)
{
    for (const QChar c : text)
        if (UnicodeToCp1252(c.unicode()) < 0)
            return false;
    return true;
}
} // namespace

// Lines that are neither a section nor a key keep their initial kind and are carried along as
// text: blanks, comments, a header without its closing bracket, or a line starting with '='. Only
// the first '=' splits, so "a=b=c" gives name "a" and value "b=c". A semicolon after a value stays
// part of the value.
void TIniFile::Parse(Line& line)
{
    QString t = line.raw.trimmed();
    // a mark left by joined files is not text of the line
    while (t.startsWith(QChar(0xFEFF)))
        t = t.mid(1).trimmed();
    if (t.startsWith(u'[')) {
        const int close = t.indexOf(u']');
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = t.mid(1, close - 1).trimmed();
        }
    } else if (!t.isEmpty() && !IsComment(t)) {
        const int eq = t.indexOf(u'=');
        if (eq > 0) {
            line.kind = Kind::Key;
            line.name = t.left(eq).trimmed();
            line.value = t.mid(eq + 1).trimmed();
        }
    }
}

TIniFile::TIniFile(const QString& path) : m_path(path)
{
    Load();
}

TIniFile::FileStamp TIniFile::Stamp() const
{
    FileStamp s;
    struct stat st {};
    const QByteArray native = QFile::encodeName(m_path);
    if (::stat(native.constData(), &st) == 0) {
        s.exists = true;
        s.size = st.st_size;
        s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        // The inode tells apart a file replaced by renaming another over it, even if size and time
        // agree.
        s.inode = st.st_ino;
    }
    return s;
}

void TIniFile::Load()
{
    m_lines.clear();
    m_dirty = false;
    m_cp1252 = false;
    m_bom.clear();
    m_eol = "\n";
    // Taken before reading: if the file changes during the read, the older stamp no longer matches
    // and the next EnsureFresh loads it again.
    m_stamp = Stamp();
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    qsizetype pos = 0;
    while (bytes.mid(pos, 3) == kBom)
        pos += 3;
    m_bom = bytes.left(pos);
    bool anyUtf8 = false;
    const qsizetype n = bytes.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        Line line;
        line.edited = false;
        line.bytes = bytes.mid(pos, end - pos);
        // "\r\n" counts as one line end of two bytes, a lone "\r" or "\n" as one byte. The last
        // line may have none, and its eol is then empty.
        const qsizetype eolSize = end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n' ? 2 : 1;
        line.eol = bytes.mid(end, end < n ? eolSize : 0);
        if (m_lines.empty() && !line.eol.isEmpty())
            m_eol = line.eol;
        pos = end + line.eol.size();
        // Encoding is judged line by line, so one line that is not valid UTF-8 falls back to code
        // page 1252 without changing how the others are read.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        line.raw = utf8.decode(line.bytes);
        if (utf8.hasError()) {
            line.raw = QStringFromCp1252(line.bytes);
            line.cp1252 = true;
            m_cp1252 = true;
        } else if (!IsAscii(line.bytes)) {
            anyUtf8 = true;
        }
        Parse(line);
        m_lines.push_back(std::move(line));
    }
    // m_cp1252 sets the encoding of new lines only. In a mixed file, one valid non-ASCII UTF-8
    // line is enough to make new lines UTF-8, while existing lines keep their own flag.
    if (anyUtf8)
        m_cp1252 = false;
}

// May rebuild m_lines, so it must run before FindSection or FindKey: indexes and references taken
// earlier would no longer hold. While changes are pending nothing is reloaded, and the next
// UpdateFile replaces whatever is on disk.
void TIniFile::EnsureFresh() const
{
    if (m_dirty)
        return; // our own pending changes win
    if (Stamp() != m_stamp)
        const_cast<TIniFile*>(this)->Load();
}

void TIniFile::Reload()
{
    Load();
}

// The first section of that name wins; a later one with the same name is not seen by the
// single-value reads.
int TIniFile::FindSection(const QString& section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Kind::Section && m_lines[i].name.compare(section, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// One past the section's last line. Comments and blank lines above the next header belong to the
// section before it.
int TIniFile::SectionEnd(int header) const
{
    int i = header + 1;
    while (i < int(m_lines.size()) && m_lines[i].kind != Kind::Section)
        ++i;
    return i;
}

int TIniFile::FindKey(int header, const QString& key) const
{
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (m_lines[i].kind == Kind::Key && m_lines[i].name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    EnsureFresh();
    const int h = FindSection(section);
    if (h < 0)
        return def;
    const int k = FindKey(h, key);
    // A key that exists with nothing after '=' gives an empty string, not def.
    return k < 0 ? def : m_lines[k].value;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    return ParseInteger(ReadString(section, key, QString()), def);
}

int TIniFile::ParseInteger(const QString& text, int def)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return def;
    bool ok = false;
    qlonglong v = 0;
    if (s.startsWith(u'$'))
        v = s.mid(1).toLongLong(&ok, 16);
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = s.mid(2).toLongLong(&ok, 16);
    else
        v = s.toLongLong(&ok, 10);
    // The test below does not look at the base: "$FFFFFFFF" and decimal 4294967295 both give -1,
    // while 5000000000 and -3000000000 give def.
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        // hexadecimal values written as unsigned 32-bit still fit an int's bits
        if (ok && v > 0 && v <= 0xFFFFFFFFLL)
            return int(uint32_t(v));
        return def;
    }
    return int(v);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    const QString s = ReadString(section, key, QString()).trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
        s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
        s.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const long long v = s.toLongLong(&ok);
    // Any whole number other than 0 is true, so "2" is true; an empty or other text gives def.
    return ok ? v != 0 : def;
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double def) const
{
    QString s = ReadString(section, key, QString()).trimmed();
    if (s.isEmpty())
        return def;
    // A comma is taken as the decimal sign only when there is no point: "1,5" reads as 1.5, while
    // "1,234.5" keeps its comma, fails to convert and gives def.
    if (!s.contains(u'.'))
        s.replace(u',', u'.');
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok ? v : def;
}

bool TIniFile::SectionExists(const QString& section) const
{
    EnsureFresh();
    return FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    EnsureFresh();
    const int h = FindSection(section);
    return h >= 0 && FindKey(h, key) >= 0;
}

QStringList TIniFile::ReadSections() const
{
    EnsureFresh();
    QStringList out;
    for (const Line& l : m_lines)
        if (l.kind == Kind::Section && !out.contains(l.name, Qt::CaseInsensitive))
            out << l.name;
    return out;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    EnsureFresh();
    QStringList out;
    const int h = FindSection(section);
    if (h < 0)
        return out;
    const int end = SectionEnd(h);
    for (int i = h + 1; i < end; ++i)
        if (m_lines[i].kind == Kind::Key && !out.contains(m_lines[i].name, Qt::CaseInsensitive))
            out << m_lines[i].name;
    return out;
}

// Follows the same first-wins rules as FindSection and FindKey, but stores names case-folded, so
// callers must fold the names they look up. Keys above the first header are left out.
TIniFile::Values TIniFile::ReadAllValues() const
{
    EnsureFresh();
    Values out;
    QHash<QString, QString>* section = nullptr;
    bool repeated = false; // a repeated section is never read
    for (const Line& l : m_lines) {
        if (l.kind == Kind::Section) {
            const QString name = l.name.toCaseFolded();
            repeated = out.contains(name);
            // Creates an entry even for a section without keys. Inserting may move the table's
            // contents, so the pointer is taken anew at each header.
            section = &out[name];
        } else if (l.kind == Kind::Key && section && !repeated) {
            const QString key = l.name.toCaseFolded();
            if (!section->contains(key))
                section->insert(key, l.value);
        }
    }
    return out;
}

namespace {
// A line break inside a name or value would end its line and start new keys or sections.
bool HoldsLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}
} // namespace

TIniFile::Line TIniFile::NewLine() const
{
    Line l;
    l.cp1252 = m_cp1252;
    l.eol = m_eol;
    return l;
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (HoldsLineBreak(section) || HoldsLineBreak(key) || HoldsLineBreak(value)) {
        m_lastError = QStringLiteral("A line break cannot be written into %1").arg(m_path);
        return false;
    }
    EnsureFresh();
    // Parse trims values too, so the value held now equals the one read back after a reload.
    const QString v = value.trimmed();
    int h = FindSection(section);
    if (h < 0) {
        if (!m_lines.empty() && !m_lines.back().raw.trimmed().isEmpty())
            m_lines.push_back(NewLine());
        Line hdr = NewLine();
        hdr.kind = Kind::Section;
        hdr.name = section;
        hdr.raw = u'[' + section + u']';
        m_lines.push_back(hdr);
        h = int(m_lines.size()) - 1;
    }
    const int k = FindKey(h, key);
    if (k >= 0) {
        if (m_lines[k].value == v)
            return true; // nothing to change
        Line& l = m_lines[k];
        const int eq = l.raw.indexOf(u'=');
        // Keeps everything up to '=', including indentation and the key's spelling: "  Size = 10"
        // set to 12 becomes "  Size =12".
        l.raw = l.raw.left(eq + 1) + v;
        l.value = v;
        l.edited = true;
    } else {
        // With the header at 4, keys at 5 and 6, a blank at 7 and the next header at 8, the new
        // key goes in at 7.
        int at = SectionEnd(h);
        while (at > h + 1 && m_lines[at - 1].raw.trimmed().isEmpty())
            --at; // before the blank lines that separate the next section
        Line l = NewLine();
        l.kind = Kind::Key;
        l.name = key;
        l.value = v;
        l.raw = key + u'=' + v;
        m_lines.insert(m_lines.begin() + at, l);
    }
    return Changed();
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::WriteFloat(const QString& section, const QString& key, double value, int decimals)
{
    const QString text = decimals < 0 ? QString::number(value, 'g', 17) : QString::number(value, 'f', decimals);
    if (decimals < 0) {
        // shortest text that reads back the same value
        for (int p = 1; p <= 17; ++p) {
            const QString t = QString::number(value, 'g', p);
            // 0.1 is settled with one digit, and 17 digits are enough for any finite double. NaN
            // never equals itself, so it needs its own test.
            if (t.toDouble() == value || (std::isnan(value) && std::isnan(t.toDouble())))
                return WriteString(section, key, t);
        }
    }
    return WriteString(section, key, text);
}

bool TIniFile::EraseKey(const QString& section, const QString& key)
{
    EnsureFresh();
    const int h = FindSection(section);
    if (h < 0)
        return true;
    const int k = FindKey(h, key);
    if (k < 0)
        return true;
    m_lines.erase(m_lines.begin() + k);
    return Changed();
}

bool TIniFile::EraseSection(const QString& section)
{
    EnsureFresh();
    bool any = false;
    // Removes every section of that name, searching again each time because the erase shifts the
    // indexes. The file is written once, after the loop.
    for (int h = FindSection(section); h >= 0; h = FindSection(section)) {
        m_lines.erase(m_lines.begin() + h, m_lines.begin() + SectionEnd(h));
        any = true;
    }
    return any ? Changed() : true;
}

bool TIniFile::Changed()
{
    m_dirty = true;
    // During an update, true means only that the change is held in memory; a write error shows in
    // the result of EndUpdate.
    return m_updateDepth > 0 ? true : UpdateFile();
}

bool TIniFile::EndUpdate()
{
    // Only the call that brings the depth back to 0 writes, and only if something changed. A call
    // at depth 0 does nothing.
    if (m_updateDepth > 0 && --m_updateDepth == 0 && m_dirty)
        return UpdateFile();
    return true;
}

// Any failure returns with m_dirty still set, so the edits stay in memory and the next change
// tries the whole file again.
bool TIniFile::UpdateFile()
{
    m_lastError.clear();
    QByteArray bytes = m_bom;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& l = m_lines[i];
        if (!l.edited)
            bytes += l.bytes;
        else if (l.cp1252 && FitsCp1252(l.raw))
            bytes += QStringToCp1252(l.raw);
        else
            bytes += l.raw.toUtf8();
        // a line without its end stays so only while it is the last one
        bytes += l.eol.isEmpty() && i + 1 < m_lines.size() ? m_eol : l.eol;
    }
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath())) {
        m_lastError = QStringLiteral("Cannot create the folder of %1").arg(m_path);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the real one at commit, so a failure
    // before that leaves the old file whole.
    QSaveFile f(m_path);
    // Unbuffered: a buffered short write on a full disk is committed as if it were whole,
    // truncating the file; written directly, the short count shows.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_lastError = f.errorString();
        return false;
    }
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        m_lastError = f.error() != QFileDevice::NoError
                          ? f.errorString()
                          : QStringLiteral("Only part of %1 could be written").arg(m_path);
        f.cancelWriting();
        return false;
    }
    m_dirty = false;
    // Records our own write, so that EnsureFresh does not take it for a change from outside.
    m_stamp = Stamp();
    return true;
}

// Each of these helpers loads the whole file for one call; several values are cheaper to read
// through one TIniFile.
QString IniReadString(const QString& path, const QString& section, const QString& key, const QString& def)
{
    return TIniFile(path).ReadString(section, key, def);
}

int IniReadInteger(const QString& path, const QString& section, const QString& key, int def)
{
    return TIniFile(path).ReadInteger(section, key, def);
}

// Only success or failure comes back, as the error text is lost with the temporary object.
bool IniWriteString(const QString& path, const QString& section, const QString& key, const QString& value)
{
    return TIniFile(path).WriteString(section, key, value);
}
