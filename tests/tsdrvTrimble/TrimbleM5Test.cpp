// M5 rows: the writer's 119 columns, FIX names, points left out, and the reader's classes,
// vertical-angle kinds, height rows and station changes.

#include "tests/support/MangledInput.h"
#include "tests/support/ImportOutcome.h"
#include "tests/tsdrvTrimble/TrimbleFixture.h"

namespace {

// Adds a known point and fills it in. The setters carry no name and act on the point just added,
// so AddKnownPoint must come first. Leaving out h gives a point without a height, which the writer
// shows as a blank fourth block.
void AddPoint(TDRJobImp& job, const char16_t* name, const char16_t* code, double e, double n, double h = -1e100)
{
    job.AddKnownPoint(name, nullptr);
    job.SetKnownPointCode(code);
    job.SetKnownPointValue(41, e);
    job.SetKnownPointValue(42, n);
    if (h != -1e100)
        job.SetKnownPointValue(43, h);
}

} // namespace

TEST_F(TrimbleDriver, M5RowsAreWrittenColumnByColumn)
{
    TDRJobImp job;
    AddPoint(job, u"101", u"WALL", 1000.5, 2000);
    AddPoint(job, u"P2", u"TREES AND MORE", -12.25, 3.5, 101.125);
    QByteArray bytes;
    ASSERT_EQ(Export(1, job, bytes), S_OK);
    const QList<QByteArray> rows = bytes.split('\n');
    // Each row ends in \r\n, so splitting at \n gives two rows that keep their \r and an empty
    // piece after the last one.
    ASSERT_EQ(rows.size(), 3);
    // Code and name are set right in 15 and 12 columns: eleven blanks and WALL, then nine blanks
    // and 101. Without a height the fourth block is 22 blanks.
    EXPECT_EQ(rows[0], "For M5|Adr 00001|PI1            WALL         101|X        1000.500 m   |Y        2000.000 m   |"
                       "                      | \r");
    EXPECT_EQ(rows[1], "For M5|Adr 00002|PI1           TREES          P2|X         -12.250 m   |Y           3.500 m   |"
                       "Z         101.125 m   | \r");
}

TEST_F(TrimbleDriver, M5WriterRenamesLongNamesAndLeavesOutWhatDoesNotFit)
{
    TDRJobImp job;
    AddPoint(job, u"BOUNDARYSTONE", u"", 1, 2);       // 13 characters: FIX000000001
    AddPoint(job, u"FIX000000002", u"", 3, 4);        // taken: the next long name skips it
    AddPoint(job, u"BOUNDARYSTONES", u"", 5, 6);      // FIX000000003
    AddPoint(job, u"FAR", u"", 123456789.5, 2);       // 41 of 13 characters does not fit 12 places
    AddPoint(job, u"VERYFAR", u"", 1, 12345678901.5); // 42 of 15 characters
    job.AddKnownPoint(u"NOXY", nullptr);              // no coordinates
    AddPoint(job, u"LAST", u"", 7, 8);
    QByteArray bytes;
    ASSERT_EQ(Export(2, job, bytes), S_OK);
    const QList<QByteArray> rows = bytes.trimmed().split('\n');
    // Seven points go in and four rows come out: FAR, VERYFAR and NOXY are left out whole, and the
    // export still succeeds.
    ASSERT_EQ(rows.size(), 4);
    // The new name fills all twelve columns of the name field; the blanks before it belong to the
    // empty code.
    EXPECT_TRUE(rows[0].contains("   FIX000000001|"));
    EXPECT_TRUE(rows[1].contains("   FIX000000002|"));
    EXPECT_TRUE(rows[2].contains("   FIX000000003|"));
    EXPECT_TRUE(rows[3].startsWith("For M5|Adr 00004|")); // skipped points use no address
    // trimmed() takes off the \r and the blank status character, hence the 1 added back: 118 + 1 =
    // 119.
    for (const QByteArray& r : rows)
        EXPECT_EQ(r.trimmed().size() + 1, 119);

    // what is written reads back as known points of class 12
    const QJsonObject back = ImportJson(1, bytes);
    ASSERT_EQ(JsonKnownPoints(back).size(), 4);
    EXPECT_EQ(NameOf(JsonKnownPoint(back, 3)), "LAST");
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(back, 3), 41), 7);
    EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(back, 3), 42), 8);
}

TEST_F(TrimbleDriver, M5WrittenPointsReadBack)
{
    TDRJobImp job;
    AddPoint(job, u"P2", u"TREES", -12.25, 3.5, 101.125);
    QByteArray bytes;
    ASSERT_EQ(Export(4, job, bytes), S_OK);
    for (int32_t model : {1, 2, 4}) {
        const QJsonObject back = ImportJson(model, bytes);
        ASSERT_EQ(JsonKnownPoints(back).size(), 1) << model;
        const QJsonObject p = JsonKnownPoint(back, 0);
        EXPECT_EQ(NameOf(p), "P2");
        EXPECT_EQ(p.value("code").toString(), "TREES");
        EXPECT_DOUBLE_EQ(JsonValue(p, 41), -12.25);
        EXPECT_DOUBLE_EQ(JsonValue(p, 42), 3.5);
        EXPECT_DOUBLE_EQ(JsonValue(p, 43), 101.125);
    }
}

TEST_F(TrimbleDriver, M5ObservationsFollowTheirStationAndHeights)
{
    const QJsonObject job = ImportJson(1, Fixture("job.m5"));
    ASSERT_EQ(JsonStations(job).size(), 2);
    // a TI row with a new instrument height opens a new station of the same name
    EXPECT_EQ(NameOf(JsonStation(job, 0)), "S1");
    EXPECT_EQ(NameOf(JsonStation(job, 1)), "S1");
    EXPECT_DOUBLE_EQ(JsonStation(job, 0).value("instrumentHeight").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(JsonStation(job, 1).value("instrumentHeight").toDouble(), 1.6);
    ASSERT_EQ(JsonObservations(job, 0).size(), 2);
    const QJsonObject first = JsonObservation(job, 0, 0);
    EXPECT_EQ(first.value("code").toString(), "WALL");
    EXPECT_DOUBLE_EQ(first.value("targetHeight").toDouble(), 1.3);
    EXPECT_NEAR(JsonValue(first, 51), GonToRad(50), 1e-12);
    EXPECT_NEAR(JsonValue(first, 52), GonToRad(100), 1e-12);
    EXPECT_DOUBLE_EQ(JsonValue(first, 54), 100);
    // V3 counts from the horizontal, so 10 gon comes out as 100 - 10 = 90 from the zenith.
    EXPECT_NEAR(JsonValue(JsonObservation(job, 0, 1), 52), GonToRad(90), 1e-12); // V3 of 10 gon
    // h: height difference with the instrument and target heights applied; the 'e' row is gone
    ASSERT_EQ(JsonObservations(job, 1).size(), 1);
    // The expected 1.7 uses 1.6, the instrument height of the second station; a reader that kept
    // the 1.5 of the first would give 1.8 and fail here.
    EXPECT_NEAR(JsonValue(JsonObservation(job, 1, 0), 55), 2.0 - 1.6 + 1.3, 1e-12);
    EXPECT_DOUBLE_EQ(JsonValue(JsonObservation(job, 1, 0), 53), 25);
    // the 118-character row is read; SD, Hz, X is class 0
    ASSERT_EQ(JsonKnownPoints(job).size(), 2);
    EXPECT_EQ(NameOf(JsonKnownPoint(job, 1)), "P10");
}

TEST_F(TrimbleDriver, M5VerticalAngleKindsAndZHeights)
{
    // Each kind must come out as an angle from the zenith. V1 is one already. V2 of 30 gives 100 -
    // 30 = 70, and of 130 gives 130 - 100 = 30. V4 is a slope ratio, so 1.0 is an eighth of a
    // circle, and 100 - 50 = 50 gon remain. The last row checks the unit: 90 deg is 100 gon.
    const struct {
        TM5Block v;
        double expected;
    } angles[] = {{{"V1", "30.0000", "gon"}, GonToRad(30)},
                  {{"V2", "30.0000", "gon"}, GonToRad(70)},
                  {{"V2", "130.0000", "gon"}, GonToRad(30)},
                  {{"V3", "10.0000", "gon"}, GonToRad(90)},
                  {{"V4", "1.0", "    "}, GonToRad(100) - std::atan(1.0)},
                  {{"V1", "90.0000", "deg"}, GonToRad(100)}};
    for (const auto& a : angles) {
        const QJsonObject job =
            ImportJson(1, M5Row(1, "PI1", M5Text("", "S", "P"), {"SD", "10.000", "m"}, {"Hz", "1.0000", "gon"}, a.v));
        EXPECT_NEAR(JsonValue(JsonObservation(job, 0, 0), 52), a.expected, 1e-9) << a.v.type << " " << a.v.value;
    }
    // Z gives a height difference only against a station elevation
    TDRJobImp job;
    // Both heights are given, so the station elevation is the one thing lacking when 55 is found
    // absent.
    const QByteArray rows =
        M5Row(1, "TI", "", {"ih", "1.500", "m"}, {"th", "1.200", "m"}) + "\r\n" +
        M5Row(2, "PI1", M5Text("", "S", "P"), {"HD", "10.000", "m"}, {"Hz", "1.0000", "gon"}, {"Z", "105.000", "m"});
    ASSERT_EQ(Import(1, rows, job), S_OK);
    EXPECT_FALSE(HasValue(JsonObservation(JobToJson(job), 0, 0), 55));
}

TEST_F(TrimbleDriver, M5StationTextsByModelAndHostNamedStations)
{
    // In this text the station takes columns 1 to 5, the point 6 to 11 and the code 12 to 24.
    // Model 22 starts the code at column 14, so it drops the C and O that model 3 keeps.
    const QByteArray obs1 = M5Row(1, "PI1", "ST1  P0001 CODE-OF-POINT", {"SD", "10.000", "m"}, {"Hz", "1.0000", "gon"},
                                  {"V1", "100.0000", "gon"});
    const QJsonObject m3 = ImportJson(3, obs1);
    EXPECT_EQ(NameOf(JsonStation(m3, 0)), "ST1");
    EXPECT_EQ(NameOf(JsonObservation(m3, 0, 0)), "P0001");
    EXPECT_EQ(JsonObservation(m3, 0, 0).value("code").toString(), "CODE-OF-POINT");
    const QJsonObject m22 = ImportJson(22, obs1);
    EXPECT_EQ(NameOf(JsonStation(m22, 0)), "ST1");
    EXPECT_EQ(NameOf(JsonObservation(m22, 0, 0)), "P0001");
    EXPECT_EQ(JsonObservation(m22, 0, 0).value("code").toString(), "DE-OF-POINT");

    // Neither row names a station; both observations must come under a single one rather than open
    // one each.
    const QByteArray noStation =
        M5Row(1, "PI1", M5Text("", "", "A"), {"SD", "1.000", "m"}, {"Hz", "1.0000", "gon"}, {"V1", "100.0000", "gon"}) +
        "\r\n" +
        M5Row(2, "PI1", M5Text("", "", "B"), {"SD", "2.000", "m"}, {"Hz", "2.0000", "gon"}, {"V1", "100.0000", "gon"});
    // From here on host means the imported job and hides the fixture's member of that name.
    const QJsonObject host = ImportJson(1, noStation);
    ASSERT_EQ(JsonStations(host).size(), 1);
    EXPECT_EQ(JsonObservations(host, 0).size(), 2);
}

TEST_F(TrimbleDriver, M5RowLengthsAndBadRows)
{
    // The row has 119 characters, a blank status and no line end. The cases below cut or alter it
    // by position, so they depend on the column layout of M5Row.
    const QByteArray good = M5Row(1, "PI1", M5Text("", "", "P1"), {"X", "1.000", "m"}, {"Y", "2.000", "m"});
    // The first row decides: 118 characters up to the last bar will do, but 117 lose that bar and
    // the file is refused. After a good row a bad one is only passed over, so the good rows on
    // either side of it give 2 points. A line with end stops the reading before the row after it,
    // and a row marked e places nothing.
    const struct {
        const char* label;
        QByteArray bytes;
        HRESULT hr;
        int points;
    } cases[] = {
        {"118 ending in |", good.left(118), S_OK, 1},
        {"117", good.left(117), CO_E_SCM_ERROR, 0},
        {"200", good + QByteArray(81, 'x'), S_OK, 1},
        {"not For M5", "for m5" + good.mid(6), CO_E_SCM_ERROR, 0},
        {"bad address", good.left(11) + "0x001" + good.mid(16), CO_E_SCM_ERROR, 0},
        {"end first", "end\r\n" + good, S_OK, 0},
        {"a good row, then a bad one", good + "\r\nFor M5\r\n" + good, S_OK, 2},
        {"a bad row first", "For M5\r\n" + good, CO_E_SCM_ERROR, 0},
        {"marked e", good.left(118) + "e", S_OK, 0},
    };
    for (const auto& c : cases) {
        HRESULT hr = S_OK;
        const QJsonObject job = ImportJson(1, c.bytes, &hr);
        // A case that expects S_OK may also report that nothing was read, as a file that places no
        // point can; the count on the next line keeps this from hiding a lost point.
        EXPECT_TRUE(hr == c.hr || (c.hr == S_OK && hr == DRD_E_NOTHING_READ)) << c.label;
        EXPECT_EQ(JsonKnownPoints(job).size(), c.points) << c.label;
    }
}

TEST_F(TrimbleDriver, M5ReaderSurvivesMangledInput)
{
    ForEachMangledInput(Fixture("job.m5"), [&](const TMangledInput& input) {
        TDRJobImp job;
        const HRESULT hr = Import(1, input.bytes, job);
        EXPECT_TRUE(hr == S_OK || hr == CO_E_SCM_ERROR || NothingReadFailure(hr, job))
            << qPrintable(input.label) << " " << std::hex << hr;
    });
    const std::vector<TMangledInput> variants = LineEndVariants(Fixture("job.m5"));
    const QJsonObject first = ImportJson(1, variants.front().bytes);
    for (const TMangledInput& v : variants)
        EXPECT_EQ(ImportJson(1, v.bytes), first) << qPrintable(v.label);
}

// A point row whose value is a word, or a length where an angle is due, places nothing and is
// told; a blank value is no fault.
TEST_F(TrimbleDriver, M5RowsWithValuesThatAreNotNumbersAreTold)
{
    const struct {
        const char* label;
        QByteArray row;
        int points;
        int64_t unread;
    } cases[] = {
        {"coordinates", M5Row(1, "PI1", M5Text("", "", "P1"), {"X", "1.000", "m"}, {"Y", "2.000", "m"}), 1, 0},
        {"a word for X", M5Row(1, "PI1", M5Text("", "", "P1"), {"X", "north", "m"}, {"Y", "2.000", "m"}), 0, 1},
        {"a blank Y", M5Row(1, "PI1", M5Text("", "", "P1"), {"X", "1.000", "m"}, {"Y", "", "m"}), 1, 0},
    };
    for (const auto& c : cases) {
        const int64_t before = host->UnreadTotal();
        const QJsonObject job = ImportJson(1, c.row);
        EXPECT_EQ(JsonKnownPoints(job).size(), c.points) << c.label;
        EXPECT_EQ(host->UnreadTotal() - before, c.unread) << c.label;
    }
    // a listing of another instrument is refused with its reason, not read as nonsense
    for (const TMangledInput& input : ForeignLayoutInputs()) {
        HRESULT hr = S_OK;
        const QJsonObject job = ImportJson(1, input.bytes, &hr);
        for (const QString& name : JobNames(job))
            EXPECT_FALSE(NameHasColumnSeparator(name)) << qPrintable(input.label) << ": " << qPrintable(name);
        // A foreign file passes if it is refused or leaves no names at all; reading it in part is
        // not accepted here, as it is for the Topcon lists.
        EXPECT_TRUE(hr == CO_E_SCM_ERROR || JobNames(job).isEmpty()) << qPrintable(input.label);
    }
}

// Rows an editor changed: a code one letter longer moves the blocks after it out of their
// columns, a tab in place of blanks makes the row short, an empty line falls between rows. Such
// a row is told and the rows around it read with their values; the first row that is not blank
// still decides whether the file is M5 at all.
TEST_F(TrimbleDriver, M5RowsOutOfTheirColumnsAreToldAndTheOthersRead)
{
    // Splitting and joining at the same \n gives the fixture back byte for byte. The rows keep
    // their \r, so a replacement row that cuts the end off must bring its own.
    const QList<QByteArray> rows = Fixture("job.m5").split('\n');
    // Works on a copy of the list, so each case changes one row of the fixture and no case sees
    // another's change.
    const auto with = [&](int index, const QByteArray& row) {
        QList<QByteArray> changed = rows;
        changed[index] = row;
        return changed.join('\n');
    };
    const QByteArray point = rows[1]; // "PI1 WALL           S1       101|SD ..."
    // replace() changes its object in place, so each variant starts from a copy of the row.
    const QByteArray longer = QByteArray(point).replace("WALL ", "WALLS ");
    const QByteArray tabbed = QByteArray(point).replace("WALL           ", "WALL\t\t");
    // The row with the longer code is told, yet the same row marked e is not, though its point is
    // missing in both cases. Text beyond column 119 and empty lines cost neither a point nor a
    // count.
    const struct {
        const char* what;
        QByteArray text;
        int64_t unread;
        const char* observations;
    } cases[] = {
        {"as written", rows.join('\n'), 0, "101,102"},
        {"a code one letter longer", with(1, longer), 1, "102"},
        {"a code one letter longer, marked e", with(1, QByteArray(longer).replace("gon | \r", "gon |e\r")), 0, "102"},
        {"a tab for blanks", with(1, tabbed), 1, "102"},
        {"a row cut short", with(1, point.left(60) + "\r"), 1, "102"},
        {"a row that is no M5 row", with(1, "PI1 WALL\r"), 1, "102"},
        {"more after its last column", with(1, point.left(119) + "  (checked)\r"), 0, "101,102"},
        {"an empty line between rows", with(1, "\r\n" + point), 0, "101,102"},
        {"blank lines first", " \t\r\n\r\n" + rows.join('\n'), 0, "101,102"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        HRESULT hr = E_FAIL;
        const QJsonObject job = ImportJson(1, c.text, &hr);
        EXPECT_EQ(hr, S_OK);
        // Inside the lambda a failed ASSERT ends this case only, and the table goes on.
        ASSERT_EQ(JsonStations(job).size(), 2);
        EXPECT_EQ(JsonNames(JsonObservations(job, 0)), c.observations);
        // 102 is the last observation of the first station, at index 1 when 101 was read and at
        // index 0 when its row was lost.
        const QJsonObject p102 = JsonObservation(job, 0, JsonObservations(job, 0).size() - 1);
        EXPECT_NEAR(JsonValue(p102, DRA_HZ), GonToRad(150), 1e-12);
        EXPECT_NEAR(JsonValue(p102, DRA_V), GonToRad(100 - 10), 1e-12);
        // The second station and the known points come from rows no case touches; they show that
        // one bad row neither stops the reading nor spoils later values.
        EXPECT_EQ(JsonNames(JsonObservations(job, 1)), "103");
        EXPECT_DOUBLE_EQ(JsonValue(JsonObservation(job, 1, 0), DRA_HDIST), 25.0);
        EXPECT_EQ(JsonNames(JsonKnownPoints(job)), "P9,P10");
        EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(job, 0), DRA_EAST), 1000.5);
        EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(job, 0), DRA_HEIGHT), 10.125);
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));

    // another kind of file is refused at its first row, blank lines before it or not
    for (const QByteArray& text : {tabbed + "\n" + rows.join('\n'), "\r\n  \r\n" + tabbed + "\n" + rows.join('\n')}) {
        HRESULT hr = S_OK;
        EXPECT_EQ(JsonStations(ImportJson(1, text, &hr)).size(), 0);
        EXPECT_EQ(hr, CO_E_SCM_ERROR);
    }
}
