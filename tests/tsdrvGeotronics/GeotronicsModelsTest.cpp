// The fifteen models: identity, capabilities and serial defaults, and the same file format on
// every model.

#include "drivers/framework/HostInterface.h"
#include "tests/tsdrvGeotronics/GeotronicsFixture.h"

#include <cstring>

// These identifiers are fixed values that callers can look a model up by, so a change in one of
// them is a break and not a detail.
TEST_F(Geotronics, IdentityAndModelTable)
{
    CLWideStr name;
    ASSERT_EQ(driver->GetFileName(&name), S_OK);
    EXPECT_EQ(name.ToQString(), "TSDRVGEOTRONICS.DRD");
    int32_t count = 0;
    ASSERT_EQ(driver->GetModelCount(&count), S_OK);
    EXPECT_EQ(count, 15);
    GUID guid{}, def{};
    ASSERT_EQ(driver->GetDriverGUID(&guid), S_OK);
    EXPECT_EQ(guid, MakeGuid("{0E9CAE48-6BF4-49AA-8EFD-FDD25E4EF841}"));
    ASSERT_EQ(driver->GetDefaultModelGUID(&def), S_OK);
    EXPECT_EQ(def, MakeGuid("{BB12D985-4994-4DAF-AC00-E38EFE2395BD}"));
    GUID m7{};
    ASSERT_EQ(Model(7)->GetModelGUID(&m7), S_OK);
    EXPECT_EQ(m7, MakeGuid("{4E87773A-D710-4B2C-831D-5D3E39231DB3}"));
    // Starts at -1 so that a lookup that finds nothing cannot pass.
    int32_t index = -1;
    EXPECT_EQ(driver->FindModelIndex(MakeGuid("{75DDA990-12D9-4100-9D87-DE7B57070817}"), &index), S_OK);
    EXPECT_EQ(index, 14);
    CLWideStr patterns;
    ASSERT_EQ(Model(1)->GetModelTextPart3(&patterns), S_OK);
    EXPECT_TRUE(patterns.ToQString().contains("*.are")) << qPrintable(patterns.ToQString());
}

TEST_F(Geotronics, CapabilitiesReportTheControlFormExceptOnModelsSixAndThirteen)
{
    for (int32_t model = 1; model <= 15; ++model) {
        TDRModelCapabilities caps{};
        // Set before the call to show that the driver fills the caller's structure field by field:
        // clearing it whole would lose the 77 checked below.
        caps.Flag6 = 77;
        ASSERT_EQ(Model(model)->GetCapabilities(&caps), S_OK);
        const bool form = model != 6 && model != 13;
        EXPECT_EQ(caps.Size, 36u);
        // DirectControl and Flag5 are opposites on each model: 1 and 0 with the form, 0 and 1 on
        // models 6 and 13.
        EXPECT_EQ(caps.DirectControl, form ? 1u : 0u) << model;
        EXPECT_EQ(caps.Flag5, form ? 0u : 1u) << model;
        EXPECT_EQ(caps.Flag6, 77u) << "Flag6 is the caller's";
    }
}

TEST_F(Geotronics, SerialDefaultsByGroup)
{
    const struct {
        int32_t model;
        uint32_t baud, bits, parity, stop, flow;
        // Expected for both EOT and EOF_. Model 7 differs from model 3 in this alone, ending with
        // "$" and a carriage return instead of ">".
        const char* eot;
    } cases[] = {
        {1, 9600, 8, 0, 0, 0, ">"},  {3, 1200, 7, 2, 2, 1, ">"},  {7, 1200, 7, 2, 2, 1, "$\r"},
        {13, 9600, 8, 0, 0, 0, ">"}, {14, 9600, 8, 0, 0, 1, ">"}, {15, 9600, 8, 0, 0, 1, ">"},
    };
    for (const auto& c : cases) {
        TDRSerialSettings s{};
        ASSERT_EQ(Model(c.model)->GetDefaultSerialSettings(&s), S_OK);
        EXPECT_EQ(s.BaudRate, c.baud) << c.model;
        EXPECT_EQ(s.DataBits, c.bits) << c.model;
        EXPECT_EQ(s.Parity, c.parity) << c.model;
        EXPECT_EQ(s.StopBits, c.stop) << c.model;
        EXPECT_EQ(s.FlowControl, c.flow) << c.model;
        EXPECT_STREQ(s.EOL, "\r");
        EXPECT_STREQ(s.EOT, c.eot) << c.model;
        EXPECT_STREQ(s.EOF_, c.eot) << c.model;
        EXPECT_EQ(uint32_t(s.TimeoutMs), 15000u);
        // 17 and 19 are the usual XON and XOFF control characters. They are set even on models
        // whose flow control is 0.
        EXPECT_EQ(s.XOnChar, 17);
        EXPECT_EQ(s.XOffChar, 19);
    }
}

TEST_F(Geotronics, EveryModelWritesTheSameTextAndReadsModelFifteenInDegrees)
{
    TDRJobImp job;
    ASSERT_EQ(Import(1, Fixture("job.job"), job), S_OK);
    // Model 1's text is the reference for the other fourteen, all exporting the same job read
    // once.
    const QByteArray first = Export(1, job);
    for (int32_t model = 2; model <= 15; ++model)
        EXPECT_EQ(Export(model, job), first) << model;
    // The same figure is a right angle in gon and 100 degrees on model 15. It has no minutes or
    // seconds, so only the unit is tested here, not how decimals are split.
    const QJsonObject gon = Rows(1, "2=S\n5=1\n7=100.0000\n");
    const QJsonObject deg = Rows(15, "2=S\n5=1\n7=100.0000\n");
    EXPECT_NEAR(JsonValue(JsonObservation(gon, 0, 0), DRA_HZ), std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(JsonValue(JsonObservation(deg, 0, 0), DRA_HZ), 100.0 * std::numbers::pi / 180, 1e-12);
}
