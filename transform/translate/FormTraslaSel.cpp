/*
 * Runs a dialog that moves the selected objects, keeping ten numbers in m_Values with one bound
 * edit box each. A change to an origin or destination box recomputes the deltas, and a change to a
 * delta box recomputes the destination. Picking in the drawing fills one point and takes the same
 * path as typing it. m_Busy mutes these reactions while the code itself writes boxes or shows the
 * dialog again. On OK, Confirm reads the boxes once more and hands the document only the
 * displacement and the chosen elevation rule.
 */
#include "transform/translate/FormTraslaSel.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "document/Document.h"
#include "document/IInOutManager.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/I3DModel.h"
#include "platform/numbers/CBrvDist.h"
#include "platform/numbers/NumUnits.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/DialogPick.h"
#include "platform/ui/MessageBox.h"
#include "survey/pointdialogs/InOutFactory.h"
#include "transform/rototransl/ModalRunner.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
bool Defined(double v)
{
    return IsUsableReal(v, USABLE_LIMIT_DIALOG);
}

// a op b with an undefined side taken as 0; undefined when both are.
template <class F> double Combine(double a, double b, F op)
{
    // Tested before the zeros are put in, since two undefined sides would otherwise give 0, which
    // looks like a real result. With one side missing, destination undefined and origin 30 give a
    // delta of -30.
    if (!Defined(a) && !Defined(b))
        return UNDEFINED_REAL;
    return op(Defined(a) ? a : 0.0, Defined(b) ? b : 0.0);
}

template <class W> W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

// Relies on EValue listing X, Y, Z together for each group, so adding a = 0..2 to the X entry
// walks the axes. Origin 10 and destination 25 give delta 15.
void TFormTraslaSel::DeltasFromPoints(TValues& v)
{
    for (int a = 0; a < 3; ++a)
        v[DelX + a] = Combine(v[DestX + a], v[OrigX + a], [](double d, double o) { return d - o; });
}

// The origin stays fixed and the destination follows: origin 10 and delta 5 give destination 15.
void TFormTraslaSel::DestinationFromDeltas(TValues& v)
{
    for (int a = 0; a < 3; ++a)
        v[DestX + a] = Combine(v[OrigX + a], v[DelX + a], [](double o, double d) { return o + d; });
}

TFormTraslaSel::TFormTraslaSel(QWidget* owner, TFormTraslaSelParams* params) : QDialog(owner), m_Params(params)
{
    setObjectName(QStringLiteral("FormTraslaSel"));
    setWindowTitle(LoadLangString(85000));
    CDocument* doc = m_Params ? m_Params->Document : nullptr;
    if (doc)
        doc->CreateInOutObject(&m_OwnInOut);
    m_InOut = m_OwnInOut;
    m_Values.fill(UNDEFINED_REAL);
    // Holds back FieldChanged until the boxes are filled and the radio buttons set; it is cleared
    // just before the signals are connected.
    m_Busy = true;

    auto edit = [this](const char* name) { return Named(new QLineEdit(this), name); };
    OrigineX = edit("OrigineX");
    OrigineY = edit("OrigineY");
    OrigineZ = edit("OrigineZ");
    DestinazioneX = edit("DestinazioneX");
    DestinazioneY = edit("DestinazioneY");
    DestinazioneZ = edit("DestinazioneZ");
    DeltaX = edit("DeltaX");
    DeltaY = edit("DeltaY");
    DeltaZ = edit("DeltaZ");
    Quota = edit("Quota");
    btnGetOrigine = Named(new QPushButton(QStringLiteral("..."), this), "btnGetOrigine");
    btnGetDest = Named(new QPushButton(QStringLiteral("..."), this), "btnGetDest");
    rbDelta = Named(new QRadioButton(LoadLangString(85016), this), "rbDelta");
    rbAssoluta = Named(new QRadioButton(LoadLangString(85015), this), "rbAssoluta");
    QDaModello = Named(new QRadioButton(LoadLangString(85014), this), "QDaModello");
    cbModello = Named(new QComboBox(this), "cbModello");
    PanelObjSel = Named(new QLabel(this), "PanelObjSel");

    // Origin and destination side by side, X Y Z under each other.
    auto* points = new QGridLayout;
    points->addWidget(new QLabel(LoadLangString(85005), this), 0, 1);
    points->addWidget(new QLabel(LoadLangString(85001), this), 0, 3);
    const int originLabels[3] = {85008, 85009, 85007}, destLabels[3] = {85011, 85012, 85010};
    QLineEdit* const origin[3] = {OrigineX, OrigineY, OrigineZ};
    QLineEdit* const dest[3] = {DestinazioneX, DestinazioneY, DestinazioneZ};
    for (int a = 0; a < 3; ++a) {
        points->addWidget(new QLabel(LoadLangString(originLabels[a]), this), a + 1, 0);
        points->addWidget(origin[a], a + 1, 1);
        points->addWidget(new QLabel(LoadLangString(destLabels[a]), this), a + 1, 2);
        points->addWidget(dest[a], a + 1, 3);
    }
    points->addWidget(btnGetOrigine, 4, 1);
    points->addWidget(btnGetDest, 4, 3);
    auto* deltas = new QGridLayout;
    deltas->addWidget(new QLabel(LoadLangString(85004), this), 0, 0);
    deltas->addWidget(DeltaX, 0, 1);
    deltas->addWidget(new QLabel(LoadLangString(85006), this), 1, 0);
    deltas->addWidget(DeltaY, 1, 1);
    deltas->addWidget(rbDelta, 2, 0);
    deltas->addWidget(DeltaZ, 2, 1);
    deltas->addWidget(rbAssoluta, 3, 0);
    deltas->addWidget(Quota, 3, 1);
    deltas->addWidget(QDaModello, 4, 0);
    deltas->addWidget(cbModello, 4, 1);
    QHBoxLayout* buttons = MakeOkCancelRow(this, 85002, 85003, btnOk, btnCancel, false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PanelObjSel);
    layout->addLayout(points);
    layout->addLayout(deltas);
    layout->addLayout(buttons);

    // Initial values: no displacement, elevation undefined.
    for (int i = OrigX; i <= DelZ; ++i)
        m_Values[static_cast<size_t>(i)] = 0.0;
    CCadManager* m = m_Params ? m_Params->CadManager : nullptr;
    // The translated text serves as the printf format, so each translation must keep a conversion
    // matching the integer count.
    PanelObjSel->setText(QString::asprintf(LoadLangString(5202).toUtf8().constData(), m ? m->GetSelEntityCount() : 0));
    m_Fields = new CBrvNoBaseObj();
    // boxes and kinds must follow the order of EValue, because one index ties box, value and kind
    // together: 7 is DeltaY, m_Values[DelY] and NUM_KIND_NORTH.
    QLineEdit* const boxes[ValueCount] = {OrigineX, OrigineY, OrigineZ, DestinazioneX, DestinazioneY,
                                         DestinazioneZ, DeltaX,   DeltaY,   DeltaZ,        Quota};
    const int kinds[ValueCount] = {NUM_KIND_EAST, NUM_KIND_NORTH, NUM_KIND_ELEVATION, NUM_KIND_EAST, NUM_KIND_NORTH,
                                   NUM_KIND_ELEVATION, NUM_KIND_EAST, NUM_KIND_NORTH, NUM_KIND_ELEVATION,
                                   NUM_KIND_ELEVATION};
    for (int i = 0; i < ValueCount; ++i) {
        // Each field keeps the address of its entry in m_Values, so that array must stay in place
        // as long as the fields exist.
        m_Field[static_cast<size_t>(i)] =
            m_Fields->Add(new CBrvDist(boxes[i], &m_Values[static_cast<size_t>(i)], kinds[i]));
        // Indexes 6 to 8 rebuild the destination and 0 to 5 the deltas. Elevation gets no callback
        // because neither relation uses it.
        const bool delta = i >= DelX && i <= DelZ;
        if (i != Elevation)
            m_Field[static_cast<size_t>(i)]->SetOnChange(
                [this, delta](CBrvNoBaseObj& f) { FieldChanged(f, delta); });
    }
    m_Fields->SelectForm(this);
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
    if (m) {
        // The item data holds the model pointer as void*, so Confirm must cast it back to exactly
        // I3DModel*. The combo box does not own the models.
        for (int i = 0; i < m->I3DModelsList_GetCount(); ++i)
            if (I3DModel* model = m->I3DModelsList_GetModelByIndex(i, nullptr))
                cbModello->addItem(model->I3DModel_GetName(), QVariant::fromValue(static_cast<void*>(model)));
    }
    cbModello->setCurrentIndex(cbModello->count() > 0 ? 0 : -1);
    // Without a model the rule would have nothing to take the elevations from.
    QDaModello->setEnabled(cbModello->count() > 0);
    // The toggled signals are not connected yet, so the matching inputs have to be enabled by a
    // direct call.
    rbDelta->setChecked(true);
    EnableElevationInputs();
    m_Busy = false;

    // Switching rules toggles two buttons, so this runs for each of them; it only reads the
    // checked states, and the last call settles the result.
    for (QRadioButton* r : {rbDelta, rbAssoluta, QDaModello})
        connect(r, &QRadioButton::toggled, this, [this] { EnableElevationInputs(); });
    connect(btnGetOrigine, &QPushButton::clicked, this, &TFormTraslaSel::PickOrigin);
    connect(btnGetDest, &QPushButton::clicked, this, &TFormTraslaSel::PickDestination);
    // The dialog closes only when Confirm succeeds; otherwise it stays open with the entries
    // intact.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (Confirm())
            accept();
    });
}

// The fields are detached and deleted here while the edit boxes still exist, as Qt destroys the
// child widgets later, in the base destructor. Only the pick service obtained from the document is
// given back, not one set through SetInOutManager. m_Params must therefore outlive the dialog.
TFormTraslaSel::~TFormTraslaSel()
{
    if (m_Fields) {
        m_Fields->UnselectForm();
        delete m_Fields;
    }
    if (m_OwnInOut && m_Params && m_Params->Document)
        m_Params->Document->DeleteInOutObject(m_OwnInOut);
}

void TFormTraslaSel::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_Busy)
        return; // shown again after a pick
    // On an ordinary show the origin and the deltas lead, and the destination is rebuilt from
    // them.
    EnableElevationInputs();
    ReadFields();
    DestinationFromDeltas(m_Values);
    WriteFields(nullptr);
}

void TFormTraslaSel::ReadFields()
{
    for (CBrvNoBaseObj* f : m_Field)
        f->TransferField(NUMOBJ_FROM_CONTROLS);
}

void TFormTraslaSel::WriteFields(const CBrvNoBaseObj* except)
{
    // The earlier state is restored rather than cleared, so a caller that is already busy stays
    // so.
    const bool busy = m_Busy;
    m_Busy = true;
    for (CBrvNoBaseObj* f : m_Field)
        if (f != except)
            f->TransferField(NUMOBJ_TO_CONTROLS);
    m_Busy = busy;
}

// With origin 100 and destination 130 the delta is 30. Typing delta 50 moves the destination to
// 150; typing origin 110 after that keeps 150 and makes the delta 40.
void TFormTraslaSel::FieldChanged(const CBrvNoBaseObj& field, bool delta)
{
    if (m_Busy)
        return;
    ReadFields();
    if (delta)
        DestinationFromDeltas(m_Values);
    else
        DeltasFromPoints(m_Values);
    // The box being edited is left out so that its text is not rewritten while the user types.
    WriteFields(&field);
}

void TFormTraslaSel::EnableElevationInputs()
{
    DeltaZ->setEnabled(rbDelta->isChecked());
    Quota->setEnabled(rbAssoluta->isChecked());
    cbModello->setEnabled(QDaModello->isChecked());
}

// first must be OrigX or DestX, as the picked x, y and z go into that entry and the two after it.
// A pick that fails changes no value, and the dialog comes back either way.
void TFormTraslaSel::Pick(int first)
{
    if (!m_InOut)
        return;
    const bool busy = m_Busy;
    m_Busy = true; // hiding and showing again is no new start
    HideForPick(this);
    double x = UNDEFINED_REAL, y = UNDEFINED_REAL, z = UNDEFINED_REAL;
    uint32_t euid = 0;
    const bool picked = ::PickPoint(m_InOut, LoadLangString(4100), x, y, z, euid);
    m_Busy = busy;
    if (picked) {
        // Reading must come before the picked values are stored: done later, it would overwrite
        // them with the old text; left out, entries not yet read could be lost when all boxes are
        // rewritten.
        ReadFields();
        m_Values[static_cast<size_t>(first)] = x;
        m_Values[static_cast<size_t>(first + 1)] = y;
        m_Values[static_cast<size_t>(first + 2)] = z;
        DeltasFromPoints(m_Values);
        WriteFields(nullptr);
    }
    // Set again so that showEvent returns early instead of rebuilding the destination from the
    // deltas.
    m_Busy = true;
    show();
    m_Busy = busy;
}

void TFormTraslaSel::PickOrigin()
{
    Pick(OrigX);
}

void TFormTraslaSel::PickDestination()
{
    Pick(DestX);
}

// Origin and destination never reach the document themselves; they count only through the deltas
// derived from them.
bool TFormTraslaSel::Confirm()
{
    CDocument* doc = m_Params ? m_Params->Document : nullptr;
    if (!doc)
        return false;
    ReadFields();
    // An undefined delta is no move along that axis, never a move to the undefined real.
    const double dx = Defined(m_Values[DelX]) ? m_Values[DelX] : 0.0;
    const double dy = Defined(m_Values[DelY]) ? m_Values[DelY] : 0.0;
    if (QDaModello->isChecked()) {
        // The index is -1 when the list is empty, which leaves model null and leads to the message
        // below.
        const int i = cbModello->currentIndex();
        auto* model = i < 0 ? nullptr : static_cast<I3DModel*>(cbModello->itemData(i).value<void*>());
        if (!model) {
            brvMsgBox(this, LoadLangString(209035), windowTitle(), MB_OK | MB_ICONWARNING);
            return false;
        }
        // The first argument is true when elevations are replaced, from a model or from Quota, and
        // false when DelZ shifts them. With a model the last number is a plain 0.
        doc->TranslateSelection(true, model, dx, dy, 0.0);
    } else if (rbAssoluta->isChecked()) {
        doc->TranslateSelection(true, nullptr, dx, dy, m_Values[Elevation]);
    } else {
        doc->TranslateSelection(false, nullptr, dx, dy, m_Values[DelZ]);
    }
    return true;
}

bool ExecuteTraslaSelDialog(QWidget* owner, CDocument* document)
{
    if (!document || !document->GetCadManager())
        return false;
    // Declared before the dialog, so it is destroyed after it; the dialog's destructor still reads
    // the document through it.
    TFormTraslaSelParams params;
    params.Document = document;
    params.CadManager = document->GetCadManager();
    TFormTraslaSel dialog(owner, &params);
    return RunRotoTraslaModal(dialog) == QDialog::Accepted;
}
