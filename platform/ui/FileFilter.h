#pragma once
// File dialog filters: the "caption|patterns|caption|patterns" form the drivers' texts use, made
// into Qt's "caption (patterns);;caption (patterns)" form.

#include <QString>

// Patterns separated by ';' become blank-separated; a caption that already shows its patterns in
// parentheses keeps them as they are. Empty pairs are left out; a caption without patterns
// takes "*".
QString VclFilterToQt(const QString& filter);
