// The GSI16 point writer and its word helpers: the rows as instruments read them, byte for byte.

#include "drivers/framework/GsiPointWriter.h"
#include "platform/numbers/RealValue.h"
#include "platform/storage/Stream.h"
#include "drivers/host/DrJob.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Compares the GSI16 rows that ExportGsiPoints writes for the known points of a job with literal
// text, down to the blank after the last word. AddPoint fills the job and Written returns the
// exported bytes. The helpers that format and pad single words are called directly, where their
// limits can be tried without a job.
std::string Written(IDRJob* job)
{
    const auto s = CreateMemoryStream();
    EXPECT_EQ(ExportGsiPoints(job, s.Get()), S_OK);
    const auto* bytes = MemoryStreamBytes(s.Get());
    return std::string(bytes->begin(), bytes->end());
}

void AddPoint(TDRJobImp& job, const char16_t* name, double e, double n, double h, const char16_t* code = u"",
              const char16_t* alt = u"")
{
    TSmartRef<IDRKnownPoint> p;
    ASSERT_EQ(job.AddKnownPoint(name, p.Put()), S_OK);
    p->SetValue(DRA_EAST, e);
    p->SetValue(DRA_NORTH, n);
    p->SetValue(DRA_HEIGHT, h);
    p->SetCode(code);
    p->SetAltText(alt);
}

} // namespace

TEST(GsiPointWriter, TheRowOfOnePoint)
{
    TDRJobImp job;
    // Coordinates are written as whole thousandths, rounded away from zero: 0.125 gives 125, while
    // 0.0004 is 0.4 thousandths and gives 1.
    AddPoint(job, u"P5", 0.125, 0.0004, 0.5, u"ABC");
    const std::string row = "*110000+00000000000000P5 81..00+0000000000000125 82..00+0000000000000001 "
                            "83..00+0000000000000500 71....+0000000000000ABC ";
    // The mark takes one byte and each of the five words 24: six for index and block or unit, a
    // sign, sixteen of data and a blank. That makes 1 + 5 * 24 = 121.
    ASSERT_EQ(row.size(), 121u);
    EXPECT_EQ(Written(&job), row + "\r\n");
}

TEST(GsiPointWriter, WordsOfNamesCodesAndMissingValues)
{
    TDRJobImp job;
    // An undefined easting drops its own word 81 and the rest of the row stays. The alternative
    // text wins over the code and is cut to its first 16 characters.
    AddPoint(job, u"  K 1  ", UNDEFINED_REAL, -0.0001, 0.0, u"IGNORED", u"ALTERNATIVE-TEXT-LONGER");
    // An empty name is written as zeros, and the height that is not a number loses its word 83.
    AddPoint(job, u"", 1, 2, std::nan(""));
    AddPoint(job, u"NAME-OF-MORE-THAN-16", 1, 2, 3);
    const std::string text = Written(&job);
    EXPECT_EQ(text,
              "*110000+0000000000000K 1 82..00-0000000000000001 83..00+0000000000000000 71....+ALTERNATIVE-TEXT \r\n"
              "*110001+0000000000000000 81..00+0000000000001000 82..00+0000000000002000 71....+0000000000000000 \r\n"
              "*110002+NAME-OF-MORE-THA 81..00+0000000000001000 82..00+0000000000002000 83..00+0000000000003000 "
              "71....+0000000000000000 \r\n")
        << "a name longer than the word is cut to it, so that the row can be read back";
}

TEST(GsiPointWriter, CeilingOfThousandths)
{
    // A GSI16 word has room for 16 digits: 1e12 makes 1e15 thousandths and just fits, 1e13 needs
    // 17 digits and does not. A value that is missing or too large yields false and a plus sign
    // with blanks, so the text keeps its full width.
    struct Case {
        double value;
        bool ok;
        const char16_t* text;
    } cases[] = {
        {0.0001, true, u"+0000000000000001"},
        {-0.0001, true, u"-0000000000000001"},
        {0.0, true, u"+0000000000000000"},
        {-1.2344, true, u"-0000000000001235"},
        {12.3454, true, u"+0000000000012346"},
        {1.5, true, u"+0000000000001500"},
        {UNDEFINED_REAL, false, u"+                "},
        {std::nan(""), false, u"+                "},
        // values that would print as "inf" or overflow the word are missing, never written
        {HUGE_VAL, false, u"+                "},
        {-HUGE_VAL, false, u"+                "},
        {1e39, false, u"+                "},
        {1e13, false, u"+                "},
        {-1e12, true, u"-1000000000000000"},
    };
    for (const Case& c : cases) {
        std::u16string text;
        EXPECT_EQ(FormatGsiThousandths(true, c.value, text), c.ok) << c.value;
        EXPECT_EQ(text, c.text) << c.value;
    }
    std::u16string gsi8;
    EXPECT_TRUE(FormatGsiThousandths(false, 1.5, gsi8));
    EXPECT_EQ(gsi8, u"+00001500");
    EXPECT_FALSE(FormatGsiThousandths(false, UNDEFINED_REAL, gsi8));
    EXPECT_EQ(gsi8, u"+        ");
    EXPECT_TRUE(FormatGsiThousandths(false, -99999.999, gsi8));
    EXPECT_EQ(gsi8, u"-99999999");
    EXPECT_FALSE(FormatGsiThousandths(false, 100000.0, gsi8)) << "nine digits do not fit a GSI8 word";
    EXPECT_EQ(gsi8, u"+        ");
    // Outer blanks are removed and zeros put in front up to the width. A longer text is not cut:
    // 12345 keeps its five characters at width 4.
    EXPECT_EQ(PadGsiValue(4, u" 7 "), u"0007");
    EXPECT_EQ(PadGsiValue(4, u"12345"), u"12345");
    EXPECT_EQ(PadGsiWord(false, u""), u"00000000");
}

TEST(GsiPointWriter, EmptyJobAndBlockNumbersThatWrap)
{
    TDRJobImp empty;
    EXPECT_EQ(Written(&empty), "");
    TDRJobImp job;
    for (int i = 0; i < 10001; ++i)
        AddPoint(job, u"P", 1, 2, 3);
    const std::string text = Written(&job);
    EXPECT_NE(text.find("*119999+"), std::string::npos);
    // The last row starts 123 bytes before the end, 121 for its words and two for CR LF. Points 1
    // to 10000 use the blocks 0000 to 9999.
    EXPECT_EQ(text.rfind("*110000+"), text.size() - 123) << "the 10001st point has block 0000 again";
}
