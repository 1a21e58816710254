/*
 * Runs the multiple copy of the selection, as a grid or around a centre. RunArrayCopyDialog holds
 * the values on its stack, SetValues binds the edit boxes of one page to them, and OnOk reads the
 * boxes back, adds the check box states and validates before the dialog closes. The picks write a
 * measured value straight into the same record and refresh just the boxes concerned. SetInOut,
 * SetSelectedCount and SetValues have to come before exec, because the pick handlers and the size
 * limit use what they store. The document is changed only after the dialog has been accepted.
 */
#include "dialogs/FormArrayCopy.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/HiddenForPick.h"
#include "document/Document.h"
#include "document/IInOutManager.h"
#include "platform/numbers/CBrvAngle.h"
#include "platform/numbers/CBrvDist.h"
#include "platform/numbers/CBrvInteger.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QLineEdit* Edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Text id 0 selects the plain "..." caption, so 0 cannot serve as a string id here.
QPushButton* PickButton(QWidget* parent, const char* name, int textId)
{
    auto* b = new QPushButton(textId ? LoadLangString(textId) : QStringLiteral("..."), parent);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default; turning that off keeps Enter in an edit box from
    // starting a pick.
    b->setAutoDefault(false);
    return b;
}

QCheckBox* Check(QWidget* parent, const char* name, int textId)
{
    auto* c = new QCheckBox(LoadLangString(textId), parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

} // namespace

TFormArrayCopy::TFormArrayCopy(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormArrayCopy"));
    setWindowTitle(LoadLangString(29000));
    lbSelected = new QLabel(LoadLangString(29018), this);
    lbSelected->setObjectName(QStringLiteral("lbSelected"));
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    // SetValues chooses the page, not the user. OnOk validates by m_Radial and does not look at
    // the page in view.
    Pages->tabBar()->hide();

    // Created without a parent: addTab below hands the page to the tab widget, which then owns it
    // together with its boxes.
    TSRect = new QWidget;
    TSRect->setObjectName(QStringLiteral("TSRect"));
    rRow = Edit(TSRect, "rRow");
    rColumn = Edit(TSRect, "rColumn");
    rOffsetRow = Edit(TSRect, "rOffsetRow");
    rOffsetColumn = Edit(TSRect, "rOffsetColumn");
    rAng = Edit(TSRect, "rAng");
    rDQuotaRow = Edit(TSRect, "rDQuotaRow");
    rDQuotaColumn = Edit(TSRect, "rDQuotaColumn");
    ckDQuotaRow = Check(TSRect, "ckDQuotaRow", 29021);
    ckDQuotaColumn = Check(TSRect, "ckDQuotaColumn", 29020);
    btnPickRow = PickButton(TSRect, "btnPickRow", 0);
    btnPickColumn = PickButton(TSRect, "btnPickColumn", 0);
    btnPickAng = PickButton(TSRect, "btnPickAng", 0);
    auto* rg = new QGridLayout(TSRect);
    rg->addWidget(new QLabel(LoadLangString(29019), TSRect), 0, 0);
    rg->addWidget(rRow, 0, 1);
    rg->addWidget(new QLabel(LoadLangString(29003), TSRect), 1, 0);
    rg->addWidget(rColumn, 1, 1);
    rg->addWidget(new QLabel(LoadLangString(29011), TSRect), 2, 0);
    rg->addWidget(rOffsetRow, 2, 1);
    rg->addWidget(btnPickRow, 2, 2);
    rg->addWidget(new QLabel(LoadLangString(29012), TSRect), 3, 0);
    rg->addWidget(rOffsetColumn, 3, 1);
    rg->addWidget(btnPickColumn, 3, 2);
    rg->addWidget(new QLabel(LoadLangString(29008), TSRect), 4, 0);
    rg->addWidget(rAng, 4, 1);
    rg->addWidget(btnPickAng, 4, 2);
    rg->addWidget(ckDQuotaRow, 5, 0);
    rg->addWidget(rDQuotaRow, 5, 1);
    rg->addWidget(ckDQuotaColumn, 6, 0);
    rg->addWidget(rDQuotaColumn, 6, 1);
    Pages->addTab(TSRect, LoadLangString(29023));

    TSCircular = new QWidget;
    TSCircular->setObjectName(QStringLiteral("TSCircular"));
    cCenterX = Edit(TSCircular, "cCenterX");
    cCenterY = Edit(TSCircular, "cCenterY");
    cRefX = Edit(TSCircular, "cRefX");
    cRefY = Edit(TSCircular, "cRefY");
    cAng = Edit(TSCircular, "cAng");
    cItemNo = Edit(TSCircular, "cItemNo");
    cTQValue = Edit(TSCircular, "cTQValue");
    ckRef = Check(TSCircular, "ckRef", 29004);
    ckTQ = Check(TSCircular, "ckTQ", 29005);
    btnPickCenter = PickButton(TSCircular, "btnPickCenter", 29001);
    btnPickRef = PickButton(TSCircular, "btnPickRef", 29002);
    auto* cg = new QGridLayout(TSCircular);
    cg->addWidget(new QLabel(LoadLangString(29010), TSCircular), 0, 0);
    cg->addWidget(new QLabel(LoadLangString(29013), TSCircular), 0, 1);
    cg->addWidget(cCenterX, 0, 2);
    cg->addWidget(new QLabel(LoadLangString(29014), TSCircular), 0, 3);
    cg->addWidget(cCenterY, 0, 4);
    cg->addWidget(btnPickCenter, 0, 5);
    cg->addWidget(ckRef, 1, 0);
    cg->addWidget(new QLabel(LoadLangString(29016), TSCircular), 1, 1);
    cg->addWidget(cRefX, 1, 2);
    cg->addWidget(new QLabel(LoadLangString(29017), TSCircular), 1, 3);
    cg->addWidget(cRefY, 1, 4);
    cg->addWidget(btnPickRef, 1, 5);
    cg->addWidget(new QLabel(LoadLangString(29009), TSCircular), 2, 0);
    cg->addWidget(cAng, 2, 2);
    cg->addWidget(new QLabel(LoadLangString(29015), TSCircular), 3, 0);
    cg->addWidget(cItemNo, 3, 2);
    cg->addWidget(ckTQ, 4, 0);
    cg->addWidget(cTQValue, 4, 2);
    Pages->addTab(TSCircular, LoadLangString(29022));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbSelected);
    layout->addWidget(Pages);
    layout->addLayout(MakeOkCancelRow(this, 29006, 29007, btnOk, btnCancel, false));
    // OK goes through OnOk and not straight to accept, so that unreadable or excessive input can
    // keep the dialog open.
    connect(btnOk, &QPushButton::clicked, this, [this] { OnOk(); });

    for (QCheckBox* c : {ckDQuotaRow, ckDQuotaColumn, ckRef, ckTQ})
        connect(c, &QCheckBox::toggled, this, [this] { UpdateDependents(); });
    // The record and its fields arrive later through SetValues, so the handlers look them up at
    // click time. The null test has to come first, because the arguments refer to members of the
    // record.
    connect(btnPickRow, &QPushButton::clicked, this, [this] {
        if (m_Values)
            PickDistance(m_Values->RowDistance, m_fRowDist);
    });
    connect(btnPickColumn, &QPushButton::clicked, this, [this] {
        if (m_Values)
            PickDistance(m_Values->ColumnDistance, m_fColDist);
    });
    connect(btnPickAng, &QPushButton::clicked, this, [this] { PickAngle(); });
    connect(btnPickCenter, &QPushButton::clicked, this, [this] {
        if (m_Values)
            PickPoint(m_Values->CenterX, m_Values->CenterY, m_fCX, m_fCY);
    });
    connect(btnPickRef, &QPushButton::clicked, this, [this] {
        if (m_Values)
            PickPoint(m_Values->RefX, m_Values->RefY, m_fRX, m_fRY);
    });
}

// This body runs before Qt destroys the child widgets, so the fields are detached and deleted
// while their edit boxes still exist.
TFormArrayCopy::~TFormArrayCopy()
{
    if (m_Fields)
        m_Fields->UnselectForm();
    delete m_Fields;
}

// The count is also kept for OnOk, where it multiplies the number of copies in the size check.
void TFormArrayCopy::SetSelectedCount(int count)
{
    m_Selected = count;
    lbSelected->setText(FormatLangString(5202, count));
}

// Binds the boxes of one page to the record and fills them. The record is used through its pointer
// until the dialog is done, so v must not be null and must outlive the dialog.
void TFormArrayCopy::SetValues(SArrayCopyValues* v, bool radial)
{
    m_Values = v;
    m_Radial = radial;
    delete m_Fields;
    m_Fields = new CBrvNoBaseObj();
    if (!radial) {
        m_Fields->Add(new CBrvInteger(rRow, &v->Rows));
        m_Fields->Add(new CBrvInteger(rColumn, &v->Columns));
        // The fields that a pick can change are kept in members, so that a pick refreshes its own
        // box without overwriting text typed in the others.
        m_fRowDist = m_Fields->Add(new CBrvDist(rOffsetRow, &v->RowDistance));
        m_fColDist = m_Fields->Add(new CBrvDist(rOffsetColumn, &v->ColumnDistance));
        m_fAng = m_Fields->Add(new CBrvAngle(rAng, &v->Angle));
        m_Fields->Add(new CBrvDist(rDQuotaRow, &v->RowStep));
        m_Fields->Add(new CBrvDist(rDQuotaColumn, &v->ColumnStep));
        // Check boxes are not part of the field list: they are set by hand here and read by hand
        // in OnOk.
        ckDQuotaRow->setChecked(v->RowStepOn);
        ckDQuotaColumn->setChecked(v->ColumnStepOn);
    } else {
        m_fCX = m_Fields->Add(new CBrvDist(cCenterX, &v->CenterX));
        m_fCY = m_Fields->Add(new CBrvDist(cCenterY, &v->CenterY));
        m_fRX = m_Fields->Add(new CBrvDist(cRefX, &v->RefX));
        m_fRY = m_Fields->Add(new CBrvDist(cRefY, &v->RefY));
        m_Fields->Add(new CBrvAngle(cAng, &v->RadialAngle));
        m_Fields->Add(new CBrvInteger(cItemNo, &v->Items));
        m_Fields->Add(new CBrvDist(cTQValue, &v->RadialStep));
        ckRef->setChecked(v->RefOn);
        ckTQ->setChecked(v->RadialStepOn);
    }
    m_Fields->SelectForm(this);
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
    Pages->setCurrentWidget(radial ? TSCircular : TSRect);
    // Setting a check box to the state it already has emits no toggled signal, so the enabled
    // states are brought up to date explicitly.
    UpdateDependents();
}

void TFormArrayCopy::showEvent(QShowEvent* event)
{
    UpdateDependents();
    QDialog::showEvent(event);
}

// Enables the value boxes according to their check boxes, on both pages whichever is shown. A
// disabled box keeps its text and its binding; the flag stored on OK decides whether an elevation
// step is used.
void TFormArrayCopy::UpdateDependents()
{
    rDQuotaRow->setEnabled(ckDQuotaRow->isChecked());
    rDQuotaColumn->setEnabled(ckDQuotaColumn->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(cRefX), static_cast<QWidget*>(cRefY), static_cast<QWidget*>(btnPickRef)})
        w->setEnabled(ckRef->isChecked());
    cTQValue->setEnabled(ckTQ->isChecked());
}

// The value must be the variable that the field is bound to: the picked number is stored there
// first, and the transfer then writes it from there into the box.
void TFormArrayCopy::PickDistance(double& value, CBrvNoBaseObj* field)
{
    if (!m_InOut || !field)
        return;
    uint32_t euid = 0;
    // Starts undefined, so a pick that reports success without delivering a number is refused as
    // well.
    double d = UNDEFINED_REAL;
    {
        // Its lifetime is this block, so it is destroyed before the box is rewritten, and also on
        // the early return.
        THiddenForPick hidden(this);
        if (m_InOut->GetDistance(&euid, 0, &d) != 1 || !IsUsableReal(d))
            return; // a cancelled pick leaves the field as it was
    }
    value = d;
    field->TransferField(NUMOBJ_TO_CONTROLS);
}

// Works like PickDistance but is tied to the grid angle; the radial angle has no pick button.
void TFormArrayCopy::PickAngle()
{
    if (!m_InOut || !m_Values || !m_fAng)
        return;
    uint32_t euid = 0;
    double a = UNDEFINED_REAL;
    {
        THiddenForPick hidden(this);
        if (m_InOut->GetAngle(&euid, &a) != 1 || !IsUsableReal(a))
            return;
    }
    m_Values->Angle = a;
    m_fAng->TransferField(NUMOBJ_TO_CONTROLS);
}

// Both coordinates are tested before either is assigned, so a half usable point changes nothing.
// The picked height is dropped.
void TFormArrayCopy::PickPoint(double& x, double& y, CBrvNoBaseObj* fx, CBrvNoBaseObj* fy)
{
    if (!m_InOut || !fx || !fy)
        return;
    uint32_t euid = 0;
    double px = UNDEFINED_REAL, py = UNDEFINED_REAL, pz = UNDEFINED_REAL;
    {
        THiddenForPick hidden(this);
        if (m_InOut->GetPoint(&euid, &px, &py, &pz) != 1 || !IsUsableReal(px) || !IsUsableReal(py))
            return;
    }
    x = px;
    y = py;
    fx->TransferField(NUMOBJ_TO_CONTROLS);
    fy->TransferField(NUMOBJ_TO_CONTROLS);
}

// Tests the counts first and then the size of the result, measured in new entities. On success
// messageId is 0; on refusal it is the string that OnOk shows.
bool TFormArrayCopy::CheckValues(const SArrayCopyValues& v, bool radial, int selected, int& messageId)
{
    messageId = 0;
    // An empty selection counts as one entity, so the limit still applies to the number of copies.
    const double each = std::max(selected, 1);
    if (!radial) {
        if (v.Rows < 1 || v.Columns < 1) {
            messageId = 29024;
            return false;
        }
        // The original fills one cell and is not new, hence the minus one: 4 rows by 4 columns
        // with 10 selected give (16 - 1) * 10 = 150. The product is taken in double because 100000
        // by 100000 would overflow a 32-bit int. Exactly 10000000 still passes.
        if ((double(v.Rows) * double(v.Columns) - 1.0) * each > MaxNewEntities) {
            messageId = 29025;
            return false;
        }
        return true;
    }
    if (v.Items < 1) {
        messageId = 29024;
        return false;
    }
    // Nothing is subtracted here: 4 items with 10 selected count as 40.
    if (double(v.Items) * each > MaxNewEntities) {
        messageId = 29025;
        return false;
    }
    return true;
}

// The boxes are read first, then the flags, and only then is the record checked, so CheckValues
// sees what is on the screen. A refusal returns without accept and leaves the dialog open for
// correction.
void TFormArrayCopy::OnOk()
{
    if (!m_Values || !m_Fields) {
        accept();
        return;
    }
    if (!m_Fields->Transfer(NUMOBJ_FROM_CONTROLS))
        return; // the field that did not read has the focus
    m_Values->RowStepOn = ckDQuotaRow->isChecked();
    m_Values->ColumnStepOn = ckDQuotaColumn->isChecked();
    m_Values->RefOn = ckRef->isChecked();
    m_Values->RadialStepOn = ckTQ->isChecked();
    int message = 0;
    if (!CheckValues(*m_Values, m_Radial, m_Selected, message)) {
        brvMsgBox(this, LoadLangString(message), QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
        return;
    }
    accept();
}

void RunArrayCopyDialog(QWidget* owner, CDocument* document, bool radial, IInOutManager* inOut)
{
    if (!document)
        return;
    // Declared before the dialog, so it is destroyed after the dialog that points to it.
    SArrayCopyValues v;
    TFormArrayCopy dlg(owner);
    dlg.SetInOut(inOut);
    // Without a CAD manager the count is 0, which CheckValues treats as one entity.
    dlg.SetSelectedCount(document->GetCadManager() ? document->GetSelEntityCount() : 0);
    // Replaces the general title set by the constructor with the one for this command.
    dlg.setWindowTitle(LoadLangString(radial ? 5201 : 5200));
    dlg.SetValues(&v, radial);
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (!radial) {
        // An unchecked step is passed as undefined even if its box holds a number: 0.5 typed with
        // the check off does not reach the document.
        const double rowStep = v.RowStepOn ? v.RowStep : UNDEFINED_REAL;
        const double columnStep = v.ColumnStepOn ? v.ColumnStep : UNDEFINED_REAL;
        // The grid advances along its X axis column by column (column distance, rows-box step) and
        // along its Y axis row by row (row distance, columns-box step).
        document->ArrayCopyRectangular(v.Columns, v.Rows, v.ColumnDistance, v.RowDistance, v.Angle, rowStep,
                                       columnStep);
    } else {
        // The reference coordinates are passed even when RefOn is false; the flag travels with
        // them.
        document->ArrayCopyRadial(v.RefOn, v.Items, v.CenterX, v.CenterY, v.RefX, v.RefY, v.RadialAngle,
                                  v.RadialStepOn ? v.RadialStep : UNDEFINED_REAL);
    }
}
