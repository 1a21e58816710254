#pragma once
// Re-placing a raster image by a plane transformation: the new placement record of an image
// whose drawing positions all go through the transformation.

#include "platform/cadengine/CadTypes.h"
#include "platform/com/HResult.h"
#include "platform/geometry/GeoTypes.h"

#include <cstdint>

struct IGfxRotoTrans;

// Descriptor kinds.
enum : uint32_t {
    gcIMGXFORM_ROTOTRANS = 2, // by a solved 2D roto-translation solver
};

// The transformation handed to gcModifyImageParams2 (28 bytes, the unused bytes zero).
#pragma pack(push, 4)
struct gcIMAGEPARAMSXFORM {
    uint32_t Kind = gcIMGXFORM_ROTOTRANS;
    IGfxRotoTrans* RotoTrans = nullptr; // not owned; the caller keeps it alive for the call
    uint8_t Reserved[28 - 4 - sizeof(void*)] = {};
};
#pragma pack(pop)
static_assert(sizeof(gcIMAGEPARAMSXFORM) == 28);

// Drawing position of the pixel corner (u, v) of a placement (v up from the lower-left corner):
// mode 0 puts the picture's centre at the origin, turned by minus NegRotation, its sides the
// paper size divided by the two scale fields; mode 1 by the six affine coefficients
// (X = a u + b v + c, Y = d u + e v + f, in record order from the origin X field on).
// False for another mode, and in mode 0 for an unknown pixel size or a zero scale.
bool gcImageParamsPoint(const gcIMAGEPARAMS2& params, double u, double v, T_POINT2D& out);

// The picture's own size, which a mode-0 placement needs: the engine keeps it in the record's
// reserved bytes (from byte 68) so that it travels and is saved with the placement, also for a
// picture that could not be read again.
struct gcIMAGESIZE {
    double PaperWidth = 0;  // metres on paper; 0 unknown (then the pixels at the default resolution)
    double PaperHeight = 0;
    int32_t PixWidth = 0; // 0 unknown
    int32_t PixHeight = 0;
};
gcIMAGESIZE gcImageParamsGetSize(const gcIMAGEPARAMS2& params);
void gcImageParamsSetSize(gcIMAGEPARAMS2& params, const gcIMAGESIZE& size);
// Fills the record's picture size from its image object when it names one.
void gcImageParamsFillSize(gcIMAGEPARAMS2& params);

// Writes into *out the placement of *in carried by the transformation (in and out may be the
// same block; every byte but the placement is copied from *in). A mode-0 placement stays mode 0
// while its pixel axes stay at right angles (rotation and scales updated), else it becomes an
// affine (mode 1) placement; a mode-1 placement stays affine. S_OK on success; on failure *out
// is untouched: E_POINTER, E_INVALIDARG (size word not 140, unknown mode or descriptor kind, a
// zero scale), the solver's error (nothing solved), E_NOTIMPL (a transformation that does not
// keep straight lines parallel: no placement can hold it), GFXRT_E_DEGENERATE (a result that
// is not finite or collapses the image).
HRESULT gcModifyImageParams2(const gcIMAGEPARAMS2* in, const gcIMAGEPARAMSXFORM* xform, gcIMAGEPARAMS2* out);
