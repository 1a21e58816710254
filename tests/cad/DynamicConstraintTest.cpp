// Dynamic constraints: their construction lines, the angle steps, the hover acquisition and the
// manager's limits.
#include "cad/DinamicConstraintCircle.h"
#include "cad/DinamicConstraintLinear.h"
#include "cad/DynamicConstraintManager.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/GhostPLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {
// Stands for "no answer" in the squared distance a constraint reports. It is a marker and not a
// measurement, so the tests compare it with EXPECT_EQ and no tolerance.
constexpr double kMax = std::numeric_limits<double>::max();

// The manager is built on the document's address and works on its snap record. The document is
// therefore declared first, so that it is destroyed after the manager. With an aperture of 1.0, a
// test's offsets can be compared with the capture distance directly in drawing units.
struct ConstraintFixture : ::testing::Test {
    CDocument doc{nullptr, nullptr, nullptr, 1};
    std::unique_ptr<TDynamicConstraintManager> mgr;
    void SetUp() override
    {
        doc.CreateCadManager(nullptr);
        mgr = std::make_unique<TDynamicConstraintManager>(&doc);
        doc.SnapData().ApertureReal = 1.0;
    }
    // Hands out the document's own record by reference, so a setting changed in the middle of a
    // test counts for the manager's next call.
    SSnapDataRecord& S() { return doc.SnapData(); }
};

void ExpectPoint(const T_POINT2D& p, double x, double y)
{
    EXPECT_NEAR(p.X, x, 1e-9);
    EXPECT_NEAR(p.Y, y, 1e-9);
}
} // namespace

TEST(DinamicConstraint, LinearGeometryTable)
{
    // The segment along the east axis from (0, 0) to (10, 0), acquired at x = 4.
    CDinamicConstraintLinear k(7, {4, 3}, {0, 0}, {10, 0});
    // The segment lies on y = 0, so the acquiring point (4, 3) is stored as its foot on that line,
    // (4, 0).
    ExpectPoint(k.GetAcquisitionPoint(), 4, 0);
    struct Case {
        const char* what;
        T_POINT2D ref, p, expect;
        double dist2;
    } cases[] = {
        {"ortho: the perpendicular through ref", {5, 5}, {7, 2}, {5, 2}, 4},
        {"parallel: the line through ref", {5, 5}, {7, 2}, {7, 5}, 9},
        {"extension: the segment's own line", {5, 5}, {7, 2}, {7, 0}, 4},
    };
    for (const Case& c : cases) {
        // A squared distance cannot be -1, so a method that forgets to write its output fails the
        // comparison below.
        double d2 = -1;
        T_POINT2D got;
        // The first letter of the label selects the method: 'o' for Ortho, 'p' for Parallel,
        // anything else for Extension. A new row has to keep to that. The distances run from
        // pointer to result: (7, 2) to (5, 2) is 2, squared 4, and (7, 2) to (7, 5) is 3, squared
        // 9.
        if (c.what[0] == 'o')
            got = k.Ortho(c.ref, c.p, d2);
        else if (c.what[0] == 'p')
            got = k.Parallel(c.ref, c.p, d2);
        else
            got = k.Extension(c.p, d2);
        SCOPED_TRACE(c.what);
        ExpectPoint(got, c.expect.X, c.expect.Y);
        EXPECT_NEAR(d2, c.dist2, 1e-9);
    }
    double d2 = 0;
    // A straight segment has no tangent points, so the pointer comes back unchanged with the
    // marker distance.
    const T_POINT2D same = k.Tangent({5, 5}, {7, 2}, d2);
    ExpectPoint(same, 7, 2);
    EXPECT_EQ(d2, kMax);
}

TEST(DinamicConstraint, OrthoGoesToTheFootWithCharacteristicPoints)
{
    CDinamicConstraintLinear k(1, {0, 0}, {0, 0}, {10, 0});
    k.SetCaptureDistance(1.0);
    k.SetCharacteristicPoints(true);
    double d2;
    // Within the aperture of the foot of ref (5, 0): the pointer goes there.
    ExpectPoint(k.Ortho({5, 5}, {5.5, 0.5}, d2), 5, 0);
    // The pointer (5.5, 0.5) is 0.5 off on both axes, and 0.25 + 0.25 = 0.5 squared. That is about
    // 0.71 in length, inside the capture distance of 1.0. The next pointer, (6, 3), is more than 3
    // away from the foot and keeps its own y.
    EXPECT_NEAR(d2, 0.5, 1e-12);
    // Farther away: onto the perpendicular only.
    ExpectPoint(k.Ortho({5, 5}, {6, 3}, d2), 5, 3);
}

TEST(DinamicConstraint, DegenerateSegmentNeverMovesThePointer)
{
    // Both ends coincide, so there is no direction to project on. The acquisition point then reads
    // (0, 0), although the constraint was acquired at (3, 3).
    CDinamicConstraintLinear k(1, {3, 3}, {2, 2}, {2, 2});
    ExpectPoint(k.GetAcquisitionPoint(), 0, 0);
    double d2;
    for (const T_POINT2D& got :
         {k.Ortho({0, 0}, {1, 1}, d2), k.Parallel({0, 0}, {1, 1}, d2), k.Extension({1, 1}, d2)}) {
        ExpectPoint(got, 1, 1);
        EXPECT_EQ(d2, kMax);
    }
}

TEST(DinamicConstraint, CircleTangentsAlsoFromInside)
{
    // Centre (0, 0), radius 5, acquired towards the north.
    CDinamicConstraintCircle k(9, {0, 20}, {0, 0}, 5);
    // The acquiring point (0, 20) is brought radially onto the circle: same direction from the
    // centre, at distance 5.
    ExpectPoint(k.GetAcquisitionPoint(), 0, 5);
    T_POINT2D a, b;
    ASSERT_TRUE(k.GetSegment(a, b));
    ExpectPoint(b, 0, 5);
    double d2;
    // From (0, 10) the tangent points lie at 60 degrees either side: (±4.33, 2.5).
    k.SetCharacteristicPoints(true);
    k.SetCaptureDistance(0.25);
    // The pointer is about 0.03 and 0.1 away from the tangent point, so within the capture
    // distance of 0.25. The sign of its x decides which of the two points is taken.
    ExpectPoint(k.Tangent({0, 10}, {4.3, 2.6}, d2), 5 * std::sin(std::numbers::pi / 3), 2.5);
    ExpectPoint(k.Tangent({0, 10}, {-4.3, 2.6}, d2), -5 * std::sin(std::numbers::pi / 3), 2.5);
    // A reference inside the circle still gives two points from sqrt(|h|): no NaN.
    const T_POINT2D in = k.Tangent({1, 0}, {3, 3}, d2);
    EXPECT_TRUE(std::isfinite(in.X) && std::isfinite(in.Y) && std::isfinite(d2));
    // Ortho: onto the line centre-ref; extension: the line centre-acquisition point.
    ExpectPoint(k.Ortho({10, 0}, {4, 3}, d2), 4, 0);
    // The acquisition point (0, 5) puts the extension line on x = 0. The parallel through (3, 3)
    // is then x = 3, and in both cases the pointer keeps its y.
    ExpectPoint(k.Extension({2, 7}, d2), 0, 7);
    ExpectPoint(k.Parallel({3, 3}, {5, 8}, d2), 3, 8);
}

// Azimuths count from the y axis, hence sine for x and cosine for y. Mode 0 picks the nearer axis,
// 1 the horizontal, 2 the vertical and 3 the 45-degree steps; 7 leaves the point alone. Turning
// from 30 to 45 degrees at distance 10 moves the point by 2 * 10 * sin(7.5°), about 2.6, which
// exceeds the aperture of 1.0 once the maximum distance is on.
TEST_F(ConstraintFixture, AngleModes)
{
    S().DynAngle = true;
    struct Case {
        int mode;
        bool useMax;
        T_POINT2D p;
        bool moved;
        T_POINT2D expect;
    } cases[] = {
        // Right angles: an exact diagonal goes to the horizontal through ref.
        {0, false, {3, 3}, true, {3, 0}},
        {0, false, {1, 4}, true, {0, 4}},
        {1, false, {2, 7}, true, {2, 0}},
        {2, false, {2, 7}, true, {0, 7}},
        // 45-degree steps: azimuth 30 degrees goes to 45 at the same distance.
        {3,
         false,
         {10 * std::sin(std::numbers::pi / 6), 10 * std::cos(std::numbers::pi / 6)},
         true,
         {10 * std::sin(std::numbers::pi / 4), 10 * std::cos(std::numbers::pi / 4)}},
        // ... unless that move is longer than the aperture with the maximum distance on.
        {3,
         true,
         {10 * std::sin(std::numbers::pi / 6), 10 * std::cos(std::numbers::pi / 6)},
         false,
         {10 * std::sin(std::numbers::pi / 6), 10 * std::cos(std::numbers::pi / 6)}},
        {0, true, {3, 3}, false, {3, 3}},
        {7, false, {3, 4}, false, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        S().AngleMode = c.mode;
        S().UseMaxDistance = c.useMax;
        T_POINT2D p = c.p;
        EXPECT_EQ(mgr->ConstrainPosition({0, 0}, p, false), c.moved);
        ExpectPoint(p, c.expect.X, c.expect.Y);
    }
}

TEST_F(ConstraintFixture, NothingWithoutReferenceOrUnderACursorConstraint)
{
    S().DynAngle = true;
    S().AngleMode = 1;
    T_POINT2D p{3, 4};
    // Coordinates of -1e100 mean that there is no reference point. Mode 1 would otherwise have
    // moved (3, 4) to (3, 0).
    EXPECT_FALSE(mgr->ConstrainPosition({-1e100, -1e100}, p, false));
    EXPECT_FALSE(mgr->ConstrainPosition({0, 0}, p, true));
    ExpectPoint(p, 3, 4);
}

TEST_F(ConstraintFixture, HeldConstraintsPullThePointerAndTheNinthIsRefused)
{
    S().DynExtension = true;
    // Add returns the slot used, counted from 0, and the manager keeps the object from then on.
    ASSERT_EQ(mgr->Add(new CDinamicConstraintLinear(1, {0, 0}, {0, 0}, {10, 0})), 0);
    T_POINT2D p{4, 0.5};
    EXPECT_TRUE(mgr->ConstrainPosition({100, 100}, p, false));
    ExpectPoint(p, 4, 0);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(mgr->Add(new CDinamicConstraintLinear(uint32_t(i + 1), {0, 0}, {0, 0}, {1, double(i)})), i);
    // Full: the ninth is not stored and stays the caller's (it used to come back as slot 0).
    auto* ninth = new CDinamicConstraintLinear(99, {0, 0}, {0, 0}, {5, 5});
    EXPECT_EQ(mgr->Add(ninth), -1);
    EXPECT_EQ(mgr->Count(), 8);
    EXPECT_EQ(mgr->Find(99), nullptr);
    delete ninth;
    // Removing moves the last into the hole.
    CDinamicConstraint* first = mgr->Get(0);
    CDinamicConstraint* last = mgr->Get(7);
    // The order of the slots is not kept: the constraint from slot 7 is now in slot 0, so an index
    // remembered from before a removal may name another constraint.
    mgr->Remove(first);
    EXPECT_EQ(mgr->Count(), 7);
    EXPECT_EQ(mgr->Get(0), last);
    mgr->Clear();
    EXPECT_EQ(mgr->Count(), 0);
}

TEST_F(ConstraintFixture, IntersectionOfTwoHeldSegments)
{
    mgr->Add(new CDinamicConstraintLinear(1, {0, 0}, {0, 0}, {10, 10}));
    mgr->Add(new CDinamicConstraintLinear(2, {0, 0}, {0, 10}, {10, 0}));
    T_POINT2D x;
    EXPECT_FALSE(mgr->FindIntersection({5.2, 5.1}, x)) << "only with characteristic points on";
    S().DynCharPoints = true;
    // The diagonals cross at (5, 5), about 0.22 from the pointer. The later pointer (7, 5) is 2
    // away, beyond the aperture of 1.0.
    ASSERT_TRUE(mgr->FindIntersection({5.2, 5.1}, x));
    ExpectPoint(x, 5, 5);
    EXPECT_FALSE(mgr->FindIntersection({7, 5}, x)) << "outside the aperture";
}

TEST_F(ConstraintFixture, HoverAcquiresAndReleasesAPolylineSegment)
{
    CCadManager* m = doc.GetCadManager();
    CGhostPLine ghost;
    ghost.AddVertex(0, 0, 0);
    ghost.AddVertex(100, 0, 0);
    ghost.AddVertex(100, 50, 0);
    CEntityPLine* pl = doc.CreatePLineEntityFromGhost(&ghost, false, false, nullptr, false, nullptr);
    ASSERT_NE(pl, nullptr);
    S().DynOrtho = true;
    EXPECT_TRUE(mgr->HoverWanted());
    const T_POINT2D q{100.2, 20};
    EXPECT_EQ(mgr->HoverAt(q, 1.0, nullptr, 0), TDynamicConstraintManager::EHover::Acquired);
    ASSERT_EQ(mgr->Count(), 1);
    T_POINT2D a, b;
    mgr->Get(0)->GetSegment(a, b);
    // The segment found is the second one, from (100, 0) to (100, 50). The pointer is 0.2 beside
    // it, and its foot gives the acquisition point (100, 20).
    ExpectPoint(a, 100, 0);
    ExpectPoint(b, 100, 50);
    ExpectPoint(mgr->Get(0)->GetAcquisitionPoint(), 100, 20);
    // Resting on at the same place releases it.
    EXPECT_EQ(mgr->HoverAt(q, 1.0, nullptr, 0), TDynamicConstraintManager::EHover::Released);
    EXPECT_EQ(mgr->Count(), 0);
    (void)m;
}

TEST_F(ConstraintFixture, HoverTakesAGhostSegmentWhenNoEntityIsNear)
{
    CGhostPLine ghost;
    ghost.AddVertex(0, 0, 0);
    ghost.AddVertex(0, 10, 0);
    EXPECT_EQ(mgr->HoverAt({0.01, 5}, 0.5, &ghost, 0.1), TDynamicConstraintManager::EHover::Acquired);
    // Entity id 0 marks a constraint taken from a ghost, which has no entity behind it.
    EXPECT_EQ(mgr->Get(0)->GetEntityId(), 0u);
    EXPECT_EQ(mgr->HoverAt({3, 5}, 0.5, &ghost, 0.1), TDynamicConstraintManager::EHover::Nothing);
}

TEST_F(ConstraintFixture, HoverClockGate)
{
    EXPECT_TRUE(mgr->HoverTickActs(1000));
    EXPECT_FALSE(mgr->HoverTickActs(1500));
    // The wait counts from the last firing that acted, not from the refused one: 1800 is 800 after
    // 1000, but only 300 after 1500.
    EXPECT_TRUE(mgr->HoverTickActs(1800));
    // A clock that went back acts.
    EXPECT_TRUE(mgr->HoverTickActs(100));
    // Hovering is wanted only while at least one of these four kinds is on.
    S().DynOrtho = S().DynTangent = S().DynParallel = S().DynExtension = false;
    EXPECT_FALSE(mgr->HoverWanted());
}
