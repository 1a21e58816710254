#pragma once
// "Triangolazione": triangulates a TIN from the selection, creates an empty one, or (properties
// mode) changes the graphic attributes of an existing one at once. The main window's TIN dialog
// operation fills it before showing it and reads it after OK; only properties mode applies
// anything itself.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CDocument;
class TFrameSelColor;

class TFormTRGOptions : public QDialog {
    Q_OBJECT
public:
    TFormTRGOptions(QWidget* owner, CDocument* document);

    bool m_PropertiesMode = false;
    bool m_NewMode = false;

    // The name as the combo shows it, cleaned as a model name.
    QString GetCleanName() const;
    // The pen thickness of LineThick in micrometres: item 0 ("by layer"), a blank box and a text
    // that does not read as a usable number give 0; false for a negative thickness.
    bool PenThickMicrons(double& microns) const;

    void FormShow();
    void ckEliminaTriangoliLunghiClick();
    void ckConstrainClick();
    void ckCDLClick();
    void cbTRGNameChange();
    void btnLayerEditClick();
    void HelpButtonClick();
    void btnOkClick();

    QComboBox* cbTRGName = nullptr;
    QComboBox* cbLayer = nullptr;
    QPushButton* btnLayerEdit = nullptr;
    QComboBox* LineThick = nullptr;
    TFrameSelColor* FrameSelColor = nullptr;
    QGroupBox* gbGeneration = nullptr;
    QCheckBox* ckPoints = nullptr;
    QCheckBox* ckVertex = nullptr;
    QCheckBox* ckConstrain = nullptr;
    QCheckBox* ckText = nullptr;
    QCheckBox* ckCDL = nullptr;
    QGroupBox* gbGraphic = nullptr;
    QCheckBox* ckOmbreggiatura = nullptr;
    QCheckBox* ckLatiTrg = nullptr;
    QCheckBox* ckProfiliOB = nullptr;
    QCheckBox* ckSelect = nullptr;
    QCheckBox* ckFastDraw = nullptr;
    QCheckBox* ckEliminaTriangoliLunghi = nullptr;
    QLabel* MaxEdgeLenLbl = nullptr;
    QLineEdit* edMaxEdgeLength = nullptr;
    QCheckBox* ckRemoveOnlyOuterLongTrgs = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* HelpButton = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void SetTexts();

    CDocument* m_Document;
    QLabel* lblLayer = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblThick = nullptr;
    QLabel* lblColor = nullptr;
};
