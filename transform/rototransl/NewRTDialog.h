#pragma once
// The roto-translation by point couples: a table of couples (typed, picked in the drawing or
// taken from points by code), the calculation method, the residuals of every couple at once;
// couple lists load, save, copy and print; OK asks the options and hands everything back.

#include "document/RotoTraslaApplyOptions.h"
#include "survey/pointlist/PtListHeader.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CCadManager;
class CDocument;
class CStandardRotoTraslaObj;
class QComboBox;
class QLabel;
class QPushButton;
class TNewRTGridModel;
class TVirtualTreeView;
struct I3DModel;
struct IInOutManager;

struct TNewRTDialogParams {
    CDocument* document = nullptr;
    CStandardRotoTraslaObj* rotoTrasla = nullptr;
    SRotoTraslaApplyOptions applyOptions;
    // Cleared by a calculation that uses a source point linked to the field book.
    bool noFieldBookPoints = true;
    std::vector<I3DModel*> models; // empty: none
};

// Column ids of the couple table.
enum TNewRTColumnID : int {
    rtcRow = 0,
    rtcUse = 10,
    rtcWeight = 20,
    rtcSrcCode = 30,
    rtcSrcE = 31,
    rtcSrcN = 32,
    rtcDstCode = 40,
    rtcDstE = 41,
    rtcDstN = 42,
    rtcResidE = 50,
    rtcResidN = 51,
    rtcResidual = 52,
};
inline constexpr int NewRTColumnCount = 12;
using TNewRTHeaderTable = std::array<SPtListHeader, NewRTColumnCount>;
TNewRTHeaderTable DefaultNewRTHeaders();
QString NewRTLayoutPath();

class TNewRTDialog : public QDialog {
    Q_OBJECT
public:
    TNewRTDialog(QWidget* owner, TNewRTDialogParams* params);
    ~TNewRTDialog() override;

    // Picks go here instead of the dialog's own pick service (tests).
    void SetInOutManager(IInOutManager* io) { m_InOut = io; }
    // Printing the table; the report module by default.
    using TPrinter = std::function<void(QWidget* owner, const QString& title, CDocument*, CStandardRotoTraslaObj*)>;
    static TPrinter SetPrinter(TPrinter printer);

    TVirtualTreeView* vstPoints = nullptr;
    QComboBox* cbCalcMethod = nullptr;
    QLabel* lblCalcError = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnPickSrcPt = nullptr;
    QPushButton* btnPickDstPt = nullptr;
    QPushButton* btnLoadPtList = nullptr;
    QPushButton* btnSavePtList = nullptr;
    QPushButton* btnCopyPtList = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // What the grid and the buttons run.
    QString CellText(int row, int columnId) const;
    // An accepted edit of a cell (the new-couple row first gets its couple).
    void AcceptText(int row, int columnId, const QString& text);
    void AcceptUse(int row, bool used);
    void PickPoint(bool source);
    void DeleteRow();
    bool Recalculate();
    void LoadList(const QString& path);
    void SaveList(const QString& path);
    void Confirm();
    // The calculation kind of the selected method.
    int SelectedKind() const;
    int FocusedRow() const;
    void FocusRow(int row);
    const TNewRTHeaderTable& Headers() const { return m_Headers; }
    // The record of a visible grid column.
    const SPtListHeader& ColumnHeader(int column) const;
    int ColumnIdAt(int column) const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    friend class TNewRTGridModel;
    void BuildColumns();
    void SaveLayout();
    void RebuildRows();
    void UpdateButtons();
    int CoupleCount() const;
    void AppendCouple();
    QString CodeOf(uint32_t euid) const;
    bool BindByCode(int row, bool source, const QString& code);
    void ColumnMoved(int oldVisual, int newVisual);
    void ColumnResized(int logical, int newSize);

    TNewRTDialogParams* m_Params;
    CStandardRotoTraslaObj* m_Object;
    CCadManager* m_Manager;
    IInOutManager* m_OwnInOut = nullptr; // the document's, given back in the destructor
    IInOutManager* m_InOut = nullptr;
    TNewRTGridModel* m_Model = nullptr;
    TNewRTHeaderTable m_Headers;
    std::vector<int> m_Visible; // indexes of m_Headers shown, in position order
    bool m_SrcPicked = false;
    bool m_DstPicked = false;
    bool m_Building = false;
};
