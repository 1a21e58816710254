/*
 * Judges a finished mesh from outside, by walking its triangle slots and reading back corners,
 * links and constraint flags. One check gathers error texts: the local rules of each live triangle
 * first, then Euler's formula over the distinct edges, then the Delaunay condition, which needs
 * the exact integer predicates. Another check follows constrained edges from one vertex to
 * another. The mesh is not changed, and an empty error list means that the checks asked for have
 * passed.
 */
#include "TinCheck.h"

#include <algorithm>
#include <queue>

namespace tincheck {

std::set<std::pair<uint32_t, uint32_t>> Edges(const tin::CTinMesh& m)
{
    std::set<std::pair<uint32_t, uint32_t>> e;
    // Slots can hold dead triangles, so the walks here go by slot and skip those that are not
    // alive.
    for (uint32_t t = 0; t < m.TriangleSlots(); ++t) {
        if (!m.TriangleAlive(t))
            continue;
        for (int i = 0; i < 3; ++i) {
            uint32_t u = m.Corner(t, i), w = m.Corner(t, (i + 1) % 3);
            // The smaller handle goes first, so an edge shared by two triangles enters the set
            // once: 5-2 and 2-5 both become {2, 5}.
            if (u > w)
                std::swap(u, w);
            e.insert({u, w});
        }
    }
    return e;
}

// Without exact, orientation is judged in doubles and both Delaunay checks are left out, whatever
// the delaunay flag says.
std::vector<std::string> CheckMesh(const tin::CTinMesh& m, const SExact* exact, bool delaunay, int expectedHoles)
{
    std::vector<std::string> err;
    std::set<uint32_t> used;
    uint32_t alive = 0;
    for (uint32_t t = 0; t < m.TriangleSlots(); ++t) {
        if (!m.TriangleAlive(t))
            continue;
        ++alive;
        const tin::SVertex &a = m.Vertex(m.Corner(t, 0)), &b = m.Vertex(m.Corner(t, 1)), &c = m.Vertex(m.Corner(t, 2));
        for (int i = 0; i < 3; ++i) {
            used.insert(m.Corner(t, i));
            const uint32_t n = m.Neighbor(t, i);
            if (n == tin::kNone)
                continue;
            // A link names a triangle and its side in one number, 3 * triangle + side: 7 is side 1
            // of triangle 2. Side i lies opposite corner i, between corners i + 1 and i + 2,
            // modulo 3.
            const uint32_t t2 = n / 3;
            if (!m.TriangleAlive(t2) || m.Neighbor(t2, n % 3) != 3 * t + i) {
                err.push_back("neighbour link broken at triangle " + std::to_string(t));
                // The edge comparison below makes sense only across a link that points both ways.
                continue;
            }
            // the shared edge has the same two vertices, reversed
            if (m.Corner(t2, (n % 3 + 1) % 3) != m.Corner(t, (i + 2) % 3) ||
                m.Corner(t2, (n % 3 + 2) % 3) != m.Corner(t, (i + 1) % 3))
                err.push_back("neighbour edge mismatch at triangle " + std::to_string(t));
            if (m.EdgeConstrained(t, i) != m.EdgeConstrained(t2, n % 3))
                err.push_back("constraint flag differs on the two sides");
        }
        if (exact) {
            if (exact->Orient(a, b, c) <= 0)
                err.push_back("triangle " + std::to_string(t) + " not counter-clockwise");
        } else {
            const double o = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            // Written as a negation so that a NaN from bad coordinates is reported too.
            if (!(o > 0))
                err.push_back("triangle " + std::to_string(t) + " not counter-clockwise");
        }
    }
    if (alive != m.TriangleCount())
        err.push_back("triangle count differs from the walk");
    // Euler over the walks: V - E + F = 1 - holes for each connected piece (one piece expected)
    const auto edges = Edges(m);
    // F counts the triangles without the outer face: one triangle gives 3 - 3 + 1 = 1, and a ring
    // around one hole gives 0.
    const long long euler = (long long)used.size() - (long long)edges.size() + alive;
    if (alive && euler != 1 - expectedHoles)
        err.push_back("Euler characteristic " + std::to_string(euler));
    if (delaunay && exact) {
        // brute force: no vertex strictly inside any triangle's circumcircle, unless a constrained
        // edge separates... only unconstrained meshes are checked this way
        for (uint32_t t = 0; t < m.TriangleSlots(); ++t) {
            if (!m.TriangleAlive(t))
                continue;
            const tin::SVertex &a = m.Vertex(m.Corner(t, 0)), &b = m.Vertex(m.Corner(t, 1)),
                               &c = m.Vertex(m.Corner(t, 2));
            // Only corners of live triangles are tried. A vertex exactly on the circle gives 0 and
            // passes, so co-circular points may be joined by any diagonal.
            for (uint32_t v : used)
                if (exact->InCircle(a, b, c, m.Vertex(v)) > 0) {
                    err.push_back("vertex " + std::to_string(v) + " inside circumcircle of triangle " +
                                  std::to_string(t));
                    break;
                }
        }
    } else if (exact) {
        // constrained Delaunay: every unconstrained edge is locally Delaunay
        for (uint32_t t = 0; t < m.TriangleSlots(); ++t) {
            if (!m.TriangleAlive(t))
                continue;
            for (int i = 0; i < 3; ++i) {
                const uint32_t n = m.Neighbor(t, i);
                // Hull edges have no vertex across them, and a breakline may break the Delaunay
                // condition.
                if (n == tin::kNone || m.EdgeConstrained(t, i))
                    continue;
                const tin::SVertex &a = m.Vertex(m.Corner(t, 0)), &b = m.Vertex(m.Corner(t, 1)),
                                   &c = m.Vertex(m.Corner(t, 2));
                // n % 3 is also the corner of the neighbour opposite the shared edge, the one
                // vertex that this local test needs.
                if (exact->InCircle(a, b, c, m.Vertex(m.Corner(n / 3, n % 3))) > 0)
                    err.push_back("edge not locally Delaunay in triangle " + std::to_string(t));
            }
        }
    }
    if (err.size() > 10)
        err.resize(10);
    return err;
}

// Walks from vertex to vertex, choosing at each the constrained neighbour on the segment that lies
// furthest along it. Equal handles answer true without a step.
bool ConstraintIsChain(const tin::CTinMesh& m, uint32_t from, uint32_t to)
{
    // Follow constrained edges from 'from' staying on the segment until 'to'.
    std::map<uint32_t, std::vector<uint32_t>> adj;
    for (uint32_t t = 0; t < m.TriangleSlots(); ++t) {
        if (!m.TriangleAlive(t))
            continue;
        for (int i = 0; i < 3; ++i)
            if (m.EdgeConstrained(t, i)) {
                const uint32_t u = m.Corner(t, (i + 1) % 3), w = m.Corner(t, (i + 2) % 3);
                adj[u].push_back(w);
                adj[w].push_back(u);
            }
    }
    const tin::SVertex &A = m.Vertex(from), &B = m.Vertex(to);
    const double len = std::hypot(B.x - A.x, B.y - A.y);
    // Handle 0 stands for no vertex, so at the start no neighbour is ruled out as the previous
    // one.
    uint32_t cur = from, prev = 0;
    // The guard ends a walk that would otherwise circle for ever.
    for (int guard = 0; guard < 100000 && cur != to; ++guard) {
        uint32_t next = 0;
        double best = -1;
        for (uint32_t w : adj[cur]) {
            if (w == prev)
                continue;
            const tin::SVertex& W = m.Vertex(w);
            // on the segment (within rounding of made crossing vertices) and closer to 'to'
            const double dist = std::fabs((B.x - A.x) * (W.y - A.y) - (B.y - A.y) * (W.x - A.x)) / len;
            // Distance from 'from' measured along the segment: on a segment from (0, 0) to (10, 0)
            // the vertex (4, 0) gives 4.
            const double along = ((W.x - A.x) * (B.x - A.x) + (W.y - A.y) * (B.y - A.y)) / len;
            if (dist < 1e-6 && along > best) {
                best = along;
                next = w;
            }
        }
        // No constrained edge goes on along the segment: the chain is broken here.
        if (!next)
            return false;
        prev = cur;
        cur = next;
    }
    return cur == to;
}

} // namespace tincheck
