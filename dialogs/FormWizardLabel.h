#pragma once
// The label wizard: composes a label text template by inserting bracketed field names ("[Codice]")
// into a memo. Opened from the add-label dialog, the options dialog and the property dialog.

#include <QDialog>
#include <QString>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

struct TFormWizardLabelParams {
    QString Text; // the template, edited in place
};

class TFormWizardLabel : public QDialog {
    Q_OBJECT
public:
    TFormWizardLabel(QWidget* owner, TFormWizardLabelParams* params);

    // Runs the wizard on a text; true on OK with the text replaced by the composed one.
    static bool Compose(QWidget* owner, QString& text);

    // Puts "[" + chosen field + "]" in place of the memo's selection (at the caret without one).
    void btnInsertClick();
    void btnOkClick();

    QListWidget* lbFields = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QPushButton* btnInsert = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    TFormWizardLabelParams* m_Params;
};
