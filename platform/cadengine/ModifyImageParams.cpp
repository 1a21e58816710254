#include "platform/cadengine/ModifyImageParams.h"

#include "platform/geometry/RotoTransSolver.h"
#include "platform/numbers/RealValue.h"
#include "platform/raster/LImage.h"
#include "platform/raster/RasterImage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

double PaperSide(double paper, int32_t pixels)
{
    return paper > 0 ? paper : double(pixels) / kImgDefaultDotsPerMeter;
}

// X = a u + b v + c, Y = d u + e v + f: pixel corner (u, v) to drawing position.
struct SAffine {
    double a, b, c, d, e, f;

    bool IsFinite() const
    {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e) &&
               std::isfinite(f);
    }
};

bool PlacementAffine(const gcIMAGEPARAMS2& p, SAffine& m)
{
    switch (p.Mode) {
    case 0: {
        const gcIMAGESIZE z = gcImageParamsGetSize(p);
        if (p.InvScaleX == 0 || p.InvScaleY == 0 || z.PixWidth <= 0 || z.PixHeight <= 0)
            return false;
        const double w = z.PixWidth, h = z.PixHeight;
        // Drawing length of one pixel along each side.
        const double sx = PaperSide(z.PaperWidth, z.PixWidth) / p.InvScaleX / w;
        const double sy = PaperSide(z.PaperHeight, z.PixHeight) / p.InvScaleY / h;
        const double cs = std::cos(-p.NegRotation), sn = std::sin(-p.NegRotation);
        const double a = cs * sx, b = -sn * sy, d = sn * sx, e = cs * sy;
        m = {a, b, p.OriginX - a * w / 2 - b * h / 2, d, e, p.OriginY - d * w / 2 - e * h / 2};
        return m.IsFinite();
    }
    case 1:
        m = {p.OriginX, p.OriginY, p.D28, p.D36, p.InvScaleX, p.InvScaleY};
        return m.IsFinite();
    default:
        return false;
    }
}

// A homography with a perspective part turns the image's rectangle into a general
// quadrilateral, which no placement holds; every other kind maps parallels to parallels.
bool KeepsParallels(IGfxRotoTrans* t)
{
    if (t->GetKind() != GFXRT_KIND_HOMOGRAPHIC)
        return true;
    GfxRotoTransStreamableCoeffs r;
    if (t->GetParameters(&r) != S_OK)
        return false;
    using Rec = GfxRotoTransStreamableCoeffs;
    return r.Real(Rec::AF_G) == 0 && r.Real(Rec::AF_H) == 0;
}

} // namespace

namespace {
constexpr size_t kSizeOffset = 68 - offsetof(gcIMAGEPARAMS2, Reserved);
static_assert(offsetof(gcIMAGEPARAMS2, Reserved) == 68);
static_assert(sizeof(gcIMAGESIZE) <= sizeof(gcIMAGEPARAMS2::Reserved));
} // namespace

gcIMAGESIZE gcImageParamsGetSize(const gcIMAGEPARAMS2& p)
{
    gcIMAGESIZE z;
    std::memcpy(&z, p.Reserved + kSizeOffset, sizeof z);
    return z;
}

void gcImageParamsSetSize(gcIMAGEPARAMS2& p, const gcIMAGESIZE& z)
{
    std::memcpy(p.Reserved + kSizeOffset, &z, sizeof z);
}

void gcImageParamsFillSize(gcIMAGEPARAMS2& p)
{
    const QImage picture = rasterPicture(p.hImage);
    if (!picture.isNull())
        gcImageParamsSetSize(p, {imgPhysicalWidth(picture), imgPhysicalHeight(picture), picture.width(),
                                 picture.height()});
}

bool gcImageParamsPoint(const gcIMAGEPARAMS2& params, double u, double v, T_POINT2D& out)
{
    SAffine m;
    if (!PlacementAffine(params, m))
        return false;
    out = {m.a * u + m.b * v + m.c, m.d * u + m.e * v + m.f};
    return true;
}

HRESULT gcModifyImageParams2(const gcIMAGEPARAMS2* in, const gcIMAGEPARAMSXFORM* xform, gcIMAGEPARAMS2* out)
{
    if (!in || !xform || !out)
        return E_POINTER;
    if (in->Size != sizeof(gcIMAGEPARAMS2) || xform->Kind != gcIMGXFORM_ROTOTRANS)
        return E_INVALIDARG;
    IGfxRotoTrans* t = xform->RotoTrans;
    if (!t)
        return E_POINTER;
    gcIMAGEPARAMS2 sized = *in;
    if (gcImageParamsGetSize(sized).PixWidth <= 0 || gcImageParamsGetSize(sized).PixHeight <= 0)
        gcImageParamsFillSize(sized);
    SAffine m;
    if (!PlacementAffine(sized, m))
        return E_INVALIDARG;
    if (t->IsSolved() != S_OK)
        return GFXRT_E_NOTSOLVED;
    if (!KeepsParallels(t))
        return E_NOTIMPL;

    // Linear part of the transformation from the images of the origin and two points one step
    // away along the axes; a step as large as the coordinates keeps the differences exact to
    // the last digits even far from the drawing's origin.
    const T_POINT2D o{m.c, m.f};
    T_POINT2D to{};
    HRESULT hr = t->Transform(&o, &to);
    if (FAILED(hr))
        return hr;
    const double h = std::max({1.0, std::fabs(o.X), std::fabs(o.Y), std::fabs(to.X), std::fabs(to.Y)});
    const T_POINT2D steps[2] = {{o.X + h, o.Y}, {o.X, o.Y + h}};
    T_POINT2D ts[2];
    hr = t->TransformPoints(steps, ts, 2);
    if (FAILED(hr))
        return hr;
    const double l00 = (ts[0].X - to.X) / h, l10 = (ts[0].Y - to.Y) / h;
    const double l01 = (ts[1].X - to.X) / h, l11 = (ts[1].Y - to.Y) / h;
    const SAffine n{l00 * m.a + l01 * m.d, l00 * m.b + l01 * m.e, to.X,
                    l10 * m.a + l11 * m.d, l10 * m.b + l11 * m.e, to.Y};
    const double norm2 = n.a * n.a + n.b * n.b + n.d * n.d + n.e * n.e;
    const double det = n.a * n.e - n.b * n.d;
    if (!n.IsFinite() || !(std::fabs(det) > 1e-15 * norm2))
        return GFXRT_E_DEGENERATE;

    gcIMAGEPARAMS2 r = sized;
    const double lenX = std::hypot(n.a, n.d), lenY = std::hypot(n.b, n.e);
    if (in->Mode == 0 && std::fabs(n.a * n.b + n.d * n.e) <= 1e-10 * lenX * lenY) {
        // Still a rotated, scaled rectangle: keep the sign of the X scale (a mirrored image
        // stays mirrored the same way) and the old angle's turn count.
        const double sgn = in->InvScaleX < 0 ? -1.0 : 1.0;
        const double oldAngle = -in->NegRotation;
        const double raw = std::atan2(sgn * n.d, sgn * n.a);
        const double angle = oldAngle + std::remainder(raw - oldAngle, PIGRE2);
        const double sx = sgn * lenX;
        const double sy = -std::sin(angle) * n.b + std::cos(angle) * n.e;
        const gcIMAGESIZE z = gcImageParamsGetSize(r);
        const double w = z.PixWidth, h = z.PixHeight;
        r.OriginX = n.a * w / 2 + n.b * h / 2 + n.c;
        r.OriginY = n.d * w / 2 + n.e * h / 2 + n.f;
        r.InvScaleX = PaperSide(z.PaperWidth, z.PixWidth) / (sx * w);
        r.InvScaleY = PaperSide(z.PaperHeight, z.PixHeight) / (sy * h);
        r.NegRotation = -angle;
    } else {
        r.Mode = 1;
        r.OriginX = n.a;
        r.OriginY = n.b;
        r.D28 = n.c;
        r.D36 = n.d;
        r.InvScaleX = n.e;
        r.InvScaleY = n.f;
    }
    *out = r;
    return S_OK;
}
