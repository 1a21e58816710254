#pragma once
// Turns a world file's coefficients into the solved affine transformation that places a picture:
// from pixel coordinates (u, v) with the origin at the picture's lower-left corner and v upwards,
// the frame of georeferencing and of the CAD engine's affine placement.

#include "platform/geometry/RotoTransSolver.h"

struct TFWMatrixData;

class CTFWManager {
public:
    // kind must be 17 (affine); width and height in pixels; the coefficients' (C, F) refer to the
    // upper-left corner of the picture (see imgAdjustTFWGeoRefParams). False, out untouched, for
    // a null argument, a record or output of another size, another kind, a size of 0 or less,
    // coefficients that cannot place a picture, or a corner of the picture beyond the usable range.
    static bool GeoRefFromTFWData(const TFWMatrixData* data, uint32_t kind, int32_t width, int32_t height,
                                  GfxRotoTransStreamableCoeffs* out);
};
