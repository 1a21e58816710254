/*
 * Runs the dialog that gathers a pad's input: a perimeter polyline, a terrain model and two slopes
 * for each perimeter vertex. FillModelList and SetPerimeter load the data, and SetPerimeter fills
 * m_Sides and the rows of ListaLati together, so a row number is also the index of its record.
 * Choosing a row copies its record into the two edits through SelectionLogic, and typing copies
 * the edits back through PendenzaScavoChange. The static s_Guard keeps these two directions from
 * setting each other off. SetCadManager has to come before FillModelList, or the model list and
 * the perimeter stay empty.
 */
#include "terrain/earthworks/FormPiazzola.h"

#include "app/core/LangSupport.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/I3DModel.h"
#include "platform/cadengine/SVertex.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/DialogPick.h"
#include "terrain/NamedWidget.h"
#include "terrain/PickClosedPLine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// True means that a handler may run. It must start true, because TGuard raises the flag again only
// when it found it raised; a false start would shut the handlers out for good.
bool TFormPiazzola::s_Guard = true;

namespace {
// Clears the shared guard while a handler works; the handler runs only when it was set.
class TGuard {
public:
    // m_Run takes the old value before the body clears the flag. In a nested guard m_Run is false
    // and the destructor leaves the flag alone, so only the outermost guard opens it again.
    explicit TGuard(bool& flag) : m_Flag(flag), m_Run(flag) { m_Flag = false; }
    ~TGuard()
    {
        if (m_Run)
            m_Flag = true;
    }
    bool Run() const { return m_Run; }

private:
    bool& m_Flag;
    bool m_Run;
};

// A slope as typed: empty is 0; a text that does not read as a usable number keeps the old value.
double ScanSlope(const QLineEdit* e, double old)
{
    const QString t = e->text().trimmed();
    // Retyping passes through here: clearing 200 to type 150 stores 0, then 1, 15 and 150, since
    // the record follows each change of the text.
    if (t.isEmpty())
        return 0.0;
    const double v = _Str2DoubleW(t, NUM_KIND_PLAIN);
    return IsUsableReal(v, USABLE_LIMIT_DIALOG) ? v : old;
}
} // namespace

TFormPiazzola::TFormPiazzola(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormPiazzola"));
    cbRefModel = NamedWidget<QComboBox>(this, "cbRefModel");
    auto* gbPerimeter = NamedWidget<QGroupBox>(this, "gbPerimeter");
    sbPerimeter = NamedWidget<QToolButton>(gbPerimeter, "sbPerimeter");
    sbPerimeter->setText(QStringLiteral("..."));
    PTEXT = NamedWidget<QLabel>(gbPerimeter, "PTEXT");
    ListaLati = NamedWidget<QListWidget>(this, "ListaLati");
    auto* gbSide = NamedWidget<QGroupBox>(this, "gbSide");
    PendenzaScavo = NamedWidget<QLineEdit>(gbSide, "PendenzaScavo");
    PendenzaRilevato = NamedWidget<QLineEdit>(gbSide, "PendenzaRilevato");
    btnSetAll = NamedWidget<QPushButton>(gbSide, "btnSetAll");
    ckClean = NamedWidget<QCheckBox>(this, "ckClean");
    btnOk = NamedWidget<QPushButton>(this, "btnOk");
    btnOk->setDefault(true);
    btnCancel = NamedWidget<QPushButton>(this, "btnCancel");

    auto* lblModel = NamedWidget<QLabel>(this, "lblModel");
    auto* lblSides = NamedWidget<QLabel>(this, "lblSides");
    auto* lblCut = NamedWidget<QLabel>(gbSide, "lblCut");
    auto* lblFill = NamedWidget<QLabel>(gbSide, "lblFill");
    auto* lblCutUnit = NamedWidget<QLabel>(gbSide, "lblCutUnit");
    auto* lblFillUnit = NamedWidget<QLabel>(gbSide, "lblFillUnit");

    auto* per = new QHBoxLayout(gbPerimeter);
    per->addWidget(sbPerimeter);
    per->addWidget(PTEXT, 1);
    auto* side = new QGridLayout(gbSide);
    side->addWidget(lblCut, 0, 0);
    side->addWidget(PendenzaScavo, 0, 1);
    side->addWidget(lblCutUnit, 0, 2);
    side->addWidget(lblFill, 1, 0);
    side->addWidget(PendenzaRilevato, 1, 1);
    side->addWidget(lblFillUnit, 1, 2);
    side->addWidget(btnSetAll, 2, 0, 1, 3);
    // Made without a parent; addLayout below hands it to the dialog's main layout.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ckClean);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbPerimeter);
    layout->addWidget(lblModel);
    layout->addWidget(cbRefModel);
    layout->addWidget(lblSides);
    layout->addWidget(ListaLati, 1);
    layout->addWidget(gbSide);
    layout->addLayout(buttons);

    setWindowTitle(LoadLangString(69000));
    btnSetAll->setText(LoadLangString(69001));
    btnOk->setText(LoadLangString(69002));
    btnCancel->setText(LoadLangString(69003));
    lblCutUnit->setText(LoadLangString(69004));
    lblFillUnit->setText(LoadLangString(69005));
    gbPerimeter->setTitle(LoadLangString(69006));
    lblModel->setText(LoadLangString(69007));
    lblSides->setText(LoadLangString(69008));
    gbSide->setTitle(LoadLangString(69009));
    lblCut->setText(LoadLangString(69010));
    lblFill->setText(LoadLangString(69011));
    ckClean->setText(LoadLangString(69012));

    // Connected last, when the widgets that the handlers touch exist. Both edits share one
    // handler, which reads the two of them together.
    connect(ListaLati, &QListWidget::currentRowChanged, this, [this] { ListaLatiClick(); });
    connect(PendenzaScavo, &QLineEdit::textChanged, this, [this] { PendenzaScavoChange(); });
    connect(PendenzaRilevato, &QLineEdit::textChanged, this, [this] { PendenzaScavoChange(); });
    connect(btnSetAll, &QPushButton::clicked, this, &TFormPiazzola::btnSetAllClick);
    connect(sbPerimeter, &QToolButton::clicked, this, &TFormPiazzola::sbPerimeterClick);
    connect(btnOk, &QPushButton::clicked, this, &TFormPiazzola::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormPiazzola::~TFormPiazzola() = default;

// Asks for models by rising index until a null ends the list. Each item carries its model as a raw
// pointer that the dialog does not own, so GetModel is only as good as the last filling.
void TFormPiazzola::FillModelList()
{
    cbRefModel->clear();
    if (m_CadManager) {
        bool active = false;
        for (int32_t i = 0;; ++i) {
            I3DModel* model = m_CadManager->I3DModelsList_GetModelByIndex(i, &active);
            if (!model)
                break;
            if (model->I3DModel_GetKind() == I3DModel::KindTin)
                cbRefModel->addItem(model->I3DModel_GetName(), QVariant::fromValue(static_cast<void*>(model)));
        }
    }
    cbRefModel->setCurrentIndex(cbRefModel->count() > 0 ? 0 : -1);
    CCadEntity* first = m_CadManager ? m_CadManager->FirstSelectEntityObjByType(EWalkClass::PLine) : nullptr;
    SetPerimeter(static_cast<CEntityPLine*>(first));
}

I3DModel* TFormPiazzola::GetModel() const
{
    const int i = cbRefModel->currentIndex();
    return i >= 0 ? static_cast<I3DModel*>(cbRefModel->itemData(i).value<void*>()) : nullptr;
}

// Keeping the EUID instead of a pointer means a polyline erased meanwhile gives null, not a
// dangling pointer. 0 stands for no perimeter, and the kind is tested because the cast itself
// checks nothing.
CEntityPLine* TFormPiazzola::GetPerimeter() const
{
    CBaseEntity* e = m_CadManager && m_PerimeterEUID ? m_CadManager->FindEntityByEUID(m_PerimeterEUID) : nullptr;
    return e && e->GetObjectID() == ECadObjType::PLine ? static_cast<CEntityPLine*>(e) : nullptr;
}

void TFormPiazzola::FreeSideRecords()
{
    // Clearing the list can change its current row and so call ListaLatiClick, which is why
    // SetPerimeter holds the guard around this method.
    ListaLati->clear();
    m_Sides.clear();
}

const SLatoRecord* TFormPiazzola::GetSide(int i) const
{
    return i >= 0 && i < int(m_Sides.size()) ? m_Sides[size_t(i)].get() : nullptr;
}

// The index must be valid, as m_Sides is read unchecked. Record 0 with default slopes and no point
// code ends in "(1) PS = 200.0 : PR = 200.0".
QString TFormPiazzola::SideText(int i) const
{
    const SLatoRecord& r = *m_Sides[size_t(i)];
    QString t = LoadLangString(21202) + QStringLiteral(" (") + QString::number(i + 1) + QLatin1Char(')');
    if (!r.PointCode.isEmpty())
        t += QStringLiteral(" -> ") + LoadLangString(21203) + QStringLiteral(" (") + r.PointCode + QLatin1Char(')');
    t += QStringLiteral(" PS = ") + QString::asprintf("%.1lf", r.CutSlope) + QStringLiteral(" : PR = ") +
         QString::asprintf("%.1lf", r.FillSlope);
    return t;
}

void TFormPiazzola::RefreshSideTexts()
{
    for (int i = 0; i < ListaLati->count() && i < int(m_Sides.size()); ++i)
        ListaLati->item(i)->setText(SideText(i));
}

void TFormPiazzola::SetPerimeter(CEntityPLine* pline)
{
    {
        TGuard guard(s_Guard);
        FreeSideRecords();
    }
    m_PerimeterEUID = pline ? pline->GetEUID() : 0;
    if (!pline) {
        PTEXT->setText(LoadLangString(21201));
        return;
    }
    PTEXT->setText(pline->GetCode() + QStringLiteral(" - ") + pline->GetName());
    SVertex v;
    {
        TGuard guard(s_Guard);
        for (bool more = pline->FirstVertex(v); more; more = pline->NextVertex(v)) {
            auto r = std::make_unique<SLatoRecord>();
            if (v.pPoint)
                r->PointCode = v.pPoint->GetCode();
            // The record goes in before its row, because SideText reads it from m_Sides.
            m_Sides.push_back(std::move(r));
            ListaLati->addItem(SideText(int(m_Sides.size()) - 1));
        }
    }
    // Called after the guard's block has closed, since ListaLatiClick does nothing while the flag
    // is down. With no current row it empties and disables the edits.
    ListaLatiClick();
}

void TFormPiazzola::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

// Also runs when sbPerimeterClick shows the dialog again. After a cancelled pick the EUID is 0, so
// the label returns to the text for no perimeter.
void TFormPiazzola::FormShow()
{
    TGuard guard(s_Guard);
    if (!guard.Run())
        return;
    if (!GetPerimeter())
        PTEXT->setText(LoadLangString(21201));
    s_Guard = true;
    SelectionLogic();
}

void TFormPiazzola::ListaLatiClick()
{
    TGuard guard(s_Guard);
    if (guard.Run())
        SelectionLogic();
}

void TFormPiazzola::SelectionLogic()
{
    const bool wasSet = s_Guard;
    // Without this the first setText below would run PendenzaScavoChange, which reads both edits
    // and would store the previous side's fill slope in the newly chosen record.
    s_Guard = false;
    const SLatoRecord* r = GetSide(ListaLati->currentRow());
    btnSetAll->setEnabled(r);
    PendenzaScavo->setEnabled(r);
    PendenzaRilevato->setEnabled(r);
    if (!r) {
        PendenzaScavo->clear();
        PendenzaRilevato->clear();
    } else {
        PendenzaScavo->setText(_Double2StrW(r->CutSlope, NUM_KIND_PLAIN));
        PendenzaRilevato->setText(_Double2StrW(r->FillSlope, NUM_KIND_PLAIN));
        SVertex v;
        CEntityPLine* p = GetPerimeter();
        // The row doubles as the vertex position, as SetPerimeter adds one row per vertex in
        // walking order.
        if (m_ShowCursor && p && p->GetVertexByPosition(ListaLati->currentRow(), v))
            m_ShowCursor(v.X, v.Y);
    }
    s_Guard = wasSet;
}

void TFormPiazzola::PendenzaScavoChange()
{
    TGuard guard(s_Guard);
    if (!guard.Run())
        return;
    const int row = ListaLati->currentRow();
    if (row < 0 || row >= int(m_Sides.size()))
        return;
    SLatoRecord& r = *m_Sides[size_t(row)];
    r.CutSlope = ScanSlope(PendenzaScavo, r.CutSlope);
    r.FillSlope = ScanSlope(PendenzaRilevato, r.FillSlope);
    RefreshSideTexts();
}

void TFormPiazzola::btnSetAllClick()
{
    TGuard guard(s_Guard);
    if (!guard.Run() || !GetSide(ListaLati->currentRow()))
        return;
    // The old value is passed per record, so when a text cannot be read each side keeps its own
    // slope and does not take over the current row's.
    for (auto& r : m_Sides) {
        r->CutSlope = ScanSlope(PendenzaScavo, r->CutSlope);
        r->FillSlope = ScanSlope(PendenzaRilevato, r->FillSlope);
        r->CutOn = true;
        r->FillOn = true;
    }
    RefreshSideTexts();
}

void TFormPiazzola::sbPerimeterClick()
{
    // The old perimeter is forgotten before the pick, so after a cancelled pick btnOkClick refuses
    // until a new one is set.
    m_PerimeterEUID = 0;
    if (!m_InOut)
        return;
    HideForPick(this);
    if (CEntityPLine* picked = PickClosedPLine(m_InOut, m_CadManager))
        SetPerimeter(picked);
    show();
}

void TFormPiazzola::btnOkClick()
{
    // GetPerimeter looks the polyline up once more, so one erased while the dialog was open is
    // refused with a beep and the dialog stays open.
    if (cbRefModel->currentIndex() >= 0 && GetPerimeter()) {
        accept();
        return;
    }
    QApplication::beep();
}

const SLatoRecord* GetPadSideRecord(const TFormPiazzola* dialog, int i)
{
    return dialog ? dialog->GetSide(i) : nullptr;
}
