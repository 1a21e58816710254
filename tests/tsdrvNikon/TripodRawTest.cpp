// The Tripod RAW reader: tagged fields, set-ups, backsights, rounds and free stations.

#include "tests/support/MangledInput.h"
#include "tests/tsdrvNikon/NikonFixture.h"

#include <QJsonDocument>

#include <map>

namespace {

// A text read through the Tripod RAW reader, with the rows it should tell and the names it places.
struct TTripodRead {
    const char* what;
    QByteArray text;
    int64_t unread;
    const char* observations; // of the first station
    const char* knownPoints;
};

// The job of each table's text: station 1 at east 1000 with an instrument height of 1.5, its first
// observation at 5 m and the first known point at east 2 keep their values whatever came around
// them.
void ExpectTripodJob(const TTripodRead& c, const QJsonObject& read)
{
    EXPECT_EQ(JsonNames(Stations(read)), "1");
    EXPECT_EQ(JsonNames(Observations(read, 0)), c.observations);
    EXPECT_EQ(JsonNames(KnownPoints(read)), c.knownPoints);
    EXPECT_DOUBLE_EQ(Value(StationAt(read, 0), 41), 1000.0);
    EXPECT_DOUBLE_EQ(StationAt(read, 0).value("instrumentHeight").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(Value(ObservationAt(read, 0, 0), 54), 5.0);
    EXPECT_DOUBLE_EQ(Value(KnownPointAt(read, 0), 41), 2.0);
}

} // namespace

TEST_F(NikonDriver, TripodCommentsAndJobRows)
{
    const QJsonObject job = ImportJson(16, "--JB,NMX\n--some comment, with commas\n--MO,AU0\n"
                                           "OC,OP1\nSS,FP2,AR90.3000,ZE90,SD10\n");
    // "--MO," is a mode record: angle unit 10 (degrees) from AU0
    EXPECT_NEAR(Value(ObservationAt(job, 0, 0), 51), 90.5 * std::numbers::pi / 180, 1e-9);
}

TEST_F(NikonDriver, TripodBacksightCorrectsTheOrientationExceptForModel24)
{
    const char* text = "OC,OP1\nBK,OP1,BP2,BS100,BC40\nSS,FP3,AR350,ZE100,SD10\n";
    EXPECT_NEAR(Value(ObservationAt(ImportJson(16, text), 0, 0), 51), Gon(10), 1e-9); // 350 + 60 - 400
    EXPECT_NEAR(Value(ObservationAt(ImportJson(24, text), 0, 0), 51), Gon(350), 1e-9);
}

TEST_F(NikonDriver, TripodBacksightReadingAfterItsBacksightRecordAndReverseReadingsElsewhere)
{
    const QJsonObject job = ImportJson(16, "OC,OP1\nLS,HI1.5,HR1.7\nBK,OP1,BP2,BS0,BC0\nBR,OP1,BP2,AR10,ZE100,SD5\n"
                                           "BR,OP1,BP2,AR10,ZE100,SD5\nBK,OP1,BP0,BS0,BC0\nBR,OP1,BP0,AR1,ZE100,SD5\n");
    // the backsight reading of the set-up, a reverse reading of the leg, and the backsight to "0"
    // that is no reading at all
    ASSERT_EQ(Observations(job, 0).size(), 2);
    const QJsonObject backsight = ObservationAt(job, 0, 0);
    EXPECT_EQ(backsight.value("name").toString(), "2");
    EXPECT_DOUBLE_EQ(backsight.value("targetHeight").toDouble(), 1.7);
    EXPECT_DOUBLE_EQ(Value(backsight, 54), 5.0);
    EXPECT_NEAR(Value(backsight, 51), Gon(10), 1e-9);
    const QJsonObject reverse = ObservationAt(job, 0, 1);
    EXPECT_EQ(reverse.value("name").toString(), "2");
    EXPECT_FALSE(HasValue(reverse, 51));
    EXPECT_NEAR(Value(reverse, 151), Gon(10), 1e-9);
    EXPECT_NEAR(Value(reverse, 152), Gon(100), 1e-9);
}

TEST_F(NikonDriver, TripodTraverseKeepsBothFacesOfEveryLeg)
{
    const QJsonObject job = ImportJson(16, Fixture("traverse.rw5"));
    ASSERT_EQ(Stations(job).size(), 2);
    const double deg = std::numbers::pi / 180;
    struct {
        int station;
        const char* name;
        bool face2;
        double hz, v, sd;
        const char* code;
    } const legs[] = {
        {0, "3", false, 0, 90, 100.000, "CP3"},    {0, "3", true, 180, 270, 100.002, "CP3"},
        {0, "2", false, 90, 89.5, 150.000, "CP2"}, {0, "2", true, 270, 270.5, 150.004, "CP2"},
        {0, "100", false, 45, 91, 20.000, "TREE"}, {1, "1", false, 270, 90.5, 150.002, "CP1"},
        {1, "1", true, 90, 269.5, 150.000, "CP1"}, {1, "4", false, 10, 90, 80.000, "CP4"},
        {1, "4", true, 190, 270, 80.002, "CP4"},
    };
    int index[2] = {0, 0};
    for (const auto& l : legs) {
        const QJsonObject o = ObservationAt(job, l.station, index[l.station]++);
        EXPECT_EQ(o.value("name").toString(), l.name) << l.station << " " << index[l.station];
        EXPECT_NEAR(Value(o, l.face2 ? 151 : 51), l.hz * deg, 1e-9) << l.name;
        EXPECT_NEAR(Value(o, l.face2 ? 152 : 52), l.v * deg, 1e-9) << l.name;
        EXPECT_FALSE(HasValue(o, l.face2 ? 51 : 151)) << l.name;
        EXPECT_NEAR(Value(o, 54), l.sd, 1e-9) << l.name;
        EXPECT_EQ(o.value("code").toString(), l.code);
        EXPECT_DOUBLE_EQ(o.value("targetHeight").toDouble(), l.station == 0 ? 1.6 : 1.65) << l.name;
    }
    EXPECT_EQ(Observations(job, 0).size(), 5);
    EXPECT_EQ(Observations(job, 1).size(), 4);
    EXPECT_DOUBLE_EQ(StationAt(job, 1).value("instrumentHeight").toDouble(), 1.45);
}

TEST_F(NikonDriver, TripodTraverseReadingKinds)
{
    struct {
        const char* record;
        int observations;
        const char* name;
        int hzAttr;
    } const cases[] = {
        {"BD,OP1,FP7,AR10,ZE100,SD5", 1, "7", 51},
        {"FD,OP1,BP8,AR10,ZE100,SD5", 1, "8", 51}, // no FP: the BP names the target
        {"FR,OP1,FP7,BP8,AR10,HD5", 1, "7", 151},  // a reverse reading without a zenith angle is still face 2
        {"BR,OP1,AR10,ZE300,SD5", 0, "", 0},       // no target: nothing to place
        {"FD,OP1,FP9,AR10,ZE300,SD5", 1, "9", 151} // a direct reading past pi is face 2, as for side shots
    };
    for (const auto& c : cases) {
        const QJsonObject job = ImportJson(16, QByteArray("OC,OP1\nLS,HI1.5,HR1.7\n") + c.record + "\n");
        ASSERT_EQ(Observations(job, 0).size(), c.observations) << c.record;
        if (!c.observations)
            continue;
        const QJsonObject o = ObservationAt(job, 0, 0);
        EXPECT_EQ(o.value("name").toString(), c.name) << c.record;
        EXPECT_NEAR(Value(o, c.hzAttr), Gon(10), 1e-9) << c.record;
        EXPECT_EQ(o.value("flag").toInt(), 0) << c.record;
    }
    // rounds read just before a traverse reading serve it, as they serve a side shot
    const QJsonObject job = ImportJson(16, "OC,OP1\nRD,FD1:10\nRD,FV1:210\nRD,ZD1:100\nRD,ZV1:300\nMD,SD1:10\n"
                                           "FD,OP1,FP2,AR55,ZE55,SD55\nFD,OP1,FP3,AR55,ZE55,SD55\n");
    EXPECT_NEAR(Value(ObservationAt(job, 0, 0), 151), Gon(210), 1e-9);
    EXPECT_NEAR(Value(ObservationAt(job, 0, 0), 54), 10, 1e-9);
    EXPECT_NEAR(Value(ObservationAt(job, 0, 1), 51), Gon(55), 1e-9);
}

TEST_F(NikonDriver, TripodSetUpHeightChanges)
{
    struct {
        const char* secondHeight;
        int stations;
    } const cases[] = {{"1.50005", 1}, {"1.501", 2}};
    for (const auto& c : cases) {
        const QByteArray text = QByteArray("OC,OP1\nLS,HI1.5,HR1.6\nSS,FP2,AR1,ZE100,SD5\nLS,HI") + c.secondHeight +
                                ",HR1.6\nSS,FP3,AR1,ZE100,SD5\n";
        const QJsonObject job = ImportJson(16, text);
        EXPECT_EQ(Stations(job).size(), c.stations) << c.secondHeight;
    }
    // a set-up followed by its occupation record: the new station takes the stored height
    const QJsonObject job = ImportJson(16, "LS,HI1.42,HR1.6\nOC,OP7,N 10,E 20,EL 3\n");
    ASSERT_EQ(Stations(job).size(), 1);
    EXPECT_DOUBLE_EQ(StationAt(job, 0).value("instrumentHeight").toDouble(), 1.42);
    EXPECT_DOUBLE_EQ(Value(StationAt(job, 0), 41), 20.0);
    EXPECT_DOUBLE_EQ(Value(StationAt(job, 0), 42), 10.0);
}

TEST_F(NikonDriver, TripodAnglesAndDistances)
{
    struct {
        const char* tags;
        int hzAttr;
        double hz;
        int vAttr;
        double v;
        int distAttr;
        double dist;
    } const cases[] = {
        {"AR100,ZE90,SD10", 51, Gon(100), 52, Gon(90), 54, 10},
        {"AL100,ZE90,SD10", 51, 2 * std::numbers::pi - Gon(100), 52, Gon(90), 54, 10},
        {"AZ30,VA10,HD7", 51, Gon(30), 52, std::numbers::pi / 2 - Gon(10), 53, 7},
        {"DR40,ZE270,SD10", 151, Gon(40), 152, Gon(270), 54, 10},
        {"AR5,CE1.25,HD7", 51, Gon(5), 55, 1.25, 53, 7},
    };
    for (const auto& c : cases) {
        const QJsonObject job = ImportJson(16, QByteArray("OC,OP1\nSS,FP2,") + c.tags + "\n");
        const QJsonObject o = ObservationAt(job, 0, 0);
        EXPECT_NEAR(Value(o, c.hzAttr), c.hz, 1e-9) << c.tags;
        EXPECT_NEAR(Value(o, c.vAttr), c.v, 1e-9) << c.tags;
        EXPECT_NEAR(Value(o, c.distAttr), c.dist, 1e-9) << c.tags;
    }
}

TEST_F(NikonDriver, TripodRoundsServeTheNextRecordOnly)
{
    const QJsonObject job =
        ImportJson(16, "OC,OP1\n"
                       "RD,FD1:10\nRD,FV1:210\nRD,ZD1:100\nRD,ZV1:300\nMD,SD1:10\n"
                       "RD,FD2:12\nRD,FV2:212\nRD,ZD2:102\nRD,ZV2:302\nMD,SV2:12\n"
                       "SS,FP2,AR50,ZE80,SD3\nSS,FP3,AR50,ZE80,SD3\n"
                       "RD,FD1:1.0\nRD,FD2:2.0\nRD,FD3:3.0\nRD,FD1:7.0\nRD,FV1:9.0\nRD,ZD1:100\nRD,ZV1:300\n"
                       "SS,FP4,SD3\n");
    const QJsonObject first = ObservationAt(job, 0, 0);
    EXPECT_NEAR(Value(first, 51), Gon(11), 1e-9);
    EXPECT_NEAR(Value(first, 151), Gon(211), 1e-9);
    EXPECT_NEAR(Value(first, 52), Gon(101), 1e-9);
    EXPECT_NEAR(Value(first, 152), Gon(301), 1e-9);
    EXPECT_NEAR(Value(first, 54), 11.0, 1e-9);
    const QJsonObject second = ObservationAt(job, 0, 1);
    EXPECT_NEAR(Value(second, 51), Gon(50), 1e-9);
    EXPECT_NEAR(Value(second, 52), Gon(80), 1e-9);
    EXPECT_NEAR(Value(second, 54), 3.0, 1e-9);
    // set 1 after set 3 starts the buffer over
    EXPECT_NEAR(Value(ObservationAt(job, 0, 2), 51), Gon(7), 1e-9);
}

TEST_F(NikonDriver, TripodFreeStationGoesToTheHost)
{
    QByteArray text = "SP,PN10,N 100,E 200,EL 5\nSP,PN11,N 150,E 250,EL 6\n";
    for (int i = 0; i < 18; ++i)
        text += "SS,OP50,FP" + QByteArray::number(i < 2 ? 10 + i : 100 + i) + ",AR" + QByteArray::number(10 + i) +
                ",ZE100,SD" + QByteArray::number(20 + i) + "\n";
    text += "RS,\n";
    TDRJobImp job;
    ASSERT_EQ(Import(16, text, job), S_OK);
    const QJsonObject json = JobToJson(job);
    const QJsonArray resections = json.value("resections").toArray();
    ASSERT_EQ(resections.size(), 1);
    const QJsonObject r = resections[0].toObject();
    EXPECT_EQ(r.value("station").toString(), "50");
    const QJsonArray obs = r.value("observations").toArray();
    ASSERT_EQ(obs.size(), 16); // eighteen flagged points: the record holds sixteen
    EXPECT_EQ(StationAt(json, 0).value("flag").toInt(), 1);
    EXPECT_EQ(ObservationAt(json, 0, 17).value("flag").toInt(), 1);
}

TEST_F(NikonDriver, TripodKnownPointsDeletedAndStationPlace)
{
    const QJsonObject job = ImportJson(16, Fixture("tripod.raw") + "SP,PN101,N 1,E 2\nDP,PN100\n");
    ASSERT_EQ(KnownPoints(job).size(), 1);
    EXPECT_EQ(KnownPointAt(job, 0).value("name").toString(), "101");
    const QJsonObject st = StationAt(job, 0);
    EXPECT_EQ(st.value("name").toString(), "1");
    EXPECT_DOUBLE_EQ(st.value("instrumentHeight").toDouble(), 1.55);
    EXPECT_DOUBLE_EQ(Value(st, 43), 100.0);
    EXPECT_EQ(ObservationAt(job, 0, 0).value("code").toString(), "TREE");
}

// Records that meant to place a point, a station or a set-up and could not are told to the host
// as unreadable rows; everything that could be placed is still in the job, and records the
// reader leaves aside on purpose are not told.
TEST_F(NikonDriver, TripodTellsTheRecordsItCouldNotPlace)
{
    const QByteArray job = "OC,OP1,N 5000,E 1000,EL 100\nLS,HI1.5,HR1.6\nSP,PN10,N 1,E 2\nSS,OP1,FP2,AR10,ZE100,SD5\n";
    QByteArray crOnly = job;
    crOnly.replace('\n', '\r');
    const TTripodRead cases[] = {
        {"a well-formed job", job, 0, "2", "10"},
        {"the last record cut short after its code", job + "SS\n", 1, "2", "10"},
        {"the last record cut short after its code, no line end", job + "SS", 1, "2", "10"},
        {"the last record cut short before its point name, no line end", job + "SS,OP1,AR1", 1, "2", "10"},
        {"the last record cut short inside its point name tag", job + "SS,OP1,FP", 1, "2", "10"},
        {"a set-up cut short", job + "LS", 1, "2", "10"},
        {"CR-only line ends, a nameless observation and a record cut short",
         crOnly + "SS,OP1,AR1,ZE100\rSS,OP1,FP3,AR1\rSS", 2, "2,3", "10"},
        {"a known point without a name", "SP,N 7,E 8,EL 9\n" + job, 1, "2", "10"},
        {"observations of every kind without a name", job + "SK,OP1,AR1\nTR,OP1,SD3\nOB,OP1,FP,AR1\n", 3, "2", "10"},
        {"a traverse leg without a target", job + "FD,OP1,AR1,ZE100,SD3\nBR,OP1,AR1\n", 2, "2", "10"},
        {"a station without a name before any station", "OC,N 1,E 2,EL 3\n" + job, 1, "2", "10"},
        // without OP the record stands for the current station, which keeps its place
        {"a station without a name after a station", job + "OC,N 9,E 9\nSS,FP4,AR1\n", 0, "2,4", "10"},
        {"records left aside on purpose",
         "--a comment, with commas\nJB,NMX\nMO,UN1,AU1\n\n" + job +
             "XX,FP9,AR1\nS\nBK,OP1,BP0,BS0,BC0\nBR,OP1,BP0,AR1\nRD,FD1:10\nMD\nRS\nDP\n",
         0, "2", "10"},
        {"records with only some of their fields", job + "SS,OP1,FP3\nSP,PN11\n", 0, "2,3", "10,11"},
    };
    const int64_t total =
        ReadEachTellingUnread(*host, cases, [&](const TTripodRead& c) { ExpectTripodJob(c, ImportJson(16, c.text)); });
    // they are told as rows the reader could not read, added up over the imports
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}

TEST_F(NikonDriver, TripodFixturesAndEveryModelTell)
{
    for (const char* fixture : {"tripod.raw", "traverse.rw5"}) {
        ImportJson(16, Fixture(fixture));
        EXPECT_EQ(host->UnreadTotal(), 0) << fixture;
    }
    // every model of the reader passes its count on
    const int32_t models[] = {16, 17, 23, 24, 25, 26, 27, 29};
    for (int32_t model : models) {
        const int64_t before = host->UnreadTotal();
        const QJsonObject read = ImportJson(model, "OC,OP1\nSS,OP1,FP2,AR1\nSS,OP1,AR2\n");
        EXPECT_EQ(JsonNames(Observations(read, 0)), "2") << model;
        EXPECT_EQ(host->UnreadTotal() - before, 1) << model;
    }
}

// Fields come in any order and any may be left off, so only a last row without its line end that
// stops inside a number it places (or inside that number's tag) is taken for a broken transfer:
// that record is not placed and is told as unread; a last row stopping in its description or
// name, or a short row with its line end, is read as ever.
TEST_F(NikonDriver, TripodLastRowCutInsideANumberIsNotPlaced)
{
    const QByteArray job = "MO,AD0,UN1,AU1\nSP,PN10,N 1.000,E 2.000,EL3.000,--CP\nOC,OP1,N 5000,E 1000,EL 100\n"
                           "LS,HI1.5,HR1.6\nSS,OP1,FP2,AR10.0000,ZE100.0000,SD5.000,--TREE\n";
    QByteArray crOnly = job;
    crOnly.replace('\n', '\r');
    const TTripodRead cases[] = {
        {"a sound job", job + "SS,OP1,FP3,AR20.0000,ZE95.0000,SD7.000,--TREE\n", 0, "2,3", "10"},
        {"an observation cut in its zenith angle", job + "SS,OP1,FP3,AR20.0000,ZE9", 1, "2", "10"},
        {"an observation cut in its distance", job + "SS,OP1,FP3,AR20.0000,ZE95.0000,SD7", 1, "2", "10"},
        {"an observation cut inside a tag", job + "SS,OP1,FP3,AR20.0000,Z", 1, "2", "10"},
        {"an observation cut in its description", job + "SS,OP1,FP3,AR20.0000,ZE95.0000,SD7.000,--TR", 0, "2,3", "10"},
        {"an observation ending in a number, with its line end", job + "SS,OP1,FP3,AR20.0000,ZE95.0000,SD7.000\n", 0,
         "2,3", "10"},
        {"a traverse leg cut in its angle", job + "FD,OP1,FP4,AR1", 1, "2", "10"},
        {"CR-only line ends, an observation cut", crOnly + "SS,OP1,FP3,AR20.0000,ZE9", 1, "2", "10"},
        {"CR-only line ends, a short observation with its CR", crOnly + "SS,OP1,FP3,AR20\r", 0, "2,3", "10"},
        {"a known point cut in its height", job + "SP,PN11,N 4.000,E 5.000,EL6", 1, "2", "10"},
        {"a known point cut inside its east tag", job + "SP,PN11,N 4.000,E", 1, "2", "10"},
        {"a known point cut in its description", job + "SP,PN11,N 4.000,E 5.000,EL6.000,--C", 0, "2", "10,11"},
        {"a set-up cut in its instrument height", job + "LS,HI1.", 1, "2", "10"},
        {"a set-up ending in its reflector height", job + "LS,HI1.5,HR1.6", 0, "2", "10"},
        {"a units record cut short", job + "MO,AD0,UN", 0, "2", "10"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const TTripodRead& c) {
        const QJsonObject read = ImportJson(16, c.text);
        ExpectTripodJob(c, read);
        EXPECT_DOUBLE_EQ(Value(KnownPointAt(read, 0), 43), 3.0);
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}

// A deletion on a last row without its line end whose name is where the row stops may name
// another point than it meant ("DP,PN12" cut to "DP,PN1"): the point is kept and the row told. A
// deletion with its line end, or with a field after the name, deletes as ever.
TEST_F(NikonDriver, TripodDeletionThatMayBeCutShortKeepsThePoint)
{
    const QByteArray job = "SP,PN10,N 1.000,E 2.000,EL3.000\nOC,OP1,N 5000,E 1000,EL 100\nLS,HI1.5,HR1.6\n"
                           "SS,OP1,FP2,AR10.0000,ZE100.0000,SD5.000\nSP,PN1,N 7,E 8\nSP,PN12,N 7,E 8\n";
    QByteArray crOnly = job;
    crOnly.replace('\n', '\r');
    const TTripodRead cases[] = {
        {"a deletion with its line end", job + "DP,PN12\n", 0, "2", "10,1"},
        {"a deletion cut inside its name", job + "DP,PN1", 1, "2", "10,1,12"},
        {"a deletion ending after its name, no line end", job + "DP,PN12", 1, "2", "10,1,12"},
        {"CR-only line ends, a deletion cut inside its name", crOnly + "DP,PN1", 1, "2", "10,1,12"},
        {"a deletion with a field after its name, no line end", job + "DP,PN12,--GONE", 0, "2", "10,1"},
        {"a deletion with an empty field after its name, no line end", job + "DP,PN12,", 0, "2", "10,1"},
        {"a deletion cut inside its name tag", job + "DP,P", 1, "2", "10,1,12"},
        {"a deletion cut after its code", job + "DP,", 1, "2", "10,1,12"},
        {"a deletion cut inside its code", job + "D", 1, "2", "10,1,12"},
        {"a deletion of a name that matches nothing", job + "DP,PN99\n", 0, "2", "10,1,12"},
        {"a deletion followed by a known point cut short", job + "DP,PN1\nSP,PN13,N 4", 1, "2", "10,12"},
    };
    const int64_t total =
        ReadEachTellingUnread(*host, cases, [&](const TTripodRead& c) { ExpectTripodJob(c, ImportJson(16, c.text)); });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}

// Each Tripod RAW fixture cut after every byte, as the shared table of mangled input cuts it: the
// record the cut falls in, whatever field it stops in, is placed (the job differs from that of
// the whole rows before it) or told to the host, never dropped without a word. Records that only
// serve the records after them (comments, job, units, backsight and rounds records) have nothing
// of their own to place at the end of a file. A deletion, which the fixtures do not hold, is cut
// in a job of its own.
TEST_F(NikonDriver, TripodRecordsCutShortArePlacedOrTold)
{
    const QStringList serveLaterRecords = {"--", "JB", "MO", "BK", "RD", "MD"};
    const std::pair<const char*, QByteArray> inputs[] = {
        {"tripod.raw", Fixture("tripod.raw")},
        {"traverse.rw5", Fixture("traverse.rw5")},
        {"a deletion", "SP,PN1,N 1,E 2\nSP,PN12,N 3,E 4\nDP,PN12\n"},
    };
    // outcome of each cut, by record kind and the field it stops in (0: inside the code)
    std::map<QString, QString> outcomes;
    for (const auto& input : inputs) {
        const char* const fixture = input.first;
        const QByteArray& whole = input.second;
        ForEachMangledInput(whole, [&](const TMangledInput& m) {
            if (m.bytes.isEmpty() || m.bytes.size() >= whole.size() || !whole.startsWith(m.bytes))
                return; // not a cut of the fixture
            const qsizetype rowStart = m.bytes.lastIndexOf('\n') + 1;
            const QByteArray row = m.bytes.mid(rowStart);
            if (row.isEmpty() || row.endsWith('\r'))
                return; // whole rows only
            // a file from which nothing could be read may be refused: that too is a word
            HRESULT hr = S_OK;
            const QJsonObject before = ImportJson(16, m.bytes.left(rowStart), &hr);
            const int64_t toldBefore = host->UnreadTotal();
            const QJsonObject after = ImportJson(16, m.bytes, &hr);
            const bool told = host->UnreadTotal() > toldBefore || FAILED(hr), placed = after != before;
            const QString kind = QString::fromLatin1(whole.mid(rowStart, 2));
            const QString key = QStringLiteral("%1 %2 field %3").arg(fixture, kind).arg(row.count(','));
            QString& outcome = outcomes[key];
            const QString what = placed ? (told ? "placed and told" : "placed") : (told ? "told" : "nothing");
            if (!outcome.contains(what))
                outcome += (outcome.isEmpty() ? "" : ", ") + what;
            if (!serveLaterRecords.contains(kind)) {
                EXPECT_TRUE(placed || told) << fixture << ": " << row.constData();
                EXPECT_FALSE(placed && told) << fixture << ": " << row.constData();
            }
        });
    }
    if (qEnvironmentVariableIsSet("GEMRA_PRINT_CUT_TABLE"))
        for (const auto& [key, outcome] : outcomes)
            std::printf("%s: %s\n", qPrintable(key), qPrintable(outcome));
}

// A note runs from its tag "--" to the end of its row, commas and all, as data collectors write
// them: a traverse whose notes hold commas reads as the same traverse, each note whole, with
// nothing told.
TEST_F(NikonDriver, TripodNotesRunToTheEndOfTheirRow)
{
    for (const int32_t model : {16, 23}) {
        SCOPED_TRACE(model);
        const int64_t before = host->UnreadTotal();
        const QJsonObject plain = ImportJson(model, Fixture("traverse.rw5"));
        const QJsonObject notes = ImportJson(model, Fixture("traverse_notes.rw5"));
        EXPECT_EQ(host->UnreadTotal(), before);
        EXPECT_EQ(StationAt(notes, 0).value("code").toString(), "CP1,5/8\"IRW/ALUM.CAP");
        EXPECT_EQ(StationAt(notes, 1).value("code").toString(), "TPT.,5/8\"IRW/ALUM.CAP");
        EXPECT_EQ(ObservationAt(notes, 0, 0).value("code").toString(), "CP3,NAIL,WASHER");
        EXPECT_EQ(ObservationAt(notes, 0, 4).value("code").toString(), "TREE,OAK,30CM");
        // the same job but for the notes' text
        QByteArray json = QJsonDocument(notes).toJson(QJsonDocument::Compact);
        json.replace(R"("CP1,5/8\"IRW/ALUM.CAP")", R"("CP1")")
            .replace(R"("TPT.,5/8\"IRW/ALUM.CAP")", R"("CP2")")
            .replace(R"("CP3,NAIL,WASHER")", R"("CP3")")
            .replace(R"("TREE,OAK,30CM")", R"("TREE")");
        EXPECT_EQ(json, QJsonDocument(plain).toJson(QJsonDocument::Compact));
    }
    // a comment row and notes of other commas stay one field each
    const QJsonObject job =
        ImportJson(16, "--a comment, with commas\nOC,OP1,--A,B\nSS,FP2,AR1,ZE95,SD5, --C,D=1,E\n");
    EXPECT_EQ(StationAt(job, 0).value("code").toString(), "A,B");
    EXPECT_EQ(ObservationAt(job, 0, 0).value("code").toString(), "C,D=1,E");
}

// A reading whose vertical angle is damaged cannot tell its face: its horizontal reading is left
// out with it, never filed as face 1 (a face 2 reading would turn half a turn). One without a
// vertical angle at all is a face 1 reading, as always.
TEST_F(NikonDriver, TripodDamagedVerticalAngleLeavesTheHorizontalOut)
{
    const struct {
        const char* what;
        const char* tags; // '~' a NUL
        bool hz;          // a horizontal reading in either face
    } cases[] = {
        {"no vertical angle", "AR100,SD10", true},
        {"a zenith angle", "AR100,ZE295,SD10", true},
        {"a NUL in the zenith angle", "AR100,ZE2~95,SD10", false},
        {"a letter for the zenith angle's last digit", "AR100,ZE29x,SD10", false},
        {"a damaged zenith tag", "AR100,Z~E295,SD10", false},
        {"a damaged vertical angle", "AR100,VA-9~5,SD10", false},
        {"a damaged vertical angle's tag", "AR100,~A-95,SD10", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray text = QByteArray("OC,OP1\nSS,OP1,FP2,") + c.tags + "\n";
        text.replace('~', '\0');
        const QJsonObject o = ObservationAt(ImportJson(16, text), 0, 0);
        EXPECT_EQ(HasValue(o, 51) || HasValue(o, 151), c.hz);
        EXPECT_DOUBLE_EQ(Value(o, 54), 10.0);
    }
}
