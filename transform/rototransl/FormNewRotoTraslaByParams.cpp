/*
 * Lets the user type or pick the angle, origin, scales and translation of a roto-translation and
 * builds the transformation object from them. Number objects in m_Fields tie each edit to a
 * member, and Transfer moves values one way or the other, so code that changes members must first
 * read the controls and afterwards write them back. UpdateOk allows OK only for usable values;
 * Confirm then runs the options dialog, and only its acceptance closes this one.
 * MakeTransformation works from the members Confirm last read.
 */
#include "transform/rototransl/FormNewRotoTraslaByParams.h"

#include "document/IInOutManager.h"
#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/CBrvAngle.h"
#include "platform/numbers/CBrvDist.h"
#include "platform/numbers/CBrvReal.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/DialogPick.h"
#include "transform/rototransl/FormFattoreDiScala.h"
#include "transform/rototransl/ModalRunner.h"
#include "transform/rototransl/NewRTOptionsDialog.h"
#include "transform/rototransl/ParamRotoTraslaObj.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>
#include <vector>

namespace {
// Undefined values are held as numbers of huge magnitude, such as the -1e100 set by
// PickTranslation, so a plain range test rejects them.
bool Within(double v)
{
    return std::fabs(v) <= 1e45; // NaN fails too
}

} // namespace

TFormNewRotoTraslaByParams::TFormNewRotoTraslaByParams(QWidget* owner, CDocument* document)
    : QDialog(owner), m_Document(document), m_Manager(document ? document->GetCadManager() : nullptr)
{
    setObjectName(QStringLiteral("FormNewRotoTraslaByParams"));
    setWindowTitle(LoadLangString(211200));
    // The in-out object comes from the document and goes back to it in the destructor, so the
    // document must outlive the dialog. Without a document the dialog still works for typed
    // values, and picks do nothing.
    if (document)
        document->CreateInOutObject(&m_OwnInOut);
    m_InOut = m_OwnInOut;

    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    Angolo = edit("Angolo");
    FattoreScalaX = edit("FattoreScalaX");
    FattoreScalaY = edit("FattoreScalaY");
    OrigineX = edit("OrigineX");
    OrigineY = edit("OrigineY");
    TraslaX = edit("TraslaX");
    TraslaY = edit("TraslaY");
    rbCW = new QRadioButton(LoadLangString(211211), this);
    rbCW->setObjectName(QStringLiteral("rbCW"));
    rbCCW = new QRadioButton(LoadLangString(211212), this);
    rbCCW->setObjectName(QStringLiteral("rbCCW"));
    rbCW->setChecked(true); // an angle picked as a difference of azimuths is clockwise
    const QString dots = QStringLiteral("...");
    btnGetAngolo = button(dots, "btnGetAngolo");
    btnGetOrigine = button(dots, "btnGetOrigine");
    btnBaricentro = button(LoadLangString(211206), "btnBaricentro");
    btnGetTrasla = button(dots, "btnGetTrasla");
    btnScala = button(dots, "btnScala");
    btnScalaY = button(dots, "btnScalaY");
    // The common texts replace the form's own.
    BTN_OK = button(LoadLangString(500), "BTN_OK");
    btnCancel = button(LoadLangString(504), "btnCancel");
    BTN_OK->setDefault(true);
    for (QPushButton* b : {btnGetAngolo, btnGetOrigine, btnGetTrasla, btnScala, btnScalaY})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(dots) + 24);

    auto* title = new QLabel(LoadLangString(211201), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* description = new QLabel(LoadLangString(211202), this);
    description->setWordWrap(true);
    auto* grid = new QGridLayout;
    // The row number advances in the last item added to each line, so reordering these calls
    // shifts the cells.
    int row = 0;
    grid->addWidget(new QLabel(LoadLangString(211203), this), row, 0);
    grid->addWidget(Angolo, row, 1);
    grid->addWidget(btnGetAngolo, row, 2);
    auto* direction = new QHBoxLayout;
    direction->addWidget(rbCW);
    direction->addWidget(rbCCW);
    grid->addLayout(direction, row++, 3);
    grid->addWidget(new QLabel(LoadLangString(211205), this), row, 0);
    grid->addWidget(OrigineX, row, 1);
    grid->addWidget(OrigineY, row, 2);
    auto* originButtons = new QHBoxLayout;
    originButtons->addWidget(btnGetOrigine);
    originButtons->addWidget(btnBaricentro);
    grid->addLayout(originButtons, row++, 3);
    grid->addWidget(new QLabel(LoadLangString(211204), this), row, 0);
    grid->addWidget(FattoreScalaX, row, 1);
    grid->addWidget(btnScala, row++, 2);
    grid->addWidget(new QLabel(LoadLangString(211210), this), row, 0);
    grid->addWidget(FattoreScalaY, row, 1);
    grid->addWidget(btnScalaY, row++, 2);
    grid->addWidget(new QLabel(LoadLangString(211207), this), row, 0);
    grid->addWidget(TraslaX, row, 1);
    grid->addWidget(TraslaY, row, 2);
    grid->addWidget(btnGetTrasla, row++, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BTN_OK);
    buttons->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(title);
    main->addWidget(description);
    main->addLayout(grid);
    main->addLayout(buttons);

    // Each number object is bound to an edit and to the member it fills. The members are written
    // to the controls before the final UpdateOk, which reads them back.
    m_Fields = new CBrvNoBaseObj();
    CBrvNoBaseObj* angle = m_Fields->Add(new CBrvAngle(Angolo, &m_Angle));
    m_Fields->Add(new CBrvDist(OrigineX, &m_OriginX));
    m_Fields->Add(new CBrvDist(OrigineY, &m_OriginY));
    m_Fields->Add(new CBrvDist(TraslaX, &m_TraslaX));
    m_Fields->Add(new CBrvDist(TraslaY, &m_TraslaY));
    m_Fields->Add(new CBrvReal(FattoreScalaX, &m_ScaleX, 7));
    m_Fields->Add(new CBrvReal(FattoreScalaY, &m_ScaleY, 7));
    m_Fields->SelectForm(this);
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
    angle->SetOnChange([this](CBrvNoBaseObj&) { UpdateOk(); });
    // textEdited is emitted for typing only, not for setText, so writing the controls from code
    // does not run UpdateOk through these connections.
    for (QLineEdit* e : {FattoreScalaX, FattoreScalaY, OrigineX, OrigineY, TraslaX, TraslaY})
        connect(e, &QLineEdit::textEdited, this, &TFormNewRotoTraslaByParams::UpdateOk);

    connect(btnGetAngolo, &QPushButton::clicked, this, &TFormNewRotoTraslaByParams::PickAngle);
    connect(btnGetOrigine, &QPushButton::clicked, this, &TFormNewRotoTraslaByParams::PickOrigin);
    connect(btnBaricentro, &QPushButton::clicked, this, &TFormNewRotoTraslaByParams::PickCentroid);
    connect(btnGetTrasla, &QPushButton::clicked, this, &TFormNewRotoTraslaByParams::PickTranslation);
    connect(btnScala, &QPushButton::clicked, this, [this] { PickScale(false); });
    connect(btnScalaY, &QPushButton::clicked, this, [this] { PickScale(true); });
    // OK goes to Confirm rather than to accept, since the options have to be accepted first.
    connect(BTN_OK, &QPushButton::clicked, this, &TFormNewRotoTraslaByParams::Confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateOk();
}

TFormNewRotoTraslaByParams::~TFormNewRotoTraslaByParams()
{
    if (m_OwnInOut && m_Document)
        m_Document->DeleteInOutObject(m_OwnInOut);
    // The number objects refer to the edits, which are still alive here: child widgets are
    // destroyed later, by the base class.
    if (m_Fields) {
        m_Fields->UnselectForm();
        delete m_Fields;
    }
}

bool TFormNewRotoTraslaByParams::IsClockwise() const
{
    return rbCW->isChecked();
}

// Showing rewrites the edits from the members, so text typed but not yet read would be lost; Pick
// reads the controls before it hides the form for this reason.
void TFormNewRotoTraslaByParams::showEvent(QShowEvent* e)
{
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
    QDialog::showEvent(e);
}

// Reads the controls into the members as a side effect, then judges them. A member set by code
// must therefore be transferred to the controls before this call, or the old text overwrites it.
void TFormNewRotoTraslaByParams::UpdateOk()
{
    m_Fields->Transfer(NUMOBJ_FROM_CONTROLS);
    // A scale of 0 would collapse the selection and a negative one mirror it.
    const bool ok = Within(m_Angle) && Within(m_ScaleX) && Within(m_ScaleY) && Within(m_OriginX) &&
                    Within(m_OriginY) && Within(m_TraslaX) && Within(m_TraslaY) && m_ScaleX > 0 && m_ScaleY > 0;
    BTN_OK->setEnabled(ok);
}

void TFormNewRotoTraslaByParams::Info(int id)
{
    // The string is kept in a local because utf16() points into it and must stay valid during the
    // call.
    const QString text = LoadLangString(id);
    if (m_InOut)
        m_InOut->ShowMessage(reinterpret_cast<const char16_t*>(text.utf16()));
}

void TFormNewRotoTraslaByParams::Prompt(int id)
{
    const QString text = LoadLangString(id);
    if (m_InOut)
        m_InOut->ShowPrompt(reinterpret_cast<const char16_t*>(text.utf16()));
}

// Frame shared by all picks: saves the typed values, hides the form, runs the pick, then writes
// the members back and shows the form again if it was visible. The callback may set members
// freely, and a message of 0 shows none.
template <class F>
void TFormNewRotoTraslaByParams::Pick(int message, F&& pick)
{
    m_Fields->Transfer(NUMOBJ_FROM_CONTROLS);
    const bool wasVisible = isVisible();
    HideForPick(this);
    if (message)
        Info(message);
    // The callbacks use m_InOut without testing it, and rely on this check.
    if (m_InOut)
        pick();
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
    if (wasVisible)
        show();
    UpdateOk();
}

void TFormNewRotoTraslaByParams::PickAngle()
{
    Pick(720, [this] {
        uint32_t euid = 0;
        double a = 0;
        // The pick goes to a local first, so a cancelled one keeps the angle already entered.
        if (m_InOut->GetAngle(&euid, &a) == 1)
            m_Angle = a;
    });
}

void TFormNewRotoTraslaByParams::PickOrigin()
{
    Pick(721, [this] {
        uint32_t euid = 0;
        double z = 0;
        // A cancelled pick leaves both undefined: OK waits until they are typed.
        m_InOut->GetPoint(&euid, &m_OriginX, &m_OriginY, &z);
    });
}

// Sets the origin to the centre of gravity of a picked polyline. A cancelled pick, an open
// polyline or one with fewer than three vertices leaves the origin as it was.
void TFormNewRotoTraslaByParams::PickCentroid()
{
    Pick(722, [this] {
        uint32_t euid = 0;
        if (m_InOut->GetPolyline(&euid) != 1 || !m_Manager)
            return;
        auto* e = dynamic_cast<CEntityPLine*>(m_Manager->FindEntityByEUID(euid));
        if (!e || !e->IsClosed() || e->GetVertexCount() <= 2)
            return;
        std::vector<T_POINT3D> pts;
        SVertex v;
        for (bool ok = e->FirstVertex(v); ok; ok = e->NextVertex(v))
            pts.push_back(T_POINT3D{v.X, v.Y, v.Z});
        T_POINT3D c{};
        // The elevations are passed in, but only X and Y of the result are used.
        if (lcPolygonCenterOfGravity3d(pts.data(), int(pts.size()), c)) {
            m_OriginX = c.X;
            m_OriginY = c.Y;
        }
    });
}

// The translation is the second point minus the first: from (100, 50) to (130, 45) it is 30 and
// -5.
void TFormNewRotoTraslaByParams::PickTranslation()
{
    Pick(723, [this] {
        uint32_t euid = 0;
        double x1 = 0, y1 = 0, z = 0, x2 = 0, y2 = 0;
        Prompt(724);
        const bool first = m_InOut->GetPoint(&euid, &x1, &y1, &z) == 1;
        Prompt(725);
        // The second point is not asked for when the first was cancelled.
        const bool second = first && m_InOut->GetPoint(&euid, &x2, &y2, &z) == 1;
        // A cancelled point leaves the translation undefined, so OK waits for a typed one.
        m_TraslaX = second ? x2 - x1 : -1e100;
        m_TraslaY = second ? y2 - y1 : -1e100;
    });
}

// Computes one scale as real length over measured length: 50 measured and 100 real give 2. The
// flag y selects the Y scale, otherwise X is set.
void TFormNewRotoTraslaByParams::PickScale(bool y)
{
    double measured = 0;
    Pick(752, [&] {
        uint32_t euid = 0;
        // Zero marks a failed measurement; the dialog still opens, but the test on measured below
        // then keeps the old scale.
        if (m_InOut->GetDistance(&euid, 0, &measured) != 1 || !std::isfinite(measured))
            measured = 0;
    });
    TFormFattoreDiScala scale(this);
    const QString text = _Double2StrW(measured, 5);
    scale.MisuraCad->setText(text);
    // Both edits start with the same text, so confirming without a change gives a scale of about
    // 1.
    scale.MisuraReale->setText(text);
    if (RunRotoTraslaModal(scale) != QDialog::Accepted)
        return;
    const double real = _Str2DoubleW(scale.MisuraReale->text(), 5);
    // The lower limit avoids dividing by zero or by a tiny length. A zero or negative real length
    // does pass, and UpdateOk then disables OK.
    if (measured > 0.001 && std::isfinite(real)) {
        (y ? m_ScaleY : m_ScaleX) = real / measured;
        m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
    }
    UpdateOk();
}

// Checks the values once more and asks for the options. Cancelling them returns to this form with
// its values intact, and options and models are stored only on acceptance.
void TFormNewRotoTraslaByParams::Confirm()
{
    m_Fields->Transfer(NUMOBJ_FROM_CONTROLS);
    UpdateOk();
    if (!BTN_OK->isEnabled())
        return;
    // Declared before the dialog that holds its address, so it is destroyed after it.
    TNewRTOptionsDialogParams params;
    params.document = m_Document;
    TNewRTOptionsDialog options(this, &params);
    if (RunRotoTraslaModal(options) != QDialog::Accepted)
        return;
    m_Options = params.options;
    m_Models = std::move(params.models);
    accept();
}

namespace {
// Writes with the offset rule the report uses for reading: offsets start 16 bytes before data, and
// memcpy avoids any need for alignment.
void PutDouble(GfxRotoTransStreamableCoeffs& r, size_t offset, double v)
{
    std::memcpy(r.data + offset - 16, &v, sizeof v);
}
} // namespace

std::unique_ptr<CRotoTraslaBaseObj> TFormNewRotoTraslaByParams::MakeTransformation() const
{
    if (m_ScaleX != m_ScaleY) {
        // Kind 20 turns clockwise for a positive angle.
        const double a = (IsClockwise() ? 1.0 : -1.0) * m_Angle;
        GfxRotoTransStreamableCoeffs r;
        r.kind = 20;
        PutDouble(r, GfxRotoTransStreamableCoeffs::B20_XB, m_OriginX);
        PutDouble(r, GfxRotoTransStreamableCoeffs::B20_YB, m_OriginY);
        PutDouble(r, GfxRotoTransStreamableCoeffs::B20_K, m_ScaleX);
        PutDouble(r, GfxRotoTransStreamableCoeffs::B20_M, m_ScaleY);
        PutDouble(r, GfxRotoTransStreamableCoeffs::B20_COS, std::cos(a));
        PutDouble(r, GfxRotoTransStreamableCoeffs::B20_SIN, std::sin(a));
        // Kind 20 stores where the origin ends up, not the shift: origin 100 with translation 30
        // is written as 130.
        PutDouble(r, GfxRotoTransStreamableCoeffs::B20_DSTX, m_OriginX + m_TraslaX);
        PutDouble(r, GfxRotoTransStreamableCoeffs::B20_DSTY, m_OriginY + m_TraslaY);
        auto standard = std::make_unique<CStandardRotoTraslaObj>();
        // The caller gets null when the solver refuses the coefficients, and has to test for it.
        if (!standard->SetSolverParams(&r))
            return nullptr;
        return standard;
    }
    // The parametric object turns counter-clockwise for a positive angle.
    auto param = std::make_unique<CParamRotoTraslaObj>();
    param->SetParams(T_POINT2D{m_OriginX, m_OriginY}, (IsClockwise() ? -1.0 : 1.0) * m_Angle, m_ScaleX, m_TraslaX,
                     m_TraslaY);
    return param;
}
