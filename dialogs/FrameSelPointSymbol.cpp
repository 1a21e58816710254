/*
 * Narrows the shared symbol frame to point symbols, filling the list unfiltered and leaving
 * selection and lookup to the base class.
 */
#include "dialogs/FrameSelPointSymbol.h"

#include "platform/cadengine/PointSymbol.h"
#include "platform/ui/BrvComboBox.h"

TFrameSelPointSymbol::TFrameSelPointSymbol(QWidget* parent)
    : TFrameSelSymbolBase(parent, EObjectList::PointSymbols, ECadObjType::PointSymbol,
                          QStringLiteral("FrameSelPointSymbol"), QStringLiteral("cbSelPointSymbol"))
{
    cbSelPointSymbol = m_Combo;
    cbSelPointSymbol->setMaxVisibleItems(16);
}

void TFrameSelPointSymbol::SetCadManager(CCadManager* manager)
{
    m_Manager = manager;
    Fill({}, QString());
}

void TFrameSelPointSymbol::SetSymbol(CPointSymbol* symbol)
{
    SelectSymbol(symbol);
}

CPointSymbol* TFrameSelPointSymbol::GetSymbol() const
{
    // The cast holds because SymbolAt gives null for an object of another type than the
    // constructor named.
    return static_cast<CPointSymbol*>(SelectedSymbol());
}
