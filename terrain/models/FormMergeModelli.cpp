/*
 * Collects the settings for merging two TINs: the two models, the optional properties of a new
 * model and an optional closed perimeter picked in the drawing. SetCadManager fills the lists and
 * has to run before the user can choose anything; the pick also needs m_InOut. Each change of
 * model, name or the new-model box passes through UpdateOkButton, so OK is enabled only for a
 * valid combination. GetParams then turns the fields into merge parameters; no merging happens
 * here.
 */
#include "terrain/models/FormMergeModelli.h"

#include "app/core/LangSupport.h"
#include "dialogs/FrameSelColor.h"
#include "document/IInOutManager.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/strings/StripString.h"
#include "platform/ui/DialogPick.h"
#include "terrain/PickClosedPLine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// SetTexts finds the labels and the group box by the name given here, so the two places must
// agree.
template <class W> W* Named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Shared by UpdateOkButton and GetParams, so the name tested for duplicates is exactly the one
// handed over.
QString CleanName(const QString& text)
{
    return brvStripStringW(text.trimmed(), 99, false, QStringLiteral("_.()"));
}
} // namespace

// Each entry carries its entity as a plain pointer, so the list has to be refilled when TINs are
// added or deleted. A null manager just leaves the list empty.
void FillTinCombo(QComboBox* combo, CCadManager* manager)
{
    combo->clear();
    if (!manager)
        return;
    for (CCadEntity* e = manager->FirstEntityObjByType(EWalkClass::Triangles); e;
         e = manager->NextEntityObjByType(e, EWalkClass::Triangles))
        combo->addItem(e->GetName(), QVariant::fromValue(static_cast<void*>(e)));
    // Qt makes the first entry added to an empty list current. Resetting this forces a deliberate
    // choice and keeps OK disabled until one is made.
    combo->setCurrentIndex(-1);
}

CEntityTriangles* TinOfCombo(const QComboBox* combo)
{
    if (combo->currentIndex() < 0)
        return nullptr;
    return static_cast<CEntityTriangles*>(combo->currentData().value<void*>());
}

TFormMergeModelli::TFormMergeModelli(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormMergeModelli"));
    cbTrgSource = Named<QComboBox>(this, "cbTrgSource");
    cbTrgMerge = Named<QComboBox>(this, "cbTrgMerge");
    ckNewTrg = Named<QCheckBox>(this, "ckNewTrg");
    Name = Named<QLineEdit>(this, "Name");
    TrgColor = Named<TFrameSelColor>(this, "TrgColor");
    Layer = Named<QComboBox>(this, "Layer");
    // Editable, so a layer that is not in the list can be typed; GetParams therefore reads the
    // text and not the index.
    Layer->setEditable(true);
    Thick = Named<QLineEdit>(this, "Thick");
    sbPerimeter = Named<QToolButton>(this, "sbPerimeter");
    sbPerimeter->setText(QStringLiteral("..."));
    PTEXT = Named<QLabel>(this, "PTEXT");
    btnOK = Named<QPushButton>(this, "btnOK");
    Button2 = Named<QPushButton>(this, "Button2");
    btnOK->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(Named<QLabel>(this, "lblSource"), cbTrgSource);
    form->addRow(Named<QLabel>(this, "lblMerge"), cbTrgMerge);
    form->addRow(QString(), ckNewTrg);
    form->addRow(Named<QLabel>(this, "lblName"), Name);
    form->addRow(Named<QLabel>(this, "lblColor"), TrgColor);
    form->addRow(Named<QLabel>(this, "lblLayer"), Layer);
    form->addRow(Named<QLabel>(this, "lblThick"), Thick);
    auto* group = Named<QGroupBox>(this, "gbMode");
    auto* perimeter = new QHBoxLayout(group);
    perimeter->addWidget(Named<QLabel>(this, "lblPerimeter"));
    perimeter->addWidget(sbPerimeter);
    perimeter->addWidget(PTEXT, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(ckNewTrg, &QCheckBox::toggled, this, &TFormMergeModelli::ckNewTrgClick);
    connect(Name, &QLineEdit::textChanged, this, &TFormMergeModelli::UpdateOkButton);
    connect(cbTrgSource, &QComboBox::currentIndexChanged, this, &TFormMergeModelli::UpdateOkButton);
    connect(cbTrgMerge, &QComboBox::currentIndexChanged, this, &TFormMergeModelli::UpdateOkButton);
    connect(sbPerimeter, &QToolButton::clicked, this, &TFormMergeModelli::sbPerimeterClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // The same value GetParams falls back to when the field cannot be used.
    Thick->setText(_Double2StrW(0.0004, NUM_KIND_THICK));
    SetTexts();
    // Brings the property fields and the OK button in line with the box, which starts unticked.
    ckNewTrgClick();
}

void TFormMergeModelli::SetTexts()
{
    setWindowTitle(LoadLangString(62000));
    btnOK->setText(LoadLangString(62001));
    Button2->setText(LoadLangString(62002));
    ckNewTrg->setText(LoadLangString(62003));
    findChild<QLabel*>(QStringLiteral("lblPerimeter"))->setText(LoadLangString(62004));
    findChild<QGroupBox*>(QStringLiteral("gbMode"))
        ->setTitle(QLatin1Char(' ') + LoadLangString(62005) + QLatin1Char(' '));
    findChild<QLabel*>(QStringLiteral("lblSource"))->setText(LoadLangString(62006));
    findChild<QLabel*>(QStringLiteral("lblMerge"))->setText(LoadLangString(62007));
    findChild<QLabel*>(QStringLiteral("lblName"))->setText(LoadLangString(62008));
    findChild<QLabel*>(QStringLiteral("lblColor"))->setText(LoadLangString(62009));
    findChild<QLabel*>(QStringLiteral("lblLayer"))->setText(LoadLangString(62010));
    findChild<QLabel*>(QStringLiteral("lblThick"))->setText(LoadLangString(62011));
}

void TFormMergeModelli::SetCadManager(CCadManager* manager)
{
    // Stored before the lists are filled: filling them emits index changes that run
    // UpdateOkButton, which walks this manager's TINs.
    m_CadManager = manager;
    FillTinCombo(cbTrgSource, manager);
    FillTinCombo(cbTrgMerge, manager);
    Layer->clear();
    if (manager) {
        TrgColor->Init(manager, false, false);
        for (int i = 0; i < manager->GetObjectCount(EObjectList::Layers); ++i)
            if (CBaseEntity* l = manager->GetObjectPtr(EObjectList::Layers, i))
                Layer->addItem(l->GetName());
        if (CLayer* sel = manager->GetLayerSelected())
            Layer->setCurrentText(sel->GetName());
    }
    // Called explicitly because refilling need not change an index, for instance when the lists
    // were and stay empty, and then no signal would arrive.
    UpdateOkButton();
}

CEntityTriangles* TFormMergeModelli::GetSourceModel() const
{
    return TinOfCombo(cbTrgSource);
}

CEntityTriangles* TFormMergeModelli::GetMergeModel() const
{
    return TinOfCombo(cbTrgMerge);
}

void TFormMergeModelli::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Shown again after a pick, the dialog keeps what the pick wrote.
    if (!m_Shown)
        PTEXT->setText(LoadLangString(21201));
    m_Shown = true;
    // Box and fields are matched again on every showing, including the return from a pick.
    ckNewTrgClick();
}

void TFormMergeModelli::ckNewTrgClick()
{
    const bool on = ckNewTrg->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(Name), static_cast<QWidget*>(TrgColor), static_cast<QWidget*>(Layer),
                       static_cast<QWidget*>(Thick)})
        w->setEnabled(on);
    // Ticking the box adds the name rules and unticking lifts them, so OK may change although the
    // two models did not.
    UpdateOkButton();
}

// Both models must be chosen and differ from each other. A new model also needs a name that is not
// empty after cleaning and that no TIN already has, ignoring case: with a TIN called Hill, typing
// hill disables OK. When the box is unticked the name is not looked at.
void TFormMergeModelli::UpdateOkButton()
{
    CEntityTriangles* a = GetSourceModel();
    CEntityTriangles* b = GetMergeModel();
    bool ok = a && b && a != b;
    if (ok && ckNewTrg->isChecked()) {
        const QString name = CleanName(Name->text());
        ok = !name.isEmpty();
        if (ok && m_CadManager)
            for (CCadEntity* e = m_CadManager->FirstEntityObjByType(EWalkClass::Triangles); e && ok;
                 e = m_CadManager->NextEntityObjByType(e, EWalkClass::Triangles))
                ok = e->GetName().compare(name, Qt::CaseInsensitive) != 0;
    }
    btnOK->setEnabled(ok);
}

void TFormMergeModelli::sbPerimeterClick()
{
    // The previous perimeter is dropped before the pick starts. Cancelling a pick thus leaves no
    // perimeter, and the label is emptied to match.
    m_Perimeter = nullptr;
    if (!m_InOut)
        return;
    HideForPick(this);
    if (CEntityPLine* picked = PickClosedPLine(m_InOut, m_CadManager)) {
        m_Perimeter = picked;
        PTEXT->setText(picked->GetCode() + QStringLiteral(" - ") + picked->GetName());
    } else {
        PTEXT->clear();
    }
    show();
}

// Reads the fields as they stand, whether or not the new-model box is ticked; newModel tells the
// two cases apart.
sMergeTrgParams TFormMergeModelli::GetParams() const
{
    sMergeTrgParams p;
    p.newModel = ckNewTrg->isChecked();
    p.name = CleanName(Name->text()).toUtf8();
    // Layer names are cleaned with a different set of extra characters than model names: angle
    // brackets and the hyphen are listed here, round brackets are not.
    p.layer = brvStripStringW(Layer->currentText().trimmed(), 99, false, QStringLiteral("<>_.-")).toUtf8();
    TrgColor->GetColor(p.color);
    const double thick = _Str2DoubleW(Thick->text().trimmed(), NUM_KIND_THICK);
    // Unreadable or negative text falls back to the default, while zero is accepted: -1 gives
    // 0.0004 and 0 stays 0.
    p.penThick = IsUsableReal(thick, USABLE_LIMIT_DIALOG) && thick >= 0 ? thick : 0.0004;
    p.mode = 31;
    // Both copies need p.color to be filled already, so they must stay below the GetColor call.
    p.secondColor = p.color;
    p.thirdColor = p.color;
    return p;
}
