#pragma once
// The look-and-feel skins the settings name, mapped to a Qt style and palette.

#include <QString>
#include <QStringList>

// The skins offered, in the chooser's order.
QStringList SkinNames();
// Applies the skin to the application; false (nothing changed) for a name it does not know.
bool ApplySkin(const QString& name);
