/*
 * Runs a tabbed dialog for the properties the selected entities have in common, with a page for
 * each kind of entity present. Values travel from the document's common properties into m_Data and
 * from there into the controls. Numeric edits are bound to working copies in m_Data, while the
 * loaded values stay beside them. LoadFromSelection drives this in a fixed order: reset, count,
 * read, create embedded pages, show values, bind fields, show tabs. It runs in the constructor and
 * again at the first show, so ResetLoad has to undo whatever a load sets up.
 */
#include "dialogs/entityprops/FormProperty.h"

#include "app/AppHelp.h"
#include "app/core/LangSupport.h"
#include "dialogs/CadObjectCombo.h"
#include "dialogs/FormWizardLabel.h"
#include "dialogs/FrameSelBrushSymbol.h"
#include "dialogs/FrameSelColor.h"
#include "dialogs/FrameSelPenSymbol.h"
#include "dialogs/FrameSelPointSymbol.h"
#include "dialogs/entityprops/DlgEditEntityAttributes.h"
#include "dialogs/entityprops/DlgEditEntityImages.h"
#include "dialogs/entityprops/FormEditPLineVertex.h"
#include "dialogs/hatch/HatchEntityEditDlg.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/HatchRing.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/cadengine/PropertyValue.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/numbers/CBrvAngle.h"
#include "platform/numbers/CBrvDist.h"
#include "platform/numbers/CBrvInteger.h"
#include "platform/numbers/CBrvReal.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/BrvComboBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {
// Factor from the stored sizes and thicknesses to the unit of the edit fields: a stored 2500
// becomes 0.0025.
constexpr double kMicro = 0.000001;

QString T(int id)
{
    return LoadLangString(id);
}

// The object names are more than labels: ApplyTexts finds the controls by them to set their
// captions. Returning the widget lets it be created and named in one expression.
template <class W> W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A page whose controls lie in a borderless scroll box, with its count label at the bottom.
QFormLayout* ScrolledPage(QWidget* page, QLabel*& count, const char* countName)
{
    // The returned form lies on the inner widget of the scroll box, so callers take its
    // parentWidget() as the parent of their controls. The count label stays outside the box and
    // does not scroll away.
    auto* outer = new QVBoxLayout(page);
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* form = new QFormLayout(inner);
    scroll->setWidget(inner);
    outer->addWidget(scroll, 1);
    count = Named(new QLabel(page), countName);
    outer->addWidget(count);
    return form;
}

// True when the selection shares one value of the expected kind. Otherwise the caller skips its
// assignment and the default in m_Data stands. Clearing first keeps the result of an earlier read
// out of this one.
bool ReadCommon(CDocument* doc, int32_t id, uint8_t kind, SPropertyValue& v)
{
    v.Clear();
    return doc->GetSelCommonProperty(id, v) && v.Kind == kind;
}

// Turns the id in a property into an object. The type is checked before the cast, and an id that
// finds nothing or something else gives null.
template <class O> O* ObjectOf(CCadManager* m, const SPropertyValue& v, ECadObjType type)
{
    CBaseEntity* o = m->FindEntityByEUID(v.EUID);
    return o && o->GetObjectID() == type ? static_cast<O*>(o) : nullptr;
}

void SelectByData(QComboBox* box, int object)
{
    // findData gives -1 for a value not in the list, which leaves the box with nothing selected.
    box->setCurrentIndex(box->findData(object));
}

// The survey-book test the manager makes before it answers the field-book properties.
bool IsSurveyPoint(const CCadEntity* e)
{
    if (!e || e->GetObjectID() != ECadObjType::Point)
        return false;
    const auto* p = static_cast<const CEntityPoint*>(e);
    if (p->GetFieldBookUID() == 0)
        return false;
    // The smart reference holds the record for the length of the test. A point counts when its
    // record is found and has status 0.
    TSmartRef<IFBPoint> fb = fbPointFromUID(uint32_t(p->GetFieldBookUID()));
    return fb && fb->GetStatus() == 0;
}

// An arc's length along its elevations. Its defining points that lie on the curve split it into
// stretches; a stretch between two points with elevations climbs evenly from one to the other,
// as a polyline's side does between its vertices, and any other stretch lies flat. Without
// elevations it is the plane length.
double ArcLength3D(const CEntityArc& a)
{
    const double plane = a.GetLength();
    const double r = std::fabs(a.GetRay());
    double cx = 0, cy = 0;
    a.GetCenter(cx, cy);
    // Written as a negation so that a NaN radius is caught as well as zero. Without a usable
    // centre and radius no position along the arc can be worked out.
    if (!(r > 0) || !IsUsableReal(cx) || !IsUsableReal(cy))
        return plane;
    const double sweep = a.GetSweep();
    const double near = 1e-9;
    std::vector<std::pair<double, double>> along; // position along the arc (radians), elevation
    for (bool (CEntityArc::*get)(SVertex&) const : {&CEntityArc::GetVertex_1, &CEntityArc::GetVertex_2,
                                                      &CEntityArc::GetVertex_3}) {
        SVertex v;
        if (!(a.*get)(v) || !IsUsableReal(v.X) || !IsUsableReal(v.Y))
            continue;
        // The tolerance grows with the radius but not below that of radius 1: it is 5e-7 for a
        // radius of 500 and 1e-9 for a radius of 0.2.
        if (std::fabs(std::hypot(v.X - cx, v.Y - cy) - r) > near * std::max(r, 1.0))
            continue; // a centre, or a point that only gives a direction
        double t = a.GetPointParam(v.X, v.Y);
        // Rounding can push an end point just outside the arc: the start may read as slightly less
        // than a full turn, the end as slightly more than the sweep. Both are pulled back, and
        // points truly outside are dropped.
        if (t > sweep) {
            if (2 * std::numbers::pi - t < near)
                t = 0; // the start, read just below a full turn
            else if (t - sweep < near)
                t = sweep;
            else
                continue;
        }
        along.emplace_back(t, v.Z);
    }
    // Sorted by position along the arc, so that neighbours in the list bound one stretch.
    std::sort(along.begin(), along.end());
    const size_t n = along.size();
    if (n < 2)
        return plane;
    // Begins with the plane length and adds just what each climbing stretch has in excess, so flat
    // stretches and those without elevations need no handling.
    double length = plane;
    // A circle closes from its last point back to its first.
    const size_t stretches = a.IsCircle() ? n : n - 1;
    for (size_t i = 0; i < stretches; ++i) {
        const auto& [t0, z0] = along[i];
        const auto& [t1, z1] = along[(i + 1) % n];
        if (!IsUsableReal(z0) || !IsUsableReal(z1))
            continue;
        // The closing stretch of a circle runs through the start. With a sweep of 6.283, the last
        // point at 5.5 and the first at 0.5, it covers 6.283 - 5.5 + 0.5 = 1.283 radians.
        const double flat = r * (i + 1 < n ? t1 - t0 : sweep - t0 + t1);
        // The stretch is the long side of a right triangle: flat 3 with a climb of 4 gives 5, so 2
        // is added to the plane length.
        length += std::hypot(flat, z1 - z0) - flat;
    }
    return length;
}

// The area a hatch covers and the length of its outline, from its paths as it draws them: the
// paths' rings combined by its fill mode, each filled odd-even, so a path inside another is a hole.
// False when its outlines cross so often that measuring them would hold the dialog up.
bool HatchMeasures(const CEntityHatch& h, double& area, double& perimeter)
{
    // Both results are set to zero first, so they hold a value on each way out.
    area = perimeter = 0;
    // Arcs as chords that stray a billionth of the hatch's extent: well within the digits shown.
    double x0, y0, x1, y1;
    // Taken from the larger side of the extent: 100 by 40 gives 1e-7. A hatch without extents
    // passes 0.
    const double tolerance = h.GetExtents(x0, y0, x1, y1) ? std::max(x1 - x0, y1 - y0) * 1e-9 : 0;
    std::vector<QPolygonF> rings;
    std::vector<T_POINT2D> points;
    for (int i = 0; i < h.GetPathCount(); ++i) {
        HatchRingPoints(h.GetPathVertex(i), h.GetPathVertexCount(i), tolerance, points);
        QPolygonF ring;
        for (const T_POINT2D& p : points)
            ring.append(QPointF(p.X, p.Y));
        // Fewer than three points enclose no area, so such a path is left out.
        if (ring.size() > 2)
            rings.push_back(std::move(ring));
    }
    return HatchCoveredMeasures(rings, h.GetHatchFillMode(), area, perimeter);
}
} // namespace

int ShowEntityProperties(QWidget* owner, CDocument* document)
{
    CCadManager* m = document ? document->GetCadManager() : nullptr;
    if (!m)
        return 0;
    // This notice is paired with the closing one at the end. There is no return between them, so
    // each opening that is announced is also closed.
    m->Notify(gcNOTIFY_PROPDLG_OPEN, m, 1);
    auto* gm = dynamic_cast<CGemraCadManager*>(m);
    if (gm)
        gm->BeginPropertyEdit();
    {
        // The inner scope destroys the dialog here. Its destructor may still end the edit and drop
        // the embedded pages, and that has to happen before EndPropertyEdit and the closing
        // notice.
        TFormPropertyParams params{document, m};
        TFormProperty dlg(owner, params);
        TFormProperty::Runner()(dlg);
    }
    if (gm)
        gm->EndPropertyEdit();
    m->Notify(gcNOTIFY_PROPDLG_CLOSE, m, 1);
    return 0;
}

TFormProperty::TRunner& TFormProperty::Runner()
{
    // Kept for the whole run and returned by reference, so that the modal exec() can be replaced.
    // The result of the runner is not used by ShowEntityProperties.
    static TRunner runner = [](TFormProperty& d) { d.exec(); };
    return runner;
}

// The controls must exist before the load writes into them. The captions come last, and since
// ApplyTexts refills some lists it sets the loaded values in them again.
TFormProperty::TFormProperty(QWidget* owner, const TFormPropertyParams& params) : QDialog(owner), m_Params(params)
{
    setObjectName(QStringLiteral("FormProperty"));
    BuildForm();
    for (int i = 0; i < 16; ++i) {
        lblInfoTitle[i]->hide();
        lblInfoValue[i]->hide();
    }
    LoadFromSelection();
    FormCreate();
}

TFormProperty::~TFormProperty()
{
    // The flag keeps the edit from being ended a second time when it has already been released.
    if (!m_Released)
        EndEdit(false);
    // The embedded pages' widgets live on our pages: they go before the pages do.
    DropPages();
}

void TFormProperty::BuildForm()
{
    // The literal captions in BuildForm are placeholders in the controls that ApplyTexts names,
    // since it overwrites them from the language strings.
    setWindowTitle(QStringLiteral("Proprietà"));
    auto* top = new QVBoxLayout(this);
    PageControlProperty = Named(new QTabWidget(this), "PageControlProperty");
    top->addWidget(PageControlProperty, 1);
    auto* btnPanel = Named(new QWidget(this), "btnPanel");
    auto* bl = new QHBoxLayout(btnPanel);
    BrvButton3 = Named(new QPushButton(QStringLiteral("?"), btnPanel), "BrvButton3");
    bl->addWidget(BrvButton3);
    bl->addStretch(1);
    btnOk = Named(new QPushButton(QStringLiteral("&Conferma"), btnPanel), "btnOk");
    btnCancel = Named(new QPushButton(QStringLiteral("&Annulla"), btnPanel), "btnCancel");
    btnOk->setDefault(true);
    btnOk->setAutoDefault(true);
    bl->addWidget(btnOk);
    bl->addWidget(btnCancel);
    top->addWidget(btnPanel);
    connect(btnOk, &QPushButton::clicked, this, [this] { ConfirmOk(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelEdit(); });
    connect(BrvButton3, &QPushButton::clicked, this, [this] { ShowHelp(this, 40070); });

    // Pages are added without a caption. The order of the calls below is the order of the tabs,
    // and ShowPages counts on TSGlobal being at index 0.
    auto page = [this](const char* name) {
        auto* w = Named(new QWidget(PageControlProperty), name);
        PageControlProperty->addTab(w, QString());
        return w;
    };
    TSGlobal = page("TSGlobal");
    TSPoint = page("TSPoint");
    TSTopografia = page("TSTopografia");
    TSPLine = page("TSPLine");
    TSPlineVertices = page("TSPlineVertices");
    TSArc = page("TSArc");
    TSText = page("TSText");
    TSImmagine = page("TSImmagine");
    TSReference = page("TSReference");
    TSHatch = page("TSHatch");
    TSInfo = page("TSInfo");
    TSAttributes = page("TSAttributes");
    TSEntityImages = page("TSEntityImages");

    auto edit = [](QWidget* p, const char* name) { return Named(new QLineEdit(p), name); };
    auto check = [](QWidget* p, const char* name) { return Named(new QCheckBox(p), name); };
    auto combo = [](QWidget* p, const char* name, bool editable) {
        auto* c = Named(new QComboBox(p), name);
        c->setEditable(editable);
        return c;
    };

    // Global.
    {
        QFormLayout* f = ScrolledPage(TSGlobal, ecGlobal, "ecGlobal");
        // The controls are made children of the scrolled inner widget, not of the tab page, or
        // they would not scroll.
        QWidget* p = f->parentWidget();
        prCode = edit(p, "prCode");
        prName = edit(p, "prName");
        f->addRow(Named(new QLabel(p), "BrvLabel1"), prCode);
        f->addRow(Named(new QLabel(p), "BrvLabel2"), prName);
        auto* layerRow = new QHBoxLayout;
        cbLayer = combo(p, "cbLayer", false);
        cbLayer->setMaxVisibleItems(16);
        btnLayers = Named(new QPushButton(p), "btnLayers");
        layerRow->addWidget(cbLayer, 1);
        layerRow->addWidget(btnLayers);
        f->addRow(Named(new QLabel(p), "BrvLabel3"), layerRow);
        FrameSelColor = Named(new TFrameSelColor(p), "FrameSelColor");
        f->addRow(Named(new QLabel(p), "BrvLabel44"), FrameSelColor);
        ckFrozen = check(p, "ckFrozen");
        ckVisible = check(p, "ckVisible");
        // Shown for information: the user cannot change either flag here.
        ckFrozen->setEnabled(false);
        ckVisible->setEnabled(false);
        auto* flags = new QHBoxLayout;
        flags->addWidget(ckFrozen);
        flags->addWidget(ckVisible);
        f->addRow(flags);
        auto* gbLinetype = Named(new QGroupBox(p), "gbLinetype");
        auto* lf = new QFormLayout(gbLinetype);
        SelPenSymbol = Named(new TFrameSelPenSymbol(gbLinetype), "SelPenSymbol");
        prPenSymSize = edit(gbLinetype, "prPenSymSize");
        // Editable, because FillThicknessList writes a loaded thickness that is not zero as free
        // text instead of choosing an entry.
        prPenThick = combo(gbLinetype, "prPenThick", true);
        lf->addRow(Named(new QLabel(gbLinetype), "BrvLabel7"), SelPenSymbol);
        lf->addRow(Named(new QLabel(gbLinetype), "BrvLabel8"), prPenSymSize);
        lf->addRow(Named(new QLabel(gbLinetype), "BrvLabel4"), prPenThick);
        f->addRow(gbLinetype);
        auto* gbFillType = Named(new QGroupBox(p), "gbFillType");
        auto* ff = new QFormLayout(gbFillType);
        SelBrushSymbol = Named(new TFrameSelBrushSymbol(gbFillType), "SelBrushSymbol");
        prBrushSymSize = edit(gbFillType, "prBrushSymSize");
        prBrushSymRot = edit(gbFillType, "prBrushSymRot");
        prBrushSymScaling = edit(gbFillType, "prBrushSymScaling");
        prBrushThick = combo(gbFillType, "prBrushThick", true);
        ff->addRow(Named(new QLabel(gbFillType), "BrvLabel6"), SelBrushSymbol);
        // Size and scaling share a row because one of them applies at a time.
        // SelBrushSymbolcbSelBrushSymbolChange enables the one that suits the chosen symbol.
        auto* sizeRow = new QHBoxLayout;
        sizeRow->addWidget(prBrushSymSize);
        sizeRow->addWidget(prBrushSymScaling);
        ff->addRow(Named(new QLabel(gbFillType), "BrvLabel9"), sizeRow);
        ff->addRow(Named(new QLabel(gbFillType), "Label2"), prBrushSymRot);
        ff->addRow(Named(new QLabel(gbFillType), "BrvLabel5"), prBrushThick);
        auto* info = Named(new QLabel(gbFillType), "lblBrushSizeInfo");
        info->setWordWrap(true);
        ff->addRow(info);
        f->addRow(gbFillType);
        connect(btnLayers, &QPushButton::clicked, this, [this] {
            if (m_Params.Document)
                m_Params.Document->ShowLayersDialog(cbLayer, true);
        });
    }

    // Point.
    {
        QFormLayout* f = ScrolledPage(TSPoint, ecPoint, "ecPoint");
        QWidget* p = f->parentWidget();
        // The edit is passed as a reference to the member pointer, so the lambda stores the new
        // control directly in the dialog's field.
        auto coordRow = [&](const char* label, const char* side, QLineEdit*& e, const char* name) {
            e = edit(p, name);
            auto* row = new QHBoxLayout;
            row->addWidget(e, 1);
            row->addWidget(Named(new QLabel(p), side));
            f->addRow(Named(new QLabel(p), label), row);
        };
        coordRow("BrvLabel10", "BrvLabel14", ptEST, "ptEST");
        coordRow("BrvLabel11", "BrvLabel15", ptNORD, "ptNORD");
        coordRow("BrvLabel12", "BrvLabel16", ptQUOTA, "ptQUOTA");
        ptSelPointSymbol = Named(new TFrameSelPointSymbol(p), "ptSelPointSymbol");
        f->addRow(Named(new QLabel(p), "BrvLabel13"), ptSelPointSymbol);
        ptSymSize = edit(p, "ptSymSize");
        f->addRow(Named(new QLabel(p), "BrvLabel17"), ptSymSize);
        ptSymAng = edit(p, "ptSymAng");
        f->addRow(Named(new QLabel(p), "BrvLabel49"), ptSymAng);
        ptTRGEnable = check(p, "ptTRGEnable");
        f->addRow(ptTRGEnable);
        auto* gbPCode = Named(new QGroupBox(p), "gbPCode");
        auto* gl = new QVBoxLayout(gbPCode);
        libTipologia = edit(gbPCode, "libTipologia");
        gl->addWidget(libTipologia);
        f->addRow(gbPCode);
        for (int i = 0; i < 4; ++i) {
            // The names count from 1 while the array counts from 0. ApplyTexts looks the labels up
            // as lblAnnotation1 to lblAnnotation4.
            const QByteArray n = "edAnnotation" + QByteArray::number(i + 1);
            const QByteArray l = "lblAnnotation" + QByteArray::number(i + 1);
            edAnnotation[i] = edit(p, n.constData());
            edAnnotation[i]->setMaxLength(128);
            // Routes the events of these four edits through the dialog's own event filter.
            edAnnotation[i]->installEventFilter(this);
            f->addRow(Named(new QLabel(p), l.constData()), edAnnotation[i]);
        }
    }

    // Survey book.
    {
        QFormLayout* f = ScrolledPage(TSTopografia, ecTopografiche, "ecTopografiche");
        QWidget* p = f->parentWidget();
        auto* panelLibretto = Named(new QWidget(p), "panelLibretto");
        auto* pl = new QVBoxLayout(panelLibretto);
        auto* gbQuality = Named(new QGroupBox(panelLibretto), "gbQuality");
        auto* ql = new QHBoxLayout(gbQuality);
        libQualita = combo(gbQuality, "libQualita", false);
        libQualitaInfo = Named(new QLabel(gbQuality), "libQualitaInfo");
        ql->addWidget(libQualita);
        ql->addWidget(libQualitaInfo, 1);
        pl->addWidget(gbQuality);
        f->addRow(panelLibretto);
        auto* panelPregeo = Named(new QWidget(p), "panelPregeo");
        auto* pp = new QVBoxLayout(panelPregeo);
        auto* gbPln = Named(new QGroupBox(panelPregeo), "gbPFPlanimetricCoords");
        auto* gpl = new QFormLayout(gbPln);
        preFidicialiPlnAttiva = check(gbPln, "preFidicialiPlnAttiva");
        preFidicialiPlnNord = edit(gbPln, "preFidicialiPlnNord");
        preFidicialiPlnEst = edit(gbPln, "preFidicialiPlnEst");
        preFidicialiPlnAttendibilita = combo(gbPln, "preFidicialiPlnAttendibilita", true);
        gpl->addRow(preFidicialiPlnAttiva);
        gpl->addRow(Named(new QLabel(gbPln), "BrvLabel52"), preFidicialiPlnNord);
        gpl->addRow(Named(new QLabel(gbPln), "BrvLabel53"), preFidicialiPlnEst);
        gpl->addRow(Named(new QLabel(gbPln), "BrvLabel54"), preFidicialiPlnAttendibilita);
        pp->addWidget(gbPln);
        auto* gbAlt = Named(new QGroupBox(panelPregeo), "gbPFAltimetricCoords");
        auto* gal = new QFormLayout(gbAlt);
        preFidicialiAltAttiva = check(gbAlt, "preFidicialiAltAttiva");
        preFidicialiAltQuota = edit(gbAlt, "preFidicialiAltQuota");
        preFidicialiAltAttendibilita = combo(gbAlt, "preFidicialiAltAttendibilita", true);
        preCommentoR8 = edit(gbAlt, "preCommentoR8");
        // QLineEdit cuts longer text at this limit, also when it is set by the program, so a
        // loaded comment shows at most 40 characters.
        preCommentoR8->setMaxLength(40);
        gal->addRow(preFidicialiAltAttiva);
        gal->addRow(Named(new QLabel(gbAlt), "BrvLabel55"), preFidicialiAltQuota);
        gal->addRow(Named(new QLabel(gbAlt), "BrvLabel57"), preFidicialiAltAttendibilita);
        gal->addRow(Named(new QLabel(gbAlt), "Label1"), preCommentoR8);
        pp->addWidget(gbAlt);
        auto* gbIso = Named(new QGroupBox(panelPregeo), "gbPuntoInsolato");
        auto* gil = new QVBoxLayout(gbIso);
        prePuntoIsolatoAttiva = check(gbIso, "prePuntoIsolatoAttiva");
        prePuntoIsolatoVertice = Named(new QRadioButton(gbIso), "prePuntoIsolatoVertice");
        prePuntoIsolatoDirezione = Named(new QRadioButton(gbIso), "prePuntoIsolatoDirezione");
        // Radio buttons with the same parent exclude one another, so each set has a group box of
        // its own. One button starts checked, which leaves the set with a choice even when the
        // loaded flags name none.
        prePuntoIsolatoVertice->setChecked(true);
        gil->addWidget(prePuntoIsolatoAttiva);
        gil->addWidget(prePuntoIsolatoVertice);
        gil->addWidget(prePuntoIsolatoDirezione);
        pp->addWidget(gbIso);
        auto* gbUser = Named(new QGroupBox(panelPregeo), "gbPuntoUtente");
        auto* gul = new QVBoxLayout(gbUser);
        prePuntoUtenteAttiva = check(gbUser, "prePuntoUtenteAttiva");
        prePuntoUtenteTipoSenzaMisure = Named(new QRadioButton(gbUser), "prePuntoUtenteTipoSenzaMisure");
        prePuntoUtenteModestaEntita = Named(new QRadioButton(gbUser), "prePuntoUtenteModestaEntita");
        prePuntoUtenteAusiliario = Named(new QRadioButton(gbUser), "prePuntoUtenteAusiliario");
        prePuntoUtenteTipoSenzaMisure->setChecked(true);
        gul->addWidget(prePuntoUtenteAttiva);
        gul->addWidget(prePuntoUtenteTipoSenzaMisure);
        gul->addWidget(prePuntoUtenteModestaEntita);
        gul->addWidget(prePuntoUtenteAusiliario);
        pp->addWidget(gbUser);
        f->addRow(panelPregeo);
        // clicked is sent for a user's click and not for setChecked. The load therefore does not
        // reach these handlers, and the page change handler below calls them itself.
        connect(prePuntoIsolatoAttiva, &QCheckBox::clicked, this, [this] { prePuntoIsolatoAttivaClick(); });
        connect(prePuntoUtenteAttiva, &QCheckBox::clicked, this, [this] { prePuntoUtenteAttivaClick(); });
    }

    // Polyline.
    {
        QFormLayout* f = ScrolledPage(TSPLine, ecPLine, "ecPLine");
        QWidget* p = f->parentWidget();
        plSmoothType = combo(p, "plSmoothType", false);
        // The position carries meaning: ShowValues picks 0 for a smooth value of zero, 1 for a
        // negative one and 2 for a positive one. ApplyTexts refills the list in the same order.
        plSmoothType->addItems({QStringLiteral("Nessuno"), QStringLiteral("Riempimento"), QStringLiteral("Taglio")});
        plSmoothLevel = edit(p, "plSmoothLevel");
        f->addRow(Named(new QLabel(p), "BrvLabel20"), plSmoothType);
        f->addRow(Named(new QLabel(p), "BrvLabel18"), plSmoothLevel);
        plClosed = check(p, "plClosed");
        plConstraint = check(p, "plConstraint");
        plTrgEnable = check(p, "plTrgEnable");
        plHole = check(p, "plHole");
        plPerimeter = check(p, "plPerimeter");
        plCDL = check(p, "plCDL");
        for (QCheckBox* c : {plClosed, plConstraint, plTrgEnable, plHole, plPerimeter, plCDL})
            f->addRow(c);
        plTipoEstrusione = combo(p, "plTipoEstrusione", false);
        // The index in this list is the stored extrusion type, 0 to 2, so the order must not
        // change here or in ApplyTexts.
        plTipoEstrusione->addItems({QStringLiteral("Nessuno"), QStringLiteral("Delta"), QStringLiteral("Quota fissa")});
        plQuotaEstrusione = edit(p, "plQuotaEstrusione");
        f->addRow(Named(new QLabel(p), "BrvLabel35"), plTipoEstrusione);
        f->addRow(Named(new QLabel(p), "LabelEstrusione"), plQuotaEstrusione);
        auto* gb = Named(new QGroupBox(p), "BrvGroupBox2");
        auto* gf = new QFormLayout(gb);
        plSymFirst = combo(gb, "plSymFirst", false);
        plSymMiddle = combo(gb, "plSymMiddle", false);
        plSymLast = combo(gb, "plSymLast", false);
        plSymOther = combo(gb, "plSymOther", false);
        plSymSize = edit(gb, "plSymSize");
        gf->addRow(Named(new QLabel(gb), "BrvLabel39"), plSymFirst);
        gf->addRow(Named(new QLabel(gb), "BrvLabel40"), plSymMiddle);
        gf->addRow(Named(new QLabel(gb), "BrvLabel41"), plSymLast);
        gf->addRow(Named(new QLabel(gb), "BrvLabel42"), plSymOther);
        gf->addRow(Named(new QLabel(gb), "BrvLabel43"), plSymSize);
        f->addRow(gb);
        // Hole and perimeter exclude each other, and both depend on the constraint box. These are
        // separate check boxes, so the rule is kept by the handlers.
        connect(plHole, &QCheckBox::clicked, this, [this] { plHoleClick(); });
        connect(plPerimeter, &QCheckBox::clicked, this, [this] { plPerimeterClick(); });
        connect(plConstraint, &QCheckBox::clicked, this, [this] { plConstraintClick(); });
    }

    // Arc (no scroll box).
    {
        auto* l = new QVBoxLayout(TSArc);
        arcCircle = check(TSArc, "arcCircle");
        arcInvert = check(TSArc, "arcInvert");
        l->addWidget(arcCircle);
        l->addWidget(arcInvert);
        l->addStretch(1);
        ecArc = Named(new QLabel(TSArc), "ecArc");
        l->addWidget(ecArc);
    }

    // Text.
    {
        QFormLayout* f = ScrolledPage(TSText, ecText, "ecText");
        QWidget* p = f->parentWidget();
        ttCoordX = edit(p, "ttCoordX");
        ttCoordY = edit(p, "ttCoordY");
        ttCoordZ = edit(p, "ttCoordZ");
        f->addRow(Named(new QLabel(p), "BrvLabel21"), ttCoordX);
        f->addRow(Named(new QLabel(p), "BrvLabel22"), ttCoordY);
        f->addRow(Named(new QLabel(p), "BrvLabel23"), ttCoordZ);
        ttTEXT = Named(new QPlainTextEdit(p), "ttTEXT");
        ttTEXT->setMaximumHeight(80);
        ttBtnWizard = Named(new QPushButton(p), "ttBtnWizard");
        auto* textRow = new QHBoxLayout;
        textRow->addWidget(ttTEXT, 1);
        textRow->addWidget(ttBtnWizard, 0, Qt::AlignTop);
        f->addRow(Named(new QLabel(p), "BrvLabel26"), textRow);
        ttSingleLine = check(p, "ttSingleLine");
        f->addRow(ttSingleLine);
        ttFontOBJ = combo(p, "ttFontOBJ", false);
        btnFontDLG = Named(new QPushButton(p), "btnFontDLG");
        auto* fontRow = new QHBoxLayout;
        fontRow->addWidget(ttFontOBJ, 1);
        fontRow->addWidget(btnFontDLG);
        f->addRow(Named(new QLabel(p), "BrvLabel27"), fontRow);
        ttFontSize = edit(p, "ttFontSize");
        ttEscapement = edit(p, "ttEscapement");
        f->addRow(Named(new QLabel(p), "BrvLabel28"), ttFontSize);
        f->addRow(Named(new QLabel(p), "BrvLabel29"), ttEscapement);
        ttTRGEnable = check(p, "ttTRGEnable");
        f->addRow(ttTRGEnable);
        auto* gb = Named(new QGroupBox(p), "BrvGroupBox4");
        auto* gf = new QFormLayout(gb);
        ttAlignOriz = combo(gb, "ttAlignOriz", false);
        ttAlignVert = combo(gb, "ttAlignVert", false);
        ttJiustify = combo(gb, "ttJiustify", false);
        gf->addRow(Named(new QLabel(gb), "BrvLabel36"), ttAlignOriz);
        gf->addRow(Named(new QLabel(gb), "BrvLabel37"), ttAlignVert);
        gf->addRow(Named(new QLabel(gb), "BrvLabel38"), ttJiustify);
        f->addRow(gb);
        cbAutoLblPos = check(p, "cbAutoLblPos");
        cbAutoLblPos->setChecked(true);
        auto* dynRow = new QHBoxLayout;
        dynRow->addWidget(cbAutoLblPos, 1);
        dynRow->addWidget(Named(new QLabel(QStringLiteral("(1)"), p), "Label3"));
        f->addRow(dynRow);
        auto* dyn = Named(new QLabel(p), "lblDynPosInfo");
        // Plain text keeps the line break that ApplyTexts puts between the two sentences. As rich
        // text it would collapse into a space.
        dyn->setTextFormat(Qt::PlainText);
        dyn->setWordWrap(true);
        f->addRow(dyn);
        cbOpaqueText = check(p, "cbOpaqueText");
        f->addRow(cbOpaqueText);
        connect(ttBtnWizard, &QPushButton::clicked, this, [this] { ttBtnWizardClick(); });
        connect(btnFontDLG, &QPushButton::clicked, this, [this] {
            if (m_Params.Document)
                m_Params.Document->ShowFontsDialog(ttFontOBJ);
        });
    }

    // Image.
    {
        QFormLayout* f = ScrolledPage(TSImmagine, ecImage, "ecImage");
        QWidget* p = f->parentWidget();
        imOriginX = edit(p, "imOriginX");
        imOriginY = edit(p, "imOriginY");
        imScalaX = edit(p, "imScalaX");
        imScalaY = edit(p, "imScalaY");
        imAngle = edit(p, "imAngle");
        f->addRow(Named(new QLabel(p), "BrvLabel30"), imOriginX);
        f->addRow(Named(new QLabel(p), "BrvLabel31"), imOriginY);
        f->addRow(Named(new QLabel(p), "BrvLabel32"), imScalaX);
        f->addRow(Named(new QLabel(p), "BrvLabel33"), imScalaY);
        f->addRow(Named(new QLabel(p), "BrvLabel34"), imAngle);
        imFileName = Named(new QLabel(p), "imFileName");
        // By default a QLabel guesses whether a text is rich text. A file name has to appear
        // exactly as it is, whatever characters it holds.
        imFileName->setTextFormat(Qt::PlainText);
        f->addRow(Named(new QLabel(p), "BrvLabel56"), imFileName);
        auto* gb = Named(new QGroupBox(p), "BrvGroupBox1");
        auto* gl = new QVBoxLayout(gb);
        imDQNormal = Named(new QRadioButton(gb), "imDQNormal");
        imDQBordi = Named(new QRadioButton(gb), "imDQBordi");
        imDQForceDrawBorders = check(gb, "imDQForceDrawBorders");
        gl->addWidget(imDQNormal);
        gl->addWidget(imDQBordi);
        gl->addWidget(imDQForceDrawBorders);
        f->addRow(gb);
        imClipping = check(p, "imClipping");
        f->addRow(imClipping);
    }

    // Reference.
    {
        QFormLayout* f = ScrolledPage(TSReference, ecRef, "ecRef");
        QWidget* p = f->parentWidget();
        auto* gb = Named(new QGroupBox(p), "BrvGroupBox3");
        auto* gf = new QFormLayout(gb);
        refX = edit(gb, "refX");
        refY = edit(gb, "refY");
        refZ = edit(gb, "refZ");
        gf->addRow(Named(new QLabel(gb), "BrvLabel46"), refX);
        gf->addRow(Named(new QLabel(gb), "BrvLabel47"), refY);
        gf->addRow(Named(new QLabel(gb), "BrvLabel48"), refZ);
        f->addRow(gb);
        refScalaX = edit(p, "refScalaX");
        refScalaY = edit(p, "refScalaY");
        refRotazione = edit(p, "refRotazione");
        f->addRow(Named(new QLabel(p), "BrvLabel24"), refScalaX);
        f->addRow(Named(new QLabel(p), "BrvLabel25"), refScalaY);
        f->addRow(Named(new QLabel(p), "BrvLabel45"), refRotazione);
    }

    // Brings the dependent controls into line when their page is opened, because loading sets the
    // check boxes without sending clicked. Opening the polyline page also refreshes which brush
    // field is enabled.
    connect(PageControlProperty, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget* w = PageControlProperty->widget(index);
        if (w == TSPLine) {
            plConstraintClick();
            SelBrushSymbolcbSelBrushSymbolChange();
        } else if (w == TSTopografia) {
            prePuntoIsolatoAttivaClick();
            prePuntoUtenteAttivaClick();
        }
    });

    // Info.
    {
        auto* g = new QGridLayout(TSInfo);
        // Sixteen lines are created in advance and hidden. AddInfoLine fills and shows them from
        // the top and refuses any beyond the last.
        for (int i = 0; i < 16; ++i) {
            const QByteArray t = "lblInfoTitle" + QByteArray::number(i + 1);
            const QByteArray v = "lblInfoValue" + QByteArray::number(i + 1);
            lblInfoTitle[i] = Named(new QLabel(TSInfo), t.constData());
            lblInfoValue[i] = Named(new QLabel(TSInfo), v.constData());
            lblInfoValue[i]->setTextFormat(Qt::PlainText);
            g->addWidget(lblInfoTitle[i], i, 0);
            g->addWidget(lblInfoValue[i], i, 1);
        }
        // The empty row below the last line takes the spare height, so the visible lines stay
        // together at the top.
        g->setRowStretch(16, 1);
    }

    // Attributes: the embedded page above its count label.
    {
        auto* l = new QVBoxLayout(TSAttributes);
        ecAttributes = Named(new QLabel(TSAttributes), "ecAttributes");
        l->addWidget(ecAttributes);
    }
}

void TFormProperty::FormCreate()
{
    // The constructor loads the selection before calling this, so the colour set during that load
    // met a list not yet filled. At the load on first show the list is already in place.
    FrameSelColor->Init(m_Params.Manager, true, false);
    ApplyTexts();
    // The colour list is filled only now: select the loaded colour in it.
    FrameSelColor->SetColor(m_Data.Color);
}

// Sets the captions from the language strings, tabs by page pointer and the other controls by
// object name. Refilling a list drops its current entry, which is why the loaded values are
// applied again at the end.
void TFormProperty::ApplyTexts()
{
    setWindowTitle(T(70000));
    btnOk->setText(T(70025));
    btnCancel->setText(T(70026));
    BrvButton3->setText(T(70027));
    const std::pair<QWidget*, int> pages[] = {
        {TSGlobal, 70112}, {TSPoint, 70117},     {TSTopografia, 70121}, {TSPLine, 70116},       {TSPlineVertices, 70125},
        {TSArc, 70111},    {TSText, 70120},      {TSImmagine, 70113},   {TSReference, 70119},   {TSInfo, 70114},
        {TSAttributes, 70138}, {TSEntityImages, 70139}, {TSHatch, 20386}};
    for (const auto& [page, id] : pages)
        PageControlProperty->setTabText(PageControlProperty->indexOf(page), T(id));

    // Each name must match one given in BuildForm. The count labels and imFileName receive a bare
    // caption here, and the load at first show then writes their real contents over it.
    const std::pair<const char*, int> captions[] = {
        {"ecGlobal", 70008}, {"ecPoint", 70011}, {"ecTopografiche", 70014}, {"ecPLine", 70010}, {"ecArc", 70007},
        {"ecText", 70013}, {"ecImage", 70009}, {"ecRef", 70012}, {"ecAttributes", 70020},
        {"BrvLabel1", 70035}, {"BrvLabel2", 70046}, {"BrvLabel3", 70057}, {"btnLayers", 70004},
        {"BrvLabel44", 70073}, {"ckFrozen", 70005}, {"ckVisible", 70006}, {"BrvLabel7", 70089},
        {"BrvLabel8", 70090}, {"BrvLabel4", 70068}, {"BrvLabel6", 70088}, {"BrvLabel9", 70091},
        {"Label2", 70134}, {"BrvLabel5", 70079}, {"lblBrushSizeInfo", 70135},
        {"BrvLabel10", 70036}, {"BrvLabel11", 70037}, {"BrvLabel12", 70038}, {"BrvLabel14", 70040},
        {"BrvLabel15", 70041}, {"BrvLabel16", 70042}, {"BrvLabel13", 70039}, {"BrvLabel17", 70043},
        {"BrvLabel49", 70078}, {"ptTRGEnable", 70110}, {"lblAnnotation1", 70140}, {"lblAnnotation2", 70141},
        {"lblAnnotation3", 70142}, {"lblAnnotation4", 70143},
        {"libQualitaInfo", 70092}, {"gbPFPlanimetricCoords", 70032}, {"preFidicialiPlnAttiva", 70106},
        {"BrvLabel52", 70082}, {"BrvLabel53", 70083}, {"BrvLabel54", 70084}, {"gbPFAltimetricCoords", 70033},
        {"preFidicialiAltAttiva", 70105}, {"BrvLabel55", 70085}, {"BrvLabel57", 70087}, {"Label1", 70023},
        {"gbPuntoInsolato", 70034}, {"prePuntoIsolatoAttiva", 70107}, {"prePuntoIsolatoVertice", 70109},
        {"prePuntoIsolatoDirezione", 70108}, {"gbPuntoUtente", 70126}, {"prePuntoUtenteAttiva", 70127},
        {"prePuntoUtenteTipoSenzaMisure", 70128}, {"prePuntoUtenteModestaEntita", 70129},
        {"prePuntoUtenteAusiliario", 70130},
        {"BrvLabel20", 70047}, {"BrvLabel18", 70044}, {"plClosed", 70094}, {"plConstraint", 70095},
        {"plTrgEnable", 70104}, {"plHole", 70096}, {"plPerimeter", 70097}, {"plCDL", 70093},
        {"BrvLabel35", 70063}, {"LabelEstrusione", 70024}, {"BrvGroupBox2", 70029}, {"BrvLabel39", 70067},
        {"BrvLabel40", 70069}, {"BrvLabel41", 70070}, {"BrvLabel42", 70071}, {"BrvLabel43", 70072},
        {"arcCircle", 70001}, {"arcInvert", 70002},
        {"BrvLabel21", 70048}, {"BrvLabel22", 70049}, {"BrvLabel23", 70050}, {"BrvLabel26", 70053},
        {"ttBtnWizard", 70122}, {"ttSingleLine", 70123}, {"BrvLabel27", 70054}, {"btnFontDLG", 70003},
        {"BrvLabel28", 70055}, {"BrvLabel29", 70056}, {"ttTRGEnable", 70124}, {"BrvGroupBox4", 70031},
        {"BrvLabel36", 70064}, {"BrvLabel37", 70065}, {"BrvLabel38", 70066}, {"cbAutoLblPos", 28018},
        {"cbOpaqueText", 28021},
        {"BrvLabel30", 70058}, {"BrvLabel31", 70059}, {"BrvLabel32", 70060}, {"BrvLabel33", 70061},
        {"BrvLabel34", 70062}, {"BrvLabel56", 70086}, {"imFileName", 70022}, {"BrvGroupBox1", 70028},
        {"imDQNormal", 70019}, {"imDQBordi", 70016}, {"imDQForceDrawBorders", 70018}, {"imClipping", 70015},
        {"BrvGroupBox3", 70030}, {"BrvLabel46", 70075}, {"BrvLabel47", 70076}, {"BrvLabel48", 70077},
        {"BrvLabel24", 70051}, {"BrvLabel25", 70052}, {"BrvLabel45", 70074}};
    for (const auto& [name, id] : captions) {
        QWidget* w = findChild<QWidget*>(QString::fromLatin1(name));
        // A name that finds no control is passed over without notice, so a mistyped name shows up
        // as a missing caption.
        if (!w)
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(T(id));
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(T(id));
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(T(id));
    }
    // These group titles get a space on either side, so they are kept apart from the table above.
    const std::pair<const char*, int> padded[] = {
        {"gbQuality", 70045}, {"gbPCode", 70080}, {"gbLinetype", 70136}, {"gbFillType", 70137}};
    for (const auto& [name, id] : padded)
        if (auto* g = findChild<QGroupBox*>(QString::fromLatin1(name)))
            g->setTitle(QLatin1Char(' ') + T(id) + QLatin1Char(' '));
    plSmoothType->clear();
    plSmoothType->addItems({T(70098), T(70099), T(70100)});
    plTipoEstrusione->clear();
    plTipoEstrusione->addItems({T(70101), T(70102), T(70103)});
    prePuntoUtenteTipoSenzaMisure->setToolTip(T(70131));
    prePuntoUtenteModestaEntita->setToolTip(T(70132));
    prePuntoUtenteAusiliario->setToolTip(T(70133));
    if (auto* dyn = findChild<QLabel*>(QStringLiteral("lblDynPosInfo")))
        dyn->setText(T(28019) + QStringLiteral("\r\n") + T(28020));
    // The lists refilled above show the loaded values again.
    plSmoothType->setCurrentIndex(m_Data.Smooth < 0 ? 1 : m_Data.Smooth > 0 ? 2 : 0);
    // A type outside 0 to 2 selects nothing, so the box does not show a choice the selection does
    // not have.
    plTipoEstrusione->setCurrentIndex(m_Data.ExtrusionType >= 0 && m_Data.ExtrusionType <= 2 ? m_Data.ExtrusionType : -1);
    if (m_Fields)
        m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
}

void TFormProperty::AddOkCheck(TOkCheck check, void* data)
{
    // Added at the front, so the check added last comes first. data is a bare pointer handed back
    // to the check; it must stay valid as long as the entry does.
    m_OkChecks.push_front({check, data});
}

void TFormProperty::AddInfoLine(const QString& title, const QString& value)
{
    // Lines beyond the sixteen labels are dropped without notice.
    if (m_InfoCount >= 16)
        return;
    lblInfoTitle[m_InfoCount]->setText(title + QStringLiteral(" :"));
    lblInfoValue[m_InfoCount]->setText(value);
    lblInfoTitle[m_InfoCount]->setVisible(true);
    lblInfoValue[m_InfoCount]->setVisible(true);
    ++m_InfoCount;
}

// ---- loading ----

void TFormProperty::ResetLoad()
{
    // Returns the form to its state before a load, in an order that matters: first whatever points
    // into m_Data or the embedded pages, then the pages, then the data. It also works on a form
    // that was never loaded.
    for (int i = 0; i < 16; ++i) {
        lblInfoTitle[i]->hide();
        lblInfoValue[i]->hide();
    }
    m_InfoCount = 0;
    if (m_Fields) {
        // The field objects let go of the controls before they are destroyed. They hold pointers
        // into m_Data, so they go before it is reset below.
        m_Fields->UnselectForm();
        m_Fields.reset();
    }
    // The entries hold pointers to the embedded pages, so they are removed before DropPages
    // destroys those pages.
    m_OkChecks.clear();
    // The annotations are reference counted: the dialog gives back its reference, then forgets the
    // pointer so it cannot be released twice.
    if (m_Annotations) {
        m_Annotations->__Release();
        m_Annotations = nullptr;
    }
    for (auto*& r : m_AnnotationRec)
        r = nullptr;
    DropPages();
    // Puts all values back to their defaults. The readers below overwrite a default just when the
    // selection has a common value, and the sums and counters start afresh.
    m_Data = SPropertyDlgData();
    m_Released = false;
}

// Taken before FilterHatches deselects anything, which compares the number of hatches with this
// total to tell a selection of nothing but hatches.
void TFormProperty::CountSelection()
{
    CCadManager* m = m_Params.Manager;
    m_Data.Total = m->GetSelEntityCount();
    m_Data.Points = m->GetSelCountByType(ECadObjType::Point);
    m_Data.Texts = m->GetSelCountByType(ECadObjType::Text);
    m_Data.PLines = m->GetSelCountByType(ECadObjType::PLine);
    m_Data.Arcs = m->GetSelCountByType(ECadObjType::Arc);
    m_Data.Images = m->GetSelCountByType(ECadObjType::Image);
    m_Data.References = m->GetSelCountByType(ECadObjType::Reference);
    m_Data.Hatches = m->GetSelCountByType(ECadObjType::Hatch);
}

// Hatches are edited one at a time. A selection of hatches alone keeps its first one, and in a
// mixed selection all hatches are deselected. The change is made to the drawing's selection
// itself.
void TFormProperty::FilterHatches()
{
    CCadManager* m = m_Params.Manager;
    if (m_Data.Hatches > 0) {
        const bool onlyHatches = m_Data.Hatches == m_Data.Total;
        bool keptOne = false;
        // Collected first and deselected after the walk, since changing the selection during it
        // would disturb the iteration.
        std::vector<CCadEntity*> drop;
        for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::Hatch); e;
             e = m->NextSelectEntityObjByType(e, EWalkClass::Hatch)) {
            if (onlyHatches && !keptOne)
                keptOne = true;
            else
                drop.push_back(e);
        }
        for (CCadEntity* e : drop)
            e->SetSelected(false);
        // Total keeps its earlier count while TotalShown is counted anew: 3 hatches with 2
        // polylines give Total 5, Hatches 0 and TotalShown 2.
        m_Data.Hatches = onlyHatches ? 1 : 0;
    }
    m_Data.TotalShown = m->GetSelEntityCount();
}

void TFormProperty::CountSurveyPoints()
{
    // Decides whether the survey page appears at all and what its count label says. The counter is
    // reset by ResetLoad, so a second load does not add to the first.
    CCadManager* m = m_Params.Manager;
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::Point); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::Point))
        if (IsSurveyPoint(e))
            ++m_Data.SurveyPoints;
}

// Reads what entities of any kind can share. A property that differs across the selection, or
// comes in another kind, leaves the default untouched, so the order of the reads does not matter
// except for the copies made after them.
void TFormProperty::ReadGlobal()
{
    CDocument* d = m_Params.Document;
    CCadManager* m = m_Params.Manager;
    SPropertyDlgData& D = m_Data;
    SPropertyValue v;
    if (ReadCommon(d, gcPROP_NAME, gcPVK_TEXT, v))
        D.Name = v.Text;
    if (ReadCommon(d, gcPROP_CODE, gcPVK_TEXT, v))
        D.Code = v.Text;
    if (ReadCommon(d, gcPROP_COLOR, gcPVK_COLOR, v))
        D.Color = v.Color;
    if (ReadCommon(d, gcPROP_PENTHICK, gcPVK_DOUBLE, v))
        D.PenThick = float(v.Double);
    if (ReadCommon(d, gcPROP_BRUSHTHICK, gcPVK_DOUBLE, v))
        D.BrushThick = float(v.Double);
    if (ReadCommon(d, gcPROP_PENSYMBOLSIZE, gcPVK_DOUBLE, v))
        D.PenSymSize = float(v.Double);
    if (ReadCommon(d, gcPROP_BRUSHSYMBOLSIZE, gcPVK_DOUBLE, v))
        D.BrushSymSize = float(v.Double);
    // The fields edit these converted copies while the sizes themselves stay as loaded. The copies
    // are made whether or not a common value was read, so the default is converted too.
    D.PenSymSizeM = double(D.PenSymSize) * kMicro;
    D.BrushSymSizeM = double(D.BrushSymSize) * kMicro;
    if (ReadCommon(d, gcPROP_BRUSHROTATION, gcPVK_DOUBLE, v))
        D.BrushRotation = v.Double;
    if (ReadCommon(d, gcPROP_BRUSHSCALE, gcPVK_DOUBLE, v))
        D.BrushScale = v.Double;
    // Working copies for the bound fields. The values read above stay unchanged, which leaves
    // something to compare an edit with.
    D.BrushRotationW = D.BrushRotation;
    D.BrushScaleW = D.BrushScale;
    // Layer and symbols arrive as ids and are resolved to objects of the expected type. One that
    // does not resolve is stored as null.
    if (ReadCommon(d, gcPROP_LAYER, gcPVK_EUID, v))
        D.Layer = ObjectOf<CLayer>(m, v, ECadObjType::Layer);
    if (ReadCommon(d, gcPROP_PENSYMBOL, gcPVK_EUID, v))
        D.PenSymbol = ObjectOf<CPenSymbol>(m, v, ECadObjType::PenSymbol);
    if (ReadCommon(d, gcPROP_BRUSHSYMBOL, gcPVK_EUID, v))
        D.BrushSymbol = ObjectOf<CBrushSymbolBrevant>(m, v, ECadObjType::BrushSymbol);
    if (ReadCommon(d, gcPROP_VISIBLE, gcPVK_BOOL, v))
        D.Visible = v.Bool;
    if (ReadCommon(d, gcPROP_FROZEN, gcPVK_BOOL, v))
        D.Frozen = v.Bool;
}

void TFormProperty::ReadPoint()
{
    CDocument* d = m_Params.Document;
    SPropertyDlgData& D = m_Data;
    SPropertyValue v;
    if (ReadCommon(d, gcPROP_FB_TYPOLOGY, gcPVK_TEXT, v))
        D.Typology = v.Text;
    double* coords[] = {&D.X, &D.Y, &D.Z};
    for (int i = 0; i < 3; ++i) {
        v.Clear();
        // ReadCommon is not used here because two failures have to be told apart: coordinates that
        // differ between the points are marked with kDifferingReal, while a common value of
        // another kind leaves the default.
        const bool common = d->GetSelCommonProperty(gcPROP_POINT_X + i, v);
        if (common && v.Kind == gcPVK_DOUBLE)
            *coords[i] = v.Double;
        else if (!common)
            *coords[i] = kDifferingReal;
    }
    // Copied after the loop, so the fields also receive the mark for differing coordinates.
    D.XW = D.X;
    D.YW = D.Y;
    D.ZW = D.Z;
    if (ReadCommon(d, gcPROP_POINT_SYMBOLROTATION, gcPVK_DOUBLE, v))
        D.PtSymRotation = v.Double;
    D.PtSymRotationW = D.PtSymRotation;
    if (ReadCommon(d, gcPROP_POINT_SYMBOL, gcPVK_EUID, v))
        D.PointSymbol = ObjectOf<CPointSymbol>(m_Params.Manager, v, ECadObjType::PointSymbol);
    if (ReadCommon(d, gcPROP_POINT_SYMBOLSIZE, gcPVK_DOUBLE, v))
        D.PtSymSize = float(v.Double);
    D.PtSymSizeM = double(D.PtSymSize) * kMicro;
    if (ReadCommon(d, gcPROP_POINT_USEINTIN, gcPVK_BOOL, v))
        D.PtUseInTin = v.Bool;
}

void TFormProperty::ReadPLine()
{
    CDocument* d = m_Params.Document;
    SPropertyDlgData& D = m_Data;
    SPropertyValue v;
    if (ReadCommon(d, gcPROP_PLINE_EXTRUSIONTYPE, gcPVK_INT, v))
        D.ExtrusionType = v.Int;
    if (ReadCommon(d, gcPROP_PLINE_EXTRUSIONVALUE, gcPVK_DOUBLE, v))
        D.ExtrusionValue = v.Double;
    D.ExtrusionValueW = D.ExtrusionValue;
    // Each property id is paired with the field it fills. A new flag needs one more entry here
    // besides its control.
    const std::pair<int32_t, bool*> flags[] = {{gcPROP_PLINE_CLOSED, &D.Closed},       {gcPROP_PLINE_CONSTRAINT, &D.Constraint},
                                               {gcPROP_PLINE_USEINTIN, &D.PlUseInTin}, {gcPROP_PLINE_HOLE, &D.Hole},
                                               {gcPROP_PLINE_PERIMETER, &D.Perimeter}, {gcPROP_PLINE_CONTOUR, &D.Contour}};
    for (const auto& [id, out] : flags)
        if (ReadCommon(d, id, gcPVK_BOOL, v))
            *out = v.Bool;
    if (ReadCommon(d, gcPROP_PLINE_SMOOTH, gcPVK_INT, v))
        D.Smooth = v.Int;
    // The sign tells the kind of smoothing and the size tells the level: -3 selects entry 1 of the
    // type list and shows level 3.
    D.SmoothLevelW = std::abs(D.Smooth);
    if (ReadCommon(d, gcPROP_PLINE_ENDSYMBOLSIZE, gcPVK_DOUBLE, v))
        D.EndSymSize = float(v.Double);
    D.EndSymSizeM = double(D.EndSymSize) * kMicro;
    // The four symbol codes are packed into one number. Zero is a valid packing, so a separate
    // flag records whether the selection had a common one.
    if (ReadCommon(d, gcPROP_PLINE_ENDSYMBOLS, gcPVK_INT, v)) {
        D.EndSymbols = v.Int;
        D.EndSymbolsCommon = true;
    }
}

void TFormProperty::ReadText()
{
    CDocument* d = m_Params.Document;
    SPropertyDlgData& D = m_Data;
    SPropertyValue v;
    if (ReadCommon(d, gcPROP_TEXT_ALIGN, gcPVK_INT, v))
        D.Align = v.Int;
    if (ReadCommon(d, gcPROP_TEXT_FLAGS, gcPVK_INT, v))
        D.TextFlags = v.Int;
    if (ReadCommon(d, gcPROP_TEXT_TEXT, gcPVK_TEXT, v))
        D.Text = v.Text;
    if (ReadCommon(d, gcPROP_TEXT_FONT, gcPVK_EUID, v))
        D.Font = ObjectOf<CFont>(m_Params.Manager, v, ECadObjType::Font);
    double* coords[] = {&D.TX, &D.TY, &D.TZ};
    // Unlike the point page, coordinates that differ simply keep their default here. The property
    // ids of X, Y and Z are consecutive.
    for (int i = 0; i < 3; ++i)
        if (ReadCommon(d, gcPROP_TEXT_X + i, gcPVK_DOUBLE, v))
            *coords[i] = v.Double;
    D.TXW = D.TX;
    D.TYW = D.TY;
    D.TZW = D.TZ;
    if (ReadCommon(d, gcPROP_TEXT_ROTATION, gcPVK_INT, v))
        D.Rotation = v.Int;
    // The stored rotation is in tenths of a degree and the angle field works in radians: 450 is 45
    // degrees, or about 0.785.
    D.RotationW = D.Rotation * std::numbers::pi / 1800.0;
    if (ReadCommon(d, gcPROP_TEXT_HEIGHT, gcPVK_DOUBLE, v))
        D.TextHeight = float(v.Double);
    D.TextHeightM = double(D.TextHeight) * kMicro;
    if (ReadCommon(d, gcPROP_TEXT_USEINTIN, gcPVK_BOOL, v))
        D.TxUseInTin = v.Bool;
}

void TFormProperty::ReadArc()
{
    // Each flag falls back to its default when the selected arcs disagree.
    SPropertyValue v;
    if (ReadCommon(m_Params.Document, gcPROP_ARC_INVERTED, gcPVK_BOOL, v))
        m_Data.ArcInverted = v.Bool;
    if (ReadCommon(m_Params.Document, gcPROP_ARC_FULLCIRCLE, gcPVK_BOOL, v))
        m_Data.ArcCircle = v.Bool;
}

void TFormProperty::ReadImage()
{
    SPropertyDlgData& D = m_Data;
    // A file name makes sense for one image alone. With several selected the label stays empty
    // unless the default says otherwise.
    if (D.Images == 1) {
        CCadEntity* e = m_Params.Manager->FirstSelectEntityObjByType(EWalkClass::Image);
        if (e && e->GetObjectID() == ECadObjType::Image)
            D.ImageFileName = static_cast<CEntityImage*>(e)->GetFileName();
    }
    SPropertyValue v;
    // Placement is taken over in mode 0 and otherwise left at its default.
    if (ReadCommon(m_Params.Document, gcPROP_IMAGE_PLACEMENT, gcPVK_IMAGEPARAMS, v) && v.ImageParams.Mode == 0) {
        const gcIMAGEPARAMS2& p = v.ImageParams;
        D.Placement[0] = p.OriginX;
        D.Placement[1] = p.OriginY;
        // The record keeps inverse scales and a negated rotation, and the dialog shows the direct
        // values: an inverse scale of 0.5 appears as 2.
        D.Placement[2] = 1.0 / p.InvScaleX;
        D.Placement[3] = 1.0 / p.InvScaleY;
        D.Placement[4] = -p.NegRotation;
    }
    std::copy(std::begin(D.Placement), std::end(D.Placement), D.PlacementW);
    if (ReadCommon(m_Params.Document, gcPROP_IMAGE_DRAWFLAGS, gcPVK_INT, v))
        D.ImageFlags = v.Int;
}

void TFormProperty::ReadReference()
{
    SPropertyValue v;
    // Six consecutive properties fill the array. BuildFields shows the order: three coordinates,
    // then the rotation at 3 and the two scales at 4 and 5.
    for (int i = 0; i < 6; ++i)
        if (ReadCommon(m_Params.Document, gcPROP_REF_X + i, gcPVK_DOUBLE, v))
            m_Data.Ref[i] = v.Double;
    std::copy(std::begin(m_Data.Ref), std::end(m_Data.Ref), m_Data.RefW);
}

void TFormProperty::ReadSurveyBook()
{
    CDocument* d = m_Params.Document;
    SPropertyDlgData& D = m_Data;
    SPropertyValue v;
    // Zero is a quality of its own, so a flag tells a common quality from none. LoadSurveyControls
    // uses it to decide whether to describe the quality.
    if (ReadCommon(d, gcPROP_FB_QUALITY, gcPVK_INT, v)) {
        D.Quality = v.Int;
        D.QualityCommon = true;
    }
    if (ReadCommon(d, gcPROP_FB_FLAGS, gcPVK_INT, v))
        D.BookFlags = v.Int;
    // The order is east, north, elevation, as BuildFields binds them. The north field stands first
    // on the page, so position on screen is no guide to the index.
    for (int i = 0; i < 3; ++i)
        if (ReadCommon(d, gcPROP_FB_PLANI_E + i, gcPVK_DOUBLE, v))
            D.Fid[i] = v.Double;
    std::copy(std::begin(D.Fid), std::end(D.Fid), D.FidW);
    if (ReadCommon(d, gcPROP_FB_PLANI_REL, gcPVK_INT, v))
        D.PlaniRel = v.Int;
    if (ReadCommon(d, gcPROP_FB_ALTI_REL, gcPVK_INT, v))
        D.AltiRel = v.Int;
    if (ReadCommon(d, gcPROP_FB_COMMENT, gcPVK_TEXT, v))
        D.Comment = v.Text;
}

namespace {
// Adapts the hatch page to the form of an OK check. Apply changes the hatch, so this check has to
// come after those that might still refuse.
bool HatchCheck(void* page)
{
    return static_cast<THatchEntityEditDlg*>(page)->Apply();
}
} // namespace

// Takes down whatever embedded pages exist, each one tested and set to null, so calling it twice
// does no harm. The checks that point to these pages must be cleared first, as ResetLoad does.
void TFormProperty::DropPages()
{
    if (m_Hatch) {
        // The hatch panel sits on a page of this dialog and is deleted directly, before the object
        // it belongs to. The other pages give their panel up through ReleasePanel.
        delete m_Hatch->pnlBottom;
        m_Hatch.reset();
    }
    if (m_Vertex) {
        m_Vertex->ReleasePanel();
        m_Vertex.reset();
    }
    if (m_Attributes) {
        m_Attributes->ReleasePanel();
        m_Attributes.reset();
    }
    if (m_Images) {
        m_Images->ReleasePanel();
        m_Images.reset();
    }
}

// Builds the pages that are dialogs of their own. One that refuses the selection is dropped again,
// and ShowPages hides its tab because the pointer is null.
void TFormProperty::CreatePages()
{
    CCadManager* m = m_Params.Manager;
    // Needs exactly one polyline, though other entities may be selected with it. The page finds
    // the polyline by itself and refuses a guide line.
    if (m_Data.PLines == 1) {
        m_Vertex = std::make_unique<TFormEditPLineVertex>(this);
        if (m_Vertex->LoadFromSelection(m_Params.Document))
            m_Vertex->Embed(this, TSPlineVertices);
        else
            m_Vertex.reset();
    }
    m_Attributes = std::make_unique<TDlgEditEntityAttributes>(this);
    if (m_Attributes->SetDocument(m_Params.Document))
        m_Attributes->Embed(this, TSAttributes);
    else
        m_Attributes.reset();
    // Images belong to a single entity, so any larger selection goes without this page.
    if (m_Data.Total == 1) {
        m_Images = std::make_unique<TDlgEditEntityImages>(this);
        if (m_Images->SetDocument(m_Params.Document))
            m_Images->Embed(this, TSEntityImages);
        else
            m_Images.reset();
    }
    if (m_Data.Total == 1 && m_Data.Hatches == 1) {
        m_Hatch = std::make_unique<THatchEntityEditDlg>(this, true, m_Params.Document);
        m_Hatch->EmbedInto(this, TSHatch);
        // Set before ShowValues hands the frame its manager and symbol, so the restriction is in
        // place by then.
        SelBrushSymbol->HatchPatternsOnly = true;
        // Registered here, ahead of the checks LoadFromSelection adds, and since AddOkCheck puts
        // newer ones in front it ends up last.
        AddOkCheck(&HatchCheck, m_Hatch.get());
    }
    (void)m;
}

// Fills the box with ten preset entries. Zero selects the first. Any other thickness is written as
// text in the editable box: 250000 goes to the number conversion as 0.25.
void TFormProperty::FillThicknessList(QComboBox* box, float loaded)
{
    box->clear();
    box->addItem(T(2100), 0);
    for (int id = 2110; id <= 2118; ++id)
        box->addItem(T(id), 0);
    if (loaded == 0)
        box->setCurrentIndex(0);
    else {
        // Without a current entry the box does not appear to hold one of the presets while it
        // shows a different text.
        box->setCurrentIndex(-1);
        box->setEditText(_Double2StrW(double(loaded) * kMicro, NUM_KIND_THICK));
    }
    // What the box showed: given back as loaded, whatever its text rounds to.
    box->setProperty("loadedText", box->currentText().trimmed());
    // Kept beside the text so that an untouched box can be recognised and its exact number used in
    // place of the rounded one.
    box->setProperty("loadedValue", loaded);
}

// Copies m_Data into the controls that are not bound number fields; BuildFields handles those
// afterwards. Lists are cleared before they are filled, because this runs once for each load.
void TFormProperty::ShowValues()
{
    CCadManager* m = m_Params.Manager;
    const SPropertyDlgData& D = m_Data;
    prName->setText(D.Name);
    prCode->setText(D.Code);
    FrameSelColor->SetColor(D.Color);
    ckVisible->setChecked(D.Visible);
    ckFrozen->setChecked(D.Frozen);
    // Each symbol frame gets its manager before its symbol, since the symbol belongs to that
    // manager.
    SelPenSymbol->SetCadManager(m);
    SelPenSymbol->SetSymbol(D.PenSymbol);
    SelBrushSymbol->SetCadManager(m);
    SelBrushSymbol->SetSymbol(D.BrushSymbol);
    ptSelPointSymbol->SetCadManager(m);
    ptSelPointSymbol->SetSymbol(D.PointSymbol);
    FillObjectCombo(cbLayer, m, EObjectList::Layers, D.Layer);
    FillObjectCombo(ttFontOBJ, m, EObjectList::Fonts, D.Font, true);

    libTipologia->setText(D.Typology);
    ptTRGEnable->setChecked(D.PtUseInTin);

    plTipoEstrusione->setCurrentIndex(D.ExtrusionType >= 0 && D.ExtrusionType <= 2 ? D.ExtrusionType : -1);
    plClosed->setChecked(D.Closed);
    plConstraint->setChecked(D.Constraint);
    plTrgEnable->setChecked(D.PlUseInTin);
    plHole->setChecked(D.Hole);
    plPerimeter->setChecked(D.Perimeter);
    plCDL->setChecked(D.Contour);
    plSmoothType->setCurrentIndex(D.Smooth < 0 ? 1 : D.Smooth > 0 ? 2 : 0);
    QComboBox* ends[] = {plSymFirst, plSymMiddle, plSymLast, plSymOther};
    // Each end symbol takes eight bits, in an order that differs from the screen: first at 24,
    // middle at 8, last at 0, other at 16. 0x01020304 reads as first 1, other 2, middle 3, last 4.
    const int shifts[] = {24, 8, 0, 16};
    plSymFirst->clear();
    for (int code = 0; code < 16; ++code)
        plSymFirst->addItem(T(5500 + code), code);
    // Sorting by text breaks the tie between position and code, so the code travels as item data
    // and SelectByData looks it up. The other three boxes copy the sorted list.
    plSymFirst->model()->sort(0);
    for (int i = 1; i < 4; ++i) {
        ends[i]->clear();
        for (int r = 0; r < plSymFirst->count(); ++r)
            ends[i]->addItem(plSymFirst->itemText(r), plSymFirst->itemData(r));
    }
    // When the packed value is not common, all four boxes fall back to code 0.
    for (int i = 0; i < 4; ++i)
        SelectByData(ends[i], D.EndSymbolsCommon ? (D.EndSymbols >> shifts[i]) & 0xFF : 0);

    ttTEXT->setPlainText(D.Text);
    // Clears the mark left by filling the text, so that a modified document means the user typed.
    ttTEXT->document()->setModified(false);
    // The alignment number holds several settings: bits 0-1 horizontal, 4-5 vertical, 8-9
    // justification and 0x1000 for a single line. 0x1121 gives horizontal 1, vertical 32,
    // justification 256 and the single line box checked.
    ttSingleLine->setChecked(D.Align & 0x1000);
    ttTRGEnable->setChecked(D.TxUseInTin);
    ttAlignOriz->clear();
    ttAlignOriz->addItem(T(5300), 0);
    // The item data are the values within the alignment number, not the positions: the second
    // entry stands for 2 and the third for 1.
    ttAlignOriz->addItem(T(5301), 2);
    ttAlignOriz->addItem(T(5302), 1);
    ttAlignVert->clear();
    ttAlignVert->addItem(T(5303), 32);
    ttAlignVert->addItem(T(5304), 0);
    ttAlignVert->addItem(T(5305), 16);
    ttJiustify->clear();
    ttJiustify->addItem(T(5306), 0);
    ttJiustify->addItem(T(5307), 512);
    ttJiustify->addItem(T(5308), 256);
    SelectByData(ttAlignOriz, D.Align & 3);
    SelectByData(ttAlignVert, D.Align & 0x30);
    SelectByData(ttJiustify, D.Align & 0x300);
    cbAutoLblPos->setChecked(D.TextFlags & CEntityText::kFlagDynamicPlacement);
    cbOpaqueText->setChecked(D.TextFlags & CEntityText::kFlagOpaque);

    arcInvert->setChecked(D.ArcInverted);
    arcCircle->setChecked(D.ArcCircle);

    imFileName->setText(D.ImageFileName);
    // The low four bits hold the drawing mode, of which 0 and 8 have a button. Forced borders are
    // a separate bit.
    imDQNormal->setChecked((D.ImageFlags & 0xF) == 0);
    imDQBordi->setChecked((D.ImageFlags & 0xF) == 8);
    imDQForceDrawBorders->setChecked(D.ImageFlags & 0x80);
    // The stored bit means the opposite of the box: clipping is on while 0x40 is clear.
    imClipping->setChecked(!(D.ImageFlags & 0x40));

    FillThicknessList(prPenThick, D.PenThick);
    FillThicknessList(prBrushThick, D.BrushThick);
    LoadSurveyControls();
    // Covers all edits of the dialog, those on embedded pages included. BuildFields does it again
    // after it has written the numbers.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->setModified(false);
}

void TFormProperty::LoadSurveyControls()
{
    SPropertyDlgData& D = m_Data;
    if (!D.QualityCommon)
        libQualitaInfo->clear();
    else
        libQualitaInfo->setText(T(D.Quality >= 0 && D.Quality <= 3 ? 21807 + D.Quality : 21811));
    // The box offers two choices, so every quality except 3 is treated as 0 from here on, also in
    // m_Data.
    if (D.Quality != 3)
        D.Quality = 0;
    libQualita->clear();
    libQualita->addItem(T(21810));
    libQualita->addItem(T(21807));
    // Entry 0 stands for quality 3 and entry 1 for quality 0, so the index is not the quality.
    libQualita->setCurrentIndex(D.Quality == 3 ? 0 : 1);

    // One number holds several settings. 0x31A turns on the plane coordinates (0x08), the isolated
    // point (0x02) as vertex and the user point (0x10) of kind 3; the elevation bit 0x04 is off.
    const int32_t f = D.BookFlags;
    preFidicialiPlnAttiva->setChecked(f & 0x08);
    preFidicialiAltAttiva->setChecked(f & 0x04);
    prePuntoIsolatoAttiva->setChecked(f & 0x02);
    // Bit 1 switches the isolated point on and bit 0 picks the direction, so 2 means vertex and 3
    // means direction. With bit 1 clear the buttons keep their state.
    if ((f & 3) == 2)
        prePuntoIsolatoVertice->setChecked(true);
    if ((f & 3) == 3)
        prePuntoIsolatoDirezione->setChecked(true);
    // The whole group of four bits must equal 1: another value leaves the box unchecked even when
    // bit 0x10 is set.
    prePuntoUtenteAttiva->setChecked((f & 0xF0) == 0x10);
    // Bits 8 to 11 name the kind. Anything but 2, 3 or 4 leaves the buttons as they were.
    const int kind = (f >> 8) & 0xF;
    if (kind == 2)
        prePuntoUtenteTipoSenzaMisure->setChecked(true);
    else if (kind == 3)
        prePuntoUtenteModestaEntita->setChecked(true);
    else if (kind == 4)
        prePuntoUtenteAusiliario->setChecked(true);
    for (QComboBox* c : {preFidicialiPlnAttendibilita, preFidicialiAltAttendibilita}) {
        c->clear();
        c->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    }
    // Written as text because the boxes are editable: a stored reliability outside 1 to 4 is still
    // shown.
    preFidicialiPlnAttendibilita->setEditText(QString::number(D.PlaniRel));
    preFidicialiAltAttendibilita->setEditText(QString::number(D.AltiRel));
    preCommentoR8->setText(D.Comment);
}

// Ties each numeric edit to a working copy in m_Data through a field object that knows its unit or
// kind. The objects keep addresses inside m_Data, so they may not outlive a reset of it; ResetLoad
// destroys them first.
void TFormProperty::BuildFields()
{
    SPropertyDlgData& D = m_Data;
    m_Fields = std::make_unique<CBrvNoBaseObj>();
    CBrvNoBaseObj* f = m_Fields.get();
    f->Add(new CBrvDist(prPenSymSize, &D.PenSymSizeM, NUM_KIND_SIZE));
    f->Add(new CBrvDist(prBrushSymSize, &D.BrushSymSizeM, NUM_KIND_SIZE));
    f->Add(new CBrvReal(prBrushSymScaling, &D.BrushScaleW));
    f->Add(new CBrvAngle(prBrushSymRot, &D.BrushRotationW));
    f->Add(new CBrvDist(ptEST, &D.XW, NUM_KIND_EAST));
    f->Add(new CBrvDist(ptNORD, &D.YW, NUM_KIND_NORTH));
    f->Add(new CBrvDist(ptQUOTA, &D.ZW, NUM_KIND_ELEVATION));
    // Angle fields work on radians, which is why ReadText converts the text rotation before it is
    // bound here.
    f->Add(new CBrvAngle(ptSymAng, &D.PtSymRotationW));
    f->Add(new CBrvDist(ptSymSize, &D.PtSymSizeM, NUM_KIND_SIZE));
    f->Add(new CBrvInteger(plSmoothLevel, &D.SmoothLevelW));
    f->Add(new CBrvDist(plQuotaEstrusione, &D.ExtrusionValueW, NUM_KIND_ELEVATION));
    f->Add(new CBrvDist(plSymSize, &D.EndSymSizeM, NUM_KIND_SIZE));
    f->Add(new CBrvDist(imOriginX, &D.PlacementW[0], NUM_KIND_EAST));
    f->Add(new CBrvDist(imOriginY, &D.PlacementW[1], NUM_KIND_NORTH));
    f->Add(new CBrvReal(imScalaX, &D.PlacementW[2]));
    f->Add(new CBrvReal(imScalaY, &D.PlacementW[3]));
    f->Add(new CBrvAngle(imAngle, &D.PlacementW[4]));
    f->Add(new CBrvDist(refX, &D.RefW[0], NUM_KIND_EAST));
    f->Add(new CBrvDist(refY, &D.RefW[1], NUM_KIND_NORTH));
    f->Add(new CBrvDist(refZ, &D.RefW[2], NUM_KIND_ELEVATION));
    // The scales are at 4 and 5 and the rotation at 3, following the order in which ReadReference
    // reads them and not the order on the page.
    f->Add(new CBrvReal(refScalaX, &D.RefW[4]));
    f->Add(new CBrvReal(refScalaY, &D.RefW[5]));
    f->Add(new CBrvAngle(refRotazione, &D.RefW[3]));
    f->Add(new CBrvDist(ttCoordX, &D.TXW, NUM_KIND_EAST));
    f->Add(new CBrvDist(ttCoordY, &D.TYW, NUM_KIND_NORTH));
    f->Add(new CBrvDist(ttCoordZ, &D.TZW, NUM_KIND_ELEVATION));
    f->Add(new CBrvDist(ttFontSize, &D.TextHeightM, NUM_KIND_SIZE));
    f->Add(new CBrvAngle(ttEscapement, &D.RotationW));
    f->Add(new CBrvDist(preFidicialiPlnEst, &D.FidW[0], NUM_KIND_EAST));
    f->Add(new CBrvDist(preFidicialiPlnNord, &D.FidW[1], NUM_KIND_NORTH));
    f->Add(new CBrvDist(preFidicialiAltQuota, &D.FidW[2], NUM_KIND_ELEVATION));
    f->SelectForm(this);
    // Runs once the form is selected and writes the bound numbers into the edits.
    f->Transfer(NUMOBJ_TO_CONTROLS);
    // Clearing comes after the transfer, so that a modified edit is one touched since the load.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->setModified(false);
}

// Tabs are hidden and not removed, so their indices and the pages' controls stay the same for
// every selection. The embedded pages show when CreatePages kept them, the others by the counts.
void TFormProperty::ShowPages()
{
    const SPropertyDlgData& D = m_Data;
    const std::pair<QWidget*, bool> pages[] = {
        {TSGlobal, true},           {TSPoint, D.Points > 0},       {TSTopografia, D.SurveyPoints > 0},
        {TSPLine, D.PLines > 0},    {TSPlineVertices, m_Vertex != nullptr},      {TSArc, D.Arcs > 0},
        {TSText, D.Texts > 0},      {TSImmagine, D.Images > 0},    {TSReference, D.References > 0},
        {TSHatch, m_Hatch != nullptr}, {TSInfo, true},             {TSAttributes, m_Attributes != nullptr},
        {TSEntityImages, m_Images != nullptr}};
    for (const auto& [page, shown] : pages)
        PageControlProperty->setTabVisible(PageControlProperty->indexOf(page), shown);
    // Setting the index that is already current would do nothing, so the way to the first page
    // leads over the second.
    PageControlProperty->setCurrentIndex(1);
    PageControlProperty->setCurrentIndex(0);
}

// Sums up the measures of the whole selection and lists them on the info page. The sums build on
// the defaults in m_Data, so this may run once for each reset.
void TFormProperty::LoadInfo()
{
    CCadManager* m = m_Params.Manager;
    SPropertyDlgData& D = m_Data;
    // Widens the range of elevations. A magnitude above 1e45 counts as undefined: such a z is
    // ignored, and a limit still in that state takes the first real one. After 12 and 8 the
    // maximum is 12 and the minimum 8.
    auto enter = [&D](double z) {
        if (std::abs(z) > 1e45)
            return;
        if (std::abs(D.ZMax) > 1e45 || z > D.ZMax)
            D.ZMax = z;
        if (std::abs(D.ZMin) > 1e45 || z < D.ZMin)
            D.ZMin = z;
    };
    int unmeasured = 0; // hatches left out of the area and perimeters
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
        switch (e->GetObjectID()) {
        case ECadObjType::PLine: {
            auto* p = static_cast<CEntityPLine*>(e);
            D.Len2D += p->GetSviluppo2D();
            D.Len3D += p->GetSviluppo3D();
            enter(p->GetQuotaMassima());
            enter(p->GetQuotaMinima());
            // An open polyline adds to the lengths alone. Only a closed one has a perimeter and an
            // area.
            if (p->IsClosed()) {
                D.Perim3D += p->GetPerimetro3D();
                D.Perim2D += p->GetPerimetro();
                D.Area += p->GetArea();
            }
            break;
        }
        case ECadObjType::Arc: {
            auto* a = static_cast<CEntityArc*>(e);
            const double length3D = ArcLength3D(*a);
            D.Len2D += a->GetLength();
            D.Len3D += length3D;
            // A full circle counts both as a length and as a perimeter, with the same 3D length
            // for both. An open arc adds no area.
            if (a->IsCircle()) {
                D.Perim2D += a->GetPerimetro();
                D.Perim3D += length3D;
                D.Area += a->GetArea();
            }
            break;
        }
        case ECadObjType::Hatch: {
            // A hatch lies flat: its outline measures the same in 3D.
            double area = 0, perimeter = 0;
            // The count of hatches that could not be measured is reported in a line of its own, so
            // the user knows the totals leave them out.
            if (!HatchMeasures(*static_cast<CEntityHatch*>(e), area, perimeter))
                ++unmeasured;
            D.Area += area;
            D.Perim2D += perimeter;
            D.Perim3D += perimeter;
            break;
        }
        case ECadObjType::Point:
            enter(static_cast<CEntityPoint*>(e)->GetZ());
            break;
        default:
            break;
        }
    }
    // The order has to match the seven consecutive title texts from 21800 on.
    const double values[] = {D.Len2D, D.Len3D, D.Area, D.Perim2D, D.Perim3D, D.ZMin, D.ZMax};
    for (int i = 0; i < 7; ++i)
        AddInfoLine(T(21800 + i), _Double2StrW(values[i], NUM_KIND_DISTANCE));
    if (unmeasured > 0)
        AddInfoLine(T(21814), QString::number(unmeasured));
}

void TFormProperty::LoadFromSelection()
{
    // Comes before the test for a manager, so a form without one ends up empty and not with old
    // values.
    ResetLoad();
    CCadManager* m = m_Params.Manager;
    if (!m || !m_Params.Document)
        return;
    CountSelection();
    FilterHatches();
    CAttributesDB* annotations = nullptr;
    // Annotations belong to points and are offered when the selection holds nothing but points, or
    // points and texts. 3 points with 2 texts out of 5 qualify; one arc more and they do not.
    if (m_Data.Points > 0 && (m_Data.Points == m_Data.Total || m_Data.Points + m_Data.Texts == m_Data.Total))
        annotations = m->GetSelEntitiesCommonAttributesEx(gcEAC_ANNOTATIONS, EWalkClass::Point);
    // Needed before the survey values are read further down, since a selection without survey
    // points skips them.
    CountSurveyPoints();
    ReadGlobal();
    if (m_Data.Points > 0) {
        ReadPoint();
    }
    if (m_Data.PLines > 0)
        ReadPLine();
    // Has to precede the checks below, because the hatch page registers its own first, and
    // ShowValues, because it may restrict the brush symbols.
    CreatePages();
    if (m_Data.Texts > 0)
        ReadText();
    if (m_Data.Arcs > 0)
        ReadArc();
    if (m_Data.Images > 0)
        ReadImage();
    if (m_Data.References > 0)
        ReadReference();
    if (m_Data.SurveyPoints > 0)
        ReadSurveyBook();
    // Our checks go in after the hatch page's, so they run before it changes the hatch.
    if (m_Vertex)
        AddOkCheck(&TFormEditPLineVertex::CheckRowsOf, m_Vertex.get());
    // Added last and therefore in front: the dialog's own values are checked first, then the
    // vertex rows, then the hatch page.
    AddOkCheck(&TFormProperty::CheckValues, this);
    ShowValues();
    LoadAnnotations(annotations);
    // Follows ShowValues, so that the numbers it transfers are the last thing written to the bound
    // edits.
    BuildFields();
    const std::pair<QLabel*, int> counts[] = {{ecGlobal, m_Data.TotalShown}, {ecAttributes, m_Data.TotalShown},
                                              {ecPoint, m_Data.Points},      {ecTopografiche, m_Data.SurveyPoints},
                                              {ecPLine, m_Data.PLines},      {ecArc, m_Data.Arcs},
                                              {ecText, m_Data.Texts},        {ecImage, m_Data.Images},
                                              {ecRef, m_Data.References}};
    for (const auto& [label, count] : counts)
        label->setText(FormatLangString(2000, count));
    // The tabs depend on the counts and on which embedded pages were kept, so they are set once
    // both are final.
    ShowPages();
    LoadInfo();
}

void TFormProperty::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The reload is for the first show alone. Picking a vertex coordinate hides this dialog and
    // shows it again; a reload then would throw the user's edits away and destroy the vertex page
    // while its handler is still running.
    if (m_Shown)
        return;
    m_Shown = true;
    LoadFromSelection();
    // Loading a symbol does not settle which of the two brush fields is enabled, so the handler is
    // called directly.
    SelBrushSymbolcbSelBrushSymbolChange();
    FitToPages();
}

void TFormProperty::FitToPages()
{
    // A scroll box asks for a bounded size, its vertical bar not counted: each page's box is held
    // as wide as its controls beside that bar while the dialog takes its size, then let go, so
    // that no page opens cut on the right and the user may still make the dialog narrower.
    QList<QScrollArea*> boxes;
    for (int i = 0; i < PageControlProperty->count(); ++i)
        if (PageControlProperty->isTabVisible(i))
            boxes << PageControlProperty->widget(i)->findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly);
    for (QScrollArea* box : boxes)
        if (box->widget())
            box->setMinimumWidth(box->widget()->sizeHint().width() + box->verticalScrollBar()->sizeHint().width() +
                                 2 * box->frameWidth());
    // The layout has to take in the new minimum widths before sizeHint is asked below, or the hint
    // would still be the old one.
    layout()->activate();
    // The dialog grows where needed but is not made smaller than it already is.
    resize(std::max(width(), sizeHint().width()), std::max(height(), sizeHint().height()));
    for (QScrollArea* box : boxes)
        box->setMinimumWidth(0);
}

// ---- handlers ----

void TFormProperty::SelBrushSymbolcbSelBrushSymbolChange()
{
    CBrushSymbolBrevant* s = SelBrushSymbol->GetSymbol();
    // Without a symbol the two fields keep the state they had.
    if (!s)
        return;
    const bool scaled = s->IsHatchPattern(); // scaled by a factor, as PAT patterns are
    prBrushSymSize->setEnabled(!scaled);
    prBrushSymScaling->setEnabled(scaled);
}

void TFormProperty::plHoleClick()
{
    // Checking one box clears the other, while clearing one leaves both off, so neither is a valid
    // state. setChecked does not send clicked, so the two handlers do not call each other.
    if (plHole->isChecked())
        plPerimeter->setChecked(false);
}

void TFormProperty::plPerimeterClick()
{
    if (plPerimeter->isChecked())
        plHole->setChecked(false);
}

void TFormProperty::plConstraintClick()
{
    // Hole and perimeter apply to a constraint. Switching it off disables them but keeps their
    // marks, which reappear when it is switched on again.
    plPerimeter->setEnabled(plConstraint->isChecked());
    plHole->setEnabled(plConstraint->isChecked());
}

void TFormProperty::prePuntoIsolatoAttivaClick()
{
    const bool on = prePuntoIsolatoAttiva->isChecked();
    prePuntoIsolatoVertice->setEnabled(on);
    prePuntoIsolatoDirezione->setEnabled(on);
    // Makes sure one of the two is chosen, even while the group is off, so that there is a choice
    // once it is switched on.
    if (!prePuntoIsolatoVertice->isChecked() && !prePuntoIsolatoDirezione->isChecked())
        prePuntoIsolatoVertice->setChecked(true);
}

void TFormProperty::prePuntoUtenteAttivaClick()
{
    const bool on = prePuntoUtenteAttiva->isChecked();
    for (QRadioButton* r : {prePuntoUtenteTipoSenzaMisure, prePuntoUtenteModestaEntita, prePuntoUtenteAusiliario})
        r->setEnabled(on);
    // If none of the three kinds is chosen, the auxiliary one is taken.
    if (!prePuntoUtenteTipoSenzaMisure->isChecked() && !prePuntoUtenteModestaEntita->isChecked() &&
        !prePuntoUtenteAusiliario->isChecked())
        prePuntoUtenteAusiliario->setChecked(true);
}

void TFormProperty::ttBtnWizardClick()
{
    QString text = ttTEXT->toPlainText();
    // The text goes to the wizard and comes back changed in place. It is written to the box when
    // Compose reports success, so a cancelled wizard leaves the box alone.
    if (TFormWizardLabel::Compose(this, text))
        ttTEXT->setPlainText(text);
}
