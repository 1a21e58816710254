// Which objects of a job become points, and with what.

#include "modules/Fldbk/FldbkJobPoints.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Values 41, 42 and 43 come out of the plan as x, y and z. They go to the object added last, so
// SetXYZ must follow the Add call it belongs to.
void SetXYZ(IDRJob& job, double x, double y, double z)
{
    job.SetCurrentPointValue(41, x);
    job.SetCurrentPointValue(42, y);
    job.SetCurrentPointValue(43, z);
}

// The result points into the plan, which must outlive it. Null means that no point has this code;
// a name is placed once, so the first match is the only one.
const TFldbkJobPoint* Find(const TFldbkPointPlan& plan, const QString& code)
{
    for (const TFldbkJobPoint& p : plan.points)
        if (p.code == code)
            return &p;
    return nullptr;
}

} // namespace

TEST(FldbkPlan, KnownPointsWinOverStationsAndObservationsOfTheSameName)
{
    TDRJobImp job;
    // an observation made before any station, then a station and its observations
    job.AddMeasuredPoint(u"A", nullptr);
    SetXYZ(job, 1, 1, 1);
    job.SetCurrentPointRemark(u"first shot");
    job.AddStation(u"S1", nullptr);
    job.SetStationValue(41, 50);
    job.SetStationValue(42, 60);
    job.AddMeasuredPoint(u"K", nullptr);
    SetXYZ(job, 2, 2, 2);
    job.AddMeasuredPoint(u"S1", nullptr); // the station seen from itself
    SetXYZ(job, 3, 3, 3);
    job.AddMeasuredPoint(u"B", nullptr);
    job.SetMeasuredPointCode(u"TREE");
    job.SetCurrentPointValue(41, 7);
    job.SetCurrentPointValue(42, 8); // no elevation
    job.AddKnownPoint(u"K", nullptr);
    SetXYZ(job, 9, 9, 9);
    job.SetKnownPointAltText(u"benchmark");
    job.SetKnownPointCode(u"BM");

    // Six objects carry four names. K is placed from the known point at 9 and not the observation
    // at 2, S1 from the station at 50 and not the observation at 3; those two observations are the
    // repeated names, and A and B have no rival.
    const TFldbkPointPlan plan = PlanJobPoints(job);
    ASSERT_EQ(plan.points.size(), 4u);
    EXPECT_EQ(plan.points[0].code, "K") << "known points first";
    EXPECT_EQ(plan.points[1].code, "S1") << "then stations";
    EXPECT_DOUBLE_EQ(Find(plan, "K")->x, 9);
    EXPECT_EQ(Find(plan, "K")->name, "benchmark") << "the alternative text when there is no remark";
    EXPECT_EQ(Find(plan, "K")->codeValue, "BM");
    EXPECT_DOUBLE_EQ(Find(plan, "S1")->x, 50);
    EXPECT_DOUBLE_EQ(Find(plan, "S1")->z, -1e100) << "a station without elevation";
    EXPECT_EQ(Find(plan, "A")->name, "first shot");
    EXPECT_EQ(Find(plan, "B")->codeValue, "TREE");
    EXPECT_DOUBLE_EQ(Find(plan, "B")->z, -1e100);
    EXPECT_EQ(plan.repeatedNames, 2) << "K and S1 measured again";
    EXPECT_EQ(plan.NotPlaced(), 2);
}

// Each of the six objects meets one rule. K has a single coordinate, S none, M only a distance, X
// an x of 1e46 and the fifth no name, so each raises its own counter by one; Z loses just its
// infinite elevation and is the one point placed.
TEST(FldbkPlan, ObjectsWithoutUsableCoordinatesAreCountedByKind)
{
    TDRJobImp job;
    job.AddKnownPoint(u"K", nullptr);
    job.SetCurrentPointValue(41, 1); // no second coordinate
    job.AddStation(u"S", nullptr);
    job.AddMeasuredPoint(u"M", nullptr);
    job.SetMeasuredPointValue(54, 12.5); // a distance, no coordinates
    job.AddMeasuredPoint(u"X", nullptr);
    SetXYZ(job, 1e46, 0, 0);
    job.AddMeasuredPoint(u"", nullptr);
    SetXYZ(job, 1, 2, 3);
    job.AddMeasuredPoint(u"Z", nullptr);
    SetXYZ(job, 1, 2, std::numeric_limits<double>::infinity()); // an elevation out of range is left out
    const TFldbkPointPlan plan = PlanJobPoints(job);
    ASSERT_EQ(plan.points.size(), 1u);
    EXPECT_DOUBLE_EQ(plan.points[0].z, -1e100);
    EXPECT_EQ(plan.knownWithoutCoordinates, 1);
    EXPECT_EQ(plan.stationsWithoutCoordinates, 1);
    EXPECT_EQ(plan.observationsWithoutCoordinates, 1);
    EXPECT_EQ(plan.outOfRange, 1);
    EXPECT_EQ(plan.unnamed, 1);
}
