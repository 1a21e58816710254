// The observation files of tsdrvOthers: field layouts, the face rule and station changes.

#include "tests/support/MangledInput.h"
#include "tests/support/ImportOutcome.h"
#include "tests/support/ReadTable.h"
#include "tests/tsdrvOthers/OthersFixture.h"

namespace {

constexpr int32_t kOvd = 1, kHiTarget = 2, kCsv = 3, kZeiss = 5;

QByteArray Measurement(const char* label, const char* point, const char* sd, const char* hz, const char* v)
{
    return ZeissRow({{8, label}, {22, point}, {28, "CODE"}, {39, sd}, {54, hz}, {70, v}});
}

QByteArray Input(const char* target, const char* instrument)
{
    return ZeissRow({{8, "INPUT"}, {39, target}, {54, instrument}});
}

} // namespace

TEST_F(OthersDriver, CsvStationsChangeWithNameOrInstrumentHeight)
{
    const QJsonObject job = ImportJson(kCsv, Fixture("field.csv"));
    ASSERT_EQ(JsonStations(job).size(), 3);
    EXPECT_EQ(NameOf(JsonStation(job, 1)), "A");
    EXPECT_DOUBLE_EQ(JsonStation(job, 1).value("instrumentHeight").toDouble(), 1.6);
    const QJsonObject p1 = JsonObservation(job, 0, 0);
    EXPECT_EQ(p1.value("code").toString(), "TREE");
    EXPECT_NEAR(JsonValue(p1, 51), GonToRad(100), 1e-12);
    EXPECT_NEAR(JsonValue(p1, 52), GonToRad(95), 1e-12);
    EXPECT_DOUBLE_EQ(JsonValue(p1, 54), 50);
    EXPECT_DOUBLE_EQ(p1.value("targetHeight").toDouble(), 1.3);
    // seven fields: no code; beyond pi the angles are face 2
    const QJsonObject p2 = JsonObservation(job, 0, 1);
    EXPECT_EQ(p2.value("code").toString(), "");
    EXPECT_NEAR(JsonValue(p2, 152), GonToRad(305), 1e-12);
    EXPECT_NEAR(JsonValue(p2, 151), GonToRad(200), 1e-12);
    EXPECT_EQ(JsonObservation(job, 1, 0).value("code").toString(), ""); // an empty eighth field
    EXPECT_EQ(NameOf(JsonStation(job, 2)), "B");
}

TEST_F(OthersDriver, OvdRowsAndShortRows)
{
    const QJsonObject job = ImportJson(kOvd, "S1,P1,10.0000,250.0000,33.3,1.45,1.2,PEG\r\nS1,P2,1,2,3,1.45\r\n"
                                             ",P3,1,2,3,1.45,1.2\r\n");
    ASSERT_EQ(JsonStations(job).size(), 2);
    ASSERT_EQ(JsonObservations(job, 0).size(), 1);
    const QJsonObject p1 = JsonObservation(job, 0, 0);
    EXPECT_NEAR(JsonValue(p1, 152), GonToRad(250), 1e-12);
    EXPECT_NEAR(JsonValue(p1, 151), GonToRad(10), 1e-12);
    EXPECT_EQ(p1.value("code").toString(), "PEG");
    EXPECT_DOUBLE_EQ(JsonStation(job, 0).value("instrumentHeight").toDouble(), 1.45);
    // a file whose first station has no name gives its rows nowhere to go
    const QJsonObject nameless = ImportJson(kOvd, ",P3,1,2,3,1.45,1.2\r\n");
    EXPECT_TRUE(JsonStations(nameless).isEmpty());
}

TEST_F(OthersDriver, HiTargetRecordsNeedACompleteStation)
{
    const QJsonObject job = ImportJson(kHiTarget, "STA     ST1,0,0,0,200.5,100.25,10,1.55\r\n"
                                                  "SD      P1,100.0000,95.0000,12.5,0,0,0,1.3\r\n"
                                                  "STA     ST2,0,0,0,1,2\r\n"
                                                  "SD      P2,1,2,3,0,0,0,1.3\r\n"
                                                  "sd      P3,1,2,3,0,0,0,1.3\r\n"
                                                  "STA     ST3,0,0,0,1,2,3,1.5\r\n"
                                                  "SD      P4,1,2,3,0,0,0,1.3\r\n");
    // the incomplete ST2 still opens a station, marked damaged: P2 and P3 stay with it, off ST1
    ASSERT_EQ(JsonStations(job).size(), 3);
    EXPECT_TRUE(JsonStation(job, 1).value("damaged").toBool());
    EXPECT_EQ(JsonNames(JsonObservations(job, 1)), "P2,P3");
    const QJsonObject st = JsonStation(job, 0);
    EXPECT_DOUBLE_EQ(JsonValue(st, 41), 100.25);
    EXPECT_DOUBLE_EQ(JsonValue(st, 42), 200.5);
    EXPECT_DOUBLE_EQ(JsonValue(st, 43), 10);
    EXPECT_DOUBLE_EQ(st.value("instrumentHeight").toDouble(), 1.55);
    ASSERT_EQ(JsonObservations(job, 0).size(), 1);
    EXPECT_NEAR(JsonValue(JsonObservation(job, 0, 0), 52), GonToRad(95), 1e-12);
    EXPECT_DOUBLE_EQ(JsonObservation(job, 0, 0).value("targetHeight").toDouble(), 1.3);
    ASSERT_EQ(JsonObservations(job, 2).size(), 1);
    EXPECT_EQ(NameOf(JsonStation(job, 2)), "ST3");
    EXPECT_EQ(NameOf(JsonObservation(job, 2, 0)), "P4");
}

TEST_F(OthersDriver, ZeissInputRowsChangeTheHeights)
{
    const QByteArray bytes = Measurement("ST1", "P0", "5.000", "1.0000", "100.0000") + Input("1.300", "1.500") +
                             Measurement("ST1", "P1", "10.000", "50.0000", "99.0000") +
                             Measurement("ST1", "P2", "11.000", "60.0000", "301.0000") +
                             ZeissRow({{1, "END"}, {8, "ST1"}, {22, "P9"}}) + Input("1.200", "1.600") +
                             Measurement("st1", "P3", "12.000", "70.0000", "98.0000") + "\r\n";
    const QJsonObject job = ImportJson(kZeiss, bytes);
    ASSERT_EQ(JsonStations(job).size(), 3);
    // rows before the first INPUT row have no heights
    EXPECT_TRUE(JsonStation(job, 0).value("instrumentHeight").isNull());
    EXPECT_DOUBLE_EQ(JsonStation(job, 1).value("instrumentHeight").toDouble(), 1.5);
    ASSERT_EQ(JsonObservations(job, 1).size(), 2);
    const QJsonObject p1 = JsonObservation(job, 1, 0);
    EXPECT_DOUBLE_EQ(p1.value("targetHeight").toDouble(), 1.3);
    EXPECT_DOUBLE_EQ(JsonValue(p1, 54), 10);
    EXPECT_EQ(p1.value("code").toString(), "CODE");
    EXPECT_NEAR(JsonValue(JsonObservation(job, 1, 1), 152), GonToRad(301), 1e-12);
    EXPECT_DOUBLE_EQ(JsonStation(job, 2).value("instrumentHeight").toDouble(), 1.6);
    EXPECT_EQ(JsonObservations(job, 2).size(), 1); // the END row and the blank line add nothing
}

TEST_F(OthersDriver, ObservationReadersSurviveMangledInput)
{
    const struct {
        int32_t model;
        QByteArray fixture;
    } readers[] = {{kCsv, Fixture("field.csv")},
                   {kOvd, "S1,P1,10.0000,250.0000,33.3,1.45,1.2,PEG\r\nS2,P2,1,2,3,1.45,1\r\n"},
                   {kHiTarget, "STA     ST1,0,0,0,200.5,100.25,10,1.55\r\nSD      P1,100,95,12.5,0,0,0,1.3\r\n"},
                   {kZeiss, Input("1.300", "1.500") + Measurement("ST1", "P1", "10.000", "50.0000", "99.0000")}};
    for (const auto& r : readers) {
        ForEachMangledInput(r.fixture, [&](const TMangledInput& input) {
            TDRJobImp job;
            const HRESULT hr = Import(r.model, input.bytes, job);
            EXPECT_TRUE(hr == S_OK || NothingReadFailure(hr, job)) << r.model << " " << qPrintable(input.label);
        });
        const std::vector<TMangledInput> variants = LineEndVariants(r.fixture);
        const QJsonObject first = ImportJson(r.model, variants.front().bytes);
        EXPECT_FALSE(JsonStations(first).isEmpty()) << r.model;
        for (const TMangledInput& v : variants)
            EXPECT_EQ(ImportJson(r.model, v.bytes), first) << r.model << " " << qPrintable(v.label);
    }
}

// A file of another layout: every row counted as unreadable and nothing placed, or a clean read;
// never a station or point named across a column separator.
TEST_F(OthersDriver, FilesOfAnotherLayoutAreCountedNotReadAsNonsense)
{
    for (const int32_t model : {kOvd, kHiTarget, kCsv, kZeiss}) {
        for (const TMangledInput& input : ForeignLayoutInputs()) {
            if (model == kCsv && input.label == "others/field.csv")
                continue; // its own format
            HRESULT hr = E_FAIL;
            const QJsonObject job = ImportJson(model, input.bytes, &hr);
            EXPECT_TRUE(hr == S_OK || hr == DRD_E_NOTHING_READ) << model << " " << qPrintable(input.label);
            for (const QString& name : JobNames(job))
                EXPECT_FALSE(NameHasColumnSeparator(name))
                    << model << " " << qPrintable(input.label) << ": " << qPrintable(name);
        }
    }
    // the listing of the other instrument: all six rows told, nothing placed
    const int64_t before = host->UnreadTotal();
    const QJsonObject job = ImportJson(kZeiss, ReadWholeFile(TestDataDir() + "/foreign/zeiss_r5.txt"));
    EXPECT_TRUE(JsonStations(job).isEmpty());
    EXPECT_EQ(host->UnreadTotal() - before, 6);
    ASSERT_FALSE(host->Unread().empty());
    EXPECT_EQ(host->Unread().front().first, "unreadable rows");
}

// Rows that cannot hold an observation of the layout are counted; blank rows, END rows and the
// records the format has besides are not.
TEST_F(OthersDriver, RowsThatHoldNoObservationAreCounted)
{
    using namespace std::string_view_literals;
    const auto bytes = [](std::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); };
    const struct {
        int32_t model;
        QByteArray text;
        int observations;
        int64_t unread;
    } cases[] = {
        {kCsv, "A;1.500;P1;1.300;100.0000;95.0000;50.000\r\n\r\nA;1.500;P2\r\nA;1.500;P3;1.300;abc;95.0000;50.000\r\n",
         1, 2},
        {kOvd, "S1,P1,10,250,33.3,1.45,1.2\r\nS1,P2,10 m,250,33.3,1.45,1.2\r\n", 1, 1},
        // a number beyond what a job holds would reach it as no value: the row is told instead
        {kCsv, "A;1.500;P1;1.300;100.0000;95.0000;1e300\r\nA;1.500;P2;-1e39;100.0000;95.0000;5\r\n", 0, 2},
        {kHiTarget,
         "JOB     X\r\nSTA     ST1,0,0,0,200.5,100.25,10,1.55\r\nSD      P1,100,95,12.5,0,0,0,1.3\r\n"
         "SD      P2,x,95,12.5,0,0,0,1.3\r\nSTA     ST2,0\r\nSD      P3,100,95,12.5,0,0,0,1.3\r\n",
         2, 2}, // P3 stays with the damaged station the short row opened
        {kZeiss,
         Input("1.300", "1.500") + Measurement("ST1", "P1", "10.000", "50.0000", "99.0000") + ZeissRow({{1, "END"}}) +
             "\r\n" + Measurement("ST1", "P2", "10.000", "50.0000", "12.5 m") +
             ZeissRow({{8, "ST1"}, {22, "P3"}, {39, "10.000"}}) + Input("x", "1.5"),
         1, 3},
        // a NUL is a damaged byte, never a blank: at a number's edge, in a point's or a station's
        // name or a code, the row is told and never read as the part around it
        {kCsv,
         bytes("A;1.500;P1;1.300;\0"
               "00.0000;95.0000;50.000\r\nA;1.500;P\0;1.300;100.0000;95.0000;50.000\r\n"
               "A\0;1.500;P3;1.300;100.0000;95.0000;50.000\r\nA;1.500;P4;1.300;100.0000;95.0000;50.00\0\r\n"
               "A;1.500;P5;1.300;100.0000;95.0000;50.000\r\n"sv),
         1, 4},
        {kOvd, bytes("S1,P1,10,250,33.3,1.45,1.2,TR\0E\r\nS1,P2,10,250,33.3,1.45,1.2\r\n"sv), 1, 1},
    };
    for (const auto& c : cases) {
        const int64_t before = host->UnreadTotal();
        const QJsonObject job = ImportJson(c.model, c.text);
        int observations = 0;
        for (int st = 0; st < JsonStations(job).size(); ++st)
            observations += int(JsonObservations(job, st).size());
        EXPECT_EQ(observations, c.observations) << c.model;
        EXPECT_EQ(host->UnreadTotal() - before, c.unread) << c.model;
    }
}

TEST(OthersDrdtool, AFileOfAnotherLayoutExitsThreeWithTheCount)
{
    const TProcessRun r = RunDrdtool({"import", "tsdrvOthers", "5", TestDataDir() + "/foreign/zeiss_r5.txt"});
    EXPECT_EQ(r.code, 3) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("  6 unreadable rows")) << qPrintable(r.err);
    EXPECT_TRUE(QJsonDocument::fromJson(r.out).object().value("stations").toArray().isEmpty()) << r.out.constData();

    const TProcessRun csv = RunDrdtool({"import", "tsdrvOthers", "3", TestDataDir() + "/others/field.csv"});
    EXPECT_EQ(csv.code, 0) << qPrintable(csv.err);
}
