/*
 * Lets the user pick a hatch pattern from a category list and, when the second tab is shown, a
 * fill mode with a sample picture. The picks live in the one static object behind Choice():
 * FormCreate restores the controls from it, btnOkClick writes it, and btnCancelClick saves just
 * the view option. List items carry a pattern handle, which the delegate resolves through the
 * registry at paint time and ItemPattern hands to the dialog's methods. Changing the category or
 * the view rebuilds the list, so a selection to be kept has to be set again afterwards.
 */
#include "dialogs/hatch/HatchSetupDlg.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "platform/cadengine/PickerPainter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The handle is stored as a quintptr; writer and readers must use that same type, or value()
// yields 0 and the item looks as if it had no pattern.
constexpr int kPatternRole = Qt::UserRole;

bool IsSolid(const QString& name)
{
    return name.compare(QLatin1String("SOLID"), Qt::CaseInsensitive) == 0;
}

// Clicking a mode's label presses its button.
class TLabelClick : public QObject {
public:
    // The label is passed as parent and so deletes the filter with itself.
    TLabelClick(QObject* parent, QToolButton* button) : QObject(parent), m_Button(button) {}
    // Acts on the release of any mouse button. Returning false lets the label still handle the
    // event itself.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease)
            m_Button->click();
        return false;
    }

private:
    QToolButton* m_Button;
};
} // namespace

// Draws a pattern item: its description (normal view) and its preview with its name under it.
class TPatternDelegate : public QStyledItemDelegate {
public:
    TPatternDelegate(THatchSetupDlg* dlg) : QStyledItemDelegate(dlg), m_Dlg(dlg) {}
    // Set by ApplyCompact; sizeHint and paint both read it, so the item size and the drawing
    // inside it change together.
    bool Compact = false;

    // Sizes follow the viewport width. A 402 px viewport gives w = 400: full-width rows of 400x60,
    // or compact cells of 100x58, four to a line. At 102 px the minimums apply: 160 and 40 instead
    // of 100 and 25.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        const int w = m_Dlg->HatchesListBox->viewport()->width() - 2;
        return Compact ? QSize(std::max(40, w / 4), 58) : QSize(std::max(160, w), 60);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette& pal = opt.palette;
        const QColor back = selected ? pal.highlight().color() : pal.base().color();
        const QColor ink = selected ? pal.highlightedText().color() : pal.text().color();
        const QRect r = opt.rect;
        p->save();
        p->fillRect(r, back);
        SHatchPatternInfo info;
        const auto pattern = HHATCHPATTERN(index.data(kPatternRole).value<quintptr>());
        IHatchRegistry* reg = m_Dlg->Registry();
        // When the registry does not know the handle, just the background is painted; restore() is
        // called here too, to balance the save() above.
        if (!reg || !reg->GetPatternInfo(pattern, info)) {
            p->restore();
            return;
        }
        QRect text = r.adjusted(2, 2, -2, -2);
        p->setPen(ink);
        if (!Compact) {
            p->setFont(QFont(QStringLiteral("Arial"), 8));
            // The description gets 120 px and the preview box starts 124 px from the same left
            // edge, leaving a 4 px gap. For a row at x = 0 the text covers 2 to 121 and the box
            // starts at 126.
            text.setWidth(120);
            p->drawText(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, info.Description);
        }
        // The compact view has no description; it keeps 14 px free under the box for the name
        // instead.
        QRect box = r.adjusted(2, 2, -2, -2);
        if (Compact)
            box.setBottom(box.bottom() - 14);
        else
            box.setLeft(box.left() + 124);
        p->setPen(QPen(ink, 0));
        p->setBrush(Qt::NoBrush);
        p->drawRect(box);
        // drawRect outlines one pixel past right() and bottom(), so moving just the top left
        // corner leaves exactly the area inside the frame.
        box.adjust(1, 1, 0, 0);
        if (IsSolid(info.Name)) {
            p->fillRect(box, ink);
        } else {
            // A result of 0 means no fitted scale: the pattern's own default is used, or 1.0 if
            // that is 0 as well, so the pattern is not drawn with a zero scale.
            double scale = CPickerPainter::FitPatternScale(*reg, pattern, CPickerPainter::EFitRule::Chooser);
            if (scale == 0)
                scale = info.DefaultScale != 0 ? info.DefaultScale : 1.0;
            CPickerPainter::DrawPattern(*p, *reg, pattern, box, scale, ink);
        }
        // The name on one line at the bottom, on an opaque background.
        QFont small(QStringLiteral("Arial"));
        small.setPointSizeF(6);
        p->setFont(small);
        const QFontMetrics fm(small);
        const QString name = info.Name;
        QRect band = Compact ? text : text.adjusted(2, 2, -2, -2);
        // QRect's bottom is inclusive, hence the + 1: with bottom 55 and a font height of 10 the
        // band covers rows 46 to 55.
        band.setTop(band.bottom() - fm.height() + 1);
        const int w = fm.horizontalAdvance(name) + 2;
        QRect label = band;
        // Compact cells centre the name below the preview. Normal rows align it right within the
        // description column, where its background covers any description text that reaches so far
        // down.
        if (Compact)
            label = QRect(band.center().x() - w / 2, band.top(), w, band.height());
        else
            label = QRect(band.right() - w + 1, band.top(), w, band.height());
        p->fillRect(label, back);
        p->setPen(ink);
        p->drawText(label, Qt::AlignCenter | Qt::TextSingleLine, name);
        p->restore();
    }

private:
    THatchSetupDlg* m_Dlg;
};

// A function-local static shared by all instances of the dialog, so the last choice lasts until
// the program ends and reopening the dialog starts from it.
THatchSetupChoice& THatchSetupDlg::Choice()
{
    static THatchSetupChoice choice;
    return choice;
}

// The widgets are built first, then the signals connected, and FormCreate runs last because it
// needs both: it fills the controls and relies on the check box signal to switch to the compact
// view.
THatchSetupDlg::THatchSetupDlg(QWidget* owner, bool showFillModes) : QDialog(owner)
{
    setObjectName(QStringLiteral("HatchSetupDlg"));
    resize(560, 460);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    tsHatches = new QWidget;
    tsHatches->setObjectName(QStringLiteral("tsHatches"));
    tsFillModes = new QWidget;
    tsFillModes->setObjectName(QStringLiteral("tsFillModes"));

    CategoryComboBox = new QComboBox(tsHatches);
    CategoryComboBox->setObjectName(QStringLiteral("CategoryComboBox"));
    HatchesListBox = new QListWidget(tsHatches);
    HatchesListBox->setObjectName(QStringLiteral("HatchesListBox"));
    HatchesListBox->setUniformItemSizes(true);
    // The view does not take ownership of a delegate; the dialog, as its parent, deletes it.
    m_Delegate = new TPatternDelegate(this);
    HatchesListBox->setItemDelegate(m_Delegate);
    CompactViewCB = new QCheckBox(tsHatches);
    CompactViewCB->setObjectName(QStringLiteral("CompactViewCB"));
    CompactViewCB->setText(LoadLangString(204004));
    auto* categoryRow = new QHBoxLayout;
    auto* categoryLabel = new QLabel(LoadLangString(204003), tsHatches);
    categoryRow->addWidget(categoryLabel);
    categoryRow->addWidget(CategoryComboBox, 1);
    auto* hatchesLayout = new QVBoxLayout(tsHatches);
    hatchesLayout->addLayout(categoryRow);
    hatchesLayout->addWidget(HatchesListBox, 1);
    hatchesLayout->addWidget(CompactViewCB);

    static const char* const buttonNames[6] = {"AlternateSpeedBtn", "XORSpeedBtn",   "ANDSpeedBtn",
                                               "PartialANDSpeedBtn", "ORSpeedBtn", "PerimAndHolesSpeedBtn"};
    static const char* const labelNames[12] = {"Normal_L1", "Normal_L2", "XOR_L1", "XOR_L2", "AND_L1",   "AND_L2",
                                               "PAND_L1",   "PAND_L2",   "OR_L1",  "OR_L2",  "HOLES_L1", "HOLES_L2"};
    auto* modes = new QGroupBox(u' ' + LoadLangString(204011) + u' ', tsFillModes);
    auto* modeGrid = new QGridLayout(modes);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < 6; ++i) {
        ModeButtons[i] = new QToolButton(modes);
        ModeButtons[i]->setObjectName(QString::fromLatin1(buttonNames[i]));
        ModeButtons[i]->setCheckable(true);
        ModeButtons[i]->setText(QString::number(i));
        // The group id equals the array index, which is also the fill mode number stored in the
        // choice.
        group->addButton(ModeButtons[i], i);
        modeGrid->addWidget(ModeButtons[i], i, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        for (int k = 0; k < 2; ++k) {
            QLabel*& l = ModeLabels[2 * i + k];
            // Each mode has two consecutive strings, a bold title and a text: mode 2 uses 204016
            // and 204017. The last one, for mode 5, is 204023.
            l = new QLabel(LoadLangString(204012 + 2 * i + k), modes);
            l->setObjectName(QString::fromLatin1(labelNames[2 * i + k]));
            l->setWordWrap(true);
            if (k == 0) {
                QFont f = l->font();
                f.setBold(true);
                l->setFont(f);
            }
            l->installEventFilter(new TLabelClick(l, ModeButtons[i]));
            texts->addWidget(l);
        }
        modeGrid->addLayout(texts, i, 1);
    }
    // One mode is checked from the start, and the exclusive group keeps it so; btnOkClick needs
    // this even when the mode tab is hidden.
    ModeButtons[0]->setChecked(true);
    btnPreview = new QPushButton(LoadLangString(204010), tsFillModes);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    imgPreview = new QLabel(tsFillModes);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setFixedSize(170, 170);
    imgPreview->setFrameShape(QFrame::StyledPanel);
    auto* previewColumn = new QVBoxLayout;
    previewColumn->addWidget(btnPreview);
    previewColumn->addWidget(imgPreview);
    previewColumn->addStretch(1);
    auto* modesRow = new QHBoxLayout;
    modesRow->addWidget(modes, 1);
    modesRow->addLayout(previewColumn);
    auto* modesLayout = new QVBoxLayout(tsFillModes);
    modesLayout->addLayout(modesRow);
    modesLayout->addStretch(1);

    PageControl->addTab(tsHatches, LoadLangString(204001));
    PageControl->addTab(tsFillModes, LoadLangString(204002));
    // The tab is hidden, not left out, so its buttons exist and can be read in either case. The
    // index refers to the second addTab above.
    PageControl->setTabVisible(1, showFillModes);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    // Has to come before the connections below, which use btnOk and btnCancel.
    layout->addLayout(MakeOkCancelRow(this, 204024, 204025, btnOk, btnCancel, false));

    connect(CategoryComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { CategoryComboBoxClick(); });
    connect(CompactViewCB, &QCheckBox::toggled, this, [this] { CompactViewCBClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
    connect(HatchesListBox, &QListWidget::itemDoubleClicked, this, [this] { btnOkClick(); });
    FormCreate();
}

THatchSetupDlg::~THatchSetupDlg() = default;

// Three overlapping rectangles, so that areas covered once, twice and three times all occur. All
// three share x 50 to 80, y 50 to 100.
std::vector<QPolygonF> THatchSetupDlg::PreviewSample()
{
    auto square = [](double x0, double y0, double x1, double y1) {
        return QPolygonF({QPointF(x0, y0), QPointF(x1, y0), QPointF(x1, y1), QPointF(x0, y1)});
    };
    return {square(0, 0, 100, 100), square(50, 0, 150, 100), square(20, 50, 80, 150)};
}

// Renders the current row and mode without touching the stored choice, so a preview followed by
// Cancel changes neither. With no row selected the pattern is null, the scale stays 1.0 and the
// sample is still drawn.
void THatchSetupDlg::btnPreviewClick()
{
    const HHATCHPATTERN pattern = ItemPattern(HatchesListBox->currentRow());
    int mode = 0;
    for (int i = 0; i < 6; ++i)
        if (ModeButtons[i]->isChecked()) {
            mode = i;
            break;
        }
    double scale = 1.0;
    SHatchPatternInfo info;
    if (pattern && m_Registry->GetPatternInfo(pattern, info)) {
        scale = CPickerPainter::FitPatternScale(*m_Registry.get(), pattern, CPickerPainter::EFitRule::Chooser);
        if (scale == 0)
            scale = info.DefaultScale != 0 ? info.DefaultScale : 1.0;
    }
    QPixmap picture(imgPreview->size());
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before the pixmap is handed to the label; a pixmap
        // should not be copied while it is being painted on.
        QPainter p(&picture);
        CPickerPainter::DrawHatchPreview(p, picture.rect(), PreviewSample(), pattern, Qt::NoBrush, scale, 0, mode,
                                         Qt::black);
    }
    imgPreview->setPixmap(picture);
}

void THatchSetupDlg::FormCreate()
{
    setWindowTitle(LoadLangString(204000));
    // Filling the combo box and setting its index emit currentIndexChanged. The flag holds those
    // calls back, and the list is then built once by the explicit call below, which also works
    // when the index did not change.
    m_CategorySuspended = true;
    PageControl->setCurrentIndex(0);
    CategoryComboBox->clear();
    IHatchRegistry* reg = m_Registry.get();
    reg->EnumCategories([this](const SHatchCategoryInfo& c) {
        // Of categories with the same name, compared case-sensitively, just the first is listed. A
        // pattern belonging to a skipped one does not find its id below and falls back to the
        // first entry.
        if (CategoryComboBox->findText(c.Name, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            CategoryComboBox->addItem(c.Name, c.CategoryID);
        return true;
    });
    THatchSetupChoice& choice = Choice();
    SHatchPatternInfo info;
    // Covers a first use as well as a remembered handle the registry no longer knows. The
    // replacement goes straight into the shared choice, so it stays even if the user cancels.
    if (!reg->GetPatternInfo(choice.Pattern, info)) {
        choice.Pattern = reg->GetFirstPattern(0);
        reg->GetPatternInfo(choice.Pattern, info);
    }
    const int category = CategoryComboBox->findData(info.CategoryID);
    CategoryComboBox->setCurrentIndex(category >= 0 ? category : (CategoryComboBox->count() ? 0 : -1));
    m_CategorySuspended = false;
    CategoryComboBoxClick();
    int row = 0;
    // Runs after the list is filled for the pattern's category; if the pattern is not in it, row 0
    // is selected.
    for (int i = 0; i < HatchesListBox->count(); ++i)
        if (ItemPattern(i) == choice.Pattern && choice.Pattern) {
            row = i;
            break;
        }
    if (HatchesListBox->count())
        HatchesListBox->setCurrentRow(row);
    // A stored mode outside 1 to 5 selects button 0: 3 checks button 3, while 7 or -1 checks
    // button 0.
    ModeButtons[choice.FillMode >= 1 && choice.FillMode <= 5 ? choice.FillMode : 0]->setChecked(true);
    // Checking the box fires CompactViewCBClick, which rebuilds the list and keeps the current
    // row, so this must follow the row selection above.
    if (choice.Compact)
        CompactViewCB->setChecked(true);
}

// Gives null for row -1 (nothing selected) and for a row without an item; callers test for null
// rather than checking the row.
HHATCHPATTERN THatchSetupDlg::ItemPattern(int row) const
{
    QListWidgetItem* item = row >= 0 ? HatchesListBox->item(row) : nullptr;
    return item ? HHATCHPATTERN(item->data(kPatternRole).value<quintptr>()) : nullptr;
}

void THatchSetupDlg::CategoryComboBoxClick()
{
    if (m_CategorySuspended || CategoryComboBox->currentIndex() < 0)
        return;
    const int32_t id = CategoryComboBox->currentData().toInt();
    // With sorting on, the list would place items itself and ignore the row given to insertItem.
    HatchesListBox->setSortingEnabled(false);
    HatchesListBox->clear();
    auto add = [this](const SHatchPatternInfo& info, HHATCHPATTERN h, int row) {
        auto* item = new QListWidgetItem(info.Description);
        item->setData(kPatternRole, QVariant::fromValue(quintptr(h)));
        HatchesListBox->insertItem(row, item);
    };
    // SOLID is left out here whatever its category, and added separately below.
    m_Registry->EnumPatterns(id, [&](const SHatchPatternInfo& info, HHATCHPATTERN h) {
        if (!IsSolid(info.Name))
            add(info, h, HatchesListBox->count());
        return true;
    });
    // Orders by the item text, which is the description, not the name. SOLID is inserted after
    // this so that it stays at the top; sorting later would move it.
    HatchesListBox->sortItems(Qt::AscendingOrder);
    // Just the category with id 1 shows SOLID, looked up by name and not by its own category.
    if (id == 1) {
        SHatchPatternInfo solid;
        if (HHATCHPATTERN h = m_Registry->FindPattern(QStringLiteral("SOLID"), &solid))
            add(solid, h, 0);
    }
    if (HatchesListBox->count())
        HatchesListBox->setCurrentRow(0);
}

// Sets the delegate's flag and the list's flow together, as wrapping suits the narrow cells and a
// single column the wide rows. It does not refill the list; the caller does.
void THatchSetupDlg::ApplyCompact(bool compact)
{
    m_Delegate->Compact = compact;
    if (compact) {
        HatchesListBox->setFlow(QListView::LeftToRight);
        HatchesListBox->setWrapping(true);
        HatchesListBox->setResizeMode(QListView::Adjust);
    } else {
        HatchesListBox->setFlow(QListView::TopToBottom);
        HatchesListBox->setWrapping(false);
    }
}

void THatchSetupDlg::CompactViewCBClick()
{
    // The row is remembered because the rebuild selects row 0. The same category is listed again
    // in the same order, so the number still means the same pattern.
    const int row = HatchesListBox->currentRow();
    HatchesListBox->clear();
    ApplyCompact(CompactViewCB->isChecked());
    CategoryComboBoxClick();
    if (row >= 0 && row < HatchesListBox->count())
        HatchesListBox->setCurrentRow(row);
}

// Without a selected pattern or a checked mode it beeps and leaves both the dialog open and the
// stored choice as it was. Otherwise the choice is written before accept(), so it is ready when
// the caller regains control.
void THatchSetupDlg::btnOkClick()
{
    const HHATCHPATTERN pattern = ItemPattern(HatchesListBox->currentRow());
    int mode = -1;
    for (int i = 0; i < 6 && mode < 0; ++i)
        if (ModeButtons[i]->isChecked())
            mode = i;
    if (!pattern || mode < 0) {
        QApplication::beep();
        return;
    }
    THatchSetupChoice& choice = Choice();
    choice.Pattern = pattern;
    choice.FillMode = mode;
    choice.Compact = CompactViewCB->isChecked();
    accept();
}

// Pattern and mode stay as stored, but the view option is remembered even on Cancel.
void THatchSetupDlg::btnCancelClick()
{
    Choice().Compact = CompactViewCB->isChecked();
    reject();
}
