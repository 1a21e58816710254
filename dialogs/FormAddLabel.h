#pragma once
// "Aggiungi etichetta": one free label text for every selected point, polyline and arc, with its
// text, size, rotation, offset, alignment, font, layer and colour; one undo step on OK.

#include <QDialog>

#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class CBrvNoBaseObj;
class CCadManager;
class CDocument;
class TFrameSelColor;

struct TFormAddLabelParams {
    CDocument* Document = nullptr;
    CCadManager* Manager = nullptr;
    double DeltaX = 0.0;
    double DeltaY = 0.0;
    double TextSize = 0.002; // metres
    double TextAngle = 0.0;  // radians
};

class TFormAddLabel : public QDialog {
    Q_OBJECT
public:
    TFormAddLabel(QWidget* owner, TFormAddLabelParams* params);
    ~TFormAddLabel() override;

    // The alignment bit set of the three lists' values and the no-line-break flag.
    static uint32_t AlignmentValue(uint32_t horizontal, uint32_t vertical, uint32_t justification, bool noLineBreak);
    // Tenths of a degree, truncated toward zero and brought into 0..3599 (the engine reads the
    // value unsigned, so a negative rotation keeps its direction).
    static uint16_t EscapementOf(double radians);

    void btnFontClick();
    void btnLayersClick();
    void btnWizardClick();
    void btnOkClick();

    QPlainTextEdit* mmText = nullptr;
    QLineEdit* edSize = nullptr;
    QLineEdit* edAngle = nullptr;
    QLineEdit* edDeltaX = nullptr;
    QLineEdit* edDeltaY = nullptr;
    QComboBox* cbFont = nullptr;
    QComboBox* cbLayer = nullptr;
    QComboBox* cbHAlign = nullptr;
    QComboBox* cbVAlign = nullptr;
    QComboBox* cbJustify = nullptr;
    QCheckBox* ckNoLineBreak = nullptr;
    QCheckBox* ckDynamic = nullptr;
    TFrameSelColor* FrameSelColor = nullptr;
    QPushButton* btnFont = nullptr;
    QPushButton* btnLayers = nullptr;
    QPushButton* btnWizard = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void Apply();

    TFormAddLabelParams* m_Params;
    std::unique_ptr<CBrvNoBaseObj> m_Fields;
};
