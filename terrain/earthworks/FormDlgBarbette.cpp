/*
 * Asks for the options of slope barbs and has the document draw them between two selected
 * polylines. RunSlopeBarbs is the command: it takes the polylines from the selection, fills the
 * dialog through Setup, runs it, finds the polylines again and passes the choices to
 * CreateSlopeBarbs. accept lets the dialog close with OK only once the step is usable. The other
 * choices are read straight from the controls after the dialog has closed, while the dialog object
 * still exists.
 */
#include "terrain/earthworks/FormDlgBarbette.h"

#include "app/core/LangSupport.h"
#include "dialogs/FrameSelColor.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/MessageBox.h"
#include "terrain/NamedWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormDlgBarbette::TFormDlgBarbette(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormDlgBarbette"));
    cbLayer = NamedWidget<QComboBox>(this, "cbLayer");
    btnLayers = NamedWidget<QPushButton>(this, "btnLayers");
    FrameSelColorScavo = NamedWidget<TFrameSelColor>(this, "FrameSelColorScavo");
    FrameSelColorRilevato = NamedWidget<TFrameSelColor>(this, "FrameSelColorRilevato");
    cbSCAVO = NamedWidget<QCheckBox>(this, "cbSCAVO");
    cbRILEVATO = NamedWidget<QCheckBox>(this, "cbRILEVATO");
    PASSO = NamedWidget<QLineEdit>(this, "PASSO");
    cbTipo = NamedWidget<QComboBox>(this, "cbTipo");
    btnOk = NamedWidget<QPushButton>(this, "btnOk");
    btnOk->setDefault(true);
    btnCancel = NamedWidget<QPushButton>(this, "btnCancel");

    auto* grid = new QGridLayout;
    const std::pair<int, QWidget*> rows[] = {
        {30009, cbLayer}, {30010, FrameSelColorScavo}, {30006, FrameSelColorRilevato}, {30008, PASSO}, {30007, cbTipo}};
    int r = 0;
    for (const auto& [id, w] : rows) {
        grid->addWidget(new QLabel(LoadLangString(id), this), r, 0);
        grid->addWidget(w, r, 1);
        ++r;
    }
    // Row 0 is the row of cbLayer, the first entry of rows; moving that entry means moving this
    // button too.
    grid->addWidget(btnLayers, 0, 2);
    // r goes on from the loop, so the check boxes take rows 5 and 6 across all three columns.
    grid->addWidget(cbSCAVO, r++, 0, 1, 3);
    grid->addWidget(cbRILEVATO, r++, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    setWindowTitle(LoadLangString(30000));
    btnLayers->setText(LoadLangString(30001));
    cbRILEVATO->setText(LoadLangString(30002));
    cbSCAVO->setText(LoadLangString(30003));
    btnOk->setText(LoadLangString(30004));
    btnCancel->setText(LoadLangString(30005));
    connect(btnLayers, &QPushButton::clicked, this, &TFormDlgBarbette::btnLayersClick);
    connect(btnOk, &QPushButton::clicked, this, &TFormDlgBarbette::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Without a document the layer list and colours stay unset, but the barb types, check boxes and
// step still get their defaults.
void TFormDlgBarbette::Setup(CDocument* document)
{
    m_Document = document;
    CCadManager* m = document ? document->GetCadManager() : nullptr;
    if (m) {
        for (auto [frame, index] : {std::pair{FrameSelColorRilevato, 1}, std::pair{FrameSelColorScavo, 2}}) {
            frame->Init(m, true, false);
            frame->SetColor(m->GetDefaultColor());
            frame->SetPaletteIndex(index);
        }
        cbLayer->clear();
        for (int i = 0; i < m->GetObjectCount(EObjectList::Layers); ++i)
            if (auto* l = static_cast<CLayer*>(m->GetObjectPtr(EObjectList::Layers, i)))
                cbLayer->addItem(l->GetName(), QVariant::fromValue(static_cast<void*>(l)));
        CLayer* sel = m->GetLayerSelected();
        // With no selected layer no row is chosen, and GetLayer then answers null.
        cbLayer->setCurrentIndex(sel ? cbLayer->findData(QVariant::fromValue(static_cast<void*>(sel))) : -1);
    }
    cbTipo->clear();
    // The type number goes along as item data because the sort below moves the rows by their text.
    // A row's position therefore says nothing about its type.
    for (int t = 0; t < 4; ++t)
        cbTipo->addItem(LoadLangString(22227 + t), t);
    cbTipo->model()->sort(0);
    // Chooses the first type in text order, which need not be type 0.
    cbTipo->setCurrentIndex(0);
    cbSCAVO->setChecked(true);
    cbRILEVATO->setChecked(true);
    PASSO->setText(_Double2StrW(5.0, NUM_KIND_DISTANCE));
}

void TFormDlgBarbette::btnLayersClick()
{
    if (m_Document)
        m_Document->ShowLayersDialog(cbLayer, true);
}

// Takes the number stored with the item, not the row; 0 when no row is chosen.
int32_t TFormDlgBarbette::GetType() const
{
    const int i = cbTipo->currentIndex();
    return i >= 0 ? cbTipo->itemData(i).toInt() : 0;
}

CLayer* TFormDlgBarbette::GetLayer() const
{
    const int i = cbLayer->currentIndex();
    return i >= 0 ? static_cast<CLayer*>(cbLayer->itemData(i).value<void*>()) : nullptr;
}

void TFormDlgBarbette::accept()
{
    // A step of 0 would never end, a negative one walks nowhere.
    const QString text = PASSO->text().trimmed();
    // Blank text becomes 0 and so fails the same test as a typed 0.
    const double step = text.isEmpty() ? 0.0 : _Str2DoubleW(text, NUM_KIND_DISTANCE);
    if (!IsUsableReal(step, USABLE_LIMIT_DIALOG) || !(step > 0)) {
        brvMsgBox(this, LoadLangString(30011), windowTitle(), MB_OK | MB_ICONWARNING);
        PASSO->setFocus();
        PASSO->selectAll();
        return;
    }
    // Set after the check, so GetStep never returns a refused entry; until an OK it gives the
    // initial 5.0.
    m_Step = step;
    QDialog::accept();
}

void RunSlopeBarbs(QWidget* owner, CDocument* document)
{
    CCadManager* m = document ? document->GetCadManager() : nullptr;
    if (!m)
        return;
    CEntityPLine* lines[2] = {nullptr, nullptr};
    int n = 0;
    // Stops at the second polyline, so further selected ones are ignored. The order of the
    // selection walk decides which is passed first to CreateSlopeBarbs.
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::PLine); e && n < 2;
         e = m->NextSelectEntityObjByType(e, EWalkClass::PLine))
        lines[n++] = static_cast<CEntityPLine*>(e);
    if (n < 2)
        return;
    // Held by EUID across the dialog: its layers dialog may change the drawing.
    const uint32_t euids[2] = {lines[0]->GetEUID(), lines[1]->GetEUID()};
    TFormDlgBarbette dlg(owner);
    dlg.Setup(document);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Both polylines must still exist and still be polylines; if either fails, nothing is drawn.
    // The old pointers are replaced and not used again after the dialog.
    for (int k = 0; k < 2; ++k) {
        CBaseEntity* e = m->FindEntityByEUID(euids[k]);
        if (!e || e->GetObjectID() != ECadObjType::PLine)
            return;
        lines[k] = static_cast<CEntityPLine*>(e);
    }
    tagCOLORSTRUCT cut, fill;
    dlg.FrameSelColorScavo->GetColor(cut);
    dlg.FrameSelColorRilevato->GetColor(fill);
    // Mind the order: the colours go fill before cut, while the check boxes go cut (cbSCAVO)
    // before fill (cbRILEVATO). Swapping either pair would still compile. The layer may be null
    // when none is chosen.
    document->CreateSlopeBarbs(lines[0], lines[1], fill, cut, dlg.GetStep(), dlg.GetLayer(), dlg.cbSCAVO->isChecked(),
                               dlg.cbRILEVATO->isChecked(), dlg.GetType());
}
