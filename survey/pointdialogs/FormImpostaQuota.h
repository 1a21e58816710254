#pragma once
// "Imposta quota": the elevation of the selected points and polyline vertices set by a height
// difference, to a value, from a terrain model, from the line through two points or from the
// plane through three. On OK the dialog hands the choice to the document (one undo step).

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class CDocument;
class CCadManager;
struct IInOutManager;
struct tagT_POINT3D;

struct SImpostaQuotaParams {
    CDocument* Document = nullptr;
    CCadManager* CadManager = nullptr;
    IInOutManager* InOut = nullptr; // the command's, without an owner form
};

class TFormImpostaQuota : public QDialog {
    Q_OBJECT
public:
    TFormImpostaQuota(QWidget* owner, SImpostaQuotaParams* params);

    void FillModels();
    void EnableInputs();
    // Picks a point in the drawing into the three boxes of a point button (0-1 line, 2-4 plane).
    void PickPoint(int button);
    // Hands the choice to the document; false (message shown, nothing changed) when a value is
    // missing or does not read.
    bool Apply();

    QRadioButton *rbDelta = nullptr, *rbAssoluta = nullptr, *rbQDaModello = nullptr, *rbQDaDuePunti = nullptr,
                 *rbQDaTrePunti = nullptr;
    QLineEdit *DeltaZ = nullptr, *Quota = nullptr;
    QComboBox* cbModello = nullptr;
    QPushButton *ButtonP1_2P = nullptr, *ButtonP2_2P = nullptr;
    QPushButton *ButtonP1_3P = nullptr, *ButtonP2_3P = nullptr, *ButtonP3_3P = nullptr;
    // X, Y, Z boxes of each point: two for the line, three for the plane.
    QLineEdit* Edit2P[2][3] = {};
    QLineEdit* Edit3P[3][3] = {};
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

private:
    bool ReadPoint(QLineEdit* const boxes[3], tagT_POINT3D& p) const;

    SImpostaQuotaParams* m_Params;
};

// The command "Imposta quota...": the dialog over the owner with the command's input object;
// true when it ended with OK.
bool ExecuteImpostaQuotaDialog(QWidget* owner, CDocument* document, IInOutManager* inOut);
