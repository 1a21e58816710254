#pragma once
// The vertex list of one polyline: coordinates, linked point, colour and thickness per vertex,
// editable as rows; OK replaces the polyline's vertices with the rows in one undo step.

#include "dialogs/entityprops/EntityListDlgBase.h"
#include "document/CmdEntity/CUCmd_PlineEdit.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class CCadManager;
class CDocument;
class CEntityPLine;
class CInOutIntObject;
class QLabel;
class QLineEdit;
class TCadWindowBase;
class TFrameSelColor;
struct IInOutManager;

class TFormEditPLineVertex : public TEntityListDlgBase {
    Q_OBJECT
public:
    explicit TFormEditPLineVertex(QWidget* owner);
    ~TFormEditPLineVertex() override;

    // Takes the first selected polyline; false when there is none or it is a guide line.
    bool LoadFromSelection(CDocument* document);
    // Replaces the polyline's vertices with the rows: one undo step, also without edits.
    void ApplyChanges();
    // Refuses a row without coordinates that no point gives them (it would become a vertex at
    // the undefined real): selects it and says so. The host's OK check when embedded.
    bool CheckRows();
    static bool CheckRowsOf(void* dlg) { return static_cast<TFormEditPLineVertex*>(dlg)->CheckRows(); }
    void SelectVertexPointsInCad();
    // Whether the rows differ from the vertices as loaded (the selection marks aside).
    bool Changed() const;

    // Standalone: what the command runs (tests replace it). Default: modal, ApplyChanges on OK.
    using TRunner = std::function<void(TFormEditPLineVertex&)>;
    static TRunner& Runner();
    // The command: the dialog on the document's selection, when it has a polyline.
    static void RunStandalone(QWidget* owner, CDocument* document);

    void SetInOutManager(IInOutManager* io) { m_InOut = io; }
    std::vector<PlineEditParams_Vertex>& Rows() { return m_Rows; }
    CEntityPLine* PLine() const;

    void UpdateButtons() override;
    int RecordCount() const override { return int(m_Rows.size()); }
    bool RecordSelected(int i) const override { return m_Rows[size_t(i)].Flags & 1u; }
    void SetRecordSelected(int i, bool on) override;
    QString CellText(int row, int column) const override;
    // Ends the editing of a cell as the grid does.
    void SetCellText(int row, int column, const QString& text) { NewText(row, column, text); }

    void BtnImpostaClick();
    void btnResetColoriClick();
    void btnResetSpessoriClick();
    void SvincolaClick();
    void FrameSelColorChange();
    void btnGetCoordClick();
    void btnMoveVtxUpClick();
    void btnMoveVtxDownClick();
    void btnInvertVtxOrderClick();
    void btnAddVtxBeforeCurrentClick();
    void btnAddVtxAfterCurrentClick();
    void btnDelCurrVtxClick();

    QLineEdit* QuotaFissa;
    QPushButton *BtnImposta, *btnResetColori, *btnResetSpessori, *btnMoveVtxUp, *btnMoveVtxDown, *btnInvertVtxOrder,
        *btnAddVtxBeforeCurrent, *btnAddVtxAfterCurrent, *btnDelCurrVtx, *Svincola, *btnGetCoord;
    TFrameSelColor* FrameSelColor;
    QLabel *tCodice, *tCommento;
    QAction* cmdSelectVtxPtsInCAD;

    enum EColumn { colRow = 0, colCode, colX, colY, colZ, colThick, colColor };

protected:
    bool CanEdit(int row, int column) const override;
    void NewText(int row, int column, const QString& text) override;
    void FocusChanged(int row) override;

private:
    void InsertRow(int at);
    int FocusedRow() const;
    void Done();

    CDocument* m_Document = nullptr;
    CCadManager* m_Manager = nullptr;
    uint32_t m_PLine = 0;
    std::vector<PlineEditParams_Vertex> m_Rows;
    std::vector<PlineEditParams_Vertex> m_Loaded;
    QPointer<QWidget> m_CadWindow; // the CAD window active at load
    std::unique_ptr<CInOutIntObject> m_OwnInOut;
    IInOutManager* m_InOut = nullptr;
};
