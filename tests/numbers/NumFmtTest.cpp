/*
 * Table-driven and generated tests of turning angles, distances, integers and reals into UTF-16
 * text and back. Small helpers wrap the format calls and turn a refusal into the text "<fail>", so
 * good and refused input share one table. The scan tests call the library directly and look at
 * three things: the returned count, the error bits and the value left behind. The later tests
 * build thousands of numbers from fixed seeds and compare results bit for bit, since a near match
 * would hide a rounding slip.
 */
#include "platform/numbers/NumFmt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Factors from degrees and gon to the radians that the library works in: 100 * kGon is a right
// angle, PIGRE / 2.
constexpr double kDeg = PIGRE / 180.0;
constexpr double kGon = PIGRE / 200.0;

// Formats an angle with fixed decimals. A zero return means the call refused the value or the
// unit, and buf is then not read.
std::u16string AngleText(double rad, int unit, int decimals, uint32_t flags = 0)
{
    char16_t buf[256];
    if (!angRealFormatW(buf, 256, rad, flags, int16_t(unit), NUM_FORM_FIXED, int16_t(decimals)))
        return u"<fail>";
    return buf;
}

// Formats a length given in metres. The unit goes in twice because the call refuses two units that
// differ, which DistanceFormatAndScan checks further down.
std::u16string DistText(double m, int system, int unit, int decimals, uint32_t flags = 0)
{
    char16_t buf[256];
    if (!distRealFormatW(buf, 256, m, flags, int16_t(system), int16_t(unit), int16_t(unit), NUM_FORM_FIXED,
                         int16_t(decimals)))
        return u"<fail>";
    return buf;
}

// Makes text that gtest can print. Each code unit from 128 up becomes one '?', so a degree sign
// compares as '?' on both sides and the length is kept.
std::string Narrow(const std::u16string& s)
{
    std::string r;
    for (char16_t c : s)
        r += c < 128 ? char(c) : '?';
    return r;
}

} // namespace

// Rounding comes before carrying and wrapping. 10°59'59.9999" with whole seconds rounds to 60
// seconds and carries through the minutes to 11.0000, never 10.5960. A tiny negative angle that
// rounds to zero loses its minus sign.
TEST(NumFmt, AngleFormatTable)
{
    struct Case {
        double rad;
        // In the packed SEX form the first two decimals are minutes, the next two seconds and the
        // rest a fraction of a second, so 5°03'07.25" gives 5.030725 with six decimals, 5.03 with
        // two and 5 with none. DMS counts the same way: four decimals mean whole seconds, and five
        // turn 7.26" into 7.3".
        int unit, decimals;
        // NUMFMT_ANGLE_WRAP brings the result into one turn, starting at zero: -50 gon becomes
        // 350. It must also act on the rounded value, since an angle just under a full turn prints
        // as 400.0000 without the flag and 0.0000 with it. NUMFMT_UNIT_SYMBOL appends the unit,
        // and on SEX it switches to the 123°45'30" form.
        uint32_t flags;
        // The undefined value, a NaN and the unknown unit 7 are expected as "<fail>".
        std::u16string text;
    } cases[] = {
        {100 * kGon, NUM_ANGLE_GON, 4, 0, u"100.0000"},
        {-50 * kGon, NUM_ANGLE_GON, 4, 0, u"-50.0000"},
        {-50 * kGon, NUM_ANGLE_GON, 4, NUMFMT_ANGLE_WRAP, u"350.0000"},
        {PIGRE2 - 1e-9, NUM_ANGLE_GON, 4, 0, u"400.0000"},
        {PIGRE2 - 1e-9, NUM_ANGLE_GON, 4, NUMFMT_ANGLE_WRAP, u"0.0000"},
        {-1e-9, NUM_ANGLE_GON, 4, 0, u"0.0000"},
        {PIGRE2 - 1e-9, NUM_ANGLE_SEX, 4, NUMFMT_ANGLE_WRAP, u"0.0000"},
        {PIGRE2 - 1e-9, NUM_ANGLE_DEG, 3, NUMFMT_ANGLE_WRAP, u"0.000"},
        {(123 + 45 / 60.0 + 30 / 3600.0) * kDeg, NUM_ANGLE_SEX, 4, 0, u"123.4530"},
        {(10 + 59 / 60.0 + 59.9999 / 3600.0) * kDeg, NUM_ANGLE_SEX, 4, 0, u"11.0000"},
        {(10 + 59 / 60.0 + 59.9999 / 3600.0) * kDeg, NUM_ANGLE_SEX, 6, 0, u"11.000000"},
        {(10 + 59 / 60.0 + 59.994 / 3600.0) * kDeg, NUM_ANGLE_SEX, 6, 0, u"10.595999"},
        {(5 + 3 / 60.0 + 7.25 / 3600.0) * kDeg, NUM_ANGLE_SEX, 6, 0, u"5.030725"},
        {(5 + 3 / 60.0 + 7.25 / 3600.0) * kDeg, NUM_ANGLE_SEX, 2, 0, u"5.03"},
        {(5 + 3 / 60.0 + 7.25 / 3600.0) * kDeg, NUM_ANGLE_SEX, 0, 0, u"5"},
        {-(5 + 3 / 60.0 + 7 / 3600.0) * kDeg, NUM_ANGLE_SEX, 4, 0, u"-5.0307"},
        {(5 + 3 / 60.0 + 7.26 / 3600.0) * kDeg, NUM_ANGLE_DMS, 5, 0, u"5°03'07.3\""},
        {(359 + 59 / 60.0 + 59.6 / 3600.0) * kDeg, NUM_ANGLE_DMS, 4, 0, u"360°00'00\""},
        {(359 + 59 / 60.0 + 59.6 / 3600.0) * kDeg, NUM_ANGLE_DMS, 4, NUMFMT_ANGLE_WRAP, u"0°00'00\""},
        {(123 + 45 / 60.0 + 30 / 3600.0) * kDeg, NUM_ANGLE_SEX, 4, NUMFMT_UNIT_SYMBOL, u"123°45'30\""},
        {-30 * kDeg, NUM_ANGLE_DEG, 2, NUMFMT_UNIT_SYMBOL, u"-30.00°"},
        {1.5, NUM_ANGLE_RAD, 4, 0, u"1.5000"},
        {PIGRE / 4, NUM_ANGLE_MIL, 3, 0, u"800.000"},
        {100 * kGon, NUM_ANGLE_GON, 4, NUMFMT_UNIT_SYMBOL, u"100.0000 gon"},
        {std::atan(0.125), NUM_ANGLE_PERCENT, 2, 0, u"12.50"},
        {UNDEFINED_REAL, NUM_ANGLE_GON, 4, 0, u"<fail>"},
        {std::numeric_limits<double>::quiet_NaN(), NUM_ANGLE_GON, 4, 0, u"<fail>"},
        {1.0, 7, 4, 0, u"<fail>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(AngleText(c.rad, c.unit, c.decimals, c.flags)), Narrow(c.text))
            << "unit " << c.unit << " dec " << c.decimals << " rad " << c.rad;
}

// Spaces around the number, a comma as decimal mark and a unit after the number are accepted.
// Empty text, letters alone, a second decimal point, an unknown suffix and a length unit are
// refused.
TEST(NumFmt, AngleScanTable)
{
    struct Case {
        std::u16string text;
        // The unit assumed when the text names none. A unit in the text wins: "100g" scanned with
        // NUM_ANGLE_DEG is still 100 gon, which is 90 degrees.
        int unit;
        // Divides a number written without a decimal point, so "1234567" at 10000 reads as
        // 123.4567, while "123.4567" at the same scale stays as it is. For DMS the division comes
        // before unpacking: 1234530 becomes 123.4530, then 123°45'30". A scale of 0 is refused.
        double scale;
        // Packed decimals count by position, so "12.5" in SEX is 12°50' and not 12°05' or 12.5
        // degrees. Minutes or seconds of 60 and above are refused, and the sign covers the whole
        // value: "-0.3000" is minus half a degree.
        double degrees; // NAN: the scan must fail
    } cases[] = {
        {u"100", NUM_ANGLE_GON, 1, 90},
        {u"  399.9999  ", NUM_ANGLE_GON, 1, 399.9999 * 0.9},
        {u"123.4530", NUM_ANGLE_SEX, 1, 123 + 45 / 60.0 + 30 / 3600.0},
        {u"123.4530", NUM_ANGLE_DMS, 1, 123 + 45 / 60.0 + 30 / 3600.0},
        {u"-0.3000", NUM_ANGLE_SEX, 1, -0.5},
        {u"12.5", NUM_ANGLE_SEX, 1, 12 + 50 / 60.0},
        {u"123.45305", NUM_ANGLE_SEX, 1, 123 + 45 / 60.0 + 30.5 / 3600.0},
        {u"1234530", NUM_ANGLE_DMS, 10000, 123 + 45 / 60.0 + 30 / 3600.0},
        {u"1234567", NUM_ANGLE_GON, 10000, 123.4567 * 0.9},
        {u"123.4567", NUM_ANGLE_GON, 10000, 123.4567 * 0.9},
        {u"123°45'30\"", NUM_ANGLE_GON, 1, 123 + 45 / 60.0 + 30 / 3600.0},
        {u"-123° 45' 30.5\"", NUM_ANGLE_GON, 1, -(123 + 45 / 60.0 + 30.5 / 3600.0)},
        {u"123°45'30", NUM_ANGLE_SEX, 1, 123 + 45 / 60.0 + 30 / 3600.0},
        {u"400°", NUM_ANGLE_GON, 1, 400},
        {u"90 deg", NUM_ANGLE_GON, 1, 90},
        {u"100g", NUM_ANGLE_DEG, 1, 90},
        {u"1600 mil", NUM_ANGLE_GON, 1, 90},
        {u"1600", NUM_ANGLE_MIL, 1, 90},
        {u"100%", NUM_ANGLE_GON, 1, 45},
        {u"3,1415926535897931", NUM_ANGLE_RAD, 1, 180},
        {u"123.6030", NUM_ANGLE_SEX, 1, NAN},
        {u"123.4560", NUM_ANGLE_SEX, 1, NAN},
        {u"12°75'", NUM_ANGLE_SEX, 1, NAN},
        {u"45'12°", NUM_ANGLE_SEX, 1, NAN},
        {u"", NUM_ANGLE_GON, 1, NAN},
        {u"abc", NUM_ANGLE_GON, 1, NAN},
        {u"12.5x", NUM_ANGLE_GON, 1, NAN},
        {u"12.5 m", NUM_ANGLE_GON, 1, NAN},
        {u"1.2.3", NUM_ANGLE_GON, 1, NAN},
        {u"12", 5, 1, NAN},
        {u"12", NUM_ANGLE_GON, 0, NAN},
    };
    for (const Case& c : cases) {
        double rad = 0;
        uint32_t err = 0;
        // The return value is positive for refused text too, so it can't serve as a success test.
        // Failure shows in err, and in rad being set to UNDEFINED_REAL.
        const int32_t n = angRealScanWEx(c.text.c_str(), &rad, nullptr, int16_t(c.unit), c.scale, &err);
        EXPECT_GT(n, 0) << Narrow(c.text);
        if (std::isnan(c.degrees)) {
            EXPECT_NE(err, 0u) << Narrow(c.text);
            EXPECT_EQ(rad, UNDEFINED_REAL) << Narrow(c.text);
        } else {
            EXPECT_EQ(err, 0u) << Narrow(c.text);
            EXPECT_NEAR(rad, c.degrees * kDeg, 1e-12) << Narrow(c.text);
        }
    }
}

TEST(NumFmt, PackedDegreesRoundTripToTheSecond)
{
    // every whole second of a range survives text -> radians -> text
    for (int s = 0; s < 4000; s += 7) {
        // The multipliers mix the three parts so that they don't move in step: s = 7 gives 352
        // degrees, 31 minutes and 49 seconds, written 352.3149.
        const int deg = 359 - s % 360, min = (s * 13) % 60, sec = (s * 7) % 60;
        char16_t in[32];
        std::u16string t = u"";
        // Minutes and seconds below 10 need their leading zero, because the packed form goes by
        // position: 3 minutes 7 seconds is .0307, and .37 would read as 37 minutes.
        for (char c : std::to_string(deg) + "." + (min < 10 ? "0" : "") + std::to_string(min) + (sec < 10 ? "0" : "") +
                          std::to_string(sec))
            t += char16_t(c);
        // copy() writes no terminator, so the next line adds it. The longest text has 8 characters
        // and fits the buffer easily.
        t.copy(in, t.size());
        in[t.size()] = 0;
        double rad;
        uint32_t err = 0;
        angRealScanW(in, &rad, nullptr, NUM_ANGLE_SEX, &err);
        ASSERT_EQ(err, 0u);
        // Four decimals give back exactly the digits that went in, provided the radians lost less
        // than half a second on the way.
        EXPECT_EQ(Narrow(AngleText(rad, NUM_ANGLE_SEX, 4)), Narrow(t));
    }
}

// Covers both directions for lengths. Values on the program's side are metres, whatever unit the
// text uses.
TEST(NumFmt, DistanceFormatAndScan)
{
    EXPECT_EQ(DistText(1234.5, NUM_SYSTEM_METRIC, NUM_UNIT_METRE, 3), u"1234.500");
    EXPECT_EQ(DistText(0.00025, NUM_SYSTEM_METRIC, NUM_UNIT_MILLIMETRE, 3), u"0.250");
    EXPECT_EQ(DistText(1.5, NUM_SYSTEM_METRIC, NUM_UNIT_CENTIMETRE, 1, NUMFMT_UNIT_SYMBOL), u"150.0 cm");
    // As with angles, a negative value that rounds to zero is written without its minus sign.
    EXPECT_EQ(DistText(-0.0001, NUM_SYSTEM_METRIC, NUM_UNIT_METRE, 3), u"0.000");
    EXPECT_EQ(DistText(0.3048, NUM_SYSTEM_IMPERIAL, NUM_UNIT_FOOT, 4), u"1.0000");
    // The US survey foot is 1200/3937 m, slightly longer than the 0.3048 m foot, so 1200 m is
    // exactly 3937 of them.
    EXPECT_EQ(DistText(1200.0 / 3937.0, NUM_SYSTEM_IMPERIAL, NUM_UNIT_US_SURVEY_FOOT, 6), u"1.000000");
    EXPECT_EQ(DistText(1200, NUM_SYSTEM_IMPERIAL, NUM_UNIT_US_SURVEY_FOOT, 3), u"3937.000");
    EXPECT_EQ(DistText(UNDEFINED_REAL, NUM_SYSTEM_METRIC, 0, 3), u"<fail>");
    EXPECT_EQ(DistText(std::numeric_limits<double>::infinity(), NUM_SYSTEM_METRIC, 0, 3), u"<fail>");
    EXPECT_EQ(DistText(1, NUM_SYSTEM_METRIC, 5, 3), u"<fail>");
    // "1234.500" needs 8 characters and a terminator. When the buffer is too short the call
    // returns 0 and leaves an empty string, not a cut number that could pass for a real one.
    char16_t small[4];
    EXPECT_EQ(distRealFormatW(small, 4, 1234.5, 0, 0, 0, 0, NUM_FORM_FIXED, 3), 0);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(distRealFormatW(small, 4, 1, 0, 1, -4, 0, NUM_FORM_FIXED, 0), 0) << "unit given twice must agree";

    struct Case {
        std::u16string text;
        // The default system and unit, used when the text names none: 0 and 0 are metres, 1 and 0
        // feet. A written unit beats both, so "3 ft" under the metric default reads as 0.9144 m.
        int system, unit;
        // As in the angle scan, this applies only to text without a decimal point: "1550" at 1000
        // and "1.550" at 1000 both give 1.55 m. A negative scale is refused.
        double scale;
        double metres; // NAN: refused
        // The unit the number was read in. Metric units come back as their own number, -3 for
        // millimetres, while imperial ones have 1000 added: foot 0 gives 1000 and US survey foot
        // -4 gives 996. That keeps the two systems apart in one value.
        int16_t found;
    } cases[] = {
        {u"12.5", 0, 0, 1, 12.5, 0},
        {u"12.5", 0, -3, 1, 0.0125, -3},
        {u"0.25mm", 0, 0, 1, 0.00025, -3},
        {u"  1,5 cm ", 0, 0, 1, 0.015, -2},
        {u"1", 1, 0, 1, 0.3048, 1000},
        {u"1", 1, -4, 1, 1200.0 / 3937.0, 996},
        {u"3937", 1, -4, 1, 1200, 996},
        {u"3 ft", 0, 0, 1, 0.9144, 1000},
        {u"2 ftUS", 0, 0, 1, 2400.0 / 3937.0, 996},
        {u"1550", 0, 0, 1000, 1.55, 0},
        {u"1.550", 0, 0, 1000, 1.55, 0},
        {u"-15", 0, 0, 1000, -0.015, 0},
        {u"5", 0, 0, 10000, 0.0005, 0},
        {u"1e3", 0, 0, 1, 1000, 0},
        {u"", 0, 0, 1, NAN, 0},
        {u"m", 0, 0, 1, NAN, 0},
        {u"12.5 gon", 0, 0, 1, NAN, 0},
        {u"12,5,3", 0, 0, 1, NAN, 0},
        {u"1e999", 0, 0, 1, NAN, 0},
        {u"12", 0, 7, 1, NAN, 0},
        {u"12", 0, 0, -1, NAN, 0},
    };
    for (const Case& c : cases) {
        double m = 0;
        int16_t found = 0;
        uint32_t err = 0;
        EXPECT_GT(distRealScanWEx(c.text.c_str(), &m, &found, int16_t(c.system), int16_t(c.unit), c.scale, &err), 0);
        if (std::isnan(c.metres)) {
            EXPECT_NE(err, 0u) << Narrow(c.text);
            EXPECT_EQ(m, UNDEFINED_REAL) << Narrow(c.text);
        } else {
            EXPECT_EQ(err, 0u) << Narrow(c.text);
            EXPECT_DOUBLE_EQ(m, c.metres) << Narrow(c.text);
            // The found unit is compared only after a successful scan; refused rows leave it
            // unchecked.
            EXPECT_EQ(found, c.found) << Narrow(c.text);
        }
    }
    // the US survey foot exactly as 1200/3937
    double m;
    uint32_t err;
    distRealScanW(u"1", &m, nullptr, 1, -4, &err);
    // Exact equality, where the table's EXPECT_DOUBLE_EQ would let a few units in the last place
    // through.
    EXPECT_EQ(m, 1200.0 / 3937.0);
}

// The integer scan allows spaces at the ends and a plus sign, but no decimals, even in "12.0", and
// no second number. Text beyond the 32-bit range is refused, not wrapped or clamped.
TEST(NumFmt, IntegerAndRealScan)
{
    struct IntCase {
        std::u16string text;
        bool ok;
        int32_t value;
    } ints[] = {
        {u" 42 ", true, 42},
        {u"-2147483648", true, INT32_MIN},
        {u"2147483647", true, INT32_MAX},
        {u"2147483648", false, 0},
        {u"12.0", false, 0},
        {u"A", false, 0},
        {u"", false, 0},
        {u"+7", true, 7},
        {u"7 7", false, 0},
        {u"99999999999999", false, 0},
    };
    for (const IntCase& c : ints) {
        // Starts at -1 so that the 0 expected after a refusal must have been written by the call.
        int32_t v = -1;
        uint32_t err = 0;
        EXPECT_GT(numIntScanW(c.text.c_str(), &v, &err), 0) << Narrow(c.text);
        EXPECT_EQ(err == 0, c.ok) << Narrow(c.text);
        EXPECT_EQ(v, c.value) << Narrow(c.text);
    }
    double v;
    uint32_t err = 0;
    numRealScanW(u" 12.5 ", &v, &err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(v, 12.5);
    // The plain real scan knows no units, so a number followed by "m" is refused as a whole and
    // the 12.5 is not kept.
    numRealScanW(u"12.5 m", &v, &err);
    EXPECT_NE(err, 0u);
    EXPECT_EQ(v, UNDEFINED_REAL);
    // Cleared because the refusal above left bits set, and the null-text call is checked for
    // exactly NUMSCAN_E_ARG.
    err = 0;
    EXPECT_GT(numRealScanW(nullptr, &v, &err), 0);
    EXPECT_EQ(err, uint32_t(NUMSCAN_E_ARG));
}

// The shortest form must carry enough digits to identify the double. The 0 passed for decimals
// doesn't cut it, or 0.1 could not come back.
TEST(NumFmt, ShortestFormReadsBackBitExact)
{
    const double values[] = {0.1, 1.0 / 3, 1000.0, 5000.123456789012, -1e-300, 123456789012345678.0, 1e38, 2.5e-7};
    for (double x : values) {
        char16_t buf[64];
        ASSERT_TRUE(numRealFormatW(buf, 64, x, NUM_FORM_SHORTEST, 0)) << x;
        double back = 0;
        uint32_t err = 0;
        numRealScanW(buf, &back, &err);
        EXPECT_EQ(err, 0u);
        EXPECT_EQ(back, x);
    }
    char16_t buf[64];
    // Whole numbers are written plainly, with no decimal point or exponent.
    numRealFormatW(buf, 64, 1000.0, NUM_FORM_SHORTEST, 0);
    EXPECT_EQ(std::u16string(buf), u"1000");
}

// Every written number reads as the nearest double, the same bits as the standard library's
// reader gives, whatever its digits: short ones, 15 and 16 digits, leading zeros, a comma.
TEST(NumFmt, ScannedRealIsTheNearestDouble)
{
    // 999999999999999 lies below 2^53 and is exact as an integer in a double, while
    // 9999999999999999 lies above it and has to be rounded. The two sit on either side of what a
    // simple digit accumulator can hold.
    std::vector<std::string> texts = {"0",   "-0",    "0.1", "-0.0", "000123.4500", "999999999999999",
                                      "9999999999999999", "0.000000000000001", "123456789.123456",
                                      "1234567890123456.7", "5000.1234567890123", "1e5", "2.5E-7", ",5"};
    // State of a xorshift generator. The fixed seed makes the same texts on every run, and it must
    // not be zero, since xorshift never leaves zero.
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        // From 0 to 11 digits on each side of the point. The shifts in the two digit loops stay
        // below 64 at these lengths, so check them if the limits grow.
        const int intDigits = int(x % 12), fracDigits = int((x >> 8) % 12);
        std::string t = (x >> 20) % 3 == 0 ? "-" : "";
        for (int k = 0; k < intDigits; ++k)
            t += char('0' + (x >> (24 + 3 * k)) % 10);
        t += '.';
        // A text with no integer digits gets one extra fraction digit, so a bare "." is never
        // produced.
        for (int k = 0; k < fracDigits + (intDigits == 0); ++k)
            t += char('0' + (x >> (2 + 5 * k)) % 10);
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        std::string plain = t;
        // strtod in the default C locale knows only the point as decimal mark, so the reference
        // copy gets one. The scanned text keeps its comma.
        std::replace(plain.begin(), plain.end(), ',', '.');
        if (plain.front() == '.')
            plain.insert(0, "0");
        const double expected = std::strtod(plain.c_str(), nullptr);
        const std::u16string text(t.begin(), t.end());
        double v = 0;
        // Starts nonzero, so a call that leaves err alone fails the check.
        uint32_t err = 1;
        numRealScanW(text.c_str(), &v, &err);
        EXPECT_EQ(err, 0u) << t;
        // Comparing the bytes also tells -0 from 0, which == would treat as equal.
        EXPECT_EQ(std::memcmp(&v, &expected, sizeof v), 0) << t << " " << v << " " << expected;
    }
}

// A plain number and the same number with its unit written after it read to the same bits, in
// every unit: the plain form is what instruments write, row after row.
TEST(NumFmt, PlainNumbersReadAsWithTheirUnitWritten)
{
    std::vector<std::string> texts = {"0", "-0", "+12.5", "12.", ".5", "000123.4500", "999999999999999",
                                      "9999999999999999", "-0.0000012345", "400.0000", "123456.7890123"};
    uint64_t x = 1181783497276652981ull;
    for (int i = 0; i < 3000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::string t = (x >> 60) % 2 ? "-" : "";
        // There is at least one fraction digit, so each text holds a digit even when the integer
        // part is empty.
        const int intDigits = int(x % 9), fracDigits = 1 + int((x >> 8) % 8);
        for (int k = 0; k < intDigits; ++k)
            t += char('0' + (x >> (12 + 3 * k)) % 10);
        t += '.';
        for (int k = 0; k < fracDigits; ++k)
            t += char('0' + (x >> (40 + 2 * k)) % 10);
        texts.push_back(t);
    }
    // Compares bit patterns, so -0 differs from 0 and two identical NaNs match.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // The suffix names the same unit as the default passed in, so the plain text takes its unit
    // from the argument and the other takes it from its own words.
    const struct {
        int16_t unit;
        const char* suffix;
    } angles[] = {{NUM_ANGLE_RAD, "rad"}, {NUM_ANGLE_GON, "gon"}, {NUM_ANGLE_DEG, "deg"}, {NUM_ANGLE_MIL, "mil"}};
    for (const std::string& t : texts) {
        const std::u16string plain(t.begin(), t.end());
        for (const auto& a : angles) {
            const std::string s = t + " " + a.suffix;
            const std::u16string withUnit(s.begin(), s.end());
            double v1 = 0, v2 = 0;
            // -1 is also the number of a real unit in neither list here, so a unit that only one
            // of the two calls reports shows up as a difference.
            int16_t u1 = -1, u2 = -1;
            uint32_t e1 = 1, e2 = 1;
            angRealScanW(plain.c_str(), &v1, &u1, a.unit, &e1);
            angRealScanW(withUnit.c_str(), &v2, &u2, a.unit, &e2);
            EXPECT_EQ(e1, e2) << s;
            EXPECT_EQ(u1, u2) << s;
            EXPECT_TRUE(same(v1, v2)) << s << " " << v1 << " " << v2;
        }
        for (int16_t unit : {int16_t(0), int16_t(-3)}) { // metres, millimetres
            // Unit 0 is metres and -3 millimetres, so the suffix must follow the unit for the two
            // readings to agree.
            const std::string s = t + (unit == 0 ? " m" : " mm");
            const std::u16string withUnit(s.begin(), s.end());
            double v1 = 0, v2 = 0;
            int16_t u1 = -1, u2 = -1;
            uint32_t e1 = 1, e2 = 1;
            distRealScanW(plain.c_str(), &v1, &u1, NUM_SYSTEM_METRIC, unit, &e1);
            distRealScanW(withUnit.c_str(), &v2, &u2, NUM_SYSTEM_METRIC, unit, &e2);
            EXPECT_EQ(e1, e2) << s;
            EXPECT_EQ(u1, u2) << s;
            EXPECT_TRUE(same(v1, v2)) << s << " " << v1 << " " << v2;
        }
    }
}
