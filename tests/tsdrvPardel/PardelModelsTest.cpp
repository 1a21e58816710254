// tsdrvPardel's identity, model table, capabilities, serial defaults, session dispatch and the
// place of a file on the instrument's card.

#include "tests/tsdrvPardel/PardelFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

namespace {

// Slot 0 is a filler, so a model number from 1 to 12 indexes the table directly. The driver counts
// models from 0, hence the GetModel(model - 1) calls below: model 12 is kModelGuids[12] and
// GetModel(11).
constexpr GUID kModelGuids[13] = {
    GUID_NULL,
    MakeGuid("{13E724CC-F0BD-484c-8A36-3D2244D81E3F}"),
    MakeGuid("{9D1A9E6C-A62B-41E1-BB06-7C9245730895}"),
    MakeGuid("{98323FD6-ED87-4E97-B91C-A27A68ECF496}"),
    MakeGuid("{1A2D3120-0D2D-49CF-BFB9-AA4F5FB08338}"),
    MakeGuid("{2B31A21F-F2B0-45D1-950F-B7FD894EC332}"),
    MakeGuid("{234CF4E1-6D94-41B5-81B9-3E1769F92B41}"),
    MakeGuid("{A92CFE49-77C5-4DC9-A64B-310B62B80BB6}"),
    MakeGuid("{62987FA9-CC28-497A-B7F8-C68FFF4B7116}"),
    MakeGuid("{E1429BFB-26CC-4F81-A696-9A11C00A8396}"),
    MakeGuid("{D46B592D-7C73-488E-A9BF-5ED092BAAB7D}"),
    MakeGuid("{7A275FE0-D9E5-4C63-AFCB-6835DB2DF6C1}"),
    MakeGuid("{562CE042-A8FC-49A1-A7C0-7F5D18D6B9F6}"),
};

// Groups the models whose samples are GSI observation rows. The same four write GSI16 rows and
// report DirectControl as 1, so one predicate picks the expectations in several tests.
bool IsObservationRowModel(int32_t model)
{
    return model == 1 || model == 2 || model == 11 || model == 12;
}

// Runs the body with a fresh temporary folder as the current one.
class TCurrentFolder {
public:
    // m_dir is declared before m_old, so the folder exists and the old path is saved before the
    // body switches over. Declaring them the other way round would still work, but setting the
    // path in an initializer would not.
    TCurrentFolder() : m_old(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    // The body of a destructor runs before the members are destroyed, so the process has left the
    // folder by the time QTemporaryDir removes it. Windows refuses to remove a folder that is some
    // process's current one.
    ~TCurrentFolder() { QDir::setCurrent(m_old); }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_old;
};

using PardelModels = PardelDriverTest;

} // namespace

TEST_F(PardelModels, IdentityAndModelTable)
{
    CLWideStr text;
    ASSERT_EQ(driver->GetFileName(&text), S_OK);
    EXPECT_EQ(text.ToQString(), "TSDRVPARDEL.DRD");
    GUID guid{};
    ASSERT_EQ(driver->GetDriverGUID(&guid), S_OK);
    EXPECT_EQ(guid, MakeGuid("{A2FCD65E-7CB2-4caf-A339-C82E1C9AAC3E}"));
    ASSERT_EQ(driver->GetDefaultModelGUID(&guid), S_OK);
    // The default is model 1, the first real entry of the table and not the filler.
    EXPECT_EQ(guid, kModelGuids[1]);
    int32_t count = 0;
    ASSERT_EQ(driver->GetModelCount(&count), S_OK);
    ASSERT_EQ(count, 12);
    for (int32_t model = 1; model <= 12; ++model) {
        // A new smart pointer per round, so that Put() receives into an empty one and the model of
        // the round before is released.
        TSmartRef<IDRModelInterface> m;
        ASSERT_EQ(driver->GetModel(model - 1, m.Put()), S_OK);
        ASSERT_EQ(m->GetModelGUID(&guid), S_OK);
        EXPECT_EQ(guid, kModelGuids[model]) << model;
        // every model has its four text parts, the last one its file patterns
        ASSERT_EQ(m->GetModelTextPart0(&text), S_OK);
        EXPECT_TRUE(text.ToQString().startsWith("Pardel")) << model;
        ASSERT_EQ(m->GetModelTextPart3(&text), S_OK);
        EXPECT_TRUE(text.ToQString().startsWith("*.")) << model;
    }
}

TEST_F(PardelModels, CapabilitiesAndSerialDefaults)
{
    for (int32_t model = 1; model <= 12; ++model) {
        TSmartRef<IDRModelInterface> m;
        ASSERT_EQ(driver->GetModel(model - 1, m.Put()), S_OK);
        TDRModelCapabilities caps;
        // The 0xAB fill shows which fields the driver writes: an expected 0 or 1 must have come
        // from it, while Flag6 must still hold 0xABABABAB. Size is filled too, so 36 is the
        // driver's own answer and not an echo of the caller's.
        std::memset(&caps, 0xAB, sizeof caps);
        ASSERT_EQ(m->GetCapabilities(&caps), S_OK);
        EXPECT_EQ(caps.Size, 36u);
        EXPECT_EQ(caps.Flag1, 1u);
        EXPECT_EQ(caps.Flag2, 1u);
        EXPECT_EQ(caps.DirectControl, IsObservationRowModel(model) ? 1u : 0u) << model;
        EXPECT_EQ(caps.Flag4, 0u);
        EXPECT_EQ(caps.Flag5, 0u);
        EXPECT_EQ(caps.Flag6, 0xABABABABu) << "Flag6 keeps what the caller put there";
        EXPECT_EQ(caps.Value7, 0u);
        EXPECT_EQ(caps.Value8, 0u);

        TDRSerialSettings s;
        std::memset(&s, 0, sizeof s);
        ASSERT_EQ(m->GetDefaultSerialSettings(&s), S_OK);
        EXPECT_EQ(s.Port, 1u);
        EXPECT_EQ(s.BaudRate, 19200u);
        EXPECT_EQ(s.DataBits, 8u);
        EXPECT_EQ(s.Parity, 0u);
        EXPECT_EQ(s.StopBits, 0u);
        EXPECT_EQ(s.FlowControl, 1u);
        // 17 and 19 are the ASCII control characters DC1 and DC3, the usual XON and XOFF.
        EXPECT_EQ(s.XOnChar, 17);
        EXPECT_EQ(s.XOffChar, 19);
        EXPECT_STREQ(s.BOF, "");
        EXPECT_STREQ(s.BOT, "");
        EXPECT_STREQ(s.EOL, "\r") << "a single CR ends a line, not CR LF";
        EXPECT_STREQ(s.EOT, "\x1A");
        EXPECT_STREQ(s.EOF_, "\x1A");
        EXPECT_EQ(uint32_t(s.TimeoutMs), 2000u);
    }
}

TEST_F(PardelModels, DispatchOfImportExportAndDirectControl)
{
    const QByteArray gsi = PardelFixture("obs.gsi");
    const QByteArray commaJob = PardelFixture("job_comma.dat");
    const QByteArray autoStation = PardelFixture("autostation.txt");
    for (int32_t model = 1; model <= 12; ++model) {
        SCOPED_TRACE(model);
        TDRJobImp job;
        // The order of the conditions matters: models 11 and 12 are taken by the first one, 3 to 8
        // by the second, which leaves 9 and 10 for AutoStation. Asking for model <= 8 first would
        // give models 1 and 2 the comma job.
        const QByteArray& bytes = IsObservationRowModel(model) ? gsi : model <= 8 ? commaJob : autoStation;
        ASSERT_EQ(Import(model, bytes, job), S_OK);
        if (IsObservationRowModel(model))
            EXPECT_NE(StationNamed(job, u"ST1"), nullptr) << "the GSI reader makes the OCUPAR station";
        else if (model <= 8)
            EXPECT_NE(KnownNamed(job, u"P1"), nullptr) << "the job-file reader";
        else
            EXPECT_NE(StationNamed(job, u"AutoSt"), nullptr) << "the AutoStation reader";

        // A job of its own, so that the rows written can come from K1 alone and not from what was
        // imported above. K1 has no values, and a name is enough for a row in both writers.
        TDRJobImp points;
        points.AddKnownPoint(u"K1", nullptr);
        HRESULT hr = S_OK;
        const QByteArray written = Export(model, points, 1, &hr);
        if (IsObservationRowModel(model)) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_TRUE(written.startsWith("*110000+")) << "GSI16 point rows";
        } else if (model <= 8) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_TRUE(written.startsWith("A,K1            ,")) << "job-file rows";
        } else {
            EXPECT_EQ(hr, E_FAIL) << "no writer for the AutoStation models";
            EXPECT_TRUE(written.isEmpty());
        }

        const auto session = Session(model);
        TDRSerialSettings settings{};
        // The refusal is checked just for the models that report DirectControl as 0; the four
        // others are not called here, as they would act on the null first argument and these
        // settings.
        if (!IsObservationRowModel(model)) {
            EXPECT_EQ(session->DirectControl(nullptr, &job, DRD_MODE_DOWNLOAD, &settings), CO_E_SCM_ERROR);
        }
        // Refused by all twelve models, including those that offer direct control.
        EXPECT_EQ(session->ComputeChecksum(nullptr, nullptr), CO_E_SCM_ERROR);
    }
}

TEST_F(PardelModels, TargetFilePathOnTheCard)
{
    // The folders made are looked for below this temporary folder, with "E:" as a plain folder
    // name, so they vanish with it at the end of the test.
    TCurrentFolder folder;
    struct TCase {
        int32_t model;
        const char16_t* source;
        uint8_t flag;
        HRESULT hr;
        const char16_t* target; // for S_OK
        const char* madeFolder; // relative to the current folder
    };
    // The target is the first three characters of the source, the model's folder, a backslash and
    // the text after the last separator of either kind. "F:/DATA/JOB9.DAT" gives "F:/" + "FILE" +
    // "\" + "JOB9.DAT". "AB" has two characters and no separator, so it serves as both prefix and
    // name: "ABSDCOPY\AB". Models 5 and 8 use SDCOPY, 4 and 7 use FILE.
    const TCase cases[] = {
        {5, u"E:\\DATA\\JOB3.DAT", 0, S_OK, u"E:\\SDCOPY\\JOB3.DAT", "E:/SDCOPY"},
        {8, u"E:\\DATA\\JOB3.DAT", 0, S_OK, u"E:\\SDCOPY\\JOB3.DAT", "E:/SDCOPY"},
        {4, u"E:\\DATA\\JOB3.DAT", 0, S_OK, u"E:\\FILE\\JOB3.DAT", "E:/FILE"},
        {7, u"F:/DATA/JOB9.DAT", 0, S_OK, u"F:/FILE\\JOB9.DAT", "F:/FILE"},
        {5, u"AB", 0, S_OK, u"ABSDCOPY\\AB", "ABSDCOPY"},
        {3, u"E:\\DATA\\JOB3.DAT", 0, E_NOTIMPL, nullptr, nullptr},
        {5, u"E:\\DATA\\JOB3.DAT", 1, E_NOTIMPL, nullptr, nullptr},
        {1, u"E:\\DATA\\JOB3.DAT", 0, E_NOTIMPL, nullptr, nullptr},
        {9, u"E:\\DATA\\JOB3.DAT", 0, E_NOTIMPL, nullptr, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.source).toStdString() + " model " + std::to_string(c.model));
        // A marker text, so that a refused call can be seen to leave the caller's string alone.
        CLWideStr out(u"untouched");
        ASSERT_EQ(Session(c.model)->GetTargetFilePath(c.source, &out, c.flag), c.hr);
        // The refused cases have null for target and madeFolder, so they must not reach the
        // comparisons below, which build strings from them.
        if (c.hr != S_OK) {
            EXPECT_EQ(out.ToQString(), "untouched");
            continue;
        }
        EXPECT_EQ(out.Str(), std::u16string(c.target));
        EXPECT_TRUE(QFileInfo(folder.Path() + "/" + c.madeFolder).isDir()) << c.madeFolder;
    }
    // an existing folder is no error
    CLWideStr out;
    // The loop has already made E:/SDCOPY in the same temporary folder, so this call meets it.
    EXPECT_EQ(Session(5)->GetTargetFilePath(u"E:\\DATA\\JOB4.DAT", &out, 0), S_OK);
    EXPECT_EQ(out.Str(), u"E:\\SDCOPY\\JOB4.DAT");
}
