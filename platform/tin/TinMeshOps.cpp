// Queries, editing, whole-model operations and the stream format of CTinMesh.
#include "platform/tin/TinMesh.h"

#include "platform/tin/TinPredicates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace tin {
namespace {

// Packs an undirected edge into one 64-bit key with the smaller vertex index in the high half, so
// both triangles beside an edge produce the same key: EdgeKey(7, 3) and EdgeKey(3, 7) both give 3
// << 32 | 7.
inline uint64_t EdgeKey(uint32_t u, uint32_t w)
{
    if (u > w)
        std::swap(u, w);
    return (uint64_t(u) << 32) | w;
}

// Even-odd test with a ray towards +x. Each polygon edge crossing the ray's height to the right of
// the point flips the result. For the square (0,0) (4,0) (4,4) (0,4) and the point (1,2), only the
// side at x = 4 flips it, so the answer is true. An empty polygon gives false, and a repeated
// closing point changes nothing because its zero-length edge cannot cross.
bool PointInPolygon(const std::vector<SVertex>& poly, double x, double y)
{
    bool in = false;
    const size_t n = poly.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const SVertex &a = poly[i], &b = poly[j];
        // The half-open comparison counts a vertex lying exactly at the ray's height for one side
        // only, and it also guarantees a.y != b.y, so the division below cannot be by zero.
        if ((a.y > y) != (b.y > y)) {
            const double xi = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < xi)
                in = !in;
        }
    }
    return in;
}

// Appends values to the caller's buffer as their raw memory bytes. The stream therefore carries
// the byte order and struct layout of the build that wrote it, and T has to be trivially copyable.
class CWriter {
public:
    explicit CWriter(std::vector<uint8_t>& o) : m_Out(o) {}
    template <class T> void Put(const T& v)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        m_Out.insert(m_Out.end(), p, p + sizeof(T));
    }
    // The count goes first as 64 bits, whatever the width of size_t, because CReader::GetVec reads
    // it at that width before the elements.
    template <class T> void PutVec(const std::vector<T>& v)
    {
        Put(uint64_t(v.size()));
        const auto* p = reinterpret_cast<const uint8_t*>(v.data());
        m_Out.insert(m_Out.end(), p, p + v.size() * sizeof(T));
    }

private:
    std::vector<uint8_t>& m_Out;
};

// Bounds-checked counterpart of CWriter. m_Pos stays at or below m_N, so the subtraction m_N -
// m_Pos cannot wrap. m_Ok goes false on the first failed read and stays false, which lets a caller
// do several reads and test Ok() once.
class CReader {
public:
    CReader(const uint8_t* d, size_t n) : m_D(d), m_N(n) {}
    template <class T> bool Get(T& v)
    {
        if (m_N - m_Pos < sizeof(T))
            return m_Ok = false;
        std::memcpy(&v, m_D + m_Pos, sizeof(T));
        m_Pos += sizeof(T);
        return true;
    }
    template <class V> bool GetVec(V& v, uint64_t maxCount)
    {
        using T = typename V::value_type;
        uint64_t n = 0;
        // Dividing the remaining bytes instead of multiplying n keeps a huge count from
        // overflowing, and it limits the resize below to data that is really present. With 40
        // bytes left and 8-byte elements, n may be at most 5.
        if (!Get(n) || n > maxCount || n > (m_N - m_Pos) / sizeof(T))
            return m_Ok = false;
        v.resize(n);
        if (n > 0) // an empty vector may have no storage, and memcpy takes none
            std::memcpy(v.data(), m_D + m_Pos, n * sizeof(T));
        m_Pos += n * sizeof(T);
        return true;
    }
    bool Ok() const { return m_Ok; }

private:
    const uint8_t* m_D;
    size_t m_N, m_Pos = 0;
    bool m_Ok = true;
};

constexpr uint32_t kMagic = 0x314E4954; // "TIN1"
constexpr uint32_t kVersion = 1;

} // namespace

// ---------------------------------------------------------------- plan index

void CTinMesh::BuildIndex() const
{
    // The index is built lazily from const queries, so the first query after a change writes the
    // cached members. Concurrent first queries on one mesh need outside locking.
    if (m_IdxValid)
        return;
    m_IdxStart.clear();
    m_IdxItems.clear();
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    uint32_t alive = 0;
    for (uint32_t t = 0; t < m_F.size(); ++t) {
        if (m_F[t] & kDead)
            continue;
        ++alive;
        for (int i = 0; i < 3; ++i) {
            const SVertex& v = m_V[m_T[3 * t + i]];
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
    }
    // Set before the empty return as well, so a mesh without live triangles is not scanned again
    // on each query. m_IdxNX == 0 is the mark of an empty index that the queries test.
    m_IdxValid = true;
    m_IdxNX = m_IdxNY = 0;
    if (!alive)
        return;
    // The lower limit keeps a model that is flat in one direction from giving a zero-sized box and
    // then a division by zero.
    const double w = std::max(maxX - minX, 1e-9), h = std::max(maxY - minY, 1e-9);
    // Aims at about one cell per two live triangles. With 200 triangles over 100 by 50, cells is
    // 100 and the side is sqrt(5000 / 100), about 7.07, which gives a grid of 15 by 8.
    const double cells = std::max(1.0, alive / 2.0);
    m_IdxCell = std::sqrt(w * h / cells);
    if (!(m_IdxCell > 0))
        m_IdxCell = std::max(w, h);
    // Long thin models would otherwise get a huge number of columns. For 200 triangles over
    // 1000000 by 1 the side is first 100, meaning some 10000 columns; this raises it to about 244
    // and the grid stops at 4096.
    m_IdxCell = std::max({m_IdxCell, w / 4096.0, h / 4096.0});
    m_IdxNX = uint32_t(std::min(4096.0, w / m_IdxCell + 1));
    m_IdxNY = uint32_t(std::min(4096.0, h / m_IdxCell + 1));
    m_IdxX0 = minX;
    m_IdxY0 = minY;
    // Turns a triangle's bounding box into an inclusive range of cells. Clamping puts a corner on
    // the far edge of the model into the last row or column instead of one past it.
    auto range = [&](uint32_t t, uint32_t& x0, uint32_t& x1, uint32_t& y0, uint32_t& y1) {
        double a = 1e300, b = -1e300, c = 1e300, d = -1e300;
        for (int i = 0; i < 3; ++i) {
            const SVertex& v = m_V[m_T[3 * t + i]];
            a = std::min(a, v.x);
            b = std::max(b, v.x);
            c = std::min(c, v.y);
            d = std::max(d, v.y);
        }
        x0 = uint32_t(std::clamp((a - m_IdxX0) / m_IdxCell, 0.0, double(m_IdxNX - 1)));
        x1 = uint32_t(std::clamp((b - m_IdxX0) / m_IdxCell, 0.0, double(m_IdxNX - 1)));
        y0 = uint32_t(std::clamp((c - m_IdxY0) / m_IdxCell, 0.0, double(m_IdxNY - 1)));
        y1 = uint32_t(std::clamp((d - m_IdxY0) / m_IdxCell, 0.0, double(m_IdxNY - 1)));
    };
    // two passes over the cells each triangle's box touches: count, then fill
    auto eachCell = [&](const auto& f) {
        for (uint32_t t = 0; t < m_F.size(); ++t) {
            if (m_F[t] & kDead)
                continue;
            uint32_t x0, x1, y0, y1;
            range(t, x0, x1, y0, y1);
            for (uint32_t y = y0; y <= y1; ++y)
                for (uint32_t x = x0; x <= x1; ++x)
                    f(t, size_t(y) * m_IdxNX + x);
        }
    };
    // One entry more than there are cells. Counts are stored one place to the right, so the
    // running sum turns them into start offsets: cells holding 2, 0 and 3 items give 0, 2, 2, 5,
    // and cell i owns the items from start[i] up to start[i + 1].
    m_IdxStart.assign(size_t(m_IdxNX) * m_IdxNY + 1, 0);
    eachCell([&](uint32_t, size_t cell) { ++m_IdxStart[cell + 1]; });
    for (size_t i = 1; i < m_IdxStart.size(); ++i)
        m_IdxStart[i] += m_IdxStart[i - 1];
    m_IdxItems.resize(m_IdxStart.back());
    // The fill advances its own copy of the offsets, since m_IdxStart has to keep the starts for
    // the queries.
    std::vector<uint32_t> fillPos(m_IdxStart.begin(), m_IdxStart.end() - 1);
    eachCell([&](uint32_t t, size_t cell) { m_IdxItems[fillPos[cell]++] = t; });
}

// Looks only at the triangles listed in the point's cell. Points on a side or corner count as
// inside, and since cells are filled in ascending triangle order, a point on a shared side yields
// the lower triangle index. Returns kNone outside the mesh or for an empty one.
uint32_t CTinMesh::FindTriangleAt(double x, double y) const
{
    BuildIndex();
    if (!m_IdxNX)
        return kNone;
    const double fx = (x - m_IdxX0) / m_IdxCell, fy = (y - m_IdxY0) / m_IdxCell;
    // Written as negated comparisons so that a NaN coordinate is rejected here, before it reaches
    // the conversion to an unsigned cell number.
    if (!(fx >= -1e-9) || !(fy >= -1e-9) || fx > m_IdxNX + 1e-9 || fy > m_IdxNY + 1e-9)
        return kNone;
    const uint32_t cx = uint32_t(std::clamp(fx, 0.0, double(m_IdxNX - 1)));
    const uint32_t cy = uint32_t(std::clamp(fy, 0.0, double(m_IdxNY - 1)));
    const size_t cell = size_t(cy) * m_IdxNX + cx;
    for (uint32_t k = m_IdxStart[cell]; k < m_IdxStart[cell + 1]; ++k) {
        const uint32_t t = m_IdxItems[k];
        const SVertex &a = m_V[m_T[3 * t]], &b = m_V[m_T[3 * t + 1]], &c = m_V[m_T[3 * t + 2]];
        if (Orient2D(a.x, a.y, b.x, b.y, x, y) >= 0 && Orient2D(b.x, b.y, c.x, c.y, x, y) >= 0 &&
            Orient2D(c.x, c.y, a.x, a.y, x, y) >= 0)
            return t;
    }
    return kNone;
}

// Interpolates linearly within the triangle found. tri, when given, is set even on failure, to
// kNone outside the mesh. One undefined corner makes the whole triangle's elevation undefined.
double CTinMesh::ElevationAt(double x, double y, uint32_t* tri) const
{
    const uint32_t t = FindTriangleAt(x, y);
    if (tri)
        *tri = t;
    if (t == kNone)
        return kUndefinedZ;
    const SVertex &a = m_V[m_T[3 * t]], &b = m_V[m_T[3 * t + 1]], &c = m_V[m_T[3 * t + 2]];
    if (!IsDefinedZ(a.z) || !IsDefinedZ(b.z) || !IsDefinedZ(c.z))
        return kUndefinedZ;
    // plane through the three corners, relative to a to keep the digits
    const double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
    const double det = bx * cy - by * cx;
    if (det == 0)
        return a.z;
    // u and v are the weights of b and c. For a = (0,0,10), b = (10,0,20), c = (0,10,30) and the
    // point (2,3), det is 100, u is 0.2 and v is 0.3, so the result is 10 + 2 + 6 = 18.
    const double px = x - a.x, py = y - a.y;
    const double u = (px * cy - py * cx) / det, v = (bx * py - by * px) / det;
    return a.z + u * (b.z - a.z) + v * (c.z - a.z);
}

// Drapes a polyline over the mesh: out receives the line's own points plus a point wherever a
// segment meets a triangle side, in order along the line. Points off the mesh stay in the output
// with kUndefinedZ, so gaps show as undefined elevations.
void CTinMesh::Section(const std::vector<SVertex>& line, std::vector<SVertex>& out) const
{
    out.clear();
    if (line.empty())
        return;
    BuildIndex();
    struct Hit {
        double t, x, y, z;
    };
    for (size_t s = 0; s + 1 < line.size(); ++s) {
        const SVertex &P = line[s], &Q = line[s + 1];
        // Only the segment's start is written here; its end is the start of the next segment, and
        // the last point of the line is added after the loop. This is also why hits at tt = 0 and
        // tt = 1 are left out below.
        out.push_back({P.x, P.y, ElevationAt(P.x, P.y)});
        if (!m_IdxNX)
            continue;
        const double dx = Q.x - P.x, dy = Q.y - P.y, len2 = dx * dx + dy * dy;
        if (len2 <= 0)
            continue;
        std::vector<Hit> hits;
        // An inner side is reached from both its triangles, and a triangle can be listed in
        // several cells. Recording the undirected key lets a side be intersected once per segment.
        std::unordered_set<uint64_t> seen;
        auto cellOf = [&](double v, double o, uint32_t n) {
            return uint32_t(std::clamp((v - o) / m_IdxCell, 0.0, double(n - 1)));
        };
        const uint32_t x0 = cellOf(std::min(P.x, Q.x), m_IdxX0, m_IdxNX),
                       x1 = cellOf(std::max(P.x, Q.x), m_IdxX0, m_IdxNX);
        const uint32_t y0 = cellOf(std::min(P.y, Q.y), m_IdxY0, m_IdxNY),
                       y1 = cellOf(std::max(P.y, Q.y), m_IdxY0, m_IdxNY);
        for (uint32_t cy = y0; cy <= y1; ++cy)
            for (uint32_t cx = x0; cx <= x1; ++cx) {
                // only the cells the segment passes near
                const double ax = m_IdxX0 + cx * m_IdxCell, ay = m_IdxY0 + cy * m_IdxCell;
                int sgn[4];
                const double corners[4][2] = {
                    {ax, ay}, {ax + m_IdxCell, ay}, {ax, ay + m_IdxCell}, {ax + m_IdxCell, ay + m_IdxCell}};
                for (int k = 0; k < 4; ++k)
                    sgn[k] = Orient2D(P.x, P.y, Q.x, Q.y, corners[k][0], corners[k][1]);
                // A cell with all four corners strictly on one side of the segment's line cannot
                // be crossed by it. A corner exactly on the line keeps the cell in play.
                if ((sgn[0] > 0 && sgn[1] > 0 && sgn[2] > 0 && sgn[3] > 0) ||
                    (sgn[0] < 0 && sgn[1] < 0 && sgn[2] < 0 && sgn[3] < 0))
                    continue;
                const size_t cell = size_t(cy) * m_IdxNX + cx;
                for (uint32_t k = m_IdxStart[cell]; k < m_IdxStart[cell + 1]; ++k) {
                    const uint32_t t = m_IdxItems[k];
                    for (int i = 0; i < 3; ++i) {
                        const uint32_t u = m_T[3 * t + (i + 1) % 3], w = m_T[3 * t + (i + 2) % 3];
                        if (!seen.insert(EdgeKey(u, w)).second)
                            continue;
                        const SVertex &A = m_V[u], &B = m_V[w];
                        const int oa = Orient2D(P.x, P.y, Q.x, Q.y, A.x, A.y);
                        const int ob = Orient2D(P.x, P.y, Q.x, Q.y, B.x, B.y);
                        if ((oa > 0 && ob > 0) || (oa < 0 && ob < 0))
                            continue;
                        // Together with the previous test this is the exact check that the two
                        // segments meet: the side's ends must not lie strictly on one side of PQ,
                        // nor P and Q strictly on one side of the side's line.
                        const int op = Orient2D(A.x, A.y, B.x, B.y, P.x, P.y);
                        const int oq = Orient2D(A.x, A.y, B.x, B.y, Q.x, Q.y);
                        if ((op > 0 && oq > 0) || (op < 0 && oq < 0))
                            continue;
                        auto addVertex = [&](const SVertex& V) {
                            const double tt = ((V.x - P.x) * dx + (V.y - P.y) * dy) / len2;
                            if (tt > 0 && tt < 1)
                                hits.push_back({tt, V.x, V.y, V.z});
                        };
                        // When the line runs through a vertex, the vertex itself is used, with its
                        // stored coordinates and Z, rather than a rounded intersection. A side
                        // lying along the line contributes both its ends.
                        if (oa == 0 || ob == 0) {
                            if (oa == 0)
                                addVertex(A);
                            if (ob == 0)
                                addVertex(B);
                            continue;
                        }
                        const double ex = B.x - A.x, ey = B.y - A.y;
                        // Solves P + tt * d = A + ts * e by cross products. For P = (0,0), Q =
                        // (10,0), A = (4,-2,100) and B = (4,6,180), den is 80, tt is 0.4 and ts is
                        // 0.25, which gives the point (4,0) with Z 120.
                        const double den = dx * ey - dy * ex;
                        if (den == 0)
                            continue;
                        const double tt = ((A.x - P.x) * ey - (A.y - P.y) * ex) / den;
                        if (!(tt > 0 && tt < 1))
                            continue;
                        // Z along the side keeps the crossing on the side's own line
                        const double ts = ((A.x - P.x) * dy - (A.y - P.y) * dx) / den;
                        const double z = (IsDefinedZ(A.z) && IsDefinedZ(B.z)) ? A.z + ts * (B.z - A.z) : kUndefinedZ;
                        hits.push_back({tt, A.x + ts * ex, A.y + ts * ey, z});
                    }
                }
            }
        std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.t < b.t; });
        for (size_t k = 0; k < hits.size(); ++k) {
            // A vertex on the line is reported by several of the sides meeting there. Those hits
            // carry identical coordinates and the same t, so they sort together and exact
            // comparison is enough to drop the repeats.
            if (k && hits[k].x == hits[k - 1].x && hits[k].y == hits[k - 1].y)
                continue;
            out.push_back({hits[k].x, hits[k].y, hits[k].z});
        }
    }
    const SVertex& L = line.back();
    out.push_back({L.x, L.y, ElevationAt(L.x, L.y)});
}

// Chains the sides without a neighbour into rings, returned closed: the first vertex is repeated
// at the end. A lone triangle 1, 2, 3 gives, for example, 1, 2, 3, 1. Each ring keeps the
// direction of its triangles, so the mesh lies to its left and holes run clockwise.
std::vector<std::vector<uint32_t>> CTinMesh::BoundaryLoops() const
{
    // A multimap, because a vertex where two parts of the mesh touch has more than one outgoing
    // border edge. Each edge is erased once it is used, which is what ends the loops.
    std::unordered_multimap<uint32_t, uint32_t> next; // u -> w of border edges (ccw)
    for (uint32_t t = 0; t < m_F.size(); ++t) {
        if (m_F[t] & kDead)
            continue;
        for (int i = 0; i < 3; ++i)
            if (m_N[3 * t + i] == kNone)
                next.emplace(m_T[3 * t + (i + 1) % 3], m_T[3 * t + (i + 2) % 3]);
    }
    std::vector<std::vector<uint32_t>> loops;
    while (!next.empty()) {
        auto it = next.begin();
        const uint32_t first = it->first;
        std::vector<uint32_t> loop{first};
        uint32_t cur = it->second;
        next.erase(it);
        while (cur != first) {
            loop.push_back(cur);
            auto nx = next.find(cur);
            if (nx == next.end())
                break;
            cur = nx->second;
            next.erase(nx);
        }
        loop.push_back(first);
        loops.push_back(std::move(loop));
    }
    return loops;
}

bool CTinMesh::Extents(double& minX, double& minY, double& minZ, double& maxX, double& maxY, double& maxZ) const
{
    minX = minY = minZ = 1e100;
    maxX = maxY = maxZ = -1e100;
    bool any = false;
    // Vertex 0 is a placeholder, which is why index 0 can mean "no vertex". All real vertices
    // count here, including those that belong to no triangle.
    for (uint32_t v = 1; v < m_V.size(); ++v) {
        const SVertex& p = m_V[v];
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        if (IsDefinedZ(p.z)) {
            minZ = std::min(minZ, p.z);
            maxZ = std::max(maxZ, p.z);
        }
        any = true;
    }
    // The limits are still crossed if no vertex had a defined Z, so both are reported as undefined
    // while X and Y remain valid.
    if (minZ > maxZ)
        minZ = maxZ = kUndefinedZ;
    return any;
}

void CTinMesh::Areas(double& area2D, double& area3D) const
{
    area2D = area3D = 0;
    for (uint32_t t = 0; t < m_F.size(); ++t) {
        if (m_F[t] & kDead)
            continue;
        const SVertex &a = m_V[m_T[3 * t]], &b = m_V[m_T[3 * t + 1]], &c = m_V[m_T[3 * t + 2]];
        const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - a.x, vy = c.y - a.y;
        const double a2 = 0.5 * std::fabs(ux * vy - uy * vx);
        area2D += a2;
        // The 3D area is half the length of the cross product. For (0,0,0), (3,0,4), (0,2,0) the
        // normal is (-8,0,6) with length 10, giving 5 against a plan area of 3. A triangle with an
        // undefined corner adds its plan area instead, so area3D still covers the whole mesh.
        if (IsDefinedZ(a.z) && IsDefinedZ(b.z) && IsDefinedZ(c.z)) {
            const double uz = b.z - a.z, vz = c.z - a.z;
            const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            area3D += 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
        } else {
            area3D += a2;
        }
    }
}

// ---------------------------------------------------------------- editing

uint32_t CTinMesh::FindVertex(double x, double y, double tolerance) const
{
    // Linear scan that starts from the squared tolerance, so a vertex exactly at that distance
    // still qualifies and a tolerance of 0 finds exact matches. Among equally near vertices the
    // highest index wins; 0 means none was found.
    uint32_t best = 0;
    double bestD = tolerance * tolerance;
    for (uint32_t v = 1; v < m_V.size(); ++v) {
        const double dx = m_V[v].x - x, dy = m_V[v].y - y, d = dx * dx + dy * dy;
        if (d <= bestD) {
            bestD = d;
            best = v;
        }
    }
    return best;
}

// Adds one triangle by hand between existing vertices. It is refused if a vertex is invalid or
// repeated, if the corners are collinear, or if its interior would overlap a live triangle. The
// corners may come in either direction.
bool CTinMesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    if (!ValidVertex(a) || !ValidVertex(b) || !ValidVertex(c) || a == b || b == c || a == c)
        return false;
    const int o = Orient(a, b, c);
    if (o == 0)
        return false;
    // Stored triangles run counter-clockwise; the point search, the overlap test and the matching
    // of sides below depend on it.
    if (o < 0)
        std::swap(b, c);
    const uint32_t nv[3] = {a, b, c};
    // interiors are disjoint when an edge line of one triangle has the whole other on its outside
    auto separated = [&](const uint32_t* p, const uint32_t* q) {
        for (int i = 0; i < 3; ++i) {
            const uint32_t u = p[i], w = p[(i + 1) % 3];
            bool allOut = true;
            // Zero counts as outside, so triangles that share a side or merely touch at a corner
            // are still accepted. The test is made with the edges of both triangles in turn,
            // because the separating line may belong to either one.
            for (int k = 0; k < 3 && allOut; ++k)
                allOut = Orient(u, w, q[k]) <= 0;
            if (allOut)
                return true;
        }
        return false;
    };
    for (uint32_t t = 0; t < m_F.size(); ++t) {
        if (m_F[t] & kDead)
            continue;
        const uint32_t* tv = &m_T[3 * t];
        if (!separated(nv, tv) && !separated(tv, nv))
            return false;
    }
    if (m_VTri.size() < m_V.size())
        m_VTri.resize(m_V.size(), kNone);
    const uint32_t nt = NewTriangle(a, b, c);
    // Side i lies opposite corner i and has the half-edge number 3 * nt + i. Two counter-clockwise
    // triangles run a shared side in opposite directions, so a neighbour is recognised by the same
    // two vertices in reverse order.
    for (int i = 0; i < 3; ++i) {
        const uint32_t u = m_T[3 * nt + (i + 1) % 3], w = m_T[3 * nt + (i + 2) % 3];
        for (uint32_t t = 0; t < m_F.size(); ++t) {
            if (t == nt || (m_F[t] & kDead))
                continue;
            for (int j = 0; j < 3; ++j)
                if (m_T[3 * t + (j + 1) % 3] == w && m_T[3 * t + (j + 2) % 3] == u) {
                    Link(3 * nt + i, 3 * t + j);
                    // The bit for a side marks it as fixed, and SwapSide refuses such a side. Both
                    // triangles must carry it, or the answer would depend on which half-edge was
                    // asked for.
                    if (m_F[t] & (1u << j))
                        m_F[nt] |= uint8_t(1u << i);
                }
        }
    }
    return true;
}

bool CTinMesh::DeleteTriangle(uint32_t t)
{
    if (t >= m_F.size() || (m_F[t] & kDead))
        return false;
    // Clears the neighbours' links back to t, so these sides become border and no live triangle
    // refers to a dead one. Save relies on that when it renumbers links.
    for (int i = 0; i < 3; ++i) {
        const uint32_t n = m_N[3 * t + i];
        if (n != kNone)
            m_N[n] = kNone;
    }
    KillTriangle(t);
    // A corner may have had t as its recorded triangle, so the vertex table is derived again from
    // those that remain.
    RebuildVertexTriangles();
    return true;
}

// Replaces the diagonal shared by two triangles with the other diagonal of their quadrilateral. h
// is a half-edge: 14 means side 2 of triangle 4. Border sides and fixed sides are refused.
bool CTinMesh::SwapSide(uint32_t h)
{
    const uint32_t t = h / 3, i = h % 3;
    if (t >= m_F.size() || (m_F[t] & kDead))
        return false;
    const uint32_t n = m_N[h];
    if (n == kNone || (m_F[t] & (1u << i)))
        return false;
    const uint32_t t2 = n / 3, j = n % 3;
    const uint32_t x = m_T[3 * t + i], u = m_T[3 * t + (i + 1) % 3], w = m_T[3 * t + (i + 2) % 3];
    const uint32_t y = m_T[3 * t2 + j];
    // Both new triangles must be strictly counter-clockwise, which holds only when the
    // quadrilateral x, u, y, w is convex at the ends of the old diagonal. A straight angle there
    // would leave a triangle without area.
    if (Orient(x, u, y) <= 0 || Orient(x, y, w) <= 0)
        return false;
    // outer half-edges and their flags: (w,x) and (x,u) of t, (u,y) and (y,w) of t2
    struct OuterEdge {
        uint32_t n;
        bool c;
    };
    auto outer = [&](uint32_t tt, int k) { return OuterEdge{m_N[3 * tt + k], bool(m_F[tt] & (1u << k))}; };
    // The outer links and flags are read before anything is overwritten, since the two triangles
    // are rebuilt in place in the same slots.
    const OuterEdge wx = outer(t, (i + 1) % 3), xu = outer(t, (i + 2) % 3);
    // t2 = (y, w, u): edge opposite w is (u, y), opposite u is (y, w)
    const OuterEdge uy = outer(t2, (j + 1) % 3), yw = outer(t2, (j + 2) % 3);
    // t becomes (x, u, y) and t2 becomes (x, y, w). The new diagonal x-y is thus opposite u, side
    // 1 of t, and opposite w, side 2 of t2, which explains the slots used by the calls below.
    m_T[3 * t] = x, m_T[3 * t + 1] = u, m_T[3 * t + 2] = y;
    m_T[3 * t2] = x, m_T[3 * t2 + 1] = y, m_T[3 * t2 + 2] = w;
    m_F[t] = m_F[t2] = 0;
    auto set = [&](uint32_t tt, int k, const OuterEdge& e) {
        Link(3 * tt + k, e.n);
        if (e.n == kNone)
            m_N[3 * tt + k] = kNone;
        if (e.c)
            m_F[tt] |= uint8_t(1u << k);
    };
    set(t, 0, uy);
    set(t, 2, xu);
    set(t2, 0, yw);
    set(t2, 1, wx);
    Link(3 * t + 1, 3 * t2 + 2);
    RebuildVertexTriangles();
    return true;
}

// ---------------------------------------------------------------- whole models

void CTinMesh::CopyFrom(const CTinMesh& o)
{
    if (&o == this)
        return;
    m_V = o.m_V;
    m_VColor = o.m_VColor;
    m_VTri = o.m_VTri;
    m_T = o.m_T;
    m_N = o.m_N;
    m_F = o.m_F;
    m_TColor = o.m_TColor;
    m_Free = o.m_Free;
    m_AliveTriangles = o.m_AliveTriangles;
    m_EdgeKinds = o.m_EdgeKinds;
    m_BLVerts = o.m_BLVerts;
    m_BLKind = o.m_BLKind;
    m_Stats = o.m_Stats;
    m_Triangulated = o.m_Triangulated;
    std::memcpy(m_IntOptions, o.m_IntOptions, sizeof m_IntOptions);
    std::memcpy(m_RealOptions, o.m_RealOptions, sizeof m_RealOptions);
    HashDrop();
    // The plan index is not copied; marking it stale makes BuildIndex derive it from the copied
    // triangles at the next query.
    m_IdxValid = false;
}

// Replaces the whole content, apart from the options, with a new triangulation of pts and lines,
// then asks keep about each triangle's centroid. Lines hold indices into pts. keep must not query
// this mesh, which is being altered while it is called.
bool CTinMesh::FillFrom(const std::vector<SVertex>& pts, const std::vector<std::vector<uint32_t>>& lines,
                        const std::function<int(double, double)>& keep)
{
    int io[16];
    double ro[16];
    std::memcpy(io, m_IntOptions, sizeof io);
    std::memcpy(ro, m_RealOptions, sizeof ro);
    Clear();
    std::memcpy(m_IntOptions, io, sizeof io);
    std::memcpy(m_RealOptions, ro, sizeof ro);
    std::vector<uint32_t> handle(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        handle[i] = AddVertex(pts[i].x, pts[i].y, pts[i].z);
    for (const auto& l : lines) {
        const uint32_t bl = AddBreakline(kBreakline);
        // Points that got no vertex handle, and indices beyond pts, are left out, so the line
        // simply joins the points that remain.
        for (uint32_t i : l)
            if (i < handle.size() && handle[i])
                AddBreaklineVertex(bl, handle[i]);
    }
    const int saveLong = m_IntOptions[4];
    m_IntOptions[4] = 0; // the models keep what they had; no new pruning
    const ETriangulateResult r = Triangulate(nullptr, nullptr);
    // Restored before the result is examined, so a failed triangulation does not leave the option
    // changed.
    m_IntOptions[4] = saveLong;
    if (r != ETriangulateResult::Ok)
        return false;
    for (uint32_t t = 0; t < m_F.size(); ++t) {
        if (m_F[t] & kDead)
            continue;
        const SVertex &a = m_V[m_T[3 * t]], &b = m_V[m_T[3 * t + 1]], &c = m_V[m_T[3 * t + 2]];
        const int k = keep((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3);
        // -1 removes the triangle, after its neighbours have been detached as in DeleteTriangle.
        // For other results kNoColor leaves the colour alone and anything else is set as the
        // colour.
        if (k == -1) {
            for (int i = 0; i < 3; ++i) {
                const uint32_t n = m_N[3 * t + i];
                if (n != kNone)
                    m_N[n] = kNone;
            }
            KillTriangle(t);
        } else if (uint32_t(k) != kNoColor) {
            SetTriangleColor(t, uint32_t(k));
        }
    }
    // Done only after the loop, so triangle numbers and links do not shift while triangles are
    // still being removed.
    Compact();
    return true;
}

// Puts the surface of other inside the boundary and keeps this model's surface outside it. The
// boundary may be given open or closed; it needs three points after a repeated closing point is
// dropped.
bool CTinMesh::MergeInside(const CTinMesh& other, const std::vector<SVertex>& boundaryIn)
{
    if (&other == this || boundaryIn.size() < 3)
        return false;
    std::vector<SVertex> boundary = boundaryIn;
    if (boundary.front().x == boundary.back().x && boundary.front().y == boundary.back().y)
        boundary.pop_back();
    if (boundary.size() < 3)
        return false;
    // FillFrom clears this mesh, yet the old surface is still needed to decide which triangles to
    // keep, so the queries go to a copy.
    CTinMesh orig;
    orig.CopyFrom(*this);
    std::vector<SVertex> pts;
    std::vector<std::vector<uint32_t>> lines;
    std::vector<uint32_t> mapThis(orig.m_V.size(), kNone), mapOther(other.m_V.size(), kNone);
    // The same polygon test with opposite outcomes selects the vertices: this model gives those
    // outside, other gives those inside. The maps translate old vertex indices to positions in
    // pts, with kNone for those left out.
    for (uint32_t v = 1; v < orig.m_V.size(); ++v)
        if (!PointInPolygon(boundary, orig.m_V[v].x, orig.m_V[v].y)) {
            mapThis[v] = uint32_t(pts.size());
            pts.push_back(orig.m_V[v]);
        }
    for (uint32_t v = 1; v < other.m_V.size(); ++v)
        if (PointInPolygon(boundary, other.m_V[v].x, other.m_V[v].y)) {
            mapOther[v] = uint32_t(pts.size());
            pts.push_back(other.m_V[v]);
        }
    std::vector<uint32_t> loop;
    for (const SVertex& b : boundary) {
        // Elevation on the seam comes from other first, then from this model, and from the
        // boundary point's own Z only when neither surface has a value there.
        double z = other.ElevationAt(b.x, b.y);
        if (!IsDefinedZ(z))
            z = orig.ElevationAt(b.x, b.y);
        if (!IsDefinedZ(z))
            z = b.z;
        loop.push_back(uint32_t(pts.size()));
        pts.push_back({b.x, b.y, z});
    }
    // Repeating the first index closes the ring, so the segment from the last point to the first
    // is constrained too.
    loop.push_back(loop.front());
    lines.push_back(loop);
    auto keepEdges = [&](const CTinMesh& m, const std::vector<uint32_t>& map) {
        for (const auto& [key, kinds] : m.m_EdgeKinds) {
            const uint32_t u = uint32_t(key >> 32), w = uint32_t(key);
            // An edge survives only if both its ends were taken over; with one end dropped there
            // is nothing to attach it to.
            if (map[u] != kNone && map[w] != kNone)
                lines.push_back({map[u], map[w]});
        }
    };
    keepEdges(orig, mapThis);
    keepEdges(other, mapOther);
    // The triangulation also fills hollows and gaps that no source covered. A centroid with no
    // triangle under it in the model responsible for that side of the boundary yields -1, and the
    // triangle goes.
    return FillFrom(pts, lines, [&](double x, double y) {
        const bool inside = PointInPolygon(boundary, x, y);
        const CTinMesh& src = inside ? other : orig;
        return src.FindTriangleAt(x, y) == kNone ? -1 : int(kNoColor);
    });
}

// Lays other over this model: other's surface wins wherever it exists, and this model remains
// around it. footprint, when given, receives other's closed border rings.
bool CTinMesh::MergeWith(const CTinMesh& other, uint32_t colorThis, uint32_t colorOther,
                         std::vector<std::vector<SVertex>>* footprint)
{
    if (&other == this)
        return false;
    CTinMesh orig;
    orig.CopyFrom(*this);
    const auto loops = other.BoundaryLoops();
    std::vector<SVertex> pts;
    std::vector<std::vector<uint32_t>> lines;
    std::vector<uint32_t> mapThis(orig.m_V.size(), kNone), mapOther(other.m_V.size(), kNone);
    // Because FindTriangleAt counts sides as inside, a vertex lying exactly on other's border is
    // dropped too, leaving other's own border to define the seam.
    for (uint32_t v = 1; v < orig.m_V.size(); ++v)
        if (other.FindTriangleAt(orig.m_V[v].x, orig.m_V[v].y) == kNone) {
            mapThis[v] = uint32_t(pts.size());
            pts.push_back(orig.m_V[v]);
        }
    for (uint32_t v = 1; v < other.m_V.size(); ++v) {
        mapOther[v] = uint32_t(pts.size());
        pts.push_back(other.m_V[v]);
    }
    if (footprint)
        footprint->clear();
    for (const auto& l : loops) {
        std::vector<uint32_t> line;
        std::vector<SVertex> poly;
        for (uint32_t v : l) {
            line.push_back(mapOther[v]);
            poly.push_back(other.m_V[v]);
        }
        // The border rings go in as constraint lines so that new triangles do not straddle the
        // edge of other, which lets a single centroid decide for a whole triangle.
        lines.push_back(line);
        if (footprint)
            footprint->push_back(poly);
    }
    // The cast gives both list entries the same pointer type; without it the list's element type
    // could not be deduced from a const and a non-const pointer.
    for (const CTinMesh* pr : {static_cast<const CTinMesh*>(&orig), &other}) {
        const auto& map = pr == &orig ? mapThis : mapOther;
        for (const auto& [key, kinds] : pr->m_EdgeKinds) {
            const uint32_t u = uint32_t(key >> 32), w = uint32_t(key);
            if (map[u] != kNone && map[w] != kNone)
                lines.push_back({map[u], map[w]});
        }
    }
    // The order of the tests matters: where the models overlap, both contain the centroid, and
    // other has to be asked first.
    return FillFrom(pts, lines, [&](double x, double y) {
        if (other.FindTriangleAt(x, y) != kNone)
            return int(colorOther);
        if (orig.FindTriangleAt(x, y) != kNone)
            return int(colorThis);
        return -1;
    });
}

// ---------------------------------------------------------------- stream

void CTinMesh::Save(std::vector<uint8_t>& out) const
{
    out.clear();
    CWriter w(out);
    w.Put(kMagic);
    w.Put(kVersion);
    // The placeholder at index 0 is not written, but vertex numbers are not shifted: the triangles
    // still count from 1, so number 1 is the first vertex in the stream.
    std::vector<SVertex> verts(m_V.begin() + 1, m_V.end());
    w.PutVec(verts);
    w.PutVec(m_VColor);
    // triangles are saved compacted
    std::vector<uint32_t> remap(m_F.size(), kNone);
    // The new numbers are assigned in a pass of their own, because a link may point to a triangle
    // that comes later in the array.
    uint32_t k = 0;
    for (uint32_t t = 0; t < m_F.size(); ++t)
        if (!(m_F[t] & kDead))
            remap[t] = k++;
    std::vector<uint32_t> T, N, C;
    std::vector<uint8_t> F;
    T.reserve(3 * size_t(k));
    N.reserve(3 * size_t(k));
    for (uint32_t t = 0; t < m_F.size(); ++t) {
        if (remap[t] == kNone)
            continue;
        for (int i = 0; i < 3; ++i) {
            T.push_back(m_T[3 * t + i]);
            const uint32_t n = m_N[3 * t + i];
            // The triangle part of a link is renumbered and the side is kept. A link of 17 is side
            // 2 of triangle 5; if that triangle becomes 3, 3 * 3 + 2 = 11 is written.
            N.push_back(n == kNone ? kNone : 3 * remap[n / 3] + n % 3);
        }
        F.push_back(m_F[t]);
        if (!m_TColor.empty())
            C.push_back(m_TColor[t]);
    }
    w.PutVec(T);
    w.PutVec(N);
    w.PutVec(F);
    w.PutVec(C);
    // sorted, so the same model always gives the same bytes
    std::vector<std::pair<uint64_t, uint8_t>> kinds(m_EdgeKinds.begin(), m_EdgeKinds.end());
    std::sort(kinds.begin(), kinds.end());
    // Keys and bits go into two parallel arrays, since the padding inside a pair would put
    // unspecified bytes into the stream.
    std::vector<uint64_t> ek;
    std::vector<uint8_t> ev;
    for (const auto& [key, bits] : kinds) {
        ek.push_back(key);
        ev.push_back(bits);
    }
    w.PutVec(ek);
    w.PutVec(ev);
    w.Put(uint64_t(m_BLVerts.size()));
    for (size_t i = 0; i < m_BLVerts.size(); ++i) {
        w.Put(int32_t(m_BLKind[i]));
        w.PutVec(m_BLVerts[i]);
    }
    for (int o : m_IntOptions)
        w.Put(int32_t(o));
    for (double o : m_RealOptions)
        w.Put(o);
    // Written as raw memory, so the layout of STinStats is part of the format. A change to that
    // struct calls for a new kVersion, as Load accepts only the one it knows.
    w.Put(m_Stats);
    w.Put(uint8_t(m_Triangulated));
}

namespace {
// The links between triangles follow from their corners: each edge is shared with the triangle
// that runs it the other way. False when two triangles run an edge the same way (no surface).
template <class TCorners, class TLinks> bool RelinkFromCorners(const TCorners& T, TLinks& N)
{
    std::unordered_map<uint64_t, uint32_t> edges;
    edges.reserve(T.size());
    auto key = [](uint64_t a, uint64_t b) { return a << 32 | b; };
    for (uint64_t i = 0; i < T.size(); ++i) {
        // Adding 1 or 2 to the global index before taking the remainder works because t is a
        // multiple of 3. With triangles (1,2,3) and (2,1,4), index 2 runs 1 to 2 and index 5 runs
        // 2 to 1, so N[2] becomes 5 and N[5] becomes 2.
        const uint64_t t = i / 3 * 3;
        if (!edges.emplace(key(T[t + (i + 1) % 3], T[t + (i + 2) % 3]), uint32_t(i)).second)
            return false;
    }
    for (uint64_t i = 0; i < T.size(); ++i) {
        const uint64_t t = i / 3 * 3;
        const auto twin = edges.find(key(T[t + (i + 2) % 3], T[t + (i + 1) % 3]));
        N[i] = twin == edges.end() ? kNone : twin->second;
    }
    return true;
}
} // namespace

// Reads and checks the stream in local variables and fills the mesh only at the end. On failure
// the mesh is left cleared, its earlier content gone, and error, when given, receives the reason.
bool CTinMesh::Load(const uint8_t* data, size_t size, std::string* error)
{
    auto fail = [&](const char* why) {
        Clear();
        if (error)
            *error = why;
        return false;
    };
    CReader r(data, size);
    uint32_t magic = 0, version = 0;
    if (!r.Get(magic) || magic != kMagic)
        return fail("not a TIN stream");
    if (!r.Get(version) || version != kVersion)
        return fail("unknown TIN stream version");
    std::vector<SVertex> verts;
    std::vector<uint32_t> vcol, C;
    decltype(m_T) T, N;
    std::vector<uint8_t> F, ev;
    std::vector<uint64_t> ek;
    constexpr uint64_t kMax = 0xFFFFFFF0u;
    // The order of these reads is the format and has to match Save. Evaluation stops at the first
    // one that fails.
    if (!r.GetVec(verts, kMax) || !r.GetVec(vcol, kMax) || !r.GetVec(T, kMax) || !r.GetVec(N, kMax) ||
        !r.GetVec(F, kMax) || !r.GetVec(C, kMax) || !r.GetVec(ek, kMax) || !r.GetVec(ev, kMax))
        return fail("truncated TIN stream");
    const uint64_t nv = verts.size(), nt = F.size();
    if ((!vcol.empty() && vcol.size() != nv) || T.size() != 3 * nt || N.size() != 3 * nt ||
        (!C.empty() && C.size() != nt) || ek.size() != ev.size())
        return fail("inconsistent TIN stream");
    for (const SVertex& v : verts)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || std::isnan(v.z))
            return fail("invalid vertex in TIN stream");
    bool linked = true;
    for (uint64_t i = 0; i < T.size(); ++i) {
        // Vertex numbers run from 1 to nv; 0 is the placeholder and not a valid corner.
        if (T[i] == 0 || T[i] > nv)
            return fail("invalid triangle in TIN stream");
        // A link must be in range and be returned by its partner. A mismatch is only noted here,
        // because links can be derived again from the corners, whereas a bad corner cannot.
        if (N[i] != kNone && (N[i] >= N.size() || N[N[i]] != i))
            linked = false;
    }
    // Runs only while linked holds: the loop above has then shown each link to be in range, so n
    // can be used as an index without another check.
    for (uint64_t i = 0; linked && i < T.size(); ++i) {
        // both sides of a shared edge name the same two vertices
        const uint64_t n = N[i];
        if (n == kNone)
            continue;
        const uint64_t t = i / 3 * 3, t2 = n / 3 * 3;
        if (T[t + (i + 1) % 3] != T[t2 + (n + 2) % 3] || T[t + (i + 2) % 3] != T[t2 + (n + 1) % 3])
            linked = false;
    }
    // Links that disagree with the corners (a model saved after a faulty diagonal swap) are made
    // again from them: the triangles themselves are sound, and the model is not lost.
    if (!linked && !RelinkFromCorners(T, N))
        return fail("invalid neighbour in TIN stream");
    for (uint8_t f : F)
        if (f & 0x80)
            return fail("invalid triangle flags in TIN stream");
    uint64_t nbl = 0;
    if (!r.Get(nbl) || nbl > kMax)
        return fail("truncated TIN stream");
    std::vector<std::vector<uint32_t>> bls;
    std::vector<int> kinds;
    for (uint64_t i = 0; i < nbl; ++i) {
        int32_t kind = 0;
        std::vector<uint32_t> vs;
        if (!r.Get(kind) || !r.GetVec(vs, kMax))
            return fail("truncated TIN stream");
        for (uint32_t v : vs)
            if (v == 0 || v > nv)
                return fail("invalid breakline in TIN stream");
        bls.push_back(std::move(vs));
        kinds.push_back(kind);
    }
    int32_t io[16];
    double ro[16];
    STinStats st;
    uint8_t tri = 0;
    // The results are not tested one by one, since CReader remembers a failure; the single Ok()
    // check below covers all four reads.
    for (auto& o : io)
        r.Get(o);
    for (auto& o : ro)
        r.Get(o);
    r.Get(st);
    r.Get(tri);
    if (!r.Ok())
        return fail("truncated TIN stream");
    Clear();
    m_V.insert(m_V.end(), verts.begin(), verts.end());
    if (!vcol.empty()) {
        m_VColor.assign(1, kNoColor);
        m_VColor.insert(m_VColor.end(), vcol.begin(), vcol.end());
    }
    m_VTri.assign(m_V.size(), kNone);
    m_T = std::move(T);
    m_N = std::move(N);
    m_F = std::move(F);
    m_TColor = std::move(C);
    // Save writes live triangles only, so the number in the stream is also the number alive and no
    // free slots need to be recorded.
    m_AliveTriangles = uint32_t(nt);
    for (size_t i = 0; i < ek.size(); ++i)
        m_EdgeKinds[ek[i]] = ev[i];
    m_BLVerts = std::move(bls);
    m_BLKind = std::move(kinds);
    for (int i = 0; i < 16; ++i) {
        m_IntOptions[i] = io[i];
        m_RealOptions[i] = ro[i];
    }
    m_Stats = st;
    m_Triangulated = tri != 0;
    // The stream holds no vertex-to-triangle table, so it is derived here, once the triangles are
    // in place.
    RebuildVertexTriangles();
    return true;
}

} // namespace tin
