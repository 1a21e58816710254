// tsdrvOrvik's identity, models, serial defaults and dispatch as the installed driver gives them;
// the references its models hold on the host; drdtool running it.

#include "tests/tsdrvOrvik/OrvikFixture.h"

#include <QJsonDocument>

#include <cstring>

namespace {

// Loads the Orvik driver and holds what it reports against fixed expectations. The cases built on
// the shared fixture walk models 1 to 10, comparing identity, capabilities and serial defaults,
// then export one job through each model and compare the bytes with those of model 1. The host
// case uses its own loader with a counting host, so that references taken at load and given back
// at unload can be added up. The last case runs drdtool as a process and reads the JSON it prints.
// The GUIDs stand in model order, so entry 0 belongs to model 1.
const char* const kGuids[10] = {"{D4B3EB73-B590-4521-B5F1-81EDBF098684}", "{8FB87613-955C-43F2-BBBF-22D32F4C6F1C}",
                                "{F1029830-1071-46EA-B67F-4C096DB80A42}", "{14F3883E-8B90-4302-82D6-CA0216D4F43A}",
                                "{8946BE4E-E939-4060-871B-2180364BC50A}", "{A060D64D-E036-4F51-957A-1BE78436CB83}",
                                "{F07C1A08-7520-4613-BF2D-805286BD988E}", "{30E6B77E-328B-445C-9EC7-F0BAF22430C6}",
                                "{50A0C8E8-8688-47F9-9C9F-E16E34362A13}", "{6ACD0563-901D-4E5B-B9E2-67D756D288A3}"};

// A host that counts the references it is given.
class TCountingHost final : public IDRHost {
public:
    // Clears the result before the interface is checked, so a refused request leaves null behind.
    // A granted one goes through AddRef and therefore counts in adds like any other reference.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid != IUnknown::iid && riid != IDRHost::iid)
            return E_NOINTERFACE;
        *ppv = static_cast<IDRHost*>(this);
        AddRef();
        return S_OK;
    }
    // The two totals only grow and the live count is their difference: after 10 adds and 3
    // releases it is 7. Nothing is deleted at zero, so the host can sit on the stack and be read
    // after the driver has gone.
    uint32_t AddRef() override { return uint32_t(++adds - releases); }
    uint32_t Release() override { return uint32_t(adds - ++releases); }
    HRESULT GetFolder(int32_t, CLWideStr* folder) override
    {
        folder->Assign(u"/nonexistent/");
        return S_OK;
    }
    int adds = 0;
    int releases = 0;
};

} // namespace

TEST_F(OrvikDriver, IdentityModelsAndSerialDefaults)
{
    CLWideStr name;
    ASSERT_EQ(driver->GetFileName(&name), S_OK);
    EXPECT_EQ(name.ToQString(), "TSDRVORVIK.DRD");
    GUID g{};
    ASSERT_EQ(driver->GetDriverGUID(&g), S_OK);
    EXPECT_EQ(g, MakeGuid("{DF521A35-4EA0-4BFB-9CF5-9C60BE998C91}"));
    ASSERT_EQ(driver->GetDefaultModelGUID(&g), S_OK);
    EXPECT_EQ(g, *GuidFromString(kGuids[0]));
    int32_t count = 0;
    ASSERT_EQ(driver->GetModelCount(&count), S_OK);
    ASSERT_EQ(count, 10);
    const QSet<int> ita = MessageFileIds(TestBinDir() + "/Lang/DRD/Orvik_drd.ITA");
    const QSet<int> eng = MessageFileIds(TestBinDir() + "/Lang/DRD/Orvik_drd.ENG");
    for (int32_t model = 1; model <= 10; ++model) {
        SCOPED_TRACE(model);
        const auto m = Model(model);
        ASSERT_TRUE(m);
        ASSERT_EQ(m->GetModelGUID(&g), S_OK);
        EXPECT_EQ(g, *GuidFromString(kGuids[model - 1]));
        int32_t index = -1;
        EXPECT_EQ(driver->FindModelIndex(g, &index), S_OK);
        // Models count from 1 and the index from 0: model 3 has kGuids[2] and must be found at
        // index 2.
        EXPECT_EQ(index, model - 1);
        // Message 1000 + model, so 1001 to 1010, must be there in both languages.
        EXPECT_TRUE(ita.contains(1000 + model) && eng.contains(1000 + model));
        CLWideStr part;
        ASSERT_EQ(m->GetModelTextPart0(&part), S_OK);
        EXPECT_FALSE(part.IsEmpty());

        TDRModelCapabilities caps{};
        // A marker value that must come back as 77, which shows that GetCapabilities leaves this
        // field as the caller set it.
        caps.Flag6 = 77;
        ASSERT_EQ(m->GetCapabilities(&caps), S_OK);
        EXPECT_EQ(caps.Size, 36u);
        EXPECT_EQ(caps.Flag1, 1u);
        EXPECT_EQ(caps.Flag2, 1u);
        EXPECT_EQ(caps.DirectControl, 0u);
        EXPECT_EQ(caps.Flag5, 0u);
        EXPECT_EQ(caps.Flag6, 77u);

        TDRSerialSettings s{};
        s.Size = 194;
        ASSERT_EQ(m->GetDefaultSerialSettings(&s), S_OK);
        EXPECT_EQ(s.Size, 194u);
        EXPECT_EQ(s.Port, 1u);
        EXPECT_EQ(s.BaudRate, 2400u);
        EXPECT_EQ(s.DataBits, 8u);
        EXPECT_EQ(s.Parity, 0u);
        EXPECT_EQ(s.StopBits, 0u);
        EXPECT_EQ(s.FlowControl, 1u);
        EXPECT_EQ(s.XOnChar, 17);
        EXPECT_EQ(s.XOffChar, 19);
        EXPECT_STREQ(s.EOL, "\r\n");
        EXPECT_STREQ(s.EOT, "\x1A");
        EXPECT_STREQ(s.EOF_, "\x1A");
        EXPECT_STREQ(s.BOF, "");
        EXPECT_EQ(uint32_t(s.TimeoutMs), 10000u);

        // The refused call must also leave the job without stations.
        TDRJobImp job;
        EXPECT_EQ(Session(model)->DirectControl(nullptr, &job, 0, &s), CO_E_SCM_ERROR);
        EXPECT_TRUE(JsonStations(JobToJson(job)).isEmpty());
    }
}

TEST_F(OrvikDriver, EveryModelExportsTheKnownPointsAsTheSameGsiRows)
{
    TDRJobImp job;
    job.AddKnownPoint(u"P1", nullptr);
    // The exported row holds thousandths padded to sixteen digits: 100.5 becomes 0000000000100500.
    job.SetKnownPointValue(41, 100.5);
    job.SetKnownPointValue(42, 200.25);
    job.SetKnownPointValue(43, 10);
    QByteArray first;
    ASSERT_EQ(Export(1, job, first), S_OK);
    EXPECT_TRUE(first.startsWith("*110000+00000000000000P1 "));
    EXPECT_TRUE(first.contains(" 81..00+0000000000100500 "));
    for (int32_t model = 2; model <= 10; ++model) {
        QByteArray bytes;
        EXPECT_EQ(Export(model, job, bytes), S_OK);
        EXPECT_EQ(bytes, first) << model;
    }
}

TEST(OrvikHost, EachModelHoldsOneReferenceOnTheHostForItsLife)
{
    // Declared outside the inner block so that it outlives the loader and the totals can still be
    // read at the end.
    TCountingHost host;
    {
        TDRDriverLoader loader;
        const QString lang = TestBinDir() + QStringLiteral("/Lang");
        ASSERT_TRUE(loader.Load(TestBinDir() + QStringLiteral("/DRD/tsdrvOrvik.drd"), &host, &lang, 1040))
            << qPrintable(loader.Error());
        EXPECT_EQ(host.adds - host.releases, 10);
        {
            // a model handed out lives on with its reference until it is released
            TSmartRef<IDRModelInterface> kept;
            ASSERT_EQ(loader.Driver()->GetModel(3, kept.Put()), S_OK);
            // Still 10: handing out a model takes no further reference on the host.
            EXPECT_EQ(host.adds - host.releases, 10);
        }
        loader.Unload();
    }
    EXPECT_EQ(host.adds, 10);
    // As many releases as adds once the loader is gone, so no model kept its reference.
    EXPECT_EQ(host.releases, 10);
}

TEST(OrvikTool, DrdtoolPrintsTheStakeoutJob)
{
    const TProcessRun r =
        RunDrdtool({"import", "tsdrvOrvik", "6", TestDataDir() + QStringLiteral("/orvik/stakeout.txt")});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QJsonObject job = QJsonDocument::fromJson(r.out).object();
    ASSERT_EQ(JsonStations(job).size(), 2);
    EXPECT_EQ(JsonKnownPoints(job).size(), 4);
    EXPECT_EQ(NameOf(JsonObservation(job, 1, 0)), "S1");
}
