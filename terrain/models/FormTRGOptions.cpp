/*
 * Shows the name, layer, pen thickness, colour and option boxes of a TIN and, in properties mode,
 * writes the graphic ones into the existing model. The opener sets m_PropertiesMode or m_NewMode
 * first, because FormShow reads them as the dialog appears. The name drives the rest:
 * cbTRGNameChange looks the cleaned name up in the document's CAD manager, loads the model it
 * finds into the widgets and decides whether OK is enabled. btnOkClick checks the thickness in
 * every mode; outside properties mode it then just accepts and leaves the widgets for the opener
 * to read.
 */
#include "terrain/models/FormTRGOptions.h"

#include "app/AppHelp.h"
#include "app/core/LangSupport.h"
#include "dialogs/FrameSelColor.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/numbers/RealValue.h"
#include "platform/strings/StripString.h"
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

namespace {
// Model names keep letters, digits and these.
const QString kModelNameChars = QStringLiteral("_.()");

// Each item's data must be a CLayer* stored as void*. The cast cannot check this, so whoever fills
// the combo has to keep to it. With no current item the result is null.
CLayer* LayerOf(const QComboBox* combo)
{
    const int i = combo->currentIndex();
    return i >= 0 ? static_cast<CLayer*>(combo->itemData(i).value<void*>()) : nullptr;
}
} // namespace

TFormTRGOptions::TFormTRGOptions(QWidget* owner, CDocument* document) : QDialog(owner), m_Document(document)
{
    setObjectName(QStringLiteral("FormTRGOptions"));
    cbTRGName = NamedWidget<QComboBox>(this, "cbTRGName");
    cbTRGName->setEditable(true);
    // Pressing Enter must not add the typed name to the list: cbTRGNameChange treats a listed name
    // as taken, so in new mode a fresh name would then block its own OK.
    cbTRGName->setInsertPolicy(QComboBox::NoInsert);
    cbLayer = NamedWidget<QComboBox>(this, "cbLayer");
    btnLayerEdit = NamedWidget<QPushButton>(this, "btnLayerEdit");
    LineThick = NamedWidget<QComboBox>(this, "LineThick");
    LineThick->setEditable(true);
    // The list stays as SetTexts built it, whatever is typed. PenThickMicrons relies on item 0
    // keeping its meaning.
    LineThick->setInsertPolicy(QComboBox::NoInsert);
    FrameSelColor = NamedWidget<TFrameSelColor>(this, "FrameSelColor");
    gbGeneration = NamedWidget<QGroupBox>(this, "gbGeneration");
    ckPoints = NamedWidget<QCheckBox>(gbGeneration, "ckPoints");
    ckVertex = NamedWidget<QCheckBox>(gbGeneration, "ckVertex");
    ckConstrain = NamedWidget<QCheckBox>(gbGeneration, "ckConstrain");
    ckText = NamedWidget<QCheckBox>(gbGeneration, "ckText");
    ckCDL = NamedWidget<QCheckBox>(gbGeneration, "ckCDL");
    gbGraphic = NamedWidget<QGroupBox>(this, "gbGraphic");
    ckOmbreggiatura = NamedWidget<QCheckBox>(gbGraphic, "ckOmbreggiatura");
    ckLatiTrg = NamedWidget<QCheckBox>(gbGraphic, "ckLatiTrg");
    ckProfiliOB = NamedWidget<QCheckBox>(gbGraphic, "ckProfiliOB");
    ckSelect = NamedWidget<QCheckBox>(gbGraphic, "ckSelect");
    ckFastDraw = NamedWidget<QCheckBox>(gbGraphic, "ckFastDraw");
    ckEliminaTriangoliLunghi = NamedWidget<QCheckBox>(this, "ckEliminaTriangoliLunghi");
    MaxEdgeLenLbl = NamedWidget<QLabel>(this, "MaxEdgeLenLbl");
    edMaxEdgeLength = NamedWidget<QLineEdit>(this, "edMaxEdgeLength");
    ckRemoveOnlyOuterLongTrgs = NamedWidget<QCheckBox>(this, "ckRemoveOnlyOuterLongTrgs");
    btnOk = NamedWidget<QPushButton>(this, "btnOk");
    btnOk->setDefault(true);
    btnCancel = NamedWidget<QPushButton>(this, "btnCancel");
    HelpButton = NamedWidget<QPushButton>(this, "HelpButton");
    lblName = NamedWidget<QLabel>(this, "lblName");
    lblLayer = NamedWidget<QLabel>(this, "lblLayer");
    lblThick = NamedWidget<QLabel>(this, "lblThick");
    lblColor = NamedWidget<QLabel>(this, "lblColor");

    auto* top = new QGridLayout;
    top->addWidget(lblName, 0, 0);
    top->addWidget(cbTRGName, 0, 1, 1, 2);
    top->addWidget(lblLayer, 1, 0);
    top->addWidget(cbLayer, 1, 1);
    top->addWidget(btnLayerEdit, 1, 2);
    top->addWidget(lblThick, 2, 0);
    top->addWidget(LineThick, 2, 1, 1, 2);
    top->addWidget(lblColor, 3, 0);
    top->addWidget(FrameSelColor, 3, 1, 1, 2);
    auto* gen = new QVBoxLayout(gbGeneration);
    for (QCheckBox* c : {ckPoints, ckVertex, ckConstrain, ckText, ckCDL})
        gen->addWidget(c);
    auto* gra = new QVBoxLayout(gbGraphic);
    for (QCheckBox* c : {ckOmbreggiatura, ckLatiTrg, ckProfiliOB, ckSelect, ckFastDraw})
        gra->addWidget(c);
    auto* groups = new QHBoxLayout;
    groups->addWidget(gbGeneration);
    groups->addWidget(gbGraphic);
    auto* longTrg = new QGridLayout;
    longTrg->addWidget(ckEliminaTriangoliLunghi, 0, 0, 1, 2);
    longTrg->addWidget(MaxEdgeLenLbl, 1, 0);
    longTrg->addWidget(edMaxEdgeLength, 1, 1);
    longTrg->addWidget(ckRemoveOnlyOuterLongTrgs, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(HelpButton);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(groups);
    layout->addLayout(longTrg);
    layout->addLayout(buttons);

    SetTexts();
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (m) {
        // The frame is bound to the manager before it is given a colour. With no document or no
        // manager both steps are skipped.
        FrameSelColor->Init(m, true, false);
        FrameSelColor->SetColor(m->GetDefaultColor());
    }

    // These three use clicked, which Qt emits for the user's clicks but not for setChecked. Boxes
    // set by code therefore do not run the handlers, and FormShow has to call the first one
    // itself.
    connect(ckEliminaTriangoliLunghi, &QCheckBox::clicked, this, &TFormTRGOptions::ckEliminaTriangoliLunghiClick);
    connect(ckConstrain, &QCheckBox::clicked, this, &TFormTRGOptions::ckConstrainClick);
    connect(ckCDL, &QCheckBox::clicked, this, &TFormTRGOptions::ckCDLClick);
    connect(cbTRGName, &QComboBox::currentTextChanged, this, &TFormTRGOptions::cbTRGNameChange);
    connect(btnLayerEdit, &QPushButton::clicked, this, &TFormTRGOptions::btnLayerEditClick);
    connect(HelpButton, &QPushButton::clicked, this, &TFormTRGOptions::HelpButtonClick);
    connect(btnOk, &QPushButton::clicked, this, &TFormTRGOptions::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormTRGOptions::SetTexts()
{
    setWindowTitle(LoadLangString(86000));
    btnLayerEdit->setText(LoadLangString(86001));
    btnOk->setText(LoadLangString(86002));
    btnCancel->setText(LoadLangString(86003));
    ckCDL->setText(LoadLangString(86004));
    ckConstrain->setText(LoadLangString(86005));
    ckEliminaTriangoliLunghi->setText(LoadLangString(86006));
    ckLatiTrg->setText(LoadLangString(86007));
    ckOmbreggiatura->setText(LoadLangString(86008));
    ckPoints->setText(LoadLangString(86009));
    ckProfiliOB->setText(LoadLangString(86010));
    ckSelect->setText(LoadLangString(86011));
    ckText->setText(LoadLangString(86012));
    ckVertex->setText(LoadLangString(86013));
    lblLayer->setText(LoadLangString(86014));
    lblName->setText(LoadLangString(86015));
    lblThick->setText(LoadLangString(86016));
    lblColor->setText(LoadLangString(86017));
    HelpButton->setText(LoadLangString(86018));
    MaxEdgeLenLbl->setText(LoadLangString(86020));
    // Emptying the list first keeps a second call from doubling the nine items. The first one,
    // 86021, becomes item 0, the text that PenThickMicrons reads as zero thickness.
    LineThick->clear();
    for (int id = 86021; id <= 86029; ++id)
        LineThick->addItem(LoadLangString(id));
    gbGeneration->setTitle(QLatin1Char(' ') + LoadLangString(86030) + QLatin1Char(' '));
    gbGraphic->setTitle(QLatin1Char(' ') + LoadLangString(86031) + QLatin1Char(' '));
    ckFastDraw->setText(LoadLangString(86032));
    ckRemoveOnlyOuterLongTrgs->setText(LoadLangString(86034));
}

void TFormTRGOptions::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFormTRGOptions::FormShow()
{
    // Properties mode works on one existing model, so its name and the boxes that govern
    // triangulation are locked. Layer, thickness, colour and the graphic boxes stay open for
    // editing.
    if (m_PropertiesMode) {
        for (QWidget* w : std::initializer_list<QWidget*>{cbTRGName, ckPoints, ckVertex, ckConstrain, ckText, ckCDL,
                                                          ckEliminaTriangoliLunghi})
            w->setEnabled(false);
    }
    // This runs after the loop above because it reads the enabled state of
    // ckEliminaTriangoliLunghi. In properties mode that box is already disabled, so the edge
    // length controls go grey even if it is ticked.
    ckEliminaTriangoliLunghiClick();
    cbTRGNameChange();
}

void TFormTRGOptions::ckEliminaTriangoliLunghiClick()
{
    const bool on = ckEliminaTriangoliLunghi->isEnabled() && ckEliminaTriangoliLunghi->isChecked();
    MaxEdgeLenLbl->setEnabled(on);
    edMaxEdgeLength->setEnabled(on);
    ckRemoveOnlyOuterLongTrgs->setEnabled(on);
}

// The link works one way: ticking ckConstrain also ticks ckVertex, while unticking it leaves
// ckVertex as it is. ckCDLClick does the same for its own box.
void TFormTRGOptions::ckConstrainClick()
{
    if (ckConstrain->isChecked())
        ckVertex->setChecked(true);
}

void TFormTRGOptions::ckCDLClick()
{
    if (ckCDL->isChecked())
        ckVertex->setChecked(true);
}

QString TFormTRGOptions::GetCleanName() const
{
    // Cuts the typed text down to the characters allowed in a model name, with 99 passed as the
    // length argument. Lookup, the OK state and btnOkClick all use this form, so they agree on
    // which model is meant.
    return brvStripStringW(cbTRGName->currentText(), 99, false, kModelNameChars);
}

// Runs at every edit of the name as well as from FormShow. As soon as the text matches an existing
// model, that model's values replace what the widgets held; a name that matches none leaves them
// untouched.
void TFormTRGOptions::cbTRGNameChange()
{
    const QString name = GetCleanName();
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (CEntityTriangles* tin = m && !name.isEmpty() ? m->GetTrianglesByName(name) : nullptr) {
        FrameSelColor->SetColor(tin->GetColor());
        const uint32_t mode = tin->GetTrgMode();
        // The mode is a set of bits, one for each generation box. A mode of 22, which is 16 + 4 +
        // 2, ticks ckCDL, ckConstrain and ckVertex and clears the other two.
        ckPoints->setChecked(mode & 1);
        ckVertex->setChecked(mode & 2);
        ckConstrain->setChecked(mode & 4);
        ckText->setChecked(mode & 8);
        ckCDL->setChecked(mode & 16);
        const double thick = tin->GetPenThick();
        // Zero is shown as item 0 rather than as a number. Other values go from micrometres to the
        // unit of the number text, the reverse of PenThickMicrons: 250 is formatted from 0.00025.
        if (thick == 0)
            LineThick->setCurrentIndex(0);
        else
            LineThick->setCurrentText(_Double2StrW(thick * 0.000001, NUM_KIND_THICK));
        CLayer* layer = tin->GetLayer();
        // A model with no layer, or one whose layer is not in the list, leaves the combo without a
        // current item, and btnOkClick then does not touch the layer.
        cbLayer->setCurrentIndex(layer ? cbLayer->findText(layer->GetName(), Qt::MatchExactly) : -1);
    }
    // The list's own comparison ignores the letter case.
    const bool used = cbTRGName->findText(name, Qt::MatchFixedString) >= 0;
    // An empty cleaned name blocks OK in every mode. A name already in the list blocks it only in
    // new mode, since the other modes may refer to an existing model.
    btnOk->setEnabled(!name.isEmpty() && !(m_NewMode && used));
}

void TFormTRGOptions::btnLayerEditClick()
{
    if (m_Document)
        m_Document->ShowLayersDialog(cbLayer, true);
}

void TFormTRGOptions::HelpButtonClick()
{
    ShowHelp(this, 70010);
}

bool TFormTRGOptions::PenThickMicrons(double& microns) const
{
    microns = 0;
    const QString text = LineThick->currentText();
    // The text is compared, not the current index, because in an editable combo the index can stay
    // on an item while the user types something else.
    if (text == LineThick->itemText(0))
        return true;
    const double v = _Str2DoubleW(text, NUM_KIND_THICK);
    // Usability is tested before the sign, so a negative value that is not a usable number counts
    // as no thickness at all and is not refused.
    if (!IsUsableReal(v, USABLE_LIMIT_DIALOG))
        return true;
    if (v < 0)
        return false;
    // A value of 0.00025 becomes 250 micrometres.
    microns = v * 1000000.0;
    return true;
}

void TFormTRGOptions::btnOkClick()
{
    // Every mode takes the thickness: a negative one is refused here, the dialog stays open.
    double thick = 0;
    if (!PenThickMicrons(thick)) {
        // The text is selected before the message appears, so that once it is closed the user can
        // type straight over the refused value.
        LineThick->setFocus();
        LineThick->lineEdit()->selectAll();
        brvMsgBox(this, FormatLangString(70145, LineThick->currentText()), windowTitle(), MB_OK | MB_ICONWARNING);
        return;
    }
    if (m_PropertiesMode) {
        CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
        const QString name = GetCleanName();
        // The model is looked up again by name rather than kept from an earlier call. If it is not
        // found nothing is applied, yet the dialog still closes as accepted.
        if (CEntityTriangles* tin = m && !name.isEmpty() ? m->GetTrianglesByName(name) : nullptr) {
            tagCOLORSTRUCT color;
            FrameSelColor->GetColor(color);
            tin->SetColor(color);
            if (cbLayer->currentIndex() >= 0)
                tin->SetLayer(LayerOf(cbLayer));
            tin->SetPenThick(static_cast<gcTHICKNESSINMICRONS>(thick));
            tin->SetShade(ckOmbreggiatura->isChecked());
            // The box says whether edges are shown while the model stores whether they are hidden,
            // hence the negation.
            tin->SetHideEdges(!ckLatiTrg->isChecked());
            tin->SetHiliteConstraints(ckProfiliOB->isChecked());
            tin->EnableCopyToCB(ckSelect->isChecked());
            tin->SetFastDraw(ckFastDraw->isChecked());
            tin->Invalidate();
            m->DoRepaint();
            m->DoRemakeDispList();
            m->TestAndRepaint();
            // Outside undo: without the mark, closing would not offer to save the change.
            m_Document->SetModifiedFlag();
        }
    }
    accept();
}
