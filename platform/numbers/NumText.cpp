#include "platform/numbers/NumText.h"

#include "platform/numbers/Pow10.h"

#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace numtext {


namespace {
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
} // namespace

bool LexNumber(std::u16string_view text, size_t& pos, LexedNumber& out, bool allowExp)
{
    // the digits of a run, as ASCII
    const auto digitsAt = [&text](size_t from, std::string& to) {
        size_t end = from;
        while (end < text.size() && IsDigit(text[end]))
            ++end;
        to.resize(end - from);
        for (size_t i = from; i < end; ++i)
            to[i - from] = char(text[i]);
        return end;
    };
    LexedNumber n;
    size_t p = pos;
    if (p < text.size() && (text[p] == u'+' || text[p] == u'-')) {
        n.negative = text[p] == u'-';
        n.explicitSign = true;
        ++p;
    }
    p = digitsAt(p, n.intDigits);
    if (p < text.size() && (text[p] == u'.' || text[p] == u',')) {
        const size_t q = digitsAt(p + 1, n.fracDigits);
        if (!n.intDigits.empty() || !n.fracDigits.empty()) {
            n.hasPoint = true;
            p = q;
        }
    }
    if (n.intDigits.empty() && n.fracDigits.empty())
        return false;
    if (allowExp && p < text.size() && (text[p] == u'e' || text[p] == u'E')) {
        size_t q = p + 1;
        bool expNegative = false;
        if (q < text.size() && (text[q] == u'+' || text[q] == u'-'))
            expNegative = text[q++] == u'-';
        if (q < text.size() && IsDigit(text[q])) {
            long long e = 0;
            while (q < text.size() && IsDigit(text[q])) {
                if (e < 100000)
                    e = e * 10 + (text[q] - u'0');
                ++q;
            }
            n.hasExp = true;
            n.exponent = int(expNegative ? -e : e);
            p = q;
        }
    }
    out = std::move(n);
    pos = p;
    return true;
}

bool LexedToDouble(const LexedNumber& n, double& value)
{
    // up to 15 digits without an exponent: the digits make an integer a double holds exactly, and
    // one division by an exact power of ten rounds once, to the same nearest double
    if (!n.hasExp && n.intDigits.size() + n.fracDigits.size() <= 15) {
        uint64_t m = 0;
        for (char c : n.intDigits)
            m = m * 10 + uint64_t(c - '0');
        for (char c : n.fracDigits)
            m = m * 10 + uint64_t(c - '0');
        const double v = ExactDecimal(m, n.fracDigits.size());
        value = n.negative ? -v : v;
        return true;
    }
    std::string s = n.negative ? "-" : "";
    s += n.intDigits.empty() ? "0" : n.intDigits;
    if (!n.fracDigits.empty())
        s += "." + n.fracDigits;
    if (n.hasExp)
        s += "e" + std::to_string(n.exponent);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // beyond the doubles; a value too small for them is zero
        if (n.hasExp && n.exponent < 0) {
            value = n.negative ? -0.0 : 0.0;
            return true;
        }
        return false;
    }
    if (r.ec != std::errc() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

namespace {

// ScaledRounded's integer for nearly every value, through the double product: that is within a
// quarter of its last unit of the exact |v| * 10^decimals, so below 2^40 it is within 2^-13 of it,
// and where the product is more than 2^-11 away from a half its nearest integer (found by adding
// and taking away 2^52, ties to even as the exact path) is the exact value's nearest one too. False
// for the rest (about one value in a thousand, and every large one), which the exact path answers.
bool ScaledRoundedQuick(double v, int decimals, uint64_t& q)
{
    const double a = std::fabs(v) * kPow10Double[size_t(decimals)];
    if (!(a < 1099511627776.0)) // 2^40
        return false;
    const double r = (a + 4503599627370496.0) - 4503599627370496.0; // 2^52
    if (!(std::fabs(a - r) < 0.5 - 1.0 / 2048))
        return false;
    q = uint64_t(r);
    return true;
}

// |v| * 10^decimals rounded to the nearest integer, ties to even, computed exactly from the
// double's binary mantissa and exponent; false when it needs more than 64 bits.
bool ScaledRounded(double v, int decimals, uint64_t& q)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = int((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
    int exponent = -1074; // a subnormal's
    if (biased != 0) {
        mantissa |= uint64_t(1) << 52;
        exponent = biased - 1075;
    }
    using u128 = unsigned __int128;
    if (exponent >= 0) {
        if (exponent > 11) // the integer alone passes 2^64
            return false;
        const u128 n = u128(mantissa << exponent) * kPow10U64[decimals];
        if (n >> 64)
            return false;
        q = uint64_t(n);
        return true;
    }
    // mantissa * 10^decimals < 2^53 * 2^57 = 2^110, so a shift of 110 or more leaves less than half
    const int shift = -exponent;
    if (shift > 110) {
        q = 0;
        return true;
    }
    const u128 n = u128(mantissa) * kPow10U64[decimals];
    u128 whole = n >> shift;
    const u128 rest = n & ((u128(1) << shift) - 1), half = u128(1) << (shift - 1);
    if (rest > half || (rest == half && (whole & 1)))
        ++whole;
    if (whole >> 64)
        return false;
    q = uint64_t(whole);
    return true;
}

// Eight decimal digits of x < 10^8, zeros in front, as eight ASCII bytes in text order (the first
// digit in the lowest byte): the halves, quarters and digits are split in all lanes at once.
inline __attribute__((always_inline)) uint64_t EightDigits(uint32_t x)
{
    const uint64_t high = (uint64_t(x) * 109951163u) >> 40; // x / 10000 for every x < 10^8
    uint64_t lanes = high | (uint64_t(x - high * 10000) << 32);
    // two 32-bit lanes below 10000: hundreds and the rest (y * 10486 >> 20 is y / 100 for them)
    uint64_t upper = ((lanes * 10486) >> 20) & 0x0000007F0000007Fu;
    lanes = upper | ((lanes - upper * 100) << 16);
    // four 16-bit lanes below 100: tens and units (z * 103 >> 10 is z / 10 for them)
    upper = ((lanes * 103) >> 10) & 0x000F000F000F000Fu;
    lanes = upper | ((lanes - upper * 10) << 8);
    return lanes | 0x3030303030303030u;
}

int DigitCount(uint64_t q)
{
    // the bit length gives the count or one more; the power of ten tells which
    const int guess = ((64 - __builtin_clzll(q | 1)) * 1233) >> 12;
    return guess + (q >= kPow10U64[size_t(guess)] ? 1 : 0);
}

constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// The fixed text of a scaled value of any size, its digits written from the last, two at a time.
char* PutFixedFromLast(bool sign, uint64_t q, int decimals, char* out, char* end)
{
    char text[48]; // 20 digits, the point, 17 zeros in front of a small fraction and the sign
    char* at = text + sizeof text;
    int fraction = decimals;
    for (; fraction >= 2; fraction -= 2) {
        const char* pair = kDigitPairs + 2 * (q % 100);
        q /= 100;
        *--at = pair[1];
        *--at = pair[0];
    }
    if (fraction) {
        *--at = char('0' + q % 10);
        q /= 10;
    }
    if (decimals)
        *--at = '.';
    while (q >= 100) {
        const char* pair = kDigitPairs + 2 * (q % 100);
        q /= 100;
        *--at = pair[1];
        *--at = pair[0];
    }
    if (q >= 10) {
        *--at = kDigitPairs[2 * q + 1];
        *--at = kDigitPairs[2 * q];
    } else {
        *--at = char('0' + q);
    }
    if (sign)
        *--at = '-';
    const size_t length = size_t(text + sizeof text - at);
    if (size_t(end - out) < length)
        return nullptr;
    std::memcpy(out, at, length);
    return out + length;
}

// The digits of a word (in text order, the integer part's first) written whole at out, then a
// point and the fraction's digits written whole after the integer part: each store goes past the
// text, which out has room for.
template <class Word> char* PutAroundPoint(char* out, Word text, int whole, int decimals)
{
    std::memcpy(out, &text, sizeof text);
    out += whole;
    if (decimals) {
        const Word fraction = text >> (8 * whole);
        *out++ = '.';
        std::memcpy(out, &fraction, sizeof fraction);
        out += decimals;
    }
    return out;
}

// The fixed text of the exactly rounded scaled value; the same bytes as the standard library's
// fixed conversion with a precision (which rounds the exact binary value, ties to even), with no
// minus sign on a value that rounds to zero. Up to 16 digits (every coordinate, chainage and
// elevation in millimetres) are made eight at a time and kept in registers, shifted past their
// zeros in front and written around the point in whole 16-byte stores; longer ones from the last.
char* PutFixed(bool negative, uint64_t q, int decimals, char* out, char* end)
{
    static_assert(std::endian::native == std::endian::little, "the digits' bytes are in text order");
    const bool sign = negative && q != 0;
    constexpr uint64_t kDigits16 = 10000000000000000u;
    const int count = q < kDigits16 ? std::max(DigitCount(q), decimals + 1) : 17, whole = count - decimals;
    if (count > 16 || end - out < 64)
        return PutFixedFromLast(sign, q, decimals, out, end);
    char* at = out;
    *at = '-';
    at += sign;
    if (count <= 8) // one word of digits does
        return PutAroundPoint(at, EightDigits(uint32_t(q)) >> (8 * (8 - count)), whole, decimals);
    using u128 = unsigned __int128;
    const u128 digits =
        u128(EightDigits(uint32_t(q / 100000000u))) | (u128(EightDigits(uint32_t(q % 100000000u))) << 64);
    return PutAroundPoint(at, digits >> (8 * (16 - count)), whole, decimals);
}
} // namespace

char* FormatFixedTo(double v, int decimals, char* out, char* end)
{
    if (decimals < 0 || decimals > 17 || !std::isfinite(v))
        return nullptr;
    // long exports write hundreds of thousands of these: the exact integer path serves every value
    // whose scaled text fits in 64 bits, the library the rest
    uint64_t q = 0;
    if (ScaledRoundedQuick(v, decimals, q) || ScaledRounded(v, decimals, q))
        return PutFixed(std::signbit(v), q, decimals, out, end);
    return FormatFixedLibraryTo(v, decimals, out, end);
}

char* FormatFixedLibraryTo(double v, int decimals, char* out, char* end)
{
    if (decimals < 0 || decimals > 17 || !std::isfinite(v))
        return nullptr;
    const auto r = std::to_chars(out, end, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return nullptr;
    // no "-0.000": a negative value that rounds to zero is written as zero
    if (r.ptr > out && out[0] == '-' && std::all_of(out + 1, r.ptr, [](char c) { return c == '0' || c == '.'; })) {
        std::memmove(out, out + 1, size_t(r.ptr - out - 1));
        return r.ptr - 1;
    }
    return r.ptr;
}

char* FormatShortestTo(double v, char* out, char* end)
{
    if (!std::isfinite(v) || out == end)
        return nullptr;
    if (v == 0) {
        *out = '0';
        return out + 1;
    }
    const double a = std::fabs(v);
    const auto fmt = (a >= 1e-5 && a < 1e21) ? std::chars_format::fixed : std::chars_format::scientific;
    const auto r = std::to_chars(out, end, v, fmt);
    return r.ec == std::errc() ? r.ptr : nullptr;
}

bool FormatFixed(double v, int decimals, std::string& out)
{
    char buf[400]; // the longest fixed text of a double with 17 decimals fits
    const char* end = FormatFixedTo(v, decimals, buf, buf + sizeof buf);
    if (!end)
        return false;
    out.assign(buf, size_t(end - buf));
    return true;
}

bool FormatShortest(double v, std::string& out)
{
    char buf[400];
    const char* end = FormatShortestTo(v, buf, buf + sizeof buf);
    if (!end)
        return false;
    out.assign(buf, size_t(end - buf));
    return true;
}

std::u16string AsciiToU16(std::string_view s)
{
    return std::u16string(s.begin(), s.end());
}

std::u16string Utf8ToU16(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toStdU16String();
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace numtext
