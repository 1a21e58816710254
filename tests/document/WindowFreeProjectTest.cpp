// The document layer on its own: a program that links no widgets and registers no hooks of the
// main window still makes, saves and loads projects, posts to its windows and asks its boxes.

#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"
#include "document/RotateBackups.h"
#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"
#include "tests/document/PointsDocument.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A window as the document sees it: an object that receives the messages posted to it.
class TMessageRecorder : public QObject {
public:
    using QObject::QObject;
    // Messages are kept in the order of delivery, so an index here is also the arrival order.
    std::vector<TMessage> received;

protected:
    // Window messages are taken out of Qt's event stream by their registered type. Returning true
    // marks them handled, while the rest, such as child or timer events, keep the QObject
    // behaviour.
    bool event(QEvent* e) override
    {
        if (e->type() != TWindowMessageEvent::EventType())
            return QObject::event(e);
        // The type check above makes this cast valid. The message is copied because Qt deletes a
        // posted event once it is delivered.
        received.push_back(static_cast<TWindowMessageEvent*>(e)->Message);
        return true;
    }
};

// Fixture with a temporary folder, a plain QObject as main window and one project at a time. Boxes
// are answered by a hook that notes their texts, so a test can assert that an operation asked
// nothing.
class WindowFreeProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        PrepareProjectFolders(TestBinDir());
        // Each box is answered with OK at once and its text appended to m_boxes. The hook captures
        // this, so it must be taken out again before the fixture goes away.
        m_oldHook = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_boxes << text;
            return IDOK;
        });
        Renew();
    }
    void TearDown() override
    {
        // The project goes first, while the recording hook and the main window still exist, so a
        // box raised during its destruction still finds a valid target.
        m_project.reset();
        SetMsgBoxHook(m_oldHook);
    }
    // Replaces the project by an empty one. Every token, document or project pointer obtained
    // before the call is invalid afterwards, so tests fetch them again from the returned project.
    CB3DProject* Renew()
    {
        // Without this reset the assignment below would construct the new project before
        // destroying the old one, and both would be alive together for a moment.
        m_project.reset();
        m_project = std::make_unique<CB3DProject>(nullptr, nullptr, nullptr);
        m_project->SetMainWindow(&m_mainWindow);
        return m_project.get();
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    // Declared before m_project and so destroyed after it, which keeps the pointer given to
    // SetMainWindow valid for the project's whole life.
    QObject m_mainWindow;
    std::unique_ptr<CB3DProject> m_project;
    QStringList m_boxes;
    TMsgBoxHook m_oldHook;
};

// Walks the tokens by index until GetToken returns null, so the titles come out in token order and
// an empty project gives an empty vector.
std::vector<QString> Titles(CB3DProject* p)
{
    std::vector<QString> out;
    for (int i = 0; SPrjToken* t = p->GetToken(i, true); ++i)
        out.push_back(t->DocumentName);
    return out;
}

} // namespace

TEST_F(WindowFreeProject, SavesAndLoadsWithNoHookOfTheMainWindow)
{
    const TDocumentHooks& hooks = DocumentHooks();
    // A precondition of the test: if anything linked into this program had set one of these hooks,
    // passing would no longer show that the document layer works without them.
    ASSERT_FALSE(hooks.AskTextScale || hooks.ShowBusy || hooks.ExecuteCommandByName || hooks.SetWindowCaption ||
                 hooks.ShowWindow || hooks.FocusWindow || hooks.RepaintWindow);

    SPrjToken* main = AddPointsDocument(m_project.get(), 1, QStringLiteral("Rilievo"), 40);
    // The title repeats that of the first document on purpose. After the reload below the titles
    // must read Rilievo and Rilievo_1.
    SPrjToken* second = AddPointsDocument(m_project.get(), 2, QStringLiteral("Rilievo"), 6, 100);
    ASSERT_TRUE(main && second);
    // One command is enough to make the project count as modified, which gives the save something
    // to clear.
    main->Document->AddCommand(new TNoopStep);
    EXPECT_TRUE(m_project->IsModified(false));

    ASSERT_TRUE(m_project->SaveProjectAs(Path("job.gpf")));
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();
    EXPECT_FALSE(main->Document->IsModified());

    // main and second die here with the old project. From now on what is checked comes from the
    // file alone.
    CB3DProject* p = Renew();
    ASSERT_TRUE(p->LoadProject(Path("job.gpf"), false, false));
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();
    EXPECT_EQ(p->GetProjectFileName(), Path("job.gpf"));
    EXPECT_EQ(Titles(p), (std::vector<QString>{"Rilievo", "Rilievo_1"}));
    SPrjToken* t0 = p->GetToken(0, true);
    SPrjToken* t1 = p->GetToken(1, true);
    EXPECT_EQ(t0->Document->GetKind(), 1);
    EXPECT_EQ(t1->Document->GetKind(), 2);
    EXPECT_EQ(PointCount(t0->Document), 40);
    EXPECT_EQ(PointCount(t1->Document), 6);
    // This test sets no CreateCadWindow, so a loaded token has no window, and loading must cope
    // with that.
    EXPECT_EQ(t0->Window, nullptr);
    EXPECT_FALSE(p->IsModified(false));

    // Saved again over itself, the file keeps the same drawings.
    ASSERT_TRUE(p->SaveProject());
    p = Renew();
    ASSERT_TRUE(p->LoadProject(Path("job.gpf"), false, false));
    EXPECT_EQ(PointCount(p->GetToken(0, true)->Document), 40);
    EXPECT_EQ(PointCount(p->GetToken(1, true)->Document), 6);
}

TEST_F(WindowFreeProject, WindowsAreObjectsThatTheDocumentPostsTo)
{
    std::vector<TMessageRecorder*> made;
    auto link = [&](CB3DProject* p) {
        // Stands in for the main window's factory: each call makes one recorder and notes it in
        // made, so the size of made counts the windows asked for.
        p->WindowLink().CreateCadWindow = [&](SPrjToken*) {
            made.push_back(new TMessageRecorder(&m_mainWindow));
            return made.back();
        };
    };
    link(m_project.get());
    SPrjToken* main = AddPointsDocument(m_project.get(), 1, QStringLiteral("Rilievo"), 3);
    // The second document is added but never opened, which is why made holds a single window after
    // OpenWindow and why only one comes back after the reload.
    ASSERT_NE(AddPointsDocument(m_project.get(), 2, QStringLiteral("Strade"), 2), nullptr);
    m_project->OpenWindow(main);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(main->Window, made[0]);
    EXPECT_EQ(m_project->FindTokenByWindow(made[0]), main);

    // Notifications go to the windows registered with the document, so this has to precede
    // NotifyWindows.
    main->Document->AddWindow(made[0]);
    main->Document->NotifyWindows(DOCCHANGED_LAYERS | DOCCHANGED_FONTS);
    // The message is posted, not sent, and stays in Qt's queue until the events are processed.
    // Without this call received would still be empty.
    QCoreApplication::processEvents();
    ASSERT_EQ(made[0]->received.size(), 1u);
    EXPECT_EQ(made[0]->received[0].Msg, WM_DOCUMENT_CHANGED);
    // Both flags travel in a single message, combined in LParam, rather than as one message per
    // flag.
    EXPECT_EQ(made[0]->received[0].LParam, DOCCHANGED_LAYERS | DOCCHANGED_FONTS);

    // The document that had a window gets one back when the project is loaded; the other not.
    ASSERT_TRUE(m_project->SaveProjectAs(Path("windows.gpf")));
    // A QPointer turns null when its object is destroyed, so the window's end can be tested
    // without touching a dangling pointer.
    QPointer<QObject> first = made[0];
    CB3DProject* p = Renew();
    EXPECT_TRUE(first.isNull()); // the registry destroyed it with the project
    made.clear();
    // The factory belongs to the project, so the new one needs it set again, and before
    // LoadProject, which is what reopens the windows.
    link(p);
    ASSERT_TRUE(p->LoadProject(Path("windows.gpf"), false, false));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(p->GetToken(0, true)->Window, made[0]);
    EXPECT_EQ(p->GetToken(1, true)->Window, nullptr);

    // Closing the project destroys the windows of its tokens.
    QPointer<QObject> window = made[0];
    p->CloseAllTokens();
    EXPECT_TRUE(window.isNull());
}

TEST_F(WindowFreeProject, BoxesWithoutWidgetsGiveTheDefaultAnswer)
{
    // No hook and no dialog: the box is printed and answered with its default button.
    SetMsgBoxHook(nullptr);
    // Of Yes, No and Cancel the second button is No, so MB_DEFBUTTON2 makes IDNO the expected
    // answer.
    EXPECT_EQ(brvMsgBox(&m_mainWindow, QStringLiteral("Salvare?"), QStringLiteral("Brevant Suite"),
                        MB_YESNOCANCEL | MB_DEFBUTTON2),
              IDNO);
    QFile junk(Path("junk.gpf"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a project");
    junk.close();
    EXPECT_FALSE(m_project->LoadProject(Path("junk.gpf"), false, false));
    // A refused file must not leave its name behind: the project keeps the default name, so a
    // later save is not aimed at the junk file.
    EXPECT_EQ(m_project->GetProjectFileName(), CB3DProject::GetDefaultProjectName());
}

namespace {
// A file that cannot be opened reads as empty, so comparing contents alone does not tell a missing
// file from an empty one. The test compares the folder listings as well.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

namespace {
// The generation of a project file: how many documents it holds.
int Generation(QObject* mainWindow, const QString& file)
{
    // A project of its own does the reading, so the one under test keeps its state. A file that
    // fails to load gives -1, which no real document count can equal.
    CB3DProject probe(nullptr, nullptr, nullptr);
    probe.SetMainWindow(mainWindow);
    return probe.LoadProject(file, false, true) ? probe.GetTokenCount(true) : -1;
}

// Hidden and system entries are listed too, so that leftover temporary files show up. Sorting
// makes two listings comparable with ==.
QStringList FolderEntries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}
} // namespace

// A save that fails while it is written leaves every backup slot as it was: the slots move only
// for a new file that is whole.
TEST_F(WindowFreeProject, ASaveThatFailsOnTheWayLeavesTheBackupsAsTheyWere)
{
    CB3DProject* p = Renew();
    const QString folder = Path(QStringLiteral("failing"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/job.gpf");
    AddPointsDocument(p, 1, QStringLiteral("Rilievo"), 200);
    // Every save holds one document more than the last, namely 2, 3 and 4, so all generations
    // differ in content and a slot that moved would be noticed.
    for (int n = 0; n < 3; ++n) {
        AddPointsDocument(p, 2, QStringLiteral("dummy"), 0);
        ASSERT_TRUE(p->SaveProjectAs(file));
    }
    const QStringList entries = FolderEntries(folder);
    // before[i] holds the bytes of entries[i], and the comparison at the end relies on this
    // pairing.
    std::vector<QByteArray> before;
    for (const QString& name : entries)
        before.push_back(ReadAll(folder + u'/' + name));

    // The new file cannot grow past a few pages: the write fails half way.
    AddPointsDocument(p, 2, QStringLiteral("Nuovo"), 200);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the save can handle.
    const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without privileges.
    small.rlim_cur = 40000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    m_boxes.clear();
    // The result is kept and checked later: a failing ASSERT here would leave the test with the
    // file size limit still in force for the whole process.
    const bool saved = p->SaveProject();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);
    WaitForDroppedBackups();

    EXPECT_FALSE(saved);
    EXPECT_EQ(m_boxes, QStringList{LoadLangMessage(HInstance, 1110, file)});
    EXPECT_EQ(FolderEntries(folder), entries);
    for (size_t i = 0; i < size_t(entries.size()) && i < before.size(); ++i)
        EXPECT_EQ(ReadAll(folder + u'/' + entries[qsizetype(i)]), before[i]) << entries[qsizetype(i)].toStdString();
}

// What a save killed during its backup rotation leaves beside the project: the next save keeps
// every generation once, in order, and leaves nothing else behind.
TEST_F(WindowFreeProject, BackupsLeftByAKilledSaveKeepEveryGenerationOnce)
{
    // killedSave reproduces on disk the state a save would leave if it were killed at the named
    // point.
    struct Case {
        const char* name;
        std::function<void(const QString& file)> killedSave;
    };
    const auto slot = [](const QString& file, int n) { return BackupSlotName(file, n); };
    // An ASSERT inside a lambda returns from the lambda only and needs a void return type. rename
    // replaces an existing target without asking, so the order of moves matters.
    const auto move = [](const QString& from, const QString& to) {
        ASSERT_EQ(::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
    };
    const std::vector<Case> cases = {
        {"nothing left", [](const QString&) {}},
        {"rotated, the new file not yet in place", [](const QString& file) { ASSERT_TRUE(RotateBackups(file)); }},
        {"two saves in a row rotated, neither in place",
         [](const QString& file) {
             // After the first call the slots should hold 7, 6, 5, 4 and 3. Slot 5 is still
             // expected to hold 3 after the next save, so repeating the rotation must not push
             // another generation out.
             ASSERT_TRUE(RotateBackups(file));
             ASSERT_TRUE(RotateBackups(file));
         }},
        {"rotation stopped half way",
         [&](const QString& file) {
             // Oldest first, or slot 3 would overwrite slot 4 before it had moved. Afterwards slot
             // 5 holds generation 3, slot 4 holds 4 and slot 3 is empty.
             move(slot(file, 4), slot(file, 5));
             move(slot(file, 3), slot(file, 4));
         }},
        {"the link for slot 1 left behind",
         [&](const QString& file) {
             // A hard link makes generation 7 reachable under the temporary name while the project
             // file itself stays in place.
             ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(slot(file, 1) + ".tmp~").constData()), 0);
         }},
        {"the oldest backup on its way out",
         [&](const QString& file) { move(slot(file, 5), file + QStringLiteral(".bkdrop~")); }},
    };
    // Five slots are assumed by the cases and by the loops below, so the number is set here rather
    // than left to the default.
    GetIniManager()->SetIniInteger(QStringLiteral("Backups"), QStringLiteral("MaxCount"), 5);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        CB3DProject* p = Renew();
        const QString folder = Path(QStringLiteral("killed%1").arg(i));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/job.gpf");
        // Generations 1 to 7: the project file holds 7, slot k holds 7 - k.
        AddPointsDocument(p, 1, QStringLiteral("Rilievo"), 0);
        // The first save has one document and each later one adds another, so the document count
        // is the generation number.
        for (int n = 1; n <= 7; ++n) {
            if (n > 1)
                AddPointsDocument(p, 2, QStringLiteral("dummy"), 0);
            ASSERT_TRUE(p->SaveProjectAs(file));
        }
        ASSERT_EQ(Generation(&m_mainWindow, file), 7);
        c.killedSave(file);
        WaitForDroppedBackups();
        // The project file must still load as generation 7 in the killed state, even where the
        // slots have already rotated.
        ASSERT_EQ(Generation(&m_mainWindow, file), 7);

        AddPointsDocument(p, 2, QStringLiteral("dummy"), 0);
        ASSERT_TRUE(p->SaveProject());
        WaitForDroppedBackups();
        EXPECT_EQ(Generation(&m_mainWindow, file), 8);
        // With the project at 8, slot 1 must hold 7 and slot 5 must hold 3. A duplicate or a gap
        // shifts at least one of these numbers.
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(Generation(&m_mainWindow, slot(file, n)), 8 - n) << "slot " << n;
        // The complete listing is compared, so a remaining .tmp~ or .bkdrop~ file fails the case
        // as surely as a missing slot.
        QStringList expected{QStringLiteral("job.gpf")};
        for (int n = 1; n <= 5; ++n)
            expected << QFileInfo(slot(file, n)).fileName();
        expected.sort();
        EXPECT_EQ(FolderEntries(folder), expected);
    }
}

