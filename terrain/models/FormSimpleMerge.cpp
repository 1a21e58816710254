/*
 * Lets the user pick the two TINs of a merge and does none of the merging itself. SetCadManager
 * fills both combo boxes from the same manager, and the getters turn each box's current item back
 * into its entity, so the combos hold the whole choice. A change in either box runs
 * UpdateOkButton, which decides whether the dialog can be accepted. Until SetCadManager is called
 * both lists are empty and OK stays disabled.
 */
#include "terrain/models/FormSimpleMerge.h"

#include "app/core/LangSupport.h"
#include "terrain/models/FormMergeModelli.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormSimpleMerge::TFormSimpleMerge(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormSimpleMerge"));
    setWindowTitle(LoadLangString(79000));
    cbTrgSource = new QComboBox(this);
    cbTrgSource->setObjectName(QStringLiteral("cbTrgSource"));
    cbTrgMerge = new QComboBox(this);
    cbTrgMerge->setObjectName(QStringLiteral("cbTrgMerge"));
    btnOK = new QPushButton(LoadLangString(79001), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    Button2 = new QPushButton(LoadLangString(79002), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto* form = new QFormLayout;
    form->addRow(LoadLangString(79003), cbTrgSource);
    form->addRow(LoadLangString(79004), cbTrgMerge);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbTrgSource, &QComboBox::currentIndexChanged, this, &TFormSimpleMerge::UpdateOkButton);
    connect(cbTrgMerge, &QComboBox::currentIndexChanged, this, &TFormSimpleMerge::UpdateOkButton);
    UpdateOkButton();
}

void TFormSimpleMerge::SetCadManager(CCadManager* manager)
{
    FillTinCombo(cbTrgSource, manager);
    FillTinCombo(cbTrgMerge, manager);
    // Filling need not change a combo's current index, and then no currentIndexChanged arrives, so
    // the button state is worked out again here.
    UpdateOkButton();
}

CEntityTriangles* TFormSimpleMerge::GetSourceModel() const
{
    return TinOfCombo(cbTrgSource);
}

CEntityTriangles* TFormSimpleMerge::GetMergeModel() const
{
    return TinOfCombo(cbTrgMerge);
}

void TFormSimpleMerge::UpdateOkButton()
{
    // The same model twice would merge a model into itself.
    CEntityTriangles* a = GetSourceModel();
    CEntityTriangles* b = GetMergeModel();
    // Entities are compared by address, so two TINs that share a name still count as different. An
    // empty combo gives null, which keeps OK disabled.
    btnOK->setEnabled(a && b && a != b);
}
