#pragma once
// A world file's six coefficients as the raster layer takes them: X = A col + B row + C,
// Y = D col + E row + F, with (col, row) a pixel of the picture counted from its upper-left
// corner, rows down, and (C, F) the centre of the upper-left pixel.

#include <cstdint>

#pragma pack(push, 4)
struct TFWMatrixData {
    uint32_t Size = sizeof(TFWMatrixData); // 52
    double A = 1, D = 0, B = 0, E = -1, C = 0, F = 0;
};
#pragma pack(pop)
static_assert(sizeof(TFWMatrixData) == 52);

enum : uint32_t {
    // The coefficients already refer to the upper-left corner of the first pixel, not its centre.
    imgTFW_CORNER_ORIGIN = 0x1,
};

// Adjusts the coefficients (A, B, D, E, C, F in that order) to the raster layer's pixel
// convention: unless imgTFW_CORNER_ORIGIN is set, (C, F) moves from the centre of the upper-left
// pixel to its outer corner. False for a null array or coefficients that cannot place a picture
// (not usable, or A E - B D = 0); the array is then left as it was.
bool imgAdjustTFWGeoRefParams(uint32_t flags, double* abdecf);

// True when the six coefficients are within the usable range of coordinates (1e38) and place a
// picture (A E - B D differs from 0).
bool imgTFWCoefficientsUsable(double a, double b, double d, double e, double c, double f);
