#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// 10^0 to 10^(N-1) in T.
template <class T, size_t N> constexpr std::array<T, N> Pow10Table()
{
    std::array<T, N> t{};
    T v = 1;
    for (auto& e : t) {
        e = v;
        v *= 10;
    }
    return t;
}

// 10^0 to 10^19: every power of ten a 64-bit unsigned integer holds.
inline constexpr std::array<uint64_t, 20> kPow10U64 = Pow10Table<uint64_t, 20>();

// 10^0 to 10^22 in a double: every power of ten a double holds exactly.
inline constexpr std::array<double, 23> kPow10Double = Pow10Table<double, 23>();

// The double nearest to m / 10^decimals, for m below 2^53 and decimals up to 22: both are exact
// in a double, so the one division rounds once, to the double a correct reader gives the text
// of the same digits.
inline double ExactDecimal(uint64_t m, size_t decimals)
{
    return double(m) / kPow10Double[decimals];
}

// A plain decimal, the whole of the text ([sign] digits [. digits], at most 15 digits), read
// straight to the double a correct reader gives it (the one rounding of ExactDecimal); false for
// any other text (empty, exponents, blanks, units), which is left to the general scanners.
// Instruments write nearly every number of a file so, several in every row.
inline bool PlainDecimal(std::u16string_view text, double& value)
{
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    if (p == end)
        return false;
    const bool negative = *p == u'-';
    if (negative || *p == u'+')
        ++p;
    const size_t length = size_t(end - p);
    if (length > 16) // more than 15 digits and a point
        return false;
    uint64_t m = 0;
    const char16_t* point = nullptr;
    for (const char16_t* q = p; q < end; ++q) {
        const unsigned d = unsigned(*q) - u'0';
        if (d < 10)
            m = m * 10 + d;
        else if (*q == u'.' && !point)
            point = q;
        else
            return false;
    }
    const size_t digits = length - (point ? 1 : 0);
    if (digits == 0 || digits > 15)
        return false;
    const double v = ExactDecimal(m, point ? size_t(end - point - 1) : 0);
    value = negative ? -v : v;
    return true;
}
