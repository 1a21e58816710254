// tsdrvSokkia through drdtool as a user runs it, and every reader under mangled input.

#include "tests/support/MangledInput.h"
#include "tests/support/ImportOutcome.h"
#include "tests/tsdrvSokkia/SokkiaFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <vector>

namespace {

// Tests the driver from outside, by running drdtool and judging its exit codes, JSON and written
// files, and from inside, by calling the readers through the fixture with altered input. The model
// table below serves both: a model number goes through SokkiaModelIndex, plus one where the tool
// wants a place. In the tool tests data goes from an instrument file to JSON, and in the export
// tests from that JSON back to an instrument file, with an answers file replying to the job-name
// question.
struct TModelFixture {
    int32_t model;
    const char* file;
};
// One fixture of each reader, by the models that read it.
const TModelFixture kFixtures[] = {
    {1, "job.sdr"},   {2, "job.sdr"},     {3, "job.sdr"},  {4, "job.sdr"},     {5, "job.csv"},     {6, "blocks.txt"},
    {7, "book7.txt"}, {8, "set.csv"},     {9, "job.sdr"},  {10, "tagged.csv"}, {11, "sdr3.sdr"},   {12, "coords.sdr"},
    {13, "job.sdr"},  {14, "book14.txt"}, {15, "job.sdr"}, {16, "job.sdr"},    {17, "book17.txt"},
};

QString DataPath(const char* name)
{
    return TestDataDir() + QStringLiteral("/sokkia/") + QLatin1String(name);
}

// The place may be a one-based number or a model GUID. A caller that passes code judges the exit
// code itself; without it, anything but 0 is a failure. Output that is not JSON comes back as an
// empty object, so callers see missing values rather than an error.
QJsonObject ImportJson(const QString& place, const QString& path, int* code = nullptr)
{
    const TProcessRun r = RunDrdtool({"import", "tsdrvSokkia", place, path});
    if (code)
        *code = r.code;
    else
        EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    return QJsonDocument::fromJson(r.out).object();
}

// A station without the implicit key counts as an ordinary one, because a missing value reads as
// false.
bool HasImplicitStation(const QJsonObject& job)
{
    for (const QJsonValue& s : job.value("stations").toArray())
        if (s.toObject().value("implicit").toBool())
            return true;
    return false;
}

using SokkiaInput = SokkiaDriverTest;

} // namespace

TEST(SokkiaTool, ImportOnEveryModelByPlaceAndByGuid)
{
    const TProcessRun info = RunDrdtool({"info", "tsdrvSokkia"});
    ASSERT_EQ(info.code, 0) << qPrintable(info.err);
    const QJsonArray models = QJsonDocument::fromJson(info.out).object().value("models").toArray();
    ASSERT_EQ(models.size(), 17);
    for (const TModelFixture& f : kFixtures) {
        // The tool counts places from 1 while SokkiaModelIndex counts from 0: model 10 has index 8
        // and is asked for as place 9.
        const QString place = QString::number(SokkiaModelIndex(f.model) + 1);
        int code = 0;
        const QJsonObject job = ImportJson(place, DataPath(f.file), &code);
        // the model 17 book holds a note line where a section is due: read past, and told
        EXPECT_EQ(code, f.model == 17 ? 3 : 0) << "model " << f.model;
        // Some formats give only stations and others only known points, so a single empty list is
        // fine and both empty means that nothing was read.
        EXPECT_FALSE(job.value("stations").toArray().isEmpty() && job.value("knownPoints").toArray().isEmpty())
            << "model " << f.model << " read nothing of " << f.file;
        // The JSON array counts from 0, so the index is used here without the one added for the
        // place.
        const QString guid = models[SokkiaModelIndex(f.model)].toObject().value("guid").toString();
        // Place and GUID must lead to the same reader, so the whole job is compared and not just a
        // few of its values.
        EXPECT_EQ(ImportJson(guid, DataPath(f.file), &code), job) << "model " << f.model << " by its GUID";
    }
    const QJsonObject sdr = ImportJson("1", DataPath("job.sdr"));
    EXPECT_EQ(sdr.value("jobName").toString(), "FIELD1");
    EXPECT_EQ(sdr.value("stations").toArray()[0].toObject().value("name").toString(), "ST1");
}

TEST(SokkiaTool, ExportWithTheAnswersFileAndChecksum)
{
    // The lambda is called on the spot, so the export is fed exactly the JSON that the import
    // printed.
    const QString json = WriteHomeFile(QStringLiteral("sokkia-job.json"), [] {
        const TProcessRun r = RunDrdtool({"import", "tsdrvSokkia", "1", DataPath("job.sdr")});
        return r.out;
    }());
    // The reply is keyed by the kind of question, here input, so the export runs without anyone at
    // the keyboard.
    const QString answers = WriteHomeFile(QStringLiteral("sokkia-answers.txt"), "input=CANTIERE\n");
    const QString out = TestHome() + QStringLiteral("/out.sdr");
    const TProcessRun ex = RunDrdtool({"--answers", answers, "export", "tsdrvSokkia", "1", json, out});
    ASSERT_EQ(ex.code, 0) << qPrintable(ex.err);
    const QByteArray written = ReadWholeFile(out);
    EXPECT_TRUE(written.startsWith("00NMSDR33 V04-04.02                     211111\r\n10NMCANTIERE        121111\r\n"));

    const TProcessRun sum = RunDrdtool({"checksum", "tsdrvSokkia", "1", out});
    ASSERT_EQ(sum.code, 0) << qPrintable(sum.err);
    // Works the sum out again from the written bytes, independently of the driver. The cast to
    // uint8_t matters where char is signed: a byte such as 0xEC would otherwise take 20 off the
    // total instead of adding 236.
    uint32_t total = 0;
    for (const char c : written)
        if (c != '\r' && c != '\n')
            total += uint8_t(c);
    // Padded with zeros to five digits as the driver does; the newline is what the tool prints
    // after it.
    EXPECT_EQ(sum.out, QByteArray::number(total & 0xFFFF).rightJustified(5, '0') + "\n");
    // Two failures with different exit codes: 1 for a file that cannot be found, 2 for a command
    // line without its file.
    EXPECT_EQ(RunDrdtool({"checksum", "tsdrvSokkia", "1", TestHome() + "/missing.sdr"}).code, 1);
    EXPECT_EQ(RunDrdtool({"checksum", "tsdrvSokkia", "1"}).code, 2);

    const QString cancel = WriteHomeFile(QStringLiteral("sokkia-cancel.txt"), "input=<cancel>\n");
    // Writes over the same output file, so finding LAVORO below also shows that the earlier
    // CANTIERE job was replaced.
    ASSERT_EQ(RunDrdtool({"--answers", cancel, "export", "tsdrvSokkia", "1", json, out}).code, 0);
    EXPECT_TRUE(ReadWholeFile(out).contains("\r\n10NMLAVORO          121111\r\n")) << "cancelled: the proposed name";
}

TEST(SokkiaTool, NamesKeepTheirWindows1252LettersBothWays)
{
    const QByteArray pad(11, ' ');
    // Eleven blanks and a five-letter name make a 16-column field. The accented letter must count
    // as one column, as its single Windows-1252 byte does; as two UTF-8 bytes it would push the
    // later columns along. The literals are split after the escapes because a hex escape swallows
    // any hex digits that follow it.
    const QByteArray sdr = "00NMSDR33 V04-04.02                     211111\r\n"
                           "02TP" +
                           pad +
                           "Forl\xec"
                           "5000.000        1000.000        \r\n"
                           "09F1" +
                           pad + "Forl\xec" + pad +
                           "Caff\xe8"
                           "25.000          100.0000        0.0000          \x80uro\r\n";
    const QString in = WriteHomeFile(QStringLiteral("cp1252.sdr"), sdr);
    const QJsonObject job = ImportJson("1", in);
    const QJsonObject st = job.value("stations").toArray()[0].toObject();
    // In Windows-1252 the bytes EC, E8 and 80 are ì, è and the euro sign. The last tells this code
    // page from Latin-1, where 80 is a control character.
    EXPECT_EQ(st.value("name").toString(), QStringLiteral("Forl\u00ec"));
    const QJsonObject ob = st.value("observations").toArray()[0].toObject();
    EXPECT_EQ(ob.value("name").toString(), QStringLiteral("Caff\u00e8"));
    EXPECT_EQ(ob.value("code").toString(), QStringLiteral("\u20acuro"));
    const QString json = WriteHomeFile(QStringLiteral("cp1252.json"), QJsonDocument(job).toJson());
    const QString answers = WriteHomeFile(QStringLiteral("cp1252-answers.txt"), "input=J\n");
    const QString out = TestHome() + QStringLiteral("/cp1252-out.sdr");
    ASSERT_EQ(RunDrdtool({"--answers", answers, "export", "tsdrvSokkia", "1", json, out}).code, 0);
    // Compared as raw bytes, since decoding the file first could hide a letter written in another
    // encoding.
    const QByteArray written = ReadWholeFile(out);
    EXPECT_TRUE(written.contains("         Forl\xec")) << written.constData();
    EXPECT_TRUE(written.contains("Caff\xe8"
                                 "25.000"))
        << written.constData();
    EXPECT_TRUE(written.contains("\x80uro")) << written.constData();
}

// Observations before any station: the host opens an implicit station that keeps them.
TEST(SokkiaTool, ObservationsBeforeAnyStationAreKept)
{
    const struct {
        int32_t model;
        const char* name;
        QByteArray text;
    } cases[] = {
        {1, "early.sdr",
         "00NMSDR33 V04-04.02                     211111\r\n"
         "09F1                              P1          25.000        100.0000         50.0000\r\n"
         "02TP             ST15000.000        1000.000\r\n"},
        {5, "early.csv", "2,P1,25.000,100.0000,50.0000,1.30,\"PT\"\r\n1,S1,1.60,100,200,50,\"STN\"\r\n"},
        {8, "early-set.csv",
         "P1,Ea,0100,WALL,1.300,x,25.000,100.0000,50.0000\r\n"
         "M,d,ST,?,1.5,0,0,5000,1000,100,0,,,,,,,,,,2\r\n"},
    };
    for (const auto& c : cases) {
        const QString path = WriteHomeFile(QString::fromLatin1(c.name), c.text);
        int code = -1;
        // Passing code keeps ImportJson from demanding exit 0, so this test judges only the job
        // that was built.
        const QJsonObject job = ImportJson(QString::number(SokkiaModelIndex(c.model) + 1), path, &code);
        ASSERT_TRUE(HasImplicitStation(job)) << c.name;
        const QJsonArray stations = job.value("stations").toArray();
        // The real station that follows must open a second entry and not take over the implicit
        // one, or P1 would seem to have been measured from it.
        ASSERT_EQ(stations.size(), 2) << c.name;
        const QJsonObject implicit = stations[0].toObject();
        EXPECT_TRUE(implicit.value("implicit").toBool()) << c.name;
        ASSERT_EQ(implicit.value("observations").toArray().size(), 1) << c.name;
        EXPECT_EQ(implicit.value("observations").toArray()[0].toObject().value("name").toString(), "P1") << c.name;
        EXPECT_FALSE(stations[1].toObject().value("implicit").toBool()) << c.name;
    }
}

TEST_F(SokkiaInput, EveryLineEndGivesTheSameJob)
{
    for (const TModelFixture& f : kFixtures) {
        const QByteArray fixture = SokkiaFixture(f.file);
        // The first variant becomes the yardstick and the others must give equal JSON. The reader
        // must return S_OK for each, even for the model 17 book, whose note line makes the tool
        // exit 3.
        QJsonObject first;
        for (const TMangledInput& v : LineEndVariants(fixture)) {
            TDRJobImp job;
            const HRESULT hr = Import(f.model, v.bytes, job);
            EXPECT_EQ(hr, S_OK) << f.model << " " << qPrintable(v.label);
            const QJsonObject json = JobJson(job);
            if (first.isEmpty())
                first = json;
            else
                EXPECT_EQ(json, first) << "model " << f.model << ", " << qPrintable(v.label);
        }
    }
}

TEST_F(SokkiaInput, MangledInputGivesAResultNeverACrash)
{
    // The readers' own refusals; anything else must be a success.
    const HRESULT allowed[] = {S_OK, HRESULT(0x80070007), HRESULT(0x8007FFFF)};
    // the job fixtures, and a job whose codes carry the instrument's padding
    std::vector<TModelFixture> fixtures(std::begin(kFixtures), std::end(kFixtures));
    // Added to a local copy so that the other tests over kFixtures keep to one fixture per model.
    fixtures.push_back({1, "padded_codes.sdr"});
    for (const TModelFixture& f : fixtures) {
        // Mangling makes many inputs from one fixture, so models of format kind 1 are left to
        // model 1 and do not repeat its work.
        if (f.model != 1 && SokkiaFormatKind(f.model) == 1)
            continue; // the same reader as model 1
        ForEachMangledInput(SokkiaFixture(f.file), [&](const TMangledInput& c) {
            // A new job for each input, so that nothing read from an earlier one can count towards
            // this result.
            TDRJobImp job;
            const HRESULT hr = Import(f.model, c.bytes, job);
            // NothingReadFailure is given the job along with the result, because whether such a
            // failure is acceptable depends on what was placed.
            EXPECT_TRUE(std::find(std::begin(allowed), std::end(allowed), hr) != std::end(allowed) ||
                        NothingReadFailure(hr, job))
                << "model " << f.model << ", " << qPrintable(c.label) << ": " << qPrintable(HResultText(hr));
        });
    }
}

// A station book given a file of another layout counts its rows as unreadable, exits 3 and
// places nothing; an SDR job's codes come without the blanks that pad them.
TEST(SokkiaTool, StationBookOfAnotherLayoutAndPaddedSdrCodes)
{
    const QString place14 = QString::number(SokkiaModelIndex(14) + 1);
    const TProcessRun r = RunDrdtool({"import", "tsdrvSokkia", place14, TestDataDir() + "/foreign/zeiss_r5.txt"});
    EXPECT_EQ(r.code, 3) << qPrintable(r.err);
    // The rows must be told as well as skipped: with the count on the error output, an empty job
    // is not taken for an empty file.
    EXPECT_TRUE(r.err.contains("  6 unreadable rows")) << qPrintable(r.err);
    EXPECT_TRUE(QJsonDocument::fromJson(r.out).object().value("stations").toArray().isEmpty());

    const QJsonObject job = ImportJson("1", DataPath("padded_codes.sdr"));
    const QJsonObject st = job.value("stations").toArray()[0].toObject();
    EXPECT_EQ(st.value("code").toString(), "11");
    EXPECT_EQ(st.value("observations").toArray()[0].toObject().value("code").toString(), "11");
    EXPECT_EQ(job.value("knownPoints").toArray()[0].toObject().value("code").toString(), "11");
}

TEST_F(SokkiaInput, StationBooksCountRowsOfAnotherLayout)
{
    for (const int32_t model : {6, 7, 14, 17}) {
        for (const TMangledInput& input : ForeignLayoutInputs()) {
            TDRJobImp job;
            const HRESULT hr = Import(model, input.bytes, job);
            EXPECT_TRUE(hr == S_OK || hr == HRESULT(0x8007FFFF) || hr == HRESULT(0x80070007) ||
                        NothingReadFailure(hr, job))
                << model << " " << qPrintable(input.label);
            const QJsonObject json = JobJson(job);
            // A name holding a column separator means that a slice of some other layout was taken
            // for a name. Names are gathered from stations and observations alike, since either
            // could take in such a slice.
            QStringList names;
            for (const QJsonValue& s : json.value("stations").toArray()) {
                names << s.toObject().value("name").toString();
                for (const QJsonValue& o : s.toObject().value("observations").toArray())
                    names << o.toObject().value("name").toString();
            }
            for (const QString& name : names)
                EXPECT_FALSE(NameHasColumnSeparator(name))
                    << model << " " << qPrintable(input.label) << ": " << qPrintable(name);
        }
    }
    // line by line: a bad number or a line too short for its name is told, other codes are not
    const struct {
        int32_t model;
        QByteArray text;
        // Points kept on the one station the text opens; the station row itself is not among them.
        size_t points;
        // Rows told as unreadable by this text alone. In the model 7 text P1 is the point kept,
        // and the row whose name holds a bar is the one told.
        int64_t unread;
    } cases[] = {
        {14,
         "2 P1     STN   1.550\r\n3 P2     X     50.0000  100.0000 25.000   1.300\r\n"
         "3 P3     X     5O.0000  100.0000 25.000   1.300\r\n9 whatever\r\n3\r\nX P4\r\n\r\n",
         1, 3},
        {7,
         "02 ST1          BASE         1.550\r\n03 P1           WALL         50.0000  100.0000 25.000   1.300\r\n"
         "03 P2|X         WALL         50.0000  100.0000 25.000   1.300\r\n",
         1, 1},
        {6,
         "HEADER LINE\r\n1\r\n1.550\r\n5000.000 1000.000 100.000\r\n101 1.300 25.000 100.0000 50.0000\r\nFENCE\r\n"
         "102 1.300 far 100.0000 50.0000\r\nWALL\r\nS2 1.300 25.000 100.0000 50.0000\r\nEND\r\n",
         2, 2},
    };
    for (const auto& c : cases) {
        // The host's total runs on over the whole test, including the foreign layouts above, so
        // each case is judged by the difference.
        const int64_t before = host->UnreadTotal();
        TDRJobImp job;
        ASSERT_EQ(Import(c.model, c.text, job), S_OK) << c.model;
        ASSERT_EQ(job.Stations().size(), 1u) << c.model;
        EXPECT_EQ(job.Stations()[0]->points.size(), c.points) << c.model;
        EXPECT_EQ(host->UnreadTotal() - before, c.unread) << c.model;
    }
}
