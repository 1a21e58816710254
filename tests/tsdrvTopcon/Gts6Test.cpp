// GTS-6 raw data: framing and checksum, record types, measurement layouts and coordinate mode.

#include "drivers/framework/HostInterface.h"
#include "tests/tsdrvTopcon/TopconFixture.h"

namespace {

// An STX block of the data with its checksum: the XOR of the bytes up to the blank, modulo 1000.
QByteArray Block(const QByteArray& data, int delta = 0)
{
    QByteArray payload = data + ' ';
    int x = 0;
    for (const char c : payload)
        x ^= static_cast<unsigned char>(c);
    return '\x02' + payload + QByteArray::number((x + delta) % 1000).rightJustified(3, '0') + '\x03';
}

// The two measurements of the tables of GTS-6 jobs: P1 on the first line, P2 after it.
const std::string kGts6P1 = Gts6Slope(12345, 1000000, 123456, 12000);
const std::string kGts6P2 = Gts6Slope(22000, 990000, 2000000, 21990);
// Station ST1 and its point P1 (code FENCE, target height 1.3), then the name of point P2.
const QByteArray kGts6Job = QByteArray(("_'ST1_(BASE_)1.500_+P1_*FENCE_" + kGts6P1 + "_,1.300_\r\n_+P2_").c_str());

// A text read as a GTS-6 job (model 4), with the rows it should tell and the names it places.
struct TGts6Read {
    const char* what;
    QByteArray text;
    int64_t unread;
    const char* observations; // of the first station
    const char* stations = "ST1";
};

// The job of each table's text: its station and P1 keep their values whatever came around them.
void ExpectGts6Job(const TGts6Read& c, const QJsonObject& read)
{
    EXPECT_EQ(JsonNames(JsonStations(read)), c.stations);
    EXPECT_EQ(JsonNames(JsonObservations(read, 0)), c.observations);
    const QJsonObject st = JsonStation(read, 0), a = JsonObservation(read, 0, 0);
    EXPECT_EQ(st.value("code").toString(), "BASE");
    EXPECT_DOUBLE_EQ(st.value("instrumentHeight").toDouble(), 1.5);
    EXPECT_EQ(a.value("code").toString(), "FENCE");
    EXPECT_DOUBLE_EQ(a.value("targetHeight").toDouble(), 1.3);
    EXPECT_NEAR(JsonValue(a, DRA_HZ), GonToRad(12.3456), 1e-12);
    EXPECT_NEAR(JsonValue(a, DRA_V), GonToRad(100), 1e-12);
    EXPECT_DOUBLE_EQ(JsonValue(a, DRA_SDIST), 12.345);
}

} // namespace

TEST_F(Topcon, Gts6SurveyStationsPointsAndCarriedValues)
{
    const QJsonObject job = ImportJson(4, Fixture("survey.gt6"));
    ASSERT_EQ(JsonStations(job).size(), 1);
    const QJsonObject st = JsonStation(job, 0);
    EXPECT_EQ(st.value("name").toString(), "ST1");
    EXPECT_EQ(st.value("code").toString(), "BASE");
    EXPECT_DOUBLE_EQ(st.value("instrumentHeight").toDouble(), 1.5);
    ASSERT_EQ(JsonObservations(job, 0).size(), 3);
    const QJsonObject p1 = JsonObservation(job, 0, 0);
    EXPECT_EQ(p1.value("name").toString(), "P1");
    EXPECT_EQ(p1.value("code").toString(), "FENCE");
    EXPECT_DOUBLE_EQ(p1.value("targetHeight").toDouble(), 1.3);
    EXPECT_NEAR(JsonValue(p1, DRA_HZ), GonToRad(12.3456), 1e-12);
    EXPECT_NEAR(JsonValue(p1, DRA_V), GonToRad(100), 1e-12);
    EXPECT_DOUBLE_EQ(JsonValue(p1, DRA_SDIST), 12.345);
    // the code carries over to the next point
    EXPECT_EQ(JsonObservation(job, 0, 1).value("code").toString(), "FENCE");
    EXPECT_DOUBLE_EQ(JsonObservation(job, 0, 1).value("targetHeight").toDouble(), 1.4);
}

TEST_F(Topcon, Gts6FramingIsRemovedAndEotEndsTheData)
{
    const QJsonObject plain = ImportJson(4, Fixture("survey.gt6"));
    EXPECT_EQ(ImportJson(4, Fixture("framed.gt6")), plain);
    // a row of ACK only is removed, and the row after it is still cleaned
    const QByteArray acked = "\x06\r\n\x02_'S_+P_" + QByteArray(Gts6Slope(1000, 1000000, 0, 1000).c_str()) + "_,1.0_";
    EXPECT_EQ(JsonObservations(ImportJson(4, acked), 0).size(), 1);
}

TEST_F(Topcon, Gts6ChecksumRefusesTheImportBeforeTheJob)
{
    const QByteArray data = "_'S_+P1_" + QByteArray(Gts6Slope(1000, 1000000, 0, 1000).c_str()) + "_,1.0_";
    EXPECT_EQ(JsonObservations(ImportJson(4, Block(data)), 0).size(), 1);
    HRESULT hr = S_OK;
    const QJsonObject bad = ImportJson(4, Block("_'OK_") + "\r\n" + Block(data, 1), &hr);
    EXPECT_EQ(hr, CO_E_SCM_ERROR);
    EXPECT_TRUE(JsonStations(bad).isEmpty());
    // bytes 0x80-0x9F count as the bytes they are
    const QByteArray accented = "_'S\x80\x9C_+P_" + QByteArray(Gts6Slope(1000, 1000000, 0, 1000).c_str()) + "_,1.0_";
    HRESULT ok = E_FAIL;
    ImportJson(4, Block(accented), &ok);
    EXPECT_EQ(ok, S_OK);
}

TEST_F(Topcon, Gts6TargetHeightRecordEmitsThePointEachTime)
{
    const std::string m = Gts6Slope(12345, 1000000, 123456, 12000);
    const QJsonObject job = ImportJson(4, QByteArray(("_'S_+P1_" + m + "_,1.500_,1.600_").c_str()));
    ASSERT_EQ(JsonObservations(job, 0).size(), 2);
    EXPECT_DOUBLE_EQ(JsonObservation(job, 0, 1).value("targetHeight").toDouble(), 1.6);
    EXPECT_EQ(JsonValue(JsonObservation(job, 0, 1), DRA_SDIST), JsonValue(JsonObservation(job, 0, 0), DRA_SDIST));
}

TEST_F(Topcon, Gts6LastRecordWithoutClosingSeparatorStillCounts)
{
    const std::string m = Gts6Slope(12345, 1000000, 123456, 12000);
    const QJsonObject job = ImportJson(4, QByteArray(("_'S_+P1_" + m + "_,1.500_+P2_" + m + "_,1.700").c_str()));
    ASSERT_EQ(JsonObservations(job, 0).size(), 2);
    EXPECT_DOUBLE_EQ(JsonObservation(job, 0, 1).value("targetHeight").toDouble(), 1.7);
}

TEST_F(Topcon, Gts6StationWhilePointPendingEmitsItThenOpensTheStation)
{
    const std::string m = Gts6Slope(1000, 1000000, 0, 1000);
    const QJsonObject job = ImportJson(4, QByteArray(("_'A_+P1_" + m + "_'B_(CODE_+P2_" + m + "_,1.0_").c_str()));
    ASSERT_EQ(JsonStations(job).size(), 2);
    EXPECT_EQ(JsonObservations(job, 0).size(), 1);
    EXPECT_EQ(JsonStation(job, 1).value("code").toString(), "CODE");
    EXPECT_EQ(JsonObservation(job, 1, 0).value("name").toString(), "P2");
}

TEST_F(Topcon, Gts6MeasurementLayouts)
{
    // "W": slope distance, angles and coordinates on one measured point
    char w[80];
    std::snprintf(w, sizeof w, " W%010dm%08d%09dg%011d%011d%011d", 123450, 10000000, 1234560, 50000000, 10000000,
                  1000000);
    const QJsonObject wj = ImportJson(4, QByteArray("_'S_+P_") + w + "_,1.0_");
    ASSERT_EQ(JsonObservations(wj, 0).size(), 1);
    const QJsonObject p = JsonObservation(wj, 0, 0);
    EXPECT_DOUBLE_EQ(JsonValue(p, DRA_SDIST), 12.345);
    EXPECT_NEAR(JsonValue(p, DRA_V), GonToRad(100), 1e-12);
    EXPECT_NEAR(JsonValue(p, DRA_HZ), GonToRad(12.3456), 1e-12);
    EXPECT_DOUBLE_EQ(JsonValue(p, DRA_NORTH), 5000.0);
    EXPECT_DOUBLE_EQ(JsonValue(p, DRA_EAST), 1000.0);
    EXPECT_DOUBLE_EQ(JsonValue(p, DRA_HEIGHT), 100.0);
    // "?" in feet and degrees: the letters set the units
    const QJsonObject fd =
        ImportJson(4, QByteArray(("_'S_+P_" + Gts6Slope(10000, 900000, 450000, 0, 'f', 'd') + "_,1_").c_str()));
    const QJsonObject q = JsonObservation(fd, 0, 0);
    EXPECT_NEAR(JsonValue(q, DRA_SDIST), 3.048, 1e-9);
    EXPECT_NEAR(JsonValue(q, DRA_HZ), std::numbers::pi / 4, 1e-9);
    // "U": a known point with its code
    char u[64];
    std::snprintf(u, sizeof u, " U%09d%09d%09dm%08dg", 5000000, 1000000, 100000, 0);
    const QJsonObject uj = ImportJson(4, QByteArray("_*PEG_+K1_") + u + "_,1_");
    ASSERT_EQ(JsonKnownPoints(uj).size(), 1);
    EXPECT_EQ(JsonKnownPoint(uj, 0).value("code").toString(), "PEG");
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(uj, 0), DRA_NORTH), 5000.0);
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(uj, 0), DRA_EAST), 1000.0);
}

TEST_F(Topcon, Gts6PointWithoutStationOpensAnImplicitStation)
{
    const QJsonObject job = ImportJson(4, QByteArray(("_+P1_" + Gts6Slope(1000, 1000000, 0, 1000) + "_,1.0_").c_str()));
    ASSERT_EQ(JsonStations(job).size(), 1);
    EXPECT_TRUE(JsonStation(job, 0).value("implicit").toBool());
}

TEST_F(Topcon, Gts6CoordinateModeKeepsCoordinatesOfThePointBefore)
{
    const QJsonObject job = ImportJson(8, "_+A_ x+0001234567_ y+000002000_ z+000003000_+B_ z+000009000_");
    ASSERT_EQ(JsonKnownPoints(job).size(), 2);
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(job, 0), DRA_EAST), 1234.567);
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(job, 0), DRA_NORTH), 2.0);
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(job, 1), DRA_EAST), 1234.567);
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(job, 1), DRA_HEIGHT), 9.0);
}

TEST_F(Topcon, Gts6TellsThePointsItCouldNotPlace)
{
    const QByteArray job = kGts6Job + QByteArray((kGts6P2 + "_,1.400_\r\n").c_str());
    QByteArray crOnly = job;
    crOnly.replace("\r\n", "\r");
    const TGts6Read cases[] = {
        {"a well-formed job", job, 0, "P1,P2"},
        {"the last point cut short before its measurement code", job + "_+P3_ \r\n", 1, "P1,P2"},
        {"the last point cut short before its measurement code, no line end", job + "_+P3_ ", 1, "P1,P2"},
        {"CR-only line ends and the last point cut short", crOnly + "_+P3_ \r", 1, "P1,P2"},
        {"a point measured with a code the reader has no layout for", job + "_+P3_ Z000012345m_,1.5_\r\n", 1, "P1,P2"},
        {"a point name and target height before any measurement", "_+P0_,1.000_\r\n" + job, 1, "P1,P2"},
        {"points completed by the next point name and by the end of the data", job + "_+P3_ Z1_+P4_ Z2", 2, "P1,P2"},
        {"a point completed by the next station", job + "_+P3_ Z1_'ST2_(TOP_\r\n", 1, "P1,P2", "ST1,ST2"},
        // an empty name is still a point in the job
        {"a point without a name", job + "_+_" + QByteArray(kGts6P1.c_str()) + "_,1.500_", 0, "P1,P2,"},
        {"records left aside on purpose", "\x06\r\n_!JOB1_&2024_,1.500_\r\n\r\n" + job + "_!NOTE_%1_$2_#3_\r\n\x15", 0,
         "P1,P2"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const TGts6Read& c) {
        const QJsonObject read = ImportJson(4, c.text);
        // the well-formed records keep their values whatever came around them
        ExpectGts6Job(c, read);
        const QJsonObject b = JsonObservation(read, 0, 1);
        EXPECT_DOUBLE_EQ(b.value("targetHeight").toDouble(), 1.4);
        EXPECT_DOUBLE_EQ(JsonValue(b, DRA_SDIST), 22.0);
    });
    // they are told as rows the reader could not read, added up over the imports
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}

TEST_F(Topcon, Gts6FixturesAndEveryModelTell)
{
    for (const int32_t model : {4, 8})
        for (const char* fixture : {"survey.gt6", "framed.gt6"}) {
            ImportJson(model, Fixture(fixture));
            EXPECT_EQ(host->UnreadTotal(), 0) << fixture << " " << model;
        }
    // in both modes a text without a single record separator is all unread: its rows are told
    for (const int32_t model : {4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}) {
        const int64_t before = host->UnreadTotal();
        const QJsonObject read = ImportJson(model, "101 1000.000 5000.000\r\n \r\n102 1010.500 5010.250\r\n");
        EXPECT_TRUE(JsonStations(read).isEmpty()) << model;
        EXPECT_TRUE(JsonKnownPoints(read).isEmpty()) << model;
        EXPECT_EQ(host->UnreadTotal() - before, 2) << model;
    }
    // coordinate mode places every named point, whatever its records held
    const int64_t before = host->UnreadTotal();
    const QJsonObject coordinates = ImportJson(8, "_+A_ x+0001234567_+B_ ?1_+C_ ");
    EXPECT_EQ(JsonNames(JsonKnownPoints(coordinates)), "A,B,C");
    EXPECT_EQ(host->UnreadTotal(), before);
}

// A stream that breaks off inside its last measurement (no '_' after it, no line end) leaves it
// shorter than its layout: its numbers would be read short, so the point it was for is not
// placed and is told. A whole last measurement without its '_', or a short one followed by a
// line end, is read as ever.
TEST_F(Topcon, Gts6LastMeasurementCutInItsNumbersIsNotPlaced)
{
    const QByteArray job = kGts6Job;
    const QByteArray m2(kGts6P2.c_str());
    QByteArray crOnly = job;
    crOnly.replace("\r\n", "\r");
    const TGts6Read cases[] = {
        {"a sound job", job + m2 + "_,1.400_\r\n", 0, "P1,P2"},
        {"the last measurement cut in its horizontal distance", job + m2.left(30), 1, "P1"},
        {"the last measurement cut in its slope distance", job + m2.left(6), 1, "P1"},
        {"a whole last measurement without its separator", job + m2, 0, "P1,P2"},
        {"a short last measurement with its line end", job + m2.left(30) + "\r\n", 0, "P1,P2"},
        {"CR-only line ends, the last measurement cut", crOnly + m2.left(30), 1, "P1"},
        {"the last target height without its separator", job + m2 + "_,1.4", 0, "P1,P2"},
    };
    const int64_t total =
        ReadEachTellingUnread(*host, cases, [&](const TGts6Read& c) { ExpectGts6Job(c, ImportJson(4, c.text)); });
    // the station's height, which waits for the first measurement's units, is set by a cut one too
    const QJsonObject first = ImportJson(4, QByteArray("_'ST1_)1.500_+P1_") + m2.left(20));
    EXPECT_DOUBLE_EQ(JsonStation(first, 0).value("instrumentHeight").toDouble(), 1.5);
    EXPECT_TRUE(JsonObservations(first, 0).isEmpty());
    EXPECT_EQ(host->Unread(), UnreadableRows(total + 1));

    // the whole last measurement keeps its own numbers
    const QJsonObject whole = ImportJson(4, job + m2);
    EXPECT_DOUBLE_EQ(JsonValue(JsonObservation(whole, 0, 1), DRA_SDIST), 22.0);
}
