#pragma once
// Points sorted by their projection on a polyline: chainage, partial chainage, deflection and
// elevation changes read from the comments, checked against two limits, with the CSV export and
// the drawing actions on the result.

#include "survey/sortbyprj/OutputFieldTable.h"
#include "survey/sortbyprj/SortPtsByPrjCalc.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class CGhostPLine;
class CLayer;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class TCadWindowBase;
class TSortPtsGridModel;

class TDlgSortPointsByProjection : public QDialog {
    Q_OBJECT
public:
    TDlgSortPointsByProjection(QWidget* owner, TDlgSortPointsByProjectionParams* params);
    ~TDlgSortPointsByProjection() override;

    SRowLimitCheck CheckRowLimits(const SSortPtsByPrjRow& row) const;
    // The fixed sequence of projections, sort, partial chainages, deflections and grid.
    void Recompute();
    void ComputeProjections();
    void SortRowsByChainage();
    void ComputePartialChainages();
    void ComputeDeflections();
    void FillGrid();

    QString GetCellText(int row, int field) const;
    // The colour of a cell: red for a code or value over a limit, invalid otherwise.
    QColor PaintCellText(int row, int field) const;
    void ShowRowInCad(int row);
    int FindColumnByField(int field) const;

    // ---- actions on the result ----
    void ExportCsv();
    void miOptColumnsClick();
    void SortPointsInCad();
    void CleanCommentsKeepZDeltas();
    void ReplaceCommentsWithZDiff();
    void miCADUnselectAllClick();
    void CadZoom(double factor);
    void miEditCopyClick();

    // The values the edits hold now.
    double ManualZOfs() const;
    double Sign() const;
    const std::vector<SSortPtsByPrjRow*>& Rows() const;
    bool SelectBadPointsOnExit() const;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SetTexts();
    void BuildGridColumns();
    void SaveGridColumnWidths();
    void NormaliseEdit(QLineEdit* edit, int kind, bool undefinedAsZero);
    SSortPtsValueContext ValueContext() const;
    double StartChainage() const;
    // The question asked before using a manual variation of zero; true to go on.
    bool AskManualZero();
    bool AskIrreversible();

    TDlgSortPointsByProjectionParams* m_Params;
    bool m_Updating = false;
    bool m_Shown = false;
    double m_LastStartChainage = 0;
    std::unique_ptr<CGhostPLine> m_Ghost;
    QPointer<TCadWindowBase> m_CadWindow;
    std::vector<SOutputFieldDef> m_Columns; // the grid's columns, tag = field id
    std::vector<SSortPtsByPrjRow*> m_NoRows;

    QGroupBox* gbInfo;
    QLabel* lblPlineLen1;
    QLabel* lblPlineLen2;
    QLabel* lblNumPoints1;
    QLabel* lblNumPoints2;
    QLabel* lblSortResults;
    QTableView* grdPoints;
    TSortPtsGridModel* m_Model;
    QGroupBox* gbOptions;
    QCheckBox* cbInvertZOfsSign;
    QLabel* lblManualZOfs;
    QLineEdit* edManualZOfs;
    QLabel* lblPartialChainageMax;
    QLineEdit* edPartialChainageMax;
    QLabel* lblDeflectionMax;
    QLineEdit* edDeflectionMax;
    QLabel* lblStartChainage;
    QLineEdit* edStartChainage;
    QCheckBox* cbSelectBadPointsOnExit;
    QGroupBox* gbZOfsOrigin;
    QLabel* lblZOfsOrigin;
    QComboBox* cbZOfsOrigin;
    QPushButton* btnActions;
    QPushButton* btnClose;
    QMenu* pmActions;
    QAction* miExportAsCSV;
    QMenu* miActionCADSubMenu;
    QAction* miActionCADSortPtsByChainage;
    QAction* miCADActionCleanCodeKeepHDeltas;
    QAction* miCADActionReplaceCommentsWithZDiff;
    QAction* miCADUnselectAll;
    QAction* miCADZoomIn;
    QAction* miCADZoomOut;
    QAction* miEditCopy;
    QAction* miOptColumns;
};
