#pragma once
// The frame of a CAD view: where it looks, at which scale and rotation. Views give and take it
// whole (GetFrameParams, SetFrameParams); documents keep it across window changes and projects
// store it per document.

#include <cstdint>

struct SFrameParams {
    int32_t Offset_X = 0;
    int32_t Offset_Y = 0;
    uint32_t Flags = 0;
    int32_t Style = 0;
    double Center_X = 0;
    double Center_Y = 0;
    double Extents_X = 0;
    double Extents_Y = 0;
    double Scale_X = 1;
    double Scale_Y = 1;
    double RotationAngle = 0;

    bool operator==(const SFrameParams&) const = default;
};

// Bits of Flags that describe a transient state of the view and never come back from a file.
inline constexpr uint32_t FRAMEPARAMS_STORED_FLAGS = 0x00FFFFBFu;
