// The JSON form of the host's job that drdtool prints and reads back.

#include "drivers/host/DrJob.h"
#include "platform/numbers/RealValue.h"
#include "tools/drdtool/JobJson.h"

#include <QJsonArray>

#include <gtest/gtest.h>

// P1 is added before any station, so the job has to create an implicit one for it. S1 and P3 then
// form the second, ordinary station.
TEST(JobJson, ImplicitStationMarkSurvivesTheRoundTrip)
{
    TDRJobImp job;
    ASSERT_EQ(job.AddMeasuredPoint(u"P1", nullptr), S_OK);
    ASSERT_EQ(job.AddStation(u"S1", nullptr), S_OK);
    ASSERT_EQ(job.AddMeasuredPoint(u"P3", nullptr), S_OK);
    ASSERT_EQ(job.Stations().size(), 2u);

    TDRJobImp back;
    QString why;
    ASSERT_TRUE(JobFromJson(JobToJson(job), back, &why)) << qPrintable(why);
    EXPECT_TRUE(back.Stations()[0]->implicit);
    // The undefined orientation must come back undefined. The explicit station below has a real
    // 0.0, and the two must not be confused.
    EXPECT_TRUE(IsUndefinedReal(back.Stations()[0]->orientation));
    EXPECT_FALSE(back.Stations()[1]->implicit);
    EXPECT_EQ(back.Stations()[1]->orientation, 0.0);
}

TEST(JobJson, RoundTripKeepsTheJob)
{
    TDRJobImp job;
    job.SetJobName(u"Lavoro \u00e8");
    job.SetCoordinateOrder(1);
    job.AddStation(u"S1", nullptr);
    // The setters act on the station or point added last, so their order among the Add calls
    // matters.
    job.SetInstrumentHeight(1.6);
    job.SetStationValue(41, 1234.5678);
    job.AddMeasuredPoint(u"P1", nullptr);
    job.SetMeasuredPointValue(151, 3.5);
    job.SetMeasuredPointCode(u"MURO");
    TSmartRef<IDRMeasuredPoint> p;
    job.Stations()[0]->GetMeasuredPoint(0, p.Put());
    p->SetExtraText(u"GSI71", u"nota");
    p->SetLinkFlag(1);
    job.AddKnownPoint(u"K1", nullptr);
    job.SetKnownPointValue(43, -2.25);
    job.SetKnownPointAltText(u"7");

    const QJsonObject json = JobToJson(job);
    TDRJobImp back;
    QString why;
    ASSERT_TRUE(JobFromJson(json, back, &why)) << qPrintable(why);
    // Comparing the JSON of both jobs covers all that the format writes, though not a field
    // JobToJson leaves out.
    EXPECT_EQ(JobToJson(back), json);
    EXPECT_TRUE(json.value("stations").toArray()[0].toObject().value("extraValue1").isNull());

    QJsonObject bad = json;
    QJsonArray known = bad.value("knownPoints").toArray();
    QJsonObject k = known[0].toObject();
    // QJson containers are copied by value, so the changed object is put back level by level and
    // json stays intact.
    k.insert("values", QJsonObject{{"999", 1.0}});
    known[0] = k;
    bad.insert("knownPoints", known);
    TDRJobImp refused;
    EXPECT_FALSE(JobFromJson(bad, refused, &why));
    // The refusal must name the offending attribute id.
    EXPECT_TRUE(why.contains("999"));
}
