#pragma once
// Elevation of any plan position from picked 3D points: the plane through three points, or the inclined
// straight line through the first two when the third is not usable.

#include "platform/geometry/GeoTypes.h"

class CCalcualteElevationByPlaneOrLine {
public:
    CCalcualteElevationByPlaneOrLine(T_POINT3D first, T_POINT3D second, T_POINT3D third);
    virtual ~CCalcualteElevationByPlaneOrLine() = default;

    // The first and the second point have usable X, Y and Z (not whether the surface could be built).
    bool IsValid() const;
    // The elevation at (x, y), or UNDEFINED_REAL. On the line the elevation follows the grade from the
    // first point to the second on both sides of the first point.
    double GetElevation(double x, double y) const;

private:
    T_POINT3D m_first;
    T_POINT3D m_second;
    T_POINT3D m_third;
    bool m_valid = false;
    bool m_plane = false;
    T_PLANE m_planeRecord;
    T_STRAIGHTLINE m_lineRecord;
};
