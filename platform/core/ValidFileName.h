#pragma once
// Whether a text can be a file name on every system the program's files travel to: not empty,
// not "." or "..", no control characters and none of <>:"/\|?*.

#include <QString>

inline bool IsValidFileName(const QString& name)
{
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    if (name.isEmpty() || name == u'.' || name == QStringLiteral(".."))
        return false;
    for (QChar c : name)
        if (c.unicode() < 32 || forbidden.contains(c))
            return false;
    return true;
}
