/*
 * Narrows the shared symbol frame to pen symbols, filling the list unfiltered and leaving
 * selection and lookup to the base class.
 */
#include "dialogs/FrameSelPenSymbol.h"

#include "platform/cadengine/PenSymbol.h"
#include "platform/ui/BrvComboBox.h"

TFrameSelPenSymbol::TFrameSelPenSymbol(QWidget* parent)
    : TFrameSelSymbolBase(parent, EObjectList::PenSymbols, ECadObjType::PenSymbol,
                          QStringLiteral("FrameSelPenSymbol"), QStringLiteral("cbSelPenSymbol"))
{
    cbSelPenSymbol = m_Combo;
    cbSelPenSymbol->setMaxVisibleItems(16);
}

void TFrameSelPenSymbol::SetCadManager(CCadManager* manager)
{
    m_Manager = manager;
    Fill({}, QString());
}

void TFrameSelPenSymbol::SetSymbol(CPenSymbol* symbol)
{
    SelectSymbol(symbol);
}

CPenSymbol* TFrameSelPenSymbol::GetSymbol() const
{
    // The cast holds because SymbolAt returns only objects of the type given to the constructor.
    return static_cast<CPenSymbol*>(SelectedSymbol());
}
