#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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
