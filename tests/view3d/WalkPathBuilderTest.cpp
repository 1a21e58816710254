// The walk path made from a polyline: closing by distance or by the polyline's flag, and runs
// broken at invalid vertices.

#include "terrain/view3d/WalkPathBuilder.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/scene3d/TBrvWalkPath.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// An x with this value makes its vertex invalid; the cases below put it in no other coordinate.
constexpr double U = UNDEFINED_REAL;

// closedFlag goes into the polyline, built is the expected return value, and elems and closed are
// read back from the path. Cases with built false still expect an empty, open path.
struct Case {
    const char* name;
    std::vector<std::vector<double>> xyz;
    bool closedFlag;
    bool built;
    int elems;
    bool closed;
};
} // namespace

TEST(WalkPathBuilder, ElementsAndClosingFollowTheVertices)
{
    // Ends 0.05 apart count as one point, so four vertices give three elements and a closed path.
    // At 0.2 they stay apart, and only the flag adds a fourth element. An invalid vertex costs
    // both elements that touch it: five vertices with a bad one in the middle leave 4 - 2 = 2.
    const Case cases[] = {
        {"ends 0.05 apart", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0.05, 0, 0}}, false, true, 3, true},
        {"ends 0.2 apart, open", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0.2, 0, 0}}, false, true, 3, false},
        {"ends 0.2 apart, closed", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0.2, 0, 0}}, true, true, 4, true},
        {"closed of three", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, true, true, 3, true},
        {"closed of two", {{0, 0, 0}, {10, 0, 0}}, true, true, 2, false},
        {"invalid vertex breaks", {{0, 0, 0}, {10, 0, 0}, {U, 5, 0}, {10, 10, 0}, {0, 10, 0}}, false, true, 2, false},
        {"invalid first: open", {{U, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true, true, 2, false},
        {"one valid vertex", {{0, 0, 0}, {U, 0, 0}}, false, false, 0, false},
        {"one vertex", {{0, 0, 0}}, false, false, 0, false},
    };
    for (const Case& c : cases) {
        CCadManager m;
        auto* p = new CEntityPLine(&m);
        for (const auto& v : c.xyz)
            p->AddVertex(-3, v[0], v[1], v[2]);
        p->SetClosed(c.closedFlag);
        TBrvWalkPath path;
        EXPECT_EQ(BuildWalkPath(p, path, false), c.built) << c.name;
        EXPECT_EQ(path.GetElemCount(), c.elems) << c.name;
        EXPECT_EQ(path.IsClosed(), c.closed) << c.name;
    }
    // A null polyline must be refused too, also with the last argument true.
    TBrvWalkPath path;
    EXPECT_FALSE(BuildWalkPath(nullptr, path, true));
}

TEST(WalkPathBuilder, InterpolationKeepsTheEndsAndOnlyStraightElements)
{
    CCadManager m;
    auto* p = new CEntityPLine(&m);
    for (const auto& v : std::vector<std::vector<double>>{{0, 0, 0}, {10, 0, 1}, {10, 10, 2}, {20, 10, 3}})
        p->AddVertex(-3, v[0], v[1], v[2]);
    TBrvWalkPath path;
    ASSERT_TRUE(BuildWalkPath(p, path, true));
    // The four vertices alone would give three elements, so more than three shows that points were
    // put in between.
    ASSERT_GT(path.GetElemCount(), 3);
    for (int i = 0; i < path.GetElemCount(); ++i)
        EXPECT_EQ(path.GetElem(i)->GetType(), wpetStraight);
    EXPECT_DOUBLE_EQ(path.GetElem(0)->Start().x, 0);
    EXPECT_DOUBLE_EQ(path.GetElem(path.GetElemCount() - 1)->EndPoint().x, 20);
}
