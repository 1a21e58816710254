#pragma once
// The lines where a plane meets a triangle mesh (the advanced calculations' lcVolumeMeshVsPlane,
// without its volumes). Triangles with a corner of undefined elevation are skipped; the pieces
// are chained through the sides the triangles share, and a line that comes back to its start is
// handed over closed.

#include "platform/geometry/GeoTypes.h"
#include "platform/geometry/I3dContourLineSet.h"
#include "platform/geometry/I3dMeshGet.h"
#include "platform/geometry/IWorkInProgress.h"

#include <cstdint>
#include <vector>

// Option word 0: LC_MVP_LINES hands the lines to the sink; word 1: LC_MVP_JOINED chains the
// pieces into lines (else each piece is a line of its own). Words 2 to 5 are unused.
inline constexpr uint32_t LC_MVP_LINES = 64;
inline constexpr uint32_t LC_MVP_JOINED = 1;

enum : int32_t {
    LC_MVP_BAD_INPUT = -1, // no mesh, no options, a plane without a direction
    LC_MVP_CANCELLED = -2,
};

// The number of lines handed to the sink, or a negative code. reserved must be null; sink and
// progress may be null.
int32_t lcVolumeMeshVsPlane(I3dMeshGet* mesh, const T_PLANE& plane, const uint32_t options[6], const void* reserved,
                            I3dContourLineSet* sink, IWorkInProgress* progress);

// The two steps on their own, for callers that read the triangles otherwise.
struct SMeshCutPoint {
    double x, y, z;
    bool operator==(const SMeshCutPoint& o) const;
    bool operator<(const SMeshCutPoint& o) const;
};
// Appends the piece where the plane crosses a triangle of usable corners (two points), if any.
void lcPlaneCutTriangle(const T_PLANE& plane, const SMeshCutPoint corners[3], std::vector<SMeshCutPoint>& ends);
// Chains pieces ends[2i]-ends[2i+1] through their shared points (each piece a line of its own
// when not joined) and hands the lines to the sink (null: counted only). The number of lines.
int32_t lcChainPlaneCutPieces(const std::vector<SMeshCutPoint>& ends, bool joined, I3dContourLineSet* sink);
