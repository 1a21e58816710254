// Every reader of the driver on the mangled-input table: a result, never a crash or a hang, and
// the same job whatever the line ends.

#include "tests/support/MangledInput.h"
#include "tests/tsdrvNikon/NikonFixture.h"

#include <QJsonDocument>

TEST_F(NikonDriver, EveryReaderSurvivesMangledInput)
{
    host->AddAnswer("PsionPsiOptionsForm", "17");
    const struct {
        int32_t model;
        const char* fixture;
    } readers[] = {{1, "galileo1.txt"}, {2, "galileo2.txt"}, {4, "book.psn"},    {5, "book.rec"},   {6, "nome.rec"},
                   {13, "survey.psi"},  {14, "survey.raw"},  {16, "tripod.raw"}, {28, "blocks.txt"}};
    for (const auto& r : readers) {
        ForEachMangledInput(Fixture(r.fixture), [&](const TMangledInput& input) {
            TDRJobImp job;
            const HRESULT hr = Import(r.model, input.bytes, job);
            EXPECT_TRUE(hr == S_OK || hr == CO_E_SCM_ERROR || hr == HRESULT(0x80070007))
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
                                         {28, "blocks.txt"}}) {
        const std::vector<TMangledInput> variants = LineEndVariants(Fixture(fixture));
        const QJsonObject first = ImportJson(model, variants.front().bytes);
        EXPECT_FALSE(Stations(first).isEmpty()) << fixture;
        for (const TMangledInput& v : variants)
            EXPECT_EQ(ImportJson(model, v.bytes), first) << fixture << " " << qPrintable(v.label);
    }
}
