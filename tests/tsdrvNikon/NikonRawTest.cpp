// The Nikon RAW reader: header comments, coordinate records, stations, observations, face
// readings against the backsight, resections, skipped rows.

#include "tests/support/FailingStream.h"
#include "tests/tsdrvNikon/NikonFixture.h"

#include <QJsonDocument>

namespace {

constexpr double kUsFoot = 1200.0 / 3937.0;

} // namespace

TEST_F(NikonDriver, RawUnitsAndCoordinateOrder)
{
    struct {
        const char* text;
        double e, n, h, sd;
    } const cases[] = {
        // default: metres, ENZ
        {"UP,P1,,100,200,5\nST,S1,1.5\nSS,X,1.6,100", 100, 200, 5, 100},
        {"CO,Coord Order: NEZ\nUP,P1,,100,200,5\nST,S1,1.5\nSS,X,1.6,100", 200, 100, 5, 100},
        {"CO,Dist Units: Feet US\nUP,P1,,100,200\nST,S1,1.5\nSS,X,1.6,100", 100 * kUsFoot, 200 * kUsFoot, NAN,
         100 * kUsFoot},
        {"CO,dist units: feet\nUP,P1,,100,200,5\nST,S1,1.5\nSS,X,1.6,100", 30.48, 60.96, 1.524, 30.48},
        // an unknown unit changes nothing
        {"CO,Dist Units: Chains\nUP,P1,,100,200,5\nST,S1,1.5\nSS,X,1.6,100", 100, 200, 5, 100},
    };
    for (const auto& c : cases) {
        // the short observation ends with its line: without it, it would be a row cut off
        const QJsonObject job = ImportJson(14, QByteArray(c.text) + "\n");
        ASSERT_EQ(KnownPoints(job).size(), 1) << c.text;
        const QJsonObject p = KnownPointAt(job, 0);
        EXPECT_NEAR(Value(p, 41), c.e, 1e-9) << c.text;
        EXPECT_NEAR(Value(p, 42), c.n, 1e-9) << c.text;
        if (std::isnan(c.h))
            EXPECT_FALSE(HasValue(p, 43)) << c.text; // four fields: no height, no code
        else
            EXPECT_NEAR(Value(p, 43), c.h, 1e-9) << c.text;
        EXPECT_NEAR(Value(ObservationAt(job, 0, 0), 54), c.sd, 1e-9) << c.text;
    }
}

TEST_F(NikonDriver, RawAngleUnits)
{
    struct {
        const char* header;
        const char* angle;
        double radians;
    } const cases[] = {
        {"", "100.0000", Gon(100)},
        {"CO,Angle Units: Mils 6400\n", "1600", std::numbers::pi / 2},
        {"CO,Angle Units: DDDMMSS\n", "90.3000", (90.5) * std::numbers::pi / 180},
        {"CO,Angle Units: Degrees\n", "45.0000", std::numbers::pi / 4},
    };
    for (const auto& c : cases) {
        const QByteArray text = QByteArray(c.header) + "ST,S1,1.5\nSS,X,1.6,10," + c.angle + ",100\n";
        const QJsonObject job = ImportJson(14, text);
        EXPECT_NEAR(Value(ObservationAt(job, 0, 0), 51), c.radians, 1e-9) << c.header;
    }
}

TEST_F(NikonDriver, RawStationsAndObservationLayouts)
{
    const QJsonObject job = ImportJson(14, "ST,S1,,B1,,1.550,50.0000\n"
                                           "CP,C1,,1.7,20,100,90,CODE-CP\n"
                                           "SS,S2,1.8,30,110,91,10:00,CODE-SS\n"
                                           "SO,O1,,1.9,40,120,92\n"
                                           "ST,S2,1.45\n");
    ASSERT_EQ(Stations(job).size(), 2);
    EXPECT_DOUBLE_EQ(StationAt(job, 0).value("instrumentHeight").toDouble(), 1.55);
    EXPECT_DOUBLE_EQ(StationAt(job, 1).value("instrumentHeight").toDouble(), 1.45);
    struct {
        const char* name;
        double th, sd, hz, v;
        const char* code;
    } const obs[] = {
        {"C1", 1.7, 20, 100, 90, "CODE-CP"}, {"S2", 1.8, 30, 110, 91, "CODE-SS"}, {"O1", 1.9, 40, 120, 92, ""}};
    ASSERT_EQ(Observations(job, 0).size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject o = ObservationAt(job, 0, i);
        EXPECT_EQ(o.value("name").toString(), obs[i].name);
        EXPECT_DOUBLE_EQ(o.value("targetHeight").toDouble(), obs[i].th);
        EXPECT_DOUBLE_EQ(Value(o, 54), obs[i].sd);
        EXPECT_NEAR(Value(o, 51), Gon(obs[i].hz), 1e-12);
        EXPECT_NEAR(Value(o, 52), Gon(obs[i].v), 1e-12);
        EXPECT_EQ(o.value("code").toString(), obs[i].code);
    }
}

TEST_F(NikonDriver, RawFaceReadingsTakeTheBacksight)
{
    struct {
        const char* text;
        double hz1, hz2; // first and second F1 of the station (NaN: not written)
        int attribute;
    } const cases[] = {
        {"ST,S1,,B,,1.5,50\nF1,B,1.6,10,300,100,t\nF1,B,1.6,10,300,100,t", Gon(50), 0, 51},
        {"CO,HA Raw data: HA zero to BS\nST,S1,,B,,1.5,50\nF1,B,1.6,10,300,100,t\nF1,B,1.6,10,300,100,t", 0, 0, 51},
        {"CO,HA Raw data: HA zero to BS\nST,S1,,B,,1.5,50\nF2,B,1.6,10,300,300,t\nF2,B,1.6,10,300,300,t",
         std::numbers::pi, std::numbers::pi, 151},
        {"ST,S1,,B,,1.5,50\nF2,B,1.6,10,300,300,t\nF2,B,1.6,10,300,300,t", Gon(50), 0, 151},
        // short layout: slope distance, then the angles
        {"ST,S1,,B,,1.5,50\nF1,B,10,300,100\nF1,B,10,300,100", Gon(50), 0, 51},
        // five fields after long readings: a long reading without its time, not the short layout
        {"ST,S1,,B,,1.5,50\nF1,B,1.6,10,300,100,t\nF1,B,1.6,10,300,100\n", Gon(50), 0, 51},
        // an angle that does not scan writes nothing
        {"ST,S1,,B,,1.5,50\nF1,B,10,abc,100\nF1,B,10,300,100", NAN, 0, 51},
    };
    for (const auto& c : cases) {
        // the backsight a point of the job, whose coordinates orient the station
        const QJsonObject job = ImportJson(14, QByteArray("UP,B,,1000,2100,100\n") + c.text);
        ASSERT_EQ(Observations(job, 0).size(), 2) << c.text;
        const QJsonObject first = ObservationAt(job, 0, 0), second = ObservationAt(job, 0, 1);
        if (std::isnan(c.hz1))
            EXPECT_FALSE(HasValue(first, c.attribute)) << c.text;
        else
            EXPECT_NEAR(Value(first, c.attribute), c.hz1, 1e-12) << c.text;
        EXPECT_NEAR(Value(second, c.attribute), c.hz2, 1e-12) << c.text;
        EXPECT_DOUBLE_EQ(Value(second, 54), 10.0) << c.text;
    }
}

TEST_F(NikonDriver, RawResectionRenamesItsStation)
{
    const QJsonObject job = ImportJson(14, "ST,A\nST,B\nST,C\n"
                                           "CO,Start of Resection\n"
                                           "F1,K1,10,123.4560,100\n"
                                           "RE,R1,,10,20,30\n"
                                           "ST,R1\n"
                                           "CO,Start of Resection\n"
                                           "RE,R5,,1,2,3\n"
                                           "ST,R2,1.5\n");
    const QJsonArray st = Stations(job);
    ASSERT_EQ(st.size(), 6);
    EXPECT_EQ(st[3].toObject().value("name").toString(), "R1");
    // the reading inside a resection keeps its own angle
    EXPECT_NEAR(Value(ObservationAt(job, 3, 0), 51), Gon(123.456), 1e-12);
    EXPECT_EQ(st[4].toObject().value("name").toString(), "R2");
    EXPECT_EQ(st[5].toObject().value("name").toString(), "R2");
    EXPECT_DOUBLE_EQ(st[5].toObject().value("instrumentHeight").toDouble(), 1.5);
    ASSERT_EQ(KnownPoints(job).size(), 2);
    EXPECT_EQ(KnownPointAt(job, 0).value("name").toString(), "R1");
}

// Every record code reads in any case, and a code of another length is no record.
TEST_F(NikonDriver, RawRecordCodesInAnyCase)
{
    const char* const rows = "CO,Coord Order: NEZ\nUP,K1,,1,2,3\nMP,K2,,1,2,3\nCC,K3,,1,2,3\nRE,K4,,1,2,3\n"
                             "ST,S1,1.5\nCP,C1,,1.7,20,100,90,A\nSS,P1,1.6,10,100,90,t,B\nSO,O1,,1.9,40,120,92\n"
                             "F1,F1,10,300,100\nF2,F2,10,300,100\nST ,S2\nSSS,X1,1,2,3,4\nS,X2,1,2,3,4\n";
    const QJsonObject upper = ImportJson(14, rows);
    EXPECT_EQ(JsonNames(KnownPoints(upper)), "K1,K2,K3,K4");
    EXPECT_EQ(JsonNames(Stations(upper)), "S1,S2");
    EXPECT_EQ(JsonNames(Observations(upper, 0)), "C1,P1,O1,F1,F2");
    EXPECT_DOUBLE_EQ(Value(KnownPointAt(upper, 0), 41), 2.0) << "the comment set the coordinate order";
    EXPECT_EQ(ObservationAt(upper, 0, 4).value("code").toString(), "") << "F2 is a face reading, not a coded one";
    EXPECT_TRUE(HasValue(ObservationAt(upper, 0, 4), 151));
    for (const char* const code : {"co", "up", "mp", "cc", "re", "st", "cp", "ss", "so", "f1", "f2"}) {
        QByteArray lower = rows;
        const QByteArray upperCode = QByteArray(code).toUpper();
        lower.replace("\n" + upperCode + ",", "\n" + QByteArray(code) + ",");
        if (lower.startsWith(upperCode + ","))
            lower.replace(0, 2, code);
        QByteArray mixed = lower;
        mixed.replace("\n" + QByteArray(code) + ",", "\n" + upperCode.left(1) + QByteArray(code).mid(1) + ",");
        EXPECT_EQ(ImportJson(14, lower), upper) << code;
        EXPECT_EQ(ImportJson(14, mixed), upper) << code;
    }
}

TEST_F(NikonDriver, RawRowsThatAreIgnored)
{
    const QJsonObject job = ImportJson(14, "  *ST,S0,1.5\n"
                                           "XX,P1,,1,2,3\n"
                                           "UPP,P2,,1,2,3\n"
                                           "UP,,,1,2,3\n"
                                           "UP,P3,,1\n"
                                           "ST,S1\n"
                                           "SS\n"
                                           ",,,\n");
    EXPECT_EQ(KnownPoints(job).size(), 0);
    ASSERT_EQ(Stations(job).size(), 1);
    EXPECT_EQ(StationAt(job, 0).value("name").toString(), "S1");
    EXPECT_EQ(Observations(job, 0).size(), 0);
    // the point records without a name or their fields are told to the host (a starred record is
    // one the instrument set aside, a record of another code is not a point)
    EXPECT_EQ(host->Unread(), UnreadableRows(3));
    // a file cut off inside a coordinate record
    ImportJson(14, "CO,Dist Units: Metres\r\nUP,A1,,1000.000");
    EXPECT_EQ(host->Unread(), UnreadableRows(4));
}

TEST_F(NikonDriver, RawFixtureAsDrdtoolPrintsIt)
{
    const QJsonObject job = ImportJson(14, Fixture("survey.raw"));
    ASSERT_EQ(Stations(job).size(), 2);
    ASSERT_EQ(Observations(job, 0).size(), 1); // the starred SS is not read
    EXPECT_EQ(ObservationAt(job, 0, 0).value("code").toString(), "TREE");
    EXPECT_EQ(KnownPointAt(job, 0).value("code").toString(), "CP");
    EXPECT_DOUBLE_EQ(Value(ObservationAt(job, 1, 0), 51), 0.0);
}

// A file that breaks off after whole rows (a pulled card) is a read failure, and the job is left
// as it was: the rows before the break are not half a job.
TEST_F(NikonDriver, RawReadFailureLeavesTheJobUntouched)
{
    const QByteArray rows = "CO,Dist Units: Metres\r\nUP,K1,,1000.000,5000.000,100.000,CP\r\n"
                            "ST,S1,,K1,,1.500,0.0000\r\nSS,P1,1.600,10.000,100.0000,95.0000,10:00:00,CODE\r\n";
    TDRJobImp whole;
    ASSERT_EQ(Import(14, rows, whole), S_OK);
    ASSERT_EQ(whole.Stations().size(), 1u);
    ASSERT_EQ(whole.KnownPoints().size(), 1u);

    auto broken = TSmartRef<TFailingStream>::Adopt(new TFailingStream(rows.toStdString()));
    TDRJobImp job;
    EXPECT_TRUE(FAILED(Session(14)->Import(nullptr, broken.Get(), &job, 0)));
    EXPECT_TRUE(job.Stations().empty());
    EXPECT_TRUE(job.KnownPoints().empty());
}

// A stream that cannot go back is read whole first: the job is the one a file gives, rows that
// are blank, starred, cut short or full of blanks and NULs included.
TEST_F(NikonDriver, RawFromAStreamThatCannotGoBackGivesTheSameJob)
{
    QByteArray rows = Fixture("survey.raw");
    static const char kMessy[] = "\r\n   \r\n*SS,P9,1.6,1,2,3\r\nSS,P10,1.600,  12.5 ,100.0000\r\nSS,P11,1.6,1\0 2,3,4\r\nUP,K9,,1";
    rows += QByteArray(kMessy, sizeof kMessy - 1);
    rows.replace("\r\n\r\n", "\r\n");
    const QJsonObject fromFile = ImportJson(14, rows);
    auto forward = TSmartRef<TForwardOnlyStream>::Adopt(new TForwardOnlyStream(rows.toStdString()));
    TDRJobImp job;
    EXPECT_EQ(Session(14)->Import(nullptr, forward.Get(), &job, 0), S_OK);
    EXPECT_EQ(JobToJson(job), fromFile);
    EXPECT_FALSE(Observations(fromFile, 0).isEmpty());
}

// A transfer that breaks inside the last row leaves a number cut short ("95.0010" as "9"): that
// record is not placed and is told as unread. A last row that only lacks its line end, or a short
// one that has it, is read as ever.
TEST_F(NikonDriver, RawLastRowCutInsideANumberIsNotPlaced)
{
    const QByteArray job = "CO,Dist Units: Metres\r\nCO,Angle Units: Gons\r\n"
                           "UP,K1,,1000.000,2000.000,100.000,CP\r\n"
                           "ST,K1,,K2,,1.550,0.0000\r\n"
                           "SS,P1,1.600,25.000,100.0000,95.0010,10:00:00,CODE\r\n";
    QByteArray crOnly = job;
    crOnly.replace("\r\n", "\r");
    struct {
        const char* what;
        QByteArray text;
        int64_t unread;
        const char* stations;
        const char* observations; // of the first station
        const char* knownPoints;
    } const cases[] = {
        {"a sound job", job + "SS,P2,1.600,30.000,120.0000,96.0000,10:01:00,TREE\r\n", 0, "K1", "P1,P2", "K1"},
        {"an observation cut in its zenith angle", job + "SS,P2,1.600,30.000,120.0000,9", 1, "K1", "P1", "K1"},
        {"an observation cut in its distance", job + "SS,P2,1.600,30", 1, "K1", "P1", "K1"},
        {"an observation cut after a comma", job + "SS,P2,1.600,", 1, "K1", "P1", "K1"},
        {"an observation cut in its time", job + "SS,P2,1.600,30.000,120.0000,96.0000,10:0", 0, "K1", "P1,P2", "K1"},
        {"a whole observation without a line end", job + "SS,P2,1.600,30.000,120.0000,96.0000,10:01:00,TREE", 0, "K1",
         "P1,P2", "K1"},
        {"a short observation with its line end", job + "SS,P2,1.600,30\r\n", 0, "K1", "P1,P2", "K1"},
        {"a short observation with a lone CR", crOnly + "SS,P2,1.600,30\r", 0, "K1", "P1,P2", "K1"},
        {"CR-only line ends, an observation cut", crOnly + "SS,P2,1.600,30.000,120.0000,9", 1, "K1", "P1", "K1"},
        {"a coordinate record cut in its second coordinate", job + "UP,K3,,1100.000,20", 1, "K1", "P1", "K1"},
        // a record may end whole after its last number (no code): taken as it stands
        {"a coordinate record ending in its height", job + "UP,K3,,1100.000,2000.000,10", 0, "K1", "P1", "K1,K3"},
        {"a control observation ending in its zenith angle", job + "CP,C1,,1.7,20.000,100.0000,90.0000", 0, "K1",
         "P1,C1", "K1"},
        {"a whole coordinate record without a line end", job + "UP,K3,,1100.000,2000.000,101.000,CP", 0, "K1", "P1",
         "K1,K3"},
        {"a control observation cut in its horizontal angle", job + "CP,C1,,1.7,20.000,10", 1, "K1", "P1", "K1"},
        {"a whole control observation without a line end", job + "CP,C1,,1.7,20.000,100.0000,90.0000,CODE", 0, "K1",
         "P1,C1", "K1"},
        {"a station cut in its height", job + "ST,P1,,K1,,1.5", 1, "K1", "P1", "K1"},
        {"a short station without a line end", job + "ST,P1,1.500", 0, "K1,P1", "P1", "K1"},
        {"a face reading cut in its zenith angle", job + "F1,K2,1.600,50.000,200.0000,100.00", 1, "K1", "P1", "K1"},
        {"a whole face reading without a line end", job + "F1,K2,1.600,50.000,200.0000,100.0000,10:01:00", 0, "K1",
         "P1,K2", "K1"},
        {"after long face readings, one cut in its horizontal angle",
         job + "F1,K2,1.600,50.000,200.0000,100.0000,10:01:00\r\nF1,K2,1.600,50.000,200.00", 1, "K1", "P1,K2", "K1"},
        {"a short face reading without a line end", job + "F1,K2,50.000,200.0000,100.0000", 0, "K1", "P1,K2", "K1"},
        {"a comment cut short", job + "CO,Start of", 0, "K1", "P1", "K1"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        const QJsonObject read = ImportJson(14, c.text);
        EXPECT_EQ(JsonNames(Stations(read)), c.stations);
        EXPECT_EQ(JsonNames(Observations(read, 0)), c.observations);
        EXPECT_EQ(JsonNames(KnownPoints(read)), c.knownPoints);
        // the records before the last keep their values
        EXPECT_DOUBLE_EQ(Value(KnownPointAt(read, 0), 41), 1000.0);
        EXPECT_DOUBLE_EQ(StationAt(read, 0).value("instrumentHeight").toDouble(), 1.55);
        const QJsonObject p1 = ObservationAt(read, 0, 0);
        EXPECT_DOUBLE_EQ(Value(p1, 54), 25.0);
        EXPECT_NEAR(Value(p1, 52), Gon(95.001), 1e-12);
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));

    // the last observation whole without its line end keeps its own values
    const QJsonObject whole = ImportJson(14, job + "SS,P2,1.600,30.000,120.0000,96.0000,10:01:00,TREE");
    EXPECT_NEAR(Value(ObservationAt(whole, 0, 1), 52), Gon(96), 1e-12);
    EXPECT_EQ(ObservationAt(whole, 0, 1).value("code").toString(), "TREE");

    // a stream that cannot go back is read whole first: its cut last row is left out the same way
    const QByteArray cut = job + "SS,P2,1.600,30.000,120.0000,9";
    auto forward = TSmartRef<TForwardOnlyStream>::Adopt(new TForwardOnlyStream(cut.toStdString()));
    TDRJobImp fromForward;
    const int64_t before = host->UnreadTotal();
    EXPECT_EQ(Session(14)->Import(nullptr, forward.Get(), &fromForward, 0), S_OK);
    EXPECT_EQ(JobToJson(fromForward), ImportJson(14, cut));
    EXPECT_EQ(host->UnreadTotal() - before, 2);
}

// A set-up's backsight taken as azimuth 0, or to a point the job does not name, is recorded as a
// face reading without a point name: the station's backsight reading, read as such and not told
// as an unreadable row, so that such a job imports whole.
TEST_F(NikonDriver, RawUnnamedBacksightFixtureAsDrdtoolPrintsIt)
{
    const QString dir = TestDataDir() + QStringLiteral("/nikon/");
    const TProcessRun r = RunDrdtool({"import", "tsdrvNikon", "8", dir + "backsight_unnamed.raw"});
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.err.isEmpty()) << qPrintable(r.err);
    const QJsonObject expected = QJsonDocument::fromJson(ReadWholeFile(dir + "backsight_unnamed.json")).object();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object(), expected);
    // the backsight reading: its own target height and zenith angle, the station's backsight
    // angle for its horizontal one, and no distance
    const QJsonObject job = ImportJson(14, Fixture("backsight_unnamed.raw"));
    EXPECT_EQ(JsonNames(Observations(job, 0)), ",101,102,103");
    const QJsonObject backsight = ObservationAt(job, 0, 0);
    EXPECT_DOUBLE_EQ(backsight.value("targetHeight").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(Value(backsight, 51), 0.0);
    EXPECT_NEAR(Value(backsight, 52), Gon(110.5344), 1e-12);
    EXPECT_FALSE(HasValue(backsight, 54));
    EXPECT_EQ(host->UnreadTotal(), 0);
}

// Face readings without a point name: those of the station's backsight, in either face, before
// any other reading of the station, are its backsight readings (under the name of the backsight
// the station gives, if any); any other is a reading of no point and is told.
TEST_F(NikonDriver, RawFaceReadingsWithoutAName)
{
    const QByteArray shot = "SS,101,1.500,25.000,35.0000,99.0000,13:48:10,TREE\n";
    struct {
        const char* what;
        QByteArray text;
        int64_t unread;
        const char* observations; // of the first station
        double backsightHz;       // 51 of the first observation; NaN: not checked
    } const cases[] = {
        {"a backsight without a point", "ST,1,,,,1.600,0.0000,0.0000\nF1,,1.500,,0.0000,110.5344,13:47:08\n" + shot, 0,
         ",101", 0.0},
        {"a backsight the station names", "ST,1,,B7,,1.600,12.5000\nF1,,1.500,,3.0000,110.5344,13:47:08\n" + shot, 0,
         "B7,101", Gon(12.5)},
        {"both faces of a backsight without a point",
         "ST,1,,,,1.600,0.0000\nF1,,1.500,,0.0000,110.0000,t\nF2,,1.500,,200.0000,290.0000,t\n" + shot, 0, ",,101",
         0.0},
        {"the other face of a named backsight without its name",
         "ST,1,,B7,,1.600,0.0000\nF1,B7,1.500,,0.0000,110.0000,t\nF2,,1.500,,200.0000,290.0000,t\n" + shot, 0,
         "B7,B7,101", 0.0},
        {"a short backsight reading with its distance", "ST,1,,,,1.600,0.0000\nF1,,12.000,0.0000,100.0000\n" + shot,
         0, ",101", 0.0},
        {"a reading without a name after a side shot", "ST,1,,,,1.600,0.0000\n" + shot + "F1,,1.500,,0.0000,110.0000,t\n",
         1, "101", NAN},
        {"a reading without a name after a reading of another point",
         "ST,1,,B7,,1.600,0.0000\nF1,P5,1.500,,0.0000,110.0000,t\nF1,,1.500,,0.0000,110.0000,t\n", 1, "P5", NAN},
        {"a reading without a name before any station", "F1,,1.500,,0.0000,110.0000,t\nST,1,1.600\n" + shot, 1, "101",
         NAN},
        {"a reading without a name inside a resection",
         "ST,1,1.600\nCO,Start of Resection\nF1,,1.500,,0.0000,110.0000,t\nRE,R1,,1,2,3\nST,R1\n", 1, "", NAN},
        {"a backsight reading cut in its zenith angle", "ST,1,,,,1.600,0.0000\nF1,,1.500,,0.0000,110.53", 1, "", NAN},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        const QJsonObject read = ImportJson(14, c.text);
        EXPECT_EQ(JsonNames(Observations(read, 0)), c.observations);
        if (!std::isnan(c.backsightHz)) {
            EXPECT_NEAR(Value(ObservationAt(read, 0, 0), 51), c.backsightHz, 1e-12);
        }
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}

// A station record with a back bearing and no backsight point ("ST,1,,,,1.600,50.0000,0.0000":
// bearing 50, circle reading 0 on the backsight) orients its station: bearing of a reading =
// back bearing + reading - circle reading. The job carries that as the orientation the
// instrument gave the station, and the backsight reading as the circle reading (half a turn on
// in face 2); the shots keep their own readings. A row without its circle reading leaves it to
// the header: 0 when the circle was zeroed on the backsight, else the bearing (a circle set to
// azimuths). A backsight the row names is left to its point's coordinates when the job knows
// the point; one it does not know orients nothing, so the bearing orients the station as for a
// nameless backsight (its readings, by its name, read the circle reading).
TEST_F(NikonDriver, RawBackBearingWithoutABacksightPointOrientsTheStation)
{
    const QByteArray shots = "SS,101,1.500,10.000,0.0000,100.0000,13:48:10,\n"
                             "SS,102,1.500,20.000,100.0000,100.0000,13:48:55,\n";
    const char* const zeroToBs = "CO,HA Raw data: HA zero to BS\n";
    const char* const azimuth = "CO,HA Raw data: Azimuth\n";
    const char* const face1 = "F1,,1.500,,0.0000,110.5344,13:47:08\n";
    const char* const face2 = "F2,,1.500,,200.0000,289.4656,13:47:30\n";
    struct {
        const char* what;
        const char* header;
        const char* station;
        const char* backsight;
        double orientation; // gon; NaN: none given
        double backsightHz; // gon, of the first observation
        int attribute;      // 51 face 1, 151 face 2
    } const cases[] = {
        {"zeroed on the backsight", zeroToBs, "ST,1,,,,1.600,50.0000,0.0000", face1, 50, 0, 51},
        {"set to azimuths, the row's circle reading 0", azimuth, "ST,1,,,,1.600,50.0000,0.0000", face1, 50, 0, 51},
        {"no header: set to azimuths", "", "ST,1,,,,1.600,50.0000,0.0000", face1, 50, 0, 51},
        {"set to azimuths, the circle reading the bearing", azimuth, "ST,1,,,,1.600,50.0000,50.0000", face1, 0, 50, 51},
        {"zeroed, a row without its circle reading", zeroToBs, "ST,1,,,,1.600,50.0000", face1, 50, 0, 51},
        {"set to azimuths, a row without its circle reading", azimuth, "ST,1,,,,1.600,50.0000", face1, 0, 50, 51},
        // 50 - 300 = -250 gon: 150 within one turn
        {"a circle reading past the bearing", zeroToBs, "ST,1,,,,1.600,50.0000,300.0000", face1, 150, 300, 51},
        {"face 2: half a turn on", zeroToBs, "ST,1,,,,1.600,50.0000,0.0000", face2, 50, 200, 151},
        // 300 + 200 = 500 gon: 100 within one turn
        {"face 2 of a circle reading 300", azimuth, "ST,1,,,,1.600,50.0000,300.0000", face2, 150, 100, 151},
        {"the station record closing a resection", "CO,Start of Resection\nRE,1,,1000,2000,100\n",
         "ST,1,,,,1.600,50.0000,0.0000", face1, 50, 0, 51},
        // a backsight the job knows: the reading is the bearing on a circle set to azimuths, 0 on
        // one zeroed, and the point's coordinates orient the station
        {"a known backsight the row names, zeroed", "CO,HA Raw data: HA zero to BS\nUP,B7,,1000,2100,100\n",
         "ST,1,,B7,,1.600,50.0000,0.0000", face1, NAN, 0, 51},
        {"a known backsight the row names, set to azimuths", "CO,HA Raw data: Azimuth\nUP,B7,,1000,2100,100\n",
         "ST,1,,B7,,1.600,50.0000,0.0000", face1, NAN, 50, 51},
        // one the job does not know: the bearing orients the station, as without a name
        {"an unknown backsight the row names, zeroed", zeroToBs, "ST,1,,B7,,1.600,50.0000,0.0000", face1, 50, 0, 51},
        {"an unknown backsight the row names, set to azimuths", azimuth, "ST,1,,B7,,1.600,50.0000,0.0000", face1, 50,
         0, 51},
        {"an unknown backsight, zeroed, no circle reading", zeroToBs, "ST,1,,B7,,1.600,50.0000", face1, 50, 0, 51},
        {"an unknown backsight read by its name in face 2", zeroToBs, "ST,1,,B7,,1.600,50.0000,0.0000",
         "F2,B7,1.500,,200.0000,289.4656,13:47:30\n", 50, 200, 151},
        // a damaged backsight name may be a point the job knows: no bearing orients the station
        {"a damaged backsight name", zeroToBs, "ST,1,,B~7,,1.600,50.0000,0.0000", face1, NAN, 0, 51},
        {"no back bearing", zeroToBs, "ST,1,,,,1.600", face1, NAN, 0, 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray text = QByteArray(c.header) + c.station + "\n" + c.backsight + shots;
        text.replace('~', '\0');
        TDRJobImp job;
        ASSERT_EQ(Import(14, text, job), S_OK);
        ASSERT_FALSE(job.Stations().empty());
        const TDRStationImp& station = *job.Stations().front();
        EXPECT_EQ(station.orientationGiven, !std::isnan(c.orientation));
        const QJsonObject json = JobToJson(job);
        EXPECT_NEAR(StationAt(json, 0).value("orientation").toDouble(),
                    std::isnan(c.orientation) ? 0.0 : Gon(c.orientation), 1e-12);
        ASSERT_EQ(Observations(json, 0).size(), 3);
        EXPECT_NEAR(Value(ObservationAt(json, 0, 0), c.attribute), Gon(c.backsightHz), 1e-12);
        EXPECT_NEAR(Value(ObservationAt(json, 0, 1), 51), 0.0, 1e-12);
        EXPECT_NEAR(Value(ObservationAt(json, 0, 2), 51), Gon(100), 1e-12);
    }
    EXPECT_EQ(host->UnreadTotal(), 1); // the damaged backsight name

    // the first face reading of a point after such a station is no backsight reading: it keeps
    // its own angle, where a station without a back bearing still gives it the backsight's
    const QByteArray named = "F1,P9,1.500,10.000,123.0000,100.0000,t\n";
    EXPECT_NEAR(Value(ObservationAt(ImportJson(14, "ST,1,,,,1.600,50.0000,0.0000\n" + named), 0, 0), 51), Gon(123),
                1e-12);
    EXPECT_NEAR(Value(ObservationAt(ImportJson(14, "ST,1,,,,1.600\n" + named), 0, 0), 51), 0.0, 1e-12);
}
