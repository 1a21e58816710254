#pragma once
// The pen-symbol (line type) picker frame: a drop-down of a drawing's pen symbols, each drawn as
// a line across a third of the item with its name beside it.

#include "dialogs/FrameSelSymbolBase.h"

class CPenSymbol;

class TFrameSelPenSymbol : public TFrameSelSymbolBase {
public:
    explicit TFrameSelPenSymbol(QWidget* parent = nullptr);

    // Lists the manager's pen symbols (none without a manager); selects none.
    void SetCadManager(CCadManager* manager);
    // Chooses a symbol of the list; a symbol not listed (or none) chooses nothing.
    void SetSymbol(CPenSymbol* symbol);
    // The chosen symbol; null when none is chosen or it is gone.
    CPenSymbol* GetSymbol() const;

    TBrvComboBox* cbSelPenSymbol;
};
