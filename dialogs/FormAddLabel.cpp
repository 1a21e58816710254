/*
 * Lets the user compose a text label and adds it to the selected entities. The constructor builds
 * the controls and ties four numeric edits to fields of the caller's parameter record, which must
 * therefore outlive the dialog. On OK, btnOkClick first has the numeric fields read and checked,
 * then Apply gathers the remaining controls, packs alignment and angle into the form the document
 * expects and passes everything on in one call.
 */
#include "dialogs/FormAddLabel.h"

#include "app/core/LangSupport.h"
#include "dialogs/CadObjectCombo.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/FormWizardLabel.h"
#include "dialogs/FrameSelColor.h"
#include "dialogs/NumericFieldCheck.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/CBrvAngle.h"
#include "platform/numbers/CBrvDist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {
constexpr uint32_t NoLineBreak = 0x1000;

struct SChoice {
    int text;
    uint32_t value;
};
// Each row pairs a caption's string id with the bits it stands for, in display order. The three
// tables use separate bits, so one value from each can be combined with OR.
constexpr SChoice HorizontalChoices[] = {{5300, 0}, {5301, 2}, {5302, 1}};
constexpr SChoice VerticalChoices[] = {{5303, 32}, {5304, 0}, {5305, 16}};
constexpr SChoice JustifyChoices[] = {{5306, 0}, {5307, 512}, {5308, 256}};

// Fills a box from a table and preselects the entry whose value is 0, wherever it stands: in
// VerticalChoices that is the second one.
template <size_t N> QComboBox* ChoiceBox(QWidget* owner, const char* name, const SChoice (&choices)[N])
{
    auto* box = new QComboBox(owner);
    box->setObjectName(QString::fromLatin1(name));
    for (const SChoice& c : choices) {
        box->addItem(LoadLangString(c.text), c.value);
        if (c.value == 0)
            box->setCurrentIndex(box->count() - 1);
    }
    return box;
}

uint32_t ChosenValue(const QComboBox* box)
{
    // With nothing chosen the answer is 0, the same value as the preselected entry.
    return box->currentIndex() >= 0 ? box->currentData().toUInt() : 0;
}

QLabel* Caption(QWidget* owner, int id, QWidget* buddy)
{
    auto* label = new QLabel(LoadLangString(id), owner);
    label->setBuddy(buddy);
    return label;
}
} // namespace

TFormAddLabel::TFormAddLabel(QWidget* owner, TFormAddLabelParams* params) : QDialog(owner), m_Params(params)
{
    setObjectName(QStringLiteral("FormAddLabel"));
    setWindowTitle(LoadLangString(28000));
    // May be null; the lists then stay empty and the colour frame is not given a default colour.
    CCadManager* m = m_Params->Manager;

    mmText = new QPlainTextEdit(this);
    mmText->setObjectName(QStringLiteral("mmText"));
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edSize = edit("edSize");
    edAngle = edit("edAngle");
    edDeltaX = edit("edDeltaX");
    edDeltaY = edit("edDeltaY");

    FrameSelColor = new TFrameSelColor(this);
    FrameSelColor->setObjectName(QStringLiteral("FrameSelColor"));
    FrameSelColor->Init(m, true, false);
    if (m)
        FrameSelColor->SetColor(m->GetDefaultColor());

    cbFont = new QComboBox(this);
    cbFont->setObjectName(QStringLiteral("cbFont"));
    cbLayer = new QComboBox(this);
    cbLayer->setObjectName(QStringLiteral("cbLayer"));
    // Fonts are listed by name, layers in the manager's own order; each list starts on the object
    // currently selected in the manager.
    FillObjectCombo(cbFont, m, EObjectList::Fonts, m ? m->GetFontSelected() : nullptr, true);
    FillObjectCombo(cbLayer, m, EObjectList::Layers, m ? m->GetLayerSelected() : nullptr);
    cbHAlign = ChoiceBox(this, "cbHAlign", HorizontalChoices);
    cbVAlign = ChoiceBox(this, "cbVAlign", VerticalChoices);
    cbJustify = ChoiceBox(this, "cbJustify", JustifyChoices);
    ckNoLineBreak = new QCheckBox(LoadLangString(28017), this);
    ckNoLineBreak->setObjectName(QStringLiteral("ckNoLineBreak"));
    ckDynamic = new QCheckBox(LoadLangString(28018), this);
    ckDynamic->setObjectName(QStringLiteral("ckDynamic"));
    ckDynamic->setChecked(true);
    auto* note = new QLabel(LoadLangString(28019) + QLatin1Char('\n') + LoadLangString(28020), this);
    note->setWordWrap(true);

    btnFont = new QPushButton(LoadLangString(28001), this);
    btnFont->setObjectName(QStringLiteral("btnFont"));
    btnLayers = new QPushButton(LoadLangString(28002), this);
    btnLayers->setObjectName(QStringLiteral("btnLayers"));
    btnWizard = new QPushButton(LoadLangString(28003), this);
    btnWizard->setObjectName(QStringLiteral("btnWizard"));
    connect(btnFont, &QPushButton::clicked, this, &TFormAddLabel::btnFontClick);
    connect(btnLayers, &QPushButton::clicked, this, &TFormAddLabel::btnLayersClick);
    connect(btnWizard, &QPushButton::clicked, this, &TFormAddLabel::btnWizardClick);

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(Caption(this, 28006, mmText), row, 0, Qt::AlignTop);
    grid->addWidget(mmText, row, 1, 1, 2);
    grid->addWidget(btnWizard, row++, 3, Qt::AlignTop);
    grid->addWidget(Caption(this, 28007, edSize), row, 0);
    grid->addWidget(edSize, row, 1);
    grid->addWidget(Caption(this, 28009, edAngle), row, 2);
    grid->addWidget(edAngle, row++, 3);
    grid->addWidget(Caption(this, 28014, edDeltaX), row, 0);
    grid->addWidget(edDeltaX, row, 1);
    grid->addWidget(Caption(this, 28013, edDeltaY), row, 2);
    grid->addWidget(edDeltaY, row++, 3);
    grid->addWidget(Caption(this, 28008, cbFont), row, 0);
    grid->addWidget(cbFont, row, 1, 1, 2);
    grid->addWidget(btnFont, row++, 3);
    grid->addWidget(Caption(this, 28015, cbLayer), row, 0);
    grid->addWidget(cbLayer, row, 1, 1, 2);
    grid->addWidget(btnLayers, row++, 3);
    grid->addWidget(new QLabel(LoadLangString(28016), this), row, 0);
    grid->addWidget(FrameSelColor, row++, 1, 1, 3);
    grid->addWidget(Caption(this, 28010, cbHAlign), row, 0);
    grid->addWidget(cbHAlign, row++, 1, 1, 3);
    grid->addWidget(Caption(this, 28011, cbVAlign), row, 0);
    grid->addWidget(cbVAlign, row++, 1, 1, 3);
    grid->addWidget(Caption(this, 28012, cbJustify), row, 0);
    grid->addWidget(cbJustify, row++, 1, 1, 3);
    grid->addWidget(ckNoLineBreak, row++, 0, 1, 4);
    grid->addWidget(ckDynamic, row++, 0, 1, 4);
    grid->addWidget(note, row++, 0, 1, 4);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    // Passing false leaves OK unconnected, so btnOkClick, connected next, can keep the dialog open
    // when a number is refused.
    layout->addLayout(MakeOkCancelRow(this, 28004, 28005, btnOk, btnCancel, false));
    connect(btnOk, &QPushButton::clicked, this, &TFormAddLabel::btnOkClick);

    // Each object joins one edit to one member of the parameter record. The closing Transfer shows
    // the record's present values, so what the caller put there is what the user first sees.
    m_Fields = std::make_unique<CBrvNoBaseObj>();
    m_Fields->Add(new CBrvDist(edDeltaX, &m_Params->DeltaX, NUM_KIND_DISTANCE));
    m_Fields->Add(new CBrvDist(edDeltaY, &m_Params->DeltaY, NUM_KIND_DISTANCE));
    m_Fields->Add(new CBrvDist(edSize, &m_Params->TextSize, NUM_KIND_SIZE));
    m_Fields->Add(new CBrvAngle(edAngle, &m_Params->TextAngle));
    m_Fields->SelectForm(this);
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
}

TFormAddLabel::~TFormAddLabel()
{
    // Runs while the edits still exist, because Qt deletes child widgets later, in the base class
    // destructor.
    m_Fields->UnselectForm();
}

uint32_t TFormAddLabel::AlignmentValue(uint32_t horizontal, uint32_t vertical, uint32_t justification,
                                       bool noLineBreak)
{
    // The bits do not overlap, so OR loses nothing: 2, 16 and 256 with no line break give 2 + 16 +
    // 256 + 4096 = 4370.
    return horizontal | vertical | justification | (noLineBreak ? NoLineBreak : 0u);
}

// Converts radians to whole tenths of a degree from 0 to 3599, dropping the fraction. An angle of
// 1.0 gives 572.96 and so 572; -1.0 gives -572, which becomes 3028 after 3600 is added. Infinity
// and NaN give 0, since they have no meaningful conversion to an integer.
uint16_t TFormAddLabel::EscapementOf(double radians)
{
    if (!std::isfinite(radians))
        return 0;
    const double tenths = std::trunc(std::fmod(radians * 1800.0 / std::numbers::pi, 3600.0));
    return uint16_t(tenths < 0 ? tenths + 3600.0 : tenths) % 3600;
}

void TFormAddLabel::btnFontClick()
{
    if (m_Params->Document)
        m_Params->Document->ShowFontsDialog(cbFont);
}

void TFormAddLabel::btnLayersClick()
{
    if (m_Params->Document)
        m_Params->Document->ShowLayersDialog(cbLayer, false);
}

void TFormAddLabel::btnWizardClick()
{
    // The wizard works on a copy, and the edit is changed only when Compose returns true.
    QString text = mmText->toPlainText();
    if (TFormWizardLabel::Compose(this, text))
        mmText->setPlainText(text);
}

void TFormAddLabel::btnOkClick()
{
    // Has to come before Apply, which takes the offsets, size and angle from the parameter record
    // and not from the edits.
    if (!ReadNumericFieldsOrComplain(*m_Fields, this))
        return;
    Apply();
    accept();
}

void TFormAddLabel::Apply()
{
    CDocument* doc = m_Params->Document;
    // Without a document no label is added, though btnOkClick still closes the dialog as accepted.
    if (!doc)
        return;
    tagCOLORSTRUCT colour{};
    FrameSelColor->GetColor(colour);
    const uint32_t alignment = AlignmentValue(ChosenValue(cbHAlign), ChosenValue(cbVAlign), ChosenValue(cbJustify),
                                              ckNoLineBreak->isChecked());
    const uint32_t placement = ckDynamic->isChecked() ? CEntityText::kFlagsDynamicPlacementSet : 0;
    // The size is scaled by a million before it is narrowed to float, so 0.0025 is passed as 2500.
    const float size = float(m_Params->TextSize * 1000000.0);
    doc->AddLabelsToSelection(nullptr, ComboObject<CLayer>(cbLayer), ComboObject<CFont>(cbFont), colour,
                              m_Params->DeltaX, m_Params->DeltaY, mmText->toPlainText(),
                              EscapementOf(m_Params->TextAngle), size, alignment, placement, false);
}
