#pragma once
// The look-and-feel skins the settings name, mapped to a Qt style and palette, and the colour
// schemes the ribbon draws with.

#include <QColor>
#include <QString>
#include <QStringList>

// The group a skin belongs to in the chooser: a ribbon skin also gives the ribbon its colours
// under its own name; any other leaves the ribbon to a scheme of its style.
inline constexpr int kSkinGroupPlain = 1;
inline constexpr int kSkinGroupRibbon = 5;

// The skins offered, in the chooser's order.
QStringList SkinNames();
// The chooser group of a skin; 0 for a name it does not know.
int SkinGroupKind(const QString& name);
// Applies the skin to the application; false (nothing changed) for a name it does not know.
bool ApplySkin(const QString& name);

// The colours of a ribbon: the band of the tabs with their text, the open tab, the page under it
// with the text of its buttons, the captions and frames of its groups.
struct TRibbonColors {
    QColor TabBand, TabText, ActiveTab, ActiveTabText, Page, PageText, GroupCaption, GroupFrame;
};
// The scheme of that name (a ribbon skin's name, or "Blue", "White", "Colorful", without regard
// to case); false for a name it does not know.
bool RibbonColorScheme(const QString& name, TRibbonColors& out);
