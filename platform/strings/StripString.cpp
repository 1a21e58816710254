#include "platform/strings/StripString.h"

QString brvStripStringW(const QString& text, int maxLen, bool upperCase, const QString& extra)
{
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), std::max(maxLen, 0)));
    for (const QChar c : text) {
        if (out.size() >= maxLen)
            break;
        // surrogate halves are dropped: a name keeps to the basic plane
        if (c.isSurrogate())
            continue;
        if (c.isLetterOrNumber() || extra.contains(c))
            out.append(upperCase ? c.toUpper() : c);
    }
    return out;
}
