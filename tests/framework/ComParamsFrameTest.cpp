// The serial parameter panel: sequences, the record it keeps, and the record put on a channel.

#include "drivers/framework/ComParamsFrame.h"
#include "platform/com/SmartRef.h"
#include "platform/core/SerialChannel.h"
#include "tests/support/SimThread.h"
#include "tests/support/TestEnv.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// Looks a control up by its object name, so renaming one in the panel breaks these tests. The
// missing name is printed with the failure.
template <class W> W* Find(TComParamsFrame& f, const char* name)
{
    W* w = f.findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// A plain record to start from. Fields not set here are zero, which means no parity, one stop bit
// and no flow control. The default speed of 9600 differs from the 1200 the panel starts with.
TDRSerialSettings Record(uint32_t baud = 9600)
{
    TDRSerialSettings s{};
    s.BaudRate = baud;
    s.DataBits = 8;
    s.XOnChar = 17;
    s.XOffChar = 19;
    std::strcpy(s.EOL, "\r\n");
    s.TimeoutMs = 10000;
    return s;
}

} // namespace

TEST(ComParamsFrame, DecodeSequence)
{
    // A sequence is a comma-separated list of byte values and quoted texts. Items that are not a
    // value from 0 to 255 are skipped and the rest is kept, so "300,13" gives only the 13. A quote
    // left open yields nothing for that item, while a comma inside quotes is ordinary text.
    const struct {
        const char* text;
        std::string bytes;
    } table[] = {
        {"13,10", "\r\n"},
        {" 13 , 10 ", "\r\n"},
        {"13,10,'ABC'", "\r\nABC"},
        {"'END',13,10", "END\r\n"},
        {"300,13", "\r"},
        {"x,-1,,13", "\r"},
        {"'AB", ""},
        {"65,'AB", "A"},
        {"'a,b'", "a,b"},
        {"''", ""},
        {"0", std::string(1, '\0')},
        {"", ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(TComParamsFrame::DecodeSequence(QString::fromUtf8(row.text)), row.bytes) << row.text;
    // Quoted characters are Windows-1252.
    EXPECT_EQ(TComParamsFrame::DecodeSequence(QStringLiteral("'\u00E9\u20AC'")), "\xE9\x80");
}

TEST(ComParamsFrame, EncodeSequence)
{
    // Letters are grouped in quotes, and the other bytes here are written as numbers. The
    // apostrophe has to become 39, because inside quotes it would end the text.
    const struct {
        std::string bytes;
        const char* text;
    } table[] = {
        {"\r\n", "13,10"}, {"END\r\n", "'END',13,10"}, {"\r\nABC", "13,10,'ABC'"}, {"A B", "'A',32,'B'"}, {"", ""},
        {"\xE9", "233"},   {"it's", "'it',39,'s'"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(TComParamsFrame::EncodeSequence(row.bytes), QLatin1String(row.text)) << row.text;
        // Each written text must decode to the bytes it came from, so the panel can show a record
        // and read it back unchanged.
        EXPECT_EQ(TComParamsFrame::DecodeSequence(QLatin1String(row.text)), row.bytes) << row.text;
    }
}

TEST(ComParamsFrame, StartsFromTheFormDefaults)
{
    TComParamsFrame f;
    const TDRSerialSettings& s = f.Settings();
    EXPECT_EQ(s.Size, 194u);
    EXPECT_EQ(s.BaudRate, 1200u);
    EXPECT_EQ(s.DataBits, 8u);
    EXPECT_EQ(s.Parity, 0u);
    EXPECT_EQ(s.StopBits, 0u);
    EXPECT_EQ(s.FlowControl, 0u);
    EXPECT_EQ(s.XOnChar, 17);
    EXPECT_EQ(s.XOffChar, 19);
    EXPECT_STREQ(s.EOL, "\r\n");
    EXPECT_STREQ(s.BOF, "");
    EXPECT_EQ(uint32_t(s.TimeoutMs), 10000u);
    EXPECT_TRUE(Find<QWidget>(f, "apFlowControlChars")->isHidden());
}

TEST(ComParamsFrame, EditsWriteTheRecord)
{
    TComParamsFrame f;
    auto* eol = Find<QLineEdit>(f, "edEol");
    // An empty line ending is not accepted as such: the record still holds carriage return and
    // line feed. The label previews the bytes, with a middle dot for each control character.
    eol->setText(QString());
    EXPECT_STREQ(f.Settings().EOL, "\r\n");
    EXPECT_EQ(Find<QLabel>(f, "lblEol")->text(), QStringLiteral("'\u00B7\u00B7'"));
    eol->setText(QStringLiteral("13,10,'ABC'"));
    EXPECT_EQ(std::string(f.Settings().EOL), "\r\nABC");
    EXPECT_EQ(Find<QLabel>(f, "lblEol")->text(), QStringLiteral("'\u00B7\u00B7ABC'"));
    // At most 31 bytes, zero-ended; a byte 0 ends the sequence.
    Find<QLineEdit>(f, "edEot")->setText(QStringLiteral("'0123456789012345678901234567890123456789'"));
    // Forty digits are typed and 31 are kept: three runs of ten, then one more 0.
    EXPECT_EQ(std::string(f.Settings().EOT), "0123456789012345678901234567890");
    Find<QLineEdit>(f, "edEof")->setText(QStringLiteral("65,0,66"));
    EXPECT_STREQ(f.Settings().EOF_, "A");
    Find<QLineEdit>(f, "edXOn")->setText(QString());
    EXPECT_EQ(f.Settings().XOnChar, 17);
    Find<QLineEdit>(f, "edXOff")->setText(QStringLiteral("'S'"));
    EXPECT_EQ(f.Settings().XOffChar, 'S');

    // The box takes seconds and the record holds milliseconds, so 2 gives 2000. The limit is 3600
    // seconds, and 3601, zero, negative or unreadable values give 10000. As "x" follows "2", it
    // also shows that a bad text goes to the default and not to the previous value.
    const struct {
        const char* text;
        uint32_t ms;
    } timeouts[] = {{"2", 2000}, {"x", 10000}, {"0", 10000}, {"-5", 10000}, {"3600", 3600000}, {"3601", 10000}};
    for (const auto& row : timeouts) {
        Find<QLineEdit>(f, "edTimeout")->setText(QLatin1String(row.text));
        EXPECT_EQ(uint32_t(f.Settings().TimeoutMs), row.ms) << row.text;
    }
}

TEST(ComParamsFrame, CombosWriteTheRecord)
{
    TComParamsFrame f;
    auto* parity = Find<QComboBox>(f, "cbParity");
    // The list order differs from the codes in the record: item 1 writes 2 and item 2, odd parity,
    // writes 1. Writing the index directly would swap the two.
    const uint32_t parityCodes[] = {0, 2, 1, 3, 4};
    for (int i = 0; i < 5; ++i) {
        parity->setCurrentIndex(i);
        EXPECT_EQ(f.Settings().Parity, parityCodes[i]) << i;
    }
    auto* stop = Find<QComboBox>(f, "cbStopBits");
    const uint32_t stopCodes[] = {0, 1, 2};
    for (int i = 0; i < 3; ++i) {
        stop->setCurrentIndex(i);
        EXPECT_EQ(f.Settings().StopBits, stopCodes[i]) << i;
    }
    auto* flow = Find<QComboBox>(f, "cbFlowControl");
    // Items 1 and 2 are crossed here as well: XOn/XOff is the last item but has code 1.
    const uint32_t flowCodes[] = {0, 2, 1};
    for (int i = 0; i < 3; ++i) {
        flow->setCurrentIndex(i);
        EXPECT_EQ(f.Settings().FlowControl, flowCodes[i]) << i;
    }
    // With no speed chosen the record gets 9600, not the 1200 the panel starts with.
    Find<QComboBox>(f, "cbBaudRate")->setCurrentIndex(-1);
    EXPECT_EQ(f.Settings().BaudRate, 9600u);
}

TEST(ComParamsFrame, SetSettingsShowsTheRecord)
{
    TComParamsFrame f;
    TDRSerialSettings s = Record(115200);
    // The codes are mapped back to list positions: parity 1 and flow control 1 both select item 2,
    // while stop bits 2 selects item 2 directly.
    s.Parity = 1;
    s.StopBits = 2;
    s.FlowControl = 1;
    s.XOnChar = 0x11;
    s.XOffChar = 0x13;
    std::strcpy(s.EOL, "END\r\n");
    // The box shows whole seconds, so 2500 appears as "2". The record then holds 2000, in
    // agreement with what is shown.
    s.TimeoutMs = 2500;
    // The size passed in is not taken over. The panel keeps its own value of 194.
    s.Size = 0;
    f.SetSettings(s);
    EXPECT_EQ(Find<QComboBox>(f, "cbBaudRate")->currentText(), QStringLiteral("115200"));
    EXPECT_EQ(Find<QComboBox>(f, "cbParity")->currentIndex(), 2);
    EXPECT_EQ(Find<QComboBox>(f, "cbStopBits")->currentIndex(), 2);
    EXPECT_EQ(Find<QComboBox>(f, "cbFlowControl")->currentIndex(), 2);
    EXPECT_EQ(Find<QLineEdit>(f, "edEol")->text(), QStringLiteral("'END',13,10"));
    EXPECT_EQ(Find<QLineEdit>(f, "edTimeout")->text(), QStringLiteral("2"));
    EXPECT_EQ(uint32_t(f.Settings().TimeoutMs), 2000u);
    EXPECT_EQ(f.Settings().Size, 194u);
    EXPECT_EQ(std::string(f.Settings().EOL), "END\r\n");

    // A speed of 14400 is replaced by 9600 both in the list and in the record, so the two never
    // disagree.
    f.SetSettings(Record(14400));
    EXPECT_EQ(Find<QComboBox>(f, "cbBaudRate")->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(f.Settings().BaudRate, 9600u);
    TDRSerialSettings bits = Record();
    // Nine data bits fall back to 8, while the valid stop bits in the same record are kept.
    bits.DataBits = 9;
    bits.StopBits = 1;
    f.SetSettings(bits);
    EXPECT_EQ(f.Settings().DataBits, 8u);
    EXPECT_EQ(f.Settings().StopBits, 1u);
}

TEST(ComParamsFrame, TextsAndTheAdvancedLink)
{
    TComParamsFrame f;
    // The lookup returns the number it was asked for, so each caption reveals its offset from the
    // base: 0 for the port label, 21 for the last parity.
    f.SetTexts(50000, [](int32_t id) { return QStringLiteral("T%1").arg(id); });
    EXPECT_EQ(Find<QLabel>(f, "lblPort")->text(), QStringLiteral("T50000"));
    EXPECT_EQ(Find<QLabel>(f, "TBXLabel14")->text(), QStringLiteral("T50016"));
    EXPECT_EQ(Find<QComboBox>(f, "cbParity")->itemText(4), QStringLiteral("T50021"));
    EXPECT_EQ(Find<QComboBox>(f, "cbFlowControl")->itemText(2), QStringLiteral("T50024"));
    EXPECT_EQ(Find<QLineEdit>(f, "edEof")->toolTip(), QStringLiteral("T50025"));
    auto* link = Find<QLabel>(f, "TBXLink1");
    EXPECT_TRUE(link->text().contains(QLatin1String("T50006")));
    // Each click toggles the panel of flow control characters and changes the caption of the link,
    // between the texts at offsets 6 and 26.
    f.TBXLink1Click();
    EXPECT_FALSE(Find<QWidget>(f, "apFlowControlChars")->isHidden());
    EXPECT_TRUE(link->text().contains(QLatin1String("T50026")));
    f.TBXLink1Click();
    EXPECT_TRUE(Find<QWidget>(f, "apFlowControlChars")->isHidden());
    EXPECT_TRUE(link->text().contains(QLatin1String("T50006")));
}

// The record goes onto the channel; a pseudo-terminal port stays chosen though it is not listed.
TEST(ComParamsFrame, ApplyToChannelKeepsAPseudoTerminalPort)
{
    TSimThread sim;
    TComParamsFrame f;
    TDRSerialSettings s = Record(4800);
    s.Port = sim.Port();
    s.Parity = 7; // not a parity: none
    s.StopBits = 1;
    s.FlowControl = 1;
    s.XOnChar = 0x91;
    s.XOffChar = 0x13;
    f.SetSettings(s);
    EXPECT_EQ(f.Settings().Port, sim.Port());
    EXPECT_EQ(Find<QComboBox>(f, "cbPort")->currentText(), sim.sim.DevicePath());

    TSmartRef<ISerialChannel> c;
    ASSERT_EQ(brvCoreKAllocIntf(ISerialChannel::iid, c.PutVoid()), S_OK);
    TSerialLineParams before = c->GetLineParameters();
    // A mark in a reserved byte of the channel's parameters. Finding it again afterwards shows
    // that the panel changes only its own fields and does not overwrite the whole structure.
    before.Reserved[3] = 0x5A;
    c->SetLineParameters(before);
    f.ApplyToChannel(c.Get());
    const TSerialLineParams p = c->GetLineParameters();
    EXPECT_EQ(p.Port, sim.Port());
    EXPECT_EQ(uint32_t(p.BaudRate), 4800u); // packed record: compare a copy
    EXPECT_EQ(p.DataBits, 8);
    EXPECT_EQ(p.Parity, 0);
    EXPECT_EQ(p.StopBits, 0); // 1.5 goes on the line as one
    EXPECT_EQ(p.FlowControl, 1);
    // The character is widened to 16 bits with its sign: 0x91 has the top bit set and becomes
    // 0xFF91, while 0x13 below it stays as it is.
    EXPECT_EQ(p.XOnChar, 0xFF91);
    EXPECT_EQ(p.XOffChar, 0x13);
    EXPECT_EQ(p.Reserved[3], 0x5A);
    // Starts at -1, so the 0 expected below can only come from OpenPort having written it.
    int32_t res = -1;
    c->OpenPort(&res);
    EXPECT_EQ(res, 0);
    c->ReleaseChannel();
    c.Detach();
}

// Every text the panel asks for is in both message files of the driver that shows it.
TEST(ComParamsFrame, TextsAreInTheMessageFiles)
{
    for (const char* ext : {"ITA", "ENG"}) {
        const QByteArray file =
            ReadWholeFile(TestBinDir() + QStringLiteral("/Lang/DRD/OrvikB_drd.") + QLatin1String(ext));
        std::map<int, QString> texts;
        for (const QByteArray& line : file.split('\n')) {
            // A message line is a number, a tab and the text. Lines without a number before the
            // tab, and those starting with #, are left out.
            const int tab = line.indexOf('\t');
            if (tab > 0 && !line.startsWith('#'))
                texts[line.left(tab).toInt()] = QString::fromUtf8(line.mid(tab + 1)).trimmed();
        }
        // These 27 numbers run from the base to offset 26, the highest one the panel asks for in
        // the tests above. Looking up an absent number creates an empty text, so missing and blank
        // entries both fail.
        for (int id = 50000; id <= 50026; ++id)
            EXPECT_FALSE(texts[id].isEmpty()) << ext << " " << id;
        if (QLatin1String(ext) == QLatin1String("ITA")) {
            TComParamsFrame f;
            f.SetTexts(50000, [&](int32_t id) { return texts[id]; });
            // The Italian file holds the panel's own captions.
            EXPECT_TRUE(Find<QLabel>(f, "TBXLink1")->text().contains(QStringLiteral("Avanzate &gt;&gt;")));
            EXPECT_EQ(Find<QComboBox>(f, "cbParity")->itemText(2), QStringLiteral("Dispari"));
            EXPECT_EQ(Find<QComboBox>(f, "cbFlowControl")->itemText(2), QStringLiteral("XOn/XOff"));
        }
    }
}
