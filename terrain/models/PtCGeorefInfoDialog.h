#pragma once
// The 3D transform (translation, rotation, scale on three axes) that places a point cloud in the
// drawing: shown, edited and written to the cloud, whose undo history goes with it.

#include "platform/tin/PointCloudStore.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CBrvNoBaseObj;
class CCadManager;
class CDocument;
class CEntityPointCloud;

class TPtCGeorefInfoDialog : public QDialog {
    Q_OBJECT
public:
    TPtCGeorefInfoDialog(QWidget* owner, CEntityPointCloud* cloud, CDocument* document);
    ~TPtCGeorefInfoDialog() override;

    // The record as it stands (written to the cloud on OK).
    const tin::gcPTCLOUD3DTRANSFORMPARAMS& Record() const { return m_Params; }
    static tin::gcPTCLOUD3DTRANSFORMPARAMS DefaultRecord();

    void btnOkClick();

    QLabel* lblModel = nullptr;
    QLabel* lblModelValue = nullptr;
    QCheckBox* cbGeoRefIsActive = nullptr;
    QGroupBox* gbParams = nullptr;
    QLineEdit* edTranslationX = nullptr;
    QLineEdit* edTranslationY = nullptr;
    QLineEdit* edTranslationZ = nullptr;
    QLineEdit* edRotationX = nullptr;
    QLineEdit* edRotationY = nullptr;
    QLineEdit* edRotationZ = nullptr;
    QLineEdit* edScaleFactorX = nullptr;
    QLineEdit* edScaleFactorY = nullptr;
    QLineEdit* edScaleFactorZ = nullptr;
    QLabel* lblScaleFactorXPPM = nullptr;
    QLabel* lblScaleFactorYPPM = nullptr;
    QLabel* lblScaleFactorZPPM = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void ShowPPM(QLabel* label, double scale);
    void ScaleTyped(QLineEdit* edit, QLabel* label);

    CEntityPointCloud* m_Cloud;
    CDocument* m_Document;
    CCadManager* m_CadManager;
    tin::gcPTCLOUD3DTRANSFORMPARAMS m_Params;
    CBrvNoBaseObj* m_Fields = nullptr;
    bool m_Updating = false;
};
