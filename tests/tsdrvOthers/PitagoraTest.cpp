// Pitagora jobs: the writer's sections, codes and links, and the reader taking them back.

#include "tests/support/MangledInput.h"
#include "tests/support/ImportOutcome.h"
#include "tests/tsdrvOthers/OthersFixture.h"

namespace {

constexpr int32_t kPitagora = 4;

} // namespace

TEST_F(OthersDriver, PitagoraJobIsWrittenAsTheGoldenFile)
{
    host->AddAnswer("Pitagora", "  ROAD  ");
    TDRJobImp job;
    LoadJob("job.json", job);
    QByteArray bytes;
    ASSERT_EQ(Export(kPitagora, job, bytes), S_OK);
    EXPECT_EQ(bytes, Fixture("job.pit"));
}

TEST_F(OthersDriver, PitagoraJobWithoutStations)
{
    host->AddAnswer("Pitagora", "EMPTY");
    TDRJobImp job;
    QByteArray bytes;
    ASSERT_EQ(Export(kPitagora, job, bytes), S_OK);
    EXPECT_EQ(bytes, "EMPTY\r\nSTAZIONI\r\nPUNTI\r\nCOLLEGAMENTI AVANTI\r\nCOLLEGAMENTI INDIETRO\r\nCOMMENTI\r\n"
                     "STAZ. BASE\r\n0.000|0.000|0.000|0.0000\r\nDISEGNO\r\nEND\r\n");
}

TEST_F(OthersDriver, PitagoraRefusesAStationWithMorePointsThanItsCodes)
{
    host->AddAnswer("Pitagora", "BIG");
    TDRJobImp job;
    job.AddStation(u"S1", nullptr);
    for (int i = 0; i < 1000; ++i)
        job.AddMeasuredPoint(QString::number(i).toStdU16String().c_str(), nullptr);
    QByteArray bytes;
    EXPECT_EQ(Export(kPitagora, job, bytes), CO_E_SCM_ERROR);
    EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(OthersDriver, PitagoraJobReadsBack)
{
    const QJsonObject job = ImportJson(kPitagora, Fixture("job.pit"));
    ASSERT_EQ(JsonStations(job).size(), 3);
    EXPECT_EQ(NameOf(JsonStation(job, 0)), "1000");
    EXPECT_EQ(JsonStation(job, 0).value("altText").toString(), "7");
    EXPECT_DOUBLE_EQ(JsonStation(job, 0).value("instrumentHeight").toDouble(), 1.55);
    ASSERT_EQ(JsonObservations(job, 0).size(), 2);
    const QJsonObject p1 = JsonObservation(job, 0, 0);
    EXPECT_EQ(NameOf(p1), "1001");
    EXPECT_EQ(p1.value("altText").toString(), "TREE");
    EXPECT_NEAR(JsonValue(p1, 51), 0.5, 1e-6);
    EXPECT_NEAR(JsonValue(p1, 52), 1.5, 1e-6);
    EXPECT_DOUBLE_EQ(JsonValue(p1, 54), 25.5);
    EXPECT_EQ(NameOf(JsonObservation(job, 0, 1)), "3000"); // the forward link names the linked station
    // the backward link: no slope distance, so the horizontal one
    const QJsonObject back = JsonObservation(job, 1, 1);
    EXPECT_EQ(NameOf(back), "1000");
    EXPECT_DOUBLE_EQ(JsonValue(back, 53), 12);
    EXPECT_FALSE(HasValue(back, 54));
}

TEST_F(OthersDriver, PitagoraReaderSectionsAndComments)
{
    const QJsonObject job = ImportJson(kPitagora, "JOB\r\nStazioni\r\n1000|1.5|7\r\n2000|1.6|0\r\nUNKNOWN\r\n"
                                                  "1001|0|10|100|50|1.3|T|1.5|9|0|0|0|0|\r\nPunti\r\n"
                                                  "2001|0||100|50|1.3|7|1.5|9|0|0|0|0|\r\n2002|0|1|2\r\n"
                                                  "COMMENTI\r\n7|BOUNDARY\r\n|x\r\n");
    ASSERT_EQ(JsonStations(job).size(), 2);
    EXPECT_TRUE(JsonObservations(job, 0).isEmpty()); // read while the unknown header was in force
    ASSERT_EQ(JsonObservations(job, 1).size(), 1);   // the short row is passed over
    const QJsonObject p = JsonObservation(job, 1, 0);
    EXPECT_DOUBLE_EQ(JsonValue(p, 53), 9);
    EXPECT_EQ(p.value("code").toString(), "BOUNDARY");
    EXPECT_EQ(JsonStation(job, 0).value("code").toString(), "BOUNDARY");
    EXPECT_EQ(JsonStation(job, 1).value("code").toString(), "");
}

TEST_F(OthersDriver, PitagoraReaderSurvivesMangledInput)
{
    ForEachMangledInput(Fixture("job.pit"), [&](const TMangledInput& input) {
        TDRJobImp job;
        const HRESULT hr = Import(kPitagora, input.bytes, job);
        EXPECT_TRUE(hr == S_OK || NothingReadFailure(hr, job)) << qPrintable(input.label);
    });
    const std::vector<TMangledInput> variants = LineEndVariants(Fixture("job.pit"));
    const QJsonObject first = ImportJson(kPitagora, variants.front().bytes);
    for (const TMangledInput& v : variants)
        EXPECT_EQ(ImportJson(kPitagora, v.bytes), first) << qPrintable(v.label);
}

// Station, point and link rows of which nothing can be placed are told to the host; headers,
// comments and the rows the reader leaves aside are not, and the whole rows keep their values.
TEST_F(OthersDriver, PitagoraTellsTheRowsItCouldNotPlace)
{
    const QByteArray stations = "ROAD\r\nSTAZIONI\r\n1000|1.550|7\r\n2000|1.600|0\r\n";
    const QByteArray points =
        "PUNTI\r\n1001|0|25.500|95.4930|31.8310|1.300|TREE|1.550||100.0000|110.000|200.000|51.000|\r\n";
    const QByteArray links = "COLLEGAMENTI AVANTI\r\n1000|0|2000|40.000|98.6761|63.6620|1.600|1.550||||||0.0000\r\n"
                             "COLLEGAMENTI INDIETRO\r\n2000|1000||101.8592|190.9859|1.400|0.000|12.000||||\r\n";
    const QByteArray end = "COMMENTI\r\n7|PILLAR\r\nSTAZ. BASE\r\n100.000|200.000|50.000|0.0000\r\nDISEGNO\r\nEND\r\n";
    const QByteArray job = stations + points + links + end;
    QByteArray crOnly = job;
    crOnly.replace("\r\n", "\r");
    const QByteArray point2 = "1002|0|30.000|100.0000|50.0000|1.300|0|1.550||||||\r\n";
    using namespace std::string_view_literals;
    const auto bytes = [](std::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); };
    struct {
        const char* what;
        QByteArray text;
        int64_t unread;
        int observations; // of the first station
    } const cases[] = {
        {"a well-formed job", job, 0, 2},
        {"the last point row cut short", stations + points + "1002|0|30.000|100.00\r\n", 1, 1},
        {"the last point row cut short, no line end", stations + points + "1002|0|30.000|100.00", 1, 1},
        {"the last point row cut before its first separator", stations + points + "1002", 1, 1},
        {"the last station row cut short", stations + "3000|1.4", 1, 0},
        {"the last station row cut before its first separator, a blank row after it", stations + "3000\r\n\r\n", 1, 0},
        {"a header cut short", stations + points + "COLLEGAMENTI AV", 0, 1},
        {"CR-only line ends, the last link row cut short", crOnly.left(crOnly.indexOf("COMMENTI")) + "2000|1000||10", 1,
         2},
        {"link rows too short",
         stations + points +
             "COLLEGAMENTI AVANTI\r\n1000|0|2000|40.000\r\n"
             "COLLEGAMENTI INDIETRO\r\n2000|1000|\r\n" +
             end,
         2, 1},
        {"points of a station not read",
         stations + points + "5001|0|1|2|3|4|X|5||||||\r\n" + links +
             "COLLEGAMENTI INDIETRO\r\n9000|1000||1|2|3|4|5||||\r\n" + end,
         2, 2},
        // a point row without its code is named by nothing, but its values are kept under station 1000
        {"a point row without its code",
         stations + points + "|0|30.000|100.0000|50.0000|1.300|0|1.550||||||\r\n" + links + end, 0, 3},
        // a stray line of signs no header has, and a blank line, among the stations: neither ends
        // the section (the stray line is told); a word alone is a header of a part not read
        {"a stray line among the stations",
         "ROAD\r\nSTAZIONI\r\n1000|1.550|7\r\n;7'0^'r=\r\n2000|1.600|0\r\n" + points + links + end, 1, 2},
        // a NUL is a damaged byte: a point's code (its name) holding one names no station (never
        // the first) and no point, and the row places nothing; its text holding one is missing;
        // either is told
        {"a NUL in a point's code",
         stations + points +
             bytes("2\0"
                   "01|0|30.000|100.0000|50.0000|1.300|0|1.550||||||\r\n"sv) +
             links + end,
         1, 2},
        {"a letter for a point's code's first digit",
         stations + points + "x001|0|30.000|100.0000|50.0000|1.300|0|1.550||||||\r\n" + links + end, 1, 2},
        {"a NUL in a point's text",
         stations + points + bytes("1002|0|30.000|100.0000|50.0000|1.300|T\0E|1.550||||||\r\n"sv) + links + end, 1, 3},
        {"a blank line among the stations",
         "ROAD\r\nSTAZIONI\r\n1000|1.550|7\r\n\r\n2000|1.600|0\r\n" + points + links + end, 0, 2},
        {"rows left aside on purpose",
         stations + "\r\n" + "STAZIONI\r\n" + points + point2 + links +
             "COMMENTI\r\n|ORPHAN\r\n7|\r\n7|PILLAR\r\nSTAZ. BASE\r\n1|2|3|4\r\nDISEGNO\r\n1|2|3\r\n"
             "ALTRO\r\n1003|0|1|2|3|4|X|5||||||\r\nEND\r\n1004|0|1|2|3|4|X|5||||||\r\n",
         0, 3},
    };
    int64_t total = 0;
    for (const auto& c : cases) {
        total += c.unread;
        const int64_t before = host->UnreadTotal();
        const QJsonObject read = ImportJson(kPitagora, c.text);
        EXPECT_EQ(host->UnreadTotal() - before, c.unread) << c.what;
        ASSERT_GE(JsonStations(read).size(), 2) << c.what;
        EXPECT_DOUBLE_EQ(JsonStation(read, 0).value("instrumentHeight").toDouble(), 1.55) << c.what;
        EXPECT_EQ(JsonStation(read, 0).value("altText").toString(), "7") << c.what;
        EXPECT_DOUBLE_EQ(JsonStation(read, 1).value("instrumentHeight").toDouble(), 1.6) << c.what;
        ASSERT_EQ(JsonObservations(read, 0).size(), c.observations) << c.what;
        if (c.observations == 0)
            continue;
        const QJsonObject p1 = JsonObservation(read, 0, 0);
        EXPECT_EQ(NameOf(p1), "1001") << c.what;
        EXPECT_EQ(p1.value("altText").toString(), "TREE") << c.what;
        EXPECT_DOUBLE_EQ(JsonValue(p1, 54), 25.5) << c.what;
        EXPECT_DOUBLE_EQ(p1.value("targetHeight").toDouble(), 1.3) << c.what;
    }
    using TUnread = std::vector<std::pair<QString, int64_t>>;
    EXPECT_EQ(host->Unread(), (TUnread{{"unreadable rows", total}}));

    // drdtool imports the rows it could place and says that it could not read them all
    const TProcessRun cut =
        RunDrdtool({"import", "tsdrvOthers", "4", WriteHomeFile("pitagora-cut.pit", stations + points + "1002|0|30")});
    EXPECT_EQ(cut.code, 3) << qPrintable(cut.err);
    EXPECT_EQ(QJsonDocument::fromJson(cut.out).object().value("stations").toArray().size(), 2) << cut.out.constData();
    EXPECT_TRUE(cut.err.contains("  1 unreadable rows")) << qPrintable(cut.err);
}
