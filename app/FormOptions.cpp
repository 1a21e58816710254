/*
 * Shows and stores the program's options in one dialog with two modes: with Units equal to 1 only
 * the number and unit page stays, otherwise the drawing, code, background and label pages. The
 * constructor builds all pages, loads the values from the document's CAD manager or, without one,
 * from the ini file, then binds the numeric edits to members with BuildFields and drops the other
 * mode's pages. btnOkClick reads those edits back first, then writes to the number manager, or to
 * the label settings and through ApplyToDocument or ApplyToIni to the source used for loading.
 */
#include "app/FormOptions.h"

#include "app/core/AppFolders.h"
#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "dialogs/AutoLabelSettings.h"
#include "dialogs/CadObjectCombo.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/FormWizardLabel.h"
#include "dialogs/FrameSelColor.h"
#include "dialogs/FrameSelPointSymbol.h"
#include "dialogs/NumericFieldCheck.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/PrjToken.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/ini/IniFile.h"
#include "platform/numbers/CBrvDist.h"
#include "platform/numbers/CBrvInteger.h"
#include "platform/numbers/CBrvNoManager.h"
#include "platform/numbers/RealValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
const QString Grafica = QStringLiteral("GRAFICA");
const QString DebugLog = QStringLiteral("DEBUGLOG");

// Code edits without a document: key, default shown when the key is missing, and the text an
// emptied edit is stored with.
struct SCodeKey {
    const char* key;
    const char* shown;
    const char* refill;
};
// Point, polyline, text, arc, image, reference, group (the order of CodeKinds).
constexpr SCodeKey CodeKeys[] = {{"CADCodePoint", "99", "99"},    {"CADCodePline", "L0", "L0"},
                                 {"CADCodeText", "T0", "T0"},     {"CADCodeArc", "A0", "C0"},
                                 {"CADCodeImage", "IMG0", "IMG0"}, {"CADCodeRef", "REF0", "REF0"},
                                 {"CADCodeGroup", "GRP0", "GR0"}};
// Runs parallel to CodeKeys and CodeEdits(): the loops use one index across them, so a new kind
// needs its entry at the same place in all three.
constexpr ECodeKind CodeKinds[] = {ECodeKind::Point, ECodeKind::PLine,     ECodeKind::Text, ECodeKind::Arc,
                                   ECodeKind::Image, ECodeKind::Reference, ECodeKind::Group};

// Size keys in the order of the size fields, with their defaults.
struct SSizeKey {
    const char* key;
    // Used when the key is missing and also when the stored number is rejected by UsableSize.
    double def;
};
// LoadFromIni and ApplyToIni pair this table by index with their own arrays of sizes, so the three
// orders must stay equal.
constexpr SSizeKey SizeKeys[] = {{"CADDefPtSymSize", 0.002},    {"CADDefPenSymSize", 0.002},
                                 {"CADDefBrushSymSize", 0.005}, {"CADDefSymLineThick", 0.0001},
                                 {"CADDefLineThick", 0.0001},   {"CADDefFontSize", 0.002}};

// Unit lists: message id and unit code, per unit system.
struct SUnit {
    int text;
    int code;
};
constexpr SUnit MetricUnits[] = {{5002, -6}, {5003, -3}, {5004, -2}, {5005, -1},
                                 {5006, 0},  {5007, 1},  {5008, 2},  {5009, 3}};
// Code -4 stands between 0 and 1, so an item's position says nothing about its unit. The code
// travels in the item data instead.
constexpr SUnit ImperialUnits[] = {{5021, -3}, {5022, -2}, {5023, -1}, {5024, 0},  {5036, -4}, {5025, 1},
                                   {5026, 2},  {5027, 3},  {5028, 4},  {5029, 5},  {5030, 6},  {5031, 7},
                                   {5032, 8},  {5033, 9},  {5034, 10}, {5035, 11}};
// Added to a unit code to form the combo's item data, which keeps the data positive: code -6 is
// held as 994 and code 11 as 1011. Whoever looks up or reads an item must apply the same base.
constexpr int UnitObjectBase = 1000;

// Standard colours offered by the colour list boxes (0x00BBGGRR).
constexpr TColor StandardColours[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                      0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                      0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Zero passes, while -1, NaN, infinity or 1e39 give def.
double UsableSize(double v, double def)
{
    return std::isfinite(v) && v >= 0 && v <= 1e38 ? v : def;
}

QIcon Swatch(TColor c)
{
    QPixmap pix(32, 14);
    pix.fill(ToQColor(c));
    QPainter p(&pix);
    p.setPen(Qt::gray);
    // With a one-pixel pen, drawRect covers one pixel more than the given width and height, so 31
    // by 13 frames the whole 32 by 14 picture. The grey edge keeps a white swatch visible.
    p.drawRect(0, 0, 31, 13);
    return QIcon(pix);
}

// Selects the entry of colour c and appends one when the list has none, so a colour outside the
// standard sixteen is shown instead of being lost. The mask leaves the three colour bytes that the
// entries carry: 0x01FFFFFF is looked up as 0xFFFFFF and finds white.
void SelectColour(QComboBox* box, TColor c)
{
    c &= 0xFFFFFF;
    int at = box->findData(c);
    if (at < 0) {
        box->addItem(Swatch(c), QString(), c);
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
}

QComboBox* ColourBox(QWidget* owner, const char* name)
{
    auto* box = new QComboBox(owner);
    box->setObjectName(QString::fromLatin1(name));
    // The entries have no text; the colour in the item data is what SelectColour searches for and
    // ChosenColour returns.
    for (TColor c : StandardColours)
        box->addItem(Swatch(c), QString(), c);
    return box;
}

TColor ChosenColour(const QComboBox* box)
{
    // With nothing selected the result is 0, black.
    return box->currentIndex() >= 0 ? box->currentData().toInt() : 0;
}

CCadManager::SViewColors ViewColours(const TOptionsViewColors& c)
{
    CCadManager::SViewColors v;
    // TColor keeps red in the lowest byte while Qt's rgb() keeps it above green and blue and adds
    // full opacity: 0x0000FF, red, becomes 0xFFFF0000.
    v.Background = ToQColor(ColorToRGB(c.Background)).rgb();
    v.Foreground = ToQColor(ColorToRGB(c.Foreground)).rgb();
    v.Tolerance = c.Tolerance;
    return v;
}

void SelectData(QComboBox* box, int value)
{
    // findData gives -1 for a value that is not listed, and that index leaves the box without a
    // selection. btnOkClick tests for it before it writes an angle, latitude/longitude or distance
    // unit.
    box->setCurrentIndex(box->findData(value));
}

// The colour's value bytes as one integer, first byte lowest.
int PackedValue(const tagCOLORSTRUCT& c)
{
    // Bytes 0x11, 0x22, 0x33 give 0x332211; LoadFromIni takes the number apart in the same order.
    return c.value[0] | c.value[1] << 8 | c.value[2] << 16;
}
} // namespace

// Without a colours argument the dialog works on its own m_OwnColours, so the load and apply
// methods use m_Colours without a null test. A caller's object must outlive the dialog's use of
// it, and it receives the chosen colours on OK.
TFormOptions::TFormOptions(QWidget* owner, const TFormOptionsParams& params, TOptionsViewColors* colours)
    : QDialog(owner), m_Params(params), m_Colours(colours ? colours : &m_OwnColours)
{
    setObjectName(QStringLiteral("FormOptions"));
    m_Numbers = GetBrvNoManager();
    m_Cad = m_Params.Document ? m_Params.Document->GetCadManager() : nullptr;
    TIniManager* manager = GetIniManager();
    if (manager && manager->File()) {
        m_Ini = manager->File(); // one object for the file: the main window's later saves keep these keys
    } else {
        // Only this fallback file belongs to the dialog. m_Ini merely points at whichever file is
        // in use and must not be deleted.
        m_OwnIni = std::make_unique<TIniFile>(GetAppFolder(10100) + QStringLiteral("BrevantSuite.ini"));
        m_Ini = m_OwnIni.get();
    }
    BuildUi();

    const bool units = m_Params.Units == 1;
    // Without a number manager the lists of this block stay empty and the decimal counts keep
    // their member values.
    if (m_Numbers) {
        umSistema->addItem(LoadLangString(5000), 0);
        umSistema->addItem(LoadLangString(5020), 1);
        SelectData(umSistema, m_Numbers->GetUnitSystem());
        umAngoli->addItem(LoadLangString(5050), 1);
        umAngoli->addItem(LoadLangString(5051), 2);
        umAngoli->addItem(LoadLangString(5052), 3);
        SelectData(umAngoli, m_Numbers->GetAngleUnit());
        umLatLon->addItem(LoadLangString(5053), 10000);
        umLatLon->addItem(LoadLangString(5054), 10001);
        SelectData(umLatLon, m_Numbers->GetLatLonForm());
        m_NDecReali = m_Numbers->GetRealDecimals();
        m_NDecMisure = m_Numbers->GetDistDecimals();
        m_NDecAngoli = m_Numbers->GetAngleDecimals();
        m_NDecLatLon = m_Numbers->GetLatLonDecimals();
    }
    // The same limits are applied again in btnOkClick, because the user can type other numbers in
    // between. A count of 12 becomes 9, and for latitude and longitude 0 becomes 2.
    m_NDecReali = std::clamp(m_NDecReali, 0, 9);
    m_NDecMisure = std::clamp(m_NDecMisure, 0, 9);
    m_NDecAngoli = std::clamp(m_NDecAngoli, 0, 9);
    m_NDecLatLon = std::clamp(m_NDecLatLon, 2, 8);

    const TAutoLabelSettings& labels = GetAutoLabelSettings();
    // These are copies: the numeric fields write into the members, and the shared label settings
    // change only on OK.
    m_LabelSize = labels.Size;
    m_LabelDeltaX = labels.DeltaX;
    m_LabelDeltaY = labels.DeltaY;
    EnableICD->hide();
    ckAttivaTipologiaAuto->setChecked(labels.AutoTypologies);
    if (!units)
        cbEnableDebugLog->setChecked(m_Ini->ReadInteger(DebugLog, QStringLiteral("Enabled"), 0) != 0);

    // btnOkClick makes the same choice by m_Cad, so the values go back to the place they were read
    // from.
    if (m_Cad)
        LoadFromDocument();
    else
        LoadFromIni();
    // Must follow the loading, because BuildFields ends by copying the members into the edits.
    BuildFields();
    lbLabelTxt->setPlainText(labels.Text);
    lbAutoLabel->setChecked(labels.Enabled);

    // Only the pages of the mode.
    const auto keep = [this](QWidget* page, bool shown) {
        if (!shown)
            Pages->removeTab(Pages->indexOf(page));
    };
    // removeTab takes a page out of the tabs without deleting it, so the controls on a dropped
    // page remain valid for the load and apply code. Only the visible choice of pages depends on
    // the mode.
    keep(TSGrafica, !units);
    keep(TSCodici, !units);
    keep(TSSfondo, !units);
    keep(TSLabel, !units);
    keep(TSNumberOpz, units);
    keep(TSDebug, !units && !m_Params.Document);
    Pages->setCurrentWidget(units ? TSNumberOpz : TSGrafica);
    // The system was selected in code above, which does not emit activated, so the unit lists have
    // to be filled by a direct call.
    if (units)
        umSistemaClick();
}

TFormOptions::~TFormOptions()
{
    // The child edits are deleted by the base class destructor, after this body, so they still
    // exist while the fields let go of them.
    if (m_Fields)
        m_Fields->UnselectForm();
}

// Creates the widgets, their object names and their rows; apart from the fixed cursor names and
// the standard colours, the values come later from the constructor and the load methods. All pages
// are built in both modes.
void TFormOptions::BuildUi()
{
    setWindowTitle(LoadLangString(67000));
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    // The member is set through the reference, and the same page is returned so that the caller
    // can put a layout on it at once.
    auto page = [this](QWidget*& w, const char* name, int caption) {
        w = new QWidget(this);
        w->setObjectName(QString::fromLatin1(name));
        Pages->addTab(w, LoadLangString(caption));
        return w;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    auto check = [this](const char* name, int caption) {
        auto* c = new QCheckBox(LoadLangString(caption), this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    auto row = [this](QFormLayout* form, int caption, QWidget* field) {
        auto* label = new QLabel(LoadLangString(caption), this);
        // The buddy link has a second use: LoadFromIni follows it to grey the label of a disabled
        // field.
        label->setBuddy(field);
        form->addRow(label, field);
    };

    // Drawing defaults
    auto* grafica = new QFormLayout(page(TSGrafica, "TSGrafica", 67050));
    SelPointSymbol = new TFrameSelPointSymbol(this);
    SelPointSymbol->setObjectName(QStringLiteral("SelPointSymbol"));
    SelPenSymbol = combo("SelPenSymbol");
    SelBrushSymbol = combo("SelBrushSymbol");
    PointSymSize = edit("PointSymSize");
    PenSymSize = edit("PenSymSize");
    BrushSymSize = edit("BrushSymSize");
    SymLineThick = edit("SymLineThick");
    LineThick = edit("LineThick");
    FontSize = edit("FontSize");
    cbFont = combo("cbFont");
    cbLayer = combo("cbLayer");
    FrameSelColor = new TFrameSelColor(this);
    FrameSelColor->setObjectName(QStringLiteral("FrameSelColor"));
    // Each item's data equals its position, 0 to 4, because count() is read before the item is
    // added. The number is what gets stored, so the order of the names must not change.
    cbGraphCursor = combo("cbGraphCursor");
    // The cursor kinds carry fixed names.
    for (const char* kind : {"Nessuno", "Linee", "R-Mirino", "C-Mirino", "Croce"})
        cbGraphCursor->addItem(QString::fromLatin1(kind), cbGraphCursor->count());
    EnableICD = check("EnableICD", 67005);
    row(grafica, 67007, SelPointSymbol);
    row(grafica, 67012, SelPenSymbol);
    row(grafica, 67013, SelBrushSymbol);
    row(grafica, 67014, PointSymSize);
    row(grafica, 67015, PenSymSize);
    row(grafica, 67016, BrushSymSize);
    row(grafica, 67017, SymLineThick);
    row(grafica, 67019, LineThick);
    row(grafica, 67018, FontSize);
    row(grafica, 67008, cbFont);
    row(grafica, 67009, cbLayer);
    grafica->addRow(new QLabel(LoadLangString(67010), this), FrameSelColor);
    row(grafica, 67040, cbGraphCursor);
    grafica->addRow(EnableICD);

    // Codes
    auto* codici = new QFormLayout(page(TSCodici, "TSCodici", 67049));
    CodePoint = edit("CodePoint");
    CodePLine = edit("CodePLine");
    CodeArc = edit("CodeArc");
    CodeText = edit("CodeText");
    CodeImage = edit("CodeImage");
    CodeRef = edit("CodeRef");
    CodeGroup = edit("CodeGroup");
    OnlyNoumbers = check("OnlyNoumbers", 67048);
    row(codici, 67034, CodePoint);
    row(codici, 67041, CodePLine);
    row(codici, 67042, CodeArc);
    row(codici, 67043, CodeText);
    row(codici, 67044, CodeImage);
    row(codici, 67033, CodeRef);
    row(codici, 67035, CodeGroup);
    codici->addRow(OnlyNoumbers);

    // Background
    auto* sfondo = new QFormLayout(page(TSSfondo, "TSSfondo", 67053));
    BGCadColor = ColourBox(this, "BGCadColor");
    FGCadColor = ColourBox(this, "FGCadColor");
    tbFGTollerance = new QSlider(Qt::Horizontal, this);
    tbFGTollerance->setObjectName(QStringLiteral("tbFGTollerance"));
    // The stored tolerance is ten times the slider's position, so the range stands for 0 to 1000
    // in steps of 10. A stored 300 is shown at 30.
    tbFGTollerance->setRange(0, 100);
    tbFGTollerance->setTickInterval(10);
    tbFGTollerance->setTickPosition(QSlider::TicksBelow);
    btnSwap = new QPushButton(LoadLangString(67002), this);
    btnSwap->setObjectName(QStringLiteral("btnSwap"));
    connect(btnSwap, &QPushButton::clicked, this, &TFormOptions::btnSwapClick);
    row(sfondo, 67001, BGCadColor);
    row(sfondo, 67006, FGCadColor);
    sfondo->addRow(btnSwap);
    row(sfondo, 67023, tbFGTollerance);

    // Units
    auto* numeri = new QFormLayout(page(TSNumberOpz, "TSNumberOpz", 67052));
    umSistema = combo("umSistema");
    // activated comes only from a choice by the user, so filling the box or selecting an entry in
    // code does not rebuild the unit lists.
    connect(umSistema, qOverload<int>(&QComboBox::activated), this, [this] { umSistemaClick(); });
    umDistanza = combo("umDistanza");
    umEst = combo("umEst");
    umNord = combo("umNord");
    umQuota = combo("umQuota");
    umSpessore = combo("umSpessore");
    umDimensione = combo("umDimensione");
    umDistSnap = combo("umDistSnap");
    umAngoli = combo("umAngoli");
    umLatLon = combo("umLatLon");
    umNDecReali = edit("umNDecReali");
    umNDecMisure = edit("umNDecMisure");
    umNDecAngoli = edit("umNDecAngoli");
    umNDecLatLon = edit("umNDecLatLon");
    row(numeri, 67045, umSistema);
    row(numeri, 67046, umDistanza);
    row(numeri, 67047, umEst);
    row(numeri, 67024, umNord);
    row(numeri, 67025, umQuota);
    row(numeri, 67026, umSpessore);
    row(numeri, 67027, umDimensione);
    row(numeri, 67028, umDistSnap);
    row(numeri, 67029, umAngoli);
    numeri->addRow(umLatLon);
    numeri->addRow(new QLabel(LoadLangString(67022), this));
    row(numeri, 67030, umNDecReali);
    row(numeri, 67031, umNDecMisure);
    row(numeri, 67032, umNDecAngoli);
    row(numeri, 67055, umNDecLatLon);

    // Automatic labels
    auto* etichette = new QFormLayout(page(TSLabel, "TSLabel", 67051));
    lbLabelTxt = new QPlainTextEdit(this);
    lbLabelTxt->setObjectName(QStringLiteral("lbLabelTxt"));
    lbAutoLabel = check("lbAutoLabel", 67020);
    lbLayerLabel = combo("lbLayerLabel");
    lbFontSize = edit("lbFontSize");
    lbDeltaX = edit("lbDeltaX");
    lbDeltaY = edit("lbDeltaY");
    lbWizard = new QPushButton(LoadLangString(67021), this);
    lbWizard->setObjectName(QStringLiteral("lbWizard"));
    connect(lbWizard, &QPushButton::clicked, this, &TFormOptions::lbWizardClick);
    ckAttivaTipologiaAuto = check("ckAttivaTipologiaAuto", 67054);
    etichette->addRow(lbAutoLabel);
    row(etichette, 67036, lbLabelTxt);
    etichette->addRow(lbWizard);
    row(etichette, 67011, lbLayerLabel);
    row(etichette, 67037, lbFontSize);
    row(etichette, 67038, lbDeltaX);
    row(etichette, 67039, lbDeltaY);
    etichette->addRow(ckAttivaTipologiaAuto);

    // Debug
    auto* debug = new QVBoxLayout(page(TSDebug, "TSDebug", 67056));
    debug->addWidget(new QLabel(LoadLangString(67057), this));
    cbEnableDebugLog = check("cbEnableDebugLog", 67058);
    debug->addWidget(cbEnableDebugLog);
    debug->addWidget(new QLabel(LoadLangString(67059), this));
    debug->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addLayout(MakeOkCancelRow(this, 67003, 67004, btnOk, btnCancel, false));
    connect(btnOk, &QPushButton::clicked, this, &TFormOptions::btnOkClick);
}

// Binds numeric edits to the members that hold their values, as the mode needs: sizes, thicknesses
// and label measures outside the units mode, the latitude and longitude decimals only in it.
// btnOkClick reads back exactly the fields added here, so a new numeric edit must be added in this
// method to take part.
void TFormOptions::BuildFields()
{
    m_Fields = std::make_unique<CBrvNoBaseObj>();
    if (m_Params.Units != 1) {
        m_Fields->Add(new CBrvDist(PointSymSize, &m_PointSymSize, NUM_KIND_SIZE));
        m_Fields->Add(new CBrvDist(PenSymSize, &m_PenSymSize, NUM_KIND_SIZE));
        m_Fields->Add(new CBrvDist(BrushSymSize, &m_BrushSymSize, NUM_KIND_SIZE));
        m_Fields->Add(new CBrvDist(SymLineThick, &m_SymLineThick, NUM_KIND_THICK));
        m_Fields->Add(new CBrvDist(LineThick, &m_LineThick, NUM_KIND_THICK));
        m_Fields->Add(new CBrvDist(FontSize, &m_FontSize, NUM_KIND_SIZE));
    }
    m_Fields->Add(new CBrvInteger(umNDecReali, &m_NDecReali));
    m_Fields->Add(new CBrvInteger(umNDecMisure, &m_NDecMisure));
    m_Fields->Add(new CBrvInteger(umNDecAngoli, &m_NDecAngoli));
    if (m_Params.Units == 1) {
        m_Fields->Add(new CBrvInteger(umNDecLatLon, &m_NDecLatLon));
    } else {
        m_Fields->Add(new CBrvDist(lbFontSize, &m_LabelSize, NUM_KIND_SIZE));
        m_Fields->Add(new CBrvDist(lbDeltaX, &m_LabelDeltaX, NUM_KIND_DEFAULT));
        m_Fields->Add(new CBrvDist(lbDeltaY, &m_LabelDeltaY, NUM_KIND_DEFAULT));
    }
    m_Fields->SelectForm(this);
    // Shows the loaded members in the edits. The opposite direction runs in btnOkClick, and until
    // then the members keep the loaded values.
    m_Fields->Transfer(NUMOBJ_TO_CONTROLS);
}

std::array<QLineEdit*, 7> TFormOptions::CodeEdits() const
{
    // The order is that of CodeKeys and CodeKinds, with text before arc, and not that of the rows
    // on the page, where arc comes first.
    return {CodePoint, CodePLine, CodeText, CodeArc, CodeImage, CodeRef, CodeGroup};
}

void TFormOptions::LoadFromIni()
{
    const int cursor = m_Ini->ReadInteger(Grafica, QStringLiteral("CADCursorType"), 0);
    // An unknown number selects entry 1: a stored 7 shows "Linee", while a missing key reads as 0
    // and shows "Nessuno".
    cbGraphCursor->setCurrentIndex(cursor >= 0 && cursor <= 4 ? cursor : 1);
    double* sizes[] = {&m_PointSymSize, &m_PenSymSize, &m_BrushSymSize, &m_SymLineThick, &m_LineThick, &m_FontSize};
    // ReadFloat supplies the default for a missing key, and UsableSize also replaces a stored
    // number that cannot be a size: -1 for the point symbol loads as 0.002.
    for (size_t i = 0; i < std::size(SizeKeys); ++i)
        *sizes[i] = UsableSize(m_Ini->ReadFloat(Grafica, QString::fromLatin1(SizeKeys[i].key), SizeKeys[i].def),
                               SizeKeys[i].def);
    FrameSelColor->Init(nullptr, true, false);
    tagCOLORSTRUCT colour{};
    colour.kind = uint8_t(m_Ini->ReadInteger(Grafica, QStringLiteral("CADDefColorType"), 0));
    // The kind decides what value means: a palette index in the first byte for 2 and 3, three
    // colour bytes for 0 and 1. With another kind the bytes stay zero. ApplyToIni branches in the
    // same way.
    if (colour.kind == 2 || colour.kind == 3) {
        colour.value[0] = uint8_t(m_Ini->ReadInteger(Grafica, QStringLiteral("CADDefColorPalIndex"), 7));
    } else if (colour.kind == 0 || colour.kind == 1) {
        const int rgb = m_Ini->ReadInteger(Grafica, QStringLiteral("CADDefColorRGB"), 0);
        colour.value[0] = uint8_t(rgb);
        colour.value[1] = uint8_t(rgb >> 8);
        colour.value[2] = uint8_t(rgb >> 16);
    }
    FrameSelColor->SetColor(colour);
    SelectColour(BGCadColor, m_Ini->ReadInteger(Grafica, QStringLiteral("CADDefBgColorRGB"), 0));
    SelectColour(FGCadColor, m_Ini->ReadInteger(Grafica, QStringLiteral("CADDefFgColorRGB"), 0xFFFFFF));
    tbFGTollerance->setValue(m_Ini->ReadInteger(Grafica, QStringLiteral("CADDefTollFgColor"), 0) / 10);
    OnlyNoumbers->setChecked(m_Ini->ReadBool(Grafica, QStringLiteral("CADOnlyNumericCodes"), false));
    const auto codes = CodeEdits();
    for (size_t i = 0; i < std::size(CodeKeys); ++i)
        codes[i]->setText(
            m_Ini->ReadString(Grafica, QString::fromLatin1(CodeKeys[i].key), QString::fromLatin1(CodeKeys[i].shown)));
    // Without a drawing there are no symbols, layers or fonts to choose.
    for (QWidget* w : std::initializer_list<QWidget*>{SelPointSymbol, SelPenSymbol, SelBrushSymbol, cbLayer, cbFont,
                                                      lbLayerLabel})
        w->setEnabled(false);
    // Runs after the fields were disabled, since it looks at their state. Labels without a buddy
    // are passed over.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->buddy() && !label->buddy()->isEnabled())
            label->setEnabled(false);
}

// Called only when m_Cad is set, which implies a document, so neither is tested here.
void TFormOptions::LoadFromDocument()
{
    CCadManager* m = m_Cad;
    // A document may have no project; the cursor box then stays on its first entry, and
    // ApplyToDocument writes no cursor either.
    if (CB3DProject* project = m_Params.Document->GetProject())
        cbGraphCursor->setCurrentIndex(cbGraphCursor->findData(project->GetGraphCursor()));
    FrameSelColor->Init(m, true, false);
    FrameSelColor->SetColor(m->GetDefaultColor());
    SelPointSymbol->SetCadManager(m);
    SelPointSymbol->SetSymbol(m->GetPointSymbolSelected());
    FillObjectCombo(SelPenSymbol, m, EObjectList::PenSymbols, m->GetPenSymbolSelected());
    FillObjectCombo(SelBrushSymbol, m, EObjectList::BrushSymbols, m->GetBrushSymbolSelected());
    const auto& d = m->Defaults;
    // The manager keeps these sizes as millionths: 2000 becomes 0.002 here, and ApplyToDocument
    // multiplies by 1e6 to go back.
    m_PointSymSize = d.PointSymbolSize * 1e-6;
    m_PenSymSize = d.PenSymbolSize * 1e-6;
    m_BrushSymSize = d.BrushSymbolSize * 1e-6;
    m_SymLineThick = d.BrushThick * 1e-6;
    m_LineThick = d.PenThick * 1e-6;
    m_FontSize = d.TextSize * 1e-6;
    SelectColour(BGCadColor, m_Colours->Background);
    SelectColour(FGCadColor, m_Colours->Foreground);
    tbFGTollerance->setValue(m_Colours->Tolerance / 10);
    FillObjectCombo(cbLayer, m, EObjectList::Layers, m->GetLayerSelected());
    FillObjectCombo(lbLayerLabel, m, EObjectList::Layers, m->GetLayerToAutoLabel());
    FillObjectCombo(cbFont, m, EObjectList::Fonts, m->GetFontSelected(), true);
    OnlyNoumbers->setChecked(m->m_IncrementNumericPartOnly);
    const auto codes = CodeEdits();
    for (size_t i = 0; i < std::size(CodeKinds); ++i)
        codes[i]->setText(m->GetLastCode(CodeKinds[i]));
}

// Refills the seven distance lists with the units of the system chosen in the box and selects the
// units the number manager holds for that system. Choices not yet confirmed with OK are replaced,
// since each list is cleared and selected anew.
void TFormOptions::umSistemaClick()
{
    if (!m_Numbers)
        return;
    const int system = umSistema->currentData().toInt();
    // The number beside each box is the manager's quantity. btnOkClick repeats these pairs, and
    // both tables must agree, or a unit would be stored for a different quantity than the one
    // shown.
    const std::pair<QComboBox*, int> lists[] = {{umDistanza, 1}, {umEst, 5},       {umNord, 6},    {umQuota, 7},
                                                {umSpessore, 2}, {umDimensione, 3}, {umDistSnap, 4}};
    for (const auto& [listBox, quantity] : lists) {
        QComboBox* box = listBox; // a lambda may not capture a structured binding under clang 14
        box->clear();
        // The generic parameter keeps the array type with its length, so one lambda can walk both
        // tables although they hold 8 and 16 units.
        auto fill = [box](const auto& units) {
            for (const SUnit& u : units)
                box->addItem(LoadLangString(u.text), UnitObjectBase + u.code);
        };
        if (system == 1)
            fill(ImperialUnits);
        else
            fill(MetricUnits);
        // The code is shifted by the base before the search: a stored -3 is looked up as 997.
        SelectData(box, UnitObjectBase + m_Numbers->GetDistValue(system, quantity));
    }
}

void TFormOptions::btnSwapClick()
{
    // The background must be saved before it is overwritten. A colour the other box does not list
    // is added there by SelectColour, and nothing beyond the two boxes changes until OK.
    const TColor back = ChosenColour(BGCadColor);
    SelectColour(BGCadColor, ChosenColour(FGCadColor));
    SelectColour(FGCadColor, back);
}

void TFormOptions::lbWizardClick()
{
    QString text = lbLabelTxt->toPlainText();
    // Compose works on a local copy, so the edit keeps its text when the result is false.
    if (TFormWizardLabel::Compose(this, text))
        lbLabelTxt->setPlainText(text);
}

void TFormOptions::btnOkClick()
{
    // Comes before all writing: if a field cannot be read, the dialog stays open and no setting
    // has changed. On success the members hold the typed numbers that the code below uses.
    if (!ReadNumericFieldsOrComplain(*m_Fields, this))
        return;
    if (m_Params.Units == 1) {
        if (m_Numbers) {
            const int system = umSistema->currentData().toInt();
            m_Numbers->SetUnitSystem(system);
            if (umAngoli->currentIndex() >= 0)
                m_Numbers->SetAngleUnit(umAngoli->currentData().toInt());
            if (umLatLon->currentIndex() >= 0)
                m_Numbers->SetLatLonForm(umLatLon->currentData().toInt());
            m_Numbers->SetRealDecimals(std::clamp(m_NDecReali, 0, 9));
            m_Numbers->SetDistDecimals(std::clamp(m_NDecMisure, 0, 9));
            m_Numbers->SetAngleDecimals(std::clamp(m_NDecAngoli, 0, 9));
            m_Numbers->SetLatLonDecimals(std::clamp(m_NDecLatLon, 2, 8));
            const std::pair<QComboBox*, int> lists[] = {{umDistanza, 1}, {umEst, 5},        {umNord, 6},
                                                        {umQuota, 7},    {umSpessore, 2},   {umDimensione, 3},
                                                        {umDistSnap, 4}};
            // Only the units of the chosen system are written; those of the other system are left
            // as they were. Item data 997 is stored as code -3, and a box without a selection is
            // skipped.
            for (const auto& [box, quantity] : lists)
                if (box->currentIndex() >= 0)
                    m_Numbers->SetDistValue(system, quantity, box->currentData().toInt() - UnitObjectBase);
        }
        accept();
        // The units mode ends here, so label settings, ini file and document stay untouched by it.
        return;
    }
    TAutoLabelSettings& labels = GetAutoLabelSettings();
    labels.AutoTypologies = ckAttivaTipologiaAuto->isChecked();
    if (m_Cad)
        m_Cad->SetLayerToAutoLabel(ComboObject<CLayer>(lbLayerLabel));
    labels.Text = lbLabelTxt->toPlainText();
    labels.Enabled = lbAutoLabel->isChecked();
    // An undefined, infinite or negative size falls back to 0.002; zero is kept.
    labels.Size = std::isfinite(m_LabelSize) && m_LabelSize >= 0 && !IsUndefinedReal(m_LabelSize) ? m_LabelSize : 0.002;
    labels.DeltaX = m_LabelDeltaX;
    labels.DeltaY = m_LabelDeltaY;
    // indexOf gives -1 once the constructor has removed the page, so the switch is written only
    // when the user could see it.
    if (Pages->indexOf(TSDebug) >= 0)
        m_Ini->WriteInteger(DebugLog, QStringLiteral("Enabled"), cbEnableDebugLog->isChecked() ? 1 : 0);
    if (m_Cad)
        ApplyToDocument();
    else
        ApplyToIni();
    accept();
}

void TFormOptions::ApplyToIni()
{
    // Paired with EndUpdate at the end of the method, so no early return may be placed between the
    // two.
    m_Ini->BeginUpdate();
    if (cbGraphCursor->currentIndex() >= 0)
        m_Ini->WriteInteger(Grafica, QStringLiteral("CADCursorType"), cbGraphCursor->currentData().toInt());
    const double sizes[] = {m_PointSymSize, m_PenSymSize, m_BrushSymSize, m_SymLineThick, m_LineThick, m_FontSize};
    for (size_t i = 0; i < std::size(SizeKeys); ++i)
        m_Ini->WriteFloat(Grafica, QString::fromLatin1(SizeKeys[i].key), sizes[i]);
    tagCOLORSTRUCT colour{};
    FrameSelColor->GetColor(colour);
    m_Ini->WriteInteger(Grafica, QStringLiteral("CADDefColorType"), colour.kind);
    // Only the key that fits the kind is written. The other may keep an older value, which does no
    // harm because LoadFromIni reads the kind first.
    if (colour.kind == 2 || colour.kind == 3)
        m_Ini->WriteInteger(Grafica, QStringLiteral("CADDefColorPalIndex"), colour.value[0]);
    else if (colour.kind == 0 || colour.kind == 1)
        m_Ini->WriteInteger(Grafica, QStringLiteral("CADDefColorRGB"), PackedValue(colour));
    // The shared colours are updated together with the ini keys, so a caller that passed its own
    // object sees the same values that are stored.
    m_Colours->Background = ChosenColour(BGCadColor);
    m_Colours->Foreground = ChosenColour(FGCadColor);
    m_Colours->Tolerance = tbFGTollerance->value() * 10;
    m_Ini->WriteInteger(Grafica, QStringLiteral("CADDefBgColorRGB"), m_Colours->Background);
    m_Ini->WriteInteger(Grafica, QStringLiteral("CADDefFgColorRGB"), m_Colours->Foreground);
    m_Ini->WriteInteger(Grafica, QStringLiteral("CADDefTollFgColor"), m_Colours->Tolerance);
    const auto codes = CodeEdits();
    for (size_t i = 0; i < std::size(CodeKeys); ++i) {
        // The cleaned text goes back into the edit, from which the loop below writes it: " P1 " is
        // stored as "P1", and a point code of blanks as "99".
        const QString trimmed = codes[i]->text().trimmed();
        codes[i]->setText(trimmed.isEmpty() ? QString::fromLatin1(CodeKeys[i].refill) : trimmed);
    }
    m_Ini->WriteBool(Grafica, QStringLiteral("CADOnlyNumericCodes"), OnlyNoumbers->isChecked());
    for (size_t i = 0; i < std::size(CodeKeys); ++i)
        m_Ini->WriteString(Grafica, QString::fromLatin1(CodeKeys[i].key), codes[i]->text());
    m_Ini->EndUpdate();
}

void TFormOptions::ApplyToDocument()
{
    CCadManager* m = m_Cad;
    CB3DProject* project = m_Params.Document->GetProject();
    if (project && cbGraphCursor->currentIndex() >= 0)
        project->SetGraphCursor(cbGraphCursor->currentData().toInt());
    // A null result means that nothing is chosen. Here and in the four lookups below, the
    // manager's present selection is then kept and not cleared.
    if (CLayer* l = ComboObject<CLayer>(cbLayer))
        m->SetSelected(EObjectList::Layers, l);
    if (CFont* f = ComboObject<CFont>(cbFont))
        m->SetSelected(EObjectList::Fonts, f);
    if (CPointSymbol* s = SelPointSymbol->GetSymbol())
        m->SetSelected(EObjectList::PointSymbols, s);
    if (CBaseEntity* s = ComboObject<CBaseEntity>(SelPenSymbol))
        m->SetSelected(EObjectList::PenSymbols, s);
    if (CBaseEntity* s = ComboObject<CBaseEntity>(SelBrushSymbol))
        m->SetSelected(EObjectList::BrushSymbols, s);
    auto& d = m->Defaults;
    // Turns the dialog's values back into the manager's millionths, 0.002 into 2000, and narrows
    // them to the float the defaults hold.
    d.PointSymbolSize = float(m_PointSymSize * 1e6);
    d.PenSymbolSize = float(m_PenSymSize * 1e6);
    d.BrushSymbolSize = float(m_BrushSymSize * 1e6);
    d.BrushThick = float(m_SymLineThick * 1e6);
    d.PenThick = float(m_LineThick * 1e6);
    d.TextSize = float(m_FontSize * 1e6);
    tagCOLORSTRUCT colour{};
    FrameSelColor->GetColor(colour);
    m->SetDefaultColor(colour);
    // Must precede ViewColours below, which builds the views' colours from this object.
    m_Colours->Background = ChosenColour(BGCadColor);
    m_Colours->Foreground = ChosenColour(FGCadColor);
    m_Colours->Tolerance = tbFGTollerance->value() * 10;
    // As typed: a document's codes keep their blanks.
    m->m_IncrementNumericPartOnly = OnlyNoumbers->isChecked();
    const auto codes = CodeEdits();
    for (size_t i = 0; i < std::size(CodeKinds); ++i)
        m->SetLastCode(CodeKinds[i], codes[i]->text());
    // The colours reach every document of the project.
    const CCadManager::SViewColors view = ViewColours(*m_Colours);
    // Without a project there are no other documents to reach, so only this manager's views are
    // recoloured.
    if (!project) {
        m->ApplyColorToAllView(view);
        return;
    }
    // The count and the lookup get the same flag, so that i runs over the same set of tokens. A
    // token without a document, or whose document has no CAD manager, is skipped.
    for (int i = 0; i < project->GetTokenCount(true); ++i) {
        SPrjToken* token = project->GetToken(i, true);
        CCadManager* other = token && token->Document ? token->Document->GetCadManager() : nullptr;
        if (other)
            other->ApplyColorToAllView(view);
    }
}
