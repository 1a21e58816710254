#pragma once
// The brush-symbol (fill) picker frame: a drop-down of a drawing's brush symbols, each previewed
// as its fill (a hatch pattern at a scale that makes it readable), and a "..." button that
// opens the hatch pattern chooser to add a brush symbol made from any pattern of the registry.

#include "dialogs/FrameSelSymbolBase.h"

#include <functional>

class CBrushSymbolBrevant;
class QPushButton;

class TFrameSelBrushSymbol : public TFrameSelSymbolBase {
public:
    explicit TFrameSelBrushSymbol(QWidget* parent = nullptr);

    // Set before binding the manager: only symbols made from a hatch pattern are listed.
    bool HatchPatternsOnly = false;
    // Handed to the chooser: whether it shows its fill-mode page.
    bool ShowFillModes = false;

    // Binds the manager and fills the list with nothing selected.
    void SetCadManager(CCadManager* manager);
    // Refills the list and selects the first symbol of that name (ignoring case), then tells the
    // host (OnChange).
    void FillList(const QString& name = QString());
    void SetSymbol(CBrushSymbolBrevant* symbol);
    // The selected symbol; null without a manager, a selection, or when it is gone.
    CBrushSymbolBrevant* GetSymbol() const;

    // The "..." button.
    void btnOpenHatchesDlgClick();

    TBrvComboBox* cbSelBrushSymbol;
    QPushButton* btnOpenHatchesDlg;

    // The host's handler of a change of the choice (the user's, and every refill).
    std::function<void()> OnChange;
    // Told when the button made a new brush symbol: it is saved with the drawing, outside undo.
    std::function<void(CBrushSymbolBrevant*)> OnSymbolCreated;

    // Shows the hatch pattern chooser modally; true on OK (the chooser's remembered choice then
    // holds the pattern). Tests put a double here.
    using TChooser = std::function<bool(QWidget* owner, bool showFillModes)>;
    static TChooser& Chooser();
};
