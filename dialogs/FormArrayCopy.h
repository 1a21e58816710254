#pragma once
// The multiple copy of the selection: a grid of rows and columns, or copies around a centre. One
// form with both layouts on two pages whose tabs are hidden; the command shows the page it needs.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class CBrvNoBaseObj;
struct IInOutManager;
class CDocument;

// The values the command binds, fresh for each run (undefined elevation steps: -1e100).
struct SArrayCopyValues {
    int Rows = 4, Columns = 4;
    double RowDistance = 1, ColumnDistance = 1, Angle = 0;
    double RowStep = -1e100, ColumnStep = -1e100;
    bool RowStepOn = false, ColumnStepOn = false;
    double CenterX = 0, CenterY = 0, RefX = 0, RefY = 0, RadialAngle = 0;
    int Items = 4;
    double RadialStep = -1e100;
    bool RefOn = false, RadialStepOn = false;
};

class TFormArrayCopy : public QDialog {
    Q_OBJECT
public:
    // More new entities than this (copies times selected entities) are refused.
    static constexpr double MaxNewEntities = 10000000.0;

    explicit TFormArrayCopy(QWidget* owner = nullptr);
    ~TFormArrayCopy() override;

    void SetInOut(IInOutManager* inOut) { m_InOut = inOut; }
    void SetSelectedCount(int count);
    // The values shown before the dialog opens and read back on OK; radial picks the page.
    void SetValues(SArrayCopyValues* values, bool radial);
    // Whether the values can be copied; the message id of the refusal otherwise.
    static bool CheckValues(const SArrayCopyValues& v, bool radial, int selected, int& messageId);

    QTabWidget* Pages = nullptr;
    QWidget *TSRect = nullptr, *TSCircular = nullptr;
    QLabel* lbSelected = nullptr;
    QLineEdit *rRow = nullptr, *rColumn = nullptr, *rOffsetRow = nullptr, *rOffsetColumn = nullptr, *rAng = nullptr,
              *rDQuotaRow = nullptr, *rDQuotaColumn = nullptr;
    QCheckBox *ckDQuotaRow = nullptr, *ckDQuotaColumn = nullptr;
    QPushButton *btnPickRow = nullptr, *btnPickColumn = nullptr, *btnPickAng = nullptr;
    QLineEdit *cCenterX = nullptr, *cCenterY = nullptr, *cRefX = nullptr, *cRefY = nullptr, *cAng = nullptr,
              *cItemNo = nullptr, *cTQValue = nullptr;
    QCheckBox *ckRef = nullptr, *ckTQ = nullptr;
    QPushButton *btnPickCenter = nullptr, *btnPickRef = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateDependents();
    void PickDistance(double& value, CBrvNoBaseObj* field);
    void PickAngle();
    void PickPoint(double& x, double& y, CBrvNoBaseObj* fx, CBrvNoBaseObj* fy);
    void OnOk();

    IInOutManager* m_InOut = nullptr;
    SArrayCopyValues* m_Values = nullptr;
    bool m_Radial = false;
    int m_Selected = 0;
    CBrvNoBaseObj* m_Fields = nullptr;
    CBrvNoBaseObj *m_fRowDist = nullptr, *m_fColDist = nullptr, *m_fAng = nullptr;
    CBrvNoBaseObj *m_fCX = nullptr, *m_fCY = nullptr, *m_fRX = nullptr, *m_fRY = nullptr;
};

// The multiple copy commands: the dialog on the page of the kind with fresh values, then the
// document's array copy on OK.
void RunArrayCopyDialog(QWidget* owner, CDocument* document, bool radial, IInOutManager* inOut);
