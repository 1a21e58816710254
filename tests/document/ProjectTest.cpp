// The project of documents: token registry, project file round trip, backups, refusals of
// files that are not whole projects, module data kept, and the close path.

#include "tests/document/ProjectFixture.h"

#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "document/CommandPerformer.h"
#include "document/DocumentHooks.h"
#include "document/RotateBackups.h"
#include "mainwindow/DocumentHooksImpl.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/raster/RasterImage.h"
#include "platform/com/ProgressInterface.h"
#include "tests/support/FullDiskVfs.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

namespace {

std::vector<QString> Titles(CB3DProject* p)
{
    std::vector<QString> out;
    for (int i = 0; SPrjToken* t = p->GetToken(i, true); ++i)
        out.push_back(t->DocumentName);
    return out;
}

// A file system of the project class with the given application data and optional module data.
void WriteCraftedProject(const QString& path, const SApplicationData& app, bool withXmq)
{
    TSmartRef<IStorage> root;
    ASSERT_EQ(
        StgCreateVirtualFileSystem(reinterpret_cast<const char16_t*>(path.utf16()), PROJECT_FILE_CLASS, root.Put()),
        S_OK);
    ASSERT_EQ(WriteApplicationData(root.Get(), app), S_OK);
    TSmartRef<IStorage> docs;
    ASSERT_EQ(root->CreateStorage(PRJ_DOCUMENTS, 0, docs.Put()), S_OK);
    if (withXmq) {
        TSmartRef<IStorage> xmq, mod;
        TSmartRef<IStream> s;
        ASSERT_EQ(root->CreateStorage(PRJ_XMQ, 0, xmq.Put()), S_OK);
        ASSERT_EQ(xmq->CreateStorage(u"Fldbk", 0, mod.Put()), S_OK);
        ASSERT_EQ(mod->CreateStream(u"Data", 0, s.Put()), S_OK);
        const char bytes[] = "field book module data";
        ASSERT_EQ(StreamWriteAll(s.Get(), bytes, sizeof bytes), S_OK);
    }
    ASSERT_EQ(root.As<IStgCommit>()->Commit(1), S_OK);
}

} // namespace

// ---- registry ----

TEST_F(ProjectTest, TokensOfADocumentFollowItAndTitlesAreMadeUnique)
{
    SPrjToken* a = AddDocument(2, QStringLiteral("Rilievo"), 0);
    SPrjToken* b = AddDocument(1, QStringLiteral("rilievo"), 0);
    SPrjToken* c = AddDocument(3, QStringLiteral("Rilievo"), 0);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(b->DocumentName, QStringLiteral("rilievo_1"));
    EXPECT_EQ(c->DocumentName, QStringLiteral("Rilievo_2"));
    EXPECT_EQ(AddDocument(4, QStringLiteral("X"), 0), nullptr);

    TDocToGUIMgr* m = Project()->GetTokenManager();
    EXPECT_EQ(m->GetTokenCount(true), 3);
    // kind 2: 199, 300, 200, 201; kind 1 adds 900, 901, 902.
    EXPECT_EQ(m->GetTokenCount(false), 3 + 4 + 7 + 4);
    std::vector<int> kinds;
    for (int i = 0; i < 5; ++i)
        kinds.push_back(int(m->GetToken(i, false)->Kind));
    EXPECT_EQ(kinds, (std::vector<int>{101, 199, 300, 200, 201}));

    m->SortTokensPrimaryFirst();
    EXPECT_EQ(Titles(Project()), (std::vector<QString>{"rilievo_1", "Rilievo", "Rilievo_2"}));
    EXPECT_EQ(Project()->GetMainDocument(), b->Document);

    // A document's own tokens follow a rename of its document token.
    a->SetDocumentName(QStringLiteral("Nuovo"));
    EXPECT_EQ(m->FindTokenByDocumentAndKind(a->Document, TTokenType::ttPointList)->DocumentName,
              QStringLiteral("Nuovo"));

    // Moving: a secondary document cannot pass the primary one; others swap with their tokens.
    EXPECT_TRUE(m->MoveToken(c, true));
    EXPECT_EQ(Titles(Project()), (std::vector<QString>{"rilievo_1", "Rilievo_2", "Nuovo"}));
    // Past the primary document: the move is made, and the sort puts the primary one first again.
    EXPECT_TRUE(m->MoveToken(c, true));
    EXPECT_EQ(Titles(Project()), (std::vector<QString>{"rilievo_1", "Rilievo_2", "Nuovo"}));
    EXPECT_FALSE(m->MoveToken(b, true));  // the first document has none above it
    EXPECT_FALSE(m->MoveToken(a, false)); // the last has none below it
    EXPECT_EQ(Titles(Project()), (std::vector<QString>{"rilievo_1", "Rilievo_2", "Nuovo"}));
    EXPECT_EQ(m->NextDocumentToken(c), a);

    // The primary document's own token cannot be closed; another document goes with its tokens.
    Project()->CloseToken(b);
    EXPECT_EQ(m->GetTokenCount(true), 3);
    Project()->CloseToken(c);
    EXPECT_EQ(m->GetTokenCount(true), 2);
    EXPECT_EQ(m->GetTokenCount(false), 8 + 5);
    EXPECT_EQ(m->FindTokenByDocumentName(QStringLiteral("RILIEVO_2"), nullptr), nullptr);
}

TEST_F(ProjectTest, WindowCaptionsAndModuleWindows)
{
    // The captions are the main window's work, through the hooks it registers.
    const TDocumentHooks saved = DocumentHooks();
    RegisterDocumentHooks();
    SPrjToken* doc = AddDocument(1, QStringLiteral("Rilievo"), 0);
    TDocToGUIMgr* m = Project()->GetTokenManager();
    SPrjToken* list = m->FindTokenByDocumentAndKind(doc->Document, TTokenType::ttPointList);
    auto* w = new QWidget;
    list->SetWindow(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Grafica - Rilievo (") + LoadLangString(919) + QStringLiteral(")"));
    EXPECT_EQ(m->FindTokenByWindow(w), list);
    m->DetachWindow(w);
    EXPECT_EQ(list->Window, nullptr);
    delete w;

    auto* fb = new QWidget;
    EXPECT_EQ(m->AttachModuleWindow(fb, QStringLiteral("fieldbook_pointlist"))->Kind, TTokenType::ttFieldBookPointList);
    EXPECT_EQ(m->AttachModuleWindow(fb, QStringLiteral("other")), nullptr); // no token of kind 400
    Project()->CloseAllTokens();                                            // destroys the attached window too
    EXPECT_EQ(m->GetTokenCount(false), 0);
    DocumentHooks() = saved;
}

// ---- project file ----

TEST_F(ProjectTest, RoundTripOfDocumentsViewFramesAndWindows)
{
    std::map<QObject*, SFrameParams> frames;
    std::vector<SFrameParams> restored;
    auto link = [&](CB3DProject* p) {
        p->WindowLink().CreateCadWindow = [](SPrjToken*) { return new QWidget; };
        p->WindowLink().GetViewFrame = [&](QObject* w, SFrameParams& f) {
            const auto it = frames.find(w);
            if (it != frames.end())
                f = it->second;
            return it != frames.end();
        };
        p->WindowLink().SetViewFrame = [&](QObject*, const SFrameParams& f) { restored.push_back(f); };
    };
    link(Project());
    SPrjToken* main = AddDocument(1, QStringLiteral("Rilievo"), 50);
    SPrjToken* second = AddDocument(2, QStringLiteral("Rilievo"), 7);
    AddDocument(3, QStringLiteral("Progetto strade"), 0);
    Project()->OpenWindow(main);
    ASSERT_NE(main->Window, nullptr);
    SFrameParams f;
    f.Offset_X = 3;
    f.Flags = 0x12;
    f.Center_X = 1500.25;
    f.Scale_Y = 0.001;
    f.RotationAngle = 0.5;
    frames[main->Window] = f;
    SFrameParams kept = f;
    kept.Center_Y = -7;
    Project()->SetDocumentViewFrame(second->Document, kept); // no window: the document's frame

    ASSERT_TRUE(Project()->SaveProjectAs(Path("job.gpf")));
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();

    CB3DProject* p = Reopen();
    link(p);
    ASSERT_TRUE(p->LoadProject(Path("job.gpf"), false, false));
    EXPECT_EQ(p->GetProjectFileName(), Path("job.gpf"));
    EXPECT_EQ(Titles(p), (std::vector<QString>{"Rilievo", "Rilievo_1", "Progetto strade"}));
    SPrjToken* t0 = p->GetToken(0, true);
    SPrjToken* t1 = p->GetToken(1, true);
    EXPECT_EQ(t0->Document->GetKind(), 1);
    EXPECT_EQ(t1->Document->GetKind(), 2);
    EXPECT_EQ(p->GetToken(2, true)->Document->GetKind(), 3);
    EXPECT_EQ(t0->ModuleName, QStringLiteral("Grafica"));
    EXPECT_EQ(PointCount(t0->Document), 50);
    EXPECT_EQ(PointCount(t1->Document), 7);
    // Only the document that had a window gets one back, with its frame.
    EXPECT_NE(t0->Window, nullptr);
    EXPECT_EQ(t1->Window, nullptr);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0], f);
    SFrameParams docFrame;
    ASSERT_TRUE(p->GetDocumentViewFrame(t1->Document, docFrame));
    EXPECT_EQ(docFrame, kept);
    for (int i = 0; SPrjToken* t = p->GetToken(i, true); ++i)
        EXPECT_FALSE(t->Document->IsModified());
}

TEST_F(ProjectTest, SavingClearsUndoOnlyWhenTheFileIsWritten)
{
    SPrjToken* t = AddDocument(1, QStringLiteral("Rilievo"), 3);
    t->Document->AddCommand(new TNoopStep);
    ASSERT_FALSE(t->Document->IsUndoEmpty());

    // A save that cannot be written keeps the history and reports the file.
    EXPECT_FALSE(Project()->SaveProjectAs(Path("missing-folder/job.gpf")));
    EXPECT_TRUE(Shown(1110, Path("missing-folder/job.gpf")));
    EXPECT_FALSE(t->Document->IsUndoEmpty());
    EXPECT_TRUE(t->Document->IsModified());

    EXPECT_TRUE(Project()->SaveProjectAs(Path("job.gpf")));
    EXPECT_TRUE(t->Document->IsUndoEmpty());
    EXPECT_FALSE(t->Document->IsModified());
}

TEST_F(ProjectTest, BackupSlotsFollowMaxCount)
{
    struct Case {
        int maxCount;
        int slotCount;
    };
    for (const Case c : {Case{0, 1}, Case{2, 2}, Case{5, 5}, Case{12, 9}}) {
        SCOPED_TRACE(c.maxCount);
        GetIniManager()->SetIniInteger(QStringLiteral("Backups"), QStringLiteral("MaxCount"), c.maxCount);
        const QString file = Path(QStringLiteral("b%1.gpf").arg(c.maxCount));
        AddDocument(1, QStringLiteral("R%1").arg(c.maxCount), 0);
        // Save 11 times, one document more each time, so each slot tells which save it is.
        for (int n = 1; n <= 11; ++n) {
            AddDocument(2, QStringLiteral("dummy"), 0); // keeps the project modified and different
            ASSERT_TRUE(Project()->SaveProjectAs(file));
        }
        for (int slot = 1; slot <= BACKUP_SLOTS_MAX; ++slot)
            EXPECT_EQ(QFileInfo::exists(BackupSlotName(file, slot)), slot <= c.slotCount) << slot;
        // Slot k holds the save made k saves before the last.
        for (int slot = 1; slot <= c.slotCount; ++slot) {
            CB3DProject probe(nullptr, nullptr, nullptr);
            probe.SetMainWindow(m_b->mainWindow.get());
            ASSERT_TRUE(probe.LoadProject(BackupSlotName(file, slot), false, true));
            EXPECT_EQ(probe.GetTokenCount(true), Project()->GetTokenCount(true) - slot) << slot;
        }
        Reopen();
    }
    EXPECT_EQ(BackupSlotName("a.gpf", 1), QStringLiteral("a.gpf.bak"));
    EXPECT_EQ(BackupSlotName("a.gpf", 7), QStringLiteral("a.gpf.bk7"));
}

TEST_F(ProjectTest, NewerProgramIsRefusedAndNewerApplicationAsksForANewName)
{
    SApplicationData app;
    app.appVersionNumber = 2001;
    WriteCraftedProject(Path("newer.gpf"), app, false);
    EXPECT_FALSE(Project()->LoadProject(Path("newer.gpf"), false, false));
    EXPECT_TRUE(Shown(1153, Path("newer.gpf")));

    app = SApplicationData{};
    app.appId = 3;
    WriteCraftedProject(Path("app3.gpf"), app, false);
    int dialogs = 0;
    CB3DProject* p = Reopen();
    p->WindowLink().SaveProjectWithDialog = [&](CB3DProject*) { return ++dialogs, true; };
    m_boxes.clear();
    EXPECT_TRUE(p->LoadProject(Path("app3.gpf"), false, false));
    EXPECT_TRUE(Shown(1011, Path("app3.gpf")));
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(p->IsNamed()); // the file of the other application is never written over
}

TEST_F(ProjectTest, FilesThatAreNotWholeProjectsAreRefusedAndNotAdopted)
{
    SPrjToken* t = AddDocument(1, QStringLiteral("Rilievo"), 2000);
    ASSERT_TRUE(Project()->SaveProjectAs(Path("good.gpf")));
    QFile good(Path("good.gpf"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    Q_UNUSED(t);

    QFile::remove(Path("trunc.gpf"));
    QFile trunc(Path("trunc.gpf"));
    ASSERT_TRUE(trunc.open(QIODevice::WriteOnly));
    trunc.write(bytes.left(bytes.size() / 2));
    trunc.close();

    // The damage lies inside the drawing (its stream starts with its mark), wherever the file
    // keeps it: how much of the file is the drawing's depends on the size of the file's pages.
    QByteArray damaged = bytes;
    const qsizetype drawing = damaged.indexOf("GEMRACAD");
    ASSERT_GE(drawing, 0);
    for (qsizetype i = drawing + 200; i < drawing + 264; ++i)
        damaged[i] = char(damaged[i] ^ 0x5A);
    QFile bad(Path("bad.gpf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(damaged);
    bad.close();

    QFile text(Path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a project\n");
    text.close();

    // A damaged drawing stays in the project empty, and the file it came from is not written over.
    m_boxes.clear();
    CB3DProject* damagedLoad = Reopen();
    EXPECT_TRUE(damagedLoad->LoadProject(Path("bad.gpf"), false, false));
    EXPECT_EQ(m_boxes.size(), 1);
    EXPECT_FALSE(damagedLoad->IsNamed());
    EXPECT_TRUE(damagedLoad->NeedsNewName());

    for (const char* name : {"trunc.gpf", "notes.txt"}) {
        SCOPED_TRACE(name);
        CB3DProject* p = Reopen();
        m_boxes.clear();
        EXPECT_FALSE(p->LoadProject(Path(name), false, false));
        EXPECT_EQ(m_boxes.size(), 1) << m_boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(p->IsNamed());
        EXPECT_EQ(p->GetTokenCount(true), 0);
    }
    EXPECT_TRUE(Shown(1156, Path("notes.txt")));

    // A field book that is not named ".fbk" is refused, and the user is told.
    TSmartRef<IStorage> fb;
    ASSERT_EQ(StgCreateVirtualFileSystem(reinterpret_cast<const char16_t*>(Path("book.gpf").utf16()),
                                         FIELDBOOK_FILE_CLASS, fb.Put()),
              S_OK);
    ASSERT_EQ(fb.As<IStgCommit>()->Commit(1), S_OK);
    fb.Reset();
    m_boxes.clear();
    EXPECT_FALSE(Reopen()->LoadProject(Path("book.gpf"), false, false));
    EXPECT_EQ(m_boxes.size(), 1) << m_boxes.join('|').toStdString();
    EXPECT_TRUE(Shown(1157, Path("book.gpf")));
}

TEST_F(ProjectTest, FieldBookImportKeepsEveryOldCopy)
{
    QFile f(Path("job.fbk"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("field book");
    f.close();
    QStringList imported;
    for (int i = 0; i < 2; ++i) {
        CB3DProject* p = Reopen();
        p->WindowLink().ImportFieldBook = [&](const QString& path) { return imported << path, true; };
        EXPECT_TRUE(p->LoadProject(Path("job.fbk"), true, false));
        EXPECT_TRUE(p->NeedsNewName());
        EXPECT_FALSE(p->IsNamed());
    }
    EXPECT_EQ(imported.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(Path("job.fbk.old")));
    EXPECT_TRUE(QFileInfo::exists(Path("job.fbk.old1")));
    // Without the field-book driver the import fails and nothing is adopted.
    EXPECT_FALSE(Reopen()->LoadProject(Path("job.fbk"), true, false));
    EXPECT_FALSE(Project()->IsNamed());
}

TEST_F(ProjectTest, ModuleDataIsKeptWhenSavedAgain)
{
    SApplicationData app;
    app.modules = {{QStringLiteral("Fldbk.xmq"), true}, {QStringLiteral("Other.xmq"), false}};
    WriteCraftedProject(Path("mod.gpf"), app, true);

    // The user declines to open without the module.
    m_answer = IDNO;
    EXPECT_FALSE(Project()->LoadProject(Path("mod.gpf"), false, false));
    EXPECT_TRUE(Shown(1154, Path("mod.gpf")));

    m_answer = IDYES;
    CB3DProject* p = Reopen();
    ASSERT_TRUE(p->LoadProject(Path("mod.gpf"), false, false));
    ASSERT_TRUE(p->SaveProjectAs(Path("again.gpf")));

    TSmartRef<IStorage> root;
    ASSERT_EQ(StgOpenVirtualFileSystem(reinterpret_cast<const char16_t*>(Path("again.gpf").utf16()), PROJECT_FILE_CLASS,
                                       root.Put()),
              S_OK);
    SStorageSnapshot xmq;
    TSmartRef<IStorage> x;
    ASSERT_EQ(root->OpenStorage(PRJ_XMQ, 0, x.Put()), S_OK);
    ASSERT_EQ(TakeStorageSnapshot(x.Get(), xmq), S_OK);
    ASSERT_EQ(xmq.elements.size(), 1u);
    ASSERT_EQ(xmq.elements[0].children.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(xmq.elements[0].children[0].bytes.data())),
              "field book module data");
    SApplicationData back;
    ASSERT_EQ(ReadApplicationData(root.Get(), back), S_OK);
    ASSERT_EQ(back.modules.size(), 2u);
    EXPECT_EQ(back.modules[0].name, QStringLiteral("Fldbk.xmq"));
    EXPECT_TRUE(back.modules[0].canSave);
}

TEST_F(ProjectTest, ClosingAModifiedProjectAsks)
{
    SPrjToken* t = AddDocument(1, QStringLiteral("Rilievo"), 1);
    ASSERT_TRUE(Project()->SaveProjectAs(Path("job.gpf")));
    m_boxes.clear();
    EXPECT_TRUE(Project()->BeforeClose()); // nothing changed: no question
    EXPECT_TRUE(m_boxes.isEmpty());

    t->Document->SetModifiedFlag();
    m_answer = IDCANCEL;
    EXPECT_FALSE(Project()->BeforeClose());
    EXPECT_TRUE(Shown(1155, Path("job.gpf")));
    EXPECT_TRUE(t->Document->IsModified());

    AddDocument(2, QStringLiteral("Altro"), 0);
    m_answer = IDYES;
    EXPECT_TRUE(Project()->BeforeClose());
    CB3DProject* p = Reopen();
    ASSERT_TRUE(p->LoadProject(Path("job.gpf"), false, true));
    EXPECT_EQ(p->GetTokenCount(true), 2); // the answer Yes saved

    // An unnamed project whose save dialog is cancelled stays open.
    p = Reopen();
    AddDocument(1, QStringLiteral("Nuovo"), 0)->Document->SetModifiedFlag();
    m_answer = IDYES;
    p->WindowLink().SaveProjectWithDialog = [](CB3DProject*) { return false; };
    EXPECT_FALSE(p->BeforeClose());
    m_answer = IDNO;
    EXPECT_TRUE(p->BeforeClose());
}

// ---- the tagged layout ----

TEST(ProjectFileData, ViewParamsKeepOnlyStoredFlagsAndACutSectionIsNotAView)
{
    auto write = [](bool cut) {
        TSmartRef<IStream> s = CreateMemoryStream();
        TSmartRef<ITaggedWriter> w;
        EXPECT_EQ(StgLinkTaggedWriterToBinary(s.Get(), STG_TAGGED_BINARY, w.Put()), S_OK);
        w->WriteRoot(u"CadDataBase");
        w->WriteBool(u"WindowOpen", true);
        w->WriteGuid(u"VPM_GUID_2D", GUID{});
        w->BeginSection(u"VIEW_PARAMS");
        w->WriteInt(u"Flags", int32_t(0xFFFFFFFF));
        w->WriteDouble(u"Center_X", 12.5);
        w->BeginSection(u"Nested");
        w->WriteInt(u"Flags", 7);
        w->EndSection();
        if (!cut)
            w->EndSection();
        return s;
    };
    for (bool cut : {false, true}) {
        TSmartRef<IStream> s = write(cut);
        s->Seek(0, STREAM_SEEK_SET, nullptr);
        TSmartRef<ITaggedReader> r;
        ASSERT_EQ(StgLinkTaggedReaderToBinary(s.Get(), STG_TAGGED_BINARY, r.Put()), S_OK);
        STagItem item;
        while (r->ReadItem(item) == S_OK && item.kind != ETagItem::SectionBegin) {
        }
        SFrameParams f;
        EXPECT_EQ(ReadViewParams(r.Get(), f), !cut);
        EXPECT_EQ(f.Flags, 0x00FFFFBFu);
        EXPECT_EQ(f.Center_X, 12.5);
    }
}

TEST(ProjectFileData, DefaultsForAbsentValuesAndSnapshotRoundTrip)
{
    TSmartRef<IStorage> root;
    const QString path = TestHome() + QStringLiteral("/data.gpf");
    ASSERT_EQ(
        StgCreateVirtualFileSystem(reinterpret_cast<const char16_t*>(path.utf16()), PROJECT_FILE_CLASS, root.Put()),
        S_OK);
    TSmartRef<IStream> s;
    ASSERT_EQ(root->CreateStream(PRJ_PROJECTDATA, 0, s.Put()), S_OK);
    TSmartRef<ITaggedWriter> w;
    ASSERT_EQ(StgLinkTaggedWriterToBinary(s.Get(), STG_TAGGED_BINARY, w.Put()), S_OK);
    w->WriteRoot(u"CadDataBase");
    w->WriteInt(u"Unknown", 5);
    w.Reset();
    s.Reset();
    SProjectData d;
    ASSERT_EQ(ReadProjectData(root.Get(), d), S_OK);
    EXPECT_EQ(d.moduleName, QStringLiteral("Grafica"));
    EXPECT_EQ(d.docType, 2);
    EXPECT_FALSE(d.windowOpen);
    EXPECT_FALSE(d.viewRead);
    SApplicationData app;
    EXPECT_EQ(ReadApplicationData(root.Get(), app), S_FALSE);

    SStorageSnapshot snap;
    snap.elements.push_back({u"A", STGTY_STORAGE, {}, {{u"b", STGTY_STREAM, {1, 2, 3}, {}}}});
    snap.elements.push_back({u"empty", STGTY_STREAM, {}, {}});
    TSmartRef<IStorage> sub;
    ASSERT_EQ(root->CreateStorage(u"copy", 0, sub.Put()), S_OK);
    ASSERT_EQ(WriteStorageSnapshot(sub.Get(), snap), S_OK);
    SStorageSnapshot back;
    ASSERT_EQ(TakeStorageSnapshot(sub.Get(), back), S_OK);
    ASSERT_EQ(back.elements.size(), 2u);
    EXPECT_EQ(back.elements[0].children[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(back.elements[1].bytes.empty());
}

// ---- storage names, unreadable drawings, names adopted, codes repaired ----

// Titles that differ only in case (a rename makes them) and an empty title: each document gets a
// storage of its own, so none replaces another and the save succeeds.
TEST_F(ProjectTest, EveryDocumentIsSavedUnderAStorageNameOfItsOwn)
{
    AddDocument(1, QStringLiteral("Rilievo"), 3);
    SPrjToken* b = AddDocument(2, QStringLiteral("Strade"), 5);
    SPrjToken* c = AddDocument(2, QStringLiteral("Fossi"), 7);
    SPrjToken* d = AddDocument(2, QStringLiteral("Rilievo_1"), 9);
    b->SetDocumentName(QStringLiteral("rilievo"));
    c->SetDocumentName(QString());
    ASSERT_TRUE(Project()->SaveProjectAs(Path("names.gpf"))) << m_boxes.join('|').toStdString();
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();
    Q_UNUSED(d);

    CB3DProject* p = Reopen();
    ASSERT_TRUE(p->LoadProject(Path("names.gpf"), false, true));
    ASSERT_EQ(p->GetTokenCount(true), 4);
    std::vector<int> counts;
    QStringList folded;
    for (int i = 0; SPrjToken* t = p->GetToken(i, true); ++i) {
        counts.push_back(PointCount(t->Document));
        EXPECT_FALSE(t->DocumentName.isEmpty());
        folded << t->DocumentName.toCaseFolded();
    }
    EXPECT_EQ(counts, (std::vector<int>{3, 5, 7, 9}));
    EXPECT_EQ(p->GetToken(0, true)->DocumentName, QStringLiteral("Rilievo"));
    EXPECT_EQ(p->GetToken(3, true)->DocumentName, QStringLiteral("Rilievo_1")); // keeps its own title
    folded.removeDuplicates();
    EXPECT_EQ(folded.size(), 4);
}

// Writing a document where another one of the save already is fails: the save reports it
// instead of losing the first.
TEST_F(ProjectTest, ADocumentIsNeverWrittenOverAnotherInOneSave)
{
    AddDocument(1, QStringLiteral("Rilievo"), 3);
    TSmartRef<IStorage> root, docs;
    ASSERT_EQ(StgCreateVirtualFileSystem(reinterpret_cast<const char16_t*>(Path("twice.gpf").utf16()),
                                         PROJECT_FILE_CLASS, root.Put()),
              S_OK);
    ASSERT_EQ(root->CreateStorage(PRJ_DOCUMENTS, 0, docs.Put()), S_OK);
    EXPECT_EQ(Project()->SaveDocument(docs.Get(), 0), S_OK);
    EXPECT_TRUE(FAILED(Project()->SaveDocument(docs.Get(), 0)));
}

// A drawing stream that is not a drawing of ours is reported as unreadable, with its error
// number, and the project then needs a new name.
TEST_F(ProjectTest, AForeignDrawingStreamIsReportedAsUnreadable)
{
    const QString file = Path("foreign.gpf");
    const char junk[] = "ADF drawing of another program, not ours at all";
    WriteOneDrawingProject(file, junk, sizeof junk);
    CB3DProject* p = Reopen();
    m_boxes.clear();
    EXPECT_TRUE(p->LoadProject(file, false, true));
    // The drawing is named, with why it was not read and what comes next, in one box.
    EXPECT_EQ(m_boxes, QStringList{LoadLangMessage(HInstance, 1167, QStringLiteral("Rilievo"), file,
                                                   LoadLangString(1173)) +
                                   QStringLiteral("\n\n") + LoadLangString(1176)});
    EXPECT_TRUE(p->NeedsNewName());
    EXPECT_FALSE(p->IsNamed());
}

// A project that is refused leaves the project's file name as it was: a later save must not
// overwrite the file that could not be read.
TEST_F(ProjectTest, ARefusedProjectsNameIsNotAdopted)
{
    SApplicationData app;
    app.appVersionNumber = 2001;
    WriteCraftedProject(Path("newer.gpf"), app, false);
    Project()->SetProjectFileName(Path("mine.gpf"));
    EXPECT_FALSE(Project()->LoadProject(Path("newer.gpf"), false, false));
    EXPECT_TRUE(Shown(1153, Path("newer.gpf")));
    EXPECT_EQ(Project()->GetProjectFileName(), Path("mine.gpf"));

    // A damaged application data stream (message 1157).
    {
        TSmartRef<IStorage> root;
        TSmartRef<IStream> s;
        ASSERT_EQ(StgCreateVirtualFileSystem(reinterpret_cast<const char16_t*>(Path("damaged.gpf").utf16()),
                                             PROJECT_FILE_CLASS, root.Put()),
                  S_OK);
        ASSERT_EQ(root->CreateStream(PRJ_APPLICATIONDATA, 0, s.Put()), S_OK);
        ASSERT_EQ(StreamWriteAll(s.Get(), "\xff\xfe\x01", 3), S_OK);
        s.Reset();
        ASSERT_EQ(root.As<IStgCommit>()->Commit(1), S_OK);
    }
    m_boxes.clear();
    EXPECT_FALSE(Project()->LoadProject(Path("damaged.gpf"), false, false));
    EXPECT_TRUE(Shown(1157, Path("damaged.gpf"))) << m_boxes.join('|').toStdString();
    EXPECT_EQ(Project()->GetProjectFileName(), Path("mine.gpf"));
}

// The code repair on load renames repeated and empty codes, tells the user which points got
// which code, and leaves the document asking to be saved.
TEST_F(ProjectTest, CodesRepairedOnLoadAreReportedAndMarkTheDocumentChanged)
{
    SPrjToken* t = AddDocument(1, QStringLiteral("Rilievo"), 3);
    CCadManager* cad = t->Document->GetCadManager();
    int n = 0;
    for (CCadEntity* e = cad->FirstEntityObj(); e; e = cad->NextEntityObj(e), ++n)
        e->SetCode(n == 0 ? QStringLiteral("2") : (n == 1 ? QString() : e->GetCode())); // "2", "", "3"
    ASSERT_TRUE(Project()->SaveProjectAs(Path("codes.gpf")));
    AddDocument(2, QStringLiteral("Clean"), 4);
    ASSERT_TRUE(Project()->SaveProjectAs(Path("clean.gpf")));

    CB3DProject* p = Reopen();
    m_boxes.clear();
    ASSERT_TRUE(p->LoadProject(Path("clean.gpf"), false, true));
    ASSERT_EQ(m_boxes.size(), 1) << m_boxes.join('|').toStdString(); // only the first document
    CDocument* repaired = p->GetToken(0, true)->Document;
    EXPECT_TRUE(repaired->IsModified());
    EXPECT_FALSE(p->GetToken(1, true)->Document->IsModified());
    CCadManager* m = repaired->GetCadManager();
    const QString newCode = m->NextEntityObj(m->FirstEntityObj())->GetCode();
    EXPECT_FALSE(newCode.isEmpty());
    EXPECT_NE(newCode, QStringLiteral("2"));
    EXPECT_NE(newCode, QStringLiteral("3"));
    EXPECT_EQ(m_boxes[0], LoadLangMessage(HInstance, 1130, QStringLiteral("Rilievo"), QStringLiteral("1"),
                                          QStringLiteral("\"\" -> \"%1\"").arg(newCode)));
}

// A project written before its drawings said whether their codes were unique: the code
// repair runs on load as it always did.
TEST_F(ProjectTest, ADrawingThatDoesNotSayItsCodesAreUniqueIsRepairedOnLoad)
{
    SPrjToken* t = AddDocument(1, QStringLiteral("Rilievo"), 3);
    CCadManager* cad = t->Document->GetCadManager();
    cad->FirstEntityObj()->SetCode(QStringLiteral("3")); // "3", "2", "3"
    ASSERT_TRUE(Project()->SaveProjectAs(Path("codes.gpf")));

    // The same file with the drawing stream as the earlier program wrote it: no record of kind 5
    // ("codes unique") before the end mark, the payload resealed.
    SStorageSnapshot all;
    {
        TSmartRef<IStorage> root;
        ASSERT_EQ(StgOpenVirtualFileSystem(reinterpret_cast<const char16_t*>(Path("codes.gpf").utf16()),
                                           PROJECT_FILE_CLASS, root.Put()),
                  S_OK);
        ASSERT_EQ(TakeStorageSnapshot(root.Get(), all), S_OK);
    }
    int stripped = 0;
    for (auto& top : all.elements)
        if (top.name == std::u16string(PRJ_DOCUMENTS))
            for (auto& doc : top.children)
                for (auto& stream : doc.children)
                    if (stream.name == std::u16string(PRJ_CADDATA)) {
                        std::vector<uint8_t>& b = stream.bytes;
                        for (size_t i = 24; i + 4 < b.size();) {
                            size_t len = 0, at = i + 1;
                            for (int shift = 0;; shift += 7) {
                                len |= size_t(b[at] & 0x7F) << shift;
                                if (!(b[at++] & 0x80))
                                    break;
                            }
                            if (b[i] == 5) {
                                b.erase(b.begin() + long(i), b.begin() + long(at + len));
                                ++stripped;
                                break;
                            }
                            i = at + len;
                        }
                        const uint64_t payload = b.size() - 24 - 4;
                        std::memcpy(&b[16], &payload, 8);
                        const uint32_t crc = CadCrc32c(b.data() + 24, payload, 0);
                        std::memcpy(&b[24 + payload], &crc, 4);
                    }
    ASSERT_EQ(stripped, 1);
    {
        TSmartRef<IStorage> root;
        ASSERT_EQ(StgCreateVirtualFileSystem(reinterpret_cast<const char16_t*>(Path("earlier.gpf").utf16()),
                                             PROJECT_FILE_CLASS, root.Put()),
                  S_OK);
        ASSERT_EQ(WriteStorageSnapshot(root.Get(), all), S_OK);
        ASSERT_EQ(root.As<IStgCommit>()->Commit(1), S_OK);
    }

    for (const char* file : {"codes.gpf", "earlier.gpf"}) {
        SCOPED_TRACE(file);
        CB3DProject* p = Reopen();
        m_boxes.clear();
        ASSERT_TRUE(p->LoadProject(Path(QString::fromLatin1(file)), false, true));
        ASSERT_EQ(m_boxes.size(), 1) << m_boxes.join('|').toStdString();
        CDocument* repaired = p->GetToken(0, true)->Document;
        EXPECT_TRUE(repaired->IsModified());
        CCadManager* m = repaired->GetCadManager();
        EXPECT_EQ(m->FirstEntityObj()->GetCode(), QStringLiteral("3"));
        EXPECT_TRUE(m->CodesKnownUnique());
        EXPECT_EQ(m->MakeUniqueCode(), 0);
    }
}

// Without its safety copy the field book is not imported.
TEST_F(ProjectTest, FieldBookIsNotImportedWhenItsOldCopyFails)
{
    // A folder named like a field book: it opens as nothing and cannot be copied.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("job.fbk")));
    bool imported = false;
    Project()->WindowLink().ImportFieldBook = [&](const QString&) { return imported = true; };
    m_boxes.clear();
    EXPECT_FALSE(Project()->LoadProject(Path("job.fbk"), true, false));
    EXPECT_FALSE(imported);
    EXPECT_TRUE(m_boxes.contains(LoadLangMessage(HInstance, 1131, Path("job.fbk"), Path("job.fbk.old"))))
        << m_boxes.join('|').toStdString();
    EXPECT_FALSE(Project()->IsNamed());
}

TEST_F(ProjectTest, TitlesWithPlaceholdersAreMadeUniqueUnchanged)
{
    AddDocument(1, QStringLiteral("R%1"), 0);
    SPrjToken* b = AddDocument(2, QStringLiteral("R%1"), 0);
    EXPECT_EQ(b->DocumentName, QStringLiteral("R%1_1"));
}

TEST_F(ProjectTest, DebugLogIsTheInstalledLogWhileThereIsOne)
{
    struct TSink final : IDebugLog {
        HRESULT BeginUpdate() override { return S_OK; }
        HRESULT EndUpdate() override { return S_OK; }
        HRESULT AddEntry(const DbgLogEntry*) override { return S_OK; }
        HRESULT PostEntry(DbgLogEntryEx*) override { return S_OK; }
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
    } sink;
    IDebugLog* before = BrvCoreKGetDebugLog();
    BrvCoreKSetDebugLog(nullptr);
    EXPECT_EQ(Project()->GetInterface()->GetDebugLog(), nullptr);
    BrvCoreKSetDebugLog(&sink);
    EXPECT_EQ(Project()->GetInterface()->GetDebugLog(), &sink);
    BrvCoreKWithdrawDebugLog(&sink);
    EXPECT_EQ(Project()->GetInterface()->GetDebugLog(), nullptr);
    BrvCoreKSetDebugLog(before);
}

TEST_F(ProjectTest, RefreshReachesEveryCadWindowOnce)
{
    std::vector<QObject*> refreshed;
    auto* other = new QWidget(m_b->mainWindow.get());
    Project()->WindowLink().CreateCadWindow = [&](SPrjToken*) { return new QWidget(m_b->mainWindow.get()); };
    SPrjToken* a = AddDocument(1, QStringLiteral("A"), 0);
    SPrjToken* b = AddDocument(2, QStringLiteral("B"), 0);
    AddDocument(3, QStringLiteral("C"), 0); // no window
    SPrjToken* d = AddDocument(2, QStringLiteral("D"), 0);
    Project()->OpenWindow(a);
    Project()->OpenWindow(b);
    Project()->OpenWindow(d);
    Project()->WindowLink().CadWindows = [&] { return std::vector<QObject*>{d->Window.data(), other}; };
    Project()->WindowLink().RefreshCadWindow = [&](QObject* w) { refreshed.push_back(w); };
    Project()->RefreshCadWindows();
    EXPECT_EQ(refreshed, (std::vector<QObject*>{a->Window.data(), b->Window.data(), d->Window.data(), other}));
}

namespace {
// A project file whose structure the build function makes; the tree may be edited afterwards
// with SQL, as a damaged disk or a crafted file would leave it.
void WriteStructure(const QString& path, const std::function<void(IStorage*)>& build, const char* sql = nullptr)
{
    {
        TSmartRef<IStorage> root;
        ASSERT_EQ(
            StgCreateVirtualFileSystem(reinterpret_cast<const char16_t*>(path.utf16()), PROJECT_FILE_CLASS, root.Put()),
            S_OK);
        ASSERT_EQ(WriteApplicationData(root.Get(), SApplicationData{}), S_OK);
        build(root.Get());
        ASSERT_EQ(root.As<IStgCommit>()->Commit(1), S_OK);
    }
    if (sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close_v2(db);
    }
}

// A project of one document; its drawing stream holds the bytes given, unless it has none.
void AddDocumentStorage(IStorage* root, const std::optional<QByteArray>& drawing)
{
    TSmartRef<IStorage> docs, doc;
    TSmartRef<IStream> cad;
    ASSERT_EQ(root->CreateStorage(PRJ_DOCUMENTS, 0, docs.Put()), S_OK);
    ASSERT_EQ(docs->CreateStorage(u"Rilievo", 0, doc.Put()), S_OK);
    SProjectData data;
    data.docType = 1;
    ASSERT_EQ(WriteProjectData(doc.Get(), data), S_OK);
    if (!drawing)
        return;
    ASSERT_EQ(doc->CreateStream(PRJ_CADDATA, 0, cad.Put()), S_OK);
    ASSERT_EQ(StreamWriteAll(cad.Get(), drawing->constData(), uint32_t(drawing->size())), S_OK);
}
} // namespace

// A project whose structure cannot hold its documents is damaged: it is refused with the
// damaged-project message, no document is made and the project keeps its own name, so that no
// save can empty the file.
TEST_F(ProjectTest, HollowOrLoopingProjectsAreRefusedAsDamaged)
{
    const auto documentsAsStream = [](IStorage* root) {
        TSmartRef<IStream> s;
        ASSERT_EQ(root->CreateStream(PRJ_DOCUMENTS, 0, s.Put()), S_OK);
    };
    const auto withDocument = [](IStorage* root) { AddDocumentStorage(root, QByteArray()); };
    const struct {
        const char* file;
        std::function<void(IStorage*)> build;
        const char* sql;
    } cases[] = {
        {"documents-stream.gpf", documentsAsStream, nullptr},
        {"no-drawing.gpf", [](IStorage* root) { AddDocumentStorage(root, std::nullopt); }, nullptr},
        {"no-documents.gpf", [](IStorage*) {}, nullptr},
        {"document-as-stream.gpf", withDocument, "UPDATE elem SET kind = 2 WHERE name = 'Rilievo'"},
        {"unknown-kind.gpf", withDocument, "UPDATE elem SET kind = 9 WHERE name = 'Rilievo'"},
        {"modules-as-stream.gpf", withDocument, "INSERT INTO elem(parent, name, kind, data) VALUES(0, 'Xmq', 2, x'')"},
        {"cycle.gpf", withDocument, "INSERT INTO elem(id, parent, name, kind, data) VALUES(0, 0, 'Xmq', 1, x'')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = Path(QString::fromLatin1(c.file));
        WriteStructure(file, c.build, c.sql);
        CB3DProject* p = Reopen();
        p->SetProjectFileName(Path("mine.gpf"));
        m_boxes.clear();
        EXPECT_FALSE(p->LoadProject(file, false, false));
        EXPECT_TRUE(Shown(1157, file)) << m_boxes.join('|').toStdString();
        EXPECT_EQ(p->GetProjectFileName(), Path("mine.gpf"));
        EXPECT_EQ(p->GetToken(0, true), nullptr);
    }
}

// A drawing naming the last EUID (the index used to be written far past its end) is a drawing
// that cannot be read: the user is told, and the file's name is not taken for the next save.
TEST_F(ProjectTest, ADrawingWithAHugeEuidIsReportedAndTheNameNotAdopted)
{
    QFile repro(TestDataDir() + QStringLiteral("/fuzz/drawing_stream/repro-euid-wrap.bin"));
    ASSERT_TRUE(repro.open(QIODevice::ReadOnly));
    const QByteArray bytes = repro.readAll();
    const QString file = Path("huge-euid.gpf");
    WriteStructure(file, [&](IStorage* root) { AddDocumentStorage(root, bytes); });
    CB3DProject* p = Reopen();
    m_boxes.clear();
    EXPECT_TRUE(p->LoadProject(file, false, true));
    EXPECT_EQ(m_boxes, QStringList{LoadLangMessage(HInstance, 1167, QStringLiteral("Rilievo"), file,
                                                   LoadLangString(1170)) +
                                   QStringLiteral("\n\n") + LoadLangString(1176)});
    EXPECT_TRUE(p->NeedsNewName());
    EXPECT_FALSE(p->IsNamed());
}

namespace {
// Records what a save or a load tells the progress window, and whether the window is up.
struct TRecordingProgress final : IProgressInterface {
    std::vector<std::string>* Log;
    bool Hidden = true;
    explicit TRecordingProgress(std::vector<std::string>* log) : Log(log) {}
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
    void SetTitle(const char16_t*) override { Log->push_back(Hidden ? "title while hidden" : "title"); }
    void SetMessageLineCount(int) override {}
    void SetMessageLine(int, const char16_t*) override {}
    void SetPercent(int, bool* stop) override
    {
        if (stop)
            *stop = false;
    }
    void AddReportLine(int, const char16_t*) override { Log->push_back("report"); }
    void Begin() override
    {
        Hidden = false;
        Log->push_back("begin");
    }
    void End() override
    {
        Hidden = true;
        Log->push_back("end");
    }
    void Suspend() override {}
    void Resume() override {}
    void SetMarquee(bool) override {}
    bool GetMarquee() override { return false; }
    bool IsHidden() override { return Hidden; }
};
} // namespace

TEST_F(ProjectTest, SavingAndLoadingShowTheProgressWindowFromStartToEnd)
{
    std::vector<std::string> log;
    int resets = 0;
    auto& hooks = DocumentHooks();
    struct TRestore {
        TDocumentHooks& Hooks;
        decltype(TDocumentHooks::CreateProgress) Create = Hooks.CreateProgress;
        decltype(TDocumentHooks::ResetProgress) Reset = Hooks.ResetProgress;
        ~TRestore()
        {
            Hooks.CreateProgress = Create;
            Hooks.ResetProgress = Reset;
        }
    } restore{hooks};
    hooks.CreateProgress = [&]() -> IProgressInterface* { return new TRecordingProgress(&log); };
    hooks.ResetProgress = [&] { ++resets; };

    AddDocument(1, QStringLiteral("Rilievo"), 20);
    AddDocument(2, QStringLiteral("Sezioni"), 5);
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "load");
        CB3DProject* p = save ? Project() : Reopen();
        log.clear();
        resets = 0;
        if (save)
            ASSERT_TRUE(p->SaveProjectAs(Path("job.gpf")));
        else
            ASSERT_TRUE(p->LoadProject(Path("job.gpf"), false, false));
        ASSERT_GE(log.size(), 4u);
        EXPECT_EQ(log.front(), "begin");
        EXPECT_EQ(log.back(), "end");
        // Each drawing read or written is shown in the window, also after the one before ended it.
        EXPECT_GE(std::count(log.begin(), log.end(), "title"), 2);
        EXPECT_EQ(std::count(log.begin(), log.end(), "title while hidden"), 0);
        EXPECT_EQ(resets, 1); // after the end, so that a report is summed up before it goes
    }
    // The project's progress object writes to the log until the project goes, so it goes first.
    m_b.reset();
}

namespace {
// The peak resident size of this process so far, in MiB.
long PeakResidentMiB()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_maxrss / 1024;
}

// Ends the test program if what it guards takes far longer than it ever should: a hang fails
// the run instead of stopping it.
struct THangGuard {
    explicit THangGuard(unsigned seconds) { ::alarm(seconds); }
    ~THangGuard() { ::alarm(0); }
};
} // namespace

// Files made to crash, hang or exhaust the program on opening (tests/data/fuzz/project_file/
// crafted-*.gpf, written by tests/data/fuzz/make_crafted_projects.py): an element that is its
// own child, element tables that are views over endless queries or gigabyte streams, a column
// the program never writes, a missing application data stream, a field book under a project's
// name, a text item longer than its stream. Each is refused as damaged, in bounded time and
// memory, and its name is not adopted.
TEST_F(ProjectTest, CraftedProjectFilesAreRefusedAsDamaged)
{
    const QDir fixtures(TestDataDir() + QStringLiteral("/fuzz/project_file"));
    const QStringList names = fixtures.entryList({QStringLiteral("crafted-*.gpf")}, QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 7);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString file = Path(name);
        ASSERT_TRUE(QFile::copy(fixtures.filePath(name), file));
        CB3DProject* p = Reopen();
        p->SetProjectFileName(Path("mine.gpf"));
        m_boxes.clear();
        const long peakBefore = PeakResidentMiB();
        {
            THangGuard guard(120);
            EXPECT_FALSE(p->LoadProject(file, false, false));
        }
        EXPECT_LT(PeakResidentMiB() - peakBefore, 256) << "MiB more than before the open";
        EXPECT_EQ(m_boxes.size(), 1) << m_boxes.join('|').toStdString();
        EXPECT_TRUE(Shown(1157, file)) << m_boxes.join('|').toStdString();
        EXPECT_EQ(p->GetProjectFileName(), Path("mine.gpf"));
        EXPECT_EQ(p->GetToken(0, true), nullptr);
    }
}

// The project keeps an image's path, not its pixels: at opening each picture is read again from
// its file, with the placement and settings as saved. A relative path is the project folder's;
// an absolute one that is gone is not looked for beside the project. The images whose files
// cannot be read keep their frame and are named in one warning.
TEST_F(ProjectTest, ImagesAreReadAgainFromTheirFilesAndTheMissingOnesAreNamedOnce)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("maps"));
    QDir(m_dir.path()).mkpath(QStringLiteral("job"));
    const QString project = m_dir.filePath(QStringLiteral("job/job.gpf"));
    auto picture = [](const QString& file, int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(file, "PNG"));
    };
    picture(Path(QStringLiteral("maps/ortho.png")), 200, 100);
    picture(m_dir.filePath(QStringLiteral("job/beside.png")), 30, 20);
    picture(m_dir.filePath(QStringLiteral("job/moved.png")), 40, 10); // the name of a file gone elsewhere
    picture(Path(QStringLiteral("maps/broken.png")), 8, 8);
    QFile broken(Path(QStringLiteral("maps/broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a picture");
    broken.close();

    struct Case {
        const char* name;
        QString file; // as the project stores it
        int width;    // of the picture read again; 0: none, the image is named in the warning
    };
    const Case cases[] = {
        {"absolute", Path(QStringLiteral("maps/ortho.png")), 200},
        {"same file again", Path(QStringLiteral("maps/ortho.png")), 200},
        {"relative, beside the project", QStringLiteral("beside.png"), 30},
        {"absolute and gone, its name beside the project", Path(QStringLiteral("old/moved.png")), 0},
        {"absolute and gone", Path(QStringLiteral("maps/none.png")), 0},
        {"not a picture", Path(QStringLiteral("maps/broken.png")), 0},
    };
    SPrjToken* t = AddDocument(1, QStringLiteral("Rilievo"), 3);
    CCadManager* cad = t->Document->GetCadManager();
    std::vector<gcIMAGEPARAMS2> saved;
    for (const Case& c : cases) {
        auto* e = new CEntityImage(cad);
        e->AutoCreateEUID();
        e->SetName(QString::fromLatin1(c.name));
        e->SetFileName(c.file);
        gcIMAGEPARAMS2 p;
        p.OriginX = 1000 + double(saved.size());
        p.OriginY = 2000;
        p.InvScaleX = p.InvScaleY = 0.5;
        p.NegRotation = 0.25;
        e->SetParamsEx(&p);
        e->SetPixelSize(c.width ? c.width : 16, c.width ? 10 : 16);
        e->SetTransparency(QByteArray("\x01\x02", 2));
        e->SetFlags(CEntityImage::FlagBordersOnly);
        e->GetParamsEx(&p);
        saved.push_back(p);
    }
    ASSERT_TRUE(Project()->SaveProjectAs(project));
    m_boxes.clear();

    CB3DProject* p = Reopen();
    ASSERT_TRUE(p->LoadProject(project, false, false));
    const QStringList missing{QDir::toNativeSeparators(Path(QStringLiteral("old/moved.png"))),
                              QDir::toNativeSeparators(Path(QStringLiteral("maps/none.png"))),
                              QDir::toNativeSeparators(Path(QStringLiteral("maps/broken.png")))};
    EXPECT_EQ(m_boxes, QStringList{LoadLangMessage(HInstance, 102240, missing.join(u'\n'))});
    cad = p->GetToken(0, true)->Document->GetCadManager();
    size_t i = 0;
    for (CCadEntity* e = cad->FirstEntityObjByType(EWalkClass::Image); e;
         e = cad->NextEntityObjByType(e, EWalkClass::Image), ++i) {
        ASSERT_LT(i, std::size(cases));
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        auto* image = static_cast<CEntityImage*>(e);
        EXPECT_EQ(image->GetName(), QString::fromLatin1(c.name));
        EXPECT_EQ(image->GetFileName(), c.file) << "the stored path stays as it was";
        const uint32_t handle = image->GetImage();
        EXPECT_EQ(handle != 0, c.width != 0);
        EXPECT_EQ(rasterPicture(handle).width(), c.width);
        rasterRelease(handle);
        gcIMAGEPARAMS2 now;
        image->GetParamsEx(&now);
        // the record is packed: its doubles are compared as copies, not bound where they lie
        EXPECT_EQ(double(now.OriginX), double(saved[i].OriginX));
        EXPECT_EQ(double(now.InvScaleX), double(saved[i].InvScaleX));
        EXPECT_EQ(double(now.NegRotation), double(saved[i].NegRotation));
        EXPECT_EQ(image->GetTransparency(), QByteArray("\x01\x02", 2));
        EXPECT_EQ(image->GetFlags(), uint32_t(CEntityImage::FlagBordersOnly));
    }
    EXPECT_EQ(i, std::size(cases));
    EXPECT_FALSE(p->GetToken(0, true)->Document->IsModified()) << "reading the pictures changes nothing";

    // One file missing: the warning names it alone; a quiet opening says nothing.
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("maps/ortho.png"))));
    for (CCadEntity* e = cad->FirstEntityObjByType(EWalkClass::Image); e;) {
        CCadEntity* next = cad->NextEntityObjByType(e, EWalkClass::Image);
        if (static_cast<CEntityImage*>(e)->GetFileName() != QStringLiteral("beside.png") &&
            static_cast<CEntityImage*>(e)->GetFileName() != Path(QStringLiteral("maps/ortho.png")))
            delete e;
        e = next;
    }
    ASSERT_TRUE(p->SaveProject());
    m_boxes.clear();
    p = Reopen();
    ASSERT_TRUE(p->LoadProject(project, false, false));
    EXPECT_EQ(m_boxes, QStringList{LoadLangMessage(HInstance, 102239,
                                                   QDir::toNativeSeparators(Path(QStringLiteral("maps/ortho.png"))))});
    m_boxes.clear();
    p = Reopen();
    ASSERT_TRUE(p->LoadProject(project, false, true));
    EXPECT_TRUE(m_boxes.isEmpty());
}

// ---- saving over a file that is not the one this session knows ----

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t FileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// Another copy of the program saved the project (a new file in its place) or rewrote it (a new
// time): the save asks, No writes nothing and keeps the work open, Yes overwrites. Saves of this
// session's own never ask.
TEST_F(ProjectTest, SavingOverAFileChangedElsewhereAsksFirst)
{
    enum class EChange { None, SavedByAnotherCopy, Touched };
    struct Case {
        const char* name;
        EChange change;
        int answer;
        bool asks;
        bool written;
    };
    for (const Case c : {Case{"unchanged", EChange::None, IDNO, false, true},
                         Case{"saved elsewhere, cancel", EChange::SavedByAnotherCopy, IDNO, true, false},
                         Case{"saved elsewhere, overwrite", EChange::SavedByAnotherCopy, IDYES, true, true},
                         Case{"touched, cancel", EChange::Touched, IDNO, true, false}}) {
        SCOPED_TRACE(c.name);
        CB3DProject* p = Reopen();
        const QString file = Path(QStringLiteral("shared-%1.gpf").arg(QString::fromLatin1(c.name).replace(QRegularExpression("[ ,]+"), "_")));
        AddDocument(1, QStringLiteral("Rilievo"), 2);
        ASSERT_TRUE(p->SaveProjectAs(file));
        if (c.change == EChange::SavedByAnotherCopy) {
            CB3DProject other(nullptr, nullptr, nullptr);
            other.SetMainWindow(m_b->mainWindow.get());
            ASSERT_TRUE(other.LoadProject(file, false, true));
            other.New(2, QStringLiteral("Altrove"), true, false, QString());
            ASSERT_TRUE(other.SaveProject());
        } else if (c.change == EChange::Touched) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
        }
        const QByteArray before = FileBytes(file);
        const QByteArray backupBefore = FileBytes(BackupSlotName(file, 1));
        SPrjToken* added = AddDocument(2, QStringLiteral("Qui"), 1);
        added->Document->SetModifiedFlag();
        m_boxes.clear();
        m_answer = c.answer;
        EXPECT_EQ(p->SaveProject(), c.written);
        EXPECT_EQ(m_boxes, c.asks ? QStringList{LoadLangMessage(HInstance, 1160, file)} : QStringList{});
        if (!c.written) {
            EXPECT_EQ(FileBytes(file), before);
            EXPECT_EQ(FileBytes(BackupSlotName(file, 1)), backupBefore);
            EXPECT_TRUE(added->Document->IsModified());
        } else {
            CB3DProject probe(nullptr, nullptr, nullptr);
            probe.SetMainWindow(m_b->mainWindow.get());
            ASSERT_TRUE(probe.LoadProject(file, false, true));
            EXPECT_EQ(probe.GetTokenCount(true), p->GetTokenCount(true));
        }
        // What this session wrote itself is the file it knows: saving again does not ask.
        m_answer = IDNO;
        if (c.written) {
            m_boxes.clear();
            AddDocument(2, QStringLiteral("Ancora"), 1);
            EXPECT_TRUE(p->SaveProject());
            EXPECT_TRUE(p->SaveProject());
            EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();
        }
        m_answer = IDOK;
    }
}

// A project file that may not be written is neither replaced nor backed up, and the user is told
// to save it under another name; a writable one keeps its permissions through the save.
TEST_F(ProjectTest, AReadOnlyProjectIsNotReplacedAndAWritableOneKeepsItsMode)
{
    struct Case {
        mode_t mode;
        bool refused;
    };
    for (const Case c : {Case{0444, true}, Case{0440, true}, Case{0640, false}, Case{0600, false}, Case{0664, false}}) {
        SCOPED_TRACE(QString::number(c.mode, 8).toStdString());
        CB3DProject* p = Reopen();
        const QString file = Path(QStringLiteral("mode%1.gpf").arg(c.mode, 0, 8));
        AddDocument(1, QStringLiteral("Rilievo"), 2);
        ASSERT_TRUE(p->SaveProjectAs(file));
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.mode), 0);
        const QByteArray before = FileBytes(file);
        const QByteArray backupBefore = FileBytes(BackupSlotName(file, 1));
        SPrjToken* added = AddDocument(2, QStringLiteral("Nuovo"), 1);
        added->Document->SetModifiedFlag();
        m_boxes.clear();
        EXPECT_EQ(p->SaveProject(), !c.refused);
        EXPECT_EQ(FileMode(file), c.mode);
        if (c.refused) {
            EXPECT_EQ(m_boxes, QStringList{LoadLangMessage(HInstance, 1161, file)});
            EXPECT_EQ(FileBytes(file), before);
            EXPECT_EQ(FileBytes(BackupSlotName(file, 1)), backupBefore);
            EXPECT_FALSE(QFileInfo::exists(BackupSlotName(file, 2)));
            EXPECT_TRUE(added->Document->IsModified());
        } else {
            EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();
            EXPECT_NE(FileBytes(file), before);
        }
        ::chmod(QFile::encodeName(file).constData(), 0644);
    }
}

// A backup that cannot be made stops the save before anything is written, with one message
// that names the folder and why, and that the file on disk is unchanged.
TEST_F(ProjectTest, ABackupThatCannotBeMadeStopsTheSaveWithOneMessage)
{
    struct Case {
        const char* name;
        std::function<void(const QString& folder, const QString& file)> prepare;
        int error;
    };
    const std::vector<Case> cases = {
        {"backup slot taken by a folder",
         [](const QString&, const QString& file) {
             // one slot: the folder stays where the new backup has to go
             GetIniManager()->SetIniInteger(QStringLiteral("Backups"), QStringLiteral("MaxCount"), 1);
             ASSERT_TRUE(QFile::remove(BackupSlotName(file, 1)));
             ASSERT_TRUE(QDir().mkpath(BackupSlotName(file, 1) + QStringLiteral("/inside")));
         },
         EISDIR},
        {"folder that cannot be written",
         [](const QString& folder, const QString&) {
             ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
         },
         EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error == EACCES && ::geteuid() == 0)
            continue; // root writes any folder
        CB3DProject* p = Reopen();
        const QString folder = Path(QString::fromLatin1(c.name).replace(' ', '_'));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/job.gpf");
        AddDocument(1, QStringLiteral("Rilievo"), 2);
        ASSERT_TRUE(p->SaveProjectAs(file));
        ASSERT_TRUE(p->SaveProject()); // a first backup
        c.prepare(folder, file);
        const QByteArray before = FileBytes(file);
        SPrjToken* added = AddDocument(2, QStringLiteral("Nuovo"), 1);
        added->Document->SetModifiedFlag();
        m_boxes.clear();
        EXPECT_FALSE(p->SaveProject());
        const QString why = c.error == EACCES ? LoadLangString(1163)
                                              : LoadLangMessage(HInstance, 1166, QString::number(c.error),
                                                                QString::fromLocal8Bit(std::strerror(c.error)));
        EXPECT_EQ(m_boxes, QStringList{LoadLangMessage(HInstance, 1162, QStringLiteral("job.gpf.bak"),
                                                       QDir::toNativeSeparators(folder), why, file)});
        EXPECT_EQ(FileBytes(file), before);
        EXPECT_TRUE(added->Document->IsModified());
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        GetIniManager()->SetIniInteger(QStringLiteral("Backups"), QStringLiteral("MaxCount"), 5);
    }
}

// A project that another running program holds open is named before it is opened here: No
// leaves it unopened, Yes opens it. A mark left by a program that ended stops nobody.
TEST_F(ProjectTest, OpeningAProjectOpenInAnotherCopyAsksFirst)
{
    const QString file = Path("held.gpf");
    AddDocument(1, QStringLiteral("Rilievo"), 2);
    ASSERT_TRUE(Project()->SaveProjectAs(file));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The mark inherited from the test is the same lock as the test's own: the child takes
        // one of its own, as another program would.
        StgUnmarkFileOpen(reinterpret_cast<const char16_t*>(file.utf16()));
        StgMarkFileOpen(reinterpret_cast<const char16_t*>(file.utf16()));
        const char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        for (;;)
            ::pause();
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);

    CB3DProject* p = Reopen();
    m_boxes.clear();
    m_answer = IDNO;
    EXPECT_FALSE(p->LoadProject(file, false, false));
    EXPECT_EQ(m_boxes, QStringList{LoadLangMessage(HInstance, 1177, file)});
    EXPECT_EQ(p->GetTokenCount(true), 0);

    p = Reopen();
    m_boxes.clear();
    m_answer = IDYES;
    EXPECT_TRUE(p->LoadProject(file, false, false));
    EXPECT_EQ(m_boxes, QStringList{LoadLangMessage(HInstance, 1177, file)});
    EXPECT_EQ(p->GetTokenCount(true), 1);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    p = Reopen();
    m_boxes.clear();
    EXPECT_TRUE(p->LoadProject(file, false, false));
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();
    m_answer = IDOK;
}

namespace {
// Whether streams take a reserve, and the size of the parts of a long stream, for the test's
// time (the program's again after it).
struct TStreamMode {
    TStreamMode(bool reserve, size_t partSize)
    {
        StgSetVirtualFileSystemStoreAsWritten(reserve);
        StgSetVirtualFileSystemPartSize(partSize);
    }
    ~TStreamMode()
    {
        StgSetVirtualFileSystemStoreAsWritten(true);
        StgSetVirtualFileSystemPartSize(size_t(256) << 20);
    }
};

QByteArray WholeFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every element of a project file, storages and streams, by path, with the streams' bytes.
std::vector<std::pair<std::u16string, std::vector<uint8_t>>> Elements(const QString& path)
{
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> out;
    TSmartRef<IStorage> root;
    SStorageSnapshot all;
    if (FAILED(StgOpenVirtualFileSystem(reinterpret_cast<const char16_t*>(path.utf16()), PROJECT_FILE_CLASS,
                                        root.Put())) ||
        FAILED(TakeStorageSnapshot(root.Get(), all)))
        return out;
    std::function<void(const std::vector<SStorageSnapshot::SElement>&, const std::u16string&)> walk =
        [&](const std::vector<SStorageSnapshot::SElement>& elements, const std::u16string& at) {
            for (const SStorageSnapshot::SElement& e : elements) {
                out.emplace_back(at + e.name, e.bytes);
                walk(e.children, at + e.name + u"/");
            }
        };
    walk(all.elements, u"");
    return out;
}
} // namespace

// A drawing is saved straight into the project file, never held whole: the file holds the very
// elements and bytes the save gave when the drawing was made in memory first, whatever the
// drawing holds (points, a polyline written in pieces, point clouds saved beside it, a second
// document), and with parts smaller than the save's pieces it is the same file byte for byte
// (with parts of the file system's size its drawing lies in rows of the save's pieces); it opens
// again with all it held.
TEST_F(ProjectTest, ADrawingSavedStraightIntoTheFileGivesTheFileItGaveFromMemory)
{
    SPrjToken* main = AddDocument(1, QStringLiteral("Rilievo"), 3000);
    AddDocument(2, QStringLiteral("Catasto"), 40);
    CCadManager* cad = main->Document->GetCadManager();
    auto* line = new CEntityPLine(cad);
    for (int i = 0; i < 150000; ++i) // longer than a piece of the save
        line->AddVertex(gcVERTEXPOS_LAST, 1000.0 + i * 0.25, 2000.0 + (i % 100) * 0.5, 10.0 + i % 7);
    line->AutoCreateEUID();
    for (int n : {500, 70}) {
        auto* c = new CEntityPointCloud(cad);
        c->AutoCreateEUID();
        std::vector<tin::SCloudPoint> pts;
        for (int i = 0; i < n; ++i)
            pts.push_back({i * 0.5, n + i * 0.25, 20.0 + i % 9, -1});
        c->AddPoints(pts.data(), pts.size());
    }
    for (const size_t partSize : {size_t(256) << 20, size_t(300000)}) {
        SCOPED_TRACE("parts of " + std::to_string(partSize));
        QByteArray files[3];
        for (int i : {0, 1, 2}) {
            const bool reserve = i == 1; // in memory, straight into the file, in memory again
            const TStreamMode mode(reserve, partSize);
            const QString path = Path(QStringLiteral("save%1-%2.gpf").arg(i).arg(partSize));
            ASSERT_TRUE(Project()->SaveProjectAs(path));
            files[i] = WholeFile(path);
        }
        ASSERT_FALSE(files[0].isEmpty());
        ASSERT_TRUE(files[0] == files[2]) << "two saves from memory differ: nothing to compare";
        const auto elements = Elements(Path(QStringLiteral("save0-%1.gpf").arg(partSize)));
        ASSERT_GT(elements.size(), 4u);
        EXPECT_TRUE(Elements(Path(QStringLiteral("save1-%1.gpf").arg(partSize))) == elements)
            << "the project saved straight holds other elements or bytes than the one saved from memory";
        if (partSize < (size_t(1) << 20))
            EXPECT_TRUE(files[1] == files[0]) << "the file saved straight differs from the one saved from memory";
    }
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();

    CB3DProject* p = Reopen();
    ASSERT_TRUE(p->LoadProject(Path(QStringLiteral("save1-%1.gpf").arg(300000)), false, false));
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();
    CCadManager* back = p->GetToken(0, true)->Document->GetCadManager();
    EXPECT_EQ(back->GetEntityCountByType(ECadObjType::Point), 3000);
    EXPECT_EQ(back->GetEntityCountByType(ECadObjType::PointCloud), 2);
    ASSERT_EQ(back->GetEntityCountByType(ECadObjType::PLine), 1);
    for (CCadEntity* e = back->FirstEntityObj(); e; e = back->NextEntityObj(e))
        if (e->GetObjectID() == ECadObjType::PLine)
            EXPECT_EQ(static_cast<CEntityPLine*>(e)->GetVertexCount(), 150000);
    EXPECT_EQ(PointCount(p->GetToken(1, true)->Document), 40);
}

// A save that meets a full disk fails and says so, with the disk full as its reason; the project
// file stays as it was and the documents keep their changes.
TEST_F(ProjectTest, ASaveOnAFullDiskSaysTheDiskIsFullAndLeavesTheFile)
{
    SPrjToken* t = AddDocument(1, QStringLiteral("Rilievo"), 30000);
    const QString file = Path(QStringLiteral("job.gpf"));
    ASSERT_TRUE(Project()->SaveProjectAs(file));
    const QByteArray old = WholeFile(file);
    t->Document->AddCommand(new TNoopStep);
    m_boxes.clear();
    {
        const TFullDisk disk(int64_t(512) << 10);
        EXPECT_FALSE(Project()->SaveProject());
    }
    EXPECT_EQ(m_boxes, QStringList{LoadLangMessage(HInstance, 1179, file, LoadLangString(1165))});
    EXPECT_TRUE(WholeFile(file) == old);
    EXPECT_TRUE(t->Document->IsModified());
}
