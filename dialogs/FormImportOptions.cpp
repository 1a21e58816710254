/*
 * Asks whether an import should make a new document or go into one that is already in the project.
 * AskImportOptions is the way in: an installed hook answers in place of the dialog, otherwise the
 * dialog runs modally and its state is copied into the answer. The constructor fills the list and
 * a parallel vector of documents, and UpdateControls keeps the OK button in step with the choices.
 */
#include "dialogs/FormImportOptions.h"

#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/DocToGUIMgr.h"
#include "document/PrjToken.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// A function-local static is built on first use, so a hook can be set even during static
// initialisation.
TImportOptionsHook& Hook()
{
    static TImportOptionsHook hook;
    return hook;
}
} // namespace

// Returns the previous hook so that the caller can put it back; setting an empty one brings the
// dialog back.
TImportOptionsHook SetImportOptionsHook(TImportOptionsHook hook)
{
    TImportOptionsHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

TFormImportOptions::TFormImportOptions(QWidget* owner, CDocument* document, CB3DProject* project)
    : QDialog(owner), m_chosen(document)
{
    setObjectName(QStringLiteral("FormImportOptions"));
    setWindowTitle(LoadLangString(58000));
    auto* v = new QVBoxLayout(this);
    rbImporta = new QRadioButton(LoadLangString(58005), this);
    auto* memo1 = new QLabel(LoadLangString(58003), this);
    memo1->setWordWrap(true);
    rbInserisci = new QRadioButton(LoadLangString(58006), this);
    auto* memo2 = new QLabel(LoadLangString(58004), this);
    memo2->setWordWrap(true);
    lblDstDoc = new QLabel(LoadLangString(58007), this);
    lbDocList = new QListWidget(this);
    v->addWidget(rbImporta);
    v->addWidget(memo1);
    v->addWidget(rbInserisci);
    v->addWidget(memo2);
    v->addWidget(lblDstDoc);
    v->addWidget(lbDocList, 1);
    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(LoadLangString(58002), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(LoadLangString(58001), QDialogButtonBox::RejectRole);
    v->addWidget(buttons);

    if (project) {
        TDocToGUIMgr* tokens = project->GetTokenManager();
        // Sorting comes before reading because the rows take the order of the tokens.
        tokens->SortTokensPrimaryFirst();
        for (int i = 0; i < tokens->GetTokenCount(true); ++i) {
            SPrjToken* t = tokens->GetToken(i, true);
            if (!t || !t->Document || (t->Kind != TTokenType::ttDocPrimary && t->Kind != TTokenType::ttDocSecondary))
                continue;
            // Both lists grow together, so row i of the widget is m_documents[i]; adding to one
            // alone would return the wrong document.
            m_documents.push_back(t->Document);
            lbDocList->addItem(t->DocumentName);
        }
    }
    int at = -1;
    for (size_t i = 0; i < m_documents.size(); ++i)
        if (m_documents[i] == document)
            at = int(i);
    // A document that is not listed falls back to the first row; an empty list leaves -1 and a
    // null choice.
    if (at < 0 && !m_documents.empty())
        at = 0;
    lbDocList->setCurrentRow(at);
    // Set by hand because the row handler is not connected yet.
    m_chosen = at >= 0 ? m_documents[size_t(at)] : nullptr;
    connect(rbImporta, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(rbInserisci, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(lbDocList, &QListWidget::currentRowChanged, this, [this](int row) {
        m_chosen = row >= 0 && size_t(row) < m_documents.size() ? m_documents[size_t(row)] : nullptr;
        UpdateControls();
    });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateControls();
}

// With neither button checked OK stays disabled, and inserting also needs a selected row.
void TFormImportOptions::UpdateControls()
{
    const bool insert = rbInserisci->isChecked();
    lblDstDoc->setEnabled(insert);
    lbDocList->setEnabled(insert);
    btnOk->setEnabled(rbImporta->isChecked() || (insert && lbDocList->currentRow() >= 0));
}

TImportOptionsAnswer AskImportOptions(QWidget* owner, CDocument* active, CB3DProject* project)
{
    // The hook is copied, so it may replace itself while it runs.
    if (const TImportOptionsHook hook = Hook())
        return hook(active, project);
    TFormImportOptions dialog(owner, active, project);
    (active ? dialog.rbInserisci : dialog.rbImporta)->setChecked(true);
    dialog.UpdateControls();
    TImportOptionsAnswer a;
    // The other fields are filled even after a cancel, so check Ok first. Document holds the
    // selected row even when NewDocument is true.
    a.Ok = dialog.exec() == QDialog::Accepted;
    a.NewDocument = dialog.rbImporta->isChecked();
    a.Document = dialog.ChosenDocument();
    return a;
}
