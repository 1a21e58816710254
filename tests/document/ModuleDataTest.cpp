// The add-on modules' part of the project file and of the document's interface: each module's
// data in its own storage, kept whole for modules that are not there, that did not read it or
// whose save failed; the project's notices; the document's module windows, progress, notices and
// module interfaces without a main window.

#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/DocumentModuleHooks.h"
#include "document/ProjectFileData.h"
#include "document/XMQProjectHost.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/storage/Stream.h"
#include "platform/ui/MessageBox.h"
#include "tests/document/PointsDocument.h"
#include "tests/support/TestEnv.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
// A module host of the test's own: modules by name, each with the bytes it saves and reads.
class TFakeHost final : public IXMQProjectHost {
public:
    // Name, CanSave, Data and FailSave are set by a test; Loaded and FailInits record what the
    // project did. The tests fill the first three by position, so their order must stay.
    struct TModule {
        QString Name;
        bool CanSave = true;
        QByteArray Data; // what it saves
        bool FailSave = false;
        QByteArray Loaded{}; // what it read
        int FailInits = 0;
    };
    std::vector<TModule> Modules;
    // The notice codes in the order they arrive; the tests compare the whole list, so an extra
    // notice fails them too.
    std::vector<int32_t> Notices;

    int GetModuleCount() const override { return int(Modules.size()); }
    QString GetModuleName(int i) const override { return Modules[size_t(i)].Name; }
    bool ModuleCanSave(int i) const override { return Modules[size_t(i)].CanSave; }
    int FindModule(const QString& name) const override
    {
        // The first match wins and case is ignored; -1 means that the module is not there.
        for (size_t i = 0; i < Modules.size(); ++i)
            if (Modules[i].Name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    void LoadModuleData(int i, IProject*, IStorage* storage) override
    {
        TModule& m = Modules[size_t(i)];
        // A null storage tells the module that the project has nothing stored for it. It is only
        // counted, so a test can tell this call from no call at all.
        if (!storage) {
            ++m.FailInits;
            return;
        }
        TSmartRef<IStream> s;
        // A fatal failure leaves this method only, not the test that started the load; the test
        // goes on with Loaded unchanged.
        ASSERT_EQ(storage->OpenStream(u"Data", STGM_READ_EXCLUSIVE, s.Put()), S_OK);
        // At most 256 bytes are read back, which is plenty for the short texts here. Longer test
        // data would be cut.
        char buffer[256];
        uint32_t read = 0;
        s->Read(buffer, sizeof(buffer), &read);
        m.Loaded = QByteArray(buffer, read);
    }
    HRESULT SaveModuleData(int i, IProject*, IStorage* storage) override
    {
        TModule& m = Modules[size_t(i)];
        TSmartRef<IStream> s;
        // The stream has the same name that LoadModuleData opens, so the saved bytes are what a
        // later load reads.
        if (FAILED(storage->CreateStream(u"Data", STGM_CREATE_WRITE_EXCLUSIVE, s.Put())))
            return E_FAIL;
        uint32_t written = 0;
        s->Write(m.Data.constData(), uint32_t(m.Data.size()), &written);
        return m.FailSave ? E_FAIL : S_OK; // a failing module may have written half
    }
    void NotifyModules(IProject*, int32_t code, intptr_t, TXmqFolderCallback) override { Notices.push_back(code); }
    void GetModuleInterface(const QString&, IUnknown** out) override { *out = nullptr; }
};

class ModuleDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        PrepareProjectFolders(TestBinDir());
        LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
        // Takes the place of the message boxes: each text is recorded and answered with yes, so a
        // load that asks goes on. The lambda uses the fixture, so TearDown has to put the previous
        // hook back before the fixture is destroyed.
        m_old = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            boxes << text;
            return IDYES;
        });
    }
    void TearDown() override { SetMsgBoxHook(m_old); }
    // A project on the host with one document of two points.
    std::unique_ptr<CB3DProject> NewProject(TFakeHost* host)
    {
        // The project gets a plain pointer and calls the host again when saving, so the host must
        // outlive it. The tests declare the host first for that reason.
        auto p = std::make_unique<CB3DProject>(nullptr, host, nullptr);
        p->SetMainWindow(&m_main);
        SPrjToken* t = p->New(1, QStringLiteral("Rilievo"), true, false, QStringLiteral("Grafica"));
        for (int i = 0; i < 2; ++i) {
            // The manager passed in takes the point into the drawing. The two points lie at (0, 0,
            // 0) and (1, 1, 0) with the codes "1" and "2".
            auto* e = new CEntityPoint(t->Document->GetCadManager());
            e->SetXYZ(i, i, 0);
            e->SetCode(QString::number(i + 1));
            e->AutoCreateEUID();
        }
        return p;
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // The bytes of Xmq/<module>/Data in the file, or "<none>".
    QByteArray Stored(const QString& file, const std::u16string& module)
    {
        TSmartRef<IStorage> root, xmq, own;
        TSmartRef<IStream> s;
        if (FAILED(StgOpenVirtualFileSystem(file.toStdU16String().c_str(), PROJECT_FILE_CLASS, root.Put())) ||
            FAILED(root->OpenStorage(PRJ_XMQ, STGM_READ_EXCLUSIVE, xmq.Put())) ||
            FAILED(xmq->OpenStorage(module.c_str(), STGM_READ_EXCLUSIVE, own.Put())) ||
            FAILED(own->OpenStream(u"Data", STGM_READ_EXCLUSIVE, s.Put())))
            return "<none>";
        char buffer[256];
        uint32_t read = 0;
        s->Read(buffer, sizeof(buffer), &read);
        return QByteArray(buffer, read);
    }
    std::vector<SXmqEntry> Entries(const QString& file)
    {
        TSmartRef<IStorage> root;
        SApplicationData app;
        // If the file does not open, the list stays empty, and the size checks in the tests catch
        // that before an entry is used.
        if (SUCCEEDED(StgOpenVirtualFileSystem(file.toStdU16String().c_str(), PROJECT_FILE_CLASS, root.Put())))
            ReadApplicationData(root.Get(), app);
        return app.modules;
    }

    QTemporaryDir m_dir;
    QWidget m_main;
    QStringList boxes;
    TMsgBoxHook m_old;
};
} // namespace

TEST_F(ModuleDataTest, EachModulesDataGoesThroughSaveAndLoadInItsOwnStorage)
{
    TFakeHost host;
    // The third module cannot save. It still gets an entry in the file, but no storage of its own.
    host.Modules = {{QStringLiteral("Alpha.xmq"), true, "alpha-1"},
                    {QStringLiteral("Beta.xmq"), true, "beta-1"},
                    {QStringLiteral("NoSave.xmq"), false, ""}};
    const QString file = Path(QStringLiteral("p.gpf"));
    {
        // The inner block destroys this project before a second one opens the same file.
        auto p = NewProject(&host);
        ASSERT_TRUE(p->SaveProjectAs(file));
    }
    EXPECT_EQ(Stored(file, u"Alpha.xmq"), "alpha-1");
    EXPECT_EQ(Stored(file, u"Beta.xmq"), "beta-1");
    EXPECT_EQ(Stored(file, u"NoSave.xmq"), "<none>");
    // Modules that cannot save are listed too, each with its canSave flag, so a later load knows
    // about all three.
    ASSERT_EQ(Entries(file).size(), 3u);
    EXPECT_FALSE(Entries(file)[2].canSave);
    // Exactly one notice for the save; creating the project and its document sent none.
    EXPECT_EQ(host.Notices, std::vector<int32_t>({4}));

    // Cleared so that the list checked at the end holds the notices of the load alone.
    host.Notices.clear();
    auto p = std::make_unique<CB3DProject>(nullptr, &host, nullptr);
    p->SetMainWindow(&m_main);
    ASSERT_TRUE(p->LoadProject(file, false, false));
    EXPECT_EQ(host.Modules[0].Loaded, "alpha-1");
    EXPECT_EQ(host.Modules[1].Loaded, "beta-1");
    EXPECT_EQ(host.Modules[2].FailInits, 1); // nothing stored for it
    EXPECT_EQ(host.Notices, std::vector<int32_t>({2}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

TEST_F(ModuleDataTest, AMissingModulesDataAndEntrySurviveTwoSaves)
{
    const QString file = Path(QStringLiteral("p.gpf"));
    {
        TFakeHost with;
        with.Modules = {{QStringLiteral("Alpha.xmq"), true, "alpha-1"}, {QStringLiteral("Gone.xmq"), true, "gone-1"}};
        // The project is a temporary that dies at the end of this statement, before the host it
        // points to.
        ASSERT_TRUE(NewProject(&with)->SaveProjectAs(file));
    }
    TFakeHost without;
    without.Modules = {{QStringLiteral("Alpha.xmq"), true, "alpha-2"}};
    auto p = std::make_unique<CB3DProject>(nullptr, &without, nullptr);
    p->SetMainWindow(&m_main);
    // The load succeeds only because the hook answers yes to the question about the missing
    // module.
    ASSERT_TRUE(p->LoadProject(file, false, false));
    // The user was asked about the missing module and went on.
    EXPECT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    // One save would not be enough: the first can take the data of Gone from the file that was
    // loaded, the second has to find it in the file that the first save wrote.
    for (int save = 0; save < 2; ++save) {
        ASSERT_TRUE(p->SaveProject());
        EXPECT_EQ(Stored(file, u"Alpha.xmq"), "alpha-2");
        EXPECT_EQ(Stored(file, u"Gone.xmq"), "gone-1");
        const std::vector<SXmqEntry> entries = Entries(file);
        ASSERT_EQ(entries.size(), 2u);
        // The entry of the missing module also keeps its place behind Alpha and its canSave flag.
        EXPECT_EQ(entries[1].name, QStringLiteral("Gone.xmq"));
        EXPECT_TRUE(entries[1].canSave);
    }
}

TEST_F(ModuleDataTest, AFailedModuleSaveKeepsItsPreviousDataAndIsReported)
{
    TFakeHost host;
    host.Modules = {{QStringLiteral("Alpha.xmq"), true, "alpha-1"}, {QStringLiteral("Beta.xmq"), true, "beta-1"}};
    const QString file = Path(QStringLiteral("p.gpf"));
    auto p = NewProject(&host);
    ASSERT_TRUE(p->SaveProjectAs(file));
    // The failing module does write these bytes before it returns E_FAIL, so the project has to
    // discard them and put the earlier data back.
    host.Modules[0].Data = "alpha-half";
    host.Modules[0].FailSave = true;
    host.Modules[1].Data = "beta-2";
    // One failing module does not fail the save: the result is true and the new data of Beta is
    // stored.
    ASSERT_TRUE(p->SaveProject());
    EXPECT_EQ(Stored(file, u"Alpha.xmq"), "alpha-1");
    EXPECT_EQ(Stored(file, u"Beta.xmq"), "beta-2");
    // A later good save takes the new data, and a later failure keeps that one.
    host.Modules[0].FailSave = false;
    host.Modules[0].Data = "alpha-3";
    ASSERT_TRUE(p->SaveProject());
    host.Modules[0].FailSave = true;
    host.Modules[0].Data = "alpha-bad";
    // The data to fall back on has to move forward with every good save. Going back to "alpha-1"
    // here would lose what the save before this one stored.
    ASSERT_TRUE(p->SaveProject());
    EXPECT_EQ(Stored(file, u"Alpha.xmq"), "alpha-3");
}

TEST_F(ModuleDataTest, DataNotReadBecauseADrawingFailedIsKept)
{
    // A project whose drawing is not ours, with the data of module Alpha.
    const QString file = Path(QStringLiteral("foreign.gpf"));
    {
        // The file is built by hand with the layout a project expects: the application data, one
        // document with its project data and drawing stream, and the storage of the module.
        TSmartRef<IStorage> root, docs, doc, xmq, own;
        TSmartRef<IStream> cad, data;
        ASSERT_EQ(StgCreateVirtualFileSystem(file.toStdU16String().c_str(), PROJECT_FILE_CLASS, root.Put()), S_OK);
        SApplicationData app;
        // Alpha has to be listed here as well as stored below, just as a real save would leave it.
        app.modules = {{QStringLiteral("Alpha.xmq"), true}};
        ASSERT_EQ(WriteApplicationData(root.Get(), app), S_OK);
        ASSERT_EQ(root->CreateStorage(PRJ_DOCUMENTS, 0, docs.Put()), S_OK);
        ASSERT_EQ(docs->CreateStorage(u"Rilievo", 0, doc.Put()), S_OK);
        SProjectData pd;
        pd.docType = 1;
        ASSERT_EQ(WriteProjectData(doc.Get(), pd), S_OK);
        ASSERT_EQ(doc->CreateStream(PRJ_CADDATA, 0, cad.Put()), S_OK);
        // 13 is the length of the text without its terminating zero. The stream exists but does
        // not hold a drawing.
        ASSERT_EQ(StreamWriteAll(cad.Get(), "not a drawing", 13), S_OK);
        ASSERT_EQ(root->CreateStorage(PRJ_XMQ, 0, xmq.Put()), S_OK);
        ASSERT_EQ(xmq->CreateStorage(u"Alpha.xmq", 0, own.Put()), S_OK);
        ASSERT_EQ(own->CreateStream(u"Data", 0, data.Put()), S_OK);
        ASSERT_EQ(StreamWriteAll(data.Get(), "alpha-1", 7), S_OK);
        // Both streams are let go before the root is committed; the storages close at the end of
        // the block, before the project opens the file.
        cad.Reset();
        data.Reset();
        ASSERT_EQ(root.As<IStgCommit>()->Commit(1), S_OK);
    }
    TFakeHost host;
    host.Modules = {{QStringLiteral("Alpha.xmq"), true, "alpha-2"}};
    auto p = std::make_unique<CB3DProject>(nullptr, &host, nullptr);
    p->SetMainWindow(&m_main);
    // The load counts as successful although the drawing could not be read, so the project can be
    // saved afterwards.
    EXPECT_TRUE(p->LoadProject(file, false, true));
    EXPECT_TRUE(host.Modules[0].Loaded.isEmpty());
    // Together with the empty Loaded this shows that LoadModuleData was not called at all: the
    // module got neither its data nor word that there was none.
    EXPECT_EQ(host.Modules[0].FailInits, 0);
    const QString copy = Path(QStringLiteral("copy.gpf"));
    // Saved under a new name, so the kept data has to be carried across. The host would offer
    // "alpha-2", but a module that did not read its data must not replace it.
    ASSERT_TRUE(p->SaveProjectAs(copy));
    EXPECT_EQ(Stored(copy, u"Alpha.xmq"), "alpha-1");
}

// ---- the document's operations for modules without a main window ------------------------------------

TEST_F(ModuleDataTest, DocumentOperationsWithoutMainWindow)
{
    TFakeHost host;
    auto p = NewProject(&host);
    CDocument* doc = p->GetToken(0, true)->Document;
    IRav3OMain* intf = doc;
    // The hooks are shared by the whole program, so they are emptied first; with none set the
    // document answers as it does without windows.
    DocumentModuleHooks() = {};
    // Compared by exact value, so another failure code such as E_FAIL would not pass.
    constexpr HRESULT noWindow = HRESULT(0x80000001u);
    EXPECT_EQ(intf->OpenModuleWindow(u"key$==Title", nullptr, nullptr), noWindow);
    EXPECT_EQ(intf->OpenModuleWindowEx(u"*modal*:Title", nullptr, nullptr), noWindow);
    EXPECT_EQ(intf->CloseModuleWindow(nullptr), noWindow);
    EXPECT_EQ(intf->ISmallProgess(-1, 0), noWindow);
    int32_t stop = 7;
    // Unlike the window calls above, progress without a window succeeds. The stop flag is written
    // as 0, so a module that polls it carries on.
    EXPECT_EQ(intf->SetProgressPercent(50, &stop), S_OK);
    EXPECT_EQ(stop, 0);
    // Starts as a bogus address to show that the call writes null. Success with a null object
    // means there is no progress display, so a module has to test the pointer.
    IProgressInterface* progress = reinterpret_cast<IProgressInterface*>(1);
    EXPECT_EQ(intf->CreateProgressObject(&progress), S_OK);
    EXPECT_EQ(progress, nullptr);
    EXPECT_EQ(intf->CreateProgressObject(nullptr), E_INVALIDARG);
    // With 0 no box appears and the answer is 1; with 1 the message is shown once, and the yes
    // from the hook gives 1 as well.
    EXPECT_EQ(intf->ShowWarning3101(0), 1);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(intf->ShowWarning3101(1), 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], LoadLangString(3101));

    // Notice 3 marks the document changed; an unknown notice does nothing.
    doc->ClearModified();
    EXPECT_EQ(intf->Notify(99, 0, 0), S_OK);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(intf->Notify(3, 0, 0), S_OK);
    EXPECT_TRUE(doc->IsModified());

    // An irreversible change on an empty undo stack asks nothing.
    doc->ClearModified();
    // Drops the box of the warning above, so the check below is about this call alone.
    boxes.clear();
    // The answer 1 lets the change go ahead, and the document is marked as changed even though
    // nobody was asked.
    EXPECT_EQ(intf->OnIrreversibleChange(1), 1);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(doc->IsModified());

    // The module host answers no interface: E_NOINTERFACE; without host GetModuleInterfaceA fails.
    void* out = nullptr;
    EXPECT_EQ(intf->GetModuleInterface(u"Alpha.xmq", &IUnknown::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(intf->GetModuleInterface(u"Alpha.xmq", nullptr, nullptr), E_INVALIDARG);
    // The same missing interface is a success with a null pointer here, while GetModuleInterface
    // reports E_NOINTERFACE.
    EXPECT_EQ(intf->GetModuleInterfaceA("Alpha.xmq", &out), S_OK);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ModuleDataTest, ProgressTextsStandForTheirMessagesInAnyCase)
{
    TFakeHost host;
    auto p = NewProject(&host);
    IRav3OMain* intf = p->GetToken(0, true)->Document;
    QStringList shown;
    DocumentModuleHooks() = {};
    // Both hooks write to one list, so the test also checks the order of texts and captions.
    DocumentModuleHooks().SetProgressText = [&](const QString& t) {
        shown << t;
        return true;
    };
    DocumentModuleHooks().SetProgressCaption = [&](const QString& t) {
        shown << t;
        return true;
    };
    intf->SetProgressText(u"##load_file");
    intf->SetProgressText(u"##SAVE_FILE");
    // A text without the leading ## is not a message key and is passed on unchanged.
    intf->SetProgressText(u"Punto 12");
    intf->SetProgressCaption(u"##Wait");
    // The lambdas refer to the local list and the hooks outlive this test, so they are emptied
    // before it ends.
    DocumentModuleHooks() = {};
    EXPECT_EQ(shown, QStringList({LoadLangString(200002), LoadLangString(200001), QStringLiteral("Punto 12"),
                                  LoadLangString(200000)}));
    // If the messages had not been loaded, empty texts would match empty texts above and the
    // comparison would prove nothing.
    EXPECT_FALSE(LoadLangString(200002).isEmpty());
}

namespace {
// A module interface that answers one id and counts its references.
struct TCountedModuleIntf final : IUnknown {
    GEMRA_INTERFACE_ID("{1B0C38E7-5C38-4E0B-9A4E-2C5D7A1E9F01}");
    // Starts at 1 for the host that holds the object as a member. Release therefore only counts
    // and does not delete.
    int Refs = 1;
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        // Only its own id is answered, not that of IUnknown, so a request for IUnknown succeeds
        // only if the document hands the module's pointer on without asking it.
        if (riid == iid) {
            *ppv = this;
            ++Refs;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return uint32_t(++Refs); }
    uint32_t Release() override { return uint32_t(--Refs); }
};
class TInterfaceHost final : public IXMQProjectHost {
public:
    TCountedModuleIntf Intf;
    int GetModuleCount() const override { return 1; }
    QString GetModuleName(int) const override { return QStringLiteral("Fldbk.xmq"); }
    bool ModuleCanSave(int) const override { return false; }
    int FindModule(const QString& n) const override
    {
        // compare returns 0 for equal names, so a nonzero result means another module and gives
        // -1.
        return n.compare(QStringLiteral("Fldbk.xmq"), Qt::CaseInsensitive) ? -1 : 0;
    }
    void LoadModuleData(int, IProject*, IStorage*) override {}
    HRESULT SaveModuleData(int, IProject*, IStorage*) override { return E_NOTIMPL; }
    void NotifyModules(IProject*, int32_t, intptr_t, TXmqFolderCallback) override {}
    void GetModuleInterface(const QString& name, IUnknown** out) override
    {
        *out = FindModule(name) == 0 ? &Intf : nullptr;
        // The caller gets a reference of its own, which the document has to pass on or give back.
        if (*out)
            Intf.AddRef();
    }
};
} // namespace

TEST_F(ModuleDataTest, ModuleInterfacesByIdThroughTheDocument)
{
    // Declared before the project so that it is destroyed after it; the project and the interface
    // count both depend on the host.
    TInterfaceHost host;
    auto p = std::make_unique<CB3DProject>(nullptr, &host, nullptr);
    p->SetMainWindow(&m_main);
    SPrjToken* t = p->New(1, QStringLiteral("Rilievo"), true, false, QStringLiteral("Grafica"));
    IRav3OMain* intf = t->Document;
    void* out = nullptr;
    // The IUnknown id gives the module's interface itself, with the module's reference.
    ASSERT_EQ(intf->GetModuleInterface(u"FLDBK.XMQ", &IUnknown::iid, &out), S_OK);
    EXPECT_EQ(out, &host.Intf);
    // One for the host and one now held by out. The name was given in capitals, so the search
    // ignores case.
    EXPECT_EQ(host.Intf.Refs, 2);
    // A second call releases what the out pointer held first.
    ASSERT_EQ(intf->GetModuleInterface(u"Fldbk.xmq", &TCountedModuleIntf::iid, &out), S_OK);
    EXPECT_EQ(out, &host.Intf);
    // The old reference in out goes and a new one comes, so the count is 2 again; without the
    // release it would be 3. This also means that out must be null or a valid interface before
    // each call.
    EXPECT_EQ(host.Intf.Refs, 2);
    const GUID other = MakeGuid("{00000000-1111-2222-3333-444444444444}");
    // Even a failing call releases what out held and sets it to null. The reference the host gave
    // for the attempt is returned as well, which leaves only the host's own.
    EXPECT_EQ(intf->GetModuleInterface(u"Fldbk.xmq", &other, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(host.Intf.Refs, 1);
}
