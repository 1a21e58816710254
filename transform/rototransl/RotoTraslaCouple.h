#pragma once
// One point couple of a roto-translation: source and destination, weight and residuals. Shared
// by value with the document, the cadastre and the georeferencing window.

#include "platform/numbers/RealValue.h"

#include <cstdint>

struct SRotoTraslaCouple {
    uint32_t srcEUID = 0; // 0: a typed or picked position, not bound to a point
    uint32_t dstEUID = 0;
    double srcX = UNDEFINED_REAL, srcY = UNDEFINED_REAL;
    double dstX = UNDEFINED_REAL, dstY = UNDEFINED_REAL;
    // Its sign is the use flag: >= 0 used, negative not used (the magnitude is kept).
    double weight = 1.0;
    // Transformed source minus destination after the last calculation, and their length.
    double residE = UNDEFINED_REAL, residN = UNDEFINED_REAL;
    double residual = UNDEFINED_REAL;

    bool IsUsed() const { return weight >= 0; } // false for NaN too
    // All four coordinates present (within the geometry limit).
    bool IsComplete() const
    {
        return IsUsableReal(srcX) && IsUsableReal(srcY) && IsUsableReal(dstX) && IsUsableReal(dstY);
    }
};
