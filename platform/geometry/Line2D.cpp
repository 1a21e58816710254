/*
 * Builds a directed line and measures offsets from it; the outcome of the last build decides
 * whether a distance can be given at all.
 */
#include "platform/geometry/Line2D.h"

#include "platform/geometry/PlaneGeometry.h"

#include <cmath>

bool T_LINE2D::From2P(const T_POINT2D& p1, const T_POINT2D& p2)
{
    Valid = lcCalcStraightLine(p1, p2, Line);
    return Valid;
}

double T_LINE2D::PtDistance(double x, double y, int kind) const
{
    if (!Valid || !IsUsableReal(x) || !IsUsableReal(y))
        return UNDEFINED_REAL;
    const double d = lcCalcSignedOffsetSL({x, y}, Line);
    return kind == LINE2D_ABS_DISTANCE ? std::fabs(d) : d;
}
