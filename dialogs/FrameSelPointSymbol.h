#pragma once
// The point-symbol picker frame: a drop-down of a drawing's point symbols, each drawn as the
// drawing draws it with its name beside it.

#include "dialogs/FrameSelSymbolBase.h"

class CPointSymbol;

class TFrameSelPointSymbol : public TFrameSelSymbolBase {
public:
    explicit TFrameSelPointSymbol(QWidget* parent = nullptr);

    // Lists the manager's point symbols (none without a manager); selects none.
    void SetCadManager(CCadManager* manager);
    // Chooses a symbol of the list; a symbol not listed (or none) chooses nothing.
    void SetSymbol(CPointSymbol* symbol);
    // The chosen symbol; null when none is chosen or it is gone.
    CPointSymbol* GetSymbol() const;

    TBrvComboBox* cbSelPointSymbol;
};
