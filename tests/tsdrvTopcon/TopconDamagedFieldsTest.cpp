// A byte a cable or a card damaged in a Topcon file: a NUL or a letter in a number, a NUL in a
// name, a code or a record's type or keyword. The damaged field is left out (a name with what it
// carried) and the record told; a NUL is never dropped so that the rest reads as a shorter
// number, and a name or code is never cut at it.

#include "tests/support/DamagedFieldCase.h"
#include "tests/tsdrvTopcon/TopconFixture.h"

namespace {

// The parts of the fixtures' jobs the cases change.
const QByteArray kGts7C = R"("values":{"51":0.19392423132079073,"52":1.5514032753442868,"54":45.678})";
const QByteArray kGts7F = R"("values":{"51":0.7853981633974483,"52":1.413716694115407,"54":10})";
const QByteArray kGts6P2 = R"({"altText":"","code":"FENCE","extraTexts":{},"flag":0,"linkFlag":0,"name":"P2","remark":"",)"
                           R"("targetHeight":1.4,"values":{"51":3.141592653589793,"52":1.5550883635269477,"54":22}},)";

} // namespace

TEST_F(Topcon, DamagedFieldsAreLeftOutAndTheirRecordsTold)
{
    const QByteArray nul(1, '\0');
    const TDamagedFieldCase cases[] = {
        // GTS-7
        {"gts7: NUL for a first digit", 1, "raw.gt7", "SD 12.3456", "SD " + nul + "2.3456", 1, kGts7C,
         R"("values":{"52":1.5514032753442868,"54":45.678})"},
        {"gts7: NUL for a last digit", 1, "raw.gt7", "45.678", "45.67" + nul, 1, kGts7C,
         R"("values":{"51":0.19392423132079073,"52":1.5514032753442868})"},
        {"gts7: letter for a first digit", 9, "raw.gt7", "45.678", "x5.678", 1, kGts7C,
         R"("values":{"51":0.19392423132079073,"52":1.5514032753442868})"},
        {"gts7: NUL in a code", 16, "raw.gt7", "WALL", "WA" + nul + "LL", 1, R"("code":"WALL")", R"("code":"")"},
        {"gts7: NUL in a station code", 17, "raw.gt7", "BASE", "BA" + nul + "SE", 1, R"("code":"BASE")",
         R"("code":"")"},
        // the point goes out of the job with the observation after it, which never reaches the
        // point before
        {"gts7: NUL in a point name", 1, "raw.gt7", "FS F,", "FS F" + nul + ",", 1,
         R"({"altText":"","code":"","extraTexts":{},"flag":0,"linkFlag":0,"name":"F","remark":"","targetHeight":1.3,)" +
             kGts7F + "}",
         ""},
        {"gts7: NUL in a keyword", 1, "raw.gt7", "SD 50.0000", "S" + nul + " 50.0000", 1, "," + kGts7F,
         R"(,"values":{})"},
        // GTS-6: the NUL stays in its field, which keeps its columns
        {"gts6: NUL for a digit of a distance", 4, "survey.gt6", "?000022000m", "?00002200" + nul + "m", 1,
         R"(,"54":22})", "}"},
        {"gts6: NUL for the first digit of an angle", 5, "survey.gt6", "m099000002000000g",
         "m" + nul + "99000002000000g", 1, R"("52":1.5550883635269477,)", ""},
        {"gts6: NUL in a point code", 4, "survey.gt6", "*FENCE", "*FE" + nul + "NCE", 1, R"("code":"FENCE")",
         R"("code":"")"},
        {"gts6: NUL in a station code", 6, "survey.gt6", "(BASE", "(BA" + nul + "SE", 1, R"("code":"BASE")",
         R"("code":"")"},
        {"gts6: NUL in a point name", 4, "survey.gt6", "+P2_", "+P" + nul + "2_", 1, kGts6P2, ""},
        {"gts6: NUL for a record type", 4, "survey.gt6", "_+P2_", "_" + nul + "P2_", 1, kGts6P2, ""},
        // the record's lengths are in a unit that is not known: left out
        {"gts6: NUL for a unit letter", 4, "survey.gt6", "000022000m", "000022000" + nul, 1, R"(,"54":22})", "}"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const TDamagedFieldCase& c) {
        const QByteArray fixture = Fixture(c.fixture);
        const QByteArray expected = ExpectedDamagedJson(c, ImportJson(c.model, fixture));
        HRESULT hr = E_FAIL;
        const QByteArray job = CompactJson(ImportJson(c.model, DamagedBytes(fixture, c.from, c.to), &hr));
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(job.toStdString(), expected.toStdString());
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}

// The lists of models 2 and 3: a name, code, text or label with a NUL.
TEST_F(Topcon, ListsTellDamagedNamesCodesAndLabels)
{
    const QByteArray nul(1, '\0');
    const QByteArray gs = "\x1d";
    const QByteArray records = "S|" + gs + "ST1" + gs + "BASE" + gs + "1.500" + gs + gs + gs + "1000.000" + gs +
                               "5000.000" + gs + "100.000" + gs + "\r\nP|" + gs + "P1" + gs + "WALL" + gs + "1.300" + gs +
                               "12.3456" + gs + "98.7654" + gs + "45.678\r\n";
    const QByteArray fixed = "101        12          1000.000    5000.000  100.000 FENCE                    \r\n"
                             "104                    1020.000    5020.000  102.500 TREE                     \r\n";
    const struct {
        const char* what;
        int32_t model;
        QByteArray text;
        int64_t unread;
        const char* names;
        const char* codes; // of the station and points, or of the known points
    } cases[] = {
        {"records as written", 2, records, 0, "ST1,P1", "BASE,WALL"},
        {"a NUL in a label", 2, QByteArray(records).replace("P|", "P" + nul), 1, "ST1", "BASE"},
        {"a NUL for a label", 2, QByteArray(records).replace("P|", nul + "|"), 1, "ST1", "BASE"},
        {"a NUL in a point name", 2, QByteArray(records).replace("P1", "P" + nul + "1"), 1, "ST1", "BASE"},
        {"a NUL in a point code", 2, QByteArray(records).replace("WALL", "WA" + nul + "LL"), 1, "ST1,P1", "BASE,"},
        {"a NUL in a station code", 2, QByteArray(records).replace("BASE", "B" + nul + "ASE"), 1, "ST1,P1", ",WALL"},
        {"a list as written", 3, fixed, 0, "101,104", "12,TREE"},
        {"a NUL in a name", 3, QByteArray(fixed).replace("104 ", "1" + nul + "4 "), 1, "101", "12"},
        {"a NUL in a code", 3, QByteArray(fixed).replace("TREE", "TR" + nul + "E"), 1, "101,104", "12,"},
        {"a NUL in a code number's text", 3, QByteArray(fixed).replace("FENCE", "FE" + nul + "CE"), 1, "101,104",
         "12,TREE"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        const QJsonObject job = ImportJson(c.model, c.text);
        EXPECT_EQ(JobNames(job).join(','), c.names);
        QStringList codes;
        for (const QJsonValue& st : JsonStations(job)) {
            codes << st.toObject().value("code").toString();
            for (const QJsonValue& o : st.toObject().value("observations").toArray())
                codes << o.toObject().value("code").toString();
        }
        for (const QJsonValue& k : JsonKnownPoints(job))
            codes << k.toObject().value("code").toString();
        EXPECT_EQ(codes.join(','), c.codes);
        for (const QString& name : JobNames(job))
            EXPECT_FALSE(name.contains(QChar(0)));
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}

// A file of another layout read as GTS-7 has no keyword of it: nothing is read, and the host hears
// that no row was of this layout (its rows are not each told as damaged records).
TEST_F(Topcon, Gts7ReadsNoRowOfAnotherLayout)
{
    for (const char* fixture : {"survey.gt6", "coords.txt", "records.txt"}) {
        const int64_t before = host->UnreadTotal();
        HRESULT hr = S_OK;
        const QJsonObject job = ImportJson(1, Fixture(fixture), &hr);
        EXPECT_EQ(hr, DRD_E_NOTHING_READ) << fixture;
        EXPECT_EQ(host->UnreadTotal(), before) << fixture;
        EXPECT_TRUE(JobNames(job).isEmpty()) << fixture;
    }
}

// A record that opens a station or a point and could not be read whole (its name, its type byte
// or keyword, its label or numbers damaged) still opens one, damaged: what follows it goes to
// it, never to the station or point before, and nothing is placed from it. The record is told once.
TEST_F(Topcon, ADamagedStationOrPointKeepsWhatFollowsOffItsNeighbour)
{
    const QByteArray gts6 = Fixture("survey.gt6") +
                            "_'ST2_(TOP_)1.600_+P4_ ?000005000m100000003000000g000005000_,1.400_\r\n";
    const QByteArray gts7 = Fixture("raw.gt7");
    const QByteArray gs = "\x1d";
    const QByteArray records = "S|" + gs + "ST1" + gs + "BASE" + gs + "1.500" + gs + gs + gs + "1000.000" + gs +
                               "5000.000" + gs + "100.000" + gs + "\r\nP|" + gs + "P1" + gs + "WALL" + gs + "1.300" +
                               gs + "12.3456" + gs + "98.7654" + gs + "45.678\r\nS|" + gs + "ST2" + gs + "TOP" + gs +
                               "1.600" + gs + gs + gs + "1010.000" + gs + "5010.000" + gs + "101.000" + gs +
                               "\r\nP|" + gs + "P2" + gs + gs + "1.300" + gs + "212.3456" + gs + "301.2346" + gs +
                               "45.600\r\n";
    const struct {
        const char* what;
        int32_t model;
        QByteArray text, from, to; // '~' in to a NUL
        int64_t unread;
        const char* stations;     // names, "" for a damaged one
        const char* damaged;      // per station, 1 for a damaged one
        const char* observations; // per station, '/' between stations
    } cases[] = {
        {"gts6 as written", 4, gts6, "", "", 0, "ST1,ST2", "00", "P1,P2,P3/P4"},
        {"gts6 station name", 4, gts6, "'ST2", "'S~2", 1, "ST1,", "01", "P1,P2,P3/P4"},
        {"gts6 control byte for a station's type", 4, gts6, "'ST2", "\x01ST2", 1, "ST1,", "01", "P1,P2,P3/P4"},
        // a point whose name is damaged goes out of the job with its readings
        {"gts6 point name", 4, gts6, "+P2", "+P~2", 1, "ST1,ST2", "00", "P1,P3/P4"},
        // the target height record went into the measurement: the point is left out, and never
        // takes the height of the point before
        {"gts6 NUL for the separator of a target height", 4, gts6, "990_,1.400", "990~,1.400", 1, "ST1,ST2", "00",
         "P1,P3/P4"},
        {"gts6 NUL for the separator of a station", 4, gts6, "_'ST2", "~'ST2", 1, "ST1,", "01", "P1,P2,P3/P4"},
        {"gts6 control byte for a point's type", 4, gts6, "_+P2", "_\x05P2", 1, "ST1,ST2", "00", "P1,P3/P4"},
        // a type of a newer instrument is left aside as the reader's own records are
        {"gts6 printable types it does not take", 4, gts6, "_+P2", "_ANEW_zX1_}Y_+P2", 0, "ST1,ST2", "00",
         "P1,P2,P3/P4"},
        {"gts7 as written", 1, gts7, "", "", 0, "A,E", "00", "B,C,D/F"},
        {"gts7 station name", 1, gts7, "STN E,", "STN E~,", 1, "A,", "01", "B,C,D/F"},
        {"gts7 station keyword after a resection", 1, gts7, "STN E,", "S~N E,", 1, "A,", "01", "B,C,D/F"},
        {"gts7 resection keyword", 1, gts7, "RES_OBS", "R~S_OBS", 1, "A,,E", "010", "B,C,D/SKIPPED/F"},
        {"gts7 point name", 1, gts7, "FS C,", "FS C~,", 1, "A,E", "00", "B,D/F"},
        {"gts7 point keyword", 1, gts7, "FS C,", "F~ C,", 1, "A,E", "00", "B,D/F"},
        {"records as written", 2, records, "", "", 0, "ST1,ST2", "00", "P1/P2"},
        {"records station name", 2, records, "ST2", "S~2", 1, "ST1,", "01", "P1/P2"},
        {"records station label", 2, records, "S|" + gs + "ST2", "S~" + gs + "ST2", 1, "ST1,", "01", "P1/P2"},
        {"records station numbers", 2, records, "1.600", "1.6x0", 1, "ST1,", "01", "P1/P2"},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
        QByteArray to = c.to;
        to.replace('~', '\0');
        QByteArray text = c.text;
        if (!c.from.isEmpty()) {
            ASSERT_GE(text.indexOf(c.from), 0);
            text.replace(text.indexOf(c.from), c.from.size(), to);
        }
        const QJsonObject read = ImportJson(c.model, text);
        const QJsonArray stations = JsonStations(read);
        EXPECT_EQ(JsonNames(stations), c.stations);
        QString damaged;
        QStringList observations;
        for (int i = 0; i < stations.size(); ++i) {
            damaged += stations[i].toObject().value("damaged").toBool() ? u'1' : u'0';
            observations << QString::fromStdString(JsonNames(JsonObservations(read, i)));
        }
        EXPECT_EQ(damaged, c.damaged);
        EXPECT_EQ(observations.join('/'), c.observations);
    });
    EXPECT_EQ(host->Unread(), UnreadableRows(total));
}

// The EOT that ends a transfer ends the data of every layout: what comes after it is no part of
// the file, and the byte is no damaged record.
TEST_F(Topcon, EndOfTransferEndsTheData)
{
    const struct {
        int32_t model;
        const char* fixture;
    } cases[] = {{1, "raw.gt7"}, {3, "coords.txt"}, {2, "records.txt"}};
    for (const auto& c : cases) {
        const int64_t before = host->UnreadTotal();
        const QByteArray plain = CompactJson(ImportJson(c.model, Fixture(c.fixture)));
        const int64_t told = host->UnreadTotal() - before;
        for (const QByteArray& end : {QByteArray("\x04"), QByteArray("\x04\r\n"), QByteArray("\x04STN Z,1.0,X\r\n")}) {
            const QByteArray framed =
                CompactJson(ImportJson(c.model, Fixture(c.fixture) + end + "STN Y,1.0,X\r\n105 x 1.0 2.0 3.0\r\n"));
            EXPECT_EQ(framed.toStdString(), plain.toStdString()) << c.fixture;
        }
        EXPECT_EQ(host->UnreadTotal() - before, 4 * told) << c.fixture;
    }
}
