// The seventeen models: identity, capabilities, serial defaults and which models import and
// export.

#include "drivers/framework/HostInterface.h"
#include "tests/tsdrvTopcon/TopconFixture.h"

TEST_F(Topcon, IdentityAndModelTable)
{
    CLWideStr name;
    ASSERT_EQ(driver->GetFileName(&name), S_OK);
    EXPECT_EQ(name.ToQString(), "TSDRVTOPCON.DRD");
    GUID guid{};
    ASSERT_EQ(driver->GetDriverGUID(&guid), S_OK);
    EXPECT_EQ(guid, MakeGuid("{A245CB90-9F34-464D-92E6-577BD10F30EF}"));
    int32_t count = 0;
    ASSERT_EQ(driver->GetModelCount(&count), S_OK);
    EXPECT_EQ(count, 17);
    // Starting at -1 shows that the 8 was written by the call. The default model asked for below
    // has another GUID, so it is not this one.
    int32_t index = -1;
    EXPECT_EQ(driver->FindModelIndex(MakeGuid("{D582BAA0-47A2-4907-A482-0B3F82134AD0}"), &index), S_OK);
    EXPECT_EQ(index, 8);
    GUID def{};
    ASSERT_EQ(driver->GetDefaultModelGUID(&def), S_OK);
    EXPECT_EQ(def, MakeGuid("{BAC4CAF8-0755-4496-A480-3ED879EE71D6}"));
}

TEST_F(Topcon, CapabilitiesAndSerialDefaults)
{
    for (int32_t model = 1; model <= 17; ++model) {
        TDRModelCapabilities caps{};
        ASSERT_EQ(Model(model)->GetCapabilities(&caps), S_OK);
        EXPECT_EQ(caps.DirectControl, 0u);
        EXPECT_EQ(caps.Flag5, model == 3 ? 0u : 1u) << model;
        TDRSerialSettings s{};
        ASSERT_EQ(Model(model)->GetDefaultSerialSettings(&s), S_OK);
        EXPECT_EQ(s.BaudRate, 2400u);
        EXPECT_EQ(s.FlowControl, 0u);
        EXPECT_STREQ(s.EOL, "\r\n");
        EXPECT_EQ(uint32_t(s.TimeoutMs), 10000u);
        const bool eot = model == 7 || model == 8 || model == 14 || model == 15 || model == 16;
        // Model 6 ends with a line end, models 7, 8 and 14 to 16 with \x04, and the rest with an
        // empty string: 13 gives none, 14 gives \x04.
        EXPECT_STREQ(s.EOT, model == 6 ? "\r\n" : eot ? "\x04" : "") << model;
        EXPECT_STREQ(s.EOF_, s.EOT);
    }
}

TEST_F(Topcon, ExportOnlyOnModelsThreeToSixAndNoControlForm)
{
    TDRJobImp job;
    // A point with east and north alone is enough for each exporting model to write something, so
    // an empty result on the others comes from the refusal and not from the job.
    job.AddKnownPoint(u"P1", nullptr);
    job.SetKnownPointValue(DRA_EAST, 1);
    job.SetKnownPointValue(DRA_NORTH, 2);
    for (int32_t model = 1; model <= 17; ++model) {
        // hr starts as S_OK, so a refusing model must overwrite it to pass.
        HRESULT hr = S_OK;
        const QByteArray out = Export(model, job, &hr);
        if (model >= 3 && model <= 6) {
            EXPECT_EQ(hr, S_OK) << model;
            EXPECT_FALSE(out.isEmpty()) << model;
        } else {
            EXPECT_EQ(hr, CO_E_SCM_ERROR) << model;
            EXPECT_TRUE(out.isEmpty()) << model;
        }
    }
    TDRSerialSettings s{};
    // Model 4 exports, yet it too refuses direct control, in keeping with the DirectControl of 0
    // in its capabilities.
    EXPECT_EQ(Session(4)->DirectControl(nullptr, &job, DRD_MODE_DOWNLOAD, &s), CO_E_SCM_ERROR);
}

TEST_F(Topcon, SameGts6FileIsKnownPointsOnModelThirteenAndObservationsOnFourteen)
{
    const QByteArray file = "_+P1_ x+000001000_ y+000002000_ z+000003000_";
    const QJsonObject coords = ImportJson(13, file);
    EXPECT_EQ(JsonKnownPoints(coords).size(), 1);
    EXPECT_TRUE(JsonStations(coords).isEmpty());
    // Gts6Slope writes 10000 as 000010000, which is 10 m in millimetres, and 1000000 as 100 units
    // of the letter g in ten-thousandths. Model 14 files this record under a station, where model
    // 13 made a known point of its x, y and z record.
    const QByteArray obs = QByteArray("_'ST_+P1_") + Gts6Slope(10000, 1000000, 0, 10000).c_str() + "_,1.5_";
    const QJsonObject survey = ImportJson(14, obs);
    EXPECT_TRUE(JsonKnownPoints(survey).isEmpty());
    EXPECT_EQ(JsonObservations(survey, 0).size(), 1);
}
