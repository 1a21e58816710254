// New, open, save, close and the recent projects of the main window.

#include "tests/mainwindow/MainWindowFixture.h"

#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "app/ShellUtils.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QDir>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <typeinfo>

namespace {

const QString Recent = QStringLiteral("Project Recent File");

} // namespace

TEST_F(MainWindowTest, RecentListKeepsTenAndComparesPathsExactly)
{
    TMainForm& w = Window();
    TIniManager* ini = GetIniManager();
    ini->SetIniInteger(Recent, QStringLiteral("COUNT"), 15);
    for (int n = 0; n < 15; ++n)
        ini->SetIniString(Recent, QStringLiteral("FileName_%1").arg(n),
                          n == 3 ? QString() : QStringLiteral("/p%1.gpf").arg(n));
    QStringList list = w.GetRecentProjects();
    EXPECT_EQ(list.size(), 9); // ten read, the empty one skipped
    EXPECT_FALSE(list.contains(QStringLiteral("/p10.gpf")));

    w.SaveRecentProjects({});
    for (int n = 0; n < 11; ++n)
        w.AddRecentProject(QStringLiteral("/job%1.gpf").arg(n));
    list = w.GetRecentProjects();
    ASSERT_EQ(list.size(), 10);
    EXPECT_EQ(list.front(), QStringLiteral("/job10.gpf"));
    EXPECT_EQ(list.back(), QStringLiteral("/job1.gpf"));
    w.TouchRecentProject(QStringLiteral("/job5.gpf"));
    list = w.GetRecentProjects();
    EXPECT_EQ(list.front(), QStringLiteral("/job5.gpf"));
    EXPECT_EQ(list.count(QStringLiteral("/job5.gpf")), 1);
    w.AddRecentProject(QStringLiteral("/JOB5.gpf")); // another spelling is another entry
    EXPECT_EQ(w.GetRecentProjects().size(), 10);
    EXPECT_EQ(w.GetRecentProjects().at(1), QStringLiteral("/job5.gpf"));
    // The application menu's pane follows the list.
    EXPECT_EQ(w.Ribbon()->ApplicationMenu()->ExtraPane()->count(), 10);
}

// Recent projects of one folder differ only at the end of their paths: each row fits the pane and
// loses the middle of its path, never the file name; the whole path is the row's tip and still
// what a click opens.
TEST_F(MainWindowTest, RecentProjectsPaneKeepsTheFileNamesInSight)
{
    TMainForm& w = Window();
    const QString folder = QStringLiteral("/home/geometra/Documents/Brevant SW/Brevant Suite/Jobs/Comune di Sopra/");
    QStringList paths;
    for (const char* name : {"rilievo3.gpf", "rilievo_lungo_nome_cantiere_2026.gpf", "rilievo1.gpf"})
        paths << folder + QString::fromLatin1(name);
    w.SaveRecentProjects(paths);
    w.FillRecentProjectsPane();
    TApplicationMenu* menu = w.Ribbon()->ApplicationMenu();
    menu->Popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QListWidget* pane = menu->ExtraPane();
    ASSERT_EQ(pane->count(), 3);
    const int room = pane->viewport()->width();
    ASSERT_LT(room, pane->fontMetrics().horizontalAdvance(paths[0])); // the paths are too long for it
    EXPECT_EQ(pane->textElideMode(), Qt::ElideMiddle);
    EXPECT_FALSE(pane->horizontalScrollBar()->isVisible());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QListWidgetItem* item = pane->item(i);
        EXPECT_EQ(item->text(), paths[i]);
        EXPECT_EQ(item->toolTip(), QDir::toNativeSeparators(paths[i]));
        EXPECT_LE(pane->visualItemRect(item).width(), room); // cut to the pane, not scrolled
        const int width = pane->visualItemRect(item).width() - 8;
        const QString shown = TStdMainForm::RecentPathShown(item->text(), pane->fontMetrics(), width);
        EXPECT_TRUE(shown.endsWith(QFileInfo(paths[i]).fileName())) << shown.toStdString(); // the whole name
        EXPECT_LE(pane->fontMetrics().horizontalAdvance(shown), width) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/"))) << shown.toStdString();
    }
    QAbstractItemDelegate* const delegate = pane->itemDelegate();
    EXPECT_NE(typeid(*delegate), typeid(QStyledItemDelegate)) << "a plain delegate cuts the long name";
    menu->hide();

    // a path that fits is shown as it is; a name too long for the row alone loses its middle
    const QFontMetrics fm = pane->fontMetrics();
    EXPECT_EQ(TStdMainForm::RecentPathShown(QStringLiteral("/a/b.gpf"), fm, 1000), QStringLiteral("/a/b.gpf"));
    const QString longName = folder + QString(80, u'x') + QStringLiteral(".gpf");
    const QString cut = TStdMainForm::RecentPathShown(longName, fm, 200);
    EXPECT_LE(fm.horizontalAdvance(cut), 200);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("x.gpf"))) << cut.toStdString();
}

TEST_F(MainWindowTest, NewProjectWithCtrlNSavesToTheChosenFile)
{
    TMainForm& w = Window();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const QString file = Path("Rilievo.gpf");
    SetNewJobDialogHook([&](TNewJobRecord& job) {
        job.Destination = TFilePath(file);
        return true;
    });
    Refresh();
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    CB3DProject* project = w.GetProject(false);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetProjectFileName(), file);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Rilievo.gpf - Brevant Suite 365"));
    // The project pane shows its document.
    ASSERT_EQ(w.ProjectTree()->topLevelItemCount(), 1);
    EXPECT_EQ(w.ProjectTree()->topLevelItem(0)->text(0), LoadLangString(10002));
    EXPECT_TRUE(w.ProjectPane()->isVisible());

    // A temporary job takes the name of a new project and writes nothing.
    SetNewJobDialogHook([](TNewJobRecord&) { return true; });
    EXPECT_TRUE(w.ExecuteCommandByName(nullptr, QStringLiteral("file.new"), 0));
    EXPECT_EQ(w.GetProject(false)->GetProjectFileName(), GetNewProjectName());
    EXPECT_EQ(w.GetRecentProjects().front(), file); // the closed project went on the list
}

TEST_F(MainWindowTest, SaveCancelAndFailedWrite)
{
    TMainForm& w = Window();
    CB3DProject* project = w.GetProject(true);
    project->NewDefaultDocument();
    // A project that was never saved asks for a file also without save-as; cancel keeps it.
    saveAnswers = {QString()};
    EXPECT_FALSE(w.SaveProject(false));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].Save);
    EXPECT_EQ(dialogs[0].Filter, QStringLiteral("Brevant Suite File Format (*.gpf)|*.gpf"));
    EXPECT_FALSE(project->IsNamed());

    const QString good = Path("uno.gpf");
    saveAnswers = {good};
    EXPECT_TRUE(w.SaveProject(false));
    EXPECT_EQ(project->GetProjectFileName(), good);
    const QString saveFolder = w.GetDefaultDir(TBaseMainForm::dkSave);

    // A file that cannot be written: false, and the old name, list and folder stay.
    const QStringList before = w.GetRecentProjects();
    saveAnswers = {Path("missing/folder/due.gpf")};
    EXPECT_FALSE(w.SaveProject(true));
    EXPECT_EQ(project->GetProjectFileName(), good);
    EXPECT_EQ(w.GetRecentProjects(), before);
    EXPECT_EQ(w.GetDefaultDir(TBaseMainForm::dkSave), saveFolder);

    // Save As of a saved project puts its previous file on the list.
    saveAnswers = {Path("tre.gpf")};
    EXPECT_TRUE(w.SaveProject(true));
    EXPECT_EQ(w.GetRecentProjects().front(), good);
}

TEST_F(MainWindowTest, CloseAsksWhenChangedAndCancelKeepsTheProject)
{
    TMainForm& w = Window();
    const QString file = MakeProjectFile(QStringLiteral("chiudi.gpf"));
    ASSERT_TRUE(w.OpenProjectFile(file, false, false));
    CB3DProject* project = w.GetProject(false);
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(w.ProjectPane()->isVisible() || w.ProjectTree()->topLevelItemCount() == 1);

    // Unchanged: no question.
    boxes.clear();
    EXPECT_TRUE(w.CloseProject());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(w.GetRecentProjects().front(), file);

    ASSERT_TRUE(w.OpenProjectFile(file, false, false));
    w.GetProject(false)->GetMainDocument()->SetModifiedFlag();
    answers = {IDCANCEL};
    EXPECT_FALSE(w.CloseProject());
    EXPECT_NE(w.GetProject(false), nullptr);
    // The window's close stops there too.
    answers = {IDCANCEL};
    EXPECT_FALSE(w.close());
    EXPECT_NE(w.GetProject(false), nullptr);

    answers = {IDNO};
    EXPECT_TRUE(w.CloseProject());
    EXPECT_EQ(w.GetProject(false), nullptr);
    EXPECT_EQ(w.ProjectTree()->topLevelItemCount(), 0);

    ASSERT_TRUE(w.OpenProjectFile(file, false, false));
    w.GetProject(false)->GetMainDocument()->SetModifiedFlag();
    answers = {IDYES};
    EXPECT_TRUE(w.CloseProject());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Brevant Suite 365"));
}

TEST_F(MainWindowTest, ReopenFromTheRecentPane)
{
    TMainForm& w = Window();
    const QString file = MakeProjectFile(QStringLiteral("recente.gpf"));
    const QString gone = Path("sparito.gpf");
    w.TouchRecentProject(file);
    w.TouchRecentProject(gone);
    QListWidget* pane = w.Ribbon()->ApplicationMenu()->ExtraPane();
    ASSERT_EQ(pane->count(), 2);

    // A vanished project is reported and dropped; nothing opens.
    w.ExtraPaneItemClick(0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LoadLangMessage(HInstance, 1012, gone));
    EXPECT_EQ(w.GetRecentProjects(), QStringList{file});
    EXPECT_EQ(w.GetProject(false), nullptr);

    w.ExtraPaneItemClick(0);
    ASSERT_NE(w.GetProject(false), nullptr);
    EXPECT_EQ(w.GetProject(false)->GetProjectFileName(), file);
    EXPECT_TRUE(w.GetRecentProjects().isEmpty()); // back on the list when it closes
    EXPECT_EQ(w.GetDefaultDir(TBaseMainForm::dkLoad), QFileInfo(file).absolutePath());
    EXPECT_TRUE(w.CloseProject());
    EXPECT_EQ(w.GetRecentProjects(), QStringList{file});

    // An unreadable file gets the project's message and leaves no project behind.
    QFile bad(Path("rotto.gpf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a project");
    bad.close();
    boxes.clear();
    EXPECT_FALSE(w.OpenProjectFile(bad.fileName(), false, false));
    EXPECT_EQ(w.GetProject(false), nullptr);
    EXPECT_EQ(boxes.size(), 1u);
}
