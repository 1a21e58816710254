/*
 * Holds the main window's project and what works with it: drivers, number manager, cadastre
 * object, child windows, recent files and options. One project is open at a time; opening another
 * closes the present one first, and GetProject makes and links a new one when asked to. The
 * project calls back through the functions set in LinkProject, and the project tree through those
 * set in FillTreeCallbacks. Tree nodes carry the addresses of project tokens, which are checked
 * against the project before use. On closing, windows and the cadastre object go before the
 * project whose documents they use.
 */
#include "mainwindow/BaseMainForm.h"
#include "survey/pointlist/FormElencoPunti.h"

#include "CmdExecutors/CommandMDIChildForm.h"
#include "app/core/AppFolders.h"
#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "app/ShellUtils.h"
#include "app/XMQManager.h"
#include "cadastre/CatastoObject.h"
#include "dialogs/AutoLabelSettings.h"
#include "dialogs/FormEntityList.h"
#include "document/B3DProject.h"
#include "document/CommandList.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "mainwindow/UnitOptions.h"
#include "platform/cadengine/DriversManager.h"
#include "platform/core/ValidFileName.h"
#include "platform/numbers/CBrvNoManager.h"
#include "platform/ui/BrvDrawGrid.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"
#include "terrain/view3d/TFormOpenGL.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>

namespace {

// The section holds COUNT and the entries FileName_0 to FileName_9, the newest first.
const QString RecentSection = QStringLiteral("Project Recent File");
constexpr int MaxRecent = 10;

// Folder ids of the application's folder table.
constexpr int FolderProgram = 0;
constexpr int FolderUserSymbols = 10502;
constexpr int FolderJobs = 10800;

QString AppTitle()
{
    return QCoreApplication::applicationName();
}

} // namespace

// Indexed by the dk kinds, so the order must match theirs. A kind added without a key here would
// leave a null entry at the end.
const char* const TBaseMainForm::DefaultKindKeys[dkCount] = {"Load", "Save", "Import", "Export", "SaveSym", "LoadSym"};

TBaseMainForm::TBaseMainForm(QWidget* parent)
    : TCommandMainForm(parent), m_DriversManager(std::make_unique<CDriversManager>())
{
    // Black on white until LoadOptions runs. Its fallbacks for missing keys are the reverse:
    // background 0 and foreground 0xFFFFFF.
    m_CadForeColor = 0;
    m_CadBackColor = 0xFFFFFF;
    m_ForeColorTolerance = 50;
    // Kinds from dkSaveSym on start in the user's symbol folder and those before it in the job
    // folder, so the place of a kind in the enum decides its folder.
    for (int k = 0; k < dkCount; ++k)
        m_DefaultDirs[size_t(k)] = GetAppFolder(k >= dkSaveSym ? FolderUserSymbols : FolderJobs);
    m_ProjectFolder = m_DefaultDirs[dkLoad];
    GetAutoLabelSettings().SetDefaults();
    m_NumberManager = std::make_unique<CBrvNoManager>();
    // The global pointer does not own the manager; this form does, and takes the pointer back in
    // its destructor.
    SetBrvNoManager(m_NumberManager.get());
}

// The order matters: the cadastre object works on a document of the project, and the project was
// given the module and drivers managers, so each goes before what it uses.
TBaseMainForm::~TBaseMainForm()
{
    FreeCadastreObject();
    delete m_Project;
    m_Project = nullptr;
    DestroyModuleManager();
    m_DriversManager.reset();
    // Cleared only if it still points to this form's manager, so that a manager set later by other
    // code stays in place.
    if (GetBrvNoManager() == m_NumberManager.get())
        SetBrvNoManager(nullptr);
    m_NumberManager.reset();
}

// HandleFormClose looks for this format to decide whether to ask about the clipboard.
QString TBaseMainForm::ClipboardFormat()
{
    return QStringLiteral("application/x-gemra-170771-1");
}

// ---- recent projects -------------------------------------------------------------------------

QStringList TBaseMainForm::GetRecentProjects()
{
    TIniManager* ini = GetIniManager();
    // Held to 0 to 10, so a damaged COUNT of 5000 reads ten keys. An empty entry is passed over
    // and does not end the list.
    const int count = std::clamp(ini->GetIniInteger(RecentSection, QStringLiteral("COUNT"), 0), 0, MaxRecent);
    QStringList list;
    for (int n = 0; n < count; ++n) {
        const QString path = ini->GetIniString(RecentSection, QStringLiteral("FileName_%1").arg(n));
        if (!path.isEmpty())
            list << path;
    }
    return list;
}

void TBaseMainForm::SaveRecentProjects(const QStringList& list)
{
    TIniManager* ini = GetIniManager();
    // Erased first, or entries beyond the new count would stay in the file. An empty list ends
    // here, leaving no COUNT either.
    ini->EraseSection(RecentSection);
    if (list.isEmpty())
        return;
    const int count = std::min(int(list.size()), MaxRecent);
    ini->SetIniInteger(RecentSection, QStringLiteral("COUNT"), count);
    for (int n = 0; n < count; ++n)
        ini->SetIniString(RecentSection, QStringLiteral("FileName_%1").arg(n), list[n]);
}

void TBaseMainForm::RemoveRecentProject(const QString& path)
{
    QStringList list = GetRecentProjects();
    // Paths compare exactly: two spellings of one file are two entries.
    if (list.removeAll(path) > 0)
        SaveRecentProjects(list);
}

// Moves a known path to the front, because its old entry is removed first. A new path on a full
// list makes eleven entries, and saving drops the last, which is the oldest.
void TBaseMainForm::AddRecentProject(const QString& path)
{
    RemoveRecentProject(path);
    QStringList list = GetRecentProjects();
    list.prepend(path);
    SaveRecentProjects(list);
}

void TBaseMainForm::TouchRecentProject(const QString& path)
{
    RemoveRecentProject(path);
    AddRecentProject(path);
}

// ---- project ---------------------------------------------------------------------------------

CDocument* TBaseMainForm::GetActiveDocument()
{
    // The CAD windows, lists and 3D views name their document once they exist; until then the
    // project's current token answers for the active child.
    if (m_Project && m_ActiveChild)
        return m_Project->GetActiveTokenDocument();
    return nullptr;
}

// The callbacks capture this form, so the project must not outlive it; the destructor deletes the
// project while the form's members still exist.
void TBaseMainForm::LinkProject(CB3DProject* project)
{
    project->SetMainWindow(this);
    TProjectWindowLink& link = project->WindowLink();
    link.SetActiveChild = [this](QObject* w) { SetActiveChild(qobject_cast<QWidget*>(w)); };
    link.AddRecentFile = [this](const QString& file) { TouchRecentProject(file); };
    link.SaveProjectWithDialog = [this](CB3DProject*) { return SaveProject(true); };
    link.RefreshWindowCaptions = [this] { RefreshWindowTabs(); };
    link.FillProjectTree = [this](bool showPane, bool expand) { FillProjectTree(showPane, expand); };
    link.HasCadastreObject = [this] { return m_Cadastre != nullptr; };
    // Without a cadastre object nothing is written and the save still succeeds.
    link.SaveCadastreData = [this](IStream* stream) {
        return m_Cadastre ? HRESULT(m_Cadastre->SaveReportData(stream)) : S_OK;
    };
    // Loading makes the object if there is none. It answers 1 if no document could be found for
    // it.
    link.LoadCadastreData = [this](CDocument* document, IStream* stream) -> int32_t {
        CreateCadastreObject(document);
        return m_Cadastre ? m_Cadastre->LoadReportData(stream) : 1;
    };
    // The object works on its document: it goes with it.
    link.DocumentClosing = [this](const CDocument* document) {
        if (m_Cadastre && m_Cadastre->GetDocument() == document)
            FreeCadastreObject();
    };
    // A field book becomes the project's first document through its document driver.
    link.ImportFieldBook = [this](const QString& path) {
        // The import alone is not enough: the project must hold at least one document token
        // afterwards.
        return ImportAsNewDocument(QStringLiteral("fbkdrv.dvq"), path, false) && m_Project &&
               m_Project->GetTokenCount(true) > 0;
    };
}

// At most one object exists: a call while there is one changes nothing, even for another document.
// A null document means the active one; with neither, the pointer stays null and callers must
// check it.
void TBaseMainForm::CreateCadastreObject(CDocument* document)
{
    if (m_Cadastre)
        return;
    if (!document)
        document = GetActiveDocument();
    if (document)
        m_Cadastre = new CCatastoObject(document);
}

void TBaseMainForm::FreeCadastreObject()
{
    // The member is null before the destructor runs, so code reached from it sees no cadastre
    // object instead of one half destroyed.
    delete std::exchange(m_Cadastre, nullptr);
}

// Without create the answer can be null. A new project is linked at once, before a caller can load
// into it.
CB3DProject* TBaseMainForm::GetProject(bool create)
{
    if (!m_Project && create) {
        m_Project = new CB3DProject(m_DriversManager.get(), m_ModuleManager, &m_ProjectTreeManager);
        LinkProject(m_Project);
    }
    return m_Project;
}

// Adds to a project that already has a document; otherwise it opens nothing and answers false.
bool TBaseMainForm::NewEmptyDocument()
{
    if (!m_Project || m_Project->GetTokenCount(true) == 0)
        return false;
    SPrjToken* token = m_Project->OpenDocument(2, QStringLiteral("**emptydoc**"), -1);
    if (token) {
        if (CDocument* main = m_Project->GetMainDocument())
            main->SetModifiedFlag(); // the project now holds one more document
        if (CDocument* active = GetActiveDocument())
            active->NotifyWindows(7);
        UpdateCaption();
        RefreshModelList();
    }
    return token != nullptr;
}

// False means the document is still open: it has no token, its window refused, or the user said
// no. With ask false the window's refusal still counts.
bool TBaseMainForm::CloseDocument(CDocument* document, bool ask)
{
    if (!m_Project || !document)
        return false;
    SPrjToken* token = m_Project->FindTokenByDocument(document);
    if (!token)
        return false;
    bool yes = true;
    if (token->Window) {
        // The window's own close query decides; a window that refuses keeps its document.
        QCloseEvent query;
        // Sent by hand, the event only asks: an accepted query does not yet close the window. A
        // window without a handler of its own accepts.
        QCoreApplication::sendEvent(token->Window, &query);
        yes = query.isAccepted();
    }
    // The user is asked only once the window has agreed, so nobody confirms a close that is then
    // refused.
    if (yes && ask)
        yes = brvMsgBox(this, LoadLangMessage(HInstance, 1006, token->DocumentName), AppTitle(),
                        MB_YESNO | MB_ICONQUESTION) == IDYES;
    if (!yes)
        return false;
    // The 3D view goes first: its view object leaves the drawing before the drawing goes.
    SPrjToken* view = document != m_Project->GetMainDocument()
                          ? m_Project->FindTokenByDocumentAndKind(document, TTokenType::tt3DView)
                          : nullptr;
    if (view)
        if (QObject* window = view->Window.data()) {
            // Unlinked before the delete, so that nothing called from the window's destructor
            // reaches it through the token. The main document's view is not looked up, so it is
            // not deleted here.
            view->Window = nullptr;
            delete window;
        }
    m_Project->CloseToken(token);
    return true;
}

bool TBaseMainForm::CloseProject()
{
    // No project counts as closed, so that opening a file or leaving the program can go on.
    if (!m_Project)
        return true;
    // The project's close question: Cancel, or a save that failed, keeps it open.
    if (!m_Project->BeforeClose())
        return false;
    // Windows can still use the project and its documents while they are destroyed, so they go
    // first and the project last.
    CloseAllMDIChildren();
    CloseAllModuleWindows();
    FreeCadastreObject();
    // Other copies of the program no longer see the project open here.
    m_Project->ForgetOpenFile();
    delete m_Project;
    m_Project = nullptr;
    m_ActiveChild = nullptr;
    // Refreshed after the pointers are null, so that neither update can reach the deleted project.
    RefreshModelList();
    UpdateCaption();
    return true;
}

// Answers true only if the project was written. A cancelled dialog or a failed write gives false,
// but the caption and model list are refreshed in each case.
bool TBaseMainForm::SaveProject(bool saveAs)
{
    bool saved = false;
    if (m_Project) {
        m_Project->SetWorkingFolder(GetAppFolder(FolderProgram));
        // Kept from before the dialog: it is the name to go back to if the write fails, and the
        // one to list as recent if it succeeds.
        const QString oldName = m_Project->GetProjectFileName();
        if (!m_Project->IsNamed() || saveAs) {
            TFileDialogParams p;
            p.Save = true;
            p.Title = StripAmpersandsAndDots(LoadLangString(20110));
            p.Filter = QStringLiteral("Brevant Suite File Format (*.gpf)|*.gpf");
            p.FilterIndex = 1;
            p.InitialDir = m_DefaultDirs[dkSave];
            p.FileName = QFileInfo(oldName).fileName();
            p.DefaultExt = QStringLiteral("gpf");
            const TFileDialogResult r = brvFileDialog(this, p);
            if (r.Accepted) {
                if (m_Project->SaveProjectAs(r.FileName)) {
                    // After saving A.gpf as B.gpf, A.gpf goes to the front of the recent list. A
                    // default name is not listed, nor is a file saved over itself.
                    if (m_Project->IsNamed() && oldName != m_Project->GetDefaultProjectName() && oldName != r.FileName)
                        AddRecentProject(oldName);
                    // Follows a successful save only, so a failed one does not change where the
                    // next dialog starts.
                    m_DefaultDirs[dkSave] = QFileInfo(r.FileName).absolutePath();
                    saved = true;
                } else {
                    // Nothing was written: the project keeps its old name.
                    m_Project->SetProjectFileName(oldName);
                }
            }
        } else {
            saved = m_Project->SaveProject();
        }
    }
    UpdateCaption();
    RefreshModelList();
    return saved;
}

bool TBaseMainForm::OpenProjectFile(const QString& path, bool fieldBook, bool quiet)
{
    // The open project goes before the new file is read, so a failed load does not bring it back.
    // If the user keeps it open, nothing else happens.
    if (!CloseProject())
        return false;
    CB3DProject* project = GetProject(true);
    if (!project)
        return false;
    project->SetWorkingFolder(GetAppFolder(FolderProgram));
    // A false answer does not prove that no project is open: one that got at least one document
    // before the failure is kept.
    const bool loaded = project->LoadProject(path, fieldBook, quiet);
    if (loaded) {
        m_ProjectFolder = QFileInfo(path).absolutePath();
    } else if (project->GetTokenCount(true) == 0) {
        // Nothing was read: no empty project stands in for the file.
        delete m_Project;
        m_Project = nullptr;
    }
    if (CDocument* active = GetActiveDocument())
        active->NotifyWindows(7);
    UpdateCaption();
    RefreshModelList();
    return loaded;
}

// ---- child windows ---------------------------------------------------------------------------

bool TBaseMainForm::IsCommandChild(QWidget* window)
{
    return window && m_ChildWindows.contains(window);
}

void TBaseMainForm::DisableOtherChildren(QWidget* window)
{
    // An entry turns null when its window is deleted without being taken off the list, so each one
    // is tested.
    for (const auto& w : m_ChildWindows)
        if (w && w != window)
            w->setEnabled(false);
}

// No earlier state is kept: a window that was already disabled before DisableOtherChildren ran is
// enabled too.
void TBaseMainForm::EnableAllChildren()
{
    for (const auto& w : m_ChildWindows)
        if (w)
            w->setEnabled(true);
}

QWidget* TBaseMainForm::GetActiveCadForm()
{
    return nullptr; // no CAD window class in this build yet
}

QWidget* TBaseMainForm::GetActive3DView()
{
    return qobject_cast<TFormOpenGL*>(ActiveCommandChild());
}

void TBaseMainForm::Open3DView(SPrjToken* token, CDocument* document)
{
    if (!m_Project)
        return;
    // The active document is the fallback when the caller names neither a token nor a document.
    if (!token && !document)
        document = GetActiveDocument();
    Open3DViewWindow(this, m_Project, token, document);
}

// With excludeActiveChild, a window already recorded as the active child gives null.
QWidget* TBaseMainForm::GetActiveCommandChild(bool excludeActiveChild)
{
    QWidget* active = ActiveCommandChild();
    return excludeActiveChild && active == m_ActiveChild ? nullptr : active;
}

// Goes from the program to the window: records it and brings its sub-window forward, but leaves
// the project's current token alone. Null clears the record and leaves the MDI area as it is.
void TBaseMainForm::SetActiveChild(QWidget* window)
{
    m_ActiveChild = window;
    if (auto* area = qobject_cast<QMdiArea*>(centralWidget()); area && window)
        for (QMdiSubWindow* sub : area->subWindowList())
            if (sub->widget() == window)
                area->setActiveSubWindow(sub);
}

// The way back, from the window to the project: the token of the activated window becomes current.
// A listed window without a token becomes the active child while the current token stays.
void TBaseMainForm::ChildActivated(QWidget* window)
{
    if (!window || !m_ChildWindows.contains(window))
        return;
    m_ActiveChild = window;
    if (m_Project)
        if (SPrjToken* token = m_Project->FindTokenByWindow(window))
            m_Project->ActivateToken(token);
}

// Deleted windows are dropped before counting, here and in GetChild, so the count and the indices
// agree. An index is good only until a window goes.
int TBaseMainForm::GetChildCount()
{
    m_ChildWindows.removeAll(nullptr);
    return int(m_ChildWindows.size());
}

QWidget* TBaseMainForm::GetChild(int index)
{
    m_ChildWindows.removeAll(nullptr);
    return index >= 0 && index < m_ChildWindows.size() ? m_ChildWindows[index].data() : nullptr;
}

// A null window, or one already on the list, is refused, so a window has one entry.
bool TBaseMainForm::AddMDIChild(QWidget* window)
{
    if (!window || m_ChildWindows.contains(window))
        return false;
    m_ChildWindows << window;
    RefreshWindowTabs();
    return true;
}

bool TBaseMainForm::RemoveMDIChild(QWidget* window, bool detachToken)
{
    // A second call for the same window finds no entry and changes nothing.
    if (!window || !m_ChildWindows.removeAll(window))
        return false;
    if (m_ActiveChild == window)
        m_ActiveChild = nullptr;
    // The window is on its way out (its own destructor calls here): its token only forgets it.
    // The token stays, so that the list or view opens again from the project.
    if (detachToken && m_Project)
        m_Project->DetachWindow(window);
    RefreshWindowTabs();
    return true;
}

void TBaseMainForm::CloseAllMDIChildren()
{
    // Copies: a closing window takes itself off the list.
    const QList<QPointer<QWidget>> children = m_ChildWindows;
    // Emptied before the deletes, so a destructor that calls RemoveMDIChild finds no entry and
    // neither detaches a token nor refreshes the tabs. A window deleted along with another turns
    // null in the copy, and deleting null does nothing.
    m_ChildWindows.clear();
    for (const auto& w : children)
        delete w.data();
    // Closes sub-windows still in the area, such as those that were not on the list.
    if (auto* area = qobject_cast<QMdiArea*>(centralWidget()))
        area->closeAllSubWindows();
    m_ActiveChild = nullptr;
}

void TBaseMainForm::CloseAllModuleWindows()
{
    // A copy again, so that the list is already empty when the destructors run.
    const QList<QPointer<QWidget>> windows = m_ModuleWindows;
    m_ModuleWindows.clear();
    for (const auto& w : windows)
        delete w.data();
}

void TBaseMainForm::UpdateCaption()
{
    Q_ASSERT_X(false, "..\\BaseMainWindow", "false");
}

void TBaseMainForm::RefreshWindowTabs()
{
    Q_ASSERT_X(false, "..\\BaseMainWindow", "false");
}

// ---- grid layouts ----------------------------------------------------------------------------

void TBaseMainForm::SaveGridColumns(const QString& section, TBrvDrawGrid* grid)
{
    if (!grid)
        return;
    TIniManager* ini = GetIniManager();
    ini->SetIniInteger(section, QStringLiteral("COL_COUNT"), grid->ColCount());
    for (int n = 0; n < grid->ColCount(); ++n)
        ini->SetIniInteger(section, QStringLiteral("COL_%1").arg(n), grid->ColWidth(n));
}

void TBaseMainForm::LoadGridColumns(const QString& section, TBrvDrawGrid* grid)
{
    if (!grid)
        return;
    TIniManager* ini = GetIniManager();
    const int count = ini->GetIniInteger(section, QStringLiteral("COL_COUNT"), 0);
    // The smaller count rules: with 8 widths stored and 6 columns, columns 0 to 5 are set; with 4
    // stored, the last two keep their widths. A missing width becomes 40, and without COL_COUNT
    // nothing changes.
    for (int n = 0; n < count && n < grid->ColCount(); ++n)
        grid->SetColWidth(n, ini->GetIniInteger(section, QStringLiteral("COL_%1").arg(n), 40));
}

// ---- options and closing ---------------------------------------------------------------------

void TBaseMainForm::LoadOptions()
{
    TIniManager* ini = GetIniManager();
    if (CBrvNoManager* numbers = GetBrvNoManager())
        LoadUnitOptions(*ini, *numbers);
    // SaveOptions writes the same section and keys, odd spelling included. A key changed on one
    // side only would lose the stored value.
    m_CadBackColor = ini->GetIniInteger(QStringLiteral("SFONDO"), QStringLiteral("BGColor"), 0);
    m_CadForeColor = ini->GetIniInteger(QStringLiteral("SFONDO"), QStringLiteral("FGColor"), 0xFFFFFF);
    m_ForeColorTolerance = ini->GetIniInteger(QStringLiteral("SFONDO"), QStringLiteral("Tollerance"), 50);
    if (const TIniFile* file = ini->File())
        GetAutoLabelSettings().Load(*file);
}

// The units come from the global number manager, so this must run while one is set; without it the
// other options are still written.
void TBaseMainForm::SaveOptions()
{
    TIniManager* ini = GetIniManager();
    if (const CBrvNoManager* numbers = GetBrvNoManager())
        SaveUnitOptions(*ini, *numbers);
    ini->SetIniInteger(QStringLiteral("SFONDO"), QStringLiteral("BGColor"), m_CadBackColor);
    ini->SetIniInteger(QStringLiteral("SFONDO"), QStringLiteral("FGColor"), m_CadForeColor);
    ini->SetIniInteger(QStringLiteral("SFONDO"), QStringLiteral("Tollerance"), m_ForeColorTolerance);
    if (TIniFile* file = ini->File())
        GetAutoLabelSettings().Save(*file);
}

bool TBaseMainForm::HandleFormClose()
{
    // While this flag is set the close is refused before the project is asked anything.
    if (m_ModalTrackerActive) {
        if (QWidget* cad = GetActiveCadForm())
            PostMessage(cad, 1027, 2, 0);
        else
            brvMsgBox(this, LoadLangString(1101), QStringLiteral("Brevant Suite 365"), MB_OK | MB_ICONERROR);
        return false;
    }
    // The project's question comes first: if the user cancels there, the clipboard is untouched
    // and the modules are not told of a close.
    if (!CloseProject())
        return false;
    if (QClipboard* cb = QGuiApplication::clipboard();
        cb && cb->mimeData() && cb->mimeData()->hasFormat(ClipboardFormat())) {
        // Answering No empties the clipboard; any other answer leaves the data there for use after
        // the program ends.
        if (brvMsgBox(this, LoadLangString(1130), AppTitle(), MB_YESNO | MB_ICONQUESTION) == IDNO)
            cb->clear();
    }
    // Told last, when nothing can refuse the close any more.
    NotifyModulesClosing();
    return true;
}

// Must run before the destructor, which frees the number manager that SaveOptions reads the units
// from.
void TBaseMainForm::SaveStateOnDestroy()
{
    SaveOptions();
    CloseAllMDIChildren();
}

// ---- project tree ----------------------------------------------------------------------------

SPrjToken* TBaseMainForm::NodeToken(int kind, intptr_t data) const
{
    // The data is a token's address, as FillProjectTree stored it. It is compared and not
    // followed, so the address of a deleted token does no harm unless a new token has taken it.
    if (kind != 1 || !m_Project || !data)
        return nullptr;
    // Only a token the project still holds is used: a stale node names nothing.
    for (int i = 0; SPrjToken* t = m_Project->GetToken(i, false); ++i)
        if (intptr_t(t) == data)
            return t;
    return nullptr;
}

void TBaseMainForm::FillTreeCallbacks(TProjectTreeConfig& c)
{
    c.OnOpenNode = [this](int k, intptr_t d, const QString& t) { OnOpenNode(k, d, t); };
    c.OnCanRenameNode = [this](int k, intptr_t d, const QString& t) { return OnCanRenameNode(k, d, t); };
    // The text goes by reference, because OnRenameNode hands back the trimmed name.
    c.OnRenameNode = [this](int k, intptr_t d, QString& t) { return OnRenameNode(k, d, t); };
    c.OnCanDeleteNode = [this](int k, intptr_t d, const QString& t) { return OnCanDeleteNode(k, d, t); };
    c.OnDeleteNode = [this](int k, intptr_t d, const QString& t) { OnDeleteNode(k, d, t); };
    c.OnCanMoveNode = [this](int k, intptr_t d, bool up, const QString& t) { return OnCanMoveNode(k, d, up, t); };
    c.OnMoveNode = [this](int k, intptr_t d, bool up, const QString& t) { OnMoveNode(k, d, up, t); };
    c.OnCanSortNodes = [this] { return OnCanSortNodes(); };
    c.OnSortNodes = [this] { OnSortNodes(); };
    c.OnCanNewSubDocument = [this] { return OnCanNewSubDocument(); };
    c.OnNewSubDocument = [this] { OnNewSubDocument(); };
}

void TBaseMainForm::OnOpenNode(int kind, intptr_t data, const QString&)
{
    SPrjToken* token = NodeToken(kind, data);
    // The drawing node opens its document's drawing window.
    if (token && token->Kind == TTokenType::ttDrawing)
        token = m_Project->FindDocumentToken(token->Document);
    if (!token)
        return;
    // An existing window is brought forward; one is opened by kind only where the token has none,
    // so opening a node twice does not make a second window.
    if (token->Window) {
        SetActiveChild(qobject_cast<QWidget*>(token->Window.data()));
        token->ShowWindow();
    } else if (IsDocumentTokenKind(token->Kind)) {
        m_Project->OpenWindow(token);
    } else if (token->Kind == TTokenType::ttPointList) {
        OpenPointList(this, m_Project, token->Document);
    } else if (token->Kind == TTokenType::ttEntityList) {
        OpenEntityList(this, m_Project, token->Document);
    } else if (token->Kind == TTokenType::tt3DView) {
        Open3DView(token, nullptr);
    } else if (const QString command = FieldBookWindowCommand(token->Kind); !command.isEmpty()) {
        // The field-book windows belong to the field-book module; without it nothing opens.
        ExecuteCommandByName(nullptr, command, 0);
    }
    // Runs even if no window was opened. For a drawing node this is the document's token, taken
    // above, and not the node's own.
    m_Project->ActivateToken(token);
}

// An empty answer means the kind is not a field-book window, which is how OnOpenNode knows that
// there is nothing to run.
QString TBaseMainForm::FieldBookWindowCommand(TTokenType kind)
{
    switch (kind) {
    case TTokenType::ttFieldBookMain:
        return QStringLiteral("xmq.fldbk.window.fieldbook");
    case TTokenType::ttFieldBookPointList:
        return QStringLiteral("xmq.fldbk.window.surveyedpoints");
    case TTokenType::ttFieldBookPreprocessing:
        return QStringLiteral("xmq.fldbk.window.zezovaviv");
    default:
        return {};
    }
}

bool TBaseMainForm::OnCanRenameNode(int kind, intptr_t data, const QString&)
{
    SPrjToken* token = NodeToken(kind, data);
    return token && IsDocumentTokenKind(token->Kind);
}

bool TBaseMainForm::OnRenameNode(int kind, intptr_t data, QString& text)
{
    SPrjToken* token = NodeToken(kind, data);
    if (!token || !IsDocumentTokenKind(token->Kind))
        return false;
    // The checks and the stored name use the trimmed text, so " Rilievo " becomes "Rilievo".
    const QString name = text.trimmed();
    // Two documents of one name would share one storage of the project file.
    const SPrjToken* other = m_Project->FindTokenByTitle(name, token);
    // A token with the same title is no clash if it belongs to the same document.
    if (name.isEmpty() || !IsValidFileName(name) || (other && other->Document != token->Document)) {
        brvMsgBox(this, LoadLangString(name.isEmpty() ? 22231 : 22232), LoadLangString(22233), MB_OK | MB_ICONERROR);
        return false;
    }
    // An unchanged name is accepted without marking the project as modified.
    if (name != token->DocumentName) {
        token->SetDocumentName(name);
        // A change to the project as a whole is marked on its main document, as in the other tree
        // operations.
        if (CDocument* main = m_Project->GetMainDocument())
            main->SetModifiedFlag();
    }
    text = name;
    return true;
}

// The main document cannot be deleted from the tree, and neither can a view; OnDeleteNode tests
// the same condition again.
bool TBaseMainForm::OnCanDeleteNode(int kind, intptr_t data, const QString&)
{
    SPrjToken* token = NodeToken(kind, data);
    return token && token->Kind == TTokenType::ttDocSecondary;
}

void TBaseMainForm::OnDeleteNode(int kind, intptr_t data, const QString&)
{
    SPrjToken* token = NodeToken(kind, data);
    // The true makes CloseDocument ask the user, so no question is needed here.
    if (token && token->Kind == TTokenType::ttDocSecondary)
        CloseDocument(token->Document, true);
}

bool TBaseMainForm::OnCanMoveNode(int kind, intptr_t data, bool up, const QString&)
{
    SPrjToken* token = NodeToken(kind, data);
    if (!token || token->Kind != TTokenType::ttDocSecondary)
        return false;
    // The main document stays first: a document moves only past another secondary one.
    TDocToGUIMgr* tokens = m_Project->GetTokenManager();
    const SPrjToken* other = up ? tokens->PreviousDocumentToken(token) : tokens->NextDocumentToken(token);
    return other && other->Kind == TTokenType::ttDocSecondary;
}

void TBaseMainForm::OnMoveNode(int kind, intptr_t data, bool up, const QString&)
{
    SPrjToken* token = NodeToken(kind, data);
    // A move that the project refuses ends here, without a modified mark or a new tree.
    if (!token || token->Kind != TTokenType::ttDocSecondary || !m_Project->MoveToken(token, up))
        return;
    if (CDocument* main = m_Project->GetMainDocument())
        main->SetModifiedFlag();
    // The tree is rebuilt from the tokens and expanded again, because clearing it loses the open
    // branches.
    FillProjectTree(false, true);
}

bool TBaseMainForm::OnCanSortNodes()
{
    return true;
}

void TBaseMainForm::OnSortNodes()
{
    if (!m_Project)
        return;
    m_Project->SortTokens();
    // Marked even if the documents were already in order, since the sort does not report a change
    // here.
    if (CDocument* main = m_Project->GetMainDocument())
        main->SetModifiedFlag();
    FillProjectTree(false, true);
}

// The same condition as in NewEmptyDocument, so the command is offered just where it can work.
bool TBaseMainForm::OnCanNewSubDocument()
{
    return m_Project && m_Project->GetTokenCount(true) > 0;
}

void TBaseMainForm::OnNewSubDocument()
{
    NewEmptyDocument();
}

// Rebuilds the whole tree from the project's tokens, in their order. Without a project it stays
// empty, and the return comes before BeginUpdate, so that no update is left open.
void TBaseMainForm::FillProjectTree(bool showPane, bool expand)
{
    TProjectTreeManager& tree = m_ProjectTreeManager;
    tree.Clear();
    if (!m_Project)
        return;
    tree.BeginUpdate();
    // The latest document node: the views that follow hang under it. This relies on a document's
    // token coming before those of its views; a view ahead of all documents is left out.
    QTreeWidgetItem* root = nullptr;
    for (int i = 0; SPrjToken* t = m_Project->GetToken(i, false); ++i) {
        switch (t->Kind) {
        case TTokenType::ttDocPrimary:
        case TTokenType::ttDocSecondary:
        case TTokenType::ttDocOther: {
            // ttDocPrimary gets image 4 and the kind next to it in the enum gets 5, so the
            // document kinds and their images must keep the same order.
            const int image = 4 + int(t->Kind) - int(TTokenType::ttDocPrimary);
            root = tree.AddRootNode(m_Project->GetTokenTitle(t), image, 1, intptr_t(t));
            break;
        }
        case TTokenType::ttModuleWindow:
            break; // module windows are not listed
        default: {
            // A kind without a case below is still listed, with image 0.
            int image = 0;
            switch (t->Kind) {
            case TTokenType::ttDrawing:
                image = 17;
                break;
            case TTokenType::ttPointList:
                image = 7;
                break;
            case TTokenType::ttEntityList:
                image = 8;
                break;
            case TTokenType::tt3DView:
                image = 18;
                break;
            case TTokenType::ttFieldBookMain:
                image = 9;
                break;
            case TTokenType::ttFieldBookPointList:
                image = 10;
                break;
            case TTokenType::ttFieldBookPreprocessing:
                image = 11;
                break;
            default:
                break;
            }
            if (root)
                tree.AddNode(root, t->ViewName, image, intptr_t(t), 1);
        }
        }
    }
    tree.EndUpdate();
    if (showPane)
        tree.ShowPane();
    if (expand)
        tree.ExpandAll();
}

// Describes the active document by its entity counts and its undo and redo depths; without a
// document the answer is a JSON null.
QJsonValue TBaseMainForm::UiStateDocument()
{
    CDocument* d = GetActiveDocument();
    if (!d)
        return QJsonValue::Null;
    // Keyed by the type's number as text. A type with no entities has no key, so a reader must
    // take a missing key as 0.
    QJsonObject entities;
    if (CCadManager* cad = d->GetCadManager())
        for (ECadObjType t : {ECadObjType::Point, ECadObjType::PLine, ECadObjType::Text, ECadObjType::Arc,
                              ECadObjType::Triangles, ECadObjType::Image, ECadObjType::Group, ECadObjType::Reference,
                              ECadObjType::PointCloud, ECadObjType::Hatch, ECadObjType::ImageCorrRefGrid})
            if (const int n = cad->GetEntityCountByType(t))
                entities.insert(QString::number(int(t)), n);
    // A document without a command list reports 0 for both depths, the same as one with an empty
    // list.
    TCommandList* undo = d->GetUndoList();
    return QJsonObject{{QStringLiteral("entities"), entities},
                       {QStringLiteral("undo"), undo ? int(undo->GetUndoCount()) : 0},
                       {QStringLiteral("redo"), undo ? int(undo->GetRedoCount()) : 0}};
}
