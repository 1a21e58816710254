#pragma once
// The one value through which every 2D transformation of drawing coordinates passes: the
// document applies it to the selection, the reports print its parameters. Deleted through the
// virtual destructor by whoever allocated it.

#include "platform/geometry/GeoTypes.h"
#include "platform/geometry/RotoTransSolver.h"

struct gcIMAGEPARAMS2;

class CRotoTraslaBaseObj {
public:
    virtual ~CRotoTraslaBaseObj() = default;
    virtual void TransformPoint(const T_POINT2D& in, T_POINT2D& out) const = 0;
    virtual void InverseTransformPoint(const T_POINT2D& in, T_POINT2D& out) const = 0;
    virtual double TransformLength(double length) const = 0;
    virtual double TransformAngle(double angle) const = 0;
    // A raster image's placement record (size word 140), replaced by the transformed placement;
    // false, and the record untouched, when the image cannot be carried.
    virtual bool TransformImageParams(gcIMAGEPARAMS2* params) const = 0;
    virtual double GetTranslationX() const = 0;
    virtual double GetTranslationY() const = 0;
    // The 308-byte record the field book is handed for this transformation; false for a kind
    // the field book does not take (nothing handed over).
    virtual bool MakeFieldBookRecord(GfxRotoTransStreamableCoeffs& record) const { return false; }

protected:
    // A new solver from the core library's factory; empty when it cannot give one.
    static TSmartRef<IGfxRotoTrans> NewSolver();
    // Re-places the image through a solved solver.
    static bool TransformImageParamsBy(IGfxRotoTrans* solver, gcIMAGEPARAMS2* params);
};
