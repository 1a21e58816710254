#pragma once
// Independent checks of a triangulation: exact integer predicates on coordinates that are binary
// fractions (scaled by a power of two they are integers), walks over the mesh's own records.

#include "platform/tin/TinMesh.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tincheck {

using i128 = __int128;

// Coordinates relative to an origin, scaled by 2^scaleBits: must be integers of moderate size.
struct SExact {
    double ox, oy;
    int scaleBits;
    int64_t X(double x) const { return int64_t(std::ldexp(x - ox, scaleBits)); }
    int64_t Y(double y) const { return int64_t(std::ldexp(y - oy, scaleBits)); }
    bool Representable(double x, double y) const
    {
        const double sx = std::ldexp(x - ox, scaleBits), sy = std::ldexp(y - oy, scaleBits);
        return sx == std::floor(sx) && sy == std::floor(sy) && std::fabs(sx) < 1e8 && std::fabs(sy) < 1e8;
    }
    int Orient(const tin::SVertex& a, const tin::SVertex& b, const tin::SVertex& c) const
    {
        const i128 d = i128(X(b.x) - X(a.x)) * (Y(c.y) - Y(a.y)) - i128(Y(b.y) - Y(a.y)) * (X(c.x) - X(a.x));
        return d > 0 ? 1 : d < 0 ? -1 : 0;
    }
    int InCircle(const tin::SVertex& a, const tin::SVertex& b, const tin::SVertex& c, const tin::SVertex& d) const
    {
        const i128 adx = X(a.x) - X(d.x), ady = Y(a.y) - Y(d.y), bdx = X(b.x) - X(d.x), bdy = Y(b.y) - Y(d.y),
                   cdx = X(c.x) - X(d.x), cdy = Y(c.y) - Y(d.y);
        const i128 det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
                         (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
                         (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
        return det > 0 ? 1 : det < 0 ? -1 : 0;
    }
};

// Everything that must hold of any triangulation the engine answers; empty when all is well.
std::vector<std::string> CheckMesh(const tin::CTinMesh& m, const SExact* exact, bool delaunay, int expectedHoles = 0);

// Each breakline of the mesh is a chain of edges (through any vertex lying on it).
bool ConstraintIsChain(const tin::CTinMesh& m, uint32_t from, uint32_t to);

std::set<std::pair<uint32_t, uint32_t>> Edges(const tin::CTinMesh& m);

} // namespace tincheck
