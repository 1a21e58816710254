/*
 * Lists the palette's entries beside one set of controls and edits a copy of each. ColorListClick
 * loads the selected copy into the controls, WriteBack stores the controls in it after a user's
 * change, and m_Busy keeps one from setting off the other. btnOkClick then compares the copies
 * with the palette, writes them and asks for a redraw and a modified mark where needed. List row
 * r, m_Copies[r] and palette entry r + 1 belong together, so the list must not be sorted or
 * filtered.
 */
#include "dialogs/FormEditPaletta.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/FrameSelBrushSymbol.h"
#include "dialogs/FrameSelPenSymbol.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/BrvComboBox.h"
#include "platform/ui/ColorBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {
// A palette entry of the list: a swatch of the copy's screen colour, and the text it had when
// the dialog opened.
class TPalettaDelegate : public QStyledItemDelegate {
public:
    explicit TPalettaDelegate(TFormEditPaletta* form) : QStyledItemDelegate(form), m_Form(form) {}
    QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex&) const override
    {
        // The height comes from characters that reach high and low in the current font, plus 4
        // pixels of room for the swatch's margins.
        return QSize(200, opt.fontMetrics.boundingRect(QStringLiteral("|g^")).height() + 4);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        const bool selected = opt.state & QStyle::State_Selected;
        const QRect r = opt.rect;
        p->save();
        p->fillRect(r, selected ? opt.palette.highlight() : opt.palette.base());
        // The colour is read from the copy on each paint, so a new colour shows in the list before
        // it is in the palette.
        if (const SGCadPaletteData* d = m_Form->EntryCopy(index.row())) {
            p->setPen(QPen(Qt::black, 1));
            p->setBrush(QColor(d->ScreenRGB | 0xFF000000u));
            // Both corners belong to the rectangle: in a row starting at 0 it spans 4 to 33, and
            // the text starts at 38.
            p->drawRect(QRect(QPoint(r.left() + 4, r.top() + 1), QPoint(r.left() + 33, r.bottom() - 1)));
        }
        p->setPen(selected ? opt.palette.highlightedText().color() : opt.palette.text().color());
        p->drawText(QRect(QPoint(r.left() + 38, r.top()), r.bottomRight()), Qt::AlignLeft | Qt::AlignTop,
                    index.data().toString());
        p->restore();
    }

private:
    TFormEditPaletta* m_Form;
};

// A value with no item gives -1, which leaves the box without a choice; WriteBack then keeps the
// entry's mode as it was.
int ItemOfValue(const QComboBox* box, int value)
{
    return box->findData(value);
}
} // namespace

TFormEditPaletta::TFormEditPaletta(QWidget* owner, const TFormEditPalettaParams& params)
    : QDialog(owner), m_Params(params)
{
    setObjectName(QStringLiteral("FormEditPaletta"));
    setWindowTitle(LoadLangString(44000));
    ColorList = new QListWidget(this);
    ColorList->setObjectName(QStringLiteral("ColorList"));
    ColorList->setItemDelegate(new TPalettaDelegate(this));
    // Rows share one height, so the list measures one instead of each.
    ColorList->setUniformItemSizes(true);

    auto* group = new QGroupBox(LoadLangString(44012), this);
    Name = new QLineEdit(group);
    Name->setObjectName(QStringLiteral("Name"));
    cbColorMode = new QComboBox(group);
    cbColorMode->setObjectName(QStringLiteral("cbColorMode"));
    cbThickMode = new QComboBox(group);
    cbThickMode->setObjectName(QStringLiteral("cbThickMode"));
    cbScreenColor = new TColorBox(group);
    cbScreenColor->setObjectName(QStringLiteral("cbScreenColor"));
    cbPrnColor = new TColorBox(group);
    cbPrnColor->setObjectName(QStringLiteral("cbPrnColor"));
    Thick = new QLineEdit(group);
    Thick->setObjectName(QStringLiteral("Thick"));
    PenSymbol = new TFrameSelPenSymbol(group);
    PenSymbol->setObjectName(QStringLiteral("PenSymbol"));
    BrushSymbol = new TFrameSelBrushSymbol(group);
    BrushSymbol->setObjectName(QStringLiteral("BrushSymbol"));
    auto* grid = new QGridLayout(group);
    int row = 0;
    // The row counter is captured by reference and moves on after each pair, so the order of these
    // calls is the order on screen.
    auto addRow = [&](int label, QWidget* w) {
        grid->addWidget(new QLabel(LoadLangString(label), group), row, 0);
        grid->addWidget(w, row++, 1);
    };
    addRow(44018, Name);
    addRow(44004, cbScreenColor);
    addRow(44003, cbPrnColor);
    addRow(44014, cbColorMode);
    addRow(44015, cbThickMode);
    // The thickness has no label of its own: the thickness mode's row names it.
    grid->addWidget(Thick, row++, 1);
    addRow(44016, PenSymbol);
    addRow(44017, BrushSymbol);

    auto makeCheck = [this](int text, const char* name) {
        auto* c = new QCheckBox(LoadLangString(text), this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    ckBlackColors = makeCheck(44005, "ckBlackColors");
    ckGrayColors = makeCheck(44011, "ckGrayColors");
    ckForceConvertAll = makeCheck(44010, "ckForceConvertAll");
    ckConvertColorEnabled = makeCheck(44007, "ckConvertColorEnabled");
    ckConvertThickEnabled = makeCheck(44009, "ckConvertThickEnabled");
    ckConvertPenSymEnabled = makeCheck(44008, "ckConvertPenSymEnabled");
    ckConvertBrushSymEnabled = makeCheck(44006, "ckConvertBrushSymEnabled");

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(LoadLangString(44013), this));
    left->addWidget(ColorList, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(group);
    for (int i = 0; i < 7; ++i)
        right->addWidget(FlagBox(i));
    right->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(MakeOkCancelRow(this, 44001, 44002, btnOk, btnCancel, false));
    resize(760, 520);

    // Construction as designed: frames bound with nothing chosen, modes, flags, the copies.
    PenSymbol->SetCadManager(m_Params.CadManager);
    PenSymbol->SetSymbol(nullptr);
    // A symbol made here is reported at once and not on OK, since Cancel does not take it back.
    BrushSymbol->OnSymbolCreated = [this](CBrushSymbolBrevant*) {
        if (m_Params.MarkModified)
            m_Params.MarkModified();
    };
    BrushSymbol->SetCadManager(m_Params.CadManager);
    BrushSymbol->SetSymbol(nullptr);
    // The mode is the item's data and not its position, so items can be moved or added without
    // changing what is stored.
    cbColorMode->addItem(LoadLangString(22221), 0);
    cbColorMode->addItem(LoadLangString(22222), 1);
    cbThickMode->addItem(LoadLangString(22221), 0);
    cbThickMode->addItem(LoadLangString(22223), 1);
    cbThickMode->addItem(LoadLangString(22224), 2);
    // Without a palette the list stays empty, and OK just closes the dialog.
    if (CGCadPalette* pal = m_Params.Palette) {
        for (int i = 0; i < 7; ++i)
            FlagBox(i)->setChecked(pal->Flags[i] != 0);
        m_ConvertedAtOpen = pal->Flags[2] != 0;
        // Entry 0 is left out, so row 0 shows entry 1; btnOkClick adds the 1 back when it writes.
        for (int i = 1; i < pal->GetPalCount(); ++i) {
            SGCadPaletteData d;
            pal->GetData(i, d);
            m_Copies.push_back(d);
            const QRgb c = pal->GetScreenColor(i);
            // Entry 3 in pure red reads "3 - (255,0,0) - " followed by its colour name.
            ColorList->addItem(QString::asprintf("%d - (%d,%d,%d) - ", i, qRed(c), qGreen(c), qBlue(c)) +
                               pal->GetColorName(i));
        }
    }
    if (ColorList->count())
        ColorList->setCurrentRow(0);
    // The list's signal is not connected yet, so the first entry has to be loaded by hand.
    ColorListClick();

    connect(ColorList, &QListWidget::currentRowChanged, this, [this] { ColorListClick(); });
    // textEdited, like activated below, comes from the user's action only; loading an entry does
    // not emit it.
    connect(Name, &QLineEdit::textEdited, this, [this] { WriteBack(); });
    connect(Thick, &QLineEdit::textEdited, this, [this] { WriteBack(); });
    connect(cbColorMode, qOverload<int>(&QComboBox::activated), this, [this] { WriteBack(); });
    connect(cbThickMode, qOverload<int>(&QComboBox::activated), this, [this] { WriteBack(); });
    connect(PenSymbol->cbSelPenSymbol, qOverload<int>(&QComboBox::activated), this, [this] { WriteBack(); });
    BrushSymbol->OnChange = [this] { WriteBack(); };
    // A colour chosen is the entry's at once, and its swatch shows it.
    cbScreenColor->OnChange = [this] {
        // The copy has to be written before the repaint, as the swatch is drawn from it. The
        // list's own data does not change, so it would not repaint by itself.
        WriteBack();
        ColorList->viewport()->update();
    };
    cbPrnColor->OnChange = [this] { WriteBack(); };
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

QCheckBox* TFormEditPaletta::FlagBox(int flag) const
{
    // The position in this array is the index in the palette's Flags. Moving a box here would load
    // and store it as another flag.
    QCheckBox* const boxes[7] = {ckBlackColors,         ckGrayColors,          ckForceConvertAll,
                                 ckConvertColorEnabled, ckConvertThickEnabled, ckConvertPenSymEnabled,
                                 ckConvertBrushSymEnabled};
    return flag >= 0 && flag < 7 ? boxes[flag] : nullptr;
}

const SGCadPaletteData* TFormEditPaletta::EntryCopy(int row) const
{
    return row >= 0 && row < int(m_Copies.size()) ? &m_Copies[size_t(row)] : nullptr;
}

void TFormEditPaletta::ColorListClick()
{
    const SGCadPaletteData* d = EntryCopy(ColorList->currentRow());
    if (!d || m_Busy)
        return;
    // The colour boxes and the brush frame report through OnChange. Should setting one of them
    // call it, WriteBack would store a mix of the new entry and the previous one.
    m_Busy = true;
    Name->setText(d->Name);
    cbColorMode->setCurrentIndex(ItemOfValue(cbColorMode, d->ColorMode));
    cbThickMode->setCurrentIndex(ItemOfValue(cbThickMode, d->ThicknessMode));
    cbScreenColor->SetColor(d->ScreenRGB);
    cbPrnColor->SetColor(d->PrintRGB);
    Thick->setText(QString::asprintf("%.3lf", d->Thickness));
    PenSymbol->SetSymbol(d->PenSymbol);
    BrushSymbol->SetSymbol(d->BrushSymbol);
    m_Busy = false;
}

void TFormEditPaletta::WriteBack()
{
    const int row = ColorList->currentRow();
    if (m_Busy || row < 0 || row >= int(m_Copies.size()))
        return;
    m_Busy = true;
    // Every field is taken from the controls, whichever one changed, so they must have been loaded
    // from this same row first.
    SGCadPaletteData& d = m_Copies[size_t(row)];
    d.Name = Name->text();
    if (cbColorMode->currentIndex() >= 0)
        d.ColorMode = cbColorMode->currentData().toInt();
    if (cbThickMode->currentIndex() >= 0)
        d.ThicknessMode = cbThickMode->currentData().toInt();
    d.ScreenRGB = cbScreenColor->GetColor();
    d.PrintRGB = cbPrnColor->GetColor();
    // A text that does not read (yet: "0," while typing) leaves the thickness as it was.
    const double t = _Str2DoubleW(Thick->text().trimmed(), NUM_KIND_DEFAULT);
    if (IsUsableReal(t))
        d.Thickness = t;
    d.PenSymbol = PenSymbol->GetSymbol();
    d.BrushSymbol = BrushSymbol->GetSymbol();
    m_Busy = false;
}

void TFormEditPaletta::btnOkClick()
{
    CGCadPalette* pal = m_Params.Palette;
    if (!pal) {
        accept();
        return;
    }
    bool changed = false;
    for (int i = 0; i < 7; ++i) {
        // Flags are stored as 0 or 1: a flag that held 2 is shown as checked, written back as 1
        // and counted as a change.
        const uint8_t flag = FlagBox(i)->isChecked() ? 1 : 0;
        changed |= pal->Flags[i] != flag;
        pal->Flags[i] = flag;
    }
    for (size_t i = 0; i < m_Copies.size(); ++i) {
        // The old values are read before SetData replaces them, as the comparison below needs
        // both. Symbols are compared by pointer and the thickness exactly.
        SGCadPaletteData before;
        pal->GetData(int(i) + 1, before);
        const SGCadPaletteData& d = m_Copies[i];
        changed |= before.Name != d.Name || before.ScreenRGB != d.ScreenRGB || before.PrintRGB != d.PrintRGB ||
                   before.ColorMode != d.ColorMode || before.ThicknessMode != d.ThicknessMode ||
                   before.Thickness != d.Thickness || before.PenSymbol != d.PenSymbol ||
                   before.BrushSymbol != d.BrushSymbol;
        pal->SetData(int(i) + 1, d);
    }
    // The views draw the palette's screen colours: a changed palette is drawn again, as is any
    // palette converted on screen before or after.
    if (m_Params.CadManager && (changed || pal->Flags[2] || m_ConvertedAtOpen)) {
        m_Params.CadManager->InvalidateAllView();
        m_Params.CadManager->DoRepaint();
    }
    // A redraw caused by the conversion flag alone does not mark the document; a real difference
    // does.
    if (changed && m_Params.MarkModified)
        m_Params.MarkModified();
    accept();
}
