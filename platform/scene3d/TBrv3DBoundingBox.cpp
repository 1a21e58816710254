/*
 * Holds the bounds of a box and derives its centre and unit scales. A reset box has its minima
 * above its maxima, and the axis test takes that as having no extent. FixMinMax replaces such axes
 * with real spans, after which the centre and the scales can be relied on.
 */
#include "platform/scene3d/TBrv3DBoundingBox.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

TBrv3DBoundingBox::TBrv3DBoundingBox()
{
    Reset();
}

void TBrv3DBoundingBox::Reset()
{
    xmin = ymin = zmin = DBL_MAX;
    xmax = ymax = zmax = -DBL_MAX;
}

namespace {
bool AxisUsable(double lo, double hi)
{
    // The reset state fails lo <= hi, while a flat axis (lo == hi) passes and is not empty.
    return std::isfinite(lo) && std::isfinite(hi) && lo <= hi && std::fabs(lo) < 1e45 && std::fabs(hi) < 1e45;
}
} // namespace

bool TBrv3DBoundingBox::IsEmpty() const
{
    return !AxisUsable(xmin, xmax) || !AxisUsable(ymin, ymax) || !AxisUsable(zmin, zmax);
}

TBrv3DVector TBrv3DBoundingBox::GetCenter() const
{
    return {(xmin + xmax) * 0.5, (ymin + ymax) * 0.5, (zmin + zmax) * 0.5};
}

void TBrv3DBoundingBox::GetScalesToUnit(double& sx, double& sy, double& sz) const
{
    auto scale = [](double lo, double hi) {
        const double e = hi - lo;
        // A flat or inverted axis gets scale 1, which avoids a division by zero.
        return e > 0 && std::isfinite(e) ? 1.0 / e : 1.0;
    };
    sx = scale(xmin, xmax);
    sy = scale(ymin, ymax);
    sz = scale(zmin, zmax);
}

void TBrv3DBoundingBox::FixMinMax(double ratio)
{
    // Written as a negation so that NaN is caught too.
    if (!(ratio > 0) || !std::isfinite(ratio))
        ratio = 50.0;
    double* lo[3] = {&xmin, &ymin, &zmin};
    double* hi[3] = {&xmax, &ymax, &zmax};
    for (int a = 0; a < 3; ++a)
        if (!AxisUsable(*lo[a], *hi[a])) {
            *lo[a] = -ratio * 0.5;
            *hi[a] = ratio * 0.5;
        }
    double largest = 0.0;
    for (int a = 0; a < 3; ++a)
        largest = std::max(largest, *hi[a] - *lo[a]);
    // Axes repaired above count towards the largest. With ratio 50 and extents 100, 20 and 0,
    // flatExtent is 2, so a flat axis at 5 becomes 4 to 6.
    const double flatExtent = largest > 0 ? largest / ratio : ratio;
    for (int a = 0; a < 3; ++a) {
        const double mid = (*lo[a] + *hi[a]) * 0.5;
        // Far from the origin a tiny extent vanishes in the rounding: keep it above the spacing.
        const double least = std::max(flatExtent, std::fabs(mid) * 1e-9);
        if (!(*hi[a] - *lo[a] > 0)) {
            *lo[a] = mid - least * 0.5;
            *hi[a] = mid + least * 0.5;
        }
    }
}
