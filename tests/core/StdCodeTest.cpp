/*
 * Checks how TBrvStdCode counts a code up, numbers duplicates and compares codes and prefixes
 * without regard to case.
 */
#include "platform/core/StdCode.h"

#include <gtest/gtest.h>

using CodesDB::TBrvStdCode;

TEST(StdCode, MakeNextCarriesAndKeepsTheWidth)
{
    // Only digits at the end count: A009 keeps its width as A010, P99 grows to P100, and 1A, which
    // ends in a letter, gets a 1 appended. The 30-digit code is too long for a 64-bit integer, so
    // the carry can't rely on one.
    const struct {
        const char* from;
        const char* to;
    } cases[] = {
        {"100", "101"},   {"A009", "A010"}, {"P99", "P100"},       {"9", "10"},   {"", "1"},
        {"ABC", "ABC1"},  {"1A", "1A1"},    {"X-0", "X-1"},        {"099", "100"}, {"L0", "L1"},
        {"123456789012345678901234567899", "123456789012345678901234567900"},
    };
    for (const auto& c : cases) {
        TBrvStdCode code(QString::fromLatin1(c.from));
        EXPECT_EQ(code.MakeNext().AsString(), QString::fromLatin1(c.to)) << c.from;
    }
}

TEST(StdCode, DuplicatesCountUp)
{
    TBrvStdCode code(QStringLiteral("100"));
    // The suffix stays in the object, so the second call raises (2) to (3) and doesn't append
    // another.
    EXPECT_EQ(code.MakeDuplicate().AsString(), QStringLiteral("100(2)"));
    EXPECT_EQ(code.MakeDuplicate().AsString(), QStringLiteral("100(3)"));
}

TEST(StdCode, SameCodeAndPrefixIgnoreCase)
{
    EXPECT_TRUE(TBrvStdCode(QStringLiteral("a1")).IsSameCode(TBrvStdCode(QStringLiteral("A1"))));
    EXPECT_FALSE(TBrvStdCode(QStringLiteral("A1")).IsSameCode(TBrvStdCode(QStringLiteral("A10"))));
    EXPECT_TRUE(TBrvStdCode(QStringLiteral("$$temp$$0001")).StartsWithIC(QStringLiteral("$$TEMP$$")));
    EXPECT_FALSE(TBrvStdCode(QStringLiteral("TEMP")).StartsWithIC(QStringLiteral("$$TEMP$$")));
}
