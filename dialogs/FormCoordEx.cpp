/*
 * Edits a destination point relative to a pole in three linked forms: coordinates, deltas, and
 * direction with distance and square offset. A typed value goes from its box into the caller's
 * record, then DirectionChanged, DeltasChanged or DestinationChanged recomputes the other forms
 * and Show refreshes their boxes. The last two share Derive, which needs the coordinates and
 * deltas already in step. Picks and point codes join the same paths. The record changes while the
 * dialog is open, so it must outlive the dialog, and the result of the hook tells the caller
 * whether to use it.
 */
#include "dialogs/FormCoordEx.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "document/Document.h"
#include "document/DocumentAsk.h"
#include "document/IInOutManager.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/CBrvAngle.h"
#include "platform/numbers/CBrvDist.h"
#include "platform/geometry/GeometryPrimitives.h"
#include "platform/ui/DialogPick.h"
#include "survey/pointdialogs/InOutFactory.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr double U = UNDEFINED_REAL;
constexpr double kHalfPi = 1.5707963267948966;

// Takes the root of the magnitude, so a difference of squares that rounding leaves at -1e-12 gives
// 1e-6 and not NaN. NaN, infinity and magnitudes above 1e38 give the undefined value, so the
// square of an undefined coordinate does not pass as a distance.
double RootOfAbs(double v)
{
    return std::isfinite(v) && std::abs(v) <= 1e38 ? std::sqrt(std::abs(v)) : U;
}

QLineEdit* Edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// The label is created without a parent; the layout, already set on a group or page, gives it one.
void Row(QGridLayout* g, int row, int labelId, QLineEdit* e)
{
    g->addWidget(new QLabel(LoadLangString(labelId)), row, 0);
    g->addWidget(e, row, 1);
}
} // namespace

TFormCoordEx::TFormCoordEx(QWidget* owner, TFormCoordExParams* params) : QDialog(owner), m_P(params)
{
    setObjectName(QStringLiteral("FormCoordEx"));
    setWindowTitle(LoadLangString(37000));
    if (m_P && m_P->Document)
        m_InOut = CreatePointDialogInOut(this, m_P->Document);

    auto* pole = new QGroupBox(LoadLangString(37005), this);
    PoloX = Edit(pole, "PoloX");
    PoloY = Edit(pole, "PoloY");
    PoloZ = Edit(pole, "PoloZ");
    btnPikPolo = new QPushButton(QStringLiteral("..."), pole);
    btnPikPolo->setObjectName(QStringLiteral("btnPikPolo"));
    auto* pg = new QGridLayout(pole);
    Row(pg, 0, 37011, PoloX);
    Row(pg, 1, 37012, PoloY);
    Row(pg, 2, 37013, PoloZ);
    pg->addWidget(btnPikPolo, 0, 2);
    for (QLineEdit* e : {PoloX, PoloY, PoloZ}) {
        // the pole changes only through its pick
        e->setReadOnly(true);
        e->setEnabled(false);
    }

    auto* dest = new QGroupBox(LoadLangString(37001), this);
    DestX = Edit(dest, "DestX");
    DestY = Edit(dest, "DestY");
    DestZ = Edit(dest, "DestZ");
    Codice = Edit(dest, "Codice");
    btnPikDest = new QPushButton(QStringLiteral("..."), dest);
    btnPikDest->setObjectName(QStringLiteral("btnPikDest"));
    auto* dg = new QGridLayout(dest);
    Row(dg, 0, 37006, DestX);
    Row(dg, 1, 37009, DestY);
    Row(dg, 2, 37010, DestZ);
    Row(dg, 3, 37021, Codice);
    dg->addWidget(btnPikDest, 0, 2);

    auto* deltas = new QGroupBox(this);
    DeltaX = Edit(deltas, "DeltaX");
    DeltaY = Edit(deltas, "DeltaY");
    DeltaZ = Edit(deltas, "DeltaZ");
    auto* tg = new QGridLayout(deltas);
    Row(tg, 0, 37014, DeltaX);
    Row(tg, 1, 37015, DeltaY);
    Row(tg, 2, 37016, DeltaZ);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    tsAngolo = new QWidget(PageControl);
    tsAngolo->setObjectName(QStringLiteral("tsAngolo"));
    AngRif = Edit(tsAngolo, "AngRif");
    Angolo = Edit(tsAngolo, "Angolo");
    rbAngolo = new QRadioButton(LoadLangString(37017), tsAngolo);
    rbAngolo->setObjectName(QStringLiteral("rbAngolo"));
    rbSquadro = new QRadioButton(LoadLangString(37018), tsAngolo);
    rbSquadro->setObjectName(QStringLiteral("rbSquadro"));
    tsDistanza = new QWidget(PageControl);
    tsDistanza->setObjectName(QStringLiteral("tsDistanza"));
    Distanza = Edit(tsDistanza, "Distanza");
    Squadro = Edit(tsDistanza, "Squadro");
    auto* ag = new QGridLayout(tsAngolo);
    Row(ag, 0, 37007, AngRif);
    ag->addWidget(rbAngolo, 1, 0);
    ag->addWidget(Angolo, 1, 1);
    ag->addWidget(rbSquadro, 2, 0);
    auto* sg = new QGridLayout(tsDistanza);
    Row(sg, 0, 37008, Distanza);
    sg->addWidget(new QLabel(LoadLangString(37018)), 1, 0);
    sg->addWidget(Squadro, 1, 1);
    PageControl->addTab(tsAngolo, LoadLangString(37019));
    PageControl->addTab(tsDistanza, LoadLangString(37020));

    btnMisura = new QPushButton(LoadLangString(37002), this);
    btnMisura->setObjectName(QStringLiteral("btnMisura"));
    // The button takes no focus when clicked, so the box to be measured stays the current one.
    btnMisura->setFocusPolicy(Qt::NoFocus);

    auto* top = new QHBoxLayout;
    top->addWidget(pole);
    top->addWidget(dest);
    auto* middle = new QHBoxLayout;
    middle->addWidget(deltas);
    middle->addWidget(PageControl);
    QHBoxLayout* buttons = MakeOkCancelRow(this, 37003, 37004, btnOk, btnCancel, true);
    buttons->insertWidget(0, btnMisura);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addLayout(buttons);

    // the numeric fields over the record, in their order
    static TFormCoordExParams spare;
    // Without a record the fields still need addresses to bind to; the edit and pick handlers test
    // m_P and do nothing in that case.
    TFormCoordExParams& p = m_P ? *m_P : spare;
    // Codice stays out of this list: it holds text, has its own handler, and FieldOf returns null
    // for it.
    m_Fields = new CBrvNoBaseObj();
    m_Fields->Add(new CBrvDist(PoloX, &p.RefX, NUM_KIND_DISTANCE));
    m_Fields->Add(new CBrvDist(PoloY, &p.RefY, NUM_KIND_DISTANCE));
    m_Fields->Add(new CBrvDist(PoloZ, &p.RefZ, NUM_KIND_DISTANCE));
    m_Fields->Add(new CBrvDist(DeltaX, &p.DX, NUM_KIND_DISTANCE));
    m_Fields->Add(new CBrvDist(DeltaY, &p.DY, NUM_KIND_DISTANCE));
    m_Fields->Add(new CBrvDist(DeltaZ, &p.DZ, NUM_KIND_DISTANCE));
    m_Fields->Add(new CBrvDist(Distanza, &p.Distance, NUM_KIND_DISTANCE));
    m_Fields->Add(new CBrvAngle(AngRif, &p.DialogBaseAngle));
    m_Fields->Add(new CBrvAngle(Angolo, &p.Angle));
    m_Fields->Add(new CBrvDist(Squadro, &p.SquareOffset, NUM_KIND_DISTANCE));
    m_Fields->Add(new CBrvDist(DestX, &p.X, NUM_KIND_DISTANCE));
    m_Fields->Add(new CBrvDist(DestY, &p.Y, NUM_KIND_DISTANCE));
    m_Fields->Add(new CBrvDist(DestZ, &p.Z, NUM_KIND_DISTANCE));
    m_Fields->SelectForm(this);

    // the start values
    p.Distance = 0;
    p.Angle = 0;
    // The pole alone is tested beforehand; an unusable destination is caught by testing the
    // results instead.
    if (IsUsableReal(p.RefX) && IsUsableReal(p.RefY)) {
        const T_POINT2D a{p.RefX, p.RefY}, b{p.X, p.Y};
        const double d = lcCalcSqrtDistance(a, b);
        const double az = lcAzimut(a, b);
        if (IsUsableReal(d) && IsUsableReal(az)) {
            p.Distance = d;
            // The angle is relative to the base and is not brought back into one turn: azimuth 45
            // degrees with base 90 degrees gives -45 degrees, held in radians.
            p.Angle = angRound0_2PIGRE(az) - p.BaseAngle;
        }
        // Written as a negated comparison so that NaN, which fails it, also falls back to 0.
        if (!(std::abs(p.Distance) <= 1e45) || !(std::abs(p.Angle) <= 1e45)) {
            p.Distance = 0;
            p.Angle = 0;
        }
    }
    // The dialog edits this working copy of the base angle; BaseAngle itself is only read here.
    p.DialogBaseAngle = p.BaseAngle;
    p.SquareOffset = 0;
    rbAngolo->setChecked(true);

    // textEdited reports typing and not setText, so refreshing a box does not start another
    // calculation.
    for (QLineEdit* e : {DeltaX, DeltaY, DeltaZ, Distanza, AngRif, Angolo, Squadro, DestX, DestY, DestZ})
        connect(e, &QLineEdit::textEdited, this, [this, e] { Edited(e); });
    connect(Codice, &QLineEdit::textEdited, this, [this] { CodeChanged(); });
    connect(btnPikPolo, &QPushButton::clicked, this, [this] { PickPole(); });
    connect(btnPikDest, &QPushButton::clicked, this, [this] { PickDestination(); });
    connect(btnMisura, &QPushButton::clicked, this, [this] { Measure(); });
    // Hiding the dialog moves the focus away, so the last bound box is remembered for Measure. An
    // edit box outside the field list, such as Codice, does not replace it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (auto* e = qobject_cast<QLineEdit*>(now); e && FieldOf(e))
            m_LastFocus = e;
    });
}

// The fields are released while their edit boxes still exist, since Qt destroys the children after
// this body.
TFormCoordEx::~TFormCoordEx()
{
    m_Fields->UnselectForm();
    delete m_Fields;
    DeletePointDialogInOut(m_P ? m_P->Document : nullptr, m_InOut);
}

// The constructor puts the start values in the record only; the boxes receive them here, on each
// show. m_Updating marks writes made by the program, so that the handlers do not take them for
// typing.
void TFormCoordEx::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    m_Updating = true;
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
    m_Updating = false;
    PageControl->setCurrentWidget(tsDistanza);
}

bool TFormCoordEx::IsSquareMode() const
{
    return rbSquadro->isChecked();
}

CBrvNoBaseObj* TFormCoordEx::FieldOf(QLineEdit* box) const
{
    for (CBrvNoBaseObj* f = m_Fields; f; f = f->Next())
        if (f->Control() == box)
            return f;
    return nullptr;
}

// Copies record values into the given boxes. The update methods leave out the group being typed
// in, so partial text there is not rewritten; a pick has to show its own box itself.
void TFormCoordEx::Show(std::initializer_list<QLineEdit*> boxes)
{
    m_Updating = true;
    for (QLineEdit* b : boxes)
        if (CBrvNoBaseObj* f = FieldOf(b))
            f->TransferField(NUMOBJ_TO_CONTROLS);
    m_Updating = false;
}

// The box is read into the record before the recalculation, which works from the record alone.
// Typed numbers get there in this way, as no transfer from the boxes is made on OK.
void TFormCoordEx::Edited(QLineEdit* box)
{
    if (m_Updating || !m_P)
        return;
    if (CBrvNoBaseObj* f = FieldOf(box))
        f->TransferField(NUMOBJ_FROM_CONTROLS);
    if (box == DeltaX || box == DeltaY || box == DeltaZ)
        DeltasChanged();
    else if (box == DestX || box == DestY || box == DestZ)
        DestinationChanged(false);
    else
        DirectionChanged();
}

// Angles run clockwise from north, hence sine for X and cosine for Y. With the pole at (100, 200),
// distance 10, offset 2 and a total angle of 90 degrees, the destination is (110, 198): 10 to the
// east and 2 to the south. Z is kept and just its delta is renewed.
void TFormCoordEx::DirectionChanged()
{
    TFormCoordExParams& p = *m_P;
    const double a = p.DialogBaseAngle + p.Angle;
    p.X = p.RefX + p.Distance * std::sin(a);
    p.Y = p.RefY + p.Distance * std::cos(a);
    // the square offset is square to the direction: right of it when positive
    p.X += p.SquareOffset * std::cos(a);
    p.Y -= p.SquareOffset * std::sin(a);
    p.DX = p.X - p.RefX;
    p.DY = p.Y - p.RefY;
    p.DZ = p.Z - p.RefZ;
    Show({DeltaX, DeltaY, DeltaZ, DestX, DestY, DestZ});
}

// Finds direction, distance and offset from the destination, the reverse of DirectionChanged. The
// mode decides what stays fixed: the angle in angle mode, the square offset in square mode. The
// base angle is not changed.
void TFormCoordEx::Derive()
{
    TFormCoordExParams& p = *m_P;
    const T_POINT2D pole{p.RefX, p.RefY}, dest{p.X, p.Y};
    const double d = lcCalcSqrtDistance(pole, dest);
    const double az = AzimuthFromNorth(pole, dest);
    if (!IsSquareMode()) {
        // The line to the destination is split along and across the fixed direction. For a
        // destination 3 east and 4 north of the pole, with base and angle 0, d is 5, the offset is
        // 5 * sin(delta) = 3 and the distance is the root of 25 - 9, which is 4.
        const double delta = az - p.DialogBaseAngle - p.Angle;
        p.SquareOffset = d * std::sin(delta);
        p.Distance = RootOfAbs(d * d - p.SquareOffset * p.SquareOffset);
    } else if (p.SquareOffset == 0) {
        // With no offset the direction points straight at the destination. This branch reads the
        // deltas, so callers set them before calling.
        p.Distance = RootOfAbs(p.DX * p.DX + p.DY * p.DY);
        p.Angle = az - p.DialogBaseAngle;
    } else {
        p.Distance = RootOfAbs(d * d - p.SquareOffset * p.SquareOffset);
        // beta is the angle by which the offset turns the line to the destination away from the
        // direction: offset 3 and distance 4 give atan(0.75), about 36.87 degrees, which is taken
        // off the azimuth. At distance 0 the quotient does not exist and a right angle is used.
        const double beta = p.SquareOffset != 0 && p.Distance != 0 ? std::atan(p.SquareOffset / p.Distance) : kHalfPi;
        p.Angle = az - p.DialogBaseAngle - beta;
    }
}

// The destination must be moved before Derive, which measures from the pole to X and Y.
void TFormCoordEx::DeltasChanged()
{
    TFormCoordExParams& p = *m_P;
    p.X = p.RefX + p.DX;
    p.Y = p.RefY + p.DY;
    p.Z = p.RefZ + p.DZ;
    Derive();
    Show({Distanza, AngRif, Angolo, Squadro, DestX, DestY, DestZ});
}

// Recomputes the rest after the destination or the pole has changed. A destination that did not
// come from a code no longer belongs to the code shown, so that box is cleared. The pole boxes are
// refreshed too because PickPole relies on it.
void TFormCoordEx::DestinationChanged(bool fromCode)
{
    TFormCoordExParams& p = *m_P;
    if (!fromCode) {
        m_Updating = true;
        Codice->clear();
        m_Updating = false;
    }
    p.DX = p.X - p.RefX;
    p.DY = p.Y - p.RefY;
    p.DZ = p.Z - p.RefZ;
    Derive();
    Show({PoloX, PoloY, PoloZ, DeltaX, DeltaY, DeltaZ, Distanza, AngRif, Angolo, Squadro});
}

void TFormCoordEx::CodeChanged()
{
    if (m_Updating || !m_P)
        return;
    const QString code = Codice->text().trimmed();
    if (code.isEmpty())
        return;
    TFormCoordExParams& p = *m_P;
    // Set to undefined first, so a code without a match does not leave the previous point's
    // coordinates. The lookup runs while typing: on the way to 12, code 1 is looked up as well.
    p.X = p.Y = p.Z = U;
    CCadManager* m = p.Document ? p.Document->GetCadManager() : nullptr;
    if (CEntityPoint* pt = m ? m->FindPointByUniqueCode(code) : nullptr)
        pt->GetXYZ(p.X, p.Y, p.Z);
    Show({DestX, DestY, DestZ});
    // Passing true keeps the code that is being typed from being cleared.
    DestinationChanged(true);
}

// Moves the pole and leaves the destination where it is; the deltas and the polar values are
// recomputed around the new pole.
void TFormCoordEx::PickPole()
{
    if (!m_InOut || !m_P)
        return;
    TFormCoordExParams& p = *m_P;
    HideForPick(this);
    double x = U, y = U, z = U;
    uint32_t euid = 0;
    // A cancelled pick leaves the fields as they were.
    if (!PickPoint(m_InOut, LoadLangString(911), x, y, z, euid)) {
        show();
        return;
    }
    p.RefX = x;
    p.RefY = y;
    p.RefZ = z;
    // The reference direction now points from the new pole to the current destination: pole (0, 0)
    // and destination (10, 10) give 45 degrees. It must be set before DestinationChanged, because
    // Derive measures angles from it.
    const double az = AzimuthFromNorth(T_POINT2D{x, y}, T_POINT2D{p.X, p.Y});
    p.DialogBaseAngle = IsUsableReal(az) ? angRound0_2PIGRE(az) : U;
    DestinationChanged(false);
    Show({AngRif});
    show();
}

void TFormCoordEx::PickDestination()
{
    if (!m_InOut || !m_P)
        return;
    TFormCoordExParams& p = *m_P;
    HideForPick(this);
    double x = U, y = U, z = U;
    uint32_t euid = 0;
    if (!PickPoint(m_InOut, LoadLangString(910), x, y, z, euid)) {
        show();
        return;
    }
    p.X = x;
    p.Y = y;
    p.Z = z;
    // DestinationChanged does not refresh these three boxes, so they are shown here.
    Show({DestX, DestY, DestZ});
    DestinationChanged(false);
    show();
}

// Measures in the drawing the value of the box that last had the focus. With no such box, or with
// a destination box, it measures the distance.
void TFormCoordEx::Measure()
{
    if (!m_InOut || !m_P)
        return;
    TFormCoordExParams& p = *m_P;
    // Copied before the dialog hides, because the focus change could replace m_LastFocus.
    QLineEdit* target = m_LastFocus;
    HideForPick(this);
    const auto prompt = [this](int id) {
        // The named string keeps the text alive while ShowPrompt uses the pointer to it.
        const QString t = LoadLangString(id);
        m_InOut->ShowPrompt(reinterpret_cast<const char16_t*>(t.utf16()));
    };
    // Each pick gives its value, or false when cancelled (Escape): the field keeps what it held.
    const auto distance = [this](int id, double& out) { return PickDistance(m_InOut, LoadLangString(id), out); };
    const auto angle = [this, &prompt](int id, double& out) {
        prompt(id);
        uint32_t euid = 0;
        double a = U;
        if (m_InOut->GetAngle(&euid, &a) != 1)
            return false;
        out = a;
        return true;
    };
    if (target == DeltaX || target == DeltaY) {
        // The pick writes straight into the record; DeltasChanged refreshes the other groups, and
        // Show then adds the delta boxes.
        if (distance(target == DeltaX ? 913 : 914, target == DeltaX ? p.DX : p.DY)) {
            DeltasChanged();
            Show({DeltaX, DeltaY});
        }
    } else if (target == DeltaZ) {
        double x, y, z1 = U, z2 = U;
        uint32_t euid = 0;
        // Two points are needed, and cancelling either leaves DZ as it was. Their x and y are not
        // used.
        if (PickPoint(m_InOut, LoadLangString(915), x, y, z1, euid) && PickPoint(m_InOut, QString(), x, y, z2, euid)) {
            // First height minus second: 105 and then 100 give 5. If either point has no height,
            // the delta becomes undefined.
            p.DZ = IsUsableReal(z1) && IsUsableReal(z2) ? z1 - z2 : U;
            DeltasChanged();
            Show({DeltaZ});
        }
    } else {
        bool picked = false;
        if (target == AngRif)
            picked = angle(912, p.DialogBaseAngle);
        else if (target == Angolo)
            picked = angle(917, p.Angle);
        else if (target == Squadro)
            picked = distance(918, p.SquareOffset);
        else
            picked = distance(916, p.Distance);
        if (picked) {
            DirectionChanged();
            // DirectionChanged refreshes the deltas and the destination; the measured group has to
            // be shown separately.
            Show({Distanza, AngRif, Angolo, Squadro});
        }
    }
    show();
}

// Registers the dialog behind the document's hook, so the document code can ask for coordinates
// without knowing this class. It has to run before the hook is first used. The dialog is modal, so
// params stays valid while the dialog points to it.
void InstallCoordExDialog()
{
    DocumentAskHooks().EditCoordinatesEx = [](TFormCoordExParams& params) {
        TFormCoordEx dlg(nullptr, &params);
        return dlg.exec() == QDialog::Accepted;
    };
}
