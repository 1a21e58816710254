/*
 * Lets the user pick a palette index by swatch, grid cell, by-layer button or typed text, and
 * shows the colour beside the text. Swatches and grid cells both end in ChooseIndex, which writes
 * the text field; that write fires TextChanged, the same path that typing and the by-layer button
 * take. TextChanged and ChooseIndex both set the chosen index and the preview, and the order in
 * which they do so matters. The grid holds no colours of its own: it asks the form for the palette
 * whenever it paints or shows a hint.
 */
#include "dialogs/FormGetColor.h"

#include "app/core/LangSupport.h"
#include "platform/cadengine/GCadPalette.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
// Palette index of each row of the grid: warm colours meet cold ones in the middle rows.
constexpr int kRowBase[TFormGetColor::GridRows] = {18, 16, 14, 12, 10, 11, 13, 15, 17, 19};

// An empty language string is replaced by the built-in text.
QString Text(int id, const char* fallback)
{
    const QString t = QString::fromLatin1(LoadLangStringA(id));
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

// The leading integer of a text, as the C library's atoi reads it (0 when there is none).
int LeadingInteger(const QString& text)
{
    // Reads an optional sign and then digits up to the first other character: "12abc" gives 12,
    // "-5" gives -5 and "abc" gives 0.
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    long long v = 0;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i)
        if (v < 1000000000LL)
            v = v * 10 + (t[i].unicode() - u'0');
    if (v > 2147483647LL)
        v = 2147483647LL;
    return int(negative ? -v : v);
}
} // namespace

// Moving one column right adds 10 to the row's base. Row 4, column 0 gives 10, and row 9, column
// 23 gives 19 + 230 = 249. The column is not checked, so callers must keep it in range.
int TFormGetColor::GridCellIndex(int row, int column)
{
    if (row < 0 || row >= GridRows)
        return 1;
    return kRowBase[row] + 10 * column;
}

// Swatches 1 to 9 stand for themselves and 10 to 14 give 250 to 254; 15 gives 255, as does a
// number out of range.
int TFormGetColor::QuickSwatchIndex(int swatch)
{
    if (swatch >= 1 && swatch <= 9)
        return swatch;
    if (swatch >= 10 && swatch <= 14)
        return 240 + swatch;
    return 255;
}

TFormGetColor::TFormGetColor(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormGetColor"));
    setWindowTitle(Text(53000, "Colori"));

    GroupStandard = new QGroupBox(Text(53004, "Colori standard"), this);
    GroupStandard->setObjectName(QStringLiteral("GroupStandard"));
    auto* quick = new QHBoxLayout(GroupStandard);
    quick->setSpacing(3);
    for (int i = 0; i < QuickSwatchCount; ++i) {
        auto* b = new QPushButton(GroupStandard);
        b->setObjectName(QStringLiteral("CLS_%1").arg(i + 1));
        b->setFixedSize(20, 20);
        b->setFlat(true);
        b->setAutoFillBackground(true);
        const int index = QuickSwatchIndex(i + 1);
        b->setProperty("tag", index);
        // Reacts to the press rather than the full click, as the grid does. The index is captured
        // by value because the loop variable is gone by then.
        connect(b, &QPushButton::pressed, this, [this, index] { ChooseIndex(index); });
        quick->addWidget(b);
        QuickSwatch[i] = b;
    }

    GroupPalette = new QGroupBox(Text(53005, "Tavolozza"), this);
    auto* palLayout = new QVBoxLayout(GroupPalette);
    // The layout moves the grid under the group box, so the grid reaches the form through its own
    // pointer, not through its parent.
    PaintBoxPal = new TFormGetColorGrid(this);
    PaintBoxPal->setObjectName(QStringLiteral("PaintBoxPal"));
    PaintBoxPal->setMinimumSize(GridColumns * 16, GridRows * 16);
    palLayout->addWidget(PaintBoxPal);

    LabelColorIndex = new QLabel(Text(53006, "Colore:"), this);
    ColorIndex = new QLineEdit(this);
    ColorIndex->setObjectName(QStringLiteral("ColorIndex"));
    ColorPreview = new QFrame(this);
    ColorPreview->setObjectName(QStringLiteral("ColorPreview"));
    ColorPreview->setFrameShape(QFrame::Box);
    ColorPreview->setFixedSize(48, 22);
    ColorPreview->setAutoFillBackground(true);
    BTN_DaLayer = new QPushButton(Text(53001, "Da layer"), this);
    BTN_DaLayer->setObjectName(QStringLiteral("BTN_DaLayer"));
    Button1 = new QPushButton(Text(53002, "OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(Text(53003, "Annulla"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto* row = new QHBoxLayout;
    row->addWidget(LabelColorIndex);
    row->addWidget(ColorIndex, 1);
    row->addWidget(ColorPreview);
    row->addWidget(BTN_DaLayer);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* main = new QVBoxLayout(this);
    main->addWidget(GroupStandard);
    main->addWidget(GroupPalette, 1);
    main->addLayout(row);
    main->addLayout(buttons);

    connect(ColorIndex, &QLineEdit::textChanged, this, &TFormGetColor::TextChanged);
    connect(BTN_DaLayer, &QPushButton::clicked, this, &TFormGetColor::ChooseByLayer);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    SetPreview(0);
}

// The palette is borrowed, so it must stay alive while the dialog uses it. Null is accepted and
// turns the swatches white.
void TFormGetColor::SetPalette(const CGCadPalette* palette)
{
    m_Palette = palette;
    for (int i = 0; i < QuickSwatchCount; ++i) {
        QPalette pal = QuickSwatch[i]->palette();
        const QColor c = m_Palette ? QColor(m_Palette->GetScreenColor(QuickSwatchIndex(i + 1))) : QColor(Qt::white);
        pal.setColor(QPalette::Button, c);
        pal.setColor(QPalette::Window, c);
        QuickSwatch[i]->setPalette(pal);
        // Native styles may ignore a button's palette, so the style sheet sets the face colour
        // too.
        QuickSwatch[i]->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(c.name()));
    }
    PaintBoxPal->update();
}

void TFormGetColor::ChooseIndex(int index)
{
    QString name = m_Palette ? m_Palette->GetColorName(index) : QString();
    if (name.isEmpty())
        name = QString::number(index);
    // Fires TextChanged at once, which may store the first entry of that name. If entries 12 and
    // 40 share a name, a click on 40 stores 12 here and 40 just below. An unchanged text fires
    // nothing, another reason to set the index and preview directly.
    ColorIndex->setText(name);
    // The click's own index wins over a name that two palette entries share.
    m_ColorIndex = index;
    SetPreview(index);
}

// The index is not set here: with a palette present, TextChanged reads the new text and stores it.
void TFormGetColor::ChooseByLayer()
{
    ColorIndex->setText(QStringLiteral("0"));
}

void TFormGetColor::TextChanged(const QString& text)
{
    if (!m_Palette)
        return;
    int index = -1;
    for (int i = 1; i < m_Palette->GetPalCount(); ++i) {
        const QString name = m_Palette->GetColorName(i);
        // Unnamed entries are skipped, or an emptied field would match one of them instead of
        // giving 0. Among equal names the lowest index wins.
        if (!name.isEmpty() && QString::compare(name, text, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    // Names are tried before numbers, so an entry named "7" would win over index 7. Text that is
    // no name and has no leading number gives 0.
    if (index < 0)
        index = LeadingInteger(text);
    SetPreview(index);
    m_ColorIndex = index;
}

void TFormGetColor::SetPreview(int index)
{
    const QColor c = (index < 1 || !m_Palette) ? QColor(Qt::white) : QColor(m_Palette->GetColor(index, 0xFFFFFFFF));
    QPalette pal = ColorPreview->palette();
    pal.setColor(QPalette::Window, c);
    ColorPreview->setPalette(pal);
}

// ---- grid ----

TFormGetColorGrid::TFormGetColorGrid(TFormGetColor* form) : QWidget(form), m_Form(form)
{
    // Without tracking, move events arrive only while a button is held, and hints would not follow
    // the pointer.
    setMouseTracking(true);
}

// The point returned holds the row in x and the column in y. At 384 x 160 pixels a cell is 16 x
// 16, so position (40, 20) gives row 1, column 2, which is palette index 36. The minimum of 1
// avoids dividing by zero in a very small widget.
QPoint TFormGetColorGrid::CellAt(const QPoint& pos) const
{
    const int w = std::max(1, width() / TFormGetColor::GridColumns);
    const int h = std::max(1, height() / TFormGetColor::GridRows);
    return QPoint(pos.y() / h, pos.x() / w);
}

void TFormGetColorGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const CGCadPalette* pal = m_Form->GetPalette();
    if (!pal)
        return;
    const int w = width() / TFormGetColor::GridColumns;
    const int h = height() / TFormGetColor::GridRows;
    for (int r = 0; r < TFormGetColor::GridRows; ++r)
        for (int c = 0; c < TFormGetColor::GridColumns; ++c)
            p.fillRect(QRect(QPoint(c * w, r * h), QPoint(c * w + w - 1, r * h + h - 1)),
                       QColor(pal->GetScreenColor(TFormGetColor::GridCellIndex(r, c))));
}

void TFormGetColorGrid::mouseMoveEvent(QMouseEvent* e)
{
    const CGCadPalette* pal = m_Form->GetPalette();
    if (!pal)
        return;
    const QPoint cell = CellAt(e->position().toPoint());
    const QString name = pal->GetColorName(TFormGetColor::GridCellIndex(cell.x(), cell.y()));
    setToolTip(name);
    QToolTip::showText(e->globalPosition().toPoint(), name, this);
}

// Works without a palette too: ChooseIndex then shows the bare number.
void TFormGetColorGrid::mousePressEvent(QMouseEvent* e)
{
    const QPoint cell = CellAt(e->position().toPoint());
    m_Form->ChooseIndex(TFormGetColor::GridCellIndex(cell.x(), cell.y()));
}
