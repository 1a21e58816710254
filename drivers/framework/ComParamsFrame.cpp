/*
 * Edits a serial settings record through combo boxes and text fields and copies it into the line
 * parameters of a channel. Changes flow one way: a control signals, its handler rebuilds that part
 * of m_settings, and Settings and ApplyToChannel read the result. SetSettings goes the other way,
 * filling the controls from a record and then running the same handlers, so the record ends up
 * holding what the controls can express. While controls are filled by code, m_updating must be
 * true, or the handlers would store half-filled states. DecodeSequence and EncodeSequence
 * translate between byte sequences and their editable text.
 */
#include "drivers/framework/ComParamsFrame.h"

#include "platform/core/SerialChannel.h"
#include "platform/strings/Cp1252.h"
#include "platform/ui/SerialPortsCombo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kDefaultTimeoutS = 10;
constexpr int32_t kLongestTimeoutS = 3600;

// The port list widens its drop-down to its longest device path.
class TPortCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Measures the entries each time the list opens, because they can change after construction.
    // The minimum width has to be set before the base class call that shows the view, and it only
    // ever grows.
    void showPopup() override
    {
        int widest = 0;
        for (int i = 0; i < count(); ++i)
            widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
        int need = widest + 8;
        // With more entries than fit, a vertical scroll bar takes part of the width, so its extent
        // is added or the longest path would be cut.
        if (count() > maxVisibleItems())
            need += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        if (view()->width() < need)
            view()->setMinimumWidth(need);
        QComboBox::showPopup();
    }
};

QComboBox* NewCombo(QWidget* parent, const char* name, const QStringList& items, int selected = 0)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setCurrentIndex(selected);
    return c;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QString LinkHtml(const QString& caption)
{
    return QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped());
}

} // namespace

TComParamsFrame::TComParamsFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TComParamsFrame"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);

    cbPort = new TPortCombo(this);
    cbPort->setObjectName(QStringLiteral("cbPort"));
    cbPort->setMaxVisibleItems(20);
    for (int i = 1; i <= 9; ++i)
        cbPort->addItem(QStringLiteral("COM%1").arg(i));
    cbBaudRate =
        NewCombo(this, "cbBaudRate",
                 {QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                  QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")});
    cbDataBits = NewCombo(this, "cbDataBits",
                          {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")}, 3);
    cbParity = NewCombo(this, "cbParity",
                        {QStringLiteral("Nessuna"), QStringLiteral("Pari"), QStringLiteral("Dispari"),
                         QStringLiteral("Mark"), QStringLiteral("Space")});
    cbStopBits = NewCombo(this, "cbStopBits", {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")});
    cbFlowControl = NewCombo(this, "cbFlowControl",
                             {QStringLiteral("Nessuno"), QStringLiteral("Hardware"), QStringLiteral("XOn/XOff")});

    // The position in both arrays is also the offset of the caption's text id in SetTexts. Slot 6
    // stays null because that id belongs to the link; 0 to 5 pair with the combos, 8 to 14 with
    // the sequence edits, and 15 and 16 frame the time-out.
    const char* const captionNames[17] = {"lblPort",    "TBXLabel2",  "TBXLabel6",  "TBXLabel4",  "TBXLabel5",
                                          "TBXLabel3",  nullptr,      "TBXLabel7",  "TBXLabel8",  "TBXLabel9",
                                          "TBXLabel10", "TBXLabel16", "TBXLabel11", "TBXLabel13", "TBXLabel15",
                                          "TBXLabel12", "TBXLabel14"};
    const char* const captionTexts[17] = {"Porta",       "Velocità",
                                          "Bit dati",    "Parità",
                                          "Bit di stop", "Controllo flusso",
                                          nullptr,       "Caratteri di controllo",
                                          "XOn",         "XOff",
                                          "BoF",         "BoT",
                                          "EoL",         "EoT",
                                          "EoF",         "Time-out",
                                          "secondi"};
    for (int i = 0; i < 17; ++i)
        if (captionNames[i])
            m_captions[i] = NewLabel(this, captionNames[i], QString::fromUtf8(captionTexts[i]));

    m_linkCaption[0] = QStringLiteral("Avanzate >>");
    m_linkCaption[1] = QStringLiteral("<< Avanzate");
    TBXLink1 = NewLabel(this, "TBXLink1", LinkHtml(m_linkCaption[0]));
    TBXLink1->setTextFormat(Qt::RichText);
    connect(TBXLink1, &QLabel::linkActivated, this, [this] { TBXLink1Click(); });

    QComboBox* combos[6] = {cbPort, cbBaudRate, cbDataBits, cbParity, cbStopBits, cbFlowControl};
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(m_captions[i], i, 0);
        grid->addWidget(combos[i], i, 1, 1, 2);
        connect(combos[i], &QComboBox::currentIndexChanged, this, [this] { StoreComboSettings(); });
    }
    grid->addWidget(TBXLink1, 6, 0, 1, 3);

    apFlowControlChars = new QWidget(this);
    apFlowControlChars->setObjectName(QStringLiteral("apFlowControlChars"));
    auto* adv = new QGridLayout(apFlowControlChars);
    adv->setContentsMargins(0, 0, 0, 0);
    adv->addWidget(m_captions[7], 0, 0, 1, 3);
    const char* const editNames[SeqCount] = {"edXOn", "edXOff", "edBof", "edBot", "edEol", "edEot", "edEof"};
    const char* const previewNames[SeqCount] = {"lblXOn", "lblXOff", "lblBof", "lblBot", "lblEol", "lblEot", "lblEof"};
    const char* const editTexts[SeqCount] = {"17", "19", "", "", "13,10", "", ""};
    // The loop index is the Seq value, so the three arrays must keep the order of that enum. The
    // captions start at slot 8, which pairs SeqXOn with m_captions[8] and SeqEof with
    // m_captions[14].
    for (int i = 0; i < SeqCount; ++i) {
        auto* e = new QLineEdit(QLatin1String(editTexts[i]), apFlowControlChars);
        e->setObjectName(QLatin1String(editNames[i]));
        // Only XOn and XOff can be typed in. The framing edits still receive text from
        // SetSettings, and textChanged fires for that too.
        e->setReadOnly(i >= SeqBof);
        m_edits[i] = e;
        m_previews[i] = NewLabel(apFlowControlChars, previewNames[i], QStringLiteral("###"));
        adv->addWidget(m_captions[8 + i], i + 1, 0);
        adv->addWidget(e, i + 1, 1);
        adv->addWidget(m_previews[i], i + 1, 2);
        connect(e, &QLineEdit::textChanged, this, [this, i] { SequenceChanged(i); });
    }
    edTimeout = new QLineEdit(QStringLiteral("10"), apFlowControlChars);
    edTimeout->setObjectName(QStringLiteral("edTimeout"));
    adv->addWidget(m_captions[15], SeqCount + 1, 0);
    adv->addWidget(edTimeout, SeqCount + 1, 1);
    adv->addWidget(m_captions[16], SeqCount + 1, 2);
    connect(edTimeout, &QLineEdit::textChanged, this, [this] { TimeoutChanged(); });
    grid->addWidget(apFlowControlChars, 7, 0, 1, 3);
    grid->setRowStretch(8, 1);
    apFlowControlChars->hide();

    // The record starts from the panel's own defaults.
    m_updating = true;
    // Filling the list can move its current index, which would call StoreComboSettings; the guard
    // holds that back until the list is complete.
    brvCoreKFillSerialPortsCombo(cbPort);
    m_updating = false;
    m_settings.Size = sizeof(TDRSerialSettings);
    // The initial texts and indexes were set before the signals were connected, so no handler has
    // run yet. These two calls bring the record and the previews in line with what the controls
    // show.
    StoreComboSettings();
    RunEditHandlers();
}

QLineEdit* TComParamsFrame::SeqEdit(int which) const
{
    return m_edits[which];
}

QLabel* TComParamsFrame::SeqLabel(int which) const
{
    return m_previews[which];
}

// Ids are offsets from firstId: 0 to 16 captions (6 is the link while the advanced part is
// hidden), 17 to 21 parity, 22 to 24 flow control, 25 the hint and 26 the link while it is shown.
// With 50000 the parity items come from 50017 to 50021. Items are renamed in place, so the
// selected indexes and the record stay as they are.
void TComParamsFrame::SetTexts(int32_t firstId, const TTextSource& text)
{
    if (!text)
        return;
    m_text = text;
    m_firstId = firstId;
    m_updating = true;
    for (int i = 0; i < 17; ++i)
        if (m_captions[i])
            m_captions[i]->setText(text(firstId + i));
    m_linkCaption[0] = text(firstId + 6);
    m_linkCaption[1] = text(firstId + 26);
    TBXLink1->setText(LinkHtml(m_linkCaption[apFlowControlChars->isHidden() ? 0 : 1]));
    for (int i = 0; i < 5; ++i)
        cbParity->setItemText(i, text(firstId + 17 + i));
    for (int i = 0; i < 3; ++i)
        cbFlowControl->setItemText(i, text(firstId + 22 + i));
    const QString hint = text(firstId + 25);
    for (int i = SeqBof; i <= SeqEof; ++i)
        m_edits[i]->setToolTip(hint);
    m_updating = false;
}

void TComParamsFrame::TBXLink1Click()
{
    // isHidden reports the panel's own flag, whereas isVisible would also be false while the form
    // itself is not yet on screen, and the link would then never collapse the panel.
    const bool show = apFlowControlChars->isHidden();
    apFlowControlChars->setVisible(show);
    TBXLink1->setText(LinkHtml(m_linkCaption[show ? 1 : 0]));
}

// Rebuilds all six combo values at once, whichever combo changed. The speed and data bits are read
// from the item text; parity, stop bits and flow control from the index, since their texts are
// translated.
void TComParamsFrame::StoreComboSettings()
{
    if (m_updating)
        return;
    auto number = [](QComboBox* c, uint32_t fallback) {
        bool ok = false;
        const uint32_t v = c->currentIndex() >= 0 ? c->currentText().trimmed().toUInt(&ok) : 0;
        return ok ? v : fallback;
    };
    // The port number is the item's data, not its text; an entry without data, or no selection,
    // gives 0.
    m_settings.Port = cbPort->currentIndex() >= 0 ? cbPort->currentData().toUInt() : 0;
    m_settings.BaudRate = number(cbBaudRate, 9600);
    m_settings.DataBits = number(cbDataBits, 8);
    const int parity = cbParity->currentIndex();
    // The list order differs from the stored code: index 1 (Pari) is stored as 2 and index 2
    // (Dispari) as 1, while 3 and 4 keep their number. SetSettings applies the same swap
    // backwards, so both must change together.
    m_settings.Parity = parity == 1 ? 2 : parity == 2 ? 1 : parity == 3 || parity == 4 ? uint32_t(parity) : 0;
    const int stop = cbStopBits->currentIndex();
    m_settings.StopBits = stop == 1 ? 1 : stop == 2 ? 2 : 0;
    const int flow = cbFlowControl->currentIndex();
    // Swapped in the same way: hardware is list index 1 but code 2, XOn/XOff is index 2 but code
    // 1.
    m_settings.FlowControl = flow == 1 ? 2 : flow == 2 ? 1 : 0;
}

void TComParamsFrame::SequenceChanged(int which)
{
    if (m_updating)
        return;
    std::string bytes = DecodeSequence(m_edits[which]->text());
    // An end of line is never left empty: clearing the field gives CR LF. The other framing
    // sequences may be empty.
    if (which == SeqEol && bytes.empty())
        bytes = "\r\n";
    m_sequences[which] = bytes;
    QString preview(u'\'');
    for (char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        // Control characters, spaces and bytes from 128 up appear as a middle dot, so 13,10 is
        // previewed as two dots between quotes.
        preview += b <= 32 || b >= 128 ? QChar(0x00B7) : QChar(b);
    }
    preview += u'\'';
    m_previews[which]->setText(preview);

    // A flow-control character is a single byte: only the first decoded one counts, and an empty
    // field falls back to 17 or 19.
    if (which == SeqXOn)
        m_settings.XOnChar = bytes.empty() ? 17 : static_cast<uint8_t>(bytes[0]);
    else if (which == SeqXOff)
        m_settings.XOffChar = bytes.empty() ? 19 : static_cast<uint8_t>(bytes[0]);
    else {
        // The order must match the enum from SeqBof on. The size of BOF stands for all five
        // fields, so they have to stay equally long.
        char* fields[] = {m_settings.BOF, m_settings.BOT, m_settings.EOL, m_settings.EOT, m_settings.EOF_};
        char* field = fields[which - SeqBof];
        // Clearing the whole field first removes the rest of a longer earlier sequence and
        // supplies the ending zero. The text 13,0,10 then leaves just 13 in the record.
        std::memset(field, 0, sizeof m_settings.BOF);
        // At most 31 bytes and always zero-ended; a byte 0 ends the sequence.
        for (size_t i = 0; i < bytes.size() && i < sizeof m_settings.BOF - 1 && bytes[i] != 0; ++i)
            field[i] = bytes[i];
    }
}

void TComParamsFrame::TimeoutChanged()
{
    if (m_updating)
        return;
    bool ok = false;
    int32_t seconds = edTimeout->text().trimmed().toInt(&ok);
    // 0 would fail every request at once and a negative value wraps to weeks.
    if (!ok || seconds < 1 || seconds > kLongestTimeoutS)
        seconds = kDefaultTimeoutS;
    m_settings.TimeoutMs = static_cast<uint32_t>(seconds) * 1000;
}

void TComParamsFrame::RunEditHandlers()
{
    for (int i = 0; i < SeqCount; ++i)
        SequenceChanged(i);
    TimeoutChanged();
}

void TComParamsFrame::SetSettings(const TDRSerialSettings& settings)
{
    // Each setter below would otherwise fire a handler that overwrites m_settings from controls
    // still showing the previous record.
    m_updating = true;
    m_settings = settings;
    m_settings.Size = sizeof(TDRSerialSettings);
    int port = brvCoreKGetPortIndexInPortsCombo(cbPort, settings.Port);
    // A port missing from the list selects the first entry; with an empty list the index stays
    // negative and StoreComboSettings writes port 0.
    if (port < 0 && cbPort->count() > 0)
        port = 0;
    cbPort->setCurrentIndex(port);
    // Index 3 is the fallback for both lists, as it is 9600 among the speeds and 8 among the data
    // bits. A speed of 14400 is therefore shown, and later stored, as 9600.
    auto select = [](QComboBox* c, uint32_t value) {
        const int i = c->findText(QString::number(value));
        c->setCurrentIndex(i >= 0 ? i : 3);
    };
    select(cbBaudRate, settings.BaudRate);
    select(cbDataBits, settings.DataBits);
    const uint32_t p = settings.Parity;
    cbParity->setCurrentIndex(p == 1 ? 2 : p == 2 ? 1 : p == 3 || p == 4 ? int(p) : 0);
    cbStopBits->setCurrentIndex(settings.StopBits == 1 ? 1 : settings.StopBits == 2 ? 2 : 0);
    cbFlowControl->setCurrentIndex(settings.FlowControl == 1 ? 2 : settings.FlowControl == 2 ? 1 : 0);
    m_edits[SeqXOn]->setText(QString::number(settings.XOnChar));
    m_edits[SeqXOff]->setText(QString::number(settings.XOffChar));
    const char* fields[] = {settings.BOF, settings.BOT, settings.EOL, settings.EOT, settings.EOF_};
    for (int i = SeqBof; i <= SeqEof; ++i) {
        const char* f = fields[i - SeqBof];
        // strnlen keeps the read inside the field even when the record holds no ending zero.
        m_edits[i]->setText(EncodeSequence(std::string_view(f, strnlen(f, sizeof settings.BOF))));
    }
    // Whole seconds only: 2500 ms shows as 2 and is stored back as 2000, while 500 ms shows as 0,
    // which TimeoutChanged replaces with 10 seconds.
    edTimeout->setText(QString::number(settings.TimeoutMs / 1000));
    m_updating = false;
    StoreComboSettings();
    RunEditHandlers();
}

void TComParamsFrame::ApplyToChannel(ISerialChannel* channel) const
{
    if (!channel)
        return;
    // Starting from the channel's current parameters preserves whatever the panel does not set,
    // including its XOn and XOff characters when software flow control is off.
    TSerialLineParams p = channel->GetLineParameters();
    p.Port = static_cast<uint16_t>(m_settings.Port);
    p.BaudRate = m_settings.BaudRate;
    p.DataBits = static_cast<uint16_t>(m_settings.DataBits);
    p.Parity = static_cast<uint16_t>(m_settings.Parity >= 1 && m_settings.Parity <= 4 ? m_settings.Parity : 0);
    p.StopBits = m_settings.StopBits == 2 ? 2 : 0;
    if (m_settings.FlowControl == 1) {
        p.FlowControl = 1;
        // The characters go over as 16-bit values of signed 8-bit characters; the line uses the low byte.
        p.XOnChar = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(m_settings.XOnChar)));
        // For example 200 becomes -56 and goes over as 0xFFC8, whose low byte is still 200; 17
        // goes over as 0x0011.
        p.XOffChar = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(m_settings.XOffChar)));
    } else {
        p.FlowControl = m_settings.FlowControl == 2 ? 2 : 0;
    }
    channel->SetLineParameters(p);
}

// Takes one item off the front of the text per round. After a quoted run the following comma is
// still there, so the next round sees an empty item and skips it: 'AB',13 gives A, B and byte 13.
std::string TComParamsFrame::DecodeSequence(const QString& text)
{
    std::string out;
    QString t = text.trimmed();
    while (!t.isEmpty()) {
        if (t.startsWith(u'\'')) {
            t.remove(0, 1);
            const qsizetype q = t.indexOf(u'\'');
            // Without a closing quote the characters after the opening one are dropped, but bytes
            // decoded before it are kept.
            if (q < 0)
                return out;
            const QString run = t.left(q);
            out += U16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(run.utf16()), run.size()));
            t = t.mid(q + 1).trimmed();
            continue;
        }
        const qsizetype comma = t.indexOf(u',');
        const QString item = (comma < 0 ? t : t.left(comma)).trimmed();
        t = comma < 0 ? QString() : t.mid(comma + 1).trimmed();
        bool ok = false;
        const int v = item.toInt(&ok);
        // Bad numbers are passed over without ending the sequence: 13,300,x,10 gives 13 and 10.
        if (!item.isEmpty() && ok && v >= 0 && v <= 255)
            out.push_back(static_cast<char>(v));
    }
    return out;
}

// Collects printable characters in run and flushes them as a quoted item when a byte must go out
// as a number. Bytes 13, A, B, 10 become 13,'AB',10. A space is below 33, so it is written as 32.
QString TComParamsFrame::EncodeSequence(std::string_view bytes)
{
    QString out, run;
    for (char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        // A quote inside a run would end it early: it goes out as its code, so the text decodes
        // back to the same bytes.
        if (b >= 33 && b <= 127 && b != '\'') {
            run += QChar(b);
            continue;
        }
        // The separator goes before the pending run, which brings its own trailing comma for the
        // number that follows.
        if (!out.isEmpty())
            out += u',';
        if (!run.isEmpty()) {
            out += u'\'' + run + QStringLiteral("',");
            run.clear();
        }
        out += QString::number(b);
    }
    if (!run.isEmpty()) {
        if (!out.isEmpty())
            out += u',';
        out += u'\'' + run + u'\'';
    }
    return out;
}
