/*
 * Asks for a start code and hands it to the cadastre object, which does the renumbering of the
 * selected parcels itself.
 */
#include "cadastre/FormRinominaCodici.h"

#include "app/core/LangSupport.h"
#include "cadastre/CatastoObject.h"
#include "dialogs/DialogButtons.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TFormRinominaCodici::TFormRinominaCodici(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormRinominaCodici"));
    setWindowTitle(LoadLangString(73000));
    auto* form = new QFormLayout;
    CodiceIniziale = new QLineEdit(this);
    CodiceIniziale->setObjectName(QStringLiteral("CodiceIniziale"));
    form->addRow(LoadLangString(73004), CodiceIniziale);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(MakeOkCancelRow(this, 73001, 73002, btnOk, btnCancel, true));
}

void RunRenumberParcels(QWidget* owner, CCatastoObject* object, const std::function<int(TFormRinominaCodici&)>& exec)
{
    // Without an object, a document or a CAD manager the command ends before any dialog is shown.
    CDocument* document = object ? object->GetDocument() : nullptr;
    CCadManager* m = document ? document->GetCadManager() : nullptr;
    if (!m)
        return;
    TFormRinominaCodici form(owner);
    form.CodiceIniziale->setText(m->GetLastCode(ECodeKind::PLine));
    const int result = exec ? exec(form) : form.exec();
    // Trimming comes before the empty test, so a field of blanks renumbers nothing, and " 12 "
    // starts from "12". The text is still readable here because the form lives on the stack until
    // the function returns.
    const QString start = form.CodiceIniziale->text().trimmed();
    if (result != QDialog::Accepted || start.isEmpty())
        return;
    object->RenumberSelectedParcels(start);
}
