#pragma once
// "Trasla Modelli 3D": moves the chosen 3D models of a document by a vector, typed as deltas or
// picked as an origin and a destination in the CAD view. The move cannot be undone: the user is
// asked first and the undo history is cleared.

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class CDocument;
class CCadManager;
struct IInOutManager;

class TDlgTraslaTriangolazioni : public QDialog {
    Q_OBJECT
public:
    // Without an input service of the caller's the dialog asks the document for its own.
    TDlgTraslaTriangolazioni(QWidget* owner, CDocument* document, IInOutManager* inOut = nullptr);
    ~TDlgTraslaTriangolazioni() override;

    // The command's whole run: the dialog on the document; true when models were moved.
    static bool Execute(QWidget* owner, CDocument* document);

    void UpdateDeltas();
    void UpdateDestination();
    void btnGetOriginClick();
    void btnGetDestinationClick();
    void btnOkClick();

    QListWidget* lbModels = nullptr;
    QPushButton* btnSelAll = nullptr;
    QPushButton* btnSelNone = nullptr;
    QPushButton* btnInvSel = nullptr;
    QLineEdit* edOrgX = nullptr;
    QLineEdit* edOrgY = nullptr;
    QLineEdit* edOrgZ = nullptr;
    QPushButton* btnGetOrigin = nullptr;
    QLineEdit* edDstX = nullptr;
    QLineEdit* edDstY = nullptr;
    QLineEdit* edDstZ = nullptr;
    QPushButton* btnGetDestination = nullptr;
    QLineEdit* edDeltaX = nullptr;
    QLineEdit* edDeltaY = nullptr;
    QLineEdit* edDeltaZ = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void SetTexts();
    void FillModels();
    void PickInto(QLineEdit* x, QLineEdit* y, QLineEdit* z);
    void SetField(QLineEdit* e, double v, int kind);
    void Combine(QLineEdit* const a[3], QLineEdit* const b[3], QLineEdit* const out[3], double sign);

    CDocument* m_Document;
    CCadManager* m_CadManager;
    IInOutManager* m_InOut;
    bool m_OwnInOut = false;
    bool m_UpdatingUI = false;
};
