/*
 * Runs the contour-line options as a modal dialog that edits copies and hands them back on OK. Ask
 * drives it: SetValues fills the range fields, Setup binds the document and the two styles, then
 * the dialog runs. Both kinds of line share their code through SGroup, a bundle of control
 * pointers that GroupN and GroupD make. accept reads the number fields into local copies before it
 * writes anything, so a refused entry or Cancel leaves values and styles as they were. Layers
 * travel as raw pointers in the combo items but as EUIDs in the styles.
 */
#include "terrain/FormCDLOptions.h"

#include "app/core/LangSupport.h"
#include "dialogs/FrameSelColor.h"
#include "dialogs/FrameSelPenSymbol.h"
#include "document/ContourStyle.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/MessageBox.h"
#include "terrain/NamedWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

// The controls of one kind of line, with the ids of their texts.
struct TFormCDLOptions::SGroup {
    // Borrowed pointers: the widgets belong to the dialog's group boxes, so a group can be made
    // and dropped at will.
    QComboBox* smoothType;
    QLineEdit* smoothLevel;
    TFrameSelPenSymbol* penSymbol;
    QComboBox* layer;
    TFrameSelColor* colour;
    QLineEdit* symSize;
    QLineEdit* lineThick;
    QLineEdit* symLineThick;
};

namespace {
// Row numbers of the smoothing combos, in the order SetTexts adds their items. A style has no
// field for the type: the sign of its SmoothLevel tells it, negative for fill and positive for
// cut.
enum { kSmoothNone = 0, kSmoothFill = 1, kSmoothCut = 2 };

// Falls back to the drawing's selected layer when the EUID is 0, is no longer found or belongs to
// something other than a layer. The answer can still be null if no layer is selected, so callers
// check it. The manager must not be null.
CLayer* StyleLayer(CCadManager* m, uint32_t euid)
{
    CBaseEntity* e = euid ? m->FindEntityByEUID(euid) : nullptr;
    return e && e->GetObjectID() == ECadObjType::Layer ? static_cast<CLayer*>(e) : m->GetLayerSelected();
}
} // namespace

TFormCDLOptions::TFormCDLOptions(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormCDLOptions"));
    QUOTA_MIN = NamedWidget<QLineEdit>(this, "QUOTA_MIN");
    QUOTA_MAX = NamedWidget<QLineEdit>(this, "QUOTA_MAX");
    PASSO_N = NamedWidget<QLineEdit>(this, "PASSO_N");
    PASSO_D = NamedWidget<QLineEdit>(this, "PASSO_D");
    edMinLength = NamedWidget<QLineEdit>(this, "edMinLength");
    edMinArea = NamedWidget<QLineEdit>(this, "edMinArea");
    ckDelOldCDL = NamedWidget<QCheckBox>(this, "ckDelOldCDL");
    cbAutoPtCloudFillGaps = NamedWidget<QCheckBox>(this, "cbAutoPtCloudFillGaps");
    btnOk = NamedWidget<QPushButton>(this, "btnOk");
    btnOk->setDefault(true);
    btnCancel = NamedWidget<QPushButton>(this, "btnCancel");

    // The group boxes come first because they are the parents of the controls below.
    auto* gbN = NamedWidget<QGroupBox>(this, "gbNormali");
    auto* gbD = NamedWidget<QGroupBox>(this, "gbDirettrici");
    plSmoothTypeN = NamedWidget<QComboBox>(gbN, "plSmoothTypeN");
    plSmoothTypeD = NamedWidget<QComboBox>(gbD, "plSmoothTypeD");
    plSmoothLevelN = NamedWidget<QLineEdit>(gbN, "plSmoothLevelN");
    plSmoothLevelD = NamedWidget<QLineEdit>(gbD, "plSmoothLevelD");
    SelPenSymbolN = NamedWidget<TFrameSelPenSymbol>(gbN, "SelPenSymbolN");
    SelPenSymbolD = NamedWidget<TFrameSelPenSymbol>(gbD, "SelPenSymbolD");
    cbLayerN = NamedWidget<QComboBox>(gbN, "cbLayerN");
    cbLayerD = NamedWidget<QComboBox>(gbD, "cbLayerD");
    btnLayersNorm = NamedWidget<QPushButton>(gbN, "btnLayersNorm");
    btnLayersDir = NamedWidget<QPushButton>(gbD, "btnLayersDir");
    ColoreNormali = NamedWidget<TFrameSelColor>(gbN, "ColoreNormali");
    ColoreDirettrici = NamedWidget<TFrameSelColor>(gbD, "ColoreDirettrici");
    PenSymSizeN = NamedWidget<QLineEdit>(gbN, "PenSymSizeN");
    PenSymSizeD = NamedWidget<QLineEdit>(gbD, "PenSymSizeD");
    LineThickN = NamedWidget<QLineEdit>(gbN, "LineThickN");
    LineThickD = NamedWidget<QLineEdit>(gbD, "LineThickD");
    SymLineThickN = NamedWidget<QLineEdit>(gbN, "SymLineThickN");
    SymLineThickD = NamedWidget<QLineEdit>(gbD, "SymLineThickD");

    // The two groups differ only in their controls and text ids.
    auto buildGroup = [](QGroupBox* box, const std::initializer_list<std::pair<int, QWidget*>>& rows,
                         QPushButton* button) {
        // Giving the box to the layout's constructor installs the layout on it at once.
        auto* g = new QGridLayout(box);
        int r = 0;
        for (const auto& [id, w] : rows) {
            auto* l = new QLabel(LoadLangString(id), box);
            l->setObjectName(QStringLiteral("lbl%1").arg(id));
            g->addWidget(l, r, 0);
            g->addWidget(w, r, 1);
            // The layers button shares the row of the combo whose object name starts with cbLayer.
            // Under another name the combo would leave the button outside the grid.
            if (w->objectName().startsWith(QLatin1String("cbLayer")))
                g->addWidget(button, r, 2);
            ++r;
        }
    };
    buildGroup(gbN,
               {{34021, plSmoothTypeN},
                {34019, plSmoothLevelN},
                {34013, SelPenSymbolN},
                {34008, cbLayerN},
                {34009, ColoreNormali},
                {34010, PenSymSizeN},
                {34017, LineThickN},
                {34015, SymLineThickN}},
               btnLayersNorm);
    buildGroup(gbD,
               {{34024, plSmoothTypeD},
                {34025, plSmoothLevelD},
                {34006, SelPenSymbolD},
                {34014, cbLayerD},
                {34007, ColoreDirettrici},
                {34016, PenSymSizeD},
                {34012, LineThickD},
                {34011, SymLineThickD}},
               btnLayersDir);
    gbN->setTitle(LoadLangString(34035));
    gbD->setTitle(LoadLangString(34034));

    auto* heading = NamedWidget<QLabel>(this, "lblHeading");
    heading->setText(LoadLangString(34026));
    auto* subHeading = NamedWidget<QLabel>(this, "lblSubHeading");
    subHeading->setText(LoadLangString(34027));
    auto* range = new QGridLayout;
    const std::pair<int, QLineEdit*> rangeRows[] = {{34018, QUOTA_MIN}, {34020, QUOTA_MAX},   {34022, PASSO_N},
                                                    {34023, PASSO_D},   {34036, edMinLength}, {34037, edMinArea}};
    int r = 0;
    for (const auto& [id, e] : rangeRows) {
        // Two label and field pairs share a grid row: r = 3 (PASSO_D) gives row 1, label in column
        // 2, field in column 3.
        range->addWidget(new QLabel(LoadLangString(id), this), r / 2, (r % 2) * 2);
        range->addWidget(e, r / 2, (r % 2) * 2 + 1);
        ++r;
    }
    auto* groups = new QHBoxLayout;
    groups->addWidget(gbN);
    groups->addWidget(gbD);
    auto* note = NamedWidget<QLabel>(this, "lblNote");
    note->setText(LoadLangString(34038));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(subHeading);
    layout->addLayout(range);
    layout->addWidget(ckDelOldCDL);
    layout->addLayout(groups);
    layout->addWidget(cbAutoPtCloudFillGaps);
    layout->addWidget(note);
    layout->addLayout(buttons);

    // Must precede ShowNumbers below: it fills the smoothing combos, and a row can't be chosen in
    // an empty combo.
    SetTexts();
    connect(btnOk, &QPushButton::clicked, this, &TFormCDLOptions::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnLayersNorm, &QPushButton::clicked, this, &TFormCDLOptions::btnLayersNormClick);
    connect(btnLayersDir, &QPushButton::clicked, this, &TFormCDLOptions::btnLayersDirClick);
    SetValues(m_Values);
    // Until Setup binds the styles, the fields hold a style's defaults.
    ShowNumbers(GroupN(), SContourStyle());
    ShowNumbers(GroupD(), SContourStyle());
}

TFormCDLOptions::SGroup TFormCDLOptions::GroupN() const
{
    // The order follows SGroup's members. The line edits have the same type, so two of them
    // swapped here would still compile and put sizes into the wrong fields.
    return {plSmoothTypeN, plSmoothLevelN, SelPenSymbolN, cbLayerN,
            ColoreNormali, PenSymSizeN,    LineThickN,    SymLineThickN};
}

TFormCDLOptions::SGroup TFormCDLOptions::GroupD() const
{
    return {plSmoothTypeD,    plSmoothLevelD, SelPenSymbolD, cbLayerD,
            ColoreDirettrici, PenSymSizeD,    LineThickD,    SymLineThickD};
}

void TFormCDLOptions::SetTexts()
{
    setWindowTitle(LoadLangString(34000));
    btnLayersDir->setText(LoadLangString(34001));
    btnLayersNorm->setText(LoadLangString(34002));
    btnOk->setText(LoadLangString(34003));
    btnCancel->setText(LoadLangString(34004));
    ckDelOldCDL->setText(LoadLangString(34005));
    cbAutoPtCloudFillGaps->setText(LoadLangString(34039));
    // Emptied first, so that calling this again would replace the items and not double them.
    plSmoothTypeD->clear();
    plSmoothTypeN->clear();
    // Text ids 34028 to 34030 serve the index lines and 34031 to 34033 the ordinary ones, both in
    // the order none, fill, cut of the kSmooth values.
    for (int i = 0; i < 3; ++i) {
        plSmoothTypeD->addItem(LoadLangString(34028 + i));
        plSmoothTypeN->addItem(LoadLangString(34031 + i));
    }
}

// Needs no document, which is why the constructor can already use it. A signed SmoothLevel is
// split over two controls: -3 shows the fill row and 3, 4 shows the cut row and 4, and 0 shows the
// none row and 0. accept puts the two together again.
void TFormCDLOptions::ShowNumbers(const SGroup& g, const SContourStyle& s)
{
    g.smoothType->setCurrentIndex(s.SmoothLevel < 0 ? kSmoothFill : (s.SmoothLevel > 0 ? kSmoothCut : kSmoothNone));
    g.smoothLevel->setText(QString::number(std::abs(s.SmoothLevel)));
    g.symSize->setText(_Double2StrW(s.PenSymbolSize, NUM_KIND_SIZE));
    g.lineThick->setText(_Double2StrW(s.PenThick, NUM_KIND_THICK));
    g.symLineThick->setText(_Double2StrW(s.BrushThick, NUM_KIND_THICK));
}

// Requires m_CadManager, which Setup checks before calling.
void TFormCDLOptions::ShowStyle(const SGroup& g, const SContourStyle& s)
{
    ShowNumbers(g, s);
    g.penSymbol->SetCadManager(m_CadManager);
    // An EUID of 0, one that is not found or one of another kind of object gives way to the
    // drawing's selected pen symbol.
    CBaseEntity* sym = s.PenSymbolEUID ? m_CadManager->FindEntityByEUID(s.PenSymbolEUID) : nullptr;
    g.penSymbol->SetSymbol(sym && sym->GetObjectID() == ECadObjType::PenSymbol ? static_cast<CPenSymbol*>(sym)
                                                                               : m_CadManager->GetPenSymbolSelected());
    // Passing 0 fills the list with no layer chosen. The choice is made just below, because
    // StyleLayer can fall back to the selected layer, which RefillLayerCombo doesn't do.
    RefillLayerCombo(g.layer, 0);
    CLayer* layer = StyleLayer(m_CadManager, s.LayerEUID);
    // The lookup compares the stored pointers. Both sides are cast from CLayer* to void*, so that
    // the same layer gives the same value.
    g.layer->setCurrentIndex(layer ? g.layer->findData(QVariant::fromValue(static_cast<void*>(layer))) : -1);
    g.colour->Init(m_CadManager, true, false);
    g.colour->SetColor(s.Color);
}

// Keeps the style pointers for accept to write through, so both styles must outlive the dialog.
// Either may be null: its group then keeps the defaults shown by the constructor. Without a
// document or its manager neither group is filled, and accept leaves the styles alone.
void TFormCDLOptions::Setup(CDocument* document, SContourStyle* normal, SContourStyle* index)
{
    m_Document = document;
    m_CadManager = document ? document->GetCadManager() : nullptr;
    m_Normal = normal;
    m_Index = index;
    if (!m_CadManager)
        return;
    if (m_Normal)
        ShowStyle(GroupN(), *m_Normal);
    if (m_Index)
        ShowStyle(GroupD(), *m_Index);
}

void TFormCDLOptions::SetValues(const SCDLOptionValues& v)
{
    // Kept whole besides being shown: accept starts from this copy, and GetValues returns it until
    // an OK replaces it.
    m_Values = v;
    QUOTA_MIN->setText(_Double2StrW(v.MinElevation, NUM_KIND_ELEVATION));
    QUOTA_MAX->setText(_Double2StrW(v.MaxElevation, NUM_KIND_ELEVATION));
    PASSO_N->setText(_Double2StrW(v.OrdinaryStep, NUM_KIND_DISTANCE));
    PASSO_D->setText(_Double2StrW(v.IndexStep, NUM_KIND_DISTANCE));
    edMinLength->setText(_Double2StrW(v.MinLength, NUM_KIND_DISTANCE));
    edMinArea->setText(_Double2StrW(v.MinArea, NUM_KIND_PLAIN));
    ckDelOldCDL->setChecked(v.DeleteOld);
    cbAutoPtCloudFillGaps->setChecked(v.FillGaps);
}

// Null when no row is chosen. The pointer is good as long as the layer exists, so a list must be
// refilled after layers may have been deleted.
CLayer* TFormCDLOptions::LayerAt(const QComboBox* combo) const
{
    const int i = combo->currentIndex();
    return i >= 0 ? static_cast<CLayer*>(combo->itemData(i).value<void*>()) : nullptr;
}

void TFormCDLOptions::RefillLayerCombo(QComboBox* combo, uint32_t layerEUID)
{
    combo->clear();
    if (!m_CadManager)
        return;
    // Stays null when the EUID is 0 or its layer is gone, and the combo then ends with no row
    // chosen instead of the first one, which adding items to an empty combo selects.
    CLayer* keep = nullptr;
    for (int i = 0; i < m_CadManager->GetObjectCount(EObjectList::Layers); ++i)
        if (auto* l = static_cast<CLayer*>(m_CadManager->GetObjectPtr(EObjectList::Layers, i))) {
            combo->addItem(l->GetName(), QVariant::fromValue(static_cast<void*>(l)));
            if (layerEUID && l->GetEUID() == layerEUID)
                keep = l;
        }
    combo->setCurrentIndex(keep ? combo->findData(QVariant::fromValue(static_cast<void*>(keep))) : -1);
}

// Only the combo whose button was pressed goes to the layers dialog; the other is rebuilt here
// because its items may point to deleted layers. Pressing btnLayersNorm thus passes cbLayerN and
// refills cbLayerD.
void TFormCDLOptions::LayersClick(QComboBox* clicked, QComboBox* other)
{
    if (!m_Document)
        return;
    // By EUID: the layers dialog may delete the other list's layer.
    CLayer* before = LayerAt(other);
    // Read before the dialog opens, since the pointer must not be used afterwards.
    const uint32_t euid = before ? before->GetEUID() : 0;
    m_Document->ShowLayersDialog(clicked, true);
    RefillLayerCombo(other, euid);
}

void TFormCDLOptions::btnLayersNormClick()
{
    LayersClick(cbLayerN, cbLayerD);
}

void TFormCDLOptions::btnLayersDirClick()
{
    LayersClick(cbLayerD, cbLayerN);
}

// Works in three stages: read and check the fields into local copies, store the values, then
// complete and store the styles. Each refusal returns before anything is stored and leaves the
// dialog open.
void TFormCDLOptions::accept()
{
    // The copies start from the present values, so members without a control on the form come
    // through OK unchanged.
    SCDLOptionValues v = m_Values;
    SContourStyle normal = m_Normal ? *m_Normal : SContourStyle();
    SContourStyle index = m_Index ? *m_Index : SContourStyle();
    struct Field {
        QLineEdit* edit;
        int kind;
        double* value;
        bool positive;
    };
    // Checked in this order, so the first bad field gets the message and the focus. The value
    // pointers aim at the local copies above. The two steps must be greater than 0; the other
    // fields may hold 0.
    const Field fields[] = {
        {QUOTA_MIN, NUM_KIND_ELEVATION, &v.MinElevation, false},
        {QUOTA_MAX, NUM_KIND_ELEVATION, &v.MaxElevation, false},
        {PASSO_N, NUM_KIND_DISTANCE, &v.OrdinaryStep, true},
        {PASSO_D, NUM_KIND_DISTANCE, &v.IndexStep, true},
        {edMinLength, NUM_KIND_DISTANCE, &v.MinLength, false},
        {edMinArea, NUM_KIND_PLAIN, &v.MinArea, false},
        {PenSymSizeN, NUM_KIND_SIZE, &normal.PenSymbolSize, false},
        {LineThickN, NUM_KIND_THICK, &normal.PenThick, false},
        {SymLineThickN, NUM_KIND_THICK, &normal.BrushThick, false},
        {PenSymSizeD, NUM_KIND_SIZE, &index.PenSymbolSize, false},
        {LineThickD, NUM_KIND_THICK, &index.PenThick, false},
        {SymLineThickD, NUM_KIND_THICK, &index.BrushThick, false},
    };
    auto refuse = [this](QLineEdit* e, int id) {
        brvMsgBox(this, LoadLangString(id), windowTitle(), MB_OK | MB_ICONWARNING);
        e->setFocus();
        e->selectAll();
    };
    for (const Field& f : fields) {
        // A blank field is not a zero: the user has left out a value the lines depend on.
        const bool blank = f.edit->text().trimmed().isEmpty();
        // The 0.0 for a blank field is a mere placeholder: the test below refuses the field before
        // it could be stored.
        const double d = blank ? 0.0 : _Str2DoubleW(f.edit->text(), f.kind);
        if (blank || !IsUsableReal(d, USABLE_LIMIT_DIALOG) || (f.positive && d <= 0)) {
            refuse(f.edit, 71411);
            return;
        }
        *f.value = d;
    }
    int levels[2] = {0, 0};
    QLineEdit* levelEdits[2] = {plSmoothLevelN, plSmoothLevelD};
    for (int k = 0; k < 2; ++k) {
        bool ok = false;
        // A typed sign is dropped, as the direction comes from the combo: -4 counts as 4. Blank
        // text or a fraction such as 2.5 isn't an integer and is refused.
        levels[k] = std::abs(levelEdits[k]->text().trimmed().toInt(&ok));
        if (!ok) {
            refuse(levelEdits[k], 71411);
            return;
        }
    }
    // Equal limits pass: 100 to 100 is accepted, 120 to 100 is refused.
    if (v.MinElevation > v.MaxElevation) {
        brvMsgBox(this, LoadLangString(71412), windowTitle(), MB_OK | MB_ICONWARNING);
        QUOTA_MAX->setFocus();
        return;
    }
    v.DeleteOld = ckDelOldCDL->isChecked();
    v.FillGaps = cbAutoPtCloudFillGaps->isChecked();
    m_Values = v;
    // Without a manager the styles are not written, though their number fields had to pass the
    // checks all the same.
    if (m_CadManager) {
        auto take = [this](SContourStyle& s, const SGroup& g, int level) {
            CPenSymbol* sym = g.penSymbol->GetSymbol();
            // No symbol is stored as 0, and so is no layer below; ShowStyle later reads a 0 as the
            // drawing's selected one.
            s.PenSymbolEUID = sym ? static_cast<CBaseEntity*>(sym)->GetEUID() : 0;
            CLayer* layer = LayerAt(g.layer);
            s.LayerEUID = layer ? layer->GetEUID() : 0;
            g.colour->GetColor(s.Color);
            const int type = g.smoothType->currentIndex();
            // Reverses the split in ShowNumbers. A level of 3 is stored as 3 for cut, -3 for fill
            // and 0 for none. Cut or fill with level 0 also stores 0, so it shows as none next
            // time.
            s.SmoothLevel = type == kSmoothCut ? level : (type == kSmoothFill ? -level : 0);
        };
        take(normal, GroupN(), levels[0]);
        take(index, GroupD(), levels[1]);
        // A null style is skipped; its group was checked against a default style that is dropped
        // here.
        if (m_Normal)
            *m_Normal = normal;
        if (m_Index)
            *m_Index = index;
    }
    QDialog::accept();
}

// On Cancel values stays untouched. On OK the styles have already been written by accept, and the
// values are copied out here. The dialog lives on the stack, so they must be taken before it goes.
bool TFormCDLOptions::Ask(QWidget* owner, CDocument* document, SContourStyle* normal, SContourStyle* index,
                          SCDLOptionValues& values)
{
    TFormCDLOptions dlg(owner);
    dlg.SetValues(values);
    dlg.Setup(document, normal, index);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    values = dlg.GetValues();
    return true;
}
