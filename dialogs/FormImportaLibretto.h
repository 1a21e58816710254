#pragma once
// Asks what to do with the points of a file being imported whose codes the document's points
// already have: the list of the pairs and seven choices.

#include <QDialog>

#include <functional>

class CCadManager;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

struct TFormImportaLibrettoParams {
    CCadManager* CadManager = nullptr;
    QString Info;
    bool SkipDuplicates = false; // "Non caricare i punti duplicati"
    bool UpdateExisting = false; // "Aggiorna i punti esistenti"
    bool RenameExisting = false; // "Rinomina i punti esistenti"
    bool RenameNew = false;      // "Rinomina i nuovi punti"
    bool JoinAllKnown = false;   // "... (Imposta tutti i punti a noto)"
    bool JoinOnlyKnown = false;  // "... (Rototrasla solo i noti)"
};

class TFormImportaLibretto : public QDialog {
    Q_OBJECT
public:
    TFormImportaLibretto(QWidget* owner, TFormImportaLibrettoParams* params);

    // Shows the dialog (or asks the hook); true on OK, with the flags set.
    static bool Execute(QWidget* owner, TFormImportaLibrettoParams& params);

    QLabel* lblInfo = nullptr;
    QListWidget* lbLista = nullptr;
    QRadioButton* rbEliminaNuovi = nullptr;
    QRadioButton* rbAggiornaEsistenti = nullptr;
    QRadioButton* rbRinominaEsistenti = nullptr;
    QRadioButton* rbRinominaNuovi = nullptr;
    QRadioButton* rbRototraslazione = nullptr;
    QRadioButton* rbRototraslaNoti = nullptr;
    QRadioButton* rbNessunaAzione = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void Confirm();
    TFormImportaLibrettoParams* m_params;
};

// The hook answers instead of the dialog while it is set (true = OK); returns the previous one.
using TImportaLibrettoHook = std::function<bool(TFormImportaLibrettoParams& params)>;
TImportaLibrettoHook SetImportaLibrettoHook(TImportaLibrettoHook hook);
