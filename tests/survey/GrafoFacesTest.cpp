// The face search checked against a half-edge enumeration of the same drawing written here: every face
// of grids with merged blocks, an island, a tail, a duplicate and a zero-length edge, and for a point
// inside each face the smallest face around it.
#include "survey/geometry/GrafoObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

using Pt = std::pair<double, double>;
using Poly = std::vector<Pt>;
struct Seg {
    Pt a, b;
};

// Reference: the faces of the planar map of the segments (ends meet exactly), dead ends removed, as
// the counter-clockwise boundaries that do not touch themselves.
std::vector<Poly> ReferenceFaces(const std::vector<Seg>& segs)
{
    std::map<Pt, std::set<Pt>> adj;
    for (const Seg& s : segs)
        if (s.a != s.b) {
            adj[s.a].insert(s.b);
            adj[s.b].insert(s.a);
        }
    for (bool pruned = true; pruned;) {
        pruned = false;
        for (auto it = adj.begin(); it != adj.end();)
            if (it->second.size() == 1) {
                adj[*it->second.begin()].erase(it->first);
                it = adj.erase(it);
                pruned = true;
            } else {
                ++it;
            }
    }
    std::map<Pt, std::vector<Pt>> sorted; // neighbours counter-clockwise from east
    for (auto& [p, ns] : adj) {
        std::vector<Pt> v(ns.begin(), ns.end());
        std::sort(v.begin(), v.end(), [&p = p](const Pt& a, const Pt& b) {
            return std::atan2(a.second - p.second, a.first - p.first) <
                   std::atan2(b.second - p.second, b.first - p.first);
        });
        sorted[p] = v;
    }
    std::set<std::pair<Pt, Pt>> done;
    std::vector<Poly> faces;
    for (auto& [p, ns] : sorted)
        for (const Pt& q : ns) {
            if (done.count({p, q}))
                continue;
            Poly cycle;
            Pt u = p, v = q;
            while (done.insert({u, v}).second) {
                cycle.push_back(u);
                const auto& around = sorted[v];
                const size_t k = size_t(std::find(around.begin(), around.end(), u) - around.begin());
                const Pt w = around[(k + around.size() - 1) % around.size()]; // next clockwise
                u = v;
                v = w;
            }
            double a2 = 0;
            for (size_t i = 0; i < cycle.size(); ++i) {
                const Pt& s = cycle[i];
                const Pt& t = cycle[(i + 1) % cycle.size()];
                a2 += (s.first - cycle[0].first) * (t.second - cycle[0].second) -
                      (t.first - cycle[0].first) * (s.second - cycle[0].second);
            }
            const std::set<Pt> distinct(cycle.begin(), cycle.end());
            if (a2 > 0 && distinct.size() == cycle.size())
                faces.push_back(cycle);
        }
    return faces;
}

// A face as a cycle that does not depend on its start or direction.
Poly Canonical(Poly f)
{
    std::rotate(f.begin(), std::min_element(f.begin(), f.end()), f.end());
    if (f.size() > 2 && f.back() < f[1])
        std::reverse(f.begin() + 1, f.end());
    return f;
}

Poly Stored(const CGrafoObject& g, int f)
{
    Poly out;
    for (int k = 0; k < g.GetFaceNodeCount(f); ++k) {
        T_POINT3D p;
        uintptr_t user;
        uint32_t a1, a2;
        EXPECT_TRUE(g.GetFaceNode(f, k, p, user, a1, a2));
        out.push_back({p.X, p.Y});
    }
    return Canonical(out);
}

double Area(const Poly& f)
{
    double a2 = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        const Pt& s = f[i];
        const Pt& t = f[(i + 1) % f.size()];
        a2 += (s.first - f[0].first) * (t.second - f[0].second) - (t.first - f[0].first) * (s.second - f[0].second);
    }
    return std::fabs(a2) / 2;
}

bool Inside(const Pt& p, const Poly& f)
{
    bool in = false;
    for (size_t i = 0, j = f.size() - 1; i < f.size(); j = i++)
        if ((f[i].second > p.second) != (f[j].second > p.second) &&
            p.first < f[j].first + (p.second - f[j].second) * (f[i].first - f[j].first) / (f[i].second - f[j].second))
            in = !in;
    return in;
}

struct SDrawing {
    const char* name;
    std::vector<Seg> segs;  // the drawing's planar map
    std::vector<Seg> noise; // also given to the graph: a duplicate and a zero-length edge
};

struct SBlock {
    int i, j, size; // lower-left cell and side in cells
};

// An n x n grid of unit cells (jittered, moved by an offset), without the inner edges of the blocks.
SDrawing GridWithBlocks(const char* name, int n, std::vector<SBlock> blocks, double jitter, Pt offset)
{
    auto P = [&](int i, int j) -> Pt {
        const double jx = jitter * std::sin(i * 12.9898 + j * 78.233), jy = jitter * std::cos(i * 39.425 + j * 11.135);
        return {offset.first + i + jx, offset.second + j + jy};
    };
    // An edge of the grid lies inside a block when its middle does.
    auto innerOfBlock = [&](int i0, int j0, int i1, int j1) {
        const double mx = (i0 + i1) / 2.0, my = (j0 + j1) / 2.0;
        return std::any_of(blocks.begin(), blocks.end(), [&](const SBlock& b) {
            return mx > b.i && mx < b.i + b.size && my > b.j && my < b.j + b.size;
        });
    };
    SDrawing d{name, {}, {}};
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j < n; ++j) {
            if (!innerOfBlock(i, j, i, j + 1))
                d.segs.push_back({P(i, j), P(i, j + 1)});
            if (!innerOfBlock(j, i, j + 1, i))
                d.segs.push_back({P(j, i), P(j + 1, i)});
        }
    d.noise.push_back(d.segs[d.segs.size() / 2]);
    const Pt z = P(1, 1);
    d.noise.push_back({z, {z.first + 0.01, z.second}});
    return d;
}

std::vector<SDrawing> Drawings()
{
    std::vector<SDrawing> out;
    out.push_back(GridWithBlocks("6x6, a 3x3 block", 6, {{1, 1, 3}}, 0, {0, 0}));
    out.push_back(GridWithBlocks("10x10, two blocks", 10, {{1, 1, 3}, {5, 4, 4}}, 0, {0, 0}));
    SDrawing j = GridWithBlocks("20x20 jittered at survey coordinates, island and tail", 20, {{3, 3, 5}, {12, 10, 4}},
                                0.1, {500000, 5000000});
    const double cx = 500000 + 5.5, cy = 5000000 + 5.5; // an island inside the first block
    j.segs.push_back({{cx, cy}, {cx + 1, cy}});
    j.segs.push_back({{cx + 1, cy}, {cx + 1, cy + 1}});
    j.segs.push_back({{cx + 1, cy + 1}, {cx, cy + 1}});
    j.segs.push_back({{cx, cy + 1}, {cx, cy}});
    j.segs.push_back({{cx, cy}, {cx + 1, cy + 1}});
    const Pt corner = j.segs[0].a; // a tail into the first cell
    j.segs.push_back({corner, {corner.first + 0.4, corner.second + 0.3}});
    out.push_back(j);
    return out;
}

void Build(CGrafoObject& g, const SDrawing& d)
{
    for (const auto* list : {&d.segs, &d.noise})
        for (const Seg& s : *list)
            ASSERT_TRUE(g.AddEdge("", {s.a.first, s.a.second, 0}, 0, "", {s.b.first, s.b.second, 0}, 0, 0, 0));
}

} // namespace

TEST(GrafoFaces, EveryFaceOfGridsWithMergedBlocks)
{
    for (const SDrawing& d : Drawings()) {
        SCOPED_TRACE(d.name);
        std::vector<Poly> expected;
        for (const Poly& f : ReferenceFaces(d.segs))
            expected.push_back(Canonical(f));
        std::sort(expected.begin(), expected.end());
        CGrafoObject g;
        Build(g, d);
        ASSERT_EQ(g.FindFaces(nullptr, nullptr), int(expected.size()));
        EXPECT_EQ(g.GetSearchOutcome(), CGrafoObject::ESearchOutcome::Finished);
        std::vector<Poly> found;
        for (int f = 0; f < g.GetFaceCount(); ++f)
            found.push_back(Stored(g, f));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
    }
}

TEST(GrafoFaces, APointInsideAnyFaceGivesTheSmallestFaceAroundIt)
{
    for (const SDrawing& d : Drawings()) {
        SCOPED_TRACE(d.name);
        const std::vector<Poly> faces = ReferenceFaces(d.segs);
        int missed = 0;
        for (const Poly& f : faces) {
            // Just left of the first edge's middle: inside the face (counter-clockwise).
            const double ex = f[1].first - f[0].first, ey = f[1].second - f[0].second;
            const Pt p{(f[0].first + f[1].first) / 2 - 1e-3 * ey, (f[0].second + f[1].second) / 2 + 1e-3 * ex};
            const Poly* smallest = nullptr;
            for (const Poly& o : faces)
                if (Inside(p, o) && (!smallest || Area(o) < Area(*smallest)))
                    smallest = &o;
            ASSERT_NE(smallest, nullptr);
            CGrafoObject g;
            Build(g, d);
            const T_POINT2D target{p.first, p.second};
            const int n = g.FindFaces(&target, nullptr);
            EXPECT_EQ(g.GetSearchOutcome(), CGrafoObject::ESearchOutcome::Finished);
            if (n != 1 || Stored(g, 0) != Canonical(*smallest))
                ++missed;
        }
        EXPECT_EQ(missed, 0) << "of " << faces.size() << " faces";
    }
}
