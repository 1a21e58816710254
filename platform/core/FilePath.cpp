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
