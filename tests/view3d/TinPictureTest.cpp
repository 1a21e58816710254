// The pictures of a TIN in every render type, drawn from compiled lists into an offscreen
// framebuffer: a TIN whose vertices carry RGB colours, palette indices or none, and whose
// triangles carry colours of their own. The lists as the scene compiles them must give the very
// pixels of the same drawing made vertex by vertex.

#include "tests/scene3d/SceneFixture.h"
#include "tests/support/PixelCount.h"

#include "terrain/view3d/IView3DHost.h"
#include "terrain/view3d/TView3DObject.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/com/SmartRef.h"
#include "platform/scene3d/IBrvGLScene.h"
#include "platform/scene3d/TBrvGLDisplayLists.h"
#include "platform/scene3d/TBrvGLOffscreenTarget.h"
#include "platform/tin/ITrgManager.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class QuietHost : public IView3DHost {
public:
    void UpdateDisplayLists(bool, TBrvGLDisplayListsSet) override {}
    void RegenerateScene(bool) override {}
    void RepaintScene() override {}
    void FillModelsList() override {}
    void PaperColorChanged(const TBrvGLColor&) override {}
    bool CanSelectPolylines() const override { return true; }
    bool CanSelectPoints() const override { return true; }
    bool CanSelectContourLines() const override { return false; }
    bool SelectionOnTop() const override { return false; }
};

// Every call passed to the scene, but arrays drawn vertex by vertex: the reference picture.
class VertexByVertex : public IBrvGLDraw {
public:
    explicit VertexByVertex(IBrvGLDraw& to) : to_(to) {}
    void Begin(TBrvGLPrimitive p) override { to_.Begin(p); }
    void End() override { to_.End(); }
    void Vertex(double x, double y, double z) override { to_.Vertex(x, y, z); }
    void Normal(double x, double y, double z) override { to_.Normal(x, y, z); }
    void Color(std::uint8_t r, std::uint8_t g, std::uint8_t b) override { to_.Color(r, g, b); }
    void Material(float r, float g, float b) override { to_.Material(r, g, b); }
    void LineWidth(float w) override { to_.LineWidth(w); }
    void PointSize(float s) override { to_.PointSize(s); }
    void LineStipple(bool on, int factor, std::uint16_t pattern) override { to_.LineStipple(on, factor, pattern); }
    void DepthFunc(TBrvGLDepthFunc f) override { to_.DepthFunc(f); }
    void PolygonSmooth(bool on) override { to_.PolygonSmooth(on); }
    void LoadName(std::uint32_t n) override { to_.LoadName(n); }
    void EnableLighting(bool on) override { to_.EnableLighting(on); }
    void RestoreLighting() override { to_.RestoreLighting(); }
    bool IsColorMaterial() const override { return to_.IsColorMaterial(); }

private:
    IBrvGLDraw& to_;
};

// A wavy 13 x 11 grid with jitter: vertex k has an RGB colour when k % 5 == 1, a palette index
// when k % 5 == 3, none otherwise; every seventh triangle has a colour of its own.
CEntityTriangles* ColouredTin(CCadManager& m)
{
    auto* t = new CEntityTriangles(&m, 7);
    t->AutoCreateEUID();
    t->SetColor(tagCOLORSTRUCT::Rgb(90, 160, 210));
    TSmartRef<ITrgManager> trg;
    EXPECT_EQ(GetTDIObject(trg.Put()), S_OK);
    for (int j = 0; j < 11; ++j)
        for (int i = 0; i < 13; ++i) {
            STrgInputVertex v;
            v.x = 1000 + i * 10 + std::sin(i * 7.0 + j) * 2.5;
            v.y = 2000 + j * 10 + std::cos(i * 3.0 + j * 5.0) * 2.5;
            v.z = 50 + 12 * std::sin(i * 0.6) * std::cos(j * 0.5);
            trg->AddVertex(&v);
        }
    EXPECT_EQ(trg->Triangulate(nullptr, nullptr), S_OK);
    std::uint32_t k = 0;
    for (std::uint32_t h = trg->FirstVertex(); h; h = trg->NextVertex(h), ++k) {
        STrgVertex v;
        EXPECT_GE(trg->GetVertex(h, &v), 0);
        if (k % 5 == 1)
            v.color = 0x01000000u | ((k * 37) % 256) | (((k * 91) % 256) << 8) | (((k * 53) % 256) << 16);
        else if (k % 5 == 3)
            v.color = 1 + k % 9;
        else
            continue;
        EXPECT_GE(trg->SetVertex(h, &v), 0);
    }
    k = 0;
    for (std::uint32_t h = trg->FirstTriangle(); h; h = trg->NextTriangle(h), ++k)
        if (k % 7 == 0)
            trg->SetTriangleColor(h, 0x01000000u | 0x3080F0u);
    t->SetTRGManagerObject(trg.Get());
    return t;
}

class TinPictureTest : public ::testing::Test {
protected:
    static constexpr int kW = 320;
    static constexpr int kH = 240;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenOffscreenScene(QSize(kW, kH), target, scene));
        scene->SetCameraViewPoint(cvpIsoSW);
        scene->ZoomAll({-0.6, -0.6, -0.6, 0.6, 0.6, 0.6});
        ColouredTin(m);
        view = std::make_unique<TView3DObject>(&host, &m);
        view->zFactor = 3.0;
        view->pointSize = 3;
        view->UpdateExtents();
    }
    void TearDown() override
    {
        if (scene && scene->IsInitialised())
            lists.DeleteAll(*scene);
        view.reset();
    }

    // The TIN's list compiled through `gl` (the scene, or the scene vertex by vertex), then drawn.
    QImage Picture(IBrvGLDraw& gl, TBrvGLSceneRenderType type, TBrvOpenGLShadingType shading)
    {
        scene->SetRenderType(type);
        scene->SetShadingType(shading);
        view->shadingType = shading;
        // Compiled first: making the context current binds the surface's own framebuffer.
        EXPECT_EQ(lists.Regen(*scene, DisplayListBit(dltNormalTIN),
                              [&](TBrvGLDisplayListType kind) {
                                  if (kind == dltNormalTIN)
                                      view->DrawModels(gl, type, false, false);
                              }),
                  0);
        EXPECT_EQ(scene->FrameBegin(), 0);
        EXPECT_EQ(lists.Render(*scene), 0);
        EXPECT_EQ(scene->FrameEnd(), 0);
        return target->Image();
    }

    CCadManager m;
    QuietHost host;
    std::unique_ptr<TView3DObject> view;
    std::unique_ptr<TBrvGLOffscreenTarget> target;
    std::unique_ptr<IBrvGLScene> scene;
    TBrvGLDisplayLists lists;
};

} // namespace

TEST_F(TinPictureTest, EveryRenderTypeGivesThePixelsOfTheVertexByVertexDrawing)
{
    struct Case {
        TBrvGLSceneRenderType type;
        TBrvOpenGLShadingType shading;
        const char* name;
    } cases[] = {
        {srtWireframe, stFlat, "wireframe"},
        {srtSolid, stFlat, "solid-flat"},
        {srtSolid, stVertexColorsFaceNormals, "solid-vertex-colours"},
        {srtSolid, stVertexNormals, "solid-vertex-normals"},
        {srtSolidAndWireframe, stVertexColorsFaceNormals, "solid-and-wireframe"},
        {srtPoints, stFlat, "points"},
    };
    const char* dump = std::getenv("GEMRA_TIN_PICTURES");
    for (const Case& c : cases) {
        VertexByVertex immediate(*scene);
        const QImage reference = Picture(immediate, c.type, c.shading);
        const QImage compiled = Picture(*scene, c.type, c.shading);
        if (dump)
            compiled.save(QString::fromUtf8(dump) + "/" + c.name + ".png");
        EXPECT_GT(PaintedPixels(reference), 500) << c.name << ": the TIN is in the picture";
        EXPECT_EQ(DifferingPixels(reference, compiled), 0) << c.name;
    }
}
