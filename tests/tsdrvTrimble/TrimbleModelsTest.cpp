// tsdrvTrimble's identity, model table, serial groups and dispatch, and drdtool running it.

#include "tests/tsdrvTrimble/TrimbleFixture.h"

#include "platform/core/MessageLib.h"

#include <QJsonDocument>

namespace {

// Entry model - 1 belongs to the model, so the order here is the driver's own numbering: model 22
// is compared with kGuids[21]. An entry put in or moved shifts the comparisons after it. The text
// of an entry has to parse, since the identity test dereferences what GuidFromString gives.
const char* const kGuids[34] = {"{93DFC787-E9E0-46E7-8082-BF834C0958E3}", "{E7012805-8E77-4172-BD7C-8F9A6E487A56}",
                                "{192A8025-0A70-4D11-BDA6-5D585644E7C5}", "{60067BD7-227D-4132-84B7-EB926830C9E5}",
                                "{AA241AE9-C7BF-409B-8DB4-170E5522B9FE}", "{3AC4C34E-DA13-47D5-B6F4-603681CEB246}",
                                "{0D6566D0-58B2-45AE-9732-9EB1218263E9}", "{776CEE71-814C-4D7F-B494-0495CCC053F9}",
                                "{1CFF5061-2C39-44C7-875A-B35E06E8D61E}", "{355ED563-7F47-4D71-8B1A-F145F57E4FEB}",
                                "{687166FF-7E4B-4A48-B182-D33CDF969F91}", "{D533DE6C-0354-4E06-B393-BC7D3E7F9031}",
                                "{3D6EBE4B-9DF5-4FBE-BEE4-D2588E22AB18}", "{8119FB67-27FB-43F4-A3CC-FBFF155E1339}",
                                "{D058A8AE-DFF3-498B-8E27-8A0A8EE0B468}", "{3AE09778-88FD-4FA0-A80C-BBFAD522F906}",
                                "{AD4A35FE-B654-45D2-A6AA-A50C0897E9B5}", "{6FCAED1F-87B7-42AB-991B-8E9FAD3345FB}",
                                "{2E839164-AD86-4959-801B-28EA2FDBE625}", "{DDDAA572-1852-4F17-8CDE-7C869C1512E1}",
                                "{66184DD9-595B-48FC-820F-C4382B29C892}", "{266A3408-3811-47A3-8070-4BD4A4FD5583}",
                                "{16FDE841-D89C-4251-9484-812B78A0888D}", "{BC0ED51E-DADE-4C7D-876D-03590D99D798}",
                                "{DB32062D-5CE4-4E8F-B098-4C97EC47A04A}", "{F86AB632-3483-4F55-848D-DF1C02033040}",
                                "{44B2E5B8-327B-4E89-A4AB-42509F261A9B}", "{AA2F18A7-1128-4511-8742-64C3BB4356AF}",
                                "{E989BEE2-123A-4F04-B89F-9183A340734D}", "{F2DD2AE1-CA91-4F43-8140-185B11985C73}",
                                "{0F5816D2-0333-43A2-A4A7-D2B59786BE58}", "{69969F64-FC0E-4604-8608-CC4B5B250F26}",
                                "{7302F31B-6D77-4B08-9706-CAE00AC886A7}", "{5B76A95B-8812-4281-A162-EAB2874014C5}"};

// Message ids follow the model numbers with one exception: model 3 has the last id. So 1 and 2
// give 1001 and 1002, 3 gives 1034, 4 gives 999 + 4 = 1003 and 34 gives 1033; the 34 models use
// 1001 to 1034 without a repeat.
int32_t TextId(int32_t model)
{
    return model == 1 ? 1001 : model == 2 ? 1002 : model == 3 ? 1034 : 999 + model;
}

// The message's first part as the driver's message file gives it.
QString MessagePart0(int32_t id)
{
    TSmartRef<IBrvMessageLib> lib;
    // EXPECT, not ASSERT: an ASSERT returns without a value, which does not compile in a function
    // returning a QString.
    EXPECT_EQ(brvCoreKAllocIntf(IBrvMessageLib::iid, lib.PutVoid()), S_OK);
    lib->LoadMessages((TestBinDir() + QStringLiteral("/Lang/DRD/Trimble_drd.ITA")).toStdU16String().c_str());
    CLWideStr text;
    lib->GetMessageText(id, text);
    // Section 0 is the text before the first bar, or the whole text when it has no bar.
    return text.ToQString().section(QLatin1Char('|'), 0, 0);
}

} // namespace

TEST_F(TrimbleDriver, IdentityModelsAndSerialGroups)
{
    CLWideStr name;
    ASSERT_EQ(driver->GetFileName(&name), S_OK);
    EXPECT_EQ(name.ToQString(), "TSDRVTRIMBLE.DRD");
    GUID g{};
    ASSERT_EQ(driver->GetDriverGUID(&g), S_OK);
    EXPECT_EQ(g, MakeGuid("{8DA58BDA-0244-4785-9ED3-C1F35E111AD0}"));
    int32_t count = 0;
    ASSERT_EQ(driver->GetModelCount(&count), S_OK);
    // Stops the test on another count, because the loop below and kGuids are both fixed at 34.
    ASSERT_EQ(count, 34);
    // The ids are looked up in the ENG file while MessagePart0 reads the ITA one, so an id has to
    // be present in both languages.
    const QSet<int> eng = MessageFileIds(TestBinDir() + "/Lang/DRD/Trimble_drd.ENG");
    for (int32_t model = 1; model <= 34; ++model) {
        // Adds the model number to any failure inside the loop, where the expectations themselves
        // do not name it.
        SCOPED_TRACE(model);
        const auto m = Model(model);
        ASSERT_TRUE(m);
        ASSERT_EQ(m->GetModelGUID(&g), S_OK);
        EXPECT_EQ(g, *GuidFromString(kGuids[model - 1]));
        EXPECT_TRUE(eng.contains(TextId(model)));
        CLWideStr part;
        ASSERT_EQ(m->GetModelTextPart0(&part), S_OK);
        EXPECT_EQ(part.ToQString(), MessagePart0(TextId(model)));
        TDRModelCapabilities caps{};
        ASSERT_EQ(m->GetCapabilities(&caps), S_OK);
        EXPECT_EQ(caps.DirectControl, 0u);
        EXPECT_EQ(caps.Flag1, 1u);

        TDRSerialSettings s{};
        ASSERT_EQ(m->GetDefaultSerialSettings(&s), S_OK);
        // Three serial groups, the first being the models in neither B nor C. Model 22 (B) expects
        // 2400 baud and END rows as its terminators; model 5 (C) expects 9600 baud and flow
        // control 1, but keeps the \x1A end of file of the first group.
        const bool groupB = model == 4 || model == 22, groupC = model == 5;
        EXPECT_EQ(s.BaudRate, groupC ? 9600u : 2400u);
        EXPECT_EQ(s.FlowControl, groupC ? 1u : 0u);
        EXPECT_STREQ(s.EOT, groupB ? "END\r\n" : "");
        EXPECT_STREQ(s.EOF_, groupB ? "END\r\n" : "\x1A");
        EXPECT_STREQ(s.EOL, "\r\n");
        EXPECT_EQ(uint32_t(s.TimeoutMs), 10000u);
        // The refusal agrees with the DirectControl capability of 0 checked above.
        EXPECT_EQ(Session(model)->DirectControl(nullptr, nullptr, 0, &s), CO_E_SCM_ERROR);
    }
    // Models 3 and 4 sit where TextId jumps from 1034 to 1003; equal texts would mean that the
    // exception for model 3 was lost.
    CLWideStr part3, part4;
    Model(3)->GetModelTextPart0(&part3);
    Model(4)->GetModelTextPart0(&part4);
    EXPECT_NE(part3.ToQString(), part4.ToQString());
}

TEST_F(TrimbleDriver, ExportWritesM5OrTheModelsCoordinateList)
{
    TDRJobImp job;
    // The name has 18 characters, three more than model 8 writes, so the cut shows. Value 43 is
    // not set and is expected as 0.000 in the rows.
    job.AddKnownPoint(u"ABCDEFGHIJKLMNOPQR", nullptr);
    job.SetKnownPointValue(41, 10);
    job.SetKnownPointValue(42, 20);
    const struct {
        int32_t model;
        const char* row;
    } cases[] = {
        {6, "ABCDEFGHIJKLMNOPQR,10.000,20.000,0.000,\r\n"},
        {8, "DEFGHIJKLMNOPQR,10.000,20.000,0.000,\r\n"},      // the last 15 characters of the name
        {10, "ABCDEFGHIJKLMNOPQR,10.000,20.000,0.000,,\r\n"}, // tagged records: a separator at the end
        {18, "ABCDEFGHIJKLMNOPQR,10.000,20.000,0.000,,\r\n"},
        {23, "ABCDEFGHIJKLMNOPQR,20.000,10.000,0.000,\r\n"}, // 42 before 41
        {20, "ABCDEFGHIJKLMNOPQR,10.000,20.000,0.000,,\r\n"},
    };
    for (const auto& c : cases) {
        QByteArray bytes;
        EXPECT_EQ(Export(c.model, job, bytes), S_OK) << c.model;
        EXPECT_EQ(bytes, QByteArray(c.row)) << c.model;
    }
    // Model 22 writes M5 instead of a list; just the start of the output and one field are pinned
    // here, not the full row.
    QByteArray m5;
    ASSERT_EQ(Export(22, job, m5), S_OK);
    EXPECT_TRUE(m5.startsWith("For M5|Adr 00001|PI1"));
    EXPECT_TRUE(m5.contains("FIX000000001"));
}

TEST_F(TrimbleDriver, ImportDispatchesByFormatKind)
{
    // One plain row goes through four models. Models 10 and 18 also read tagged records, but this
    // row has no record number and is taken as a list. Model 34 puts the first coordinate in 42,
    // the others in 41.
    const QByteArray list = "P1,100.0,200.0\r\n";
    for (int32_t model : {5, 10, 18, 34}) {
        const QJsonObject job = ImportJson(model, list);
        ASSERT_EQ(JsonKnownPoints(job).size(), 1) << model;
        EXPECT_DOUBLE_EQ(JsonValue(JsonKnownPoint(job, 0), model == 34 ? 42 : 41), 100) << model;
    }
    HRESULT hr = S_OK;
    ImportJson(1, list, &hr);
    EXPECT_EQ(hr, CO_E_SCM_ERROR); // not an M5 row
    // The same model number that exports a list reads a station book here: A is the station, P1
    // the point.
    const QJsonObject book = ImportJson(20, "A P1 0 x 1.500 1.300 100 50 12.5\r\n");
    EXPECT_EQ(JsonStations(book).size(), 1);
}

TEST(TrimbleTool, DrdtoolImportsAndExportsM5)
{
    // The tool runs as a process of its own, so the test needs no driver fixture: the job comes
    // back as JSON on its standard output.
    const TProcessRun in =
        RunDrdtool({"import", "tsdrvTrimble", "1", TestDataDir() + QStringLiteral("/trimble/job.m5")});
    ASSERT_EQ(in.code, 0) << qPrintable(in.err);
    const QJsonObject job = QJsonDocument::fromJson(in.out).object();
    EXPECT_EQ(JsonStations(job).size(), 2);
    EXPECT_EQ(JsonKnownPoints(job).size(), 2);

    const QString out = TestHome() + QStringLiteral("/out.m5");
    // Export goes the other way: the job is read from a JSON file and the rows are written to the
    // path in the last argument.
    const TProcessRun ex =
        RunDrdtool({"export", "tsdrvTrimble", "1", TestDataDir() + QStringLiteral("/trimble/points.json"), out});
    ASSERT_EQ(ex.code, 0) << qPrintable(ex.err);
    const QList<QByteArray> rows = ReadWholeFile(out).split('\n');
    // Splitting at the line feed leaves an empty piece after the last row, hence five pieces for
    // four rows. A last row without its line end would give four.
    ASSERT_EQ(rows.size(), 5); // four rows and the end
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[i].size(), 120) << i; // 119 and the CR
}
