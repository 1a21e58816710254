/*
 * Edits a working copy of a point cloud's 3D transform and writes it back on OK. The constructor
 * reads the record from the cloud, or takes a default one, then binds each edit box to a member of
 * m_Params, so one Transfer call moves all nine values either way. Typing a scale refreshes only
 * its parts per million label; the record changes when OK reads the boxes. OK then settles the
 * flags, asks about the irreversible change, writes, and closes only if the write succeeded.
 */
#include "terrain/models/PtCGeorefInfoDialog.h"

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/numbers/CBrvAngle.h"
#include "platform/numbers/CBrvDist.h"
#include "platform/numbers/CBrvNoBaseObj.h"
#include "platform/numbers/CBrvReal.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/ui/MessageBox.h"
#include "terrain/NamedWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Rejects NaN and infinities as well as magnitudes above 1e38; zero and negative values pass.
bool Usable(double v)
{
    return std::isfinite(v) && std::fabs(v) <= 1e38;
}

bool ValuesUsable(const tin::gcPTCLOUD3DTRANSFORMPARAMS& p)
{
    for (int k = 0; k < 3; ++k)
        if (!Usable(p.translation[k]) || !Usable(p.rotation[k]) || !Usable(p.scale[k]))
            return false;
    return true;
}

// Restores the cursor however the write ends.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

// Value initialisation zeroes every member that has no initialiser of its own, so no field is left
// undefined.
tin::gcPTCLOUD3DTRANSFORMPARAMS TPtCGeorefInfoDialog::DefaultRecord()
{
    return tin::gcPTCLOUD3DTRANSFORMPARAMS{};
}

// Both pointers may be null and neither is owned. Without a cloud the dialog shows the default
// record and OK writes nothing; without a document there is no question and no modified flag.
TPtCGeorefInfoDialog::TPtCGeorefInfoDialog(QWidget* owner, CEntityPointCloud* cloud, CDocument* document)
    : QDialog(owner), m_Cloud(cloud), m_Document(document),
      m_CadManager(document ? document->GetCadManager() : nullptr)
{
    setObjectName(QStringLiteral("PtCGeorefInfoDialog"));
    if (!m_Cloud || !m_Cloud->Get3DTransformParams(m_Params))
        m_Params = DefaultRecord();

    setWindowTitle(LoadLangString(95025));
    lblModel = NamedWidget<QLabel>(this, "lblModel");
    lblModel->setText(LoadLangString(95026));
    lblModelValue = NamedWidget<QLabel>(this, "lblModelValue");
    cbGeoRefIsActive = NamedWidget<QCheckBox>(this, "cbGeoRefIsActive");
    cbGeoRefIsActive->setText(LoadLangString(95027));
    gbParams = NamedWidget<QGroupBox>(this, "gbParams");
    gbParams->setTitle(QLatin1Char(' ') + LoadLangString(95028) + QLatin1Char(' '));
    auto* grid = new QGridLayout(gbParams);
    // The edits, names and texts arrays run in parallel, in the order translation, rotation,
    // scale, each X, Y, Z. Rows 6 to 8 are the scales, and k - 6 picks their label, so any
    // reordering must be made in all the arrays together.
    QLineEdit** edits[] = {&edTranslationX, &edTranslationY, &edTranslationZ, &edRotationX, &edRotationY,
                           &edRotationZ,    &edScaleFactorX, &edScaleFactorY, &edScaleFactorZ};
    const char* names[] = {"edTranslationX", "edTranslationY", "edTranslationZ", "edRotationX",   "edRotationY",
                           "edRotationZ",    "edScaleFactorX", "edScaleFactorY", "edScaleFactorZ"};
    const int texts[] = {95029, 95030, 95031, 95032, 95033, 95034, 95035, 95036, 95037};
    QLabel** ppm[] = {&lblScaleFactorXPPM, &lblScaleFactorYPPM, &lblScaleFactorZPPM};
    const char* ppmNames[] = {"lblScaleFactorXPPM", "lblScaleFactorYPPM", "lblScaleFactorZPPM"};
    for (int k = 0; k < 9; ++k) {
        *edits[k] = NamedWidget<QLineEdit>(gbParams, names[k]);
        grid->addWidget(new QLabel(LoadLangString(texts[k]), gbParams), k, 0);
        grid->addWidget(*edits[k], k, 1);
        if (k >= 6) {
            *ppm[k - 6] = NamedWidget<QLabel>(gbParams, ppmNames[k - 6]);
            grid->addWidget(*ppm[k - 6], k, 2);
        }
    }
    btnOk = NamedWidget<QPushButton>(this, "btnOk");
    btnOk->setText(LoadLangString(95038));
    btnOk->setDefault(true);
    btnCancel = NamedWidget<QPushButton>(this, "btnCancel");
    btnCancel->setText(LoadLangString(95039));
    auto* top = new QHBoxLayout;
    top->addWidget(lblModel);
    top->addWidget(lblModelValue, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(cbGeoRefIsActive);
    layout->addWidget(gbParams);
    layout->addLayout(buttons);

    // The numeric fields: distances in the east, north and elevation formats, angles in the
    // user's unit (radians in the record), plain reals for the scales.
    m_Fields = new CBrvNoBaseObj();
    // The fields hold addresses inside m_Params, so the record must stay in place while they
    // exist. Assigning a whole new record to it, as btnOkClick does, keeps those addresses good.
    m_Fields->Add(new CBrvDist(edTranslationX, &m_Params.translation[0], 7, 5));
    m_Fields->Add(new CBrvDist(edTranslationY, &m_Params.translation[1], 7, 6));
    m_Fields->Add(new CBrvDist(edTranslationZ, &m_Params.translation[2], 7, 7));
    m_Fields->Add(new CBrvAngle(edRotationX, &m_Params.rotation[0], 9, -1));
    m_Fields->Add(new CBrvAngle(edRotationY, &m_Params.rotation[1], 9, -1));
    m_Fields->Add(new CBrvAngle(edRotationZ, &m_Params.rotation[2], 9, -1));
    m_Fields->Add(new CBrvReal(edScaleFactorX, &m_Params.scale[0], 9));
    m_Fields->Add(new CBrvReal(edScaleFactorY, &m_Params.scale[1], 9));
    m_Fields->Add(new CBrvReal(edScaleFactorZ, &m_Params.scale[2], 9));
    m_Fields->SelectForm(this);

    m_Updating = true;
    lblModelValue->setText(m_Cloud ? m_Cloud->GetName() : QString());
    // The box is ticked only for a record that is both valid and active; an active flag on an
    // invalid record shows as off.
    cbGeoRefIsActive->setChecked(m_Params.flagValid && m_Params.flagActive);
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
    for (int k = 0; k < 3; ++k)
        ShowPPM(*ppm[k], m_Params.scale[k]);
    m_Updating = false;

    // textEdited fires for the user's typing and not for setText, so filling the boxes from code
    // does not come through here.
    connect(edScaleFactorX, &QLineEdit::textEdited, this, [this] { ScaleTyped(edScaleFactorX, lblScaleFactorXPPM); });
    connect(edScaleFactorY, &QLineEdit::textEdited, this, [this] { ScaleTyped(edScaleFactorY, lblScaleFactorYPPM); });
    connect(edScaleFactorZ, &QLineEdit::textEdited, this, [this] { ScaleTyped(edScaleFactorZ, lblScaleFactorZPPM); });
    connect(btnOk, &QPushButton::clicked, this, &TPtCGeorefInfoDialog::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// This body runs before Qt deletes the child widgets, so the edit boxes still exist while the
// fields are detached and freed.
TPtCGeorefInfoDialog::~TPtCGeorefInfoDialog()
{
    if (m_Fields) {
        m_Fields->UnselectForm();
        delete m_Fields;
    }
}

// Shows the distance from a scale of one in parts per million: 1.000025 gives 25, 0.99999 gives
// -10, and exactly 1 gives 0.
void TPtCGeorefInfoDialog::ShowPPM(QLabel* label, double scale)
{
    label->setText(FormatLangString(208013, (scale - 1.0) * 1000000.0));
}

// Parses the text for the label alone and leaves m_Params as it is. Text that gives no usable
// number shows a message in place of the figure.
void TPtCGeorefInfoDialog::ScaleTyped(QLineEdit* edit, QLabel* label)
{
    if (m_Updating)
        return;
    const double v = _Str2DoubleW(edit->text(), NUM_KIND_PLAIN);
    if (!Usable(v))
        label->setText(LoadLangString(208014));
    else
        ShowPPM(label, v);
}

// Ticked with good values writes an active record; ticked with a bad value shows the error and
// stays open. Unticked with good values keeps them as an inactive record, and unticked with a bad
// value falls back to the default record, so a transform can be switched off whatever the boxes
// contain.
void TPtCGeorefInfoDialog::btnOkClick()
{
    // A box that does not read counts as a bad value, not as the value it had.
    const bool read = m_Fields->Transfer(NUMOBJ_FROM_CONTROLS);
    const bool usable = read && ValuesUsable(m_Params);
    m_Params.flagValid = usable ? 1 : 0;
    m_Params.flagActive = cbGeoRefIsActive->isChecked() ? 1 : 0;
    if (!cbGeoRefIsActive->isChecked() && !usable) {
        m_Params = DefaultRecord();
        // The replacement record must be marked valid here, or the test below would refuse it. Its
        // active flag is the default one.
        m_Params.flagValid = 1;
    }
    // The values may have changed, so matrices computed from the old ones must not count as
    // current.
    m_Params.matricesComputed = 0;
    if (!m_Params.flagValid) {
        brvMsgBox(this, LoadLangString(208015), windowTitle(), MB_OK | MB_ICONERROR);
        return;
    }
    // The question comes before anything is written, and a refusal leaves the dialog open with the
    // cloud untouched.
    if (!m_Cloud || (m_Document && !m_Document->OnIrreversibleChangeAsk(true)))
        return;
    bool written = false;
    {
        // The inner block ends the wait cursor before a message box can appear.
        TWaitCursor wait;
        written = m_Cloud->Set3DTransformParams(m_Params);
    }
    if (m_Document)
        m_Document->SetModifiedFlag();
    if (m_CadManager)
        m_CadManager->InvalidateAllView();
    if (!written) {
        // The history is gone already: say so and let the user correct the values.
        brvMsgBox(this, LoadLangString(95024), windowTitle(), MB_OK | MB_ICONERROR);
        return;
    }
    accept();
}
