#pragma once
// The regular grid (ESRI ASCII) a TIN or a point cloud is exported as: the model's plan limits,
// the cell size and the rows and columns it gives, and the file to write.

#include <QDialog>
#include <QString>

#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct I3DModel;

struct TTIN2ASCOptionsDlgParams {
    I3DModel* model = nullptr;
    double cellSize = 5.0;
    bool askFile = true;
    QString path; // set by the dialog
};

class TTIN2ASCOptionsDlg : public QDialog {
    Q_OBJECT
public:
    // Counts from 16000 on are refused.
    static constexpr int64_t kMaxCount = 16000;

    TTIN2ASCOptionsDlg(QWidget* owner, TTIN2ASCOptionsDlgParams* params);

    int64_t Rows() const { return m_Rows; }
    int64_t Cols() const { return m_Cols; }
    void edCellSizeChange();
    void btnOkClick();

    QGroupBox* gbTINLimits = nullptr;
    QLabel* lblEMin = nullptr;
    QLabel* lblEMax = nullptr;
    QLabel* lblNMin = nullptr;
    QLabel* lblNMax = nullptr;
    QLabel* lblEMinValue = nullptr;
    QLabel* lblEMaxValue = nullptr;
    QLabel* lblNMinValue = nullptr;
    QLabel* lblNMaxValue = nullptr;
    QGroupBox* gbCellSize = nullptr;
    QLabel* lblCellSize = nullptr;
    QLineEdit* edCellSize = nullptr;
    QLabel* lblNRows = nullptr;
    QLabel* lblNCols = nullptr;
    QLabel* lblNRowsValue = nullptr;
    QLabel* lblNColsValue = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    TTIN2ASCOptionsDlgParams* m_Params;
    double m_Width = 0;
    double m_Height = 0;
    int64_t m_Rows = -1;
    int64_t m_Cols = -1;
};
