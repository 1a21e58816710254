/*
 * Keeps a drop-down of colour swatches in step with one 24-bit colour, m_Color. Each swatch row
 * holds its colour as item data, while the last row carries a flag that sends Chosen to the colour
 * dialog. SetColor picks a matching row or fills one extra row placed before the last. OnChange is
 * called from Chosen after SetColor, so GetColor already gives the new colour.
 */
#include "platform/ui/ColorBox.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>

namespace {
constexpr int kCustomRole = Qt::UserRole + 1;
struct SStandard {
    QRgb Rgb;
    const char* Name;
};
// The sixteen colours of the classic palettes, named by their values so no language is needed.
constexpr SStandard kStandard[] = {
    {0x000000, "#000000"}, {0x800000, "#800000"}, {0x008000, "#008000"}, {0x808000, "#808000"},
    {0x000080, "#000080"}, {0x800080, "#800080"}, {0x008080, "#008080"}, {0xC0C0C0, "#C0C0C0"},
    {0x808080, "#808080"}, {0xFF0000, "#FF0000"}, {0x00FF00, "#00FF00"}, {0xFFFF00, "#FFFF00"},
    {0x0000FF, "#0000FF"}, {0xFF00FF, "#FF00FF"}, {0x00FFFF, "#00FFFF"}, {0xFFFFFF, "#FFFFFF"},
};

QIcon Swatch(QRgb rgb)
{
    QPixmap pm(16, 12);
    pm.fill(QColor(rgb | 0xFF000000u));
    QPainter p(&pm);
    p.setPen(Qt::black);
    // A one-pixel outline covers one pixel more than the given size, so 15 by 11 puts the frame on
    // the edge of the 16 by 12 pixmap.
    p.drawRect(0, 0, 15, 11);
    return QIcon(pm);
}
} // namespace

TColorBox::TAsk& TColorBox::AskColor()
{
    static TAsk ask = [](QWidget* owner, QRgb& rgb) {
        const QColor c = QColorDialog::getColor(QColor(rgb | 0xFF000000u), owner);
        if (!c.isValid())
            return false;
        // Drops the alpha byte, so 0xFF800000 becomes 0x800000 and can match a standard entry.
        rgb = c.rgb() & 0xFFFFFFu;
        return true;
    };
    return ask;
}

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent)
{
    for (const SStandard& s : kStandard)
        AddSwatch(s.Rgb, QString::fromLatin1(s.Name));
    addItem(QStringLiteral("..."));
    setItemData(count() - 1, true, kCustomRole);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) { Chosen(index); });
    SetColor(0);
}

void TColorBox::AddSwatch(QRgb rgb, const QString& name)
{
    addItem(Swatch(rgb), name, QVariant::fromValue(uint(rgb & 0xFFFFFFu)));
}

void TColorBox::SetColor(QRgb rgb)
{
    rgb &= 0xFFFFFFu;
    m_Color = rgb;
    // Covers the insert and the change of row below, so listeners on the combo's own signals hear
    // nothing from here.
    const QSignalBlocker quiet(this);
    int row = -1;
    for (int i = 0; i < count(); ++i)
        if (!itemData(i, kCustomRole).toBool() && itemData(i).isValid() && itemData(i).toUInt() == rgb && i != m_CustomRow)
            row = i;
    if (row < 0) {
        const QString name = QColor(rgb | 0xFF000000u).name(QColor::HexRgb).toUpper();
        if (m_CustomRow < 0) {
            // The custom row takes the place of the "..." row and pushes it down: with 17 rows it
            // becomes row 16 and "..." row 17. Later custom colours reuse it.
            m_CustomRow = count() - 1;
            insertItem(m_CustomRow, Swatch(rgb), name, QVariant::fromValue(uint(rgb)));
        } else {
            setItemIcon(m_CustomRow, Swatch(rgb));
            setItemText(m_CustomRow, name);
            setItemData(m_CustomRow, QVariant::fromValue(uint(rgb)));
        }
        row = m_CustomRow;
    }
    setCurrentIndex(row);
}

void TColorBox::Chosen(int index)
{
    QRgb rgb = m_Color;
    if (itemData(index, kCustomRole).toBool()) {
        if (!AskColor()(this, rgb)) {
            // The combo already shows "..." at this point, so a cancel has to put the row of the
            // old colour back.
            SetColor(m_Color);
            return;
        }
    } else {
        rgb = itemData(index).toUInt();
    }
    SetColor(rgb);
    if (OnChange)
        OnChange();
}
