/*
 * Lets the user decide whether points move to other layers by comparing N with a threshold M, and
 * keeps the answers in an ini file. The constructor builds the controls, fills the layer lists
 * from the drawing, then loads the stored options into the caller's record and shows them. OK
 * checks the controls on a copy of the record, and only a valid copy replaces the record, is saved
 * and closes the dialog. The points are not moved here: the caller reads the record after the
 * dialog is accepted.
 */
#include "survey/sortbyprj/DlgSortPointsByProjection_ReplRemOpt.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Layer.h"
#include "platform/ini/IniFile.h"
#include "platform/numbers/NumConvert.h"
#include "platform/strings/StripString.h"
#include "platform/ui/MessageBox.h"
#include "survey/sortbyprj/OutputFieldTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The same ini file also holds the field table of the CSV export, so these options stay in a
// section of their own. Loading and saving must use the same key names in it.
const QString kSection = QStringLiteral("SortPointsByProjection_ReplRemOpt");
} // namespace

// Only the options are replaced; the document and CAD manager pointers set by the caller stay as
// they are.
void TDlgSortPointsByProjection_ReplRemOpt_Op::LoadOptions(const TIniFile& ini)
{
    MoveByThreshold = ini.ReadBool(kSection, QStringLiteral("flgMovePtsByThresholdRule"), false);
    const double m = ini.ReadFloat(kSection, QStringLiteral("threshold"), 0.9);
    // A stored number outside the usable range falls back to 0.9, the same value as for a missing
    // key.
    M = IsUsableReal(m, USABLE_LIMIT_DIALOG) ? m : 0.9;
    MoveBelow = ini.ReadBool(kSection, QStringLiteral("flgBelowThresholdEnabled"), true);
    BelowLayer = ini.ReadString(kSection, QStringLiteral("sBelowThresholdLayer"), QStringLiteral("NminoreM"));
    MoveAbove = ini.ReadBool(kSection, QStringLiteral("flgOverThresholdEnabled"), true);
    AboveLayer = ini.ReadString(kSection, QStringLiteral("sOverThresholdLayer"), QStringLiteral("NmaggioreM"));
}

bool TDlgSortPointsByProjection_ReplRemOpt_Op::SaveOptions(TIniFile& ini) const
{
    // The writes are grouped between BeginUpdate and EndUpdate, and the result of EndUpdate is the
    // result of the save. Options that are switched off are written too, so their layer names come
    // back next time.
    ini.BeginUpdate();
    ini.WriteBool(kSection, QStringLiteral("flgMovePtsByThresholdRule"), MoveByThreshold);
    ini.WriteFloat(kSection, QStringLiteral("threshold"), M);
    ini.WriteBool(kSection, QStringLiteral("flgBelowThresholdEnabled"), MoveBelow);
    ini.WriteString(kSection, QStringLiteral("sBelowThresholdLayer"), BelowLayer);
    ini.WriteBool(kSection, QStringLiteral("flgOverThresholdEnabled"), MoveAbove);
    ini.WriteString(kSection, QStringLiteral("sOverThresholdLayer"), AboveLayer);
    return ini.EndUpdate();
}

// The record belongs to the caller and must outlive the dialog. The controls are children of the
// dialog or of the group box, so Qt deletes them with their parent.
TDlgSortPointsByProjection_ReplRemOpt::TDlgSortPointsByProjection_ReplRemOpt(
    QWidget* owner, TDlgSortPointsByProjection_ReplRemOpt_Op* op)
    : QDialog(owner), m_Op(op)
{
    // this dialog keeps its designed captions
    setObjectName(QStringLiteral("DlgSortPointsByProjection_ReplRemOpt"));
    setWindowTitle(QStringLiteral("Opzioni"));
    gbPtManagement = new QGroupBox(QStringLiteral(" Gestione punti "), this);
    cbPtManagementEnabled = new QCheckBox(QStringLiteral("Sposta i punti su layers specifici"), gbPtManagement);
    cbPtManagementEnabled->setObjectName(QStringLiteral("cbPtManagementEnabled"));
    lblNAndM = new QLabel(QStringLiteral("N = quota finale - quota del punto. Valore di M:"), gbPtManagement);
    lblNAndM->setObjectName(QStringLiteral("lblNAndM"));
    edM = new QLineEdit(QStringLiteral("0.90"), gbPtManagement);
    edM->setObjectName(QStringLiteral("edM"));
    lblNlessThanM = new QLabel(QStringLiteral("Caso N < M"), gbPtManagement);
    lblNgreaterThanM = new QLabel(QStringLiteral("Caso N > M"), gbPtManagement);
    cbNllessThanM_MoveToLayer = new QCheckBox(QStringLiteral("Sposta i punti sul layer indicato"), gbPtManagement);
    cbNllessThanM_MoveToLayer->setObjectName(QStringLiteral("cbNllessThanM_MoveToLayer"));
    cbNgreaterThanM_MoveToLayer = new QCheckBox(QStringLiteral("Sposta i punti sul layer indicato"), gbPtManagement);
    cbNgreaterThanM_MoveToLayer->setObjectName(QStringLiteral("cbNgreaterThanM_MoveToLayer"));
    lblNllessThanM_Layer = new QLabel(QStringLiteral("Layer:"), gbPtManagement);
    lblNgreaterThanM_Layer = new QLabel(QStringLiteral("Layer:"), gbPtManagement);
    cbNllessThanM_Layer = new QComboBox(gbPtManagement);
    cbNllessThanM_Layer->setObjectName(QStringLiteral("cbNllessThanM_Layer"));
    // Being editable, the list accepts the name of a layer that the drawing does not have yet, and
    // setCurrentText can show a stored name that is not among the items.
    cbNllessThanM_Layer->setEditable(true);
    cbNgreaterThanM_Layer = new QComboBox(gbPtManagement);
    cbNgreaterThanM_Layer->setObjectName(QStringLiteral("cbNgreaterThanM_Layer"));
    cbNgreaterThanM_Layer->setEditable(true);
    btnOk = new QPushButton(QStringLiteral("Chiudi"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Annulla"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* g = new QGridLayout(gbPtManagement);
    g->addWidget(cbPtManagementEnabled, 0, 0, 1, 3);
    g->addWidget(lblNAndM, 1, 0, 1, 2);
    g->addWidget(edM, 1, 2);
    g->addWidget(lblNlessThanM, 2, 0, 1, 3);
    g->addWidget(cbNllessThanM_MoveToLayer, 3, 0, 1, 3);
    g->addWidget(lblNllessThanM_Layer, 4, 0);
    g->addWidget(cbNllessThanM_Layer, 4, 1, 1, 2);
    g->addWidget(lblNgreaterThanM, 5, 0, 1, 3);
    g->addWidget(cbNgreaterThanM_MoveToLayer, 6, 0, 1, 3);
    g->addWidget(lblNgreaterThanM_Layer, 7, 0);
    g->addWidget(cbNgreaterThanM_Layer, 7, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(gbPtManagement);
    all->addLayout(buttons);

    // The clicked signal comes from the user and not from setChecked, so ShowOptions does not
    // trigger UpdateEnabled and the constructor calls it itself at the end.
    for (QCheckBox* c : {cbPtManagementEnabled, cbNllessThanM_MoveToLayer, cbNgreaterThanM_MoveToLayer})
        connect(c, &QCheckBox::clicked, this, &TDlgSortPointsByProjection_ReplRemOpt::UpdateEnabled);
    connect(btnOk, &QPushButton::clicked, this, &TDlgSortPointsByProjection_ReplRemOpt::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Without a CAD manager the lists stay empty and names can still be typed. The layer pointer
    // goes along as item data, but validation reads only the text.
    if (CCadManager* m = m_Op->pCadManager)
        for (int i = 0; i < m->GetObjectCount(EObjectList::Layers); ++i)
            if (auto* layer = dynamic_cast<CLayer*>(m->GetObjectPtr(EObjectList::Layers, i))) {
                cbNllessThanM_Layer->addItem(layer->GetName(), QVariant::fromValue<void*>(layer));
                cbNgreaterThanM_Layer->addItem(layer->GetName(), QVariant::fromValue<void*>(layer));
            }
    // The stored options are loaded after the lists are filled, because adding the first item to
    // an empty combo box selects it. ShowOptions then puts the stored names over that selection.
    m_Op->LoadOptions(TIniFile(SortPtsByPrjIniPath()));
    ShowOptions();
    UpdateEnabled();
}

void TDlgSortPointsByProjection_ReplRemOpt::ShowOptions()
{
    cbPtManagementEnabled->setChecked(m_Op->MoveByThreshold);
    // M is written with the same number kind that ValidateOptions uses to read it back.
    edM->setText(_Double2StrW(m_Op->M, NUM_KIND_EAST));
    cbNllessThanM_MoveToLayer->setChecked(m_Op->MoveBelow);
    cbNgreaterThanM_MoveToLayer->setChecked(m_Op->MoveAbove);
    cbNllessThanM_Layer->setCurrentText(m_Op->BelowLayer);
    cbNgreaterThanM_Layer->setCurrentText(m_Op->AboveLayer);
}

// There are two levels: the main check box governs the threshold and both move boxes, and each
// move box governs its own layer name. With the main box on and only the lower move box checked,
// the lower layer list is enabled and the upper one is not. Disabled controls keep their contents.
void TDlgSortPointsByProjection_ReplRemOpt::UpdateEnabled()
{
    const bool on = cbPtManagementEnabled->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblNAndM, edM, lblNlessThanM, lblNgreaterThanM,
                                                      cbNllessThanM_MoveToLayer, cbNgreaterThanM_MoveToLayer})
        w->setEnabled(on);
    const bool below = on && cbNllessThanM_MoveToLayer->isChecked();
    const bool above = on && cbNgreaterThanM_MoveToLayer->isChecked();
    lblNllessThanM_Layer->setEnabled(below);
    cbNllessThanM_Layer->setEnabled(below);
    lblNgreaterThanM_Layer->setEnabled(above);
    cbNgreaterThanM_Layer->setEnabled(above);
}

bool TDlgSortPointsByProjection_ReplRemOpt::ValidateOptions()
{
    // The work is done on a copy, so a failed check leaves the caller's record untouched, even
    // when one of the layer names was already read.
    TDlgSortPointsByProjection_ReplRemOpt_Op o = *m_Op;
    o.MoveByThreshold = cbPtManagementEnabled->isChecked();
    QString failure;
    // With the main box off, the other controls are not read, so M, the move flags and the layer
    // names keep their earlier values and are saved again unchanged.
    if (o.MoveByThreshold) {
        const QString m = edM->text().trimmed();
        // An empty box becomes UNDEFINED_REAL, so it goes through the same range check as a typed
        // number.
        o.M = m.isEmpty() ? UNDEFINED_REAL : _Str2DoubleW(m, NUM_KIND_EAST);
        if (!IsUsableReal(o.M, USABLE_LIMIT_DIALOG))
            failure = QStringLiteral("Valore di M non valido.");
        // The first failure wins: after a bad M or a bad lower name, the later names are not
        // examined and one message is shown. A side that is not checked keeps its earlier name and
        // cannot fail.
        auto layer = [&](QCheckBox* move, QComboBox* combo, bool& flag, QString& name) {
            flag = move->isChecked();
            if (!failure.isEmpty() || !flag)
                return;
            // The name is trimmed and stripped before the test for emptiness, so text of which
            // nothing remains is refused as well.
            name = brvStripStringW(combo->currentText().trimmed(), 99, false, QStringLiteral("<>_.-"));
            if (name.isEmpty())
                failure = QStringLiteral("Nome di un layer non valido.");
        };
        layer(cbNllessThanM_MoveToLayer, cbNllessThanM_Layer, o.MoveBelow, o.BelowLayer);
        layer(cbNgreaterThanM_MoveToLayer, cbNgreaterThanM_Layer, o.MoveAbove, o.AboveLayer);
    }
    if (!failure.isEmpty()) {
        brvMsgBox(this, failure, windowTitle(), MB_OK | MB_ICONERROR);
        return false;
    }
    *m_Op = o;
    // The file is written only after all checks have passed, so rejected input never reaches it.
    TIniFile ini(SortPtsByPrjIniPath());
    m_Op->SaveOptions(ini);
    return true;
}

void TDlgSortPointsByProjection_ReplRemOpt::btnOkClick()
{
    // When validation fails, its message has already been shown and the dialog stays open with the
    // user's input for correction.
    if (ValidateOptions())
        accept();
}
