#pragma once
// Slope barbs between two edge lines of a cut or fill face (the advanced calculations'
// lcBuildBarbs).
//
// Geometry: stations every step along the first line, the first half a step in; at each, a
// stroke runs from the higher of the two edges toward the nearest point of the other, covering
// the part of the gap from NearTrim to ratio + FarTrim (ratio LongRatio or ShortRatio). Type 0:
// all long; 1: long and short alternating; 2: one long then ShortPerLong short; 3: short only.
// Kind 1 (cut) where the first line is the higher, kind 3 (fill) elsewhere; flag 0x04 leaves
// out the cut strokes, 0x01 the fill strokes.

#include "platform/geometry/I3dLineDraw.h"
#include "platform/geometry/I3dPointArrayGet.h"
#include "platform/geometry/IWorkInProgress.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct SLcBarbsParams {
    uint32_t Size = 1064;
    uint32_t Flags = 0x82;
    int32_t Type = 0;
    double Step = 5.0;
    double FarTrim = -0.025;
    double NearTrim = 0.025;
    int32_t ShortPerLong = 2;
    double LongRatio = 1.0;
    double ShortRatio = 0.35;
    uint8_t Reserved[1064 - 56] = {};
};
#pragma pack(pop)
static_assert(sizeof(SLcBarbsParams) == 1064);
static_assert(offsetof(SLcBarbsParams, Flags) == 4 && offsetof(SLcBarbsParams, Type) == 8);
static_assert(offsetof(SLcBarbsParams, Step) == 12 && offsetof(SLcBarbsParams, FarTrim) == 20);
static_assert(offsetof(SLcBarbsParams, NearTrim) == 28 && offsetof(SLcBarbsParams, ShortPerLong) == 36);
static_assert(offsetof(SLcBarbsParams, LongRatio) == 40 && offsetof(SLcBarbsParams, ShortRatio) == 48);
static_assert(offsetof(SLcBarbsParams, Reserved) == 56);

inline constexpr uint32_t LC_BARBS_NO_FILL = 0x01;
inline constexpr uint32_t LC_BARBS_NO_CUT = 0x04;
inline constexpr uint32_t LC_BARB_KIND_CUT = 1;
inline constexpr uint32_t LC_BARB_KIND_FILL = 3;
// The most strokes one call draws; a request beyond it is refused, not cut short.
inline constexpr int64_t LC_BARBS_MAX_STROKES = 1000000;

enum : int32_t {
    LC_BARBS_BAD_INPUT = -1, // a missing line or sink, a record of another size, an unknown type
    LC_BARBS_BAD_STEP = -2,  // a step that is not a number above 0
    LC_BARBS_TOO_MANY = -3,  // more than LC_BARBS_MAX_STROKES stations
    LC_BARBS_CANCELLED = -4,
};

// The number of strokes drawn (0 when a line has fewer than two usable points), or one of the
// negative codes above. progress may be null.
int32_t lcBuildBarbs(I3dPointArrayGet* first, I3dPointArrayGet* second, const SLcBarbsParams* params, I3dLineDraw* sink,
                     IWorkInProgress* progress);
