// The main window's executor on the real main window: which ids it takes and which it passes
// on, the selection commands shared with the active CAD window, parameters that name nothing,
// commands still waiting for their dialogs, a handler that throws, and the ribbon's controls
// of its rows.

#include "tests/CmdExecutors/MainWndFixture.h"

#include "CmdExecutors/CmdExecutor_CadWnd.h"
#include "CmdExecutors/CmdExecutor_MainWnd.h"
#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "cad/GCADPanel.h"
#include "dialogs/entityprops/FormEditPLineVertex.h"
#include "transform/rototransl/ModalRunner.h"
#include "document/B3DProject.h"
#include "document/CommandPerformer.h"
#include "document/Document.h"
#include "mainwindow/MainCommandTable.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DocDriverInterface.h"
#include "platform/cadengine/DriversManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/com/Unknown.h"
#include "platform/ui/Ribbon.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <map>
#include <set>
#include <stdexcept>

namespace {

QString Exception(int id)
{
    return QStringLiteral("An unhandled exception has occurred while trying to execute the command %1.").arg(id);
}

// An undo step that changes nothing.
class TEmptyStep : public TCommandPerformer {
public:
    TEmptyStep() : TCommandPerformer(cpfDefault, QStringLiteral("step")) {}

protected:
    bool DoExecute() override { return true; }
    bool DoUndo() override { return true; }
    bool DoRedo() override { return true; }
};

// A driver that only writes: it writes the file, or fails with the error text it is given.
class TWritingDriver : public TComObject<IGemraDocDriver> {
public:
    bool Fails = false;
    std::u16string Error;

    void SetLang(const char16_t*, int32_t) override {}
    GUID GetGUID() override { return MakeGuid("{0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0}"); }
    int32_t GetKinds() override { return CDriversManager::dkExport; }
    const char16_t* GetFilterText(int32_t) override { return u"Test file"; }
    const char16_t* GetExtensions() override { return u".tst"; }
    HRESULT Load(const char16_t*, IRav3OMain*, void*, int32_t, IProgressInterface*, char16_t*, int32_t) override
    {
        return E_FAIL;
    }
    HRESULT Save(const char16_t* path, IRav3OMain*, void*, int32_t, IProgressInterface*, char16_t* error,
                 int32_t capacity) override
    {
        if (Fails) {
            Error.copy(error, std::min<size_t>(Error.size(), size_t(capacity - 1)));
            return E_FAIL;
        }
        QFile file(QString::fromUtf16(path));
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1 ? S_OK : E_FAIL;
    }
};
} // namespace

TEST_F(MainWndJobTest, TakesItsOwnIdsAndPassesTheOthersOn)
{
    TMainForm& w = Window();
    // The executor alone, with a recorder behind it: what it does not take reaches the recorder.
    CCmdExecutorBase* chain = nullptr;
    TRecordingExecutor behind;
    CCmdExecutor_MainWnd executor(&w);
    CCmdExecutorBase::AddToChain(chain, &behind, false);
    CCmdExecutorBase::AddToChain(chain, &executor, false);
    // Without a project these end at once: no dialog, no message.
    for (int32_t id : {104,  251,  130,  150,  151,  306,  2000, 2001, 2005, 2006, 2007, 2017, 2030, 2032,
                       2041, 3207, 3208, 3209, 3300, 3301, 3302, 3303, 3401, 3402, 3835, 2013, 3801, 3812}) {
        EXPECT_TRUE(chain->Execute(nullptr, id, 0)) << id;
        EXPECT_TRUE(behind.Seen.empty()) << id;
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(dialogs.empty());
    // Ids of the CAD windows and the rest go on down the chain.
    const std::vector<int32_t> passed = {2008, 2010, 2011, 2027, 2039, 2043, 2045, 3803, 3819, 3838, 4000};
    for (int32_t id : passed)
        EXPECT_TRUE(chain->Execute(nullptr, id, 0)) << id;
    EXPECT_EQ(behind.Seen, passed);
    // The main window's own chain answers false for them.
    EXPECT_FALSE(w.ExecuteLocal(nullptr, 2008, false, 0));
}

TEST_F(MainWndJobTest, CommandsWaitingForTheirDialogsWarnAndCountAsHandled)
{
    TMainForm& w = Window();
    // These show their dialogs also without a document.
    for (auto [id, form] : {std::pair{2012, "FormOptions"}, {2035, "FormOptions"}, {2046, "FormGlobalCADOptions"}}) {
        EXPECT_EQ(ClosedModal(w, id), QString::fromLatin1(form)) << id;
    }
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 331, false, 0));
    auto* videos = w.findChild<QWidget*>(QStringLiteral("FormFilmati"));
    ASSERT_NE(videos, nullptr);
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 331, false, 0)); // the one window comes to the front
    EXPECT_EQ(w.findChildren<QWidget*>(QStringLiteral("FormFilmati")).size(), 1);
    videos->close();
    EXPECT_TRUE(boxes.empty());
    ASSERT_NE(OpenJob(), nullptr);
    boxes.clear();
    for (int32_t id : {2002, 2003, 3205})
        EXPECT_TRUE(w.ExecuteLocal(nullptr, id, false, 0)) << id;
    ASSERT_EQ(boxes.size(), 3u);
    for (const TBox& b : boxes)
        EXPECT_EQ(b.text, LoadLangString(3101));
}

// Drawing to a plotter file and saving one document under another name have no operation: run as
// the look-up box runs a command (enabled, then executed), each tells the user so.
TEST_F(MainWndJobTest, CommandsWithoutAnOperationTellTheUserWhenRun)
{
    TMainForm& w = Window();
    ASSERT_NE(OpenJob(), nullptr);
    for (int32_t id : {196, 340}) {
        boxes.clear();
        w.InvalidateCommandStates(true);
        ASSERT_TRUE(w.IsCommandEnabled(id)) << id;
        EXPECT_TRUE(w.ExecuteCommand(nullptr, id, 0)) << id;
        ASSERT_EQ(boxes.size(), 1u) << id;
        EXPECT_EQ(boxes[0].text, LoadLangString(3101)) << id;
    }
}

// The CAD window hands these on instead of warning: its GPS import goes through the main
// window's import with the GPS data driver (not installed here, so it says so before asking
// for a file), and the area division runs whatever the figure module registered under its name.
TEST_F(MainWndJobTest, TheCadWindowsGpsImportAndAreaDivisionReachTheirDriverAndModule)
{
    TMainForm& w = Window();
    TCadWindowBase* cad = OpenJob();
    ASSERT_NE(cad, nullptr);
    CDocument* doc = Doc();
    const int before = doc->GetCadManager()->GetEntityCount();
    boxes.clear();
    dialogs.clear();
    EXPECT_TRUE(cad->ExecuteLocal(nullptr, 121, false, 0));
    EXPECT_TRUE(dialogs.empty()) << "no file dialog without a file type to offer";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LoadLangString(33024));
    EXPECT_EQ(doc->GetCadManager()->GetEntityCount(), before);
    // The main window's GPS import says the same; its plain import still offers the table driver.
    boxes.clear();
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 121, false, 0));
    EXPECT_TRUE(dialogs.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LoadLangString(33024));
    boxes.clear();
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 120, false, 0));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].Filter.contains(QStringLiteral("*.csv")));
    EXPECT_TRUE(boxes.empty());

    // No module registered the division: nothing happens, and nothing is said.
    boxes.clear();
    EXPECT_TRUE(cad->ExecuteLocal(nullptr, 3813, false, 0));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(doc->GetCadManager()->GetEntityCount(), before);
    // A module that did gets the call.
    constexpr int32_t kModuleId = 25000;
    ASSERT_TRUE(w.RegisterCmd(kModuleId, &w, QString::fromLatin1(CCmdExecutor_CadWnd::kAreaDivisionCommand)));
    // Stands in for the module: its command is enabled while it is loaded.
    struct TModule : TRecordingExecutor {
        using TRecordingExecutor::TRecordingExecutor;
        void UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked) override
        {
            TRecordingExecutor::UpdateCommandSets(enabled, checked);
            enabled->Add(kModuleId);
        }
    };
    auto* module = new TModule({kModuleId});
    w.AddExecutor(module, true);
    Refresh();
    EXPECT_TRUE(cad->ExecuteLocal(nullptr, 3813, false, 0));
    EXPECT_EQ(module->Seen, std::vector<int32_t>{kModuleId});
    EXPECT_TRUE(boxes.empty());
}

// Only the table driver is installed, and it reads only: the export says so before asking for a
// name. With a driver that writes, a failed export says why and takes nothing from the document;
// only a written file clears the history and becomes the document's file.
TEST_F(MainWndJobTest, ExportSaysWhyNothingIsWrittenAndKeepsTheHistoryUntilAFileIs)
{
    TMainForm& w = Window();
    ASSERT_NE(OpenJob(), nullptr);
    CDocument* doc = Doc();
    doc->AddCommand(new TEmptyStep);
    ASSERT_EQ(doc->GetUndoCount(), 1);
    const QString before = doc->GetFilePath();
    boxes.clear();
    dialogs.clear();
    for (auto [id, parameter] : {std::pair{130, QString()}, {151, QStringLiteral(":type-txtcsv")}}) {
        EXPECT_TRUE(w.ExecuteLocal(nullptr, id, false, parameter.isNull() ? 0 : Param(parameter))) << id;
        EXPECT_TRUE(dialogs.empty()) << id;
        EXPECT_EQ(BoxTexts(), QStringList{LoadLangString(33025)}) << id;
        EXPECT_EQ(doc->GetUndoCount(), 1) << id;
        boxes.clear();
    }

    auto* driver = new TWritingDriver;
    CDriversManager::TDriverInfo info;
    info.Id = driver->GetGUID();
    info.Name = QStringLiteral("Test file");
    info.Extension = QStringLiteral(".tst");
    info.Extensions = {info.Extension};
    info.FileName = QStringLiteral("testdrv.dvq");
    info.Kinds = CDriversManager::dkExport;
    info.Driver = driver; // the manager releases it
    w.GetDriversManager()->AddDriver(info);
    struct Case {
        bool fails;
        std::u16string error;
        QString name;
    };
    const Case cases[] = {
        {true, u"disk full", QStringLiteral("full")},
        {true, u"", QStringLiteral("silent")},
        {false, u"", QStringLiteral("written")},
    };
    for (const Case& c : cases) {
        driver->Fails = c.fails;
        driver->Error = c.error;
        const QString file = Path(c.name + QStringLiteral(".tst"));
        saveAnswers.push_back(Path(c.name));
        EXPECT_TRUE(w.ExecuteLocal(nullptr, 130, false, 0)) << c.name.toStdString();
        ASSERT_EQ(dialogs.size(), 1u) << c.name.toStdString();
        EXPECT_TRUE(dialogs[0].Filter.contains(QStringLiteral("*.tst")));
        if (c.fails) {
            const QString why = c.error.empty() ? FormatLangString(33027, file)
                                                : FormatLangString(33026, file, QString::fromStdU16String(c.error));
            EXPECT_EQ(BoxTexts(), QStringList{why}) << c.name.toStdString();
            EXPECT_EQ(doc->GetUndoCount(), 1) << c.name.toStdString();
            EXPECT_EQ(doc->GetFilePath(), before) << c.name.toStdString();
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_TRUE(QFile::exists(file));
            EXPECT_EQ(doc->GetUndoCount(), 0);
            EXPECT_EQ(doc->GetFilePath(), file);
        }
        boxes.clear();
        dialogs.clear();
    }
}

TEST_F(MainWndJobTest, RotoTranslationCommandsOpenTheirDialogs)
{
    TMainForm& w = Window();
    ASSERT_NE(OpenJob(), nullptr);
    boxes.clear();
    QStringList opened;
    const TRotoTraslaModalRunner previous = SetRotoTraslaModalRunner([&opened](QDialog& d) {
        opened << d.objectName();
        return int(QDialog::Rejected);
    });
    for (int32_t id : {3812, 3837, 3800, 3836})
        EXPECT_TRUE(w.ExecuteLocal(nullptr, id, false, 0)) << id;
    SetRotoTraslaModalRunner(previous);
    EXPECT_EQ(opened, QStringList({QStringLiteral("NewRTDialog"), QStringLiteral("FormNewRotoTraslaByParams"),
                                   QStringLiteral("FormTraslaSel"), QStringLiteral("DlgRototraslazione3D")}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWndJobTest, VertexListOpensOnTheSelectedPolyline)
{
    TMainForm& w = Window();
    TCadWindowBase* cad = OpenJob();
    ASSERT_NE(cad, nullptr);
    CDocument* doc = cad->GetDocument();
    auto* p = new CEntityPLine(doc->GetCadManager());
    p->AddVertex(gcVERTEXPOS_LAST, 0, 0, 0);
    p->AddVertex(gcVERTEXPOS_LAST, 5, 0, 0);
    p->AddVertex(gcVERTEXPOS_LAST, 5, 5, 0);
    p->AutoCreateEUID();
    const TFormEditPLineVertex::TRunner saved = TFormEditPLineVertex::Runner();
    int rows = -1;
    TFormEditPLineVertex::Runner() = [&](TFormEditPLineVertex& d) { rows = d.RecordCount(); };
    boxes.clear();
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 2013, false, 0));
    EXPECT_EQ(rows, -1) << "no polyline selected: no dialog";
    doc->GetCadManager()->SelectOneEntity(p);
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 2013, false, 0));
    TFormEditPLineVertex::Runner() = saved;
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWndJobTest, SelectAllGoesToTheActiveCadWindowElseToTheDocument)
{
    TMainForm& w = Window();
    TCadWindowBase* cad = OpenJob(3);
    ASSERT_NE(cad, nullptr);
    CDocument* doc = Doc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(cad->GetDocument(), doc);
    auto* inCad = new TRecordingExecutor({2043, 2045});
    cad->AddExecutor(inCad, true);
    // The main window hands 2005 to the window as its own select-all.
    Refresh();
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 2005, false, 0));
    Refresh();
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 2007, false, 0));
    EXPECT_EQ(inCad->Seen, (std::vector<int32_t>{2043, 2045}));
    EXPECT_EQ(doc->GetSelEntityCount(), 0); // the window decides what is selected

    // Without a CAD window (another child active) the document selects.
    QWidget other;
    delete w.MdiArea()->currentSubWindow();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(w.GetActiveCadForm(), nullptr);
    w.SetActiveChild(&other);
    ASSERT_EQ(w.GetActiveDocument(), doc);
    Refresh();
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 2005, false, 0));
    EXPECT_EQ(doc->GetSelEntityCount(), 3);
    Refresh();
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 2007, false, 0));
    EXPECT_EQ(doc->GetSelEntityCount(), 0);
    Refresh();
    w.ExecuteLocal(nullptr, 2005, false, 0);
    Refresh();
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 2006, false, 0));
    EXPECT_EQ(doc->GetSelEntityCount(), 0);
    w.SetActiveChild(nullptr);
}

TEST_F(MainWndJobTest, ParametersThatNameNothingDoNothing)
{
    TMainForm& w = Window();
    ASSERT_NE(OpenJob(), nullptr);
    const int docs = w.GetProject(false)->GetTokenCount(true);
    struct Case {
        int32_t id;
        QString parameter;
    };
    const Case cases[] = {
        {150, {}},
        {150, QStringLiteral("type-acad")},
        {150, QStringLiteral(":")},
        {150, QStringLiteral("::")},
        {150, QStringLiteral(":type-unknown:x")},
        {151, {}},
        {151, QStringLiteral("type-landxml")},
        {151, QStringLiteral(":type-dgn")}, // no export for that type
        {3209, {}},
        {3209, QStringLiteral("   ")},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(w.ExecuteLocal(nullptr, c.id, false, c.parameter.isNull() ? 0 : Param(c.parameter)))
            << c.id << " " << c.parameter.toStdString();
        EXPECT_TRUE(dialogs.empty()) << c.id << " " << c.parameter.toStdString();
        EXPECT_TRUE(boxes.empty()) << c.id << " " << c.parameter.toStdString();
    }
    EXPECT_EQ(w.GetProject(false)->GetTokenCount(true), docs);
    // The type is read without regard to case and up to the next colon: the table-data import
    // asks for its file (cancelled here).
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 150, false, Param(QStringLiteral(":TYPE-TXTCSV:whatever"))));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(dialogs.front().Save);
    EXPECT_TRUE(dialogs.front().Filter.contains(QStringLiteral("*.")));
}

TEST_F(MainWndJobTest, AnExceptionInAHandlerIsShownAndTheProgramGoesOn)
{
    TMainForm& w = Window();
    bool thrown = false;
    const TMsgBoxHook fixture = SetMsgBoxHook({});
    SetMsgBoxHook([&](const QString& text, const QString& caption, unsigned flags) {
        if (!thrown) {
            thrown = true;
            throw std::runtime_error("the dialog failed");
        }
        return fixture(text, caption, flags);
    });
    ASSERT_NE(OpenJob(), nullptr);
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 2002, false, 0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Exception(2002));
    EXPECT_TRUE(boxes[0].flags & MB_ICONERROR);
    // The next command runs as ever.
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 2002, false, 0));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, LoadLangString(3101));
    SetMsgBoxHook(fixture);
}

TEST_F(MainWndJobTest, DrawingOrderMarksTheDocumentChanged)
{
    TMainForm& w = Window();
    ASSERT_NE(OpenJob(3), nullptr);
    CDocument* doc = Doc();
    CCadManager* cad = doc->GetCadManager();
    CCadEntity* first = cad->FirstEntityObj();
    CCadEntity* last = first;
    while (cad->NextEntityObj(last))
        last = cad->NextEntityObj(last);
    ASSERT_NE(first, last);
    doc->ClearModified();
    last->SetSelected(true);
    Refresh();
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 3303, false, 0)); // to the bottom: drawn first
    EXPECT_EQ(cad->FirstEntityObj(), last);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(MainWndJobTest, TheStateFileShowsTheCadWindowsPanelAndTheDocument)
{
    TMainForm& w = Window();
    EXPECT_TRUE(QJsonDocument::fromJson(w.UiStateJson()).object().value(QStringLiteral("panel")).isNull());
    TCadWindowBase* cad = OpenJob(3);
    ASSERT_NE(cad, nullptr);
    const QJsonObject state = QJsonDocument::fromJson(w.UiStateJson()).object();
    const QJsonArray panel = state.value(QStringLiteral("panel")).toArray();
    ASSERT_EQ(panel.size(), 4);
    const QPoint at = cad->GetMainCADPanel()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(panel[0].toInt(), at.x());
    EXPECT_EQ(panel[1].toInt(), at.y());
    EXPECT_EQ(panel[2].toInt(), cad->GetMainCADPanel()->width());
    const QJsonObject document = state.value(QStringLiteral("document")).toObject();
    EXPECT_EQ(document.value(QStringLiteral("entities")).toObject().value(QStringLiteral("10")).toInt(), 3);
    EXPECT_EQ(document.value(QStringLiteral("undo")).toInt(), 0);
}

namespace {
// Stands at the head of the main window's chain: records every id that reaches the chain and
// runs only the listed ids further down; the others are taken without running.
class TChainSpy : public CCmdExecutorBase {
public:
    explicit TChainSpy(std::set<int32_t> run) : m_Run(std::move(run)) {}
    bool Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter) override
    {
        Seen.push_back(id);
        if (!m_Run.count(id))
            return true;
        const bool taken = CCmdExecutorBase::Execute(path, id, parameter);
        if (!taken)
            NotTaken.push_back(id);
        return taken;
    }
    std::vector<int32_t> Seen, NotTaken;

private:
    std::set<int32_t> m_Run;
};

// A control of the ribbon: a button, or an item of one of its galleries (clicked in the menu).
struct TRibbonControl {
    QToolButton* Button = nullptr;
    QAction* Item = nullptr;
    bool Enabled() const { return Button ? Button->isEnabled() : Item->isEnabled(); }
    void Click() const
    {
        if (Button)
            Button->click();
        else
            Item->trigger();
    }
    std::string Name() const { return (Button ? Button->objectName() : Item->objectName()).toStdString(); }
};

void AddMenuItems(const QMenu* menu, std::vector<QAction*>& out)
{
    for (QAction* a : menu->actions()) {
        if (a->menu())
            AddMenuItems(a->menu(), out);
        else if (!a->isSeparator())
            out.push_back(a);
    }
}

// The ribbon's controls (application menu included) by the id of the row behind their action.
std::multimap<int32_t, TRibbonControl> RibbonControls(TMainForm& w)
{
    std::map<QString, int32_t> ids;
    for (const TMainCommandRow& r : MainCommandRows())
        if (r.Control && *r.Control)
            ids.emplace(QString::fromLatin1(r.Control), r.Id);
    std::multimap<int32_t, TRibbonControl> out;
    QList<QToolButton*> buttons = w.Ribbon()->findChildren<QToolButton*>();
    buttons += w.Ribbon()->ApplicationMenu()->findChildren<QToolButton*>();
    for (QToolButton* b : buttons)
        if (QAction* a = b->defaultAction())
            if (auto it = ids.find(a->objectName()); it != ids.end())
                out.emplace(it->second, TRibbonControl{b, nullptr});
    std::vector<QAction*> items;
    for (const TRibbonGallery* g : w.Ribbon()->findChildren<TRibbonGallery*>())
        AddMenuItems(g->Menu(), items);
    for (QAction* a : items)
        if (auto it = ids.find(a->objectName()); it != ids.end())
            out.emplace(it->second, TRibbonControl{nullptr, a});
    return out;
}
} // namespace

// A job of three points in its CAD window, and the ribbon's controls.
class RibbonJobTest : public MainWndJobTest {
protected:
    void SetUp() override
    {
        MainWndJobTest::SetUp();
        ASSERT_NE(OpenJob(3), nullptr);
        doc = Doc();
        m = doc->GetCadManager();
        controls = RibbonControls(Window());
    }
    CDocument* doc = nullptr;
    CCadManager* m = nullptr;
    std::multimap<int32_t, TRibbonControl> controls;
};

TEST_F(RibbonJobTest, RibbonButtonsOfTheMainRowsFollowTheEnablingAndRunOnce)
{
    TMainForm& w = Window();
    std::vector<CCadEntity*> points;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        points.push_back(e);
    ASSERT_EQ(points.size(), 3u);

    // The main window's rules for rows its executor carries out, on three points.
    struct Case {
        const char* name;
        int selected;
        std::vector<std::pair<int32_t, bool>> enabled;
    };
    const Case cases[] = {
        {"nothing selected",
         0,
         {{2005, true},
          {2006, false},
          {2007, true},
          {2018, false},
          {2030, true},
          {3300, false},
          {3302, false},
          {3400, false},
          {3801, false},
          {3806, false},
          {3807, false},
          {3812, false},
          {3824, false},
          {3830, false}}},
        {"one point selected",
         1,
         {{2006, true},
          {2018, true},
          {3300, true},
          {3301, true},
          {3302, true},
          {3303, true},
          {3400, true},
          {3801, true},
          {3802, true},
          {3806, true},
          {3807, false},
          {3812, true},
          {3824, true}}},
        {"two points selected", 2, {{3300, false}, {3301, false}, {3302, true}, {3303, true}, {2006, true}}},
    };
    auto* spy = new TChainSpy({});
    w.AddExecutor(spy, true);
    int clicked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc->UnselectAll();
        for (int i = 0; i < c.selected; ++i)
            points[size_t(i)]->SetSelected(true);
        Refresh();
        for (const auto& [id, on] : c.enabled) {
            EXPECT_EQ(Enabled(id), on) << id;
            auto [from, to] = controls.equal_range(id);
            for (auto it = from; it != to; ++it) {
                const TRibbonControl& b = it->second;
                EXPECT_EQ(b.Enabled(), on) << id << " " << b.Name();
                // One click, one command; a disabled control sends none.
                spy->Seen.clear();
                b.Click();
                EXPECT_EQ(spy->Seen, on ? std::vector<int32_t>{id} : std::vector<int32_t>{}) << id << " " << b.Name();
                clicked += on;
            }
        }
    }
    EXPECT_GE(clicked, 15); // the ribbon carries most of these rows
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(RibbonJobTest, RibbonButtonsReachTheMainWindowsExecutor)
{
    TMainForm& w = Window();
    auto button = [&](int32_t id) -> const TRibbonControl* {
        auto it = controls.find(id);
        return it == controls.end() ? nullptr : &it->second;
    };
    // What these rows do shows that the main window's executor ran them.
    auto* spy = new TChainSpy({2000, 2001, 2006, 3303});
    w.AddExecutor(spy, true);
    CCadEntity* first = m->FirstEntityObj();
    CCadEntity* last = first;
    while (m->NextEntityObj(last))
        last = m->NextEntityObj(last);
    last->SetSelected(true);
    Refresh();
    ASSERT_NE(button(3303), nullptr);
    button(3303)->Click(); // to the bottom: drawn first
    EXPECT_EQ(m->FirstEntityObj(), last);
    Refresh();
    ASSERT_NE(button(2006), nullptr);
    button(2006)->Click();
    EXPECT_EQ(doc->GetSelEntityCount(), 0);
    // A step to undo and redo.
    doc->SelectAll();
    ASSERT_TRUE(w.ExecuteCommand(nullptr, 2011, 0));
    EXPECT_EQ(m->GetEntityCount(), 0);
    Refresh();
    ASSERT_NE(button(2000), nullptr);
    button(2000)->Click();
    EXPECT_EQ(m->GetEntityCount(), 3);
    Refresh();
    ASSERT_NE(button(2001), nullptr);
    button(2001)->Click();
    EXPECT_EQ(m->GetEntityCount(), 0);
    EXPECT_EQ(spy->Seen, (std::vector<int32_t>{3303, 2006, 2000, 2001}));
    EXPECT_TRUE(spy->NotTaken.empty());
}
