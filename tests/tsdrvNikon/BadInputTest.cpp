// Every reader of the driver on the mangled-input table: a result, never a crash or a hang, and
// the same job whatever the line ends.

#include "tests/support/MangledInput.h"
#include "tests/support/ImportOutcome.h"
#include "tests/tsdrvNikon/NikonFixture.h"

#include <QJsonDocument>

TEST_F(NikonDriver, EveryReaderSurvivesMangledInput)
{
    host->AddAnswer("PsionPsiOptionsForm", "17");
    const struct {
        int32_t model;
        const char* fixture;
    } readers[] = {{1, "galileo1.txt"}, {2, "galileo2.txt"}, {4, "book.psn"},    {5, "book.rec"},   {6, "nome.rec"},
                   {13, "survey.psi"},  {14, "survey.raw"},  {16, "tripod.raw"}, {28, "blocks.txt"},
                   {16, "traverse.rw5"}};
    for (const auto& r : readers) {
        ForEachMangledInput(Fixture(r.fixture), [&](const TMangledInput& input) {
            TDRJobImp job;
            const HRESULT hr = Import(r.model, input.bytes, job);
            EXPECT_TRUE(hr == S_OK || hr == CO_E_SCM_ERROR || hr == HRESULT(0x80070007) || NothingReadFailure(hr, job))
                << r.model << " " << qPrintable(input.label) << " " << std::hex << hr;
        });
    }
}

TEST_F(NikonDriver, LineEndsGiveTheSameJob)
{
    host->AddAnswer("PsionPsiOptionsForm", "17");
    for (const auto& [model, fixture] : {std::pair{1, "galileo1.txt"},
                                         {4, "book.psn"},
                                         {13, "survey.psi"},
                                         {14, "survey.raw"},
                                         {16, "tripod.raw"},
                                         {16, "traverse.rw5"},
                                         {28, "blocks.txt"}}) {
        const std::vector<TMangledInput> variants = LineEndVariants(Fixture(fixture));
        const QJsonObject first = ImportJson(model, variants.front().bytes);
        EXPECT_FALSE(Stations(first).isEmpty()) << fixture;
        for (const TMangledInput& v : variants)
            EXPECT_EQ(ImportJson(model, v.bytes), first) << fixture << " " << qPrintable(v.label);
    }
}

// A block file reader given rows of another layout, or blocks it cannot read, tells how many rows
// it could not place; blocks of kinds that carry nothing are not told.
TEST_F(NikonDriver, BlockFilesTellTheRowsTheyCouldNotPlace)
{
    auto block = [](const char* kind, int rows, int badRow = -1) {
        QByteArray b = QByteArray(kind) + "\r\nx\r\n#P1\r\n";
        for (int i = 3; i < rows; ++i)
            b += (i == badRow ? "abc" : "1.5") + QByteArray("\r\n");
        return b;
    };
    const struct {
        const char* what;
        QByteArray text;
        int stations;
        int64_t unread;
    } cases[] = {
        {"the fixture", Fixture("blocks.txt"), 1, 0},
        {"a listing of another instrument", ReadWholeFile(TestDataDir() + "/foreign/zeiss_r5.txt"), 0, 6},
        {"an observation block one row short", block("@ST", 14) + block("@SS", 22), 1, 22},
        {"an angle that is no number", block("@ST", 14) + block("@SS", 23, 10), 1, 23},
        // the station keeps its place, damaged, for the observations after it
        {"a station block with a word for its height", block("@ST", 14, 6), 1, 14},
        {"a block of a kind that carries nothing", block("@JN", 5) + block("@ST", 14), 1, 0},
    };
    for (const auto& c : cases) {
        const int64_t before = host->UnreadTotal();
        const QJsonObject job = ImportJson(28, c.text);
        EXPECT_EQ(Stations(job).size(), c.stations) << c.what;
        EXPECT_EQ(host->UnreadTotal() - before, c.unread) << c.what;
    }
}

// The fill a memory card or a transfer leaves after a file's last row (NULs, with blanks, line
// ends and ^Z) ends the data, as a trailing ^Z does: every reader gives the fixture's job and
// tells nothing. A row of NULs between rows is damage, and is told.
TEST_F(NikonDriver, FillAfterTheLastRowEndsTheData)
{
    host->AddAnswer("PsionPsiOptionsForm", "17");
    const QByteArray nuls(64, '\0');
    const struct {
        const char* what;
        QByteArray (*fill)(const QByteArray& fixture, const QByteArray& nuls);
    } fills[] = {
        {"NULs after the last line end", [](const QByteArray& f, const QByteArray& n) { return f + n; }},
        {"NULs glued to a last row without its line end",
         [](const QByteArray& f, const QByteArray& n) { return f.trimmed() + n; }},
        {"NULs, line ends, blanks and ^Z", [](const QByteArray& f, const QByteArray& n) {
             return f + n + "\r\n" + n + "  \r\n\x1a";
         }},
    };
    const struct {
        int32_t model;
        const char* fixture;
    } readers[] = {{1, "galileo1.txt"}, {2, "galileo2.txt"}, {4, "book.psn"},     {13, "survey.psi"},
                   {14, "survey.raw"},  {16, "tripod.raw"},  {16, "traverse.rw5"}, {28, "blocks.txt"}};
    for (const auto& r : readers) {
        const QByteArray fixture = Fixture(r.fixture);
        const int64_t before = host->UnreadTotal();
        const QJsonObject clean = ImportJson(r.model, fixture);
        ASSERT_EQ(host->UnreadTotal(), before) << r.fixture;
        for (const auto& f : fills) {
            EXPECT_EQ(ImportJson(r.model, f.fill(fixture, nuls)), clean) << r.fixture << ", " << f.what;
            EXPECT_EQ(host->UnreadTotal(), before) << r.fixture << ", " << f.what;
        }
        // between rows: told
        QByteArray between = fixture;
        between.insert(between.indexOf('\n') + 1, nuls + "\r\n");
        ImportJson(r.model, between);
        EXPECT_GT(host->UnreadTotal(), before) << r.fixture << ", a row of NULs between rows";
    }
    // the record files: fill after the end record was never read; fill where the end record
    // would be ends the records too
    const QByteArray book = Fixture("book.rec");
    const qsizetype end = book.size() - 149;
    ASSERT_EQ(book.at(end + 1), '@');
    for (const QByteArray& fill : {nuls, QByteArray(149, '\0') + nuls, QByteArray(149, '\0')}) {
        TDRJobImp job;
        EXPECT_EQ(Import(5, book.left(end) + fill, job), S_OK) << fill.size();
        EXPECT_EQ(JobToJson(job), ImportJson(5, book)) << fill.size();
    }
    TDRJobImp job;
    EXPECT_EQ(Import(5, book.left(end) + QByteArray(149, '\0') + book.mid(149), job), CO_E_SCM_ERROR)
        << "a record of NULs among the records";
}
