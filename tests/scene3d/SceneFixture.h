#pragma once
// A scene drawing into an offscreen framebuffer of its own, with helpers to read its pixels.

#include "platform/scene3d/IBrvGLScene.h"
#include "platform/scene3d/TBrvGLOffscreenTarget.h"

#include <QImage>
#include <QOpenGLFunctions_2_1>

#include <gtest/gtest.h>

#include <memory>

// An offscreen framebuffer of `size` and a scene drawing into it, initialised and sized (call
// under ASSERT_NO_FATAL_FAILURE).
inline void OpenOffscreenScene(QSize size, std::unique_ptr<TBrvGLOffscreenTarget>& target,
                               std::unique_ptr<IBrvGLScene>& scene)
{
    target = std::make_unique<TBrvGLOffscreenTarget>(size);
    ASSERT_TRUE(target->IsValid()) << "no OpenGL framebuffer";
    scene = g3dAllocGLScene(target.get());
    ASSERT_EQ(scene->Initialise(), 0) << "no OpenGL 2.1 compatibility context";
    scene->Resize(size.width(), size.height());
}

class SceneFixture : public ::testing::Test {
protected:
    static constexpr int kW = 200;
    static constexpr int kH = 160;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenOffscreenScene(QSize(kW, kH), target, scene));
        scene->ZoomAll({-0.5, -0.5, -0.5, 0.5, 0.5, 0.5});
    }

    // The colour at a pixel given with row 0 at the bottom, as the scene counts rows.
    QColor At(const QImage& img, int x, int y) const { return img.pixelColor(x, kH - 1 - y); }

    // The centre of the pixels of one pure colour, rows from the bottom; false when none.
    static bool Centroid(const QImage& img, QRgb want, double& cx, double& cy)
    {
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF)) {
                    sx += x;
                    sy += img.height() - 1 - y;
                    ++n;
                }
        if (n == 0)
            return false;
        cx = sx / n;
        cy = sy / n;
        return true;
    }

    // Renders one frame in which `draw` runs directly (no list).
    template <class F> QImage Frame(F draw)
    {
        EXPECT_EQ(scene->FrameBegin(), 0);
        draw();
        EXPECT_EQ(scene->FrameEnd(), 0);
        return target->Image();
    }

    std::unique_ptr<TBrvGLOffscreenTarget> target;
    std::unique_ptr<IBrvGLScene> scene;
};
