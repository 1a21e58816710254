#include "platform/raster/TFWManager.h"

#include "platform/raster/TFWGeoRef.h"

#include "platform/numbers/RealValue.h"

#include <initializer_list>

bool CTFWManager::GeoRefFromTFWData(const TFWMatrixData* data, uint32_t kind, int32_t width, int32_t height,
                                    GfxRotoTransStreamableCoeffs* out)
{
    if (!data || !out || data->Size != sizeof(TFWMatrixData) || out->size != sizeof(GfxRotoTransStreamableCoeffs) ||
        kind != GFXRT_KIND_AFFINE || width <= 0 || height <= 0)
        return false;
    const double a = data->A, b = data->B, c = data->C, d = data->D, e = data->E, f = data->F;
    if (!imgTFWCoefficientsUsable(a, b, d, e, c, f))
        return false;
    // Every corner of the picture within the usable range too (huge pixels times many of them).
    for (double col : {0.0, double(width)})
        for (double row : {0.0, double(height)})
            if (!IsUsableReal(a * col + b * row + c, USABLE_LIMIT_DIALOG) ||
                !IsUsableReal(d * col + e * row + f, USABLE_LIMIT_DIALOG))
                return false;
    // Row r counted down from the top is v = height - r counted up from the bottom.
    using Rec = GfxRotoTransStreamableCoeffs;
    GfxRotoTransStreamableCoeffs r;
    r.kind = GFXRT_KIND_AFFINE;
    r.SetReal(Rec::AF_A, a);
    r.SetReal(Rec::AF_B, -b);
    r.SetReal(Rec::AF_C, c + b * height);
    r.SetReal(Rec::AF_D, d);
    r.SetReal(Rec::AF_E, -e);
    r.SetReal(Rec::AF_F, f + e * height);
    *out = r;
    return true;
}
