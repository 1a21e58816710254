// The drivers' number text helpers over the number layer: trimming, unit codes, failures as the
// undefined real, padding of formatted texts.

#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/RowNumbers.h"
#include "platform/numbers/RealValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

namespace {

constexpr NumberUnitSettings kDefault{};
constexpr NumberUnitSettings kFeet{1, 1, 0};
constexpr NumberUnitSettings kUsFeet{1, 1, -4};
constexpr NumberUnitSettings kMil{4, 0, 0};
constexpr NumberUnitSettings kDegrees{10, 0, 0};

} // namespace

TEST(NumberTextHelpers, IntegerScanGivesTheDefaultOnFailure)
{
    struct Case {
        const char16_t* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {u" 42 ", true, 42}, {u"-7", true, -7},  {u"x", false, 7},
        {u"", false, 7},     {u"4.5", false, 7}, {u"99999999999", false, 7},
    };
    for (const Case& c : cases) {
        int32_t v = -1;
        EXPECT_EQ(ScanIntegerText(c.text, v, 7), c.ok) << std::u16string(c.text).size();
        EXPECT_EQ(v, c.value);
    }
}

TEST(NumberTextHelpers, RealScannersGiveMetresAndRadiansOrTheUndefinedReal)
{
    struct Case {
        const char* what;
        bool (*scan)(const char16_t*, double&);
        const char16_t* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"real", [](const char16_t* t, double& v) { return ScanRealText(t, v); }, u"  12.5  ", true, 12.5},
        {"real empty", [](const char16_t* t, double& v) { return ScanRealText(t, v); }, u"", false, UNDEFINED_REAL},
        {"real letters", [](const char16_t* t, double& v) { return ScanRealText(t, v); }, u"abc", false,
         UNDEFINED_REAL},
        {"metres", [](const char16_t* t, double& v) { return ScanDistanceText(t, v, kDefault); }, u" 100 ", true,
         100.0},
        {"feet", [](const char16_t* t, double& v) { return ScanDistanceText(t, v, kFeet); }, u"100", true, 30.48},
        {"US feet", [](const char16_t* t, double& v) { return ScanDistanceText(t, v, kUsFeet); }, u"100", true,
         100 * 1200.0 / 3937.0},
        {"distance junk", [](const char16_t* t, double& v) { return ScanDistanceText(t, v, kDefault); }, u"1a", false,
         UNDEFINED_REAL},
        {"gon", [](const char16_t* t, double& v) { return ScanAngleText(t, v, kDefault); }, u"100", true, PIGRE / 2},
        {"mil", [](const char16_t* t, double& v) { return ScanAngleText(t, v, kMil); }, u"1600", true, PIGRE / 2},
        {"degrees", [](const char16_t* t, double& v) { return ScanAngleText(t, v, kDegrees); }, u"90", true, PIGRE / 2},
        {"angle empty", [](const char16_t* t, double& v) { return ScanAngleText(t, v, kDefault); }, u"   ", false,
         UNDEFINED_REAL},
        {"distance scaled", [](const char16_t* t, double& v) { return ScanDistanceTextEx(t, v, kDefault, 1000.0); },
         u"1550", true, 1.55},
        {"distance with point", [](const char16_t* t, double& v) { return ScanDistanceTextEx(t, v, kDefault, 1000.0); },
         u"1.5", true, 1.5},
        {"angle scaled", [](const char16_t* t, double& v) { return ScanAngleTextEx(t, v, kDefault, 10000.0); },
         u"1000000", true, PIGRE / 2},
        {"angle scaled junk", [](const char16_t* t, double& v) { return ScanAngleTextEx(t, v, kDefault, 10000.0); },
         u"x", false, UNDEFINED_REAL},
    };
    for (const Case& c : cases) {
        double v = 0;
        EXPECT_EQ(c.scan(c.text, v), c.ok) << c.what;
        if (c.value == UNDEFINED_REAL)
            EXPECT_TRUE(IsUndefinedReal(v)) << c.what;
        else
            EXPECT_NEAR(v, c.value, 1e-12) << c.what;
    }
}

TEST(NumberTextHelpers, FormattersPadToTheWidthAndNeverCut)
{
    struct Case {
        const char* what;
        bool angle;
        NumberUnitSettings units;
        int32_t width;
        int16_t decimals;
        double value;
        bool ok;
        const char16_t* text;
    } cases[] = {
        {"6 characters in 16", false, kDefault, 16, 3, 12.5, true, u"          12.500"},
        {"6 characters in 4", false, kDefault, 4, 3, 12.5, true, u"12.500"},
        {"no width", false, kDefault, 0, 2, 1.0, true, u"1.00"},
        {"feet", false, kFeet, 0, 1, 0.3048, true, u"1.0"},
        {"failure padded", false, kDefault, 16, 3, UNDEFINED_REAL, false, u"                "},
        {"failure unpadded", false, kDefault, 0, 3, UNDEFINED_REAL, false, u""},
        {"gon", true, kDefault, 10, 4, PIGRE / 2, true, u"  100.0000"},
        {"angle wraps", true, kDefault, 0, 1, 2 * PIGRE + PIGRE / 2, true, u"100.0"},
        {"angle failure", true, kDefault, 3, 4, UNDEFINED_REAL, false, u"   "},
    };
    for (const Case& c : cases) {
        CLWideStr text(u"old");
        const bool ok = c.angle ? FormatAngleText(c.units, c.width, c.decimals, text, c.value)
                                : FormatDistanceText(c.units, c.width, c.decimals, text, c.value);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(text.ToQString(), QString::fromUtf16(c.text)) << c.what;
    }
}

// Readers that hold a row's fields as views scan them in place: a view without a zero reads
// exactly as its text read zero-ended would.
TEST(NumberTextHelpers, ViewScansReadAsTheZeroEndedTexts)
{
    using namespace std::string_view_literals;
    const std::u16string_view texts[] = {
        u"12.345"sv,  u"  -0.5 "sv, u"+7"sv,   u"1e3"sv,        u"12,5"sv,
        u"10 ft"sv,   u"3 m"sv,     u"100g"sv, u"90°30'15\""sv, u"123.4530"sv,
        u""sv,        u"   "sv,     u"abc"sv,  u"1.2.3"sv,      u"1234567890123456789"sv,
        u"\t5.5\r"sv, u"-"sv,       u"."sv,    u"0.0001"sv,
    };
    for (const NumberUnitSettings& units : {kDefault, kFeet, kUsFeet, kMil, kDegrees})
        for (const std::u16string_view t : texts) {
            const std::u16string zeroEnded(t);
            double a = 0, b = 0;
            EXPECT_EQ(ScanDistanceView(t, a, units), ScanDistanceText(zeroEnded.c_str(), b, units))
                << QString::fromStdU16String(zeroEnded).toStdString();
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << QString::fromStdU16String(zeroEnded).toStdString();
            EXPECT_EQ(ScanAngleView(t, a, units), ScanAngleText(zeroEnded.c_str(), b, units))
                << QString::fromStdU16String(zeroEnded).toStdString();
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << QString::fromStdU16String(zeroEnded).toStdString();
        }
}

// A number field a cable or a card damaged (a NUL, a letter, a second sign or decimal point, a
// byte left over) does not read: never as its part before the fault, never as 0. A blank field
// is no damage: it holds no value.
TEST(NumberTextHelpers, FieldScansReadAFieldWholeOrTellItDamaged)
{
    using namespace std::string_view_literals;
    struct Case {
        std::u16string_view text;
        TFieldScan scan;
        double metres; // of a distance read
    } cases[] = {
        {u"101.789"sv, TFieldScan::Read, 101.789},
        {u"  1.55 "sv, TFieldScan::Read, 1.55},
        {u""sv, TFieldScan::Blank, 0},
        {u" \t "sv, TFieldScan::Blank, 0},
        {u"10\0"
         u"1.789"sv,
         TFieldScan::Damaged, 0},
        {u"1\0.55"sv, TFieldScan::Damaged, 0},
        {u"\0"sv, TFieldScan::Damaged, 0},
        {u"\0 12"sv, TFieldScan::Damaged, 0},
        {u"12 \0"sv, TFieldScan::Damaged, 0},
        // a NUL at a number's edge is no blank: the rest is never the number
        {u"\0"
         u"00.25"sv,
         TFieldScan::Damaged, 0},
        {u"100.00\0"sv, TFieldScan::Damaged, 0},
        {u" \0"
         u"100.000 "sv,
         TFieldScan::Damaged, 0},
        // the blanks readers leave around a field still go: tabs, line ends, an end-of-file byte
        {u"\t100.5\r\n"sv, TFieldScan::Read, 100.5},
        {u"100.5\x1A"sv, TFieldScan::Read, 100.5},
        {u"\x1A"sv, TFieldScan::Blank, 0},
        // any other control byte is damage as a NUL is: a digit with a flipped bit (0x10-0x19)
        // at either edge never lets the rest pass for the number
        {u"\x11" u"01.789"sv, TFieldScan::Damaged, 0},
        {u"1.6\x11"sv, TFieldScan::Damaged, 0},
        {u" \x10" u".5 "sv, TFieldScan::Damaged, 0},
        {u"\x1A" u"1.5"sv, TFieldScan::Damaged, 0},
        {u"\x01"sv, TFieldScan::Damaged, 0},
        {u"1.5\x7F"sv, TFieldScan::Damaged, 0},
        {u"1x550"sv, TFieldScan::Damaged, 0},
        {u"1.5.5"sv, TFieldScan::Damaged, 0},
        {u"+-1.5"sv, TFieldScan::Damaged, 0},
        {u"24.5a"sv, TFieldScan::Damaged, 0},
    };
    for (const Case& c : cases) {
        const std::string what = QString::fromStdU16String(std::u16string(c.text)).toStdString();
        double v = 7;
        EXPECT_EQ(ScanDistanceField(c.text, v, kDefault), c.scan) << what;
        if (c.scan == TFieldScan::Read)
            EXPECT_DOUBLE_EQ(v, c.metres) << what;
        else
            EXPECT_TRUE(numRealIsNAN(v)) << what << " gave " << v;
        double r = 7, a = 7, e = 7, g = 7;
        EXPECT_EQ(ScanRealField(c.text, r), c.scan) << what;
        EXPECT_EQ(ScanAngleField(c.text, a, kDefault), c.scan) << what;
        EXPECT_EQ(ScanDistanceFieldEx(c.text, e, kDefault, 1000), c.scan) << what;
        EXPECT_EQ(ScanAngleFieldEx(c.text, g, kDefault, 10000), c.scan) << what;
        // the views and the check of a fixed layout's fields agree
        double w = 7;
        EXPECT_EQ(ScanDistanceView(c.text, w, kDefault), c.scan == TFieldScan::Read) << what;
        EXPECT_EQ(IsBlankOrNumberText(c.text, TNumberField::Distance, kDefault), c.scan != TFieldScan::Damaged) << what;
    }
}

// A row's names, codes and labels: one with a NUL or another control byte marks the row damaged
// (the text cut or trimmed at it would be another name), one without leaves it as it stands; the
// number fields go on counting.
TEST(NumberTextHelpers, RowNumbersTellANameWithANul)
{
    using namespace std::string_view_literals;
    const struct {
        std::u16string_view name;
        bool clean;
    } cases[] = {{u"A12"sv, true},
                 {u""sv, true},
                 {u" TREE \x1A"sv, true},
                 {u"A1\0"
                  u"2"sv,
                  false},
                 {u"\0"sv, false},
                 {u"TREE\0"sv, false},
                 {u"\0P1"sv, false},
                 {u"P\x01"sv, false},
                 {u"\x10" u"1"sv, false},
                 {u"TR\x7F" u"E"sv, false},
                 {u"P 1\t"sv, true}};
    for (const auto& c : cases) {
        TRowNumbers row;
        double v = 0;
        EXPECT_TRUE(row.Real(u"1.5"sv, v));
        EXPECT_EQ(row.Text(c.name), c.clean) << QString::fromStdU16String(std::u16string(c.name)).toStdString();
        EXPECT_EQ(row.Damaged(), !c.clean);
        EXPECT_FALSE(row.Real(u"1\0"sv, v));
        EXPECT_TRUE(row.Damaged());
    }
}
