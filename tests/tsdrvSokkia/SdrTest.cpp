// SDR jobs through tsdrvSokkia: the writer's records, a job written and read back, and the edge
// cases of the three SDR readers.

#include "tests/tsdrvSokkia/SokkiaFixture.h"
#include "tests/support/ImportOutcome.h"

#include <QRegularExpression>

#include <span>

namespace {

// A line with each text put at its column (from 1), blanks between.
QByteArray At(std::initializer_list<std::pair<int, const char*>> parts)
{
    // The parts must come in rising column order, because each step cuts the line back to just
    // before its own column and then adds its text. So {1, "02"}, {3, "TP"}, {5, "ST1"} gives
    // 02TPST1, and a text that runs into the next part's column loses its tail.
    QByteArray line;
    for (const auto& [column, text] : parts) {
        // An empty text still pads the line, which the tables rely on: {85, ""} as the last part
        // leaves exactly 84 bytes, a record whose last number fills its field. Without such a part
        // the line stops at the end of its last text.
        if (line.size() < column - 1)
            line.append(QByteArray(column - 1 - line.size(), ' '));
        line = line.left(column - 1) + text;
    }
    return line;
}

// Ends each record with CR LF, the last one included, so a table can append raw bytes to the
// result and have them start a new row. Whether that row has a line end of its own is then up to
// the case.
QByteArray Lines(std::initializer_list<QByteArray> lines)
{
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out;
}

// The six digits that end the line are the units. The leading 2 makes the angles gon, which the
// job shows as angle unit 1, and the 1 in fifth place means the first coordinate is the north. An
// edge case below changes the second and fifth digits to get feet and swapped coordinates.
const QByteArray kHeader = "00NMSDR33 V04-04.02                     211111";

// The name starts at column 5 and each number has a field of 16 columns: coordinates at 21 and 37,
// the height at 53, the instrument height at 69. Derivation TP gives a plain station, RS a
// resection, after which the job reader holds observations back until a backsight.
QByteArray Station(const char* name, const char* north, const char* east, const char* ih = "1.500",
                   const char* derivation = "TP")
{
    return At({{1, "02"}, {3, derivation}, {5, name}, {21, north}, {37, east}, {53, "100.000"}, {69, ih}});
}

// The station field holds S, which is no station of these tests: the job reader files an
// observation under the station in force, not by this name. The code part is put in even when
// empty, so a record without a code is 84 bytes long, padded to the end of its horizontal angle.
QByteArray Observation(const char* face, const char* name, const char* sd, const char* v, const char* hz,
                       const char* code = "")
{
    return At({{1, "09"}, {3, face}, {5, "S"}, {21, name}, {37, sd}, {53, v}, {69, hz}, {85, code}});
}

// The job the job reader's tables add their rows to: a station, a target height, an observation
// on each face and a known point.
QByteArray JobReaderJob()
{
    // P1 is seen on face 1 at 100 gon and P2 on face 2 at 300 gon, so both sets of angle values
    // get checked. The single 03 record gives 1.300 to both observations.
    return Lines({kHeader, Station("ST1", "5000.000", "1000.000"), "03NM1.300",
                  Observation("F1", "P1", "25.000", "100.0000", "50.0000"),
                  Observation("F2", "P2", "30.000", "300.0000", "250.0000"),
                  At({{1, "08KI"}, {5, "CP1"}, {21, "5100.000"}, {37, "1200.000"}, {53, "101.500"}})});
}

const QByteArray kKind6Header = "00NMSDR3 V01                            211111";

// Unlike a 09 record, this one carries its own target height, at column 85, which moves the code
// to 101. Its last number therefore ends at column 100 instead of 84. The station name counts
// here: an observation that names a station other than the current one is skipped.
QByteArray Kind6Observation(const char* station, const char* target)
{
    return At({{1, "16TP"},
               {5, station},
               {21, target},
               {37, "25.000"},
               {53, "100.0000"},
               {69, "50.0000"},
               {85, "1.300"},
               {101, "TREE"}});
}

// A station, its observation and a known point, read by the kind 6 reader (model 11).
QByteArray Kind6Job()
{
    // The 15RK record holds the coordinates, instrument height and code, and the 19RK record of
    // the same name then sets up the station; without the 15RK there would be none. Names lose
    // their leading zeros, so 0012 comes out as 12.
    const QByteArray station = At(
        {{1, "15RK"}, {5, "0012"}, {21, "5000.000"}, {37, "1000.000"}, {53, "100.000"}, {117, "1.600"}, {133, "STN"}});
    const QByteArray known = At({{1, "08TP"}, {5, "0200"}, {21, "5010.000"}, {37, "1010.000"}, {53, "101.000"}});
    return Lines({kKind6Header, station, At({{1, "19RK"}, {5, "0012"}}), Kind6Observation("0012", "101"), known});
}

// The parameters do not follow the columns: the code is passed before the east, though it stands
// behind it in the record. With an empty code the line is padded to 68 bytes, the end of the
// height field.
QByteArray Kind9Point(const char* name, const char* north, const char* code, const char* east)
{
    return At({{1, "08KI"}, {5, name}, {21, north}, {37, east}, {53, "10.000"}, {69, code}});
}

// A coordinate list of three points, two of them coded as stations, read by model 12.
QByteArray Kind9List(const char* east)
{
    // ST makes A a station and ST 5 makes C one, while B has no code and stays a plain point. The
    // three share their east and height, so only the norths 2, 4 and 6 tell them apart.
    return Lines({kHeader, Kind9Point("A", "2.000", "ST", east), Kind9Point("B", "4.000", "", east),
                  Kind9Point("C", "6.000", "ST 5", east)});
}

// Texts read through the SDR readers, with the rows each should tell and the names it places.
struct TJobRead {
    const char* what;
    QByteArray text;
    // The number of rows the reader must report to the host for this text; 0 means that nothing
    // may be reported, even if records were skipped.
    int64_t unread;
    // Expected names in reading order, joined by commas. A nameless object shows as nothing after
    // its comma, so "CP1," means CP1 followed by a point with an empty name.
    const char* stations;
    const char* points; // of the first station
    const char* known;
};
// There is no field for stations, since each text must give the single station 12. That station
// also heads the known points, so an undamaged job reads as 12,200.
struct TKind6Read {
    const char* what;
    QByteArray text;
    int64_t unread;
    const char* points;
    const char* known;
};
// Stations and the points of A must come out alike in each case, so only the known points are
// listed. A point added behind the list shows up there and leaves A as it was.
struct TKind9Read {
    const char* what;
    QByteArray text;
    int64_t unread;
    const char* known;
};

// The writer tests start from FillJob() and compare through ExportLines(). The reader tests hand a
// table to one of three functions, each tied to one reader by its model: 1 for jobs, 11 for kind
// 6, 12 for coordinate lists. The inherited host answers the request for a job name and keeps
// count of the rows told as unread.
class Sdr : public SokkiaDriverTest {
protected:
    // A job of two stations (the second without observations) and three known points.
    void FillJob(TDRJobImp& job)
    {
        // The Set calls name no object: they apply to the station, measured point or known point
        // added last, so they must directly follow their Add call.
        job.AddStation(u"ST1", nullptr);
        job.SetStationValue(DRA_EAST, 1234.5);
        job.SetStationValue(DRA_NORTH, 5000);
        job.SetStationValue(DRA_HEIGHT, 100);
        job.SetInstrumentHeight(1.55);
        job.AddMeasuredPoint(u"P1", nullptr);
        job.SetTargetHeight(1.3);
        job.SetMeasuredPointValue(DRA_SDIST, 25);
        job.SetMeasuredPointValue(DRA_V, 100 * kGon);
        job.SetMeasuredPointValue(DRA_HZ, 50 * kGon);
        job.SetMeasuredPointCode(u"WALL");
        // P2 has a distance but only a face 2 vertical angle. The writer has to split it into a
        // face 1 record with blank angles and a face 2 record with 300.000.
        job.AddMeasuredPoint(u"P2", nullptr);
        job.SetTargetHeight(1.3);
        job.SetMeasuredPointValue(DRA_SDIST, 30);
        job.SetMeasuredPointValue(DRA_V_FACE2, 300 * kGon);
        // No target height is set here, although the points before have 1.3. The writer must put a
        // blank 03 record in front of P3, or a reader would carry the 1.3 over to it.
        job.AddMeasuredPoint(u"P3", nullptr);
        job.SetMeasuredPointValue(DRA_SDIST, 12);
        job.SetMeasuredPointValue(DRA_V, 99 * kGon);
        job.SetMeasuredPointValue(DRA_HZ, 10 * kGon);
        job.AddStation(u"EMPTY", nullptr);
        job.SetStationValue(DRA_EAST, 1);
        job.SetStationValue(DRA_NORTH, 2);
        job.AddKnownPoint(u"CP1", nullptr);
        job.SetKnownPointValue(DRA_EAST, 1200);
        job.SetKnownPointValue(DRA_NORTH, 5100);
        job.SetKnownPointValue(DRA_HEIGHT, 101.5);
        job.SetKnownPointCode(u"PILLAR");
        // Fifteen characters, one more than model 1 writes, and no height, so this record tests
        // both the cut of the name and a blank number field.
        job.AddKnownPoint(u"ABCDEFGHIJKLMNO", nullptr);
        job.SetKnownPointValue(DRA_EAST, 1);
        job.SetKnownPointValue(DRA_NORTH, 2);
    }
    // Exports the job and returns its records without their line ends. The result code and the
    // closing CR LF are checked here, so callers need only compare the records themselves.
    QList<QByteArray> ExportLines(int32_t model, IDRJob& job)
    {
        HRESULT hr = E_FAIL;
        const QByteArray bytes = Export(model, job, &hr);
        EXPECT_EQ(hr, S_OK);
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // The text ends with a line feed, so split() yields an empty piece behind the last record,
        // and that piece is removed. What is left on each record is the CR, which chop(1) takes
        // off.
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeLast();
        for (QByteArray& l : lines)
            l.chop(1);
        return lines;
    }
    // Each text after JobReaderJob() (model 1): the records of that job keep their values
    // whatever came around them, and all told rows are unreadable rows.
    void ReadJobs(std::span<const TJobRead> cases)
    {
        ReadEach(1, cases, [](const TJobRead& c, const TDRJobImp& j) {
            // An assert rather than an expectation, because the next line takes the first station
            // and must not do so on an empty list.
            ASSERT_EQ(Names(j.Stations()), c.stations);
            const auto& st = *j.Stations()[0];
            EXPECT_EQ(Names(st.points), c.points);
            EXPECT_EQ(Names(j.KnownPoints()), c.known);
            EXPECT_DOUBLE_EQ(Value(st.d, DRA_NORTH), 5000);
            EXPECT_DOUBLE_EQ(st.instrumentHeight, 1.5);
            EXPECT_DOUBLE_EQ(Value(st.points[0]->d, DRA_SDIST), 25);
            // Angles are converted from gon to radians on the way in, so they are compared with a
            // small tolerance; lengths and coordinates have to match as written.
            EXPECT_NEAR(Value(st.points[0]->d, DRA_HZ), 50 * kGon, 1e-12);
            EXPECT_DOUBLE_EQ(st.points[0]->targetHeight, 1.3);
            EXPECT_DOUBLE_EQ(Value(st.points[1]->d, DRA_SDIST), 30);
            // P2 comes from an F2 record, so its 300 and 250 gon must arrive in the face 2 values.
            EXPECT_NEAR(Value(st.points[1]->d, DRA_V_FACE2), 300 * kGon, 1e-12);
            EXPECT_NEAR(Value(st.points[1]->d, DRA_HZ_FACE2), 250 * kGon, 1e-12);
            EXPECT_DOUBLE_EQ(Value(j.KnownPoints()[0]->d, DRA_EAST), 1200);
            EXPECT_DOUBLE_EQ(Value(j.KnownPoints()[0]->d, DRA_HEIGHT), 101.5);
        });
    }
    // The same after Kind6Job() (model 11).
    void ReadKind6Jobs(std::span<const TKind6Read> cases)
    {
        ReadEach(11, cases, [](const TKind6Read& c, const TDRJobImp& j) {
            ASSERT_EQ(Names(j.Stations()), "12");
            const auto& st = *j.Stations()[0];
            EXPECT_EQ(Names(st.points), c.points);
            EXPECT_EQ(Names(j.KnownPoints()), c.known);
            EXPECT_DOUBLE_EQ(Value(st.d, DRA_NORTH), 5000);
            EXPECT_DOUBLE_EQ(st.instrumentHeight, 1.6);
            EXPECT_DOUBLE_EQ(Value(st.points[0]->d, DRA_SDIST), 25);
            EXPECT_DOUBLE_EQ(st.points[0]->targetHeight, 1.3);
            // Index 1 is the 08TP point, since the kind 6 reader puts the station itself at index
            // 0 of the known points.
            EXPECT_DOUBLE_EQ(Value(j.KnownPoints()[1]->d, DRA_NORTH), 5010);
            EXPECT_DOUBLE_EQ(Value(j.KnownPoints()[1]->d, DRA_HEIGHT), 101);
        });
    }
    // The same after a Kind9List() (model 12): A and C stay stations, B and C their points.
    void ReadKind9Lists(std::span<const TKind9Read> cases)
    {
        ReadEach(12, cases, [](const TKind9Read& c, const TDRJobImp& j) {
            EXPECT_EQ(Names(j.KnownPoints()), c.known);
            ASSERT_EQ(Names(j.Stations()), "A,C");
            EXPECT_DOUBLE_EQ(Value(j.KnownPoints()[1]->d, DRA_NORTH), 4);
            EXPECT_DOUBLE_EQ(Value(j.KnownPoints()[2]->d, DRA_HEIGHT), 10);
            // C is a station of its own and also the last point of A. Points that follow C in the
            // list go to C, so whatever a case appends must leave these two names alone.
            EXPECT_EQ(Names(j.Stations()[0]->points), "B,C");
        });
    }
};

} // namespace

TEST_F(Sdr, WriterRecordsOfModel1)
{
    // The writer gets the job name from the host's answer to "input" and puts it in the 10NM
    // record, filled up to 16 columns before 121111.
    host->AddAnswer(QStringLiteral("input"), QStringLiteral("FIELD1"));
    TDRJobImp job;
    FillJob(job);
    const QByteArray b16(16, ' ');
    // One 03 record serves both P1 and P2, as their target heights are equal, and a blank one
    // comes before P3. P2 takes two records, the first with blank angles. Names stand at the right
    // of their 16 columns and numbers at the left. The station EMPTY leaves no trace.
    const QList<QByteArray> want = {
        "00NMSDR33 V04-04.02                     211111",
        "10NMFIELD1          121111",
        "02TP             ST15000.000        1234.500        100.000         1.550           ",
        "03NM1.300",
        "09F1             ST1              P125.000          100.000         50.000          WALL",
        "09F1             ST1              P230.000          " + b16 + b16,
        "09F2             ST1              P230.000          300.000         " + b16,
        "03NM" + b16,
        "09F1             ST1              P312.000          99.000          10.000          ",
        "08KI             CP15100.000        1200.000        101.500         PILLAR          ",
        "08KI  ABCDEFGHIJKLMN2.000           1.000           " + b16 + b16,
    };
    EXPECT_EQ(ExportLines(1, job), want);
}

// Sends one job with a single known point through several models to pin down where their output
// differs: the header, the room for a point name and the job record. A name of 15 characters is
// either cut to 14 behind two blanks or kept whole behind one.
TEST_F(Sdr, WriterHeadersNamesAndJobRecordByModel)
{
    host->AddAnswer(QStringLiteral("input"), QStringLiteral("A_JOB_NAME_OF_20_CHR"));
    TDRJobImp job;
    job.AddKnownPoint(u"ABCDEFGHIJKLMNO", nullptr);
    job.SetKnownPointValue(DRA_EAST, 1);
    job.SetKnownPointValue(DRA_NORTH, 2);
    const struct {
        int32_t model;
        const char* header;
        const char* knownStart;
    } cases[] = {
        {1, "00NMSDR33 V04-04.02                     211111", "08KI  ABCDEFGHIJKLMN"},
        {2, "00NMSDR33 V04-04.02                     211111", "08KI ABCDEFGHIJKLMNO"},
        {3, "00NMSDR33 V04-04.02                     211111", "08KI  ABCDEFGHIJKLMN"},
        {12, "00NMSDR33  V04-03.00                    211111", "08KI  ABCDEFGHIJKLMN"},
        {16, "00EDSDR33     V04                       211111", "08KI ABCDEFGHIJKLMNO"},
    };
    for (const auto& c : cases) {
        const QList<QByteArray> lines = ExportLines(c.model, job);
        // Header, job record and the one known point. The count is asserted because the lines are
        // taken by index below.
        ASSERT_EQ(lines.size(), 3) << c.model;
        EXPECT_EQ(lines[0], c.header) << c.model;
        EXPECT_EQ(lines[1], "10NMA_JOB_NAME_OF_20121111") << c.model << ": cut to 16";
        EXPECT_TRUE(lines[2].startsWith(c.knownStart)) << c.model;
    }
    // Model 15 is kept out of the table because its header holds a date and time that no fixed
    // text can match; the pattern checks only their form.
    const QList<QByteArray> dated = ExportLines(15, job);
    ASSERT_EQ(dated.size(), 3);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^00NMSDR33 V13\\.12\\.30    \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d 0100010200$"))
            .match(QString::fromLatin1(dated[0]))
            .hasMatch())
        << dated[0].constData();
    EXPECT_EQ(dated[1], "10NMA_JOB_NAME_OF_20_CHR") << "model 15 keeps the name whole, without 121111";
}

// The two names are cut differently. The station keeps 14 characters behind two blanks, while the
// target uses all 16 columns: TARGET_NAME_OF_20_CH becomes TARGET_NAME_OF_2, and the distance
// 10.000 follows it without a gap.
TEST_F(Sdr, WriterCutsLongStationAndTargetNames)
{
    host->AddAnswer(QStringLiteral("input"), QStringLiteral("J"));
    TDRJobImp job;
    job.AddStation(u"STATION_NAME_OF_20_C", nullptr);
    job.SetStationValue(DRA_EAST, 1);
    job.SetStationValue(DRA_NORTH, 2);
    job.AddMeasuredPoint(u"TARGET_NAME_OF_20_CH", nullptr);
    job.SetTargetHeight(1.5);
    job.SetMeasuredPointValue(DRA_SDIST, 10);
    const QList<QByteArray> lines = ExportLines(1, job);
    // Header, job, station, target height and observation, one record each.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[1], "10NMJ               121111") << "a short name is padded to 16";
    // The 36 bytes are the record type (4), the name (16) and the north (16). The 52 bytes
    // compared below take in the type, both names and the distance.
    EXPECT_EQ(lines[2].left(36), "02TP  STATION_NAME_O2.000           ");
    EXPECT_EQ(lines[4].left(52), "09F1  STATION_NAME_OTARGET_NAME_OF_210.000          ");
}

// Checks that writer and reader agree on the columns, and that what the job lacks is still
// undefined after the round trip instead of turning into zero or into the value of the record
// before.
TEST_F(Sdr, JobOfModel1WrittenAndReadBack)
{
    host->AddAnswer(QStringLiteral("input"), QStringLiteral("ROUND"));
    TDRJobImp job;
    FillJob(job);
    HRESULT hr = E_FAIL;
    const QByteArray bytes = Export(1, job, &hr);
    ASSERT_EQ(hr, S_OK);
    TDRJobImp back;
    ASSERT_EQ(Import(1, bytes, back), S_OK);
    EXPECT_EQ(back.JobName().ToQString(), "ROUND");
    ASSERT_EQ(back.Stations().size(), 1u) << "a station without observations writes nothing";
    const auto& a = *job.Stations()[0];
    const auto& b = *back.Stations()[0];
    EXPECT_EQ(Name(b.d), "ST1");
    // Lengths are written with three decimals, so a value may move by up to half of the last one,
    // 0.0005.
    for (int32_t id : {DRA_EAST, DRA_NORTH, DRA_HEIGHT})
        EXPECT_NEAR(Value(b.d, id), Value(a.d, id), 5e-4) << id;
    EXPECT_NEAR(b.instrumentHeight, a.instrumentHeight, 5e-4);
    // Each 09 record becomes a point of its own, so the indexes shift: 0 is P1, 1 and 2 are the
    // two faces of P2, and 3 is P3.
    ASSERT_EQ(b.points.size(), 4u) << "P2 has a face 1 and a face 2 record";
    const auto& p1 = b.points[0]->d;
    EXPECT_EQ(Name(p1), "P1");
    EXPECT_EQ(Code(p1), "WALL");
    EXPECT_NEAR(b.points[0]->targetHeight, 1.3, 1e-9);
    EXPECT_NEAR(Value(p1, DRA_SDIST), 25, 1e-9);
    EXPECT_NEAR(Value(p1, DRA_V), 100 * kGon, 1e-9);
    EXPECT_NEAR(Value(p1, DRA_HZ), 50 * kGon, 1e-9);
    EXPECT_NEAR(Value(b.points[2]->d, DRA_V_FACE2), 300 * kGon, 1e-9);
    EXPECT_TRUE(IsUndefinedReal(b.points[3]->targetHeight)) << "a missing target height stays missing";
    EXPECT_NEAR(Value(b.points[3]->d, DRA_HZ), 10 * kGon, 1e-9);
    ASSERT_EQ(back.KnownPoints().size(), 2u);
    const auto& k = back.KnownPoints()[0]->d;
    EXPECT_EQ(Name(k), "CP1");
    EXPECT_EQ(Code(k).trimmed(), "PILLAR");
    EXPECT_DOUBLE_EQ(Value(k, DRA_EAST), 1200);
    EXPECT_DOUBLE_EQ(Value(k, DRA_NORTH), 5100);
    EXPECT_DOUBLE_EQ(Value(k, DRA_HEIGHT), 101.5);
    EXPECT_TRUE(IsUndefinedReal(Value(back.KnownPoints()[1]->d, DRA_HEIGHT)));
}

TEST_F(Sdr, ReaderEdgeCases)
{
    const QByteArray st = Station("0012", "5000", "1000");
    const struct {
        const char* what;
        int32_t model;
        QByteArray file;
        std::function<void(const TDRJobImp&)> check;
    } cases[] = {
        {"names lose their leading zeros; ? becomes !", 1,
         Lines({kHeader, st, Observation("F1", "000", "1", "100", "0"), Observation("F1", "?", "1", "100", "0"),
                Observation("F1", "0042", "1", "100", "0")}),
         [](const TDRJobImp& j) {
             ASSERT_EQ(j.Stations().size(), 1u);
             EXPECT_EQ(Name(j.Stations()[0]->d), "12");
             const auto& p = j.Stations()[0]->points;
             ASSERT_EQ(p.size(), 3u);
             EXPECT_EQ(Name(p[0]->d), "0");
             EXPECT_EQ(Name(p[1]->d), "!");
             EXPECT_EQ(Name(p[2]->d), "42");
             EXPECT_TRUE(IsUndefinedReal(p[0]->targetHeight)) << "no target height before the first 03";
             EXPECT_DOUBLE_EQ(Value(j.Stations()[0]->d, DRA_NORTH), 5000) << "the first field is the north";
             EXPECT_DOUBLE_EQ(Value(j.Stations()[0]->d, DRA_EAST), 1000);
         }},
        {"an F1 reading beyond 200 gon is face 2", 1, Lines({kHeader, st, Observation("F1", "P", "1", "250", "10")}),
         [](const TDRJobImp& j) {
             // 250 gon lies past the half circle, which overrides the F1 of the record. The
             // horizontal angle moves to face 2 along with it and keeps its 10 gon.
             const auto& d = j.Stations()[0]->points[0]->d;
             EXPECT_NEAR(Value(d, DRA_V_FACE2), 250 * kGon, 1e-12);
             EXPECT_NEAR(Value(d, DRA_HZ_FACE2), 10 * kGon, 1e-12);
             EXPECT_TRUE(IsUndefinedReal(Value(d, DRA_V)));
         }},
        {"a header that is not the first line is ignored", 1,
         Lines({st, "00NMSDR33 V04-04.02                     121121", Observation("F1", "P", "1", "100", "10")}),
         [](const TDRJobImp& j) {
             // The station comes first here, so the unit digits of the header behind it are not
             // used. The angle is read as gon all the same, while the job's angle unit stays at 0.
             EXPECT_NEAR(Value(j.Stations()[0]->points[0]->d, DRA_V), 100 * kGon, 1e-12);
             EXPECT_EQ(j.AngleUnit(), 0) << "no header taken";
         }},
        {"the prism constant in millimetres", 1,
         Lines({kHeader, At({{1, "01NM"}, {84, "30"}}), st, Observation("F1", "P", "25.000", "100", "10")}),
         [](const TDRJobImp& j) { EXPECT_NEAR(Value(j.Stations()[0]->points[0]->d, DRA_SDIST), 25.03, 1e-9); }},
        {"after a resection station, observations wait for the backsight", 1,
         Lines({kHeader, Station("R1", "5000", "1000", "1.5", "RS"), Observation("F1", "DROPPED", "1", "100", "10"),
                At({{1, "07TP"}, {37, "30.0000"}, {53, "10.0000"}}), Observation("F1", "KEPT", "1", "100", "10")}),
         [](const TDRJobImp& j) {
             // The 07 record holds 30 gon at column 37 and 10 gon at column 53, so readings after
             // it are turned by 20 gon: KEPT is written with 10 and arrives with 30. DROPPED
             // stands before that record and is lost, but the station itself is kept.
             ASSERT_EQ(j.Stations().size(), 1u);
             const auto& p = j.Stations()[0]->points;
             ASSERT_EQ(p.size(), 1u);
             EXPECT_EQ(Name(p[0]->d), "KEPT");
             EXPECT_NEAR(Value(p[0]->d, DRA_HZ), 30 * kGon, 1e-12) << "corrected by 30 - 10 gon";
         }},
        {"model 13 reads packed degrees whatever the header says", 13,
         Lines({kHeader, st, Observation("F1", "P", "1", "90.3000", "10")}),
         [](const TDRJobImp& j) {
             // 90.3000 packs 90 degrees and 30 minutes, which makes 90.5 degrees. The header's
             // digits ask for gon, angle unit 1, and the model overrides them with unit 2.
             EXPECT_NEAR(Value(j.Stations()[0]->points[0]->d, DRA_V), (90.5) * PIGRE / 180, 1e-12);
             EXPECT_EQ(j.AngleUnit(), 2);
         }},
        {"a blank target-height field is a missing height", 1,
         Lines({kHeader, st, "03NM1.300", Observation("F1", "A", "1", "100", "0"), "03NM                ",
                Observation("F1", "B", "1", "100", "0")}),
         [](const TDRJobImp& j) {
             // The blank 03 record ends the 1.3 set before it, so B has no target height instead
             // of inheriting the one of A.
             EXPECT_DOUBLE_EQ(j.Stations()[0]->points[0]->targetHeight, 1.3);
             EXPECT_TRUE(IsUndefinedReal(j.Stations()[0]->points[1]->targetHeight));
         }},
        {"the fifth unit digit swaps the coordinates; feet", 1,
         Lines({"00NMSDR33 V04-04.02                     221121", st}),
         [](const TDRJobImp& j) {
             // Swapped, the first field is the east, so the 5000 of the station lands there and
             // keeps its number. The instrument height is converted from feet: 1.5 * 0.3048 =
             // 0.4572.
             EXPECT_EQ(j.CoordinateOrder(), 1);
             EXPECT_DOUBLE_EQ(Value(j.Stations()[0]->d, DRA_EAST), 5000);
             EXPECT_NEAR(j.Stations()[0]->instrumentHeight, 1.5 * 0.3048, 1e-12);
         }},
        {"kind 6: a 19RK without 15RK makes no station, and its 16 records are skipped", 11,
         Lines({"00NMSDR3 V01                            211111", At({{1, "19RK"}, {5, "0012"}}),
                At({{1, "16TP"}, {5, "0012"}, {21, "101"}, {37, "25"}})}),
         [](const TDRJobImp& j) {
             // With no 15RK record for 0012 the 19RK has nothing to build a station from, and the
             // observation behind it has no station to belong to. The job stays empty.
             EXPECT_TRUE(j.Stations().empty());
             EXPECT_TRUE(j.KnownPoints().empty());
         }},
        {"a short line reads as empty fields", 1, Lines({kHeader, "02TP", "09F1", "08", "0"}),
         [](const TDRJobImp& j) {
             // 02TP alone still makes a station, whose empty name reads as 0, and 08 alone still
             // makes a known point. The single 0 is too short to be a record type and adds
             // nothing.
             ASSERT_EQ(j.Stations().size(), 1u);
             EXPECT_EQ(Name(j.Stations()[0]->d), "0");
             EXPECT_EQ(j.KnownPoints().size(), 1u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDRJobImp job;
        const HRESULT hr = Import(c.model, c.file, job);
        // A file that leaves the job empty may end in the nothing-read failure; other failures are
        // errors. The check runs either way, so it has to cope with an empty job if its case
        // allows one.
        EXPECT_TRUE(hr == S_OK || NothingReadFailure(hr, job));
        c.check(job);
    }
}

TEST_F(Sdr, Kind6StationsObservationsAndCoordinates)
{
    // Reads a stored file instead of the text from Kind6Job(), so the columns are also checked
    // without the builders above, and the job name and the point codes with them.
    TDRJobImp job;
    ASSERT_EQ(Import(11, SokkiaFixture("sdr3.sdr"), job), S_OK);
    EXPECT_EQ(job.JobName().ToQString(), "SDR3JOB");
    ASSERT_EQ(job.Stations().size(), 1u);
    const auto& st = *job.Stations()[0];
    EXPECT_EQ(Name(st.d), "12");
    EXPECT_DOUBLE_EQ(Value(st.d, DRA_NORTH), 5000);
    EXPECT_DOUBLE_EQ(Value(st.d, DRA_EAST), 1000);
    EXPECT_DOUBLE_EQ(st.instrumentHeight, 1.6);
    EXPECT_EQ(Code(st.d), "STN") << "no padding";
    ASSERT_EQ(st.points.size(), 1u) << "the record of another station is skipped";
    EXPECT_EQ(Name(st.points[0]->d), "101");
    EXPECT_DOUBLE_EQ(st.points[0]->targetHeight, 1.3);
    EXPECT_NEAR(Value(st.points[0]->d, DRA_HZ), 50 * kGon, 1e-12);
    ASSERT_EQ(job.KnownPoints().size(), 2u) << "the first station is a known point too";
    EXPECT_EQ(Name(job.KnownPoints()[0]->d), "12");
    EXPECT_EQ(Name(job.KnownPoints()[1]->d), "200");
    EXPECT_EQ(Code(job.KnownPoints()[1]->d), "CP");
    EXPECT_EQ(Code(st.points[0]->d), "TREE");
    EXPECT_DOUBLE_EQ(Value(job.KnownPoints()[1]->d, DRA_NORTH), 5010);
}

TEST_F(Sdr, Kind9StationsFromCodedPoints)
{
    TDRJobImp job;
    ASSERT_EQ(Import(12, SokkiaFixture("coords.sdr"), job), S_OK);
    // The points coded as stations stay in the list of known points too, so all four are counted
    // here and two of them again as stations.
    ASSERT_EQ(job.KnownPoints().size(), 4u);
    EXPECT_DOUBLE_EQ(Value(job.KnownPoints()[0]->d, DRA_NORTH), 2);
    EXPECT_EQ(Code(job.KnownPoints()[3]->d), "9X");
    EXPECT_EQ(job.KnownPoints()[2]->d.altText.ToQString(), "5");
    ASSERT_EQ(job.Stations().size(), 2u);
    const auto& a = *job.Stations()[0];
    // Neighbouring stations are linked both ways: C closes the points of A, and A opens the points
    // of C. B lies between the two and belongs to A, D comes after C and belongs to C.
    const auto& c = *job.Stations()[1];
    EXPECT_EQ(Name(a.d), "A");
    ASSERT_EQ(a.points.size(), 2u);
    EXPECT_EQ(Name(a.points[0]->d), "B");
    EXPECT_EQ(Name(a.points[1]->d), "C");
    EXPECT_EQ(a.points[1]->d.altText.ToQString(), "5");
    EXPECT_EQ(a.points[1]->linkFlag, 1);
    EXPECT_DOUBLE_EQ(a.points[1]->targetHeight, 0);
    EXPECT_EQ(Name(c.d), "C");
    EXPECT_EQ(c.d.altText.ToQString(), "5");
    ASSERT_EQ(c.points.size(), 2u);
    EXPECT_EQ(Name(c.points[0]->d), "A") << "back to the previous station";
    EXPECT_EQ(Name(c.points[1]->d), "D");
    EXPECT_EQ(Code(c.points[1]->d), "9X");
}

// The unit digits end the header line: blanks or a tab an editor or a transfer left after them
// do not move them, so gon stay gon (a blank after "211111" read the angles as degrees).
TEST_F(Sdr, HeaderUnitDigitsPastTrailingBlanks)
{
    const QByteArray sdr3 = SokkiaFixture("sdr3.sdr");
    const QByteArray coords = SokkiaFixture("coords.sdr");
    // The tail goes in right before the first line end, so it lengthens the header line alone and
    // moves no column of the records below.
    const int firstLineEnd = int(sdr3.indexOf("\r\n"));
    const int coordsLineEnd = int(coords.indexOf("\r\n"));
    // The empty tail is the control: it must give the same result as the blanks and tabs.
    for (const char* tail : {"", " ", "   ", "\t", " \t "}) {
        TDRJobImp job;
        // The text is copied first, because insert() changes the array it is called on and the
        // next tail must start from the unchanged file.
        ASSERT_EQ(Import(11, QByteArray(sdr3).insert(firstLineEnd, tail), job), S_OK) << tail;
        EXPECT_EQ(job.AngleUnit(), 1) << "gon, after \"" << tail << "\"";
        ASSERT_EQ(job.Stations().size(), 1u);
        ASSERT_EQ(job.Stations()[0]->points.size(), 1u);
        const auto& p = job.Stations()[0]->points[0]->d;
        // The unit alone would not show that the angles were converted by it. Read as degrees, 50
        // would give 50 * PIGRE / 180 and miss the 50 gon expected here.
        EXPECT_NEAR(Value(p, DRA_HZ), 50 * kGon, 1e-12) << tail;
        EXPECT_NEAR(Value(p, DRA_V), 100 * kGon, 1e-12) << tail;

        TDRJobImp list;
        ASSERT_EQ(Import(12, QByteArray(coords).insert(coordsLineEnd, tail), list), S_OK) << tail;
        EXPECT_EQ(list.AngleUnit(), 1) << "gon, after \"" << tail << "\"";
    }
}

// Codes padded to their field come as the instrument's user typed them: trailing blanks go,
// leading ones stay.
TEST_F(Sdr, CodesLoseTheirPadding)
{
    TDRJobImp job;
    ASSERT_EQ(Import(1, SokkiaFixture("padded_codes.sdr"), job), S_OK);
    ASSERT_EQ(job.Stations().size(), 1u);
    const auto& st = *job.Stations()[0];
    EXPECT_EQ(Code(st.d), "11");
    ASSERT_EQ(st.points.size(), 2u);
    EXPECT_EQ(Code(st.points[0]->d), "11");
    EXPECT_EQ(Code(st.points[1]->d), " 7A");
    ASSERT_EQ(job.KnownPoints().size(), 1u);
    EXPECT_EQ(Code(job.KnownPoints()[0]->d), "11");
}

// Rows of which nothing reaches the job are told to the host; cut records that still name their
// station or point, and the records an SDR job holds for other purposes, are not.
TEST_F(Sdr, JobReaderTellsTheRowsItCouldNotPlace)
{
    // Most cases add bytes behind a sound job, so unchanged names prove that the damage did not
    // reach the records before it. The line end matters: 08 with one is a short record and adds a
    // nameless point, 08 without one counts as cut and is told.
    const QByteArray job = JobReaderJob();
    const QByteArray p3 = Observation("F1", "P3", "12.000", "100.0000", "70.0000");
    // In the last case R1 is a resection without coordinates and makes no station. DROPPED and the
    // bare 09 fall into the wait that follows it, so neither is told, although a 09 cut before its
    // face is told in the cases above. After 13SC observations are placed again, and P2 goes to
    // ST1.
    const TJobRead cases[] = {
        {"a well-formed job", job, 0, "ST1", "P1,P2", "CP1"},
        {"the last observation cut before its face", job + "09F\r\n", 1, "ST1", "P1,P2", "CP1"},
        {"the last observation cut before its face, no line end", job + "09", 1, "ST1", "P1,P2", "CP1"},
        {"the last record cut inside its type", job + "0", 1, "ST1", "P1,P2", "CP1"},
        {"CR-only line ends and the last record cut inside its type", CrOnly(job) + "0", 1, "ST1", "P1,P2", "CP1"},
        {"a row of another layout among the observations", job + "P9,25.000,100.0000,50.0000\r\n" + p3 + "\r\n", 1,
         "ST1", "P1,P2,P3", "CP1"},
        // short records that still hold their kind keep what they hold, as they always did
        {"a nameless observation is target 0", job + Observation("F1", "", "5.000", "100", "0") + "\r\n", 0, "ST1",
         "P1,P2,0", "CP1"},
        {"a short coordinate record with its line end", job + "08\r\n", 0, "ST1", "P1,P2", "CP1,"},
        // but a last one without its line end was cut by the transfer: its numbers would be short
        {"a coordinate record cut after its type, no line end", job + "08", 1, "ST1", "P1,P2", "CP1"},
        {"records left aside on purpose",
         Lines({kHeader,
                "\x02",
                Station("ST1", "5000.000", "1000.000"),
                "03NM1.300",
                "",
                "   ",
                "00NMSDR33 V04-04.02                     121121",
                "04NMnote",
                "05xx",
                "06NM1.0000",
                "11NMxx",
                "12KIx",
                "13NMa note",
                "99XX",
                Observation("F1", "P1", "25.000", "100.0000", "50.0000"),
                Observation("MC", "X1", "1", "1", "1"),
                Station("R1", "", "", "1.5", "RS"),
                Observation("F1", "DROPPED", "1", "100", "10"),
                "09",
                "13SC",
                Observation("F2", "P2", "30.000", "300.0000", "250.0000"),
                At({{1, "08KI"}, {5, "CP1"}, {21, "5100.000"}, {37, "1200.000"}, {53, "101.500"}}),
                "\x03"}),
         0, "ST1", "P1,P2", "CP1"},
    };
    ReadJobs(cases);
}

TEST_F(Sdr, Kind6TellsTheRowsItCouldNotPlace)
{
    // 16TP00 is told and 16TP99 is not: 00 can still be the start of the current station 0012,
    // while 99 can only belong to another station, whose records are skipped without a report.
    const QByteArray job = Kind6Job();
    // Three rows are told for the job without station data: the 19RK of 0099 and its two
    // observations. mid() then drops the sound job's own header with its CR LF, as the text
    // already has one. In the last case the 19NM record ends station 0012, so target 103 is left
    // aside although it names that station.
    const TKind6Read cases[] = {
        {"a well-formed job", job, 0, "101", "12,200"},
        {"the last observation cut inside its station name", job + "16TP00\r\n", 1, "101", "12,200"},
        {"the last observation cut before its kind, no line end", job + "16T", 1, "101", "12,200"},
        {"the last observation cut inside another station's name", job + "16TP99", 0, "101", "12,200"},
        {"CR-only line ends and the last record cut inside its type", CrOnly(job) + "1", 1, "101", "12,200"},
        {"a job that starts without its station data",
         Lines({kKind6Header, At({{1, "19RK"}, {5, "0099"}}), Kind6Observation("0099", "1"),
                Kind6Observation("0099", "2")}) +
             job.mid(kKind6Header.size() + 2),
         3, "101", "12,200"},
        {"a short observation with its line end is kept", job + "16TP0012\r\n", 0, "101,", "12,200"},
        {"the last observation cut after its station name, no line end", job + "16TP0012", 1, "101", "12,200"},
        {"a coordinate record without a name", job + Lines({At({{1, "08TP"}, {21, "1.0"}})}), 0, "101", "12,200,"},
        {"records left aside on purpose",
         job + Lines({"", "\x03", Kind6Observation("99", "102"), At({{1, "08KI"}, {5, "0300"}}), "04NMnote", "20NMx",
                      "00NMSDR3 V01                            211111", At({{1, "19NM"}, {5, "0012"}}),
                      Kind6Observation("0012", "103")}),
         0, "101", "12,200"},
    };
    ReadKind6Jobs(cases);
}

TEST_F(Sdr, Kind9TellsTheRowsItCouldNotPlace)
{
    // This reader takes its stations from the codes of the 08 points. The 02 and 09 records in the
    // last case are therefore left aside without a report, and no station ST1 may appear.
    const QByteArray job = Kind9List("1.000");
    const TKind9Read cases[] = {
        {"a well-formed list", job, 0, "A,B,C"},
        {"a row of another layout", job + "D,8.000,7.000,10.000\r\n", 1, "A,B,C"},
        {"a row of another layout, no line end", job + "D,8.000,7.000,10.000", 1, "A,B,C"},
        {"CR-only line ends and a row of another layout", CrOnly(job) + "D,8.000", 1, "A,B,C"},
        {"a short point with its line end is kept", job + "08KI   D\r\n", 0, "A,B,C,D"},
        {"the last point cut inside its name, no line end", job + "08KI   D", 1, "A,B,C"},
        {"a point without a name is kept", job + Lines({Kind9Point("", "8.000", "", "1.000")}), 0, "A,B,C,"},
        {"records left aside on purpose",
         job + Lines({"", "\x03", Station("ST1", "5000.000", "1000.000"),
                      Observation("F1", "P1", "25.000", "100.0000", "50.0000"), "10NMJOB", "13NMa note"}),
         0, "A,B,C"},
    };
    ReadKind9Lists(cases);
}

// The instrument pads every number of a record to its field, so a last record without its line
// end that stops before the end of its last number was cut by a broken transfer: its numbers
// would be read short, and it is not placed but told as unread. A whole last record without its
// line end, one cut in the code after its numbers, or a short one with its line end, is read as
// ever.
TEST_F(Sdr, JobReaderLeavesALastRecordCutInItsNumbers)
{
    const QByteArray job = JobReaderJob();
    // left(n) keeps columns 1 to n, so left(72) leaves 70.0 of the angle 70.0000 and left(39)
    // leaves 12. of the distance. Even where the shortened number has the same value the row is
    // told, because the text does not show which digits are gone.
    const QByteArray p3 = Observation("F1", "P3", "12.000", "100.0000", "70.0000"); // padded to its code
    // left(87) leaves FEN of the code. The numbers ended at column 84, so the point is placed and
    // nothing is told.
    const QByteArray p3Coded = Observation("F1", "P3", "12.000", "100.0000", "70.0000", "FENCE");
    // The empty text at 85 fills the instrument height up to column 84, so this counts as a whole
    // record even without a line end. left(70) leaves 1. of 1.600 and makes it a cut one.
    const QByteArray st2 =
        At({{1, "02TP"}, {5, "ST2"}, {21, "6000.000"}, {37, "2000.000"}, {53, "100.000"}, {69, "1.600"}, {85, ""}});
    // A coordinate record has its last number one field earlier, so the padding ends at column 68.
    // left(56) leaves 102. of the height 102.500.
    const QByteArray cp2 = At({{1, "08KI"}, {5, "CP2"}, {21, "5200.000"}, {37, "1300.000"}, {53, "102.500"}, {69, ""}});
    // The 03 record of the last case is not held to the rule: its cut height is not told, and with
    // no observation behind it there is no point it could reach.
    const TJobRead cases[] = {
        {"a sound job", job + p3 + "\r\n", 0, "ST1", "P1,P2,P3", "CP1"},
        {"an observation cut in its horizontal angle", job + p3.left(72), 1, "ST1", "P1,P2", "CP1"},
        {"an observation cut in its distance", job + p3.left(39), 1, "ST1", "P1,P2", "CP1"},
        {"a whole observation without a line end", job + p3, 0, "ST1", "P1,P2,P3", "CP1"},
        {"an observation cut in its code", job + p3Coded.left(87), 0, "ST1", "P1,P2,P3", "CP1"},
        {"a short observation with its line end", job + p3.left(72) + "\r\n", 0, "ST1", "P1,P2,P3", "CP1"},
        {"CR-only line ends, an observation cut", CrOnly(job) + p3.left(72), 1, "ST1", "P1,P2", "CP1"},
        {"a station cut in its instrument height", job + st2.left(70), 1, "ST1", "P1,P2", "CP1"},
        {"a whole station without a line end", job + st2, 0, "ST1,ST2", "P1,P2", "CP1"},
        {"a point cut in its height", job + cp2.left(56), 1, "ST1", "P1,P2", "CP1"},
        {"a whole point without a line end", job + cp2, 0, "ST1", "P1,P2", "CP1,CP2"},
        {"a target height cut short", job + "03NM1.", 0, "ST1", "P1,P2", "CP1"},
    };
    ReadJobs(cases);

    // the whole last observation keeps its own angle
    TDRJobImp j;
    // The tables compare the added record by name only, so its last number is checked here. Index
    // 2 is P3, behind P1 and P2 of the sound job.
    ASSERT_EQ(Import(1, job + p3, j), S_OK);
    EXPECT_NEAR(Value(j.Stations()[0]->points[2]->d, DRA_HZ), 70 * kGon, 1e-12);
}

TEST_F(Sdr, Kind6LeavesALastRecordCutInItsNumbers)
{
    const QByteArray job = Kind6Job();
    // The target height is the last number, so the limit is column 100. left(87) leaves 1.3 of
    // 1.300 and is told; left(102) leaves TR of TREE and is kept. A cut record of station 0099 is
    // skipped for its station and is not told.
    const QByteArray p102 = Kind6Observation("0012", "102");
    // The height field ends at column 68 as in the other coordinate records, so left(56), with
    // 102. of 102.000, is told, while the whole record adds the point 201.
    const QByteArray known2 =
        At({{1, "08TP"}, {5, "0201"}, {21, "5020.000"}, {37, "1020.000"}, {53, "102.000"}, {69, "CP"}});
    const TKind6Read cases[] = {
        {"a sound job", job + p102 + "\r\n", 0, "101,102", "12,200"},
        {"an observation cut in its target height", job + p102.left(87), 1, "101", "12,200"},
        {"an observation cut in its zenith angle", job + p102.left(55), 1, "101", "12,200"},
        {"a whole observation without a line end", job + p102, 0, "101,102", "12,200"},
        {"an observation cut in its code", job + p102.left(102), 0, "101,102", "12,200"},
        {"a short observation with its line end", job + p102.left(87) + "\r\n", 0, "101,102", "12,200"},
        {"CR-only line ends, an observation cut", CrOnly(job) + p102.left(87), 1, "101", "12,200"},
        {"another station's observation cut, left aside as ever", job + Kind6Observation("0099", "102").left(60), 0,
         "101", "12,200"},
        {"a point cut in its height", job + known2.left(56), 1, "101", "12,200"},
        {"a whole point without a line end", job + known2, 0, "101", "12,200,201"},
    };
    ReadKind6Jobs(cases);
}

// A coordinate list whose transfer broke inside the last point's elevation ("10.000" cut to "1")
// does not place that point at a height of 1.
TEST_F(Sdr, Kind9LeavesALastPointCutInItsCoordinates)
{
    const QByteArray job = Kind9List("7.000");
    // Without a code the line is 68 bytes, just enough to count as whole. left(40) leaves 7.00 of
    // the east 7.000 and is told, although the value would not change.
    const QByteArray d = Kind9Point("D", "8.000", "", "7.000"); // padded to its code
    // left(69) keeps one letter of the code, 9, behind complete numbers, so the point is still
    // placed.
    const QByteArray dCoded = Kind9Point("D", "8.000", "9X", "7.000");
    const TKind9Read cases[] = {
        {"a sound list", job + dCoded + "\r\n", 0, "A,B,C,D"},
        {"a point cut in its elevation", job + d.left(53), 1, "A,B,C"},
        {"a point cut in its east", job + d.left(40), 1, "A,B,C"},
        {"a whole point without a line end", job + d, 0, "A,B,C,D"},
        {"a point cut in its code", job + dCoded.left(69), 0, "A,B,C,D"},
        {"a short point with its line end", job + d.left(53) + "\r\n", 0, "A,B,C,D"},
        {"CR-only line ends, a point cut", CrOnly(job) + d.left(53), 1, "A,B,C"},
    };
    ReadKind9Lists(cases);

    // the whole last point keeps its own height
    TDRJobImp j;
    // ReadKind9Lists() looks at the points of the sound list only, so the height of D, at index 3,
    // is checked here.
    ASSERT_EQ(Import(12, job + d, j), S_OK);
    EXPECT_DOUBLE_EQ(Value(j.KnownPoints()[3]->d, DRA_HEIGHT), 10);
}

TEST_F(Sdr, RowsWithANulByteThatLoseTheirRecordAreTold)
{
    // Counts what a reader placed: the stations, the known points and the points of each station.
    // A changed value does not show in this number, only an object that is missing or extra.
    const auto objects = [](const TDRJobImp& job) {
        size_t n = job.Stations().size() + job.KnownPoints().size();
        for (const auto& st : job.Stations())
            n += st->points.size();
        return n;
    };
    const struct {
        int32_t model;
        const char* fixture;
    } readers[] = {{1, "job.sdr"}, {11, "sdr3.sdr"}, {12, "coords.sdr"}};
    for (const auto& r : readers) {
        const QByteArray whole = SokkiaFixture(r.fixture);
        TDRJobImp clean;
        // The host's total runs on from one import to the next, so an import is judged by the
        // difference between the totals before and after it.
        int64_t told = host->UnreadTotal();
        ASSERT_EQ(Import(r.model, whole, clean), S_OK) << r.fixture;
        // The undamaged file sets the mark. A damaged copy that loses an object must tell more
        // rows than this, not merely more than none.
        const int64_t cleanTold = host->UnreadTotal() - told;
        // a NUL in place of each byte but the line ends, one at a time
        for (qsizetype k = 0; k < whole.size(); ++k) {
            // Line ends are left alone so that the damage stays inside one row and the division
            // into rows does not change.
            if (whole[k] == '\r' || whole[k] == '\n')
                continue;
            // A fresh copy for each position, so exactly one byte differs from the whole file.
            QByteArray damaged = whole;
            damaged[k] = '\0';
            TDRJobImp job;
            told = host->UnreadTotal();
            const HRESULT hr = Import(r.model, damaged, job);
            if (FAILED(hr))
                continue; // a failure is heard
            // Only a loss calls for a report. A NUL in a note or a name may leave the number of
            // objects as it was, and such a case passes without a look at the rows told.
            if (objects(job) < objects(clean))
                EXPECT_GT(host->UnreadTotal() - told, cleanTold) << r.fixture << ": NUL at byte " << k;
        }
    }
}

// A face-1 record of a reading taken on face 2 tells its face only by its vertical angle (P2 of
// job.sdr, 250 gon). With that angle damaged the face is not known: its horizontal reading, which
// filed on face 1 would be turned by half a circle, is left out with it; the distance stays. A
// face-2 record keeps its horizontal reading on face 2 whatever its vertical angle holds.
TEST_F(Sdr, ADamagedVerticalAngleLeavesTheFaceUnknown)
{
    const QByteArray job = SokkiaFixture("job.sdr");
    // Built by length, since a NUL inside a plain string literal would end the text there. Each
    // replacement is as long as the angle it replaces, eight bytes, so no column of the record
    // moves.
    const QByteArray nul(1, '\0');
    // With its first digit skipped, 250.0000 would read as 50.0000, a believable face 1 angle;
    // read up to a bad last digit it would still give 250. In both cases the whole angle has to be
    // refused, not read in part.
    const struct {
        const char* what;
        QByteArray from, to;
        int point;        // of the station
        bool face2Kept; // the record's own face: its horizontal reading stays
        // Each damaged angle is told as one row, even though the point is placed and its distance
        // kept.
        int64_t unread = 1;
    } cases[] = {
        {"a NUL for the first digit", "250.0000", nul + "50.0000", 1, false},
        {"a NUL for the last digit", "250.0000", "250.000" + nul, 1, false},
        {"a letter for the first digit", "250.0000", "x50.0000", 1, false},
        {"a letter for the last digit", "250.0000", "250.000x", 1, false},
        {"a face-2 record", "300.0000", nul + "00.0000", 2, true},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        TDRJobImp j;
        // the first place only: the angle stands again as another reading's horizontal one
        ASSERT_EQ(Import(1, QByteArray(job).replace(job.indexOf(c.from), c.from.size(), c.to), j), S_OK);
        ASSERT_EQ(j.Stations().size(), 1u);
        const auto& points = j.Stations()[0]->points;
        // The damage costs values, not objects: the station keeps its three points, so the index
        // of each case still finds its record.
        ASSERT_EQ(points.size(), 3u);
        const TDRObjectData& d = points[size_t(c.point)]->d;
        EXPECT_TRUE(numRealIsNAN(Value(d, DRA_V))) << c.what;
        EXPECT_TRUE(numRealIsNAN(Value(d, DRA_V_FACE2))) << c.what;
        EXPECT_TRUE(numRealIsNAN(Value(d, DRA_HZ))) << c.what;
        // The face 1 record must have no horizontal angle on either face, and the face 2 record
        // must have one on face 2.
        EXPECT_EQ(numRealIsNAN(Value(d, DRA_HZ_FACE2)), !c.face2Kept) << c.what;
        EXPECT_FALSE(numRealIsNAN(Value(d, DRA_SDIST))) << c.what;
        // the reading before keeps its face
        EXPECT_NEAR(Value(points[0]->d, DRA_HZ), 50 * kGon, 1e-12) << c.what;
    });
    // Looks at the host's whole account once the table is done, so a row told under any other
    // heading than unreadable would show up here.
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}
