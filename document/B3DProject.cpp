/*
 * Keeps the open project: its documents, the tokens that tie them to windows and tree entries, the
 * progress object and the questions asked before closing. Documents enter through New, which
 * builds a CDocument, gives it to the token registry, adds child tokens for its views and then
 * opens a window. Window and tree work goes out through the callbacks in m_Link and DocumentHooks,
 * which are tested before use, so the project also runs where they are not installed.
 * CProjectInterface offers the same operations to outside callers as IProject and forwards them to
 * the project that owns it.
 */
#include "document/B3DProject.h"
#include "document/XMQProjectHost.h"

#include "platform/com/ProgressInterface.h"

#include "app/core/AppFolders.h"
#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"
#include "document/GemraCadManager.h"
#include "document/Tfwsupport.h"
#include "platform/cadengine/GCadView.h"
#include "platform/numbers/CBrvNoManager.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kIniProjectData = QStringLiteral("ProjectData");
const QString kIniGraphCursor = QStringLiteral("GraphCursor");

// The child tokens of every document, in the order they follow the document token, with the
// message that names their view.
struct SChildToken {
    TTokenType kind;
    int viewMessage;
    bool primaryOnly;
};
// A primary document gets all seven, a secondary one only the four not marked primaryOnly.
// AddChildTokens creates them in this order.
constexpr SChildToken kChildTokens[] = {
    {TTokenType::ttDrawing, 924, false},
    {TTokenType::tt3DView, 20157, false},
    {TTokenType::ttPointList, 919, false},
    {TTokenType::ttEntityList, 920, false},
    {TTokenType::ttFieldBookMain, 921, true},
    {TTokenType::ttFieldBookPointList, 922, true},
    {TTokenType::ttFieldBookPreprocessing, 923, true},
};

void ShowException(const char* where)
{
    brvMsgBox(nullptr, QStringLiteral("Exception in CB3DProject::%1()").arg(QLatin1String(where)), QString(),
              MB_OK | MB_TOPMOST);
}

// Null becomes an empty string, so the interface methods can pass optional names straight on.
QString Q(const char16_t* s)
{
    return s ? QString::fromUtf16(s) : QString();
}

} // namespace

// ---- IProject ----

class CB3DProject::CProjectInterface final : public IProject {
public:
    explicit CProjectInterface(CB3DProject* p) : m_p(p) {}

    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return S_OK;
    }
    // The project owns this object through m_Interface, so references are not counted: holding one
    // does not keep the object alive past the project.
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }

    HRESULT GetDocumentCount(int32_t* count) override
    {
        if (count)
            *count = m_p->GetTokenCount(true);
        return S_OK;
    }
    // Counts with the same flag as GetDocumentCount, so the valid indexes run from 0 to that count
    // less one.
    HRESULT GetDocument(int32_t index, IRav3OMain** document) override
    {
        SPrjToken* t = m_p->GetToken(index, true);
        return Out(document, t ? t->Document : nullptr);
    }
    // What the interface calls the name is the token's ModuleName, and its title is the token's
    // DocumentName. New stores them the same way round. The text is emptied when there is no such
    // token.
    HRESULT GetDocumentName(int32_t index, CLWideStr* text) override
    {
        SPrjToken* t = m_p->GetToken(index, true);
        if (text)
            text->Assign(t ? t->ModuleName : QString());
        return t ? S_OK : E_FAIL;
    }
    HRESULT GetDocumentTitle(int32_t index, CLWideStr* text) override
    {
        SPrjToken* t = m_p->GetToken(index, true);
        if (text)
            text->Assign(t ? t->DocumentName : QString());
        return t ? S_OK : E_FAIL;
    }
    HRESULT FindDocumentByTitle(const char16_t* title, IRav3OMain** document) override
    {
        SPrjToken* t = title ? m_p->FindTokenByTitle(Q(title), nullptr) : nullptr;
        return Out(document, t ? t->Document : nullptr);
    }
    HRESULT NewDocument(int32_t kind, const char16_t* documentName, const char16_t* title,
                        IRav3OMain** document) override
    {
        // Always made with a window and with the tree refreshed. Whether there is a document shows
        // in the pointer, which is null if none was made; the result does not tell.
        SPrjToken* t = m_p->New(kind, Q(title), false, true, Q(documentName));
        Out(document, t ? t->Document : nullptr);
        return S_OK;
    }
    HRESULT GetMainDocument(IRav3OMain** document) override
    {
        Out(document, m_p->GetMainDocument());
        return S_OK;
    }
    HRESULT GetMainWindowHandle(QObject** window) override
    {
        if (window)
            *window = m_p->GetMainWindow();
        return S_OK;
    }
    HRESULT FindDocumentByKindAndTitle(int32_t kind, const char16_t* title, IRav3OMain** document,
                                       QObject** window) override
    {
        // The name is left out of the comparison here, so the first document of that kind and
        // title is taken, whatever its name.
        return FindByKindNameAndTitle(kind, nullptr, false, title, document, window);
    }
    HRESULT CloseWindowByHandle(QObject* window) override
    {
        SPrjToken* t = window ? m_p->FindTokenByWindow(window) : nullptr;
        if (!t)
            return E_FAIL;
        m_p->CloseToken(t);
        return S_OK;
    }
    HRESULT FindDocumentByKindNameAndTitle(int32_t kind, const char16_t* documentName, const char16_t* title,
                                           IRav3OMain** document, QObject** window) override
    {
        return FindByKindNameAndTitle(kind, documentName, true, title, document, window);
    }
    HRESULT GetFolder(int32_t folderId, CLWideStr* text) override
    {
        const QString path = GetAppFolder(folderId);
        const bool known = path != APPFOLDER_UNKNOWN;
        if (text)
            text->Assign(known ? path : QString());
        return known ? S_OK : E_INVALIDARG;
    }
    HRESULT GetFolderFile(int32_t folderId, const char16_t* fileName, CLWideStr* text) override
    {
        const QString path = GetAppFolder(folderId);
        const bool ok = fileName && path != APPFOLDER_UNKNOWN;
        // The file name is appended as it stands; no slash is put in between.
        if (text)
            text->Assign(ok ? path + Q(fileName) : QString());
        return ok ? S_OK : E_INVALIDARG;
    }
    void* Reserved(int32_t) override { return nullptr; }
    HRESULT ReadWorldFile(const char16_t* imagePath, SWorldFileParams* params, uint32_t flags) override
    {
        if (!imagePath || !params)
            return E_POINTER;
        // The :: picks the free function over this method of the same name. S_FALSE is a success
        // code to the SUCCEEDED macro, so a caller has to compare with S_OK to know that the file
        // was read.
        return ::ReadWorldFile(Q(imagePath), *params, flags & PRJ_WORLDFILE_QUIET) ? S_OK : S_FALSE;
    }
    HRESULT WriteWorldFile(const char16_t* imagePath, const SWorldFileParams* params, uint32_t flags) override
    {
        if (!imagePath || !params)
            return E_POINTER;
        return ::WriteWorldFile(Q(imagePath), *params, flags & PRJ_WORLDFILE_QUIET) ? S_OK : S_FALSE;
    }
    // The log window installs its interface as the program's sink while it exists.
    IDebugLog* GetDebugLog() override { return BrvCoreKGetDebugLog(); }
    HRESULT CloseDocumentWindow(int32_t kind, const char16_t* documentName, const char16_t* title, IRav3OMain* document,
                                QObject* window) override
    {
        if (!title)
            return E_INVALIDARG;
        // Names alone are not enough to close something: the token found must also hold exactly
        // this document and this window, or nothing happens.
        SPrjToken* t = FindToken(kind, documentName, true, title);
        if (!t || static_cast<IRav3OMain*>(t->Document) != document || t->Window.data() != window)
            return E_FAIL;
        m_p->CloseToken(t);
        return S_OK;
    }

private:
    // Hands the pointer out without adding a reference. A null document clears the caller's
    // pointer and gives E_FAIL.
    static HRESULT Out(IRav3OMain** out, CDocument* d)
    {
        if (out)
            *out = d ? static_cast<IRav3OMain*>(d) : nullptr;
        return d ? S_OK : E_FAIL;
    }
    SPrjToken* FindToken(int32_t kind, const char16_t* documentName, bool matchName, const char16_t* title)
    {
        const QString t = Q(title), n = Q(documentName);
        // GetToken answers null past the last token, which ends the loop. Title and name are
        // compared without regard to case, and the first match in token order wins.
        for (int i = 0; SPrjToken* tok = m_p->GetToken(i, true); ++i) {
            if (!tok->Document || tok->Document->GetKind() != kind)
                continue;
            if (QString::compare(tok->DocumentName, t, Qt::CaseInsensitive) != 0)
                continue;
            if (matchName && QString::compare(tok->ModuleName, n, Qt::CaseInsensitive) != 0)
                continue;
            return tok;
        }
        return nullptr;
    }
    HRESULT FindByKindNameAndTitle(int32_t kind, const char16_t* documentName, bool matchName, const char16_t* title,
                                   IRav3OMain** document, QObject** window)
    {
        // Both outputs are cleared before anything can fail, so a caller never sees old values
        // after an error.
        if (document)
            *document = nullptr;
        if (window)
            *window = nullptr;
        if (!title)
            return E_INVALIDARG;
        SPrjToken* t = FindToken(kind, documentName, matchName, title);
        if (!t || !t->Document)
            return E_FAIL;
        // A document without a window is still found; the window then comes back null with S_OK.
        Out(document, t->Document);
        if (window)
            *window = t->Window.data();
        return S_OK;
    }

    CB3DProject* m_p;
};

// ---- CB3DProject ----

CB3DProject::CB3DProject(CDriversManager* drivers, IXMQProjectHost* modules, TProjectTreeManager* tree)
    : m_Tokens(std::make_unique<TDocToGUIMgr>(this)), m_Drivers(drivers), m_Modules(modules), m_Tree(tree),
      m_FileName(GetDefaultProjectName()), m_Interface(std::make_unique<CProjectInterface>(this))
{
    // The value is 1 until a project has been closed once, as the destructor is what writes it.
    m_GraphCursor = GetIniManager()->GetIniInteger(kIniProjectData, kIniGraphCursor, 1);
}

CB3DProject::~CB3DProject()
{
    GetIniManager()->SetIniInteger(kIniProjectData, kIniGraphCursor, m_GraphCursor);
    ForgetOpenFile();
    FinishProgress();
    // Tokens are closed while m_Tokens still points to the registry. reset() clears the pointer
    // before it deletes, so anything that reaches the registry through the project has to be done
    // by then.
    m_Tokens->CloseAllTokens();
    m_Tokens.reset();
}

QString CB3DProject::GetDefaultProjectName()
{
    return LoadLangString(1005);
}

IProject* CB3DProject::GetInterface()
{
    return m_Interface.get();
}

// The children share the document and copy the names as they are now, so the document token must
// already have its final names. New sets them just before.
void CB3DProject::AddChildTokens(SPrjToken* docToken)
{
    const bool primary = docToken->Kind == TTokenType::ttDocPrimary;
    for (const SChildToken& c : kChildTokens) {
        if (c.primaryOnly && !primary)
            continue;
        SPrjToken* child = m_Tokens->AddToken(c.kind, docToken->Document);
        child->DocumentName = docToken->DocumentName;
        child->ModuleName = docToken->ModuleName;
        child->ViewName = LoadLangString(c.viewMessage);
    }
    // Leaves the document token active, not the last child added.
    m_Tokens->SetActiveToken(docToken);
}

SPrjToken* CB3DProject::New(int32_t kind, const QString& title, bool batch, bool openWindow,
                            const QString& documentName)
{
    // The drivers manager is not required: the document drivers come with the CAD views.
    if (!m_MainWindow)
        return nullptr;
    // Kind 1 is the primary document, 2 and 3 are secondary ones, and any other number gives no
    // document at all.
    TTokenType tokenKind = TTokenType::ttUnknown;
    if (kind == 1)
        tokenKind = TTokenType::ttDocPrimary;
    else if (kind == 2 || kind == 3)
        tokenKind = TTokenType::ttDocSecondary;
    if (tokenKind == TTokenType::ttUnknown)
        return nullptr;
    // Declared outside the try block: if something fails after the token was added, the message is
    // shown and the caller still gets the token, possibly without a window.
    SPrjToken* token = nullptr;
    try {
        auto document = std::make_unique<CDocument>(m_Drivers, this, GetBrvNoManager(), kind);
        document->SetWorkingFolder(m_WorkingFolder);
        document->CreateCadManager(m_MainWindow);
        // Until the registry has accepted the document, the unique_ptr still owns it and deletes
        // it on the early return or on an exception.
        token = m_Tokens->AddToken(tokenKind, document.get());
        if (!token)
            return nullptr;
        document.release(); // the registry owns it now
        // The title may come out changed, since it is made unique; read it from the token and not
        // from the argument.
        token->DocumentName = m_Tokens->MakeUniqueDocumentName(title, token);
        token->ModuleName = documentName;
        AddChildTokens(token);
        if (!batch || (m_Tree == nullptr))
            RefreshProjectTree(!batch, false);
        if (openWindow && m_Link.CreateCadWindow) {
            if (QObject* w = m_Link.CreateCadWindow(token)) {
                // The token gets its window before that window is activated and shown, so code run
                // by those calls can already find it there. The notification comes last, when the
                // window is in place.
                token->SetWindow(w);
                if (m_Link.SetActiveChild)
                    m_Link.SetActiveChild(w);
                if (!batch)
                    RefreshProjectTree(true, true);
                if (const auto& show = DocumentHooks().ShowWindow)
                    show(w);
                token->Document->NotifyWindows(DOCCHANGED_ALL);
            }
        }
        if (m_Link.RefreshWindowCaptions)
            m_Link.RefreshWindowCaptions();
    } catch (...) {
        ShowException("New");
    }
    return token;
}

// An empty path, or one beginning with the "**emptydoc**" mark, gives a new document with a
// standard title and no import. Otherwise the title is the file name without its folder.
SPrjToken* CB3DProject::OpenDocument(int32_t kind, const QString& path, int32_t driverIndex)
{
    const bool empty = path.isEmpty() || path.startsWith(QLatin1String("**emptydoc**"));
    const QString title = empty ? LoadLangString(927) : QFileInfo(path).fileName();
    SPrjToken* token = New(kind, title, false, true, QStringLiteral("Grafica"));
    if (!token || !token->Document)
        return token;
    // Modules hear of a primary document before the file is imported, so at this point it has none
    // of the file's content.
    if (kind == 1)
        NotifyModules(XMQ_NOTIFY_DOCUMENT_CREATED);
    if (!empty && token->Document->GetCadManager()) {
        token->Document->ImportFile(m_MainWindow, 1, path, driverIndex);
        CCadManager* cad = token->Document->GetCadManager();
        // The cast gives null if that view does not exist or is of another class, and the fit is
        // then left out.
        if (auto* view = dynamic_cast<CGCadView*>(cad->GetViewByName(QStringLiteral("GEMRA_MAIN_VIEW"))))
            view->FitAll(10, 10);
    }
    RefreshProjectTree(true, true);
    return token;
}

SPrjToken* CB3DProject::NewDefaultDocument()
{
    SPrjToken* token = New(1, LoadLangString(10002), false, true, LoadLangString(10001));
    NotifyModules(XMQ_NOTIFY_DOCUMENT_CREATED);
    return token;
}

void CB3DProject::ShowTokenWindow(SPrjToken* token)
{
    if (!token || !token->Window)
        return;
    // Activated first, then shown, then told that everything changed, so it draws the present
    // state of the document.
    if (m_Link.SetActiveChild)
        m_Link.SetActiveChild(token->Window);
    token->ShowWindow();
    if (token->Document)
        token->Document->NotifyWindows(DOCCHANGED_ALL);
}

void CB3DProject::OpenWindow(SPrjToken* token)
{
    if (!token || !token->Document)
        return;
    try {
        // An existing window is used again. If the main window makes none, the token's window
        // stays null and ShowTokenWindow returns without doing anything.
        if (!token->Window && m_Link.CreateCadWindow)
            token->SetWindow(m_Link.CreateCadWindow(token));
        ShowTokenWindow(token);
    } catch (...) {
        ShowException("OpenWindow");
    }
}

void CB3DProject::SetTokenWindow(SPrjToken* token, QObject* window)
{
    if (token)
        token->SetWindow(window);
}

// Marks the main document as modified, so BeforeClose will ask about saving. This comes before the
// close, since the token may be the main document's own and the document could be gone afterwards.
void CB3DProject::CloseToken(SPrjToken* token)
{
    if (CDocument* main = GetMainDocument())
        main->SetModifiedFlag();
    m_Tokens->CloseToken(token);
}

// Also puts the tokens in primary-first order, so token indexes may change with a refresh. Without
// a tree neither the sorting nor the filling takes place.
void CB3DProject::RefreshProjectTree(bool showPane, bool expand)
{
    if (!m_Tree)
        return;
    m_Tokens->SortTokensPrimaryFirst();
    if (m_Link.FillProjectTree)
        m_Link.FillProjectTree(showPane, expand);
}

void CB3DProject::SortTokens()
{
    // The order by name comes first; the refresh then runs its primary-first sort over it.
    m_Tokens->SortTokensByName();
    RefreshProjectTree(false, false);
}

void CB3DProject::RefreshCadWindows()
{
    // Every CAD window once: those of the documents in token order, then the main window's
    // other CAD windows.
    std::vector<QObject*> windows;
    for (int i = 0; SPrjToken* t = m_Tokens->GetToken(i, true); ++i)
        if (t->Window)
            windows.push_back(t->Window.data());
    if (m_Link.CadWindows)
        for (QObject* w : m_Link.CadWindows())
            windows.push_back(w);
    // The same window can come from a token and from the main window's list. Remembering those
    // already handled keeps it from being drawn twice.
    std::vector<QObject*> done;
    for (QObject* w : windows) {
        if (!w || std::find(done.begin(), done.end(), w) != done.end())
            continue;
        done.push_back(w);
        // The main window's own refresh takes precedence; the repaint hook is used only where that
        // is not installed.
        if (m_Link.RefreshCadWindow)
            m_Link.RefreshCadWindow(w);
        else if (const auto& repaint = DocumentHooks().RepaintWindow)
            repaint(w);
    }
}

// Leaves frame untouched when nothing is stored for the document, so a caller can set its defaults
// beforehand.
bool CB3DProject::GetDocumentViewFrame(const CDocument* document, SFrameParams& frame) const
{
    const auto it = m_ViewFrames.find(document);
    if (it == m_ViewFrames.end())
        return false;
    frame = it->second;
    return true;
}

void CB3DProject::SetDocumentViewFrame(const CDocument* document, const SFrameParams& frame)
{
    // The document's address is only a key here, and a later frame replaces the earlier one.
    m_ViewFrames[document] = frame;
}

bool CB3DProject::AnyDocumentModified() const
{
    for (int i = 0; SPrjToken* t = m_Tokens->GetToken(i, true); ++i)
        if (t->Document && t->Document->IsModified())
            return true;
    return false;
}

// A project without a name counts as modified even if nothing was changed, unless onlyWhenNamed is
// set, when it never does. For a named project the documents alone decide.
bool CB3DProject::IsModified(bool onlyWhenNamed) const
{
    if (!m_MainWindow)
        return false;
    if (onlyWhenNamed && !IsNamed())
        return false;
    return AnyDocumentModified() || !IsNamed();
}

// False means the project has to stay open: the user cancelled or the save did not succeed.
// Everything that marks the project as closed comes after the last point where that can happen.
bool CB3DProject::BeforeClose()
{
    if (!m_MainWindow)
        return true;
    // An unnamed project that nobody changed holds nothing to lose: no question for it.
    if (AnyDocumentModified()) {
        const QString name = IsNamed() ? m_FileName : GetDefaultProjectName();
        const int answer =
            brvMsgBox(m_MainWindow, LoadLangMessage(HInstance, 1155, name), QCoreApplication::applicationName(),
                      MB_YESNOCANCEL | MB_ICONQUESTION | MB_TOPMOST);
        if (answer == IDCANCEL)
            return false;
        if (answer == IDYES) {
            // Stays false if the project has no name and no save dialog is installed, so a Yes
            // that could not be carried out keeps the project open.
            bool saved = false;
            if (IsNamed())
                saved = SaveProject();
            else if (m_Link.SaveProjectWithDialog)
                saved = m_Link.SaveProjectWithDialog(this);
            if (!saved)
                return false; // the changes stay in memory and the project stays open
        }
    }
    // After a No this is where the changes are given up: with the flags cleared, a second call
    // does not ask again.
    for (int i = 0; SPrjToken* t = m_Tokens->GetToken(i, true); ++i)
        if (t->Document)
            t->Document->ClearModified();
    // Only a project that is really on disk goes into the recent list; a name whose file does not
    // exist is left out.
    if (IsNamed() && QFileInfo::exists(m_FileName) && m_Link.AddRecentFile)
        m_Link.AddRecentFile(m_FileName);
    RefreshProjectTree(false, false);
    // Modules are told last, when the closing can no longer be cancelled.
    NotifyModules(XMQ_NOTIFY_PROJECT_CLOSING);
    return true;
}

// With create false this only looks, and null means that no progress has been made yet. An object
// once made is kept and used again.
IProgressInterface* CB3DProject::GetProgress(bool create)
{
    // The main window makes the object; without one the work runs without progress.
    if (!m_Progress && create)
        if (const auto& make = DocumentHooks().CreateProgress)
            m_Progress.reset(make());
    return m_Progress.get();
}

void CB3DProject::PrepareProgress()
{
    // An object left from earlier work is reset before its next run; a new one needs no reset.
    // Past this choice m_Progress is never null.
    if (m_Progress) {
        if (const auto& reset = DocumentHooks().ResetProgress)
            reset();
    } else if (!GetProgress(true)) {
        return;
    }
    m_Progress->Begin();
}

// Ends the run but keeps the object for the next PrepareProgress. The destructor calls it as well,
// which does nothing if no progress was ever made.
void CB3DProject::FinishProgress()
{
    if (!m_Progress)
        return;
    // The report is summed up first: cleared before, the user would never see what failed.
    m_Progress->End();
    if (const auto& reset = DocumentHooks().ResetProgress)
        reset();
}

void CB3DProject::ExecuteCommandByName(const QString& name)
{
    // Without the hook the command is dropped silently.
    if (const auto& run = DocumentHooks().ExecuteCommandByName)
        run(m_MainWindow, name);
}
