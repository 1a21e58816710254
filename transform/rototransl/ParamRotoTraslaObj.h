#pragma once
// A similarity given by its parameters: rotation about a pivot, one scale factor, translation.
// Until valid parameters are set every operation gives its argument back unchanged.

#include "platform/geometry/RotoTransSolver.h"
#include "platform/numbers/RealValue.h"
#include "transform/rototransl/RotoTraslaBaseObj.h"

class CParamRotoTraslaObj : public CRotoTraslaBaseObj {
public:
    void TransformPoint(const T_POINT2D& in, T_POINT2D& out) const override;
    void InverseTransformPoint(const T_POINT2D& in, T_POINT2D& out) const override;
    double TransformLength(double length) const override;
    double TransformAngle(double angle) const override;
    // Through a solver loaded with MakeSolverParams. Without valid parameters the image stays
    // where it is (false), as the points do.
    bool TransformImageParams(gcIMAGEPARAMS2* params) const override;
    // The translation as stored (not the image of the origin).
    double GetTranslationX() const override { return m_translationX; }
    double GetTranslationY() const override { return m_translationY; }

    // The angle is counter-clockwise positive: callers pass a clockwise angle negated.
    void SetParams(const T_POINT2D& pivot, double angle, double scale, double translationX, double translationY);
    void GetParams(double& angle, T_POINT2D& pivot, double& scale, double& translationX, double& translationY) const;
    bool HasValidParams() const;
    // The kind-0 solver record of these parameters: an undefined pivot coordinate, angle or
    // translation counts as 0, an undefined scale as 1.
    GfxRotoTransStreamableCoeffs MakeSolverParams() const;
    // Kind 15 with the scale flag: angle, pivot, scale, ratio 1 and translation; false without
    // valid parameters.
    bool MakeFieldBookRecord(GfxRotoTransStreamableCoeffs& record) const override;

private:
    bool CanApply(double x, double y) const;

    double m_angle = UNDEFINED_REAL; // radians, counter-clockwise positive
    double m_pivotX = UNDEFINED_REAL, m_pivotY = UNDEFINED_REAL;
    double m_scale = UNDEFINED_REAL;
    double m_translationX = UNDEFINED_REAL, m_translationY = UNDEFINED_REAL;
    double m_sinAngle = UNDEFINED_REAL, m_cosAngle = UNDEFINED_REAL;
};
