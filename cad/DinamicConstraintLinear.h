#pragma once
// A held straight segment: a polyline segment, a text's base line or a segment of a ghost.

#include "cad/DinamicConstraint.h"

class CDinamicConstraintLinear : public CDinamicConstraint {
public:
    // The acquisition point is q projected onto the line p1-p2; (0, 0) when p1 equals p2.
    CDinamicConstraintLinear(uint32_t entityId, const T_POINT2D& q, const T_POINT2D& p1, const T_POINT2D& p2);
    bool GetSegment(T_POINT2D& first, T_POINT2D& second) const override;
    T_POINT2D Ortho(const T_POINT2D& ref, const T_POINT2D& p, double& dist2) const override;
    T_POINT2D Tangent(const T_POINT2D& ref, const T_POINT2D& p, double& dist2) const override;
    T_POINT2D Parallel(const T_POINT2D& ref, const T_POINT2D& p, double& dist2) const override;
    T_POINT2D Extension(const T_POINT2D& p, double& dist2) const override;

private:
    T_POINT2D m_P1, m_P2;
};
