// Pitagora jobs: the writer's sections, codes and links, and the reader taking them back.

#include "tests/support/MangledInput.h"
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
        EXPECT_EQ(Import(kPitagora, input.bytes, job), S_OK) << qPrintable(input.label);
    });
    const std::vector<TMangledInput> variants = LineEndVariants(Fixture("job.pit"));
    const QJsonObject first = ImportJson(kPitagora, variants.front().bytes);
    for (const TMangledInput& v : variants)
        EXPECT_EQ(ImportJson(kPitagora, v.bytes), first) << qPrintable(v.label);
}
