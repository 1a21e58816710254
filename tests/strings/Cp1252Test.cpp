/*
 * Checks the Windows-1252 conversions both ways, for a single character and for whole texts, and
 * the wide string that holds UTF-16. A table of pairs pins the single-character calls first. The
 * text calls are then held against those calls or against their own round trip.
 */
#include "platform/strings/Cp1252.h"
#include "platform/strings/WideStr.h"

#include <gtest/gtest.h>

TEST(Cp1252, HighRangeTable)
{
    struct Case {
        uint8_t byte;
        char16_t unit;
    } cases[] = {
        {0x80, 0x20AC}, {0x82, 0x201A}, {0x85, 0x2026}, {0x8A, 0x0160}, {0x8C, 0x0152}, {0x8E, 0x017D},
        {0x91, 0x2018}, {0x93, 0x201C}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x99, 0x2122},
        {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178},
        // the undefined bytes keep their value
        {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
        // the edges of the plain ranges
        {0x00, 0x0000}, {0x7F, 0x007F}, {0xA0, 0x00A0}, {0xE8, 0x00E8}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUnicode(c.byte), c.unit) << int(c.byte);
        EXPECT_EQ(UnicodeToCp1252(c.unit), c.byte) << int(c.byte);
    }
}

TEST(Cp1252, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(U16ToCp1252(Cp1252ToU16(all)), all);
    // The length is given because the first byte is 0, where a length counted up to the NUL would
    // be zero.
    const QByteArray bytes(all.data(), 256);
    EXPECT_EQ(QStringToCp1252(QStringFromCp1252(bytes)), bytes);
}

// Texts converted in one piece give each byte as Cp1252ToUnicode gives it alone: long ASCII runs
// with high bytes at every place, appended after text already there.
TEST(Cp1252, TextsConvertAsTheirBytes)
{
    // The lengths sit one below, on and one above 16 and 32.
    for (size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 100}) {
        // When high equals length no index matches it, so that pass is a pure ASCII run.
        for (size_t high = 0; high <= length; ++high) {
            std::string bytes;
            // The high byte changes with its place: 0x80 at index 0, 0xE3 at index 99. The others
            // stay within 0x20-0x7E.
            for (size_t i = 0; i < length; ++i)
                bytes.push_back(char(i == high ? 0x80 + (i % 0x80) : 0x20 + (i * 7) % 0x5F));
            std::u16string out = u"ab";
            AppendCp1252ToU16(bytes, out);
            ASSERT_EQ(out.size(), length + 2);
            EXPECT_EQ(out.substr(0, 2), u"ab");
            for (size_t i = 0; i < length; ++i)
                ASSERT_EQ(out[i + 2], Cp1252ToUnicode(uint8_t(bytes[i]))) << length << " " << high << " " << i;
        }
    }
}

TEST(Cp1252, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(UnicodeToCp1252(u'\u0100'), -1);
    // A single character without a byte gives -1; the text call below writes a question mark
    // instead.
    EXPECT_EQ(UnicodeToCp1252(u'\u0080'), -1) << "U+0080 is not a 1252 byte: 0x80 is the euro";
    EXPECT_EQ(QStringToCp1252(QStringLiteral(u"Quota \u2248 12\u00B0 \u20AC")), QByteArray("Quota ? 12\xB0 \x80"));
}

TEST(WideStr, HoldsUtf16AndConverts)
{
    CLWideStr s(QStringLiteral(u"Punto \u00e8"));
    EXPECT_EQ(s.Length(), 7u);
    EXPECT_EQ(s.ToQString(), QStringLiteral(u"Punto \u00e8"));
    // Assigning a null pointer empties the string, and c_str() must still give a pointer that can
    // be read.
    LStrAssignWSzStrW(s, nullptr);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_NE(s.c_str(), nullptr);
}
