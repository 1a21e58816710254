#pragma once
// A mesh that also hands a triangle's corners by value, for calculations that read every
// triangle of a large model once: no counted object per triangle or corner. Asked for through
// QueryInterface; a mesh without it is read through its triangle and point objects.

#include "platform/com/Unknown.h"

#include <cstdint>

struct I3dMeshCornersGet : IUnknown {
    GEMRA_INTERFACE_ID("{0C9B893A-4109-44C2-85F4-22239B4CADD0}");
    // The corners of triangle `index` (same numbering as I3dMeshGet::GetTriangle): corner k in
    // xyz[3k], xyz[3k + 1], xyz[3k + 2]; has[k] false when the corner lacks a coordinate or
    // cannot be read. False when there is no such triangle.
    virtual bool GetTriangleCorners(int32_t index, double xyz[9], bool has[3]) = 0;
};
