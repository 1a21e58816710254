#pragma once
// What a drawing panel asks of the dynamic constraints its window keeps (the window's manager
// implements it): snapping to their intersections, correcting a position, painting, clearing.

#include "platform/geometry/GeoTypes.h"

#include <QPoint>

class CCadEntity;
class CGCadView;
class QPainter;

class IDynamicConstraints {
public:
    virtual ~IDynamicConstraints() = default;
    // Drops every constraint (a new tracker was installed).
    virtual void Clear() = 0;
    // An intersection of two constraints within tol of p: p takes it, true.
    virtual bool FindIntersection(T_POINT2D& p, double tol) = 0;
    // Corrects p (and its pixel) from the reference point; true when it changed it.
    virtual bool Apply(const T_POINT2D& ref, T_POINT2D& p, QPoint& pixel, CCadEntity* entity) = 0;
    virtual void Paint(QPainter& p, const CGCadView& view) = 0;
};
