// Survey points made on the selected entities, the search for an existing point, and the
// elevations of the selection from a plane or a line.
#include "tests/document/PointsDocFixture.h"

#include "document/CreatePointsParams.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/RealValue.h"

#include <cmath>

namespace {
// Marks a coordinate or an elevation as undefined. The tests both pass it in and expect it back.
constexpr double U = UNDEFINED_REAL;

struct XYZ {
    double x, y, z;
};

std::vector<XYZ> Coords(const std::vector<CEntityPoint*>& pts)
{
    std::vector<XYZ> out;
    for (CEntityPoint* p : pts) {
        XYZ c;
        p->GetXYZ(c.x, c.y, c.z);
        out.push_back(c);
    }
    return out;
}

// Counts the vertices that refer to a point entity. A vertex that merely lies at the same place as
// a point doesn't count.
int LinkedVertices(const CEntityPLine* pl)
{
    int n = 0;
    SVertex v;
    for (bool ok = pl->FirstVertex(v); ok; ok = pl->NextVertex(v))
        n += v.pPoint != nullptr;
    return n;
}
} // namespace

using PointsOnEntities = PointsDocTest;

TEST_F(PointsOnEntities, ClosedSquareGetsFourLinkedPointsOnceInOneStep)
{
    // The four vertices have different elevations, so a point that took its Z from the wrong
    // vertex would show up below.
    CEntityPLine* sq = NewPLine({{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 4}}, true);
    sq->SetSelected(true);
    const int steps = m_Doc->GetUndoCount();
    m_Doc->CreatePointsOnSelection(SCreatePointsParams());
    EXPECT_EQ(m_Doc->GetUndoCount(), steps + 1);
    const auto pts = Coords(Points());
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts[2].x, 10);
    EXPECT_EQ(pts[2].y, 10);
    EXPECT_EQ(pts[2].z, 3); // the vertex's own elevation
    EXPECT_EQ(LinkedVertices(sq), 4);

    m_Doc->CreatePointsOnSelection(SCreatePointsParams()); // every vertex refers to a point already
    EXPECT_EQ(Points().size(), 4u);

    // Two runs, two undos. After them the points are gone and the vertices no longer refer to
    // them.
    m_Doc->Undo();
    m_Doc->Undo();
    EXPECT_TRUE(Points().empty());
    EXPECT_EQ(LinkedVertices(sq), 0);
}

TEST_F(PointsOnEntities, NearbyPointIsLinkedAndLinkOnlyMakesNothing)
{
    // It lies 0.0005 from the polyline's first vertex, near enough for the default search
    // tolerance, but 20 away from the second.
    CEntityPoint* near = NewPoint(0.0005, 0, 50);
    CEntityPLine* pl = NewPLine({{0, 0, 1}, {20, 0, 2}});
    pl->SetSelected(true);
    SCreatePointsParams p;
    p.LinkOnly = true;
    m_Doc->CreatePointsOnSelection(p);
    ASSERT_EQ(Points().size(), 1u); // the far vertex gets nothing in link-only mode
    SVertex v;
    ASSERT_TRUE(pl->FirstVertex(v));
    EXPECT_EQ(v.pPoint, near);
    // it keeps its own coordinates; while linked the engine shows the point's through it
    EXPECT_EQ(v.hVertex->X, 0);
    EXPECT_EQ(v.hVertex->Z, 1);
    EXPECT_EQ(v.X, 0.0005);
    ASSERT_TRUE(pl->NextVertex(v));
    EXPECT_EQ(v.pPoint, nullptr);
}

TEST_F(PointsOnEntities, SharedVertexGivesOnePoint)
{
    CEntityPLine* a = NewPLine({{0, 0, 0}, {5, 0, 0}});
    CEntityPLine* b = NewPLine({{5, 0, 0}, {5, 5, 0}});
    a->SetSelected(true);
    b->SetSelected(true);
    // Four vertices give three points. The point made for the end of the first polyline at (5,0)
    // is found again for the start of the second, and both vertices link to it.
    m_Doc->CreatePointsOnSelection(SCreatePointsParams());
    EXPECT_EQ(Points().size(), 3u);
    SVertex va, vb;
    ASSERT_TRUE(a->LastVertex(va));
    ASSERT_TRUE(b->FirstVertex(vb));
    EXPECT_NE(va.pPoint, nullptr);
    EXPECT_EQ(va.pPoint, vb.pPoint);
}

TEST_F(PointsOnEntities, ArcAndCircleElevationsFromTheEntity)
{
    const double pi = std::acos(-1.0);
    // The arc is made before the circle, and the points come in that order: indexes 0 to 2 belong
    // to the arc and 3 to 6 to the circle.
    NewArc(0, 0, 7, 10, 0, pi / 2, false)->SetSelected(true);
    NewArc(100, 0, 9, 2, 0, 0, true)->SetSelected(true);
    m_Doc->CreatePointsOnSelection(SCreatePointsParams());
    const auto pts = Coords(Points());
    ASSERT_EQ(pts.size(), 7u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pts[size_t(i)].z, U) << i; // an arc's points have no elevation of their own
    // The quadrant points of the circle about (100,0) with radius 2 start on the right and run
    // counter-clockwise. Unlike the arc's points they take the centre's elevation, 9.
    const XYZ quadrants[4] = {{102, 0, 9}, {100, 2, 9}, {98, 0, 9}, {100, -2, 9}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(pts[size_t(3 + i)].x, quadrants[i].x, 1e-9);
        EXPECT_NEAR(pts[size_t(3 + i)].y, quadrants[i].y, 1e-9);
        EXPECT_EQ(pts[size_t(3 + i)].z, 9);
    }
    // The middle of a quarter from 0 to 90 degrees is at 45 degrees, so x is 10 / sqrt(2), about
    // 7.07.
    EXPECT_NEAR(pts[1].x, 10 / std::sqrt(2.0), 1e-9); // the middle of the quarter
}

TEST_F(PointsOnEntities, TextsWithAnElevation)
{
    // Without an elevation of its own a text must begin with a number. Leading blanks and a
    // trailing unit are accepted, a word in front is not, and 1e400 is refused because it
    // overflows a double. A text that has an elevation gives a point whatever it says, as the last
    // case shows.
    struct Case {
        QString text;
        double z;
        bool made;
        double expectZ;
    } cases[] = {
        {QStringLiteral("12.50"), U, true, 12.5},  {QStringLiteral("  -3.25 m"), U, true, -3.25},
        {QStringLiteral("quota 12"), U, false, 0}, {QStringLiteral(""), U, false, 0},
        {QStringLiteral("1e400"), U, false, 0},    {QStringLiteral("anything"), 4.0, true, 4.0},
    };
    for (const Case& c : cases) {
        m_Doc->CreateCadManager(nullptr);
        Mgr()->UnselectAllEntity();
        NewText(c.text, 3, 4, c.z)->SetSelected(true);
        // Counted for each case, so the check is on what the command adds and not on what the
        // drawing already holds.
        const size_t before = Points().size();
        m_Doc->CreatePointsOnSelection(SCreatePointsParams());
        const auto pts = Coords(Points());
        ASSERT_EQ(pts.size(), before + (c.made ? 1 : 0)) << c.text.toStdString();
        if (c.made) {
            EXPECT_EQ(pts.back().x, 3);
            EXPECT_EQ(pts.back().z, c.expectZ);
        }
    }
}

TEST_F(PointsOnEntities, StepAndEqualPartChainages)
{
    // In the table parts = -1 means placing by step, and 0 or more means equal parts. Four parts
    // of 10 give 0, 2.5, 5 and 7.5, without the end. By step, the first chainage past the end is
    // pulled back to it if it overshoots by less than a third of a step: 10 on a length of 9.5 is
    // 0.5 over, under 1.67, while 12 on a length of 10 with step 4 is 2 over, above 1.33, and is
    // dropped.
    struct Case {
        double length, step;
        int parts;
        std::vector<double> xs;
    } cases[] =
        {
            {10.0, 3.0, -1, {0, 3, 6, 9}},
            {10.0, 4.0, -1, {0, 4, 8}},
            {9.5, 5.0, -1, {0, 5, 9.5}}, // the chainage 10 falls within a third of a step: the end
            {10.0, 0.0, -1, {}},         // no step: no step points
            {10.0, -2.0, -1, {}},
            {10.0, 0, 4, {0, 2.5, 5, 7.5}},
            {10.0, 0, 0, {0}},
            {10.0, 0, -3, {}},
        };
    for (const Case& c : cases) {
        // A new document for each case, so the points counted below come from this case alone.
        SetUp();
        // The elevation rises by 10 for each unit of length, so a point at x must have elevation
        // 10x, for example 95 at the end of the 9.5 line.
        CEntityPLine* pl = NewPLine({{0, 0, 0}, {c.length, 0, c.length * 10}});
        pl->SetSelected(true);
        SCreatePointsParams p;
        // With points on the characteristic vertices turned off, only the chainages produce
        // points.
        p.CharPoints = false;
        p.ByStep = c.parts < 0;
        p.Step = c.step;
        p.EqualParts = c.parts >= 0;
        p.PartCount = std::max(c.parts, 0);
        // A count below -1 is passed on as it is, past the clamp to 0 above, to show that a
        // negative number of parts gives no points.
        if (c.parts < -1) {
            p.EqualParts = true;
            p.PartCount = c.parts;
        }
        m_Doc->CreatePointsOnSelection(p);
        const auto pts = Coords(Points());
        ASSERT_EQ(pts.size(), c.xs.size()) << c.length << " " << c.step << " " << c.parts;
        for (size_t i = 0; i < pts.size(); ++i) {
            EXPECT_NEAR(pts[i].x, c.xs[i], 1e-9);
            EXPECT_NEAR(pts[i].z, c.xs[i] * 10, 1e-9); // the polyline's elevation there
        }
    }
}

TEST_F(PointsOnEntities, ElevationModesAndTheAutoLabelLayerIsRestored)
{
    CLayer* other = Mgr()->GetLayerZero();
    CLayer* target = m_Doc->GetOrCreateLayer(QStringLiteral("NEWPTS"), nullptr);
    // The command creates its points on another layer, so this setting is made beforehand to see
    // that it comes back unchanged.
    Mgr()->SetLayerToAutoLabel(other);
    NewPLine({{0, 0, 5}, {10, 0, 5}})->SetSelected(true);
    SCreatePointsParams p;
    // Mode 2 gives each new point the fixed elevation, so 42 replaces the vertices' own 5.
    p.ElevationMode = 2;
    p.FixedElevation = 42;
    p.Layer = target;
    m_Doc->CreatePointsOnSelection(p);
    EXPECT_EQ(Mgr()->GetLayerToAutoLabel(), other);
    const auto pts = Points();
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0]->GetZ(), 42);
    EXPECT_EQ(pts[0]->GetLayer(), target);

    p.ElevationMode = 3; // from a model, but none given
    EXPECT_EQ(m_Doc->ElevationForNewPoint(nullptr, 1, 1, p), U);
}

TEST_F(PointsOnEntities, FindPointNearTakesTheNearestAndTheFirstOnATie)
{
    // The first argument of FindPointNear is the tolerance, followed by x and y. Seen from the
    // origin, the first two points are both at distance 1 and the third at 0.5.
    CEntityPoint* a = NewPoint(1, 0);
    CEntityPoint* b = NewPoint(-1, 0);
    CEntityPoint* c = NewPoint(0, 0.5);
    NewPoint(1e50, 0); // unusable: never found
    EXPECT_EQ(m_Doc->FindPointNear(2, 0, 0), c);
    EXPECT_EQ(m_Doc->FindPointNear(0.5, 0, 0), nullptr); // strictly closer than the tolerance
    // Moved out of reach, about 7.07 away, it leaves a tie at distance 1, which goes to the point
    // created first.
    c->SetXYZ(5, 5, 0);
    EXPECT_EQ(m_Doc->FindPointNear(2, 0, 0), a);
    EXPECT_NE(b, nullptr);
    // A negative tolerance finds nothing, and neither does a search with an undefined coordinate.
    EXPECT_EQ(m_Doc->FindPointNear(-1, 0, 0), nullptr);
    EXPECT_EQ(m_Doc->FindPointNear(2, U, 0), nullptr);
}

using ElevationByPlaneOrLine = PointsDocTest;

TEST_F(ElevationByPlaneOrLine, LineGivesTheFootElevationInOneUndoStep)
{
    CEntityPoint* p = NewPoint(5, 3, 0);
    CEntityPoint* linked = NewPoint(2, 0, 0);
    CEntityPLine* pl = NewPLine({{0, 1, 0}, {10, 1, 0}});
    // This vertex refers to the point entity, which is also selected by itself. Its elevation must
    // be set once and show the same through both.
    pl->AddVertex(gcVERTEXPOS_LAST, linked);
    p->SetSelected(true);
    pl->SetSelected(true);
    linked->SetSelected(true);
    const int steps = m_Doc->GetUndoCount();
    // The undefined third point makes this a line instead of a plane. Along it the elevation is 10
    // + x at the foot of the perpendicular, so the point at (5,3) gets 15 and its y has no effect.
    m_Doc->SetElevationByPlaneOrLine({0, 0, 10}, {10, 0, 20}, {U, U, U});
    EXPECT_EQ(m_Doc->GetUndoCount(), steps + 1);
    EXPECT_NEAR(p->GetZ(), 15, 1e-9);
    EXPECT_NEAR(linked->GetZ(), 12, 1e-9);
    SVertex v;
    ASSERT_TRUE(pl->FirstVertex(v));
    EXPECT_NEAR(v.Z, 10, 1e-9);
    ASSERT_TRUE(pl->NextVertex(v));
    EXPECT_NEAR(v.Z, 20, 1e-9);
    ASSERT_TRUE(pl->NextVertex(v));
    EXPECT_NEAR(v.Z, 12, 1e-9);

    m_Doc->Undo();
    EXPECT_EQ(p->GetZ(), 0);
    EXPECT_EQ(linked->GetZ(), 0);
    ASSERT_TRUE(pl->FirstVertex(v));
    EXPECT_EQ(v.Z, 0);
}

TEST_F(ElevationByPlaneOrLine, PlaneAndInvalidPoints)
{
    CEntityPoint* p = NewPoint(5, 3, 0);
    p->SetSelected(true);
    // The plane through these three points rises by 1 for each unit of x and is level along y, so
    // (5,3) gets 105.
    m_Doc->SetElevationByPlaneOrLine({0, 0, 100}, {10, 0, 110}, {0, 10, 100});
    EXPECT_NEAR(p->GetZ(), 105, 1e-9);
    const int steps = m_Doc->GetUndoCount();
    // The first point has no elevation, so there is neither a plane nor a line. The command
    // changes nothing and records no undo step.
    m_Doc->SetElevationByPlaneOrLine({0, 0, U}, {10, 0, 110}, {U, U, U});
    EXPECT_EQ(m_Doc->GetUndoCount(), steps);
    EXPECT_NEAR(p->GetZ(), 105, 1e-9);
}
