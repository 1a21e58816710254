// The chainage queries of polylines and arcs: a plan point to chainage and offset and back, the
// elevation under a point, vertex chainages and centroids.
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/numbers/RealValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double U = UNDEFINED_REAL;

CEntityPLine* PLine(CCadManager& m, const std::vector<std::vector<double>>& xyz, bool closed = false)
{
    auto* pl = new CEntityPLine(&m);
    for (const auto& v : xyz)
        pl->AddVertex(-3, v[0], v[1], v.size() > 2 ? v[2] : U);
    pl->SetClosed(closed);
    pl->AutoCreateEUID();
    return pl;
}

CEntityArc* Arc(CCadManager& m, double cx, double cy, double cz, double r, double a, double b, bool invert, bool circle)
{
    auto* arc = new CEntityArc(&m);
    SVertex c;
    c.X = cx;
    c.Y = cy;
    c.Z = cz;
    EXPECT_TRUE(arc->MakeBy_Angle(c, r, a, b, invert, circle));
    arc->AutoCreateEUID();
    return arc;
}

} // namespace

TEST(Chainage, PLinePointAtChainageAndOffsetRoundTrips)
{
    CCadManager m;
    // an L: east 10, then north 10
    CEntityPLine* pl = PLine(m, {{0, 0, 0}, {10, 0, 10}, {10, 10, 20}});
    pl->SetProgStart(100);
    struct Case {
        double prog, offset, x, y;
    } cases[] = {
        {100, 0, 0, 0},  {105, 0, 5, 0},  {105, 2, 5, -2},                    // right of an eastward segment is south
        {105, -2, 5, 2}, {115, 1, 11, 5}, {120, 0, 10, 10}, {130, 0, 10, 10}, // past the end: the end
        {90, 0, 0, 0},                                                        // before the start: the start
    };
    for (const Case& c : cases) {
        double x = U, y = U;
        ASSERT_TRUE(pl->StrToAbs(c.prog, c.offset, x, y)) << c.prog;
        EXPECT_NEAR(x, c.x, 1e-9) << c.prog << " " << c.offset;
        EXPECT_NEAR(y, c.y, 1e-9) << c.prog << " " << c.offset;
        if (c.prog > 100 && c.prog < 120 && c.prog != 110) {
            double prog, offset;
            ASSERT_TRUE(pl->AbsToStr(x, y, prog, offset));
            EXPECT_NEAR(prog, c.prog, 1e-9);
            EXPECT_NEAR(offset, c.offset, 1e-9);
        }
    }
    double x, y;
    EXPECT_FALSE(pl->StrToAbs(U, 0, x, y));
    EXPECT_NEAR(pl->GetQuotaByPoint(5, 3), 5, 1e-9);
    EXPECT_NEAR(pl->GetQuotaByPoint(12, 5), 15, 1e-9);
    EXPECT_NEAR(pl->GetVertexProg(0), 100, 1e-12);
    EXPECT_NEAR(pl->GetVertexProg(2), 120, 1e-12);
    EXPECT_EQ(pl->GetVertexProg(3), U);
}

TEST(Chainage, DegeneratePolylinesAnswerNothing)
{
    CCadManager m;
    CEntityPLine* one = PLine(m, {{3, 4, 5}});
    CEntityPLine* same = PLine(m, {{3, 4, 5}, {3, 4, 6}});
    for (CEntityPLine* pl : {one, same}) {
        double x, y, prog, offset;
        EXPECT_FALSE(pl->StrToAbs(0, 0, x, y));
        EXPECT_FALSE(pl->AbsToStr(3, 4, prog, offset));
        EXPECT_EQ(pl->GetQuotaByPoint(3, 4), U);
        EXPECT_FALSE(pl->GetCentroid(x, y));
    }
}

TEST(Chainage, CentroidOfClosedAndOpenPolylines)
{
    CCadManager m;
    double x, y;
    ASSERT_TRUE(PLine(m, {{0, 0}, {4, 0}, {4, 2}, {0, 2}}, true)->GetCentroid(x, y));
    EXPECT_NEAR(x, 2, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
    // open: the middle of the line weighted by length
    ASSERT_TRUE(PLine(m, {{0, 0}, {10, 0}, {10, 10}})->GetCentroid(x, y));
    EXPECT_NEAR(x, 7.5, 1e-12);
    EXPECT_NEAR(y, 2.5, 1e-12);
}

TEST(Chainage, ArcIsMeasuredAlongItsSweepFromTheStart)
{
    CCadManager m;
    const double pi = std::acos(-1.0);
    // a quarter from east to north, counter-clockwise, radius 10
    CEntityArc* ccw = Arc(m, 0, 0, 7, 10, 0, pi / 2, false, false);
    // the same ends run clockwise: three quarters
    CEntityArc* cw = Arc(m, 0, 0, 7, 10, 0, pi / 2, true, false);
    const double q = 10 * pi / 2;
    EXPECT_NEAR(ccw->GetLength(), q, 1e-9);
    EXPECT_NEAR(cw->GetLength(), 3 * q, 1e-9);

    double x, y, prog, offset;
    ASSERT_TRUE(ccw->StrToAbs(q / 2, 0, x, y));
    EXPECT_NEAR(x, 10 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(y, 10 / std::sqrt(2.0), 1e-9);
    // counter-clockwise the inside is left: a negative offset
    ASSERT_TRUE(ccw->AbsToStr(0, 8, prog, offset));
    EXPECT_NEAR(prog, q, 1e-9);
    EXPECT_NEAR(offset, -2, 1e-9);
    ASSERT_TRUE(ccw->StrToAbs(q, -2, x, y));
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 8, 1e-9);
    // clockwise the inside is right
    ASSERT_TRUE(cw->AbsToStr(0, -8, prog, offset));
    EXPECT_NEAR(prog, q, 1e-9);
    EXPECT_NEAR(offset, 2, 1e-9);
    // a point just before the start of the quarter arc lies before it, not near its far end
    ASSERT_TRUE(ccw->AbsToStr(10 * std::cos(-0.1), 10 * std::sin(-0.1), prog, offset));
    EXPECT_NEAR(prog, -1, 1e-9);
    // the centre has no direction
    EXPECT_FALSE(ccw->AbsToStr(0, 0, prog, offset));
}

TEST(Chainage, OtherKindsHaveNoChainage)
{
    CCadManager m;
    auto* p = new CEntityPoint(&m);
    p->SetXYZ(1, 2, 3);
    double x, y, prog, offset;
    EXPECT_FALSE(p->StrToAbs(0, 0, x, y));
    EXPECT_FALSE(p->AbsToStr(1, 2, prog, offset));
}
