// GSI rows: words, units, blocks, texts, malformed rows, and lines read from a stream.

#include "drivers/framework/GsiRowCodec.h"
#include "drivers/framework/GsiLineReader.h"
#include "drivers/framework/GsiRowSource.h"
#include "platform/numbers/RealValue.h"
#include "platform/storage/Stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace GSIFormat;

namespace {

// Feeds literal GSI rows and byte streams to the row parser and the readers built around it, and
// checks words, values, validity and the place where a stream is left. Parse needs no stream;
// StreamOf and RowsOf put the same kind of text behind one, so that the cutting of lines is tested
// too. ReadGsiRow and TGsiLineReader must cut the same lines, and TGsiRowSource hands out the
// valid rows and can look ahead. An invalid row keeps the words before its fault, which is why
// many tests check WordCount beside IsValid.
ORVIKGSIROW Parse(std::u16string_view text, const TGsiIndexSet& distances = {}, const TGsiIndexSet& angles = {})
{
    ORVIKGSIROW row;
    ParseGsiRow(text, distances, angles, row);
    return row;
}

// Widens each byte to one unit without any code page, so it suits the ASCII texts it is given
// here.
std::u16string U(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

TSmartRef<IStream> StreamOf(const std::string& bytes)
{
    return CreateMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

TGsiRowList RowsOf(const std::string& bytes)
{
    TGsiRowList rows;
    EXPECT_EQ(ReadGsiRows(StreamOf(bytes).Get(), rows), S_OK);
    return rows;
}

// Radians in one gon: 200 gon are half a circle, so 100 * kGon is a right angle, PIGRE / 2.
constexpr double kGon = PIGRE / 200.0;

// A memory stream that counts the reads made of it.
class TCountingStream final : public TComObject<IStream> {
public:
    explicit TCountingStream(const std::string& bytes) : m_inner(StreamOf(bytes)) {}
    HRESULT Read(void* pv, uint32_t cb, uint32_t* read) override
    {
        // Calls are counted and not bytes, which is what tells reading in blocks from reading byte
        // by byte.
        ++reads;
        return m_inner->Read(pv, cb, read);
    }
    HRESULT Write(const void* pv, uint32_t cb, uint32_t* written) override { return m_inner->Write(pv, cb, written); }
    HRESULT Seek(int64_t move, uint32_t origin, uint64_t* pos) override { return m_inner->Seek(move, origin, pos); }
    HRESULT SetSize(uint64_t size) override { return m_inner->SetSize(size); }
    HRESULT CopyTo(IStream* t, uint64_t cb, uint64_t* r, uint64_t* w) override { return m_inner->CopyTo(t, cb, r, w); }
    HRESULT Commit(uint32_t flags) override { return m_inner->Commit(flags); }
    HRESULT Revert() override { return m_inner->Revert(); }
    HRESULT LockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG* stat, uint32_t flags) override { return m_inner->Stat(stat, flags); }
    // A reader tested on this stream has to manage without clones and, as the two methods above
    // refuse as well, without locks.
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }
    int reads = 0;

private:
    TSmartRef<IStream> m_inner;
};

} // namespace

TEST(GsiRowCodec, Gsi8PointAndAngleWords)
{
    const ORVIKGSIROW r = Parse(u"110001+00000P12 21.102+12345678 \r\n");
    EXPECT_TRUE(r.IsValid);
    EXPECT_FALSE(r.IsGsi16);
    // In the first word the four digits after index 11 are the block number, 0001. In the word
    // 21.102 the sixth character is the unit.
    EXPECT_EQ(r.BlockNumber, 1);
    ASSERT_EQ(r.WordCount, 2);
    EXPECT_EQ(r.Words[0].WordIndex, 11);
    // A word that carries a block number has no room for a unit and reports a point instead.
    EXPECT_EQ(r.Words[0].Unit, u'.');
    EXPECT_EQ(std::u16string(r.Words[0].Text), u"P12");
    EXPECT_EQ(r.Words[1].WordIndex, 21);
    EXPECT_EQ(r.Words[1].Unit, u'2');
    // Unit 2 counts 1e-5 gon, so 12345678 is 123.45678 gon, and the value is kept in radians.
    EXPECT_NEAR(r.Words[1].Value, 123.45678 * kGon, 1e-15);
}

TEST(GsiRowCodec, Gsi16WordsAndSigns)
{
    const ORVIKGSIROW r = Parse(u"*410042+000000000000WALL 84..00-0000000000123456 85..00+0000000000000001 ");
    EXPECT_TRUE(r.IsValid);
    EXPECT_TRUE(r.IsGsi16);
    EXPECT_EQ(r.BlockNumber, 42);
    ASSERT_EQ(r.WordCount, 3);
    EXPECT_EQ(std::u16string(r.Words[0].Text), u"WALL");
    // Unit 0 counts millimetres and the value is kept in metres: 123456 with a minus sign gives
    // -123.456.
    EXPECT_DOUBLE_EQ(r.Words[1].Value, -123.456);
    EXPECT_DOUBLE_EQ(r.Words[2].Value, 0.001);
    // the same words read as 16-character words find no index where the second word should be
    const ORVIKGSIROW as8 = Parse(u"410042+000000000000WALL 84..00-0000000000123456 ");
    EXPECT_FALSE(as8.IsValid);
    EXPECT_LT(as8.WordCount, 3);
}

// A data word reads as the nearest double to the number written, whatever its digits (leading
// zeros, 15 or 16 significant ones, a point anywhere): the same bits as the library reader's.
TEST(GsiRowCodec, DataWordsReadAsTheNearestDouble)
{
    // Some fixed edge cases come before the generated ones. Sixteen nines lie above 2^53 =
    // 9007199254740992, where doubles no longer hold every whole number, so this word shows
    // whether the reading rounds correctly.
    std::vector<std::string> data = {"0000000000000000", "9999999999999999", "0999999999999999", "1234567890123456",
                                     "000000000123.456", "1.23456789012345", ".000000000000001", "0000000000000001"};
    // A fixed start value makes the generated words the same in each run, so a failure can be
    // repeated.
    uint64_t x = 2463534242ull;
    for (int i = 0; i < 5000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::string d;
        for (int k = 0; k < 16; ++k)
            d += char('0' + (x >> (3 * k)) % 10);
        // The result runs from 0 to 19. Values below 16 put a point over one of the sixteen
        // digits, and the other four leave a whole number.
        const int point = int((x >> 50) % 20);
        if (point < 16)
            d[size_t(point)] = '.';
        data.push_back(d);
    }
    for (const std::string& d : data) {
        for (const char sign : {'+', '-'}) {
            const ORVIKGSIROW r = Parse(U("*110001+0000000000000001 31..00" + std::string(1, sign) + d + " "));
            ASSERT_TRUE(r.IsValid) << d;
            ASSERT_EQ(r.WordCount, 2) << d;
            const double written = std::strtod(d.c_str(), nullptr);
            // The sign is applied before the division, so a word of zeros with a minus sign is
            // expected to read as negative zero.
            const double expected = (sign == '-' ? -written : written) / 1000.0;
            // The bits are compared because == takes 0.0 and -0.0 for equal and would let a lost
            // sign pass.
            EXPECT_EQ(std::memcmp(&r.Words[1].Value, &expected, sizeof expected), 0) << sign << d;
        }
    }
}

TEST(GsiRowCodec, UnitDigits)
{
    // Values are expected in radians and metres. For unit 4, 12345300 reads as 123 degrees, 45
    // minutes and 30.0 seconds, and 00000015 as 1.5 seconds. A length divides by the unit's step:
    // 12345 tenths of a millimetre are 1.2345 m, and 1000 thousandths of a foot are 1 / 3.280833
    // m. A point in the data counts as written, so 0012.345 is 12.345 mm. A unit that does not
    // suit the kind of word makes the row invalid.
    struct Case {
        const char* word; // GSI8 word
        bool valid;
        double value;
    } cases[] = {
        {"21....+10000000 ", true, 100 * kGon},           // '.' 1e-5 gon
        {"21.100+10000000 ", false, 0},
        {"21.102+10000000 ", true, 100 * kGon},
        {"21.103+09000000 ", true, PIGRE / 2},           // 1e-5 degree
        {"21.104+12345300 ", true, (123 + 45 / 60.0 + 30 / 3600.0) * PIGRE / 180}, // DDDMMSSs
        {"21.104+00000015 ", true, 1.5 / 3600 * PIGRE / 180},
        {"22.105+16000000 ", true, PIGRE / 2},           // 1e-4 mil
        {"21.101+10000000 ", false, 0},
        {"22.109+10000000 ", false, 0},
        {"31..00+00001234 ", true, 1.234},               // millimetre
        {"31....+00001234 ", true, 1.234},
        {"32..01+00001000 ", true, 1 / 3.280833},        // 1/1000 foot
        {"33..06+00012345 ", true, 1.2345},              // 1/10 millimetre
        {"81..07+00010000 ", true, 1 / 3.280833},        // 1/10000 foot
        {"88..08+00012345 ", true, 0.12345},             // 1/100 millimetre
        {"31..09+00001234 ", false, 0},
        {"81..00-00001234 ", true, -1.234},
        {"31..00+0012.345 ", true, 0.012345},            // a point in the data
    };
    for (const Case& c : cases) {
        // The word under test always comes second, after a good point word, so a refused unit must
        // leave exactly one word.
        const ORVIKGSIROW r = Parse(U(std::string("110001+00000P12 ") + c.word));
        EXPECT_EQ(bool(r.IsValid), c.valid) << c.word;
        if (c.valid) {
            ASSERT_EQ(r.WordCount, 2) << c.word;
            EXPECT_NEAR(r.Words[1].Value, c.value, 1e-12) << c.word;
        } else {
            EXPECT_EQ(r.WordCount, 1) << c.word << ": the words before the fault stay";
        }
    }
}

TEST(GsiRowCodec, TextsBlocksAndIndexSets)
{
    EXPECT_EQ(std::u16string(Parse(u"110001+00000000 ").Words[0].Text), u"0") << "a text of zeros keeps one";
    // Points where the block digits would be mean that the row has no number, which is -1 and so
    // differs from block 0.
    EXPECT_EQ(Parse(u"11....+000000P1 ").BlockNumber, -1);
    // The number comes from the first word that carries one, wherever it stands: the angle word is
    // passed over and 0007 wins over 0008.
    EXPECT_EQ(Parse(u"21.102+10000000 110007+000000P1 110008+000000P2 ").BlockNumber, 7);
    const ORVIKGSIROW other = Parse(u"510005+00000123 ");
    EXPECT_TRUE(other.IsValid);
    EXPECT_EQ(other.Words[0].WordIndex, 51);
    // Index 51 is in neither index set, so its Value stays 0 although the data reads 123.
    EXPECT_EQ(other.Words[0].Value, 0.0);
    // Index 43 is read as a length because the caller's first set names it: 1500 mm become 1.5.
    const ORVIKGSIROW h = Parse(u"*410001+0000000000000020 43....+0000000000001500 ", {43});
    EXPECT_DOUBLE_EQ(h.Words[1].Value, 1.5);
    // The second set makes index 44 an angle: 10000000 steps of 1e-5 gon are 100 gon, a right
    // angle.
    const ORVIKGSIROW a = Parse(u"*410001+0000000000000020 44..02+0000000010000000 ", {}, {44});
    EXPECT_DOUBLE_EQ(a.Words[1].Value, PIGRE / 2);
}

TEST(GsiRowCodec, MalformedRows)
{
    EXPECT_EQ(Parse(u"").WordCount, 0);
    ORVIKGSIROW r;
    EXPECT_EQ(ParseGsiRow(u"", {}, {}, r), 0);
    const ORVIKGSIROW msg = Parse(u"@W127\r\n");
    // A row that begins with @ is an instrument's message. It is valid yet has no words, so code
    // that goes on to Words[0] must look at IsMessage or WordCount first.
    EXPECT_TRUE(msg.IsValid && msg.IsMessage);
    EXPECT_EQ(msg.WordCount, 0);
    // Blanks in a text word would be an empty text, but an angle of blanks must not pass for 0.
    const ORVIKGSIROW blank = Parse(u"110001+000000P1 21.102+        ");
    EXPECT_FALSE(blank.IsValid) << "a numeric word without data";
    EXPECT_EQ(blank.WordCount, 1);
    EXPECT_FALSE(Parse(u"110001+000000P1 X1.102+12345678 ").IsValid);
    EXPECT_FALSE(Parse(u"hello world, not a GSI row").IsValid);
    EXPECT_FALSE(Parse(u"1100").IsValid) << "no whole word";
    // no sign: the layout shifts by one and the row goes wrong, but only from there
    const ORVIKGSIROW unsigned_ = Parse(u"110001+000000P1 21.10212345678 22.102+09000000 ");
    EXPECT_FALSE(unsigned_.IsValid);
    EXPECT_GE(unsigned_.WordCount, 1);
    std::u16string thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen += u"510001+00000001 ";
    const ORVIKGSIROW many = Parse(thirteen);
    EXPECT_TRUE(many.IsValid);
    // A long row is no fault: it stays valid and its count is GSI_MAX_WORDS, the limit that code
    // walking through Words relies on.
    EXPECT_EQ(many.WordCount, GSI_MAX_WORDS);
    EXPECT_TRUE(Parse(u"110001+000000P1 21.102+12345678").IsValid) << "the last word needs no blank";
}

TEST(GsiRowCodec, RowsThatDidNotArriveWholeAreInvalid)
{
    // The text is joined from pieces because a literal turned into a string without its length
    // would end at the NUL. The 25 characters before it are the whole first word and the start of
    // the second.
    const std::u16string nul = std::u16string(u"110001+000000P1 21.102+12", 25) + u'\0' + u"345678 \r\n";
    const ORVIKGSIROW cut = Parse(nul);
    EXPECT_FALSE(cut.IsValid) << "a NUL inside the row";
    EXPECT_EQ(cut.WordCount, 1) << "the words before it are kept";
    // a row that starts with a NUL
    EXPECT_FALSE(Parse(std::u16string(1, u'\0') + u"110001+000000P1 ").IsValid);
    // any other control byte is damage as a NUL is: a letter or a digit with a flipped bit in a
    // point's name, in a number, long enough a row for the fast scan to pass over it
    for (const std::u16string& damaged :
         {std::u16string(u"110001+0000000\x10 21.102+12345678 22.102+09000000 \r\n"),
          std::u16string(u"110001+000000P1 21.102+12345678 22.102+0900000\x10 \r\n"),
          std::u16string(u"*110001+0000000000000\x01P1 \r\n"), std::u16string(u"110001+000000P\x7F \r\n")})
        EXPECT_FALSE(Parse(damaged).IsValid) << damaged.size();
    // a ^Z after the last word is the end-of-file byte of a transfer
    const ORVIKGSIROW eof = Parse(u"110001+000000P1 21.102+12345678 \x1A");
    // The end-of-file byte stands after a complete word, so it is neither damage nor the sign of a
    // row cut short.
    EXPECT_TRUE(eof.IsValid);
    EXPECT_FALSE(eof.CutShort);
    EXPECT_EQ(eof.WordCount, 2);
    // GSI8 words behind the GSI16 mark: the first word would swallow the start of the second
    const ORVIKGSIROW narrow = Parse(u"*110001+000000P1 21.102+10000000 22.102+09000000 \r\n");
    // After the first sign the parser would take the 16 characters "000000P1 21.102+" as data. The
    // row has to be refused there, or it would yield a wrong point name and lose the angle.
    EXPECT_FALSE(narrow.IsValid);
    EXPECT_LE(narrow.WordCount, 1);
    EXPECT_TRUE(Parse(u"*110001+00000000000000P1 21.102+0000000010000000\r\n").IsValid)
        << "the last word of a GSI16 row may end at the line end";
    EXPECT_TRUE(Parse(u"110001+000000P1 21.102+1000000022.102+09000000").IsValid)
        << "GSI8 words may still run together";
}

TEST(GsiRowCodec, LinesOfAStream)
{
    const std::string a = "110001+000000P1 ", b = "110002+000000P2 ", c = "110003+000000P3 ";
    for (const char* end : {"\r\n", "\n", "\r"}) {
        // Between a and b lie an empty line and one of blanks and a tab, and c ends with the file.
        // Repeating the lone CR and lone LF shows that neither is taken for a half of CR LF.
        const auto rows = RowsOf(a + end + end + "   \t" + end + b + end + c);
        ASSERT_EQ(rows.size(), 3u) << "line end " << int(end[0]) << ": blank lines skipped, last line without end read";
        // The source text keeps the line end it was read with, so a line can be written back
        // unchanged.
        EXPECT_EQ(rows[0].Source.Str(), U(a + end));
        EXPECT_EQ(std::u16string(rows[1].Row.Words[0].Text), u"P2");
        EXPECT_EQ(rows[2].Source.Str(), U(c));
    }
    EXPECT_TRUE(RowsOf("").empty());
    EXPECT_TRUE(RowsOf("\r\n\r\n  \r\n").empty());
    TGsiRowList rows;
    EXPECT_EQ(ReadGsiRows(nullptr, rows), E_POINTER);
    // Windows-1252 point names
    const auto latin = RowsOf("110001+000000\xC8\x41 \r\n");
    ASSERT_EQ(latin.size(), 1u);
    EXPECT_EQ(std::u16string(latin[0].Row.Words[0].Text), u"\u00C8A");
}

TEST(GsiRowCodec, ALineLongerThanTheBufferIsOneInvalidRow)
{
    const std::string p1 = "110001+000000P1 21.102+10000000 ", p2 = "110002+000000P2 ";
    for (const char* end : {"\r\n", "\n", "\r"}) {
        // The line of 5000 characters has to count as one row. What lies beyond the buffer must
        // not come back as further rows, and skipping it must not swallow the point row that
        // follows.
        const auto rows = RowsOf(p1 + end + std::string(5000, 'x') + end + p2 + end);
        ASSERT_EQ(rows.size(), 3u) << "line end " << int(end[0]);
        EXPECT_FALSE(rows[1].Row.IsValid);
        EXPECT_EQ(rows[1].Row.WordCount, 0);
        EXPECT_TRUE(rows[2].Row.IsValid);
        EXPECT_EQ(std::u16string(rows[2].Row.Words[0].Text), u"P2");
    }
    // a point row with a long tail: its words are there, the row is not valid
    const auto tail = RowsOf(p1 + std::string(3000, ' ') + "junk\r\n" + p2);
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_FALSE(tail[0].Row.IsValid);
    EXPECT_EQ(tail[0].Row.WordCount, 2);
    // exactly the buffer's length is an ordinary line, with any line end, also split at the buffer
    std::string full;
    while (full.size() + 16 <= GSI_LINE_MAX)
        full += "510001+00000001 ";
    // The rest is filled from a word with one digit too many, so that a gap of 15 characters still
    // gets a whole GSI8 word: seven for index, block and sign and eight of data.
    full += std::string("510001+000000001").substr(0, GSI_LINE_MAX - full.size());
    const auto last = RowsOf(full);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_TRUE(last[0].Row.IsValid) << "the file's last line, without a line end";
    for (const char* end : {"\r\n", "\n", "\r"}) {
        const auto rows = RowsOf(full + end + p2);
        ASSERT_EQ(rows.size(), 2u) << int(end[0]);
        EXPECT_TRUE(rows[0].Row.IsValid);
        EXPECT_TRUE(rows[1].Row.IsValid);
    }
    // One character less moves the line end across the buffer's edge, with the CR inside and the
    // LF outside.
    const std::string almost = full.substr(0, GSI_LINE_MAX - 1);
    const auto split = RowsOf(almost + "\r\n" + p2); // the CR is the buffer's last byte
    ASSERT_EQ(split.size(), 2u);
    // The LF beyond the edge still belongs to this row's source and is not left behind for the
    // next read.
    EXPECT_EQ(split[0].Source.Str().back(), u'\n');
}

TEST(GsiRowCodec, TheRestOfAnOverLongLineIsSkippedInWholeBuffers)
{
    const std::string p2 = "110002+000000P2 ";
    for (const char* end : {"\r\n", "\n", "\r"}) {
        // The plain pointer is kept only to look at the counter. The smart pointer made next owns
        // the object, so s is good for as long as stream lives.
        auto* s = new TCountingStream("110001+000000P1 " + std::string(1 << 20, 'x') + end + p2 + end);
        const TSmartRef<IStream> stream = TSmartRef<IStream>::Adopt(s);
        ORVIKGSIROW row;
        ASSERT_EQ(ReadGsiRow(stream.Get(), row), 1);
        EXPECT_FALSE(row.IsValid);
        // The limit allows two reads for each GSI_LINE_MAX bytes and four more. Skipping the
        // megabyte one byte at a time would take over a million.
        EXPECT_LT(s->reads, 2 * (1 << 20) / int(GSI_LINE_MAX) + 4) << "line end " << int(end[0]);
        ASSERT_EQ(ReadGsiRow(stream.Get(), row), 1);
        EXPECT_TRUE(row.IsValid);
        EXPECT_EQ(std::u16string(row.Words[0].Text), u"P2");
    }
}

TEST(GsiRowCodec, ReadGsiRowLeavesTheStreamAfterItsLine)
{
    const auto s = StreamOf("110001+000000P1 \r\n\r\n110002+000000P2 \n");
    ORVIKGSIROW row;
    CLWideStr source;
    ASSERT_EQ(ReadGsiRow(s.Get(), row, &source), 1);
    uint64_t pos = 0;
    s->Seek(0, STREAM_SEEK_CUR, &pos);
    // The first line is 16 characters and CR LF, 18 bytes. Whatever the call read beyond that it
    // has to give back, and the blank line after it is left for the next call to skip.
    EXPECT_EQ(pos, 18u);
    ASSERT_EQ(ReadGsiRow(s.Get(), row, &source), 1);
    EXPECT_EQ(std::u16string(row.Words[0].Text), u"P2");
    EXPECT_EQ(ReadGsiRow(s.Get(), row, &source), 0);
    GSIWORD w;
    // The call that found the end of the stream left the last row in place, so P2's words can
    // still be looked up.
    EXPECT_TRUE(GetGsiWord(11, row, w));
    EXPECT_FALSE(GetGsiWord(21, row, w));
    // The result is the place of the word in the row, so 0 means the first word and not a failure.
    EXPECT_EQ(FindGsiWord(11, row), 0);
}

TEST(GsiRowSource, RowsAreTakenPeekedAndScannedWithoutLosingOne)
{
    // rows with point texts A..F; C is one the reader does not want
    std::string bytes;
    // A blank line follows each row, so looking ahead has to count rows and not lines.
    for (char c : std::string("ABCDEF"))
        bytes += std::string("110001+0000000") + c + " 21.102+12345678\r\n\r\n";
    const auto stream = StreamOf(bytes);
    TGsiRowSource source(stream.Get());
    auto text = [](const TGsiRowItem& r) { return std::u16string(r.Row.Words[0].Text); };
    TGsiRowItem item;
    ASSERT_TRUE(source.Take(item));
    EXPECT_EQ(text(item), u"A");
    EXPECT_EQ(item.Source.Str(), U("110001+0000000A 21.102+12345678\r\n")) << "the source line stays with the row";
    // The argument is the number of rows to pass over: with A taken, Peek(0) would be B and
    // Peek(1) is C. The rows looked at stay in the source.
    ASSERT_TRUE(source.Peek(1));
    EXPECT_EQ(text(*source.Peek(1)), u"C");
    source.SetSkip([](const ORVIKGSIROW& r) { return r.Words[0].Text == std::u16string_view(u"C"); });
    EXPECT_EQ(text(*source.Peek(1)), u"D") << "a row already held is dropped by the filter too";

    std::u16string scanned;
    // The visit returns false at E, and E is still in the text: the row that stops the scan has
    // been seen.
    source.Scan([&](const TGsiRowItem& r) {
        scanned += text(r);
        return text(r) != u"E";
    });
    EXPECT_EQ(scanned, u"BDE") << "held rows first, then the stream, up to where the visit stops";
    scanned.clear();
    source.Scan([&](const TGsiRowItem& r) {
        scanned += text(r);
        return true;
    });
    EXPECT_EQ(scanned, u"BDEF") << "a scan leaves the source as it was";
    std::u16string taken;
    while (source.Take(item))
        taken += text(item);
    EXPECT_EQ(taken, u"BDEF");
    // A null pointer is how Peek reports the end, so its result must be tested before it is used.
    EXPECT_EQ(source.Peek(), nullptr);

    // A source without a stream acts as an empty one, so Take returns false and Scan simply
    // returns.
    TGsiRowSource none(nullptr);
    EXPECT_FALSE(none.Take(item));
    none.Scan([](const TGsiRowItem&) { return true; });
}

TEST(GsiRowSource, InvalidRowsAreCountedOnceAndNotHandedOut)
{
    const std::string bad = "this is not GSI\r\n";
    // The bad line stands before A and after each of the three good rows, four times in all.
    std::string bytes = bad;
    for (char c : std::string("ABC"))
        bytes += std::string("110001+0000000") + c + " 21.102+12345678\r\n" + bad;
    const auto stream = StreamOf(bytes);
    TGsiRowSource source(stream.Get());
    std::u16string scanned;
    source.Scan([&](const TGsiRowItem& r) {
        scanned += r.Row.Words[0].Text;
        return true;
    });
    EXPECT_EQ(scanned, u"ABC");
    EXPECT_EQ(source.InvalidRows(), 0) << "a look ahead counts nothing";
    ASSERT_TRUE(source.Peek(1));
    // To reach the second good row the source has to pass the bad lines before A and before B,
    // which makes two. Taking those rows later must not count the same lines again.
    EXPECT_EQ(source.InvalidRows(), 2);
    std::u16string taken;
    TGsiRowItem item;
    while (source.Take(item)) {
        EXPECT_TRUE(item.Row.IsValid);
        taken += item.Row.Words[0].Text;
    }
    EXPECT_EQ(taken, u"ABC") << "the rows after an invalid one are read";
    EXPECT_EQ(source.InvalidRows(), 4);
}

// Lines cut from large blocks are the lines cut one window at a time, wherever a block ends: line
// ends at and around the window's last byte, a CR LF split by it, an over-long line, blank lines.
TEST(GsiLineReader, BlocksCutTheLinesReadGsiRowCuts)
{
    std::string text;
    // The lengths from 1021 to 1024 move the line end over the edge of a window step by step. The
    // longer ones need several windows, 16 is exactly one point word, and 0 leaves a blank line.
    for (size_t length : {1021u, 1022u, 1023u, 1024u, 2047u, 3000u, 16u, 0u, 5u}) {
        for (const char* end : {"\r\n", "\r", "\n"}) {
            std::string line = "110001+000000P1 ";
            line.resize(std::max(line.size(), length), 'x');
            line.resize(length);
            text += line + end;
        }
    }
    text += "*110002+00000000000000P2 \r\n   \r\n110003+000000P3";
    std::vector<std::u16string> expected;
    {
        const auto s = StreamOf(text);
        ORVIKGSIROW row;
        CLWideStr source;
        while (ReadGsiRow(s.Get(), row, &source))
            expected.push_back(source.Str() + (row.IsValid ? u"|valid" : u"|invalid"));
    }
    // Two empty lists would compare as equal, so the list to compare with must first prove that it
    // holds something.
    ASSERT_GT(expected.size(), 20u);
    // The sizes run from blocks that end inside or near the long lines to one that holds the whole
    // text.
    for (uint32_t block : {1023u, 1024u, 1500u, 4096u, 256u * 1024}) {
        const auto s = StreamOf(text);
        std::vector<std::u16string> got;
        {
            // The reader lives in a scope of its own, so the position checked below is the one a
            // caller finds once the reader is gone.
            TGsiLineReader lines(s.Get(), block);
            ORVIKGSIROW row;
            CLWideStr source;
            while (lines.Next(row, &source))
                got.push_back(source.Str() + (row.IsValid ? u"|valid" : u"|invalid"));
        }
        EXPECT_EQ(got, expected) << "block " << block;
        uint64_t pos = 0;
        s->Seek(0, STREAM_SEEK_CUR, &pos);
        EXPECT_EQ(pos, text.size()) << "the stream is left after the last line";
    }
}

// A read ahead comes back to the line after the last one taken, also past what it holds.
TEST(GsiLineReader, RewindComesBackAfterAReadAhead)
{
    std::string text;
    // Each line has 18 bytes, 54000 in all, so the read ahead runs far beyond the first block of
    // 1024.
    for (int i = 0; i < 3000; ++i)
        text += "110001+0000" + std::to_string(1000 + i) + " \r\n";
    const auto s = StreamOf(text);
    TGsiLineReader lines(s.Get(), 1024);
    ORVIKGSIROW row;
    CLWideStr source;
    ASSERT_EQ(lines.Next(row, &source), 1);
    const uint64_t back = lines.Position();
    // Holding starts before the first line is read ahead and ends only after Rewind, so that the
    // way back to the saved position stays open for the whole run.
    lines.Hold(true);
    int ahead = 0;
    while (lines.Next(row))
        ++ahead;
    EXPECT_EQ(ahead, 2999);
    lines.Rewind(back);
    lines.Hold(false);
    ASSERT_EQ(lines.Next(row, &source), 1);
    // The first row, 1000, was taken before the position was saved, so the next one must be 1001.
    EXPECT_EQ(std::u16string(row.Words[0].Text), u"1001");
}

// An editor that saves a job as UTF-8 (most put the byte-order mark in front): the accented
// letters read as the letters they are, as the same job in the code page reads them; a stray
// 8-bit byte in such a file keeps its code-page letter.
TEST(GsiLineReader, AnEditorsUtf8IsReadAsUtf8)
{
    // The mark is a literal of its own because the digit 1 after \xBF would be read as part of the
    // escape. A word's width counts letters and not bytes: 000Caff and the two bytes C3 A8 are
    // nine bytes but eight characters, so the text has to be decoded before the row is cut into
    // words.
    const struct {
        std::string bytes;
        std::u16string name;
    } cases[] = {
        {"110001+000Caff\xE8 \r\n", u"Caff\u00E8"},
        {"\xEF\xBB\xBF" "110001+000Caff\xC3\xA8 \r\n", u"Caff\u00E8"},
        {"110001+000Caff\xC3\xA8 \r\n", u"Caff\u00E8"}, // an editor's UTF-8 without the mark
        {"\xEF\xBB\xBF" "110001+00Caff\xC3\xA8\xE8 \r\n", u"Caff\u00E8\u00E8"},
        {"\xEF\xBB\xBF" "110001+00000P\xE2\x82\xAC \r\n", u"P\u20AC"},
    };
    for (const auto& c : cases) {
        const auto s = StreamOf(c.bytes);
        TGsiLineReader lines(s.Get(), 1024);
        ORVIKGSIROW row;
        ASSERT_EQ(lines.Next(row), 1) << c.bytes;
        const std::u16string got(row.Words[0].Text);
        EXPECT_NE(got.find(c.name), std::u16string::npos) << c.bytes;
        // The byte-order mark must not turn up as a line of its own, so each text holds one row.
        EXPECT_EQ(lines.Next(row), 0) << c.bytes;
    }
}

// What a memory card or a transfer leaves after the data (NULs, blanks, line ends, ^Z that run to
// the end of the file) is no line, also where it spans blocks; a line of NULs between lines is
// still one, and invalid.
TEST(GsiLineReader, TheFillAfterTheDataIsNoLine)
{
    const std::string p1 = "110001+000000P1 ", p2 = "110001+000000P2 ";
    // The length is given because a NUL would end a string made from a plain literal.
    const std::string nuls(64, '\0'), longFill(5000, '\0');
    // What comes before the NULs decides. After a line end or a ^Z they are fill and vanish,
    // directly behind a word they damage that line. NULs with data after them are no fill either,
    // so the line they begin is returned as invalid.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines; // each line's first word's text, or "invalid"
    } cases[] = {
        {"NULs after the last line end", p1 + "\r\n" + nuls, {"P1"}},
        {"a ^Z after the last line end", p1 + "\r\n\x1A", {"P1"}},
        {"NULs in the last line, a damage", p1 + nuls, {"invalid"}},
        {"a NUL for the last line's last byte", "110001+000000P\0\r\n" + nuls, {"invalid"}},
        {"a ^Z and NULs after the last line without its end", p1 + "\x1A" + nuls, {"P1"}},
        {"a ^Z after the last line without its end", p1 + "\x1A", {"P1"}},
        {"NULs, blanks, line ends and ^Z", p1 + "\r\n" + std::string(20, '\0') + "\r\n  \t" + std::string(9, '\0') +
                                               "\n\x1A" + std::string(30, '\0'),
         {"P1"}},
        {"a long fill across blocks", p1 + "\r\n" + longFill + "\r\n" + longFill, {"P1"}},
        {"a row of NULs between rows", p1 + "\r\n" + nuls + "\r\n" + p2 + "\r\n", {"P1", "invalid", "P2"}},
        {"a long row of NULs between rows", p1 + "\r\n" + longFill + "\r\n" + p2 + "\r\n" + nuls, {"P1", "invalid", "P2"}},
        {"NULs in the last line before its data", p1 + "\r\n" + nuls + p2 + "\r\n", {"P1", "invalid"}},
        {"blanks after the data, as ever", p1 + "\r\n   \r\n\t", {"P1"}},
        {"a file of NULs", nuls, {}},
    };
    for (const auto& c : cases)
        for (const uint32_t block : {1024u, 256u * 1024}) {
            const auto s = StreamOf(c.bytes);
            TGsiLineReader lines(s.Get(), block);
            std::vector<std::string> got;
            ORVIKGSIROW row;
            // A damaged line is still returned by Next and ends up in the list as "invalid", while
            // fill at the end makes Next report that there are no more lines.
            while (lines.Next(row))
                got.push_back(row.IsValid && row.WordCount > 0
                                  ? std::string(row.Words[0].Text, row.Words[0].Text + std::char_traits<char16_t>::length(
                                                                                           row.Words[0].Text))
                                  : std::string("invalid"));
            EXPECT_EQ(got, c.lines) << c.what << ", block " << block;
        }
}
