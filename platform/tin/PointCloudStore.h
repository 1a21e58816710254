#pragma once
// A point cloud's points: local coordinates kept in blocks, each block relative to its own origin
// in steps of 1/16384 m (about 0.06 mm, so 0.1 mm holds at survey coordinates), one colour a
// point; plus the georeference that maps local to drawing coordinates.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tin {

#pragma pack(push, 1)
// Georeference record: W = T + S (componentwise) * (M * L) when both flags are set.
struct gcPTCLOUD3DTRANSFORMPARAMS {
    uint8_t flagValid = 0;
    uint8_t flagActive = 0;
    uint8_t matricesComputed = 0;
    uint8_t reserved0 = 0;
    int32_t reserved1 = 0;
    double translation[3] = {0, 0, 0};
    double rotation[3] = {0, 0, 0};
    double scale[3] = {1, 1, 1};
    uint8_t zero[48] = {};
    double M[9] = {};
    double N[9] = {};
};
#pragma pack(pop)
static_assert(sizeof(gcPTCLOUD3DTRANSFORMPARAMS) == 272);
static_assert(offsetof(gcPTCLOUD3DTRANSFORMPARAMS, translation) == 8);
static_assert(offsetof(gcPTCLOUD3DTRANSFORMPARAMS, M) == 128);
static_assert(offsetof(gcPTCLOUD3DTRANSFORMPARAMS, N) == 200);

// Fills M and N from the angles (M row by row as the georeference defines it, N its transpose).
void ComputeGeorefMatrices(gcPTCLOUD3DTRANSFORMPARAMS& p);

struct SCloudPoint {
    double x, y, z;
    int32_t color; // -1 none
};

// A reduced DEM: nodes at originX + i * spacing, originY + j * spacing; Z = originZ + dz, NaN
// where no point fell. Relative floats keep millimetres at N 5,000,000.
struct SReducedDem {
    double originX = 0, originY = 0, originZ = 0, spacing = 0;
    uint32_t nx = 0, ny = 0;
    std::vector<float> dz;
};

class CPointCloudStore {
public:
    static constexpr double kStep = 1.0 / 16384.0;
    static constexpr uint32_t kBlockPoints = 65536;

    // Adds local points; a point not finite or beyond 1e12 is refused and counted.
    uint64_t AddPoints(const SCloudPoint* pts, uint64_t count, uint64_t* refused = nullptr);
    uint64_t GetPointCount() const { return m_Count; }
    bool HasColors() const { return m_HasColor; }

    const gcPTCLOUD3DTRANSFORMPARAMS* GetTransform() const { return m_HasTransform ? &m_Transform : nullptr; }
    void SetTransform(const gcPTCLOUD3DTRANSFORMPARAMS& p);
    void ClearTransform() { m_HasTransform = false; }

    // Local and drawing coordinates of a point by index.
    bool GetLocal(uint64_t i, SCloudPoint& p) const;
    bool GetPoint(uint64_t i, SCloudPoint& p) const;
    // Enumerates in drawing coordinates, in blocks; the callback answers false to stop.
    void Enumerate(const std::function<bool(const SCloudPoint&, uint64_t)>& f) const;

    double EstimateAvgPointsDistance() const;
    // Unit normal of a point, estimated for all points on the first request from the plane that
    // fits its neighbours; pointing up.
    bool GetPointNormal(uint64_t i, double& nx, double& ny, double& nz) const;
    SReducedDem MakeReducedDem(double spacing) const;
    bool Extents(double& minX, double& minY, double& minZ, double& maxX, double& maxY, double& maxZ) const;

    // Blocks for saving in bounded pieces: header + points; a block is at most ~1 MB.
    uint32_t BlockCount() const { return uint32_t(m_Blocks.size()); }
    void SaveBlock(uint32_t b, std::vector<uint8_t>& out) const;
    bool LoadBlock(const uint8_t* data, size_t size);
    void Clear();

private:
    struct Block {
        uint64_t first; // index of its first point
        double ox, oy, oz;
        std::vector<int32_t> xyz; // 3 a point
        std::vector<int32_t> rgb; // empty when no point has a colour
        bool hasRgb = false;
    };
    std::vector<Block> m_Blocks;
    uint64_t m_Count = 0;
    bool m_HasColor = false;
    bool m_HasTransform = false;
    mutable std::vector<int16_t> m_Normals; // 3 a point, scaled by 32767; empty until asked
    void EstimateNormals() const;
    gcPTCLOUD3DTRANSFORMPARAMS m_Transform;
};

} // namespace tin
