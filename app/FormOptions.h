#pragma once
// The options dialog. General mode: drawing defaults of the active document's CAD manager (or of
// the main ini file's GRAFICA section without one), background colours, default codes, automatic
// point labels and the debug switch. Units mode: units and decimals of the number manager.

#include "platform/ui/VclColors.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QWidget;
class CBrvNoBaseObj;
class CBrvNoManager;
class CCadManager;
class CDocument;
class TFrameSelColor;
class TFrameSelPointSymbol;
class TIniFile;

struct TFormOptionsParams {
    int Units = 0;                // 1 units mode, 0 general mode
    CDocument* Document = nullptr; // the active document, or none
};

// The main window's view colours (0x00BBGGRR) and tolerance, which the dialog edits in memory.
struct TOptionsViewColors {
    TColor Background = clBlack;
    TColor Foreground = clWhite;
    int Tolerance = 0;
};

class TFormOptions : public QDialog {
    Q_OBJECT
public:
    // Loads everything; the caller shows the dialog. `colours` are the main window's (null: the
    // dialog keeps its own copy).
    TFormOptions(QWidget* owner, const TFormOptionsParams& params, TOptionsViewColors* colours = nullptr);
    ~TFormOptions() override;

    // "Conferma": applies every value and closes with OK; a field that does not read keeps the
    // dialog open with a message naming it.
    void btnOkClick();
    void btnSwapClick();
    void lbWizardClick();
    void umSistemaClick();

    QTabWidget* Pages = nullptr;
    QWidget* TSGrafica = nullptr;
    QWidget* TSCodici = nullptr;
    QWidget* TSSfondo = nullptr;
    QWidget* TSNumberOpz = nullptr;
    QWidget* TSLabel = nullptr;
    QWidget* TSDebug = nullptr;
    // Drawing defaults
    TFrameSelPointSymbol* SelPointSymbol = nullptr;
    QComboBox* SelPenSymbol = nullptr;
    QComboBox* SelBrushSymbol = nullptr;
    QLineEdit* PointSymSize = nullptr;
    QLineEdit* PenSymSize = nullptr;
    QLineEdit* BrushSymSize = nullptr;
    QLineEdit* SymLineThick = nullptr;
    QLineEdit* LineThick = nullptr;
    QLineEdit* FontSize = nullptr;
    QComboBox* cbFont = nullptr;
    QComboBox* cbLayer = nullptr;
    TFrameSelColor* FrameSelColor = nullptr;
    QComboBox* cbGraphCursor = nullptr;
    QCheckBox* EnableICD = nullptr;
    // Codes
    QLineEdit* CodePoint = nullptr;
    QLineEdit* CodePLine = nullptr;
    QLineEdit* CodeArc = nullptr;
    QLineEdit* CodeText = nullptr;
    QLineEdit* CodeImage = nullptr;
    QLineEdit* CodeRef = nullptr;
    QLineEdit* CodeGroup = nullptr;
    QCheckBox* OnlyNoumbers = nullptr;
    // Background
    QComboBox* BGCadColor = nullptr;
    QComboBox* FGCadColor = nullptr;
    QSlider* tbFGTollerance = nullptr;
    QPushButton* btnSwap = nullptr;
    // Units
    QComboBox* umSistema = nullptr;
    QComboBox* umDistanza = nullptr;
    QComboBox* umEst = nullptr;
    QComboBox* umNord = nullptr;
    QComboBox* umQuota = nullptr;
    QComboBox* umSpessore = nullptr;
    QComboBox* umDimensione = nullptr;
    QComboBox* umDistSnap = nullptr;
    QComboBox* umAngoli = nullptr;
    QComboBox* umLatLon = nullptr;
    QLineEdit* umNDecReali = nullptr;
    QLineEdit* umNDecMisure = nullptr;
    QLineEdit* umNDecAngoli = nullptr;
    QLineEdit* umNDecLatLon = nullptr;
    // Automatic labels
    QPlainTextEdit* lbLabelTxt = nullptr;
    QCheckBox* lbAutoLabel = nullptr;
    QComboBox* lbLayerLabel = nullptr;
    QLineEdit* lbFontSize = nullptr;
    QLineEdit* lbDeltaX = nullptr;
    QLineEdit* lbDeltaY = nullptr;
    QPushButton* lbWizard = nullptr;
    QCheckBox* ckAttivaTipologiaAuto = nullptr;
    // Debug
    QCheckBox* cbEnableDebugLog = nullptr;

    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void BuildUi();
    void BuildFields();
    void LoadFromIni();
    void LoadFromDocument();
    void ApplyToIni();
    void ApplyToDocument();
    // The code edits in the order of CodeKinds: point, polyline, text, arc, image, reference, group.
    std::array<QLineEdit*, 7> CodeEdits() const;

    TFormOptionsParams m_Params;
    CBrvNoManager* m_Numbers = nullptr;
    CCadManager* m_Cad = nullptr;
    TOptionsViewColors m_OwnColours;
    TOptionsViewColors* m_Colours;
    // Point, pen and brush symbol sizes, symbol line and line thickness, text size (metres).
    double m_PointSymSize = 0.002, m_PenSymSize = 0.002, m_BrushSymSize = 0.005;
    double m_SymLineThick = 0.0001, m_LineThick = 0.0001, m_FontSize = 0.002;
    int m_NDecReali = 3, m_NDecMisure = 3, m_NDecAngoli = 3, m_NDecLatLon = 4;
    double m_LabelSize = 0.002, m_LabelDeltaX = 0.0, m_LabelDeltaY = 0.0;
    std::unique_ptr<CBrvNoBaseObj> m_Fields;
    std::unique_ptr<TIniFile> m_OwnIni;
    TIniFile* m_Ini = nullptr;
};
