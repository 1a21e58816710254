/*
 * Collects polylines and arcs to cut, an optional reference figure and the elevation settings. The
 * list widget is itself the store: each row carries its entity's pointer, which ListedEntity reads
 * back, while the reference is held apart in m_Reference. Picks need both SetInOut and
 * SetCadManager called before them. Adding and removing also change the entity's selected state in
 * the drawing, and UpdateControls then sets which buttons are usable. OnOk checks the fixed
 * elevation before the dialog can be accepted.
 */
#include "dialogs/FormTagliaFigure.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/HiddenForPick.h"
#include "document/IInOutManager.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Accepts null and answers false for it, so Pick can pass on a failed lookup or cast unchecked.
// Describing an entity relies on this test having passed.
bool IsCuttable(const CCadEntity* e)
{
    return e && (e->GetObjectID() == ECadObjType::PLine || e->GetObjectID() == ECadObjType::Arc);
}

// Expects a non-null polyline or arc: whatever isn't a polyline is cast to an arc without a
// further check.
QString Kind(const CCadEntity* e)
{
    if (e->GetObjectID() == ECadObjType::PLine)
        return LoadLangString(static_cast<const CEntityPLine*>(e)->IsClosed() ? 482 : 483);
    return LoadLangString(static_cast<const CEntityArc*>(e)->IsCircle() ? 484 : 485);
}

QString Size(const CCadEntity* e)
{
    if (e->GetObjectID() == ECadObjType::PLine)
        return FormatLangString(488, static_cast<const CEntityPLine*>(e)->GetVertexCount());
    return FormatLangString(489, std::fabs(static_cast<const CEntityArc*>(e)->GetRay()));
}

QString Identity(const CCadEntity* e)
{
    return e->GetName() + QStringLiteral(" - ") + e->GetCode();
}

// Push buttons in a QDialog are auto-default, so Enter could set off a pick or a removal; turning
// that off prevents it.
QPushButton* Button(QWidget* parent, int textId, const char* name)
{
    auto* b = new QPushButton(LoadLangString(textId), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QString Padded(int id)
{
    return QLatin1Char(' ') + LoadLangString(id).trimmed() + QLatin1Char(' ');
}
} // namespace

TFormTagliaFigure::TFormTagliaFigure(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormTagliaFigure"));
    setWindowTitle(LoadLangString(83000));
    ListaFigure = new QListWidget(this);
    ListaFigure->setObjectName(QStringLiteral("ListaFigure"));
    MemoRiferimento = new QPlainTextEdit(this);
    MemoRiferimento->setObjectName(QStringLiteral("MemoRiferimento"));
    MemoRiferimento->setReadOnly(true);
    MemoRiferimento->setPlainText(LoadLangString(83008));
    MemoRiferimento->setMaximumHeight(70);
    btnAdd = Button(this, 83004, "btnAdd");
    btnRemove = Button(this, 83001, "btnRemove");
    btnRemoveAll = Button(this, 83002, "btnRemoveAll");
    btnPickRef = Button(this, 83003, "btnPickRef");
    // Each radio button refreshes the controls whenever it is toggled, whether by the user or by
    // setChecked.
    auto radio = [this](int id, const char* name) {
        auto* r = new QRadioButton(LoadLangString(id), this);
        r->setObjectName(QString::fromLatin1(name));
        connect(r, &QRadioButton::toggled, this, [this] { UpdateControls(); });
        return r;
    };
    rbIntersezioni = radio(83017, "rbIntersezioni");
    rbRiferimento = radio(83016, "rbRiferimento");
    cbEntitaOriginali = new QCheckBox(LoadLangString(83007), this);
    cbEntitaOriginali->setObjectName(QStringLiteral("cbEntitaOriginali"));
    auto* elevation = new QWidget(this);
    rbInterpolaQuota = radio(83013, "rbInterpolaQuota");
    rbQuotaDaTrg = radio(83014, "rbQuotaDaTrg");
    rbQuotaFissa = radio(83015, "rbQuotaFissa");
    // Radio buttons exclude each other within one parent. The three elevation choices get a parent
    // of their own, otherwise choosing one would clear the cutting mode.
    for (QRadioButton* r : {rbInterpolaQuota, rbQuotaDaTrg, rbQuotaFissa})
        r->setParent(elevation);
    QuotaFissa = new QLineEdit(elevation);
    QuotaFissa->setObjectName(QStringLiteral("QuotaFissa"));

    auto* listBox = new QVBoxLayout;
    listBox->addWidget(new QLabel(LoadLangString(83011), this));
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(ListaFigure, 1);
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(btnAdd);
    listButtons->addWidget(btnRemove);
    listButtons->addWidget(btnRemoveAll);
    listButtons->addStretch(1);
    listRow->addLayout(listButtons);
    listBox->addLayout(listRow);

    auto* mode = new QGroupBox(Padded(83010), this);
    auto* modeLayout = new QVBoxLayout(mode);
    // The layout belongs to the group box, so adding the two mode buttons makes the box their
    // parent and keeps them a separate exclusive pair.
    modeLayout->addWidget(rbIntersezioni);
    modeLayout->addWidget(rbRiferimento);
    modeLayout->addWidget(new QLabel(LoadLangString(83012), mode));
    auto* refRow = new QHBoxLayout;
    refRow->addWidget(MemoRiferimento, 1);
    refRow->addWidget(btnPickRef);
    modeLayout->addLayout(refRow);

    auto* options = new QGroupBox(Padded(83009), this);
    auto* optLayout = new QVBoxLayout(options);
    optLayout->addWidget(cbEntitaOriginali);
    auto* elevLayout = new QGridLayout(elevation);
    elevLayout->setContentsMargins(0, 0, 0, 0);
    elevLayout->addWidget(rbInterpolaQuota, 0, 0, 1, 2);
    elevLayout->addWidget(rbQuotaDaTrg, 1, 0, 1, 2);
    elevLayout->addWidget(rbQuotaFissa, 2, 0);
    elevLayout->addWidget(QuotaFissa, 2, 1);
    optLayout->addWidget(elevation);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(listBox);
    layout->addWidget(mode);
    layout->addWidget(options);
    layout->addLayout(MakeOkCancelRow(this, 83005, 83006, btnOk, btnCancel, false));

    connect(btnAdd, &QPushButton::clicked, this, [this] { AddByPick(); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { RemoveChosen(); });
    connect(btnRemoveAll, &QPushButton::clicked, this, [this] { RemoveAll(); });
    connect(btnPickRef, &QPushButton::clicked, this, [this] { PickReference(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(ListaFigure, &QListWidget::currentRowChanged, this, [this] { UpdateControls(); });
    // The defaults are set after the button row exists, so the refreshes they trigger already find
    // btnOk.
    rbIntersezioni->setChecked(true);
    rbInterpolaQuota->setChecked(true);
    UpdateControls();
}

// Puts everything on one line: name A and code 12 give the kind, then " (A - 12) ", then the size.
QString TFormTagliaFigure::Describe(const CCadEntity* e)
{
    return Kind(e) + QStringLiteral(" (") + Identity(e) + QStringLiteral(") ") + Size(e);
}

QString TFormTagliaFigure::DescribeMemo(const CCadEntity* e)
{
    return Kind(e) + QLatin1Char('\n') + Size(e) + QLatin1Char('\n') + Identity(e);
}

// Refills the list from the manager's selection. Selected entities of other kinds are left out and
// end up unselected.
void TFormTagliaFigure::SetCadManager(CCadManager* manager)
{
    m_Manager = manager;
    ListaFigure->clear();
    if (!manager)
        return;
    std::vector<CCadEntity*> listed;
    for (CCadEntity* e = manager->FirstSelectEntityObj(); e; e = manager->NextSelectEntityObj(e))
        if (IsCuttable(e))
            listed.push_back(e);
    // The figures were gathered beforehand because this call empties the selection that the loop
    // above walks.
    manager->UnselectAllEntity();
    for (CCadEntity* e : listed) {
        auto* item = new QListWidgetItem(Describe(e), ListaFigure);
        // The row holds only the address and doesn't own the entity, which must stay alive as long
        // as the row does.
        item->setData(Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(e)));
        e->SetSelected(true, false);
    }
    // One repaint serves all the figures reselected above; the single picks and removals call none
    // themselves.
    manager->DoRepaint();
    UpdateControls();
}

int TFormTagliaFigure::ListedCount() const
{
    return ListaFigure->count();
}

// Gives null for an index outside the list, since QListWidget::item does so.
CCadEntity* TFormTagliaFigure::ListedEntity(int i) const
{
    QListWidgetItem* item = ListaFigure->item(i);
    return item ? reinterpret_cast<CCadEntity*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

bool TFormTagliaFigure::IsListed(const CCadEntity* e) const
{
    for (int i = 0; i < ListedCount(); ++i)
        if (ListedEntity(i) == e)
            return true;
    return false;
}

// Gives null when the dialog isn't connected, the pick fails, or the entity is neither polyline
// nor arc. Callers treat these alike and change nothing.
CCadEntity* TFormTagliaFigure::Pick(int promptId)
{
    if (!m_InOut || !m_Manager)
        return nullptr;
    // Lives to the end of the method, so it covers the prompt and the pick on each way out.
    THiddenForPick hidden(this);
    // The pointer refers to a temporary string that lasts only until this statement ends.
    m_InOut->ShowPrompt(reinterpret_cast<const char16_t*>(LoadLangString(promptId).utf16()));
    uint32_t euid = 0;
    if (m_InOut->GetEntity(&euid) != 1 || !euid)
        return nullptr;
    CBaseEntity* b = m_Manager->FindEntityByEUID(euid);
    // A dynamic_cast of null is null, so an id that isn't found needs no test of its own.
    auto* e = dynamic_cast<CCadEntity*>(b);
    return IsCuttable(e) ? e : nullptr;
}

// An entity can be listed once: a second pick of it only brings a warning. A new one gets a row
// and is selected.
void TFormTagliaFigure::AddByPick()
{
    CCadEntity* e = Pick(486);
    if (e && IsListed(e)) {
        brvMsgBox(this, LoadLangString(491), QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
    } else if (e) {
        auto* item = new QListWidgetItem(Describe(e), ListaFigure);
        item->setData(Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(e)));
        e->SetSelected(true, true);
    }
    UpdateControls();
}

void TFormTagliaFigure::RemoveChosen()
{
    const int row = ListaFigure->currentRow();
    if (row < 0)
        return;
    // The entity must be read before its row is deleted, as the row holds the only link used here.
    if (CCadEntity* e = ListedEntity(row))
        e->SetSelected(false, true);
    // takeItem hands the row over to the caller, so it has to be deleted here.
    delete ListaFigure->takeItem(row);
    // Clears the current row so that another click can't remove a neighbour; btnRemove stays off
    // until a row is chosen.
    ListaFigure->setCurrentRow(-1);
    UpdateControls();
}

void TFormTagliaFigure::RemoveAll()
{
    // Unselects before clearing, because clear destroys the rows that hold the pointers.
    for (int i = 0; i < ListedCount(); ++i)
        if (CCadEntity* e = ListedEntity(i))
            e->SetSelected(false, true);
    ListaFigure->clear();
    UpdateControls();
}

// Works only in the reference mode. A failed pick, or one that meets a listed figure, keeps the
// earlier reference.
void TFormTagliaFigure::PickReference()
{
    if (!rbRiferimento->isChecked())
        return;
    CCadEntity* e = Pick(487);
    if (e && IsListed(e)) {
        brvMsgBox(this, LoadLangString(490), QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
    } else if (e) {
        // The replaced reference loses its selection; picking the same entity again skips this.
        if (m_Reference && m_Reference != e)
            m_Reference->SetSelected(false, true);
        m_Reference = e;
        e->SetSelected(true, true);
        MemoRiferimento->setPlainText(DescribeMemo(e));
    }
    UpdateControls();
}

// m_Reference survives a change of mode, so the mode decides here: the crossing mode gives null
// even after a reference was picked.
CCadEntity* TFormTagliaFigure::GetCuttingEntity() const
{
    return rbRiferimento->isChecked() ? m_Reference : nullptr;
}

void TFormTagliaFigure::UpdateControls()
{
    // btnOk is created after the other controls read here, so once it is set they exist too.
    if (!btnOk)
        return;
    const bool reference = rbRiferimento->isChecked();
    // The reference mode needs both a figure to cut and a reference: with two listed and no
    // reference, OK is off.
    btnOk->setEnabled(!reference || (ListedCount() > 0 && m_Reference));
    btnRemoveAll->setEnabled(ListedCount() > 0);
    btnRemove->setEnabled(ListaFigure->currentRow() >= 0);
    btnPickRef->setEnabled(reference);
    MemoRiferimento->setEnabled(reference);
    QuotaFissa->setEnabled(rbQuotaFissa->isChecked());
}

void TFormTagliaFigure::OnOk()
{
    // The fixed elevation reads through the number layer (a decimal comma too); empty is 0, a
    // text that is no number is refused and the dialog stays.
    m_Fixed = 0;
    // In the other elevation modes the field isn't read and m_Fixed stays 0, even if text remains
    // in it. In this mode "12,5" gives 12.5.
    if (rbQuotaFissa->isChecked()) {
        const QString text = QuotaFissa->text().trimmed();
        if (!text.isEmpty()) {
            const double z = _Str2DoubleW(text, NUM_KIND_ELEVATION);
            if (!IsUsableReal(z)) {
                brvMsgBox(this, FormatLangString(83018, text),
                          QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
                QuotaFissa->setFocus();
                return;
            }
            m_Fixed = z;
        }
    }
    // The selection is again exactly the cut list.
    if (m_Reference && !IsListed(m_Reference))
        m_Reference->SetSelected(false, true);
    accept();
}
