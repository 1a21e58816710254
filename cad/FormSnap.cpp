/*
 * Builds a tool window with three pages (selection filter, snapping, framing) that edits the
 * caller's records and view in place, with no confirming step. Refresh copies their state into the
 * controls, and the handlers write the user's changes back on a click, a list choice or on leaving
 * a field. m_Busy separates the two directions: while it is set, the handlers return without
 * writing. The records, the view and the main panel may each be null, and the work that needs a
 * null one is skipped.
 */
#include "cad/FormSnap.h"

#include "app/core/LangSupport.h"
#include "cad/GCADPanel.h"
#include "platform/cadengine/DocumentBase.h"
#include "platform/cadengine/GCadView.h"
#include "platform/numbers/NumConvert.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The fallback is used when the language string comes back empty.
QString Lang(int id, const char16_t* fallback)
{
    const QString t = LoadLangString(id);
    return t.isEmpty() ? QString::fromUtf16(fallback) : t;
}

// Numeric value kinds of the fields: distances, reals, angles.
constexpr int kDistance = 1;
// Some calls pass the bare kinds 5, 6 and 7. A field must use the same kind in SetField and
// ReadField, or its text would be read by other rules than it was written.
constexpr int kReal = -100;

// Name becomes the check box's object name, Msg picks the language string and Text is the fallback
// label. A row's position in kFilterBoxes is also its index in the filter's Switches, so moving a
// row would tie its box to another switch.
struct SFilterBox {
    const char* Name;
    int Msg;
    const char16_t* Text;
};
// In the filter record's order.
const SFilterBox kFilterBoxes[10] = {
    {"CKB_Punti", 99009, u"Punti"},          {"CKB_PLine", 99007, u"Polilinee"},
    {"CKB_Poligoni", 99008, u"Poligoni"},    {"CKB_Arc", 99001, u"Archi"},
    {"CKB_Cerchi", 99003, u"Cerchi"},        {"CKB_Text", 99012, u"Testi"},
    {"CKB_Immagini", 99006, u"Immagini"},    {"CKB_GuideLine", 99005, u"Linee guida"},
    {"CKB_CDL", 99002, u"Curve di livello"}, {"CKB_Riferimenti", 99011, u"Riferimenti"},
};

// The snap record's switches that the snap page shows (the grid has its own handler).
struct SSnapBox {
    const char* Name;
    int Msg;
    const char16_t* Text;
    // A pointer to member lets one loop serve all rows: the constructor, Refresh and SnapChange
    // reach the switch as m_Snap->*s.Field. A further row needs no code of its own there.
    bool SSnapDataRecord::*Field;
};
// The names are also the keys of m_SnapBoxes, so they must differ from each other.
const SSnapBox kSnapBoxes[] = {
    {"CKBVertice", 99026, u"Vertice", &SSnapDataRecord::Vertex},
    {"CKBPunto", 99022, u"Punto", &SSnapDataRecord::Point},
    {"CKBTesto", 99025, u"Testo", &SSnapDataRecord::Text},
    {"CKBIntersezione", 99019, u"Intersezione", &SSnapDataRecord::Intersection},
    {"CKBIntersezionePLine", 99020, u"Intersezione PolyLine", &SSnapDataRecord::PLineIntersection},
    {"CKBFigura", 99016, u"Figura", &SSnapDataRecord::Nearest},
    {"CKBCentro", 99015, u"Centro", &SSnapDataRecord::Center},
    {"CKBMedio", 99021, u"Medio", &SSnapDataRecord::Midpoint},
    {"CKBArchiCompleti", 99013, u"Archi come cerchi", &SSnapDataRecord::ArcsAsCircles},
    {"CKBCDL", 99014, u"Escludi Curve di livello", &SSnapDataRecord::ExcludeContours},
    {"CKBGuideLine", 99018, u"Escludi Linee guida", &SSnapDataRecord::ExcludeGuideLines},
    {"CKBVImmagini", 99027, u"Vertici immagini", &SSnapDataRecord::ImageCorners},
    {"CKBQuadrantiCerchio", 99023, u"Quadranti del cerchio", &SSnapDataRecord::Quadrants},
    {"CKBRefOrigin", 99024, u"Origine riferimenti", &SSnapDataRecord::RefOrigin},
};

// Runs the handler when the user leaves the field or presses Enter in it.
class TFieldExit : public QObject {
public:
    // The line edit is the parent and deletes this object, which is why callers drop the result of
    // new.
    TFieldExit(QLineEdit* e, std::function<void()> f) : QObject(e), m_F(std::move(f)) { e->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* ev) override
    {
        if (ev->type() == QEvent::FocusOut)
            m_F();
        else if (ev->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(ev)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter)
                m_F();
        }
        // The event still reaches the line edit. Pressing Enter and then leaving runs the handler
        // twice, but the second run finds the field unmodified and takes no value from it.
        return false;
    }

private:
    std::function<void()> m_F;
};
} // namespace

// The pointers are kept, not the contents, so what they point to must outlive the use of this
// window.
TFormSnap::TFormSnap(QWidget* cadWindow, QWidget* panel, SSnapDataRecord* snap, SSelFilterRecord* filter,
                     CGCadView* view, TGCADPanel* mainPanel)
    : TCadToolWindow(cadWindow, panel, WM_SNAPVIEW_CLOSED), m_Snap(snap), m_Filter(filter), m_View(view),
      m_MainPanel(mainPanel)
{
    setObjectName(QStringLiteral("FormSnap"));
    SetCaption(Lang(99000, u"Opzioni CAD"));
    // Keeps the handlers quiet until all pages exist, since Refresh needs the controls of every
    // page.
    m_Busy = true;
    auto* buttons = new QHBoxLayout;
    // The page number must match the order in which the pages are added to m_Pages below: 0
    // filter, 1 snapping, 2 framing. The button shows it counted from one.
    auto pageButton = [&](const char* name, int hint, int page) {
        auto* b = new QToolButton(Client());
        b->setObjectName(QLatin1String(name));
        b->setToolTip(Lang(hint, u""));
        b->setText(QString::number(page + 1));
        buttons->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, page] { ShowPage(page); });
    };
    pageButton("btnFiltro", 99050, 0);
    pageButton("btnSnap", 99051, 1);
    pageButton("btnInquadramento", 99054, 2);
    buttons->addStretch();
    m_Pages = new QStackedWidget(Client());
    auto* layout = new QVBoxLayout(Client());
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(buttons);
    layout->addWidget(m_Pages, 1);

    // ---- selection filter ----
    auto* filterPage = new QWidget;
    filterPage->setObjectName(QStringLiteral("TSFiltroSelezione"));
    filterPage->setWindowTitle(Lang(99056, u"..."));
    new QVBoxLayout(filterPage);
    for (int i = 0; i < 10; ++i)
        m_FilterBoxes[i] = AddCheck(filterPage, kFilterBoxes[i].Name, kFilterBoxes[i].Msg, kFilterBoxes[i].Text);
    auto* all = new QHBoxLayout;
    for (auto [name, msg] :
         {std::pair{"sbTutti", 203002}, std::pair{"sbNessuno", 203003}, std::pair{"sbInverti", 203004}}) {
        auto* b = new QToolButton(filterPage);
        b->setObjectName(QLatin1String(name));
        b->setText(LoadLangString(msg));
        all->addWidget(b);
    }
    static_cast<QVBoxLayout*>(filterPage->layout())->addLayout(all);
    connect(Control<QToolButton>(QStringLiteral("sbTutti")), &QToolButton::clicked, this, [this] { sbTuttiClick(); });
    connect(Control<QToolButton>(QStringLiteral("sbNessuno")), &QToolButton::clicked, this,
            [this] { sbNessunoClick(); });
    connect(Control<QToolButton>(QStringLiteral("sbInverti")), &QToolButton::clicked, this,
            [this] { sbInvertiClick(); });
    QCheckBox* range = AddCheck(filterPage, "CKB_QuotaRange", 99010, u"Da quota");
    (void)range;
    // No label of its own: the check box above it already reads as the first half of the range.
    QLineEdit* from = AddField(filterPage, "DaQuota", 0, u"");
    QLineEdit* to = AddField(filterPage, "AQuota", 99034, u"A quota");
    auto* dist = new QGroupBox(QLatin1Char(' ') + Lang(99046, u"Distanza di selezione") + QLatin1Char(' '), filterPage);
    auto* distLayout = new QVBoxLayout(dist);
    for (auto [name, msg, text] :
         {std::tuple{"RBDistElevata", 99047, u"Elevata"}, std::tuple{"RBDistMedia", 99048, u"Media"},
          std::tuple{"RBDistRidotta", 99049, u"Ridotta"}}) {
        auto* rb = new QRadioButton(Lang(msg, text), dist);
        rb->setObjectName(QLatin1String(name));
        distLayout->addWidget(rb);
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            // Choosing another distance toggles two buttons, one off and one on. Acting only on
            // the second stores the choice once.
            if (on)
                SelFilterCHG();
        });
    }
    filterPage->layout()->addWidget(dist);
    static_cast<QVBoxLayout*>(filterPage->layout())->addStretch();
    // This picks up the ten filter boxes and the elevation range box, so it must come after all of
    // them are made. The clicked signal does not come from setChecked, so filling the boxes in
    // code stores nothing.
    for (QCheckBox* b : filterPage->findChildren<QCheckBox*>())
        connect(b, &QCheckBox::clicked, this, [this] { SelFilterCHG(); });
    new TFieldExit(from, [this] { FiltroSelEditExit(); });
    new TFieldExit(to, [this] { FiltroSelEditExit(); });
    m_Pages->addWidget(filterPage);

    // ---- snap ----
    auto* snapPage = new QWidget;
    snapPage->setObjectName(QStringLiteral("TSSnapPunto"));
    snapPage->setWindowTitle(Lang(99057, u"..."));
    new QVBoxLayout(snapPage);
    for (const SSnapBox& s : kSnapBoxes) {
        QCheckBox* b = AddCheck(snapPage, s.Name, s.Msg, s.Text);
        m_SnapBoxes.insert(QLatin1String(s.Name), b);
        connect(b, &QCheckBox::clicked, this, [this] { SnapChange(); });
    }
    QCheckBox* grid = AddCheck(snapPage, "CKBGriglia", 99017, u"Griglia ");
    connect(grid, &QCheckBox::clicked, this, [this] { GrigliaChange(); });
    QLineEdit* gw = AddField(snapPage, "GridWidth", 99041, u"Larghezza");
    QLineEdit* gh = AddField(snapPage, "GridHeight", 99043, u"Altezza");
    auto addList = [&](const char* name, int msg, const char16_t* label,
                       std::initializer_list<std::tuple<int, const char16_t*, int>> items) {
        auto* c = new QComboBox(snapPage);
        c->setObjectName(QLatin1String(name));
        // The record's value travels as the item's data, because it need not equal the row:
        // "Crocette" is row 2 of the grid list but stands for 3.
        for (auto [itemMsg, text, value] : items)
            c->addItem(Lang(itemMsg, text), value);
        auto* row = new QFormLayout;
        row->addRow(Lang(msg, label), c);
        static_cast<QVBoxLayout*>(snapPage->layout())->addLayout(row);
        return c;
    };
    QComboBox* mode = addList("GridDrawMode", 99035, u"Disegno",
                              {{99060, u"Nessuno", 1}, {99061, u"Punti", 2}, {99062, u"Crocette", 3}});
    // The activated signal comes from the user's choice and not from setCurrentIndex, so Refresh
    // does not set it off.
    connect(mode, &QComboBox::activated, this, [this] { GrigliaChange(); });
    QLineEdit* sd = AddField(snapPage, "SnapDistance", 99036, u"Distanza max.");
    QComboBox* cursor = addList("CursorType", 99037, u"Cursore",
                                {{99060, u"Nessuno", 0},
                                 {99063, u"Linee", 1},
                                 {99064, u"R-Mirino", 2},
                                 {99065, u"C-Mirino", 3},
                                 {99066, u"Croce", 4}});
    connect(cursor, &QComboBox::activated, this, [this] { CursorTypeChange(); });
    static_cast<QVBoxLayout*>(snapPage->layout())->addStretch();
    new TFieldExit(gw, [this] { EditGrigliaExit(); });
    new TFieldExit(gh, [this] { EditGrigliaExit(); });
    new TFieldExit(sd, [this] { SnapDistanceExit(); });
    m_Pages->addWidget(snapPage);

    // ---- framing ----
    auto* framePage = new QWidget;
    framePage->setObjectName(QStringLiteral("TSViewParams"));
    framePage->setWindowTitle(Lang(99058, u"..."));
    new QVBoxLayout(framePage);
    // The six fields share one exit handler, which takes over whichever of them were edited.
    for (auto [name, msg, label] :
         {std::tuple{"CentroX", 99044, u"X Centro"}, std::tuple{"CentroY", 99045, u"Y Centro"},
          std::tuple{"Larghezza", 99029, u"Larghezza"}, std::tuple{"Altezza", 99030, u"Altezza"},
          std::tuple{"ScalaX", 99031, u"Scala"}, std::tuple{"Rotazione", 99032, u"Rotazione"}}) {
        QLineEdit* e = AddField(framePage, name, msg, label);
        new TFieldExit(e, [this] { InquadramentoExit(); });
    }
    static_cast<QVBoxLayout*>(framePage->layout())->addStretch();
    m_Pages->addWidget(framePage);

    connect(m_Pages, &QStackedWidget::currentChanged, this, [this] { Refresh(); });
    m_Busy = false;
    resize(230, 520);
    Refresh();
}

// The page must already have its layout, since the box is added to it without a test.
QCheckBox* TFormSnap::AddCheck(QWidget* page, const char* name, int msg, const char16_t* text)
{
    auto* b = new QCheckBox(Lang(msg, text), page);
    b->setObjectName(QLatin1String(name));
    page->layout()->addWidget(b);
    return b;
}

// The page's layout must be a QVBoxLayout, as the cast does not check it. A msg of 0 takes the
// label as given, without a language lookup.
QLineEdit* TFormSnap::AddField(QWidget* page, const char* name, int msg, const char16_t* label)
{
    auto* e = new QLineEdit(page);
    e->setObjectName(QLatin1String(name));
    auto* row = new QFormLayout;
    row->addRow(msg ? Lang(msg, label) : QString::fromUtf16(label), e);
    static_cast<QVBoxLayout*>(page->layout())->addLayout(row);
    return e;
}

void TFormSnap::SetField(QLineEdit* e, double v, int kind)
{
    char16_t buf[64];
    e->setText(QString::fromUtf16(_Double2StrW(v, buf, 64, kind)));
    // With the flag cleared, ReadField can tell text the user typed from text put there by the
    // program.
    e->setModified(false);
}

// Answers true only when the user edited the field and the text gives a finite number; otherwise v
// keeps its value.
bool TFormSnap::ReadField(QLineEdit* e, double& v, int kind)
{
    if (!e || !e->isModified())
        return false;
    // Cleared before the text is judged, so unreadable text is tried once and not again at the
    // next exit.
    e->setModified(false);
    const std::u16string text = e->text().toStdU16String();
    const double r = _Str2DoubleW(text.c_str(), kind);
    if (!numRealIsFinite(r))
        return false;
    v = r;
    return true;
}

void TFormSnap::RepaintPanel()
{
    if (m_MainPanel)
        m_MainPanel->update();
}

int TFormSnap::CurrentPage() const
{
    return m_Pages->currentIndex();
}

void TFormSnap::ShowPage(int page)
{
    if (m_Busy || page < 0 || page > 2)
        return;
    m_Pages->setCurrentIndex(page);
    // The currentChanged signal does not come when the page is already the current one, so the
    // fields are refreshed here as well.
    Refresh();
}

void TFormSnap::ShowPageForTool(int32_t typeId)
{
    // Types 2 to 14 bring up snapping, 0 framing and 1 the filter; any other type leaves the page
    // as it is.
    if (typeId >= 2 && typeId <= 14)
        ShowPage(1);
    else if (typeId == 0)
        ShowPage(2);
    else if (typeId == 1)
        ShowPage(0);
}

void TFormSnap::Refresh()
{
    // The former value is put back at the end instead of false, so a call made while m_Busy was
    // already set does not release the handlers early.
    const bool was = m_Busy;
    m_Busy = true;
    if (m_View) {
        m_Frame = m_View->GetFrameParams();
        SetField(Control<QLineEdit>(QStringLiteral("CentroX")), m_Frame.Center_X, 5);
        SetField(Control<QLineEdit>(QStringLiteral("CentroY")), m_Frame.Center_Y, 6);
        SetField(Control<QLineEdit>(QStringLiteral("Larghezza")), m_Frame.Extents_X, kDistance);
        SetField(Control<QLineEdit>(QStringLiteral("Altezza")), m_Frame.Extents_Y, kDistance);
        SetField(Control<QLineEdit>(QStringLiteral("ScalaX")), m_Frame.Scale_X, kReal);
        SetField(Control<QLineEdit>(QStringLiteral("Rotazione")), m_Frame.RotationAngle, kReal);
    }
    if (m_Filter) {
        for (int i = 0; i < 10; ++i)
            m_FilterBoxes[i]->setChecked(m_Filter->Switches[i]);
        Control<QCheckBox>(QStringLiteral("CKB_QuotaRange"))->setChecked(m_Filter->ElevationRange);
        SetField(Control<QLineEdit>(QStringLiteral("DaQuota")), m_Filter->ElevationMin, 7);
        SetField(Control<QLineEdit>(QStringLiteral("AQuota")), m_Filter->ElevationMax, 7);
        // Any distance other than 4 or 1 shows as medium, and SelFilterCHG stores medium as 2. A
        // record holding 3 would thus become 2 at the next filter change.
        const char* rb = m_Filter->SelectionDistance == 4   ? "RBDistElevata"
                         : m_Filter->SelectionDistance == 1 ? "RBDistRidotta"
                                                            : "RBDistMedia";
        Control<QRadioButton>(QLatin1String(rb))->setChecked(true);
    }
    if (m_Snap) {
        for (const SSnapBox& s : kSnapBoxes)
            m_SnapBoxes.value(QLatin1String(s.Name))->setChecked(m_Snap->*s.Field);
        Control<QCheckBox>(QStringLiteral("CKBGriglia"))->setChecked(m_Snap->GridShown);
        SetField(Control<QLineEdit>(QStringLiteral("GridWidth")), m_Snap->GridX, kDistance);
        SetField(Control<QLineEdit>(QStringLiteral("GridHeight")), m_Snap->GridY, kDistance);
        SetField(Control<QLineEdit>(QStringLiteral("SnapDistance")), m_Snap->ApertureLogical, kReal);
        auto* mode = Control<QComboBox>(QStringLiteral("GridDrawMode"));
        // A value that is not in the list gives -1 and an empty box. The handlers skip a negative
        // index, so the record then keeps its value until the user picks an entry.
        mode->setCurrentIndex(mode->findData(m_Snap->GridDrawMode));
        auto* cursor = Control<QComboBox>(QStringLiteral("CursorType"));
        cursor->setCurrentIndex(cursor->findData(m_Snap->GraphicCursorType));
    }
    m_Busy = was;
}

void TFormSnap::SelFilterCHG()
{
    // The page is read as a whole, so one call is enough however many boxes changed.
    if (m_Busy || !m_Filter)
        return;
    for (int i = 0; i < 10; ++i)
        m_Filter->Switches[i] = m_FilterBoxes[i]->isChecked();
    // This entry has no box on the page.
    m_Filter->Switches[11] = false;
    m_Filter->ElevationRange = Control<QCheckBox>(QStringLiteral("CKB_QuotaRange"))->isChecked();
    if (Control<QRadioButton>(QStringLiteral("RBDistElevata"))->isChecked())
        m_Filter->SelectionDistance = 4;
    else if (Control<QRadioButton>(QStringLiteral("RBDistRidotta"))->isChecked())
        m_Filter->SelectionDistance = 1;
    else
        m_Filter->SelectionDistance = 2;
}

// Gives the snapping user a visible cursor when the list stands at "Nessuno" (0). Any other choice
// is kept, and true tells the caller that the record changed and the list must be refreshed.
bool ChooseCursorForSnapping(SSnapDataRecord& snap)
{
    if (snap.GraphicCursorType != 0)
        return false;
    snap.GraphicCursorType = 4; // "Croce" in the cursor list
    return true;
}

void TFormSnap::SnapChange()
{
    if (m_Busy || !m_Snap)
        return;
    bool ticked = false;
    for (const SSnapBox& s : kSnapBoxes) {
        const bool on = m_SnapBoxes.value(QLatin1String(s.Name))->isChecked();
        // The two exclusions narrow snapping; they switch nothing on.
        const bool kind =
            s.Field != &SSnapDataRecord::ExcludeContours && s.Field != &SSnapDataRecord::ExcludeGuideLines;
        // Compares the box with the record, so it has to run before the next line overwrites the
        // record. Only a switch going from off to on counts: ticking "Vertice" with cursor 0 leads
        // to cursor 4, while unticking it leaves the cursor alone.
        ticked = ticked || (kind && on && !(m_Snap->*s.Field));
        m_Snap->*s.Field = on;
    }
    if (ticked && ChooseCursorForSnapping(*m_Snap)) {
        // Brings the cursor list in line with the type just chosen.
        Refresh();
        RepaintPanel();
    }
}

void TFormSnap::GrigliaChange()
{
    if (m_Busy)
        return;
    // Holds off the other handlers while the grid settings are stored. Clearing it at the end is
    // right because the method returned at once if it was already set.
    m_Busy = true;
    if (m_Snap) {
        m_Snap->GridShown = Control<QCheckBox>(QStringLiteral("CKBGriglia"))->isChecked();
        auto* mode = Control<QComboBox>(QStringLiteral("GridDrawMode"));
        if (mode->currentIndex() >= 0)
            m_Snap->GridDrawMode = mode->currentData().toInt();
        RepaintPanel();
    }
    m_Busy = false;
}

void TFormSnap::CursorTypeChange()
{
    if (m_Busy || !m_Snap)
        return;
    auto* cursor = Control<QComboBox>(QStringLiteral("CursorType"));
    if (cursor->currentIndex() >= 0)
        m_Snap->GraphicCursorType = cursor->currentData().toInt();
    RepaintPanel();
}

void TFormSnap::InquadramentoExit()
{
    if (m_Busy || !m_View)
        return;
    bool changed = false;
    auto read = [&](const char* name, double& field, int kind) {
        // ReadField stands first so that it runs for each field; with changed in front, the first
        // edited field would keep the later ones from being read.
        changed = ReadField(Control<QLineEdit>(QLatin1String(name)), field, kind) || changed;
    };
    // Starts from the view's present frame, not from m_Frame, so panning or zooming since the last
    // refresh survives in the fields the user did not edit.
    SFrameParams f = m_View->GetFrameParams();
    read("CentroX", f.Center_X, 5);
    read("CentroY", f.Center_Y, 6);
    read("Larghezza", f.Extents_X, kDistance);
    read("Altezza", f.Extents_Y, kDistance);
    read("ScalaX", f.Scale_X, kReal);
    read("Rotazione", f.RotationAngle, kReal);
    if (changed) {
        // The page has one scale field, which serves both axes.
        f.Scale_Y = f.Scale_X;
        // A scale the view refuses (0 or less) leaves the frame as it was.
        if (m_View->SetFrameParams(f, true))
            RepaintPanel();
    }
    // Runs in every case, so that text which was unreadable or refused gives way to the values in
    // force.
    Refresh();
}

void TFormSnap::FiltroSelEditExit()
{
    if (m_Busy || !m_Filter)
        return;
    // An edited limit goes straight into the record. A failed read leaves the old one, and Refresh
    // writes that back into the field.
    ReadField(Control<QLineEdit>(QStringLiteral("DaQuota")), m_Filter->ElevationMin, 7);
    ReadField(Control<QLineEdit>(QStringLiteral("AQuota")), m_Filter->ElevationMax, 7);
    Refresh();
}

void TFormSnap::EditGrigliaExit()
{
    if (m_Busy || !m_Snap)
        return;
    ReadField(Control<QLineEdit>(QStringLiteral("GridWidth")), m_Snap->GridX, kDistance);
    ReadField(Control<QLineEdit>(QStringLiteral("GridHeight")), m_Snap->GridY, kDistance);
    // Must come after the two reads: it ends in Refresh, which would overwrite a typed width or
    // height before it was taken. It also takes over a pending edit of the snap distance.
    SnapDistanceExit();
    RepaintPanel();
}

void TFormSnap::SnapDistanceExit()
{
    if (m_Busy || !m_Snap)
        return;
    double v = m_Snap->ApertureLogical;
    if (ReadField(Control<QLineEdit>(QStringLiteral("SnapDistance")), v, kReal))
        m_Snap->ApertureLogical = int32_t(std::lround(v));
    Refresh();
}

void TFormSnap::sbTuttiClick()
{
    // Only the ten filter boxes are changed, not the elevation range box. As setChecked gives no
    // clicked signal, the explicit call after the loop is what stores them, once for all ten.
    for (QCheckBox* b : m_FilterBoxes)
        b->setChecked(true);
    SelFilterCHG();
}

void TFormSnap::sbNessunoClick()
{
    for (QCheckBox* b : m_FilterBoxes)
        b->setChecked(false);
    // Without this call the boxes would look cleared while the record kept its old switches.
    SelFilterCHG();
}

void TFormSnap::sbInvertiClick()
{
    for (QCheckBox* b : m_FilterBoxes)
        b->setChecked(!b->isChecked());
    SelFilterCHG();
}
