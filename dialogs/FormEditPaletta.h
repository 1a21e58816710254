#pragma once
// "Paletta": edits a drawing's CAD palette, entry by entry (name, screen and print colours,
// colour and thickness modes, thickness, pen and brush symbols) and its seven conversion flags.
// It works on copies: the palette changes only on OK.

#include "platform/cadengine/GCadPalette.h"

#include <QDialog>

#include <functional>
#include <vector>

class CCadManager;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TColorBox;
class TFrameSelBrushSymbol;
class TFrameSelPenSymbol;

struct TFormEditPalettaParams {
    CCadManager* CadManager = nullptr;
    CGCadPalette* Palette = nullptr;
    // Told when something is kept with the drawing outside undo (a brush symbol made from a
    // pattern); the caller marks the document modified.
    std::function<void()> MarkModified;
};

class TFormEditPaletta : public QDialog {
    Q_OBJECT
public:
    TFormEditPaletta(QWidget* owner, const TFormEditPalettaParams& params);

    // Loads the controls from the selected entry's copy.
    void ColorListClick();
    // Writes every control back into the selected entry's copy.
    void WriteBack();
    // Writes the flags and the copies into the palette; the views redraw when what they show
    // may have changed.
    void btnOkClick();
    // The copy of a list row (palette index row + 1); null outside the list.
    const SGCadPaletteData* EntryCopy(int row) const;

    QListWidget* ColorList;
    QLineEdit* Name;
    QComboBox* cbColorMode;
    QComboBox* cbThickMode;
    TColorBox* cbScreenColor;
    TColorBox* cbPrnColor;
    QLineEdit* Thick;
    TFrameSelPenSymbol* PenSymbol;
    TFrameSelBrushSymbol* BrushSymbol;
    QCheckBox* ckBlackColors;
    QCheckBox* ckGrayColors;
    QCheckBox* ckForceConvertAll;
    QCheckBox* ckConvertColorEnabled;
    QCheckBox* ckConvertThickEnabled;
    QCheckBox* ckConvertPenSymEnabled;
    QCheckBox* ckConvertBrushSymEnabled;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    QCheckBox* FlagBox(int flag) const;

    TFormEditPalettaParams m_Params;
    std::vector<SGCadPaletteData> m_Copies;
    bool m_Busy = false;
    bool m_ConvertedAtOpen = false;
};
