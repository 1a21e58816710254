#pragma once
// The project the main window has open: its documents and their windows (kept in a
// TDocToGUIMgr), its file name, and the IProject interface that modules and drivers reach. It
// reaches the main window through its TProjectWindowLink (DocumentHooks.h) only.
// Saving and loading the ".gpf" file and the backups beside it are in ProjectFile.cpp.

#include "document/IProject.h"
#include "document/ProjectFileData.h"
#include "document/DocToGUIMgr.h"
#include "document/DocumentHooks.h"
#include "platform/cadengine/FrameParams.h"
#include "platform/storage/VirtualFileSystem.h"

#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class CDocument;
class CDriversManager;
class IXMQProjectHost;
class TProjectTreeManager;
struct IProgressInterface;

class CB3DProject {
public:
    struct TPostponedWindow {
        SPrjToken* token = nullptr;
        bool viewRead = false;
        SFrameParams frame;
    };
    using TPostponedWindowOpenList = std::vector<TPostponedWindow>;

    CB3DProject(CDriversManager* drivers, IXMQProjectHost* modules, TProjectTreeManager* tree);
    ~CB3DProject();
    CB3DProject(const CB3DProject&) = delete;
    CB3DProject& operator=(const CB3DProject&) = delete;

    // ---- main window ----
    void SetMainWindow(QObject* window) { m_MainWindow = window; }
    QObject* GetMainWindow() const { return m_MainWindow; }
    TProjectWindowLink& WindowLink() { return m_Link; }

    // ---- names and settings ----
    static QString GetDefaultProjectName();
    const QString& GetProjectFileName() const { return m_FileName; }
    void SetProjectFileName(const QString& name) { m_FileName = name; }
    bool IsNamed() const { return m_FileName != GetDefaultProjectName(); }
    const QString& GetWorkingFolder() const { return m_WorkingFolder; }
    void SetWorkingFolder(const QString& folder) { m_WorkingFolder = folder; }
    int GetGraphCursor() const { return m_GraphCursor; }
    void SetGraphCursor(int cursor) { m_GraphCursor = cursor; }
    IProject* GetInterface();

    // ---- documents ----
    SPrjToken* New(int32_t kind, const QString& title, bool batch, bool openWindow, const QString& documentName);
    SPrjToken* OpenDocument(int32_t kind, const QString& path, int32_t driverIndex);
    SPrjToken* NewDefaultDocument();
    void OpenWindow(SPrjToken* token);
    void CloseToken(SPrjToken* token);
    CDocument* GetMainDocument() const { return m_Tokens->FindPrimaryDocument(); }
    CDocument* GetActiveTokenDocument() const { return m_Tokens->GetActiveDocument(); }
    void RefreshProjectTree(bool showPane, bool expand);
    void SortTokens();
    bool MoveToken(SPrjToken* token, bool up) { return m_Tokens->MoveToken(token, up); }
    void RefreshCadWindows();
    // The add-on module host the project works with; null without one.
    IXMQProjectHost* GetModuleHost() const { return m_Modules; }
    // Tells every module of the host (notices 1 to 4); nothing without a host.
    void NotifyModules(int32_t code);

    // The frame of a document's main view kept while it has no window (and saved with it).
    bool GetDocumentViewFrame(const CDocument* document, SFrameParams& frame) const;
    void SetDocumentViewFrame(const CDocument* document, const SFrameParams& frame);
    // The registry tells the project that it destroys a document.
    // A document is about to be freed: what the project and the main window hold of it goes.
    void ForgetDocument(const CDocument* document)
    {
        m_ViewFrames.erase(document);
        if (m_Link.DocumentClosing)
            m_Link.DocumentClosing(document);
    }

    // ---- thin forwarders to the registry ----
    TDocToGUIMgr* GetTokenManager() const { return m_Tokens.get(); }
    int GetTokenCount(bool documentsOnly) const { return m_Tokens->GetTokenCount(documentsOnly); }
    SPrjToken* GetToken(int index, bool documentsOnly) const { return m_Tokens->GetToken(index, documentsOnly); }
    SPrjToken* AttachModuleWindow(QObject* w, const QString& name) { return m_Tokens->AttachModuleWindow(w, name); }
    void SetTokenWindow(SPrjToken* token, QObject* window);
    void DetachWindow(QObject* window) { m_Tokens->DetachWindow(window); }
    void ActivateToken(SPrjToken* token) { m_Tokens->SetActiveToken(token); }
    // The title is the token's unique document name; the document name is its module name.
    QString GetTokenTitle(const SPrjToken* token) const { return m_Tokens->GetTokenDocumentName(token); }
    QString GetTokenDocumentName(const SPrjToken* token) const { return m_Tokens->GetTokenModuleName(token); }
    CDocument* GetTokenDocument(const SPrjToken* token) const { return m_Tokens->GetTokenDocument(token); }
    SPrjToken* FindTokenByTitle(const QString& title, const SPrjToken* excluded) const
    {
        return m_Tokens->FindTokenByDocumentName(title, excluded);
    }
    SPrjToken* FindTokenByDocument(const CDocument* d) const { return m_Tokens->FindTokenByDocument(d); }
    SPrjToken* FindTokenByWindow(const QObject* w) const { return m_Tokens->FindTokenByWindow(w); }
    SPrjToken* FindTokenByDocumentAndKind(const CDocument* d, TTokenType k) const
    {
        return m_Tokens->FindTokenByDocumentAndKind(d, k);
    }
    SPrjToken* FindDocumentToken(const CDocument* d) const { return m_Tokens->FindDocumentToken(d); }
    QString MakeUniqueTitle(const QString& title, const SPrjToken* excluded) const
    {
        return m_Tokens->MakeUniqueDocumentName(title, excluded);
    }
    void CloseAllTokens() { m_Tokens->CloseAllTokens(); }

    // ---- closing ----
    // Whether saving would keep something that the file does not hold yet.
    bool IsModified(bool onlyWhenNamed) const;
    // The close path of every project (another project opened, the program closed): when a
    // document holds unsaved changes the user is asked Yes/No/Cancel; Yes saves (with the save
    // dialog when the project has no name). False when the close must not go on.
    bool BeforeClose();

    // ---- file ----
    bool SaveProject();
    bool SaveProjectAs(const QString& path);
    bool LoadProject(const QString& path, bool fieldBookFile, bool quiet);
    bool ReadApplicationData(IStorage* fileSystem, bool quiet, int32_t& appId);
    // Hands the "WMFDataReport" stream, when there is one, to the main window's cadastre object.
    void LoadCadastreData(IStorage* root, bool quiet);
    HRESULT SaveDocument(IStorage* documents, int tokenIndex);
    void LoadDocument(IStorage* documents, const QString& storageName, TPostponedWindowOpenList& postponed,
                      int& problems);
    // The name of a document's storage in the save under way (its title, made unique ignoring
    // case and never empty); the title outside a save.
    QString DocumentStorageName(int tokenIndex) const;
    // Whether the last load or save asked for a new file name.
    bool NeedsNewName() const { return m_NeedsNewName; }
    // Other copies of the program no longer see the project's file open here (at closing).
    void ForgetOpenFile();

    // ---- progress ----
    IProgressInterface* GetProgress(bool create);
    void PrepareProgress();
    void FinishProgress();

private:
    class CProjectInterface;
    bool AnyDocumentModified() const;
    void MakeStorageNames();
    void RepairPointCodes(SPrjToken* token);
    void ExecuteCommandByName(const QString& name);
    void AddChildTokens(SPrjToken* docToken);
    void ShowTokenWindow(SPrjToken* token);
    // The modules' data in the project file (ProjectModules.cpp): each module's own storage
    // "Xmq/<module name>".
    int CountMissingModules(const std::vector<SXmqEntry>& entries) const;
    void LoadModulesData(IStorage* root, bool documentsRead);
    std::vector<SXmqEntry> ModuleEntries() const;
    HRESULT SaveModulesData(IStorage* root, SStorageSnapshot& written);

    std::unique_ptr<TDocToGUIMgr> m_Tokens;
    CDriversManager* m_Drivers;
    IXMQProjectHost* m_Modules;
    TProjectTreeManager* m_Tree;
    QObject* m_MainWindow = nullptr;
    TProjectWindowLink m_Link;
    QString m_WorkingFolder;
    QString m_FileName;
    int m_GraphCursor = 1;
    bool m_NeedsNewName = false;
    // The file this project last read or wrote, and which file it was then: a save over a file
    // that is no longer that one would overwrite work saved there by another program.
    QString m_KnownPath;
    SStgFileIdentity m_KnownIdentity;
    void RememberFile(const QString& path, const SStgFileIdentity& identity);
    std::unique_ptr<CProjectInterface> m_Interface;
    std::unique_ptr<IProgressInterface> m_Progress;
    std::unordered_map<const CDocument*, SFrameParams> m_ViewFrames;
    // What the file holds for the add-on modules: written back unchanged for every module that is
    // not loaded, whose data was not read or whose save failed.
    SStorageSnapshot m_KeptModuleData;
    std::vector<SXmqEntry> m_KeptModuleEntries;
    // The loaded modules did not get their data (a drawing failed to load): theirs is kept too.
    bool m_ModuleDataUnread = false;
    IStorage* m_OpenFileSystem = nullptr;
    IStorage* m_OpenDocuments = nullptr;
    std::vector<QString> m_StorageNames; // during a save, by document token index
};
