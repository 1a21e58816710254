#pragma once
// Planar graph of named 3D nodes joined by links: built from drawing segments, searched once for its
// closed faces (every face, or the smallest face around a point) or for its outer boundary, then read
// back face by face.
//
// The face search walks the planar embedding once (each side of each edge once, the next edge taken by
// angle around its node), keeps the simple cycles that pass the face test, and accepts them in passes of
// growing length (9, 17, 32, node count) by start node, as an exhaustive cycle search would find them.
// It is bounded by a time limit, an optional walk-step budget and a longest path, and tells through
// GetSearchOutcome whether it ran to its end.

#include "platform/com/ProgressInterface.h"
#include "platform/geometry/GeoTypes.h"
#include "survey/geometry/NodeObject.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

using TNodePath = std::vector<CNodeObject*>;

class CGrafoObject {
public:
    enum class ESearchOutcome {
        Finished,   // every face of the graph was looked at
        Stopped,    // the user asked to stop through the progress interface
        GaveUpTime, // the time limit ran out
        GaveUpSize, // the walk-step budget ran out, or faces longer than the path cap were not sought
    };
    static constexpr int kPolygonBufferSize = 512;
    static constexpr int kDefaultMaxPathLength = 4096; // also bounds the walk's recursion depth

    CGrafoObject();
    virtual ~CGrafoObject();
    CGrafoObject(const CGrafoObject&) = delete;
    CGrafoObject& operator=(const CGrafoObject&) = delete;

    // Construction
    bool AddEdge(const QString& name1, const T_POINT3D& p1, uintptr_t userId1, const QString& name2,
                 const T_POINT3D& p2, uintptr_t userId2, uint32_t attr1, uint32_t attr2);
    // Cuts every link that passes over another node (within the node window) into links through
    // it, keeping its attributes: lines drawn along one another then share their nodes, where a
    // long link laid over a chain of short ones would hide the faces on one side. Answers the
    // number of links cut.
    int SplitLinksAtNodes();
    bool SetNodeDataAt(const T_POINT2D& p, uintptr_t userId, const QString& name);
    CNodeObject* FindNodeAt(const T_POINT2D& p) const;
    int GetNodeCount() const { return int(m_nodes.size()); }
    CNodeObject* GetNode(int i) const;
    void PruneDanglingNodes();
    void ClearFaces();
    void ClearNodes();

    // Faces
    int GetFaceCount() const { return int(m_faces.size()); }
    int GetFaceNodeCount(int face) const;
    bool GetFaceNode(int face, int k, T_POINT3D& point, uintptr_t& userId, uint32_t& attr1, uint32_t& attr2) const;
    double GetFaceArea(int face);
    bool GetFaceInnerPoint(int face, T_POINT2D& point);
    bool GetPathPolygonArea(const TNodePath& path, const T_POINT2D* target, double& area);
    T_POINT2D* AcquirePolygonBuffer(int n);
    void ReleasePolygonBuffer(T_POINT2D* buffer);

    // Searches
    int FindFaces(const T_POINT2D* target, IProgressInterface* progress);
    bool FindOuterBoundary();
    void WalkOuterBoundary(TNodePath* path);
    void RecordFaceOnNodes(const TNodePath& path);
    bool IsKnownFace(const TNodePath& path) const;
    static bool IsSameFace(const TNodePath& face, const TNodePath& path);
    bool IsValidFace(const TNodePath& path);
    static bool PolygonHasSpike(const T_POINT2D* v, int n);
    static bool PolygonHasEdge(const T_POINT2D& a, const T_POINT2D& b, const T_POINT2D* v, int n);

    // Bounds of the face search: a time limit in milliseconds (0 none), a budget of walk steps (0 none)
    // and the longest path sought.
    void SetSearchLimits(int64_t maxMilliseconds, int64_t maxWalkSteps, int maxPathLength = kDefaultMaxPathLength);
    ESearchOutcome GetSearchOutcome() const { return m_outcome; }

private:
    struct SCell {
        double cx, cy;
        bool operator==(const SCell& o) const { return cx == o.cx && cy == o.cy; }
    };
    struct SCellHash {
        size_t operator()(const SCell& c) const;
    };
    static SCell CellOf(double x, double y);
    void IndexNode(CNodeObject* node);
    void UnindexNode(CNodeObject* node);
    static uint64_t FaceKey(const TNodePath& path);
    void StoreFace(std::unique_ptr<TNodePath> path);
    void DropLastFace();
    bool SearchBudgetSpent();
    // The simple cycles around the bounded faces of the embedding that pass the face test, each once.
    std::vector<TNodePath> CandidateFaces();
    // Index of the node in the node list, by id.
    void AcceptFace(TNodePath face);
    // The path's polygon in a buffer of AcquirePolygonBuffer.
    T_POINT2D* BuildPolygon(const TNodePath& path);

    std::vector<std::unique_ptr<CNodeObject>> m_nodes;
    int m_acceptedFaces = 0;
    std::vector<std::unique_ptr<TNodePath>> m_faces;
    int m_lastNodeId = 0;
    double m_bestArea = 0;
    const T_POINT2D* m_target = nullptr;
    T_POINT2D m_polygonBuffer[kPolygonBufferSize];
    int m_pathLengthLimit = 0;
    int m_completeNodes = 0;
    bool m_stop = false;
    IProgressInterface* m_progress = nullptr;

    // Look-ups and bounds
    std::unordered_map<SCell, std::vector<CNodeObject*>, SCellHash> m_cells;
    std::unordered_multimap<uint64_t, size_t> m_faceIndex;
    int64_t m_maxMilliseconds = 30000;
    int64_t m_maxWalkSteps = 0;
    int m_maxPathLength = kDefaultMaxPathLength;
    int64_t m_walkSteps = 0;
    std::chrono::steady_clock::time_point m_deadline;
    ESearchOutcome m_outcome = ESearchOutcome::Finished;
};
