/*
 * Runs the command that creates an enlarged detail of a drawing area. RunZoomedDetailDialog owns
 * the parameter record and lends it to the dialog, where two paths fill it. Coordinates and
 * thicknesses are bound to the record through a chain of field objects and move either way with
 * Transfer, while layer, clipping, colours, switches and factors stay in their controls until
 * ReadChoices collects them. Picks in the drawing write the record first and then refresh the
 * controls. A file-wide flag stops the read-back from running during such a refresh. OK is
 * accepted only once the document finds the combined values usable.
 */
#include "dialogs/FormCreaParticolare.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/HiddenForPick.h"
#include "dialogs/FrameSelColor.h"
#include "document/Document.h"
#include "document/IInOutManager.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/CBrvDist.h"
#include "platform/numbers/CBrvLineThick.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Keeps the read-back handlers from running inside each other (an edit made by a pick).
bool g_InHandler = false;

// Marks a handler as running for the lifetime of the object. Only the outermost scope gets
// Entered() true, and only that one clears the flag, so a nested scope ending early cannot reopen
// the guard while the outer handler is still at work.
class THandlerScope {
public:
    // The initializer reads the flag before the body sets it; the other way round no scope would
    // ever count as entered.
    THandlerScope() : m_Entered(!g_InHandler) { g_InHandler = true; }
    ~THandlerScope()
    {
        if (m_Entered)
            g_InHandler = false;
    }
    bool Entered() const { return m_Entered; }

private:
    bool m_Entered;
};

// The thickness lists: by layer, then the usual pen widths in metres.
constexpr double kThicknesses[9] = {0, 0.00025, 0.0004, 0.0005, 0.0006, 0.0007, 0.0008, 0.001, 0.002};

QLineEdit* Edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Fills an editable list with nine widths whose labels have consecutive text ids: a first id of
// 38028 uses 38028 to 38036, and the second list starts at 38037. The width in metres travels as
// item data, so index 3 carries 0.0005 whatever its label says. The labels and kThicknesses must
// keep the same order and length.
QComboBox* ThickList(QWidget* parent, const char* name, int firstTextId)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    for (int i = 0; i < 9; ++i)
        c->addItem(LoadLangString(firstTextId + i), kThicknesses[i]);
    return c;
}

} // namespace

TFormCreaParticolare::TFormCreaParticolare(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormCreaParticolare"));
    setWindowTitle(LoadLangString(38000));
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));

    auto* general = new QWidget;
    BL_EST = Edit(general, "BL_EST");
    BL_NORD = Edit(general, "BL_NORD");
    TR_EST = Edit(general, "TR_EST");
    TR_NORD = Edit(general, "TR_NORD");
    POS_EST = Edit(general, "POS_EST");
    POS_NORD = Edit(general, "POS_NORD");
    EST_SCALA = Edit(general, "EST_SCALA");
    NORD_SCALA = Edit(general, "NORD_SCALA");
    btnPickArea = new QPushButton(QStringLiteral("..."), general);
    btnPickArea->setObjectName(QStringLiteral("btnPickArea"));
    btnPickPos = new QPushButton(QStringLiteral("..."), general);
    btnPickPos->setObjectName(QStringLiteral("btnPickPos"));
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter typed in a
    // coordinate field could then start a pick.
    for (QPushButton* b : {btnPickArea, btnPickPos})
        b->setAutoDefault(false);

    auto* area = new QGroupBox(LoadLangString(38009), general);
    auto* ag = new QGridLayout(area);
    ag->addWidget(new QLabel(LoadLangString(38013), area), 0, 0);
    ag->addWidget(new QLabel(LoadLangString(38023), area), 0, 1);
    ag->addWidget(BL_EST, 0, 2);
    ag->addWidget(new QLabel(LoadLangString(38024), area), 0, 3);
    ag->addWidget(BL_NORD, 0, 4);
    // The button spans both rows because one dragged rectangle supplies both corners.
    ag->addWidget(btnPickArea, 0, 5, 2, 1);
    ag->addWidget(new QLabel(LoadLangString(38019), area), 1, 0);
    ag->addWidget(new QLabel(LoadLangString(38026), area), 1, 1);
    ag->addWidget(TR_EST, 1, 2);
    ag->addWidget(new QLabel(LoadLangString(38025), area), 1, 3);
    ag->addWidget(TR_NORD, 1, 4);

    auto* pos = new QGroupBox(LoadLangString(38010), general);
    auto* pg = new QGridLayout(pos);
    pg->addWidget(new QLabel(LoadLangString(38020), pos), 0, 0);
    pg->addWidget(POS_EST, 0, 1);
    pg->addWidget(new QLabel(LoadLangString(38021), pos), 0, 2);
    pg->addWidget(POS_NORD, 0, 3);
    pg->addWidget(btnPickPos, 0, 4);

    auto* clip = new QGroupBox(LoadLangString(38011), general);
    CLIP_NESSUNO = new QRadioButton(LoadLangString(38005), clip);
    CLIP_NESSUNO->setObjectName(QStringLiteral("CLIP_NESSUNO"));
    CLIP_RETTANGOLO = new QRadioButton(LoadLangString(38006), clip);
    CLIP_RETTANGOLO->setObjectName(QStringLiteral("CLIP_RETTANGOLO"));
    CLIP_CERCHIO = new QRadioButton(LoadLangString(38004), clip);
    CLIP_CERCHIO->setObjectName(QStringLiteral("CLIP_CERCHIO"));
    auto* cl = new QVBoxLayout(clip);
    cl->addWidget(CLIP_NESSUNO);
    cl->addWidget(CLIP_RETTANGOLO);
    cl->addWidget(CLIP_CERCHIO);

    auto* factor = new QGroupBox(LoadLangString(38012), general);
    auto* fg = new QGridLayout(factor);
    fg->addWidget(new QLabel(LoadLangString(38017), factor), 0, 0);
    fg->addWidget(EST_SCALA, 0, 1);
    fg->addWidget(new QLabel(LoadLangString(38018), factor), 0, 2);
    fg->addWidget(NORD_SCALA, 0, 3);

    CK_LINEAREF = new QCheckBox(LoadLangString(38002), general);
    CK_LINEAREF->setObjectName(QStringLiteral("CK_LINEAREF"));
    CK_SOURCEAREA = new QCheckBox(LoadLangString(38003), general);
    CK_SOURCEAREA->setObjectName(QStringLiteral("CK_SOURCEAREA"));
    auto* gl = new QVBoxLayout(general);
    gl->addWidget(area);
    gl->addWidget(pos);
    gl->addWidget(clip);
    gl->addWidget(factor);
    gl->addWidget(CK_LINEAREF);
    gl->addWidget(CK_SOURCEAREA);
    Pages->addTab(general, LoadLangString(38046));

    auto* graphics = new QWidget;
    cbLayer = new QComboBox(graphics);
    cbLayer->setObjectName(QStringLiteral("cbLayer"));
    btnLayers = new QPushButton(LoadLangString(38001), graphics);
    btnLayers->setObjectName(QStringLiteral("btnLayers"));
    btnLayers->setAutoDefault(false);
    ColoreCornice = new TFrameSelColor(graphics);
    ColoreCornice->setObjectName(QStringLiteral("ColoreCornice"));
    ColoreLineaGuida = new TFrameSelColor(graphics);
    ColoreLineaGuida->setObjectName(QStringLiteral("ColoreLineaGuida"));
    SPESSORE_CORNICE = ThickList(graphics, "SPESSORE_CORNICE", 38028);
    SPESSORE_LINEA = ThickList(graphics, "SPESSORE_LINEA", 38037);
    auto* gg = new QGridLayout(graphics);
    gg->addWidget(new QLabel(LoadLangString(38027), graphics), 0, 0);
    gg->addWidget(cbLayer, 0, 1);
    gg->addWidget(btnLayers, 0, 2);
    gg->addWidget(new QLabel(LoadLangString(38022), graphics), 1, 0);
    gg->addWidget(ColoreCornice, 1, 1);
    gg->addWidget(new QLabel(LoadLangString(38014), graphics), 2, 0);
    gg->addWidget(ColoreLineaGuida, 2, 1);
    gg->addWidget(new QLabel(LoadLangString(38015), graphics), 3, 0);
    gg->addWidget(SPESSORE_CORNICE, 3, 1);
    gg->addWidget(new QLabel(LoadLangString(38016), graphics), 4, 0);
    gg->addWidget(SPESSORE_LINEA, 4, 1);
    Pages->addTab(graphics, LoadLangString(38047));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    // btnOk and btnCancel are filled in by this call, so the connection to OnOk has to come after
    // it.
    layout->addLayout(MakeOkCancelRow(this, 38007, 38008, btnOk, btnCancel, false));
    connect(btnOk, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(btnPickArea, &QPushButton::clicked, this, [this] { PickArea(); });
    connect(btnPickPos, &QPushButton::clicked, this, [this] { PickPosition(); });
    // Layers may have changed in that dialog, so the list is rebuilt afterwards; FillLayers keeps
    // the current choice if it still exists.
    connect(btnLayers, &QPushButton::clicked, this, [this] {
        if (m_Document) {
            m_Document->ShowLayersDialog(cbLayer, false);
            FillLayers();
        }
    });
    connect(Pages, &QTabWidget::currentChanged, this, [this] { ReadBack(); });
    // A width chosen from a list becomes the field's value.
    for (QComboBox* c : {SPESSORE_CORNICE, SPESSORE_LINEA}) {
        // The activated signal comes from a user's choice and not from setting the index in code.
        // The chosen width goes into the record first and the transfer then shows it in the edit
        // part, with the scope holding off the read-back meanwhile.
        connect(c, qOverload<int>(&QComboBox::activated), this, [this, c](int index) {
            if (!m_Values || index < 0)
                return;
            THandlerScope scope;
            if (!scope.Entered())
                return;
            (c == SPESSORE_CORNICE ? m_Values->FrameThick : m_Values->LinkThick) = c->itemData(index).toDouble();
            if (m_Fields)
                m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
        });
    }

    // Start values for controls outside the field chain. SetValues does not touch them, so they
    // have to be set here.
    CLIP_RETTANGOLO->setChecked(true);
    CK_LINEAREF->setChecked(true);
    CK_SOURCEAREA->setChecked(true);
    EST_SCALA->setText(QStringLiteral("1"));
    NORD_SCALA->setText(QStringLiteral("1"));
}

// The fields are detached from the form while its widgets still exist; the child controls are
// destroyed later, by the base class destructor.
TFormCreaParticolare::~TFormCreaParticolare()
{
    if (m_Fields)
        m_Fields->UnselectForm();
    delete m_Fields;
}

// The pointer is stored first because FillLayers reads it. A null document is accepted: the colour
// frames then get a null manager and the layer list ends up empty.
void TFormCreaParticolare::SetDocument(CDocument* document)
{
    m_Document = document;
    CCadManager* m = document ? document->GetCadManager() : nullptr;
    ColoreCornice->Init(m, true, false);
    ColoreLineaGuida->Init(m, true, false);
    ColoreCornice->SetPaletteIndex(7);
    ColoreLineaGuida->SetPaletteIndex(7);
    FillLayers();
}

// Rebuilds the layer list and restores the choice by its EUID, which still matches if the layer
// was renamed or moved in the list. If that layer is gone, or nothing was chosen before, the last
// one is taken. With no layers the index becomes -1, which means no selection.
void TFormCreaParticolare::FillLayers()
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    // Has to be read before clear(), which drops the item data along with the items.
    const QVariant kept = cbLayer->currentData();
    cbLayer->clear();
    if (!m)
        return;
    for (int i = 0; i < m->GetObjectCount(EObjectList::Layers); ++i)
        if (CBaseEntity* layer = m->GetObjectPtr(EObjectList::Layers, i))
            cbLayer->addItem(layer->GetName(), layer->AutoCreateEUID());
    const int at = kept.isValid() ? cbLayer->findData(kept) : -1;
    cbLayer->setCurrentIndex(at >= 0 ? at : cbLayer->count() - 1);
}

// Binds each edit box to the address of one member of the record, so the record must stay in place
// as long as the fields do. m_Values and m_Fields are set together here, which is why the pick
// handlers test only the former.
void TFormCreaParticolare::SetValues(SZoomedDetailParams* v)
{
    m_Values = v;
    delete m_Fields;
    m_Fields = new CBrvNoBaseObj();
    m_Fields->Add(new CBrvDist(BL_EST, &v->X1, NUM_KIND_EAST));
    m_Fields->Add(new CBrvDist(BL_NORD, &v->Y1, NUM_KIND_NORTH));
    m_Fields->Add(new CBrvDist(TR_EST, &v->X2, NUM_KIND_EAST));
    m_Fields->Add(new CBrvDist(TR_NORD, &v->Y2, NUM_KIND_NORTH));
    m_Fields->Add(new CBrvDist(POS_EST, &v->X, NUM_KIND_EAST));
    m_Fields->Add(new CBrvDist(POS_NORD, &v->Y, NUM_KIND_NORTH));
    // Binding the line edit inside the combo box lets a typed width reach the record as well as a
    // listed one.
    m_Fields->Add(new CBrvLineThick(SPESSORE_CORNICE->lineEdit(), &v->FrameThick));
    m_Fields->Add(new CBrvLineThick(SPESSORE_LINEA->lineEdit(), &v->LinkThick));
    // The walk starts at Next() because the first object is only the head of the chain and has no
    // control.
    for (CBrvNoBaseObj* f = m_Fields->Next(); f; f = f->Next())
        f->SetOnChange([this](CBrvNoBaseObj&) { ReadBack(); });
    m_Fields->SelectForm(this);
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
}

// Copies the controls into the record after a field change or a page switch. It does nothing when
// called from inside another handler, since the controls may then be only partly refreshed.
void TFormCreaParticolare::ReadBack()
{
    THandlerScope scope;
    if (scope.Entered() && m_Fields)
        m_Fields->Transfer(NUMOBJ_FROM_CONTROLS);
}

void TFormCreaParticolare::ReadChoices(SZoomedDetailParams& out) const
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    const QVariant layer = cbLayer->currentData();
    // The layer is looked up again by EUID instead of keeping a pointer in the list; a missing
    // entity, or one that is not a layer, gives null.
    out.Layer = m && layer.isValid() ? dynamic_cast<CLayer*>(m->FindEntityByEUID(layer.toUInt())) : nullptr;
    // Clip codes: 1 for the rectangle, 2 for the circle, 0 when neither is checked.
    out.ClipKind = CLIP_RETTANGOLO->isChecked() ? 1 : CLIP_CERCHIO->isChecked() ? 2 : 0;
    out.LinkLine = CK_LINEAREF->isChecked();
    out.SourceFrame = CK_SOURCEAREA->isChecked();
    ColoreCornice->GetColor(out.FrameColor);
    ColoreLineaGuida->GetColor(out.LinkColor);
    // The factors have no field object, so their text is converted here each time.
    out.ScaleX = _Str2DoubleW(EST_SCALA->text(), NUM_KIND_DEFAULT);
    out.ScaleY = _Str2DoubleW(NORD_SCALA->text(), NUM_KIND_DEFAULT);
}

void TFormCreaParticolare::PickArea()
{
    if (!m_InOut || !m_Values)
        return;
    double x1 = UNDEFINED_REAL, y1 = UNDEFINED_REAL, x2 = UNDEFINED_REAL, y2 = UNDEFINED_REAL;
    {
        // The dialog stays hidden only for this block, and the early return ends the hiding too.
        THiddenForPick hidden(this);
        m_InOut->ShowPrompt(reinterpret_cast<const char16_t*>(LoadLangString(750).utf16()));
        // 0 is a finished drag; a cancelled pick, or Enter without a box, leaves the fields as
        // they were (the corners stay undefined then).
        if (m_InOut->GetRectangle(&x1, &y1, &x2, &y2) != S_OK)
            return;
    }
    // All four corners are tested before one is stored, so an incomplete pick cannot leave the
    // record half changed.
    for (double v : {x1, y1, x2, y2})
        if (!IsUsableReal(v))
            return;
    // Entered() is not asked here: the scope serves only to silence ReadBack while Transfer
    // rewrites the boxes.
    THandlerScope scope;
    // The drag may run in any direction. From (10, 5) to (4, 9) the record gets 4, 5 as the lower
    // left corner and 10, 9 as the upper right.
    m_Values->X1 = std::min(x1, x2);
    m_Values->Y1 = std::min(y1, y2);
    m_Values->X2 = std::max(x1, x2);
    m_Values->Y2 = std::max(y1, y2);
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
}

void TFormCreaParticolare::PickPosition()
{
    if (!m_InOut || !m_Values)
        return;
    uint32_t euid = 0;
    double x = UNDEFINED_REAL, y = UNDEFINED_REAL, z = UNDEFINED_REAL;
    {
        THiddenForPick hidden(this);
        m_InOut->ShowPrompt(reinterpret_cast<const char16_t*>(LoadLangString(751).utf16()));
        // Success is 1 for a point, unlike the S_OK of GetRectangle. The height and the entity id
        // are received but not used.
        if (m_InOut->GetPoint(&euid, &x, &y, &z) != 1 || !IsUsableReal(x) || !IsUsableReal(y))
            return;
    }
    THandlerScope scope;
    m_Values->X = x;
    m_Values->Y = y;
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
}

void TFormCreaParticolare::OnOk()
{
    if (!m_Values) {
        accept();
        return;
    }
    // A field that cannot be read keeps the dialog open.
    if (m_Fields && !m_Fields->Transfer(NUMOBJ_FROM_CONTROLS))
        return;
    // The choices are tested on a copy, so a refused OK leaves them out of the caller's record.
    // After acceptance the caller runs ReadChoices again on the real one.
    SZoomedDetailParams check = *m_Values;
    ReadChoices(check);
    if (!CDocument::IsZoomedDetailUsable(check)) {
        brvMsgBox(this, LoadLangString(38048), QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
        return;
    }
    accept();
}

void RunZoomedDetailDialog(QWidget* owner, CDocument* document, CGCadView* view, IInOutManager* inOut)
{
    if (!document || !document->GetCadManager())
        return;
    // Declared before the dialog and therefore destroyed after it, as the dialog's fields point
    // into this record.
    SZoomedDetailParams values;
    TFormCreaParticolare dlg(owner);
    dlg.SetInOut(inOut);
    dlg.SetDocument(document);
    dlg.SetValues(&values);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The controls can still be read after exec() because the dialog object lives until the
    // function returns.
    dlg.ReadChoices(values);
    values.View = view;
    document->CreateZoomedDetail(values);
}
