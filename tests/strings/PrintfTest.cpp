/*
 * Formats lists of typed values with C-style formats and compares the whole text. The first test
 * covers the conversions and their odd inputs, the second the decimal point under a locale with a
 * comma, the third the cap on field widths. The locale belongs to the whole process, so the second
 * test puts it back.
 */
#include "platform/strings/Printf.h"

#include "tests/support/TestEnv.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>

TEST(Printf, CConversionsWithTypedValues)
{
    const char16_t* noText = nullptr;
    // A star takes its width or precision from the next value: %*d with 4 and 7 gives three blanks
    // and 7, %.*f with 2 and 2.0 gives 2.00.
    struct Case {
        const char16_t* format;
        std::vector<TFmtArg> args;
        QString expected;
    } cases[] = {
        {u"%s : %d", {QString("Punti"), 12}, "Punti : 12"},
        {u"%-16s|%+5d|%05d", {QString("abc"), 7, -42}, "abc             |   +7|-0042"},
        {u"%.3f %8.2f %e", {1.23456, -3.14159, 1500.0}, "1.235    -3.14 1.500000e+03"},
        {u"%ld %lu %x %X %o", {-5, 4294967295u, 255, 255, 8}, "-5 4294967295 ff FF 10"},
        {u"%c%c", {65, QString("Zeta")}, "AZ"},
        {u"%.2s|%5s|%s", {QString("abcdef"), QString("ab"), noText}, "ab|   ab|"},
        {u"100%%", {}, "100%"},
        {u"%*d|%-*d|%.*f", {4, 7, 3, 1, 2, 2.0}, "   7|1  |2.00"},
        {u"%d %d", {1}, "1 0"},     // a missing value
        {u"%s", {3.5}, "3.500000"}, // a value of another kind is converted
        {u"%d", {2.9}, "2"},
        {u"%q %", {}, "%q %"}, // unknown or cut conversions stay as written
        {u"%I64d", {int64_t(1) << 40}, "1099511627776"},
        {u"%s", {"\xE8 pi\xF9"}, QString::fromUtf8("è più")}, // 8-bit texts are Windows-1252
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatPrintf(QStringView(c.format), c.args), c.expected)
            << QString::fromUtf16(c.format).toStdString();
}

TEST(Printf, NumbersKeepTheDecimalPointWhateverTheLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the text behind the pointer.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "it_IT.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(FormatPrintf(u"%.2f", {1.5}), "1.50");
    // -0.125 is exact in binary, so this is a true tie and goes to the even digit.
    EXPECT_EQ(FormatFixedC(-0.125, 2), "-0.12");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Message files are outside input: a damaged width or precision must neither overflow nor
// ask for gigabytes, and an honest one still pads.
TEST(Printf, WidthAndPrecisionFromAFileAreCapped)
{
    QFile file(TestDataDir() + "/strings/printf_huge_fields.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList formats = QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Without this count a file with no lines would pass the loop unchecked.
    ASSERT_EQ(formats.size(), 5);
    for (const QString& format : formats) {
        const QString out = FormatPrintf(format, {42, QString("abc")});
        EXPECT_LE(out.size(), 8200) << format.toStdString();
        EXPECT_FALSE(out.isEmpty()) << format.toStdString();
    }
    EXPECT_EQ(FormatPrintf(u"%99999999999d", {7}).size(), 4096);
    // The low 32 bits of 2^40 are zero, so a width cut to 32 bits would not pad at all.
    EXPECT_EQ(FormatPrintf(u"%*d", {int64_t(1) << 40, 7}).size(), 4096);
    // A negative star width pads on the right; the bar after the 4096 characters makes 4097.
    EXPECT_EQ(FormatPrintf(u"%*d|", {int64_t(-1) << 40, 7}).size(), 4097);
    EXPECT_EQ(FormatPrintf(u"%12d", {7}), "           7");
}
