#pragma once

#include <array>
#include <cstdint>

// 10^0 to 10^19: every power of ten a 64-bit unsigned integer holds.
inline constexpr std::array<uint64_t, 20> kPow10U64 = [] {
    std::array<uint64_t, 20> t{};
    uint64_t v = 1;
    for (auto& e : t) {
        e = v;
        v *= 10;
    }
    return t;
}();
