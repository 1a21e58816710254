#pragma once
// The orthogonal (kind 0) or tangent (kind 1) cursor constraint: a straight line built from a
// picked element and a picked point, onto which the pointer is projected.

#include "cad/Constraint.h"

class CConstraintLine : public CConstraint {
public:
    CConstraintLine(TCadWindowBase* window, int kind) : CConstraint(window), m_Kind(kind) {}
    // The foot of the perpendicular from p once the line is set up; p otherwise.
    T_POINT2D Apply(const T_POINT2D& p) const override;
    bool Pick() override;
    int GetKind() const { return m_Kind; }
    bool IsLineValid() const { return m_Valid; }
    // The line as a point on it and a unit direction.
    T_POINT2D GetLinePoint() const { return m_P; }
    T_POINT2D GetLineDirection() const { return m_D; }
    // Builds the line from the element's points A, B and the through point C (the last step of
    // the set-up): for an arc A is its centre and B the click. False when it cannot be formed
    // (an arc picked at its centre for a tangent, coincident points, unknown kind).
    bool MakeLine(bool arc, const T_POINT2D& a, const T_POINT2D& b, const T_POINT2D& c);

private:
    int m_Kind;
    bool m_Valid = false;
    T_POINT2D m_P{}, m_D{};
};
