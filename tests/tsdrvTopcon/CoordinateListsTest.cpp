// Group-separated records (model 2), the fixed-column list (model 3) and the GTS-6 coordinate
// records (models 4 to 6 written, model 8 read back).

#include "drivers/framework/HostInterface.h"
#include "tests/support/ImportOutcome.h"
#include "modules/Fldbk/FldbkJobPoints.h"
#include "tests/tsdrvTopcon/TopconFixture.h"

TEST_F(Topcon, GroupSeparatedRecords)
{
    const QJsonObject job = ImportJson(2, Fixture("records.txt"));
    ASSERT_EQ(JsonStations(job).size(), 1);
    const QJsonObject st = JsonStation(job, 0);
    EXPECT_EQ(st.value("code").toString(), "BASE");
    EXPECT_DOUBLE_EQ(JsonValue(st, DRA_HEIGHT), 100.0);
    ASSERT_EQ(JsonObservations(job, 0).size(), 2) << "a P| row with 8 fields is skipped";
    const QJsonObject p1 = JsonObservation(job, 0, 0);
    EXPECT_NEAR(JsonValue(p1, DRA_HZ), GonToRad(12.3456), 1e-12);
    EXPECT_DOUBLE_EQ(JsonValue(p1, DRA_SDIST), 45.678);
    const QJsonObject p2 = JsonObservation(job, 0, 1);
    EXPECT_NEAR(JsonValue(p2, DRA_V_FACE2), GonToRad(301.2346), 1e-12);
    EXPECT_NEAR(JsonValue(p2, DRA_HZ_FACE2), GonToRad(212.3456), 1e-12);
    EXPECT_TRUE(std::isnan(JsonValue(p2, DRA_V)));
    HRESULT hr = S_OK;
    // a first row that is no record: the file is of another kind
    ImportJson(2, "nofields\r\nS|\x1dST\r\n", &hr);
    EXPECT_EQ(hr, HRESULT(0x80070007));
    EXPECT_EQ(ImportJson(2, "\x04S|\x1d" "A\r\n", &hr).value("stations").toArray().size(), 0);
    EXPECT_TRUE(hr == S_OK || hr == DRD_E_NOTHING_READ);
}

// Files saved again by an editor: empty lines, lines of blanks and tabs, blank lines at the end
// carry nothing. A row that is no record, once the file showed records, is told, and the records
// after it are read; only a file whose first row is none is refused.
TEST_F(Topcon, GroupSeparatedRecordsSkipBlankLinesAndTellRowsThatAreNone)
{
    const QByteArray records = Fixture("records.txt");
    const qsizetype second = records.indexOf("\r\n") + 2;
    const QByteArray head = records.left(second), tail = records.mid(second);
    const struct {
        const char* what;
        QByteArray text;
        int64_t unread; // the fixture's P| row of 8 fields is one
        const char* points;
    } cases[] = {
        {"as written", records, 1, "P1,P2"},
        {"an empty line between the records", head + "\r\n" + tail, 1, "P1,P2"},
        {"blank lines at the end", records + "\r\n\r\n  \r\n\t \r\n", 1, "P1,P2"},
        {"blank lines first", " \r\n\r\n" + records, 1, "P1,P2"},
        {"LF only, an empty line between",
         QByteArray(head).replace("\r\n", "\n") + "\n" + QByteArray(tail).replace("\r\n", "\n"), 1, "P1,P2"},
        {"a row that is no record", head + "nofields\r\n" + tail, 2, "P1,P2"},
        {"a row with an empty kind", head + "\x1dP9\r\n" + tail, 2, "P1,P2"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        HRESULT hr = E_FAIL;
        const QJsonObject job = ImportJson(2, c.text, &hr);
        EXPECT_EQ(hr, S_OK);
        ASSERT_EQ(JsonStations(job).size(), 1);
        EXPECT_EQ(JsonStation(job, 0).value("name").toString(), "ST1");
        EXPECT_EQ(JsonNames(JsonObservations(job, 0)), c.points);
        EXPECT_DOUBLE_EQ(JsonValue(JsonObservation(job, 0, 1), DRA_SDIST), 45.6);
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));

    HRESULT hr = S_OK;
    EXPECT_EQ(JsonStations(ImportJson(2, "\r\n  \r\nnofields\r\n" + tail, &hr)).size(), 0);
    EXPECT_EQ(hr, HRESULT(0x80070007)) << "blank lines do not make another kind of file a record file";
}

TEST_F(Topcon, FixedColumnList)
{
    const QJsonObject job = ImportJson(3, Fixture("coords.txt"));
    EXPECT_EQ(JsonNames(JsonKnownPoints(job)), "101,102,101,104") << "a short row is told, not placed";
    const QJsonObject a = JsonKnownPoint(job, 0);
    EXPECT_EQ(a.value("code").toString(), "12");
    EXPECT_EQ(a.value("altText").toString(), "FENCE");
    EXPECT_DOUBLE_EQ(JsonValue(a, DRA_EAST), 1000.0);
    EXPECT_DOUBLE_EQ(JsonValue(a, DRA_HEIGHT), 100.0);
    const QJsonObject b = JsonKnownPoint(job, 1);
    EXPECT_EQ(b.value("altText").toString(), "A1");
    EXPECT_EQ(b.value("code").toString(), "7");
    EXPECT_TRUE(std::isnan(JsonValue(b, DRA_HEIGHT)));
    EXPECT_EQ(host->Unread(), UnreadableRows(1));
}

// The second column (12-19) and the remark (54 on): a code number in the second column is the
// code and the remark its text; else the remark is the code and the second column its text.
// Whatever a column holds reaches the point.
TEST_F(Topcon, FixedColumnListKeepsBothTexts)
{
    const auto row = [](const char* second, const char* remark) {
        return QString::asprintf("%-10s %-8s %11s %11s %8s %s\r\n", "P1", second, "1000.000", "5000.000", "100.000",
                                 remark)
            .toLatin1();
    };
    const struct {
        const char* what;
        QByteArray text;
        const char* code;
        const char* altText;
    } cases[] = {
        {"a code number and a remark", row("12", "FENCE"), "12", "FENCE"},
        {"a code number, the remark padded", row("12", "FENCE       "), "12", "FENCE"},
        {"a code number alone", row("12", ""), "12", ""},
        {"a text and a code number as remark", row("A1", "7"), "7", "A1"},
        {"a text and a remark", row("A1", "TREE"), "TREE", "A1"},
        {"a text alone", row("A1", ""), "", "A1"},
        {"a zero is a text", row("0", "7"), "7", "0"},
        {"a code number as remark alone", row("", "7"), "7", "0"},
        {"a remark alone", row("", "TREE"), "TREE", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QJsonObject job = ImportJson(3, c.text);
        ASSERT_EQ(JsonKnownPoints(job).size(), 1);
        const QJsonObject p = JsonKnownPoint(job, 0);
        EXPECT_EQ(p.value("code").toString(), c.code);
        EXPECT_EQ(p.value("altText").toString(), c.altText);
        EXPECT_DOUBLE_EQ(JsonValue(p, DRA_HEIGHT), 100.0);
    }
    EXPECT_TRUE(host->Unread().empty());
}

// Every Topcon reader that gives known points hands a repeated name over as it reads it, and
// says nothing of it itself: placing the job keeps the first point of the name and tells the
// others, as it does for every driver.
TEST_F(Topcon, RepeatedNamesAreToldWhenTheJobIsPlaced)
{
    const struct {
        const char* what;
        int32_t model;
        QByteArray text;
    } cases[] = {
        {"fixed-column list", 3,
         "101        12          1000.000    5000.000  100.000 FENCE\r\n"
         "101        3              1.000       2.000    3.000\r\n"},
        {"GTS-6 coordinates", 8,
         "_+101       _ x+001000000_ y+005000000_ z+000100000\r\n"
         "_+101       _ x+000001000_ y+000002000_ z+000003000\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDRJobImp job;
        ASSERT_EQ(Import(c.model, c.text, job), S_OK);
        EXPECT_TRUE(host->Unread().empty());
        const TFldbkPointPlan plan = PlanJobPoints(job);
        EXPECT_EQ(plan.repeatedNames, 1);
        ASSERT_EQ(plan.points.size(), 1u);
        EXPECT_EQ(plan.points[0].code, "101");
        EXPECT_DOUBLE_EQ(plan.points[0].x, 1000.0) << "the first point of the name is placed";
        EXPECT_DOUBLE_EQ(plan.points[0].z, 100.0);
    }
}

TEST_F(Topcon, WritersGolden)
{
    TDRJobImp job;
    job.AddKnownPoint(u"P1", nullptr);
    job.SetKnownPointValue(DRA_EAST, 1234.5);
    job.SetKnownPointValue(DRA_NORTH, -10);
    job.AddKnownPoint(u"NO42", nullptr);
    job.SetKnownPointValue(DRA_EAST, 1);
    job.AddKnownPoint(u"LONGERNAME123", nullptr);
    job.SetKnownPointValue(DRA_EAST, -0.0005);
    job.SetKnownPointValue(DRA_NORTH, 0.0015);
    job.SetKnownPointValue(DRA_HEIGHT, 12.25);
    job.SetKnownPointCode(u"TREE");
    job.SetKnownPointAltText(u"ALT");
    EXPECT_EQ(Export(5, job), QByteArray("_+P1        _ x+001234500_ y-000010000_ z          \r\n"
                                         "_+LONGERNAME_ x+000000000_ y+000000002_ z+000012250\r\n"));
    EXPECT_EQ(Export(3, job),
              QByteArray("P1                     1234.500     -10.000                                   \r\n"
                         "LONGERNAME ALT           -0.001       0.002   12.250 TREE                     \r\n"));
}

TEST_F(Topcon, Gts6CoordinatesReadBackEqualAboveThirtyTwoBits)
{
    TDRJobImp job;
    const struct {
        const char16_t* name;
        double e, n, h;
    } points[] = {{u"A", 1000.123, 5000000.456, 100.5}, {u"B", -2.5, 2147483.649, -1}, {u"C", 0.001, 0, 1e-3}};
    for (const auto& p : points) {
        job.AddKnownPoint(p.name, nullptr);
        job.SetKnownPointValue(DRA_EAST, p.e);
        job.SetKnownPointValue(DRA_NORTH, p.n);
        job.SetKnownPointValue(DRA_HEIGHT, p.h);
    }
    const QJsonObject back = ImportJson(8, Export(5, job));
    ASSERT_EQ(JsonKnownPoints(back).size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject k = JsonKnownPoint(back, i);
        EXPECT_EQ(k.value("name").toString(), QString::fromStdU16String(points[i].name));
        EXPECT_NEAR(JsonValue(k, DRA_EAST), points[i].e, 1e-9);
        EXPECT_NEAR(JsonValue(k, DRA_NORTH), points[i].n, 1e-9);
        EXPECT_NEAR(JsonValue(k, DRA_HEIGHT), points[i].h, 1e-9);
    }
}

// The height is right-aligned in its columns: a last row without its line end that stops inside
// it lost its last digits, and is not placed but told. A row that stops after it, or a short one
// with its line end, is read as ever.
TEST_F(Topcon, FixedColumnListLeavesALastRowCutInItsHeight)
{
    const QByteArray list = "101        12          1000.000    5000.000  100.000 FENCE                    \r\n";
    const QByteArray row = "104                    1020.000    5020.000  102.500 TREE                     ";
    const struct {
        const char* what;
        QByteArray text;
        int64_t unread;
        const char* points;
    } cases[] = {
        {"a sound list", list + row + "\r\n", 0, "101,104"},
        {"a point cut in its height", list + row.left(50), 1, "101"},
        {"a point cut in its code", list + row.left(56), 0, "101,104"},
        {"a whole point without a line end", list + row, 0, "101,104"},
        {"a short point with its line end", list + row.left(50) + "\r\n", 0, "101,104"},
        {"CR-only line ends, a point cut",
         "101        12          1000.000    5000.000  100.000 FENCE\r" + row.left(50), 1, "101"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        const QJsonObject job = ImportJson(3, c.text);
        EXPECT_EQ(JsonNames(JsonKnownPoints(job)), c.points);
        EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(job, 0), DRA_HEIGHT), 100.0);
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}
