/*
 * Lets the user choose where the selection's new elevation comes from and passes that choice to
 * the document. The checked radio button drives everything: EnableInputs opens only the boxes that
 * belong to it, and Apply takes the matching branch. A point picked in the drawing is written into
 * the same boxes as a typed one, so ReadPoint handles both alike. The OK button closes the dialog
 * only after Apply has succeeded. The parameter record is held by pointer and must outlive the
 * dialog.
 */
#include "survey/pointdialogs/FormImpostaQuota.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/I3DModel.h"
#include "platform/geometry/GeoTypes.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/DialogPick.h"
#include "platform/ui/MessageBox.h"
#include "survey/pointdialogs/InOutFactory.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Returns the pointer it was given with its concrete type, so a widget can be created, named and
// assigned in one expression.
template <class W> W* Named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// A typed value in the numeric library's format kind; false when it does not read.
bool ReadValue(const QLineEdit* box, int kind, double& value)
{
    // The output is overwritten even when the text does not read, so callers may use it only after
    // a true result. The kind must be the one the box was written with, as in PickPoint and
    // ReadPoint.
    value = _Str2DoubleW(box->text(), kind);
    return IsUsableReal(value);
}

// The panel of points: a button and X, Y, Z boxes per point.
QGroupBox* PointPanel(QWidget* parent, const QString& name, int count, QPushButton** buttons, QLineEdit* (*edits)[3],
                      const char* suffix)
{
    // Row 0 holds the axis titles, so point i sits on row i + 1 and axis a in column a + 1. The
    // caller's arrays need room for count points. For i = 1, a = 2 and suffix "3P" the box is
    // named "EditZ2_3P".
    auto* box = Named(new QGroupBox(parent), name);
    auto* g = new QGridLayout(box);
    g->addWidget(new QLabel(LoadLangString(104006), box), 0, 1);
    g->addWidget(new QLabel(LoadLangString(104007), box), 0, 2);
    g->addWidget(new QLabel(LoadLangString(104008), box), 0, 3);
    static const char* const axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < count; ++i) {
        buttons[i] = Named(new QPushButton(LoadLangString(104014 + i), box),
                           QStringLiteral("ButtonP%1_%2").arg(i + 1).arg(QLatin1String(suffix)));
        g->addWidget(buttons[i], i + 1, 0);
        for (int a = 0; a < 3; ++a) {
            edits[i][a] =
                Named(new QLineEdit(box),
                      QStringLiteral("Edit%1%2_%3").arg(QLatin1String(axes[a])).arg(i + 1).arg(QLatin1String(suffix)));
            g->addWidget(edits[i][a], i + 1, a + 1);
        }
    }
    return box;
}
} // namespace

TFormImpostaQuota::TFormImpostaQuota(QWidget* owner, SImpostaQuotaParams* params) : QDialog(owner), m_Params(params)
{
    setObjectName(QStringLiteral("FormImpostaQuota"));
    setWindowTitle(LoadLangString(104000));
    // All five radio buttons have the dialog itself as parent, not the point panels. Qt treats
    // buttons with the same parent as one exclusive group, so moving one into a panel would let
    // two modes be checked at once.
    rbDelta = Named(new QRadioButton(LoadLangString(104001), this), QStringLiteral("rbDelta"));
    DeltaZ = Named(new QLineEdit(this), QStringLiteral("DeltaZ"));
    rbAssoluta = Named(new QRadioButton(LoadLangString(104002), this), QStringLiteral("rbAssoluta"));
    Quota = Named(new QLineEdit(this), QStringLiteral("Quota"));
    rbQDaModello = Named(new QRadioButton(LoadLangString(104003), this), QStringLiteral("rbQDaModello"));
    cbModello = Named(new QComboBox(this), QStringLiteral("cbModello"));
    rbQDaDuePunti = Named(new QRadioButton(LoadLangString(104004), this), QStringLiteral("rbQDaDuePunti"));
    // PointPanel fills an array, while the form keeps a separate member for each button; these
    // local arrays carry the pointers across.
    QPushButton* two[2] = {};
    QGroupBox* panel2 = PointPanel(this, QStringLiteral("Panel2P"), 2, two, Edit2P, "2P");
    ButtonP1_2P = two[0];
    ButtonP2_2P = two[1];
    rbQDaTrePunti = Named(new QRadioButton(LoadLangString(104005), this), QStringLiteral("rbQDaTrePunti"));
    QPushButton* three[3] = {};
    QGroupBox* panel3 = PointPanel(this, QStringLiteral("Panel3P"), 3, three, Edit3P, "3P");
    ButtonP1_3P = three[0];
    ButtonP2_3P = three[1];
    ButtonP3_3P = three[2];

    auto* top = new QGridLayout;
    top->addWidget(rbDelta, 0, 0);
    top->addWidget(DeltaZ, 0, 1);
    top->addWidget(rbAssoluta, 1, 0);
    top->addWidget(Quota, 1, 1);
    top->addWidget(rbQDaModello, 2, 0);
    top->addWidget(cbModello, 2, 1);
    QHBoxLayout* buttons = MakeOkCancelRow(this, 104012, 104013, btnOk, btnCancel, false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(rbQDaDuePunti);
    layout->addWidget(panel2);
    layout->addWidget(rbQDaTrePunti);
    layout->addWidget(panel3);
    layout->addLayout(buttons);

    // every input starts disabled
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            (qobject_cast<QPushButton*>(w) && w != btnOk && w != btnCancel))
            w->setEnabled(false);
    // Without a CAD manager no mode is preselected and the inputs stay disabled until a radio
    // button is clicked.
    if (m_Params && m_Params->CadManager) {
        FillModels();
        rbDelta->setChecked(true);
        // setChecked does not emit clicked, so the first update has to be called directly.
        EnableInputs();
    }

    for (QRadioButton* r : {rbDelta, rbAssoluta, rbQDaModello, rbQDaDuePunti, rbQDaTrePunti})
        connect(r, &QRadioButton::clicked, this, [this] { EnableInputs(); });
    // The position in this array is the number PickPoint receives: the line's two buttons must
    // come first, then the plane's three.
    QPushButton* pickButtons[5] = {ButtonP1_2P, ButtonP2_2P, ButtonP1_3P, ButtonP2_3P, ButtonP3_3P};
    for (int i = 0; i < 5; ++i)
        connect(pickButtons[i], &QPushButton::clicked, this, [this, i] { PickPoint(i); });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (Apply())
            accept();
    });
}

void TFormImpostaQuota::FillModels()
{
    cbModello->clear();
    CCadManager* m = m_Params ? m_Params->CadManager : nullptr;
    if (!m)
        return;
    // Null models are skipped, so a row in the box can differ from the index in the manager. For
    // this reason the model pointer itself goes into the item data, and Apply reads it from there.
    // The pointer must stay valid while the dialog is open.
    for (int i = 0; i < m->I3DModelsList_GetCount(); ++i)
        if (I3DModel* model = m->I3DModelsList_GetModelByIndex(i, nullptr))
            cbModello->addItem(model->I3DModel_GetName(), QVariant::fromValue(static_cast<void*>(model)));
    // An index of -1 means no model, which Apply answers with its own message.
    cbModello->setCurrentIndex(cbModello->count() > 0 ? 0 : -1);
}

void TFormImpostaQuota::EnableInputs()
{
    DeltaZ->setEnabled(rbDelta->isChecked());
    Quota->setEnabled(rbAssoluta->isChecked());
    cbModello->setEnabled(rbQDaModello->isChecked());
    const bool two = rbQDaDuePunti->isChecked();
    const bool three = rbQDaTrePunti->isChecked();
    ButtonP1_2P->setEnabled(two);
    ButtonP2_2P->setEnabled(two);
    for (auto& row : Edit2P)
        for (QLineEdit* e : row)
            e->setEnabled(two);
    ButtonP1_3P->setEnabled(three);
    ButtonP2_3P->setEnabled(three);
    ButtonP3_3P->setEnabled(three);
    for (auto& row : Edit3P)
        for (QLineEdit* e : row)
            e->setEnabled(three);
}

void TFormImpostaQuota::PickPoint(int button)
{
    if (!m_Params || !m_Params->InOut)
        return;
    // Buttons 0 and 1 are the line's points, 2 to 4 the plane's: button 3 gives Edit3P[1], the
    // second point of the plane.
    QLineEdit* const* boxes = button < 2 ? Edit2P[button] : Edit3P[button - 2];
    HideForPick(this);
    double x = UNDEFINED_REAL, y = UNDEFINED_REAL, z = UNDEFINED_REAL;
    uint32_t euid = 0;
    // The leading :: is needed because the member function of the same name would hide the global
    // one. A failed pick resets all three values, so no half-set point reaches the boxes; they
    // then show the text of an undefined value.
    if (!::PickPoint(m_Params->InOut, QString(), x, y, z, euid))
        x = y = z = UNDEFINED_REAL;
    boxes[0]->setText(_Double2StrW(x, NUM_KIND_EAST));
    boxes[1]->setText(_Double2StrW(y, NUM_KIND_NORTH));
    boxes[2]->setText(_Double2StrW(z, NUM_KIND_ELEVATION));
    // Reached after a failed pick too, so the hidden dialog comes back in both cases.
    show();
}

bool TFormImpostaQuota::ReadPoint(QLineEdit* const boxes[3], T_POINT3D& p) const
{
    // Reading stops at the first box that does not read, which can leave p partly filled; use it
    // only when the result is true.
    return ReadValue(boxes[0], NUM_KIND_EAST, p.X) && ReadValue(boxes[1], NUM_KIND_NORTH, p.Y) &&
           ReadValue(boxes[2], NUM_KIND_ELEVATION, p.Z);
}

bool TFormImpostaQuota::Apply()
{
    CDocument* doc = m_Params ? m_Params->Document : nullptr;
    if (!doc)
        return false;
    // a value that does not read would become an undefined elevation for the whole selection:
    // it is refused and the dialog stays open
    int refused = 206721;
    double v = 0;
    if (rbDelta->isChecked()) {
        if (ReadValue(DeltaZ, NUM_KIND_ELEVATION, v)) {
            // The first argument separates the modes: false here, where v is a difference, and
            // true below, where the elevation is replaced.
            doc->TranslateSelection(false, nullptr, 0, 0, v);
            return true;
        }
    } else if (rbAssoluta->isChecked()) {
        if (ReadValue(Quota, NUM_KIND_ELEVATION, v)) {
            doc->TranslateSelection(true, nullptr, 0, 0, v);
            return true;
        }
    } else if (rbQDaModello->isChecked()) {
        const int i = cbModello->currentIndex();
        auto* model = i < 0 ? nullptr : static_cast<I3DModel*>(cbModello->itemData(i).value<void*>());
        if (model) {
            // The model supplies the elevations here, so the value passed is just 0.
            doc->TranslateSelection(true, model, 0, 0, 0);
            return true;
        }
        // No model chosen is not an unreadable number, so it gets its own message.
        refused = 206720;
    } else if (rbQDaDuePunti->isChecked()) {
        T_POINT3D p1, p2;
        if (ReadPoint(Edit2P[0], p1) && ReadPoint(Edit2P[1], p2)) {
            // The undefined third point marks the line case; the plane branch passes three real
            // points to the same call.
            doc->SetElevationByPlaneOrLine(p1, p2, T_POINT3D{UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL});
            return true;
        }
    } else if (rbQDaTrePunti->isChecked()) {
        T_POINT3D p1, p2, p3;
        if (ReadPoint(Edit3P[0], p1) && ReadPoint(Edit3P[1], p2) && ReadPoint(Edit3P[2], p3)) {
            doc->SetElevationByPlaneOrLine(p1, p2, p3);
            return true;
        }
    } else {
        // With no mode checked there is nothing to report, so the dialog stays open without a
        // message.
        return false;
    }
    // Only a branch that failed to read its input gets here; the successful ones have already
    // returned.
    brvMsgBox(this, LoadLangString(refused), windowTitle(), MB_OK | MB_ICONWARNING);
    return false;
}

bool ExecuteImpostaQuotaDialog(QWidget* owner, CDocument* document, IInOutManager* inOut)
{
    if (!document)
        return false;
    // The record lives on this stack frame, which is enough because exec returns only when the
    // dialog has closed.
    SImpostaQuotaParams params;
    params.Document = document;
    params.CadManager = document->GetCadManager();
    params.InOut = inOut;
    TFormImpostaQuota dlg(owner, &params);
    // Apply has already run inside the OK handler, so an accepted dialog means the document has
    // received the change.
    return dlg.exec() == QDialog::Accepted;
}
