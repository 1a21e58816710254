#pragma once
// "Parallele": the distance, side, repetitions and elevation shift of the parallels of the
// selected polylines and arcs. The dialog only collects and checks the values; the command runs
// the document's operations with them afterwards.

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class CCadManager;
struct IInOutManager;

struct SParalleleParams {
    IInOutManager* InOut = nullptr; // the command's, without an owner form
    CCadManager* CadManager = nullptr;
};

// Kept for the program run; written only when OK succeeds.
struct SParalleleSettings {
    double Distance = -1e100;
    uint8_t Side = 1; // 1 right, 0 left
    uint8_t Repetitions = 1;
    int32_t RepetitionCount = 1;
    uint8_t ShiftElevation = 0;
    int32_t ElevationMode = 0; // 0 fixed shift, 1 slope X:Y, 2 slope Y:X
    double ElevationValue = 0; // the fixed shift, or the slope in percent
    double ElevationStep = -1e100;
};

SParalleleSettings& ParalleleSettings();

class TFormParallele : public QDialog {
    Q_OBJECT
public:
    TFormParallele(QWidget* owner, SParalleleParams* params);

    // The checks of OK; true when the settings were written. message: the id of the first
    // failure.
    bool Validate(int& message);
    void EnableInputs();
    // The side and distance picks in the drawing.
    void btnPikLatoClick();
    void DistBtnClick();

    QLineEdit* Dist = nullptr;
    QPushButton* DistBtn = nullptr;
    QRadioButton *rbDestra = nullptr, *rbSinistra = nullptr;
    QPushButton* btnPikLato = nullptr;
    QCheckBox* RipetizioniEnabled = nullptr;
    QLineEdit* NumRipetizioni = nullptr;
    QCheckBox* TraslaQEnabled = nullptr;
    QRadioButton *rbFixedDeltaZ = nullptr, *rbPendXY = nullptr, *rbPendYX = nullptr;
    QLineEdit *DeltaQuota = nullptr, *edPendXY = nullptr, *edPendYX = nullptr;
    QLabel *lblSlopeXYPercent = nullptr, *lblSlopeYXPercent = nullptr;
    QLabel* PanelObjSel = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    SParalleleParams* m_Params;
};

// A distance typed in the user's distance unit: exactly one number, finite, within +-1e38.
bool ScanUserDistance(const QString& text, double& metres);
// A plain real, the same checks.
bool ScanPlainReal(const QString& text, double& value);
