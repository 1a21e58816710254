// Bad input and the command-line host.

#include "tests/support/MangledInput.h"
#include "tests/tsdrvTopcon/TopconFixture.h"

#include <QJsonDocument>

TEST_F(Topcon, MangledInputGivesAResultNeverACrash)
{
    const struct {
        int32_t model;
        const char* fixture;
    } readers[] = {{4, "survey.gt6"}, {4, "framed.gt6"},  {8, "survey.gt6"},
                   {1, "raw.gt7"},    {2, "records.txt"}, {3, "coords.txt"}};
    for (const auto& r : readers)
        ForEachMangledInput(Fixture(r.fixture), [&](const TMangledInput& input) {
            TDRJobImp job;
            const HRESULT hr = Import(r.model, input.bytes, job);
            EXPECT_TRUE(hr == S_OK || hr == CO_E_SCM_ERROR || hr == HRESULT(0x80070007))
                << r.fixture << " " << qPrintable(input.label) << " " << std::hex << hr;
        });
}

TEST_F(Topcon, LineEndsGiveTheSameJob)
{
    for (const auto& [model, fixture] :
         {std::pair{4, "survey.gt6"}, {1, "raw.gt7"}, {2, "records.txt"}, {3, "coords.txt"}}) {
        const std::vector<TMangledInput> variants = LineEndVariants(Fixture(fixture));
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
    ASSERT_EQ(list.code, 0) << qPrintable(list.err);
    const QString json = WriteHomeFile(QStringLiteral("topcon-job.json"), list.out);
    const QString out = TestHome() + QStringLiteral("/coords.gt6");
    const TProcessRun ex = RunDrdtool({"export", "tsdrvTopcon", "5", json, out});
    ASSERT_EQ(ex.code, 0) << qPrintable(ex.err);
    const TProcessRun back = RunDrdtool({"import", "tsdrvTopcon", "8", out});
    ASSERT_EQ(back.code, 0) << qPrintable(back.err);
    const QJsonArray a = JsonKnownPoints(QJsonDocument::fromJson(list.out).object());
    const QJsonArray b = JsonKnownPoints(QJsonDocument::fromJson(back.out).object());
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].toObject().value("name"), b[i].toObject().value("name"));
        for (int id : {41, 42})
            EXPECT_NEAR(JsonValue(a[i].toObject(), id), JsonValue(b[i].toObject(), id), 1e-9);
    }
}
