#pragma once
// The enlarged detail of an area of the drawing: the area, where the detail goes and how much
// larger, its clipping, its frames, link line, layer, colours and thicknesses.

#include "document/ZoomedDetailParams.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class CBrvNoBaseObj;
class CDocument;
class TFrameSelColor;
class CGCadView;
struct IInOutManager;

class TFormCreaParticolare : public QDialog {
    Q_OBJECT
public:
    explicit TFormCreaParticolare(QWidget* owner = nullptr);
    ~TFormCreaParticolare() override;

    void SetInOut(IInOutManager* inOut) { m_InOut = inOut; }
    // The document: its layers fill the list (the last one chosen), its palette the colours.
    void SetDocument(CDocument* document);
    // The record the fields show and read back (the command's; it outlives the dialog).
    void SetValues(SZoomedDetailParams* values);
    // The choices of the controls into the record (layer, clipping, switches, colours, factors).
    void ReadChoices(SZoomedDetailParams& out) const;

    QTabWidget* Pages = nullptr;
    QLineEdit *BL_EST = nullptr, *BL_NORD = nullptr, *TR_EST = nullptr, *TR_NORD = nullptr;
    QLineEdit *POS_EST = nullptr, *POS_NORD = nullptr;
    QLineEdit *EST_SCALA = nullptr, *NORD_SCALA = nullptr;
    QRadioButton *CLIP_NESSUNO = nullptr, *CLIP_RETTANGOLO = nullptr, *CLIP_CERCHIO = nullptr;
    QCheckBox *CK_LINEAREF = nullptr, *CK_SOURCEAREA = nullptr;
    QComboBox* cbLayer = nullptr;
    TFrameSelColor *ColoreCornice = nullptr, *ColoreLineaGuida = nullptr;
    QComboBox *SPESSORE_CORNICE = nullptr, *SPESSORE_LINEA = nullptr;
    QPushButton *btnPickArea = nullptr, *btnPickPos = nullptr, *btnLayers = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

private:
    void FillLayers();
    void ReadBack();
    void PickArea();
    void PickPosition();
    void OnOk();

    IInOutManager* m_InOut = nullptr;
    CDocument* m_Document = nullptr;
    SZoomedDetailParams* m_Values = nullptr;
    CBrvNoBaseObj* m_Fields = nullptr;
};

// The zoomed-detail command: the dialog with its start values (area and position 0, factors 1,
// thicknesses 0.0001, rectangle clipping, link line and highlight on, colours 7, the last layer),
// then the document's detail on OK. Nothing without a CAD manager.
void RunZoomedDetailDialog(QWidget* owner, CDocument* document, CGCadView* view, IInOutManager* inOut);
