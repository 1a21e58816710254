#pragma once
// TFilePath: a folder or file path built from a base and relative parts, with '/' separators.
// A folder path ends in '/'; an empty path stays empty.

#include <QString>

class TFilePath {
public:
    TFilePath() = default;
    explicit TFilePath(const QString& path) { SetPath(path); }

    // Takes the text as it stands, with '\' turned into '/'.
    void SetPath(const QString& path);
    // Appends a relative part, putting one '/' between base and part. An empty part changes
    // nothing; appending to an empty path gives the part itself.
    TFilePath& AppendPath(const QString& part);
    // The same path ending in '/' (a folder); an empty path stays empty.
    TFilePath& EnsureTrailingSeparator();

    const QString& GetPath() const { return m_path; }
    bool IsEmpty() const { return m_path.isEmpty(); }

private:
    QString m_path;
};

// File-name helpers over paths that may use either separator ('/' or '\'), as paths named by
// instruments' media and older job lists do.
#include <string>
#include <string_view>

// The folder part of the path up to and with its last separator; empty when it has none.
std::u16string ExtractFilePath(std::u16string_view path);
// The part after the last separator.
std::u16string ExtractFileName(std::u16string_view path);
// The path with the extension of its file name (from its last '.') replaced by ext (".INX");
// a name without an extension gets ext appended.
std::u16string ChangeFileExt(std::u16string_view path, std::u16string_view ext);
