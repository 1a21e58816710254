// The split and convert calls of the string library.

#include "platform/strings/Split.h"

#include <gtest/gtest.h>

namespace {

using Fields = std::vector<std::u16string>;

} // namespace

TEST(Split, EmptyFieldsKeepTheirPlacesAndALimitDropsTheRest)
{
    const struct {
        std::u16string_view text;
        // 0 means no limit. Otherwise it counts fields, empty ones too: "a,," with 2 gives "a" and
        // "", and what follows is dropped, not joined to the last field.
        int32_t limit;
        Fields want;
    } cases[] = {
        {u"", 0, {}},
        {u"a", 0, {u"a"}},
        {u"a,,b", 0, {u"a", u"", u"b"}},
        {u",a,", 0, {u"", u"a", u""}},
        {u",", 0, {u"", u""}},
        {u"a,b,c,d", 2, {u"a", u"b"}},
        {u"a,b", 5, {u"a", u"b"}},
        {u"a,,", 2, {u"a", u""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitBySepW(c.text, u',', c.limit), c.want) << std::string(c.text.begin(), c.text.end());
}

TEST(Split, OptionOneTrimsEveryField)
{
    // The separator at the end opens one more field, which is empty.
    EXPECT_EQ(SplitBySepExW(u" a , b ,", u',', SPLIT_TRIM), (Fields{u"a", u"b", u""}));
    EXPECT_EQ(SplitBySepExW(u" a , b ,", u',', SPLIT_KEEP), (Fields{u" a ", u" b ", u""}));
    EXPECT_EQ(SplitBySepExW(u"1|2|3", u'|', SPLIT_TRIM, 2), (Fields{u"1", u"2"}));
}

TEST(Split, IntoFieldsOfTheLastRow)
{
    // the fields of a longer row before leave nothing behind
    Fields fields{u"old", u"longer old field", u"x", u"y"};
    SplitBySepExW(u" a ,, b", u',', SPLIT_TRIM, fields);
    EXPECT_EQ(fields, (Fields{u"a", u"", u"b"}));
    // An empty text gives no field at all, not one empty field, so the vector must end up empty.
    SplitBySepExW(u"", u',', SPLIT_TRIM, fields);
    EXPECT_TRUE(fields.empty());
    // Nine fields against a limit of 8: the "9" is dropped and "8" is the last.
    SplitBySepExW(u"1,2,3,4,5,6,7,8,9", u',', SPLIT_KEEP, fields, 8);
    EXPECT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields.back(), u"8");
}

// The views of a trimmed split are the fields the copying split gives, also after a longer row.
TEST(Split, TrimmedViewsAreTheTrimmedFields)
{
    // Five old views, so that a shorter result which failed to shrink the vector shows in the size
    // check.
    std::vector<std::u16string_view> views{u"old", u"longer old field", u"x", u"y", u"z"};
    for (const std::u16string_view text : {u"", u",", u"a", u" a , b ,", u",a,", u"a,,b", u"\t x\r, \0y ,  ",
                                           u"  ", u"UP,K1,,1000.000,5000.000,100.00,CP"}) {
        SplitTrimmedViewsW(text, u',', views);
        const Fields want = SplitBySepExW(text, u',', SPLIT_TRIM);
        ASSERT_EQ(views.size(), want.size()) << std::string(text.begin(), text.end());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(views[i], want[i]);
            // A view that isn't empty must point into the text itself. One into a temporary buffer
            // could compare equal here and still dangle later. An empty view may point anywhere.
            EXPECT_TRUE(views[i].empty() || (views[i].data() >= text.data() && views[i].data() < text.data() + text.size()));
        }
    }
}

// Rows longer than the 64 characters looked at in one step: separators on both sides of every
// step's edge, blanks across it, and a last field ending or starting there.
TEST(Split, TrimmedViewsOfLongRowsAcrossTheirSteps)
{
    // One below, on and one above one and two steps, then a length that ends partway through the
    // fourth step.
    for (const size_t length : {63u, 64u, 65u, 127u, 128u, 129u, 200u}) {
        for (const size_t at : {0u, 1u, 15u, 16u, 62u, 63u, 64u, 65u, 126u, 127u, 128u}) {
            std::u16string text(length, u'x');
            // Index 63 is a multiple of 7, so a blank falls on the last place of the first step.
            for (size_t k = 0; k < length; k += 7)
                text[k] = u' ';
            // Set after the blanks, so a separator wins where both fall on one place. With at = 63
            // they stand at 61, 63 and 64: a field of one character, then an empty one across the
            // step's edge.
            if (at < length)
                text[at] = u',';
            if (at + 1 < length)
                text[at + 1] = u',';
            // The first test keeps at - 2 from wrapping round, as size_t has no negative values.
            if (at >= 2 && at - 2 < length)
                text[at - 2] = u',';
            std::vector<std::u16string_view> views;
            SplitTrimmedViewsW(text, u',', views);
            const Fields want = SplitBySepExW(text, u',', SPLIT_TRIM);
            ASSERT_EQ(views.size(), want.size()) << length << " " << at;
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_EQ(views[i], want[i]) << length << " " << at << " field " << i;
        }
    }
}

TEST(Split, FixedColumnsNeverReadPastTheText)
{
    // Each column is a start, counted from 1, and a length. In the 12 characters below, {10, 5}
    // finds only "hij" and {40, 2} starts past the end and gives an empty field.
    const TFixedColumn layout[] = {{1, 3}, {5, 4}, {10, 5}, {40, 2}};
    EXPECT_EQ(SplitByFixedLayoutExW(u"abc defg hij", layout), (Fields{u"abc", u"defg", u"hij", u""}));
    // An empty text still gives one field for each column, so the places keep their meaning.
    EXPECT_EQ(SplitByFixedLayoutExW(u"", layout), (Fields{u"", u"", u"", u""}));
    // Here the second number is the last column, not a length: 3 to 4 gives "cd", where a length
    // of 4 would give "cdef".
    EXPECT_EQ(ColumnsW(u"abcdef", 3, 4), u"cd");
    EXPECT_EQ(ColumnsW(u"abcdef", 5, 99), u"ef");
    EXPECT_EQ(ColumnsW(u"abcdef", 7, 9), u"");
}

// The whole text must be a number within 32 bits: 2147483648 is one too many and gives the
// default, not the nearest value that fits.
TEST(Split, IntegersOrTheDefault)
{
    const struct {
        std::u16string_view text;
        int32_t want;
    } cases[] = {{u"42", 42},
                 {u" -7 ", -7},
                 {u"+3", 3},
                 {u"", -1},
                 {u"1a", -1},
                 {u"-", -1},
                 {u"2147483647", 2147483647},
                 {u"2147483648", -1},
                 {u"-2147483648", INT32_MIN},
                 {u"0012", 12}};
    for (const auto& c : cases)
        EXPECT_EQ(LStrToIntDefW(c.text, -1), c.want) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(LStrToIntDefW(static_cast<const char16_t*>(nullptr), 5), 5);
}

TEST(Split, RealsOrTheDefault)
{
    // These values are exact in binary, so they can be compared with ==. 1e999 is too large for a
    // double and gives the default, not infinity.
    const struct {
        std::u16string_view text;
        double want;
    } cases[] = {{u"1.5", 1.5}, {u" -720000 ", -720000}, {u"+2.25", 2.25}, {u"1e3", 1000}, {u"", -1},    {u"1,5", -1},
                 {u"abc", -1},  {u"1.5x", -1},           {u"+-1", -1},     {u"1e999", -1}, {u"nan", -1}, {u".5", 0.5}};
    for (const auto& c : cases)
        EXPECT_EQ(LStrToDoubleDefW(c.text, -1), c.want) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(LStrToDoubleDefW(static_cast<const char16_t*>(nullptr), 7), 7);
}

TEST(Split, ReplaceAllAndFind)
{
    CLWideStr h(u"a b  c");
    LStrReplaceW(h, u" ", u"|");
    EXPECT_EQ(h.Str(), u"a|b||c");
    // Works on the result of the first replacement: the pair left by the two blanks goes, the
    // single bar stays.
    LStrReplaceW(h, u"||", u"");
    EXPECT_EQ(h.Str(), u"a|bc");
    const char16_t* text = u"H.ST 1.5 H.PR 1.3";
    // The result points into the searched text; "H.ST 1.5 " before the match is nine characters
    // long.
    EXPECT_EQ(LStrPosPtrW(text, u"H.PR"), text + 9);
    EXPECT_EQ(LStrPosPtrW(text, u"X"), nullptr);
}
