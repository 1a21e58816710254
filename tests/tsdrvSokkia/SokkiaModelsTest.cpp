// tsdrvSokkia's identity, model table, session answers, job-name question and stream checksum.

#include "tests/support/FailingStream.h"
#include "tests/tsdrvSokkia/SokkiaFixture.h"

#include <QFile>
#include <QRegularExpression>

#include <cstring>

namespace {

// Checks what the driver tells of itself and its models, how the model number decides the export,
// how the job name is asked for, and how a stream is summed. The tests speak in model numbers 1 to
// 17: SokkiaModelIndex turns a number into the zero-based place GetModel takes, and this table
// turns the same number into the expected GUID, with GUID_NULL filling slot 0 so that no offset is
// needed. Questions pile up in the fixture's host during a test, so a test that exports more than
// once compares counts before and after.
constexpr GUID kModelGuids[18] = {
    GUID_NULL,
    MakeGuid("{947924A7-6193-4182-B772-DE96CE3A8A7C}"),
    MakeGuid("{8C96E5D5-8A28-496A-A553-05ACCB0A1B9D}"),
    MakeGuid("{0F6C8C6B-5868-4A5A-8C8D-47CAA0D742EA}"),
    MakeGuid("{3C8D2FF7-C0C7-4F79-84C8-127D5DF1E788}"),
    MakeGuid("{E635F670-4132-4B63-A23D-378899873A4B}"),
    MakeGuid("{E6846C84-1287-45B4-BAF8-E7C78B6F3D51}"),
    MakeGuid("{C402977F-8603-45AD-BA7D-EE674B57E9BB}"),
    MakeGuid("{9E090E1E-8CC9-412F-992D-1B44E7E7F62C}"),
    MakeGuid("{0CC795F1-748C-45A7-AAA9-E2DD949ACB6B}"),
    MakeGuid("{6CCC0FFB-E7C6-4B36-B768-52D0E0D8EF44}"),
    MakeGuid("{4DD4CB5B-9E9B-4330-8D44-2F9DEED247DD}"),
    MakeGuid("{D7B9BCAB-F17D-419D-9267-0D17ED8D8CDA}"),
    MakeGuid("{10C10008-C805-441C-8820-099BD54D498C}"),
    MakeGuid("{2350933E-10F6-48CF-988F-5A1994257AC9}"),
    MakeGuid("{A18BE414-874B-4C4C-91EC-60DA9115BA54}"),
    MakeGuid("{594B98C6-5E8A-4B58-8163-614B911350DC}"),
    MakeGuid("{5C2E28FD-FAE5-4D82-A91A-F3B82C3DCB30}"),
};

class SokkiaModels : public SokkiaDriverTest {
protected:
    // Takes a place in the list, not a model number, so callers go through SokkiaModelIndex first.
    // A failed GetModel is recorded without ending the test, and the reference may then come back
    // empty.
    TSmartRef<IDRModelInterface> Model(int32_t index)
    {
        TSmartRef<IDRModelInterface> m;
        EXPECT_EQ(driver->GetModel(index, m.Put()), S_OK);
        return m;
    }
    // Sums from start to the end of the stream and reports in end where the stream stands
    // afterwards. With "A\r\nB\r\n" and start 3 the first line is passed over and only B counts,
    // giving 00066.
    QString Checksum(const QByteArray& bytes, uint64_t start, HRESULT* hr, uint64_t* end)
    {
        const auto stream = CreateMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        stream->Seek(int64_t(start), STREAM_SEEK_SET, nullptr);
        CLWideStr text;
        *hr = Session(1)->ComputeChecksum(stream.Get(), &text);
        // Seeking by zero from the current place moves nothing and only reads the position. It has
        // to follow ComputeChecksum, or it could not show that the call put the stream back.
        stream->Seek(0, STREAM_SEEK_CUR, end);
        return text.ToQString();
    }
};

// The serial texts sit in fixed arrays, and one that fills its array has no closing zero. Bounding
// the scan by the array's size keeps the read inside it.
QString SerialText(const char* field, size_t cap)
{
    return QString::fromLatin1(field, qsizetype(strnlen(field, cap)));
}

} // namespace

TEST_F(SokkiaModels, IdentityAndTheListOrder)
{
    CLWideStr name;
    driver->GetFileName(&name);
    EXPECT_EQ(name.ToQString(), "TSDRVSOKKIA.DRD");
    GUID g{};
    driver->GetDriverGUID(&g);
    EXPECT_EQ(g, MakeGuid("{E7DDD289-D7B0-49B8-9163-62470069A096}"));
    driver->GetDefaultModelGUID(&g);
    EXPECT_EQ(g, kModelGuids[1]);
    int32_t count = 0;
    driver->GetModelCount(&count);
    // Fatal on a mismatch, since the loop below relies on 17 places being there.
    ASSERT_EQ(count, 17);
    // Goes round both ways: the place worked out from the number must hold the expected GUID, and
    // looking that GUID up must lead back to the same place.
    for (int32_t model = 1; model <= 17; ++model) {
        const int32_t index = SokkiaModelIndex(model);
        const auto m = Model(index);
        ASSERT_TRUE(m);
        m->GetModelGUID(&g);
        EXPECT_EQ(g, kModelGuids[model]) << "model " << model << " at place " << index;
        int32_t found = -1;
        EXPECT_EQ(driver->FindModelIndex(kModelGuids[model], &found), S_OK);
        EXPECT_EQ(found, index);
        CLWideStr part0, part3;
        m->GetModelTextPart0(&part0);
        m->GetModelTextPart3(&part3);
        EXPECT_FALSE(part0.IsEmpty()) << model;
        EXPECT_TRUE(part3.ToQString().startsWith('*')) << "file patterns of model " << model;
    }
    // The list does not follow the model numbers: model 10 stands at place 8 and model 9 at place
    // 10. Taking number minus one as the place would pick another model.
    EXPECT_EQ(SokkiaModelIndex(10), 8);
    EXPECT_EQ(SokkiaModelIndex(9), 10);
}

TEST_F(SokkiaModels, CapabilitiesAndSerialDefaultsByModelNumber)
{
    for (int32_t model = 1; model <= 17; ++model) {
        const auto m = Model(SokkiaModelIndex(model));
        TDRModelCapabilities c{};
        ASSERT_EQ(m->GetCapabilities(&c), S_OK);
        EXPECT_EQ(c.Size, 36u);
        EXPECT_EQ(c.Flag1, 1u);
        EXPECT_EQ(c.Flag2, 1u);
        EXPECT_EQ(c.DirectControl, 0u);
        EXPECT_EQ(c.Flag4, 0u);
        EXPECT_EQ(c.Flag5, model == 9 || model == 11 ? 1u : 0u) << model;
        EXPECT_EQ(c.Flag6, model == 5 ? 0u : 1u) << model;
        EXPECT_EQ(c.Value7, 1u);
        EXPECT_EQ(c.Value8, 5u);

        TDRSerialSettings s{};
        ASSERT_EQ(m->GetDefaultSerialSettings(&s), S_OK);
        // Gathered into one vector so that a mismatch shows all nine numbers together, in the
        // order of this list: the baud rate is second and the timeout last.
        const uint32_t numbers[] = {s.Port,        s.BaudRate, s.DataBits, s.Parity,   s.StopBits,
                                    s.FlowControl, s.XOnChar,  s.XOffChar, s.TimeoutMs};
        EXPECT_EQ(std::vector<uint32_t>(std::begin(numbers), std::end(numbers)),
                  (std::vector<uint32_t>{1, 9600, 8, 0, 0, 1, 17, 19, 10000}));
        EXPECT_EQ(SerialText(s.EOL, sizeof s.EOL), "\r\n");
        EXPECT_EQ(SerialText(s.BOF, sizeof s.BOF), "");
        EXPECT_EQ(SerialText(s.EOF_, sizeof s.EOF_), "");
        const QString bot = SerialText(s.BOT, sizeof s.BOT), eot = SerialText(s.EOT, sizeof s.EOT);
        if (model == 6) {
            EXPECT_EQ(bot, "");
            EXPECT_EQ(eot, "END");
        } else if (model == 7 || model == 14) {
            EXPECT_EQ(bot, "\x02\r\n");
            EXPECT_EQ(eot, "EOF");
        } else if (model == 8) {
            EXPECT_EQ(bot, "");
            EXPECT_EQ(eot, "");
        } else {
            EXPECT_EQ(bot, "\x02\r\n") << model;
            EXPECT_EQ(eot, "\x03") << model;
        }
    }
}

TEST_F(SokkiaModels, ExportByKindAndTheRefusals)
{
    TDRJobImp job;
    job.AddKnownPoint(u"P1", nullptr);
    job.SetKnownPointValue(DRA_NORTH, 10);
    job.SetKnownPointValue(DRA_EAST, 20);
    // For these models a refused export must also leave the output empty, so no partial file
    // passes for a result.
    for (int32_t model : {6, 7, 8, 10, 11, 14, 17}) {
        HRESULT hr = S_OK;
        EXPECT_TRUE(Export(model, job, &hr).isEmpty()) << model;
        EXPECT_EQ(hr, CO_E_SCM_ERROR) << model;
    }
    // Starts as a failure so that S_OK can only come from the export. The point has no height, and
    // model 5 writes 0.000 in its place.
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Export(5, job, &hr), "2,P1,10.000,20.000,0.000,\"\"\r\n");
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(host->Questions().empty()) << "the CSV points are written without a question";
    for (int32_t model : {1, 2, 3, 4, 9, 12, 13, 15, 16}) {
        // The host keeps the questions of earlier exports, so only the growth by one tells what
        // this model asked.
        const size_t asked = host->Questions().size();
        EXPECT_TRUE(Export(model, job, &hr).startsWith("00")) << model;
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(host->Questions().size(), asked + 1) << "model " << model << " asks for the job name";
    }
    TDRJobImp empty;
    // Direct control is refused with the same error as the exports above, which agrees with the
    // DirectControl capability of 0.
    EXPECT_EQ(Session(7)->DirectControl(nullptr, &empty, 16, nullptr), CO_E_SCM_ERROR);
    const auto stream = CreateMemoryStream();
    EXPECT_EQ(Session(3)->Import(nullptr, stream.Get(), &empty, 0), DRD_E_NOTHING_READ);
}

TEST_F(SokkiaModels, TheJobNameQuestionProposesMessage2000)
{
    TDRJobImp job;
    // No answer is queued, so the proposed name is used. LAVORO is filled up to 16 columns before
    // 121111, and the record is written even for a job that holds nothing.
    EXPECT_TRUE(Export(1, job).contains("\r\n10NMLAVORO          121111\r\n"));
    ASSERT_EQ(host->Questions().size(), 1u);
    EXPECT_EQ(host->Questions()[0].kind, "input");
    EXPECT_EQ(host->Questions()[0].question, "Nome del lavoro SDR:");
}

TEST_F(SokkiaModels, TheJobNameQuestionAnswered)
{
    // Must be queued before the export asks. NORD then gets 12 blanks instead of LAVORO's 10,
    // which keeps the columns behind it in place.
    host->AddAnswer(QStringLiteral("input"), QStringLiteral("NORD"));
    TDRJobImp job;
    EXPECT_TRUE(Export(2, job).contains("\r\n10NMNORD            121111\r\n"));
}

TEST_F(SokkiaModels, TheJobNameQuestionCancelledStillWritesTheJob)
{
    // Cancelling does not stop the export: it succeeds and falls back on the proposed name.
    host->AddAnswer(QStringLiteral("input"), QStringLiteral("<cancel>"));
    TDRJobImp job;
    HRESULT hr = E_FAIL;
    EXPECT_TRUE(Export(12, job, &hr).contains("\r\n10NMLAVORO          121111\r\n"));
    EXPECT_EQ(hr, S_OK);
}

TEST_F(SokkiaModels, ChecksumExamplesAndWhereTheStreamIsLeft)
{
    // Line ends are left out of the sum: A and B alone give 65 + 66 = 131. The total is cut to 16
    // bits, so 1024 times 97 = 99328 becomes 33792 after taking off 65536.
    const struct {
        QByteArray bytes;
        uint64_t start;
        const char* want;
    } cases[] = {
        {"A\r\nB\r\n", 0, "00131"},
        {"A\r\nB\r\n", 3, "00066"},
        {"abc", 0, "00294"},
        {"", 0, "00000"},
        {QByteArray(300, char(0xFF)), 0, "10964"}, // 76500 keeps its low 16 bits
        {QByteArray(1024, 'a'), 0, "33792"},       // a whole block, then a read of nothing
    };
    for (const auto& c : cases) {
        HRESULT hr = E_FAIL;
        // No case starts at 99, so a position that was never reported cannot pass for the right
        // one.
        uint64_t end = 99;
        EXPECT_EQ(Checksum(c.bytes, c.start, &hr, &end), c.want) << c.bytes.left(8).toHex().constData();
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(end, c.start) << "the stream is put back";
    }
}

TEST_F(SokkiaModels, ChecksumOfAFileStreamAndAFailingRead)
{
    const QString path = WriteHomeFile(QStringLiteral("sum.sdr"), QByteArray("A\r\nB\r\n"));
    TSmartRef<IStream> file;
    // The pointer from utf16() belongs to path, which therefore has to stay alive and unchanged
    // during the call.
    ASSERT_EQ(StgOpenFile(reinterpret_cast<const char16_t*>(path.utf16()), STGM_READ, 0, file.Put()), S_OK);
    CLWideStr text;
    EXPECT_EQ(Session(1)->ComputeChecksum(file.Get(), &text), S_OK);
    EXPECT_EQ(text.ToQString(), "00131");

    const auto broken = TSmartRef<TFailingStream>::Adopt(new TFailingStream);
    CLWideStr failed;
    EXPECT_EQ(Session(1)->ComputeChecksum(broken.Get(), &failed), STG_E_READFAULT);
    // A failed read still fills the text, with a zero sum and a line end that the successful calls
    // do not add. Callers must go by the result code, not by whether there is text.
    EXPECT_EQ(failed.ToQString(), "00000\r\n");
}

TEST_F(SokkiaModels, EveryMessageIdInBothLanguages)
{
    for (const char* ext : {"ITA", "ENG"}) {
        QFile f(TestBinDir() + QStringLiteral("/Lang/DRD/Sokkia_drd.") + QLatin1String(ext));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ext;
        QStringList ids;
        // An id is what stands before the first tab. Lines opening with # are skipped even if they
        // hold a tab, so an id that is commented out counts as absent.
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.startsWith('#') && line.contains('\t'))
                ids << QString::fromUtf8(line.left(line.indexOf('\t')));
        for (int id = 1001; id <= 1017; ++id) {
            EXPECT_TRUE(ids.contains(QString::number(id))) << ext << " " << id;
        }
        for (int id : {2000, 2001, 2002})
            EXPECT_TRUE(ids.contains(QString::number(id))) << ext << " " << id;
    }
}
