#pragma once
// The one value through which every 2D transformation of drawing coordinates passes: the
// document applies it to the selection, the reports print its parameters. Deleted through the
// virtual destructor by whoever allocated it.

#include "platform/geometry/GeoTypes.h"

class CRotoTraslaBaseObj {
public:
    virtual ~CRotoTraslaBaseObj() = default;
    virtual void TransformPoint(const T_POINT2D& in, T_POINT2D& out) const = 0;
    virtual void InverseTransformPoint(const T_POINT2D& in, T_POINT2D& out) const = 0;
    virtual double TransformLength(double length) const = 0;
    virtual double TransformAngle(double angle) const = 0;
    virtual double GetTranslationX() const = 0;
    virtual double GetTranslationY() const = 0;
};
