/*
 * Holds a point cloud as blocks of 32-bit integer steps from a rounded origin, which keeps far-off
 * coordinates precise in little memory. Points are numbered in the order they arrive, by AddPoints
 * or LoadBlock, and each block knows the number of its first point. Reads rebuild the local
 * position and then apply the georeference, so a new transform moves the cloud without rewriting
 * it. Extents, mean spacing and the reduced grid work on these georeferenced positions. Normals
 * are computed for the whole cloud at the first request and dropped whenever points or transform
 * change.
 */
#include "platform/tin/PointCloudStore.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace tin {

// M is a row-major rotation from three angles in radians. N is its transpose, which for a rotation
// is also its inverse. Angles (0, 0, pi/2) give the rows (0, 1, 0), (-1, 0, 0), (0, 0, 1), so the
// local point (1, 0, 0) turns to (0, -1, 0).
void ComputeGeorefMatrices(gcPTCLOUD3DTRANSFORMPARAMS& p)
{
    const double ca = std::cos(p.rotation[0]), sa = std::sin(p.rotation[0]);
    const double cb = std::cos(p.rotation[1]), sb = std::sin(p.rotation[1]);
    const double cc = std::cos(p.rotation[2]), sc = std::sin(p.rotation[2]);
    const double M[9] = {cb * cc,
                         ca * sc + sa * sb * cc,
                         sa * sc - ca * sb * cc,
                         -cb * sc,
                         ca * cc - sa * sb * sc,
                         sa * cc + ca * sb * sc,
                         sb,
                         -sa * cb,
                         ca * cb};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            p.M[3 * r + c] = M[3 * r + c];
            p.N[3 * r + c] = M[3 * c + r];
        }
    p.matricesComputed = 1;
}

// The georeference is kept: points added afterwards are still read through it.
void CPointCloudStore::Clear()
{
    m_Normals.clear();
    m_Blocks.clear();
    m_Count = 0;
    m_HasColor = false;
}

void CPointCloudStore::SetTransform(const gcPTCLOUD3DTRANSFORMPARAMS& p)
{
    m_Transform = p;
    // Matrices passed in by the caller are overwritten, so they cannot disagree with the angles.
    ComputeGeorefMatrices(m_Transform);
    m_HasTransform = true;
    m_Normals.clear();
}

uint64_t CPointCloudStore::AddPoints(const SCloudPoint* pts, uint64_t count, uint64_t* refused)
{
    uint64_t added = 0, bad = 0;
    // Just under the largest 32-bit integer (2147483647), so that the rounded offset in steps
    // still fits an int32_t.
    constexpr double kRange = 2147483000.0 * kStep; // about 131 km from the block origin
    for (uint64_t i = 0; i < count; ++i) {
        const SCloudPoint& p = pts[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || std::fabs(p.x) > 1e12 ||
            std::fabs(p.y) > 1e12 || std::fabs(p.z) > 1e12) {
            // A refused point takes no number: the next accepted one follows the last accepted one
            // directly.
            ++bad;
            continue;
        }
        // Only the last block is tried. Filling an earlier one would shift the numbers of all
        // points after it.
        Block* b = m_Blocks.empty() ? nullptr : &m_Blocks.back();
        if (!b || b->xyz.size() / 3 >= kBlockPoints || std::fabs(p.x - b->ox) > kRange ||
            std::fabs(p.y - b->oy) > kRange || std::fabs(p.z - b->oz) > kRange) {
            // m_Count is raised only after the loop, so the points added in this call are counted
            // in here. The first numbers thus stay ascending, as the search in GetLocal needs.
            m_Blocks.push_back({m_Count + added, std::round(p.x), std::round(p.y), std::round(p.z), {}, {}});
            b = &m_Blocks.back();
            b->xyz.reserve(3 * size_t(kBlockPoints));
        }
        b->xyz.push_back(int32_t(std::lround((p.x - b->ox) / kStep)));
        b->xyz.push_back(int32_t(std::lround((p.y - b->oy) / kStep)));
        b->xyz.push_back(int32_t(std::lround((p.z - b->oz) / kStep)));
        if (p.color != -1 && !b->hasRgb) {
            // Colours start with the first coloured point of a block; the points before it get -1.
            // The current point is already in xyz, hence the minus 1: when the third point is the
            // first coloured one, 9 / 3 - 1 = 2 entries are filled and its own follows below.
            b->rgb.assign(b->xyz.size() / 3 - 1, -1);
            b->hasRgb = m_HasColor = true;
        }
        if (b->hasRgb)
            b->rgb.push_back(p.color);
        ++added;
    }
    m_Count += added;
    if (added)
        m_Normals.clear();
    if (refused)
        *refused = bad;
    return added;
}

// Gives the stored position before any georeference; p is left alone when the answer is false.
bool CPointCloudStore::GetLocal(uint64_t i, SCloudPoint& p) const
{
    if (i >= m_Count)
        return false;
    // Finds the first block that starts after i; the one before it holds the point. With blocks
    // starting at 0, 1000 and 1500, point 1200 finds the third, so block 1 is read at k = 200.
    auto it =
        std::upper_bound(m_Blocks.begin(), m_Blocks.end(), i, [](uint64_t v, const Block& bl) { return v < bl.first; });
    if (it == m_Blocks.begin())
        return false;
    const size_t b = size_t(it - m_Blocks.begin() - 1);
    const uint64_t k = i - m_Blocks[b].first;
    if (3 * k + 2 >= m_Blocks[b].xyz.size())
        return false;
    const Block& bl = m_Blocks[b];
    p.x = bl.ox + bl.xyz[3 * k] * kStep;
    p.y = bl.oy + bl.xyz[3 * k + 1] * kStep;
    p.z = bl.oz + bl.xyz[3 * k + 2] * kStep;
    p.color = bl.hasRgb ? bl.rgb[k] : -1;
    return true;
}

bool CPointCloudStore::GetPoint(uint64_t i, SCloudPoint& p) const
{
    if (!GetLocal(i, p))
        return false;
    const gcPTCLOUD3DTRANSFORMPARAMS& t = m_Transform;
    // Both flags must be set, otherwise the local position is the answer. The scale works on the
    // axes after the rotation, and the translation comes last.
    if (m_HasTransform && t.flagValid && t.flagActive) {
        const double L[3] = {p.x, p.y, p.z};
        double W[3];
        for (int r = 0; r < 3; ++r)
            W[r] = t.translation[r] + t.scale[r] * (t.M[3 * r] * L[0] + t.M[3 * r + 1] * L[1] + t.M[3 * r + 2] * L[2]);
        p.x = W[0];
        p.y = W[1];
        p.z = W[2];
    }
    return true;
}

// Goes through the points in number order until f returns false.
void CPointCloudStore::Enumerate(const std::function<bool(const SCloudPoint&, uint64_t)>& f) const
{
    SCloudPoint p;
    for (uint64_t i = 0; i < m_Count; ++i)
        if (GetPoint(i, p) && !f(p, i))
            return;
}

bool CPointCloudStore::Extents(double& minX, double& minY, double& minZ, double& maxX, double& maxY, double& maxZ) const
{
    // These start values remain in the results when the cloud is empty, so callers must heed the
    // false answer.
    minX = minY = minZ = 1e100;
    maxX = maxY = maxZ = -1e100;
    Enumerate([&](const SCloudPoint& p, uint64_t) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
        return true;
    });
    return m_Count > 0;
}

// Mean nearest-neighbour distance in plan over a sample of up to 4096 points.
double CPointCloudStore::EstimateAvgPointsDistance() const
{
    if (m_Count < 2)
        return 0;
    double x0, y0, z0, x1, y1, z1;
    Extents(x0, y0, z0, x1, y1, z1);
    const double area = std::max((x1 - x0) * (y1 - y0), 1e-12);
    // Twice the mean spacing, about four points a cell: 10000 points on 100 x 100 give sqrt(1) * 2
    // = 2. The lower limits keep the divisor above zero when all points coincide.
    const double cell = std::max(std::sqrt(area / double(m_Count)) * 2, 1e-6);
    std::unordered_multimap<uint64_t, uint64_t> grid;
    // Two cells may share a key. That only adds candidates, whose true distance is measured
    // anyway.
    auto key = [&](int64_t cx, int64_t cy) { return uint64_t(cx) * 0x9E3779B97F4A7C15ULL ^ uint64_t(cy); };
    auto cellOf = [&](double v, double o) { return int64_t(std::floor((v - o) / cell)); };
    Enumerate([&](const SCloudPoint& p, uint64_t i) {
        grid.emplace(key(cellOf(p.x, x0), cellOf(p.y, y0)), i);
        return true;
    });
    // Whole-number division: below 8192 points every point is sampled, while 10000 points give
    // step 2 and 5000 samples.
    const uint64_t step = std::max<uint64_t>(1, m_Count / 4096);
    double sum = 0;
    uint64_t n = 0;
    SCloudPoint p, q;
    for (uint64_t i = 0; i < m_Count; i += step) {
        GetPoint(i, p);
        double best = 1e300;
        const int64_t cx = cellOf(p.x, x0), cy = cellOf(p.y, y0);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                auto [a, b] = grid.equal_range(key(cx + dx, cy + dy));
                for (auto it = a; it != b; ++it) {
                    // Skipped by number, not by place: a second point at the same position counts
                    // with distance 0.
                    if (it->second == i)
                        continue;
                    GetPoint(it->second, q);
                    best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
                }
            }
        // A point with no other in its nine cells is left out of the mean.
        if (best < 1e300) {
            sum += best;
            ++n;
        }
    }
    return n ? sum / double(n) : 0;
}

SReducedDem CPointCloudStore::MakeReducedDem(double spacing) const
{
    SReducedDem d;
    double x0, y0, z0, x1, y1, z1;
    if (!Extents(x0, y0, z0, x1, y1, z1))
        return d;
    // Written as a negation so that NaN also selects the automatic value. A million points on 1000
    // x 1000 give sqrt(1 * 100) = 10.
    if (!(spacing > 0)) // automatic: about a hundred points a cell
        spacing = std::max(std::sqrt(std::max((x1 - x0) * (y1 - y0), 1e-6) / double(m_Count) * 100.0), 0.01);
    d.spacing = spacing;
    d.originX = x0;
    d.originY = y0;
    // Heights are kept as floats above this whole-number base, so that high ground does not cost
    // them precision.
    d.originZ = std::floor(z0);
    // Enough nodes to reach the far edge: width 10 at spacing 5 gives 3 nodes, width 11 gives 4.
    // The 1e-8 keeps an exact multiple from gaining one more. At the limit of 16000 the grid ends
    // early, and points beyond it are skipped below.
    d.nx = uint32_t(std::min(16000.0, std::floor((x1 - x0 + spacing - 1e-8) / spacing) + 1));
    d.ny = uint32_t(std::min(16000.0, std::floor((y1 - y0 + spacing - 1e-8) / spacing) + 1));
    std::vector<double> sum(size_t(d.nx) * d.ny, 0.0);
    std::vector<uint32_t> cnt(sum.size(), 0);
    // a node takes the mean Z of the points of the cell centred on it
    Enumerate([&](const SCloudPoint& p, uint64_t) {
        // Rounds to the nearest node: at spacing 5, an offset of 7 goes to node 1 and 8 to node 2.
        const int64_t i = int64_t(std::floor((p.x - x0) / spacing + 0.5)),
                      j = int64_t(std::floor((p.y - y0) / spacing + 0.5));
        if (i >= 0 && j >= 0 && i < d.nx && j < d.ny) {
            sum[size_t(j) * d.nx + i] += p.z - d.originZ;
            ++cnt[size_t(j) * d.nx + i];
        }
        return true;
    });
    d.dz.resize(sum.size());
    // A node without points becomes NaN, which keeps it apart from a real height of 0.
    for (size_t k = 0; k < sum.size(); ++k)
        d.dz[k] = cnt[k] ? float(sum[k] / cnt[k]) : std::nanf("");
    return d;
}

// Writes a 36-byte header (mark, count, colour flag, origin), then 12 bytes a point, then 4 bytes
// a colour if there are any. 1000 coloured points take 36 + 12000 + 4000 = 16036 bytes. A block
// number out of range leaves out empty. The first point number and the georeference are not
// written.
void CPointCloudStore::SaveBlock(uint32_t b, std::vector<uint8_t>& out) const
{
    out.clear();
    if (b >= m_Blocks.size())
        return;
    const Block& bl = m_Blocks[b];
    auto put = [&](const void* p, size_t n) {
        const auto* c = static_cast<const uint8_t*>(p);
        out.insert(out.end(), c, c + n);
    };
    const uint32_t magic = 0x42435450, n = uint32_t(bl.xyz.size() / 3), hasRgb = bl.hasRgb ? 1 : 0;
    put(&magic, 4);
    put(&n, 4);
    put(&hasRgb, 4);
    put(&bl.ox, 8);
    put(&bl.oy, 8);
    put(&bl.oz, 8);
    put(bl.xyz.data(), bl.xyz.size() * 4);
    if (hasRgb)
        put(bl.rgb.data(), bl.rgb.size() * 4);
}

// Appends one saved block and leaves the store unchanged when it refuses the data. Points are
// numbered on from the current count, so blocks must be loaded in the order they had to keep their
// numbers.
bool CPointCloudStore::LoadBlock(const uint8_t* data, size_t size)
{
    if (size < 36)
        return false;
    uint32_t magic, n, hasRgb;
    std::memcpy(&magic, data, 4);
    std::memcpy(&n, data + 4, 4);
    std::memcpy(&hasRgb, data + 8, 4);
    if (magic != 0x42435450 || n == 0 || n > kBlockPoints || hasRgb > 1)
        return false;
    // The exact size is required before any array is copied; it bounds every read below.
    if (size != 36 + size_t(n) * 12 + (hasRgb ? size_t(n) * 4 : 0))
        return false;
    Block bl;
    bl.first = m_Count;
    // Copied bytewise, since offset 12 is not aligned for a double.
    std::memcpy(&bl.ox, data + 12, 8);
    std::memcpy(&bl.oy, data + 20, 8);
    std::memcpy(&bl.oz, data + 28, 8);
    if (!std::isfinite(bl.ox) || !std::isfinite(bl.oy) || !std::isfinite(bl.oz))
        return false;
    bl.xyz.resize(size_t(n) * 3);
    std::memcpy(bl.xyz.data(), data + 36, size_t(n) * 12);
    if (hasRgb) {
        bl.rgb.resize(n);
        std::memcpy(bl.rgb.data(), data + 36 + size_t(n) * 12, size_t(n) * 4);
        bl.hasRgb = m_HasColor = true;
    }
    m_Blocks.push_back(std::move(bl));
    m_Count += n;
    m_Normals.clear();
    return true;
}

bool CPointCloudStore::GetPointNormal(uint64_t i, double& nx, double& ny, double& nz) const
{
    if (i >= m_Count)
        return false;
    // The first request after a change pays for the whole cloud; later ones read the stored
    // values.
    if (m_Normals.empty())
        EstimateNormals();
    nx = m_Normals[3 * i] / 32767.0;
    ny = m_Normals[3 * i + 1] / 32767.0;
    nz = m_Normals[3 * i + 2] / 32767.0;
    return true;
}

void CPointCloudStore::EstimateNormals() const
{
    m_Normals.assign(3 * m_Count, 0);
    double x0, y0, z0, x1, y1, z1;
    if (!Extents(x0, y0, z0, x1, y1, z1))
        return;
    const double cell = std::max(std::sqrt(std::max((x1 - x0) * (y1 - y0), 1e-12) / double(m_Count)) * 2.5, 1e-6);
    const int64_t nx = int64_t((x1 - x0) / cell) + 1, ny = int64_t((y1 - y0) / cell) + 1;
    auto cellOf = [&](const SCloudPoint& p) {
        return std::pair<int64_t, int64_t>{std::clamp<int64_t>(int64_t((p.x - x0) / cell), 0, nx - 1),
                                           std::clamp<int64_t>(int64_t((p.y - y0) / cell), 0, ny - 1)};
    };
    // points sorted by cell, so each neighbourhood is a few contiguous runs
    std::vector<std::pair<uint64_t, uint64_t>> order(m_Count);
    SCloudPoint p;
    for (uint64_t i = 0; i < m_Count; ++i) {
        GetLocal(i, p);
        const auto [cx, cy] = cellOf(p);
        order[i] = {uint64_t(cy) * uint64_t(nx) + uint64_t(cx), i};
    }
    std::sort(order.begin(), order.end());
    auto firstOf = [&](uint64_t key) {
        // Index 0 sorts before every other entry of the cell, so this finds its first one. For an
        // empty cell it lands on a later cell or the end, and the loop below stops at once.
        return std::lower_bound(order.begin(), order.end(), std::pair<uint64_t, uint64_t>{key, 0}) - order.begin();
    };
    SCloudPoint q;
    for (uint64_t i = 0; i < m_Count; ++i) {
        GetLocal(i, p);
        const auto [cx, cy] = cellOf(p);
        Eigen::Vector3d mean = Eigen::Vector3d::Zero();
        Eigen::Matrix3d cov = Eigen::Matrix3d::Zero();
        int n = 0;
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx) {
                const int64_t gx = cx + dx, gy = cy + dy;
                if (gx < 0 || gy < 0 || gx >= nx || gy >= ny)
                    continue;
                const uint64_t key = uint64_t(gy) * uint64_t(nx) + uint64_t(gx);
                // The limit of 64 is shared by all nine cells and bounds the work where points lie
                // dense.
                for (auto k = firstOf(key); k < int64_t(order.size()) && order[k].first == key && n < 64; ++k) {
                    GetLocal(order[k].second, q);
                    // Offsets from the point itself keep the products small. Squares of
                    // coordinates in the millions would lose small height differences to rounding.
                    const Eigen::Vector3d v(q.x - p.x, q.y - p.y, q.z - p.z);
                    mean += v;
                    cov += v * v.transpose();
                    ++n;
                }
            }
        // Stays straight up when fewer than three points were gathered, too few for a plane.
        Eigen::Vector3d normal(0, 0, 1);
        if (n >= 3) {
            mean /= n;
            cov = cov / n - mean * mean.transpose();
            Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> es(cov);
            // Eigen sorts the eigenvalues in ascending order, so column 0 is the direction of
            // least spread, the normal of the best-fitting plane. Its sign is arbitrary and is
            // turned upwards here.
            normal = es.eigenvectors().col(0);
            if (normal.z() < 0)
                normal = -normal;
        }
        // the local frame turns with the georeference
        if (m_HasTransform && m_Transform.flagValid && m_Transform.flagActive) {
            const double* M = m_Transform.M;
            const Eigen::Vector3d w(M[0] * normal.x() + M[1] * normal.y() + M[2] * normal.z(),
                                    M[3] * normal.x() + M[4] * normal.y() + M[5] * normal.z(),
                                    M[6] * normal.x() + M[7] * normal.y() + M[8] * normal.z());
            normal = w.normalized();
        }
        // Components of a unit vector lie within -1 to 1, so the product fits 16 bits;
        // GetPointNormal divides by the same 32767.
        for (int k = 0; k < 3; ++k)
            m_Normals[3 * i + k] = int16_t(std::lround(normal[k] * 32767.0));
    }
}

} // namespace tin
