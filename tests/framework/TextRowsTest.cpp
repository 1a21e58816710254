// The rows of a driver's text file: what a memory card or a transfer leaves after the data
// (NULs, blanks, line ends and ^Z that run to the end of the file, after the last line end or
// from a ^Z on) is no row, as a trailing ^Z never was; a NUL inside a row, and a row of NULs
// between rows, are damage for its reader to tell.

#include "drivers/framework/TextRows.h"
#include "platform/storage/Stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TSmartRef<IStream> StreamOf(const std::string& bytes)
{
    return CreateMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Each row, "|" and "without line end" after the last one that had none.
std::vector<std::string> RowsOf(const std::string& bytes)
{
    TSmartRef<ITTFPerRowDescriptor> descriptor;
    EXPECT_EQ(StgCreatePerRowDescriptor(descriptor.Put()), S_OK);
    TSmartRef<ITokenizedTextStream> reader;
    const auto stream = StreamOf(bytes);
    EXPECT_EQ(StgLinkTokenizedReaderToBinary(stream.Get(), descriptor.Get(), 0, reader.Put()), S_OK);
    std::vector<std::string> rows;
    uint32_t length = 0;
    const char16_t* row = nullptr;
    HRESULT hr = S_OK;
    while ((hr = reader->ReadRow(&length, &row)) == S_OK) {
        std::string text;
        for (uint32_t i = 0; i < length; ++i)
            text += row[i] == 0 ? std::string("<NUL>") : std::string(1, char(row[i]));
        rows.push_back(text + (reader->RowEndedWithoutLineEnd() ? "|without line end" : ""));
    }
    EXPECT_EQ(hr, STG_S_NOMOREROWS);
    EXPECT_EQ(reader->ReadRow(nullptr, nullptr), STG_S_NOMOREROWS) << "the end stays the end";
    return rows;
}

} // namespace

TEST(TextRows, TheFillAfterTheDataIsNoRow)
{
    using namespace std::string_literals;
    const std::string nuls(64, '\0'), longFill(150000, '\0'); // a fill longer than a block
    std::string longNulRow;
    for (size_t i = 0; i < longFill.size(); ++i)
        longNulRow += "<NUL>";
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> rows;
    } cases[] = {
        {"NULs after the last line end", "A,1\r\nB,2\r\n" + nuls, {"A,1", "B,2"}},
        {"a ^Z after the last line end", "A,1\r\nB,2\r\n\x1A", {"A,1", "B,2"}},
        {"a ^Z after the last row without its end", "A,1\r\nB,2\x1A", {"A,1", "B,2|without line end"}},
        {"a ^Z and NULs after the last row", "A,1\r\nB,2 \x1A" + nuls, {"A,1", "B,2 |without line end"}},
        {"blanks of the last row stay before the fill", "A,1\r\nB,2  \r\n" + nuls, {"A,1", "B,2  "}},
        // a NUL inside the last row is a damaged byte, no fill: a digit lost at the file's end
        {"a NUL for the last row's last digit", "A,1\r\nB,2\0\r\n"s + nuls, {"A,1", "B,2<NUL>"}},
        {"NULs after the last row without its end", "A,1\r\nB,2\0\0"s, {"A,1", "B,2<NUL><NUL>|without line end"}},
        {"NULs, blanks, line ends and ^Z", "A,1\r\n" + std::string(20, '\0') + "\r\n  \t" + std::string(9, '\0') +
                                               "\n\x1A\r" + std::string(30, '\0'),
         {"A,1"}},
        {"empty and blank rows before the fill", "A,1\r\n\r\n   \r\n" + nuls, {"A,1"}},
        {"a long fill", "A,1\n" + longFill + "\n" + longFill, {"A,1"}},
        {"a row of NULs between rows", "A,1\r\n" + std::string(3, '\0') + "\r\nB,2\r\n", {"A,1", "<NUL><NUL><NUL>", "B,2"}},
        {"a long row of NULs, blank rows and data", "A,1\n" + longFill + "\n\n \nB,2\n",
         {"A,1", longNulRow, "", " ", "B,2"}},
        {"a NUL at the end of a row inside", "A,1\0\r\nB,2\r\n"s, {"A,1<NUL>", "B,2"}},
        {"blank rows at the end, as ever", "A,1\r\n\r\n  \r\n\t", {"A,1", "", "  ", "\t|without line end"}},
        {"a file of NULs", nuls, {}},
        {"a ^Z alone", "\x1A", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowsOf(c.bytes), c.rows) << c.what;
}

// ForEachTextRow, on which most readers stand, ends at the fill too.
TEST(TextRows, ForEachTextRowEndsAtTheFill)
{
    const auto stream = StreamOf("A,1\r\n" + std::string(64, '\0'));
    int rows = 0;
    EXPECT_EQ(ForEachTextRow(stream.Get(),
                             [&rows](std::u16string_view row) {
                                 EXPECT_EQ(row, u"A,1");
                                 ++rows;
                                 return S_OK;
                             }),
              S_OK);
    EXPECT_EQ(rows, 1);
}
