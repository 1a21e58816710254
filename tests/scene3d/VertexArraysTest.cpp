// Vertex arrays handed to the scene at once: inside a list, outside one and under picking they
// give what the same vertices give one by one; a list deleted takes its buffers with it.

#include "platform/scene3d/TBrvGLDisplayLists.h"
#include "tests/scene3d/SceneFixture.h"
#include "tests/support/PixelCount.h"

#include <cmath>
#include <string>

namespace {

// A fan of triangles about the centre, a ring of lines and a scatter of points, each vertex with
// its own colour, in the unit box; z varies so the lit faces differ.
TBrvGLVertexArrays Shape(TBrvGLPrimitive p, bool indexed)
{
    TBrvGLVertexArrays a;
    const int n = 12;
    for (int k = 0; k <= n; ++k) {
        const double t = k * 6.283185307179586 / n;
        const float r = k == n ? 0.0f : 0.4f;
        a.positions.insert(a.positions.end(), {float(r * std::cos(t)), float(r * std::sin(t)), float(0.1 * std::sin(3 * t))});
        a.normals.insert(a.normals.end(), {float(0.3 * std::cos(t)), float(0.3 * std::sin(t)), 1.0f});
        a.colours.insert(a.colours.end(), {std::uint8_t(20 * k), std::uint8_t(250 - 15 * k), std::uint8_t(40 + 9 * k)});
    }
    if (p == gpTriangles) {
        for (std::uint32_t k = 0; k < std::uint32_t(n); ++k)
            a.indices.insert(a.indices.end(), {std::uint32_t(n), k, (k + 1) % n});
    } else if (p == gpLines) {
        for (std::uint32_t k = 0; k < std::uint32_t(n); ++k)
            a.indices.insert(a.indices.end(), {k, (k + 5) % n});
    }
    if (!indexed && !a.indices.empty()) {
        // The same drawing with each vertex written out in the order the indices take them.
        TBrvGLVertexArrays flat;
        for (std::uint32_t i : a.indices) {
            flat.positions.insert(flat.positions.end(), &a.positions[3 * i], &a.positions[3 * i + 3]);
            flat.normals.insert(flat.normals.end(), &a.normals[3 * i], &a.normals[3 * i + 3]);
            flat.colours.insert(flat.colours.end(), &a.colours[3 * i], &a.colours[3 * i + 3]);
        }
        return flat;
    }
    return a;
}

} // namespace

class VertexArraysTest : public SceneFixture {
protected:
    // One frame: the arrays drawn by the scene (whole) or vertex by vertex, inside a list or not,
    // then a small quad in whatever colour and normal the arrays left current.
    QImage Draw(TBrvGLPrimitive p, const TBrvGLVertexArrays& a, bool whole, bool inList)
    {
        auto draw = [&] {
            scene->PointSize(4.0f);
            scene->LineWidth(2.0f);
            if (whole)
                scene->DrawArrays(p, a);
            else
                scene->IBrvGLDraw::DrawArrays(p, a);
            scene->Begin(gpQuads);
            scene->Vertex(0.45, 0.45, 0);
            scene->Vertex(0.55, 0.45, 0);
            scene->Vertex(0.55, 0.55, 0);
            scene->Vertex(0.45, 0.55, 0);
            scene->End();
        };
        if (!inList)
            return Frame(draw);
        // Compiled first: making the context current binds the surface's own framebuffer.
        TBrvGLDisplayLists lists;
        EXPECT_EQ(lists.Regen(*scene, DisplayListBit(dltNormalTIN),
                              [&](TBrvGLDisplayListType k) {
                                  if (k == dltNormalTIN)
                                      draw();
                              }),
                  0);
        EXPECT_EQ(scene->FrameBegin(), 0);
        EXPECT_EQ(lists.Render(*scene), 0);
        EXPECT_EQ(scene->FrameEnd(), 0);
        QImage img = target->Image();
        lists.DeleteAll(*scene);
        return img;
    }
};

TEST_F(VertexArraysTest, ArraysGiveThePixelsOfTheirVerticesOneByOne)
{
    struct Case {
        TBrvGLPrimitive primitive;
        TBrvGLSceneRenderType render;
        TBrvOpenGLShadingType shading;
        bool indexed;
    } cases[] = {
        {gpTriangles, srtSolid, stFlat, false},       {gpTriangles, srtSolid, stVertexNormals, true},
        {gpTriangles, srtWireframe, stFlat, true},    {gpLines, srtWireframe, stFlat, true},
        {gpLines, srtWireframe, stVertexNormals, false}, {gpPoints, srtPoints, stFlat, false},
    };
    for (const Case& c : cases) {
        scene->SetRenderType(c.render);
        scene->SetShadingType(c.shading);
        const TBrvGLVertexArrays a = Shape(c.primitive, c.indexed);
        const std::string what = "primitive " + std::to_string(c.primitive) + " render " + std::to_string(c.render) +
                                 (c.indexed ? " indexed" : "");
        for (bool inList : {false, true}) {
            const QImage one = Draw(c.primitive, a, false, inList);
            const QImage whole = Draw(c.primitive, a, true, inList);
            EXPECT_EQ(DifferingPixels(one, whole), 0) << what << (inList ? " in a list" : " directly");
            EXPECT_GT(PaintedPixels(one), 150) << what << ": the arrays were drawn";
        }
    }
}

TEST_F(VertexArraysTest, ArraysThatDoNotFitTogetherDrawNothing)
{
    TBrvGLVertexArrays bad = Shape(gpTriangles, true);
    bad.indices.back() = 13; // one past the last vertex
    TBrvGLVertexArrays shortColours = Shape(gpTriangles, false);
    shortColours.colours.pop_back();
    const QImage empty = Frame([] {});
    for (const TBrvGLVertexArrays* a : {&bad, &shortColours}) {
        EXPECT_FALSE(a->IsWellFormed());
        for (bool inList : {false, true}) {
            const QImage img = Draw(gpTriangles, *a, true, inList);
            EXPECT_EQ(At(img, kW / 2 + 2, kH / 2 + 2), At(empty, kW / 2 + 2, kH / 2 + 2)) << inList;
            EXPECT_LT(PaintedPixels(img), 150) << "only the small quad";
        }
    }
}

TEST_F(VertexArraysTest, PickingFindsTheNameOfArraysInAList)
{
    TBrvGLDisplayLists lists;
    ASSERT_EQ(lists.Regen(*scene, DisplayListBit(dltSelectable),
                          [&](TBrvGLDisplayListType k) {
                              if (k != dltSelectable)
                                  return;
                              scene->LoadName(41);
                              scene->DrawArrays(gpTriangles, Shape(gpTriangles, true));
                          }),
              0);
    ASSERT_EQ(scene->FrameBegin(), 0);
    ASSERT_EQ(scene->FrameEnd(), 0);
    scene->SelectionStart(kW / 2 + 3, kH / 2 + 3, 2);
    EXPECT_EQ(lists.Render(*scene), 0);
    TBrvGLSelectionBufferData hits;
    EXPECT_EQ(scene->SelectionEnd(hits), 0);
    ASSERT_EQ(hits.count, 1u);
    EXPECT_EQ(hits.names[0], 41u);
    lists.DeleteAll(*scene);
}

TEST_F(VertexArraysTest, ADeletedListTakesItsBuffersWithIt)
{
    auto buffers = [&] {
        int n = 0;
        for (GLuint b = 1; b < 64; ++b)
            n += scene->GL()->glIsBuffer(b) ? 1 : 0;
        return n;
    };
    const int before = buffers();
    TBrvGLDisplayLists lists;
    ASSERT_EQ(lists.Regen(*scene, DisplayListBit(dltNormalTIN),
                          [&](TBrvGLDisplayListType k) {
                              if (k != dltNormalTIN)
                                  return;
                              scene->DrawArrays(gpLines, Shape(gpLines, true));
                              scene->DrawArrays(gpPoints, Shape(gpPoints, false));
                          }),
              0);
    EXPECT_EQ(buffers(), before + 3) << "lines: vertices and indices; points: vertices";
    lists.DeleteAll(*scene);
    EXPECT_EQ(buffers(), before);
}
