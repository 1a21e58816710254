/*
 * Edits a label template in a plain text box beside a sorted list of field names. Compose puts the
 * caller's text into a parameter struct, runs the dialog on it and copies the text back only after
 * an accepted run. Inserting a field changes just the box; the struct receives the text in
 * btnOkClick, so cancelling leaves the caller's string alone.
 */
#include "dialogs/FormWizardLabel.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
constexpr int FirstFieldId = 5600;
constexpr int FieldCount = 18;
} // namespace

TFormWizardLabel::TFormWizardLabel(QWidget* owner, TFormWizardLabelParams* params) : QDialog(owner), m_Params(params)
{
    setObjectName(QStringLiteral("FormWizardLabel"));
    setWindowTitle(LoadLangString(91000));
    lbFields = new QListWidget(this);
    lbFields->setObjectName(QStringLiteral("lbFields"));
    for (int i = 0; i < FieldCount; ++i)
        lbFields->addItem(LoadLangString(FirstFieldId + i));
    // After sorting, a row number no longer tells the string id, so insertion works from the
    // item's text.
    lbFields->sortItems();
    if (lbFields->count() > 0)
        lbFields->setCurrentRow(0);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setPlainText(m_Params ? m_Params->Text : QString());
    btnInsert = new QPushButton(LoadLangString(91001), this);
    btnInsert->setObjectName(QStringLiteral("btnInsert"));
    connect(btnInsert, &QPushButton::clicked, this, &TFormWizardLabel::btnInsertClick);
    connect(lbFields, &QListWidget::itemDoubleClicked, this, [this] { btnInsertClick(); });

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(LoadLangString(91004), this));
    left->addWidget(lbFields);
    left->addWidget(btnInsert);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(Memo, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    // This call has to precede the connect below, which needs btnOk to be set.
    layout->addLayout(MakeOkCancelRow(this, 91002, 91003, btnOk, btnCancel, false));
    connect(btnOk, &QPushButton::clicked, this, &TFormWizardLabel::btnOkClick);
}

bool TFormWizardLabel::Compose(QWidget* owner, QString& text)
{
    TFormWizardLabelParams params{text};
    TFormWizardLabel dlg(owner, &params);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    text = params.Text;
    return true;
}

void TFormWizardLabel::btnInsertClick()
{
    QListWidgetItem* item = lbFields->currentItem();
    if (!item)
        return;
    // insertText replaces the selection, or inserts at the caret.
    QTextCursor cursor = Memo->textCursor();
    // With "N. x" in the memo and x selected, the field Codice gives "N. [Codice]".
    cursor.insertText(QLatin1Char('[') + item->text() + QLatin1Char(']'));
    // textCursor returns a copy, so the memo's own caret moves behind the inserted text only when
    // the cursor is set back.
    Memo->setTextCursor(cursor);
    Memo->setFocus();
}

void TFormWizardLabel::btnOkClick()
{
    // The text is stored before accept ends the run, because Compose reads it right afterwards.
    if (m_Params)
        m_Params->Text = Memo->toPlainText();
    accept();
}
