// tsdrvOthers' identity, models, serial defaults and the job-name question of its export.

#include "tests/tsdrvOthers/OthersFixture.h"

#include <QJsonDocument>

namespace {

// Listed in model order: entry i belongs to model i + 1, so a guid moved here breaks both the
// lookup by guid and the check of each model.
const char* const kGuids[5] = {"{66F65691-63D1-45C7-B1AB-AA8B1C10C3C0}", "{523E7185-078D-4396-A7ED-B97899028FED}",
                               "{F16CB5CE-85C8-46BD-BCA5-B6CC1406FA25}", "{3E326E4A-3F3F-4968-B1CA-661A26A9AC8D}",
                               "{10CE33F3-3A7A-4014-A802-E5A69F88037A}"};

} // namespace

TEST_F(OthersDriver, IdentityModelsAndSerialDefaults)
{
    CLWideStr name;
    ASSERT_EQ(driver->GetFileName(&name), S_OK);
    EXPECT_EQ(name.ToQString(), "TSDRVOTHERS.DRD");
    GUID g{};
    ASSERT_EQ(driver->GetDriverGUID(&g), S_OK);
    EXPECT_EQ(g, MakeGuid("{353B627C-6E28-47DA-9DB4-A4C40F95A2AE}"));
    int32_t count = 0;
    ASSERT_EQ(driver->GetModelCount(&count), S_OK);
    ASSERT_EQ(count, 5);
    int32_t index = -1;
    // Indexes count from zero and the numbers given to Model() and Session() from one: kGuids[3]
    // is found at index 3, which is model 4.
    ASSERT_EQ(driver->FindModelIndex(*GuidFromString(kGuids[3]), &index), S_OK);
    EXPECT_EQ(index, 3);
    const QSet<int> ita = MessageFileIds(TestBinDir() + "/Lang/DRD/Others_drd.ITA");
    const QSet<int> eng = MessageFileIds(TestBinDir() + "/Lang/DRD/Others_drd.ENG");
    for (int id : {2000, 2001, 2002})
        EXPECT_TRUE(ita.contains(id) && eng.contains(id)) << id;
    for (int32_t model = 1; model <= 5; ++model) {
        SCOPED_TRACE(model);
        const auto m = Model(model);
        ASSERT_EQ(m->GetModelGUID(&g), S_OK);
        EXPECT_EQ(g, *GuidFromString(kGuids[model - 1]));
        // A model's name has message id 1000 plus its number, 1001 to 1005; both languages are
        // looked at, so a text added to one alone fails.
        EXPECT_TRUE(ita.contains(1000 + model) && eng.contains(1000 + model));
        TDRModelCapabilities caps{};
        ASSERT_EQ(m->GetCapabilities(&caps), S_OK);
        EXPECT_EQ(caps.DirectControl, 0u);
        EXPECT_EQ(caps.Size, 36u);
        TDRSerialSettings s{};
        ASSERT_EQ(m->GetDefaultSerialSettings(&s), S_OK);
        EXPECT_EQ(s.BaudRate, 2400u);
        EXPECT_EQ(s.FlowControl, 0u);
        EXPECT_EQ(uint32_t(s.TimeoutMs), 10000u);
        EXPECT_STREQ(s.EOT, "");
        // Model 4 is Pitagora, whose written job closes with this same END line.
        EXPECT_STREQ(s.EOF_, model == 4 ? "END\r\n" : "");
        // The refusal agrees with the DirectControl capability of 0 above.
        EXPECT_EQ(Session(model)->DirectControl(nullptr, nullptr, 0, &s), CO_E_SCM_ERROR);
    }
}

TEST_F(OthersDriver, OnlyPitagoraExportsAndItAsksTheJobNameFirst)
{
    TDRJobImp job;
    QByteArray bytes;
    for (int32_t model : {1, 2, 3, 5}) {
        EXPECT_EQ(Export(model, job, bytes), CO_E_SCM_ERROR) << model;
        EXPECT_TRUE(bytes.isEmpty());
    }
    // Checked before model 4 runs: the refused exports ask nothing, so the single question counted
    // below is Pitagora's own.
    EXPECT_TRUE(host->Questions().empty());

    host->AddAnswer("input", "<cancel>");
    ASSERT_EQ(Export(4, job, bytes), S_OK);
    ASSERT_EQ(host->Questions().size(), 1u);
    EXPECT_EQ(host->Questions()[0].question, "Nome del lavoro Pitagora:");
    // a cancelled box still writes the job, under the proposed name
    EXPECT_TRUE(bytes.startsWith("LAVORO\r\nSTAZIONI\r\n"));
}

TEST(OthersTool, DrdtoolImportsTheCsvAndExportsPitagora)
{
    // The model is given by its number counted from one, 3 for the CSV reader and 4 for Pitagora
    // below.
    const TProcessRun in =
        RunDrdtool({"import", "tsdrvOthers", "3", TestDataDir() + QStringLiteral("/others/field.csv")});
    ASSERT_EQ(in.code, 0) << qPrintable(in.err);
    EXPECT_EQ(JsonStations(QJsonDocument::fromJson(in.out).object()).size(), 3);

    // The tool runs as a process of its own, so the answer goes in through a file. The name has to
    // be ROAD: it is the first line of the job compared at the end.
    const QString answers = WriteHomeFile(QStringLiteral("answers.txt"), "Pitagora=ROAD\n");
    const QString out = TestHome() + QStringLiteral("/job.pit");
    const TProcessRun ex = RunDrdtool(
        {"--answers", answers, "export", "tsdrvOthers", "4", TestDataDir() + QStringLiteral("/others/job.json"), out});
    ASSERT_EQ(ex.code, 0) << qPrintable(ex.err);
    EXPECT_EQ(ReadWholeFile(out), ReadWholeFile(TestDataDir() + QStringLiteral("/others/job.pit")));
}
