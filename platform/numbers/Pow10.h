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
