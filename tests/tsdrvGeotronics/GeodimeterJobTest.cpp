// The Geodimeter label rows: the writer's job and area, the reader's items, stations, codes,
// units, faces, reference rows and P20 free stations.

#include "drivers/framework/HostInterface.h"
#include "tests/tsdrvGeotronics/GeotronicsFixture.h"

namespace {

// A job with a station that has observations, one that has none, and no known points.
void BuildJob(TDRJobImp& job)
{
    // The blanks around the name are deliberate: the golden text expects 50=FIELD1, so they must
    // be gone by the time the header row is written.
    job.SetJobName(u" FIELD1 ");
    job.AddStation(u"ST1", nullptr);
    // The setters name no station or point. Each acts on the one added last, so the order of these
    // calls is part of the data: moving this line below AddMeasuredPoint's group or below the
    // second AddStation would change what is tested.
    job.SetInstrumentHeight(1.55);
    job.SetStationCode(u"BASE");
    job.SetStationValue(DRA_EAST, 1000);
    job.SetStationValue(DRA_NORTH, 5000);
    job.AddMeasuredPoint(u"101", nullptr);
    job.SetMeasuredPointCode(u"FENCE");
    job.SetTargetHeight(1.3);
    // Angles are held in radians, so the gon figures are converted here to come out again as
    // 12.3456 and 98.7654 in the rows.
    job.SetMeasuredPointValue(DRA_HZ, GonToRad(12.3456));
    job.SetMeasuredPointValue(DRA_V, GonToRad(98.7654));
    job.SetMeasuredPointValue(DRA_SDIST, 45.678);
    // The point gets an east and a north but no height; the golden job still expects 39=0.0000 for
    // it, while the station, also without a height, gets no 39 row.
    job.SetMeasuredPointValue(DRA_EAST, 1010);
    job.SetMeasuredPointValue(DRA_NORTH, 5020);
    // Leaves no trace in the golden text: a station without observations gets no 2= row of its
    // own.
    job.AddStation(u"EMPTY", nullptr);
}

} // namespace

// Compares the text byte for byte, so it fixes the order of the rows as well as their values:
// north (37) before east (38), the distance (9) before the vertical angle (8), a point's code
// before its target height, and four decimals for each number.
TEST_F(Geotronics, WriterGoldenJob)
{
    TDRJobImp job;
    BuildJob(job);
    // Starts as a failure so that an export that never sets the result cannot pass.
    HRESULT hr = E_FAIL;
    const QByteArray text = Export(1, job, &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(text, QByteArray("50=FIELD1\r\n2=ST1\r\n3=1.5500\r\n4=BASE\r\n37=5000.0000\r\n38=1000.0000\r\n"
                               "5=101\r\n4=FENCE\r\n6=1.3000\r\n7=12.3456\r\n9=45.6780\r\n8=98.7654\r\n"
                               "37=5020.0000\r\n38=1010.0000\r\n39=0.0000\r\n"));
}

// One known point is enough to turn the export into an area: the header label is 15 in place of
// 50, and the station that BuildJob added, with its observation, is not written at all.
TEST_F(Geotronics, WriterGoldenAreaWinsOverStations)
{
    TDRJobImp job;
    BuildJob(job);
    job.SetJobName(u"AREA1");
    job.AddKnownPoint(u"K1", nullptr);
    job.SetKnownPointValue(DRA_EAST, 1.5);
    job.SetKnownPointValue(DRA_NORTH, 2.25);
    // Has an east but no north, so the area leaves it out altogether. K1, which lacks only its
    // height, is written with 39=0.0000.
    job.AddKnownPoint(u"NOCOORD", nullptr);
    job.SetKnownPointValue(DRA_EAST, 1.5);
    job.AddKnownPoint(u"K2", nullptr);
    job.SetKnownPointValue(DRA_EAST, 3);
    job.SetKnownPointValue(DRA_NORTH, 4);
    job.SetKnownPointValue(DRA_HEIGHT, 5.125);
    // Set to show that an area drops codes: the expected text has no 4= row after K2.
    job.SetKnownPointCode(u"CODE");
    EXPECT_EQ(Export(1, job), QByteArray("15=AREA1\r\n5=K1\r\n37=2.2500\r\n38=1.5000\r\n39=0.0000\r\n"
                                         "5=K2\r\n37=4.0000\r\n38=3.0000\r\n39=5.1250\r\n"));
}

// With no observation to write, only the job name can give a row, so a job that has no name either
// exports as empty text and not as a bare 50=.
TEST_F(Geotronics, WriterOfAStationWithoutObservationsWritesTheHeaderOnly)
{
    TDRJobImp named;
    named.SetJobName(u"J");
    named.AddStation(u"S", nullptr);
    EXPECT_EQ(Export(1, named), QByteArray("50=J\r\n"));
    TDRJobImp unnamed;
    unnamed.AddStation(u"S", nullptr);
    EXPECT_EQ(Export(1, unnamed), QByteArray());
}

// Reads the fixture, writes it and reads the result again, then compares angles and distances one
// observation at a time. Names, codes and heights are not compared here.
TEST_F(Geotronics, ExportedJobReadsBackTheSame)
{
    TDRJobImp job;
    ASSERT_EQ(Import(1, Fixture("job.job"), job), S_OK);
    const QJsonObject first = JobToJson(job);
    EXPECT_EQ(JsonStations(first).size(), 2);
    TDRJobImp again;
    ASSERT_EQ(Import(1, Export(1, job), again), S_OK);
    const QJsonObject second = JobToJson(again);
    ASSERT_EQ(JsonStations(second).size(), 2);
    for (int s = 0; s < 2; ++s) {
        // Has to stop the test on a mismatch, because the loop below uses the first job's count to
        // index the second job's observations.
        ASSERT_EQ(JsonObservations(second, s).size(), JsonObservations(first, s).size());
        for (int p = 0; p < JsonObservations(first, s).size(); ++p)
            for (int id : {DRA_HZ, DRA_V, DRA_SDIST, DRA_HZ_FACE2, DRA_V_FACE2}) {
                const double a = JsonValue(JsonObservation(first, s, p), id);
                const double b = JsonValue(JsonObservation(second, s, p), id);
                // A value missing on both sides is NaN twice, and NaN never passes the difference
                // test, hence the separate check. The tolerance covers the four decimals of an
                // angle row: half of 0.0001 gon is about 7.9e-7 rad. A distance rounded in its
                // fourth decimal could be off by 5e-5 and would fail.
                EXPECT_TRUE((std::isnan(a) && std::isnan(b)) || std::fabs(a - b) < 1e-6) << s << " " << p << " " << id;
            }
    }
}

TEST_F(Geotronics, ItemsOfARow)
{
    // One row may hold several items parted by blanks, as 5, 7 and 8 do here, yet the blank inside
    // OLD WALL stays part of the code. The label "3,5" opens point 102, with the blanks around
    // label and name dropped.
    const QJsonObject job = Rows(1, "2=S\n5=101 7=12.3456 8=98.7654\n4=OLD WALL\n 3,5 = 102 \n300=1\nX=1\n");
    ASSERT_EQ(JsonObservations(job, 0).size(), 2);
    const QJsonObject p = JsonObservation(job, 0, 0);
    EXPECT_EQ(p.value("name").toString(), "101");
    EXPECT_NEAR(JsonValue(p, DRA_HZ), GonToRad(12.3456), 1e-12);
    EXPECT_NEAR(JsonValue(p, DRA_V), GonToRad(98.7654), 1e-12);
    EXPECT_EQ(p.value("code").toString(), "OLD WALL");
    EXPECT_EQ(JsonObservation(job, 0, 1).value("name").toString(), "102");
    // the two rows whose labels do not read are told
    EXPECT_EQ(host->UnreadTotal(), 2);
}

TEST_F(Geotronics, ReaderTellsTheRowsItCouldNotPlace)
{
    // The first row is exactly 8 bytes with its line end, and the case with rows of another layout
    // cuts the text at byte 8 to insert WALL after it. A longer job name here would split a row
    // instead.
    const QByteArray job =
        "50=JOB\r\n2=ST1\r\n3=1.550\r\n5=101\r\n7=12.3456 8=98.7654 9=45.678\r\n5=102\r\n9=20.000\r\n";
    QByteArray crOnly = job;
    crOnly.replace("\r\n", "\r");
    struct {
        const char* what;
        QByteArray text;
        int64_t unread;
        const char* observations;
    } const cases[] = {
        {"a well-formed job", job, 0, "101,102"},
        {"the last row cut short before its '='", job + "5\r\n", 1, "101,102"},
        {"the last row cut short before its '=', no line end", job + "39", 1, "101,102"},
        {"a row of several items cut after a label", job + "5=103 7=1.0000 8", 1, "101,102,103"},
        {"CR-only line ends and a row cut short", crOnly + "9", 1, "101,102"},
        {"rows of another layout amid the job", job.left(8) + "WALL\r\n" + job.mid(8) + "X=1\r\n300=1\r\n", 3,
         "101,102"},
        // a point without a name is placed as ORI; an angle that does not read is told, and its
        // point keeps its name without that angle
        {"a point row without a name", job + "5=\r\n7=abc\r\n", 1, "101,102,ORI"},
        {"rows left aside on purpose",
         "\r\n0=information\r\n" + job + "99=1\r\n  \r\n5=103 4=OLD WALL 6=1.5\r\n>\r\n$\r\n\x1a", 0, "101,102,103"},
    };
    // Each case must give the same station and the same first two distances, so damage elsewhere
    // in the text cannot shift a sound row. The unread counts of the table add up to 8.
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        const QJsonObject read = ImportJson(1, c.text);
        ASSERT_EQ(JsonStations(read).size(), 1);
        EXPECT_EQ(JsonStation(read, 0).value("name").toString(), "ST1");
        EXPECT_DOUBLE_EQ(JsonStation(read, 0).value("instrumentHeight").toDouble(), 1.55);
        EXPECT_EQ(JsonNames(JsonObservations(read, 0)), c.observations);
        // the well-formed rows keep their values whatever came around them
        EXPECT_NEAR(JsonValue(JsonObservation(read, 0, 0), DRA_HZ), GonToRad(12.3456), 1e-12);
        EXPECT_DOUBLE_EQ(JsonValue(JsonObservation(read, 0, 0), DRA_SDIST), 45.678);
        EXPECT_DOUBLE_EQ(JsonValue(JsonObservation(read, 0, 1), DRA_SDIST), 20.0);
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
    // the fixtures are read whole on every model, but for the zenith angle 98.7654 of job.job in
    // gon, which model 15 reads in degrees (DDD.MMSS: 76 minutes) and tells
    int64_t told = total;
    for (const char* fixture : {"job.job", "job.are", "p20.job"})
        for (int32_t model : {1, 7, 15}) {
            // The host's count is not reset between imports, so told runs along with it: it starts
            // at the table's total and grows by one in the whole loop, for job.job on model 15.
            ImportJson(model, Fixture(fixture));
            told += model == 15 && std::string_view(fixture) == "job.job" ? 1 : 0;
            EXPECT_EQ(host->UnreadTotal(), told) << fixture << " " << model;
        }
}

// A NUL is a damaged byte, never a blank: an item holding one, at a number's edge, in a name, a
// code or a label, is told and never read as the part around it. A point whose name is damaged is
// no point: its values go nowhere, never to the point before it.
TEST_F(Geotronics, ItemsWithANulAreTold)
{
    using namespace std::string_view_literals;
    // Takes the length from the view, since a plain char pointer would end at the first NUL. The
    // literals are split after \0 where a digit follows, because "\030" would be read as a single
    // octal escape and not as a NUL and "30".
    const auto bytes = [](std::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); };
    const QByteArray job =
        "50=JOB\r\n2=ST1\r\n3=1.550\r\n5=101\r\n7=12.3456 8=98.7654 9=45.678\r\n5=102\r\n9=20.000\r\n";
    struct {
        const char* what;
        QByteArray text;
        int64_t unread;
        const char* observations;
        double sdist; // of the last observation, 0 for none
        const char* code;
    } const cases[] = {
        {"a sound point", job + "5=103\r\n4=TREE\r\n9=30.000\r\n", 0, "101,102,103", 30.0, "TREE"},
        {"a NUL before a distance",
         job + bytes("5=103\r\n9=\0"
                     "30.000\r\n"sv),
         1, "101,102,103", 0, ""},
        {"a NUL for a distance's first digit",
         job + bytes("5=103\r\n9=\0"
                     "0.000\r\n"sv),
         1, "101,102,103", 0, ""},
        {"a NUL for a distance's last digit", job + bytes("5=103\r\n9=30.00\0\r\n"sv), 1, "101,102,103", 0, ""},
        {"a NUL in a code", job + bytes("5=103\r\n4=TR\0E\r\n9=30.000\r\n"sv), 1, "101,102,103", 30.0, ""},
        {"a NUL in a label", job + bytes("5=103\r\n9\0=30.000\r\n"sv), 1, "101,102,103", 0, ""},
        {"a NUL in a point's name",
         job + bytes("5=10\0"
                     "3\r\n9=30.000\r\n"sv),
         1, "101,102", 20.0, ""},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        const QJsonObject read = ImportJson(1, c.text);
        ASSERT_EQ(JsonStations(read).size(), 1);
        EXPECT_EQ(JsonNames(JsonObservations(read, 0)), c.observations);
        const QJsonArray observations = JsonObservations(read, 0);
        // When the name of point 103 is damaged the last observation is 102, and its distance must
        // still be 20, not the 30 that followed the damaged row.
        const QJsonObject last = observations.last().toObject();
        EXPECT_EQ(HasValue(last, DRA_SDIST), c.sdist != 0);
        if (c.sdist != 0)
            EXPECT_DOUBLE_EQ(JsonValue(last, DRA_SDIST), c.sdist);
        EXPECT_EQ(last.value("code").toString(), QLatin1String(c.code));
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}

// The first 3= row opens a nameless station that takes point 1. The next one comes after a point,
// so it opens a second station with height 1.6, and 2=S2 then names that station instead of
// opening a third.
TEST_F(Geotronics, HeightRowsOpenPlaceholderStationsThatAStationRowNames)
{
    const QJsonObject job = Rows(1, "3=1.500\n5=1\n3=1.600\n2=S2\n5=2\n");
    ASSERT_EQ(JsonStations(job).size(), 2);
    EXPECT_EQ(JsonStation(job, 0).value("name").toString(), "");
    EXPECT_DOUBLE_EQ(JsonStation(job, 0).value("instrumentHeight").toDouble(), 1.5);
    EXPECT_EQ(JsonStation(job, 1).value("name").toString(), "S2");
    EXPECT_DOUBLE_EQ(JsonStation(job, 1).value("instrumentHeight").toDouble(), 1.6);
    EXPECT_EQ(JsonObservations(job, 1).size(), 1);
}

// The same rows give the code to different owners: model 7 holds FENCE for the point that follows,
// while model 1 gives it at once to what is open, here the station.
TEST_F(Geotronics, CodesPrecedePointsOnModelSevenOnly)
{
    const char* rows = "2=ST\n4=FENCE\n5=10\n";
    const QJsonObject m7 = Rows(7, rows);
    EXPECT_EQ(JsonObservation(m7, 0, 0).value("code").toString(), "FENCE");
    EXPECT_EQ(JsonStation(m7, 0).value("code").toString(), "");
    const QJsonObject m1 = Rows(1, rows);
    EXPECT_EQ(JsonObservation(m1, 0, 0).value("code").toString(), "");
    EXPECT_EQ(JsonStation(m1, 0).value("code").toString(), "FENCE");
}

// With four characters the row switches the angles to degrees, so 90.0000 becomes pi/2. With three
// it has no effect and model 1 stays in gon, where 90 is about 1.414 rad.
TEST_F(Geotronics, UnitRowNeedsFourCharacters)
{
    const QJsonObject deg = Rows(1, "23=3412\n2=S\n5=1\n7=90.0000\n");
    EXPECT_NEAR(JsonValue(JsonObservation(deg, 0, 0), DRA_HZ), std::numbers::pi / 2, 1e-12);
    const QJsonObject gon = Rows(1, "23=341\n2=S\n5=1\n7=90.0000\n");
    EXPECT_NEAR(JsonValue(JsonObservation(gon, 0, 0), DRA_HZ), GonToRad(90), 1e-12);
}

// A vertical angle of 250 gon lies past 200, so the point was sighted in face 2 and both its
// angles move to the face-2 values once the point is closed. A station row closes it without that
// step, and 250 stays under DRA_V.
TEST_F(Geotronics, FacesAreNormalisedByPointAndHeightRowsAndTheEndButNotByAStationRow)
{
    for (const char* next : {"5=2\n", "3=1.5\n", ""}) {
        const QJsonObject job = Rows(1, (std::string("2=S\n5=1\n7=10.0000\n8=250.0000\n") + next).c_str());
        const QJsonObject p = JsonObservation(job, 0, 0);
        EXPECT_NEAR(JsonValue(p, DRA_V_FACE2), GonToRad(250), 1e-12) << next;
        EXPECT_NEAR(JsonValue(p, DRA_HZ_FACE2), GonToRad(10), 1e-12) << next;
        // Written as a negated comparison so that it holds for NaN as well as for a hugely
        // negative marker of an unset value.
        EXPECT_FALSE(JsonValue(p, DRA_V) > -1e38) << next;
    }
    const QJsonObject kept = Rows(1, "2=S\n5=1\n7=10.0000\n8=250.0000\n2=T\n");
    EXPECT_NEAR(JsonValue(JsonObservation(kept, 0, 0), DRA_V), GonToRad(250), 1e-12);
}

// A 62= row is only held at first. Coordinates right after it make it an observation; a point row
// coming first discards it, so the second text yields point 7 alone.
TEST_F(Geotronics, ReferenceRowBecomesAnObservationWhenCoordinatesFollow)
{
    const QJsonObject bs = Rows(1, "2=S\n62=BS\n37=5000.0\n38=1000.0\n");
    ASSERT_EQ(JsonObservations(bs, 0).size(), 1);
    const QJsonObject p = JsonObservation(bs, 0, 0);
    EXPECT_EQ(p.value("name").toString(), "BS");
    EXPECT_DOUBLE_EQ(JsonValue(p, DRA_NORTH), 5000.0);
    EXPECT_DOUBLE_EQ(JsonValue(p, DRA_EAST), 1000.0);
    const QJsonObject none = Rows(1, "2=S\n62=BS\n5=7\n37=5000.0\n");
    ASSERT_EQ(JsonObservations(none, 0).size(), 1);
    EXPECT_EQ(JsonObservation(none, 0, 0).value("name").toString(), "7");
}

TEST_F(Geotronics, PointRowsWithoutAStationAreKnownPoints)
{
    const QJsonObject job = ImportJson(1, Fixture("job.are"));
    ASSERT_EQ(JsonKnownPoints(job).size(), 2);
    EXPECT_EQ(JsonKnownPoint(job, 0).value("code").toString(), "CORNER");
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(job, 0), DRA_NORTH), 5010.123);
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(job, 0), DRA_EAST), 1020.456);
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(job, 0), DRA_HEIGHT), 101.789);
    // A known point without a name is kept under the name ORI, as a measured point is.
    EXPECT_EQ(Rows(1, "5=\n").value("knownPoints").toArray().at(0).toObject().value("name").toString(), "ORI");
}

// The block gives one resection with both targets, the first of them being the orientation point.
// Rows after the block go back to ordinary reading, which point 201 under the last station proves.
TEST_F(Geotronics, P20BlockBecomesAFreeStation)
{
    const QJsonObject job = ImportJson(1, Fixture("p20.job"));
    const QJsonArray res = job.value("resections").toArray();
    ASSERT_EQ(res.size(), 1);
    const QJsonObject r = res[0].toObject();
    EXPECT_EQ(r.value("station").toString(), "FS1");
    EXPECT_EQ(r.value("observations").toArray().size(), 2);
    EXPECT_EQ(r.value("orientationPoint").toString(), "A");
    EXPECT_DOUBLE_EQ(r.value("stationN").toDouble(), 5000.0);
    // the station row after the block is read as rows
    const QJsonArray stations = JsonStations(job);
    ASSERT_FALSE(stations.isEmpty());
    const QJsonObject last = stations.last().toObject();
    EXPECT_EQ(last.value("observations").toArray().last().toObject().value("name").toString(), "201");
}

TEST_F(Geotronics, FailingP20BlocksFailTheImportAndKeepTheRows)
{
    // one target only: the block fails, the next block and the rows are still read
    const char* rows = "0=P20.2\n2=A\n62=T1\n7=1\n2=A\n21=0\n2=B\n5=1\n"
                       "0=P20.2\n2=C\n62=T1\n62=T2\n2=C\n21=0\n2=D\n5=2\n";
    // Starts as success, so the E_FAIL expected below can only come from the import. The P20.1
    // check further down starts from E_FAIL for the same reason.
    HRESULT hr = S_OK;
    const QJsonObject job = Rows(1, rows, &hr);
    EXPECT_EQ(hr, E_FAIL);
    // A block that fails still keeps its entry among the resections.
    EXPECT_EQ(job.value("resections").toArray().size(), 2);
    // Point 2 comes after the second block, so finding it shows that reading went on to the end
    // despite the failure.
    bool sawPoint2 = false;
    for (const QJsonValue s : JsonStations(job))
        for (const QJsonValue p : s.toObject().value("observations").toArray())
            sawPoint2 |= p.toObject().value("name").toString() == "2";
    EXPECT_TRUE(sawPoint2);
    // P20.1 is read as plain rows
    HRESULT plain = E_FAIL;
    Rows(1, "0=P20.1\n2=A\n62=T\n21=0\n2=A\n", &plain);
    EXPECT_EQ(plain, S_OK);
}

TEST_F(Geotronics, SeventeenthTargetIsDropped)
{
    std::string rows = "0=P20\n2=S\n";
    // Target i gets a reading of i gon, so each slot shows which target filled it.
    for (int i = 1; i <= 17; ++i)
        rows += "62=T" + std::to_string(i) + "\n7=" + std::to_string(i) + "\n";
    rows += "2=S\n21=0\n2=X\n";
    const QJsonObject job = Rows(1, rows.c_str());
    const QJsonArray obs = job.value("resections").toArray().at(0).toObject().value("observations").toArray();
    ASSERT_EQ(obs.size(), 16);
    // The last slot must still hold 16 gon: the reading that follows the dropped T17 may not
    // overwrite T16's. Target and reading together are told as one.
    EXPECT_NEAR(obs[15].toObject().value("hz").toDouble(), GonToRad(16), 1e-12);
    // the target that has no slot is told
    EXPECT_EQ(host->UnreadTotal(), 1);
}
