// The fixed texts of reals are written by an integer path of our own for speed; every value must
// give the very bytes of the C library's "%.*f" (and of the standard library's fixed conversion),
// the minus sign of a value rounding to zero dropped as before.
#include "platform/numbers/NumText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kMaxDecimals = 17;

std::string Fast(double v, int decimals)
{
    char buf[400];
    char* end = numtext::FormatFixedTo(v, decimals, buf, buf + sizeof buf);
    return end ? std::string(buf, size_t(end - buf)) : std::string("<null>");
}

std::string Library(double v, int decimals)
{
    char buf[400];
    char* end = numtext::FormatFixedLibraryTo(v, decimals, buf, buf + sizeof buf);
    return end ? std::string(buf, size_t(end - buf)) : std::string("<null>");
}

// "%.*f" with the layer's one change: no "-0.00".
std::string Printf(double v, int decimals)
{
    if (!std::isfinite(v))
        return "<null>";
    char buf[400];
    const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s(buf, size_t(n));
    if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos)
        s.erase(0, 1);
    return s;
}

double FromBits(uint64_t bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Compares the three for a value, every decimals; counts the mismatches and reports the first few.
struct Comparer {
    int failures = 0;
    long compared = 0;

    void Check(double v, int decimals)
    {
        ++compared;
        const std::string fast = Fast(v, decimals), printed = Printf(v, decimals);
        if (fast == printed && Library(v, decimals) == printed)
            return;
        if (++failures <= 10)
            ADD_FAILURE() << "value " << std::hexfloat << v << " decimals " << decimals << ": fast " << fast
                          << ", printf " << printed << ", library " << Library(v, decimals);
    }
    // The value, its two neighbours among the doubles, and their negatives.
    void CheckAround(double v, int decimals)
    {
        for (double w : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)}) {
            Check(w, decimals);
            Check(-w, decimals);
        }
    }
    void CheckAllDecimals(double v)
    {
        for (int d = 0; d <= kMaxDecimals; ++d)
            Check(v, d);
    }
};

TEST(NumFixedText, TableOfEdgeValuesEqualsPrintf)
{
    const double table[] = {0.0,
                            -0.0,
                            0.5,
                            -0.5,
                            1.5,
                            2.5,
                            -2.5,
                            0.125,
                            -0.125,
                            0.375,
                            2.675,
                            -2.675,
                            1.005,
                            1.0005,
                            0.0005,
                            -0.0005,
                            0.00049999999,
                            999.9995,
                            -999.9995,
                            9.9999999999999995,
                            0.1 + 0.2,
                            123456789.123456789,
                            -987654.3210987,
                            5e-324,
                            -5e-324,
                            2.2250738585072014e-308,
                            1e-300,
                            1e-18,
                            5e-18,
                            5.000000000000001e-18,
                            0.5e-17,
                            1e15,
                            9007199254740991.0,
                            9007199254740993.0,
                            1.8446744073709552e19,
                            18446744073709549568.0,
                            1e19,
                            9.999999999999999e18,
                            1e21,
                            -1e21,
                            1e38,
                            -1e38,
                            1.0000001e38,
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            -1e308 - 1e308};
    Comparer c;
    for (double v : table)
        c.CheckAllDecimals(v);
    EXPECT_EQ(c.failures, 0);
    // a few texts spelled out, so the reference itself is held
    EXPECT_EQ(Fast(0.125, 2), "0.12");
    EXPECT_EQ(Fast(0.375, 2), "0.38");
    EXPECT_EQ(Fast(2.675, 2), "2.67");
    EXPECT_EQ(Fast(-0.0, 3), "0.000");
    EXPECT_EQ(Fast(-0.0004, 3), "0.000");
    EXPECT_EQ(Fast(-0.0005, 3), "-0.001");
    EXPECT_EQ(Fast(2.5, 0), "2");
    EXPECT_EQ(Fast(3.5, 0), "4");
    EXPECT_EQ(Fast(1e21, 1), "1000000000000000000000.0");
    EXPECT_EQ(Fast(std::nan(""), 3), "<null>");
    EXPECT_EQ(Fast(1.0, 18), "<null>");
    EXPECT_EQ(Fast(1.0, -1), "<null>");
}

// A text that does not fit gives null, whichever path writes it; one that just fits is written.
TEST(NumFixedText, TextThatDoesNotFitGivesNull)
{
    const struct {
        double value;
        int decimals;
    } cases[] = {{-12.345, 3}, {0.0, 0}, {1e20, 2}, {-1e300, 1}};
    for (const auto& k : cases) {
        const std::string want = Printf(k.value, k.decimals);
        std::vector<char> buf(want.size());
        char* end = numtext::FormatFixedTo(k.value, k.decimals, buf.data(), buf.data() + buf.size());
        ASSERT_NE(end, nullptr) << want;
        EXPECT_EQ(std::string(buf.data(), size_t(end - buf.data())), want);
        EXPECT_EQ(numtext::FormatFixedTo(k.value, k.decimals, buf.data(), buf.data() + buf.size() - 1), nullptr)
            << want;
    }
}

// Exact binary ties of every decimals (odd multiples of 2^-(d+1)), their neighbours, and the
// neighbours of decimal halves such as 2.675, whose binary values fall either side of the tie.
TEST(NumFixedText, HalfwayCasesEqualPrintf)
{
    Comparer c;
    std::mt19937_64 rng(20261215);
    for (int d = 0; d <= kMaxDecimals; ++d) {
        const double unit = std::ldexp(1.0, -(d + 1));
        std::uniform_int_distribution<int64_t> odd(0, (int64_t(1) << 40) - 1);
        for (int i = 0; i < 20000; ++i) {
            const int64_t m = 2 * (i < 2000 ? i : odd(rng)) + 1;
            const double tie = double(m) * unit;
            c.CheckAround(tie, d);
        }
        // n + 5 / 10^(d+1) as read from a decimal text
        std::uniform_int_distribution<int64_t> digits(0, 999999999);
        for (int i = 0; i < 20000; ++i) {
            const std::string text =
                std::to_string(digits(rng) % (i < 10000 ? 1000 : 1000000000)) + "." + std::string(size_t(d), '0') + "5";
            std::string t = text;
            // put random digits in place of the zeros
            for (size_t k = t.find('.') + 1; k + 1 < t.size(); ++k)
                t[k] = char('0' + rng() % 10);
            const double v = std::strtod(t.c_str(), nullptr);
            c.CheckAround(v, d);
        }
    }
    EXPECT_EQ(c.failures, 0) << c.compared << " compared";
}

// Where the scaled integer changes its number of digits (the digits are made in words of eight)
// and where the double product stops deciding the rounding (2^40), for every decimals.
TEST(NumFixedText, DigitCountAndPathBoundariesEqualPrintf)
{
    Comparer c;
    std::vector<double> scaled;
    for (int k = 0; k <= 19; ++k) {
        const double p = std::pow(10.0, k);
        for (double q : {p - 1, p, p + 1, p - 0.5, p + 0.5})
            scaled.push_back(q);
    }
    for (double q : {1099511627775.0, 1099511627776.0, 1099511627777.0, 1099511627775.5, 1099511627776.5})
        scaled.push_back(q);
    for (int d = 0; d <= kMaxDecimals; ++d)
        for (double q : scaled) {
            const double v = q / std::pow(10.0, d);
            c.CheckAround(v, d);
        }
    EXPECT_EQ(c.failures, 0) << c.compared << " compared";
}

// Random values over every magnitude a drawing holds and beyond, and random bit patterns.
TEST(NumFixedText, RandomValuesEqualPrintf)
{
    Comparer c;
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> exponent(-25.0, 25.0);
    std::uniform_int_distribution<int> decimals(0, kMaxDecimals);
    for (int i = 0; i < 1000000; ++i) {
        const double magnitude = std::pow(10.0, exponent(rng));
        const double v = (rng() & 1 ? -1 : 1) * magnitude * std::uniform_real_distribution<double>(1.0, 10.0)(rng);
        c.Check(v, decimals(rng));
    }
    // survey coordinates: metres with a few decimals, as typed and as computed
    std::uniform_int_distribution<int64_t> millimetres(-10'000'000'000LL, 10'000'000'000LL);
    for (int i = 0; i < 300000; ++i) {
        const double v = double(millimetres(rng)) / 1000.0;
        c.Check(v, 3);
        c.Check(v * 1.0000001, decimals(rng));
    }
    for (int i = 0; i < 300000; ++i) {
        const double v = FromBits(rng());
        c.Check(v, decimals(rng));
    }
    EXPECT_EQ(c.failures, 0) << c.compared << " compared";
}

} // namespace
