/*
 * Fits a plane or a straight line once, in the constructor, and answers elevation queries from
 * that kept record. The third point decides which: usable coordinates select the plane, otherwise
 * the first two points give a graded line. A failed fit leaves m_valid false, and queries then
 * return UNDEFINED_REAL even where IsValid is true.
 */
#include "document/CalcualteElevationByPlaneOrLine.h"

#include "platform/geometry/PlaneGeometry.h"

#include <cmath>

namespace {

bool Usable3D(const T_POINT3D& p)
{
    return IsUsableReal(p.X) && IsUsableReal(p.Y) && IsUsableReal(p.Z);
}

} // namespace

CCalcualteElevationByPlaneOrLine::CCalcualteElevationByPlaneOrLine(T_POINT3D first, T_POINT3D second,
                                                                   T_POINT3D third)
    : m_first(first), m_second(second), m_third(third)
{
    m_valid = Usable3D(m_first) && Usable3D(m_second);
    if (!m_valid)
        return;
    m_plane = Usable3D(m_third);
    // Three usable points that give no plane do not fall back to the line.
    if (m_plane)
        m_valid = lcMakePlaneFrom3Pt(m_planeRecord, m_first, m_second, m_third);
    else
        m_valid = lcCalcStraightLine({m_first.X, m_first.Y}, {m_second.X, m_second.Y}, m_lineRecord);
}

bool CCalcualteElevationByPlaneOrLine::IsValid() const
{
    return Usable3D(m_first) && Usable3D(m_second);
}

double CCalcualteElevationByPlaneOrLine::GetElevation(double x, double y) const
{
    if (!m_valid)
        return UNDEFINED_REAL;
    const T_POINT2D p{x, y};
    if (m_plane) {
        double z;
        return lcElevationOnPlane(m_planeRecord, p, z) ? z : UNDEFINED_REAL;
    }
    T_STRAIGHTLINE perpendicular;
    T_POINT2D foot;
    if (!lcCalcPerpendicularSLPEx(m_lineRecord, p, perpendicular) ||
        lcCalcSLIntersection(perpendicular, m_lineRecord, foot) != 0)
        return UNDEFINED_REAL;
    // Signed distance of the foot from the first point along the line: a foot behind the first point
    // continues the grade instead of mirroring it.
    const T_POINT2D a{m_first.X, m_first.Y}, b{m_second.X, m_second.Y};
    const double d = lcCalcSqrtDistance(a, b);
    const double along = ((foot.X - a.X) * (b.X - a.X) + (foot.Y - a.Y) * (b.Y - a.Y)) / d;
    // With first (0, 0, 10), second (10, 0, 20) and position (-5, 3), the foot is (-5, 0), along
    // is -5 and z is 5.
    const double z = m_first.Z + along * (m_second.Z - m_first.Z) / d;
    return IsUsableReal(z) ? z : UNDEFINED_REAL;
}
