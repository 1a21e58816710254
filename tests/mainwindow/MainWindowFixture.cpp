/*
 * Gives main window tests a repeatable start and stands in for the user. SetUp builds the folder
 * table, erases stored settings and installs hooks that log message boxes and file dialogs and
 * answer them from queues the test fills. The window is built on the first call that needs it, so
 * a test can still change settings or folders before that. TearDown undoes the hooks.
 */
#include "tests/mainwindow/MainWindowFixture.h"

#include "app/core/AppFolders.h"
#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "cad/GCadForm.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "platform/cadengine/EntityPoint.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>

void MainWindowTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    TAppStartupRecord record;
    record.programFolder = TestBinDir();
    record.flags |= APPFOLDERS_SILENT;
    BuildFolderTable(record);
    InitIniManager();
    // Each test starts without the sections the main window reads.
    for (const QString& section : {QStringLiteral("Project Recent File"), QStringLiteral("SCREEN"),
                                   QStringLiteral("SFONDO"), QStringLiteral("RibbonState"), QStringLiteral("GUIDA"),
                                   QStringLiteral("UNITA_MISURA"), QStringLiteral("LABEL_POINT_AUTO")})
        GetIniManager()->EraseSection(section);
    QFile::remove(GetAppFolder(10100) + QStringLiteral("ProjectView.ini"));
    LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
    // Answers are used up in order: with {IDNO, IDYES} the first box gets No, the second Yes, and
    // a third falls back to IDOK.
    m_oldBox = SetMsgBoxHook([this](const QString& text, const QString&, unsigned flags) {
        boxes.push_back({text, flags});
        if (answers.empty())
            return IDOK;
        const int a = answers.front();
        answers.pop_front();
        return a;
    });
    m_oldFile = SetFileDialogHook([this](const TFileDialogParams& p) {
        dialogs.push_back(p);
        TFileDialogResult r;
        if (!saveAnswers.empty()) {
            r.FileName = saveAnswers.front();
            saveAnswers.pop_front();
            // An empty name still uses up its queue entry, but counts as a cancel.
            r.Accepted = !r.FileName.isEmpty();
        }
        return r;
    });
}

void MainWindowTest::TearDown()
{
    // The window goes first, while the hooks still catch a box raised during its destruction.
    m_window.reset();
    SetMsgBoxHook(m_oldBox);
    SetFileDialogHook(m_oldFile);
    // SetUp installs no hook of this kind; clearing it keeps one set by a test from reaching the
    // next.
    SetNewJobDialogHook({});
}

TMainForm& MainWindowTest::Window()
{
    if (!m_window)
        m_window = std::make_unique<TMainForm>();
    return *m_window;
}

QString MainWindowTest::MakeProjectFile(const QString& name, int points)
{
    // Declared before the project so that it is destroyed after it.
    QWidget owner;
    CB3DProject project(nullptr, nullptr, nullptr);
    project.SetMainWindow(&owner);
    SPrjToken* token = project.New(1, QStringLiteral("Rilievo"), true, false, QStringLiteral("Grafica"));
    CCadManager* cad = token->Document->GetCadManager();
    // Three points lie at (0,0,0), (1,1,0) and (2,2,0), with codes 1 to 3.
    for (int i = 0; i < points; ++i) {
        auto* p = new CEntityPoint(cad);
        p->SetXYZ(i, i, 0);
        p->SetCode(QString::number(i + 1));
        p->AutoCreateEUID();
    }
    const QString path = Path(name);
    EXPECT_TRUE(project.SaveProjectAs(path));
    return path;
}

QString MainWindowTest::MakeProgramFolder(const QStringList& files, const QStringList& folders)
{
    const QString prog = Path(QStringLiteral("prog/"));
    QDir().mkpath(prog);
    const QString bin = TestBinDir() + u'/';
    // QFile::copy does not overwrite, so asking for the same file twice in one test fails here.
    for (const QString& file : files)
        EXPECT_TRUE(QFile::copy(bin + file, prog + file)) << file.toStdString();
    for (const QString& folder : folders)
        QFile::link(bin + folder, prog + folder);
    TAppStartupRecord record;
    record.programFolder = prog;
    record.flags |= APPFOLDERS_SILENT;
    BuildFolderTable(record);
    return prog;
}

bool MainWindowTest::Enabled(int32_t id)
{
    return Window().IsCommandEnabled(id);
}

void MainWindowTest::Refresh()
{
    Window().InvalidateCommandStates(true);
}

TGCadForm* MainWindowTest::OpenWithDrawingWindow(const QString& file)
{
    TMainForm& w = Window();
    CB3DProject* project = w.OpenProjectFile(file, false, true) ? w.GetProject(false) : nullptr;
    SPrjToken* token = project ? project->GetToken(0, true) : nullptr;
    if (!token)
        return nullptr;
    project->OpenWindow(token);
    QCoreApplication::processEvents();
    // Null too when the active window is of another type.
    return dynamic_cast<TGCadForm*>(w.GetActiveCadForm());
}
