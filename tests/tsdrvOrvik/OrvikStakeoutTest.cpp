// The stake-out data block of tsdrvOrvik: header, fields, stations linked both ways, and what the
// reader makes of mangled input.

#include "tests/support/MangledInput.h"
#include "tests/support/ImportOutcome.h"
#include "tests/tsdrvOrvik/OrvikFixture.h"

namespace {

constexpr int32_t kStakeout = 6;
const QByteArray kHeader = "*-*-*-*-*-* DATA BLOCK PUNTI PER RILIEVO *-*-*-*-*-*\r\n";

} // namespace

TEST_F(OrvikDriver, StakeoutHeaderMustBeExact)
{
    HRESULT hr = S_OK;
    QJsonObject job = ImportJson(kStakeout, kHeader.toLower() + "P1;;1;2\r\n", &hr);
    EXPECT_EQ(hr, CO_E_SCM_ERROR);
    EXPECT_TRUE(JsonKnownPoints(job).isEmpty());
    // an empty file, and a header without points, are failures the host hears
    ImportJson(kStakeout, QByteArray(), &hr);
    EXPECT_EQ(hr, DRD_E_NOTHING_READ);
    job = ImportJson(kStakeout, kHeader, &hr);
    EXPECT_EQ(hr, DRD_E_NOTHING_READ);
    // blank lines an editor left in front of the header are passed over
    job = ImportJson(kStakeout, "\r\n  \t\r\n" + kHeader + "P1;;1;2\r\n", &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(JsonKnownPoints(job).size(), 1);
}

TEST_F(OrvikDriver, StakeoutRowsMakeKnownPoints)
{
    const QJsonObject job = ImportJson(kStakeout, kHeader + "P1;;100.5;200.25\r\nP2;X;100.5\r\n"
                                                            "P3 ; T ; 1 ; 2 ; 3 ; 1.2 ; STAKE\r\n;;5;6\r\nP4;;7;8\r\n");
    ASSERT_EQ(JsonKnownPoints(job).size(), 3); // the nameless row ends the block
    const QJsonObject p1 = JsonKnownPoint(job, 0);
    EXPECT_DOUBLE_EQ(JsonValue(p1, 41), 100.5);
    EXPECT_DOUBLE_EQ(JsonValue(p1, 42), 200.25);
    EXPECT_FALSE(HasValue(p1, 43));
    EXPECT_EQ(p1.value("code").toString(), "");
    const QJsonObject p2 = JsonKnownPoint(job, 1);
    EXPECT_EQ(p2.value("altText").toString(), "X");
    EXPECT_FALSE(HasValue(p2, 41));
    // STAKE starts with STA, not ST: a code, no station
    const QJsonObject p3 = JsonKnownPoint(job, 2);
    EXPECT_EQ(p3.value("code").toString(), "STAKE");
    EXPECT_EQ(p3.value("altText").toString(), "T");
    EXPECT_DOUBLE_EQ(JsonValue(p3, 43), 3);
    EXPECT_TRUE(JsonStations(job).isEmpty());
    // the nameless point and P4 after it are told
    EXPECT_EQ(host->UnreadTotal(), 2);
}

TEST_F(OrvikDriver, StakeoutTellsThePointsItCouldNotPlace)
{
    const QByteArray block = kHeader + "S1;;0;0;0;1.50;ST\r\nP2;;10;20;0;1.80;TREE\r\n";
    QByteArray crOnly = block;
    crOnly.replace("\r\n", "\r");
    using namespace std::string_view_literals;
    const auto bytes = [](std::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); };
    struct {
        const char* what;
        QByteArray text;
        int64_t unread;
        const char* knownPoints;
    } const cases[] = {
        {"a well-formed block", block, 0, "S1,P2"},
        // a named row is a known point whatever follows its name
        {"the last row cut short after its name", block + "P3;;1", 0, "S1,P2,P3"},
        {"a point without a name", block + ";;5;6\r\n", 1, "S1,P2"},
        {"a point without a name, no line end", block + "  ;X", 1, "S1,P2"},
        {"points after a point without a name", block + ";;5;6\r\nP4;;7;8\r\nP5;;1;1;1;1;X\r\n", 3, "S1,P2"},
        {"CR-only line ends and a point without a name", crOnly + ";;5;6", 1, "S1,P2"},
        {"points after a blank row", block + "\r\nP4;;7;8\r\n", 1, "S1,P2"},
        {"rows left aside on purpose", block + " ; ;\r\n\r\nEND OF BLOCK\r\n", 0, "S1,P2"},
        // a NUL is a damaged byte: a name holding one is no name, a number or a code holding one
        // is missing, never read as its part around it
        {"a NUL in a point's name",
         block + bytes("P\0"
                       "3;;5;6\r\n"sv),
         1, "S1,P2"},
        {"a NUL at the start of a name", block + bytes("\0P3;;5;6\r\n"sv), 1, "S1,P2"},
        {"a NUL before a coordinate",
         block + bytes("P3;;\0"
                       "5;6\r\n"sv),
         1, "S1,P2,P3"},
    };
    int64_t total = 0;
    for (const auto& c : cases) {
        total += c.unread;
        const int64_t before = host->UnreadTotal();
        const QJsonObject read = ImportJson(kStakeout, c.text);
        EXPECT_EQ(host->UnreadTotal() - before, c.unread) << c.what;
        QStringList names;
        for (const QJsonValue p : JsonKnownPoints(read))
            names << NameOf(p.toObject());
        EXPECT_EQ(names.join(','), c.knownPoints) << c.what;
        // the well-formed rows keep their values whatever came around them
        ASSERT_EQ(JsonStations(read).size(), 1) << c.what;
        EXPECT_DOUBLE_EQ(JsonStation(read, 0).value("instrumentHeight").toDouble(), 1.5) << c.what;
        ASSERT_EQ(JsonObservations(read, 0).size(), 1) << c.what;
        EXPECT_DOUBLE_EQ(JsonObservation(read, 0, 0).value("targetHeight").toDouble(), 1.8) << c.what;
        EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(read, 1), 42), 20) << c.what;
    }
    using TUnread = std::vector<std::pair<QString, int64_t>>;
    EXPECT_EQ(host->Unread(), (TUnread{{"unreadable rows", total}}));
    // the fixture is read whole
    ImportJson(kStakeout, Fixture("stakeout.txt"));
    EXPECT_EQ(host->UnreadTotal(), total);
}

TEST_F(OrvikDriver, StakeoutStationsAreLinkedBothWays)
{
    const QJsonObject job = ImportJson(kStakeout, Fixture("stakeout.txt"));
    ASSERT_EQ(JsonKnownPoints(job).size(), 4);
    ASSERT_EQ(JsonStations(job).size(), 2);
    const QJsonObject s1 = JsonStation(job, 0), s2 = JsonStation(job, 1);
    EXPECT_EQ(NameOf(s1), "S1");
    EXPECT_DOUBLE_EQ(s1.value("instrumentHeight").toDouble(), 1.5);
    ASSERT_EQ(JsonObservations(job, 0).size(), 2); // P3 has no code field: no observation
    const QJsonObject p2 = JsonObservation(job, 0, 0), toS2 = JsonObservation(job, 0, 1);
    EXPECT_EQ(NameOf(p2), "P2");
    EXPECT_DOUBLE_EQ(p2.value("targetHeight").toDouble(), 1.8);
    EXPECT_EQ(p2.value("code").toString(), "TREE");
    EXPECT_EQ(p2.value("linkFlag").toInt(), 1);
    EXPECT_EQ(NameOf(toS2), "S2");
    EXPECT_DOUBLE_EQ(toS2.value("targetHeight").toDouble(), 1.6);
    EXPECT_EQ(toS2.value("code").toString(), "A");
    EXPECT_EQ(s2.value("code").toString(), "A");
    EXPECT_DOUBLE_EQ(s2.value("instrumentHeight").toDouble(), 1.6);
    ASSERT_EQ(JsonObservations(job, 1).size(), 1);
    EXPECT_EQ(NameOf(JsonObservation(job, 1, 0)), "S1");
    EXPECT_DOUBLE_EQ(JsonObservation(job, 1, 0).value("targetHeight").toDouble(), 1.6);
}

TEST_F(OrvikDriver, StakeoutStationIntoAJobWithStationsLinksNothingUntilItsOwn)
{
    TDRJobImp job;
    job.AddStation(u"OLD", nullptr);
    const QByteArray bytes = kHeader + "S1;;0;0;0;;ST\r\nP2;;1;1;0;;X\r\n";
    ASSERT_EQ(Import(kStakeout, bytes, job), S_OK);
    const QJsonObject json = JobToJson(job);
    ASSERT_EQ(JsonStations(json).size(), 2);
    EXPECT_TRUE(JsonObservations(json, 0).isEmpty());
    ASSERT_EQ(JsonObservations(json, 1).size(), 1);
    // no row gave a height: none is set
    EXPECT_TRUE(JsonStation(json, 1).value("instrumentHeight").isNull());
}

TEST_F(OrvikDriver, ReadersSurviveMangledInput)
{
    const QByteArray gsi = ReadWholeFile(TestDataDir() + QStringLiteral("/gsi/station_job.gsi"));
    for (const auto& [model, fixture] :
         {std::pair{kStakeout, Fixture("stakeout.txt")}, {1, gsi}, {8, gsi}, {10, gsi}}) {
        ForEachMangledInput(fixture, [&, model = model](const TMangledInput& input) {
            TDRJobImp job;
            const HRESULT hr = Import(model, input.bytes, job);
            EXPECT_TRUE(hr == S_OK || hr == CO_E_SCM_ERROR || hr == HRESULT(0x7FFF9) || NothingReadFailure(hr, job))
                << model << " " << qPrintable(input.label) << " " << std::hex << hr;
        });
        const std::vector<TMangledInput> variants = LineEndVariants(fixture);
        const QJsonObject first = ImportJson(model, variants.front().bytes);
        EXPECT_FALSE(JsonStations(first).isEmpty()) << model;
        for (const TMangledInput& v : variants)
            EXPECT_EQ(ImportJson(model, v.bytes), first) << model << " " << qPrintable(v.label);
    }
}
