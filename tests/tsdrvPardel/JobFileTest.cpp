// Pardel job files: the writer with its index (through drdtool as a user runs it, and through a
// session for point rows only), the comma and NM readers, and the round trip between them.

#include "tests/support/FailingStream.h"
#include "tests/support/ImportOutcome.h"
#include "tests/support/MangledInput.h"
#include "tests/tsdrvPardel/PardelFixture.h"
#include "tools/drdtool/JobJson.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

using PardelJobFile = PardelDriverTest;

// The two values go to DRA_EAST and DRA_NORTH in that order, the order of a job row written
// outside an SDCOPY folder. A reader of the comma form takes the first number of the row as north,
// which is why the round trip below exchanges them.
void AddPoint(TDRJobImp& job, const char16_t* name, double first, double second, double height)
{
    TSmartRef<IDRKnownPoint> p;
    job.AddKnownPoint(name, p.Put());
    p->SetValue(DRA_EAST, first);
    p->SetValue(DRA_NORTH, second);
    p->SetValue(DRA_HEIGHT, height);
}

// Two points, the second with values the writer cannot write.
const TDRJobImp& TwoPoints()
{
    // Both statics live for the whole run, so the tests share one job. The initialiser of `filled`
    // runs at the first call alone; adding the points in the plain body would append another P1
    // and P2 at each call and break the row counts.
    static TDRJobImp job;
    static const bool filled = [] {
        AddPoint(job, u" P1 ", 100.5, 200.25, 10.0);
        // Each value probes another case of the writer: -1.23456 has more than four decimals and
        // comes out as -1.2346, while the undefined north and 1e39, beyond the range of a float
        // (about 3.4e38), both come out as 0.0000.
        AddPoint(job, u"P2", -1.23456, UNDEFINED_REAL, 1e39);
        return true;
    }();
    (void)filled;
    return job;
}

// Writes the job through drdtool export on model 5 to path (inside the test HOME).
void ExportWithTool(const TDRJobImp& job, const QString& path)
{
    const QString json = WriteHomeFile(QStringLiteral("pardel-job.json"), QJsonDocument(JobToJson(job)).toJson());
    // The tests name folders that may not exist yet; mkpath creates the missing parents too and
    // does no harm where the folder is already there.
    QDir().mkpath(QFileInfo(path).path());
    const TProcessRun r = RunDrdtool({"export", "tsdrvPardel", "5", json, path});
    // ASSERT_EQ leaves this helper, not the test that called it. After a failed export the caller
    // goes on, and its own check of the row count has to stop it before it indexes into the rows.
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
}

// Fills with blanks on the right up to width, so that a test can write down a fixed-width row
// without its tail: " 2," at 126 gets 123 blanks. The text must not be longer than width, or
// nothing is padded.
QByteArray Padded(const QByteArray& text, int width)
{
    return text + QByteArray(width - text.size(), ' ');
}

} // namespace

// Below an SDCOPY folder, in either letter case, the header holds just the point count and the
// rows put north before east: P1 with east 100.5 and north 200.25 is written 200.2500,100.5000.
// The blanks around " P1 " in the job are gone from the row.
TEST(PardelJobWriter, SdCopyFolderGetsTheCountHeaderAndSwappedCoordinates)
{
    for (const char* folder : {"/card/SDCOPY/", "/card/sdcopy/"}) {
        SCOPED_TRACE(folder);
        const QString path = TestHome() + folder + "JOB3.DAT";
        ExportWithTool(TwoPoints(), path);
        const QList<QByteArray> rows = Lines(ReadWholeFile(path));
        // One header and two points. The check must be an ASSERT, because the lines after it index
        // into the list.
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0], Padded(" 2,", 126));
        EXPECT_EQ(rows[1], Padded("A,P1            ,200.2500,100.5000,10.0000,", 254));
        EXPECT_EQ(rows[2], Padded("A,P2            ,0.0000,-1.2346,0.0000,", 254)) << "unusable values as 0";
        const QList<QByteArray> index = Lines(ReadWholeFile(TestHome() + folder + "JOB3.INX"));
        ASSERT_EQ(index.size(), 3);
        // The job number from the file name is kept in the index although this header form leaves
        // it out: JOB3 appears as 2, one less than the number in the name.
        EXPECT_EQ(index[0], Padded("     2,   2, 2,", 18));
        EXPECT_EQ(index[1], "A P1            ");
        EXPECT_EQ(index[2], "A P2            ");
    }
}

// The file name decides the number in the header, and the field after the two counts holds that
// number less one: JOB7 gives 6. The folder has no SDCOPY in it, so the long header and the
// east-first rows are expected.
TEST(PardelJobWriter, JobNumberFromTheFileName)
{
    struct TCase {
        const char* file;
        const char* header; // before the padding
        const char* indexFile;
        const char* indexHeader; // before the padding
    };
    // The cases cover the limits: 25 is brought down to 20 and 0 up to 1, lower case counts as
    // well, and a name without a number gives JOB1. For 12.DAT the two files differ: the job
    // header has JOB12 with 11, the index has 0. The index keeps the base name as spelled and
    // takes the extension INX.
    const TCase cases[] = {
        {"JOB7.DAT", " JOB7,   2,   2, 6,1.000000,2,1,1,1,1,  23,1013.0,", "JOB7.INX", "     2,   2, 6,"},
        {"12.DAT", " JOB12,   2,   2, 11,1.000000,2,1,1,1,1,  23,1013.0,", "12.INX", "     2,   2, 0,"},
        {"JOB25.DAT", " JOB20,   2,   2, 19,1.000000,2,1,1,1,1,  23,1013.0,", "JOB25.INX", "     2,   2, 19,"},
        {"JOB0.DAT", " JOB1,   2,   2, 0,1.000000,2,1,1,1,1,  23,1013.0,", "JOB0.INX", "     2,   2, 0,"},
        {"job4.dat", " JOB4,   2,   2, 3,1.000000,2,1,1,1,1,  23,1013.0,", "job4.INX", "     2,   2, 3,"},
        {"survey.txt", " JOB1,   2,   2, 0,1.000000,2,1,1,1,1,  23,1013.0,", "survey.INX", "     2,   2, 0,"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        const QString folder = TestHome() + "/data/";
        // The cases share one folder and differ in their base names, so no index overwrites that
        // of another case.
        ExportWithTool(TwoPoints(), folder + c.file);
        const QList<QByteArray> rows = Lines(ReadWholeFile(folder + c.file));
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0], Padded(c.header, 126));
        // The same job as in the SDCOPY test, with the coordinates the other way round: east
        // 100.5000, then north 200.2500.
        EXPECT_EQ(rows[1], Padded("A,P1            ,100.5000,200.2500,10.0000,", 254)) << "first coordinate first";
        const QList<QByteArray> index = Lines(ReadWholeFile(folder + c.indexFile));
        ASSERT_EQ(index.size(), 3);
        EXPECT_EQ(index[0], Padded(c.indexHeader, 18));
    }
}

// A job without points still yields both files, each with a header whose counts are 0. A name
// wider than its column pushes the following fields to the right instead of being cut, so a row
// cannot be split by fixed columns.
TEST(PardelJobWriter, EmptyJobAndLongNames)
{
    const QString folder = TestHome() + "/empty/";
    ExportWithTool(TDRJobImp(), folder + "JOB2.DAT");
    EXPECT_EQ(Lines(ReadWholeFile(folder + "JOB2.DAT")),
              QList<QByteArray>{Padded(" JOB2,   0,   0, 1,1.000000,2,1,1,1,1,  23,1013.0,", 126)});
    EXPECT_EQ(Lines(ReadWholeFile(folder + "JOB2.INX")), QList<QByteArray>{Padded("     0,   0, 1,", 18)});

    TDRJobImp job;
    AddPoint(job, u"A-VERY-LONG-POINT-NAME", 1, 2, 3);
    ExportWithTool(job, folder + "JOB5.DAT");
    const QList<QByteArray> rows = Lines(ReadWholeFile(folder + "JOB5.DAT"));
    ASSERT_EQ(rows.size(), 2);
    // A prefix is enough here: the name and the three values are what matters, not the blanks
    // after them.
    EXPECT_TRUE(rows[1].startsWith("A,A-VERY-LONG-POINT-NAME,1.0000,2.0000,3.0000,")) << "a long name is written whole";
    EXPECT_EQ(Lines(ReadWholeFile(folder + "JOB5.INX"))[1], "A A-VERY-LONG-POINT-NAME");
}

TEST_F(PardelJobFile, RowsOnlyFlagAndStreamsWithoutAName)
{
    TDRJobImp job;
    AddPoint(job, u" P1 ", 100.5, 200.25, 10.0);
    // Starts as a failure, so that the S_OK expected below has to come from the export itself.
    HRESULT hr = E_FAIL;
    // a memory stream has no name: the flags 1 never ask for one
    const QList<QByteArray> rows = Lines(Export(3, job, 0x0101, &hr));
    EXPECT_EQ(hr, S_OK);
    // One row for one point: these flags leave out the header, and the coordinates stand in the
    // east-first order.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], Padded("A,P1            ,100.5000,200.2500,10.0000,", 254));

    // hr still holds S_OK from the export above, so the E_FAIL expected next can only stem from
    // this call. Without the flags the writer needs a file name for the job number, and a memory
    // stream has none.
    EXPECT_TRUE(Export(3, job, 0, &hr).isEmpty());
    EXPECT_EQ(hr, E_FAIL) << "no file name, no job number: nothing is written";
}

TEST_F(PardelJobFile, CommaJobRecords)
{
    TDRJobImp job;
    ASSERT_EQ(Import(3, PardelFixture("job_comma.dat"), job), S_OK);

    const TDRKnownPointImp* p1 = KnownNamed(job, u"P1");
    ASSERT_NE(p1, nullptr);
    // The values differ in each field, so an exchange of north and east could not go unnoticed.
    EXPECT_DOUBLE_EQ(Value(p1->d, DRA_NORTH), 1000.0) << "field 2 is N";
    EXPECT_DOUBLE_EQ(Value(p1->d, DRA_EAST), 2000.0) << "field 3 is E";
    EXPECT_DOUBLE_EQ(Value(p1->d, DRA_HEIGHT), 100.0);
    ASSERT_NE(KnownNamed(job, u"P2"), nullptr);
    EXPECT_EQ(KnownNamed(job, u"P2")->d.code.ToQString(), "CODEB");
    EXPECT_EQ(KnownNamed(job, u"P9"), nullptr) << "an A row of two fields is too short";
    EXPECT_EQ(KnownNamed(job, u"P7"), nullptr) << "unknown letter";
    EXPECT_EQ(KnownNamed(job, u"P8"), nullptr) << "a later row with a two-character field 0";

    const TDRStationImp* st1 = StationNamed(job, u"ST1");
    ASSERT_NE(st1, nullptr);
    EXPECT_EQ(st1->d.code.ToQString(), "PILLAR");
    EXPECT_DOUBLE_EQ(st1->instrumentHeight, 1.55);
    ASSERT_NE(KnownNamed(job, u"ST1"), nullptr);
    EXPECT_EQ(KnownNamed(job, u"ST1")->d.code.ToQString(), "PILLAR");

    // the D row before any station is kept under the host's implicit station
    const TDRStationImp* where = nullptr;
    // ObservationNamed also hands back the station that holds the observation; `where` is set anew
    // by each lookup that passes it, so it has to be checked before the next one.
    const TDRMeasuredPointImp* p0 = ObservationNamed(job, u"P0", &where);
    ASSERT_NE(p0, nullptr);
    EXPECT_TRUE(where->implicit);
    EXPECT_NEAR(Value(p0->d, DRA_HZ), 100 * kGon, 1e-12);

    const TDRMeasuredPointImp* p3 = ObservationNamed(job, u"P3", &where);
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(where, st1);
    // 720000 / 7200 = 100 degrees. E rows count in this fixed unit whatever the header says,
    // whereas the D rows of the same file follow the header's gon.
    EXPECT_NEAR(Value(p3->d, DRA_HZ), 720000 * kJobAngleUnit, 1e-12) << "job angle: 1/7200 degree";
    EXPECT_NEAR(Value(p3->d, DRA_V), 90.0 * PIGRE / 180.0, 1e-12);
    EXPECT_DOUBLE_EQ(Value(p3->d, DRA_SDIST), 25.5);
    EXPECT_DOUBLE_EQ(p3->targetHeight, 1.3);
    EXPECT_EQ(p3->d.code.ToQString(), "CE");

    const TDRMeasuredPointImp* p4 = ObservationNamed(job, u"P4");
    ASSERT_NE(p4, nullptr);
    // The vertical angle decides the face, and the limit itself belongs to face 1: 180 degrees are
    // 180 * 7200 = 1296000 units, and one unit more makes the observation face 2.
    EXPECT_NEAR(Value(p4->d, DRA_V), PIGRE, 1e-12) << "exactly pi stays face 1";
    EXPECT_FALSE(p4->d.values.Has(DRA_SDIST)) << "a slope distance of 0 is not set";
    const TDRMeasuredPointImp* p4b = ObservationNamed(job, u"P4B");
    ASSERT_NE(p4b, nullptr);
    // Both angles move to the face 2 values together; the face 1 vertical angle must then be
    // absent, or the point would seem to be measured in both faces.
    EXPECT_TRUE(p4b->d.values.Has(DRA_V_FACE2) && p4b->d.values.Has(DRA_HZ_FACE2)) << "one unit above pi";
    EXPECT_FALSE(p4b->d.values.Has(DRA_V) || p4b->d.values.Has(DRA_SDIST));

    const TDRMeasuredPointImp* p5 = ObservationNamed(job, u"P5");
    ASSERT_NE(p5, nullptr);
    EXPECT_NEAR(Value(p5->d, DRA_HZ), 150 * kGon, 1e-12) << "D angles in the header's gon";
    EXPECT_EQ(p5->d.code.ToQString(), "CD");

    // An L row yields two things under one name, an observation at the current station and a known
    // point with its coordinates, so both are looked up.
    const TDRMeasuredPointImp* p6 = ObservationNamed(job, u"P6", &where);
    ASSERT_NE(p6, nullptr);
    EXPECT_EQ(where, st1);
    EXPECT_NEAR(Value(p6->d, DRA_HZ), 50 * PIGRE / 180.0, 1e-12);
    EXPECT_DOUBLE_EQ(p6->targetHeight, 1.4);
    ASSERT_NE(KnownNamed(job, u"P6"), nullptr) << "the L row's point";
    EXPECT_DOUBLE_EQ(Value(KnownNamed(job, u"P6")->d, DRA_NORTH), 1020.0);
    // The rows read past in this fixture are counted as unreadable by the host, as the tool test
    // below shows with its 2; they do not count as drops of the job.
    EXPECT_EQ(job.Drops().Total(), 0);
}

// The header field after the scale gives the angle unit: 1 is DMS, 2 gon, 3 mil. The field after
// that gives the distance unit, where 3 means feet.
TEST_F(PardelJobFile, HeaderUnitsAndRowForms)
{
    struct TCase {
        const char* label;
        QByteArray bytes;
        double hz; // of the first observation, radians
    };
    // Shared by the cases so that the D row has a station to belong to. The vertical angle in each
    // D row is a quarter turn in the case's unit, which keeps the observation in face 1, where
    // DRA_HZ is looked up.
    const QByteArray station = "C,S,0,0,0,1.5,,0,0,0,0,0,0,0,0\r\n";
    // A quarter turn is 1600 mil, 90 degrees or 100 gon, so the first four cases must all give pi
    // / 2. The last one has 50 gon, hence pi / 4.
    const TCase cases[] = {
        {"mil header", " JOB1,1,1,0,1.0,3,1,1,1,1,23,\r\n" + station + "D,T,1600,1600,0,,\r\n", PIGRE / 2},
        {"DMS header", " JOB1,1,1,0,1.0,1,1,1,1,1,23,\r\n" + station + "D,T,90.0000,90,0,,\r\n", PIGRE / 2},
        {"no header: gon", station + "D,T,100,100,0,,\r\n", PIGRE / 2},
        {"count header keeps gon", " 1,\r\n" + station + "D,T,100,100,0,,\r\n", PIGRE / 2},
        {"AB as row 0 is an A row", "AB,K,1,2,3\r\n" + station + "D,T,50,100,0,,\r\n", PIGRE / 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        TDRJobImp job;
        ASSERT_EQ(Import(3, c.bytes, job), S_OK);
        const TDRMeasuredPointImp* t = ObservationNamed(job, u"T");
        ASSERT_NE(t, nullptr);
        EXPECT_NEAR(Value(t->d, DRA_HZ), c.hz, 1e-9);
    }
    // Row 0 is judged by its first letter when it is no header. The same AB further down a file is
    // an unknown record, as P8 in the fixture shows.
    TDRJobImp ab;
    ASSERT_EQ(Import(3, "AB,K,1,2,3\r\n", ab), S_OK);
    EXPECT_NE(KnownNamed(ab, u"K"), nullptr);

    // feet in the header: coordinates come back in metres
    TDRJobImp feet;
    ASSERT_EQ(Import(3, " JOB1,1,1,0,1.0,2,3,1,1,1,23,\r\nA,F,1,0,0\r\n", feet), S_OK);
    ASSERT_NE(KnownNamed(feet, u"F"), nullptr);
    // Exactly 0.3048, the international foot. The NM form's feet are another unit, the US survey
    // foot, and are tested apart.
    EXPECT_DOUBLE_EQ(Value(KnownNamed(feet, u"F")->d, DRA_NORTH), 0.3048);
}

TEST_F(PardelJobFile, NmJobFile)
{
    TDRJobImp job;
    ASSERT_EQ(Import(6, PardelFixture("job_nm.dat"), job), S_OK);
    const TDRStationImp* st1 = StationNamed(job, u"ST1");
    ASSERT_NE(st1, nullptr) << "lower-case 01nm is the NM form; a C row of 7 fields";
    EXPECT_EQ(st1->d.code.ToQString(), "PIL");
    const TDRMeasuredPointImp* p3 = ObservationNamed(job, u"P3");
    ASSERT_NE(p3, nullptr);
    // The vertical angle of 250 gon lies above 200 gon, half a turn, so the horizontal angle is
    // found under the face 2 value as well.
    EXPECT_NEAR(Value(p3->d, DRA_HZ_FACE2), 100 * kGon, 1e-12) << "NM angles in the 03NM unit";
    EXPECT_NEAR(Value(p3->d, DRA_V_FACE2), 250 * kGon, 1e-12);
    const TDRMeasuredPointImp* p6 = ObservationNamed(job, u"P6");
    ASSERT_NE(p6, nullptr);
    EXPECT_NEAR(Value(p6->d, DRA_HZ), 50 * kGon, 1e-12);
    EXPECT_EQ(KnownNamed(job, u"P1") != nullptr, true);

    // blank lines an editor left in front of the header: the same job, the header still read
    TDRJobImp led;
    // The host's count runs on over imports, so the value before this one is kept and compared
    // afterwards: skipped blank lines must not be told as unreadable.
    const int64_t unreadBefore = host->UnreadTotal();
    ASSERT_EQ(Import(6, "\r\n \t\r\n" + PardelFixture("job_nm.dat"), led), S_OK);
    ASSERT_NE(StationNamed(led, u"ST1"), nullptr);
    const TDRMeasuredPointImp* ledP3 = ObservationNamed(led, u"P3");
    ASSERT_NE(ledP3, nullptr);
    EXPECT_NEAR(Value(ledP3->d, DRA_HZ_FACE2), 100 * kGon, 1e-12);
    EXPECT_EQ(host->UnreadTotal(), unreadBefore);

    // the unit digits of 03NM: mil angles, feet distances
    TDRJobImp mil;
    // In "32" the first digit is the angle unit, 3 for mil, and the second the distance unit, 2
    // for feet. The D row's third number, 1, is the target height.
    ASSERT_EQ(Import(6, "01NM\r\n03NM 32\r\nC,S,0,0,0,1,\r\nD,T,1600,1600,1,,\r\n", mil), S_OK);
    const TDRMeasuredPointImp* t = ObservationNamed(mil, u"T");
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(Value(t->d, DRA_HZ), PIGRE / 2, 1e-9);
    // 1200 / 3937 is about 0.3048006, some 6e-7 more than the international foot; the tolerance of
    // 1e-9 is tight enough to tell the two apart.
    EXPECT_NEAR(t->targetHeight, 1200.0 / 3937.0, 1e-9) << "US survey feet";
}

TEST_F(PardelJobFile, RoundTripShowsTheHeaderForms)
{
    // written with the JOB header, read back: the first two coordinates exchanged; with the count
    // header as they were written
    for (const char* folder : {"/rt/DATA/", "/rt/SDCOPY/"}) {
        SCOPED_TRACE(folder);
        const QString path = TestHome() + folder + "JOB1.DAT";
        ExportWithTool(TwoPoints(), path);
        TDRJobImp back;
        ASSERT_EQ(Import(3, ReadWholeFile(path), back), S_OK);
        const TDRKnownPointImp* p1 = KnownNamed(back, u"P1");
        ASSERT_NE(p1, nullptr);
        // With the JOB header P1 is written 100.5,200.25 and read as north, east, so its east
        // comes back as 200.25. With the count header north was written first, and both values
        // return to their places.
        const bool sdcopy = QString(folder).contains("SDCOPY");
        EXPECT_DOUBLE_EQ(Value(p1->d, DRA_EAST), sdcopy ? 100.5 : 200.25);
        EXPECT_DOUBLE_EQ(Value(p1->d, DRA_NORTH), sdcopy ? 200.25 : 100.5);
        EXPECT_DOUBLE_EQ(Value(p1->d, DRA_HEIGHT), 10.0);
    }
}

TEST_F(PardelJobFile, ToolImportAndMangledInput)
{
    const TProcessRun r = RunDrdtool({"import", "tsdrvPardel", "3", PardelFixturePath("job_comma.dat")});
    // "A,P9" is a record cut short and "AB,..." no record: both read past and told
    ASSERT_EQ(r.code, 3) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("  2 unreadable rows")) << qPrintable(r.err);
    EXPECT_EQ(RunDrdtool({"import", "tsdrvPardel", "3", PardelFixturePath("job_nm.dat")}).code, 0);
    // Parses the output of the first run, kept in r, not that of the NM import just above. Its two
    // stations are the implicit one for the D row before any C row, and ST1.
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    ASSERT_EQ(json.value("stations").toArray().size(), 2);
    EXPECT_TRUE(json.value("stations").toArray()[0].toObject().value("implicit").toBool());

    for (const char* fixture : {"job_comma.dat", "job_nm.dat"}) {
        TDRJobImp whole;
        ASSERT_EQ(Import(3, PardelFixture(fixture), whole), S_OK);
        const QJsonObject expected = JobToJson(whole);
        // Other line ends must change nothing at all, so the whole job is compared as JSON with
        // that of the untouched fixture.
        for (const TMangledInput& v : LineEndVariants(PardelFixture(fixture))) {
            TDRJobImp job;
            ASSERT_EQ(Import(3, v.bytes, job), S_OK) << qPrintable(v.label);
            EXPECT_EQ(JobToJson(job), expected) << fixture << " " << qPrintable(v.label);
        }
        // Mangled bytes may lose rows, so no content is expected here; the import must end either
        // with S_OK or with the failure that stands for nothing read.
        ForEachMangledInput(PardelFixture(fixture), [&](const TMangledInput& v) {
            TDRJobImp job;
            const HRESULT hr = Import(3, v.bytes, job);
            EXPECT_TRUE(hr == S_OK || NothingReadFailure(hr, job)) << qPrintable(v.label);
        });
    }
}

TEST_F(PardelJobFile, ObservationsBeforeAStationAndUnreadableStreams)
{
    TDRJobImp job;
    // The C row comes last on purpose: T1 and T2 are read while no station is open and must stay
    // under the implicit one, not move to S. The angle 324000 is 45 degrees, so T1 is face 1.
    ASSERT_EQ(Import(4,
                     "A,K,1,2,3\r\nE,T1,0,324000,1.5,,10,\r\nL,T2,5,6,7,0,1.5,0\r\nC,S,0,0,0,1.5,,0,0,0,0,0,0,0,0\r\n",
                     job),
              S_OK);
    const TDRStationImp* where = nullptr;
    ASSERT_NE(ObservationNamed(job, u"T1", &where), nullptr) << "an E row before any station is kept";
    EXPECT_TRUE(where->implicit);
    ASSERT_NE(ObservationNamed(job, u"T2", &where), nullptr) << "an L row before any station is kept";
    EXPECT_TRUE(where->implicit);
    ASSERT_NE(KnownNamed(job, u"T2"), nullptr) << "with its known point";
    EXPECT_NE(StationNamed(job, u"S"), nullptr);
    EXPECT_EQ(job.Drops().Total(), 0);

    // a stream that breaks: its error, and for the row readers nothing made of a partial list
    for (int32_t model : {3, 9}) {
        TDRJobImp broken;
        const auto stream = TSmartRef<TFailingStream>::Adopt(new TFailingStream);
        EXPECT_EQ(Session(model)->Import(nullptr, stream.Get(), &broken, 0), STG_E_READFAULT) << model;
        EXPECT_TRUE(broken.KnownPoints().empty() && broken.Stations().empty());
    }
    TDRJobImp gsi;
    const auto stream = TSmartRef<TFailingStream>::Adopt(new TFailingStream);
    // Unlike the two readers above, this one may keep rows it got before the stream broke, so both
    // outcomes are allowed.
    const HRESULT read = Session(1)->Import(nullptr, stream.Get(), &gsi, 0);
    EXPECT_TRUE(read == S_OK || NothingReadFailure(read, gsi)) << "the GSI reader ends with what it read";
}

// Job files given rows of another layout: told, never placed under names cut across separators;
// records with words for numbers are told and place nothing.
TEST_F(PardelJobFile, RowsOfAnotherLayoutAreTold)
{
    for (const TMangledInput& input : ForeignLayoutInputs()) {
        // Its own layout is no foreign input for this reader; the other tests cover it.
        if (input.label == "pardel/job_comma.dat")
            continue;
        TDRJobImp job;
        const HRESULT hr = Import(3, input.bytes, job);
        ASSERT_TRUE(hr == S_OK || NothingReadFailure(hr, job)) << qPrintable(input.label);
        const QJsonObject json = JobToJson(job);
        QStringList names;
        for (const QJsonValue& k : json.value("knownPoints").toArray())
            names << k.toObject().value("name").toString();
        for (const QJsonValue& st : json.value("stations").toArray())
            for (const QJsonValue& o : st.toObject().value("observations").toArray())
                names << o.toObject().value("name").toString();
        for (const QString& name : names)
            EXPECT_FALSE(NameHasColumnSeparator(name)) << qPrintable(input.label) << ": " << qPrintable(name);
    }
    // The loop above has already added to the host's count, so the rows below are measured as a
    // difference.
    const int64_t before = host->UnreadTotal();
    TDRJobImp job;
    ASSERT_EQ(Import(3,
                     "A,P1,north,2000.000,100.000,\r\nA,P2,1000.000,2000.000,100.000,\r\n"
                     "C,ST1,1,2,3,tall,X,0,0,0,0,0,0,0,0,\r\nP1|1000.000|2000.000\r\n\r\n",
                     job),
              S_OK);
    // Just P2: P1 has a word for its north, and ST1, with "tall" for its instrument height, leaves
    // no known point either.
    EXPECT_EQ(job.KnownPoints().size(), 1u);
    // a station record that does not read still opens a station, without a name and empty
    ASSERT_EQ(job.Stations().size(), 1u);
    EXPECT_TRUE(job.Stations()[0]->damaged);
    EXPECT_TRUE(job.Stations()[0]->points.empty());
    // Told are the A row with "north", the C row with "tall" and the row cut by bars. The blank
    // row at the end is not counted.
    EXPECT_EQ(host->UnreadTotal() - before, 3);
}

// Every record of a comma job file ends with a comma: a last row without it and without a line
// end that stops in one of its numbers was cut by a broken transfer, and is not placed but told.
// A last record with its closing comma, one that stops in its code, a short one with its line
// end, and an NM job's last record with all its fields, are read as ever.
TEST_F(PardelJobFile, CommaJobLeavesALastRecordCutInItsNumbers)
{
    const QByteArray job = "A,P1,1000.000,2000.000,100.000,\r\nC,ST1,1000.000,2000.000,100.000,1.550,PILLAR,0,0,0,0,"
                           "0,0,0,0,\r\nE,P3,720000,648000,1.300,CE,25.500,\r\n";
    // With CR alone as line end, the reader still has to see that the last row is the one without
    // an end, and not take the whole file for a single row.
    QByteArray crOnly = job;
    crOnly.replace("\r\n", "\r");
    // The line end settles the doubt: "10" as the last height is left out when the file stops
    // there, yet read as 10 when CR LF follows. A cut within the code leaves the numbers whole, so
    // P4 is kept.
    const struct {
        const char* what;
        QByteArray text;
        int64_t unread;
        const char* known;
        const char* observations;
    } cases[] = {
        {"a sound job", job + "A,P2,1010.000,2010.000,101.000,\r\n", 0, "P1,ST1,P2", "P3"},
        {"a point cut in its height", job + "A,P2,1010.000,2010.000,10", 1, "P1,ST1", "P3"},
        {"a whole point without a line end", job + "A,P2,1010.000,2010.000,101.000,", 0, "P1,ST1,P2", "P3"},
        {"a short point with its line end", job + "A,P2,1010.000,2010.000,10\r\n", 0, "P1,ST1,P2", "P3"},
        {"an observation cut in its distance", job + "E,P4,720000,648000,1.300,CE,25.5", 1, "P1,ST1", "P3"},
        {"an observation cut in its code", job + "D,P4,150.0000,95.0000,1.200,C", 0, "P1,ST1", "P3,P4"},
        {"CR-only line ends, a point cut", crOnly + "A,P2,1010.000,2010.000,10", 1, "P1,ST1", "P3"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        TDRJobImp j;
        ASSERT_EQ(Import(3, c.text, j), S_OK);
        // ST1 is among the known points because a station row also gives its coordinates.
        EXPECT_EQ(Names(j.KnownPoints()), c.known);
        ASSERT_FALSE(j.Stations().empty());
        EXPECT_EQ(Names(j.Stations()[0]->points), c.observations);
        // A cut last row must not harm the rows before it, so a value of P1 and one of P3 are
        // checked in each case.
        EXPECT_DOUBLE_EQ(Value(KnownNamed(j, u"P1")->d, DRA_HEIGHT), 100.0);
        EXPECT_DOUBLE_EQ(Value(ObservationNamed(j, u"P3")->d, DRA_SDIST), 25.5);
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
    // the NM form writes no comma after a record: one with all its fields is whole
    const int64_t before = host->UnreadTotal();
    TDRJobImp nm;
    ASSERT_EQ(Import(3, "01NM PARDEL\r\n02NM JOB5\r\n03NM 21\r\n04NM\r\nA,P1,1000.000,2000.000,100.000", nm), S_OK);
    EXPECT_EQ(host->UnreadTotal() - before, 0);
    EXPECT_DOUBLE_EQ(Value(KnownNamed(nm, u"P1")->d, DRA_HEIGHT), 100.0);
}

// A NUL is a damaged byte, never a blank and never the end of a row: a record holding one, before
// a number, in place of a digit, in a name, a code or the record letter, is told, in the comma and
// the NM form: a damaged number or code is missing, a damaged name or letter leaves its point out.
TEST_F(PardelJobFile, RecordsWithANulAreTold)
{
    using namespace std::string_view_literals;
    // Takes the length from the string_view. A QByteArray made from a bare char pointer would end
    // at the first NUL, and the damaged byte would never reach the reader.
    const auto bytes = [](std::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); };
    // A sound row after the damaged one shows that the NUL neither ends the reading nor draws the
    // next row into its own.
    const QByteArray after = "A,P2,1010.000,2010.000,101.000,\r\n";
    const QByteArray nm = "01NM PARDEL\r\n02NM JOB5\r\n03NM 21\r\n04NM\r\n";
    // Some literals are split after \0 because a digit behind it would be taken into the octal
    // escape: "\0100" is the byte \010 followed by "0", not a NUL followed by "100". Before a
    // comma or the letter E no split is needed.
    const struct {
        const char* what;
        QByteArray text;
        int64_t unread;
        const char* known;
    } cases[] = {
        {"a sound point", bytes("A,P1,1000.000,2000.000,100.000,\r\n"sv) + after, 0, "P1,P2"},
        {"a NUL before the height",
         bytes("A,P1,1000.000,2000.000,\0"
               "100.000,\r\n"sv) +
             after,
         1, "P1,P2"},
        {"a NUL for the height's last digit", bytes("A,P1,1000.000,2000.000,100.00\0,\r\n"sv) + after, 1, "P1,P2"},
        {"a NUL in the name",
         bytes("A,P\0"
               "1,1000.000,2000.000,100.000,\r\n"sv) +
             after,
         1, "P2"},
        {"a NUL for the record letter", bytes("\0,P1,1000.000,2000.000,100.000,\r\n"sv) + after, 1, "P2"},
        {"a NUL in a code", bytes("B,P1,1000.000,2000.000,100.000,0,TR\0E,\r\n"sv) + after, 1, "P1,P2"},
        {"an NM row with a NUL before the height",
         nm +
             bytes("A,P1,1000.000,2000.000,\0"
                   "100.000\r\n"sv) +
             after,
         1, "P1,P2"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        TDRJobImp j;
        ASSERT_EQ(Import(3, c.text, j), S_OK);
        // P1 stays known when just its height or code is damaged, and is absent when its name or
        // record letter is.
        EXPECT_EQ(Names(j.KnownPoints()), c.known);
        ASSERT_NE(KnownNamed(j, u"P2"), nullptr);
        EXPECT_DOUBLE_EQ(Value(KnownNamed(j, u"P2")->d, DRA_HEIGHT), 101.0);
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}
