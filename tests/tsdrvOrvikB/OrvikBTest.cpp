// tsdrvOrvikB's identity, models and session answers, as the installed driver gives them.

#include "tests/support/TestEnv.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Loads the built driver module through the host's loader and checks its answers through the
// driver, model and session interfaces. The fixture makes a host, loads the driver with Italian
// texts and keeps the driver pointer, from which each test fetches models by zero-based index.
// Expected model texts come from the message files in the test's Lang directory rather than from
// literals, while GUIDs, capabilities and serial defaults are fixed here. The position in this
// table is the model index, so its order matters as much as its values.
const GUID kModelGuids[15] = {
    MakeGuid("{6984A19D-0E17-4ba8-9ED6-22B2E19CA368}"), MakeGuid("{31EEED01-BAB0-4ab0-ADF5-969210C8F458}"),
    MakeGuid("{29902FFA-DC17-4505-9DFA-8308048CB198}"), MakeGuid("{6AA0EED3-C399-4e12-A424-0971B72F5EFA}"),
    MakeGuid("{F4D44C11-4839-4937-91A6-4871C5AA1C03}"), MakeGuid("{08C46318-E405-4A3D-927A-55DF50D746A5}"),
    MakeGuid("{85F9B79A-E1E8-47B3-9F2A-2376D1FA2CC5}"), MakeGuid("{E562496E-29C0-4754-B16E-FE4692F48C1F}"),
    MakeGuid("{39D76DB0-298B-443B-BF66-FE7D6EEFC65C}"), MakeGuid("{94BF8051-3A9D-408C-8ED0-CDE931C28976}"),
    MakeGuid("{53803D3B-20F4-4E87-B4B7-C67C2329B876}"), MakeGuid("{8FD78EFE-B46E-492E-982B-7F00949EE5DD}"),
    MakeGuid("{4FBD7028-9962-4D98-846E-8349A9D07588}"), MakeGuid("{91564EA8-1EF9-49ED-BF0C-ACBFC171FA56}"),
    MakeGuid("{28D33E11-B5CD-4E02-98D2-799383071C47}"),
};

class OrvikB : public ::testing::Test {
protected:
    // A failed load is a fatal failure, so the test body is skipped and never uses the null driver
    // pointer.
    void SetUp() override
    {
        host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
        const QString lang = TestBinDir() + QStringLiteral("/Lang");
        ASSERT_TRUE(loader.Load(TestBinDir() + QStringLiteral("/DRD/tsdrvOrvikB.drd"), host.Get(), &lang, 1040))
            << qPrintable(loader.Error());
        driver = loader.Driver();
    }
    // EXPECT is used because ASSERT cannot return from a function with a result; a failed GetModel
    // is recorded and m is returned as it stands.
    TSmartRef<IDRModelInterface> Model(int32_t index)
    {
        TSmartRef<IDRModelInterface> m;
        EXPECT_EQ(driver->GetModel(index, m.Put()), S_OK);
        return m;
    }
    // Members are destroyed in reverse order, so the loader goes before the fixture drops its host
    // reference.
    TSmartRef<TDRHostImp> host;
    TDRDriverLoader loader;
    // A plain pointer obtained from the loader; the fixture does not release it.
    IDRDriverInterface* driver = nullptr;
};

// The raw message text of an id in an installed message file.
QString MessageLine(const QString& file, int id)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // The tab ends the id, so looking up 100 cannot match the line of 1001.
    const QByteArray prefix = QByteArray::number(id) + '\t';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size())).trimmed();
    // An unknown id gives an empty string, which splits into one part and so fails the caller's
    // check for four.
    return {};
}

} // namespace

TEST_F(OrvikB, IdentityAndModels)
{
    CLWideStr name;
    ASSERT_EQ(driver->GetFileName(&name), S_OK);
    EXPECT_EQ(name.ToQString(), "TSDRVORVIKB.DRD");
    GUID g{};
    ASSERT_EQ(driver->GetDriverGUID(&g), S_OK);
    EXPECT_EQ(g, MakeGuid("{68B18728-D933-47d3-BA0A-0B434CA7170C}"));
    ASSERT_EQ(driver->GetDefaultModelGUID(&g), S_OK);
    EXPECT_EQ(g, kModelGuids[0]);
    int32_t count = 0;
    ASSERT_EQ(driver->GetModelCount(&count), S_OK);
    // Fatal because the loop below indexes kModelGuids by count; a larger count would read past
    // its 15 entries.
    ASSERT_EQ(count, 15);
    for (int32_t i = 0; i < count; ++i) {
        ASSERT_EQ(Model(i)->GetModelGUID(&g), S_OK);
        EXPECT_EQ(g, kModelGuids[i]) << "model " << i + 1;
        int32_t index = -1;
        ASSERT_EQ(driver->FindModelIndex(kModelGuids[i], &index), S_OK);
        EXPECT_EQ(index, i);
    }
    int32_t index = -1;
    EXPECT_EQ(driver->FindModelIndex(GUID_NULL, &index), CO_E_SCM_ERROR);
    EXPECT_EQ(index, -1);
}

TEST_F(OrvikB, ModelTextsAreTheMessageFilesParts)
{
    const QString ita = TestBinDir() + QStringLiteral("/Lang/DRD/OrvikB_drd.ITA");
    for (int32_t i = 0; i < 15; ++i) {
        // Message ids run from 1001 in model order: index 2 reads message 1003.
        const QStringList parts = MessageLine(ita, 1001 + i).split(u'|');
        ASSERT_EQ(parts.size(), 4) << "message " << 1001 + i;
        auto m = Model(i);
        CLWideStr p[4];
        m->GetModelTextPart0(&p[0]);
        m->GetModelTextPart1(&p[1]);
        m->GetModelTextPart2(&p[2]);
        m->GetModelTextPart3(&p[3]);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(p[k].ToQString(), parts[k]) << "model " << i + 1 << " part " << k;
    }
    // Switches the already loaded driver to English; the model fetched next must answer in the new
    // language without a reload.
    loader.SetLang(TestBinDir() + QStringLiteral("/Lang"), 1033);
    CLWideStr eng;
    Model(2)->GetModelTextPart0(&eng);
    EXPECT_EQ(eng.ToQString(), MessageLine(TestBinDir() + QStringLiteral("/Lang/DRD/OrvikB_drd.ENG"), 1003).section(u'|', 0, 0));
}

TEST_F(OrvikB, CapabilitiesAndSerialDefaults)
{
    for (int32_t i = 0; i < 15; ++i) {
        TDRModelCapabilities caps{};
        // A nonzero marker, so that a driver writing 0 or 1 here would be noticed.
        caps.Flag6 = 7;
        ASSERT_EQ(Model(i)->GetCapabilities(&caps), S_OK);
        EXPECT_EQ(caps.Size, 36u);
        EXPECT_EQ(caps.Flag1, 1u);
        EXPECT_EQ(caps.Flag2, 1u);
        EXPECT_EQ(caps.DirectControl, 1u);
        EXPECT_EQ(caps.Flag4, 0u);
        EXPECT_EQ(caps.Flag5, 0u);
        EXPECT_EQ(caps.Flag6, 7u) << "left as passed";
        EXPECT_EQ(caps.Value7, 0u);
        EXPECT_EQ(caps.Value8, 0u);
    }
    TDRSerialSettings s;
    // Fills the record with a nonzero pattern, so an expected zero or empty string must have been
    // written by the driver; an untouched four-byte field reads 0x7F7F7F7F.
    std::memset(&s, 0x7F, sizeof s);
    ASSERT_EQ(Model(4)->GetDefaultSerialSettings(&s), S_OK);
    EXPECT_EQ(s.Size, 0x7F7F7F7Fu) << "Size is not written";
    EXPECT_EQ(s.Port, 1u);
    EXPECT_EQ(s.BaudRate, 19200u);
    EXPECT_EQ(s.DataBits, 8u);
    EXPECT_EQ(s.Parity, 0u);
    EXPECT_EQ(s.StopBits, 0u);
    EXPECT_EQ(s.FlowControl, 1u);
    EXPECT_EQ(s.XOnChar, 17);
    EXPECT_EQ(s.XOffChar, 19);
    EXPECT_STREQ(s.BOF, "");
    EXPECT_STREQ(s.BOT, "");
    EXPECT_STREQ(s.EOL, "\r\n");
    EXPECT_STREQ(s.EOT, "\x1A");
    EXPECT_STREQ(s.EOF_, "\x1A");
    EXPECT_EQ(uint32_t(s.TimeoutMs), 2000u); // packed record: compare a copy
}

TEST_F(OrvikB, SessionAnswers)
{
    SessionId id{};
    auto m = Model(14);
    // Starts null so the check after the refused call shows that no session was handed out.
    IDRInterface* untouched = nullptr;
    EXPECT_EQ(m->CreateSessionEx(nullptr, id, &untouched), CO_E_SCM_ERROR);
    EXPECT_EQ(untouched, nullptr);
    TSmartRef<IDRInterface> s;
    ASSERT_EQ(m->CreateSession(id, s.Put()), S_OK);
    CLWideStr text;
    EXPECT_EQ(s->GetTargetFilePath(u"/a.gsi", &text, 0), E_NOTIMPL);
    EXPECT_EQ(s->ComputeChecksum(nullptr, &text), CO_E_SCM_ERROR);
}
