/*
 * Lets the user compute one survey point from a pole and an orientation point, and creates it in
 * the document. Each edit box is bound through a number field to a member: typed text goes from
 * box to member, picked or calculated values from member to box. Editing a coordinate recalculates
 * the read-only figures between the two points, and the inputs of the current page decide whether
 * OK is enabled. OK runs that page's calculation, and the dialog closes only once the point is
 * created. The widgets must exist before the fields, and the fields before a handler runs.
 */
#include "survey/pointdialogs/FormSpecialNewPoint.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "document/Document.h"
#include "document/IInOutManager.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/CBrvAngle.h"
#include "platform/numbers/CBrvDist.h"
#include "platform/numbers/CBrvReal.h"
#include "platform/ui/DialogPick.h"
#include "platform/ui/MessageBox.h"
#include "platform/geometry/GeometryPrimitives.h"
#include "survey/pointdialogs/InOutFactory.h"

#include <QCheckBox>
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
#include <vector>

namespace {

// Marks a value that is not known. A coordinate or input holding it must be tested with Usable
// before it enters a calculation.
constexpr double U = UNDEFINED_REAL;

QLineEdit* Edit(QWidget* parent, const char* name, bool readOnly = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
}

QLabel* Label(QWidget* parent, int id)
{
    return new QLabel(LoadLangString(id), parent);
}

// The value of a field as the box shows it now: undefined when the box is blank or does not read.
double ReadField(CBrvNoBaseObj* field, double& value)
{
    // The caller must pass the same variable the field is bound to. A good reading is stored there
    // by the transfer itself, so only the failed case needs an assignment here; without it the
    // previous number would survive in a box that has been cleared.
    if (!field->TransferField(NUMOBJ_FROM_CONTROLS))
        value = U;
    return value;
}

bool Usable(double v)
{
    return IsUsableReal(v);
}

} // namespace

// params is kept as a pointer and is read again by the destructor, so it must outlive the dialog.
// A null params is tolerated: the dialog then shows every page but can neither pick nor create a
// point.
TFormSpecialNewPoint::TFormSpecialNewPoint(QWidget* owner, SSpecialNewPointParams* params)
    : QDialog(owner), m_PoloX(U), m_PoloY(U), m_PoloZ(U), m_OriX(U), m_OriY(U), m_OriZ(U), m_Params(params),
      m_SqDist(U), m_SqSquadro(U), m_SqQuota(U), m_TrDist1(U), m_TrDist2(U), m_DqQuota(U), m_PoOri(U), m_PoAngOriz(U),
      m_PoDist(U), m_PoQuota(U), m_Azimut(U), m_DIncl(U), m_DOriz(U), m_Dislivello(U)
{
    setObjectName(QStringLiteral("FormSpecialNewPoint"));
    // Must come first, because the fields below take the widget pointers that BuildUi fills in.
    BuildUi();
    if (m_Params && m_Params->Document)
        m_InOut = CreatePointDialogInOut(this, m_Params->Document);

    // The root object that holds the fields. The m_f pointers are only shortcuts to its children,
    // used to transfer one box at a time, and are not deleted separately.
    m_Fields = new CBrvNoBaseObj();
    m_fAzimut = m_Fields->Add(new CBrvAngle(Azimut, &m_Azimut));
    m_fDIncl = m_Fields->Add(new CBrvDist(DIncl, &m_DIncl));
    m_fDOriz = m_Fields->Add(new CBrvDist(DOriz, &m_DOriz));
    m_fDislivello = m_Fields->Add(new CBrvReal(Dislivello, &m_Dislivello));
    m_fPoloX = m_Fields->Add(new CBrvReal(poloX, &m_PoloX));
    m_fPoloY = m_Fields->Add(new CBrvReal(poloY, &m_PoloY));
    m_fPoloZ = m_Fields->Add(new CBrvReal(poloZ, &m_PoloZ));
    m_fOriX = m_Fields->Add(new CBrvReal(oriX, &m_OriX));
    m_fOriY = m_Fields->Add(new CBrvReal(oriY, &m_OriY));
    m_fOriZ = m_Fields->Add(new CBrvReal(oriZ, &m_OriZ));
    m_fSqDist = m_Fields->Add(new CBrvDist(sqDist, &m_SqDist));
    m_fSqSquadro = m_Fields->Add(new CBrvDist(sqSquadro, &m_SqSquadro));
    m_fSqQuota = m_Fields->Add(new CBrvReal(sqQuota, &m_SqQuota));
    m_fTrDist1 = m_Fields->Add(new CBrvDist(trDist1, &m_TrDist1));
    m_fTrDist2 = m_Fields->Add(new CBrvDist(trDist2, &m_TrDist2));
    m_fDqQuota = m_Fields->Add(new CBrvReal(dqQuota, &m_DqQuota));
    m_fPoOri = m_Fields->Add(new CBrvAngle(poOri, &m_PoOri));
    m_fPoAngOriz = m_Fields->Add(new CBrvAngle(poAngOriz, &m_PoAngOriz));
    m_fPoDist = m_Fields->Add(new CBrvDist(poDist, &m_PoDist));
    m_fPoQuota = m_Fields->Add(new CBrvReal(poQuota, &m_PoQuota));
    m_fDisDaPolo = m_Fields->Add(new CBrvDist(disDaPolo, &m_DisDaPolo));
    m_Fields->SelectForm(this);

    // the first two selected points are the pole and the orientation point
    CCadManager* m = m_Params ? m_Params->CadManager : nullptr;
    // Takes at most two points in selection order. The object id is checked as well as the walk
    // class, because the cast to CEntityPoint is valid only for a real Point.
    if (m) {
        std::vector<CEntityPoint*> sel;
        for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::Point); e && sel.size() < 2;
             e = m->NextSelectEntityObjByType(e, EWalkClass::Point))
            if (e->GetObjectID() == ECadObjType::Point)
                sel.push_back(static_cast<CEntityPoint*>(e));
        if (!sel.empty())
            Codice_1->setText(sel[0]->GetCode());
        if (sel.size() == 2) {
            Codice_2->setText(sel[1]->GetCode());
            sel[0]->GetXYZ(m_PoloX, m_PoloY, m_PoloZ);
            sel[1]->GetXYZ(m_OriX, m_OriY, m_OriZ);
        }
    }
    rbDestra->setChecked(true);
    // Writes every member to its box in one go, so coordinates taken from the selection appear and
    // unknown values are shown by the fields' own rules.
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
}

TFormSpecialNewPoint::~TFormSpecialNewPoint()
{
    // The fields refer to edit boxes that are children of this dialog. They go here, in the
    // destructor body, while those boxes still exist; QWidget destroys the children only
    // afterwards.
    if (m_Fields) {
        m_Fields->UnselectForm();
        delete m_Fields;
    }
    // The input object goes back to the document it was created from; if none was created, the
    // call does nothing.
    DeletePointDialogInOut(m_Params ? m_Params->Document : nullptr, m_InOut);
}

void TFormSpecialNewPoint::BuildUi()
{
    setWindowTitle(LoadLangString(80000));

    auto* pole = new QGroupBox(LoadLangString(80006), this);
    poloX = Edit(pole, "poloX");
    poloY = Edit(pole, "poloY");
    poloZ = Edit(pole, "poloZ");
    btnPikOrigine = new QPushButton(QStringLiteral("..."), pole);
    btnPikOrigine->setObjectName(QStringLiteral("btnPikOrigine"));
    Codice_1 = Label(pole, 80002);
    Codice_1->setObjectName(QStringLiteral("Codice_1"));
    auto* ori = new QGroupBox(LoadLangString(80017), this);
    oriX = Edit(ori, "oriX");
    oriY = Edit(ori, "oriY");
    oriZ = Edit(ori, "oriZ");
    btnPikRef = new QPushButton(QStringLiteral("..."), ori);
    btnPikRef->setObjectName(QStringLiteral("btnPikRef"));
    Codice_2 = Label(ori, 80003);
    Codice_2->setObjectName(QStringLiteral("Codice_2"));
    // Both point groups share this layout: coordinates in rows 0 to 2, the point code in row 3 and
    // the pick button beside X.
    const auto pointGrid = [](QGroupBox* box, QLineEdit* x, QLineEdit* y, QLineEdit* z, QPushButton* pick, int codeId,
                              QLabel* code) {
        auto* g = new QGridLayout(box);
        g->addWidget(Label(box, 80020), 0, 0);
        g->addWidget(x, 0, 1);
        g->addWidget(Label(box, 80021), 1, 0);
        g->addWidget(y, 1, 1);
        g->addWidget(Label(box, 80022), 2, 0);
        g->addWidget(z, 2, 1);
        g->addWidget(Label(box, codeId), 3, 0);
        g->addWidget(code, 3, 1);
        g->addWidget(pick, 0, 2);
    };
    pointGrid(pole, poloX, poloY, poloZ, btnPikOrigine, 80013, Codice_1);
    pointGrid(ori, oriX, oriY, oriZ, btnPikRef, 80014, Codice_2);

    auto* info = new QGroupBox(LoadLangString(80005), this);
    info->setObjectName(QStringLiteral("gbInfo"));
    Azimut = Edit(info, "Azimut", true);
    DIncl = Edit(info, "DIncl", true);
    DOriz = Edit(info, "DOriz", true);
    Dislivello = Edit(info, "Dislivello", true);
    auto* ig = new QGridLayout(info);
    ig->addWidget(Label(info, 80015), 0, 0);
    ig->addWidget(Azimut, 0, 1);
    ig->addWidget(Label(info, 80016), 0, 2);
    ig->addWidget(DIncl, 0, 3);
    ig->addWidget(Label(info, 80018), 1, 0);
    ig->addWidget(DOriz, 1, 1);
    ig->addWidget(Label(info, 80019), 1, 2);
    ig->addWidget(Dislivello, 1, 3);

    FnPageControl = new QTabWidget(this);
    FnPageControl->setObjectName(QStringLiteral("FnPageControl"));
    const auto page = [this](const char* name) {
        auto* w = new QWidget(FnPageControl);
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    tsTrilaterazione = page("tsTrilaterazione");
    trDist1 = Edit(tsTrilaterazione, "trDist1");
    trDist2 = Edit(tsTrilaterazione, "trDist2");
    rbDestra = new QRadioButton(LoadLangString(80027), tsTrilaterazione);
    rbDestra->setObjectName(QStringLiteral("rbDestra"));
    rbSinistra = new QRadioButton(LoadLangString(80028), tsTrilaterazione);
    rbSinistra->setObjectName(QStringLiteral("rbSinistra"));
    {
        auto* g = new QGridLayout(tsTrilaterazione);
        g->addWidget(Label(tsTrilaterazione, 80023), 0, 0);
        g->addWidget(trDist1, 0, 1);
        g->addWidget(Label(tsTrilaterazione, 80012), 1, 0);
        g->addWidget(trDist2, 1, 1);
        g->addWidget(rbDestra, 2, 0);
        g->addWidget(rbSinistra, 2, 1);
    }
    tsDaQuota = page("tsDaQuota");
    dqQuota = Edit(tsDaQuota, "dqQuota");
    {
        auto* g = new QGridLayout(tsDaQuota);
        g->addWidget(Label(tsDaQuota, 80011), 0, 0);
        g->addWidget(dqQuota, 0, 1);
        g->setRowStretch(1, 1);
    }
    tsSquadro = page("tsSquadro");
    sqDist = Edit(tsSquadro, "sqDist");
    sqSquadro = Edit(tsSquadro, "sqSquadro");
    sqQuota = Edit(tsSquadro, "sqQuota");
    {
        auto* g = new QGridLayout(tsSquadro);
        g->addWidget(Label(tsSquadro, 80024), 0, 0);
        g->addWidget(sqDist, 0, 1);
        g->addWidget(Label(tsSquadro, 80025), 1, 0);
        g->addWidget(sqSquadro, 1, 1);
        g->addWidget(Label(tsSquadro, 80026), 2, 0);
        g->addWidget(sqQuota, 2, 1);
    }
    tsPolari = page("tsPolari");
    poOri = Edit(tsPolari, "poOri");
    poAngOriz = Edit(tsPolari, "poAngOriz");
    poDist = Edit(tsPolari, "poDist");
    poQuota = Edit(tsPolari, "poQuota");
    {
        auto* g = new QGridLayout(tsPolari);
        g->addWidget(Label(tsPolari, 80007), 0, 0);
        g->addWidget(poOri, 0, 1);
        g->addWidget(Label(tsPolari, 80008), 1, 0);
        g->addWidget(poAngOriz, 1, 1);
        g->addWidget(Label(tsPolari, 80009), 2, 0);
        g->addWidget(poDist, 2, 1);
        g->addWidget(Label(tsPolari, 80010), 3, 0);
        g->addWidget(poQuota, 3, 1);
    }
    tsDistanza = page("tsDistanza");
    disDaPolo = Edit(tsDistanza, "disDaPolo");
    {
        auto* g = new QGridLayout(tsDistanza);
        g->addWidget(Label(tsDistanza, 206723), 0, 0);
        g->addWidget(disDaPolo, 0, 1);
        g->setRowStretch(1, 1);
    }
    struct {
        QWidget* page;
        int title;
        int mode;
    } const pages[] = {{tsTrilaterazione, 80032, 1},
                       {tsDaQuota, 80029, 2},
                       {tsSquadro, 80031, 3},
                       {tsPolari, 80030, 4},
                       {tsDistanza, 80033, 5}};
    // Without params the mode is 0, which adds every page.
    const int mode = m_Params ? m_Params->Mode : 0;
    for (const auto& p : pages) {
        // With mode 3, for example, only tsSquadro becomes a tab and it sits at index 0. A tab
        // index therefore does not identify a method, and the other methods compare page pointers
        // instead. Pages left out still exist, because their edit boxes are bound to fields, and
        // they are hidden so that they do not show as loose children of the tab widget.
        if (mode == 0 || mode == p.mode)
            FnPageControl->addTab(p.page, LoadLangString(p.title));
        else
            p.page->hide();
    }
    FnPageControl->setCurrentIndex(0);

    cbPicchetta = new QCheckBox(LoadLangString(23000), this);
    cbPicchetta->setObjectName(QStringLiteral("cbPicchetta"));

    auto* top = new QHBoxLayout;
    top->addWidget(pole);
    top->addWidget(ori);
    QHBoxLayout* buttons = MakeOkCancelRow(this, 80001, 80004, btnOk, btnCancel, false);
    buttons->insertWidget(0, cbPicchetta);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(info);
    layout->addWidget(FnPageControl);
    layout->addLayout(buttons);

    connect(btnPikOrigine, &QPushButton::clicked, this, [this] { btnPikOrigineClick(); });
    connect(btnPikRef, &QPushButton::clicked, this, [this] { btnPikRefClick(); });
    // A failed calculation leaves the dialog open with its values, so the user can correct them
    // and try again.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (ComputeAndCreate())
            accept();
    });
    // Connected only after the tabs are added. The first addTab changes the current page and emits
    // currentChanged, and UpdateOkButton would then read fields that the constructor has not
    // created yet.
    connect(FnPageControl, &QTabWidget::currentChanged, this, [this] { UpdateOkButton(); });
    // textEdited fires for typing but not for setText, so values written by a field transfer do
    // not come back through these handlers.
    for (QLineEdit* e :
         {sqDist, sqSquadro, sqQuota, trDist1, trDist2, dqQuota, poOri, poAngOriz, poDist, poQuota, disDaPolo})
        connect(e, &QLineEdit::textEdited, this, [this] { UpdateOkButton(); });
    // Pairs each coordinate box with the member its field is bound to; CoordEdited relies on the
    // two matching.
    const std::pair<QLineEdit*, double*> coords[] = {{poloX, &m_PoloX}, {poloY, &m_PoloY}, {poloZ, &m_PoloZ},
                                                     {oriX, &m_OriX},   {oriY, &m_OriY},   {oriZ, &m_OriZ}};
    // Copied out of the pair: clang 14 cannot capture structured bindings.
    for (const auto& coord : coords)
        connect(coord.first, &QLineEdit::textEdited, this,
                [this, edit = coord.first, value = coord.second] { CoordEdited(edit, value); });
}

void TFormSpecialNewPoint::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The constructor fills the coordinates without calculating anything from them, so the derived
    // figures and the state of OK are brought up to date when the dialog appears.
    UpdateInfo();
    UpdateOkButton();
}

void TFormSpecialNewPoint::CoordEdited(QLineEdit* edit, double* value)
{
    // Ignores an edit that arrives while UpdateInfo is writing its results to the boxes.
    if (m_Updating)
        return;
    // an empty or unreadable box is an unknown coordinate, never 0
    for (CBrvNoBaseObj* f : {m_fPoloX, m_fPoloY, m_fPoloZ, m_fOriX, m_fOriY, m_fOriZ})
        if (f->Control() == edit)
            ReadField(f, *value);
    m_Updating = true;
    UpdateInfo();
    m_Updating = false;
    UpdateOkButton();
}

void TFormSpecialNewPoint::ReadPageInputs()
{
    // Reads all the pages, not just the current one, so a change of tab needs no further reading.
    // An empty or unreadable box leaves its member undefined.
    ReadField(m_fSqDist, m_SqDist);
    ReadField(m_fSqSquadro, m_SqSquadro);
    ReadField(m_fSqQuota, m_SqQuota);
    ReadField(m_fTrDist1, m_TrDist1);
    ReadField(m_fTrDist2, m_TrDist2);
    ReadField(m_fDqQuota, m_DqQuota);
    ReadField(m_fPoOri, m_PoOri);
    ReadField(m_fPoAngOriz, m_PoAngOriz);
    ReadField(m_fPoDist, m_PoDist);
    ReadField(m_fPoQuota, m_PoQuota);
    ReadField(m_fDisDaPolo, m_DisDaPolo);
}

void TFormSpecialNewPoint::UpdateInfo()
{
    const T_POINT2D p{m_PoloX, m_PoloY}, o{m_OriX, m_OriY};
    // Azimuth and horizontal distance need only X and Y of both points. The slope distance also
    // needs both elevations, and the height difference needs the elevations alone, so each figure
    // can be known while others are not.
    const bool plan = Usable(m_PoloX) && Usable(m_PoloY) && Usable(m_OriX) && Usable(m_OriY);
    m_Azimut = plan ? angRound0_2PIGRE(lcAzimut(p, o)) : U;
    m_DOriz = plan ? lcCalcSqrtDistance(p, o) : U;
    // The limit rejects the undefined value, whose magnitude is 1e100, and also NaN, for which the
    // comparison is false.
    const bool heights = std::abs(m_PoloZ) <= 1e45 && std::abs(m_OriZ) <= 1e45;
    m_DIncl = plan && heights
                  ? lcPointDistance3d(T_POINT3D{m_PoloX, m_PoloY, m_PoloZ}, T_POINT3D{m_OriX, m_OriY, m_OriZ})
                  : U;
    m_Dislivello = heights ? m_PoloZ - m_OriZ : U;
    // Writes only the four read-only boxes. Transferring all the fields here would rewrite the
    // coordinate box the user is typing in.
    for (CBrvNoBaseObj* f : {m_fAzimut, m_fDIncl, m_fDOriz, m_fDislivello})
        f->TransferField(NUMOBJ_TO_CONTROLS);
}

void TFormSpecialNewPoint::UpdateOkButton()
{
    ReadPageInputs();
    // Both points must be known in plan whatever the method, since each one works from the line
    // between them.
    bool ok = Usable(m_PoloX) && Usable(m_PoloY) && Usable(m_OriX) && Usable(m_OriY);
    QWidget* page = FnPageControl->currentWidget();
    if (page == tsTrilaterazione)
        ok = ok && Usable(m_TrDist1) && Usable(m_TrDist2);
    else if (page == tsDaQuota)
        ok = ok && Usable(m_PoloZ) && Usable(m_OriZ) && Usable(m_DqQuota);
    else if (page == tsSquadro)
        ok = ok && Usable(m_SqDist) && Usable(m_SqSquadro);
    else if (page == tsPolari)
        ok = ok && Usable(m_PoOri) && Usable(m_PoAngOriz) && Usable(m_PoDist);
    else if (page == tsDistanza)
        ok = ok && Usable(m_DisDaPolo);
    else
        ok = false;
    btnOk->setEnabled(ok);
}

void TFormSpecialNewPoint::btnPikOrigineClick()
{
    Pick(true);
}

void TFormSpecialNewPoint::btnPikRefClick()
{
    Pick(false);
}

void TFormSpecialNewPoint::ShowPointCode(QLabel* label, uint32_t euid)
{
    // Cleared first, so the code of an earlier point does not remain when the new position is not
    // on a survey point.
    label->clear();
    CCadManager* m = m_Params ? m_Params->CadManager : nullptr;
    if (!m || !euid)
        return;
    CBaseEntity* e = m->FindEntityByEUID(euid);
    if (e && e->GetObjectID() == ECadObjType::Point)
        label->setText(static_cast<CEntityPoint*>(e)->GetCode());
}

void TFormSpecialNewPoint::Pick(bool pole)
{
    if (!m_Params || !m_Params->Document || !m_InOut)
        return;
    // The transfer further down rewrites every box from its member, so what has been typed on the
    // pages must be read into the members first or it would be lost.
    ReadPageInputs();
    // The window gets out of the way of the drawing and comes back with show() below. There is no
    // return in between, so an abandoned pick also brings it back.
    HideForPick(this);
    double x = U, y = U, z = U;
    uint32_t euid = 0;
    // An abandoned pick makes the point undefined instead of keeping its former coordinates; its
    // code is cleared too, and OK is disabled.
    if (!PickPoint(m_InOut, LoadLangString(751), x, y, z, euid)) {
        x = y = z = U;
        euid = 0;
    }
    (pole ? m_PoloX : m_OriX) = x;
    (pole ? m_PoloY : m_OriY) = y;
    (pole ? m_PoloZ : m_OriZ) = z;
    ShowPointCode(pole ? Codice_1 : Codice_2, euid);
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
    UpdateOkButton();
    show();
    // The transfer above wrote the old derived figures; this recalculates them from the picked
    // coordinates.
    UpdateInfo();
}

bool TFormSpecialNewPoint::ComputeAndCreate()
{
    // Works from what the boxes hold now, then leaves x and y undefined if the method fails. That
    // is what the common test at the end relies on, while failure selects the message.
    ReadPageInputs();
    double x = U, y = U, z = U;
    int failure = 0;
    const T_POINT2D pole{m_PoloX, m_PoloY}, ori{m_OriX, m_OriY};
    QWidget* page = FnPageControl->currentWidget();
    if (page == tsTrilaterazione) {
        // Two distances generally fit two points, one on each side of the line from pole to
        // orientation; the radio button decides which one is meant. No elevation comes from this
        // method, so z stays undefined.
        if (!lcTrilat(pole, ori, m_TrDist1, m_TrDist2, rbSinistra->isChecked(), x, y)) {
            x = y = U;
            failure = 27005;
        }
    } else if (page == tsDaQuota) {
        // The typed elevation is both the input of the search along the line and the elevation of
        // the new point.
        z = m_DqQuota;
        T_POINT3D p{U, U, U};
        if (PointAtElevationOnLine(T_POINT3D{m_PoloX, m_PoloY, m_PoloZ}, T_POINT3D{m_OriX, m_OriY, m_OriZ}, p, z)) {
            x = p.X;
            y = p.Y;
        } else {
            failure = 27006;
        }
    } else if (page == tsSquadro) {
        // the offset typed is right-positive; the library's is left-positive
        if (!lcCalcRightAngleOffset(pole, ori, m_SqDist, -m_SqSquadro, x, y)) {
            x = y = U;
            failure = 27007;
        }
        z = m_SqQuota;
    } else if (page == tsPolari) {
        const double a = lcAzimut(pole, ori);
        // The reading towards the orientation point is subtracted to turn the horizontal reading
        // into a direction from the pole. Sine goes with X and cosine with Y, so the angle runs
        // clockwise from the Y axis, in radians. With pole (0, 0), azimuth 0, orientation reading
        // 0, a quarter turn and distance 5, the point is (5, 0).
        const double angle = m_PoAngOriz - m_PoOri + a;
        x = m_PoloX + std::sin(angle) * m_PoDist;
        y = m_PoloY + std::cos(angle) * m_PoDist;
        z = m_PoQuota;
    } else if (page == tsDistanza) {
        T_POINT3D p{U, U, U};
        // The distance is measured in space, so unlike the other methods the elevation is a result
        // of the calculation and not a typed value.
        if (PointAtDistanceOnLine3D(T_POINT3D{m_PoloX, m_PoloY, m_PoloZ}, T_POINT3D{m_OriX, m_OriY, m_OriZ}, p,
                                    m_DisDaPolo)) {
            x = p.X;
            y = p.Y;
            z = p.Z;
        } else {
            failure = 27008;
        }
    }
    // Reduces any unusable elevation to the one undefined value before the document sees it. Only
    // x and y decide whether the point can be created.
    if (!Usable(z))
        z = U;
    if (Usable(x) && Usable(y) && m_Params && m_Params->Document) {
        if (m_Params->Document->CreatePointFromTracker(x, y, z)) {
            // Set only after the point exists, since the caller uses it to start the stake-out on
            // that new point.
            m_Params->StakeOut = cbPicchetta->isChecked();
            return true;
        }
    }
    // A method that failed has its own message. The general one covers a result that is not
    // usable, a missing document and a point the document did not create.
    brvMsgBox(this, LoadLangString(failure ? failure : 206722), windowTitle(), MB_OK | MB_ICONINFORMATION);
    return false;
}
