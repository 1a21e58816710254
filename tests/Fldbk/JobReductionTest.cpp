// Radiated observations reduced to coordinates: small jobs whose answers were worked out by hand
// (angles in gon, 1 gon = pi/200 rad; the job holds radians and metres).

#include "modules/Fldbk/FldbkJobPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace {

constexpr double kGon = 3.14159265358979323846 / 200.0;
constexpr double kUndefined = -1e100;

void Station(TDRJobImp& job, const char16_t* name, std::optional<double> e, std::optional<double> n,
             std::optional<double> h, double hi)
{
    job.AddStation(name, nullptr);
    if (e)
        job.SetStationValue(DRA_EAST, *e);
    if (n)
        job.SetStationValue(DRA_NORTH, *n);
    if (h)
        job.SetStationValue(DRA_HEIGHT, *h);
    job.SetInstrumentHeight(hi);
}

// An observation of the current station; angles in gon. face2: the readings go into the job's
// face-2 values, as the GSI reader puts a reading with the zenith beyond 200 gon.
struct TObs {
    const char16_t* name;
    std::optional<double> hz, z, sd, hd, ht;
    bool face2 = false;
    std::optional<double> dh = {};
};

void Observe(TDRJobImp& job, const TObs& o)
{
    job.AddMeasuredPoint(o.name, nullptr);
    if (o.hz)
        job.SetMeasuredPointValue(o.face2 ? DRA_HZ_FACE2 : DRA_HZ, *o.hz * kGon);
    if (o.z)
        job.SetMeasuredPointValue(o.face2 ? DRA_V_FACE2 : DRA_V, *o.z * kGon);
    if (o.sd)
        job.SetMeasuredPointValue(DRA_SDIST, *o.sd);
    if (o.hd)
        job.SetMeasuredPointValue(DRA_HDIST, *o.hd);
    if (o.dh)
        job.SetMeasuredPointValue(DRA_DHEIGHT, *o.dh);
    if (o.ht)
        job.SetTargetHeight(*o.ht);
}

void Known(TDRJobImp& job, const char16_t* name, double e, double n, double h)
{
    job.AddKnownPoint(name, nullptr);
    job.SetKnownPointValue(DRA_EAST, e);
    job.SetKnownPointValue(DRA_NORTH, n);
    job.SetKnownPointValue(DRA_HEIGHT, h);
}

struct TWant {
    QString code;
    double e, n, h;
};

struct TCounts {
    int64_t reduced = 0, instrument = 0, backsight = 0, hzAsAzimuth = 0, knownTargets = 0, unnamedBacksight = 0;
};

void ExpectPlan(const TFldbkPointPlan& plan, const std::vector<TWant>& want, const TCounts& counts)
{
    ASSERT_EQ(plan.points.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const TFldbkJobPoint& p = plan.points[i];
        SCOPED_TRACE(want[i].code.toStdString());
        EXPECT_EQ(p.code, want[i].code);
        EXPECT_NEAR(p.x, want[i].e, 1e-9);
        EXPECT_NEAR(p.y, want[i].n, 1e-9);
        if (want[i].h == kUndefined)
            EXPECT_EQ(p.z, kUndefined);
        else
            EXPECT_NEAR(p.z, want[i].h, 1e-9);
    }
    const TFldbkJobReduction& r = plan.reduction;
    EXPECT_EQ(r.reduced, counts.reduced);
    EXPECT_EQ(r.stationsByRule[int(TFldbkOrientationRule::Instrument)], counts.instrument);
    EXPECT_EQ(r.stationsByRule[int(TFldbkOrientationRule::Backsight)], counts.backsight);
    EXPECT_EQ(r.stationsByRule[int(TFldbkOrientationRule::HzAsAzimuth)], counts.hzAsAzimuth);
    EXPECT_EQ(r.stationsByRule[int(TFldbkOrientationRule::UnnamedBacksight)], counts.unnamedBacksight);
    EXPECT_EQ(r.knownTargets, counts.knownTargets);
}

} // namespace

TEST(JobReductionTest, SmallJobsWithAnswersWorkedOutByHand)
{
    const struct {
        const char* name;
        std::function<void(TDRJobImp&)> build;
        std::vector<TWant> want;
        TCounts counts;
    } cases[] = {
        {"one station, no orientation: Hz is the azimuth",
         [](TDRJobImp& j) {
             Station(j, u"S", 100, 200, 10, 1.5);
             // due east, level: E + sd, H = 10 + 1.5 + 0 - 1.3
             Observe(j, {u"P1", 100, 100, 12.346, {}, 1.3});
             // due north at 50 gon: hd = dh = 10 sin 45 deg = 7.0710678118654755
             Observe(j, {u"P2", 0, 50, 10, {}, {}});
             // a horizontal distance with its zenith: dh = hd cos Z / sin Z = 0 at 100 gon
             Observe(j, {u"P3", 200, 100, {}, 8, 2});
         },
         {{"S", 100, 200, 10},
          {"P1", 112.346, 200, 10.2},
          {"P2", 100, 207.0710678118654755, 18.5710678118654755},
          {"P3", 100, 192, 9.5}},
         {3, 0, 0, 1, 0}},
        {"face 2 is brought to face 1, and two faces are averaged",
         [](TDRJobImp& j) {
             Station(j, u"S", 100, 200, 10, 1.5);
             // face 2 in the face-2 values: Hz 300, V 300 is face 1 Hz 100, Z 100
             Observe(j, {u"F2", 300, 300, 5, {}, {}, true});
             // face 2 left in the face-1 values (a driver without face-2 values): the same
             Observe(j, {u"F2b", 300, 300, 6, {}, {}});
             // both faces: Hz 99.99 and 300.01 - 200 average to 100; Z 100.01 and 400 - 300.01
             // average to 100
             j.AddMeasuredPoint(u"B", nullptr);
             j.SetMeasuredPointValue(DRA_HZ, 99.99 * kGon);
             j.SetMeasuredPointValue(DRA_V, 100.01 * kGon);
             j.SetMeasuredPointValue(DRA_HZ_FACE2, 300.01 * kGon);
             j.SetMeasuredPointValue(DRA_V_FACE2, 300.01 * kGon);
             j.SetMeasuredPointValue(DRA_SDIST, 20);
         },
         {{"S", 100, 200, 10}, {"F2", 105, 200, 11.5}, {"F2b", 106, 200, 11.5}, {"B", 120, 200, 11.5}},
         {3, 0, 0, 1, 0}},
        {"a backsight to a known point orients the station",
         [](TDRJobImp& j) {
             Known(j, u"K", 100, 100, 0);
             Station(j, u"A", 0, 0, 50, 1.6);
             // K lies at 50 gon from A and is read at Hz 0: the orientation is 50 gon
             Observe(j, {u"K", 0, {}, {}, {}, {}});
             Observe(j, {u"P", 50, 100, 10, {}, 1.6});
         },
         {{"K", 100, 100, 0}, {"A", 0, 0, 50}, {"P", 10, 0, 50}},
         {1, 0, 1, 0, 1}},
        {"the orientation the instrument gave, a horizontal distance and a height difference",
         [](TDRJobImp& j) {
             Station(j, u"S", 10, 20, 5, 1.2);
             j.Stations().back()->orientation = 100 * kGon;
             j.Stations().back()->orientationGiven = true;
             // Hz 0 + 100 gon: due east; H = 5 + 1.2 + 2 - 0.2
             Observe(j, {u"Q", 0, {}, {}, 25, 0.2, false, 2.0});
             // no zenith and no height difference: no elevation
             Observe(j, {u"R", 100, {}, {}, 4, {}});
         },
         {{"S", 10, 20, 5}, {"Q", 35, 20, 8}, {"R", 10, 16, kUndefined}},
         {2, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDRJobImp job;
        c.build(job);
        ExpectPlan(PlanJobPoints(job), c.want, c.counts);
    }
}

// A two-station traverse: A is known, B has no coordinates of its own and takes those A's
// observation gives it, then orients on A. Listed in either order, the answer is the same.
TEST(JobReductionTest, TwoStationTraverse)
{
    auto stationA = [](TDRJobImp& j) {
        Station(j, u"A", 1000, 2000, 100, 1.5);
        Observe(j, {u"R", 0, 100, {}, {}, {}}); // R lies due north: orientation 0
        // B due east, level: (1050, 2000), H = 100 + 1.5 - 1.5
        Observe(j, {u"B", 100, 100, 50, {}, 1.5});
    };
    auto stationB = [](TDRJobImp& j) {
        Station(j, u"B", {}, {}, {}, 1.4);
        // A lies due west of B (300 gon) and is read at Hz 0: the orientation is 300 gon
        Observe(j, {u"A", 0, 100, 50, {}, 1.5});
        // Hz 100 + 300 = 400: due north; Z 50 gon, sd 30 sqrt 2: hd = dh = 30
        Observe(j, {u"C", 100, 50, 42.42640687119285, {}, 1.4});
    };
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "B listed first" : "A listed first");
        TDRJobImp job;
        Known(job, u"R", 1000, 2100, 0);
        if (reversed) {
            stationB(job);
            stationA(job);
        } else {
            stationA(job);
            stationB(job);
        }
        const TFldbkPointPlan plan = PlanJobPoints(job);
        std::vector<TWant> want{{"R", 1000, 2100, 0}, {"A", 1000, 2000, 100}};
        if (reversed)
            want.insert(want.end(), {{"C", 1050, 2030, 130}, {"B", 1050, 2000, 100}});
        else
            want.insert(want.end(), {{"B", 1050, 2000, 100}, {"C", 1050, 2030, 130}});
        ExpectPlan(plan, want, {2, 0, 2, 0, 2});
        EXPECT_EQ(plan.stationsWithoutCoordinates, 0);
        EXPECT_EQ(plan.NotPlaced(), 0);
    }
}

// Bad input: nothing is lost silently; each observation that cannot be reduced is counted by why.
TEST(JobReductionTest, ObservationsThatCannotBeReducedAreCountedByReason)
{
    TDRJobImp job;
    Observe(job, {u"before", 0, 100, 10, {}, {}}); // made before any station
    Station(job, u"NOXY", {}, {}, {}, 1.5);        // a station without coordinates
    Observe(job, {u"lost", 0, 100, 10, {}, {}});
    Station(job, u"S", 0, 0, 0, 1.5);
    Observe(job, {u"zero", 0, 100, 0, {}, {}});
    Observe(job, {u"negative", 0, {}, {}, -5, {}});
    Observe(job, {u"up", 0, 0, 10, {}, {}});       // zenith 0 gon
    Observe(job, {u"down", 0, 200, 10, {}, {}});   // zenith 200 gon
    Observe(job, {u"nohz", {}, 100, 10, {}, {}});  // no horizontal angle
    Observe(job, {u"angles", 0, 100, {}, {}, {}}); // angles only
    Observe(job, {u"slope", 0, {}, 10, {}, {}});   // a slope distance without zenith
    Observe(job, {u"ok", 0, 100, 10, {}, {}});
    const TFldbkPointPlan plan = PlanJobPoints(job);
    const TFldbkJobReduction& r = plan.reduction;
    EXPECT_EQ(r.reduced, 1);
    EXPECT_EQ(r.fromStationWithoutCoordinates, 2);
    EXPECT_EQ(r.badDistance, 2);
    EXPECT_EQ(r.badZenith, 2);
    EXPECT_EQ(r.incomplete, 3);
    EXPECT_EQ(plan.stationsWithoutCoordinates, 1);
    EXPECT_EQ(plan.observationsWithoutCoordinates, 9);
    ASSERT_EQ(plan.points.size(), 2u); // S and ok
    EXPECT_EQ(plan.points[1].code, "ok");
    EXPECT_NEAR(plan.points[1].y, 10, 1e-9);
}

// A set-up oriented on a backsight the job does not name opens with a reading without a point name
// or a distance (the Nikon RAW reader's "F1,,1.500,,0.0000,110.5344"): that is the station's
// orientation, no point and no fault. Only the readings that open the station are taken so; an
// unnamed direction among its shots is still an observation that cannot be placed.
TEST(JobReductionTest, AnUnnamedBacksightReadingIsTheStationsOrientationNotAFault)
{
    const struct {
        const char* name;
        std::function<void(TDRJobImp&)> build;
        std::vector<TWant> want;
        TCounts counts;
        int64_t incomplete, fromStationWithoutCoordinates, notPlaced;
    } cases[] = {
        {"one face: Hz is the azimuth, and the reading places nothing",
         [](TDRJobImp& j) {
             Station(j, u"S", 100, 200, 10, 1.5);
             Observe(j, {u"", 0, 110.5344, {}, {}, 1.5});
             Observe(j, {u"P1", 100, 100, 12.346, {}, 1.3});
         },
         {{"S", 100, 200, 10}, {"P1", 112.346, 200, 10.2}},
         {1, 0, 0, 0, 0, 1},
         0, 0, 0},
        {"both faces, the second in the face-2 values",
         [](TDRJobImp& j) {
             Station(j, u"S", 100, 200, 10, 1.5);
             Observe(j, {u"", 0, 100, {}, {}, {}});
             Observe(j, {u"", 200, 300, {}, {}, {}, true});
             Observe(j, {u"P2", 0, 100, 5, {}, {}});
         },
         {{"S", 100, 200, 10}, {"P2", 100, 205, 11.5}},
         {1, 0, 0, 0, 0, 1},
         0, 0, 0},
        {"its back bearing given as the station's orientation: the readings turn by it",
         [](TDRJobImp& j) {
             // the Nikon reader's set-up on bearing 50 gon with the circle reading 0 on it
             Station(j, u"S", 1000, 2000, 100, 1.6);
             ASSERT_EQ(j.Stations().back()->SetOrientation(50 * kGon), S_OK);
             Observe(j, {u"", 0, 100, {}, {}, 1.5});
             // 0 + 50 gon, 10 m level: (1000 + 10 sin 45 deg, 2000 + 10 cos 45 deg), H 100 + 1.6 - 1.5
             Observe(j, {u"101", 0, 100, 10, {}, 1.5});
             // 100 + 50 = 150 gon, 20 m level: (1000 + 20 sin 135 deg, 2000 + 20 cos 135 deg)
             Observe(j, {u"102", 100, 100, 20, {}, 1.5});
         },
         {{"S", 1000, 2000, 100},
          {"101", 1007.0710678118654755, 2007.0710678118654755, 100.1},
          {"102", 1014.142135623730950, 1985.857864376269050, 100.1}},
         {2, 1, 0, 0, 0, 0},
         0, 0, 0},
        {"a backsight to a known point as well: that one orients the station",
         [](TDRJobImp& j) {
             Known(j, u"K", 100, 100, 0);
             Station(j, u"A", 0, 0, 50, 1.6);
             Observe(j, {u"", 0, 100, {}, {}, {}});
             Observe(j, {u"K", 0, {}, {}, {}, {}}); // K at 50 gon, read at 0: orientation 50 gon
             Observe(j, {u"P", 50, 100, 10, {}, 1.6});
         },
         {{"K", 100, 100, 0}, {"A", 0, 0, 50}, {"P", 10, 0, 50}},
         {1, 0, 1, 0, 1, 0},
         0, 0, 0},
        {"a station without coordinates loses its shots, not its backsight reading",
         [](TDRJobImp& j) {
             Known(j, u"K", 1, 2, 3);
             Station(j, u"NOXY", {}, {}, {}, 1.5);
             Observe(j, {u"", 0, 100, {}, {}, {}});
             Observe(j, {u"lost", 0, 100, 10, {}, {}});
         },
         {{"K", 1, 2, 3}},
         {0, 0, 0, 0, 0, 0},
         0, 1, 2},
        {"an unnamed direction among the shots is no backsight",
         [](TDRJobImp& j) {
             Station(j, u"S", 0, 0, 0, 1.5);
             Observe(j, {u"P", 0, 100, 10, {}, 1.5});
             Observe(j, {u"", 100, 100, {}, {}, {}});
         },
         {{"S", 0, 0, 0}, {"P", 0, 10, 0}},
         {1, 0, 0, 1, 0, 0},
         1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDRJobImp job;
        c.build(job);
        const TFldbkPointPlan plan = PlanJobPoints(job);
        ExpectPlan(plan, c.want, c.counts);
        EXPECT_EQ(plan.reduction.incomplete, c.incomplete);
        EXPECT_EQ(plan.reduction.fromStationWithoutCoordinates, c.fromStationWithoutCoordinates);
        EXPECT_EQ(plan.unnamed, 0);
        EXPECT_EQ(plan.NotPlaced(), c.notPlaced);
    }
}

// A station a damaged row opened keeps its readings but places nothing: its coordinates, taken
// from the row, may be another station's, and its readings are counted as not placed.
TEST(JobReductionTest, ADamagedStationPlacesNothing)
{
    TDRJobImp job;
    Station(job, u"S", 0, 0, 0, 1.5);
    Observe(job, {u"P1", 0, 100, 10, {}, {}});
    job.AddDamagedStation(nullptr);
    job.SetStationValue(DRA_EAST, 500);
    job.SetStationValue(DRA_NORTH, 500);
    job.SetStationValue(DRA_HEIGHT, 0);
    Observe(job, {u"P2", 0, 100, 10, {}, {}});
    const TFldbkPointPlan plan = PlanJobPoints(job);
    ASSERT_EQ(plan.points.size(), 2u); // S and P1
    EXPECT_EQ(plan.points[1].code, "P1");
    EXPECT_EQ(plan.reduction.reduced, 1);
    EXPECT_EQ(plan.reduction.fromStationWithoutCoordinates, 1);
    EXPECT_EQ(plan.stationsWithoutCoordinates, 0) << "a damaged station is no point to place";
}
