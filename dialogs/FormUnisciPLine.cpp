/*
 * Builds the options dialog for joining polylines: an information text, three check boxes and the
 * OK and Cancel row. The caller supplies the text through SetInfo and reads the check boxes, since
 * nothing here interprets them.
 */
#include "dialogs/FormUnisciPLine.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

TFormUnisciPLine::TFormUnisciPLine(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormUnisciPLine"));
    setWindowTitle(LoadLangString(89000));
    Info = new QLabel(this);
    Info->setObjectName(QStringLiteral("Info"));
    Info->setWordWrap(true);
    cbChiudi = new QCheckBox(LoadLangString(89003), this);
    cbChiudi->setObjectName(QStringLiteral("cbChiudi"));
    cbSelOrder = new QCheckBox(LoadLangString(89005), this);
    cbSelOrder->setObjectName(QStringLiteral("cbSelOrder"));
    cbEntitaOriginali = new QCheckBox(LoadLangString(89004), this);
    cbEntitaOriginali->setObjectName(QStringLiteral("cbEntitaOriginali"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Info);
    layout->addWidget(cbChiudi);
    layout->addWidget(cbSelOrder);
    layout->addWidget(cbEntitaOriginali);
    // No clicks are connected here, unlike in the cutting dialog, which passes false and connects
    // OK to its own check.
    layout->addLayout(MakeOkCancelRow(this, 89001, 89002, btnOk, btnCancel, true));
}

// Replaces the whole text; the label is empty until this is called.
void TFormUnisciPLine::SetInfo(const QString& text)
{
    Info->setText(text);
}
