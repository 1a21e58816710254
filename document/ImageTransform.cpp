#include "document/ImageTransform.h"

#include "platform/geometry/PlaneGeometry.h"
#include "platform/geometry/RotoTransSolver.h"
#include "platform/raster/LImage.h"

#include <cmath>

void ComputeImageTransformFromRotoTrasla(KImgMgr::ILImage* image, IGfxRotoTrans* transform,
                                         T_POINT2D& centre, double& rotation, double& factorY, double& factorX)
{
    centre = {0, 0};
    rotation = 0;
    factorY = factorX = 100;
    GfxRotoTransStreamableCoeffs coeffs;
    if (!image || !transform || transform->IsSolved() != S_OK || transform->GetParameters(&coeffs) != S_OK)
        return;
    const uint32_t kind = coeffs.kind;
    const bool mean = kind == GFXRT_KIND_BARY_ISOTROPIC || kind == GFXRT_KIND_CLASSIC_ISOTROPIC;
    if (!mean && kind != GFXRT_KIND_CLASSIC_ANISOTROPIC && kind != GFXRT_KIND_BARY_ANISOTROPIC_2 &&
        kind != GFXRT_KIND_BARY_ANISOTROPIC)
        return;
    const double w = image->GetWidth(), h = image->GetHeight();
    const T_POINT2D in[4] = {{w / 2, h / 2}, {0, 0}, {w, 0}, {0, h}};
    T_POINT2D out[4] = {};
    if (FAILED(transform->TransformPoints(in, out, 4)))
        return;
    const T_POINT2D c = out[0], p0 = out[1], px = out[2], py = out[3];
    const double lx = std::hypot(px.X - p0.X, px.Y - p0.Y), ly = std::hypot(py.X - p0.X, py.Y - p0.Y);
    if (!(lx > 0) || !(ly > 0) || !std::isfinite(lx) || !std::isfinite(ly))
        return;
    centre = c;
    factorX = image->GetPhysicalWidth() / lx;
    factorY = image->GetPhysicalHeight() / ly;
    rotation = lcHAngle(p0, px);
    if (mean)
        factorX = factorY = (factorX + factorY) / 2;
}
