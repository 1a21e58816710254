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
        {"a station block with a word for its height", block("@ST", 14, 6), 0, 14},
        {"a block of a kind that carries nothing", block("@JN", 5) + block("@ST", 14), 1, 0},
    };
    for (const auto& c : cases) {
        const int64_t before = host->UnreadTotal();
        const QJsonObject job = ImportJson(28, c.text);
        EXPECT_EQ(Stations(job).size(), c.stations) << c.what;
        EXPECT_EQ(host->UnreadTotal() - before, c.unread) << c.what;
    }
}
