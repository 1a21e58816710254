/*
 * Runs the dialog that chooses entities by kind and by rules. SelectEntitiesByRules fills the
 * program-wide record with defaults once, then opens the dialog, whose constructor copies that
 * record, builds the controls, loads them through Fill and greys out the idle ones through
 * UpdateEnabled. Confirm goes the other way: it reads the controls into a local record, checks it
 * and, only if all is well, stores it in the dialog and in the program-wide record, which the
 * document then uses for the selection.
 */
#include "dialogs/DlgSelectEntitiesByRules.h"

#include "app/core/LangSupport.h"
#include "dialogs/FrameSelColor.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/I3DModel.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

SSelectByRules sSelectByRuleParams;

namespace {
// Stored in SourceModel to mean the combo's first entry. It is kept apart from that entry's
// caption, which comes from the language strings and may change.
const char16_t kDeletedModel[] = u"*$DELETED$*";
// Limit, in characters, on what the edits and the editable combos accept.
constexpr int kMaxText = 120;
// Set once the defaults are in place, so later runs start from the rules last confirmed.
bool s_DefaultsSet = false;

// Gives the language string, or the built-in Italian text when the string comes back empty. The
// fallback is read as UTF-8 because some of the texts have accented letters.
QString Lang(int id, const char* fallback)
{
    const QString t = LoadLangString(id);
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}
} // namespace

void SetSelectByRuleDefaults(SSelectByRules& r)
{
    // Starts from a fresh record, so a field not named below goes back to its initial value and
    // nothing from an earlier use survives.
    r = SSelectByRules();
    r.Points = true;
    // The kinds of text are ticked in advance although Texts itself is not, so ticking Texts is
    // enough to include these four.
    r.FreeTexts = r.TextsOfPoints = r.TextsOfPLines = r.TextsOfArcs = true;
    r.Layer.Assign(u"0");
    r.Color = tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER);
    r.SourceModel.Assign(kDeletedModel);
    r.UseInTriangulation = true;
    r.UseAsConstraint = true;
    // The limits count only once UseHeightRange is on; until then they are what the two edits
    // show.
    r.ZMin = 0.0;
    r.ZMax = 9999.0;
}

// Copies the program-wide rules, so the defaults must have been set before a dialog is built. The
// controls are created first, then laid out, then filled, and last enabled or disabled.
TDlgSelectEntitiesByRules::TDlgSelectEntitiesByRules(QWidget* owner, CDocument* document)
    : QDialog(owner), m_Document(document), m_Manager(document ? document->GetCadManager() : nullptr),
      m_Rules(sSelectByRuleParams)
{
    setObjectName(QStringLiteral("DlgSelectEntitiesByRules"));
    setWindowTitle(Lang(207000, "Seleziona con regole"));
    // Creates the box and stores it in the member passed by reference. It listens to clicked,
    // which a setChecked call does not emit, so code that changes a tick itself must call
    // UpdateEnabled afterwards.
    auto check = [this](QCheckBox*& b, const char* name, int id, const char* text) {
        b = new QCheckBox(Lang(id, text), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
    };
    auto edit = [this](QLineEdit*& e, const char* name) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(kMaxText);
    };
    auto combo = [this](QComboBox*& c, const char* name, bool editable) {
        c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(editable);
        // A combo has a line edit only when it is editable; asking a fixed list for one gives
        // null.
        if (editable)
            c->lineEdit()->setMaxLength(kMaxText);
    };
    check(cbEntType_Points, "cbEntType_Points", 207003, "Punti");
    check(cbEntType_Polylines, "cbEntType_Polylines", 207004, "Polilinee");
    check(cbEntType_Arcs, "cbEntType_Arcs", 207005, "Archi e cerchi");
    check(cbEntType_IsoCurves, "cbEntType_IsoCurves", 207006, "Curve di livello");
    check(cbEntType_Texts, "cbEntType_Texts", 207007, "Testi");
    check(cbEntType_Texts_Standalone, "cbEntType_Texts_Standalone", 207008, "Testi liberi");
    check(cbEntType_Texts_OfPoints, "cbEntType_Texts_OfPoints", 207009, "Etichette dei punti");
    check(cbEntType_Texts_OfPolylines, "cbEntType_Texts_OfPolylines", 207010, "Etichette delle polilinee");
    check(cbEntType_Texts_OfArcs, "cbEntType_Texts_OfArcs", 207011, "Etichette degli archi");
    check(cbEntType_Texts_OfIsoCurves, "cbEntType_Texts_OfIsoCurves", 207012, "Etichette delle curve di livello");
    check(cbRule_Layer, "cbRule_Layer", 207015, "Layer");
    combo(cbLayer, "cbLayer", true);
    check(cbRule_Color, "cbRule_Color", 207016, "Colore");
    frameSelColor = new TFrameSelColor(this);
    frameSelColor->setObjectName(QStringLiteral("frameSelColor"));
    check(cbRule_Text, "cbRule_Text", 207017, "Testo");
    combo(cbText, "cbText", true);
    check(cbRule_Remark, "cbRule_Remark", 207018, "Commento");
    edit(edRemark, "edRemark");
    check(cbRule_Code_StartsWith, "cbRule_Code_StartsWith", 207019, "Codice che inizia con");
    edit(edCode_Start, "edCode_Start");
    check(cbRule_Code_Contains, "cbRule_Code_Contains", 207020, "Codice che contiene");
    edit(edCode_Contains, "edCode_Contains");
    check(cbRule_Code_EndsWith, "cbRule_Code_EndsWith", 207021, "Codice che finisce con");
    edit(edCode_Ends, "edCode_Ends");
    check(cbRule_PCode, "cbRule_PCode", 207022, "Tipologia del punto");
    edit(edPCode, "edPCode");
    check(cbRule_Src3DModelForIsoCurves, "cbRule_Src3DModelForIsoCurves", 207033, "Modello 3D di origine");
    combo(cbSrc3DModelForCDL, "cbSrc3DModelForCDL", false);
    check(cbRule_UseAsTINSrcEntity, "cbRule_UseAsTINSrcEntity", 207034, "Usata nelle triangolazioni");
    check(cbYesUseAsTINSrcEntity, "cbYesUseAsTINSrcEntity", 207035, "Sì");
    check(cbRule_UseAsTINConstraint, "cbRule_UseAsTINConstraint", 207036, "Vincolo delle triangolazioni");
    check(cbYesUseAsTINConstraint, "cbYesUseAsTINConstraint", 207037, "Sì");
    check(cbRule_HasInvalidZ, "cbRule_HasInvalidZ", 207039, "Quota non valida");
    check(cbHeightInRange, "cbHeightInRange", 207040, "Quota compresa tra");
    edit(edZMin, "edZMin");
    edit(edZMax, "edZMax");
    check(cbWholeWords, "cbWholeWords", 207044, "Solo parole intere");

    auto* kinds = new QGroupBox(QLatin1Char(' ') + Lang(207001, "Entità") + QLatin1Char(' '), this);
    auto* kl = new QGridLayout(kinds);
    kl->addWidget(cbEntType_Points, 0, 0);
    kl->addWidget(cbEntType_Polylines, 1, 0);
    kl->addWidget(cbEntType_Arcs, 2, 0);
    kl->addWidget(cbEntType_IsoCurves, 3, 0);
    kl->addWidget(cbEntType_Texts, 4, 0);
    // The text kinds fill the second column from the top, beside the five main kinds.
    int row = 0;
    for (QCheckBox* b : {cbEntType_Texts_Standalone, cbEntType_Texts_OfPoints, cbEntType_Texts_OfPolylines,
                         cbEntType_Texts_OfArcs, cbEntType_Texts_OfIsoCurves})
        kl->addWidget(b, row++, 1);
    auto* rules = new QGroupBox(QLatin1Char(' ') + Lang(207002, "Regole") + QLatin1Char(' '), this);
    auto* rl = new QGridLayout(rules);
    row = 0;
    // Puts a rule's box and its value control on the next grid row. The control spans columns 1
    // and 2 because the height rule, placed by hand below, needs those two columns for its minimum
    // and maximum; a rule with no value passes null.
    auto rule = [&](QCheckBox* b, QWidget* w) {
        rl->addWidget(b, row, 0);
        if (w)
            rl->addWidget(w, row, 1, 1, 2);
        ++row;
    };
    rule(cbRule_Layer, cbLayer);
    rule(cbRule_Color, frameSelColor);
    rule(cbRule_Text, cbText);
    rule(cbRule_Remark, edRemark);
    rule(cbRule_Code_StartsWith, edCode_Start);
    rule(cbRule_Code_Contains, edCode_Contains);
    rule(cbRule_Code_EndsWith, edCode_Ends);
    rule(cbRule_PCode, edPCode);
    rule(cbRule_Src3DModelForIsoCurves, cbSrc3DModelForCDL);
    rule(cbRule_UseAsTINSrcEntity, cbYesUseAsTINSrcEntity);
    rule(cbRule_UseAsTINConstraint, cbYesUseAsTINConstraint);
    rule(cbRule_HasInvalidZ, nullptr);
    rl->addWidget(cbHeightInRange, row, 0);
    rl->addWidget(edZMin, row, 1);
    rl->addWidget(edZMax, row, 2);
    ++row;
    rl->addWidget(cbWholeWords, row, 0, 1, 3);

    btnOk = new QPushButton(Lang(207013, "Conferma"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(Lang(207014, "Annulla"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // OK closes the dialog only when Confirm succeeds; after a failed check it stays open with
    // everything the user entered.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (Confirm())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kinds);
    layout->addWidget(rules, 1);
    layout->addLayout(buttons);
    Fill();
    // Needed because the ticks set by Fill do not trigger the click handlers.
    UpdateEnabled();
}

// Works in two stages, first the lists, then the stored rules. The order matters: the stored layer
// and model are looked up among the items, so those must already be there.
void TDlgSelectEntitiesByRules::Fill()
{
    const SSelectByRules& r = m_Rules;
    if (m_Manager) {
        std::vector<CLayer*> layers;
        for (int i = 0; i < m_Manager->GetObjectCount(EObjectList::Layers); ++i)
            if (auto* l = static_cast<CLayer*>(m_Manager->GetObjectPtr(EObjectList::Layers, i)))
                layers.push_back(l);
        // Sorts without regard to case, so "roads" stands next to "Roads"; names that differ only
        // in case keep the manager's order.
        std::stable_sort(layers.begin(), layers.end(), [](const CLayer* a, const CLayer* b) {
            return a->GetName().compare(b->GetName(), Qt::CaseInsensitive) < 0;
        });
        for (CLayer* l : layers)
            cbLayer->addItem(l->GetName(), QVariant::fromValue(static_cast<void*>(l)));
        if (CLayer* cur = m_Manager->GetLayerSelected())
            cbLayer->setCurrentIndex(cbLayer->findText(cur->GetName()));
    }
    frameSelColor->Init(m_Manager, true, false);
    // Offers eighteen ready entries, strings 5600 to 5617, each in square brackets. The box is
    // editable, so any other text can be typed instead.
    for (int i = 0; i < 18; ++i)
        cbText->addItem(QLatin1Char('[') + LoadLangString(5600 + i) + QLatin1Char(']'));
    // Must stay the first item: both the lookup further down and Confirm take index 0 to mean the
    // deleted model.
    cbSrc3DModelForCDL->addItem(Lang(207032, "<modello eliminato>"));
    if (m_Manager) {
        I3DModelsList* list = m_Manager->IGet3DModelsList();
        int active = 0;
        for (int32_t i = 0, n = list->I3DModelsList_GetCount(); i < n; ++i) {
            bool isActive = false;
            if (I3DModel* model = list->I3DModelsList_GetModelByIndex(i, &isActive)) {
                cbSrc3DModelForCDL->addItem(model->I3DModel_GetName());
                if (isActive)
                    active = cbSrc3DModelForCDL->count() - 1;
            }
        }
        cbSrc3DModelForCDL->setCurrentIndex(active);
    }

    cbEntType_Points->setChecked(r.Points);
    cbEntType_Polylines->setChecked(r.PLines);
    cbEntType_Arcs->setChecked(r.Arcs);
    cbEntType_IsoCurves->setChecked(r.ContourLines);
    cbEntType_Texts->setChecked(r.Texts);
    cbEntType_Texts_Standalone->setChecked(r.FreeTexts);
    cbEntType_Texts_OfPoints->setChecked(r.TextsOfPoints);
    cbEntType_Texts_OfPolylines->setChecked(r.TextsOfPLines);
    cbEntType_Texts_OfArcs->setChecked(r.TextsOfArcs);
    cbEntType_Texts_OfIsoCurves->setChecked(r.TextsOfContourLines);
    cbRule_Layer->setChecked(r.UseLayer);
    // MatchFixedString compares the whole name and ignores case by default, so a stored "walls"
    // finds a layer called "Walls".
    const int layerAt = cbLayer->findText(r.Layer.ToQString(), Qt::MatchFixedString);
    cbLayer->setCurrentIndex(layerAt);
    // The rules outlive a drawing, so the stored layer may not exist in this one. The field then
    // starts empty, and Confirm refuses the layer rule until a name is given.
    if (layerAt < 0)
        cbLayer->setEditText(QString());
    cbRule_Color->setChecked(r.UseColor);
    frameSelColor->SetColor(r.Color);
    cbRule_Text->setChecked(r.UseText);
    // Sets just the text, so a stored value need not be one of the listed entries.
    cbText->setEditText(r.Text.ToQString());
    cbRule_Remark->setChecked(r.UseRemark);
    edRemark->setText(r.Remark.ToQString());
    cbRule_Code_StartsWith->setChecked(r.UseCodeStarts);
    edCode_Start->setText(r.CodeStarts.ToQString());
    cbRule_Code_Contains->setChecked(r.UseCodeContains);
    edCode_Contains->setText(r.CodeContains.ToQString());
    cbRule_Code_EndsWith->setChecked(r.UseCodeEnds);
    edCode_Ends->setText(r.CodeEnds.ToQString());
    cbRule_PCode->setChecked(r.UseTypology);
    edPCode->setText(r.Typology.ToQString());
    cbRule_Src3DModelForIsoCurves->setChecked(r.UseSourceModel);
    const QString model = r.SourceModel.ToQString();
    // The marker is tested before any name, since it never appears as an item's text but stands
    // for item 0.
    if (model == QString::fromUtf16(kDeletedModel))
        cbSrc3DModelForCDL->setCurrentIndex(0);
    else {
        // The search starts at 1 so that a model named like the caption of item 0 is not mistaken
        // for it. If two models share a name the last one is taken. With no match the index is -1
        // and nothing is chosen, which Confirm reads back as an empty name.
        int at = -1;
        for (int i = 1; i < cbSrc3DModelForCDL->count(); ++i)
            if (cbSrc3DModelForCDL->itemText(i) == model)
                at = i;
        cbSrc3DModelForCDL->setCurrentIndex(at);
    }
    cbRule_UseAsTINSrcEntity->setChecked(r.UseInTriangulationRule);
    cbYesUseAsTINSrcEntity->setChecked(r.UseInTriangulation);
    cbRule_UseAsTINConstraint->setChecked(r.UseAsConstraintRule);
    cbYesUseAsTINConstraint->setChecked(r.UseAsConstraint);
    cbRule_HasInvalidZ->setChecked(r.InvalidHeight);
    cbHeightInRange->setChecked(r.UseHeightRange);
    edZMin->setText(_Double2StrW(r.ZMin, 7));
    edZMax->setText(_Double2StrW(r.ZMax, 7));
    cbWholeWords->setChecked(r.WholeWords);
}

// Works out every state afresh from the ticks, so it can be called at any time and any number of
// times. It never clears a tick or a value: a control that is disabled and enabled again shows
// what it had before.
void TDlgSelectEntitiesByRules::UpdateEnabled()
{
    const bool texts = cbEntType_Texts->isChecked();
    for (QCheckBox* b : {cbEntType_Texts_Standalone, cbEntType_Texts_OfPoints, cbEntType_Texts_OfPolylines,
                         cbEntType_Texts_OfArcs, cbEntType_Texts_OfIsoCurves})
        b->setEnabled(texts);
    cbRule_Text->setEnabled(texts);
    cbText->setEnabled(texts && cbRule_Text->isChecked());
    cbRule_PCode->setEnabled(cbEntType_Points->isChecked());
    // Reads the state set on the line above, so the rule's box must be updated before its edit.
    // The model rule below depends on the same order.
    edPCode->setEnabled(cbRule_PCode->isEnabled() && cbRule_PCode->isChecked());
    cbRule_Src3DModelForIsoCurves->setEnabled(cbEntType_IsoCurves->isChecked());
    cbSrc3DModelForCDL->setEnabled(cbRule_Src3DModelForIsoCurves->isEnabled() &&
                                   cbRule_Src3DModelForIsoCurves->isChecked());
    cbYesUseAsTINSrcEntity->setEnabled(cbRule_UseAsTINSrcEntity->isChecked());
    cbYesUseAsTINConstraint->setEnabled(cbRule_UseAsTINConstraint->isChecked());
    cbLayer->setEnabled(cbRule_Layer->isChecked());
    frameSelColor->setEnabled(cbRule_Color->isChecked());
    edRemark->setEnabled(cbRule_Remark->isChecked());
    edCode_Start->setEnabled(cbRule_Code_StartsWith->isChecked());
    edCode_Contains->setEnabled(cbRule_Code_Contains->isChecked());
    edCode_Ends->setEnabled(cbRule_Code_EndsWith->isChecked());
    edZMin->setEnabled(cbHeightInRange->isChecked());
    edZMax->setEnabled(cbHeightInRange->isChecked());
}

// Returns false in every case, so that Confirm can show the message and leave in one statement.
bool TDlgSelectEntitiesByRules::Fail(int messageId)
{
    brvMsgBox(this, LoadLangString(messageId), windowTitle(), MB_OK | MB_ICONERROR);
    return false;
}

bool TDlgSelectEntitiesByRules::Confirm()
{
    // Works on a local copy, so a failed check leaves both stored records as they were. Starting
    // from m_Rules rather than an empty record also keeps the old height limits when the range is
    // off and its edits are not read.
    SSelectByRules r = m_Rules;
    r.Points = cbEntType_Points->isChecked();
    r.PLines = cbEntType_Polylines->isChecked();
    r.Arcs = cbEntType_Arcs->isChecked();
    r.ContourLines = cbEntType_IsoCurves->isChecked();
    r.Texts = cbEntType_Texts->isChecked();
    // At least one kind must be chosen, or no entity could qualify.
    if (!r.Points && !r.PLines && !r.Arcs && !r.ContourLines && !r.Texts)
        return Fail(207023);
    r.FreeTexts = cbEntType_Texts_Standalone->isChecked();
    r.TextsOfPoints = cbEntType_Texts_OfPoints->isChecked();
    r.TextsOfPLines = cbEntType_Texts_OfPolylines->isChecked();
    r.TextsOfArcs = cbEntType_Texts_OfArcs->isChecked();
    r.TextsOfContourLines = cbEntType_Texts_OfIsoCurves->isChecked();
    if (!r.FreeTexts && !r.TextsOfPoints && !r.TextsOfPLines && !r.TextsOfArcs && !r.TextsOfContourLines)
        return Fail(207024);
    r.UseLayer = cbRule_Layer->isChecked();
    // The value is stored even when its rule is off, so the next dialog shows it again; the same
    // goes for the other values below, except the height limits.
    r.Layer.Assign(cbLayer->currentText());
    r.UseColor = cbRule_Color->isChecked();
    frameSelColor->GetColor(r.Color);
    // Unticking Texts disables the rule's box but leaves its tick, so the tick alone does not tell
    // whether the rule applies. The typology rule is tied to Points in the same way.
    r.UseText = r.Texts && cbRule_Text->isChecked();
    r.Text.Assign(cbText->currentText());
    r.UseRemark = cbRule_Remark->isChecked();
    r.Remark.Assign(edRemark->text());
    r.UseCodeStarts = cbRule_Code_StartsWith->isChecked();
    r.CodeStarts.Assign(edCode_Start->text());
    r.UseCodeContains = cbRule_Code_Contains->isChecked();
    r.CodeContains.Assign(edCode_Contains->text());
    r.UseCodeEnds = cbRule_Code_EndsWith->isChecked();
    r.CodeEnds.Assign(edCode_Ends->text());
    r.UseTypology = r.Points && cbRule_PCode->isChecked();
    r.Typology.Assign(edPCode->text());
    r.UseSourceModel = cbRule_Src3DModelForIsoCurves->isChecked();
    // Reverses the mapping made in Fill: index 0 becomes the marker, a higher index the model's
    // name, and no choice an empty string, which the check below refuses when the rule is on.
    const int model = cbSrc3DModelForCDL->currentIndex();
    r.SourceModel.Assign(model < 0    ? QString()
                         : model == 0 ? QString::fromUtf16(kDeletedModel)
                                      : cbSrc3DModelForCDL->itemText(model));
    r.UseInTriangulationRule = cbRule_UseAsTINSrcEntity->isChecked();
    r.UseInTriangulation = cbYesUseAsTINSrcEntity->isChecked();
    r.UseAsConstraintRule = cbRule_UseAsTINConstraint->isChecked();
    r.UseAsConstraint = cbYesUseAsTINConstraint->isChecked();
    r.InvalidHeight = cbRule_HasInvalidZ->isChecked();
    r.UseHeightRange = cbHeightInRange->isChecked();
    if (r.UseHeightRange) {
        // Through the number layer: a text that is no number is refused, never taken as 0.
        r.ZMin = _Str2DoubleW(edZMin->text(), 7);
        r.ZMax = _Str2DoubleW(edZMax->text(), 7);
    }
    r.WholeWords = cbWholeWords->isChecked();

    // Pairs each rule that needs a text with the message for a missing one. The flags are copied
    // here while the texts are referenced, so the flags in r must be final by this point. With
    // UseLayer on and an empty layer name the loop stops at 207025; with UseLayer off the empty
    // name passes. The order of the rows decides which message comes first.
    const struct {
        bool on;
        const CLWideStr& text;
        int message;
    } texts[] = {
        {r.UseLayer, r.Layer, 207025},
        {r.UseText, r.Text, 207026},
        {r.UseRemark, r.Remark, 207027},
        {r.UseCodeStarts, r.CodeStarts, 207028},
        {r.UseCodeContains, r.CodeContains, 207029},
        {r.UseCodeEnds, r.CodeEnds, 207030},
        {r.UseTypology, r.Typology, 207031},
        {r.UseSourceModel, r.SourceModel, 207038},
    };
    for (const auto& t : texts)
        if (t.on && t.text.ToQString().isEmpty())
            return Fail(t.message);
    // Both limits are tested for usability before they are compared, since a comparison with a NaN
    // is false and would let it through. Equal limits are accepted: 5 to 5 passes, 12 to 10 gives
    // 207043.
    if (r.UseHeightRange) {
        if (!IsUsableReal(r.ZMin))
            return Fail(207041);
        if (!IsUsableReal(r.ZMax))
            return Fail(207042);
        if (r.ZMin > r.ZMax)
            return Fail(207043);
    }
    // Both records are updated together, so WorkingCopy and a second call of Confirm see the same
    // rules as the rest of the program.
    m_Rules = r;
    sSelectByRuleParams = r;
    return true;
}

bool SelectEntitiesByRules(CDocument* document, QWidget* owner)
{
    if (!document)
        return false;
    // Must come before the dialog is built, because its constructor copies the record.
    if (!s_DefaultsSet) {
        SetSelectByRuleDefaults(sSelectByRuleParams);
        s_DefaultsSet = true;
    }
    TDlgSelectEntitiesByRules dlg(owner, document);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Confirm has already written the accepted rules to this record; after a cancel the function
    // has returned above and the record is unchanged.
    document->SelectEntitiesByRules(&sSelectByRuleParams);
    return true;
}
