#include "platform/numbers/NumText.h"

#include "platform/numbers/Pow10.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace numtext {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x00A0;
}

namespace {
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
} // namespace

bool LexNumber(std::u16string_view text, size_t& pos, LexedNumber& out, bool allowExp)
{
    LexedNumber n;
    size_t p = pos;
    if (p < text.size() && (text[p] == u'+' || text[p] == u'-')) {
        n.negative = text[p] == u'-';
        n.explicitSign = true;
        ++p;
    }
    while (p < text.size() && IsDigit(text[p]))
        n.intDigits += char(text[p++]);
    if (p < text.size() && (text[p] == u'.' || text[p] == u',')) {
        size_t q = p + 1;
        std::string frac;
        while (q < text.size() && IsDigit(text[q]))
            frac += char(text[q++]);
        if (!n.intDigits.empty() || !frac.empty()) {
            n.hasPoint = true;
            n.fracDigits = frac;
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
    out = n;
    pos = p;
    return true;
}

bool LexedToDouble(const LexedNumber& n, double& value)
{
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

constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// The fixed text of the exactly rounded scaled value; the same bytes as the standard library's
// fixed conversion with a precision (which rounds the exact binary value, ties to even), with no
// minus sign on a value that rounds to zero. Digits are written from the last, two at a time.
char* PutFixed(bool negative, uint64_t q, int decimals, char* out, char* end)
{
    char text[48]; // 20 digits, the point, 17 zeros in front of a small fraction and the sign
    char* at = text + sizeof text;
    const bool sign = negative && q != 0;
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
} // namespace

char* FormatFixedTo(double v, int decimals, char* out, char* end)
{
    if (decimals < 0 || decimals > 17 || !std::isfinite(v))
        return nullptr;
    // long exports write hundreds of thousands of these: the exact integer path serves every value
    // whose scaled text fits in 64 bits, the library the rest
    uint64_t q = 0;
    if (ScaledRounded(v, decimals, q))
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
