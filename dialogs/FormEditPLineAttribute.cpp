/*
 * Builds a small colour and thickness dialog and runs it as one blocking call, which opens it
 * again until the thickness reads as a usable number or the user cancels.
 */
#include "dialogs/FormEditPLineAttribute.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/FrameSelColor.h"
#include "platform/numbers/CBrvDist.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

TFormEditPLineAttribute::TFormEditPLineAttribute(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormEditPLineAttribute"));
    setWindowTitle(LoadLangString(45000));
    PLineColor = new TFrameSelColor(this);
    PLineColor->setObjectName(QStringLiteral("PLineColor"));
    PLineThick = new QLineEdit(this);
    PLineThick->setObjectName(QStringLiteral("PLineThick"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(LoadLangString(45003), this), 0, 0);
    grid->addWidget(PLineColor, 0, 1);
    grid->addWidget(new QLabel(LoadLangString(45004), this), 1, 0);
    grid->addWidget(PLineThick, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(MakeOkCancelRow(this, 45001, 45002, btnOk, btnCancel, true));
}

bool TFormEditPLineAttribute::Ask(CCadManager* manager, tagCOLORSTRUCT& colour, double& thickness)
{
    TFormEditPLineAttribute dlg;
    dlg.PLineColor->Init(manager, false, true);
    dlg.PLineColor->SetColor(colour);
    // The field is bound to this local copy by address, so the caller's thickness stays as it was
    // on Cancel. The copy has to outlive the binding.
    double value = thickness;
    std::unique_ptr<CBrvNoBaseObj> fields(new CBrvNoBaseObj());
    fields->Add(new CBrvDist(dlg.PLineThick, &value, NUM_KIND_THICK));
    fields->SelectForm(&dlg);
    fields->Transfer(NUMOBJ_TO_CONTROLS);
    bool ok = false;
    // OK closes the dialog before the text is checked. When the check fails, the loop shows the
    // same dialog again with the typed text still in it.
    while (dlg.exec() == QDialog::Accepted) {
        if (fields->Transfer(NUMOBJ_FROM_CONTROLS) && IsUsableReal(value)) {
            ok = true;
            break;
        }
    }
    fields->UnselectForm();
    if (!ok)
        return false;
    // Both results are written only here, so the caller gets the two new values or neither.
    dlg.PLineColor->GetColor(colour);
    thickness = value;
    return true;
}
