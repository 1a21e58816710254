#include "survey/geometry/GrafoObject.h"

#include "platform/numbers/RealValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct FakeProgress : IProgressInterface {
    std::vector<int> percents;
    int stopAfter = -1; // ask to stop at this call (0-based)
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    void SetTitle(const char16_t*) override {}
    void SetMessageLineCount(int) override {}
    void SetMessageLine(int, const char16_t*) override {}
    void SetPercent(int percent, bool* stop) override
    {
        if (int(percents.size()) == stopAfter)
            *stop = true;
        percents.push_back(percent);
    }
    void AddReportLine(int, const char16_t*) override {}
    void Begin() override {}
    void End() override {}
    void Suspend() override {}
    void Resume() override {}
    void SetMarquee(bool) override {}
    bool GetMarquee() override { return false; }
    bool IsHidden() override { return false; }
};

// Adds a segment; attribute 1 carries a tag so the face read-back can be checked.
void Edge(CGrafoObject& g, T_POINT2D a, T_POINT2D b, uint32_t tag = 0)
{
    ASSERT_TRUE(g.AddEdge("", {a.X, a.Y, 0}, 0, "", {b.X, b.Y, 0}, 0, tag, 0));
}

// The face's nodes as their plan positions, in face order.
std::vector<std::pair<double, double>> Face(const CGrafoObject& g, int f)
{
    std::vector<std::pair<double, double>> out;
    for (int k = 0; k < g.GetFaceNodeCount(f); ++k) {
        T_POINT3D p;
        uintptr_t user = 0;
        uint32_t a1 = 0, a2 = 0;
        EXPECT_TRUE(g.GetFaceNode(f, k, p, user, a1, a2));
        out.push_back({p.X, p.Y});
    }
    return out;
}

using Pts = std::vector<std::pair<double, double>>;

const T_POINT2D A{0, 0}, B{10, 0}, C{10, 10}, D{0, 10};

void Square(CGrafoObject& g, double lo, double hi)
{
    Edge(g, {lo, lo}, {hi, lo});
    Edge(g, {hi, lo}, {hi, hi});
    Edge(g, {hi, hi}, {lo, hi});
    Edge(g, {lo, hi}, {lo, lo});
}

// The square A, B, C, D with its edges added as AB, BC, CD, DA, and the diagonal AC last when asked.
void SquareABCD(CGrafoObject& g, bool diagonal = false)
{
    Edge(g, A, B, 1);
    Edge(g, B, C, 2);
    Edge(g, C, D, 3);
    Edge(g, D, A, 4);
    if (diagonal)
        Edge(g, A, C, 5);
}

// A grid of n x n unit cells.
void Grid(CGrafoObject& g, int n)
{
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j < n; ++j) {
            Edge(g, {double(j), double(i)}, {double(j + 1), double(i)});
            Edge(g, {double(i), double(j)}, {double(i), double(j + 1)});
        }
}

void Ring(CGrafoObject& g, int n, double radius = 10)
{
    for (int i = 0; i < n; ++i) {
        const double a0 = PIGRE2 * i / n, a1 = PIGRE2 * (i + 1) / n;
        Edge(g, {radius * std::cos(a0), radius * std::sin(a0)}, {radius * std::cos(a1), radius * std::sin(a1)});
    }
}

} // namespace

TEST(GrafoObject, ConstructionMergesNodesWithinTheWindow)
{
    CGrafoObject g;
    Edge(g, {0, 0}, {10, 0});
    Edge(g, {10.02, 0.01}, {10, 10}); // first end falls on (10, 0)
    EXPECT_EQ(g.GetNodeCount(), 3);
    EXPECT_EQ(g.GetNode(1)->GetLinkCount(), 2);
    EXPECT_EQ(g.GetNode(1)->GetPosition().X, 10); // the existing node keeps its position
    EXPECT_EQ(g.FindNodeAt({10.029, -0.029}), g.GetNode(1));
    EXPECT_EQ(g.FindNodeAt({10.031, 0}), nullptr);

    Edge(g, {0, 0}, {10, 0}); // the same edge again adds no link
    EXPECT_EQ(g.GetNode(0)->GetLinkCount(), 1);

    CGrafoObject self;
    Edge(self, {5, 5}, {5.02, 5});
    ASSERT_EQ(self.GetNodeCount(), 1);
    EXPECT_EQ(self.GetNode(0)->GetLinkCount(), 2); // two links to itself
    EXPECT_EQ(self.GetNode(0)->GetLinkedNode(0), self.GetNode(0));

    EXPECT_FALSE(g.AddEdge("", {1e46, 0, 0}, 0, "", {0, 0, 0}, 0, 0, 0));
    EXPECT_EQ(g.GetNodeCount(), 3);
    EXPECT_EQ(g.GetNode(0)->GetId(), 1);
    EXPECT_EQ(g.GetNode(2)->GetId(), 3);
}

TEST(GrafoObject, SetNodeDataKeepsAnExistingUserId)
{
    CGrafoObject g;
    ASSERT_TRUE(g.AddEdge("P1", {0, 0, 0}, 77, "", {10, 0, 0}, 0, 0, 0));
    EXPECT_TRUE(g.SetNodeDataAt({0.01, 0}, 99, "other"));
    EXPECT_EQ(g.GetNode(0)->GetUserId(), 77u);
    EXPECT_EQ(g.GetNode(0)->GetName(), "P1");
    EXPECT_TRUE(g.SetNodeDataAt({10, 0}, 55, "P2"));
    EXPECT_EQ(g.GetNode(1)->GetUserId(), 55u);
    EXPECT_EQ(g.GetNode(1)->GetName(), "P2");
    EXPECT_FALSE(g.SetNodeDataAt({5, 5}, 1, "none"));
    EXPECT_FALSE(g.SetNodeDataAt({UNDEFINED_REAL, 0}, 1, "none"));
}

TEST(GrafoObject, PruningRemovesDeadEnds)
{
    CGrafoObject path;
    Edge(path, {0, 0}, {1, 0});
    Edge(path, {1, 0}, {2, 0});
    path.PruneDanglingNodes(); // C, then B in the same pass; A stays without links
    ASSERT_EQ(path.GetNodeCount(), 1);
    EXPECT_EQ(path.GetNode(0)->GetId(), 1);
    EXPECT_EQ(path.GetNode(0)->GetLinkCount(), 0);

    CGrafoObject tail;
    Square(tail, 0, 10);
    Edge(tail, {10, 10}, {20, 20});
    Edge(tail, {20, 20}, {30, 20});
    EXPECT_EQ(tail.FindFaces(nullptr, nullptr), 1);
    EXPECT_EQ(tail.GetNodeCount(), 4);
    EXPECT_EQ(tail.FindNodeAt({20, 20}), nullptr);
}

TEST(GrafoObject, SquareFaceAndOuterBoundary)
{
    CGrafoObject g;
    SquareABCD(g);
    FakeProgress progress;
    ASSERT_EQ(g.FindFaces(nullptr, &progress), 1);
    EXPECT_EQ(Face(g, 0), (Pts{{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
    EXPECT_TRUE(progress.percents.empty()); // every node complete after the first start node
    EXPECT_EQ(g.GetSearchOutcome(), CGrafoObject::ESearchOutcome::Finished);
    EXPECT_DOUBLE_EQ(g.GetFaceArea(0), 100);

    // Node 0 carries the edge arriving from the face's last node: B -> A, tagged 1.
    T_POINT3D p;
    uintptr_t user;
    uint32_t a1 = 0, a2 = 0;
    ASSERT_TRUE(g.GetFaceNode(0, 0, p, user, a1, a2));
    EXPECT_EQ(a1, 1u);
    ASSERT_TRUE(g.GetFaceNode(0, 1, p, user, a1, a2)); // A -> D
    EXPECT_EQ(a1, 4u);
    EXPECT_FALSE(g.GetFaceNode(0, 4, p, user, a1, a2));
    EXPECT_EQ(p.X, UNDEFINED_REAL);

    CGrafoObject outline;
    Square(outline, 0, 10);
    ASSERT_TRUE(outline.FindOuterBoundary());
    ASSERT_EQ(outline.GetFaceCount(), 1);
    EXPECT_EQ(Face(outline, 0), (Pts{{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
}

TEST(GrafoObject, InnerPointOfASquare)
{
    CGrafoObject g;
    SquareABCD(g);
    ASSERT_TRUE(g.FindOuterBoundary()); // A, D, C, B
    T_POINT2D q;
    ASSERT_TRUE(g.GetFaceInnerPoint(0, q));
    // k = 1: midpoint of A and C is (5, 5), halfway to D gives (2.5, 7.5).
    EXPECT_DOUBLE_EQ(q.X, 2.5);
    EXPECT_DOUBLE_EQ(q.Y, 7.5);

    CGrafoObject g2; // the face as A, B, C, D gives (7.5, 2.5)
    Edge(g2, A, D);
    Edge(g2, D, C);
    Edge(g2, C, B);
    Edge(g2, B, A);
    ASSERT_EQ(g2.FindFaces(nullptr, nullptr), 1);
    ASSERT_EQ(Face(g2, 0), (Pts{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    ASSERT_TRUE(g2.GetFaceInnerPoint(0, q));
    EXPECT_DOUBLE_EQ(q.X, 7.5);
    EXPECT_DOUBLE_EQ(q.Y, 2.5);
}

TEST(GrafoObject, SquareWithDiagonal)
{
    CGrafoObject g;
    SquareABCD(g, true);
    ASSERT_EQ(g.FindFaces(nullptr, nullptr), 2);
    EXPECT_EQ(Face(g, 0), (Pts{{0, 0}, {0, 10}, {10, 10}}));
    EXPECT_EQ(Face(g, 1), (Pts{{0, 0}, {10, 10}, {10, 0}}));

    CGrafoObject outline;
    SquareABCD(outline, true);
    ASSERT_TRUE(outline.FindOuterBoundary());
    EXPECT_EQ(Face(outline, 0), (Pts{{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
}

TEST(GrafoObject, TwoSquaresSharingAnEdge)
{
    CGrafoObject g;
    Square(g, 0, 10);
    Edge(g, {10, 0}, {20, 0});
    Edge(g, {20, 0}, {20, 10});
    Edge(g, {20, 10}, {10, 10});
    FakeProgress progress;
    EXPECT_EQ(g.FindFaces(nullptr, &progress), 2);
    // Ended in the first pass, at the second start node.
    EXPECT_EQ(progress.percents, std::vector<int>{0});
    for (int i = 0; i < g.GetNodeCount(); ++i)
        EXPECT_TRUE(g.GetNode(i)->IsComplete());
}

TEST(GrafoObject, ALinkLaidOverAChainGoesThroughItsNodes)
{
    // Three squares in a row, and a long link along their common bottom side (tag 7), as a
    // line drawn along existing boundaries gives, on them or just off them.
    for (const double off : {0.0, 0.02}) {
        CGrafoObject g;
        for (int i = 0; i < 3; ++i) {
            const double x = i * 10;
            Edge(g, {x, 0}, {x + 10, 0});
            Edge(g, {x + 10, 0}, {x + 10, 10});
            Edge(g, {x + 10, 10}, {x, 10});
            Edge(g, {x, 10}, {x, 0});
        }
        Edge(g, {0, off}, {30, -off}, 7);
        EXPECT_EQ(g.SplitLinksAtNodes(), 1) << off;
        EXPECT_EQ(g.SplitLinksAtNodes(), 0) << "nothing left to cut";
        FakeProgress progress;
        EXPECT_EQ(g.FindFaces(nullptr, &progress), 3) << off;
        for (int f = 0; f < g.GetFaceCount(); ++f)
            EXPECT_NEAR(g.GetFaceArea(f), 100, 1) << off;
    }
}

TEST(GrafoObject, RingsNeedTheirPass)
{
    struct Case {
        int nodes;
        size_t progressCalls; // made before the face is found
    } cases[] = {{9, 0}, {10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodes);
        CGrafoObject g;
        Ring(g, c.nodes);
        FakeProgress progress;
        EXPECT_EQ(g.FindFaces(nullptr, &progress), 1);
        EXPECT_EQ(g.GetFaceNodeCount(0), c.nodes);
        EXPECT_EQ(progress.percents.size(), c.progressCalls);
    }
}

TEST(GrafoObject, FaceAroundATargetPoint)
{
    struct Case {
        const char* what;
        T_POINT2D target;
        int faces;
        double area;
    } cases[] = {
        {"inside the inner square", {5, 5}, 1, 4},
        {"between the squares", {1, 1}, 1, 100},
        {"outside both", {20, 20}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool innerFirst : {false, true}) {
            CGrafoObject g;
            if (innerFirst)
                Square(g, 4, 6);
            Square(g, 0, 10);
            if (!innerFirst)
                Square(g, 4, 6);
            ASSERT_EQ(g.FindFaces(&c.target, nullptr), c.faces);
            if (c.faces) {
                EXPECT_DOUBLE_EQ(g.GetFaceArea(0), c.area);
            }
        }
    }
}

TEST(GrafoObject, StopDuringTheFirstPass)
{
    CGrafoObject g;
    Ring(g, 12);
    Square(g, 20, 30);
    FakeProgress progress;
    progress.stopAfter = 0;
    g.FindFaces(nullptr, &progress);
    EXPECT_EQ(g.GetSearchOutcome(), CGrafoObject::ESearchOutcome::Stopped);
    ASSERT_FALSE(progress.percents.empty());
    EXPECT_EQ(progress.percents.back(), 100); // the final call is still made
    EXPECT_EQ(progress.percents.size(), 2u);  // the remaining passes do nothing
}

TEST(GrafoObject, SearchGivesUpWithinItsBudget)
{
    CGrafoObject g, full;
    Grid(g, 6);
    Grid(full, 6);
    EXPECT_EQ(full.FindFaces(nullptr, nullptr), 36);
    EXPECT_EQ(full.GetSearchOutcome(), CGrafoObject::ESearchOutcome::Finished);

    // Branches keep to the pass's length limit: a 12 x 12 grid is searched to its end, not given up.
    CGrafoObject big;
    Grid(big, 12);
    big.SetSearchLimits(0, 20'000'000);
    EXPECT_EQ(big.FindFaces(nullptr, nullptr), 144);
    EXPECT_EQ(big.GetSearchOutcome(), CGrafoObject::ESearchOutcome::Finished);

    g.SetSearchLimits(0, 50);
    const int found = g.FindFaces(nullptr, nullptr);
    EXPECT_LT(found, 36);
    EXPECT_EQ(g.GetSearchOutcome(), CGrafoObject::ESearchOutcome::GaveUpSize);

    CGrafoObject ring; // a face longer than the path cap is not sought, and the search says so
    Ring(ring, 40);
    ring.SetSearchLimits(0, 0, 20);
    EXPECT_EQ(ring.FindFaces(nullptr, nullptr), 0);
    EXPECT_EQ(ring.GetSearchOutcome(), CGrafoObject::ESearchOutcome::GaveUpSize);
}

TEST(GrafoObject, SpikesAndEdgesOfPolygons)
{
    const T_POINT2D spike[] = {{0, 0}, {1, 0}, {0, 0}, {0, 1}};
    EXPECT_TRUE(CGrafoObject::PolygonHasSpike(spike, 4));
    const T_POINT2D sq[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_FALSE(CGrafoObject::PolygonHasSpike(sq, 4));
    EXPECT_TRUE(CGrafoObject::PolygonHasEdge({1, 0}, {1, 1}, sq, 4));
    EXPECT_FALSE(CGrafoObject::PolygonHasEdge({1, 1}, {1, 0}, sq, 4));
    EXPECT_FALSE(CGrafoObject::PolygonHasEdge({0, 1}, {0, 0}, sq, 4)); // the closing edge is not looked at
}

TEST(GrafoObject, SameFaceInEitherDirection)
{
    CNodeObject a("", 1, 0, 0, 0), b("", 2, 1, 0, 0), c("", 3, 1, 1, 0), d("", 4, 0, 1, 0);
    const TNodePath face{&a, &b, &c, &d};
    EXPECT_TRUE(CGrafoObject::IsSameFace(face, {&c, &d, &a, &b}));
    EXPECT_TRUE(CGrafoObject::IsSameFace(face, {&c, &b, &a, &d}));
    EXPECT_FALSE(CGrafoObject::IsSameFace(face, {&a, &c, &b, &d}));
    EXPECT_FALSE(CGrafoObject::IsSameFace(face, {&a, &b, &c}));
}

TEST(GrafoObject, OuterBoundaryNeedsLinks)
{
    CGrafoObject g; // a lone segment west of a triangle: pruned to one node without links, westmost
    Edge(g, {-10, 0}, {-9, 0});
    Edge(g, {0, 0}, {5, 0});
    Edge(g, {5, 0}, {0, 5});
    Edge(g, {0, 5}, {0, 0});
    EXPECT_FALSE(g.FindOuterBoundary());
    EXPECT_EQ(g.GetFaceCount(), 0);
}

TEST(GrafoObject, LargeFacesUseAHeapBuffer)
{
    for (int n : {512, 513}) {
        CGrafoObject g;
        Ring(g, n, 1000);
        ASSERT_TRUE(g.FindOuterBoundary());
        ASSERT_EQ(g.GetFaceNodeCount(0), n);
        const double expected = 0.5 * n * 1000 * 1000 * std::sin(PIGRE2 / n);
        EXPECT_NEAR(g.GetFaceArea(0), expected, 1e-6 * expected);
    }
}
