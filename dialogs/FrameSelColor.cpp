/*
 * Offers a palette's colours in a drop-down and translates between its rows and tagCOLORSTRUCT.
 * Each row carries a number: 0 for by layer, 256 for the second special colour, 257 for other, and
 * a palette index for the rest. Init chooses the palette and fills the list; before it, SetColor
 * does nothing and GetColor reports kind 254. SetColor may mark a colour as used and refill the
 * list so that it gets a row.
 */
#include "dialogs/FrameSelColor.h"

#include "app/core/LangSupport.h"
#include "dialogs/FormGetColor.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/GCadPalette.h"
#include "platform/cadengine/PickerPainter.h"
#include "platform/ui/BrvComboBox.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
// QRgb keeps blue in the lowest byte, while the result keeps red there and drops alpha: red 255,
// green 128, blue 0 gives 0x0080FF.
int ToRgb(QRgb c)
{
    return qRed(c) | qGreen(c) << 8 | qBlue(c) << 16;
}
} // namespace

TFrameSelColor::TPicker& TFrameSelColor::Picker()
{
    static TPicker picker = [](QWidget* owner, CGCadPalette* palette, int& index) {
        TFormGetColor dlg(owner);
        dlg.SetPalette(palette);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        // The index is written only on OK, so a cancelled run leaves the caller's value as it was.
        index = dlg.GetColorIndex();
        return true;
    };
    return picker;
}

TFrameSelColor::TFrameSelColor(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameSelColor"));
    cbCOLOR = new TBrvComboBox(this);
    cbCOLOR->setObjectName(QStringLiteral("cbCOLOR"));
    cbCOLOR->SetItemHeight(17);
    cbCOLOR->OnDrawItem = [this](QPainter& p, int index, const QRect& r, bool selected) {
        p.fillRect(r, selected ? palette().highlight() : palette().base());
        p.setPen(selected ? palette().highlightedText().color() : palette().text().color());
        cbCOLORDrawItem(p, index, r, selected);
    };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cbCOLOR);
    connect(cbCOLOR, &QComboBox::activated, this, [this] {
        // The click handler runs first, so that OnChange finds the colour picked for "other" and
        // not the "other" row itself.
        cbCOLORClick();
        if (OnChange)
            OnChange();
    });
}

TFrameSelColor::~TFrameSelColor() = default;

void TFrameSelColor::Init(CCadManager* manager, bool addByLayer, bool addSecond)
{
    // A null manager does not unbind an earlier one.
    if (manager)
        m_Manager = manager;
    m_AddByLayer = addByLayer;
    m_AddSecond = addSecond;
    // The palette is either borrowed from the manager, which must then outlive its use here, or
    // owned through m_Own.
    if (!m_Palette) {
        if (m_Manager) {
            m_Palette = &m_Manager->GetPalette();
        } else {
            m_Own = std::make_unique<CGCadPalette>();
            m_Palette = m_Own.get();
        }
    }
    Fill();
}

void TFrameSelColor::Fill()
{
    if (!m_Palette)
        return;
    // Clearing and adding items move the current row, and blocking keeps listeners from hearing of
    // a half-built list.
    cbCOLOR->blockSignals(true);
    cbCOLOR->clear();
    if (m_AddByLayer)
        cbCOLOR->addItem(LoadLangString(2100), kObjByLayer);
    if (m_AddSecond)
        cbCOLOR->addItem(LoadLangString(2101), kObjSecond);
    // Index 0 is skipped because object 0 means by layer. A colour is listed when its count is
    // negative or above 245, so 246 gets a row while 0 and 245 do not.
    for (int i = 1; i < m_Palette->GetPalCount(); ++i) {
        const int used = m_Palette->GetUsedCount(i);
        if (used < 0 || used > 245)
            cbCOLOR->addItem(m_Palette->GetVisualColorName(i), i);
    }
    cbCOLOR->addItem(LoadLangString(2102), kObjOther);
    cbCOLOR->blockSignals(false);
}

int TFrameSelColor::ItemObject(int row) const
{
    if (row < 0 || row >= cbCOLOR->count())
        return -1;
    return cbCOLOR->itemData(row).toInt();
}

int TFrameSelColor::FindObject(int obj) const
{
    for (int i = 0; i < cbCOLOR->count(); ++i)
        if (ItemObject(i) == obj)
            return i;
    return -1;
}

void TFrameSelColor::SetColor(const tagCOLORSTRUCT& c)
{
    if (!m_Palette)
        return;
    int obj = 0;
    switch (c.kind) {
    case gcCOLOR_RGB:
        // The RGB value is replaced by its nearest palette index, so GetColor later returns a
        // palette colour.
        obj = m_Palette->GetColorIndexNearest(qRgb(c.value[0], c.value[1], c.value[2]));
        break;
    case gcCOLOR_PALETTE:
        obj = c.value[0];
        break;
    case 255:
        obj = kObjSecond;
        break;
    default:
        obj = kObjByLayer;
        break;
    }
    int row = FindObject(obj);
    // A colour without a row is marked as used and the list rebuilt. If it is still not found, the
    // row stays -1 and nothing is selected.
    if (row < 0) {
        m_Palette->UseColor(obj);
        Fill();
        row = FindObject(obj);
    }
    cbCOLOR->blockSignals(true);
    cbCOLOR->setCurrentIndex(row);
    cbCOLOR->blockSignals(false);
}

void TFrameSelColor::SetPaletteIndex(int index)
{
    // Only the low byte counts: 257 selects colour 1, and 256 becomes 0, which is by layer.
    SetColor(tagCOLORSTRUCT::Palette(uint8_t(index & 0xFF)));
}

void TFrameSelColor::GetColor(tagCOLORSTRUCT& out) const
{
    // Kind 254 stays for by layer, "other" and no selection; SetColor reads it back as by layer.
    out.kind = 254;
    if (!m_Palette)
        return;
    const int obj = ItemObject(cbCOLOR->currentIndex());
    if (obj == kObjSecond) {
        out.kind = 255;
    } else if (obj >= 1 && obj <= 255) {
        out.kind = gcCOLOR_PALETTE;
        out.value[0] = uint8_t(obj);
    }
}

int TFrameSelColor::GetScreenColor(const tagCOLORSTRUCT& c) const
{
    if (!m_Palette)
        return 0xFFFFFF;
    if (c.kind == gcCOLOR_PALETTE)
        return ToRgb(m_Palette->GetScreenColor(c.value[0]));
    if (c.kind == gcCOLOR_RGB)
        return c.value[0] | c.value[1] << 8 | c.value[2] << 16;
    // Kinds without a colour of their own are shown as white.
    return 0xFFFFFF;
}

void TFrameSelColor::cbCOLORClick()
{
    if (!m_Palette || ItemObject(cbCOLOR->currentIndex()) != kObjOther)
        return;
    int index = 0;
    const TPicker& pick = Picker();
    if (pick && pick(this, m_Palette, index)) {
        // The picker's index 0 means by layer, matching the numbering of the rows.
        if (index == 0)
            SetColor(tagCOLORSTRUCT::Kind(254));
        else
            SetColor(tagCOLORSTRUCT::Palette(uint8_t(index & 0xFF)));
        return;
    }
    // After a cancelled pick the first row is selected, so that "other" does not remain as the
    // choice.
    cbCOLOR->blockSignals(true);
    cbCOLOR->setCurrentIndex(0);
    cbCOLOR->blockSignals(false);
}

void TFrameSelColor::cbCOLORDrawItem(QPainter& p, int index, const QRect& r, bool)
{
    if (!m_Palette || index < 0)
        return;
    CPickerPainter::DrawPaletteItem(p, *m_Palette, ItemObject(index), r, cbCOLOR->itemText(index));
}
