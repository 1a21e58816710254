// The pictures of a TIN in every render type, drawn from compiled lists into an offscreen
// framebuffer and read back pixel by pixel against what a TIN worked out by hand must show: where
// each pixel's point lies (its face and height), and its colour from the face's or the vertices'
// colour, the normals and the light. A second check draws a larger coloured TIN both from the
// compiled lists and vertex by vertex: the arrays handed to OpenGL whole give the same pixels.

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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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

// Every call passed to the scene, but arrays drawn vertex by vertex.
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

// ---- the TIN worked out by hand ----------------------------------------------------------------
//
// A pyramid over the square 0..40 whose base leans on the plane z = x/4: corners SW (0, 0, 0),
// SE (40, 0, 10), NE (40, 40, 10), NW (0, 40, 0), top T (20, 20, 20). T is inside the square and
// the corners lie on one circle round it, so the only triangulation is the four faces from T, each
// a plane z = a + b x + c y:
//   south (SW, SE, T): z = x/4 + 3y/4     east (SE, NE, T): z = 30 - x/2
//   north (NE, NW, T): z = 30 + x/4 - 3y/4   west (NW, SW, T): z = x
// A face's normal in the drawing is (-b, -c, 1); the scene stretches heights by the Z factor k,
// which makes it (-k b, -k c, 1). Seen from the top with the light at the eye, a face whose colour
// is given at a fifth (channel / 5, integer) shows fifth × (ambient 1 + diffuse 4 × n.z).
// Colours: the TIN draws by layer, on layer 0 (palette 7, white); the north triangle has its own
// colour (200, 100, 50); T has the vertex colour (0, 200, 100) and SE the palette index 1 (red).

enum { SW, SE, NE, NW, T, kVertices };
const double kAt[kVertices][3] = {{0, 0, 0}, {40, 0, 10}, {40, 40, 10}, {0, 40, 0}, {20, 20, 20}};

struct SFace {
    const char* name;
    int v[3];
    double a, b, c;
};
const SFace kFaces[4] = {
    {"south", {SW, SE, T}, 0, 0.25, 0.75},
    {"east", {SE, NE, T}, 30, -0.5, 0},
    {"north", {NE, NW, T}, 30, 0.25, -0.75},
    {"west", {NW, SW, T}, 0, 1, 0},
};
// The sides: the hull and the four to the top.
const int kSides[8][2] = {{SW, SE}, {SE, NE}, {NE, NW}, {NW, SW}, {SW, T}, {SE, T}, {NE, T}, {NW, T}};

using RGB = std::array<int, 3>;
const RGB kNorthColour = {200, 100, 50};
const RGB kTopColour = {0, 200, 100};
const RGB kSEColour = {255, 0, 0}; // palette 1

struct SVec {
    double x, y, z;
};

SVec Unit(SVec n)
{
    const double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return {n.x / l, n.y / l, n.z / l};
}

// Of the drawing (k = 1) or of the scene.
SVec FaceNormal(const SFace& f, double k)
{
    return Unit({-k * f.b, -k * f.c, 1});
}

// A vertex's normal: the mean of the unit normals of the faces that meet there, in the drawing,
// then stretched as the faces are.
SVec VertexNormal(int v, double k)
{
    SVec s{0, 0, 0};
    for (const SFace& f : kFaces)
        if (std::count(f.v, f.v + 3, v)) {
            const SVec n = FaceNormal(f, 1);
            s = {s.x + n.x, s.y + n.y, s.z + n.z};
        }
    s = Unit(s);
    return Unit({k * s.x, k * s.y, s.z});
}

RGB Lit(const RGB& c, const SVec& n)
{
    RGB out;
    for (int i = 0; i < 3; ++i)
        out[i] = int(std::lround(std::min(1.0, (c[i] / 5) / 255.0 * (1 + 4 * std::max(0.0, n.z))) * 255));
    return out;
}

double DistanceToSide(double x, double y, int s)
{
    const double* p = kAt[kSides[s][0]];
    const double* q = kAt[kSides[s][1]];
    const double dx = q[0] - p[0], dy = q[1] - p[1];
    const double t = std::clamp(((x - p[0]) * dx + (y - p[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - p[0] - t * dx, y - p[1] - t * dy);
}

double DistanceToSides(double x, double y)
{
    double d = 1e30;
    for (int s = 0; s < 8; ++s)
        d = std::min(d, DistanceToSide(x, y, s));
    return d;
}

// The face over (x, y), -1 outside the square.
int FaceAt(double x, double y)
{
    if (x < 0 || x > 40 || y < 0 || y > 40)
        return -1;
    if (y <= x && y <= 40 - x)
        return 0;
    if (y >= x && y >= 40 - x)
        return 2;
    return x > 20 ? 1 : 3;
}

// The weights of the face's three vertices at (x, y).
std::array<double, 3> Barycentric(const SFace& f, double x, double y)
{
    const double *a = kAt[f.v[0]], *b = kAt[f.v[1]], *c = kAt[f.v[2]];
    const double det = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
    const double l1 = ((x - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (y - a[1])) / det;
    const double l2 = ((b[0] - a[0]) * (y - a[1]) - (x - a[0]) * (b[1] - a[1])) / det;
    return {1 - l1 - l2, l1, l2};
}

CEntityTriangles* HandTin(CCadManager& m)
{
    auto* t = new CEntityTriangles(&m, 7);
    t->AutoCreateEUID();
    t->SetLayer(m.GetLayerZero());
    t->SetColor(tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER));
    TSmartRef<ITrgManager> trg;
    EXPECT_EQ(GetTDIObject(trg.Put()), S_OK);
    std::uint32_t h[kVertices];
    for (int i = 0; i < kVertices; ++i) {
        STrgInputVertex v;
        v.x = kAt[i][0], v.y = kAt[i][1], v.z = kAt[i][2];
        h[i] = trg->AddVertex(&v);
    }
    EXPECT_EQ(trg->Triangulate(nullptr, nullptr), S_OK);
    EXPECT_EQ(trg->GetTriangleCount(), 4u);
    auto colourVertex = [&](int i, std::uint32_t value) {
        STrgVertex v;
        EXPECT_GE(trg->GetVertex(h[i], &v), 0);
        v.color = value;
        EXPECT_GE(trg->SetVertex(h[i], &v), 0);
    };
    colourVertex(T, 0x01000000u | (std::uint32_t(kTopColour[2]) << 16) | (std::uint32_t(kTopColour[1]) << 8));
    colourVertex(SE, 1);
    for (std::uint32_t th = trg->FirstTriangle(); th; th = trg->NextTriangle(th)) {
        STrgTriangle tr;
        EXPECT_GE(trg->GetTriangle(th, &tr), 0);
        if (std::count(tr.vertex, tr.vertex + 3, h[NW]) && std::count(tr.vertex, tr.vertex + 3, h[NE]))
            trg->SetTriangleColor(th, 0x01000000u | (kNorthColour[2] << 16) | (kNorthColour[1] << 8) | kNorthColour[0]);
    }
    t->SetTRGManagerObject(trg.Get());
    return t;
}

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
        view = std::make_unique<TView3DObject>(&host, &m);
    }
    void TearDown() override
    {
        if (scene && scene->IsInitialised())
            lists.DeleteAll(*scene);
        view.reset();
    }

    // The paper of the drawing's views (the 3D view's background) and its contrast colour.
    void Paper(const RGB& paper, const RGB& contrast)
    {
        view->SetPaperColor(tagCOLORSTRUCT::Rgb(std::uint8_t(paper[0]), std::uint8_t(paper[1]), std::uint8_t(paper[2])),
                            tagCOLORSTRUCT::Rgb(std::uint8_t(contrast[0]), std::uint8_t(contrast[1]),
                                                std::uint8_t(contrast[2])),
                            48);
        scene->SetColor(gcBackground, TBrvGLColor::FromColorRef(BrvRGB(paper[0], paper[1], paper[2])));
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

    // What a pixel shows, rows from the bottom: its colour, and the drawing point under it when
    // something was drawn there.
    struct SPixel {
        RGB colour;
        bool drawn;
        double x, y, z;
    };
    SPixel At(const QImage& img, int px, int py) const
    {
        const QColor c = img.pixelColor(px, kH - 1 - py);
        SPixel p{{c.red(), c.green(), c.blue()}, false, 0, 0, 0};
        tagT_POINT3D w;
        if (scene->GetWorldPoint(px, py, w) == 0) {
            const TBrv3DVector d = view->FromScene(w.X, w.Y, w.Z);
            p.drawn = true;
            p.x = d.x, p.y = d.y, p.z = d.z;
        }
        return p;
    }

    CCadManager m;
    QuietHost host;
    std::unique_ptr<TView3DObject> view;
    std::unique_ptr<TBrvGLOffscreenTarget> target;
    std::unique_ptr<IBrvGLScene> scene;
    TBrvGLDisplayLists lists;
};

bool Near(const RGB& a, const RGB& b, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

std::string Text(const RGB& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

} // namespace

// Faces: every pixel inside a face lies on that face's plane and has the colour the face's or its
// vertices' colours and normals give; each face fills a good part of the picture. Near the sides
// (where lines may lie over the faces) pixels are not judged.
TEST_F(TinPictureTest, FacesLieOnTheirPlanesInTheColoursTheirNormalsAndTheLightGive)
{
    HandTin(m);
    struct Case {
        TBrvGLSceneRenderType type;
        TBrvOpenGLShadingType shading;
        double zFactor;
        RGB paper, contrast;
        const char* name;
    } cases[] = {
        {srtSolid, stFlat, 1, {0, 0, 0}, {255, 255, 255}, "flat"},
        {srtSolid, stFlat, 2, {0, 0, 0}, {255, 255, 255}, "flat-z2"},
        {srtSolid, stVertexColorsFaceNormals, 2, {0, 0, 0}, {255, 255, 255}, "vertex-colours"},
        {srtSolid, stVertexNormals, 2, {0, 0, 0}, {255, 255, 255}, "vertex-normals"},
        {srtSolidAndWireframe, stFlat, 2, {0, 0, 0}, {255, 255, 255}, "solid-and-wireframe"},
        // The program's paper: layer 0's white is lost in it, and its black contrast colour would
        // show no light; the faces take the grey halfway between.
        {srtSolid, stFlat, 2, {255, 255, 255}, {0, 0, 0}, "white-paper"},
        {srtSolid, stVertexNormals, 2, {255, 255, 255}, {0, 0, 0}, "white-paper-vertex-normals"},
    };
    const char* dump = std::getenv("GEMRA_TIN_PICTURES");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lists.DeleteAll(*scene);
        Paper(c.paper, c.contrast);
        view->zFactor = c.zFactor;
        view->UpdateExtents();
        scene->SetCameraViewPoint(cvpTop);
        scene->ZoomAll({-0.6, -0.6, -0.6, 0.6, 0.6, 0.6});
        const QImage img = Picture(*scene, c.type, c.shading);
        if (dump)
            img.save(QString::fromUtf8(dump) + "/hand-" + c.name + ".png");
        const bool whitePaper = c.paper[0] == 255;
        const RGB base = whitePaper ? RGB{128, 128, 128} : RGB{255, 255, 255};
        int onFace[4] = {}, wrong = 0, outside = 0;
        for (int py = 0; py < kH; ++py)
            for (int px = 0; px < kW; ++px) {
                const SPixel p = At(img, px, py);
                if (!p.drawn)
                    continue;
                const int fi = FaceAt(p.x, p.y);
                if (fi < 0) {
                    outside += DistanceToSides(p.x, p.y) > 1.5;
                    continue;
                }
                if (DistanceToSides(p.x, p.y) < 1.5)
                    continue;
                const SFace& f = kFaces[fi];
                const double z = f.a + f.b * p.x + f.c * p.y;
                const RGB faceColour = fi == 2 ? kNorthColour : base;
                RGB want;
                if (c.shading == stFlat) {
                    want = Lit(faceColour, FaceNormal(f, c.zFactor));
                } else {
                    const std::array<double, 3> l = Barycentric(f, p.x, p.y);
                    double sum[3] = {0, 0, 0};
                    for (int k = 0; k < 3; ++k) {
                        const int v = f.v[k];
                        const RGB colour = v == T ? kTopColour : v == SE ? kSEColour : faceColour;
                        const SVec n = c.shading == stVertexNormals ? VertexNormal(v, c.zFactor)
                                                                     : FaceNormal(f, c.zFactor);
                        const RGB lit = Lit(colour, n);
                        for (int i = 0; i < 3; ++i)
                            sum[i] += l[k] * lit[i];
                    }
                    want = {int(std::lround(sum[0])), int(std::lround(sum[1])), int(std::lround(sum[2]))};
                }
                const bool ok = std::fabs(p.z - z) < 0.3 && Near(p.colour, want, 3);
                if (ok)
                    ++onFace[fi];
                else if (++wrong <= 5)
                    ADD_FAILURE() << f.name << " at (" << p.x << ", " << p.y << ", " << p.z << "), plane z " << z
                                  << ": colour " << Text(p.colour) << ", worked out " << Text(want);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(outside, 0) << "drawn away from the TIN";
        for (int fi = 0; fi < 4; ++fi)
            EXPECT_GT(onFace[fi], 1500) << kFaces[fi].name << " face drawn";
    }
}

// Sides and vertices, unlit: every line pixel lies on a side of the TIN and has the TIN's colour,
// or, on a side with a coloured end, the colour of one of its ends (white for an end without
// one); every side shows. Points lie on the vertices, each in its own colour or the TIN's.
TEST_F(TinPictureTest, SidesAndVerticesLieWhereTheTinHasThemInTheirColours)
{
    HandTin(m);
    const RGB white{255, 255, 255};
    auto vertexColour = [&](int v, const RGB& none) { return v == T ? kTopColour : v == SE ? kSEColour : none; };
    struct Case {
        TBrvGLSceneRenderType type;
        RGB paper, contrast, tin;
        const char* name;
    } cases[] = {
        {srtWireframe, {0, 0, 0}, {255, 255, 255}, white, "wireframe"},
        {srtWireframe, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, "wireframe-white-paper"},
        {srtPoints, {0, 0, 0}, {255, 255, 255}, white, "points"},
    };
    const char* dump = std::getenv("GEMRA_TIN_PICTURES");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lists.DeleteAll(*scene);
        Paper(c.paper, c.contrast);
        view->zFactor = 1;
        view->pointSize = 3;
        view->UpdateExtents();
        scene->SetCameraViewPoint(cvpTop);
        scene->ZoomAll({-0.6, -0.6, -0.6, 0.6, 0.6, 0.6});
        const QImage img = Picture(*scene, c.type, stFlat);
        if (dump)
            img.save(QString::fromUtf8(dump) + "/hand-" + c.name + ".png");
        const bool points = c.type == srtPoints;
        int seen[8] = {}, wrong = 0;
        for (int py = 0; py < kH; ++py)
            for (int px = 0; px < kW; ++px) {
                const SPixel p = At(img, px, py);
                if (!p.drawn)
                    continue;
                bool ok = false;
                if (points) {
                    for (int v = 0; v < kVertices && !ok; ++v)
                        if (std::hypot(p.x - kAt[v][0], p.y - kAt[v][1]) < 1.5 && std::fabs(p.z - kAt[v][2]) < 0.5 &&
                            Near(p.colour, vertexColour(v, c.tin), 2)) {
                            ok = true;
                            ++seen[v];
                        }
                } else {
                    for (int s = 0; s < 8 && !ok; ++s) {
                        const int a = kSides[s][0], b = kSides[s][1];
                        if (DistanceToSide(p.x, p.y, s) > 1.0)
                            continue;
                        const bool coloured = a == T || a == SE || b == T || b == SE;
                        const bool colourOk = coloured ? Near(p.colour, vertexColour(a, white), 2) ||
                                                             Near(p.colour, vertexColour(b, white), 2)
                                                       : Near(p.colour, c.tin, 2);
                        if (colourOk) {
                            ok = true;
                            ++seen[s];
                        }
                    }
                }
                if (!ok && ++wrong <= 5)
                    ADD_FAILURE() << "pixel at (" << p.x << ", " << p.y << ", " << p.z << ") colour " << Text(p.colour);
            }
        EXPECT_EQ(wrong, 0);
        for (int i = 0; i < (points ? int(kVertices) : 8); ++i)
            EXPECT_GT(seen[i], points ? 2 : 40) << (points ? "vertex " : "side ") << i;
    }
}

TEST_F(TinPictureTest, ArraysHandedToOpenGLWholeGiveThePixelsOfTheVertexByVertexDrawing)
{
    scene->SetCameraViewPoint(cvpIsoSW);
    scene->ZoomAll({-0.6, -0.6, -0.6, 0.6, 0.6, 0.6});
    ColouredTin(m);
    view->zFactor = 3.0;
    view->pointSize = 3;
    view->UpdateExtents();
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
