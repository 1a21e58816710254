#pragma once
// An axis-aligned box in drawing units, with the centre and the scales that bring it to a unit box.

#include "platform/scene3d/Scene3DTypes.h"

class TBrv3DBoundingBox {
public:
    double xmin, ymin, zmin;
    double xmax, ymax, zmax;

    // An empty box: minima at the largest double, maxima at its negative.
    TBrv3DBoundingBox();
    void Reset();
    bool IsEmpty() const;
    TBrv3DVector GetCenter() const;
    // 1 / extent on each axis (FixMinMax first, or an axis may have none).
    void GetScalesToUnit(double& sx, double& sy, double& sz) const;
    // Gives every axis a usable, non-zero extent: an axis with no extent at all (empty box, or
    // bounds that are not finite numbers) spans `ratio` about 0; a flat axis is widened about its
    // middle to the largest other extent divided by `ratio` (to `ratio` when all are flat).
    void FixMinMax(double ratio);
    T_RECT3D ToRect() const { return {xmin, ymin, zmin, xmax, ymax, zmax}; }
};
