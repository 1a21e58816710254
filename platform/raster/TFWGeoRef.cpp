#include "platform/raster/TFWGeoRef.h"

#include "platform/numbers/RealValue.h"

#include <cmath>
#include <initializer_list>

bool imgTFWCoefficientsUsable(double a, double b, double d, double e, double c, double f)
{
    // A value past what the program can show or type would place the picture where no view reaches.
    for (double v : {a, b, d, e, c, f})
        if (!IsUsableReal(v, USABLE_LIMIT_DIALOG))
            return false;
    const double det = a * e - b * d;
    return std::isfinite(det) && det != 0;
}

bool imgAdjustTFWGeoRefParams(uint32_t flags, double* abdecf)
{
    if (!abdecf)
        return false;
    const double a = abdecf[0], b = abdecf[1], d = abdecf[2], e = abdecf[3], c = abdecf[4], f = abdecf[5];
    if (!imgTFWCoefficientsUsable(a, b, d, e, c, f))
        return false;
    if (!(flags & imgTFW_CORNER_ORIGIN)) {
        abdecf[4] = c - 0.5 * a - 0.5 * b;
        abdecf[5] = f - 0.5 * d - 0.5 * e;
    }
    return true;
}
