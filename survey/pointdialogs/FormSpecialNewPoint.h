#pragma once
// "Nuovo punto calcolato": one new survey point computed from a pole and an orientation point by
// trilateration, at an elevation along their line, by a right-angle offset, by polar
// coordinates, or at a distance along their line. On OK the point is in the document.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QGroupBox;
class CDocument;
class CCadManager;
class CBrvNoBaseObj;
struct IInOutManager;

struct SSpecialNewPointParams {
    int Mode = 0; // 0 every method, 1 trilateration, 2 from elevation, 3 right-angle offset, 4 polar, 5 distance
    CDocument* Document = nullptr;
    CCadManager* CadManager = nullptr;
    bool StakeOut = false; // written on OK
};

class TFormSpecialNewPoint : public QDialog {
    Q_OBJECT
public:
    TFormSpecialNewPoint(QWidget* owner, SSpecialNewPointParams* params);
    ~TFormSpecialNewPoint() override;

    void UpdateInfo();
    void UpdateOkButton();
    // Computes the point of the active page and creates it; false (with a message) when it
    // cannot be computed.
    bool ComputeAndCreate();

    QTabWidget* FnPageControl = nullptr;
    QWidget* tsTrilaterazione = nullptr;
    QWidget* tsDaQuota = nullptr;
    QWidget* tsSquadro = nullptr;
    QWidget* tsPolari = nullptr;
    QWidget* tsDistanza = nullptr;
    QLineEdit *poloX = nullptr, *poloY = nullptr, *poloZ = nullptr;
    QLineEdit *oriX = nullptr, *oriY = nullptr, *oriZ = nullptr;
    QLineEdit *Azimut = nullptr, *DIncl = nullptr, *DOriz = nullptr, *Dislivello = nullptr;
    QLineEdit *sqDist = nullptr, *sqSquadro = nullptr, *sqQuota = nullptr;
    QLineEdit *trDist1 = nullptr, *trDist2 = nullptr;
    QLineEdit* dqQuota = nullptr;
    QLineEdit *poOri = nullptr, *poAngOriz = nullptr, *poDist = nullptr, *poQuota = nullptr;
    QLineEdit* disDaPolo = nullptr;
    QLabel *Codice_1 = nullptr, *Codice_2 = nullptr;
    QRadioButton *rbDestra = nullptr, *rbSinistra = nullptr;
    QPushButton *btnPikOrigine = nullptr, *btnPikRef = nullptr;
    QCheckBox* cbPicchetta = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

    // pole and orientation point; -1e100 when not known
    double m_PoloX, m_PoloY, m_PoloZ, m_OriX, m_OriY, m_OriZ;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BuildUi();
    void btnPikOrigineClick();
    void btnPikRefClick();
    void Pick(bool pole);
    void ReadPageInputs();
    void CoordEdited(QLineEdit* edit, double* value);
    void ShowPointCode(QLabel* label, uint32_t euid);

    SSpecialNewPointParams* m_Params;
    IInOutManager* m_InOut = nullptr;
    CBrvNoBaseObj* m_Fields = nullptr;
    CBrvNoBaseObj *m_fSqDist = nullptr, *m_fSqSquadro = nullptr, *m_fSqQuota = nullptr, *m_fTrDist1 = nullptr,
                  *m_fTrDist2 = nullptr, *m_fDqQuota = nullptr, *m_fPoOri = nullptr, *m_fPoAngOriz = nullptr,
                  *m_fPoDist = nullptr, *m_fPoQuota = nullptr, *m_fDisDaPolo = nullptr;
    CBrvNoBaseObj *m_fAzimut = nullptr, *m_fDIncl = nullptr, *m_fDOriz = nullptr, *m_fDislivello = nullptr;
    CBrvNoBaseObj *m_fPoloX = nullptr, *m_fPoloY = nullptr, *m_fPoloZ = nullptr, *m_fOriX = nullptr, *m_fOriY = nullptr,
                  *m_fOriZ = nullptr;
    double m_SqDist, m_SqSquadro, m_SqQuota, m_TrDist1, m_TrDist2, m_DqQuota, m_PoOri, m_PoAngOriz, m_PoDist, m_PoQuota;
    double m_DisDaPolo = 0;
    double m_Azimut, m_DIncl, m_DOriz, m_Dislivello;
    bool m_Updating = false;
};
