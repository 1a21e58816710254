// GTS-7 raw data: keywords, the records that fill the job and the RES_OBS skip.

#include "drivers/framework/HostInterface.h"
#include "tests/tsdrvTopcon/TopconFixture.h"

TEST_F(Topcon, Gts7StationsObservationsAndCoordinates)
{
    const QJsonObject job = ImportJson(1, Fixture("raw.gt7"));
    ASSERT_EQ(JsonStations(job).size(), 2);
    const QJsonObject a = JsonStation(job, 0);
    EXPECT_EQ(a.value("name").toString(), "A");
    EXPECT_EQ(a.value("code").toString(), "BASE");
    EXPECT_DOUBLE_EQ(a.value("instrumentHeight").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(JsonValue(a, DRA_EAST), 1000.0);
    EXPECT_DOUBLE_EQ(JsonValue(a, DRA_NORTH), 5000.0);
    ASSERT_EQ(JsonObservations(job, 0).size(), 3);
    const QJsonObject b = JsonObservation(job, 0, 0);
    EXPECT_EQ(b.value("name").toString(), "B");
    EXPECT_DOUBLE_EQ(b.value("targetHeight").toDouble(), 1.6);
    EXPECT_NEAR(JsonValue(b, DRA_V), GonToRad(100), 1e-12);
    const QJsonObject c = JsonObservation(job, 0, 1);
    EXPECT_NEAR(JsonValue(c, DRA_HZ), GonToRad(12.3456), 1e-12);
    EXPECT_NEAR(JsonValue(c, DRA_V), GonToRad(98.7654), 1e-12);
    EXPECT_DOUBLE_EQ(JsonValue(c, DRA_SDIST), 45.678);
    EXPECT_TRUE(std::isnan(JsonValue(c, DRA_EAST))) << "an XYZ row after SD sets nothing";
    const QJsonObject d = JsonObservation(job, 0, 2);
    EXPECT_EQ(d.value("code").toString(), "WALL");
    EXPECT_DOUBLE_EQ(JsonValue(d, DRA_HDIST), 30.0);
    // the rows after RES_OBS up to the next STN are skipped
    EXPECT_EQ(JsonStation(job, 1).value("name").toString(), "E");
    ASSERT_EQ(JsonObservations(job, 1).size(), 1);
    EXPECT_EQ(JsonObservation(job, 1, 0).value("name").toString(), "F");
}

TEST_F(Topcon, Gts7ModelSeventeenSwapsTheSdAngles)
{
    const QByteArray rows = "STN A,1.5,\r\nFS B,1.0\r\nSD 10,90,100\r\n";
    const QJsonObject normal = ImportJson(1, rows);
    const QJsonObject swapped = ImportJson(17, rows);
    EXPECT_NEAR(JsonValue(JsonObservation(normal, 0, 0), DRA_HZ), GonToRad(10), 1e-12);
    EXPECT_NEAR(JsonValue(JsonObservation(normal, 0, 0), DRA_V), GonToRad(90), 1e-12);
    EXPECT_NEAR(JsonValue(JsonObservation(swapped, 0, 0), DRA_HZ), GonToRad(90), 1e-12);
    EXPECT_NEAR(JsonValue(JsonObservation(swapped, 0, 0), DRA_V), GonToRad(10), 1e-12);
}

TEST_F(Topcon, Gts7UnitsAndUnknownKeywords)
{
    const QJsonObject job =
        ImportJson(9, "WHATEVER x\r\nUNITS F,D\r\nBOGUS 1,2\r\nSTN A,10,\r\nFS B,5\r\nHV 45.0000,90.0000\r\n");
    EXPECT_NEAR(JsonStation(job, 0).value("instrumentHeight").toDouble(), 3.048, 1e-9);
    EXPECT_NEAR(JsonValue(JsonObservation(job, 0, 0), DRA_HZ), std::numbers::pi / 4, 1e-12);
}
