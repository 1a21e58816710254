/*
 * Holds two constant colour tables, one for application skins and one for ribbon schemes, and
 * looks names up in them without regard to case. Applying a skin changes the style and palette of
 * the whole application; a scheme is only handed back for the caller to paint with. The tables are
 * independent: "MoneyTwins" is a skin without a scheme, "Blue" a scheme without a skin.
 */
#include "platform/ui/Skins.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace {

// Rows are filled by position, so the order of the fields must match the table. The colours carry
// no alpha byte, which QColor ignores when built from a QRgb, making them opaque.
struct TSkin {
    const char* Name;
    int Group;
    QRgb Window, Base, Text, Button, Highlight;
};
// Light skins keep dark text on light surfaces; the dark ones the reverse.
constexpr TSkin Skins[] = {
    {"MoneyTwins", kSkinGroupPlain, 0xE8EEF5, 0xFFFFFF, 0x1E1E1E, 0xDDE6F0, 0x3C78C8},
    {"Office2010Blue", kSkinGroupRibbon, 0xDCE6F4, 0xFFFFFF, 0x1E395B, 0xD5E1F2, 0x2B579A},
    {"Office2010Silver", kSkinGroupRibbon, 0xE9EDF1, 0xFFFFFF, 0x222222, 0xE1E5EA, 0x5B7FA6},
    {"Office2010Black", kSkinGroupRibbon, 0x3B3B3B, 0x2B2B2B, 0xEEEEEE, 0x4A4A4A, 0xD08C2C},
    {"Office2013White", kSkinGroupRibbon, 0xFFFFFF, 0xFFFFFF, 0x262626, 0xF3F3F3, 0x2B78C5},
    {"DevExpressDarkStyle", kSkinGroupPlain, 0x2D2D30, 0x1E1E1E, 0xF1F1F1, 0x3E3E42, 0x007ACC},
};

struct TScheme {
    const char* Name;
    QRgb TabBand, TabText, ActiveTab, ActiveTabText, Page, PageText, GroupCaption, GroupFrame;
};
// The ribbon skins' own schemes, then those a ribbon style falls back on.
constexpr TScheme Schemes[] = {
    {"Office2010Blue", 0xC9D9EE, 0x1E395B, 0xF3F7FC, 0x1E395B, 0xE4ECF7, 0x1E395B, 0x3E6AAA, 0x9DB4D6},
    {"Office2010Silver", 0xDDE1E6, 0x222222, 0xF7F8F9, 0x222222, 0xEEF0F3, 0x222222, 0x4C607A, 0xB6BCC6},
    {"Office2010Black", 0x2E2E2E, 0xEEEEEE, 0x575757, 0xFFFFFF, 0x4A4A4A, 0xF0F0F0, 0xD8D8D8, 0x6A6A6A},
    {"Office2013White", 0xFFFFFF, 0x444444, 0xFFFFFF, 0x2B78C5, 0xFFFFFF, 0x262626, 0x666666, 0xD4D4D4},
    {"Blue", 0xBFD3EE, 0x15428B, 0xF0F5FC, 0x15428B, 0xDBE6F6, 0x15428B, 0x15428B, 0x8DB2E3},
    {"White", 0xFFFFFF, 0x444444, 0xFFFFFF, 0x217346, 0xF8F8F8, 0x262626, 0x666666, 0xE1E1E1},
    {"Colorful", 0x2B579A, 0xFFFFFF, 0xF3F3F3, 0x2B579A, 0xF3F3F3, 0x262626, 0x505050, 0xD5D5D5},
};

// The result points into the constant table, so it stays valid and must not be deleted.
const TSkin* FindSkin(const QString& name)
{
    for (const TSkin& s : Skins)
        if (name.compare(QLatin1String(s.Name), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

} // namespace

QStringList SkinNames()
{
    QStringList out;
    for (const TSkin& s : Skins)
        out << QString::fromLatin1(s.Name);
    return out;
}

int SkinGroupKind(const QString& name)
{
    const TSkin* s = FindSkin(name);
    return s ? s->Group : 0;
}

bool ApplySkin(const QString& name)
{
    const TSkin* s = FindSkin(name);
    // An unknown name leaves the style and palette untouched.
    if (!s)
        return false;
    // The style comes before the palette, because changing the style can bring in its own standard
    // palette. The application takes ownership of the style object.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    QPalette p;
    p.setColor(QPalette::Window, QColor(s->Window));
    p.setColor(QPalette::Base, QColor(s->Base));
    p.setColor(QPalette::AlternateBase, QColor(s->Button));
    p.setColor(QPalette::Button, QColor(s->Button));
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        p.setColor(r, QColor(s->Text));
    p.setColor(QPalette::Highlight, QColor(s->Highlight));
    p.setColor(QPalette::HighlightedText, QColor(0xFFFFFF));
    QApplication::setPalette(p);
    return true;
}

// On an unknown name out is left as it was, so callers must check the result before using it.
bool RibbonColorScheme(const QString& name, TRibbonColors& out)
{
    for (const TScheme& s : Schemes) {
        if (name.compare(QLatin1String(s.Name), Qt::CaseInsensitive) != 0)
            continue;
        // The values are assigned by position and must follow the field order of TRibbonColors.
        out = {QColor(s.TabBand), QColor(s.TabText),  QColor(s.ActiveTab),    QColor(s.ActiveTabText),
               QColor(s.Page),    QColor(s.PageText), QColor(s.GroupCaption), QColor(s.GroupFrame)};
        return true;
    }
    return false;
}
