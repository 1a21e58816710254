#pragma once
// What a 2D roto-translation adapts besides positions, and whether it works on copies: eight
// one-byte flags (0 off, anything else on), handed on as two 32-bit words, bytes 0-3 in the first.

#include <cstdint>
#include <cstring>

struct SRotoTraslaApplyOptions {
    uint8_t copy = 0;
    uint8_t textAngle = 0;
    uint8_t textSize = 0;
    uint8_t pointSymbolSize = 0;
    uint8_t lineSymbolSize = 0;
    uint8_t fillSymbolSize = 0;
    uint8_t lineThickness = 0;
    uint8_t fillLineThickness = 0;

    static SRotoTraslaApplyOptions FromWords(uint32_t first, uint32_t second)
    {
        SRotoTraslaApplyOptions o;
        for (int i = 0; i < 4; ++i) {
            o.Byte(i) = uint8_t(first >> (8 * i));
            o.Byte(4 + i) = uint8_t(second >> (8 * i));
        }
        return o;
    }
    uint32_t Word(int index) const
    {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w |= uint32_t(Byte(4 * index + i)) << (8 * i);
        return w;
    }
    uint8_t& Byte(int i) { return (&copy)[i]; }
    const uint8_t& Byte(int i) const { return (&copy)[i]; }
};
static_assert(sizeof(SRotoTraslaApplyOptions) == 8);
