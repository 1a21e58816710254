#pragma once
// A combo box listing one of a drawing's object lists (fonts, symbols, layers) by name, each item
// carrying its object, as the dialogs' layer, font and symbol lists do.

#include "platform/cadengine/BaseEntity.h"
#include "platform/cadengine/CadTypes.h"

#include <QComboBox>

class CCadManager;

// Clears the box and lists the objects in the manager's order (sorted by name when asked), with
// `selected` chosen; nothing is chosen when it is not listed.
void FillObjectCombo(QComboBox* box, CCadManager* manager, EObjectList list, const CBaseEntity* selected,
                     bool sorted = false);

// The object of the chosen item; null when none is chosen.
template <class T> T* ComboObject(const QComboBox* box)
{
    return box && box->currentIndex() >= 0
               ? static_cast<T*>(static_cast<CBaseEntity*>(box->currentData().value<void*>()))
               : nullptr;
}
