/*
 * Weighs each 8-bit channel in integers, dropping fractions: 0 towards 255 at 50 percent gives
 * 12750 / 100 = 127.
 */
#include "mainwindow/BlendColors.h"

#include <algorithm>

TColor BlendColors(TColor base, TColor target, int percent)
{
    const int32_t a = ColorToRGB(base);
    const int32_t b = ColorToRGB(target);
    int32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int32_t ca = (a >> shift) & 0xFF;
        const int32_t cb = (b >> shift) & 0xFF;
        const int32_t c = (cb * percent + ca * (100 - percent)) / 100;
        out |= std::clamp(c, 0, 255) << shift;
    }
    return out;
}
