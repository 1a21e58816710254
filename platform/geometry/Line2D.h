#pragma once
// A 2D straight line as the point-sorting checks use it.

#include "platform/geometry/GeoTypes.h"

// Distance kind of T_LINE2D::PtDistance: the absolute perpendicular distance.
inline constexpr int LINE2D_ABS_DISTANCE = 11;

struct T_LINE2D {
    T_STRAIGHTLINE Line;
    bool Valid = false;

    // The line p1 -> p2; false when the points coincide or are unusable.
    bool From2P(const T_POINT2D& p1, const T_POINT2D& p2);
    // Perpendicular distance of (x, y): absolute for LINE2D_ABS_DISTANCE, otherwise signed (positive to
    // the left); UNDEFINED_REAL without a line or for an unusable point.
    double PtDistance(double x, double y, int kind) const;
};
