// The framework as a host sees it, through a small test driver loaded like any .drd.

#include "drivers/framework/DriverInterface.h"
#include "drivers/framework/DriverQuestions.h"
#include "platform/core/Module.h"
#include "platform/storage/Stream.h"
#include "tests/support/TestEnv.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Loads small driver libraries the way a host does and checks what their models and sessions
// answer. A fixture test calls Load, which makes a host, lets the loader bring in the library and
// borrows the loader's driver pointer. Models then come from the driver and sessions from a model,
// and a session moves data between a stream and a TDRJobImp. What a driver asks or reports is read
// back from the host through Questions and Failure. The lifetime tests do without the fixture,
// because they set the order of release themselves.
const QString kPluginDir = QStringLiteral(TEST_PLUGIN_DIR);
// These have to agree with the GUIDs inside the test driver: its models at index 0 and 2 carry
// this one, the model at index 1 carries kGuidB.
constexpr GUID kGuidA = MakeGuid("{0A4C1E2B-1111-4A0B-8C0D-000000000001}");
constexpr GUID kGuidB = MakeGuid("{0A4C1E2B-2222-4A0B-8C0D-000000000002}");

QString LangDir()
{
    return TestDataDir() + QStringLiteral("/drivers/Lang");
}

class DriverFixture : public ::testing::Test {
protected:
    // A null lang loads the driver without a language directory, which the tests that read no
    // texts use. The default lcid 1040 is Italian, hence the Italian texts expected below.
    void Load(const char* file, const QString* lang, int32_t lcid = 1040)
    {
        host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
        ASSERT_TRUE(loader.Load(kPluginDir + u'/' + QLatin1String(file), host.Get(), lang, lcid)) << qPrintable(loader.Error());
        driver = loader.Driver();
    }
    TSmartRef<IDRModelInterface> Model(int32_t index)
    {
        TSmartRef<IDRModelInterface> m;
        EXPECT_EQ(driver->GetModel(index, m.Put()), S_OK);
        return m;
    }
    // The return codes are dropped on purpose of comparison: a part that has no text comes back as
    // an empty string and shows up in the list at its own place.
    QStringList Texts(int32_t index)
    {
        auto m = Model(index);
        CLWideStr p[4];
        m->GetModelTextPart0(&p[0]);
        m->GetModelTextPart1(&p[1]);
        m->GetModelTextPart2(&p[2]);
        m->GetModelTextPart3(&p[3]);
        return {p[0].ToQString(), p[1].ToQString(), p[2].ToQString(), p[3].ToQString()};
    }
    // The driver pointer is borrowed from the loader, so it is cleared before Unload ends what it
    // points to.
    void TearDown() override
    {
        driver = nullptr;
        loader.Unload();
    }

    // Members are destroyed in reverse order, so the host declared first outlives the loader and
    // whatever the loader still holds.
    TSmartRef<TDRHostImp> host;
    TDRDriverLoader loader;
    IDRDriverInterface* driver = nullptr;
};

} // namespace

TEST_F(DriverFixture, FindModelIndexTakesTheLastModelWithTheGuid)
{
    const QString lang = LangDir();
    Load("testdrv.drd", &lang);
    // The start value 99 is no index of this driver, so a call that reported S_OK without writing
    // the index would be noticed.
    int32_t index = 99;
    EXPECT_EQ(driver->FindModelIndex(kGuidA, &index), S_OK);
    EXPECT_EQ(index, 2); // models 1 and 3 share it: the later one answers
    EXPECT_EQ(driver->FindModelIndex(kGuidB, &index), S_OK);
    EXPECT_EQ(index, 1);
    // GUID_NULL and a GUID that no model carries must fail alike: the caller learns of a miss from
    // the return code and not from a special index.
    for (const GUID& g : {GUID_NULL, MakeGuid("{68B18728-D933-47d3-BA0A-0B434CA7170C}")}) {
        index = 77;
        EXPECT_EQ(driver->FindModelIndex(g, &index), CO_E_SCM_ERROR);
        EXPECT_EQ(index, 77) << "the index stays untouched";
    }
    GUID def{};
    EXPECT_EQ(driver->GetDefaultModelGUID(&def), S_OK);
    EXPECT_EQ(def, kGuidA);
}

TEST_F(DriverFixture, BadModelIndexesAreRefused)
{
    Load("testdrv.drd", nullptr);
    int32_t count = 0;
    ASSERT_EQ(driver->GetModelCount(&count), S_OK);
    ASSERT_EQ(count, 3);
    // Three models have the indexes 0 to 2, so -1 and 3 are the nearest bad values on each side,
    // and INT32_MIN is the far end of the type.
    for (int32_t bad : {-1, 3, 1000, INT32_MIN}) {
        // The pointer starts as a marker that is not null, which proves that GetModel clears it on
        // a refusal and leaves the caller nothing to release. The marker itself is never
        // dereferenced.
        IDRModelInterface* m = reinterpret_cast<IDRModelInterface*>(0x1);
        EXPECT_EQ(driver->GetModel(bad, &m), E_INVALIDARG) << bad;
        EXPECT_EQ(m, nullptr);
    }
}

TEST_F(DriverFixture, ModelTextsComeFromTheMessageFileInParts)
{
    const QString lang = LangDir();
    Load("testdrv.drd", &lang, 1040);
    EXPECT_EQ(Texts(0), (QStringList{"Modello A", "Descrizione A", "Tipo A", "*.a"}));
    EXPECT_EQ(Texts(1), (QStringList{"Solo", "tre", "parti", ""})); // three parts: part 3 empty
    EXPECT_EQ(Texts(2), (QStringList{"p0", "p1", "p2", "p3"}));

    // The texts are fetched again after each SetLang, since a change of language has to reach a
    // driver that is already loaded.
    loader.SetLang(lang, 1033);
    EXPECT_EQ(Texts(0)[0], "Model A");
    loader.SetLang(lang, -1); // -1 leaves the language as it is
    EXPECT_EQ(Texts(0)[0], "Model A");
    loader.SetLang(lang, 1031); // no German file: English
    EXPECT_EQ(Texts(0)[0], "Model A");
    loader.SetLang(lang, 1040);
    EXPECT_EQ(Texts(0)[0], "Modello A");
    // An empty list shows that the fall back from 1031 to English raises no message box.
    EXPECT_TRUE(host->Questions().empty());
}

TEST_F(DriverFixture, MissingMessageFileReportsOnceAndLeavesTextsEmpty)
{
    // The load itself asks nothing when it gets no language directory: the count of one after
    // SetLang below includes the load.
    Load("testdrv_nomsg.drd", nullptr);
    const QString lang = LangDir();
    loader.SetLang(lang, 1040); // no display: the box takes its default at once
    ASSERT_EQ(host->Questions().size(), 1u);
    EXPECT_EQ(host->Questions()[0].kind, "msgbox");
    EXPECT_EQ(host->Questions()[0].question, "TESTDRV_NOMSG.DRD : message file not found!");
    EXPECT_FALSE(host->Questions()[0].answered);
    EXPECT_EQ(Texts(0), (QStringList{"", "", "", ""}));
    loader.SetLang(lang, 1040); // the same language again: nothing reloaded, no second box
    EXPECT_EQ(host->Questions().size(), 1u);

    // The answer's key is only a part of the question's text, and that is enough for a match. The
    // language changes from 1040 to 1033, so the driver looks for its file again and a second box
    // comes up.
    host->AddAnswer(QStringLiteral("not found"), QStringLiteral("OK"));
    loader.SetLang(lang, 1033);
    ASSERT_EQ(host->Questions().size(), 2u);
    EXPECT_TRUE(host->Questions()[1].answered);
}

TEST_F(DriverFixture, RecordsKeepTheirLayoutAndUntouchedFields)
{
    Load("testdrv.drd", nullptr);
    auto m = Model(0);
    // The braces zero the record, so Size 36 and the two flags must come from the call, while the
    // marker put into Flag6 must survive it.
    TDRModelCapabilities caps{};
    caps.Flag6 = 0xABCD;
    ASSERT_EQ(m->GetCapabilities(&caps), S_OK);
    EXPECT_EQ(caps.Size, 36u);
    EXPECT_EQ(caps.Flag1, 1u);
    EXPECT_EQ(caps.Flag2, 1u);
    EXPECT_EQ(caps.Flag6, 0xABCDu) << "only drivers that use Flag6 write it";
    TDRSerialSettings s;
    // The whole record is filled with a value other than zero and then Size alone is set, so the
    // call meets leftovers in the other fields. It has to succeed and leave Size at 194.
    std::memset(&s, 0x55, sizeof s);
    s.Size = 194;
    ASSERT_EQ(m->GetDefaultSerialSettings(&s), S_OK);
    EXPECT_EQ(s.Size, 194u);
}

TEST_F(DriverFixture, SessionAnswersWhatTheFrameworkDoesNotOffer)
{
    Load("testdrv.drd", nullptr);
    auto m = Model(0);
    SessionId id{};
    // Another marker that is never dereferenced. CreateSessionEx leaves the out pointer alone when
    // it refuses, unlike GetModel, which sets it to null.
    IDRInterface* untouched = reinterpret_cast<IDRInterface*>(0x2);
    EXPECT_EQ(m->CreateSessionEx(nullptr, id, &untouched), CO_E_SCM_ERROR);
    EXPECT_EQ(untouched, reinterpret_cast<IDRInterface*>(0x2));
    TSmartRef<IDRInterface> s;
    ASSERT_EQ(m->CreateSession(id, s.Put()), S_OK);
    CLWideStr text;
    // The refusals are not uniform: this call answers E_NOTIMPL, while the checksum and direct
    // control answer CO_E_SCM_ERROR. A host that tells them apart depends on these exact codes.
    EXPECT_EQ(s->GetTargetFilePath(u"/x", &text, 0), E_NOTIMPL);
    EXPECT_EQ(s->ComputeChecksum(nullptr, &text), CO_E_SCM_ERROR);
    TDRJobImp job;
    EXPECT_EQ(s->DirectControl(nullptr, &job, DRD_MODE_DOWNLOAD, nullptr), CO_E_SCM_ERROR);
    // The null stream is caught as E_POINTER, a different answer from the one for an import that a
    // model does not offer.
    EXPECT_EQ(s->Import(nullptr, nullptr, &job, 0), E_POINTER);
}

TEST_F(DriverFixture, SessionKeepsTheHostAlive)
{
    Load("testdrv.drd", nullptr);
    // Taken after the load, so the references that loading brought are already in the base count.
    const uint32_t before = host->RefCount();
    TSmartRef<IDRInterface> s;
    SessionId id{};
    // The model is a temporary that is released when this statement ends. The one extra reference
    // counted next therefore belongs to the session.
    ASSERT_EQ(Model(1)->CreateSession(id, s.Put()), S_OK);
    EXPECT_EQ(host->RefCount(), before + 1);
    s.Reset();
    EXPECT_EQ(host->RefCount(), before);
}

TEST_F(DriverFixture, ImportAndExportGoThroughTheModelsDispatch)
{
    Load("testdrv.drd", nullptr);
    TSmartRef<IDRInterface> s;
    SessionId id{};
    ASSERT_EQ(Model(0)->CreateSession(id, s.Put()), S_OK);
    // The rows end in CR LF, in a lone CR and, for the last one, in nothing, and all four must be
    // read.
    const std::string text = "JOB J1\r\nST S1 1.5\nMP P1 1 2 3 1.2\rKP K1 10 20 30";
    auto in = CreateMemoryStream(std::vector<uint8_t>(text.begin(), text.end()));
    TDRJobImp job;
    ASSERT_EQ(s->Import(nullptr, in.Get(), &job, 0), S_OK);
    EXPECT_EQ(job.JobName().ToQString(), "J1");
    ASSERT_EQ(job.Stations().size(), 1u);
    EXPECT_DOUBLE_EQ(job.Stations()[0]->instrumentHeight, 1.5);
    ASSERT_EQ(job.Stations()[0]->points.size(), 1u);
    // The third number of the MP row is found under 54, and the third number of the KP row under
    // 43 further down.
    EXPECT_DOUBLE_EQ(job.Stations()[0]->points[0]->d.values.Get(54), 3.0);
    ASSERT_EQ(job.KnownPoints().size(), 1u);
    EXPECT_DOUBLE_EQ(job.KnownPoints()[0]->d.values.Get(43), 30.0);

    auto out = CreateMemoryStream();
    ASSERT_EQ(s->Export(nullptr, out.Get(), &job, 0), S_OK);
    const auto* bytes = MemoryStreamBytes(out.Get());
    // The station and its point were imported but do not come back: this export writes the job's
    // name and its known points, with three decimals.
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "JOB J1\r\nKP K1 10.000 20.000 30.000\r\n");
}

TEST(DriverLifetime, ModelOutlivesItsDriver)
{
    // Declared first and so destroyed last, because the interface pointers below call code that
    // lives in the loaded library.
    TModule module;
    ASSERT_TRUE(module.Load(kPluginDir + QStringLiteral("/testdrv.drd"))) << qPrintable(module.LastError());
    auto create = module.Function<TCreateDriverInterfaceFn>(DRD_EXPORT_CREATE);
    ASSERT_NE(create, nullptr);
    auto host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
    TSmartRef<IDRDriverInterface> driver;
    ASSERT_EQ(create(host.Get(), driver.Put()), S_OK);
    TSmartRef<IDRModelInterface> model;
    ASSERT_EQ(driver->GetModel(1, model.Put()), S_OK);
    // A count of 0 means that the test held the last reference to the driver, although one of its
    // models is still in use. So the model does not count on the driver, and must work without it.
    EXPECT_EQ(driver.Get()->Release(), 0u);
    // The reference is already given back by hand, so the smart pointer has to forget the object
    // or its destructor would release it a second time.
    driver.Detach();
    GUID g{};
    EXPECT_EQ(model->GetModelGUID(&g), S_OK);
    EXPECT_EQ(g, kGuidB);
    EXPECT_EQ(model.Get()->Release(), 0u);
    model.Detach();
}

// The order of a program's static destruction: a host kept in a static object made before the
// driver loaded releases the driver after the statics the driver's library made while loading.
// The child must end cleanly (the sanitizer build reports any touch of freed memory).
TEST(DriverLifetime, DriverReleasedAtExitByAHostInAStaticObject)
{
    // In this style the child runs the test program afresh, so its static objects are made in the
    // order of a new process and not inherited from the tests that ran before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct THeld {
                // The loader goes before the host, as members are destroyed in reverse order. The
                // object must be static and the child must leave through std::exit, which runs
                // static destructors; std::_Exit skips them, so code 2 reports a failed load and
                // nothing else.
                TSmartRef<TDRHostImp> host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
                TDRDriverLoader loader;
            };
            static THeld held;
            if (!held.loader.Load(kPluginDir + QStringLiteral("/testdrv.drd"), held.host.Get()))
                std::_Exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DriverQuestionsRouting, AHostIsAskedOnlyWhileAttachedAndDetachesOnce)
{
    auto host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
    host->AddAnswer(QStringLiteral("*"), QStringLiteral("yes"));
    const uint32_t before = host->RefCount();
    QString answer;
    // The host has an answer ready for any question, but it is not attached yet, so nobody is
    // asked and the result is false.
    EXPECT_FALSE(DriverHostAnswer(QStringLiteral("form"), QStringLiteral("q"), answer));

    DriverQuestionsAttach(host.Get());
    EXPECT_GT(host->RefCount(), before); // the list holds the host while it answers
    ASSERT_TRUE(DriverHostAnswer(QStringLiteral("form"), QStringLiteral("q"), answer));
    EXPECT_EQ(answer, "yes");

    DriverQuestionsDetach(host.Get());
    EXPECT_EQ(host->RefCount(), before);
    // Emptied so that the earlier "yes" cannot be mistaken for a new answer.
    answer.clear();
    EXPECT_FALSE(DriverHostAnswer(QStringLiteral("form"), QStringLiteral("q"), answer));
    // detaching again, or a host never attached, changes nothing
    DriverQuestionsDetach(host.Get());
    auto other = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
    DriverQuestionsDetach(other.Get());
    DriverQuestionsDetach(nullptr);
    // A repeated detach that released again would leave the count below its start.
    EXPECT_EQ(host->RefCount(), before);
}

namespace {

// Splits each 16-bit unit into two bytes in the chosen order, after the optional byte-order mark.
// The letter K, 0x004B, becomes 4B 00 in little-endian and 00 4B in big-endian order.
std::vector<uint8_t> Utf16Bytes(const std::u16string& text, bool bigEndian, bool mark)
{
    std::vector<uint8_t> b;
    if (mark)
        b = bigEndian ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
    for (char16_t u : text) {
        const uint8_t hi = uint8_t(u >> 8), lo = uint8_t(u & 0xFF);
        b.push_back(bigEndian ? hi : lo);
        b.push_back(bigEndian ? lo : hi);
    }
    return b;
}

} // namespace

TEST_F(DriverFixture, AnImportThatPlacesNothingFailsWithItsReasonAndUtf16TextIsRead)
{
    const std::u16string job = u"JOB J1\r\nST S1 1.5\r\nMP P1 1 2 3 1.2\r\nKP K\u00e91 10 20 30\r\n";
    const std::u16string greek = u"ST \u03a3\u03a4 1.5\r\nMP P1 1 2 3 1.2\r\n";
    const std::string text(job.begin(), job.end()); // Latin-1 fits in one byte each
    // An empty reason stands for two outcomes: the import placed something, or the driver failed
    // with a code of its own, which passes through unchanged. DRD_E_NOTHING_READ comes with a
    // reason, and a job name alone still counts as nothing read.
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        HRESULT result;
        const char* reason;  // what the host is told, empty for nothing
        size_t objects;      // stations, points and known points placed
    } cases[] = {
        {"8-bit text", std::vector<uint8_t>(text.begin(), text.end()), S_OK, "", 3},
        {"empty file", {}, DRD_E_NOTHING_READ, "the file is empty", 0},
        {"rows of another layout", {'x', '1', '\r', '\n', 'y', ' ', '2', '\r', '\n'}, DRD_E_NOTHING_READ,
         "no rows of this layout", 0},
        {"a job name only", {'J', 'O', 'B', ' ', 'J', '\r', '\n'}, DRD_E_NOTHING_READ, "no rows of this layout", 0},
        {"noise", {0x00, 0x17, 0xFF, 0x80, 0x0A, 0x9C}, DRD_E_NOTHING_READ, "no rows of this layout", 0},
        {"UTF-16 with its mark", Utf16Bytes(job, false, true), S_OK, "", 3},
        {"UTF-16 without a mark", Utf16Bytes(job, false, false), S_OK, "", 3},
        {"big-endian UTF-16", Utf16Bytes(job, true, true), S_OK, "", 3},
        {"UTF-16 beyond the code page", Utf16Bytes(greek, false, true), S_OK, "", 2},
        {"UTF-16 of another layout", Utf16Bytes(u"x 1\r\ny 2\r\n", false, true), DRD_E_NOTHING_READ,
         "the file is UTF-16: no rows of this layout in it", 0},
        {"a driver that fails keeps its code", {'F', 'A', 'I', 'L', ' ', 'x', '\r', '\n'}, E_FAIL, "", 0},
    };
    Load("testdrv.drd", nullptr);
    for (const Case& c : cases) {
        TSmartRef<IDRInterface> s;
        SessionId id{};
        ASSERT_EQ(Model(0)->CreateSession(id, s.Put()), S_OK);
        // All cases share one host, so a reason left by the case before would be compared with
        // this one's.
        host->ClearFailure();
        TDRJobImp job;
        auto in = CreateMemoryStream(c.bytes);
        EXPECT_EQ(s->Import(nullptr, in.Get(), &job, 0), c.result) << c.label;
        EXPECT_EQ(host->Failure(), QString::fromUtf8(c.reason)) << c.label;
        size_t objects = job.Stations().size() + job.KnownPoints().size();
        for (const auto& st : job.Stations())
            objects += st->points.size();
        EXPECT_EQ(objects, c.objects) << c.label;
        // Three objects are the station, its point and the known point of the first text. The
        // accented name must come out the same from 8-bit and from UTF-16 bytes.
        if (c.objects == 3) {
            EXPECT_EQ(job.JobName().ToQString(), "J1") << c.label;
            EXPECT_EQ(job.KnownPoints()[0]->d.name.ToQString(), QString::fromUtf16(u"K\u00e91")) << c.label;
        }
        // Greek letters survive only if the UTF-16 text is not squeezed through the 8-bit code
        // page on its way to the driver.
        if (c.objects == 2)
            EXPECT_EQ(job.Stations()[0]->d.name.ToQString(), QString::fromUtf16(u"\u03a3\u03a4")) << c.label;
    }
}

TEST_F(DriverFixture, AModelWithoutFileImportSaysSo)
{
    Load("testdrv.drd", nullptr);
    // model 3 has no import of its own: the framework's refusal
    TSmartRef<IDRInterface> s;
    SessionId id{};
    ASSERT_EQ(Model(2)->CreateSession(id, s.Put()), S_OK);
    // Model 0 reads rows of this kind, so the refusal comes from the model and not from the
    // content.
    const std::string text = "ST S1 1.5\r\n";
    auto in = CreateMemoryStream(std::vector<uint8_t>(text.begin(), text.end()));
    TDRJobImp job;
    EXPECT_EQ(s->Import(nullptr, in.Get(), &job, 0), CO_E_SCM_ERROR);
    EXPECT_EQ(host->Failure(), "this model has no file import");
    EXPECT_TRUE(HResultReason(CO_E_SCM_ERROR).contains("0x80080002"));
    EXPECT_FALSE(HResultReason(CO_E_SCM_ERROR).startsWith("0x")) << "words first, then the code";
}
