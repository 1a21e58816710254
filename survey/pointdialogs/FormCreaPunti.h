#pragma once
// "Crea punti": the options of making survey points on the selected entities (characteristic
// points, centre, step, equal parts; elevation from the entity, fixed or from a terrain model;
// colour, symbol, size, layer; or linking vertices to existing points only). On OK the dialog
// hands them to the document, which makes the points as one undo step.

#include "platform/cadengine/CadTypes.h"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class CDocument;
class CLayer;
class CPointSymbol;
class CBrvNoBaseObj;
class TBrvComboBox;
class TFrameSelColor;
class TFrameSelPointSymbol;
struct I3DModel;
struct SCreatePointsParams;

struct SCreaPuntiParams {
    CDocument* Document = nullptr;
    double FixedElevation = 0.0;
    double Step = 1.0;
    double SymbolSize = 0.002;
    double OverlapDistance = 0.001;
    int32_t PartCount = 0;
    uint8_t LinkOnly = 0;
    I3DModel* Model = nullptr;
    CPointSymbol* Symbol = nullptr;
    tagCOLORSTRUCT Color = tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER);
    CLayer* Layer = nullptr;
};

class TFormCreaPunti : public QDialog {
    Q_OBJECT
public:
    TFormCreaPunti(QWidget* owner, SCreaPuntiParams* params);
    ~TFormCreaPunti() override;

    void EnableInputs();
    // Reads the dialog into the record and the options it hands to the document; false when a
    // box does not read as a number (the box has the focus).
    bool ReadOptions(SCreatePointsParams& options);
    // OK: the options go to the document.
    bool Apply();

    QCheckBox *cbPuntiCaratteristici = nullptr, *cbCentro = nullptr, *cbPasso = nullptr, *cbParti = nullptr;
    QLineEdit *EditPasso = nullptr, *EditNParti = nullptr;
    QRadioButton *rbDaFigura = nullptr, *rbFissa = nullptr, *rbDaModello = nullptr;
    QLineEdit* EditQuota = nullptr;
    TBrvComboBox* cbModello = nullptr;
    TFrameSelColor* FrameColor = nullptr;
    TFrameSelPointSymbol* FrameSymbol = nullptr;
    QLineEdit *SymbolSize = nullptr, *DistMin = nullptr;
    QComboBox* cbLayer = nullptr;
    QPushButton* btnLayers = nullptr;
    QCheckBox* cbSoloAggancio = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FillLayers();

    SCreaPuntiParams* m_Params;
    CBrvNoBaseObj* m_Fields = nullptr;
};

// The command "Crea punti...": false without a document or CAD manager; otherwise the dialog
// over the main window with the record's defaults, true when it ended with OK.
bool ExecuteCreaPuntiDialog(CDocument* document);
