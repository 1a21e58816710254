#include "platform/tin/TinMesh.h"

#include "platform/tin/TinPredicates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace tin {
namespace {

constexpr uint32_t kInf = 0; // the vertex at infinity
constexpr double kHashCell = 1e-4; // a merge looks in one cell, seldom two
constexpr double kHashLimit = 1e12; // beyond it only exact duplicates can be closer than 1e-6

inline uint64_t EdgeKey(uint32_t u, uint32_t w)
{
    if (u > w)
        std::swap(u, w);
    return (uint64_t(u) << 32) | w;
}

inline uint64_t Mix(uint64_t k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

// Index along the Hilbert curve of 65536 x 65536 cells. The quadrant at each level is read
// through the swap and complement that the levels above left (kept as two bits), without a branch.
uint32_t HilbertD16(uint32_t x, uint32_t y)
{
    uint32_t d = 0, sw = 0, cm = 0;
    for (int l = 15; l >= 0; --l) {
        const uint32_t bx = (x >> l) & 1, by = (y >> l) & 1;
        const uint32_t t = (bx ^ by) & sw;
        const uint32_t rx = bx ^ t ^ cm, ry = by ^ t ^ cm;
        d = (d << 2) | ((3 * rx) ^ ry);
        // in the lower quadrants the rest is complemented (right one) and swapped
        const uint32_t low = ry ^ 1;
        cm ^= low & rx;
        sw ^= low;
    }
    return d;
}

// Stable sort of (key << 32 | payload) by key, four byte passes.
void SortByHighHalf(TTinArray<uint64_t>& a)
{
    TTinArray<uint64_t> tmp(a.size());
    for (int pass = 0; pass < 4; ++pass) {
        const int shift = 32 + 8 * pass;
        size_t count[257] = {};
        for (uint64_t e : a)
            ++count[((e >> shift) & 0xFF) + 1];
        if (std::find(count + 1, count + 257, a.size()) != count + 257)
            continue; // every key has the same byte here
        for (int i = 1; i < 257; ++i)
            count[i] += count[i - 1];
        for (uint64_t e : a)
            tmp[count[(e >> shift) & 0xFF]++] = e;
        a.swap(tmp);
    }
}

// Same direction along a line through a, given p collinear with a and b.
bool Ahead(const SVertex& a, const SVertex& p, const SVertex& b)
{
    if (a.x != b.x)
        return (p.x > a.x) == (b.x > a.x) && p.x != a.x;
    return (p.y > a.y) == (b.y > a.y) && p.y != a.y;
}

// p strictly between a and b, all three collinear.
bool Between(const SVertex& a, const SVertex& p, const SVertex& b)
{
    if (a.x != b.x)
        return (p.x > std::min(a.x, b.x)) && (p.x < std::max(a.x, b.x));
    return (p.y > std::min(a.y, b.y)) && (p.y < std::max(a.y, b.y));
}

double LerpZ(const SVertex& a, const SVertex& b, double x, double y)
{
    if (!IsDefinedZ(a.z) || !IsDefinedZ(b.z))
        return kUndefinedZ;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 <= 0)
        return a.z;
    double t = ((x - a.x) * dx + (y - a.y) * dy) / len2;
    t = std::clamp(t, 0.0, 1.0);
    return a.z + t * (b.z - a.z);
}

} // namespace

CTinMesh::CTinMesh()
{
    Clear();
}

void CTinMesh::Clear()
{
    m_V.assign(1, SVertex{0, 0, kUndefinedZ});
    m_VColor.clear();
    m_VTri.assign(1, kNone);
    m_BLVerts.clear();
    m_BLKind.clear();
    m_Stats = {};
    HashDrop();
    ResetTriangles();
}

void CTinMesh::ResetTriangles()
{
    m_T.clear();
    m_N.clear();
    m_F.clear();
    m_TColor.clear();
    m_Free.clear();
    m_EdgeKinds.clear();
    m_AliveTriangles = 0;
    m_Triangulated = false;
    m_TrackVTri = true;
    m_IdxValid = false;
    std::fill(m_VTri.begin(), m_VTri.end(), kNone);
}

// ---------------------------------------------------------------- merge hash

namespace {
inline uint64_t CellHash(int64_t cx, int64_t cy)
{
    return Mix(uint64_t(cx) * 0x9E3779B97F4A7C15ULL ^ uint64_t(cy));
}
} // namespace

uint64_t CTinMesh::CellKey(double x, double y, int64_t dx, int64_t dy) const
{
    if (std::fabs(x) >= kHashLimit || std::fabs(y) >= kHashLimit) {
        uint64_t bx, by;
        std::memcpy(&bx, &x, 8);
        std::memcpy(&by, &y, 8);
        return Mix(bx * 31 + Mix(by));
    }
    return CellHash(int64_t(std::floor(x * (1.0 / kHashCell))) + dx, int64_t(std::floor(y * (1.0 / kHashCell))) + dy);
}

// Open addressing, linear probing, at most half full. An entry holds the vertex in its low half
// and the top of its cell key in the high half: a probe reads one line of the table and the
// vertex itself only when the cell agrees, so a new point costs about one cache miss.
namespace {
inline uint64_t HashEntry(uint64_t key, uint32_t v)
{
    return (key & 0xFFFFFFFF00000000ULL) | v;
}
} // namespace

void CTinMesh::HashRebuild(size_t slots)
{
    size_t n = 1024;
    while (n < 2 * slots)
        n *= 2;
    m_Hash.assign(n, 0); // 0: empty (vertex 0 is never placed)
    m_HashCount = 0;
    for (uint32_t v = 1; v < m_V.size(); ++v)
        HashPlace(v);
}

void CTinMesh::HashDrop()
{
    TTinArray<uint64_t>().swap(m_Hash);
    m_HashCount = 0;
}

void CTinMesh::HashPlace(uint32_t v)
{
    const uint64_t key = CellKey(m_V[v].x, m_V[v].y, 0, 0);
    const size_t mask = m_Hash.size() - 1;
    size_t i = key & mask;
    while (m_Hash[i] != 0)
        i = (i + 1) & mask;
    m_Hash[i] = HashEntry(key, v);
    ++m_HashCount;
}

void CTinMesh::HashInsert(uint32_t v)
{
    if (2 * (m_HashCount + 1) > m_Hash.size())
        HashRebuild(size_t(v) + 1); // places every vertex, v among them
    else
        HashPlace(v);
}

void CTinMesh::HashEraseLast(uint32_t v, double x, double y)
{
    if (m_Hash.empty())
        return;
    const size_t mask = m_Hash.size() - 1;
    size_t i = CellKey(x, y, 0, 0) & mask;
    while (m_Hash[i] != 0 && uint32_t(m_Hash[i]) != v)
        i = (i + 1) & mask;
    if (m_Hash[i] == 0)
        return;
    // backward shift: entries after the hole that may sit there move up, so no probe stops short
    m_Hash[i] = 0;
    --m_HashCount;
    for (size_t j = (i + 1) & mask; m_Hash[j] != 0; j = (j + 1) & mask) {
        const uint32_t w = uint32_t(m_Hash[j]);
        const size_t home = CellKey(m_V[w].x, m_V[w].y, 0, 0) & mask;
        // w may fill the hole when its home is not strictly between the hole and j (cyclically)
        if (((j - home) & mask) >= ((j - i) & mask)) {
            m_Hash[i] = m_Hash[j];
            m_Hash[j] = 0;
            i = j;
        }
    }
}

uint32_t CTinMesh::HashFind(double x, double y) const
{
    if (m_Hash.empty())
        return 0;
    const size_t mask = m_Hash.size() - 1;
    const double r2 = kMergeDistance * kMergeDistance;
    auto scan = [&](uint64_t key) -> uint32_t {
        uint32_t best = 0;
        const uint64_t top = key & 0xFFFFFFFF00000000ULL;
        for (size_t i = key & mask; m_Hash[i] != 0; i = (i + 1) & mask) {
            if ((m_Hash[i] & 0xFFFFFFFF00000000ULL) != top)
                continue;
            const uint32_t v = uint32_t(m_Hash[i]);
            const double dx = m_V[v].x - x, dy = m_V[v].y - y;
            if (dx * dx + dy * dy <= r2 && (best == 0 || v < best))
                best = v;
        }
        return best;
    };
    if (std::fabs(x) >= kHashLimit || std::fabs(y) >= kHashLimit)
        return scan(CellKey(x, y, 0, 0));
    constexpr double inv = 1.0 / kHashCell;
    const int64_t cx0 = int64_t(std::floor((x - kMergeDistance) * inv)),
                  cx1 = int64_t(std::floor((x + kMergeDistance) * inv));
    const int64_t cy0 = int64_t(std::floor((y - kMergeDistance) * inv)),
                  cy1 = int64_t(std::floor((y + kMergeDistance) * inv));
    uint32_t best = 0;
    for (int64_t cx = cx0; cx <= cx1; ++cx)
        for (int64_t cy = cy0; cy <= cy1; ++cy) {
            const uint32_t v = scan(CellHash(cx, cy));
            if (v && (best == 0 || v < best))
                best = v;
        }
    return best;
}

// ---------------------------------------------------------------- input

namespace {
// A plan position the engine takes, its Z made undefined when it is not a number it keeps.
inline bool AcceptInput(double x, double y, double& z)
{
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) >= 1e40 || std::fabs(y) >= 1e40)
        return false;
    if (!std::isfinite(z) || !IsDefinedZ(z))
        z = kUndefinedZ;
    return true;
}
} // namespace

uint32_t CTinMesh::AddVertex(double x, double y, double z, bool* merged)
{
    if (merged)
        *merged = false;
    if (!AcceptInput(x, y, z))
        return 0;
    if (m_Hash.empty())
        HashRebuild(m_V.size());
    ++m_Stats.inputVertices;
    if (const uint32_t old = HashFind(x, y)) {
        ++m_Stats.merged;
        if (IsDefinedZ(z) && IsDefinedZ(m_V[old].z))
            m_Stats.maxMergeDZ = std::max(m_Stats.maxMergeDZ, std::fabs(z - m_V[old].z));
        if (merged)
            *merged = true;
        return old;
    }
    if (m_V.size() >= 0xFFFFFFF0u)
        return 0;
    m_V.push_back({x, y, z});
    m_VTri.push_back(kNone);
    if (!m_VColor.empty())
        m_VColor.push_back(kNoColor);
    const uint32_t v = uint32_t(m_V.size() - 1);
    HashInsert(v);
    return v;
}

void CTinMesh::AddVertices(const SVertex* pts, size_t count, uint32_t* handles)
{
    if (count == 0)
        return;
    if (m_V.size() == 1 && count < 0xFFFFFFF0u && AddVerticesSorted(pts, count, handles))
        return;
    // one by one, the hash made once for all of them rather than at each doubling
    if (m_Hash.empty() || 2 * (m_HashCount + count) > m_Hash.size())
        HashRebuild(m_V.size() + count);
    m_V.reserve(m_V.size() + count);
    m_VTri.reserve(m_VTri.size() + count);
    for (size_t i = 0; i < count; ++i)
        handles[i] = AddVertex(pts[i].x, pts[i].y, pts[i].z);
}

// Every point gets a cell of a 65536 x 65536 grid over the points (cells never narrower than
// four merge distances), and the points are sorted by cell, stably, so a cell's points follow one
// another in input order. Two points within the merge distance are in one cell or in cells side
// by side: a point is compared with the others of its cell and, when its merge box reaches over
// the cell's border (seldom), with those of the cells it reaches. The pairs found are settled in
// input order as AddVertex settles them: a point is the earliest vertex it is near, or new.
bool CTinMesh::AddVerticesSorted(const SVertex* pts, size_t count, uint32_t* handles)
{
    constexpr size_t kCrowd = 64; // a cell with more points: the hash does better
    std::vector<double> z(count);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    size_t valid = 0;
    for (size_t i = 0; i < count; ++i) {
        z[i] = pts[i].z;
        if (!AcceptInput(pts[i].x, pts[i].y, z[i])) {
            z[i] = std::numeric_limits<double>::quiet_NaN(); // refused
            continue;
        }
        ++valid;
        minX = std::min(minX, pts[i].x);
        maxX = std::max(maxX, pts[i].x);
        minY = std::min(minY, pts[i].y);
        maxY = std::max(maxY, pts[i].y);
    }
    const double span = std::max(maxX - minX, maxY - minY);
    const double sc = valid == 0 ? 0 : span > 0 ? std::min(65535.0 / span, 0.25 / kMergeDistance) : 0;
    if (!std::isfinite(sc))
        return false;
    auto cellX = [&](double x) { return uint32_t(std::clamp((x - minX) * sc, 0.0, 65535.0)); };
    auto cellY = [&](double y) { return uint32_t(std::clamp((y - minY) * sc, 0.0, 65535.0)); };
    auto cellOf = [&](double x, double y) { return (cellX(x) << 16) | cellY(y); };
    TTinArray<uint64_t> order(valid);
    for (size_t i = 0, k = 0; i < count; ++i)
        if (!std::isnan(z[i]))
            order[k++] = (uint64_t(cellOf(pts[i].x, pts[i].y)) << 32) | uint32_t(i);
    SortByHighHalf(order);
    const double r2 = kMergeDistance * kMergeDistance;
    auto near = [&](uint32_t i, uint32_t j) {
        const double dx = pts[i].x - pts[j].x, dy = pts[i].y - pts[j].y;
        return dx * dx + dy * dy <= r2;
    };
    // the run of a cell in the sorted order
    auto run = [&](uint32_t cell) {
        const uint64_t lo = uint64_t(cell) << 32;
        const auto b = std::lower_bound(order.begin(), order.end(), lo);
        auto e = b;
        while (e != order.end() && (*e >> 32) == cell)
            ++e;
        return std::make_pair(b, e);
    };
    std::vector<std::pair<uint32_t, uint32_t>> pairs; // (later, earlier) input indexes
    for (size_t s = 0; s < order.size();) {
        const uint32_t cell = uint32_t(order[s] >> 32);
        size_t e = s + 1;
        while (e < order.size() && uint32_t(order[e] >> 32) == cell)
            ++e;
        if (e - s > kCrowd)
            return false;
        for (size_t a = s; a < e; ++a) {
            const uint32_t i = uint32_t(order[a]);
            for (size_t b = a + 1; b < e; ++b)
                if (near(i, uint32_t(order[b])))
                    pairs.push_back({uint32_t(order[b]), i}); // stable: b came later
            const double x = pts[i].x, y = pts[i].y;
            const uint32_t x0 = cellX(x - kMergeDistance), x1 = cellX(x + kMergeDistance);
            const uint32_t y0 = cellY(y - kMergeDistance), y1 = cellY(y + kMergeDistance);
            if (x0 == x1 && y0 == y1)
                continue;
            for (uint32_t cx = x0; cx <= x1; ++cx)
                for (uint32_t cy = y0; cy <= y1; ++cy) {
                    const uint32_t other = (cx << 16) | cy;
                    if (other == cell)
                        continue;
                    const auto [b, bend] = run(other);
                    for (auto it = b; it != bend; ++it)
                        if (const uint32_t j = uint32_t(*it); near(i, j))
                            pairs.push_back({std::max(i, j), std::min(i, j)});
                }
        }
        s = e;
    }
    // by the later point, then the earlier: a point's candidates in the order AddVertex prefers
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    TTinArray<uint32_t> target; // input index a merged point answers with, kNone for a new vertex
    if (!pairs.empty())
        target.assign(count, kNone);
    for (size_t p = 0; p < pairs.size();) {
        const uint32_t later = pairs[p].first;
        size_t q = p;
        for (; q < pairs.size() && pairs[q].first == later; ++q)
            if (target[later] == kNone && target[pairs[q].second] == kNone)
                target[later] = pairs[q].second; // the earliest that stayed a vertex
        p = q;
    }
    m_V.reserve(m_V.size() + valid);
    m_VTri.reserve(m_VTri.size() + valid);
    for (size_t i = 0; i < count; ++i) {
        if (std::isnan(z[i])) {
            handles[i] = 0;
            continue;
        }
        ++m_Stats.inputVertices;
        if (!target.empty() && target[i] != kNone) {
            const uint32_t old = handles[target[i]];
            ++m_Stats.merged;
            if (IsDefinedZ(z[i]) && IsDefinedZ(m_V[old].z))
                m_Stats.maxMergeDZ = std::max(m_Stats.maxMergeDZ, std::fabs(z[i] - m_V[old].z));
            handles[i] = old;
            continue;
        }
        m_V.push_back({pts[i].x, pts[i].y, z[i]});
        m_VTri.push_back(kNone);
        if (!m_VColor.empty())
            m_VColor.push_back(kNoColor);
        handles[i] = uint32_t(m_V.size() - 1);
    }
    HashDrop(); // made again from the vertices when a single one comes next
    return true;
}

uint32_t CTinMesh::AddBreakline(int kind)
{
    if (kind != kPerimeter && kind != kHole && kind != kBreakline && kind != kContour)
        return 0;
    m_BLVerts.emplace_back();
    m_BLKind.push_back(kind);
    return uint32_t(m_BLVerts.size());
}

bool CTinMesh::AddBreaklineVertex(uint32_t breakline, uint32_t vertex)
{
    if (breakline == 0 || breakline > m_BLVerts.size() || !ValidVertex(vertex))
        return false;
    m_BLVerts[breakline - 1].push_back(vertex);
    return true;
}

void CTinMesh::SetVertexColor(uint32_t v, uint32_t c)
{
    if (m_VColor.empty())
        m_VColor.assign(m_V.size(), kNoColor);
    m_VColor[v] = c;
}

void CTinMesh::SetTriangleColor(uint32_t t, uint32_t c)
{
    if (m_TColor.empty())
        m_TColor.assign(m_F.size(), kNoColor);
    m_TColor[t] = c;
}

// ---------------------------------------------------------------- primitives

uint32_t CTinMesh::NewTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t t;
    if (!m_Free.empty()) {
        t = m_Free.back();
        m_Free.pop_back();
        m_T[3 * t] = a;
        m_T[3 * t + 1] = b;
        m_T[3 * t + 2] = c;
        m_N[3 * t] = m_N[3 * t + 1] = m_N[3 * t + 2] = kNone;
        m_F[t] = 0;
        if (!m_TColor.empty())
            m_TColor[t] = kNoColor;
    } else {
        t = uint32_t(m_F.size());
        m_T.push_back(a);
        m_T.push_back(b);
        m_T.push_back(c);
        m_N.push_back(kNone);
        m_N.push_back(kNone);
        m_N.push_back(kNone);
        m_F.push_back(0);
        if (!m_TColor.empty())
            m_TColor.push_back(kNoColor);
    }
    if (m_TrackVTri)
        m_VTri[a] = m_VTri[b] = m_VTri[c] = t;
    ++m_AliveTriangles;
    m_IdxValid = false;
    return t;
}

void CTinMesh::KillTriangle(uint32_t t)
{
    m_F[t] = kDead;
    m_Free.push_back(t);
    --m_AliveTriangles;
    m_IdxValid = false;
}

void CTinMesh::Link(uint32_t h1, uint32_t h2)
{
    if (h1 != kNone)
        m_N[h1] = h2;
    if (h2 != kNone)
        m_N[h2] = h1;
}

int CTinMesh::Orient(uint32_t a, uint32_t b, uint32_t c) const
{
    return Orient2D(m_V[a].x, m_V[a].y, m_V[b].x, m_V[b].y, m_V[c].x, m_V[c].y);
}

void CTinMesh::SetConstrained(uint32_t h, bool on)
{
    const uint32_t t = h / 3, i = h % 3;
    if (on)
        m_F[t] |= uint8_t(1u << i);
    else
        m_F[t] &= uint8_t(~(1u << i));
    const uint32_t o = m_N[h];
    if (o != kNone) {
        if (on)
            m_F[o / 3] |= uint8_t(1u << (o % 3));
        else
            m_F[o / 3] &= uint8_t(~(1u << (o % 3)));
    }
}

uint8_t CTinMesh::EdgeKinds(uint32_t u, uint32_t w) const
{
    auto it = m_EdgeKinds.find(EdgeKey(u, w));
    return it == m_EdgeKinds.end() ? 0 : it->second;
}

bool CTinMesh::InConflict(uint32_t t, double px, double py) const
{
    const uint32_t* c = &m_T[3 * t];
    for (int i = 0; i < 3; ++i)
        if (c[i] == kInf) {
            const SVertex& a = m_V[c[(i + 1) % 3]];
            const SVertex& b = m_V[c[(i + 2) % 3]];
            const int o = Orient2D(a.x, a.y, b.x, b.y, px, py);
            if (o > 0)
                return true;
            return o == 0 && Between(a, SVertex{px, py, 0}, b);
        }
    const SVertex &a = m_V[c[0]], &b = m_V[c[1]], &d = m_V[c[2]];
    return InCircle(a.x, a.y, b.x, b.y, d.x, d.y, px, py) > 0;
}

// Visibility walk; answers a finite triangle holding the point (closed) or the ghost triangle of
// the hull edge it lies beyond. In a constrained triangulation the walk could circle, so it is
// bounded and falls back to a scan.
uint32_t CTinMesh::Locate(double px, double py, uint32_t t) const
{
    uint32_t steps = 0, rnd = 12345;
    const uint32_t limit = 4 * uint32_t(std::sqrt(double(m_F.size()))) + 1000;
    if (t == kNone || t >= m_F.size() || (m_F[t] & kDead)) {
        t = kNone;
        for (uint32_t k = 0; k < m_F.size() && t == kNone; ++k)
            if (!(m_F[k] & kDead))
                t = k;
        if (t == kNone)
            return kNone;
    }
    for (;;) {
        const uint32_t* c = &m_T[3 * t];
        int inf = -1;
        for (int i = 0; i < 3; ++i)
            if (c[i] == kInf)
                inf = i;
        if (inf >= 0) {
            const SVertex& a = m_V[c[(inf + 1) % 3]];
            const SVertex& b = m_V[c[(inf + 2) % 3]];
            if (Orient2D(a.x, a.y, b.x, b.y, px, py) > 0)
                return t;
            const uint32_t n = m_N[3 * t + inf];
            if (n == kNone)
                return t;
            t = n / 3;
            continue;
        }
        rnd = rnd * 1103515245u + 12345u;
        const int off = int((rnd >> 16) % 3);
        bool moved = false;
        for (int k = 0; k < 3; ++k) {
            const int i = (off + k) % 3;
            const SVertex& a = m_V[c[(i + 1) % 3]];
            const SVertex& b = m_V[c[(i + 2) % 3]];
            if (Orient2D(a.x, a.y, b.x, b.y, px, py) < 0) {
                const uint32_t n = m_N[3 * t + i];
                if (n == kNone)
                    return kNone;
                t = n / 3;
                moved = true;
                break;
            }
        }
        if (!moved)
            return t;
        if (++steps > limit)
            break;
    }
    // fallback: exhaustive search
    for (uint32_t k = 0; k < m_F.size(); ++k) {
        if (m_F[k] & kDead)
            continue;
        const uint32_t* c = &m_T[3 * k];
        bool inside = true, ghost = false;
        for (int i = 0; i < 3; ++i)
            ghost |= c[i] == kInf;
        if (ghost)
            continue;
        for (int i = 0; i < 3 && inside; ++i) {
            const SVertex& a = m_V[c[(i + 1) % 3]];
            const SVertex& b = m_V[c[(i + 2) % 3]];
            inside = Orient2D(a.x, a.y, b.x, b.y, px, py) >= 0;
        }
        if (inside)
            return k;
    }
    for (uint32_t k = 0; k < m_F.size(); ++k)
        if (!(m_F[k] & kDead) && InConflict(k, px, py)) {
            const uint32_t* c = &m_T[3 * k];
            if (c[0] == kInf || c[1] == kInf || c[2] == kInf)
                return k;
        }
    return kNone;
}

// Bowyer-Watson insertion. With constraints present the cavity does not cross a constrained
// edge and is shrunk until every new triangle turns counter-clockwise.
uint32_t CTinMesh::InsertPoint(uint32_t v, uint32_t hint, bool constrained)
{
    const double px = m_V[v].x, py = m_V[v].y;
    const uint32_t t0 = Locate(px, py, hint);
    if (t0 == kNone)
        return kNone;
    for (int i = 0; i < 3; ++i) {
        const uint32_t c = m_T[3 * t0 + i];
        if (c != kInf && m_V[c].x == px && m_V[c].y == py)
            return kNone;
    }
    // marks in the flags: kInCavity, and kDropped while the cavity is shrunk
    static thread_local std::vector<uint32_t> cavity, stack;
    cavity.clear();
    stack.clear();
    auto inCav = [&](uint32_t t) { return (m_F[t] & kInCavity) != 0; };
    auto add = [&](uint32_t t) {
        m_F[t] |= kInCavity;
        cavity.push_back(t);
        stack.push_back(t);
    };
    add(t0);
    while (!stack.empty()) {
        const uint32_t t = stack.back();
        stack.pop_back();
        for (int i = 0; i < 3; ++i) {
            if (m_F[t] & (1u << i))
                continue;
            const uint32_t n = m_N[3 * t + i];
            if (n == kNone)
                continue;
            const uint32_t tn = n / 3;
            if (inCav(tn))
                continue;
            if (InConflict(tn, px, py))
                add(tn);
        }
    }
    struct BEdge {
        uint32_t u, w, outside, tri;
        bool constrained;
    };
    static thread_local std::vector<BEdge> bound;
    auto collect = [&]() {
        bound.clear();
        for (uint32_t t : cavity)
            for (int i = 0; i < 3; ++i) {
                const uint32_t n = m_N[3 * t + i];
                if (n != kNone && inCav(n / 3))
                    continue;
                bound.push_back({m_T[3 * t + (i + 1) % 3], m_T[3 * t + (i + 2) % 3], n, t, bool(m_F[t] & (1u << i))});
            }
    };
    collect();
    if (constrained) {
        for (;;) {
            uint32_t bad = kNone;
            for (const BEdge& e : bound)
                if (e.u != kInf && e.w != kInf && Orient(e.u, e.w, v) <= 0) {
                    bad = e.tri;
                    break;
                }
            if (bad == kNone)
                break;
            if (bad == t0) {
                for (uint32_t t : cavity)
                    m_F[t] &= uint8_t(~kInCavity);
                return kNone;
            }
            // drop it and keep what is still connected to the first triangle
            for (uint32_t t : cavity)
                m_F[t] = uint8_t((m_F[t] & ~kInCavity) | kDropped);
            m_F[bad] &= uint8_t(~kDropped);
            std::vector<uint32_t> keep{t0};
            m_F[t0] = uint8_t((m_F[t0] & ~kDropped) | kInCavity);
            for (size_t k = 0; k < keep.size(); ++k) {
                const uint32_t t = keep[k];
                for (int i = 0; i < 3; ++i) {
                    const uint32_t n = m_N[3 * t + i];
                    if (n != kNone && (m_F[n / 3] & kDropped) && !(m_F[t] & (1u << i))) {
                        m_F[n / 3] = uint8_t((m_F[n / 3] & ~kDropped) | kInCavity);
                        keep.push_back(n / 3);
                    }
                }
            }
            for (uint32_t t : cavity)
                m_F[t] &= uint8_t(~kDropped);
            cavity.swap(keep);
            collect();
        }
    }
    for (uint32_t t : cavity)
        KillTriangle(t); // the flags go with it
    // fan: triangle (u, w, v) for each boundary edge; linked by their shared edges through v
    static thread_local std::vector<std::pair<uint32_t, uint32_t>> byStart;
    byStart.clear();
    uint32_t made = kNone;
    for (const BEdge& e : bound) {
        const uint32_t nt = NewTriangle(e.u, e.w, v);
        made = nt;
        Link(3 * nt + 2, e.outside);
        if (e.constrained)
            m_F[nt] |= 4;
        byStart.push_back({e.u, nt});
    }
    for (const auto& [u, nt] : byStart) {
        // edge opposite u runs w -> v; its twin is the triangle starting at w, edge opposite its
        // second corner (v -> w)
        const uint32_t w = m_T[3 * nt + 1];
        for (const auto& [u2, nt2] : byStart)
            if (u2 == w) {
                Link(3 * nt, 3 * nt2 + 1);
                break;
            }
    }
    return made;
}

// ---------------------------------------------------------------- constraints

bool CTinMesh::InsertSegment(uint32_t a, uint32_t b, uint8_t kinds, uint32_t& budget)
{
    struct Seg {
        uint32_t a, b;
        uint8_t kinds;
    };
    std::vector<Seg> work{{a, b, kinds}};
    bool allOk = true;
    auto markEdge = [&](uint32_t h, uint32_t u, uint32_t w, uint8_t k) {
        SetConstrained(h, true);
        m_EdgeKinds[EdgeKey(u, w)] |= k;
    };
    while (!work.empty()) {
        if (budget == 0)
            return false;
        --budget;
        Seg s = work.back();
        work.pop_back();
        if (s.a == s.b)
            continue;
        // find the triangle around a through which the segment leaves
        const uint32_t start = m_VTri[s.a];
        if (start == kNone) {
            allOk = false;
            continue;
        }
        uint32_t t = start;
        uint32_t crossTri = kNone, p = 0, q = 0;
        bool handled = false;
        for (uint32_t guard = 0; guard < 100000; ++guard) {
            int i = 0;
            while (m_T[3 * t + i] != s.a)
                ++i;
            const uint32_t tp = m_T[3 * t + (i + 1) % 3], tq = m_T[3 * t + (i + 2) % 3];
            if (tp == s.b) {
                markEdge(3 * t + (i + 2) % 3, s.a, s.b, s.kinds);
                handled = true;
                break;
            }
            if (tq == s.b) {
                markEdge(3 * t + (i + 1) % 3, s.a, s.b, s.kinds);
                handled = true;
                break;
            }
            if (tp != kInf && tq != kInf) {
                const int o1 = Orient(s.a, tp, s.b), o2 = Orient(s.a, tq, s.b);
                if (o1 == 0 && Ahead(m_V[s.a], m_V[tp], m_V[s.b])) {
                    markEdge(3 * t + (i + 2) % 3, s.a, tp, s.kinds);
                    work.push_back({tp, s.b, s.kinds});
                    handled = true;
                    break;
                }
                if (o2 == 0 && Ahead(m_V[s.a], m_V[tq], m_V[s.b])) {
                    markEdge(3 * t + (i + 1) % 3, s.a, tq, s.kinds);
                    work.push_back({tq, s.b, s.kinds});
                    handled = true;
                    break;
                }
                if (o1 > 0 && o2 < 0) {
                    crossTri = t;
                    p = tp;
                    q = tq;
                    break;
                }
            }
            const uint32_t n = m_N[3 * t + (i + 1) % 3]; // across a -> q: next triangle around a
            if (n == kNone)
                break;
            t = n / 3;
            if (t == start)
                break;
        }
        if (handled)
            continue;
        if (crossTri == kNone) {
            allOk = false;
            ++m_Stats.unresolved;
            continue;
        }
        // walk across the triangles the segment crosses
        std::vector<uint32_t> crossed{crossTri};
        std::vector<uint32_t> left{q}, right{p};
        uint32_t end = kNone;
        uint32_t cur = crossTri;
        bool crossing = false;
        uint32_t cp = 0, cq = 0, cHalf = kNone;
        for (;;) {
            // edge (p, q) of cur
            int ei = 0;
            while (m_T[3 * cur + ei] == p || m_T[3 * cur + ei] == q)
                ++ei;
            const uint32_t h = 3 * cur + ei;
            if (m_F[cur] & (1u << ei)) {
                crossing = true;
                cp = p;
                cq = q;
                cHalf = h;
                break;
            }
            const uint32_t n = m_N[h];
            if (n == kNone)
                break;
            cur = n / 3;
            const uint32_t third = m_T[n];
            crossed.push_back(cur);
            if (third == s.b) {
                end = s.b;
                break;
            }
            const int o = Orient(s.a, s.b, third);
            if (o == 0) {
                end = third;
                break;
            }
            if (o > 0) {
                left.push_back(third);
                q = third;
            } else {
                right.push_back(third);
                p = third;
            }
        }
        if (crossing) {
            // constraints cross: meet at a new vertex (Z along the one added first)
            const SVertex &A = m_V[s.a], &B = m_V[s.b], &P = m_V[cp], &Q = m_V[cq];
            const double d1x = B.x - A.x, d1y = B.y - A.y, d2x = Q.x - P.x, d2y = Q.y - P.y;
            const double den = d1x * d2y - d1y * d2x;
            double tpar = den != 0 ? ((P.x - A.x) * d2y - (P.y - A.y) * d2x) / den : 0.5;
            tpar = std::clamp(tpar, 0.0, 1.0);
            const double x = A.x + tpar * d1x, y = A.y + tpar * d1y;
            const double zFirst = LerpZ(P, Q, x, y), zSecond = LerpZ(A, B, x, y);
            if (m_Hash.empty()) // the points came in bulk or from a stream: the hash is made now
                HashRebuild(m_V.size());
            uint32_t xv = HashFind(x, y);
            const uint8_t oldKinds = EdgeKinds(cp, cq);
            SetConstrained(cHalf, false);
            m_EdgeKinds.erase(EdgeKey(cp, cq));
            if (xv == 0) {
                m_V.push_back({x, y, zFirst});
                m_VTri.push_back(kNone);
                if (!m_VColor.empty())
                    m_VColor.push_back(kNoColor);
                xv = uint32_t(m_V.size() - 1);
                HashInsert(xv);
                if (InsertPoint(xv, cHalf / 3, true) == kNone) {
                    // could not be placed: keep the first constraint, give up this piece
                    m_V.pop_back();
                    m_VTri.pop_back();
                    if (!m_VColor.empty())
                        m_VColor.pop_back();
                    HashEraseLast(xv, x, y);
                    work.push_back({cp, cq, oldKinds});
                    ++m_Stats.unresolved;
                    allOk = false;
                    continue;
                }
                ++m_Stats.crossings;
                if (IsDefinedZ(zFirst) && IsDefinedZ(zSecond))
                    m_Stats.maxCrossingDZ = std::max(m_Stats.maxCrossingDZ, std::fabs(zFirst - zSecond));
            }
            work.push_back({cp, xv, oldKinds});
            work.push_back({xv, cq, oldKinds});
            work.push_back({xv, s.b, s.kinds});
            work.push_back({s.a, xv, s.kinds});
            continue;
        }
        if (end == kNone) {
            allOk = false;
            ++m_Stats.unresolved;
            continue;
        }
        // collect the outer boundary of the crossed triangles
        for (uint32_t c : crossed)
            m_F[c] |= kInCavity;
        struct Out {
            uint64_t key; // directed u -> w
            uint32_t outside;
            bool constrained;
        };
        std::vector<Out> outs;
        for (uint32_t c : crossed)
            for (int i = 0; i < 3; ++i) {
                const uint32_t n = m_N[3 * c + i];
                if (n != kNone && (m_F[n / 3] & kInCavity))
                    continue;
                const uint32_t u = m_T[3 * c + (i + 1) % 3], w = m_T[3 * c + (i + 2) % 3];
                outs.push_back({(uint64_t(u) << 32) | w, n, bool(m_F[c] & (1u << i))});
            }
        for (uint32_t c : crossed)
            KillTriangle(c);
        left.push_back(end);
        right.push_back(end);
        // pseudo-polygons: left chain a..end above a->end, right chain below
        std::vector<uint32_t> newTris;
        std::function<void(uint32_t, uint32_t, const uint32_t*, size_t)> fill = [&](uint32_t ea, uint32_t eb,
                                                                                    const uint32_t* ch, size_t n) {
            if (n == 0)
                return;
            size_t k = 0;
            for (size_t j = 1; j < n; ++j) {
                const SVertex &A = m_V[ea], &B = m_V[eb], &C = m_V[ch[k]], &D = m_V[ch[j]];
                if (InCircle(A.x, A.y, B.x, B.y, C.x, C.y, D.x, D.y) > 0)
                    k = j;
            }
            newTris.push_back(NewTriangle(ea, eb, ch[k]));
            fill(ea, ch[k], ch, k);
            fill(ch[k], eb, ch + k + 1, n - k - 1);
        };
        // left vertices (excluding end) are left of a->end: triangles (a, end, c) turn ccw
        fill(s.a, end, left.data(), left.size() - 1);
        std::vector<uint32_t> rrev(right.rbegin() + 1, right.rend());
        fill(end, s.a, rrev.data(), rrev.size());
        // link: new triangles among themselves and to the outside
        std::unordered_map<uint64_t, uint32_t> halfByKey;
        for (uint32_t nt : newTris)
            for (int i = 0; i < 3; ++i) {
                const uint32_t u = m_T[3 * nt + (i + 1) % 3], w = m_T[3 * nt + (i + 2) % 3];
                halfByKey[(uint64_t(u) << 32) | w] = 3 * nt + i;
            }
        for (const Out& o : outs) {
            auto it = halfByKey.find(o.key);
            if (it == halfByKey.end())
                continue;
            Link(it->second, o.outside);
            if (o.constrained)
                m_F[it->second / 3] |= uint8_t(1u << (it->second % 3));
        }
        for (const auto& [key, h] : halfByKey) {
            const uint64_t rev = (key << 32) | (key >> 32);
            auto it = halfByKey.find(rev);
            if (it != halfByKey.end())
                m_N[h] = it->second;
        }
        const uint64_t seg = (uint64_t(s.a) << 32) | end;
        if (auto it = halfByKey.find(seg); it != halfByKey.end())
            markEdge(it->second, s.a, end, s.kinds);
        if (end != s.b)
            work.push_back({end, s.b, s.kinds});
    }
    return allOk;
}

// ---------------------------------------------------------------- triangulate

ETriangulateResult CTinMesh::Triangulate(const StopCallback& stop, std::vector<std::string>* report)
{
    const size_t inputSize = m_V.size();
    ResetTriangles();
    auto say = [&](const std::string& s) {
        if (report)
            report->push_back(s);
    };
    const uint32_t n = uint32_t(m_V.size() - 1);
    if (n < 3) {
        say("fewer than three distinct points: no triangles");
        return ETriangulateResult::TooFewPoints;
    }
    // Hilbert order keeps each insertion near the previous one
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (uint32_t v = 1; v <= n; ++v) {
        minX = std::min(minX, m_V[v].x);
        maxX = std::max(maxX, m_V[v].x);
        minY = std::min(minY, m_V[v].y);
        maxY = std::max(maxY, m_V[v].y);
    }
    // handleOf[r]: the handle inserted r-th (rank 0 is the vertex at infinity)
    TTinArray<uint32_t> handleOf(size_t(n) + 1);
    {
        TTinArray<uint64_t> order(n);
        const double span = std::max(maxX - minX, maxY - minY);
        const double sc = span > 0 ? 65535.0 / span : 0;
        for (uint32_t v = 1; v <= n; ++v) {
            const uint32_t hx = uint32_t(std::clamp((m_V[v].x - minX) * sc, 0.0, 65535.0));
            const uint32_t hy = uint32_t(std::clamp((m_V[v].y - minY) * sc, 0.0, 65535.0));
            order[v - 1] = (uint64_t(HilbertD16(hx, hy)) << 32) | v;
        }
        SortByHighHalf(order);
        handleOf[0] = kInf;
        for (uint32_t r = 1; r <= n; ++r)
            handleOf[r] = uint32_t(order[r - 1]);
    }
    // The points go in with the vertices laid out in that order (a copy swapped in while they go
    // in), so each insertion reads and writes memory near the previous one; afterwards the corners
    // are mapped back to the vertex handles.
    TTinArray<SVertex> byHandle(m_V.size()); // filled by rank, then swapped: the handle order waits here
    byHandle[0] = m_V[0];
    for (uint32_t r = 1; r <= n; ++r)
        byHandle[r] = m_V[handleOf[r]];
    m_V.swap(byHandle);
    auto backToHandles = [&]() {
        // m_VTri is kept in rank space meanwhile: one triangle a corner, near in memory
        for (uint32_t k = 0; k < m_T.size(); ++k) {
            const uint32_t r = m_T[k];
            if (!(m_F[k / 3] & kDead))
                m_VTri[r] = k / 3;
            m_T[k] = handleOf[r];
        }
        TTinArray<uint32_t> tri(m_VTri.size(), kNone);
        for (uint32_t r = 1; r <= n; ++r)
            tri[handleOf[r]] = m_VTri[r];
        m_VTri.swap(tri);
        m_V.swap(byHandle);
        TTinArray<SVertex>().swap(byHandle);
        TTinArray<uint32_t>().swap(handleOf);
        m_TrackVTri = true;
    };
    // during the bulk insertion each point starts from the last triangle made
    m_TrackVTri = false;
    bool stopped = false;
    // first triangle: two points and the first point not collinear with them
    const uint32_t a = 1, b = 2;
    uint32_t c = 3;
    while (c <= n && Orient(a, b, c) == 0)
        ++c;
    if (c > n) {
        backToHandles();
        say("all points collinear: no triangles");
        return ETriangulateResult::Collinear;
    }
    uint32_t pa = a, pb = b;
    if (Orient(a, b, c) < 0)
        std::swap(pa, pb);
    // room for the triangles of every point and of the vertices made where breaklines cross (a
    // few per piece), so the arrays are not copied while the breaklines go in
    uint64_t pieces = 0;
    for (const auto& vs : m_BLVerts)
        pieces += vs.size();
    const size_t room = size_t(n) + 2 * size_t(std::min<uint64_t>(pieces, n)) + 16;
    m_T.reserve(room * 6);
    m_N.reserve(room * 6);
    m_F.reserve(room * 2);
    const uint32_t t0 = NewTriangle(pa, pb, c);
    const uint32_t g0 = NewTriangle(pb, pa, kInf), g1 = NewTriangle(c, pb, kInf), g2 = NewTriangle(pa, c, kInf);
    // t0 edges: 0 (pb,c), 1 (c,pa), 2 (pa,pb); ghost (u,w,inf): edge 2 is (u,w), 0 (w,inf), 1 (inf,u)
    Link(3 * t0 + 2, 3 * g0 + 2);
    Link(3 * t0 + 0, 3 * g1 + 2);
    Link(3 * t0 + 1, 3 * g2 + 2);
    Link(3 * g0 + 0, 3 * g2 + 1); // (pa,inf) with (inf,pa)
    Link(3 * g1 + 0, 3 * g0 + 1); // (pb,inf) with (inf,pb)
    Link(3 * g2 + 0, 3 * g1 + 1); // (c,inf) with (inf,c)
    uint32_t hint = t0;
    for (uint32_t v = 3; v <= n; ++v) {
        if (v == c)
            continue;
        if ((v & 0xFFFF) == 0 && stop && stop(int(uint64_t(v) * 80 / n))) {
            stopped = true;
            break;
        }
        if (const uint32_t t = InsertPoint(v, hint, false); t != kNone)
            hint = t;
    }
    backToHandles();
    // constraints
    // a bound on the work of the constraints, so no input can keep it going for ever
    uint32_t budget = uint32_t(std::min<uint64_t>(0xFFFFFFF0u, 64 * pieces + 4 * uint64_t(m_V.size()) + 100000));
    for (size_t bl = 0; bl < m_BLVerts.size() && !stopped; ++bl) {
        const auto& vs = m_BLVerts[bl];
        int kind = m_BLKind[bl];
        const bool closed = vs.size() >= 3 && vs.front() == vs.back();
        if ((kind == kPerimeter || kind == kHole) && !closed) {
            ++m_Stats.openClosedKinds;
            say("breakline " + std::to_string(bl + 1) + ": " + (kind == kPerimeter ? "perimeter" : "hole") +
                " not closed, used as a breakline");
            kind = kBreakline;
        }
        const uint8_t bit = uint8_t(1u << (kind == kPerimeter ? 0 : kind == kHole ? 1 : kind == kBreakline ? 2 : 3));
        for (size_t i = 1; i < vs.size(); ++i)
            InsertSegment(vs[i - 1], vs[i], bit, budget);
        if (stop && (bl & 63) == 0 && stop(80 + int(bl * 15 / m_BLVerts.size())))
            stopped = true;
    }
    if (stopped) {
        ResetTriangles();
        m_V.resize(inputSize);
        m_VTri.resize(inputSize);
        if (!m_VColor.empty())
            m_VColor.resize(inputSize);
        m_Stats.crossings = 0;
        m_Stats.maxCrossingDZ = 0;
        m_Stats.unresolved = 0;
        m_Stats.openClosedKinds = 0;
        HashRebuild(m_V.size());
        say("triangulation stopped: no triangles");
        return ETriangulateResult::Stopped;
    }
    ClassifyAndPrune(report);
    if (m_IntOptions[4] && m_RealOptions[0] > 0)
        RemoveLongTriangles();
    Compact();
    m_Triangulated = true;
    HashDrop();
    if (m_Stats.merged)
        say(std::to_string(m_Stats.merged) + " points merged into earlier ones");
    if (m_Stats.crossings)
        say(std::to_string(m_Stats.crossings) + " vertices made where breaklines cross");
    if (m_Stats.unresolved)
        say(std::to_string(m_Stats.unresolved) + " breakline pieces could not be placed");
    if (stop)
        stop(100);
    return ETriangulateResult::Ok;
}

// Ghosts go; with perimeters only what lies inside one stays; what lies in a hole goes.
void CTinMesh::ClassifyAndPrune(std::vector<std::string>*)
{
    bool anyPerimeter = false, anyHole = false;
    for (const auto& [k, bits] : m_EdgeKinds) {
        anyPerimeter |= (bits & 1) != 0;
        anyHole |= (bits & 2) != 0;
    }
    const uint32_t nt = uint32_t(m_F.size());
    std::vector<uint8_t> state; // bit0 perimeter parity, bit1 hole parity, bit7 reached
    if (anyPerimeter || anyHole) {
        state.assign(nt, 0);
        std::vector<uint32_t> queue;
        for (uint32_t t = 0; t < nt; ++t) {
            if (m_F[t] & kDead)
                continue;
            const uint32_t* c = &m_T[3 * t];
            if (c[0] == kInf || c[1] == kInf || c[2] == kInf) {
                state[t] = 0x80;
                queue.push_back(t);
            }
        }
        for (size_t k = 0; k < queue.size(); ++k) {
            const uint32_t t = queue[k];
            for (int i = 0; i < 3; ++i) {
                const uint32_t n = m_N[3 * t + i];
                if (n == kNone || (state[n / 3] & 0x80))
                    continue;
                uint8_t s = state[t];
                if (m_F[t] & (1u << i)) {
                    const uint8_t kb = EdgeKinds(m_T[3 * t + (i + 1) % 3], m_T[3 * t + (i + 2) % 3]);
                    if (kb & 1)
                        s ^= 1;
                    if (kb & 2)
                        s ^= 2;
                }
                state[n / 3] = s | 0x80;
                queue.push_back(n / 3);
            }
        }
    }
    for (uint32_t t = 0; t < nt; ++t) {
        if (m_F[t] & kDead)
            continue;
        const uint32_t* c = &m_T[3 * t];
        bool drop = c[0] == kInf || c[1] == kInf || c[2] == kInf;
        if (!drop && !state.empty())
            drop = (anyPerimeter && !(state[t] & 1)) || (state[t] & 2);
        if (drop) {
            for (int i = 0; i < 3; ++i) {
                const uint32_t n = m_N[3 * t + i];
                if (n != kNone)
                    m_N[n] = kNone;
            }
            KillTriangle(t);
        }
    }
}

void CTinMesh::RemoveLongTriangles()
{
    const double maxLen2 = m_RealOptions[0] * m_RealOptions[0];
    auto isLong = [&](uint32_t t) {
        for (int i = 0; i < 3; ++i) {
            const SVertex& a = m_V[m_T[3 * t + i]];
            const SVertex& b = m_V[m_T[3 * t + (i + 1) % 3]];
            const double dx = a.x - b.x, dy = a.y - b.y;
            if (dx * dx + dy * dy > maxLen2)
                return true;
        }
        return false;
    };
    auto kill = [&](uint32_t t) {
        for (int i = 0; i < 3; ++i) {
            const uint32_t n = m_N[3 * t + i];
            if (n != kNone)
                m_N[n] = kNone;
        }
        KillTriangle(t);
    };
    const uint32_t nt = uint32_t(m_F.size());
    if (!m_IntOptions[5]) {
        for (uint32_t t = 0; t < nt; ++t)
            if (!(m_F[t] & kDead) && isLong(t))
                kill(t);
        return;
    }
    // peel in from the boundary only
    std::vector<uint32_t> queue;
    for (uint32_t t = 0; t < nt; ++t)
        if (!(m_F[t] & kDead) && (m_N[3 * t] == kNone || m_N[3 * t + 1] == kNone || m_N[3 * t + 2] == kNone))
            queue.push_back(t);
    for (size_t k = 0; k < queue.size(); ++k) {
        const uint32_t t = queue[k];
        if ((m_F[t] & kDead) || !isLong(t))
            continue;
        uint32_t ns[3];
        for (int i = 0; i < 3; ++i)
            ns[i] = m_N[3 * t + i];
        kill(t);
        for (uint32_t n : ns)
            if (n != kNone && !(m_F[n / 3] & kDead))
                queue.push_back(n / 3);
    }
}

void CTinMesh::Compact()
{
    const uint32_t nt = uint32_t(m_F.size());
    std::vector<uint32_t> remap(nt, kNone);
    uint32_t k = 0;
    for (uint32_t t = 0; t < nt; ++t)
        if (!(m_F[t] & kDead))
            remap[t] = k++;
    for (uint32_t t = 0; t < nt; ++t) {
        const uint32_t nt2 = remap[t];
        if (nt2 == kNone)
            continue;
        for (int i = 0; i < 3; ++i) {
            m_T[3 * nt2 + i] = m_T[3 * t + i];
            const uint32_t n = m_N[3 * t + i];
            m_N[3 * nt2 + i] = n == kNone ? kNone : 3 * remap[n / 3] + n % 3;
        }
        m_F[nt2] = m_F[t];
        if (!m_TColor.empty())
            m_TColor[nt2] = m_TColor[t];
    }
    m_T.resize(3 * size_t(k));
    m_N.resize(3 * size_t(k));
    m_F.resize(k);
    if (!m_TColor.empty())
        m_TColor.resize(k);
    m_Free.clear();
    m_AliveTriangles = k;
    // constrained-edge kinds are kept only for edges still present
    std::unordered_map<uint64_t, uint8_t> kinds;
    for (uint32_t t = 0; t < k; ++t)
        for (int i = 0; i < 3; ++i)
            if (m_F[t] & (1u << i)) {
                const uint64_t key = EdgeKey(m_T[3 * t + (i + 1) % 3], m_T[3 * t + (i + 2) % 3]);
                if (auto it = m_EdgeKinds.find(key); it != m_EdgeKinds.end())
                    kinds[key] = it->second;
            }
    m_EdgeKinds.swap(kinds);
    RebuildVertexTriangles();
}

void CTinMesh::RebuildVertexTriangles()
{
    std::fill(m_VTri.begin(), m_VTri.end(), kNone);
    for (uint32_t t = 0; t < m_F.size(); ++t)
        if (!(m_F[t] & kDead))
            for (int i = 0; i < 3; ++i)
                m_VTri[m_T[3 * t + i]] = t;
    m_IdxValid = false;
}

bool CTinMesh::IsCanonicalSide(uint32_t h) const
{
    const uint32_t t = h / 3;
    if (t >= m_F.size() || (m_F[t] & kDead))
        return false;
    const uint32_t n = m_N[h];
    return n == kNone || n / 3 > t;
}

uint32_t CTinMesh::SideCount() const
{
    uint32_t c = 0;
    for (uint32_t h = 0; h < m_N.size(); ++h)
        if (IsCanonicalSide(h))
            ++c;
    return c;
}

} // namespace tin
