/*
 * Checks that GUID texts become the right fields, print back unchanged and work as keys. MakeGuid
 * serves literals known to be valid, while GuidFromString yields an empty optional-like result, or
 * false in its two-argument form, when a text is refused. Printing is always upper case with
 * braces.
 */
#include "platform/com/Guid.h"

#include <gtest/gtest.h>

#include <unordered_set>

TEST(Guid, ParsesAndPrintsTheWindowsForm)
{
    constexpr GUID g = MakeGuid("{26B432D7-BD3F-45A7-92CE-757B24F26779}");
    EXPECT_EQ(g.Data1, 0x26B432D7u);
    EXPECT_EQ(g.Data2, 0xBD3F);
    EXPECT_EQ(g.Data3, 0x45A7);
    // Data4 keeps text order byte by byte: the group 92CE starts it and the final 79 is index 7.
    EXPECT_EQ(g.Data4[0], 0x92);
    EXPECT_EQ(g.Data4[7], 0x79);
    EXPECT_EQ(GuidToString(g), "{26B432D7-BD3F-45A7-92CE-757B24F26779}");
    EXPECT_EQ(GuidToWString(g), u"{26B432D7-BD3F-45A7-92CE-757B24F26779}");
}

TEST(Guid, AcceptsLowerCaseAndNoBraces)
{
    const auto a = GuidFromString("{26b432d7-bd3f-45a7-92ce-757b24f26779}");
    const auto b = GuidFromString("26B432D7-BD3F-45A7-92CE-757B24F26779");
    const auto c = GuidFromString(std::u16string_view(u"{26B432D7-BD3F-45A7-92CE-757B24F26779}"));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(*a, *c);
}

TEST(Guid, RefusesMalformedTexts)
{
    // The misplaced dash, the G and the round brackets keep the valid length of 38 characters, so
    // a length check alone would not refuse them.
    const char* bad[] = {
        "",
        "{}",
        "{26B432D7-BD3F-45A7-92CE-757B24F2677}",    // one digit short
        "{26B432D7-BD3F-45A7-92CE-757B24F267799}",  // one digit long
        "{26B432D7BD3F-45A7-92CE-757B24F26779-}",   // dash misplaced
        "{26B432D7-BD3F-45A7-92CE-757B24F2677G}",   // not hex
        "(26B432D7-BD3F-45A7-92CE-757B24F26779)",   // wrong brackets
        "{26B432D7-BD3F-45A7-92CE-757B24F26779",    // unclosed
        " {26B432D7-BD3F-45A7-92CE-757B24F26779}",  // blank in front
    };
    for (const char* text : bad)
        EXPECT_FALSE(GuidFromString(text)) << text;
    // The preset value shows whether a failed parse writes anything; the bad character comes last,
    // after 31 good digits.
    GUID out = MakeGuid("{00000000-0000-0000-C000-000000000046}");
    EXPECT_FALSE(GuidFromString(std::u16string_view(u"{26B432D7-BD3F-45A7-92CE-757B24F2677\u00e9}"), out));
    EXPECT_EQ(out, MakeGuid("{00000000-0000-0000-C000-000000000046}")) << "a refused text leaves the output alone";
}

TEST(Guid, ComparesAndHashes)
{
    const GUID a = MakeGuid("{413D25D8-2A00-4F0C-8B98-F408B29ACCAE}");
    const GUID b = MakeGuid("{4BF87AB6-F304-492E-8647-9D4AF14000F3}");
    EXPECT_NE(a, b);
    EXPECT_TRUE((a < b) != (b < a));
    EXPECT_EQ(a, *GuidFromString(GuidToString(a)));
    // Inserting a twice leaves two entries only if hash and equality agree.
    std::unordered_set<GUID> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(GUID_NULL, GUID{});
}
