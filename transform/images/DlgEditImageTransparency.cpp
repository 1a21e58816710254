/*
 * Edits the transparency settings of one image and shows the effect on the image while the dialog
 * is open. The handlers change m_Working, a decoded copy of the settings, and end in Preview,
 * which writes either that copy or the initial bytes to the image. ShowWorking goes the other way
 * and loads the widgets from m_Working, with m_Busy set so that their signals do not count as
 * input. OK writes the working copy and cancelling puts the initial bytes back, both through
 * Write.
 */
#include "transform/images/DlgEditImageTransparency.h"

#include "app/core/LangSupport.h"
#include "document/DocumentRepaint.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {
// One function for all dialogs of the process, replaced through SetColorAsker. It gets the colour
// to start from and returns false, with the colour unchanged, when the user cancels.
TDlgEditImageTransparency::TColorAsker& Asker()
{
    static TDlgEditImageTransparency::TColorAsker asker = [](QWidget* owner, QRgb& colour) {
        const QColor c = QColorDialog::getColor(QColor::fromRgb(colour), owner);
        // Qt returns an invalid colour when its dialog is cancelled.
        if (!c.isValid())
            return false;
        colour = c.rgb();
        return true;
    };
    return asker;
}

QSlider* Slider(QWidget* parent, const char* name, int max)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, max);
    return s;
}

QCheckBox* Check(QWidget* parent, const char* name, int text)
{
    auto* c = new QCheckBox(LoadLangString(text), parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

QPushButton* Button(QWidget* parent, const char* name, int text)
{
    auto* b = new QPushButton(LoadLangString(text), parent);
    b->setObjectName(QLatin1String(name));
    // Buttons in a QDialog are auto-default, so Enter would press the one with the focus. Switched
    // off, Enter stays with the default button, btnOk.
    b->setAutoDefault(false);
    return b;
}

// MulDiv as the track bars use it: rounded.
int MulDivRound(int a, int b, int c)
{
    // Adds half the divisor before dividing, which rounds to nearest for values that are not
    // negative: 50 * 255 / 100 = 127.5 gives 25600 / 200 = 128. The 64-bit product cannot
    // overflow.
    return int((int64_t(a) * b * 2 + c) / (int64_t(c) * 2));
}

QPixmap Swatch(QRgb colour)
{
    QPixmap pm(16, 12);
    pm.fill(QColor::fromRgb(colour));
    return pm;
}
} // namespace

// Returns the previous function so that the caller can put it back. The new one must be callable,
// since it is called without a test.
TDlgEditImageTransparency::TColorAsker TDlgEditImageTransparency::SetColorAsker(TColorAsker asker)
{
    TColorAsker old = Asker();
    Asker() = std::move(asker);
    return old;
}

TDlgEditImageTransparency::TDlgEditImageTransparency(QWidget* owner, CEntityImage* image,
                                                     std::function<void()> onChange)
    : QDialog(owner), m_Image(image), m_OnChange(std::move(onChange))
{
    setObjectName(QStringLiteral("DlgEditImageTransparency"));
    setWindowTitle(LoadLangString(43000));
    // Without an image the dialog works on default settings and Write does nothing. The pointer is
    // used until the dialog ends, so the image has to live that long.
    if (m_Image) {
        // The raw bytes are kept beside the decoded settings, since restoring has to give back
        // exactly these.
        m_InitialBytes = m_Image->GetTransparency();
        m_Initial = STranspSettings::FromBytes(m_InitialBytes);
    }
    m_Working = m_Initial;

    cbMode = new QComboBox(this);
    cbMode->setObjectName(QStringLiteral("cbMode"));
    // The position in the list is the value stored in Mode, so the order of these five entries
    // matters.
    for (int id = 43009; id <= 43013; ++id)
        cbMode->addItem(LoadLangString(id));
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));

    // Off
    auto* off = new QWidget(pages);
    (new QVBoxLayout(off))->addWidget(new QLabel(LoadLangString(43015), off));
    // Global
    auto* global = new QWidget(pages);
    tbGlobal = Slider(global, "tbGlobal", 100);
    auto* gl = new QGridLayout(global);
    gl->addWidget(new QLabel(LoadLangString(43026), global), 0, 0, 1, 3);
    gl->addWidget(new QLabel(LoadLangString(43028), global), 1, 0);
    gl->addWidget(tbGlobal, 1, 1);
    gl->addWidget(new QLabel(LoadLangString(43029), global), 1, 2);
    // By colours
    auto* colours = new QWidget(pages);
    lbColorList = new QListWidget(colours);
    lbColorList->setObjectName(QStringLiteral("lbColorList"));
    btnAddColor = Button(colours, "btnAddColor", 43001);
    btnDelCurrColor = Button(colours, "btnDelCurrColor", 43004);
    btnDelAllColors = Button(colours, "btnDelAllColors", 43003);
    cbByColorsInvLogic = Check(colours, "cbByColorsInvLogic", 43006);
    auto* cl = new QGridLayout(colours);
    cl->addWidget(new QLabel(LoadLangString(43032), colours), 0, 0, 1, 2);
    cl->addWidget(lbColorList, 1, 0, 4, 1);
    cl->addWidget(btnAddColor, 1, 1);
    cl->addWidget(btnDelCurrColor, 2, 1);
    cl->addWidget(btnDelAllColors, 3, 1);
    cl->addWidget(cbByColorsInvLogic, 5, 0, 1, 2);
    // By luminosity
    auto* lum = new QWidget(pages);
    tbLumMin = Slider(lum, "tbLumMin", 255);
    tbLumMax = Slider(lum, "tbLumMax", 255);
    cbLumInverseLogic = Check(lum, "cbLumInverseLogic", 43008);
    auto* ll = new QGridLayout(lum);
    ll->addWidget(new QLabel(LoadLangString(43016), lum), 0, 0, 1, 3);
    ll->addWidget(new QLabel(LoadLangString(43017), lum), 1, 0);
    ll->addWidget(tbLumMin, 1, 1);
    ll->addWidget(new QLabel(LoadLangString(43018), lum), 2, 0);
    ll->addWidget(tbLumMax, 2, 1);
    // Both labels share one grid cell, one at each end of the sliders above.
    ll->addWidget(new QLabel(LoadLangString(43019), lum), 3, 1, Qt::AlignLeft);
    ll->addWidget(new QLabel(LoadLangString(43020), lum), 3, 1, Qt::AlignRight);
    ll->addWidget(cbLumInverseLogic, 4, 0, 1, 3);
    // Alpha
    auto* alpha = new QWidget(pages);
    cbInvertAlphaChannel = Check(alpha, "cbInvertAlphaChannel", 43007);
    auto* al = new QVBoxLayout(alpha);
    al->addWidget(new QLabel(LoadLangString(43024), alpha));
    al->addWidget(cbInvertAlphaChannel);
    al->addStretch(1);
    // Same order as the entries of cbMode: ShowWorking sets both from one index, and a page out of
    // place would show under the wrong mode.
    for (QWidget* page : {off, global, colours, lum, alpha})
        pages->addWidget(page);

    cbForceColor = Check(this, "cbForceColor", 43041);
    labelForcedColor = new QLabel(LoadLangString(43042), this);
    labelForcedColor->setObjectName(QStringLiteral("labelForcedColor"));
    panelForcedColor = new QLabel(this);
    panelForcedColor->setObjectName(QStringLiteral("panelForcedColor"));
    panelForcedColor->setFixedSize(40, 18);
    panelForcedColor->setAutoFillBackground(true);
    btnChangeForcedColor = Button(this, "btnChangeForcedColor", 43043);
    cbPreview = Check(this, "cbPreview", 43014);
    // Checked before its signal is connected, so nothing is written to the image while the dialog
    // is being built.
    cbPreview->setChecked(true);
    btnOk = new QPushButton(LoadLangString(43005), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = Button(this, "btnCancel", 43002);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(LoadLangString(43035), this));
    top->addWidget(cbMode, 1);
    auto* force = new QHBoxLayout;
    force->addWidget(cbForceColor);
    force->addWidget(labelForcedColor);
    force->addWidget(panelForcedColor);
    force->addWidget(btnChangeForcedColor);
    force->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cbPreview);
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pages, 1);
    layout->addLayout(force);
    layout->addLayout(bottom);

    connect(cbMode, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_Busy)
            return;
        // An empty selection is reported as -1 and counts as mode 0.
        m_Working.Mode = uint32_t(std::max(index, 0));
        ShowWorking();
    });
    connect(tbGlobal, &QSlider::valueChanged, this, [this](int pos) {
        if (m_Busy)
            return;
        // The slider runs against the stored level: 0 stores 255 and 100 stores 0. Position 30
        // gives 76.5, rounded to 77, and stores 178.
        m_Working.GlobalLevel = uint8_t(255 - MulDivRound(pos, 255, 100));
        Preview();
    });
    connect(cbByColorsInvLogic, &QCheckBox::toggled, this, [this](bool on) {
        if (m_Busy)
            return;
        // The box is the reverse of the stored flag: checked stores 0.
        m_Working.ColorLogic = on ? 0 : 1;
        Preview();
    });
    connect(cbLumInverseLogic, &QCheckBox::toggled, this, [this](bool on) {
        if (m_Busy)
            return;
        m_Working.LumLogic = on ? 0 : 1;
        Preview();
    });
    connect(cbInvertAlphaChannel, &QCheckBox::toggled, this, [this](bool on) {
        if (m_Busy)
            return;
        m_Working.InvertAlpha = on ? 1 : 0;
        Preview();
    });
    connect(tbLumMin, &QSlider::valueChanged, this, [this](int pos) {
        if (m_Busy)
            return;
        m_Working.LumMin = uint8_t(pos);
        // Keeps LumMin at or below LumMax by taking the other limit along: moving the minimum to
        // 200 with the maximum at 150 sets both to 200. m_Busy silences the handler of the other
        // slider, so the image is written once, with both values in place.
        if (m_Working.LumMax < m_Working.LumMin) {
            m_Working.LumMax = m_Working.LumMin;
            m_Busy = true;
            tbLumMax->setValue(pos);
            m_Busy = false;
        }
        Preview();
    });
    connect(tbLumMax, &QSlider::valueChanged, this, [this](int pos) {
        if (m_Busy)
            return;
        m_Working.LumMax = uint8_t(pos);
        // The same rule from the other side: a maximum moved below the minimum pulls the minimum
        // down.
        if (m_Working.LumMin > m_Working.LumMax) {
            m_Working.LumMin = m_Working.LumMax;
            m_Busy = true;
            tbLumMin->setValue(pos);
            m_Busy = false;
        }
        Preview();
    });
    // Reacts to clicked, which setChecked does not emit, so ShowWorking cannot trigger it and no
    // test of m_Busy is needed.
    connect(cbForceColor, &QCheckBox::clicked, this, [this](bool on) {
        m_Working.ForceColor = on ? 1 : 0;
        ShowWorking();
    });
    connect(btnChangeForcedColor, &QPushButton::clicked, this, [this] {
        // The record holds the colour in another form than Qt, so it is converted on the way out
        // and back. Cancelling leaves it as it was.
        QRgb c = imgColorRefToRgb(m_Working.ForcedColor);
        if (!Asker()(this, c))
            return;
        m_Working.ForcedColor = imgRgbToColorRef(c);
        ShowWorking();
    });
    connect(btnAddColor, &QPushButton::clicked, this, [this] { AddColor(); });
    connect(btnDelCurrColor, &QPushButton::clicked, this, [this] { DeleteColor(); });
    connect(btnDelAllColors, &QPushButton::clicked, this, [this] { DeleteAllColors(); });
    connect(cbPreview, &QCheckBox::toggled, this, [this] { Preview(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TDlgEditImageTransparency::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The widgets get their values here, not in the constructor. As this ends in Preview, showing
    // the dialog already writes to the image if the settings encode to other bytes than it holds.
    ShowWorking();
}

void TDlgEditImageTransparency::ShowWorking()
{
    m_Busy = true;
    // A mode outside 1 to 4 is shown as the first page, but m_Working keeps its value until the
    // user picks another mode.
    const int mode = m_Working.Mode >= 1 && m_Working.Mode <= 4 ? int(m_Working.Mode) : 0;
    cbMode->setCurrentIndex(mode);
    pages->setCurrentIndex(mode);
    // The reverse of the tbGlobal handler: level 178 gives 77 * 100 / 255, rounded to 30. Level
    // 254 shows as 0 yet stays 254, because the slider's handler is muted here.
    tbGlobal->setValue(MulDivRound(255 - m_Working.GlobalLevel, 100, 255));
    FillColorRows(0);
    cbByColorsInvLogic->setChecked(m_Working.ColorLogic == 0);
    tbLumMin->setValue(m_Working.LumMin);
    tbLumMax->setValue(m_Working.LumMax);
    cbLumInverseLogic->setChecked(m_Working.LumLogic == 0);
    cbInvertAlphaChannel->setChecked(m_Working.InvertAlpha != 0);
    cbForceColor->setChecked(m_Working.ForceColor != 0);
    QPalette pal = panelForcedColor->palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(imgColorRefToRgb(m_Working.ForcedColor)));
    panelForcedColor->setPalette(pal);
    for (QWidget* w : {static_cast<QWidget*>(labelForcedColor), static_cast<QWidget*>(panelForcedColor),
                       static_cast<QWidget*>(btnChangeForcedColor)})
        w->setEnabled(m_Working.ForceColor != 0);
    // Has to be cleared before Preview, which returns at once while it is set.
    m_Busy = false;
    Preview();
}

// A row's position is its index in Colors, though the label counts from 1; DeleteColor relies on
// this. The position to select is clamped, so a caller may pass one that has just gone.
void TDlgEditImageTransparency::FillColorRows(int select)
{
    lbColorList->clear();
    // The count comes from the image's data, so it is capped to keep the loop inside the array.
    for (uint32_t i = 0; i < std::min(uint32_t(m_Working.ColorCount), uint32_t(STranspSettings::kMaxColors)); ++i)
        lbColorList->addItem(new QListWidgetItem(QIcon(Swatch(imgColorRefToRgb(m_Working.Colors[i]))),
                                                 QString::number(i + 1)));
    if (lbColorList->count() > 0)
        lbColorList->setCurrentRow(std::clamp(select, 0, lbColorList->count() - 1));
}

void TDlgEditImageTransparency::Tell(int messageId)
{
    brvMsgBox(this, LoadLangString(messageId), windowTitle(), MB_OK | MB_ICONINFORMATION);
}

void TDlgEditImageTransparency::AddColor()
{
    // Guarantees a free slot for the new colour, and is tested before the user is asked to choose
    // one.
    if (m_Working.ColorCount >= uint32_t(STranspSettings::kMaxColors)) {
        Tell(21000);
        return;
    }
    QRgb c = qRgb(255, 255, 255);
    if (!Asker()(this, c))
        return;
    const uint32_t ref = imgRgbToColorRef(c);
    // The record is packed: its colours are read through it, never through a plain pointer.
    for (uint32_t i = 0; i < m_Working.ColorCount; ++i)
        if (m_Working.Colors[i] == ref) {
            Tell(21001);
            return;
        }
    // The first free slot is at the old count. The new colour becomes the last row and is
    // selected.
    m_Working.Colors[m_Working.ColorCount++] = ref;
    FillColorRows(int(m_Working.ColorCount) - 1);
    Preview();
}

void TDlgEditImageTransparency::DeleteColor()
{
    if (m_Working.ColorCount == 0) {
        Tell(21002);
        return;
    }
    const int row = lbColorList->currentRow();
    // The list may have no current row, which gives -1.
    if (row < 0 || row >= int(m_Working.ColorCount)) {
        Tell(21003);
        return;
    }
    // Closes the gap. With 4 colours and row 1, the 2 entries behind it move from 2 and 3 to 1 and
    // 2, and slot 3 is zeroed. For the last row nothing is moved.
    std::memmove(&m_Working.Colors[row], &m_Working.Colors[row + 1],
                 (size_t(m_Working.ColorCount) - size_t(row) - 1) * sizeof m_Working.Colors[0]);
    m_Working.Colors[--m_Working.ColorCount] = 0;
    // Selects the colour that moved up into the row, or the new last one.
    FillColorRows(row);
    Preview();
}

void TDlgEditImageTransparency::DeleteAllColors()
{
    if (m_Working.ColorCount == 0) {
        Tell(21004);
        return;
    }
    std::memset(m_Working.Colors, 0, sizeof m_Working.Colors); // packed: no pointer to its members
    m_Working.ColorCount = 0;
    FillColorRows(0);
    Preview();
}

void TDlgEditImageTransparency::Preview()
{
    if (m_Busy)
        return;
    // With the box unchecked the image shows its initial look while the edits stay in m_Working,
    // so checking it again brings them back.
    cbPreview->isChecked() ? ApplyWorking() : RestoreInitial();
}

void TDlgEditImageTransparency::Write(const QByteArray& bytes)
{
    // Equal bytes end here, so a change that makes no difference costs no repaint and no callback.
    if (!m_Image || m_Image->GetTransparency() == bytes)
        return;
    m_Image->SetTransparency(bytes);
    // The views are repainted before m_OnChange runs, so the callback finds the new settings
    // already in the image.
    if (CCadManager* m = m_Image->GetCadManager())
        RepaintAllViews(m);
    if (m_OnChange)
        m_OnChange();
}

void TDlgEditImageTransparency::ApplyWorking()
{
    Write(m_Working.ToBytes());
}

void TDlgEditImageTransparency::RestoreInitial()
{
    Write(m_InitialBytes); // exactly as it was, also a blob the settings do not read
}

void TDlgEditImageTransparency::OnOk()
{
    // By colours with no colour writes nothing: the image keeps its initial look rather than
    // whatever the preview left.
    if (m_Working.Mode == STranspSettings::ModeByColors && m_Working.ColorCount == 0) {
        Tell(21005);
        RestoreInitial();
    } else {
        // Needed even with the preview on display, as the box may be unchecked and the image then
        // still holds its initial bytes.
        ApplyWorking();
    }
    done(ResultOk);
}

// Qt also calls this for Escape and for closing the window, so those restore the image just as the
// Cancel button does.
void TDlgEditImageTransparency::reject()
{
    RestoreInitial();
    done(ResultCancel);
}
