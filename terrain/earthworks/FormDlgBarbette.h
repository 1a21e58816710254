#pragma once
// "Barbette": the options of the slope barbs between two selected polylines (layer, cut and fill
// colours, which edges are documented, the step and the barb type). Setup fills it as the
// command wants it; OK refuses a step that is not a number above 0.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class CDocument;
class CLayer;
class TFrameSelColor;

class TFormDlgBarbette : public QDialog {
    Q_OBJECT
public:
    explicit TFormDlgBarbette(QWidget* owner);

    // The document it works for, with the lists and defaults of the command.
    void Setup(CDocument* document);
    void btnLayersClick();

    // After OK.
    int32_t GetType() const;
    CLayer* GetLayer() const;
    double GetStep() const { return m_Step; }

    QComboBox* cbLayer = nullptr;
    QPushButton* btnLayers = nullptr;
    TFrameSelColor* FrameSelColorScavo = nullptr;
    TFrameSelColor* FrameSelColorRilevato = nullptr;
    QCheckBox* cbSCAVO = nullptr;
    QCheckBox* cbRILEVATO = nullptr;
    QLineEdit* PASSO = nullptr;
    QComboBox* cbTipo = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void accept() override;

private:
    CDocument* m_Document = nullptr;
    double m_Step = 5.0;
};

// The command: barbs between the first two selected polylines of the document, after the
// dialog. Nothing with fewer than two selected polylines or on Cancel.
void RunSlopeBarbs(QWidget* owner, CDocument* document);
