#pragma once
// "Rototraslazione CAD 3D": couples of points known in two 3D reference systems, side by side
// in a source and a destination grid (typed, taken from points by code or picked in the
// drawing, loaded from and saved to a point file); the similarity that carries the first system
// into the second is computed by the reference-system solver and shown with its residuals.
// "Conferma" closes with OK once the result was applied in the results dialog; the caller then
// moves the selected points.

#include "platform/com/SmartRef.h"
#include "platform/crs/RefSysGeoRef3D.h"

#include <QDialog>
#include <QList>

class CCadManager;
class CDocument;
class QLabel;
class QPushButton;
class QTableView;
class TGeoRef3DGridModel;
struct IInOutManager;

struct TDlgRototraslazione3DParams {
    CDocument* Document = nullptr;
    SGeoRef3DResult Result; // filled on OK
};

class TDlgRototraslazione3D : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxCouples = 200;

    TDlgRototraslazione3D(QWidget* owner, TDlgRototraslazione3DParams* params);
    ~TDlgRototraslazione3D() override;

    // Picks go here instead of the dialog's own pick service (tests).
    void SetInOutManager(IInOutManager* io) { m_InOut = io; }
    CRefSysGeoRef3D* Solver() const { return m_Solver.Get(); }

    // Grid column 0 row number, 1 code, 2-4 X, Y, Z; empty beyond the couples.
    QString CellText(bool source, int row, int column) const;
    // An edit of columns 1-4 (a code links the point of that code, a coordinate unlinks).
    void EditCell(bool source, int row, int column, const QString& text);
    void NewCouple();
    // Asks, then deletes the couples of the selected rows.
    void DeleteCouples();
    void PickPoint(bool source);
    // Computes and shows the results (without the apply button when displayOnly); from
    // "Conferma", closes with OK when the results dialog was left by applying.
    void Compute(bool displayOnly);
    // The point file; false (message shown, couples as they were) when it cannot be read or
    // written or is not a point file of this kind.
    bool LoadFromFile(const QString& path);
    bool SaveToFile(const QString& path);
    // Selected rows of the source grid, ascending; selecting mirrors into the other grid.
    QList<int> SelectedRows() const;
    void SelectRows(const QList<int>& rows);

    QLabel *lblSrcCoordsTitle = nullptr, *lblDstCoordsTitle = nullptr;
    QTableView *grdSrc = nullptr, *grdDst = nullptr;
    QPushButton *btnNewCouple = nullptr, *btnDelCouple = nullptr, *btnPickSrcPtFromCAD = nullptr,
                *btnPickDstPtFromCAD = nullptr, *btnCalculate = nullptr, *btnLoadFromFile = nullptr,
                *btnSaveToFile = nullptr, *btnOk = nullptr, *btnCancel = nullptr;

private:
    void SetTexts();
    void UpdateButtons();
    void Mirror(QTableView* from, QTableView* to);
    void Rebuild();
    void Repaint();
    QString CodeOf(uint32_t euid) const;
    void Fail(int message);

    TDlgRototraslazione3DParams* m_Params;
    CCadManager* m_Manager = nullptr;
    IInOutManager* m_OwnInOut = nullptr; // the document's, given back in the destructor
    IInOutManager* m_InOut = nullptr;
    TSmartRef<CRefSysGeoRef3D> m_Solver;
    TGeoRef3DGridModel* m_SrcModel = nullptr;
    TGeoRef3DGridModel* m_DstModel = nullptr;
    bool m_Mirroring = false;
    bool m_Closing = false;
};
