#pragma once
// "Orienta": point pairs between the field-book copy in "Proposta" and the map extract, the
// roto-translation they give applied at once (undoably) to the copy, and the command that runs
// the dialog and keeps the orientation.

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class TBrvDrawGrid;
class CCadManager;
class CCatastoObject;
class CDocument;
class CEntityPoint;
class CGCadView;
class CStandardRotoTraslaObj;
class TGCadForm;
struct IInOutManager;

class TFormCatastoOrienta : public QDialog {
    Q_OBJECT
public:
    explicit TFormCatastoOrienta(QWidget* owner = nullptr);
    void ApplyLanguage();

    void SetCadManager(CCadManager* manager) { m_Manager = manager; }
    void SetView(CGCadView* view) { m_View = view; }
    void SetRotoTraslaObj(CStandardRotoTraslaObj* object);
    void SetInOut(IInOutManager* inOut) { m_InOut = inOut; }
    // The document's undo count is noted here: every computation first undoes back to it.
    void SetDocument(CDocument* document, CCatastoObject* cadastre);

    // Grid rows as the pairs count them: row 0 the titles, rows 1..n the pairs, n + 1 the new
    // pair ("*"); the row count is n + 2.
    int RowCount() const;
    int CurrentRow() const;
    void SetCurrentRow(int row);
    // The text a cell shows (pair rows only; empty elsewhere) and a typed entry.
    QString DGListaPuntiGetEditText(int row, int column) const;
    void DGListaPuntiSetEditText(int row, int column, const QString& text);
    // Whether the transformation the copy carries comes from a successful computation.
    bool IsSolved() const { return m_Solved; }

    void FormShow();
    void btnFitLIBRETTOClick();
    void btnFitEMPClick();
    void btnOrigineClick() { PickPoint(false); }
    void btnDestClick() { PickPoint(true); }
    void btnEliminaClick();
    // Solves, undoes the previous application and applies the new one; false (nothing applied,
    // said in LabelErrori) when the pairs give no transformation.
    bool btnCalcolaClick();
    void ckCalcoloAutoClick();
    void ckVariazioneDiScalaClick();
    void DGListaPuntiClick();
    void UpdateControls();
    // OK only once a computation succeeded; otherwise LabelErrori says so and the dialog stays.
    void accept() override;

    QPushButton* btnCalcola = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnDest = nullptr;
    QPushButton* btnElimina = nullptr;
    QPushButton* btnFitEMP = nullptr;
    QPushButton* btnFitLIBRETTO = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnOrigine = nullptr;
    QCheckBox* ckCalcoloAuto = nullptr;
    QCheckBox* ckFitAuto = nullptr;
    QCheckBox* ckVariazioneDiScala = nullptr;
    QLabel* BrvLabel1 = nullptr;
    QLabel* BrvLabel2 = nullptr;
    QLabel* PanelEx1 = nullptr;
    QLabel* PanelEx2 = nullptr;
    QLabel* LabelErrori = nullptr;
    TBrvDrawGrid* DGListaPunti = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PickPoint(bool mapExtract);
    void FillGrid();
    CEntityPoint* FindPointByCode(const QString& code) const;
    void SelectDrawingEntities(const char* name);
    void FitTo(const char* name);
    // The field book's own position of a point of the copy, which carries the last transformation.
    void ToFieldBook(double& x, double& y) const;

    CCadManager* m_Manager = nullptr;
    CGCadView* m_View = nullptr;
    CStandardRotoTraslaObj* m_RotoTrasla = nullptr;
    IInOutManager* m_InOut = nullptr;
    CDocument* m_Document = nullptr;
    CCatastoObject* m_Cadastre = nullptr;
    int m_UndoCount = -1;
    int m_SourcePicks = 0;
    int m_DestPicks = 0;
    bool m_Solved = false;
    bool m_Filling = false;
};

// cds.orientate on the cadastre object's document. Refused (1333) without a map extract; with no
// field-book point the copy and the parcel processing follow at once (answer 2, the caller
// defines the buildings); otherwise the dialog (answer 1 confirmed, 0 cancelled or refused).
// `inOut` answers the picks; `exec` runs the dialog (tests answer it), null shows it modally.
int RunOrientation(QWidget* owner, CCatastoObject* object, TGCadForm* window, IInOutManager* inOut,
                   const std::function<int(TFormCatastoOrienta&)>& exec = {});
