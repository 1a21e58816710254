/*
 * Edits a drawing's layers on a working copy: the constructor reads the layers into m_Rows, and
 * the grid and the detail controls change those rows and are refreshed from them. Layer edits
 * reach the drawing only in Apply, which groups the changes and deletions for undo, creates the
 * added layers and refills the caller's combo; selecting entities acts at once. A row finds its
 * layer through LayerEuid, where 0 marks a row added here whose layer doesn't exist yet. The
 * handlers share m_Busy, which must be set while code fills the widgets, or their signals would be
 * taken for user edits.
 */
#include "dialogs/FormLayers.h"

#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "dialogs/FrameSelColor.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"
#include "document/LayerState.h"
#include "mainwindow/BaseMainForm.h"
#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/NumConvert.h"
#include "platform/strings/StripString.h"
#include "platform/ui/BrvComboBox.h"
#include "platform/ui/BrvDrawGrid.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

bool TFormLayers::s_DetailsHidden = false;

namespace {
QString Lang(int id, const char* fallback)
{
    const QString t = LoadLangString(id);
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

// Marks a handler as running so the handlers it triggers do nothing.
struct TBusy {
    // The earlier value is kept because guards nest: FillGrid holds one while PaintRow takes
    // another, and the inner one must leave the flag set when it ends.
    explicit TBusy(bool& flag) : m_Flag(flag), m_Was(flag) { flag = true; }
    ~TBusy() { m_Flag = m_Was; }
    bool& m_Flag;
    bool m_Was;
};

// The swatch colour has its own role, so the default painting knows nothing of it and only
// TSwatchDelegate draws it.
constexpr int ColourRole = Qt::UserRole + 1;

// The images of the flag columns: 0/1 not visible/visible, 2/3 frozen/not frozen, 4/5 not
// printable/printable.
QPixmap FlagImage(int index)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The "on" images are 1, 2 and 5, not simply the odd ones, because the frozen pair is stored
    // the other way round: 2 is frozen, 3 is not.
    const bool on = index == 1 || index == 2 || index == 5;
    const QColor c = index < 2   ? QColor(0xE0, 0xA0, 0x00)
                     : index < 4 ? QColor(0x30, 0x80, 0xE0)
                                 : QColor(0x20, 0x90, 0x40);
    p.setPen(QPen(on ? c.darker(130) : Qt::gray, 1.5));
    p.setBrush(on ? c : Qt::transparent);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    p.setPen(on ? Qt::white : Qt::gray);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(index < 2 ? u'V' : index < 4 ? u'F' : u'P')));
    return pm;
}

// Column 4: the colour as a swatch inside the cell, outlined in black.
class TSwatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant v = index.data(ColourRole);
        // A cell that PaintRow hasn't filled yet has no colour and is painted the ordinary way.
        if (!v.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The style draws the empty item first, so the selection background still shows around the
        // swatch.
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        o.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, painter);
        const QRect r = option.rect.adjusted(8, 3, -8, -3);
        painter->save();
        painter->setPen(Qt::black);
        painter->setBrush(v.value<QColor>());
        // A one-pixel pen makes drawRect cover one pixel more than the rectangle's width and
        // height, hence the reduction by 1.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

QColor ScreenColour(const TFrameSelColor* frame, const tagCOLORSTRUCT& c)
{
    // The screen colour has red in the lowest byte, the reverse of QRgb: 0x0000FF gives
    // QColor(255, 0, 0), and 0xFF0000 gives pure blue.
    const int bgr = frame->GetScreenColor(c);
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
} // namespace

// params is held by reference and written back by Apply, so it must live as long as the dialog.
TFormLayers::TFormLayers(QWidget* owner, TFormLayersParams& params) : QDialog(owner), m_Params(params)
{
    setObjectName(QStringLiteral("FormLayers"));
    setWindowTitle(Lang(60000, "Layers"));
    // Cleared first, so a cancelled dialog reports 0, meaning no layer.
    m_Params.Result = 0;
    // Every dialog starts with its details shown.
    s_DetailsHidden = false;
    CCadManager* m = m_Params.CadManager;

    LayersDrawGrid = new TBrvDrawGrid(this);
    LayersDrawGrid->setObjectName(QStringLiteral("LayersDrawGrid"));
    LayersDrawGrid->SetColCount(6);
    LayersDrawGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    LayersDrawGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LayersDrawGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    LayersDrawGrid->verticalHeader()->hide();
    LayersDrawGrid->verticalHeader()->setDefaultSectionSize(20);
    LayersDrawGrid->setItemDelegateForColumn(4, new TSwatchDelegate(LayersDrawGrid));
    QStringList headers;
    for (int i = 0; i < 6; ++i)
        headers << LoadLangString(620 + i);
    LayersDrawGrid->setHorizontalHeaderLabels(headers);
    LayersDrawGrid->horizontalHeader()->setStretchLastSection(true);
    LayersDrawGrid->setMinimumSize(520, 220);

    auto button = [this](QPushButton*& b, const char* name, int id, const char* text) {
        b = new QPushButton(Lang(id, text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default, so Enter could trigger whichever one has the
        // focus. Only btnOk gets that behaviour back below.
        b->setAutoDefault(false);
    };
    button(btnAdd, "btnAdd", 60001, "&Aggiungi");
    button(btnDEL, "btnDEL", 60004, "&Elimina");
    button(btnDelEmptyLayers, "btnDelEmptyLayers", 60020, "Elimina vuoti");
    button(btnCurrent, "btnCurrent", 60003, "Co&rrente");
    button(btnSelEntity, "btnSelEntity", 60006, "&Seleziona");
    btnSelEntity->setToolTip(LoadLangString(60007));
    button(btnUnselEntity, "btnUnselEntity", 60008, "Desele&ziona");
    btnUnselEntity->setToolTip(LoadLangString(60009));
    button(btnDetails, "btnDetails", 101, "<< Dettagli");
    button(btnOk, "btnOk", 60010, "Conferma");
    btnOk->setAutoDefault(true);
    btnOk->setDefault(true);
    button(btnCancel, "btnCancel", 60002, "Annulla");

    Dettagli = new QGroupBox(Lang(60014, "Dettagli"), this);
    Dettagli->setObjectName(QStringLiteral("Dettagli"));
    Name = new QLineEdit(Dettagli);
    Name->setObjectName(QStringLiteral("Name"));
    // The same limit as in CleanName, so typing here can't produce a name that is cut later.
    Name->setMaxLength(99);
    LineThick = new QLineEdit(Dettagli);
    LineThick->setObjectName(QStringLiteral("LineThick"));
    FrameSelColor = new TFrameSelColor(Dettagli);
    FrameSelColor->setObjectName(QStringLiteral("FrameSelColor"));
    FrameSelColor->Init(m, false, false);
    ckVisible = new QCheckBox(Lang(60013, "Visibile"), Dettagli);
    ckVisible->setObjectName(QStringLiteral("ckVisible"));
    ckFrozen = new QCheckBox(Lang(60011, "Congelato"), Dettagli);
    ckFrozen->setObjectName(QStringLiteral("ckFrozen"));
    ckPrintable = new QCheckBox(Lang(60012, "Stampabile"), Dettagli);
    ckPrintable->setObjectName(QStringLiteral("ckPrintable"));
    auto* details = new QGridLayout(Dettagli);
    details->addWidget(new QLabel(Lang(60015, "Nome"), Dettagli), 0, 0);
    details->addWidget(Name, 0, 1);
    details->addWidget(new QLabel(Lang(60016, "Spessore linea"), Dettagli), 1, 0);
    details->addWidget(LineThick, 1, 1);
    details->addWidget(new QLabel(Lang(60017, "Colore"), Dettagli), 2, 0);
    details->addWidget(FrameSelColor, 2, 1);
    auto* flags = new QHBoxLayout;
    flags->addWidget(ckVisible);
    flags->addWidget(ckFrozen);
    flags->addWidget(ckPrintable);
    flags->addStretch(1);
    details->addLayout(flags, 3, 0, 1, 2);

    lblCurrent = new QLabel(this);
    lblCurrent->setObjectName(QStringLiteral("lblCurrent"));
    lblSTATUS = new QLabel(this);
    lblSTATUS->setObjectName(QStringLiteral("lblSTATUS"));

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnDEL, btnDelEmptyLayers, btnCurrent, btnSelEntity, btnUnselEntity})
        side->addWidget(b);
    side->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(LayersDrawGrid, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnDetails);
    bottom->addWidget(lblSTATUS, 1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblCurrent);
    layout->addLayout(top, 1);
    layout->addWidget(Dettagli);
    layout->addLayout(bottom);

    // The rows, in the CAD manager's layer order; the starting layer is the caller's combo's
    // choice, else the current layer.
    CLayer* start = nullptr;
    // The caller's combo is matched by its text, so a name the manager doesn't know gives null and
    // the current layer is used instead.
    if (auto* combo = qobject_cast<QComboBox*>(m_Params.Combo); combo && combo->currentIndex() >= 0 && m)
        start = m->GetLayerByName(combo->currentText());
    CLayer* current = m ? m->GetLayerSelected() : nullptr;
    if (!start)
        start = current;
    m_Current = 0;
    for (int i = 0; m && i < m->GetObjectCount(EObjectList::Layers); ++i) {
        auto* l = static_cast<CLayer*>(m->GetObjectPtr(EObjectList::Layers, i));
        // Null entries make no row, so a row number can differ from the index in the layer list.
        // That is why m_Current is taken from m_Rows.size() and not from i.
        if (!l)
            continue;
        SRow r;
        r.Name = l->GetName();
        r.LayerEuid = l->GetEUID();
        r.Visible = l->IsVisible();
        r.Frozen = l->IsFrozen();
        r.Printable = l->IsPrintable();
        r.Color = l->GetColor();
        // Rows hold the thickness divided by a million, and Apply multiplies it back: 250000 shows
        // as 0.25 and returns as 250000.
        r.Thickness = double(l->GetPenThick()) * 1e-6;
        r.Selected = l == start;
        if (l == current)
            m_Current = int(m_Rows.size());
        m_Rows.push_back(r);
    }

    TimerEditMode = new QTimer(this);
    TimerEditMode->setSingleShot(true);
    TimerEditMode->setInterval(kEditHoldMs);
    // Held on a name or thickness: edited in place, as a double click would. The view opens no
    // editor while its button is down, so the editor opens as the button comes up.
    connect(TimerEditMode, &QTimer::timeout, this, [this] {
        // A press outside the cells leaves m_HoldRow at -1, so holding there does nothing; columns
        // 1 to 4 can't be edited as text and are left out too.
        m_HoldDone = m_HoldRow >= 0 && (m_HoldColumn == 0 || m_HoldColumn == 5);
    });
    // An item view receives its mouse events on the viewport, so a filter on the grid itself would
    // miss them.
    LayersDrawGrid->viewport()->installEventFilter(this);
    connect(LayersDrawGrid, &QTableWidget::itemSelectionChanged, this, [this] { GridSelectionChanged(); });
    connect(LayersDrawGrid, &QTableWidget::cellPressed, this, [this](int row, int column) {
        if (column >= 1 && column <= 3)
            ToggleColumn(row, column);
    });
    // itemChanged also fires when PaintRow writes cells, so m_Busy separates those writes from
    // text the user typed. After an edit the row is painted again, which replaces the typed text
    // with the value really stored, for instance a cleaned name.
    connect(LayersDrawGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_Busy)
            return;
        const int row = item->row();
        if (item->column() == 0)
            RenameRow(row, item->text());
        else if (item->column() == 5)
            SetThicknessText(row, item->text());
        PaintRow(row);
        ShowDetails();
    });
    connect(btnAdd, &QPushButton::clicked, this, &TFormLayers::AddLayer);
    connect(btnDEL, &QPushButton::clicked, this, &TFormLayers::DeleteSelected);
    connect(btnDelEmptyLayers, &QPushButton::clicked, this, &TFormLayers::DeleteEmptyLayers);
    connect(btnCurrent, &QPushButton::clicked, this, &TFormLayers::MakeCurrent);
    connect(btnSelEntity, &QPushButton::clicked, this, [this] { SelectEntities(true); });
    connect(btnUnselEntity, &QPushButton::clicked, this, [this] { SelectEntities(false); });
    connect(btnDetails, &QPushButton::clicked, this, &TFormLayers::ToggleDetails);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // Apply has to run before accept, so that the caller finds Result and the combo up to date
        // when exec returns.
        if (Apply())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ckVisible, &QCheckBox::clicked, this, [this] { DetailsChanged(1); });
    connect(ckFrozen, &QCheckBox::clicked, this, [this] { DetailsChanged(2); });
    connect(ckPrintable, &QCheckBox::clicked, this, [this] { DetailsChanged(3); });
    FrameSelColor->OnChange = [this] { DetailsChanged(4); };
    // editingFinished comes on Enter or when the focus leaves, so half-typed numbers and names are
    // not applied.
    connect(LineThick, &QLineEdit::editingFinished, this, [this] { DetailsChanged(5); });
    connect(Name, &QLineEdit::editingFinished, this, [this] { DetailsChanged(6); });

    // Must come after FrameSelColor is created and initialised, because PaintRow asks it for the
    // screen colours.
    FillGrid();
    ShowDetails();
    UpdateLabels();
}

TFormLayers::~TFormLayers() = default;

// The layer is looked up by id each time and no pointer is kept in the row. Null means either a
// row not created yet or an id that no longer leads to a layer; callers tell them apart by
// LayerEuid.
CLayer* TFormLayers::LayerOf(const SRow& row) const
{
    CCadManager* m = m_Params.CadManager;
    if (!m || row.LayerEuid == 0)
        return nullptr;
    return dynamic_cast<CLayer*>(m->FindEntityByEUID(row.LayerEuid));
}

// A row added here has no layer yet and so counts as an ordinary one, free to be renamed.
bool TFormLayers::IsSystemRow(const SRow& row) const
{
    const CLayer* l = LayerOf(row);
    return l && l->IsSystemLayer();
}

void TFormLayers::FillGrid()
{
    // Changing the row count or the selection makes the view emit itemSelectionChanged. Without
    // the guard GridSelectionChanged would overwrite the Selected flags with the view's
    // half-updated state.
    TBusy busy(m_Busy);
    LayersDrawGrid->setRowCount(int(m_Rows.size()));
    for (int i = 0; i < int(m_Rows.size()); ++i)
        PaintRow(i);
    QItemSelection sel;
    auto* model = LayersDrawGrid->model();
    for (int i = 0; i < int(m_Rows.size()); ++i)
        if (m_Rows[size_t(i)].Selected)
            sel.select(model->index(i, 0), model->index(i, 5));
    // The whole selection is built first and set in one call that replaces the old one, so the
    // view ends up matching the Selected flags exactly.
    LayersDrawGrid->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
}

// Writes one row of m_Rows into the grid, creating missing cells on the way. Any code that changes
// a row calls this or FillGrid afterwards, since the grid doesn't watch m_Rows.
void TFormLayers::PaintRow(int row)
{
    if (row < 0 || row >= int(m_Rows.size()))
        return;
    TBusy busy(m_Busy);
    const SRow& r = m_Rows[size_t(row)];
    auto cell = [&](int column) {
        QTableWidgetItem* it = LayersDrawGrid->item(row, column);
        if (!it) {
            it = new QTableWidgetItem;
            LayersDrawGrid->setItem(row, column, it);
        }
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Only the name and the thickness are editable as text; the flags are toggled by a press,
        // and the colour is changed in the details.
        if (column == 0 || column == 5)
            f |= Qt::ItemIsEditable;
        it->setFlags(f);
        return it;
    };
    cell(0)->setText(r.Name);
    // Built at the first call and then shared by all rows. They can't be globals, because a
    // QPixmap needs the application object to exist.
    static const QPixmap images[6] = {FlagImage(0), FlagImage(1), FlagImage(2),
                                      FlagImage(3), FlagImage(4), FlagImage(5)};
    auto flag = [&](int column, int image) {
        QTableWidgetItem* it = cell(column);
        it->setData(Qt::DecorationRole, images[image]);
        it->setTextAlignment(Qt::AlignCenter);
    };
    flag(1, r.Visible ? 1 : 0);
    flag(2, r.Frozen ? 2 : 3);
    flag(3, r.Printable ? 5 : 4);
    cell(4)->setData(ColourRole, ScreenColour(FrameSelColor, r.Color));
    cell(5)->setText(_Double2StrW(r.Thickness, 2));
}

void TFormLayers::UpdateLabels()
{
    // m_Current is -1 once all rows are removed; the label then gets an empty name.
    const QString current =
        m_Current >= 0 && m_Current < int(m_Rows.size()) ? m_Rows[size_t(m_Current)].Name : QString();
    lblCurrent->setText(LoadLangMessage(HInstance, 630, current));
    lblSTATUS->setText(LoadLangMessage(HInstance, 631, int(m_Rows.size())));
}

// Copies the view's selection into the rows, the opposite direction to FillGrid. The other methods
// read only the Selected flags, so these must follow each change the user makes.
void TFormLayers::GridSelectionChanged()
{
    if (m_Busy)
        return;
    QItemSelectionModel* sm = LayersDrawGrid->selectionModel();
    for (int i = 0; i < int(m_Rows.size()); ++i)
        m_Rows[size_t(i)].Selected = sm->isRowSelected(i, QModelIndex());
    ShowDetails();
}

// Replaces the selection with the given rows. Numbers out of range are ignored, duplicates are
// harmless, and an empty list deselects everything.
void TFormLayers::SelectRows(const std::vector<int>& rows)
{
    for (SRow& r : m_Rows)
        r.Selected = false;
    for (int i : rows)
        if (i >= 0 && i < int(m_Rows.size()))
            m_Rows[size_t(i)].Selected = true;
    FillGrid();
    ShowDetails();
}

// Fills the detail controls from one row; a negative number stands for the first selected row.
// With several rows selected the controls show just that one, though an edit of them, except of
// the name, goes to all selected rows.
void TFormLayers::ShowDetails(int row)
{
    // Setting the controls may fire their change handlers; DetailsChanged returns at once under
    // this guard, so showing one row can't write its values into the others.
    TBusy busy(m_Busy);
    if (row < 0)
        for (int i = 0; i < int(m_Rows.size()); ++i)
            if (m_Rows[size_t(i)].Selected) {
                row = i;
                break;
            }
    const bool any = row >= 0 && row < int(m_Rows.size());
    for (QWidget* w : std::initializer_list<QWidget*>{ckVisible, ckFrozen, ckPrintable, FrameSelColor, LineThick, Name})
        w->setEnabled(any);
    if (!any) {
        ckVisible->setChecked(false);
        ckFrozen->setChecked(false);
        ckPrintable->setChecked(false);
        FrameSelColor->SetPaletteIndex(0);
        LineThick->clear();
        return;
    }
    const SRow& r = m_Rows[size_t(row)];
    ckVisible->setChecked(r.Visible);
    ckFrozen->setChecked(r.Frozen);
    // A hidden layer can't have its frozen state changed from here, which matches DetailsChanged,
    // where hiding also freezes.
    ckFrozen->setEnabled(r.Visible);
    ckPrintable->setChecked(r.Printable);
    FrameSelColor->SetColor(r.Color);
    Name->setText(r.Name);
    LineThick->setText(_Double2StrW(r.Thickness, 2));
    LayersDrawGrid->viewport()->update();
}

// Copies one control into the selected rows; what names the control: 1 visible, 2 frozen, 3
// printable, 4 colour, 5 thickness, 6 name. Just that property is copied, so rows that differ in
// the others keep their differences.
void TFormLayers::DetailsChanged(int what)
{
    if (m_Busy)
        return;
    int first = -1;
    for (int i = 0; i < int(m_Rows.size()); ++i) {
        SRow& r = m_Rows[size_t(i)];
        if (!r.Selected)
            continue;
        if (first < 0)
            first = i;
        switch (what) {
        case 1:
            r.Visible = ckVisible->isChecked();
            // Hiding a layer freezes it as well. Showing it again leaves Frozen as it is, so the
            // user has to unfreeze it separately.
            if (!r.Visible)
                r.Frozen = true;
            break;
        case 2:
            r.Frozen = ckFrozen->isChecked();
            break;
        case 3:
            r.Printable = ckPrintable->isChecked();
            break;
        case 4:
            FrameSelColor->GetColor(r.Color);
            break;
        case 5: {
            const double v = _Str2DoubleW(LineThick->text(), 2);
            // Text that gives no usable number leaves the thickness of the rows unchanged.
            if (IsUsableReal(v))
                r.Thickness = v;
            break;
        }
        default:
            break;
        }
        PaintRow(i);
    }
    // Brings the frozen box in line with what the loop did to the rows, as ShowDetails isn't
    // called here.
    if (what == 1) {
        TBusy busy(m_Busy);
        if (!ckVisible->isChecked())
            ckFrozen->setChecked(true);
        ckFrozen->setEnabled(ckVisible->isChecked());
    }
    // A name must be unique, so it goes to the first selected row only. The comparison stops a
    // mere loss of focus from renaming, and from warning about a name nobody touched. Afterwards
    // the box takes the stored name, which is the old one if the new one was refused.
    if (what == 6 && first >= 0 && Name->text() != m_Rows[size_t(first)].Name) {
        RenameRow(first, Name->text());
        PaintRow(first);
        TBusy busy(m_Busy);
        Name->setText(m_Rows[size_t(first)].Name);
    }
    UpdateLabels();
}

QString TFormLayers::CleanName(const QString& text) const
{
    return brvStripStringW(text, 99, false, QStringLiteral("<>_.-"));
}

// Case is ignored, so "layer1" collides with "Layer1". A row passed as except isn't compared with
// itself, which lets the user change only the case of its name; -1 compares with every row.
bool TFormLayers::NameTaken(const QString& name, int except) const
{
    for (int i = 0; i < int(m_Rows.size()); ++i)
        if (i != except && m_Rows[size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Returns false, after a warning, when nothing is left of the cleaned text or another row has that
// name. For a system layer it returns true but the name stays, so true doesn't prove that the name
// changed.
bool TFormLayers::RenameRow(int row, const QString& text)
{
    if (row < 0 || row >= int(m_Rows.size()))
        return false;
    SRow& r = m_Rows[size_t(row)];
    // Cleaning comes before the uniqueness test, because two different texts can become the same
    // name once characters are stripped.
    const QString name = CleanName(text);
    if (name.isEmpty() || NameTaken(name, row)) {
        brvMsgBox(this, LoadLangString(634), QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
        PaintRow(row);
        return false;
    }
    // A layer the CAD engine made itself keeps its name.
    if (!IsSystemRow(r))
        r.Name = name;
    PaintRow(row);
    UpdateLabels();
    return true;
}

void TFormLayers::SetThicknessText(int row, const QString& text)
{
    if (row < 0 || row >= int(m_Rows.size()))
        return;
    const double v = _Str2DoubleW(text, 2);
    // Not a number: the old thickness stays rather than a thickness nobody typed.
    if (IsUsableReal(v))
        m_Rows[size_t(row)].Thickness = v;
    PaintRow(row);
}

void TFormLayers::ToggleColumn(int row, int column)
{
    if (row < 0 || row >= int(m_Rows.size()) || column < 1 || column > 3)
        return;
    auto field = [column](SRow& r) -> bool& { return column == 1 ? r.Visible : column == 2 ? r.Frozen : r.Printable; };
    SRow& pressed = m_Rows[size_t(row)];
    if (!pressed.Selected) {
        // The press chose this row alone.
        for (SRow& r : m_Rows)
            r.Selected = false;
        pressed.Selected = true;
    }
    // The new value comes from the pressed row alone and goes to all selected rows, so a mixed
    // selection becomes uniform: pressing a visible row while a hidden one is also selected hides
    // both.
    const bool value = !field(pressed);
    for (int i = 0; i < int(m_Rows.size()); ++i)
        if (m_Rows[size_t(i)].Selected) {
            field(m_Rows[size_t(i)]) = value;
            PaintRow(i);
        }
    // The pressed row is passed on, so the details show it even when a row above it is selected
    // too.
    ShowDetails(row);
}

void TFormLayers::AddLayer()
{
    btnCancel->setDefault(true);
    for (SRow& r : m_Rows)
        r.Selected = false;
    // Numbering starts at the row count and goes up until a name is free: with three rows it tries
    // Layer3, then Layer4 if Layer3 is taken.
    long n = long(m_Rows.size());
    QString name;
    do
        name = QStringLiteral("Layer%1").arg(n++);
    while (NameTaken(name, -1));
    SRow r;
    r.Name = name;
    r.Selected = true;
    // Only a row is added; the layer itself is made in Apply, so cancelling leaves nothing behind
    // in the drawing.
    m_Rows.push_back(r);
    FillGrid();
    {
        TBusy busy(m_Busy);
        Name->setText(name);
    }
    LayersDrawGrid->scrollToBottom();
    UpdateLabels();
    ShowDetails();
    // With the details hidden the name box isn't visible, and the focus stays where it was.
    if (Name->isEnabled() && Name->isVisible())
        Name->setFocus();
}

// Takes rows out of m_Rows and notes existing layers in m_Removed for Apply to delete. Layers that
// are system layers, are references or can't be found stay, and one message reports how many were
// kept out of those examined.
void TFormLayers::RemoveRows(bool selectedOnly)
{
    int examined = 0, kept = 0;
    // Going from the last row to the first keeps the indices still to be visited valid after an
    // erase.
    for (int i = int(m_Rows.size()) - 1; i >= 0; --i) {
        const SRow& r = m_Rows[size_t(i)];
        if (selectedOnly && !r.Selected)
            continue;
        ++examined;
        CLayer* l = LayerOf(r);
        if (r.LayerEuid == 0) {
            // added here and never created
        } else if (l && !l->IsSystemLayer() && !l->IsRef()) {
            // Must precede the erase below, since r refers to the element being erased.
            m_Removed.push_back({r.Name, r.LayerEuid});
        } else {
            ++kept;
            continue;
        }
        m_Rows.erase(m_Rows.begin() + i);
        // Keeps m_Current on the same layer when a row above it goes: with m_Current 3, removing
        // row 1 makes it 2. If the current row itself goes, the index stays and the row after it
        // becomes current.
        if (m_Current > i)
            --m_Current;
    }
    if (kept > 0)
        brvMsgBox(this, LoadLangMessage(HInstance, 633, kept, examined), QCoreApplication::applicationName(),
                  MB_OK | MB_ICONWARNING);
    // Needed when the removed rows were at the end; with no rows left this gives -1, which
    // UpdateLabels and Apply both test for.
    if (m_Current >= int(m_Rows.size()))
        m_Current = int(m_Rows.size()) - 1;
    for (SRow& r : m_Rows)
        r.Selected = false;
    if (!m_Rows.empty())
        m_Rows[0].Selected = true;
    FillGrid();
    UpdateLabels();
    ShowDetails();
}

void TFormLayers::DeleteSelected()
{
    RemoveRows(true);
}

void TFormLayers::DeleteEmptyLayers()
{
    RemoveRows(false);
}

// Needs exactly one selected row; none or several bring a warning and m_Current stays. The CAD
// manager learns of the choice only in Apply.
void TFormLayers::MakeCurrent()
{
    int only = -1, count = 0;
    for (int i = 0; i < int(m_Rows.size()); ++i)
        if (m_Rows[size_t(i)].Selected) {
            only = i;
            ++count;
        }
    if (count != 1) {
        brvMsgBox(this, LoadLangString(632), QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
        return;
    }
    m_Current = only;
    UpdateLabels();
}

// Selects or deselects the entities on the chosen layers. Rows added here have no layer yet and
// are passed over; if none of the chosen rows has a layer, the method returns before the lock, so
// lock and unlock stay paired.
void TFormLayers::SelectEntities(bool select)
{
    CCadManager* m = m_Params.CadManager;
    if (!m)
        return;
    std::vector<const CLayer*> layers;
    for (const SRow& r : m_Rows)
        if (CLayer* l = r.Selected ? LayerOf(r) : nullptr)
            layers.push_back(l);
    if (layers.empty())
        return;
    // One walk of the drawing for every chosen layer, through the document's selection filter.
    m->LockUpdate();
    // Entities already in the wanted state are skipped first, so the layer search and the filter
    // run only for those that would change.
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        if (e->ISSelected() != select && std::find(layers.begin(), layers.end(), e->GetLayer()) != layers.end() &&
            SelFilterAccepts(m_Params.SelFilter, e))
            e->SetSelected(select, false);
    m->UnlockUpdate();
    m->DoRemakeDispListSel();
}

void TFormLayers::ToggleDetails()
{
    // The size hint is used because a hidden box has no current height to rely on. The window
    // grows or shrinks by this amount, leaving the grid about as tall as before.
    const int delta = Dettagli->sizeHint().height();
    if (s_DetailsHidden) {
        Dettagli->show();
        btnDetails->setText(LoadLangString(101));
        resize(width(), height() + delta);
    } else {
        Dettagli->hide();
        btnDetails->setText(LoadLangString(100));
        resize(width(), std::max(minimumSizeHint().height(), height() - delta));
    }
    s_DetailsHidden = !s_DetailsHidden;
}

bool TFormLayers::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == LayersDrawGrid->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) {
            // By position: the grid's rows are made again as the press selects.
            const QModelIndex cell = LayersDrawGrid->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            // A press beside the cells gives -1, which also discards the row of an earlier press.
            m_HoldRow = cell.isValid() ? cell.row() : -1;
            m_HoldColumn = cell.column();
            m_HoldDone = false;
            TimerEditMode->start();
        } else if (e->type() == QEvent::MouseButtonRelease) {
            // A release before the interval has passed stops the timer with m_HoldDone still
            // false, so an ordinary click opens no editor.
            TimerEditMode->stop();
            if (m_HoldDone) {
                m_HoldDone = false;
                // After the view has taken the release.
                QTimer::singleShot(0, this, [this, row = m_HoldRow, column = m_HoldColumn] {
                    if (QTableWidgetItem* it = LayersDrawGrid->item(row, column))
                        LayersDrawGrid->editItem(it);
                });
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Widths are computed here and not in the constructor, because the viewport gets its real size
// only when the dialog is laid out.
void TFormLayers::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    btnDetails->setText(LoadLangString(Dettagli->isVisible() ? 101 : 100));
    ShowDetails();
    UpdateLabels();
    // Column widths: 350 for the name and 64 for the others, scaled to the grid's width; no
    // column narrower than its header's text (the flags' names are longer than their values),
    // the name giving up what the others take.
    const int widths[6] = {350, 64, 64, 64, 64, 64};
    const int sum = 350 + 5 * 64;
    const int avail = LayersDrawGrid->viewport()->width() - LayersDrawGrid->verticalScrollBar()->sizeHint().width() - 2;
    QHeaderView* header = LayersDrawGrid->horizontalHeader();
    int others = 0;
    for (int i = 1; i < 6; ++i) {
        // With 516 pixels available and short headers, each narrow column gets floor(64 / 670 *
        // 516) = 49, and the name takes the remaining 271. The floor of 200 keeps the share
        // positive in a very narrow grid.
        const int w = std::max(int(std::floor(double(widths[i]) / sum * std::max(avail, 200))), header->sectionSizeHint(i));
        LayersDrawGrid->SetColWidth(i, w);
        others += w;
    }
    LayersDrawGrid->SetColWidth(0, std::max(avail - others, header->sectionSizeHint(0)));
    // Widths the user left at the last "Conferma" win over the computed ones.
    const QString section = QString::fromLatin1(GridSection);
    // Stored widths are used only if they were saved for six columns; a missing entry reads as 0
    // and the computed widths stay.
    if (GetIniManager()->GetIniInteger(section, QStringLiteral("COL_COUNT"), 0) == 6)
        TBaseMainForm::LoadGridColumns(section, LayersDrawGrid);
    TimerEditMode->stop();
}

// Writes the rows to the drawing. Both paths return true, so the dialog closes even without a CAD
// manager or document; in that case nothing is written and Result stays 0.
bool TFormLayers::Apply()
{
    CCadManager* m = m_Params.CadManager;
    CDocument* doc = m_Params.Document;
    if (!m || !doc)
        return true;
    TBaseMainForm::SaveGridColumns(QString::fromLatin1(GridSection), LayersDrawGrid);
    m->LockUpdate();
    // One group collects the layer changes and deletions, so they form a single undo step. The
    // step's name depends on whether any layer was removed.
    auto* group = new TCommandPerformerGroup(0x33, doc->GetUndoName(m_Removed.empty() ? 3002 : 3041));
    CLayer* result = nullptr;
    bool created = false;
    for (SRow& r : m_Rows) {
        const auto thick = gcTHICKNESSINMICRONS(r.Thickness * 1e6);
        CLayer* l = LayerOf(r);
        // Three cases: an existing layer is changed through a command, a row with id 0 gets a new
        // layer directly, and a row whose id no longer finds a layer is left out.
        if (l) {
            SLayerState st;
            st.Name = r.Name;
            st.Color = r.Color;
            st.PenThick = thick;
            st.Visible = r.Visible;
            st.Frozen = r.Frozen;
            st.Printable = r.Printable;
            doc->AddSetLayerCommand(group, l, st);
        } else if (r.LayerEuid == 0) {
            l = new CLayer(m);
            // The id is stored in the row so that LayerOf can find the new layer when m_Current is
            // resolved further down.
            r.LayerEuid = l->AutoCreateEUID();
            l->SetName(r.Name);
            l->SetColor(r.Color);
            l->SetPenThick(thick);
            l->SetVisible(r.Visible);
            l->SetFrozen(r.Frozen);
            l->SetPrintable(r.Printable);
            created = true;
        }
        // Takes the first selected row that has a layer; one without leaves result null, and the
        // next selected row is tried.
        if (r.Selected && !result)
            result = l;
    }
    // A layer that holds entities goes with them, and one undo brings both back.
    for (const SRemoved& d : m_Removed)
        if (auto* l = dynamic_cast<CLayer*>(m->FindEntityByEUID(d.LayerEuid)))
            doc->AddDeleteLayerCommand(group, l);
    // A group with commands is handed to the document. An empty one, as when only new layers were
    // made, is deleted here so that it leaves no undo step without effect.
    if (group->GetCount() > 0)
        doc->AddCommand(group);
    else
        delete group;
    if (created)
        doc->SetModifiedFlag(); // outside undo, but saved with the drawing
    m->DoRemakeDispList();
    m->DoRemakeDispListSel();
    m->InvalidateAllView();
    m->UnlockUpdate();
    m->TestAndRepaint();
    doc->NotifyWindows(DOCCHANGED_LAYERS);

    // Resolved after the loop above, since the current row may be one whose layer was created just
    // now.
    CLayer* current = m_Current >= 0 && m_Current < int(m_Rows.size()) ? LayerOf(m_Rows[size_t(m_Current)]) : nullptr;
    if (current)
        m->SetSelected(EObjectList::Layers, current);
    if (auto* combo = qobject_cast<QComboBox*>(m_Params.Combo)) {
        // Clearing and refilling would otherwise emit index changes, and the caller's handlers
        // would react to a half-filled list.
        const QSignalBlocker block(combo);
        combo->clear();
        for (int i = 0; i < m->GetObjectCount(EObjectList::Layers); ++i)
            if (auto* l = static_cast<CLayer*>(m->GetObjectPtr(EObjectList::Layers, i)))
                combo->addItem(l->GetName(), QVariant::fromValue(static_cast<void*>(l)));
        // Without Flag the combo is set to the current layer rather than the first selected one,
        // and Result follows it. This applies only if there is a combo; otherwise Result is the
        // first selected layer.
        if (!m_Params.Flag)
            result = current;
        // Items carry the layer's pointer, so the match doesn't depend on names. If the layer
        // isn't in the list the first item is chosen, or none in an empty combo.
        const int at = result ? combo->findData(QVariant::fromValue(static_cast<void*>(result))) : -1;
        combo->setCurrentIndex(at >= 0 ? at : (combo->count() > 0 ? 0 : -1));
    }
    // The caller gets the layer's id and not a pointer; 0 means that no layer was chosen.
    m_Params.Result = result ? int(result->GetEUID()) : 0;
    return true;
}

void InstallLayersDialogHook()
{
    TDocumentHooks& hooks = DocumentHooks();
    // A hook that is already set stays, so calling this twice is harmless and a replacement
    // installed earlier isn't overwritten.
    if (!hooks.ShowLayersDialog)
        hooks.ShowLayersDialog = [](TFormLayersParams& params) {
            // The main window is asked for at each call, not when the hook is installed, so it may
            // be created later. If there is none, the active window becomes the owner.
            const auto& main = DocumentHooks().MainWindow;
            QWidget* owner = qobject_cast<QWidget*>(main ? main() : nullptr);
            TFormLayers dlg(owner ? owner : QApplication::activeWindow(), params);
            // exec blocks until the dialog closes, so it can live on the stack, and params holds
            // the answer when the hook returns.
            dlg.exec();
        };
}
