#pragma once
// A held arc or circle, by its centre and radius.

#include "cad/DinamicConstraint.h"

class CDinamicConstraintCircle : public CDinamicConstraint {
public:
    // The acquisition point is on the circle in the direction of q from the centre.
    CDinamicConstraintCircle(uint32_t entityId, const T_POINT2D& q, const T_POINT2D& c, double r);
    bool GetSegment(T_POINT2D& first, T_POINT2D& second) const override;
    T_POINT2D Ortho(const T_POINT2D& ref, const T_POINT2D& p, double& dist2) const override;
    T_POINT2D Tangent(const T_POINT2D& ref, const T_POINT2D& p, double& dist2) const override;
    T_POINT2D Parallel(const T_POINT2D& ref, const T_POINT2D& p, double& dist2) const override;
    T_POINT2D Extension(const T_POINT2D& p, double& dist2) const override;

private:
    T_POINT2D m_C;
    double m_R = 0;
};
