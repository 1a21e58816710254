/*
 * Runs the main window's commands by number. Execute guards the whole run against exceptions,
 * Handle serves the ids of its own switch and passes the rest to HandleEdit, and an id that both
 * decline goes to the base class. The main form is the sole state kept; project and active
 * document are fetched from it for each command, because opening, closing or creating a project
 * can replace them. OpenProject is the common route for the open command, the most recent project
 * and the template of a new one.
 */
#include "CmdExecutors/CmdExecutor_MainWnd.h"

#include "CmdExecutors/InOutIntObject.h"

#include "app/core/AppFolders.h"
#include "app/DlgAbout.h"
#include "app/core/LangSupport.h"
#include "app/ProxyConfigDlg.h"
#include "app/ShellUtils.h"
#include "dialogs/FormImportOptions.h"
#include "dialogs/NewJobDialog.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "mainwindow/ArrangeIcons.h"
#include "mainwindow/DocDriverNames.h"
#include "mainwindow/KeyMapDialog.h"
#include "mainwindow/MainForm.h"
#include "platform/cadengine/DriversManager.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"
#include "survey/pointlist/FormElencoPunti.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

constexpr int FolderProgram = 0;

} // namespace

CCmdExecutor_MainWnd::CCmdExecutor_MainWnd(TMainForm* mainForm) : m_MainForm(mainForm)
{
    // The assertion is compiled out of release builds, so the caller has to pass a valid form,
    // which must outlive this executor.
    Q_ASSERT_X(m_MainForm != nullptr, "CmdExecutor_MainWnd", "m_MainForm != NULL");
}

bool CCmdExecutor_MainWnd::Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter)
{
    try {
        if (Handle(id, parameter))
            return true;
    } catch (...) {
        brvMsgBox(nullptr,
                  QStringLiteral("An unhandled exception has occurred while trying to execute the command %1.").arg(id),
                  QString(), MB_OK | MB_ICONERROR);
        // A command that failed with an exception counts as handled, so it is not tried a second
        // time by the base class after the message.
        return true;
    }
    return CCmdExecutorBase::Execute(path, id, parameter);
}

// True means that the id belongs here, not that something was done: a cancelled dialog or a
// missing project also gives true.
bool CCmdExecutor_MainWnd::Handle(int32_t id, intptr_t parameter)
{
    TMainForm* f = m_MainForm;
    QMdiArea* mdi = f->MdiArea();
    TProjectTreeManager& tree = f->ProjectTreeManager();
    switch (id) {
    case 100:
        NewProject();
        return true;
    case 101:
        OpenProject(CommandParameterText(parameter), false);
        return true;
    case 102:
    case 103:
        f->SaveProject(id == 103);
        return true;
    case 104:
    case 251:
        return true;
    case 109:
        f->CloseProject();
        return true;
    case 110:
        OpenMostRecent();
        return true;
    case 140:
        // The window closes only after the project did; a refused close leaves the program
        // running.
        if (f->CloseProject())
            f->close();
        return true;
    case 200:
        // Side by side: each child takes a full-height column.
        if (mdi) {
            const QList<QMdiSubWindow*> subs = mdi->subWindowList();
            // The empty case is caught before the division. Widths are whole pixels: 1000 for
            // three children gives 333 each, at 0, 333 and 666, with one pixel left over at the
            // right.
            const int w = subs.isEmpty() ? 0 : mdi->viewport()->width() / int(subs.size());
            for (int i = 0; i < subs.size(); ++i)
                subs[i]->setGeometry(i * w, 0, w, mdi->viewport()->height());
        }
        return true;
    case 201:
        if (mdi) {
            const QList<QMdiSubWindow*> subs = mdi->subWindowList();
            // The same division by height, giving full-width rows stacked from the top.
            const int h = subs.isEmpty() ? 0 : mdi->viewport()->height() / int(subs.size());
            for (int i = 0; i < subs.size(); ++i)
                subs[i]->setGeometry(0, i * h, mdi->viewport()->width(), h);
        }
        return true;
    case 202:
        if (mdi)
            mdi->cascadeSubWindows();
        return true;
    case 203:
        ArrangeMinimizedWindows(mdi);
        return true;
    case 302:
        if (mdi && mdi->currentSubWindow())
            delete mdi->currentSubWindow();
        return true;
    case 330: {
        TDlgAbout about(f);
        about.exec();
        return true;
    }
    case 340:
        // Saving one document under another name has no operation here: the user is told.
        NotAvailable();
        return true;
    case 341:
        tree.DeleteSelected();
        return true;
    case 342:
        tree.OpenSelected();
        return true;
    case 344:
        tree.RenameSelected();
        return true;
    case 345:
    case 346:
        tree.MoveSelected(id == 345);
        return true;
    case 347:
        tree.SortByName();
        return true;
    case 348:
        tree.NewSubDocument();
        return true;
    case 2022:
        f->ToggleInfoPanel();
        return true;
    case 2024:
        OpenPointList(f, f->GetProject(false), f->GetActiveDocument());
        return true;
    case 120:
        ImportFileCommand();
        return true;
    case 121:
        if (f->GetDriversManager()) {
            using namespace DocDriverNames;
            // The names are joined into one comma-separated list. Without a leading minus it names
            // the drivers to offer; ImportFileCommand uses the minus for the opposite.
            f->ImportAsNewDocument(QStringList{Gps1, MachineControl, CoordinateFiles}.join(u','), QString(), false);
        }
        return true;
    case 130:
        ExportDocument({});
        return true;
    case 150:
        ImportByType(CommandParameterText(parameter));
        return true;
    case 151:
        ExportByType(CommandParameterText(parameter));
        return true;
    case 306:
        if (CB3DProject* project = f->GetProject(false))
            if (CDocument* main = project->GetMainDocument())
                CInOutIntObject::FindCadWindow(main, true);
        return true;
    case 331:
        TutorialVideos();
        return true;
    case 2990: {
        TKeyMapDialog dialog(f, KeyMapFilePath());
        dialog.exec();
        return true;
    }
    case 2036: {
        TProxyConfigDlg proxy(f);
        proxy.exec();
        return true;
    }
    default:
        return HandleEdit(id, parameter);
    }
}

// The current project is closed before the dialog appears, so cancelling the dialog leaves no
// project open, while refusing to close stops the command with nothing changed.
void CCmdExecutor_MainWnd::NewProject()
{
    TMainForm* f = m_MainForm;
    if (!f->CloseProject())
        return;
    TNewJobRecord job;
    if (!ShowNewJobDialog(job))
        return;
    const QString templ = job.Template.GetPath();
    const QString destination = job.Destination.GetPath();
    // A template is opened like any project, but quietly; the steps below then turn the opened
    // project into the new one.
    if (!templ.isEmpty())
        OpenProject(templ, true);
    if (CB3DProject* project = f->GetProject(true)) {
        project->SetWorkingFolder(GetAppFolder(FolderProgram));
        if (CDriversManager* drivers = f->GetDriversManager())
            drivers->ResetFilter();
        // A template brings its own documents, so the default one is made only without it. This
        // comes before the active document is fetched, so that the new document can receive the
        // working folder too.
        if (templ.isEmpty())
            project->NewDefaultDocument();
        if (CDocument* active = f->GetActiveDocument())
            active->SetWorkingFolder(GetAppFolder(FolderProgram));
        f->RefreshModelList();
        // The project gets a name of its own in both branches, so that a later save does not go to
        // the template's file. It is written at once only if a destination was chosen.
        if (!destination.isEmpty()) {
            project->SetProjectFileName(destination);
            f->SaveProject(false);
        } else {
            project->SetProjectFileName(GetNewProjectName());
        }
    }
    f->UpdateCaption();
}

void CCmdExecutor_MainWnd::OpenProject(const QString& file, bool quiet)
{
    TMainForm* f = m_MainForm;
    QString path = file;
    bool fieldBook = false;
    if (path.isEmpty()) {
        TFileDialogParams p;
        p.Filter =
            QStringLiteral("Brevant Suite File Format (*.gpf)|*.gpf|Brevant X (*.fbk)|*.fbk|Brevant C (*.ccc)|*.ccc");
        // The filter is a list of texts and patterns parted by bars; without the bar the loaded
        // entry would run into the last pattern.
        if (!p.Filter.endsWith(u'|'))
            p.Filter += u'|';
        p.Filter += LoadLangString(22900);
        p.FilterIndex = 1;
        QAction* open = f->Action(QStringLiteral("ActionOpenFile"));
        // The title is taken from the menu action, so it follows that action's wording; without
        // the action it is built from an empty text.
        p.Title = StripAmpersandsAndDots(open ? open->text() : QString());
        p.InitialDir = f->GetProjectFolder();
        const TFileDialogResult r = brvFileDialog(f, p);
        if (!r.Accepted)
            return;
        path = r.FileName;
        // The suffix is compared in upper case, so book.fbk and BOOK.FBK are both taken as field
        // books.
        fieldBook = QFileInfo(path).suffix().toUpper() == QStringLiteral("FBK");
    }
    f->OpenProjectFile(path, fieldBook, quiet);
}

void CCmdExecutor_MainWnd::OpenMostRecent()
{
    const QStringList recent = m_MainForm->GetRecentProjects();
    // A file that is gone is passed over silently. The test also stops an empty entry, for which
    // OpenProject would show its dialog.
    if (recent.isEmpty() || !QFileInfo::exists(recent.constFirst()))
        return;
    m_MainForm->BeginUpdate();
    OpenProject(recent.constFirst(), false);
    m_MainForm->EndUpdate();
}

void CCmdExecutor_MainWnd::ImportFileCommand()
{
    TMainForm* f = m_MainForm;
    using namespace DocDriverNames;
    // Every import driver but those of GPS data, the receivers, machine control, the map extract
    // and coordinate files: those have commands of their own.
    const QString list =
        QStringList{
            QStringLiteral("-") + Gps1, Gps2, GpsReceiverA, GpsReceiverB, MachineControl, MapExtract, CoordinateFiles}
            .join(u',');
    QString path;
    // The same driver list goes to the file choice and to the import that follows, so a file is
    // read by the drivers that were on offer.
    if (!f->ChooseImportFile(list, path))
        return;
    CB3DProject* project = f->GetProject(false);
    // Without a project there is no document to import into, so the question about the destination
    // is skipped.
    if (!project) {
        f->ImportAsNewDocument(list, path, false);
        return;
    }
    const TImportOptionsAnswer answer = AskImportOptions(f, f->GetActiveDocument(), project);
    if (!answer.Ok)
        return;
    // The chosen path is passed on in both branches, so the user is not asked for the file again.
    if (answer.NewDocument)
        f->ImportAsNewDocument(list, path, false);
    else
        f->ImportFile(answer.Document, list, false, path);
}
