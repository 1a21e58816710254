/*
 * Converts between packed colour integers and QColor, first turning system colours into plain RGB
 * through the application's current palette.
 */
#include "platform/ui/VclColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

QColor SystemColor(int index)
{
    const QPalette pal = QGuiApplication::palette();
    switch (index) {
    case 0x00:
        return pal.color(QPalette::Button); // scroll bar
    case 0x05:
        return pal.color(QPalette::Base); // window
    case 0x08:
        return pal.color(QPalette::Text); // window text
    case 0x0D:
        return pal.color(QPalette::Highlight);
    case 0x0E:
        return pal.color(QPalette::HighlightedText);
    case 0x0F:
        return pal.color(QPalette::Button); // button face
    case 0x10:
        return pal.color(QPalette::Dark); // button shadow
    case 0x11:
        return pal.color(QPalette::Disabled, QPalette::Text);
    case 0x12:
        return pal.color(QPalette::ButtonText);
    case 0x14:
        return pal.color(QPalette::Light); // button highlight
    // An index with no case above still gets a colour, the window background.
    default:
        return pal.color(QPalette::Window);
    }
}

} // namespace

TColor FromQColor(const QColor& c)
{
    // Alpha is dropped; red 166, green 202, blue 240 pack to 0xF0CAA6.
    return TColor(c.red() | c.green() << 8 | c.blue() << 16);
}

TColor ColorToRGB(TColor color)
{
    // Unsigned, because system colours are negative as int32_t and a signed shift would give -1,
    // not 0xFF.
    if (uint32_t(color) >> 24 == 0xFF)
        return FromQColor(SystemColor(color & 0xFF));
    return color & 0xFFFFFF;
}

QColor ToQColor(TColor color)
{
    // Resolve first: a system colour's low byte is an index, not red.
    const TColor rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}
