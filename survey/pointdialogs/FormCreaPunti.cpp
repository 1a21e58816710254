/*
 * Shows a modal dialog that gathers the settings for creating points on the current selection and
 * hands them to the document. The numeric edits are bound to members of the caller's parameter
 * record, while check boxes, combos and frames are read by hand when OK is pressed. OK runs Apply,
 * which has ReadOptions move the controls into the record and from there into the options passed
 * to the document. The dialog closes as accepted only if that reading succeeds. Layers and models
 * travel as raw pointers in the combo items' data, so they must stay alive while the dialog is
 * open.
 */
#include "survey/pointdialogs/FormCreaPunti.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/FrameSelColor.h"
#include "dialogs/FrameSelPointSymbol.h"
#include "document/CreatePointsParams.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/I3DModel.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/CBrvDist.h"
#include "platform/numbers/CBrvInteger.h"
#include "platform/ui/BrvComboBox.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Returns the widget with its own type, so creating, naming and assigning it fit in one
// expression.
template <class W> W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The small picture of a model in the list: a triangle for a triangulation, dots for others.
void DrawModelImage(QPainter& p, const QRect& r, bool tin, const QColor& ink)
{
    // Saved and restored because the caller goes on to draw the item text with the same painter;
    // the brush and antialiasing set here would otherwise carry over.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(ink, 1));
    // The picture is 12 wide and inset by 2: in a row starting at x = 0 and 18 high it covers x 2
    // to 14 and is 14 high.
    const QRectF box(r.left() + 2, r.top() + 2, 12, r.height() - 4);
    if (tin) {
        const QPointF pts[3] = {{box.left(), box.bottom()}, {box.center().x(), box.top()}, {box.right(), box.bottom()}};
        p.drawPolygon(pts, 3);
    } else {
        p.setBrush(ink);
        for (const QPointF c : {QPointF(box.left() + 2, box.bottom() - 2), QPointF(box.center().x(), box.top() + 2),
                                QPointF(box.right() - 2, box.center().y())})
            p.drawEllipse(c, 1.5, 1.5);
    }
    p.restore();
}
} // namespace

TFormCreaPunti::TFormCreaPunti(QWidget* owner, SCreaPuntiParams* params) : QDialog(owner), m_Params(params)
{
    setObjectName(QStringLiteral("FormCreaPunti"));
    // Record, document and manager may each be missing; the dialog is still built, with empty
    // lists and no bound fields.
    CDocument* doc = m_Params ? m_Params->Document : nullptr;
    CCadManager* m = doc ? doc->GetCadManager() : nullptr;

    cbPuntiCaratteristici = Named(new QCheckBox(LoadLangString(39012), this), "cbPuntiCaratteristici");
    cbCentro = Named(new QCheckBox(LoadLangString(39001), this), "cbCentro");
    cbPasso = Named(new QCheckBox(LoadLangString(39011), this), "cbPasso");
    EditPasso = Named(new QLineEdit(this), "EditPasso");
    cbParti = Named(new QCheckBox(LoadLangString(39010), this), "cbParti");
    EditNParti = Named(new QLineEdit(this), "EditNParti");

    auto* quota = Named(new QGroupBox(LoadLangString(39004), this), "gbQuota");
    rbDaFigura = Named(new QRadioButton(LoadLangString(39013), quota), "rbDaFigura");
    rbFissa = Named(new QRadioButton(LoadLangString(39015), quota), "rbFissa");
    EditQuota = Named(new QLineEdit(quota), "EditQuota");
    rbDaModello = Named(new QRadioButton(LoadLangString(39014), quota), "rbDaModello");
    cbModello = Named(new TBrvComboBox(quota), "cbModello");
    cbModello->SetItemHeight(18);
    auto* qg = new QGridLayout(quota);
    qg->addWidget(rbDaFigura, 0, 0);
    qg->addWidget(rbFissa, 1, 0);
    qg->addWidget(EditQuota, 1, 1);
    qg->addWidget(rbDaModello, 2, 0);
    qg->addWidget(cbModello, 2, 1);

    auto* graphic = Named(new QGroupBox(LoadLangString(39005), this), "gbAttributi");
    FrameColor = Named(new TFrameSelColor(graphic), "FrameColor");
    FrameSymbol = new TFrameSelPointSymbol(graphic);
    SymbolSize = Named(new QLineEdit(graphic), "SymbolSize");
    auto* gg = new QGridLayout(graphic);
    gg->addWidget(new QLabel(LoadLangString(39006), graphic), 0, 0);
    gg->addWidget(FrameColor, 0, 1);
    gg->addWidget(new QLabel(LoadLangString(39007), graphic), 1, 0);
    gg->addWidget(FrameSymbol, 1, 1);
    gg->addWidget(new QLabel(LoadLangString(39008), graphic), 2, 0);
    gg->addWidget(SymbolSize, 2, 1);

    auto* layerBox =
        Named(new QGroupBox(QStringLiteral(" ") + LoadLangString(39016) + QStringLiteral(" "), this), "gbLayer");
    cbLayer = Named(new QComboBox(layerBox), "cbLayer");
    btnLayers = Named(new QPushButton(QStringLiteral("..."), layerBox), "btnLayers");
    auto* lg = new QHBoxLayout(layerBox);
    lg->addWidget(new QLabel(LoadLangString(39017), layerBox));
    lg->addWidget(cbLayer, 1);
    lg->addWidget(btnLayers);

    DistMin = Named(new QLineEdit(this), "DistMin");
    cbSoloAggancio = Named(new QCheckBox(LoadLangString(39018), this), "cbSoloAggancio");

    auto* methods = new QGridLayout;
    methods->addWidget(cbPuntiCaratteristici, 0, 0);
    methods->addWidget(cbCentro, 1, 0);
    methods->addWidget(cbPasso, 2, 0);
    methods->addWidget(EditPasso, 2, 1);
    methods->addWidget(cbParti, 3, 0);
    methods->addWidget(EditNParti, 3, 1);
    auto* overlap = new QHBoxLayout;
    overlap->addWidget(new QLabel(LoadLangString(39009), this));
    overlap->addWidget(DistMin);
    QHBoxLayout* buttons = MakeOkCancelRow(this, 39002, 39003, btnOk, btnCancel, false);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addLayout(methods);
    left->addWidget(quota);
    auto* right = new QVBoxLayout;
    right->addWidget(graphic);
    right->addWidget(layerBox);
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(overlap);
    layout->addWidget(cbSoloAggancio);
    layout->addLayout(buttons);

    // the numeric fields over the record
    m_Fields = new CBrvNoBaseObj();
    // The fields are given addresses inside the record, so the record has to outlive this dialog.
    // Without a record the set stays empty, but it still exists for the calls below and for the
    // destructor.
    if (m_Params) {
        m_Fields->Add(new CBrvDist(EditPasso, &m_Params->Step, NUM_KIND_DISTANCE));
        m_Fields->Add(new CBrvInteger(EditNParti, &m_Params->PartCount));
        m_Fields->Add(new CBrvDist(EditQuota, &m_Params->FixedElevation, NUM_KIND_ELEVATION));
        m_Fields->Add(new CBrvDist(SymbolSize, &m_Params->SymbolSize, NUM_KIND_SIZE));
        m_Fields->Add(new CBrvDist(DistMin, &m_Params->OverlapDistance, NUM_KIND_DISTANCE));
    }
    m_Fields->SelectForm(this);
    FillLayers();

    // form creation
    setWindowTitle(LoadLangString(39000));
    if (m) {
        // Null entries are skipped, so a combo row can differ from the model's index in the
        // manager; the pointer in the item data is what identifies the model.
        for (int i = 0; i < m->I3DModelsList_GetCount(); ++i)
            if (I3DModel* model = m->I3DModelsList_GetModelByIndex(i, nullptr))
                cbModello->addItem(model->I3DModel_GetName(), QVariant::fromValue(static_cast<void*>(model)));
        cbModello->setCurrentIndex(cbModello->count() > 0 ? 0 : -1);
    }
    cbModello->OnDrawItem = [this](QPainter& p, int index, const QRect& r, bool selected) {
        const QPalette& pal = palette();
        p.fillRect(r, selected ? pal.highlight() : pal.base());
        // The background is already filled at this point, so an index of -1, with nothing
        // selected, leaves a blank row.
        if (index < 0 || index >= cbModello->count())
            return;
        const QColor ink = selected ? pal.highlightedText().color() : pal.text().color();
        auto* model = static_cast<I3DModel*>(cbModello->itemData(index).value<void*>());
        // Kind 16 gets the triangle; other kinds, and an item holding a null model, get the dots.
        DrawModelImage(p, r, model && model->I3DModel_GetKind() == 16, ink);
        p.setPen(ink);
        // Text starts 18 from the left edge, 4 beyond the right side of the picture, which ends at
        // 14.
        p.drawText(r.adjusted(16 + 2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, cbModello->itemText(index));
    };
    FrameColor->Init(m, true, false);
    if (m)
        FrameColor->SetColor(m->GetDefaultColor());
    FrameSymbol->SetCadManager(m);
    FrameSymbol->SetSymbol(m ? m->GetPointSymbolSelected() : nullptr);
    // These starting choices are fixed, whereas the link-only box and the numeric fields take
    // their values from the record.
    cbPuntiCaratteristici->setChecked(true);
    rbDaFigura->setChecked(true);
    cbSoloAggancio->setChecked(m_Params && m_Params->LinkOnly);
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);

    // The clicked signal comes from user action and not from setChecked, so the starting state is
    // handled in showEvent. rbDaFigura has no input of its own but is connected too: choosing it
    // unchecks the other two radio buttons without a click on them, and their inputs must then be
    // disabled.
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{cbPasso, cbParti, rbFissa, rbDaModello, rbDaFigura})
        connect(b, &QAbstractButton::clicked, this, [this] { EnableInputs(); });
    connect(btnLayers, &QPushButton::clicked, this, [this] {
        if (m_Params && m_Params->Document)
            m_Params->Document->ShowLayersDialog(cbLayer, true);
    });
    // A failed Apply leaves the dialog open with the entries still in place, so the user can
    // correct them.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (Apply())
            accept();
    });
}

TFormCreaPunti::~TFormCreaPunti()
{
    // Runs before the base class destroys the child widgets, so the edits that the fields refer to
    // still exist here.
    m_Fields->UnselectForm();
    delete m_Fields;
}

void TFormCreaPunti::FillLayers()
{
    cbLayer->clear();
    CCadManager* m = m_Params && m_Params->Document ? m_Params->Document->GetCadManager() : nullptr;
    if (!m)
        return;
    for (int i = 0; i < m->GetObjectCount(EObjectList::Layers); ++i)
        if (auto* l = static_cast<CLayer*>(m->GetObjectPtr(EObjectList::Layers, i)))
            cbLayer->addItem(l->GetName(), QVariant::fromValue(static_cast<void*>(l)));
    // The record's layer is looked up by name. If it is unset or not found, the first row is
    // taken; with no layers at all the index stays -1.
    int index = m_Params->Layer ? cbLayer->findText(m_Params->Layer->GetName()) : -1;
    if (index < 0 && cbLayer->count() > 0)
        index = 0;
    cbLayer->setCurrentIndex(index);
}

void TFormCreaPunti::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Brings the inputs in line with the check states set in the constructor, before the user has
    // clicked anything.
    EnableInputs();
}

void TFormCreaPunti::EnableInputs()
{
    // Each input follows the button that gives it meaning: with rbFissa checked, EditQuota is open
    // and cbModello is closed.
    EditPasso->setEnabled(cbPasso->isChecked());
    EditNParti->setEnabled(cbParti->isChecked());
    EditQuota->setEnabled(rbFissa->isChecked());
    cbModello->setEnabled(rbDaModello->isChecked());
}

bool TFormCreaPunti::ReadOptions(SCreatePointsParams& o)
{
    // The numeric transfer comes first, so when it fails the model, symbol, colour, layer and
    // link-only settings in the record, and all of the options, are left as they were.
    if (!m_Params || !m_Fields->Transfer(NUMOBJ_FROM_CONTROLS))
        return false;
    const int mi = cbModello->currentIndex();
    // The chosen model is stored whatever the elevation choice; ElevationMode below tells whether
    // it was asked for. No current row gives a null model.
    m_Params->Model = mi < 0 ? nullptr : static_cast<I3DModel*>(cbModello->itemData(mi).value<void*>());
    m_Params->Symbol = FrameSymbol->GetSymbol();
    FrameColor->GetColor(m_Params->Color);
    const int li = cbLayer->currentIndex();
    // With no current row the record keeps the layer it already had, unlike the model above, which
    // is reset to null.
    if (li >= 0)
        m_Params->Layer = static_cast<CLayer*>(cbLayer->itemData(li).value<void*>());
    m_Params->LinkOnly = cbSoloAggancio->isChecked() ? 1 : 0;

    o.CharPoints = cbPuntiCaratteristici->isChecked();
    o.Center = cbCentro->isChecked();
    o.ByStep = cbPasso->isChecked();
    o.EqualParts = cbParti->isChecked();
    o.PartCount = m_Params->PartCount;
    o.Step = m_Params->Step;
    // The mode is 2 for rbFissa, 3 for rbDaModello and 1 otherwise, so rbDaFigura is not tested
    // and 1 is also the fallback.
    o.ElevationMode = rbFissa->isChecked() ? 2 : rbDaModello->isChecked() ? 3 : 1;
    o.FixedElevation = m_Params->FixedElevation;
    o.Model = m_Params->Model;
    o.SymbolSize = m_Params->SymbolSize;
    o.Symbol = m_Params->Symbol;
    o.Color = m_Params->Color;
    o.OverlapDistance = m_Params->OverlapDistance;
    o.Layer = m_Params->Layer;
    o.LinkOnly = m_Params->LinkOnly != 0;
    return true;
}

bool TFormCreaPunti::Apply()
{
    SCreatePointsParams options;
    // Success also proves that the record exists, which the call on its document below depends on;
    // the document itself was checked by ExecuteCreaPuntiDialog before the dialog was made.
    if (!ReadOptions(options)) {
        brvMsgBox(this, LoadLangString(206721), windowTitle(), MB_OK | MB_ICONERROR);
        return false;
    }
    m_Params->Document->CreatePointsOnSelection(options);
    return true;
}

bool ExecuteCreaPuntiDialog(CDocument* document)
{
    if (!document || !document->GetCadManager())
        return false;
    // Declared before the dialog, so it is destroyed after it; the dialog's fields point into this
    // record to the end. Members not set here start from the record's own defaults.
    SCreaPuntiParams params;
    params.Document = document;
    params.Layer = document->GetCadManager()->GetLayerSelected();
    const auto& mainWindow = DocumentHooks().MainWindow;
    // The main window hook may be unset, and the cast gives null if the object is not a widget; in
    // both cases the dialog opens without a parent.
    TFormCreaPunti dlg(mainWindow ? qobject_cast<QWidget*>(mainWindow()) : nullptr, &params);
    return dlg.exec() == QDialog::Accepted;
}
