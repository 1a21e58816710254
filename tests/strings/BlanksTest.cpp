// The blanks the readers trim: spaces, tabs, line ends and a trailing end-of-file byte go; a NUL
// and every other control byte stay. Such a byte is one a cable or a card damaged (one flipped
// bit makes a digit 0x10-0x19); trimmed away at a field's edge it would let the rest pass for a
// whole number, name or label (<NUL>00.25 read as 0.25, <0x11>01.789 as 1.789).

#include "platform/strings/Split.h"
#include "platform/strings/WideStr.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

using namespace std::string_view_literals;

std::string Shown(std::u16string_view text)
{
    QString s;
    for (const char16_t c : text)
        s += c == 0 ? QStringLiteral("<NUL>") : c < u' ' ? QStringLiteral("<%1>").arg(int(c)) : QString(QChar(c));
    return s.toStdString();
}

} // namespace

TEST(Blanks, TrimsKeepANulAndDropEveryOtherBlank)
{
    const struct {
        std::u16string_view text;
        std::u16string_view both, leading, trailing;
        bool damaged; // HasDamagedByteW
    } cases[] = {
        {u"  P1 "sv, u"P1"sv, u"P1 "sv, u"  P1"sv, false},
        {u"\t100.000\r"sv, u"100.000"sv, u"100.000\r"sv, u"\t100.000"sv, false},
        // the end-of-file byte a transfer leaves goes at the end only
        {u"100.000\r\n\x1A"sv, u"100.000"sv, u"100.000\r\n\x1A"sv, u"100.000"sv, false},
        {u"\x1A"sv, u""sv, u"\x1A"sv, u""sv, false},
        {u"\x1A" u"100"sv, u"\x1A" u"100"sv, u"\x1A" u"100"sv, u"\x1A" u"100"sv, true},
        // every other control byte stays, as a NUL does: a digit with a flipped bit (0x10-0x19)
        // or a letter's (0x01-0x1A) is no blank
        {u" \x01\x1F P2"sv, u"\x01\x1F P2"sv, u"\x01\x1F P2"sv, u" \x01\x1F P2"sv, true},
        {u"\x11" u"01.789 "sv, u"\x11" u"01.789"sv, u"\x11" u"01.789 "sv, u"\x11" u"01.789"sv, true},
        {u" 1.6\x11"sv, u"1.6\x11"sv, u"1.6\x11"sv, u" 1.6\x11"sv, true},
        {u"P\x01"sv, u"P\x01"sv, u"P\x01"sv, u"P\x01"sv, true},
        {u"TR\x7F" u"E"sv, u"TR\x7F" u"E"sv, u"TR\x7F" u"E"sv, u"TR\x7F" u"E"sv, true},
        {u"\0"
         u"100.000"sv,
         u"\0"
         u"100.000"sv,
         u"\0"
         u"100.000"sv,
         u"\0"
         u"100.000"sv,
         true},
        {u" \0"
         u"100.000 "sv,
         u"\0"
         u"100.000"sv,
         u"\0"
         u"100.000 "sv,
         u" \0"
         u"100.000"sv,
         true},
        {u"100.00\0 "sv, u"100.00\0"sv, u"100.00\0 "sv, u"100.00\0"sv, true},
        {u"A1\0"
         u"2"sv,
         u"A1\0"
         u"2"sv,
         u"A1\0"
         u"2"sv,
         u"A1\0"
         u"2"sv,
         true},
        {u"\0"sv, u"\0"sv, u"\0"sv, u"\0"sv, true},
        {u" \t "sv, u""sv, u""sv, u""sv, false},
        {u"P 1\t2"sv, u"P 1\t2"sv, u"P 1\t2"sv, u"P 1\t2"sv, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimBlanksW(c.text), c.both) << Shown(c.text);
        EXPECT_EQ(TrimLeadingBlanksW(c.text), c.leading) << Shown(c.text);
        EXPECT_EQ(TrimTrailingBlanksW(c.text), c.trailing) << Shown(c.text);
        EXPECT_EQ(HasDamagedByteW(c.text), c.damaged) << Shown(c.text);
        EXPECT_EQ(HasDamagedByteW(c.text), c.damaged) << Shown(c.text);
        // the trimming splits cut the same field
        std::vector<std::u16string_view> views;
        SplitTrimmedViewsW(c.text, u',', views);
        ASSERT_EQ(views.size(), 1u) << Shown(c.text);
        EXPECT_EQ(views[0], c.both) << Shown(c.text);
        EXPECT_EQ(SplitBySepExW(c.text, u',', SPLIT_TRIM), std::vector<std::u16string>{std::u16string(c.both)})
            << Shown(c.text);
    }
}

// The blanks are space, tab, CR and LF, and at a text's end ^Z; every other byte below the space,
// and DEL, is a damaged byte.
TEST(Blanks, OnlySpaceTabAndLineEndsAreBlanks)
{
    for (char16_t c = 0; c < 0x80; ++c) {
        const bool blank = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
        EXPECT_EQ(IsBlankW(c), blank) << int(c);
        EXPECT_EQ(IsTrailingBlankW(c), blank || c == 0x1A) << int(c);
        EXPECT_EQ(IsDamagedByteW(c), (c < 0x20 && !blank) || c == 0x7F) << int(c);
    }
}

// A row split at its separators: a NUL at a field's edge stays in that field, in each split, also
// where the fast splits look at many characters at once.
TEST(Blanks, TrimmingSplitsKeepANulAtAFieldsEdge)
{
    const std::u16string_view row = u"A,P1, 1000.000 ,\0"
                                    u"2000.000,100.00\0,TR\0E\r"sv;
    const std::vector<std::u16string> want = {u"A",
                                              u"P1",
                                              u"1000.000",
                                              std::u16string(u"\0"
                                                             u"2000.000"sv),
                                              std::u16string(u"100.00\0"sv),
                                              std::u16string(u"TR\0E"sv)};
    for (const size_t pad : {0u, 7u, 40u, 70u}) {
        const std::u16string text = std::u16string(pad, u' ') + std::u16string(row);
        EXPECT_EQ(SplitBySepExW(text, u',', SPLIT_TRIM), want) << pad;
        std::vector<std::u16string_view> views;
        SplitTrimmedViewsW(text, u',', views);
        ASSERT_EQ(views.size(), want.size()) << pad;
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(views[i], want[i]) << pad << " field " << i;
    }
}

// The conversions refuse a number with a NUL at either edge, and read one between blanks.
TEST(Blanks, ConversionsRefuseANulAtANumbersEdge)
{
    const struct {
        std::u16string_view text;
        bool reads;
    } cases[] = {
        {u" 100 "sv, true},
        {u"\t100\r\x1A"sv, true},
        {u"\0"
         u"100"sv,
         false},
        {u"100\0"sv, false},
        {u" \0"
         u"100 "sv,
         false},
        {u"1\0"
         u"00"sv,
         false},
        {u"\0"sv, false},
        {u"\x11" u"00"sv, false},
        {u"10\x10"sv, false},
        {u" 100\x1A"sv, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LStrToIntDefW(c.text, -1), c.reads ? 100 : -1) << Shown(c.text);
        EXPECT_EQ(LStrToDoubleDefW(c.text, -1), c.reads ? 100.0 : -1.0) << Shown(c.text);
    }
}
