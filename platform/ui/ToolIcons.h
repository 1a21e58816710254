#pragma once
// Pictures for commands: the desktop's icon theme where a standard icon fits, with the Adwaita
// theme of its Debian package as the fallback (a desktop without a theme, or one that lacks an
// icon, still shows it), and glyphs drawn here for the drawing tools, which no icon theme has.

#include <QIcon>
#include <QString>

#include <functional>

enum class EToolGlyph {
    Point,
    Line,
    Polyline,
    Polygon,
    Rectangle,
    Circle,
    Arc,
    Text,
    Hatch,
    Select,
    Pan,
    Snap,
    Constraint,
    Guide,
    Measure,
    Layers,
    Windows
};

// Makes the fallback theme known to Qt; the program calls it once at start, before any icon.
void UseFallbackIconTheme();
// The theme's icon of that name (the desktop's theme first, then the fallback); a null icon when
// neither has it.
QIcon StandardIcon(const QString& themeName);
// A glyph drawn in the sizes the ribbon and the menus ask for (16, 24, 32 and 48 pixels), each
// size drawn the first time something shows it; it answers every question (its sizes, whether it
// is null) as an icon holding all four pictures, without drawing.
QIcon ToolGlyphIcon(EToolGlyph glyph);
// The glyph drawn in one size.
QPixmap ToolGlyphPixmap(EToolGlyph glyph, int size);
// How many glyph pictures this process has drawn (hidden commands should have cost none).
int ToolGlyphPixmapsDrawn();
// An icon that is made by `make` the first time anything asks about it (its pictures, its sizes,
// whether it is null), and from then on is that icon: a window can hand out the icons of all its
// commands at start without reading or drawing the pictures of those it never shows.
QIcon IconOnDemand(std::function<QIcon()> make);
