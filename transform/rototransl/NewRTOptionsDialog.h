#pragma once
// The last step of a 2D roto-translation: which sizes and angles follow the transformation,
// whether it works on a copy of the selection, and which 3D models are carried with it.

#include "document/RotoTraslaApplyOptions.h"

#include <QDialog>

#include <vector>

class CCadManager;
class CDocument;
class QCheckBox;
class QListWidget;
class QPushButton;
struct I3DModel;

struct TNewRTOptionsDialogParams {
    CDocument* document = nullptr;
    SRotoTraslaApplyOptions options;
    std::vector<I3DModel*> models; // empty: none
};

class TNewRTOptionsDialog : public QDialog {
    Q_OBJECT
public:
    TNewRTOptionsDialog(QWidget* owner, TNewRTOptionsDialogParams* params);

    QCheckBox* ckCopiaEntita = nullptr;
    QCheckBox* cbAngTesto = nullptr;
    QCheckBox* cbDimTesto = nullptr;
    QCheckBox* cdDimSimPunto = nullptr;
    QCheckBox* cbDimSimFigure = nullptr;
    QCheckBox* cbDimSimRiempimento = nullptr;
    QCheckBox* cbSpessoreLinea = nullptr;
    QCheckBox* cbSpessoreLineaSimRiem = nullptr;
    QListWidget* lbModels = nullptr;
    QPushButton* btnSelAllTINs = nullptr;
    QPushButton* btnSelNoneTINs = nullptr;
    QPushButton* btnInvSelTINs = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void FillModels();
    void Check(int how); // 0 none, 1 all, 2 inverse
    void Confirm();
    QCheckBox* Box(int i) const;

    TNewRTOptionsDialogParams* m_Params;
    CCadManager* m_Manager;
};
