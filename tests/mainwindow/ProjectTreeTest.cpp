// The project pane: its settings file, the tree callbacks and the document commands.

#include "tests/mainwindow/MainWindowFixture.h"

#include "CmdExecutors/CmdExecutorBase.h"
#include "CmdExecutors/CommandSet.h"
#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/PrjToken.h"
#include "platform/ini/IniFile.h"

#include <QDockWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Exercises the project pane in two setups. The width test builds a bare tree manager with its own
// host window and dock, and passes values through an INI file whose path comes from this helper,
// so test and manager share one file. The other tests use the main window's manager: they create
// documents through the project, select nodes in the tree, call the manager or a named command,
// then check the project, the tree and the recorded message boxes. Selection comes first, since
// the manager's calls act on the current node.
QString SettingsFile()
{
    return GetAppFolder(10100) + QStringLiteral("ProjectView.ini");
}

} // namespace

TEST_F(MainWindowTest, PaneWidthIsKeptWithinBounds)
{
    struct Case {
        int stored;
        int expected;
    };
    // Below, inside and above the bounds: 50 is raised to 100, 280 stays, and 5000 is cut to 640,
    // half of the 1280 screen width set below.
    for (const Case c : {Case{50, 100}, Case{280, 280}, Case{5000, 640}}) {
        TIniFile ini(SettingsFile());
        ini.WriteInteger(QStringLiteral("ProjectView"), QStringLiteral("OpenedWidth"), c.stored);
        TProjectTreeManager tree;
        // Set before Init, which loads the stored width, so the upper bound does not depend on the
        // screen the test runs on.
        tree.SetScreenWidth(1280);
        QMainWindow host;
        QDockWidget pane;
        TProjectTreeConfig config;
        config.Pane = &pane;
        config.DockHost = &host;
        config.SettingsFile = SettingsFile();
        tree.Init(config);
        EXPECT_EQ(pane.property("openedWidth").toInt(), c.expected) << c.stored;
        EXPECT_TRUE(tree.IsDockedLeft());
        EXPECT_FALSE(tree.IsPaneVisible());
        // Hidden or floating: side 0 and width 299.
        tree.SaveSettings();
        // The default of -1 tells a missing key from a written 0. The saved 299 does not reach the
        // next round, which writes its own width first.
        const TIniFile saved(SettingsFile());
        EXPECT_EQ(saved.ReadInteger(QStringLiteral("ProjectView"), QStringLiteral("DockSide"), -1), 0);
        EXPECT_EQ(saved.ReadInteger(QStringLiteral("ProjectView"), QStringLiteral("OpenedWidth"), -1), 299);
    }
}

TEST_F(MainWindowTest, TreeShowsDocumentsAndRenamesThem)
{
    TMainForm& w = Window();
    CB3DProject* project = w.GetProject(true);
    SPrjToken* main = project->New(1, QStringLiteral("Rilievo"), false, false, QStringLiteral("Grafica"));
    SPrjToken* second = project->New(2, QStringLiteral("Catasto"), false, false, QStringLiteral("Grafica"));
    SPrjToken* third = project->New(2, QStringLiteral("Terzo"), false, false, QStringLiteral("Grafica"));
    ASSERT_TRUE(main && second && third);
    QTreeWidget* tree = w.ProjectTree();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    // Looks through top-level nodes only and matches case; gives null when no document has that
    // text.
    auto item = [tree](const QString& text) {
        const auto found = tree->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    };
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Rilievo"));
    // Creating documents may leave the flag set; cleared here, it can only come from the rename
    // when checked after the loop.
    main->Document->ClearModified();

    // The main document can be renamed, not deleted or moved.
    tree->setCurrentItem(tree->topLevelItem(0));
    TProjectTreeManager& m = w.ProjectTreeManager();
    EXPECT_TRUE(m.CanRenameSelected());
    EXPECT_FALSE(m.CanDeleteSelected());
    EXPECT_FALSE(m.CanMoveSelected(false));

    struct Case {
        QString text;
        bool accepted;
        int message;
    };
    // "catasto" is refused although the other document is "Catasto", so names are compared without
    // regard to case. The accepted name comes last because the refused cases expect "Rilievo" to
    // be restored.
    for (const Case& c : {Case{QStringLiteral("catasto"), false, 22232}, Case{QString(), false, 22231},
                          Case{QStringLiteral("a/b"), false, 22232}, Case{QStringLiteral("Rilievo 2"), true, 0}}) {
        boxes.clear();
        m.CanRenameSelected(); // remembers the text before the edit
        // Setting the text stands in for the user's edit: the manager handles the change at once,
        // so the box and the restored text can be checked on the next lines.
        tree->topLevelItem(0)->setText(0, c.text);
        if (c.accepted) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(main->DocumentName, c.text);
            EXPECT_EQ(tree->topLevelItem(0)->text(0), c.text);
        } else {
            ASSERT_EQ(boxes.size(), 1u) << c.text.toStdString();
            EXPECT_EQ(boxes[0].text, LoadLangString(c.message));
            EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Rilievo")); // the old text is back
        }
    }
    EXPECT_TRUE(main->Document->IsModified()); // a rename changes the project

    // The last document moves up past the other secondary one, never past the main one, and
    // the project is changed again.
    main->Document->ClearModified();
    tree->setCurrentItem(item(QStringLiteral("Terzo")));
    EXPECT_TRUE(m.CanDeleteSelected());
    EXPECT_TRUE(m.CanMoveSelected(true));
    EXPECT_FALSE(m.CanMoveSelected(false));
    Refresh();
    // The two commands must agree with the CanMoveSelected answers above: up allowed, down refused
    // for the last node.
    EXPECT_TRUE(Enabled(345));
    EXPECT_FALSE(Enabled(346));
    EXPECT_TRUE(w.ExecuteCommandByName(nullptr, QStringLiteral("currdoc.order.up"), 0));
    EXPECT_TRUE(main->Document->IsModified());
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Terzo"));
    // Selected again by text, so the check does not rely on the selection surviving the move. At
    // index 1 only the main document is above it, so up is now refused.
    tree->setCurrentItem(item(QStringLiteral("Terzo")));
    EXPECT_FALSE(m.CanMoveSelected(true));

    // Deleting asks first; No keeps the document, Yes closes it.
    tree->setCurrentItem(item(QStringLiteral("Catasto")));
    answers = {IDNO};
    m.DeleteSelected();
    // The count includes the main document: three while the answer is No, two after Yes.
    EXPECT_EQ(project->GetTokenCount(true), 3);
    answers = {IDYES};
    m.DeleteSelected();
    EXPECT_EQ(project->GetTokenCount(true), 2);
}

TEST_F(MainWindowTest, TheDrawingNodeOpensItsDocumentsWindow)
{
    TMainForm& w = Window();
    CB3DProject* project = w.GetProject(true);
    SPrjToken* main = project->New(1, QStringLiteral("Rilievo"), false, false, QStringLiteral("Grafica"));
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->Window, nullptr) << "made without its window, as a project saved with it closed";
    QTreeWidget* tree = w.ProjectTree();
    QTreeWidgetItem* drawing = nullptr;
    // The iterator visits a parent before its children and runs to the end of the tree; the test
    // on drawing keeps the first child found.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->parent() && (*it)->parent()->text(0) == QStringLiteral("Rilievo") && !drawing)
            drawing = *it; // the first child: the drawing
    ASSERT_NE(drawing, nullptr);
    tree->setCurrentItem(drawing);
    w.ProjectTreeManager().OpenSelected();
    EXPECT_NE(main->Window, nullptr);
    EXPECT_EQ(w.GetActiveDocument(), main->Document);
}

// The field-book nodes open the field-book module's windows through its commands; with no module
// that registered them, opening the node does nothing.
TEST_F(MainWindowTest, TheFieldBookNodesRunTheFieldBookModulesWindowCommands)
{
    TMainForm& w = Window();
    CB3DProject* project = w.GetProject(true);
    ASSERT_NE(project->New(1, QStringLiteral("Rilievo"), false, false, QStringLiteral("Grafica")), nullptr);
    QTreeWidget* tree = w.ProjectTree();
    // Opens the first child node with the given text. True means that the node was found and
    // opened, not that a command ran; top-level documents are passed over.
    auto open = [&](int message) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->parent() && (*it)->text(0) == LoadLangString(message)) {
                tree->setCurrentItem(*it);
                w.ProjectTreeManager().OpenSelected();
                return true;
            }
        return false;
    };
    // No executor handles the window commands yet, so the node must be found and opening it must
    // raise no message box.
    ASSERT_TRUE(open(921));
    EXPECT_TRUE(boxes.empty());

    // Stands in for the module: its three window commands, enabled while it is loaded.
    struct TModule : CCmdExecutorBase {
        bool Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter) override
        {
            // Only the three window commands are recorded; other ids go on to the base class.
            if (id < 26000 || id > 26002)
                return CCmdExecutorBase::Execute(path, id, parameter);
            Seen.push_back(id);
            return true;
        }
        void UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked) override
        {
            CCmdExecutorBase::UpdateCommandSets(enabled, checked);
            for (int32_t id : {26000, 26001, 26002})
                enabled->Add(id);
        }
        std::vector<int32_t> Seen;
    };
    const char* names[] = {"xmq.fldbk.window.fieldbook", "xmq.fldbk.window.surveyedpoints",
                           "xmq.fldbk.window.zezovaviv"};
    // Pairs ids and names by position: 26000 with the first name, 26002 with the last.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(w.RegisterCmd(26000 + i, &w, QString::fromLatin1(names[i])));
    auto* module = new TModule;
    w.AddExecutor(module, true);
    // Lets the new executor add its ids to the enabled set before the nodes are opened.
    Refresh();
    for (int message : {921, 922, 923})
        ASSERT_TRUE(open(message)) << message;
    // Comparing the whole vector also checks the order and that each node ran its command once:
    // 921 gives 26000, 922 gives 26001, 923 gives 26002.
    EXPECT_EQ(module->Seen, (std::vector<int32_t>{26000, 26001, 26002}));
}
