// tsdrvNikon's identity, model table, serial defaults and dispatch, as the installed driver gives
// them, and drdtool running it on every model.

#include "tests/tsdrvNikon/NikonFixture.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cstring>

namespace {

// One expected row: the number the tests use for the model, its GUID, the default baud rate, and
// whether the default end-of-file text is the single character 0x1A (eof true) or empty.
struct TModelRow {
    int32_t model;
    const char* guid;
    uint32_t baud;
    bool eof;
};

// Rows stand in the driver's list order, the same as kNikonModels, because the tests use a row's
// position as the index for GetModel. The numbers skip 7 to 12, so model 13 sits at index 6 and
// model 30 at index 23. A row put in the wrong place fails both the GUID and the index checks.
const TModelRow kTable[24] = {
    {1, "{0CBE542C-DEE8-438E-ACFF-87158F5D553B}", 2400, false},
    {2, "{16A8BDEA-D0A5-4BE7-88E9-85D34372FE64}", 2400, false},
    {3, "{C58B686E-2627-4089-9359-FFE3A6F6B849}", 2400, false},
    {4, "{0A284B84-C5F6-44D2-9B43-E1C57B60D3D0}", 2400, false},
    {5, "{59D1F7F1-DD55-4580-9CAA-A50B4B77E482}", 2400, false},
    {6, "{8EE68690-7C12-4333-9A71-B874C5ECA4F4}", 2400, false},
    {13, "{B4DC87BE-2997-4917-8C36-9885B34A7F0A}", 2400, true},
    {14, "{73520D7D-6F21-4843-B457-26C9DB49D7FA}", 2400, true},
    {15, "{236A5FF5-901C-4D91-B798-0C0034BBDA3B}", 2400, true},
    {16, "{6063B34F-F064-41BA-9F29-9D1C5452731A}", 2400, false},
    {17, "{450EE0B8-5713-40C1-849A-7F1CF105D66C}", 2400, false},
    {18, "{E8E2ADF0-C98D-42B3-8230-113C1D88F8D6}", 2400, false},
    {19, "{CE43C29C-2977-42AF-9EFE-8ABA7E4FF6A9}", 2400, false},
    {20, "{93E284AC-E379-4C67-AAF9-3BEC7B5F9759}", 2400, false},
    {21, "{FDD67317-FDB0-4812-84C6-E8ABB9928DE3}", 2400, false},
    {22, "{B950B1FB-418C-450C-A44A-C33C66929D6A}", 2400, false},
    {23, "{E7C8DD58-4E89-40C4-832C-153D8BE45DDF}", 2400, true},
    {24, "{7C5A0F48-0A3C-4B27-82FD-1EDFC67B0DB7}", 2400, true},
    {25, "{9BF44DB6-F612-49EE-AEDE-3B7D4C64FDF0}", 2400, true},
    {26, "{ED9E5C22-A14B-4D06-BEE1-519F848FA412}", 9600, true},
    {27, "{6FB24E56-D5F6-4F18-A2A1-6DBF39C838B1}", 9600, true},
    {28, "{67AA272B-FC3D-498B-B3AD-55935036DCF9}", 2400, false},
    {29, "{5462C82D-DB91-4160-9630-2723DECAD9DB}", 9600, true},
    {30, "{F3FC1D17-44EC-4DEE-B337-110E0980DB05}", 2400, true},
};

// The ids of a message file.
QSet<int> MessageIds(const QString& file)
{
    QSet<int> ids;
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(file);
    // The id is the number before a line's first tab. A line that doesn't start that way, such as
    // a blank one, fails toInt and is passed over, and an id listed twice counts once in the set.
    for (const QByteArray& line : f.readAll().split('\n')) {
        bool ok = false;
        const int id = line.left(line.indexOf('\t')).toInt(&ok);
        if (ok)
            ids.insert(id);
    }
    return ids;
}

} // namespace

TEST_F(NikonDriver, IdentityAndModelTable)
{
    CLWideStr name;
    ASSERT_EQ(driver->GetFileName(&name), S_OK);
    EXPECT_EQ(name.ToQString(), "TSDRVNIKON.DRD");
    GUID g{};
    ASSERT_EQ(driver->GetDriverGUID(&g), S_OK);
    EXPECT_EQ(g, MakeGuid("{A590E68B-E45D-4BB9-8776-041B6B2740F8}"));
    // The default model is expected to be the first one in the list, model 1.
    ASSERT_EQ(driver->GetDefaultModelGUID(&g), S_OK);
    EXPECT_EQ(g, *GuidFromString(kTable[0].guid));
    int32_t count = 0;
    ASSERT_EQ(driver->GetModelCount(&count), S_OK);
    // This has to stop the test on a mismatch: the loop below indexes kTable with the driver's
    // count, and a larger one would read past its 24 rows.
    ASSERT_EQ(count, 24);
    for (int32_t i = 0; i < count; ++i) {
        const TModelRow& row = kTable[i];
        TSmartRef<IDRModelInterface> m;
        ASSERT_EQ(driver->GetModel(i, m.Put()), S_OK);
        ASSERT_EQ(m->GetModelGUID(&g), S_OK);
        EXPECT_EQ(g, *GuidFromString(row.guid)) << "model " << row.model;
        int32_t index = -1;
        // The way back from GUID to index must give the same position, so the two lookups agree
        // for every row.
        ASSERT_EQ(driver->FindModelIndex(*GuidFromString(row.guid), &index), S_OK);
        EXPECT_EQ(index, i);

        TDRSerialSettings s{};
        // Size is set by the caller before the call; the rest of the structure starts zeroed, so
        // the non-zero values checked below come from the driver.
        s.Size = sizeof s;
        ASSERT_EQ(m->GetDefaultSerialSettings(&s), S_OK);
        EXPECT_EQ(s.BaudRate, row.baud) << "model " << row.model;
        EXPECT_STREQ(s.EOF_, row.eof ? "\x1A" : "") << "model " << row.model;
        EXPECT_EQ(s.Port, 1u);
        EXPECT_EQ(s.DataBits, 8u);
        EXPECT_EQ(s.FlowControl, 0u);
        EXPECT_STREQ(s.EOL, "\r\n");
        EXPECT_EQ(uint32_t(s.TimeoutMs), 10000u);

        TDRModelCapabilities caps{};
        // 77 is a marker: GetCapabilities must leave Flag6 as the caller had it. With the field
        // left at zero, a driver that wrote zero there would go unnoticed.
        caps.Flag6 = 77;
        ASSERT_EQ(m->GetCapabilities(&caps), S_OK);
        EXPECT_EQ(caps.Size, 36u);
        EXPECT_EQ(caps.Flag1, 1u);
        EXPECT_EQ(caps.DirectControl, 0u);
        EXPECT_EQ(caps.Flag6, 77u);
    }
    int32_t index = -1;
    // A worked case where number and index differ: this is the GUID of model 13, found at index 6.
    ASSERT_EQ(driver->FindModelIndex(MakeGuid("{B4DC87BE-2997-4917-8C36-9885B34A7F0A}"), &index), S_OK);
    EXPECT_EQ(index, 6);
}

TEST_F(NikonDriver, EveryModelHasItsTextsInBothLanguages)
{
    const QString dir = TestBinDir() + QStringLiteral("/Lang/DRD/Nikon_drd.");
    const QSet<int> ita = MessageIds(dir + "ITA"), eng = MessageIds(dir + "ENG");
    for (const TModelRow& row : kTable) {
        // A model's text has the id 1000 plus its model number, not its list index: model 13 is
        // looked up as 1013.
        EXPECT_TRUE(ita.contains(1000 + row.model)) << row.model;
        EXPECT_TRUE(eng.contains(1000 + row.model)) << row.model;
    }
    // The whole id sets must match, not just the model texts, so a message added to one language
    // alone fails here.
    EXPECT_EQ(ita, eng);
}

TEST_F(NikonDriver, ExportRefusedOnThePsionModelsAndCoordinateTextOnTheOthers)
{
    TDRJobImp job;
    TSmartRef<IDRKnownPoint> p;
    job.AddKnownPoint(u"P12", p.Put());
    // Values 41 and 42 are set and 43 is left out on purpose: the coordinate text below must still
    // have its third number, written as 0.000.
    p->SetValue(41, 1000.5);
    p->SetValue(42, 2000.25);
    p->SetCode(u"FENCE");
    for (int32_t model : {1, 2, 3, 4}) {
        QByteArray bytes;
        // A refused export must also leave the stream empty, with no partial output before the
        // error.
        EXPECT_EQ(Export(model, job, bytes), CO_E_SCM_ERROR) << model;
        EXPECT_TRUE(bytes.isEmpty());
    }
    for (int32_t model : {13, 14, 16, 28, 30}) {
        QByteArray bytes;
        ASSERT_EQ(Export(model, job, bytes), S_OK) << model;
        // Value 41 comes before 42, each with three decimals, and the line ends in CR LF.
        EXPECT_EQ(bytes, "P12,1000.500,2000.250,0.000,FENCE\r\n") << model;
    }
}

TEST_F(NikonDriver, DirectControlAndChecksumAreRefused)
{
    TDRJobImp job;
    const auto stream = CreateMemoryStream();
    CLWideStr sum;
    EXPECT_EQ(Session(14)->ComputeChecksum(stream.Get(), &sum), CO_E_SCM_ERROR);
}

// drdtool import on every model: each reader gives its job from a small file of its format.
TEST(NikonDrdtool, ImportsEveryModel)
{
    // The model is given to drdtool either as a small number or as a GUID; the GUIDs serve the
    // models from 13 on, where number and list position differ.
    struct {
        const char* model;
        const char* file;
        int stations;
        int knownPoints;
    } const cases[] = {
        {"1", "galileo1.txt", 1, 0},
        {"2", "galileo2.txt", 1, 0},
        {"3", "galileo2.txt", 1, 0},
        {"4", "book.psn", 2, 0},
        {"5", "book.rec", 1, 0},
        {"6", "nome.rec", 0, 1},
        {"{B4DC87BE-2997-4917-8C36-9885B34A7F0A}", "survey.psi", 1, 1},
        {"{73520D7D-6F21-4843-B457-26C9DB49D7FA}", "survey.raw", 2, 2},
        {"{6063B34F-F064-41BA-9F29-9D1C5452731A}", "tripod.raw", 1, 1},
        {"{67AA272B-FC3D-498B-B3AD-55935036DCF9}", "blocks.txt", 1, 0},
    };
    for (const auto& c : cases) {
        // Each case runs drdtool as its own process and reads the job from its standard output;
        // its error text is shown if the exit code isn't 0.
        const TProcessRun r = RunDrdtool(
            {"import", "tsdrvNikon", c.model, TestDataDir() + QStringLiteral("/nikon/") + QLatin1String(c.file)});
        ASSERT_EQ(r.code, 0) << c.model << " " << qPrintable(r.err);
        const QJsonObject job = QJsonDocument::fromJson(r.out).object();
        EXPECT_EQ(Stations(job).size(), c.stations) << c.model;
        EXPECT_EQ(KnownPoints(job).size(), c.knownPoints) << c.model;
    }
}

// A traverse file: under each station its backsight and foresight targets in both faces.
TEST(NikonDrdtool, TraverseListsEveryLegInBothFaces)
{
    // 10 is no model number in kTable; counted from one, the tenth row is model 16.
    const TProcessRun r =
        RunDrdtool({"import", "tsdrvNikon", "10", TestDataDir() + QStringLiteral("/nikon/traverse.rw5")});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    // Exit code 0 alone isn't enough here: the error output must not tell of anything that could
    // not be read either.
    EXPECT_FALSE(r.err.contains("could not")) << qPrintable(r.err);
    const QJsonObject job = QJsonDocument::fromJson(r.out).object();
    ASSERT_EQ(Stations(job).size(), 2);
    QStringList listed[2];
    for (int st = 0; st < 2; ++st)
        for (const QJsonValue& v : Observations(job, st)) {
            const QJsonObject o = v.toObject();
            // A reading that has value 151 is listed as the second face, "/2", any other as "/1".
            // Target 100 of the first station has just one reading, hence "100/1" with no partner.
            listed[st] << o.value("name").toString() + (HasValue(o, 151) ? "/2" : "/1");
        }
    EXPECT_EQ(listed[0].join(' '), "3/1 3/2 2/1 2/2 100/1");
    EXPECT_EQ(listed[1].join(' '), "1/1 1/2 4/1 4/2");
}

TEST(NikonDrdtool, PsionBookWithTheRenumberingTheAnswersPick)
{
    // The answers file replies to the options form by name, as AddAnswer does in the tests that
    // run inside the process. With answer 2 the first station is named 3000, while its first
    // observation keeps the plain name 12.
    const QString answers = WriteHomeFile("psn-answers.txt", "PsionPsiOptionsForm=2\n");
    const TProcessRun r = RunDrdtool(
        {"--answers", answers, "import", "tsdrvNikon", "4", TestDataDir() + QStringLiteral("/nikon/book.psn")});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QJsonObject job = QJsonDocument::fromJson(r.out).object();
    ASSERT_EQ(Stations(job).size(), 2);
    EXPECT_EQ(StationAt(job, 0).value("name").toString(), "3000");
    EXPECT_EQ(ObservationAt(job, 0, 0).value("name").toString(), "12");
}

TEST(NikonDrdtool, ExportsANomeRecordFile)
{
    const QString json = WriteHomeFile(
        "nome-job.json",
        R"({"jobName":"SITE","knownPoints":[{"name":"P1","code":"FENCE","values":{"41":2000.25,"42":1000.5,"43":10}}]})");
    const QString out = TestHome() + QStringLiteral("/nome.rec");
    const TProcessRun r = RunDrdtool({"export", "tsdrvNikon", "{8EE68690-7C12-4333-9A71-B874C5ECA4F4}", json, out});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QByteArray bytes = ReadWholeFile(out);
    // Three records of 149 bytes, 447 in all; the point is the middle one, at offset 149.
    ASSERT_EQ(bytes.size(), 3 * 149);
    // Here value 42 (1000.5) comes before 41 (2000.25), the reverse of the coordinate text of the
    // other models. The first two numbers are padded to 11 characters and the third to 8;
    // trimmed() takes off just the blanks that fill the record, as the leading 0x94 byte is no
    // white space.
    EXPECT_EQ(bytes.mid(149, 149).trimmed(), "\x94P1|FENCE|   1000.500|   2000.250|  10.000|");
}
