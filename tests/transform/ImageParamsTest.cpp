// Raster image placements carried by the roto-translation objects: the image's corners land
// where the object sends the same points, and a placement that cannot be carried is left as it
// was.

#include "platform/cadengine/ModifyImageParams.h"
#include "transform/rototransl/ParamRotoTraslaObj.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"
#include "tests/transform/MakeCouple.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

constexpr double kWidth = 4000, kHeight = 3000; // pixels

using PointMap = std::function<T_POINT2D(double, double)>;

// 0.25 m by 0.2 m pixels, turned by 0.3 rad, with a handle and engine bytes that must survive.
gcIMAGEPARAMS2 Placement(double ox, double oy)
{
    gcIMAGEPARAMS2 p;
    p.hImage = 7;
    p.OriginX = ox;
    p.OriginY = oy;
    p.InvScaleX = 4;
    p.InvScaleY = 5;
    p.NegRotation = -0.3;
    // Placed by its centre: a paper size of a metre a pixel at scales 1/4 and 1/5.
    gcImageParamsSetSize(p, {kWidth, kHeight, int32_t(kWidth), int32_t(kHeight)});
    p.Reserved[60] = 0x5A;
    return p;
}

// An affine placement of the same size, slightly sheared.
gcIMAGEPARAMS2 AffinePlacement(double ox, double oy)
{
    gcIMAGEPARAMS2 p = Placement(ox, oy);
    p.Mode = 1;
    p.OriginX = 0.24; // a
    p.OriginY = -0.06; // b
    p.D28 = ox;       // c
    p.D36 = 0.07;     // d
    p.InvScaleX = 0.19; // e
    p.InvScaleY = oy; // f
    return p;
}

void ExpectCornersFollow(const CRotoTraslaBaseObj& obj, const gcIMAGEPARAMS2& before, const gcIMAGEPARAMS2& after,
                         double tol)
{
    const T_POINT2D pixels[5] = {{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}, {kWidth / 2, kHeight / 2}};
    for (const auto& px : pixels) {
        T_POINT2D src{}, expected{}, got{};
        ASSERT_TRUE(gcImageParamsPoint(before, px.X, px.Y, src));
        obj.TransformPoint(src, expected);
        ASSERT_TRUE(gcImageParamsPoint(after, px.X, px.Y, got));
        EXPECT_NEAR(got.X, expected.X, tol) << "pixel " << px.X << ", " << px.Y;
        EXPECT_NEAR(got.Y, expected.Y, tol) << "pixel " << px.X << ", " << px.Y;
    }
    EXPECT_EQ(after.Size, 140u);
    EXPECT_EQ(after.hImage, before.hImage);
    EXPECT_EQ(std::memcmp(after.Reserved, before.Reserved, sizeof before.Reserved), 0);
}

void ExpectUntouched(const gcIMAGEPARAMS2& before, const gcIMAGEPARAMS2& after)
{
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// Fits a kind to couples taken from a known map on a grid around (x0, y0).
void Fit(CStandardRotoTraslaObj& obj, int kind, double x0, double y0, const PointMap& f)
{
    for (double dx : {-1500.0, 0.0, 1500.0})
        for (double dy : {-1000.0, 500.0, 2000.0}) {
            const T_POINT2D d = f(x0 + dx, y0 + dy);
            obj.AddCouple(Couple(x0 + dx, y0 + dy, d.X, d.Y));
        }
    ASSERT_TRUE(obj.Compute(kind)) << "kind " << kind;
}

// Turn by angle about (0, 0), scale k along X and m along Y before it, translate by (tx, ty).
PointMap Similar(double angle, double k, double m, double tx, double ty)
{
    return [=](double x, double y) {
        const double c = std::cos(angle), s = std::sin(angle);
        return T_POINT2D{c * k * x - s * m * y + tx, s * k * x + c * m * y + ty};
    };
}

} // namespace

TEST(ImagePlacement, ParametricObjectTurnsScalesAndMovesTheImage)
{
    CParamRotoTraslaObj obj;
    obj.SetParams({500, 700}, 0.4, 1.3, 100, -50);
    const gcIMAGEPARAMS2 before = Placement(1000, 2000);
    gcIMAGEPARAMS2 p = before;
    ASSERT_TRUE(obj.TransformImageParams(&p));
    ExpectCornersFollow(obj, before, p, 1e-8);
    // Still placed by origin, rotation and scales; the fields the engine does not read for the
    // placement keep their values.
    EXPECT_EQ(p.Mode, 0u);
    EXPECT_NEAR(p.NegRotation, before.NegRotation - 0.4, 1e-14);
    EXPECT_NEAR(p.InvScaleX, before.InvScaleX / 1.3, 1e-13);
    EXPECT_NEAR(p.InvScaleY, before.InvScaleY / 1.3, 1e-13);
    EXPECT_EQ(double(p.D28), double(before.D28)); // packed record: compare copies
    EXPECT_EQ(double(p.D36), double(before.D36));
}

TEST(ImagePlacement, FittedTransformationsCarryTheCorners)
{
    // Far from the origin, as in a national grid.
    const double x0 = 1520000, y0 = 5030000;
    const struct {
        const char* name;
        int kind;
        PointMap f;
        bool affinePlacement;
        uint32_t mode; // of the result
    } cases[] = {
        {"classic isotropic", GFXRT_KIND_CLASSIC_ISOTROPIC, Similar(PIGRE / 6, 1.0004, 1.0004, -35, 80), false, 0},
        {"barycentric isotropic", GFXRT_KIND_BARY_ISOTROPIC, Similar(-2.9, 0.9996, 0.9996, 12, -7), false, 0},
        {"rigid", GFXRT_KIND_CLASSIC_RIGID, Similar(0.01, 1, 1, 3, 4), false, 0},
        // Unequal scales shear a turned image: only an affine placement holds it.
        {"barycentric anisotropic", GFXRT_KIND_BARY_ANISOTROPIC, Similar(0.2, 1.01, 0.98, 5, 5), false, 1},
        {"affine", GFXRT_KIND_AFFINE, Similar(0.2, 1.01, 0.98, 5, 5), false, 1},
        // A mirror keeps the pixel axes at right angles.
        {"affine mirror", GFXRT_KIND_AFFINE, Similar(0, 1, -1, 0, 2 * y0), false, 0},
        {"affine placement, similarity", GFXRT_KIND_CLASSIC_ISOTROPIC, Similar(1.0, 2.0, 2.0, 0, 0), true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStandardRotoTraslaObj obj;
        Fit(obj, c.kind, x0, y0, c.f);
        const gcIMAGEPARAMS2 before = c.affinePlacement ? AffinePlacement(x0, y0) : Placement(x0, y0);
        gcIMAGEPARAMS2 p = before;
        ASSERT_TRUE(obj.TransformImageParams(&p));
        EXPECT_EQ(p.Mode, c.mode);
        ExpectCornersFollow(obj, before, p, 1e-6);
    }
}

TEST(ImagePlacement, WhatCannotBeCarriedIsLeftAsItWas)
{
    const gcIMAGEPARAMS2 before = Placement(1000, 2000);
    gcIMAGEPARAMS2 p = before;

    CStandardRotoTraslaObj unsolved;
    EXPECT_FALSE(unsolved.TransformImageParams(&p));
    ExpectUntouched(before, p);

    // Perspective: the rectangle would become a general quadrilateral.
    CStandardRotoTraslaObj perspective;
    Fit(perspective, GFXRT_KIND_HOMOGRAPHIC, 1000, 2000, [](double x, double y) {
        const double w = 1 + 1e-5 * (x - 1000) + 2e-5 * (y - 2000);
        return T_POINT2D{(x + 0.1 * y) / w, (y - 0.2 * x) / w};
    });
    EXPECT_FALSE(perspective.TransformImageParams(&p));
    ExpectUntouched(before, p);

    // The points stay put without valid parameters, and so does the image.
    CParamRotoTraslaObj noParams;
    EXPECT_FALSE(noParams.TransformImageParams(&p));
    CParamRotoTraslaObj noTranslation;
    noTranslation.SetParams({0, 0}, 0.5, 1, UNDEFINED_REAL, 0);
    EXPECT_FALSE(noTranslation.TransformImageParams(&p));
    ExpectUntouched(before, p);

    // A zero scale collapses the image to a point.
    CParamRotoTraslaObj collapse;
    collapse.SetParams({0, 0}, 0.5, 0, 10, 10);
    EXPECT_FALSE(collapse.TransformImageParams(&p));
    ExpectUntouched(before, p);

    CParamRotoTraslaObj move;
    move.SetParams({0, 0}, 0, 1, 10, 10);
    gcIMAGEPARAMS2 badSize = before;
    badSize.Size = 139;
    const gcIMAGEPARAMS2 badBefore = badSize;
    EXPECT_FALSE(move.TransformImageParams(&badSize));
    ExpectUntouched(badBefore, badSize);
    gcIMAGEPARAMS2 zeroScale = before;
    zeroScale.InvScaleY = 0;
    const gcIMAGEPARAMS2 zeroBefore = zeroScale;
    EXPECT_FALSE(move.TransformImageParams(&zeroScale));
    ExpectUntouched(zeroBefore, zeroScale);
    EXPECT_FALSE(move.TransformImageParams(nullptr));
}
