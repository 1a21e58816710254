// The tagged-record files, point lists and station books of tsdrvTrimble.

#include "tests/support/MangledInput.h"
#include "tests/tsdrvTrimble/TrimbleFixture.h"

namespace {

constexpr int32_t kTagged = 10;
constexpr int32_t kList = 6;

} // namespace

TEST_F(TrimbleDriver, NumberedCoordinateRowsMakeKnownPoints)
{
    const QJsonObject job = ImportJson(kTagged, "00011:HEADER:x;\r\n00012:P1:100.000:200.000:10.000;\r\n"
                                                "00012:P2:5::;\r\n");
    ASSERT_EQ(JsonKnownPoints(job).size(), 2);
    const QJsonObject p1 = JsonKnownPoint(job, 0);
    EXPECT_EQ(NameOf(p1), "P1");
    EXPECT_DOUBLE_EQ(JsonValue(p1, 41), 100);
    EXPECT_DOUBLE_EQ(JsonValue(p1, 42), 200);
    EXPECT_DOUBLE_EQ(JsonValue(p1, 43), 10);
    EXPECT_FALSE(HasValue(JsonKnownPoint(job, 1), 42));
}

TEST_F(TrimbleDriver, TaggedObservationRowsMakeStationsAndPoints)
{
    const QJsonObject job = ImportJson(18, "0001ENQ:x;\r\n0002STS:ST1;\r\n0003INH:1.550;\r\n0004STC:BASE;\r\n"
                                           "0005PPC:TREE;\r\n0006PPD:P1;\r\n0007PPH:1.300;\r\n0008RTH:100.0000;\r\n"
                                           "0009RTV:300.0000;\r\n0010RTD:25.500;\r\n0011PPD:P2;\r\n0012RTV:99.0000;\r\n"
                                           "0013RTH:5.0000;\r\n0014EOF:;\r\n0015PPD:P3;\r\n");
    ASSERT_EQ(JsonStations(job).size(), 1);
    const QJsonObject st = JsonStation(job, 0);
    EXPECT_EQ(NameOf(st), "ST1");
    EXPECT_DOUBLE_EQ(st.value("instrumentHeight").toDouble(), 1.55);
    EXPECT_EQ(st.value("code").toString(), "BASE");
    ASSERT_EQ(JsonObservations(job, 0).size(), 2); // nothing after EOF
    const QJsonObject p1 = JsonObservation(job, 0, 0);
    EXPECT_EQ(p1.value("code").toString(), "TREE");
    EXPECT_DOUBLE_EQ(p1.value("targetHeight").toDouble(), 1.3);
    EXPECT_DOUBLE_EQ(JsonValue(p1, 54), 25.5);
    // beyond 200 gon the pair moves to face 2 once both angles are there
    EXPECT_NEAR(JsonValue(p1, 151), GonToRad(100), 1e-12);
    EXPECT_NEAR(JsonValue(p1, 152), GonToRad(300), 1e-12);
    EXPECT_FALSE(HasValue(p1, 51) && JsonValue(p1, 51) > -1e99);
    const QJsonObject p2 = JsonObservation(job, 0, 1);
    EXPECT_NEAR(JsonValue(p2, 51), GonToRad(5), 1e-12);
    EXPECT_NEAR(JsonValue(p2, 52), GonToRad(99), 1e-12);
}

TEST_F(TrimbleDriver, TaggedFilesRefuseWhatTheyCannotPlace)
{
    const struct {
        const char* label;
        QByteArray bytes;
        HRESULT hr;
    } cases[] = {
        {"empty", "", CO_E_SCM_ERROR},
        {"only a header", "00011:HEADER:x;\r\n", CO_E_SCM_ERROR},
        {"short code", "0001ENQ:x;\r\n0002STS:A;\r\n12STS:B;\r\n", CO_E_SCM_ERROR},
        {"unknown kind", "0001ENQ:x;\r\n0002STS:A;\r\n0003XYZ:B;\r\n", CO_E_SCM_ERROR},
        {"numbered row of kind 3", "00011:x;\r\n00012:P1:1:2:3;\r\n00013:P2;\r\n", CO_E_SCM_ERROR},
        {"numbered row without a name", "00011:x;\r\n00012::1:2;\r\n", CO_E_SCM_ERROR},
    };
    for (const auto& c : cases) {
        HRESULT hr = S_OK;
        ImportJson(kTagged, c.bytes, &hr);
        EXPECT_EQ(hr, c.hr) << c.label;
    }
    // what was read before a bad row stays
    HRESULT hr = S_OK;
    const QJsonObject kept = ImportJson(kTagged, "00011:x;\r\n00012:P1:1:2:3;\r\n00013:P2;\r\n", &hr);
    EXPECT_EQ(JsonKnownPoints(kept).size(), 1);
}

TEST_F(TrimbleDriver, PointListRows)
{
    TDRJobImp job;
    for (const char16_t* name : {u"K1", u"K2", u"K3", u"K4"})
        job.AddKnownPoint(name, nullptr);
    ASSERT_EQ(Import(kList,
                     ",100.0,200.0\r\nP1,100.0,200.0,10.0,TREE\r\nP2 100.0 200.0\r\nP3,1,2,TREE,OAK\r\n"
                     "P4 1 2 ROCK SMALL\r\nP5,1\r\nP6,1,2,3,OAK\r\n",
                     job),
              S_OK);
    const QJsonObject json = JobToJson(job);
    ASSERT_EQ(JsonKnownPoints(json).size(), 10);
    EXPECT_EQ(NameOf(JsonKnownPoint(json, 4)), "AutoP5");
    const QJsonObject p1 = JsonKnownPoint(json, 5);
    EXPECT_DOUBLE_EQ(JsonValue(p1, 41), 100);
    EXPECT_DOUBLE_EQ(JsonValue(p1, 42), 200);
    EXPECT_DOUBLE_EQ(JsonValue(p1, 43), 10);
    EXPECT_EQ(p1.value("code").toString(), "TREE");
    EXPECT_EQ(NameOf(JsonKnownPoint(json, 6)), "P2");
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(json, 6), 42), 200);
    EXPECT_EQ(JsonKnownPoint(json, 7).value("code").toString(), "TREE,OAK");
    EXPECT_EQ(JsonKnownPoint(json, 8).value("code").toString(), "ROCK SMALL");
    // P5 has two fields: skipped; a numeric fourth field is the height, the fifth the code
    EXPECT_EQ(NameOf(JsonKnownPoint(json, 9)), "P6");
    EXPECT_EQ(JsonKnownPoint(json, 9).value("code").toString(), "OAK");

    const QJsonObject swapped = ImportJson(23, "P1,100.0,200.0\r\n");
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(swapped, 0), 42), 100);
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(swapped, 0), 41), 200);
}

TEST_F(TrimbleDriver, StationBookHeightsAndAngles)
{
    const struct {
        const char* label;
        int32_t model;
        QByteArray bytes;
        int stations;
    } cases[] = {
        {"half a millimetre", 20, "A P1 0 x 1.500 1.3 100 50 10\r\nA P2 0 x 1.5005 1.3 100 60 10\r\n", 1},
        {"two millimetres", 20, "A P1 0 x 1.500 1.3 100 50 10\r\nA P2 0 x 1.502 1.3 100 60 10\r\n", 2},
        {"a height appears", 20, "A P1 0 x\r\nA P2 0 x 1.500\r\n", 2},
        {"name case ignored", 19, "A P1 0 x 1.5\r\na P2 0 x 1.5\r\n", 1},
    };
    for (const auto& c : cases) {
        const QJsonObject job = ImportJson(c.model, c.bytes);
        EXPECT_EQ(JsonStations(job).size(), c.stations) << c.label;
    }
    const QJsonObject m21 = ImportJson(21, "A P1 0 CODE 1.5 1.3 10 50 12.5 old wall\r\n");
    const QJsonObject p = JsonObservation(m21, 0, 0);
    EXPECT_NEAR(JsonValue(p, 52), GonToRad(90), 1e-12);
    EXPECT_NEAR(JsonValue(p, 51), GonToRad(50), 1e-12);
    EXPECT_DOUBLE_EQ(JsonValue(p, 54), 12.5);
    EXPECT_DOUBLE_EQ(p.value("targetHeight").toDouble(), 1.3);
    EXPECT_EQ(p.value("code").toString(), "CODE old wall");
    EXPECT_NEAR(JsonValue(JsonObservation(ImportJson(20, "A P1 0 x 1.5 1.3 10 50 12.5\r\n"), 0, 0), 52), GonToRad(10), 1e-12);
    const QJsonObject face2 = JsonObservation(ImportJson(20, "A P1 0 x 1.5 1.3 300 50 12.5\r\n"), 0, 0);
    EXPECT_NEAR(JsonValue(face2, 152), GonToRad(300), 1e-12);
    EXPECT_NEAR(JsonValue(face2, 151), GonToRad(50), 1e-12);
    const QJsonObject m19 = JsonObservation(ImportJson(19, "A|P1|||1.5|1.3|2.25|50|12.5\r\n"), 0, 0);
    EXPECT_DOUBLE_EQ(JsonValue(m19, 55), 2.25);
    EXPECT_NEAR(JsonValue(m19, 51), GonToRad(50), 1e-12);
    EXPECT_DOUBLE_EQ(JsonValue(m19, 53), 12.5);
    // a blank in the station name shifts the fields that follow
    const QJsonObject shifted = ImportJson(20, "MY ST P1 0 x 1.5 1.3 100 50 12.5\r\n");
    EXPECT_EQ(NameOf(JsonStation(shifted, 0)), "MY");
    EXPECT_EQ(NameOf(JsonObservation(shifted, 0, 0)), "ST");
}

TEST_F(TrimbleDriver, ListReadersSurviveMangledInput)
{
    const struct {
        int32_t model;
        QByteArray fixture;
    } readers[] = {{kList, "P1,100.0,200.0,10.0,TREE\r\nP2 100.0 200.0\r\n"},
                   {kTagged, "0001ENQ:x;\r\n0002STS:ST1;\r\n0003PPD:P1;\r\n0004RTH:100.0000;\r\n"},
                   {kTagged, "00011:x;\r\n00012:P1:1:2:3;\r\n"},
                   {20, "A P1 0 x 1.500 1.3 100 50 10\r\nB P2 0 x 1.5 1.3 100 60 10\r\n"}};
    for (const auto& r : readers) {
        ForEachMangledInput(r.fixture, [&](const TMangledInput& input) {
            TDRJobImp job;
            const HRESULT hr = Import(r.model, input.bytes, job);
            EXPECT_TRUE(hr == S_OK || hr == CO_E_SCM_ERROR) << r.model << " " << qPrintable(input.label);
        });
        const std::vector<TMangledInput> variants = LineEndVariants(r.fixture);
        const QJsonObject first = ImportJson(r.model, variants.front().bytes);
        for (const TMangledInput& v : variants)
            EXPECT_EQ(ImportJson(r.model, v.bytes), first) << r.model << " " << qPrintable(v.label);
    }
}
