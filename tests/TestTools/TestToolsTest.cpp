// The program's test module in a real main window (offscreen), loaded from a program folder of
// the test's own: its tab and items appear only with the marker file, its tools and its command
// change the drawing as one undo step, its window joins the command routing, and its data goes
// into the project and comes back. The small variant modules show what the host refuses.

#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "app/XMQForm.h"
#include "app/XMQManager.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/ProjectFileData.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/storage/VirtualFileSystem.h"
#include "platform/ui/Ribbon.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <dlfcn.h>

namespace {
QString VariantPath(int v)
{
    return QStringLiteral(XMQ_VARIANT_DIR "/XmqVariant%1.xmq").arg(v);
}

// The tools of the test module, as the host reads them (the record of kind 2 is skipped).
constexpr int TestToolCount = 12;
} // namespace

class TestToolsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A program folder of the test's own: the module, its list and, when asked, its marker.
        m_prog = MakeProgramFolder({QStringLiteral("TestTools.xmq"), QStringLiteral("XmqList.ini")},
                                   {QStringLiteral("Lang")});
        ASSERT_FALSE(HasFailure()) << "the program folder";
    }
    void Marker() { QFile(m_prog + QStringLiteral("TestTools.marker")).open(QIODevice::WriteOnly); }

    // What the loaded module knows of itself.
    QJsonObject State()
    {
        const QByteArray path = QFile::encodeName(m_prog + QStringLiteral("TestTools.xmq"));
        void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle)
            return {};
        auto state = reinterpret_cast<const char* (*)()>(dlsym(handle, "TestToolsState"));
        const QJsonObject o = QJsonDocument::fromJson(state ? state() : "{}").object();
        dlclose(handle);
        return o;
    }
    void Set(const char* key, const char* value)
    {
        const QByteArray path = QFile::encodeName(m_prog + QStringLiteral("TestTools.xmq"));
        void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(handle, nullptr);
        reinterpret_cast<void (*)(const char*, const char*)>(dlsym(handle, "TestToolsSet"))(key, value);
        dlclose(handle);
    }
    // A project with a drawing of three points, opened and active.
    CDocument* OpenJob()
    {
        const QString file = MakeProjectFile(QStringLiteral("job.gpf"), 3);
        TMainForm& w = Window();
        EXPECT_TRUE(w.OpenProjectFile(file, false, true));
        w.SetActiveChild(&m_child); // stands in for the document's CAD window
        return w.GetActiveDocument();
    }
    static int Entities(CDocument* d) { return d->GetCadManager()->GetEntityCount(); }
    static int Undo(CDocument* d) { return d->GetUndoCount(); }
    QToolButton* Button(const QString& key) { return Window().Ribbon()->findChild<QToolButton*>(key); }

    QString m_prog;
    QWidget m_child;
};

TEST_F(TestToolsTest, WithoutTheMarkerNothingOfTheModuleAppears)
{
    TMainForm& w = Window();
    ASSERT_NE(w.GetModuleManager(), nullptr);
    EXPECT_EQ(w.GetModuleManager()->GetModuleCount(), 0);
    EXPECT_EQ(w.GetCommandId(QStringLiteral("xmq.testtools.addpoints")), -1);
    for (int i = 0; i < w.Ribbon()->TabBar()->count(); ++i)
        EXPECT_NE(w.Ribbon()->TabBar()->tabText(i), QStringLiteral("Test Tools"));
}

TEST_F(TestToolsTest, WithTheMarkerItsTabItemsCommandAndNoticesAppear)
{
    Marker();
    TMainForm& w = Window();
    CXMQManager* host = w.GetModuleManager();
    ASSERT_EQ(host->GetModuleCount(), 1);
    EXPECT_EQ(host->GetModuleName(0), QStringLiteral("TestTools.xmq"));
    EXPECT_TRUE(host->ModuleCanSave(0));
    EXPECT_EQ(host->GetToolCount(), TestToolCount);

    // Its tab, after the program's own tabs, with its group.
    TRibbonTab* tab = nullptr;
    for (int i = 0; i < w.Ribbon()->TabBar()->count(); ++i)
        if (w.Ribbon()->TabBar()->tabText(i) == QStringLiteral("Test Tools"))
            tab = w.Ribbon()->Tabs()[i];
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->Groups().size(), 1);
    TRibbonGroup* group = tab->Groups()[0];
    EXPECT_EQ(group->Caption(), QStringLiteral("Points"));

    // The gallery holds its button and separator; the small control-only button shows its icon.
    auto* gallery = group->findChild<TRibbonGallery*>(QStringLiteral("TESTTOOLSXMQ_TESTTOOLSPOINTS_POINTTOOLS_1"));
    ASSERT_NE(gallery, nullptr);
    QStringList items;
    for (QAction* a : gallery->Menu()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, QStringList({QStringLiteral("Add points"), QStringLiteral("-")}));
    QToolButton* iconOnly = Button(QStringLiteral("TESTTOOLSXMQ_TESTTOOLSPOINTS_DRAWINGNOTEMPTY_4"));
    ASSERT_NE(iconOnly, nullptr);
    EXPECT_EQ(iconOnly->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_FALSE(iconOnly->icon().isNull());

    // The group start makes the first large button begin a section, not the second.
    QToolButton* large = Button(QStringLiteral("TESTTOOLSXMQ_TESTTOOLSPOINTS_ADDPOINTSANDLINE_7"));
    QToolButton* command = Button(QStringLiteral("XMQTESTTOOLSADDPOINTS"));
    ASSERT_NE(large, nullptr);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(group->BeginsSection(large));
    EXPECT_FALSE(group->BeginsSection(command));
    EXPECT_FALSE(group->BeginsSection(iconOnly));
    EXPECT_GT(w.GetCommandId(QStringLiteral("xmq.testtools.addpoints")), 0x7FFF);
    EXPECT_EQ(Button(QStringLiteral("TESTTOOLSXMQ_TESTTOOLSPOINTS_NOTATOOL_11")), nullptr);

    // The survey tool went to the program's surveying tab, found by its caption.
    TRibbonTab* topo = w.Ribbon()->FindTab(QStringLiteral("ARibbonTopografia"));
    ASSERT_NE(topo, nullptr);
    ASSERT_EQ(topo->Groups().size(), 1);
    EXPECT_EQ(topo->Groups()[0]->Caption(), QStringLiteral("Test tools"));

    // The start-up notices, with the application interface and the folder callback.
    const QJsonObject s = State();
    EXPECT_EQ(s.value("notices").toArray(), QJsonArray({6, 7}));
    EXPECT_TRUE(s.value("app").toBool());
    EXPECT_EQ(s.value("lang").toInt(), 1040);
    EXPECT_EQ(s.value("folderTooSmall").toString(), QStringLiteral("refused"));
    EXPECT_EQ(s.value("configFolder").toString(), GetAppFolder(10100));
    EXPECT_TRUE(GetXMQModuleLookup()->IsModuleLoaded(QStringLiteral("testtools.XMQ")));
}

TEST_F(TestToolsTest, TheLargeButtonRunsTheToolOnceAsOneUndoStep)
{
    Marker();
    CDocument* doc = OpenJob();
    ASSERT_NE(doc, nullptr);
    TMainForm& w = Window();
    w.UpdateModuleToolActions();
    QToolButton* large = Button(QStringLiteral("TESTTOOLSXMQ_TESTTOOLSPOINTS_ADDPOINTSANDLINE_7"));
    ASSERT_NE(large, nullptr);
    ASSERT_TRUE(large->isEnabled());
    const int runs = State().value("toolRuns").toInt();
    const int before = Entities(doc);
    const int undo = Undo(doc);
    large->click();
    EXPECT_EQ(State().value("toolRuns").toInt(), runs + 1);
    // Three points and the line through them; the fourth point it made it deleted again.
    EXPECT_EQ(Entities(doc), before + 4);
    EXPECT_EQ(Undo(doc), undo + 1);
    EXPECT_EQ(doc->GetUndoCaption(), QStringLiteral("Test tools: Add points and line"));
    doc->Undo();
    EXPECT_EQ(Entities(doc), before);

    // Without a document the tool's action is disabled (rule 0).
    w.SetActiveChild(nullptr);
    w.UpdateModuleToolActions();
    EXPECT_FALSE(large->isEnabled());
}

TEST_F(TestToolsTest, CommandChangesAreOneStepAndAnIdNoModuleKnowsLeavesNone)
{
    Marker();
    CDocument* doc = OpenJob();
    ASSERT_NE(doc, nullptr);
    TMainForm& w = Window();
    const int32_t id = w.GetCommandId(QStringLiteral("xmq.testtools.addpoints"));
    Refresh();
    EXPECT_TRUE(Enabled(id));
    const int undo = Undo(doc);
    const int before = Entities(doc);
    EXPECT_TRUE(w.ExecuteModuleCommand(id, 0));
    EXPECT_EQ(Undo(doc), undo + 1);
    EXPECT_EQ(Entities(doc), before + 4);
    EXPECT_FALSE(w.ExecuteModuleCommand(id + 1000, 0));
    EXPECT_EQ(Undo(doc), undo + 1);
    // Through the program's command routing, as the button does.
    Button(QStringLiteral("XMQTESTTOOLSADDPOINTS"))->click();
    EXPECT_EQ(Undo(doc), undo + 2);
}

TEST_F(TestToolsTest, AFailingToolIsReportedAndItsHalfDoneChangeIsOneStep)
{
    Marker();
    CDocument* doc = OpenJob();
    ASSERT_NE(doc, nullptr);
    TMainForm& w = Window();
    const int undo = Undo(doc);
    const int before = Entities(doc);
    QAction* failing = nullptr;
    for (QAction* a : w.ModuleToolActions())
        if (a->text() == QStringLiteral("Failing tool"))
            failing = a;
    ASSERT_NE(failing, nullptr);
    boxes.clear();
    failing->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("XMQExecute():")));
    EXPECT_FALSE(doc->HasCommandGroup());
    EXPECT_EQ(Entities(doc), before + 1);
    EXPECT_EQ(Undo(doc), undo + 1);
    doc->Undo();
    EXPECT_EQ(Entities(doc), before);

    // A command that throws: reported, handled, its group ended.
    Set("throw", "1");
    boxes.clear();
    EXPECT_TRUE(w.ExecuteModuleCommand(w.GetCommandId(QStringLiteral("xmq.testtools.addpoints")), 0));
    Set("throw", "0");
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(doc->HasCommandGroup());
}

TEST_F(TestToolsTest, RunModuleToolByNameLogsTheUndoName)
{
    Marker();
    CDocument* doc = OpenJob();
    ASSERT_NE(doc, nullptr);
    TMainForm& w = Window();
    const int undo = Undo(doc);
    w.RunModuleTool(QStringLiteral("TestTools.xmq"), 7, true, QStringLiteral("&Punti di prova"));
    EXPECT_EQ(Undo(doc), undo + 1);
    EXPECT_EQ(doc->GetUndoCaption(), QStringLiteral("&Punti di prova"));
    ASSERT_FALSE(w.UiStateInfoLines().isEmpty());
    EXPECT_TRUE(w.UiStateInfoLines().last().endsWith(LoadLangString(10003) + QStringLiteral(" : Punti di prova")));
    // A tool that changes nothing, and a module that is not there, leave no step.
    w.RunModuleTool(QStringLiteral("TestTools.xmq"), 1, true, QStringLiteral("Niente"));
    w.RunModuleTool(QStringLiteral("Missing.xmq"), 7, true, QStringLiteral("Niente"));
    EXPECT_EQ(Undo(doc), undo + 1);
}

TEST_F(TestToolsTest, TheModuleWindowJoinsTheCommandsAndClosesOnEscape)
{
    Marker();
    ASSERT_NE(OpenJob(), nullptr);
    TMainForm& w = Window();
    CXMQManager* host = w.GetModuleManager();
    int open = -1;
    for (int i = 0; i < host->GetToolCount(); ++i)
        if (host->GetToolCaption(i) == QStringLiteral("Open window"))
            open = i;
    ASSERT_GE(open, 0);
    EXPECT_EQ(host->RunTool(nullptr, nullptr, open, &w), 0);
    ASSERT_EQ(w.ModuleWindows().size(), 1);
    auto* form = qobject_cast<TXMQForm*>(w.ModuleWindows()[0]);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Test Tools window"));
    ASSERT_NE(form->GetHostedWindow(), nullptr);
    EXPECT_EQ(form->GetHostedWindow()->objectName(), QStringLiteral("TestToolsWindow"));
    const int32_t add = w.GetCommandId(QStringLiteral("xmq.testtools.window.add"));
    EXPECT_GT(add, 0x7FFF);
    const int counter = State().value("counter").toInt();
    EXPECT_TRUE(form->HostInterface()->ExecuteCommand(add, 0, false));
    EXPECT_EQ(State().value("counter").toInt(), counter + 1);
    // The module's own handling is bypassed through the chain: nobody else knows the id.
    EXPECT_FALSE(form->HostInterface()->ExecuteCommand(add, 0, true));
    EXPECT_EQ(State().value("counter").toInt(), counter + 1);

    QPointer<TXMQForm> alive(form);
    EXPECT_TRUE(form->ExecuteCommand(nullptr, 400, 0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(w.ModuleWindows().isEmpty());
}

TEST_F(TestToolsTest, TheModalWindowReturnsOnlyOnceClosed)
{
    Marker();
    TMainForm& w = Window();
    CXMQManager* host = w.GetModuleManager();
    int modal = -1;
    for (int i = 0; i < host->GetToolCount(); ++i)
        if (host->GetToolCaption(i) == QStringLiteral("Open modal window"))
            modal = i;
    ASSERT_GE(modal, 0);
    QString seenTitle;
    bool wasModal = false;
    QTimer::singleShot(50, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            seenTitle = m->windowTitle();
            wasModal = m->isModal();
            m->close();
        }
    });
    EXPECT_EQ(host->RunTool(nullptr, nullptr, modal, &w), 0);
    EXPECT_EQ(seenTitle, QStringLiteral("Test Tools (modal)"));
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(w.ModuleWindows().isEmpty()); // a modal host is not registered
}

TEST_F(TestToolsTest, TheModulesDataGoesIntoTheProjectAndComesBack)
{
    Marker();
    ASSERT_NE(OpenJob(), nullptr);
    TMainForm& w = Window();
    Set("text", "Rilievo di prova");
    Set("counter", "5");
    saveAnswers.push_back(Path(QStringLiteral("saved.gpf")));
    ASSERT_TRUE(w.SaveProject(true));
    const QString file = w.GetProject(false)->GetProjectFileName();
    EXPECT_TRUE(State().value("notices").toArray().contains(4));

    // The data lies in the module's own storage.
    {
        TSmartRef<IStorage> root;
        ASSERT_EQ(StgOpenVirtualFileSystem(file.toStdU16String().c_str(), PROJECT_FILE_CLASS, root.Put()), S_OK);
        TSmartRef<IStorage> xmq, own;
        ASSERT_EQ(root->OpenStorage(PRJ_XMQ, STGM_READ_EXCLUSIVE, xmq.Put()), S_OK);
        EXPECT_EQ(xmq->OpenStorage(u"TestTools.xmq", STGM_READ_EXCLUSIVE, own.Put()), S_OK);
        SApplicationData app;
        ASSERT_EQ(ReadApplicationData(root.Get(), app), S_OK);
        ASSERT_EQ(app.modules.size(), 1u);
        EXPECT_EQ(app.modules[0].name, QStringLiteral("TestTools.xmq"));
        EXPECT_TRUE(app.modules[0].canSave);
    }

    Set("text", "altro");
    Set("counter", "0");
    Set("reset", "");
    ASSERT_TRUE(w.OpenProjectFile(file, false, true));
    const QJsonObject s = State();
    EXPECT_TRUE(s.value("loaded").toBool());
    EXPECT_EQ(s.value("text").toString(), QStringLiteral("Rilievo di prova"));
    EXPECT_EQ(s.value("counter").toInt(), 5);
    // Closing the old project, then loading the new one.
    const QJsonArray notices = s.value("notices").toArray();
    EXPECT_TRUE(notices.contains(3));
    EXPECT_TRUE(notices.contains(2));

    // A project saved without the module's data gives the module a fresh start.
    Set("reset", "");
    ASSERT_TRUE(w.OpenProjectFile(MakeProjectFile(QStringLiteral("plain.gpf")), false, true));
    EXPECT_TRUE(State().value("loadFailInit").toBool());
}

// ---- the host on its own: modules it refuses or reads with care -----------------------------------

// In a program with its main window (the documents need its number manager), whose message
// boxes the fixture records.
class XmqHostTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Window();
    }
    QStringList Boxes() const
    {
        QStringList out;
        for (const TBox& b : boxes)
            out << b.text;
        return out;
    }
};

TEST_F(XmqHostTest, RefusedModulesAreNamedWhenTheirFileExists)
{
    struct TCase {
        QString path;
        bool loads;
        bool message;
    };
    QTemporaryDir dir;
    const QString notShared = dir.filePath(QStringLiteral("NotShared.xmq"));
    QFile f(notShared);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a shared object");
    f.close();
    const TCase cases[] = {
        {VariantPath(1), false, true},  // version 2001
        {VariantPath(2), false, true},  // the entry point refuses
        {VariantPath(3), false, false}, // no information export: unloaded without a word
        {notShared, false, true},       {dir.filePath(QStringLiteral("Missing.xmq")), false, false},
        {VariantPath(4), true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        CXMQManager host(nullptr, nullptr);
        boxes.clear();
        EXPECT_EQ(host.LoadModule(c.path), c.loads);
        EXPECT_EQ(host.GetModuleCount(), c.loads ? 1 : 0);
        ASSERT_EQ(Boxes().size(), c.message ? 1 : 0);
        if (c.message)
            EXPECT_EQ(Boxes()[0], QFileInfo(c.path).fileName() + QStringLiteral(" : XMQ not found or load failed."));
    }
    // A second load of the same path is refused silently.
    CXMQManager host(nullptr, nullptr);
    EXPECT_TRUE(host.LoadModule(VariantPath(4)));
    boxes.clear();
    EXPECT_FALSE(host.LoadModule(VariantPath(4)));
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(XmqHostTest, EightBitModuleHasNoInterfaceAndNoCommandNames)
{
    CXMQManager host(nullptr, nullptr);
    host.SetLanguageId(1040);
    host.SetLanguageFolder(QStringLiteral("/opt/Lingue/Caffè/"));
    ASSERT_TRUE(host.LoadModule(VariantPath(4)));
    EXPECT_EQ(host.GetModuleName(0), QStringLiteral("AnsiÀ.xmq"));
    ASSERT_EQ(host.GetToolCount(), 2);
    EXPECT_EQ(host.GetToolCaption(0), QStringLiteral("Caffè"));
    EXPECT_EQ(host.GetToolCommandName(0), QString());
    EXPECT_EQ(host.GetToolKey(0), QStringLiteral("ANSIXMQ_ANSITOOLS_CAFF_1"));
    IUnknown* intf = reinterpret_cast<IUnknown*>(1);
    host.GetModuleInterface(QStringLiteral("AnsiÀ.xmq"), &intf);
    EXPECT_EQ(intf, nullptr);
    void* handle = dlopen(QFile::encodeName(VariantPath(4)).constData(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto folder = reinterpret_cast<const char* (*)()>(dlsym(handle, "XmqVariantFolder"));
    EXPECT_EQ(QByteArray(folder()), QByteArray("/opt/Lingue/Caff\xE8/"));
    dlclose(handle);
}

TEST_F(XmqHostTest, ToolRecordsAreReadWithinTheirFieldsAndTheListsEnd)
{
    CXMQManager host(nullptr, nullptr);
    ASSERT_TRUE(host.LoadModule(VariantPath(5)));
    EXPECT_EQ(host.GetToolCount(), CXMQManager::MaxTools);
    EXPECT_EQ(host.GetToolCaption(0), QString(128, u'C'));
    EXPECT_EQ(host.GetToolCategory(0), QString(128, u'K'));
    EXPECT_EQ(host.GetToolHint(0), QString(256, u'H'));
    EXPECT_EQ(host.GetToolCommandName(0), QString()); // only rule -3 has one
    // A positive rule that names no condition records is disabled, also with a document.
    CB3DProject project(nullptr, nullptr, nullptr);
    QWidget owner;
    project.SetMainWindow(&owner);
    SPrjToken* token = project.New(1, QStringLiteral("Rilievo"), true, false, QStringLiteral("Grafica"));
    EXPECT_FALSE(host.IsToolEnabled(0, token->Document));
    EXPECT_TRUE(host.IsToolEnabled(1, token->Document));
    // Out of range: the neutral answers.
    EXPECT_EQ(host.GetToolItemKind(5000), 0);
    EXPECT_EQ(host.GetToolCaption(-1), QString());
    EXPECT_EQ(host.RunTool(nullptr, nullptr, 5000, nullptr), 1);
    EXPECT_FALSE(host.IsToolEnabled(-1, token->Document));

    // A module whose record pointer is null has no tools, whatever its count says.
    CXMQManager other(nullptr, nullptr);
    ASSERT_TRUE(other.LoadModule(VariantPath(6)));
    EXPECT_EQ(other.GetToolCount(), 0);
}

TEST_F(XmqHostTest, EnableRuleConditionsFollowTheDrawing)
{
    QTemporaryDir dir;
    QFile::copy(TestBinDir() + QStringLiteral("/TestTools.xmq"), dir.filePath(QStringLiteral("TestTools.xmq")));
    CXMQManager host(nullptr, nullptr);
    ASSERT_TRUE(host.LoadModule(dir.filePath(QStringLiteral("TestTools.xmq"))));
    int selected = -1, askModule = -1, always = -1;
    for (int i = 0; i < host.GetToolCount(); ++i) {
        if (host.GetToolCaption(i) == QStringLiteral("Selected points on a TIN"))
            selected = i;
        if (host.GetToolCaption(i) == QStringLiteral("Drawing not empty"))
            askModule = i;
        if (host.GetToolCaption(i) == QStringLiteral("Open window"))
            always = i;
    }
    ASSERT_GE(selected, 0);
    CB3DProject project(nullptr, nullptr, nullptr);
    QWidget owner;
    project.SetMainWindow(&owner);
    SPrjToken* token = project.New(1, QStringLiteral("Rilievo"), true, false, QStringLiteral("Grafica"));
    CDocument* doc = token->Document;
    EXPECT_FALSE(host.IsToolEnabled(selected, nullptr));
    EXPECT_FALSE(host.IsToolEnabled(selected, doc));
    EXPECT_FALSE(host.IsToolEnabled(askModule, doc)); // the module: an empty drawing
    EXPECT_TRUE(host.IsToolEnabled(always, nullptr));
    auto* p = new CEntityPoint(doc->GetCadManager());
    p->SetXYZ(1, 2, 3);
    p->AutoCreateEUID();
    EXPECT_TRUE(host.IsToolEnabled(askModule, doc));
    doc->GetCadManager()->SelectAllEntity(EPickMask::All);
    // A point selected, but no active TIN: (2, 3, 1, and) (12, 5, 1) is false.
    EXPECT_FALSE(host.IsToolEnabled(selected, doc));
    // The command tool's state comes from the command sets, never from the rule.
    EXPECT_EQ(host.GetToolCommandName(7), QStringLiteral("xmq.testtools.addpoints"));
    EXPECT_FALSE(host.IsToolEnabled(7, doc));
}
