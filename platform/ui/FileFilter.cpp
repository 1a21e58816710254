/*
 * Splits the filter text at each bar and builds one Qt name filter from each pair of caption and
 * patterns.
 */
#include "platform/ui/FileFilter.h"

#include <QStringList>

QStringList VclFilterToNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString caption = parts[i].trimmed();
        QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        if (caption.isEmpty() && patterns.isEmpty())
            continue;
        patterns.replace(u';', u' ');
        if (patterns.isEmpty())
            patterns = QStringLiteral("*");
        // Qt reads the patterns from the last parentheses of an entry
        const bool shown = caption.endsWith(u')') && caption.contains(u'(');
        // The caption's own parentheses give way to the real patterns: "Text (*.txt)|*.txt;*.log"
        // becomes "Text (*.txt *.log)".
        out << (shown ? caption.left(caption.lastIndexOf(u'(')).trimmed() : caption) + QStringLiteral(" (") + patterns +
                   u')';
    }
    return out;
}
