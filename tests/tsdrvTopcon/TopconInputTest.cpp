// Bad input and the command-line host.

#include "tests/support/MangledInput.h"
#include "tests/support/ImportOutcome.h"
#include "tests/tsdrvTopcon/TopconFixture.h"

#include <QJsonDocument>

TEST_F(Topcon, MangledInputGivesAResultNeverACrash)
{
    // survey.gt6 goes through models 4 and 8, since both take its records and either may fail on
    // damage the other survives.
    const struct {
        int32_t model;
        const char* fixture;
    } readers[] = {{4, "survey.gt6"}, {4, "framed.gt6"},  {8, "survey.gt6"},
                   {1, "raw.gt7"},    {2, "records.txt"}, {3, "coords.txt"}};
    for (const auto& r : readers)
        ForEachMangledInput(Fixture(r.fixture), [&](const TMangledInput& input) {
            TDRJobImp job;
            const HRESULT hr = Import(r.model, input.bytes, job);
            // Success and the listed refusals pass, as does a failure that fits a job with nothing
            // read into it. EXPECT rather than ASSERT lets the remaining inputs run, and the label
            // names the one that failed.
            EXPECT_TRUE(hr == S_OK || hr == CO_E_SCM_ERROR || hr == HRESULT(0x80070007) || NothingReadFailure(hr, job))
                << r.fixture << " " << qPrintable(input.label) << " " << std::hex << hr;
        });
}

TEST_F(Topcon, LineEndsGiveTheSameJob)
{
    for (const auto& [model, fixture] :
         {std::pair{4, "survey.gt6"}, {1, "raw.gt7"}, {2, "records.txt"}, {3, "coords.txt"}}) {
        const std::vector<TMangledInput> variants = LineEndVariants(Fixture(fixture));
        // The first variant is the yardstick for the others, so the list must not be empty, and
        // the test proves sameness, not correct values.
        const QJsonObject first = ImportJson(model, variants.front().bytes);
        for (const TMangledInput& v : variants)
            EXPECT_EQ(ImportJson(model, v.bytes), first) << fixture << " " << qPrintable(v.label);
    }
}

TEST(TopconTool, DrdtoolImportsExportsAndReadsBack)
{
    const TProcessRun survey = RunDrdtool({"import", "tsdrvTopcon", "4", TestDataDir() + "/topcon/survey.gt6"});
    ASSERT_EQ(survey.code, 0) << qPrintable(survey.err);
    EXPECT_EQ(JsonObservations(QJsonDocument::fromJson(survey.out).object(), 0).size(), 3);
    const TProcessRun list = RunDrdtool({"import", "tsdrvTopcon", "3", TestDataDir() + "/topcon/coords.txt"});
    // the list's short row is read past and told; the rest is the job
    ASSERT_EQ(list.code, 3) << qPrintable(list.err);
    EXPECT_TRUE(list.err.contains("  1 unreadable rows")) << qPrintable(list.err);
    // The job passes through a file because the export command takes a path, while import prints
    // its job on standard output.
    const QString json = WriteHomeFile(QStringLiteral("topcon-job.json"), list.out);
    const QString out = TestHome() + QStringLiteral("/coords.gt6");
    // Model 5 writes and model 8 reads back, since model 8 has no export of its own.
    const TProcessRun ex = RunDrdtool({"export", "tsdrvTopcon", "5", json, out});
    ASSERT_EQ(ex.code, 0) << qPrintable(ex.err);
    const TProcessRun back = RunDrdtool({"import", "tsdrvTopcon", "8", out});
    ASSERT_EQ(back.code, 0) << qPrintable(back.err);
    const QJsonArray a = JsonKnownPoints(QJsonDocument::fromJson(list.out).object());
    const QJsonArray b = JsonKnownPoints(QJsonDocument::fromJson(back.out).object());
    // The loop below indexes both arrays by a's count, so the sizes must match first. Points are
    // paired by position, which makes their order part of the check; only the names, 41 and 42 are
    // compared.
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].toObject().value("name"), b[i].toObject().value("name"));
        for (int id : {41, 42})
            EXPECT_NEAR(JsonValue(a[i].toObject(), id), JsonValue(b[i].toObject(), id), 1e-9);
    }
}

// The coordinate lists given rows of another layout: each told, none placed under a name cut
// across a separator.
TEST_F(Topcon, CoordinateListsTellRowsOfAnotherLayout)
{
    for (const int32_t model : {2, 3}) {
        for (const TMangledInput& input : ForeignLayoutInputs()) {
            HRESULT hr = S_OK;
            const QJsonObject job = ImportJson(model, input.bytes, &hr);
            // A foreign list may be refused, read as nothing or read in part; whichever it is, the
            // names left in the job must hold no separator.
            EXPECT_TRUE(hr == S_OK || hr == HRESULT(0x80070007) || hr == DRD_E_NOTHING_READ)
                << model << " " << qPrintable(input.label);
            for (const QString& name : JobNames(job))
                EXPECT_FALSE(NameHasColumnSeparator(name))
                    << model << " " << qPrintable(input.label) << ": " << qPrintable(name);
        }
    }
    // In the second case P1 has the word east where P2 has 1000.000, so only P2 is placed and one
    // row is told, while the blank line adds nothing. The literals of the last case are split
    // after \x1d because a hex escape swallows the hex digits that follow it, as it would the B
    // and A of BASE.
    const struct {
        int32_t model;
        QByteArray text;
        int placed;
        int64_t unread;
    } cases[] = {
        {3, Fixture("coords.txt"), 4, 1}, // the repeated name is the job's to tell
        {3,
         "P1         12          east        5000.000  100.000 FENCE\r\n"
         "P2         12          1000.000    5000.000  100.000 FENCE\r\n\r\n",
         1, 1},
        {2, Fixture("records.txt"), 2, 1},
        {2, "S|\x1d" "ST1\x1d" "BASE\x1d" "tall\x1d" "\x1d" "\x1d" "1000.000\x1d" "5000.000\x1d" "100.000\x1d" "\r\n", 0, 1},
    };
    for (const auto& c : cases) {
        // The host's count runs on from case to case, so each case is judged by the difference.
        const int64_t before = host->UnreadTotal();
        const QJsonObject job = ImportJson(c.model, c.text);
        // Model 3 is counted by its known points, model 2 by the observations of its first
        // station; a job without a station counts as 0.
        const int placed = c.model == 3 ? int(JsonKnownPoints(job).size())
                                        : int(JsonStations(job).isEmpty() ? 0 : JsonObservations(job, 0).size());
        EXPECT_EQ(placed, c.placed) << c.model << " " << c.text.left(20).constData();
        EXPECT_EQ(host->UnreadTotal() - before, c.unread) << c.model << " " << c.text.left(20).constData();
    }
}
