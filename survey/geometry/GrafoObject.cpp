/*
 * Builds a planar graph from edges given by their end coordinates and finds the closed faces it
 * bounds. AddEdge reuses the node found at an end point, SplitLinksAtNodes cuts links at nodes
 * lying on them, and FindFaces prunes dead ends, traces candidate cycles and stores the accepted
 * ones. The graph owns its nodes while faces hold plain pointers to them, so faces are cleared
 * before nodes are destroyed. Edges are added and split before a search, because pruning removes
 * nodes for good.
 */
#include "survey/geometry/GrafoObject.h"

#include "platform/geometry/PlaneGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

namespace {

constexpr double kNodeWindow = 0.03;
constexpr double kSpikeTolerance = 0.0001;
constexpr double kShortLink = 0.001;

bool Near(const T_POINT2D& a, const T_POINT2D& b, double tol)
{
    return std::fabs(a.X - b.X) < tol && std::fabs(a.Y - b.Y) < tol;
}

} // namespace

CGrafoObject::CGrafoObject() = default;

CGrafoObject::~CGrafoObject()
{
    ClearFaces();
    ClearNodes();
}

// ---- node look-up: cells of the node window, so a look-up reads at most nine cells

size_t CGrafoObject::SCellHash::operator()(const SCell& c) const
{
    return std::hash<double>()(c.cx) * 31 + std::hash<double>()(c.cy);
}

CGrafoObject::SCell CGrafoObject::CellOf(double x, double y)
{
    // floor, unlike truncation, keeps the cells on both sides of zero apart: x = 0.07 falls in
    // cell 2 and x = -0.01 in cell -1.
    return {std::floor(x / kNodeWindow), std::floor(y / kNodeWindow)};
}

void CGrafoObject::IndexNode(CNodeObject* node)
{
    const T_POINT2D p = node->GetPlanPosition();
    m_cells[CellOf(p.X, p.Y)].push_back(node);
}

void CGrafoObject::UnindexNode(CNodeObject* node)
{
    const T_POINT2D p = node->GetPlanPosition();
    auto it = m_cells.find(CellOf(p.X, p.Y));
    if (it == m_cells.end())
        return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), node), v.end());
    if (v.empty())
        m_cells.erase(it);
}

CNodeObject* CGrafoObject::FindNodeAt(const T_POINT2D& p) const
{
    if (!IsUsableReal(p.X) || !IsUsableReal(p.Y))
        return nullptr;
    const SCell c = CellOf(p.X, p.Y);
    CNodeObject* best = nullptr; // the first in node order is the one created first
    for (double dx = -1; dx <= 1; ++dx)
        for (double dy = -1; dy <= 1; ++dy) {
            auto it = m_cells.find({c.cx + dx, c.cy + dy});
            if (it == m_cells.end())
                continue;
            for (CNodeObject* n : it->second)
                if (n->IsAt(p.X, p.Y) && (!best || n->GetId() < best->GetId()))
                    best = n;
        }
    return best;
}

CNodeObject* CGrafoObject::GetNode(int i) const
{
    return i >= 0 && i < GetNodeCount() ? m_nodes[size_t(i)].get() : nullptr;
}

// Finds or creates the node at each end, then links them. An existing node keeps its name, height
// and user id, so the first edge to reach a point decides them. False, with nothing added, when a
// plan coordinate is unusable; heights are not checked.
bool CGrafoObject::AddEdge(const QString& name1, const T_POINT3D& p1, uintptr_t userId1, const QString& name2,
                           const T_POINT3D& p2, uintptr_t userId2, uint32_t attr1, uint32_t attr2)
{
    if (!IsUsableReal(p1.X) || !IsUsableReal(p1.Y) || !IsUsableReal(p2.X) || !IsUsableReal(p2.Y))
        return false;
    auto nodeAt = [this](const QString& name, const T_POINT3D& p, uintptr_t userId) {
        CNodeObject* n = FindNodeAt({p.X, p.Y});
        if (n)
            return n;
        // Ids only grow, so m_nodes stays in id order. Each node has its own allocation, so
        // pointers to it survive growth of the vector.
        m_nodes.push_back(std::make_unique<CNodeObject>(name, ++m_lastNodeId, p.X, p.Y, p.Z));
        n = m_nodes.back().get();
        if (userId != 0)
            n->SetUserId(userId);
        IndexNode(n);
        return n;
    };
    CNodeObject* first = nodeAt(name1, p1, userId1);
    CNodeObject* second = nodeAt(name2, p2, userId2);
    first->LinkTo(second, attr1, attr2);
    return true;
}

// Cuts links at the nodes that lie on them and returns how many links were cut. For a link from
// (0,0) to (10,0) and a node at (4,0.02), along is 4 and off is 0.02, within the 0.03 window, so
// two links replace it, both with its attributes.
int CGrafoObject::SplitLinksAtNodes()
{
    struct SLink {
        CNodeObject* A;
        CNodeObject* B;
        uint32_t Attr1, Attr2;
    };
    // The links are copied out first, because cutting changes the link lists being walked.
    std::vector<SLink> links;
    std::vector<CNodeObject*> byX;
    byX.reserve(m_nodes.size());
    for (const auto& n : m_nodes) {
        byX.push_back(n.get());
        for (int i = 0; i < n->GetLinkCount(); ++i) {
            CNodeObject* o = n->GetLinkedNode(i);
            uint32_t a1 = 0, a2 = 0;
            // Only the end with the lower id records the link, so one held by both nodes is listed
            // once.
            if (o && n->GetId() < o->GetId() && n->GetLinkData(o, a1, a2))
                links.push_back({n.get(), o, a1, a2});
        }
    }
    const auto xOf = [](const CNodeObject* n) { return n->GetPlanPosition().X; };
    std::sort(byX.begin(), byX.end(), [&](const CNodeObject* a, const CNodeObject* b) { return xOf(a) < xOf(b); });
    int cut = 0;
    std::vector<std::pair<double, CNodeObject*>> over;
    for (const SLink& l : links) {
        const T_POINT2D a = l.A->GetPlanPosition(), b = l.B->GetPlanPosition();
        const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
        // A link no longer than the node window has no room for a node between its ends; written
        // this way, the test also drops a NaN length.
        if (!(len2 > kNodeWindow * kNodeWindow))
            continue;
        const double len = std::sqrt(len2);
        const double minY = std::min(a.Y, b.Y) - kNodeWindow, maxY = std::max(a.Y, b.Y) + kNodeWindow;
        const double maxX = std::max(a.X, b.X) + kNodeWindow;
        over.clear();
        auto it = std::lower_bound(byX.begin(), byX.end(), std::min(a.X, b.X) - kNodeWindow,
                                   [&](const CNodeObject* n, double x) { return xOf(n) < x; });
        for (; it != byX.end() && xOf(*it) <= maxX; ++it) {
            CNodeObject* c = *it;
            const T_POINT2D p = c->GetPlanPosition();
            if (c == l.A || c == l.B || p.Y < minY || p.Y > maxY)
                continue;
            const double along = ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len;
            const double off = std::fabs((p.X - a.X) * dy - (p.Y - a.Y) * dx) / len;
            // Strictly between the ends, beyond their node windows, and on the line.
            if (off <= kNodeWindow && along > kNodeWindow && along < len - kNodeWindow)
                over.emplace_back(along, c);
        }
        if (over.empty())
            continue;
        std::sort(over.begin(), over.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first || (x.first == y.first && x.second->GetId() < y.second->GetId()); });
        // Both directions go before the pieces are linked, or the long link would remain beside
        // them.
        l.A->RemoveLink(l.B);
        l.B->RemoveLink(l.A);
        CNodeObject* from = l.A;
        for (const auto& [along, c] : over) {
            if (c != from)
                from->LinkTo(c, l.Attr1, l.Attr2);
            from = c;
        }
        from->LinkTo(l.B, l.Attr1, l.Attr2);
        ++cut;
    }
    return cut;
}

// Labels the node at p only while its user id is 0: later calls leave the first data in place and
// still return true. False means p is unusable or has no node.
bool CGrafoObject::SetNodeDataAt(const T_POINT2D& p, uintptr_t userId, const QString& name)
{
    if (!IsUsableReal(p.X) || !IsUsableReal(p.Y))
        return false;
    CNodeObject* n = FindNodeAt(p);
    if (!n)
        return false;
    if (n->GetUserId() == 0) {
        n->SetUserId(userId);
        n->SetName(name);
    }
    return true;
}

// Removes nodes with a single link until none is left, since a dead end bounds no face. Each
// removal can leave the neighbour with one link, hence the repeat: a ring with a tail loses the
// tail and keeps the ring. Nodes without links stay.
void CGrafoObject::PruneDanglingNodes()
{
    bool removed = true;
    while (removed) {
        removed = false;
        for (size_t i = m_nodes.size(); i-- > 0;) {
            CNodeObject* n = m_nodes[i].get();
            if (n->GetLinkCount() != 1)
                continue;
            // The neighbour must drop its pointer, and the index its entry, while the node still
            // exists.
            if (CNodeObject* neighbour = n->GetLinkedNode(0))
                neighbour->RemoveLink(n);
            UnindexNode(n);
            m_nodes[i].reset();
            removed = true;
        }
        m_nodes.erase(std::remove(m_nodes.begin(), m_nodes.end(), nullptr), m_nodes.end());
    }
}

// Must run before nodes are destroyed, since the faces point at them. The index holds positions in
// m_faces, so both are emptied together.
void CGrafoObject::ClearFaces()
{
    m_faces.clear();
    m_faceIndex.clear();
}

void CGrafoObject::ClearNodes()
{
    m_nodes.clear();
    m_cells.clear();
}

// ---- faces

int CGrafoObject::GetFaceNodeCount(int face) const
{
    return face >= 0 && face < GetFaceCount() ? int(m_faces[size_t(face)]->size()) : 0;
}

// Gives the k-th node of a face and, in attr1 and attr2, the data of the link leading to it from
// the previous node; for k = 0 that is the last node, which closes the cycle. On false, point is
// undefined and the other outputs are untouched.
bool CGrafoObject::GetFaceNode(int face, int k, T_POINT3D& point, uintptr_t& userId, uint32_t& attr1,
                               uint32_t& attr2) const
{
    point = {UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL};
    const int n = GetFaceNodeCount(face);
    if (k < 0 || k >= n)
        return false;
    const TNodePath& f = *m_faces[size_t(face)];
    CNodeObject* node = f[size_t(k)];
    if (!node)
        return false;
    point = node->GetPosition();
    userId = node->GetUserId();
    if (CNodeObject* prev = f[size_t(k == 0 ? n - 1 : k - 1)])
        prev->GetLinkData(node, attr1, attr2);
    return true;
}

// Polygons of up to kPolygonBufferSize points share one member buffer, so a second must not be
// acquired before the first is released. Larger ones are allocated, and ReleasePolygonBuffer tells
// them apart by address.
T_POINT2D* CGrafoObject::AcquirePolygonBuffer(int n)
{
    return n <= kPolygonBufferSize ? m_polygonBuffer : new T_POINT2D[size_t(std::max(n, 1))];
}

void CGrafoObject::ReleasePolygonBuffer(T_POINT2D* buffer)
{
    if (buffer != m_polygonBuffer)
        delete[] buffer;
}

T_POINT2D* CGrafoObject::BuildPolygon(const TNodePath& path)
{
    T_POINT2D* poly = AcquirePolygonBuffer(int(path.size()));
    for (size_t i = 0; i < path.size(); ++i)
        poly[i] = path[i] ? path[i]->GetPlanPosition() : T_POINT2D{UNDEFINED_REAL, UNDEFINED_REAL};
    return poly;
}

// The result tells whether target lies inside; the area is a separate output, computed even
// without a target. Fewer than three nodes give area 0 and false.
bool CGrafoObject::GetPathPolygonArea(const TNodePath& path, const T_POINT2D* target, double& area)
{
    area = 0;
    const int n = int(path.size());
    if (n < 3)
        return false;
    T_POINT2D* poly = BuildPolygon(path);
    lcPolygonArea2d(poly, n, area);
    const bool inside = target && lcInPolyL(*target, poly, n, false);
    ReleasePolygonBuffer(poly);
    return inside;
}

double CGrafoObject::GetFaceArea(int face)
{
    double area = 0;
    if (face >= 0 && face < GetFaceCount())
        GetPathPolygonArea(*m_faces[size_t(face)], nullptr, area);
    return area;
}

// Tries points half way between a vertex and the middle of its two neighbours until one lies
// inside. For the triangle (0,0), (4,0), (0,4), k = 1 gives m = (0,2) and q = (2,1), which is
// inside. At a reflex corner q can fall outside, so the next vertex is tried.
bool CGrafoObject::GetFaceInnerPoint(int face, T_POINT2D& point)
{
    point = {UNDEFINED_REAL, UNDEFINED_REAL};
    const int n = GetFaceNodeCount(face);
    if (n < 3)
        return false;
    T_POINT2D* poly = BuildPolygon(*m_faces[size_t(face)]);
    bool found = false;
    for (int k = 1; k <= n - 2 && !found; ++k) {
        const T_POINT2D m{(poly[k - 1].X + poly[k + 1].X) / 2, (poly[k - 1].Y + poly[k + 1].Y) / 2};
        const T_POINT2D q{(poly[k].X + m.X) / 2, (poly[k].Y + m.Y) / 2};
        if (lcInPolyL(q, poly, n, false)) {
            point = q;
            found = true;
        }
    }
    ReleasePolygonBuffer(poly);
    return found;
}

// ---- searches

void CGrafoObject::SetSearchLimits(int64_t maxMilliseconds, int64_t maxWalkSteps, int maxPathLength)
{
    // Zero or a negative value switches the time or step limit off; the path length stays at 3 or
    // more, the shortest cycle that bounds an area.
    m_maxMilliseconds = std::max<int64_t>(0, maxMilliseconds);
    m_maxWalkSteps = std::max<int64_t>(0, maxWalkSteps);
    m_maxPathLength = std::max(3, maxPathLength);
}

// Counts one step and sets m_stop once a limit is passed. The clock is read only every 1024 steps,
// so a time limit is noticed with that delay.
bool CGrafoObject::SearchBudgetSpent()
{
    ++m_walkSteps;
    if (m_maxWalkSteps > 0 && m_walkSteps > m_maxWalkSteps) {
        m_outcome = ESearchOutcome::GaveUpSize;
        m_stop = true;
    } else if (m_maxMilliseconds > 0 && (m_walkSteps & 1023) == 0 && std::chrono::steady_clock::now() > m_deadline) {
        m_outcome = ESearchOutcome::GaveUpTime;
        m_stop = true;
    }
    return m_stop;
}

// Traces the faces by following half-edges, one for each direction of a link. Those leaving node i
// fill from and to at first[i] up to first[i + 1] - 1; with degrees 2, 3 and 2, first is 0, 2, 5,
// 7. When the budget runs out, the faces found so far are returned.
std::vector<TNodePath> CGrafoObject::CandidateFaces()
{
    std::vector<TNodePath> faces;
    const int n = GetNodeCount();
    std::vector<int> indexById(size_t(m_lastNodeId) + 1, -1);
    for (int i = 0; i < n; ++i)
        indexById[size_t(m_nodes[size_t(i)]->GetId())] = i;

    // Half-edges leaving each node, by direction angle (counter-clockwise from east).
    std::vector<int> first(size_t(n) + 1, 0), from, to;
    std::vector<std::pair<double, int>> around;
    for (int i = 0; i < n; ++i) {
        const CNodeObject* node = m_nodes[size_t(i)].get();
        const T_POINT2D at = node->GetPlanPosition();
        around.clear();
        for (int l = 0; l < node->GetLinkCount(); ++l) {
            const CNodeObject* other = node->GetLinkedNode(l);
            if (!other || other == node)
                continue; // a zero-length edge bounds nothing
            const int j = indexById[size_t(other->GetId())];
            if (j < 0 || std::any_of(around.begin(), around.end(), [j](const auto& a) { return a.second == j; }))
                continue;
            const T_POINT2D o = other->GetPlanPosition();
            around.push_back({std::atan2(o.Y - at.Y, o.X - at.X), j});
        }
        std::sort(around.begin(), around.end());
        for (const auto& a : around) {
            from.push_back(i);
            to.push_back(a.second);
        }
        first[size_t(i) + 1] = int(to.size());
    }
    const int halfEdges = int(to.size());
    // The twin is the same edge in the opposite direction; it stays -1 when the other node has no
    // link back.
    std::vector<int> twin(size_t(halfEdges), -1);
    for (int h = 0; h < halfEdges; ++h)
        for (int k = first[size_t(to[size_t(h)])]; k < first[size_t(to[size_t(h)]) + 1]; ++k)
            if (to[size_t(k)] == from[size_t(h)]) {
                twin[size_t(h)] = k;
                break;
            }

    // Each side of each edge once: arriving at a node, the face on the left goes on along the next
    // edge clockwise from the one it came by.
    std::vector<char> used(size_t(halfEdges), 0);
    // Holds the h0 of the last walk through each node, so it need not be cleared between walks.
    std::vector<int> seen(size_t(n), -1);
    TNodePath cycle;
    for (int h0 = 0; h0 < halfEdges; ++h0) {
        if (used[size_t(h0)])
            continue;
        cycle.clear();
        bool simple = true;
        int h = h0;
        while (h >= 0 && !used[size_t(h)]) {
            if (SearchBudgetSpent())
                return faces;
            used[size_t(h)] = 1;
            const int o = from[size_t(h)];
            if (seen[size_t(o)] == h0)
                simple = false; // the boundary touches itself: not a simple cycle
            seen[size_t(o)] = h0;
            cycle.push_back(m_nodes[size_t(o)].get());
            const int t = twin[size_t(h)];
            if (t < 0) {
                h = -1;
                break;
            }
            const int v = to[size_t(h)], deg = first[size_t(v) + 1] - first[size_t(v)];
            // The half-edges of v are sorted counter-clockwise, so one place back from the twin is
            // the next clockwise, with wrap-around: of three edges, arriving by position 0 leaves
            // by (0 + 3 - 1) % 3 = 2.
            h = first[size_t(v)] + (t - first[size_t(v)] + deg - 1) % deg;
        }
        if (h != h0 || !simple || cycle.size() < 3)
            continue;
        // Counter-clockwise cycles bound a face; the clockwise ones are outlines seen from outside.
        double twiceArea = 0;
        // Sums a fan of triangles from the first node, in coordinates relative to it, which keeps
        // the products small far from the origin. The square (0,0), (1,0), (1,1), (0,1) gives 1 +
        // 1 = 2; reversed it gives -2 and is dropped.
        const T_POINT2D o = cycle[0]->GetPlanPosition();
        for (size_t i = 1; i + 1 < cycle.size(); ++i) {
            const T_POINT2D a = cycle[i]->GetPlanPosition(), b = cycle[i + 1]->GetPlanPosition();
            twiceArea += (a.X - o.X) * (b.Y - o.Y) - (b.X - o.X) * (a.Y - o.Y);
        }
        if (twiceArea > 0 && IsValidFace(cycle))
            faces.push_back(cycle);
    }
    return faces;
}

namespace {

// How late the exhaustive search would take the step from node to other: the branches (the second,
// third, ... link) come before the first link.
int BranchRank(const CNodeObject* node, const CNodeObject* other)
{
    // With three links, links 1 and 2 rank 1 and 2 and link 0 ranks 3; a node that is not linked
    // ranks 4.
    for (int l = 0; l < node->GetLinkCount(); ++l)
        if (node->GetLinkedNode(l) == other)
            return l == 0 ? node->GetLinkCount() : l;
    return node->GetLinkCount() + 1;
}

// The cycle from start, in the direction whose first step the search would take first.
TNodePath FromStart(const TNodePath& cycle, const CNodeObject* start)
{
    // start must be on the cycle. With four nodes and k = 1 the order is 1, 2, 3, 0 forward and 1,
    // 0, 3, 2 backward.
    const size_t n = cycle.size();
    const size_t k = size_t(std::find(cycle.begin(), cycle.end(), start) - cycle.begin());
    const bool forward = BranchRank(start, cycle[(k + 1) % n]) <= BranchRank(start, cycle[(k + n - 1) % n]);
    TNodePath path;
    path.reserve(n);
    for (size_t i = 0; i < n; ++i)
        path.push_back(cycle[forward ? (k + i) % n : (k + n - i) % n]);
    return path;
}

bool SearchedEarlier(const TNodePath& a, const TNodePath& b)
{
    // The first step whose rank differs decides; when one path runs along the other, the shorter
    // comes first.
    for (size_t i = 0; i + 1 < a.size() && i + 1 < b.size(); ++i) {
        const int ra = BranchRank(a[i], a[i + 1]), rb = BranchRank(b[i], b[i + 1]);
        if (ra != rb)
            return ra < rb;
    }
    return a.size() < b.size();
}

} // namespace

// Without a target every new face is stored. With one, only the smallest face found so far that
// contains it is kept: a smaller one replaces it, so at most one is held.
void CGrafoObject::AcceptFace(TNodePath face)
{
    if (IsKnownFace(face))
        return;
    if (!m_target) {
        ++m_acceptedFaces;
        RecordFaceOnNodes(face);
        StoreFace(std::make_unique<TNodePath>(std::move(face)));
        return;
    }
    // Every face is counted on its nodes, stored or not: each is met once, so none is counted twice.
    RecordFaceOnNodes(face);
    double area;
    if (GetPathPolygonArea(face, m_target, area) && area < m_bestArea) {
        if (m_acceptedFaces > 0)
            DropLastFace();
        m_bestArea = area;
        m_acceptedFaces = 1;
        StoreFace(std::make_unique<TNodePath>(std::move(face)));
    }
}

// Returns the number of stored faces; m_outcome tells how the search ended. Candidates are traced
// first, then accepted in a fixed order. The progress and target pointers are used only during the
// call and reset by finish.
int CGrafoObject::FindFaces(const T_POINT2D* target, IProgressInterface* progress)
{
    m_progress = progress;
    m_target = target;
    m_acceptedFaces = 0;
    m_completeNodes = 0;
    m_walkSteps = 0;
    m_outcome = ESearchOutcome::Finished;
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_maxMilliseconds);
    ClearFaces();
    PruneDanglingNodes();
    // Adds the outer side to the face counts of the boundary nodes; CandidateFaces leaves out that
    // outline.
    WalkOuterBoundary(nullptr);
    const int n = GetNodeCount();
    m_bestArea = DBL_MAX;
    // Cleared before CandidateFaces, whose budget check may set it and so skip the passes below.
    m_stop = false;

    const std::vector<TNodePath> candidates = CandidateFaces();
    std::vector<int> indexById(size_t(m_lastNodeId) + 1, -1);
    for (int i = 0; i < n; ++i)
        indexById[size_t(m_nodes[size_t(i)]->GetId())] = i;
    std::vector<std::vector<int>> facesAt(static_cast<size_t>(n));
    for (size_t f = 0; f < candidates.size(); ++f)
        for (const CNodeObject* node : candidates[f])
            facesAt[size_t(indexById[size_t(node->GetId())])].push_back(int(f));
    std::vector<char> taken(candidates.size(), 0);

    auto finish = [&](bool allComplete) {
        if (allComplete) {
            // Complete nodes end the search early; a face the counts missed is still taken.
            for (size_t f = 0; f < candidates.size(); ++f)
                if (!taken[f] && int(candidates[f].size()) <= m_maxPathLength) {
                    taken[f] = 1;
                    const CNodeObject* start = *std::min_element(
                        candidates[f].begin(), candidates[f].end(),
                        [](const CNodeObject* a, const CNodeObject* b) { return a->GetId() < b->GetId(); });
                    AcceptFace(FromStart(candidates[f], start));
                }
        }
        // Finished only when every face was looked at.
        if (m_outcome == ESearchOutcome::Finished) {
            // A spent budget has already set another outcome, so m_stop here comes from the
            // progress object.
            if (m_stop)
                m_outcome = ESearchOutcome::Stopped;
            else if (std::find(taken.begin(), taken.end(), 0) != taken.end())
                m_outcome = ESearchOutcome::GaveUpSize; // faces longer than the path cap were left
        }
        m_progress = nullptr;
        m_target = nullptr;
        return GetFaceCount();
    };
    // Passes of growing length and start nodes in node order, as an exhaustive search takes them: small
    // faces first, and the order of the stored faces that callers know.
    std::vector<TNodePath> fromHere;
    for (int limit : {9, 17, 32, n}) {
        // With a cap of 20 the passes are 9, 17, 20 and 20: a face of 12 nodes waits for the
        // second pass, and one of 25 is never taken.
        limit = std::min(limit, m_maxPathLength);
        m_pathLengthLimit = limit;
        for (int j = 0; j < n && !m_stop; ++j) {
            CNodeObject* node = m_nodes[size_t(j)].get();
            if (!node->IsComplete()) {
                fromHere.clear();
                for (int f : facesAt[size_t(j)])
                    if (!taken[size_t(f)] && int(candidates[size_t(f)].size()) <= limit) {
                        // Marked by the first node that takes it, since the face is listed under
                        // all its nodes.
                        taken[size_t(f)] = 1;
                        fromHere.push_back(FromStart(candidates[size_t(f)], node));
                    }
                std::sort(fromHere.begin(), fromHere.end(), SearchedEarlier);
                for (TNodePath& face : fromHere)
                    AcceptFace(std::move(face));
                if (m_completeNodes >= n)
                    return finish(true);
            }
            if (m_progress)
                m_progress->SetPercent(int(j * 100.0 / n), &m_stop);
        }
    }
    if (m_progress)
        m_progress->SetPercent(100, &m_stop);
    return finish(false);
}

void CGrafoObject::RecordFaceOnNodes(const TNodePath& path)
{
    for (CNodeObject* n : path) {
        if (!n)
            continue;
        n->AddFace();
        if (n->IsComplete())
            ++m_completeNodes;
    }
}

// A key that a cycle keeps whatever its start and direction: its length and its set of node ids.
uint64_t CGrafoObject::FaceKey(const TNodePath& path)
{
    // The sums do not depend on order, and unsigned overflow just wraps. Different cycles can
    // share a key, so IsKnownFace confirms a match with IsSameFace.
    uint64_t sum = 0, mix = 0;
    for (const CNodeObject* n : path) {
        const uint64_t id = n ? uint64_t(n->GetId()) : 0;
        sum += id;
        mix += id * 0x9E3779B97F4A7C15ull ^ (id >> 7);
    }
    return (sum * 1000003ull) ^ (mix * 31) ^ path.size();
}

void CGrafoObject::StoreFace(std::unique_ptr<TNodePath> path)
{
    m_faceIndex.emplace(FaceKey(*path), m_faces.size());
    m_faces.push_back(std::move(path));
}

// Only the last face can go without shifting the positions stored in the index. Others may share
// its key, so the entry is picked by position.
void CGrafoObject::DropLastFace()
{
    if (m_faces.empty())
        return;
    const size_t last = m_faces.size() - 1;
    auto range = m_faceIndex.equal_range(FaceKey(*m_faces[last]));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == last) {
            m_faceIndex.erase(it);
            break;
        }
    m_faces.pop_back();
}

bool CGrafoObject::IsKnownFace(const TNodePath& path) const
{
    auto range = m_faceIndex.equal_range(FaceKey(path));
    for (auto it = range.first; it != range.second; ++it)
        if (IsSameFace(*m_faces[it->second], path))
            return true;
    return false;
}

// Compares two cycles whatever their start and direction; each node must occur once. For face 1,
// 2, 3, 4 and path 3, 2, 1, 4, node 1 is at start 2 and node 2 comes before it, so step is -1;
// going on backwards gives 3 and 4, the same face.
bool CGrafoObject::IsSameFace(const TNodePath& face, const TNodePath& path)
{
    const size_t n = face.size();
    if (n != path.size())
        return false;
    if (n < 2)
        return face == path;
    const auto k = std::find(path.begin(), path.end(), face[0]);
    if (k == path.end())
        return false;
    const size_t start = size_t(k - path.begin());
    int step;
    if (path[(start + 1) % n] == face[1])
        step = 1;
    else if (path[(start + n - 1) % n] == face[1])
        step = -1;
    else
        return false;
    for (size_t i = 2; i < n; ++i)
        if (path[step > 0 ? (start + i) % n : (start + n - i) % n] != face[i])
            return false;
    return true;
}

// Rejects a cycle with a spike or one that another link enters. Only nodes with more than two
// links can have such a link, and its middle point is tested against the polygon. With two nodes
// or fewer nothing is checked and the answer is true.
bool CGrafoObject::IsValidFace(const TNodePath& path)
{
    const int n = int(path.size());
    if (n <= 2)
        return true;
    T_POINT2D* poly = BuildPolygon(path);
    bool valid = !PolygonHasSpike(poly, n);
    for (int i = 0; i < n && valid; ++i) {
        const CNodeObject* node = path[size_t(i)];
        if (!node || node->GetLinkCount() <= 2)
            continue;
        const CNodeObject* prev = path[size_t(i == 0 ? n - 1 : i - 1)];
        const CNodeObject* next = path[size_t((i + 1) % n)];
        const T_POINT2D at = node->GetPlanPosition();
        for (int l = 0; l < node->GetLinkCount() && valid; ++l) {
            const CNodeObject* other = node->GetLinkedNode(l);
            if (!other || other == node || other == prev || other == next)
                continue;
            const T_POINT2D o = other->GetPlanPosition();
            if (PolygonHasEdge(o, at, poly, n))
                continue;
            if (std::fabs(o.X - at.X) <= kShortLink && std::fabs(o.Y - at.Y) <= kShortLink)
                continue;
            // Another edge of the graph runs into the cycle: it is not a face.
            if (lcInPolyL({(o.X + at.X) / 2, (o.Y + at.Y) / 2}, poly, n, false))
                valid = false;
        }
    }
    ReleasePolygonBuffer(poly);
    return valid;
}

// A spike is a side walked out and straight back, so the vertices before and after its tip
// coincide. The first test covers the two pairs that wrap around the end, the loop the rest.
bool CGrafoObject::PolygonHasSpike(const T_POINT2D* v, int n)
{
    if (n < 2)
        return false;
    if (Near(v[0], v[n - 2], kSpikeTolerance) || Near(v[1], v[n - 1], kSpikeTolerance))
        return true;
    for (int i = 0; i + 2 < n; ++i)
        if (Near(v[i], v[i + 2], kSpikeTolerance))
            return true;
    return false;
}

bool CGrafoObject::PolygonHasEdge(const T_POINT2D& a, const T_POINT2D& b, const T_POINT2D* v, int n)
{
    // Finds a followed by b, in that direction only. The closing pair is not compared; IsValidFace
    // passes over a node's neighbours on the cycle before asking.
    for (int k = 1; k < n; ++k)
        if (Near(v[k - 1], a, kSpikeTolerance) && Near(v[k], b, kSpikeTolerance))
            return true;
    return false;
}

// Starts at the leftmost node, which lies on the outline, and picks each next link by angle from
// the one it came by. Each node entered gets one more face, even when path is null.
void CGrafoObject::WalkOuterBoundary(TNodePath* path)
{
    if (path)
        path->clear();
    if (GetNodeCount() < 3)
        return;
    CNodeObject* S = m_nodes[0].get();
    for (const auto& n : m_nodes)
        if (n->GetPlanPosition().X < S->GetPlanPosition().X)
            S = n.get();
    S->AddFace();
    if (path)
        path->push_back(S);

    auto azimuth = [](const CNodeObject* from, const CNodeObject* to) {
        return angRound0_2PIGRE(lcAzimut(from->GetPlanPosition(), to->GetPlanPosition()));
    };
    CNodeObject* C = nullptr;
    double best = DBL_MAX;
    int cursor = 0;
    for (CNodeObject* nb = S->NextAvailableNeighbour(cursor, nullptr); nb;
         nb = S->NextAvailableNeighbour(cursor, nullptr)) {
        const double a = azimuth(S, nb);
        if (a < best) {
            best = a;
            C = nb;
        }
    }
    CNodeObject* R = S;
    while (C && C != S) {
        C->AddFace();
        if (path)
            path->push_back(C);
        // Angles are measured on from the way back to R: with back = 3.0, a neighbour at 2.0 is
        // raised by PIGRE2 and loses to one at 4.0.
        const double back = azimuth(C, R);
        CNodeObject* next = nullptr;
        best = DBL_MAX;
        cursor = 0;
        for (CNodeObject* nb = C->NextAvailableNeighbour(cursor, R); nb; nb = C->NextAvailableNeighbour(cursor, R)) {
            double a = azimuth(C, nb);
            if (a < back)
                a += PIGRE2;
            if (a < best) {
                best = a;
                next = nb;
            }
        }
        // Stopping here keeps S from being counted twice. Without a next node, C becomes null and
        // the loop ends.
        if (next == S)
            break;
        R = C;
        C = next;
    }
}

// Stores the outline as the only face, read like others through GetFaceNode. Dangling nodes are
// pruned first, which changes the graph. False when the walk met fewer than three nodes.
bool CGrafoObject::FindOuterBoundary()
{
    m_progress = nullptr;
    m_target = nullptr;
    m_completeNodes = 0;
    m_acceptedFaces = 0;
    m_outcome = ESearchOutcome::Finished;
    ClearFaces();
    PruneDanglingNodes();
    auto path = std::make_unique<TNodePath>();
    WalkOuterBoundary(path.get());
    if (path->size() < 3)
        return false;
    ++m_acceptedFaces;
    StoreFace(std::move(path));
    return true;
}
