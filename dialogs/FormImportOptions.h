#pragma once
// Asks whether a file being imported becomes a new document of the project or goes into one of
// the project's documents.

#include <QDialog>

#include <functional>
#include <vector>

class CB3DProject;
class CDocument;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TFormImportOptions : public QDialog {
    Q_OBJECT
public:
    TFormImportOptions(QWidget* owner, CDocument* document, CB3DProject* project);

    CDocument* ChosenDocument() const { return m_chosen; }
    void UpdateControls();

    QRadioButton* rbImporta = nullptr;
    QRadioButton* rbInserisci = nullptr;
    QLabel* lblDstDoc = nullptr;
    QListWidget* lbDocList = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    std::vector<CDocument*> m_documents;
    CDocument* m_chosen;
};

// What the import options dialog answered.
struct TImportOptionsAnswer {
    bool Ok = false;
    bool NewDocument = true;
    CDocument* Document = nullptr;
};
// Shows the dialog (or asks the hook) with the preset choice.
TImportOptionsAnswer AskImportOptions(QWidget* owner, CDocument* active, CB3DProject* project);
using TImportOptionsHook = std::function<TImportOptionsAnswer(CDocument* active, CB3DProject* project)>;
TImportOptionsHook SetImportOptionsHook(TImportOptionsHook hook);
