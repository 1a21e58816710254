// GTS-7 raw data: keywords, the records that fill the job and the RES_OBS skip.

#include "drivers/framework/HostInterface.h"
#include "tests/tsdrvTopcon/TopconFixture.h"

// Reads GTS-7 keyword rows into a JSON job and checks the stations, observations, units and unread
// rows that come out. A test hands its text to ImportJson with a model number, then picks stations
// and observations by position. STN opens a station, BS, FS or SS opens a point under it, and the
// measuring rows that follow fill the one opened last, so row order decides where a value lands.
// The unread count builds up in the host across imports, so it is compared either as a difference
// or as a sum over the cases.
TEST_F(Topcon, Gts7StationsObservationsAndCoordinates)
{
    const QJsonObject job = ImportJson(1, Fixture("raw.gt7"));
    // Stops the test here on a wrong count, since the checks below pick stations by position.
    ASSERT_EQ(JsonStations(job).size(), 2);
    const QJsonObject a = JsonStation(job, 0);
    EXPECT_EQ(a.value("name").toString(), "A");
    EXPECT_EQ(a.value("code").toString(), "BASE");
    EXPECT_DOUBLE_EQ(a.value("instrumentHeight").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(JsonValue(a, DRA_EAST), 1000.0);
    EXPECT_DOUBLE_EQ(JsonValue(a, DRA_NORTH), 5000.0);
    ASSERT_EQ(JsonObservations(job, 0).size(), 3);
    const QJsonObject b = JsonObservation(job, 0, 0);
    EXPECT_EQ(b.value("name").toString(), "B");
    EXPECT_DOUBLE_EQ(b.value("targetHeight").toDouble(), 1.6);
    EXPECT_NEAR(JsonValue(b, DRA_V), GonToRad(100), 1e-12);
    const QJsonObject c = JsonObservation(job, 0, 1);
    EXPECT_NEAR(JsonValue(c, DRA_HZ), GonToRad(12.3456), 1e-12);
    EXPECT_NEAR(JsonValue(c, DRA_V), GonToRad(98.7654), 1e-12);
    EXPECT_DOUBLE_EQ(JsonValue(c, DRA_SDIST), 45.678);
    // An absent value reads as NaN, which is unequal even to itself, so an equality check could
    // not be used.
    EXPECT_TRUE(std::isnan(JsonValue(c, DRA_EAST))) << "an XYZ row after SD sets nothing";
    const QJsonObject d = JsonObservation(job, 0, 2);
    EXPECT_EQ(d.value("code").toString(), "WALL");
    EXPECT_DOUBLE_EQ(JsonValue(d, DRA_HDIST), 30.0);
    // the rows after RES_OBS up to the next STN are skipped
    EXPECT_EQ(JsonStation(job, 1).value("name").toString(), "E");
    ASSERT_EQ(JsonObservations(job, 1).size(), 1);
    EXPECT_EQ(JsonObservation(job, 1, 0).value("name").toString(), "F");
}

TEST_F(Topcon, Gts7ModelSeventeenSwapsTheSdAngles)
{
    // The two angles differ so that a swap shows: model 1 gives horizontal 10 and vertical 90,
    // model 17 the reverse. With no UNITS row, both are taken as gon.
    const QByteArray rows = "STN A,1.5,\r\nFS B,1.0\r\nSD 10,90,100\r\n";
    const QJsonObject normal = ImportJson(1, rows);
    const QJsonObject swapped = ImportJson(17, rows);
    EXPECT_NEAR(JsonValue(JsonObservation(normal, 0, 0), DRA_HZ), GonToRad(10), 1e-12);
    EXPECT_NEAR(JsonValue(JsonObservation(normal, 0, 0), DRA_V), GonToRad(90), 1e-12);
    EXPECT_NEAR(JsonValue(JsonObservation(swapped, 0, 0), DRA_HZ), GonToRad(90), 1e-12);
    EXPECT_NEAR(JsonValue(JsonObservation(swapped, 0, 0), DRA_V), GonToRad(10), 1e-12);
}

TEST_F(Topcon, Gts7UnitsAndUnknownKeywords)
{
    // One unknown keyword stands before the first known record and one after it, and neither stops
    // the import. UNITS F,D makes the height of 10 feet 3.048 m and the angle of 45 degrees a
    // quarter of pi.
    const QJsonObject job =
        ImportJson(9, "WHATEVER x\r\nUNITS F,D\r\nBOGUS 1,2\r\nSTN A,10,\r\nFS B,5\r\nHV 45.0000,90.0000\r\n");
    EXPECT_NEAR(JsonStation(job, 0).value("instrumentHeight").toDouble(), 3.048, 1e-9);
    EXPECT_NEAR(JsonValue(JsonObservation(job, 0, 0), DRA_HZ), std::numbers::pi / 4, 1e-12);
}

TEST_F(Topcon, Gts7TellsTheRecordsItCouldNotPlace)
{
    const QByteArray job = "JOB     FIELD7,\r\nUNITS M,G\r\nSTN A,1.5,BASE\r\nXYZ 1000.000,5000.000,100.000\r\n"
                           "BS B,1.600\r\nHV 0.0000,100.0000\r\nFS C,1.700\r\nSD 12.3456,98.7654,45.678\r\n";
    // The replacement works on a copy, so the other cases keep their CR LF line ends.
    QByteArray crOnly = job;
    crOnly.replace("\r\n", "\r");
    struct {
        const char* what;
        QByteArray text;
        // Rows this import alone should add. In the CR-only case HV 1, HD 1,2, XYZ 5 and the bare
        // SS make four, while FS D,1 is placed and adds D to the observations.
        int64_t unread;
        const char* observations; // of the first station
        // a record that opens a station without a name opens a damaged one, "" here
        const char* stations = "A";
    } const cases[] = {
        {"a well-formed job", job, 0, "B,C"},
        {"the last observation cut short", job + "SD 1.2345,98.76\r\n", 1, "B,C"},
        {"the last observation cut short, no line end", job + "SD 1.2345", 1, "B,C"},
        {"the last point cut short before its name, no line end", job + "FS ", 1, "B,C"},
        {"the last station cut short before its name", job + "STN\r\n", 1, "B,C", "A,"},
        {"CR-only line ends and records cut short", crOnly + "HV 1\rHD 1,2\rFS D,1\rXYZ 5\rSS", 4, "B,C,D"},
        {"a station without a name before any station", "STN ,1.5,X\r\n" + job, 1, "B,C", ",A"},
        {"points of every kind without a name", job + "BKB ,0,1\r\nBS ,1.0\r\nFS ,1.0\r\nSS ,1.0,WALL\r\n", 4, "B,C"},
        {"records left aside on purpose",
         "TTools 7.0\r\n" + job +
             "\r\nNOTE hello, world\r\nXYZ 1\r\nXYZ 1,2,3\r\nRES_OBS\r\nFS X,1\r\nSD 1\r\nSS\r\n",
         0, "B,C"},
        // a keyword of no record the reader knows: a damaged byte in it, or a record of another layout
        {"records of keywords the layout does not know", job + QByteArray("BOGUS 1,2\r\nS\0 1,2,3\r\nXD 1,2,3\r\n", 31),
         3, "B,C"},
        {"a damaged station keyword after a resection's rows",
         job + QByteArray("RES_OBS\r\nFS X,1\r\nS\0N E,1.5\r\nFS F,1\r\n", 36), 1, "B,C", "A,"},
        {"a keyword the layout does not know before its first record", "X\r\nBOGUS 1,2\r\n" + job, 1, "B,C"},
        {"records with only some of their fields", job + "FS D\r\nSD 1,2,\r\n", 0, "B,C,D"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        const QJsonObject read = ImportJson(1, c.text);
        EXPECT_EQ(JsonNames(JsonStations(read)), c.stations);
        // A list that starts with a comma has the damaged, nameless station first, which moves A
        // to index 1.
        const int a = c.stations[0] == 'A' ? 0 : 1;
        EXPECT_EQ(JsonNames(JsonObservations(read, a)), c.observations);
        // the well-formed records keep their values whatever came around them
        const QJsonObject st = JsonStation(read, a), b = JsonObservation(read, a, 0), p = JsonObservation(read, a, 1);
        EXPECT_EQ(st.value("code").toString(), "BASE");
        EXPECT_DOUBLE_EQ(st.value("instrumentHeight").toDouble(), 1.5);
        // XYZ holds east before north, and it belongs to the station here because it follows STN
        // before any point is opened.
        EXPECT_DOUBLE_EQ(JsonValue(st, DRA_EAST), 1000.0);
        EXPECT_DOUBLE_EQ(b.value("targetHeight").toDouble(), 1.6);
        EXPECT_NEAR(JsonValue(b, DRA_V), GonToRad(100), 1e-12);
        EXPECT_DOUBLE_EQ(p.value("targetHeight").toDouble(), 1.7);
        EXPECT_NEAR(JsonValue(p, DRA_HZ), GonToRad(12.3456), 1e-12);
        EXPECT_DOUBLE_EQ(JsonValue(p, DRA_SDIST), 45.678);
    });
    // they are told as rows the reader could not read, added up over the imports
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}

TEST_F(Topcon, Gts7FixtureAndEveryModelTell)
{
    ImportJson(1, Fixture("raw.gt7"));
    EXPECT_EQ(host->UnreadTotal(), 0);
    for (const int32_t model : {1, 9, 16, 17}) {
        // The total runs on from one model to the next, so only the difference tells what this
        // import added.
        const int64_t before = host->UnreadTotal();
        // SD ends after two of its three fields and is told once, yet B stays in the job. With a
        // closing comma, as in SD 1,2, above, the third field is merely empty and nothing is told.
        const QJsonObject read = ImportJson(model, "STN A,1.5\r\nFS B,1\r\nSD 1,2\r\n");
        EXPECT_EQ(JsonNames(JsonObservations(read, 0)), "B") << model;
        EXPECT_EQ(host->UnreadTotal() - before, 1) << model;
    }
}
