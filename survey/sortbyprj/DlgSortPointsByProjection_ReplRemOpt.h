#pragma once
// Options of the comment replacement: whether and where points move by the threshold rule
// (N below M to one layer, N at or above M to another). Kept in "SortPtsByPrj.ini".

#include <QDialog>

class CCadManager;
class CDocument;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TIniFile;

struct TDlgSortPointsByProjection_ReplRemOpt_Op {
    CDocument* pDoc = nullptr;
    CCadManager* pCadManager = nullptr;
    bool MoveByThreshold = false;
    double M = 0.9;
    bool MoveBelow = true;
    QString BelowLayer = QStringLiteral("NminoreM");
    bool MoveAbove = true;
    QString AboveLayer = QStringLiteral("NmaggioreM");

    // Missing keys keep the defaults above. The threshold reads with '.' or ','.
    void LoadOptions(const TIniFile& ini);
    // The threshold is written with '.', whatever the locale.
    bool SaveOptions(TIniFile& ini) const;
};

class TDlgSortPointsByProjection_ReplRemOpt : public QDialog {
    Q_OBJECT
public:
    TDlgSortPointsByProjection_ReplRemOpt(QWidget* owner, TDlgSortPointsByProjection_ReplRemOpt_Op* op);

    void UpdateEnabled();
    // Reads the controls into the record; false (with the message shown) when they are invalid.
    bool ValidateOptions();
    void btnOkClick();

private:
    void ShowOptions();

    TDlgSortPointsByProjection_ReplRemOpt_Op* m_Op;
    QGroupBox* gbPtManagement;
    QCheckBox* cbPtManagementEnabled;
    QLabel* lblNAndM;
    QLineEdit* edM;
    QLabel* lblNlessThanM;
    QLabel* lblNgreaterThanM;
    QCheckBox* cbNllessThanM_MoveToLayer;
    QCheckBox* cbNgreaterThanM_MoveToLayer;
    QLabel* lblNllessThanM_Layer;
    QLabel* lblNgreaterThanM_Layer;
    QComboBox* cbNllessThanM_Layer;
    QComboBox* cbNgreaterThanM_Layer;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
