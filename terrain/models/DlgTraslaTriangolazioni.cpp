/*
 * Moves the ticked 3D models of a document by one vector. Origin, destination and delta fields are
 * kept consistent per axis: a change to origin or destination recomputes the delta, a change to
 * the delta recomputes the destination, and m_UpdatingUI keeps the dialog's own writes from
 * setting off these handlers again. Points picked in the CAD view go through the same fields. OK
 * reads just the delta fields and the ticks, asks the document for consent, translates the models
 * and repaints. The list holds plain model pointers collected once in the constructor, so the
 * models must outlive the dialog.
 */
#include "terrain/models/DlgTraslaTriangolazioni.h"

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "document/IInOutManager.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/I3DModel.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/ui/DialogPick.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Marks a coordinate that has no value. It is only assigned and passed on, never calculated with,
// so the exact comparisons in Combine and btnOkClick are reliable.
constexpr double kUndefined = -1e100;

// The object name matters beyond styling: the labels are kept in no member, and SetTexts finds
// them again by this name. The parent owns the widget.
template <class W> W* Named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A coordinate or delta as typed; undefined when it does not scan to a usable value.
double Scan(const QLineEdit* e, int kind)
{
    const double v = _Str2DoubleW(e->text().trimmed(), kind);
    return IsUsableReal(v, USABLE_LIMIT_DIALOG) ? v : kUndefined;
}

// Reads back the pointer FillModels stored. It went into the void* as an I3DModel*, and must be
// cast back to exactly that type; storing a pointer to a derived class there could yield a wrong
// address here.
I3DModel* ModelOf(const QListWidgetItem* item)
{
    return static_cast<I3DModel*>(item->data(Qt::UserRole).value<void*>());
}
} // namespace

TDlgTraslaTriangolazioni::TDlgTraslaTriangolazioni(QWidget* owner, CDocument* document, IInOutManager* inOut)
    : QDialog(owner), m_Document(document), m_CadManager(document ? document->GetCadManager() : nullptr), m_InOut(inOut)
{
    setObjectName(QStringLiteral("DlgTraslaTriangolazioni"));
    // A service passed by the caller is used as it is and stays the caller's. One created here is
    // flagged as owned, so that the destructor returns it to the document. If neither exists,
    // m_InOut stays null and the pick buttons do nothing.
    if (!m_InOut && m_Document && SUCCEEDED(m_Document->CreateInOutObject(&m_InOut)) && m_InOut)
        m_OwnInOut = true;

    lbModels = Named<QListWidget>(this, "lbModels");
    btnSelAll = Named<QPushButton>(this, "btnSelAll");
    btnSelNone = Named<QPushButton>(this, "btnSelNone");
    btnInvSel = Named<QPushButton>(this, "btnInvSel");
    edOrgX = Named<QLineEdit>(this, "edOrgX");
    edOrgY = Named<QLineEdit>(this, "edOrgY");
    edOrgZ = Named<QLineEdit>(this, "edOrgZ");
    btnGetOrigin = Named<QPushButton>(this, "btnGetOrigin");
    edDstX = Named<QLineEdit>(this, "edDstX");
    edDstY = Named<QLineEdit>(this, "edDstY");
    edDstZ = Named<QLineEdit>(this, "edDstZ");
    btnGetDestination = Named<QPushButton>(this, "btnGetDestination");
    edDeltaX = Named<QLineEdit>(this, "edDeltaX");
    edDeltaY = Named<QLineEdit>(this, "edDeltaY");
    edDeltaZ = Named<QLineEdit>(this, "edDeltaZ");
    btnOk = Named<QPushButton>(this, "btnOk");
    btnCancel = Named<QPushButton>(this, "btnCancel");
    btnOk->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    auto* listLabel = Named<QLabel>(this, "lblModels");
    layout->addWidget(listLabel);
    layout->addWidget(lbModels);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(btnSelAll);
    listButtons->addWidget(btnSelNone);
    listButtons->addWidget(btnInvSel);
    listButtons->addStretch(1);
    layout->addLayout(listButtons);
    auto* grid = new QGridLayout;
    const char* axisNames[3] = {"lblX", "lblY", "lblZ"};
    // Column 0 is left to the row captions, so the axes take columns 1 to 3 and line up with the
    // fields below.
    for (int c = 0; c < 3; ++c)
        grid->addWidget(Named<QLabel>(this, axisNames[c]), 0, c + 1);
    grid->addWidget(Named<QLabel>(this, "lblOrigin"), 1, 0);
    grid->addWidget(edOrgX, 1, 1);
    grid->addWidget(edOrgY, 1, 2);
    grid->addWidget(edOrgZ, 1, 3);
    grid->addWidget(btnGetOrigin, 1, 4);
    grid->addWidget(Named<QLabel>(this, "lblDestination"), 2, 0);
    grid->addWidget(edDstX, 2, 1);
    grid->addWidget(edDstY, 2, 2);
    grid->addWidget(edDstZ, 2, 3);
    grid->addWidget(btnGetDestination, 2, 4);
    const char* deltaNames[3] = {"lblDeltaX", "lblDeltaY", "lblDeltaZ"};
    for (int c = 0; c < 3; ++c)
        grid->addWidget(Named<QLabel>(this, deltaNames[c]), 3, c + 1);
    grid->addWidget(edDeltaX, 4, 1);
    grid->addWidget(edDeltaY, 4, 2);
    grid->addWidget(edDeltaZ, 4, 3);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnSelAll, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lbModels->count(); ++i)
            lbModels->item(i)->setCheckState(Qt::Checked);
    });
    connect(btnSelNone, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lbModels->count(); ++i)
            lbModels->item(i)->setCheckState(Qt::Unchecked);
    });
    connect(btnInvSel, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lbModels->count(); ++i) {
            QListWidgetItem* it = lbModels->item(i);
            it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
    });
    connect(btnGetOrigin, &QPushButton::clicked, this, &TDlgTraslaTriangolazioni::btnGetOriginClick);
    connect(btnGetDestination, &QPushButton::clicked, this, &TDlgTraslaTriangolazioni::btnGetDestinationClick);
    connect(btnOk, &QPushButton::clicked, this, &TDlgTraslaTriangolazioni::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged also fires on setText, not just on typing. Without the flag test, writing a
    // computed destination would recompute the delta being typed and overwrite its text.
    for (QLineEdit* e : {edOrgX, edOrgY, edOrgZ, edDstX, edDstY, edDstZ})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_UpdatingUI)
                UpdateDeltas();
        });
    // A typed delta keeps the origin fixed and moves the destination.
    for (QLineEdit* e : {edDeltaX, edDeltaY, edDeltaZ})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_UpdatingUI)
                UpdateDestination();
        });

    // Must come after the layout code, which creates the labels that SetTexts looks up.
    SetTexts();
    // The flag is held while the six fields are filled, since each write would otherwise compute
    // deltas from half-filled rows. The single UpdateDeltas afterwards fills the delta row from
    // complete values.
    m_UpdatingUI = true;
    FillModels();
    SetField(edOrgX, 0, NUM_KIND_EAST);
    SetField(edOrgY, 0, NUM_KIND_NORTH);
    SetField(edOrgZ, 0, NUM_KIND_ELEVATION);
    SetField(edDstX, 0, NUM_KIND_EAST);
    SetField(edDstY, 0, NUM_KIND_NORTH);
    SetField(edDstZ, 0, NUM_KIND_ELEVATION);
    m_UpdatingUI = false;
    UpdateDeltas();
}

TDlgTraslaTriangolazioni::~TDlgTraslaTriangolazioni()
{
    if (m_OwnInOut && m_Document)
        m_Document->DeleteInOutObject(m_InOut);
}

void TDlgTraslaTriangolazioni::SetTexts()
{
    setWindowTitle(LoadLangString(203000));
    findChild<QLabel*>(QStringLiteral("lblModels"))->setText(LoadLangString(203001));
    btnSelAll->setText(LoadLangString(203002));
    btnSelNone->setText(LoadLangString(203003));
    btnInvSel->setText(LoadLangString(203004));
    findChild<QLabel*>(QStringLiteral("lblOrigin"))->setText(LoadLangString(203005));
    findChild<QLabel*>(QStringLiteral("lblDestination"))->setText(LoadLangString(203006));
    const char* axis[3] = {"lblX", "lblY", "lblZ"};
    const char* delta[3] = {"lblDeltaX", "lblDeltaY", "lblDeltaZ"};
    // The captions are numbered consecutively: 203007 to 203009 for the axes, 203010 to 203012 for
    // the deltas.
    for (int i = 0; i < 3; ++i) {
        findChild<QLabel*>(QString::fromLatin1(axis[i]))->setText(LoadLangString(203007 + i));
        findChild<QLabel*>(QString::fromLatin1(delta[i]))->setText(LoadLangString(203010 + i));
    }
    btnGetOrigin->setText(QStringLiteral("..."));
    btnGetDestination->setText(QStringLiteral("..."));
    btnOk->setText(LoadLangString(203013));
    btnCancel->setText(LoadLangString(203014));
}

void TDlgTraslaTriangolazioni::FillModels()
{
    if (!m_CadManager)
        return;
    // The list is walked without asking for a count: the first index that returns no model ends
    // it.
    for (int32_t i = 0;; ++i) {
        bool active = false;
        I3DModel* model = m_CadManager->I3DModelsList_GetModelByIndex(i, &active);
        if (!model)
            break;
        // Models locked against change cannot be moved.
        if (model->I3DModel_IsLockedAgainstChange())
            continue;
        QString name = model->I3DModel_GetName().trimmed();
        // The number is the row the item is about to take, not the model's index. With one locked
        // model skipped before it, a nameless model at index 2 becomes row 2 and is called M2.
        if (name.isEmpty())
            name = QStringLiteral("M%1").arg(lbModels->count() + 1);
        auto* item = new QListWidgetItem(name, lbModels);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Rows and model indexes drift apart once a locked model is skipped, so each item carries
        // its model instead of relying on its row.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(model)));
        item->setCheckState(active ? Qt::Checked : Qt::Unchecked);
    }
}

// A value that is not usable empties the field, which is how an undefined result is shown.
void TDlgTraslaTriangolazioni::SetField(QLineEdit* e, double v, int kind)
{
    e->setText(IsUsableReal(v, USABLE_LIMIT_DIALOG) ? _Double2StrW(v, kind) : QString());
}

// Serves both directions. For deltas a is the origin, b the destination and the sign -1: origin
// 100 and destination 130 give 130 - 100 = 30. For destinations a is the delta, b the origin and
// the sign 1: 100 + 30 = 130. Axes are independent, so one unreadable field blanks its own axis
// alone.
void TDlgTraslaTriangolazioni::Combine(QLineEdit* const a[3], QLineEdit* const b[3], QLineEdit* const out[3],
                                       double sign)
{
    // Each axis: out = b + sign * a, undefined when either does not scan.
    const int kinds[3] = {NUM_KIND_EAST, NUM_KIND_NORTH, NUM_KIND_ELEVATION};
    m_UpdatingUI = true;
    for (int i = 0; i < 3; ++i) {
        const double x = Scan(a[i], kinds[i]), y = Scan(b[i], kinds[i]);
        SetField(out[i], x != kUndefined && y != kUndefined ? y + sign * x : kUndefined, kinds[i]);
    }
    // The flag is cleared, not put back to its former state, so Combine must not be called while a
    // caller still holds it. Both callers check this.
    m_UpdatingUI = false;
}

void TDlgTraslaTriangolazioni::UpdateDeltas()
{
    Q_ASSERT_X(!m_UpdatingUI, "DlgTraslaTINs", "!m_UpdatingUI");
    // Q_ASSERT_X vanishes in release builds, so the test is repeated as a real exit.
    if (m_UpdatingUI)
        return;
    QLineEdit* const org[3] = {edOrgX, edOrgY, edOrgZ};
    QLineEdit* const dst[3] = {edDstX, edDstY, edDstZ};
    QLineEdit* const delta[3] = {edDeltaX, edDeltaY, edDeltaZ};
    Combine(org, dst, delta, -1.0);
}

void TDlgTraslaTriangolazioni::UpdateDestination()
{
    Q_ASSERT_X(!m_UpdatingUI, "DlgTraslaTINs", "!m_UpdatingUI");
    if (m_UpdatingUI)
        return;
    QLineEdit* const org[3] = {edOrgX, edOrgY, edOrgZ};
    QLineEdit* const dst[3] = {edDstX, edDstY, edDstZ};
    QLineEdit* const delta[3] = {edDeltaX, edDeltaY, edDeltaZ};
    Combine(delta, org, dst, 1.0);
}

// A pick that does not succeed leaves the fields as they were. The service is checked before
// hiding, so every path that hides the dialog also reaches show.
void TDlgTraslaTriangolazioni::PickInto(QLineEdit* x, QLineEdit* y, QLineEdit* z)
{
    if (!m_InOut)
        return;
    HideForPick(this);
    uint32_t euid = 0;
    double px = kUndefined, py = kUndefined, pz = kUndefined;
    if (m_InOut->GetPoint(&euid, &px, &py, &pz) == 1) {
        // All three coordinates are written under the flag, so the delta is computed once from the
        // whole point and not from a mix of new and old coordinates.
        m_UpdatingUI = true;
        SetField(x, px, NUM_KIND_EAST);
        SetField(y, py, NUM_KIND_NORTH);
        SetField(z, pz, NUM_KIND_ELEVATION);
        m_UpdatingUI = false;
        UpdateDeltas();
    }
    show();
}

void TDlgTraslaTriangolazioni::btnGetOriginClick()
{
    PickInto(edOrgX, edOrgY, edOrgZ);
}

void TDlgTraslaTriangolazioni::btnGetDestinationClick()
{
    PickInto(edDstX, edDstY, edDstZ);
}

// The vector is taken from the delta fields as text, so the models move by what is displayed
// there. Origin and destination are not consulted.
void TDlgTraslaTriangolazioni::btnOkClick()
{
    const double dx = Scan(edDeltaX, NUM_KIND_EAST);
    const double dy = Scan(edDeltaY, NUM_KIND_NORTH);
    const double dz = Scan(edDeltaZ, NUM_KIND_ELEVATION);
    std::vector<I3DModel*> chosen;
    for (int i = 0; i < lbModels->count(); ++i)
        if (lbModels->item(i)->checkState() == Qt::Checked)
            chosen.push_back(ModelOf(lbModels->item(i)));
    int error = 0;
    // An unreadable delta is reported ahead of an empty selection, and either one leaves the
    // dialog open for correction.
    if (dx == kUndefined || dy == kUndefined || dz == kUndefined)
        error = 203015;
    else if (chosen.empty())
        error = 203016;
    if (error) {
        brvMsgBox(nullptr, LoadLangString(error), windowTitle(), MB_OK | MB_ICONERROR);
        return;
    }
    // Asked last, once the input is known to be valid, because agreeing costs the undo history.
    // Declining returns to the open dialog with nothing moved.
    if (!m_Document || !m_Document->OnIrreversibleChangeAsk(true))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (I3DModel* model : chosen)
        model->I3DModel_Translate(dx, dy, dz);
    // One repaint after the loop covers all moved models.
    if (m_CadManager) {
        m_CadManager->InvalidateAllView();
        m_CadManager->DoRepaint();
    }
    QApplication::restoreOverrideCursor();
    accept();
}

// Without a document or its CAD manager no dialog appears and the result is false, the same as for
// Cancel.
bool TDlgTraslaTriangolazioni::Execute(QWidget* owner, CDocument* document)
{
    if (!document || !document->GetCadManager())
        return false;
    TDlgTraslaTriangolazioni dlg(owner, document);
    return dlg.exec() == QDialog::Accepted;
}
