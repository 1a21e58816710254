// Bad input and the command-line host.

#include "tests/support/MangledInput.h"
#include "tests/support/ImportOutcome.h"
#include "tests/tsdrvGeotronics/GeotronicsFixture.h"

#include <QJsonDocument>

// Runs each mangled form of the three fixtures on models 1, 7 and 15. A damaged file may import,
// fail, or count as having nothing to read, but no other result is accepted.
TEST_F(Geotronics, MangledInputGivesAResultNeverACrash)
{
    for (const char* fixture : {"job.job", "job.are", "p20.job"})
        for (int32_t model : {1, 7, 15})
            ForEachMangledInput(Fixture(fixture), [&](const TMangledInput& input) {
                TDRJobImp job;
                const HRESULT hr = Import(model, input.bytes, job);
                EXPECT_TRUE(hr == S_OK || hr == E_FAIL || NothingReadFailure(hr, job)) << fixture << " " << qPrintable(input.label) << std::hex << hr;
            });
}

TEST_F(Geotronics, LineEndsGiveTheSameJob)
{
    for (const char* fixture : {"job.job", "p20.job"}) {
        const std::vector<TMangledInput> variants = LineEndVariants(Fixture(fixture));
        // The first variant serves as the reference, and whole jobs are compared, not just counts.
        const QJsonObject first = ImportJson(1, variants.front().bytes);
        for (const TMangledInput& v : variants)
            EXPECT_EQ(ImportJson(1, v.bytes), first) << fixture << " " << qPrintable(v.label);
    }
}

TEST(GeotronicsTool, DrdtoolImportsAnArea)
{
    const TProcessRun r = RunDrdtool({"import", "tsdrvGeotronics", "1", TestDataDir() + "/geotronics/job.are"});
    // Checked before the output is parsed, so a failed run shows the tool's own error text instead
    // of an empty job.
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QJsonObject job = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(JsonKnownPoints(job).size(), 2);
}
