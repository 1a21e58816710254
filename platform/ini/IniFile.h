#pragma once
// The one ini service, with the semantics of Windows private-profile files:
//  - section and key names compare without regard to letter case; the first match wins
//    (a repeated section or key is never read);
//  - values are kept as written (only the blanks around them are dropped): commas, quotes
//    and "%NN" sequences reach the caller untouched;
//  - a missing file, section or key gives the caller's default;
//  - writing keeps comments, blank lines, the order of everything, and each line's bytes and
//    line end (CR LF, LF or CR); each line is UTF-8, or Windows-1252 when it is not valid
//    UTF-8, so one stray byte does not change how the other values read; new lines take the
//    file's first line end and its encoding (Windows-1252 only for a file with no UTF-8 text);
//  - byte order marks at the start of the file or of a line are not text;
//  - every write goes to a temporary file renamed over the old one, so a failed write leaves
//    the old file whole and reports false.
// Like the Windows calls, a read sees what another writer put in the file since: the file is
// read again when it changed on disk.

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(const QString& path);

    const QString& FileName() const { return m_path; }

    QString ReadString(const QString& section, const QString& key, const QString& def = QString()) const;
    // Decimal or hexadecimal ("0x1F", "$1F"); anything else gives def.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    static int ParseInteger(const QString& text, int def);
    // An integer (non-zero is true) or true/false, yes/no in any case; anything else gives def.
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    // '.' or ',' as the decimal separator; anything else gives def.
    double ReadFloat(const QString& section, const QString& key, double def) const;

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSections() const;
    // The keys of the first section of that name, in file order.
    QStringList ReadSection(const QString& section) const;
    // Every value at once, for readers of many sections: section and key names case-folded
    // (QString::toCaseFolded), the first match winning as in ReadString.
    using Values = QHash<QString, QHash<QString, QString>>;
    Values ReadAllValues() const;

    // Each write reaches the disk at once unless a BeginUpdate is pending; false when the file
    // could not be written (the old file is then left whole and the change is kept in memory).
    // A section, key or value holding CR or LF is refused: false, nothing changes.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);
    // decimals < 0 writes the shortest text that reads back the same value.
    bool WriteFloat(const QString& section, const QString& key, double value, int decimals = -1);
    bool EraseKey(const QString& section, const QString& key);
    // Drops every section of that name with its keys and comments.
    bool EraseSection(const QString& section);

    // Batches writes: nothing reaches the disk until the outermost EndUpdate, which writes.
    void BeginUpdate() { ++m_updateDepth; }
    bool EndUpdate();
    // Writes the file now (creating its folder); false on failure, see LastError.
    bool UpdateFile();
    // Forgets unsaved changes and reads the file again.
    void Reload();
    const QString& LastError() const { return m_lastError; }

private:
    enum class Kind : uint8_t { Other, Section, Key };
    struct Line {
        Kind kind = Kind::Other;
        bool cp1252 = false; // the line was not valid UTF-8
        bool edited = true;  // raw changed since the file was read: bytes no longer hold it
        QByteArray bytes;    // the line as read, without its end
        QByteArray eol;      // its end as read; empty for a last line without one
        QString raw;         // the line as written, without its end
        QString name;        // section or key name, trimmed
        QString value;       // key value, trimmed
    };
    struct FileStamp {
        bool exists = false;
        int64_t size = 0, mtimeNs = 0;
        uint64_t inode = 0;
        bool operator==(const FileStamp&) const = default;
    };

    static void Parse(Line& line);
    Line NewLine() const;
    void EnsureFresh() const;
    void Load();
    FileStamp Stamp() const;
    int FindSection(const QString& section) const;
    int SectionEnd(int header) const;
    int FindKey(int header, const QString& key) const;
    bool Changed();

    QString m_path;
    std::vector<Line> m_lines;
    bool m_cp1252 = false;
    QByteArray m_bom; // the marks before the first line, written back as they were
    QByteArray m_eol = "\n";
    bool m_dirty = false;
    int m_updateDepth = 0;
    FileStamp m_stamp;
    QString m_lastError;
};

// Private-profile calls on any file: read or write one value at once.
QString IniReadString(const QString& path, const QString& section, const QString& key, const QString& def = QString());
int IniReadInteger(const QString& path, const QString& section, const QString& key, int def);
bool IniWriteString(const QString& path, const QString& section, const QString& key, const QString& value);
