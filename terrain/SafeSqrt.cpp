#include "terrain/SafeSqrt.h"

#include <cmath>

double SafeSqrt(double x)
{
    if (!std::isfinite(x) || x < -1e38 || x > 1e38)
        return -1e100;
    const double r = std::sqrt(std::fabs(x));
    // The root of a finite |x| is always finite; the guard stays for a library that disagrees.
    return std::isfinite(r) ? r : 0.0;
}
