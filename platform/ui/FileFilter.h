#pragma once
// File dialog filters: the "caption|patterns|caption|patterns" form the program's and the
// drivers' texts use, made into Qt's name filters "caption (patterns)".

#include <QString>
#include <QStringList>

// Patterns separated by ';' become blank-separated; a caption that already shows its patterns in
// parentheses keeps them as they are. Empty pairs are left out; a caption without patterns
// takes "*", so the 1-based filter index of the text still names the same entry.
QStringList VclFilterToNameFilters(const QString& filter);
// The same joined by ";;", as Qt's static dialogs take it.
inline QString VclFilterToQt(const QString& filter)
{
    return VclFilterToNameFilters(filter).join(QStringLiteral(";;"));
}
