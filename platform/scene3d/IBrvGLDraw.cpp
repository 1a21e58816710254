/*
 * Checks vertex arrays and replays them through the drawing interface one vertex at a time.
 * DrawArrays runs IsWellFormed first, so its indexed reads stay inside the arrays.
 */
#include "platform/scene3d/IBrvGLDraw.h"

bool TBrvGLVertexArrays::IsWellFormed() const
{
    const std::size_t n = VertexCount();
    // VertexCount rounds down, so 7 floats give n = 2 and fail against 6: a partial last vertex is
    // refused.
    if (positions.size() != 3 * n || (HasNormals() && normals.size() != 3 * n) ||
        (HasColours() && colours.size() != 3 * n))
        return false;
    for (std::uint32_t i : indices)
        if (i >= n)
            return false;
    return true;
}

void TBrvGLVertexArrays::Clear()
{
    positions.clear();
    normals.clear();
    colours.clear();
    indices.clear();
}

void IBrvGLDraw::DrawArrays(TBrvGLPrimitive primitive, const TBrvGLVertexArrays& a)
{
    if (!a.IsWellFormed())
        return;
    // Normal and colour go before Vertex, because OpenGL gives a vertex whatever is current at
    // that call.
    auto vertex = [&](std::size_t i) {
        if (a.HasNormals())
            Normal(a.normals[3 * i], a.normals[3 * i + 1], a.normals[3 * i + 2]);
        if (a.HasColours())
            Color(a.colours[3 * i], a.colours[3 * i + 1], a.colours[3 * i + 2]);
        Vertex(a.positions[3 * i], a.positions[3 * i + 1], a.positions[3 * i + 2]);
    };
    Begin(primitive);
    if (a.indices.empty())
        for (std::size_t i = 0, n = a.VertexCount(); i < n; ++i)
            vertex(i);
    else
        for (std::uint32_t i : a.indices)
            vertex(i);
    End();
}
