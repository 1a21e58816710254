#pragma once
// The triangulation engine's data: vertices, breaklines and a constrained Delaunay triangulation
// in plan, with Z carried. Knows no entity and no COM; CTrgManager wraps it.

#include "platform/com/CadBulkAllocator.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tin {

inline constexpr double kUndefinedZ = -1e100;
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
inline constexpr uint32_t kNoColor = 0xFEFFFFFFu;
// A vertex closer than this in plan to an earlier one is that one.
inline constexpr double kMergeDistance = 1e-6;

enum EBreaklineKind : int { kPerimeter = 0, kHole = 1, kBreakline = 2, kContour = 4 };

inline bool IsDefinedZ(double z)
{
    return z > -1e45 && z < 1e45;
}

struct SVertex {
    double x, y, z;
};

// The arrays that grow with the points: in huge pages once past one, a million-point model
// otherwise spends more on first touches of fresh pages than on the triangulation.
template <class T> using TTinArray = std::vector<T, TCadHugeAllocator<T>>;

struct STinStats {
    uint32_t inputVertices = 0;   // AddVertex calls that were accepted
    uint32_t merged = 0;          // inputs answered with an earlier vertex
    uint32_t crossings = 0;       // vertices made where constraints cross
    uint32_t openClosedKinds = 0; // perimeters or holes left open, used as breaklines
    uint32_t unresolved = 0;      // constraint pieces that could not be put in the triangulation
    double maxMergeDZ = 0;        // largest Z disagreement of a merge
    double maxCrossingDZ = 0;     // largest Z disagreement at a crossing
};

enum class ETriangulateResult { Ok, Stopped, TooFewPoints, Collinear };

// Called now and then with a percentage; answering true stops the triangulation.
using StopCallback = std::function<bool(int percent)>;

class CTinMesh {
public:
    CTinMesh();

    // ---- input ----
    // Answers the vertex's handle (>= 1), an earlier vertex's handle when within kMergeDistance,
    // or 0 for a coordinate that is not finite or not below 1e40 in magnitude.
    uint32_t AddVertex(double x, double y, double z, bool* merged = nullptr);
    // Many vertices at once: handles[i] is what AddVertex would answer for pts[i] in turn. Into
    // an empty model they are sorted by plan cell and the repeated ones found in that order, with
    // no hash; otherwise they go in one by one with the merge hash sized once for all of them.
    void AddVertices(const SVertex* pts, size_t count, uint32_t* handles);
    uint32_t AddBreakline(int kind);
    bool AddBreaklineVertex(uint32_t breakline, uint32_t vertex);

    ETriangulateResult Triangulate(const StopCallback& stop, std::vector<std::string>* report);

    // ---- options (ids as the program uses them: int 4 long triangles, 5 outer only; real 0 max side)
    int m_IntOptions[16] = {};
    double m_RealOptions[16] = {};

    // ---- read access ----
    uint32_t VertexCount() const { return uint32_t(m_V.size() - 1); }
    bool ValidVertex(uint32_t v) const { return v >= 1 && v < m_V.size(); }
    const SVertex& Vertex(uint32_t v) const { return m_V[v]; }
    // A vertex to move: the plan index and the merge hash are rebuilt when next needed.
    SVertex& MutableVertex(uint32_t v)
    {
        m_IdxValid = false;
        if (!m_Hash.empty())
            HashDrop();
        return m_V[v];
    }
    uint32_t VertexColor(uint32_t v) const { return m_VColor.empty() ? kNoColor : m_VColor[v]; }
    void SetVertexColor(uint32_t v, uint32_t c);

    uint32_t TriangleSlots() const { return uint32_t(m_F.size()); }
    bool TriangleAlive(uint32_t t) const { return t < m_F.size() && !(m_F[t] & kDead); }
    uint32_t TriangleCount() const { return m_AliveTriangles; }
    uint32_t Corner(uint32_t t, int i) const { return m_T[3 * t + i]; }
    uint32_t Neighbor(uint32_t t, int i) const { return m_N[3 * t + i]; } // half-edge id or kNone
    bool EdgeConstrained(uint32_t t, int i) const { return m_F[t] & (1u << i); }
    uint32_t TriangleColor(uint32_t t) const { return m_TColor.empty() ? kNoColor : m_TColor[t]; }
    void SetTriangleColor(uint32_t t, uint32_t c);

    // A side is the half-edge 3t+i with no neighbour or a neighbour in a later triangle.
    bool IsCanonicalSide(uint32_t h) const;
    uint32_t SideCount() const;

    const std::vector<std::vector<uint32_t>>& Breaklines() const { return m_BLVerts; }
    const std::vector<int>& BreaklineKinds() const { return m_BLKind; }
    const STinStats& Stats() const { return m_Stats; }
    bool Triangulated() const { return m_Triangulated; }

    // ---- queries ----
    // Z of the triangle plane at (x, y); kUndefinedZ outside. Also answers the triangle.
    double ElevationAt(double x, double y, uint32_t* tri = nullptr) const;
    // Profile along a polyline: points at its vertices and every side crossing, in order.
    void Section(const std::vector<SVertex>& line, std::vector<SVertex>& out) const;
    // Boundary loops of the triangles (closed, first vertex repeated).
    std::vector<std::vector<uint32_t>> BoundaryLoops() const;
    bool Extents(double& minX, double& minY, double& minZ, double& maxX, double& maxY, double& maxZ) const;
    void Areas(double& area2D, double& area3D) const;

    // ---- editing ----
    uint32_t FindVertex(double x, double y, double tolerance) const;
    bool AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    bool DeleteTriangle(uint32_t t);
    bool SwapSide(uint32_t halfEdge);

    // ---- whole-model operations ----
    void Clear();
    void CopyFrom(const CTinMesh& o);
    // The other model inside the boundary, this one outside, joined along it.
    bool MergeInside(const CTinMesh& other, const std::vector<SVertex>& boundary);
    // The other model wins where the two overlap; colours by origin when given (kNoColor: none).
    bool MergeWith(const CTinMesh& other, uint32_t colorThis, uint32_t colorOther,
                   std::vector<std::vector<SVertex>>* footprint);

    // ---- stream format ----
    void Save(std::vector<uint8_t>& out) const;
    bool Load(const uint8_t* data, size_t size, std::string* error);

private:
    static constexpr uint8_t kDead = 0x80;
    // marks of a triangle while a point or a breakline goes in; cleared before it returns
    static constexpr uint8_t kInCavity = 0x40, kDropped = 0x20;

    // hash of vertices for merging while building
    void HashInsert(uint32_t v);
    void HashPlace(uint32_t v);
    void HashEraseLast(uint32_t v, double x, double y);
    uint32_t HashFind(double x, double y) const;
    void HashRebuild(size_t slots);
    void HashDrop();
    uint64_t CellKey(double x, double y, int64_t dx, int64_t dy) const;
    // the sorted path of AddVertices; false (nothing changed) when the points crowd one cell
    bool AddVerticesSorted(const SVertex* pts, size_t count, uint32_t* handles);

    // triangulation primitives
    uint32_t NewTriangle(uint32_t a, uint32_t b, uint32_t c);
    void KillTriangle(uint32_t t);
    void Link(uint32_t h1, uint32_t h2);
    int Orient(uint32_t a, uint32_t b, uint32_t c) const;
    bool InConflict(uint32_t t, double px, double py) const;
    uint32_t Locate(double px, double py, uint32_t start) const;
    // answers a triangle made around v, kNone when v could not go in
    uint32_t InsertPoint(uint32_t v, uint32_t hint, bool constrained);
    bool InsertSegment(uint32_t a, uint32_t b, uint8_t kinds, uint32_t& budget);
    void SetConstrained(uint32_t h, bool on);
    uint8_t EdgeKinds(uint32_t u, uint32_t w) const;
    void ClassifyAndPrune(std::vector<std::string>* report);
    void RemoveLongTriangles();
    void Compact();
    void ResetTriangles();
    void RebuildVertexTriangles();
    void BuildIndex() const;
    uint32_t FindTriangleAt(double x, double y) const;
    bool FillFrom(const std::vector<SVertex>& pts, const std::vector<std::vector<uint32_t>>& lines,
                  const std::function<int(double, double)>& keepColor);

    TTinArray<SVertex> m_V;         // [0] is the vertex at infinity while triangulating
    std::vector<uint32_t> m_VColor; // empty until a colour is set
    TTinArray<uint32_t> m_VTri;     // one triangle around each vertex (kNone: none)
    TTinArray<uint32_t> m_T;        // three corners a triangle
    TTinArray<uint32_t> m_N;        // neighbour half-edge across each edge
    std::vector<uint8_t> m_F;       // bits 0-2 constrained edges, kDead
    std::vector<uint32_t> m_TColor; // empty until a colour is set
    std::vector<uint32_t> m_Free;
    uint32_t m_AliveTriangles = 0;
    std::unordered_map<uint64_t, uint8_t> m_EdgeKinds; // constrained edge -> bit per kind

    std::vector<std::vector<uint32_t>> m_BLVerts;
    std::vector<int> m_BLKind;

    TTinArray<uint64_t> m_Hash; // cell key top | vertex; 0 empty
    size_t m_HashCount = 0;
    STinStats m_Stats;
    bool m_Triangulated = false;
    bool m_TrackVTri = true; // off while the points go in in bulk

    // plan index of triangles for point queries, built on demand
    mutable std::vector<uint32_t> m_IdxStart, m_IdxItems;
    mutable double m_IdxX0 = 0, m_IdxY0 = 0, m_IdxCell = 1;
    mutable uint32_t m_IdxNX = 0, m_IdxNY = 0;
    mutable bool m_IdxValid = false;
};

} // namespace tin
