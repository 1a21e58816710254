// Fldbk.xmq as a program loads it: its exports, its information record, its one named command
// (enabled only with a drawing, refusing every other id), the run of the command through its
// dialog, and its data in the project's storage.

#include "CmdExecutors/CommandSet.h"
#include "app/XmqInterface.h"
#include "document/Rav3OMain.h"
#include "platform/core/Module.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/storage/VirtualFileSystem.h"
#include "tests/Fldbk/FldbkFixture.h"
#include "tests/Fldbk/PlayDialog.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>

namespace {

// The number is the test's own choice and reaches the module only through TNames, as the answer
// for its command name. Tests can therefore tell that the module uses the id it was given.
constexpr int32_t kCommandId = 7001;

// The command set as modules fill it: only Add is meant for them.
class TCommandSet final : public TComObject<ICommandSet> {
public:
    uint8_t* GetData() override { return nullptr; }
    HRESULT Assign(ICommandSet*) override { return E_NOTIMPL; }
    void Clear() override { ids.clear(); }
    // True only for an id not yet in the set: 7001 added twice gives true, then false.
    bool Add(int32_t id) override { return ids.insert(id).second; }
    bool Remove(int32_t id) override { return ids.erase(id) > 0; }
    bool Contains(int32_t id) override { return ids.count(id) > 0; }
    bool Union(ICommandSet*) override { return false; }
    bool Subtract(ICommandSet*) override { return false; }
    bool IsEmpty() override { return ids.empty(); }
    bool IsEqual(ICommandSet*) override { return false; }
    int32_t GetCommandId(const char16_t*) override { return -1; }
    CLWideStr GetCommandName(int32_t) override { return {}; }
    std::set<int32_t> ids;
};

// Knows one pair, the command name and kCommandId, in both directions. Any other name gives -1;
// any other id gives an empty name and 0.
class TNames final : public TComStatic<IXMQCommandNames> {
public:
    int32_t GetCommandId(const char16_t* name) override
    {
        return QStringFromW(name) == "xmq.fldbk.datarec.load" ? kCommandId : -1;
    }
    int32_t GetCommandName(int32_t id, CLWideStr* name) override
    {
        name->Assign(id == kCommandId ? u"xmq.fldbk.datarec.load" : u"");
        return id == kCommandId;
    }
};

// The program's side as the module sees it: names, folders (drivers of bin/DRD, settings in HOME).
class TApp final : public TComStatic<IGemraAppInterface> {
public:
    HRESULT GetAppName(CLWideStr* name) override { return name->Assign(u"Brevant Suite"), S_OK; }
    HRESULT GetProgramFolder(CLWideStr* folder) override { return folder->Assign(TestBinDir() + "/"), S_OK; }
    HRESULT OpenModuleWindow(const char16_t*, QWidget*, IUnknown*) override { return XMQ_E_NOWINDOW; }
    HRESULT GetFolder(int32_t id, CLWideStr* text) override
    {
        // Both folders end in a slash, which GetFolderFile relies on when it appends the file
        // name: id 201 with x.drd gives a path ending in /DRD/x.drd. Any other id clears the text
        // and fails, and GetFolderFile passes that failure on.
        if (id == 201)
            text->Assign(TestBinDir() + "/DRD/");
        else if (id == 10100)
            text->Assign(TestHome() + "/Config/");
        else
            return text->Clear(), E_INVALIDARG;
        return S_OK;
    }
    HRESULT GetFolderFile(int32_t id, const char16_t* file, CLWideStr* text) override
    {
        const HRESULT hr = GetFolder(id, text);
        if (SUCCEEDED(hr))
            text->Assign(text->ToQString() + QStringFromW(file));
        return hr;
    }
    IXMQCommandNames* GetCommandNames() override { return &names; }
    HRESULT OpenModuleWindowEx(const char16_t*, QWidget*, IXMQWindowCallback*) override { return XMQ_E_NOWINDOW; }
    TNames names;
};

// Loads the module as a host does and holds it for one test. SetUp goes through entry point,
// language, information record and application interface in that order; tests then reach the
// module through its exports or m_Info.Interface. No main window takes part, so the fixture plays
// the host with TApp and the command contexts of Enabled and Execute.
class ModuleTest : public FldbkTest {
protected:
    static constexpr const char16_t* kStorageClass = u"{6A3C9E11-0B7D-4B8A-9C21-5F0E2D7A4C13}";
    // The module's data saved into a project storage at path, then the project closed.
    void SaveAndCloseProject(const QString& path)
    {
        const std::u16string p16 = path.toStdU16String();
        {
            // The inner scope releases the storage before the closing notice, so the file is
            // complete and no longer held when LoadProject opens it.
            TSmartRef<IStorage> root;
            ASSERT_EQ(StgCreateVirtualFileSystem(p16.c_str(), kStorageClass, root.Put()), S_OK);
            ASSERT_EQ(m_Module.Function<TXmqSave>("XmqSave")(nullptr, root.Get()), S_OK);
            TSmartRef<IStgCommit> commit;
            ASSERT_EQ(root->QueryInterface(IStgCommit::iid, commit.PutVoid()), S_OK);
            ASSERT_EQ(commit->Commit(0), S_OK);
        }
        m_Module.Function<TXmqNotify>("XmqNotify")(nullptr, XMQ_NOTIFY_PROJECT_CLOSING, 0, nullptr);
    }
    void LoadProject(const QString& path)
    {
        const std::u16string p16 = path.toStdU16String();
        TSmartRef<IStorage> root;
        ASSERT_EQ(StgOpenVirtualFileSystem(p16.c_str(), kStorageClass, root.Put()), S_OK);
        m_Module.Function<TXmqLoad>("XmqLoad")(nullptr, root.Get());
    }
    void SetUp() override
    {
        FldbkTest::SetUp();
        ASSERT_TRUE(m_Module.Load(TestBinDir() + "/Fldbk.xmq")) << qPrintable(m_Module.LastError());
        auto entry = m_Module.Function<TXmqEntryPoint>("XmqEntryPoint");
        ASSERT_TRUE(entry);
        SXmqStartContext start{sizeof(SXmqStartContext), XMQ_MAX_APP_VERSION};
        ASSERT_GE(entry(XMQ_ENTRY_LOAD, &start), 0);
        const std::u16string lang = (TestBinDir() + "/Lang").toStdU16String();
        m_Module.Function<TXmqSetLang2>("XmqSetLang2")(lang.c_str(), 1033);
        m_Module.Function<TGetXMQInfo2>("GetXMQInfo2")(&m_Info);
        ASSERT_TRUE(m_Info.Interface);
        // The record is a local, but m_App is a member: the module may go on calling it until
        // TearDown unloads the library.
        SXmqAppRecord record{&m_App, {}};
        m_Module.Function<TXmqNotify>("XmqNotify")(nullptr, XMQ_NOTIFY_APP_INTERFACE,
                                                   reinterpret_cast<intptr_t>(&record), nullptr);
    }
    void TearDown() override
    {
        // The entry point lies in the library, so the unload call must come before Unload. After
        // that m_Info.Interface and the texts m_Info points to are no longer valid.
        m_Module.Function<TXmqEntryPoint>("XmqEntryPoint")(XMQ_ENTRY_UNLOAD, nullptr);
        m_Module.Unload();
        FldbkTest::TearDown();
    }
    // The command states the module gives for a context with this document.
    bool Enabled(IRav3OMain* document)
    {
        // Fresh sets for each question, so an id left from an earlier call cannot count.
        TSmartRef<TCommandSet> enabled = TSmartRef<TCommandSet>::Adopt(new TCommandSet);
        TSmartRef<TCommandSet> checked = TSmartRef<TCommandSet>::Adopt(new TCommandSet);
        SXmqCommandContext c{document, nullptr, nullptr, enabled.Get(), checked.Get()};
        // The context is a local, so it is cleared before this function returns; the module must
        // not be left with a pointer to it.
        m_Info.Interface->SetCommandContext(&c);
        m_Info.Interface->UpdateCommandStates();
        m_Info.Interface->ClearCommandContext();
        EXPECT_TRUE(checked->IsEmpty());
        return enabled->Contains(kCommandId);
    }
    bool Execute(IRav3OMain* document, int32_t id)
    {
        SXmqCommandContext c{document, nullptr, nullptr, nullptr, nullptr};
        m_Info.Interface->SetCommandContext(&c);
        const bool handled = m_Info.Interface->ExecuteCommand(id, 0);
        m_Info.Interface->ClearCommandContext();
        return handled;
    }

    TModule m_Module;
    SXmqInfo2 m_Info{};
    TApp m_App;
};

} // namespace

TEST_F(ModuleTest, InformationRecordNamesTheModuleAndItsOneNamedTool)
{
    EXPECT_EQ(QString::fromUtf16(m_Info.Name), "Fldbk.xmq");
    ASSERT_EQ(m_Info.ToolCount, 1);
    const SXmqToolRec2& t = m_Info.Tools[0];
    EXPECT_EQ(t.RecordKind, XMQ_RECORD_TOOL);
    EXPECT_EQ(t.EnableRule, XMQ_ENABLE_COMMAND);
    EXPECT_EQ(t.ItemKind, XMQ_ITEM_LARGE);
    EXPECT_EQ(QString::fromUtf16(t.CommandName), "xmq.fldbk.datarec.load");
    // SetUp asks for language 1033, English (United States), so the caption is the English one,
    // unlike the Italian text in the main window tests.
    EXPECT_EQ(QString::fromUtf16(t.Caption), "Load instrument job");
    EXPECT_FALSE(QString::fromUtf16(t.Hint).isEmpty());
    EXPECT_FALSE(QString::fromUtf16(t.Icon).isEmpty());
    int32_t version = 0;
    m_Module.Function<TXmqGetAppVersion>("XmqGetAppVersion")(&version);
    // A higher version would mean the module asks for more than the host offered in the start
    // context.
    EXPECT_LE(version, XMQ_MAX_APP_VERSION);
}

TEST_F(ModuleTest, EnabledExactlyWithADrawingAndAnsweringOnlyItsOwnId)
{
    EXPECT_TRUE(Enabled(m_Doc.get()));
    EXPECT_FALSE(Enabled(nullptr));
    // Built without a drawing manager: a document alone must not be enough to enable the command.
    CDocument withoutCad(nullptr, nullptr, nullptr, 1);
    EXPECT_FALSE(Enabled(&withoutCad));
    // The neighbours 7000 and 7002 catch a range check in place of an exact match; -1 is also what
    // TNames gives for a name it does not know.
    for (int32_t other : {0, 150, kCommandId - 1, kCommandId + 1, -1})
        EXPECT_FALSE(Execute(m_Doc.get(), other)) << other;
    // its own id is its own also without a document, where it does nothing
    EXPECT_TRUE(Execute(nullptr, kCommandId));
    EXPECT_EQ(EntityCount(), 0);
}

TEST_F(ModuleTest, KeepsTheProjectsBooksAndSavesTheirMapExtractRows)
{
    TSmartRef<IUnknown> own;
    m_Module.Function<TXmqGetInterface>("XmqGetInterface")(own.Put());
    ASSERT_TRUE(own);
    TSmartRef<IFBProject> project;
    ASSERT_EQ(own->QueryInterface(IFBProject::iid, project.PutVoid()), S_OK);
    TSmartRef<IFBDocument> main, other, none;
    ASSERT_EQ(project->GetDocument(0, main.Put()), S_OK);
    // Book 3 is asked for with 1 and 2 never mentioned: a book is had by its number, with no gaps
    // to fill first.
    ASSERT_EQ(project->GetDocument(3, other.Put()), S_OK);
    EXPECT_NE(main.Get(), other.Get());
    EXPECT_EQ(project->GetDocument(-1, none.Put()), E_INVALIDARG);
    // Book 0 gets a header, two rows in section 11, one in 12 and one in 5; book 3 gets one row in
    // 12. After saving and loading, sections 11 and 12 of book 0 come back with 2 and 1 rows, and
    // section 5 comes back empty because it is not a map-extract section.
    main->SetHeaderRow(u"0|AUTOALLESTITO|0|0|0|0|0|0|0|0|");
    main->AddSectionRow(11, u"6|ESTRATTO DI MAPPA|");
    main->AddSectionRow(11, u"8|1|2.5|3|");
    main->AddSectionRow(12, u"6|ESTRATTO DI MAPPA AGGIORNATO|");
    main->AddSectionRow(5, u"not a map-extract block");
    other->AddSectionRow(12, u"7|0|A|NC|");

    const QString path = TestHome() + "/books.vfs";
    SaveAndCloseProject(path);
    TSmartRef<IFBDocument> fresh;
    // The same project pointer serves before and after closing; the books are asked for anew each
    // time, so the test does not read through those of the closed project.
    ASSERT_EQ(project->GetDocument(0, fresh.Put()), S_OK);
    EXPECT_EQ(fresh->GetSectionRowCount(11), 0) << "a closed project's rows are gone";
    LoadProject(path);
    TSmartRef<IFBDocument> back, backOther;
    ASSERT_EQ(project->GetDocument(0, back.Put()), S_OK);
    ASSERT_EQ(project->GetDocument(3, backOther.Put()), S_OK);
    CLWideStr text;
    back->GetHeaderRow(&text);
    EXPECT_EQ(text.ToQString(), QStringLiteral("0|AUTOALLESTITO|0|0|0|0|0|0|0|0|"));
    ASSERT_EQ(back->GetSectionRowCount(11), 2);
    back->GetSectionRow(11, 1, &text);
    EXPECT_EQ(text.ToQString(), QStringLiteral("8|1|2.5|3|"));
    EXPECT_EQ(back->GetSectionRowCount(12), 1);
    EXPECT_EQ(back->GetSectionRowCount(5), 0);
    ASSERT_EQ(backOther->GetSectionRowCount(12), 1);
}

TEST_F(ModuleTest, TheCommandLoadsTheChosenJobAndTheProjectKeepsTheRecord)
{
    // the user picks the GSI driver, its third model and a job
    bool sawDialog = false;
    PlayImportDialog([](QDialog* d) { ChooseGsiJob(d, Gsi("station_job.gsi")); }, &sawDialog);
    ASSERT_TRUE(Execute(m_Doc.get(), kCommandId));
    EXPECT_TRUE(sawDialog);
    const auto points = Points();
    EXPECT_TRUE(points.count("ST1"));
    EXPECT_TRUE(points.count("K1"));

    // the module's data goes into its storage and comes back
    const QString path = TestHome() + "/module.vfs";
    SaveAndCloseProject(path);
    LoadProject(path);

    // the same file again: the module knows it was imported and asks (no display: the default, yes)
    const int before = EntityCount();
    bool sawAgain = false;
    PlayImportDialog(
        [](QDialog* d) {
            // the last driver and model come back from the module's ini file
            EXPECT_TRUE(d->findChild<QComboBox*>("cbDriver")->currentData().toString().endsWith("/tsdrvOrvikB.drd"));
            // Index 2 is the third model, the one ChooseGsiJob chose in the first run. This time
            // neither box is touched, so the import itself also uses the restored choice.
            EXPECT_EQ(d->findChild<QComboBox*>("cbModel")->currentIndex(), 2);
            d->findChild<QLineEdit*>("edFile")->setText(Gsi("station_job.gsi"));
            d->findChild<QPushButton*>("btnOk")->click();
        },
        &sawAgain);
    ASSERT_TRUE(Execute(m_Doc.get(), kCommandId));
    // The drawing still holds the first import, so an accepted repeat adds as many points again; a
    // refused one would leave the count at before.
    EXPECT_EQ(EntityCount(), before + int(points.size())) << "placed again under new codes";
}
