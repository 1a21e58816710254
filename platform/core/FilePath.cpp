/*
 * Joins and splits paths as plain text, without touching the file system. TFilePath turns
 * backslashes into slashes as text enters, so its later checks look for '/' alone. The free
 * functions accept either separator and keep those in the text as they are.
 */
#include "platform/core/FilePath.h"

void TFilePath::SetPath(const QString& path)
{
    m_path = path;
    m_path.replace(u'\\', u'/');
}

TFilePath& TFilePath::AppendPath(const QString& part)
{
    QString p = part;
    p.replace(u'\\', u'/');
    if (p.isEmpty())
        return *this;
    if (m_path.isEmpty()) {
        m_path = p;
        return *this;
    }
    const bool baseEnds = m_path.endsWith(u'/');
    const bool partStarts = p.startsWith(u'/');
    // One of the two slashes is dropped: "a/" and "/b" give "a/b".
    if (baseEnds && partStarts)
        m_path += QStringView(p).mid(1);
    else if (!baseEnds && !partStarts)
        m_path += u'/' + p;
    else
        m_path += p;
    return *this;
}

TFilePath& TFilePath::EnsureTrailingSeparator()
{
    if (!m_path.isEmpty() && !m_path.endsWith(u'/'))
        m_path += u'/';
    return *this;
}

namespace {

size_t AfterLastSeparator(std::u16string_view path)
{
    const size_t at = path.find_last_of(u"/\\");
    return at == std::u16string_view::npos ? 0 : at + 1;
}

} // namespace

std::u16string ExtractFilePath(std::u16string_view path)
{
    return std::u16string(path.substr(0, AfterLastSeparator(path)));
}

std::u16string ExtractFileName(std::u16string_view path)
{
    return std::u16string(path.substr(AfterLastSeparator(path)));
}

std::u16string ChangeFileExt(std::u16string_view path, std::u16string_view ext)
{
    const size_t nameStart = AfterLastSeparator(path);
    const size_t dot = path.find_last_of(u'.');
    // A dot before the name belongs to a folder: in "a.b/c" the dot is at 1 and the name starts at
    // 4, so ext is appended.
    const size_t stem = dot != std::u16string_view::npos && dot >= nameStart ? dot : path.size();
    std::u16string out(path.substr(0, stem));
    out.append(ext);
    return out;
}
