#pragma once
// One font as the fonts dialog edits it.

#include <QString>

class CFont;

struct SFontDlgItem {
    CFont* Font = nullptr; // null for a font added in the dialog
    QString Face;
    bool Italic = false;
    bool Bold = false;
    bool Underline = false;
    double Scale = 1.0; // as the user reads it: the reciprocal of the font's reference scale
};
