#pragma once
// "Rototraslazione CAD 3D - Risultati": the seven parameters of a 3D roto-translation and, for
// every couple, source, destination and the residuals after the transformation; from here the
// user goes back, prints the report or applies the result.

#include "platform/com/SmartRef.h"
#include "platform/crs/RefSysGeoRef3D.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

class TRototraslazione3DResDlg : public QDialog {
    Q_OBJECT
public:
    // Source, destination, transformed source, residual (transformed - destination) per axis,
    // and the 3D residual (undefined when it does not compute).
    struct TResultRecord {
        double Src[3], Dst[3], Transformed[3], Resid[3], Resid3D;
    };

    TRototraslazione3DResDlg(QWidget* owner, bool displayOnly, const SGeoRef3DResult* result, CRefSysGeoRef3D* solver);

    const SGeoRef3DResult& Result() const { return m_Result; }
    const std::vector<TResultRecord>& Rows() const { return m_Rows; }
    // The grid's text of a row in the column of that tag (0, 50-52, 60-62, 70-72, 80); empty
    // outside.
    QString GridText(int row, int tag) const;
    // The parameter texts as the labels show them.
    QString TranslationText(int axis) const;
    QString RotationText(int axis) const;
    QString ScaleText() const;
    // Asks; Yes closes with OK.
    void Apply();
    void Print();

    // Printing the report: the report module's preview by default.
    using TPrinter = std::function<void(TRototraslazione3DResDlg& dialog)>;
    static TPrinter SetPrinter(TPrinter printer);

    QLabel *lblTranslationX = nullptr, *lblTranslationY = nullptr, *lblTranslationZ = nullptr, *lblRotationX = nullptr,
           *lblRotationY = nullptr, *lblRotationZ = nullptr, *lblScale = nullptr;
    QLabel* lblValues[7] = {}; // the values beside them, in the same order
    QTableWidget* grdResults = nullptr;
    QPushButton *btnGoBack = nullptr, *btnPrint = nullptr, *btnApply = nullptr;

private:
    void SetTexts();

    SGeoRef3DResult m_Result;
    TSmartRef<CRefSysGeoRef3D> m_Solver;
    TSmartRef<CRefSysGeoRef3DApplier> m_Applier;
    std::vector<TResultRecord> m_Rows;
};
