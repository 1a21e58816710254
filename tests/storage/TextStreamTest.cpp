// The line writer and the row reader the drivers read and write instrument files with.

#include "platform/storage/TextStream.h"
#include "platform/storage/TokenizedReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> Rows(const std::string& bytes, HRESULT* last = nullptr)
{
    auto stream = CreateMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    TSmartRef<ITTFPerRowDescriptor> desc;
    EXPECT_EQ(StgCreatePerRowDescriptor(desc.Put()), S_OK);
    desc->SetRowMode(1);
    TSmartRef<ITokenizedTextStream> reader;
    EXPECT_EQ(StgLinkTokenizedReaderToBinary(stream.Get(), desc.Get(), 0, reader.Put()), S_OK);
    std::vector<std::u16string> rows;
    HRESULT hr;
    const char16_t* row = nullptr;
    uint32_t length = 0;
    while ((hr = reader->ReadRow(&length, &row)) == S_OK) {
        EXPECT_EQ(std::u16string(row).size(), length);
        rows.emplace_back(row);
    }
    if (last)
        *last = hr;
    EXPECT_EQ(reader->ReadRow(nullptr, nullptr), STG_S_NOMOREROWS) << "the end stays the end";
    return rows;
}

using R = std::vector<std::u16string>;

} // namespace

TEST(TokenizedReader, EveryLineEndAndTheLastLine)
{
    const struct {
        const char* name;
        std::string bytes;
        R rows;
    } cases[] = {
        {"CR LF", "a\r\nbb\r\n", {u"a", u"bb"}},
        {"LF", "a\nbb\n", {u"a", u"bb"}},
        {"CR only", "a\rbb\r", {u"a", u"bb"}},
        {"mixed", "a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}},
        {"last line without an end", "x\r\ny", {u"x", u"y"}},
        {"empty lines are rows", "\r\n\na\r\r\n", {u"", u"", u"a", u""}},
        {"CR CR is two line ends", "a\r\rb", {u"a", u"", u"b"}},
        {"empty file", "", {}},
        {"only a line end", "\r\n", {u""}},
        {"blanks are kept", "  a b \t\r\n", {u"  a b \t"}},
    };
    for (const auto& c : cases) {
        HRESULT last = S_OK;
        EXPECT_EQ(Rows(c.bytes, &last), c.rows) << c.name;
        EXPECT_EQ(last, STG_S_NOMOREROWS) << c.name;
    }
}

TEST(TokenizedReader, Windows1252BytesBecomeTheirCharacters)
{
    EXPECT_EQ(Rows("caf\xE9 \x80 \x95\r\n\xFF"), (R{u"caf\u00E9 \u20AC \u2022", u"\u00FF"}));
}

// A file saved as UTF-8 by a text editor starts with a byte-order mark: it is no part of the
// first row. Only at the start of the stream: the same bytes further on are a character.
TEST(TokenizedReader, AByteOrderMarkAtTheStartIsNoPartOfTheFirstRow)
{
    EXPECT_EQ(Rows("\xEF\xBB\xBF" "00NMSDR33\r\n09F1"), (R{u"00NMSDR33", u"09F1"}));
    EXPECT_EQ(Rows("\xEF\xBB\xBF"), R{});
    EXPECT_EQ(Rows("\xEF\xBB\xBF\r\nA"), (R{u"", u"A"}));
    EXPECT_EQ(Rows("A\r\n\xEF\xBB\xBF" "B"), (R{u"A", u"\uFEFF" "B"}));
    EXPECT_EQ(Rows("\xEF\xBB" "A"), (R{u"\u00EF\u00BB" "A"})) << "two bytes of it are characters";

    // a reader linked where the stream stands, past its start, reads the bytes as they are
    const std::string bytes = "X\r\n\xEF\xBB\xBF" "B";
    auto stream = CreateMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_EQ(stream->Seek(3, STREAM_SEEK_SET, nullptr), S_OK);
    TSmartRef<ITokenizedTextStream> reader;
    ASSERT_EQ(StgLinkTokenizedReaderToBinary(stream.Get(), nullptr, 0, reader.Put()), S_OK);
    const char16_t* row = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(reader->ReadRow(&length, &row), S_OK);
    EXPECT_EQ(std::u16string(row, length), u"\uFEFF" "B");
}

// An editor writes UTF-8, two bytes for an "è", with the mark or without it. A byte that begins
// no well-formed sequence (an instrument's 8-bit text, a line of it pasted in) is read as
// Windows-1252 reads it, so no row loses a letter.
TEST(TokenizedReader, AfterTheUtf8MarkTheRowsAreUtf8)
{
    const std::string mark = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        std::string bytes;
        R rows;
    } cases[] = {
        {"an accented code", mark + "P1,Pozzetto \xC3\xA8\r\nCAF\xC3\x89", {u"P1,Pozzetto \u00E8", u"CAF\u00C9"}},
        {"three and four bytes", mark + "\xE2\x82\xAC \xF0\x9F\x93\x8D", {u"\u20AC \U0001F4CD"}},
        {"a Windows-1252 letter among them", mark + "caf\xE9 \xC3\xA8\r\n\x80", {u"caf\u00E9 \u00E8", u"\u20AC"}},
        {"a sequence cut by the line end", mark + "A\xC3\r\n\xA8-", {u"A\u00C3", u"\u00A8-"}},
        {"a sequence cut by the end", mark + "A\xE2\x82", {u"A\u00E2\u201A"}},
        {"an overlong form", mark + "\xC0\xAF\xE0\x80\xAF", {u"\u00C0\u00AF\u00E0\u20AC\u00AF"}},
        {"a surrogate", mark + "\xED\xA0\x80", {u"\u00ED\u00A0\u20AC"}},
        {"beyond the last character", mark + "\xF4\x90\x80\x80", {u"\u00F4\u0090\u20AC\u20AC"}},
        {"without the mark", "Pozzetto \xC3\xA8\r\n\x80", {u"Pozzetto \u00E8", u"\u20AC"}},
        {"the mark further on", "A\r\n" + mark + "\xC3\xA8", {u"A", u"\uFEFF\u00E8"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rows(c.bytes), c.rows) << c.name;

    // a character whose bytes the reader's first block cuts in two
    const std::string row = mark + std::string(64 * 1024 - 4, 'x') + "\xC3\xA8";
    const auto rows = Rows(row + "\r\nz");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], std::u16string(64 * 1024 - 4, u'x') + u"\u00E8");
    EXPECT_EQ(rows[1], u"z");
}

TEST(TokenizedReader, LongLinesAcrossBufferEdges)
{
    // a CR LF split across the reader's internal buffer must still be one line end
    std::string bytes(64 * 1024 - 1, 'x');
    bytes += "\r\nz";
    const auto rows = Rows(bytes);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].size(), 64u * 1024 - 1);
    EXPECT_EQ(rows[1], u"z");
}

// A reader that knows how long its records are needs to tell a last line cut by a broken
// transfer from a whole one: only a row that ran into the end of the stream has no line end.
TEST(TokenizedReader, TellsWhetherTheRowJustReadHadItsLineEnd)
{
    const auto unended = [](const std::string& bytes) {
        auto stream = CreateMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        TSmartRef<ITokenizedTextStream> reader;
        EXPECT_EQ(StgLinkTokenizedReaderToBinary(stream.Get(), nullptr, 0, reader.Put()), S_OK);
        std::vector<bool> flags;
        EXPECT_FALSE(reader->RowEndedWithoutLineEnd()) << "nothing read yet";
        while (reader->ReadRow(nullptr, nullptr) == S_OK)
            flags.push_back(reader->RowEndedWithoutLineEnd());
        EXPECT_FALSE(reader->RowEndedWithoutLineEnd()) << "after the end there is no row";
        return flags;
    };
    using F = std::vector<bool>;
    EXPECT_EQ(unended("a\r\nbb"), (F{false, true}));
    EXPECT_EQ(unended("a\r\nbb\r\n"), (F{false, false}));
    EXPECT_EQ(unended("a\nbb\n"), (F{false, false}));
    EXPECT_EQ(unended("a\rbb\r"), (F{false, false})) << "a lone CR at the very end is a line end";
    EXPECT_EQ(unended("a\r\n\r\n"), (F{false, false})) << "an empty last line with its end";
    EXPECT_EQ(unended("x"), (F{true}));
    EXPECT_EQ(unended(""), F{});

    // the end of a row that fills the reader's buffer exactly is not the end of the stream
    std::string full(64 * 1024, 'x');
    EXPECT_EQ(unended(full + "\r\n"), (F{false}));
    EXPECT_EQ(unended(full), (F{true}));
    EXPECT_EQ(unended(full + "\r\ny"), (F{false, true}));
}

TEST(TextStream, OneWriteLineIsOneLineInWindows1252)
{
    auto stream = CreateMemoryStream();
    TSmartRef<ITextStream> out;
    ASSERT_EQ(StgLinkTextFile(stream.Get(), STG_TEXT_WRITE, 0, out.Put()), S_OK);
    EXPECT_EQ(out->WriteText(u"11...."), S_OK);
    EXPECT_EQ(out->WriteText(nullptr), S_OK);
    EXPECT_EQ(out->WriteLine(u"+0001 \u00E8\u20AC"), S_OK);
    EXPECT_EQ(out->EndLine(), S_OK);
    EXPECT_EQ(out->WriteLine(u"\u4E2D"), S_OK); // not in the code page
    const auto* bytes = MemoryStreamBytes(stream.Get());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "11....+0001 \xE8\x80\r\n\r\n?\r\n");

    // what the writer wrote, the reader reads back
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    TSmartRef<ITokenizedTextStream> reader;
    ASSERT_EQ(StgLinkTokenizedReaderToBinary(stream.Get(), nullptr, 0, reader.Put()), S_OK);
    const char16_t* row = nullptr;
    ASSERT_EQ(reader->ReadRow(nullptr, &row), S_OK);
    EXPECT_EQ(std::u16string(row), u"11....+0001 \u00E8\u20AC");
    EXPECT_EQ(reader->GetRowNumber(), 1u);
}

TEST(TextStream, BadArgumentsAndFailingStreams)
{
    TSmartRef<ITextStream> out;
    EXPECT_EQ(StgLinkTextFile(nullptr, STG_TEXT_WRITE, 0, out.Put()), STG_E_INVALIDPOINTER);
    auto stream = CreateMemoryStream();
    EXPECT_EQ(StgLinkTextFile(stream.Get(), 0, 0, out.Put()), STG_E_INVALIDPARAMETER);
    EXPECT_FALSE(out);
    TSmartRef<ITokenizedTextStream> reader;
    EXPECT_EQ(StgLinkTokenizedReaderToBinary(nullptr, nullptr, 0, reader.Put()), STG_E_INVALIDPOINTER);

    // a stream opened for reading refuses writes: the writer hands the failure on
    const std::u16string path = (QString::fromUtf16(u"/proc/self/stat")).toStdU16String();
    TSmartRef<IStream> ro;
    ASSERT_EQ(StgOpenFile(path.c_str(), STGM_READ, 0, ro.Put()), S_OK);
    ASSERT_EQ(StgLinkTextFile(ro.Get(), STG_TEXT_WRITE, 0, out.Put()), S_OK);
    EXPECT_TRUE(FAILED(out->WriteLine(u"x")));
}
