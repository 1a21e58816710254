#pragma once
// The drawing calls a display list is made of. The scene forwards them to OpenGL; tests put a
// recorder in its place to see what a drawing would compile.

#include "platform/scene3d/Scene3DTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum TBrvGLPrimitive : int {
    gpPoints = 0,
    gpLines = 1,
    gpLineStrip = 2,
    gpTriangles = 3,
    gpQuads = 4,
};

enum TBrvGLDepthFunc : int {
    gdLess = 0,
    gdLessOrEqual = 1,
    gdAlways = 2,
};

// Vertices handed over at once: three floats of position a vertex; normals (three floats) and
// colours (three bytes) either absent or one a vertex; indices, when given, name the vertices in
// the order the primitive takes them, otherwise the vertices go in their own order.
struct TBrvGLVertexArrays {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::uint8_t> colours;
    std::vector<std::uint32_t> indices;

    std::size_t VertexCount() const { return positions.size() / 3; }
    bool HasNormals() const { return !normals.empty(); }
    bool HasColours() const { return !colours.empty(); }
    // Normals and colours, where given, one a vertex; every index names a vertex.
    bool IsWellFormed() const;
    // Empties the arrays and keeps their storage for the next drawing.
    void Clear();
};

class IBrvGLDraw {
public:
    virtual ~IBrvGLDraw() = default;
    virtual void Begin(TBrvGLPrimitive primitive) = 0;
    virtual void End() = 0;
    virtual void Vertex(double x, double y, double z) = 0;
    virtual void Normal(double x, double y, double z) = 0;
    virtual void Color(std::uint8_t r, std::uint8_t g, std::uint8_t b) = 0;
    // The material of the front faces (ambient and diffuse), alpha 1.
    virtual void Material(float r, float g, float b) = 0;
    virtual void LineWidth(float width) = 0;
    virtual void PointSize(float size) = 0;
    // Dashes: factor and pattern while on.
    virtual void LineStipple(bool on, int factor = 1, std::uint16_t pattern = 0xFFFF) = 0;
    virtual void DepthFunc(TBrvGLDepthFunc func) = 0;
    virtual void PolygonSmooth(bool on) = 0;
    // The pick name of what follows (only outside Begin/End).
    virtual void LoadName(std::uint32_t name) = 0;
    virtual void EnableLighting(bool on) = 0;
    // Lighting back to what the render type wants.
    virtual void RestoreLighting() = 0;
    // True when colours set with Color also colour the lit material.
    virtual bool IsColorMaterial() const = 0;
    // The arrays as one primitive (outside Begin/End); the current normal and colour are left
    // as the last vertex drawn gives them. Arrays that are not well formed draw nothing. Drawn
    // here vertex by vertex through the calls above; the scene hands them to OpenGL whole.
    virtual void DrawArrays(TBrvGLPrimitive primitive, const TBrvGLVertexArrays& arrays);
};
