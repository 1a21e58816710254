// Saving and loading the project file (".gpf") of CB3DProject.

#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "document/DocumentHooks.h"
#include "document/RotateBackups.h"
#include "document/XMQProjectHost.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/com/CadBulkAllocator.h"
#include "platform/raster/LImage.h"
#include "platform/raster/RasterImage.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The drawing's points needed new codes (drawing, how many, the list).
constexpr int kMsgCodesRepaired = 1130;
// The safety copy of a field book could not be made (file, copy).
constexpr int kMsgOldCopyFailed = 1131;
constexpr int kMsgCadastreDataDamaged = 1341;
// TIN models the drawings held but this program could not read: one (name, why), several (the
// list of "name (why)" lines), and the reason of each kind of damage.
constexpr int kMsgTinUnread = 206706;
constexpr int kMsgTinsUnread = 206707;
constexpr int kMsgTinUnreadLine = 206708;
constexpr int kMsgTinSectionCut = 206709;
constexpr int kMsgTinSectionUnknown = 206710;
constexpr int kMsgTinMeshRefused = 206711;
// Raster images whose picture file could not be read: one (its file), several (the list).
constexpr int kMsgImageFileUnread = 102239;
constexpr int kMsgImageFilesUnread = 102240;
// The file was changed elsewhere since this session read or wrote it: overwrite it? (file)
constexpr int kMsgChangedElsewhere = 1160;
// The file is read-only: nothing saved (file).
constexpr int kMsgReadOnlyFile = 1161;
// The backup could not be made: nothing saved (backup, folder, why, file), and the whys.
constexpr int kMsgBackupFailed = 1162;
constexpr int kMsgWhyFolderDenied = 1163;
constexpr int kMsgWhyReadOnlyDisk = 1164;
constexpr int kMsgWhyDiskFull = 1165;
constexpr int kMsgWhySystemError = 1166;
// The save failed, and why (file, why): the disk full.
constexpr int kMsgSaveFailedWhy = 1179;
// A drawing that could not be read (drawing, project, why), and the whys by load error.
constexpr int kMsgDrawingUnread = 1167;
constexpr int kMsgDrawingLinksDamaged = 1191;
constexpr int kMsgDrawingWhyRead = 1168;
constexpr int kMsgDrawingWhyTruncated = 1169;
constexpr int kMsgDrawingWhyCorrupt = 1170;
constexpr int kMsgDrawingWhyNewer = 1171;
constexpr int kMsgDrawingWhyMemory = 1172;
constexpr int kMsgDrawingWhyNotDrawing = 1173;
constexpr int kMsgDrawingWhyUnknown = 1174;
constexpr int kMsgDrawingWhyOlderForm = 1178;
// After unread drawings: the project is saved under a new name, with the dialog now / later.
constexpr int kMsgSaveDialogFollows = 1175;
constexpr int kMsgNewNameNeeded = 1176;
// The project is open in another copy of the program: open it anyway? (file)
constexpr int kMsgOpenElsewhere = 1177;

const char16_t* W(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

// The points of the document's clouds; a cloud that cannot be read stays empty and is reported.
void LoadPointClouds(IStorage* documentStorage, CCadManager* cad, IProgressInterface* progress, int& problems)
{
    uint32_t type = 0;
    TSmartRef<IStorage> clouds;
    if (documentStorage->ElementExists(PRJ_POINTCLOUDS, &type) != S_OK || type != STGTY_STORAGE ||
        FAILED(documentStorage->OpenStorage(PRJ_POINTCLOUDS, STGM_READ_EXCLUSIVE, clouds.Put())))
        return;
    cad->LockUpdate();
    if (cad->LoadPointCloudsFromStorage(clouds.Get(), LoadLangString(1020), LoadLangString(925), progress) != S_OK)
        ++problems;
    cad->UnlockUpdate();
}

QString AppTitle()
{
    return QCoreApplication::applicationName();
}

// A warning of the project's loading and saving, over the main window.
void ShowWarning(QObject* owner, const QString& text)
{
    brvMsgBox(owner, text, AppTitle(), MB_OK | MB_ICONWARNING | MB_TOPMOST);
}

// The models of the drawing that could not be read, as (name, why) for the user.
void CollectUnreadTins(CCadManager* cad, std::vector<std::pair<QString, QString>>& out)
{
    if (cad->GetEntityCountByType(ECadObjType::Triangles) == 0)
        return; // no walk of a big drawing without models
    for (CCadEntity* e = cad->FirstEntityObj(); e; e = cad->NextEntityObj(e)) {
        if (e->GetObjectID() != ECadObjType::Triangles)
            continue;
        auto* tin = static_cast<CEntityTriangles*>(e);
        if (tin->GetModelLoadErrorKind() == CEntityTriangles::ELoadError::None)
            continue;
        int why = kMsgTinMeshRefused;
        if (tin->GetModelLoadErrorKind() == CEntityTriangles::ELoadError::SectionCut)
            why = kMsgTinSectionCut;
        else if (tin->GetModelLoadErrorKind() == CEntityTriangles::ELoadError::UnknownSection)
            why = kMsgTinSectionUnknown;
        const QString name = tin->GetName().isEmpty() ? tin->GetCode() : tin->GetName();
        out.emplace_back(name, LoadLangString(why));
        qWarning().noquote() << QStringLiteral("TIN model \"%1\" not read: %2").arg(name, tin->GetModelLoadError());
    }
}

// The place of an image's file: a relative name is the project folder's; an absolute one (a
// Windows one too) is taken as it is, also when a file of that name lies beside the project.
QString ImageFilePlace(const QString& stored, const QString& projectFolder)
{
    const bool windowsAbsolute = stored.size() > 2 && stored[1] == u':' && (stored[2] == u'\\' || stored[2] == u'/');
    if (QDir::isAbsolutePath(stored) || windowsAbsolute || stored.startsWith(QLatin1String("\\\\")))
        return stored;
    return QDir(projectFolder).filePath(stored);
}

// The project keeps only the path of an image: its picture is read again from the file, once
// for all the images that show it. The places that could not be read are added to unread.
void ReloadImagePictures(CCadManager* cad, const QString& projectFolder, QHash<QString, uint32_t>& read,
                         QStringList& unread)
{
    if (cad->GetEntityCountByType(ECadObjType::Image) == 0)
        return; // no walk of a big drawing without images
    cad->LockUpdate();
    for (CCadEntity* e = cad->FirstEntityObjByType(EWalkClass::Image); e;
         e = cad->NextEntityObjByType(e, EWalkClass::Image)) {
        if (e->GetObjectID() != ECadObjType::Image)
            continue;
        auto* image = static_cast<CEntityImage*>(e);
        const QString place = image->GetFileName().isEmpty()
                                  ? QString()
                                  : QDir::cleanPath(ImageFilePlace(image->GetFileName(), projectFolder));
        auto known = read.find(place);
        if (known == read.end()) {
            uint32_t handle = 0;
            TSmartRef<KImgMgr::ILImage> picture;
            if (!place.isEmpty() && QFileInfo(place).isFile() && SUCCEEDED(imgLoadFromFile(place, picture.Put())))
                handle = picture->ShareHandle();
            known = read.insert(place, handle);
            if (!handle) {
                const QString shown = place.isEmpty() ? (image->GetName().isEmpty() ? image->GetCode() : image->GetName())
                                                      : QDir::toNativeSeparators(place);
                unread << shown;
                qWarning().noquote() << QStringLiteral("Image file not read: %1").arg(shown);
            }
        }
        if (!known.value())
            continue; // the frame stays, crossed
        gcIMAGEPARAMS2 params;
        image->GetParamsEx(&params);
        params.hImage = known.value(); // the entity takes a reference of its own
        image->SetParamsEx(&params);
    }
    cad->UnlockUpdate();
}

QString AbsolutePath(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// Whether the file at path may not be written by this user. root may write any file, so a file
// without any write bit counts as read-only too: its owner made it so.
bool IsReadOnlyFile(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::access(QFile::encodeName(path).constData(), W_OK) != 0 && errno != ENOENT;
}

QString BackupFailureReason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return LoadLangString(kMsgWhyFolderDenied);
    case EROFS:
        return LoadLangString(kMsgWhyReadOnlyDisk);
    case ENOSPC:
    case EDQUOT:
        return LoadLangString(kMsgWhyDiskFull);
    default:
        return LoadLangMessage(HInstance, kMsgWhySystemError, QString::number(error),
                               QString::fromLocal8Bit(std::strerror(error)));
    }
}

// Why a drawing did not load, in words, from the load's result and error number.
QString DrawingLoadReason(int32_t result, int32_t error)
{
    if (result == gcLOAD_OLDERFORM)
        return LoadLangString(kMsgDrawingWhyOlderForm);
    switch (error) {
    case gcLOADERR_READ:
        return LoadLangString(kMsgDrawingWhyRead);
    case gcLOADERR_TRUNCATED:
        return LoadLangString(kMsgDrawingWhyTruncated);
    case gcLOADERR_CORRUPT:
        return LoadLangString(kMsgDrawingWhyCorrupt);
    case gcLOADERR_NEWER:
        return LoadLangString(kMsgDrawingWhyNewer);
    case gcLOADERR_MEMORY:
        return LoadLangString(kMsgDrawingWhyMemory);
    case gcLOADERR_NOTDRAWING:
        return LoadLangString(kMsgDrawingWhyNotDrawing);
    default:
        return LoadLangMessage(HInstance, kMsgDrawingWhyUnknown, QString::asprintf("E%04d", int(error)));
    }
}

// While a project loads, the drawings that could not be read are told in one message at its end
// (with what happens next); a drawing read on its own is told at once.
QStringList* g_unreadDrawings = nullptr;
// The drawings read whole but with groups or references closed on themselves (told once at the
// end of the project's load).
QStringList* g_linkFaultDrawings = nullptr;

// The wait cursor for the length of a save or load.
struct TWaitCursor {
    TWaitCursor()
    {
        if (DocumentHooks().ShowBusy)
            DocumentHooks().ShowBusy(true);
    }
    ~TWaitCursor()
    {
        if (DocumentHooks().ShowBusy)
            DocumentHooks().ShowBusy(false);
    }
};

// "<path>.old", or the first of "<path>.old1", "<path>.old2", ... that does not exist, so an
// earlier copy is never overwritten.
QString FreeOldCopyName(const QString& path)
{
    QString name = path + QStringLiteral(".old");
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = path + QStringLiteral(".old%1").arg(n);
    return name;
}

} // namespace

QString CB3DProject::DocumentStorageName(int tokenIndex) const
{
    if (tokenIndex >= 0 && size_t(tokenIndex) < m_StorageNames.size())
        return m_StorageNames[size_t(tokenIndex)];
    SPrjToken* token = GetToken(tokenIndex, true);
    return token ? token->DocumentName : QString();
}

void CB3DProject::MakeStorageNames()
{
    // The storage replaces an element of the same name (ignoring case), so every document of the
    // save gets a name no other one has; the title is kept where it is free already. An empty
    // title is no valid element name.
    m_StorageNames.clear();
    QSet<QString> taken;
    for (int i = 0; SPrjToken* t = GetToken(i, true); ++i)
        if (!t->DocumentName.isEmpty())
            taken.insert(t->DocumentName.toCaseFolded());
    QSet<QString> given;
    for (int i = 0; SPrjToken* t = GetToken(i, true); ++i) {
        QString base = t->DocumentName;
        if (base.isEmpty()) {
            base = LoadLangString(927);
            if (base.isEmpty())
                base = QStringLiteral("Grafica");
        }
        QString name = base;
        // A clash with a later title too is avoided, so that the later one keeps its own.
        bool free =
            !given.contains(name.toCaseFolded()) && (name == t->DocumentName || !taken.contains(name.toCaseFolded()));
        for (int n = 1; !free; ++n) {
            name = base + u'_' + QString::number(n);
            free = !given.contains(name.toCaseFolded()) && !taken.contains(name.toCaseFolded());
        }
        given.insert(name.toCaseFolded());
        m_StorageNames.push_back(name);
    }
}

void CB3DProject::RepairPointCodes(SPrjToken* token)
{
    // Look-ups by code need unique codes. A point renamed is a change the file does not hold
    // yet: the document asks to be saved, and the user learns which points got which code.
    // A drawing saved with its codes unique says so inside its checksum, and has not changed
    // since: no million codes sorted to find nothing.
    CCadManager* cad = token->Document->GetCadManager();
    if (cad->CodesKnownUnique())
        return;
    std::vector<CCadManager::SCodeRename> renames;
    if (cad->MakeUniqueCode(&renames) == 0)
        return;
    token->Document->SetModifiedFlag();
    constexpr size_t kListed = 20;
    QStringList lines;
    for (size_t i = 0; i < renames.size() && i < kListed; ++i)
        lines << QStringLiteral("\"%1\" -> \"%2\"").arg(renames[i].OldCode, renames[i].NewCode);
    if (renames.size() > kListed)
        lines << QStringLiteral("...");
    ShowWarning(m_MainWindow, LoadLangMessage(HInstance, kMsgCodesRepaired, token->DocumentName,
                                              QString::number(renames.size()), lines.join(u'\n')));
}

// The project now knows path as the file it read or wrote; the mark of the file it knew before
// goes, so that other programs do not see that one open here any longer.
void CB3DProject::RememberFile(const QString& path, const SStgFileIdentity& identity)
{
    const QString absolute = AbsolutePath(path);
    if (!m_KnownPath.isEmpty() && m_KnownPath != absolute)
        StgUnmarkFileOpen(W(m_KnownPath));
    m_KnownPath = absolute;
    m_KnownIdentity = identity;
    StgMarkFileOpen(W(absolute));
}

void CB3DProject::ForgetOpenFile()
{
    if (!m_KnownPath.isEmpty())
        StgUnmarkFileOpen(W(m_KnownPath));
    m_KnownPath.clear();
    m_KnownIdentity = {};
}

bool CB3DProject::SaveProjectAs(const QString& path)
{
    m_FileName = path;
    const bool ok = SaveProject();
    RefreshProjectTree(false, false);
    return ok;
}

HRESULT CB3DProject::SaveDocument(IStorage* documents, int tokenIndex)
{
    SPrjToken* token = m_Tokens->GetToken(tokenIndex, true);
    if (!documents || !token || !token->Document)
        return S_OK;
    CDocument* document = token->Document;
    const QString name = DocumentStorageName(tokenIndex);
    // Creating an element that exists replaces it: a second document under one name would take
    // the first one's place in the file.
    uint32_t existing = 0;
    if (const HRESULT found = documents->ElementExists(W(name), &existing); found != S_FALSE)
        return FAILED(found) ? found : STG_E_FILEALREADYEXISTS;
    TSmartRef<IStorage> storage;
    if (HRESULT hr = documents->CreateStorage(W(name), STGM_CREATE_WRITE_EXCLUSIVE, storage.Put()); FAILED(hr))
        return hr;

    SProjectData data;
    data.moduleName = token->ModuleName;
    data.windowOpen = token->Window != nullptr;
    data.docType = document->GetKind();
    CCadManager* cad = document->GetCadManager();
    if (cad) {
        if (CEntityTriangles* t = cad->GetActiveTriangles())
            data.trgSelected = int32_t(t->GetEUID());
        else if (CEntityPointCloud* c = cad->GetActivePointCloud())
            data.trgSelected = int32_t(c->GetEUID());
    }
    if (!(token->Window && m_Link.GetViewFrame && m_Link.GetViewFrame(token->Window, data.frame)))
        GetDocumentViewFrame(document, data.frame);
    if (HRESULT hr = WriteProjectData(storage.Get(), data); FAILED(hr))
        return hr;

    // The drawing's stream is named first and written last: written straight into the file, its
    // rows are made where they were when it was written in memory and stored as it was let go,
    // after the point clouds, so the file is the same.
    TSmartRef<IStream> cadData;
    if (HRESULT hr = storage->CreateStream(PRJ_CADDATA, STGM_CREATE_WRITE_EXCLUSIVE, cadData.Put()); FAILED(hr))
        return hr;
    TSmartRef<IStorage> clouds;
    if (HRESULT hr = storage->CreateStorage(PRJ_POINTCLOUDS, STGM_CREATE_WRITE_EXCLUSIVE, clouds.Put()); FAILED(hr))
        return hr;
    if (cad)
        if (HRESULT hr = cad->SavePointCloudsToStorage(clouds.Get(), LoadLangString(1020), LoadLangString(926),
                                                       GetProgress(false));
            FAILED(hr))
            return hr;
    if (cad) {
        cad->SaveToStream(TGemraFileFilter{}, LoadLangString(1020), LoadLangString(1021), GetProgress(false),
                          cadData.Get());
        if (FAILED(cad->GetLastSaveResult()))
            return cad->GetLastSaveResult();
    }
    if (IProgressInterface* p = GetProgress(false))
        p->End();
    return S_OK;
}

bool CB3DProject::SaveProject()
{
    TWaitCursor wait;
    // The big blocks the save gives back serve its later steps, and go back to the system at its end.
    const SCadBulkKeep keep;
    // Nothing is written, and no backup moved, over a file that must not be replaced: the project
    // stays open and modified, and "Save as" can put it elsewhere.
    if (IsReadOnlyFile(m_FileName)) {
        ShowWarning(m_MainWindow, LoadLangMessage(HInstance, kMsgReadOnlyFile, m_FileName));
        return false;
    }
    // Another copy of the program (or another program) may have saved the file since this
    // session read or wrote it: the last save would silently win, so the user decides.
    if (!m_KnownPath.isEmpty() && m_KnownPath == AbsolutePath(m_FileName)) {
        const SStgFileIdentity now = StgGetFileIdentity(W(m_KnownPath));
        if (now.exists && now != m_KnownIdentity &&
            brvMsgBox(m_MainWindow, LoadLangMessage(HInstance, kMsgChangedElsewhere, m_FileName), AppTitle(),
                      MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_TOPMOST) != IDYES)
            return false;
    }
    // A save without its backup is not made: the file on disk stays the one backup there is.
    // The backups rotate only once the new file is whole, just before it takes the project's
    // place; what would stop them is told before anything is written.
    SBackupFailure backup;
    bool backupFailed = !CanRotateBackups(m_FileName, &backup);
    const auto tellBackupFailure = [&] {
        const QFileInfo slot(backup.target);
        ShowWarning(m_MainWindow, LoadLangMessage(HInstance, kMsgBackupFailed, slot.fileName(),
                                                  QDir::toNativeSeparators(slot.absolutePath()),
                                                  BackupFailureReason(backup.error), m_FileName));
    };
    if (backupFailed) {
        tellBackupFailure();
        return false;
    }
    PrepareProgress();

    HRESULT hr = S_OK;
    TSmartRef<IStorage> root;
    const QString projectFile = m_FileName;
    hr = StgCreateVirtualFileSystem(W(m_FileName), PROJECT_FILE_CLASS, root.Put(), [&]() -> HRESULT {
        backupFailed = !RotateBackups(projectFile, &backup);
        return backupFailed ? STG_E_ACCESSDENIED : S_OK;
    });
    m_OpenFileSystem = root.Get();
    if (SUCCEEDED(hr)) {
        SApplicationData app;
        app.appVersion = QCoreApplication::applicationVersion();
        if (app.appVersion.isEmpty())
            app.appVersion = QStringLiteral("n/d");
        app.modules = ModuleEntries();
        hr = WriteApplicationData(root.Get(), app);
    }
    if (SUCCEEDED(hr)) {
        TSmartRef<IStorage> documents;
        hr = root->CreateStorage(PRJ_DOCUMENTS, STGM_CREATE_WRITE_EXCLUSIVE, documents.Put());
        m_OpenDocuments = documents.Get();
        MakeStorageNames();
        // One document that fails does not keep the others from being written (and reported).
        for (int i = 0; documents && i < GetTokenCount(true); ++i) {
            HRESULT docResult;
            try {
                docResult = SaveDocument(documents.Get(), i);
            } catch (...) {
                docResult = E_FAIL;
            }
            if (FAILED(docResult)) {
                if (IProgressInterface* p = GetProgress(false))
                    p->AddReportLine(1, W(LoadLangMessage(HInstance, 1303, GetTokenTitle(GetToken(i, true)))));
                if (SUCCEEDED(hr))
                    hr = docResult;
            }
        }
        m_OpenDocuments = nullptr;
        m_StorageNames.clear();
    }
    if (SUCCEEDED(hr) && m_Link.HasCadastreObject && m_Link.HasCadastreObject() && m_Link.SaveCadastreData) {
        TSmartRef<IStream> report;
        hr = root->CreateStream(PRJ_WMFDATAREPORT, STGM_CREATE_WRITE_EXCLUSIVE, report.Put());
        if (SUCCEEDED(hr))
            hr = m_Link.SaveCadastreData(report.Get());
    }
    SStorageSnapshot writtenModuleData;
    if (SUCCEEDED(hr))
        hr = SaveModulesData(root.Get(), writtenModuleData);
    if (SUCCEEDED(hr)) {
        if (TSmartRef<IStgCommit> commit = root.As<IStgCommit>())
            hr = commit->Commit(1);
    }
    m_OpenFileSystem = nullptr;
    root.Reset(); // an uncommitted file system leaves the old project untouched

    if (FAILED(hr) && backupFailed) {
        tellBackupFailure();
    } else if (FAILED(hr)) {
        const QString text = hr == STG_E_MEDIUMFULL
                                 ? LoadLangMessage(HInstance, kMsgSaveFailedWhy, m_FileName, BackupFailureReason(ENOSPC))
                                 : LoadLangMessage(HInstance, 1110, m_FileName);
        brvMsgBox(m_MainWindow, text, AppTitle(), MB_OK | MB_ICONERROR | MB_TOPMOST);
    } else {
        // Only a save that reached the disk makes the history unnecessary: after a failed save the
        // documents stay modified, so closing still asks.
        for (int i = 0; SPrjToken* t = GetToken(i, true); ++i)
            if (t->Document) {
                t->Document->ClearUndo();
                t->Document->ClearModified();
            }
        m_NeedsNewName = false;
        m_KeptModuleData = std::move(writtenModuleData);
        RememberFile(m_FileName, StgGetFileIdentity(W(AbsolutePath(m_FileName))));
    }
    FinishProgress();
    RefreshProjectTree(true, true);
    NotifyModules(XMQ_NOTIFY_PROJECT_SAVED);
    return SUCCEEDED(hr);
}

bool CB3DProject::ReadApplicationData(IStorage* fileSystem, bool quiet, int32_t& appId)
{
    appId = 0;
    if (!fileSystem)
        return true;
    SApplicationData app;
    const HRESULT hr = ::ReadApplicationData(fileSystem, app);
    if (hr != S_OK) {
        // Damaged or missing alike: a project without it cannot be one this program wrote, and
        // the user is told why nothing opened.
        brvMsgBox(m_MainWindow, LoadLangMessage(HInstance, 1157, m_FileName), AppTitle(),
                  MB_OK | MB_ICONERROR | MB_TOPMOST);
        return false;
    }
    appId = app.appId;
    const int missing = CountMissingModules(app.modules);
    m_KeptModuleEntries = app.modules;
    bool result = true;
    if (app.appVersionNumber > PROJECT_APP_VERSION_NUMBER) {
        brvMsgBox(m_MainWindow, LoadLangMessage(HInstance, 1153, m_FileName), AppTitle(),
                  MB_OK | MB_ICONERROR | MB_TOPMOST);
        result = false;
    }
    if (result && !quiet && missing > 0) {
        if (brvMsgBox(m_MainWindow, LoadLangMessage(HInstance, 1154, m_FileName), AppTitle(),
                      MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDNO)
            result = false;
    }
    return result;
}

void CB3DProject::LoadDocument(IStorage* documents, const QString& storageName, TPostponedWindowOpenList& postponed,
                               int& problems)
{
    TSmartRef<IStorage> storage;
    if (!documents || FAILED(documents->OpenStorage(W(storageName), STGM_READ_EXCLUSIVE, storage.Put())))
        return;
    SProjectData data;
    if (FAILED(ReadProjectData(storage.Get(), data))) {
        ++problems;
        return;
    }
    uint32_t type = 0;
    if (storage->ElementExists(PRJ_CADDATA, &type) != S_OK || type != STGTY_STREAM)
        return;
    SPrjToken* token = New(data.docType, storageName, true, false, data.moduleName);
    if (!token || !token->Document)
        return;
    if (data.windowOpen)
        postponed.push_back({token, data.viewRead, data.frame});
    if (data.viewRead)
        SetDocumentViewFrame(token->Document, data.frame);
    CCadManager* cad = token->Document->GetCadManager();
    if (!cad)
        return;
    TSmartRef<IStream> stream;
    int32_t result = gcLOAD_ERROR;
    if (SUCCEEDED(storage->OpenStream(PRJ_CADDATA, STGM_READ_EXCLUSIVE, stream.Put()))) {
        cad->LockUpdate();
        result = cad->LoadFromStream(TGemraFileFilter{}, LoadLangString(1020), LoadLangString(1022), GetProgress(false),
                                     stream.Get());
        cad->UnlockUpdate();
    }
    if (result != gcLOAD_OK) {
        // A drawing that cannot be read (the older form included: there is no loader for it)
        // stays in the project empty, and the user is told which drawing and why.
        const QString line = LoadLangMessage(HInstance, kMsgDrawingUnread, storageName, m_FileName,
                                             DrawingLoadReason(result, cad->GetLoadErrorNumber()));
        qWarning().noquote() << QStringLiteral("Drawing \"%1\" not read: load result %2, error %3")
                                    .arg(storageName)
                                    .arg(result)
                                    .arg(cad->GetLoadErrorNumber());
        if (g_unreadDrawings)
            g_unreadDrawings->append(line);
        else
            brvMsgBox(m_MainWindow, line, AppTitle(), MB_OK | MB_ICONERROR | MB_TOPMOST);
        ++problems;
    } else {
        if (g_linkFaultDrawings && CadCountLinkFaults(*cad) > 0)
            g_linkFaultDrawings->append(storageName);
        LoadPointClouds(storage.Get(), cad, GetProgress(false), problems);
    }
    if (result == gcLOAD_OK && data.trgSelected != 0) {
        CBaseEntity* e = cad->FindEntityByEUID(uint32_t(data.trgSelected));
        if (e && e->GetObjectID() == ECadObjType::Triangles)
            cad->SetActiveTriangles(static_cast<CEntityTriangles*>(e));
        else if (e && e->GetObjectID() == ECadObjType::PointCloud)
            cad->SetActivePointCloud(static_cast<CEntityPointCloud*>(e));
    }
    if (IProgressInterface* p = GetProgress(false))
        p->End();
}

void CB3DProject::LoadCadastreData(IStorage* root, bool quiet)
{
    uint32_t type = 0;
    TSmartRef<IStream> report;
    if (!m_Link.LoadCadastreData || root->ElementExists(PRJ_WMFDATAREPORT, &type) != S_OK || type != STGTY_STREAM ||
        FAILED(root->OpenStream(PRJ_WMFDATAREPORT, STGM_READ_EXCLUSIVE, report.Put())))
        return;
    // The rest of the project is usable without the cadastre data: the load goes on, and says
    // once that this part was not read whole.
    if (m_Link.LoadCadastreData(GetMainDocument(), report.Get()) != 0 && !quiet)
        ShowWarning(m_MainWindow, LoadLangString(kMsgCadastreDataDamaged));
}

bool CB3DProject::LoadProject(const QString& path, bool fieldBookFile, bool quiet)
{
    TWaitCursor wait;
    // The big blocks the load gives back serve its later steps, and go back to the system at its end.
    const SCadBulkKeep keep;
    m_NeedsNewName = false;
    // The file as it is before it is read: a save by another program during the load shows as a
    // change at this session's next save.
    const SStgFileIdentity readIdentity = StgGetFileIdentity(W(AbsolutePath(path)));
    TSmartRef<IStorage> root;
    const HRESULT opened = StgOpenVirtualFileSystem(W(path), PROJECT_FILE_CLASS, root.Put());
    if (FAILED(opened)) {
        TSmartRef<IStorage> other;
        if (!fieldBookFile && SUCCEEDED(StgOpenVirtualFileSystem(W(path), FIELDBOOK_FILE_CLASS, other.Put()))) {
            // A field book under a project's name is not read as a project, and the user is told.
            other.Reset();
            brvMsgBox(m_MainWindow, LoadLangMessage(HInstance, 1157, path), AppTitle(),
                      MB_OK | MB_ICONERROR | MB_TOPMOST);
            return false;
        }
        if (fieldBookFile && m_MainWindow) {
            brvMsgBox(m_MainWindow, LoadLangMessage(HInstance, 1011, path), AppTitle(),
                      MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
            // An earlier copy is kept: the new one takes the next free name. Without its safety
            // copy the import does not start.
            const QString oldCopy = FreeOldCopyName(path);
            if (!QFile::copy(path, oldCopy)) {
                brvMsgBox(m_MainWindow, LoadLangMessage(HInstance, kMsgOldCopyFailed, path, oldCopy), AppTitle(),
                          MB_OK | MB_ICONERROR | MB_TOPMOST);
                return false;
            }
            if (!m_Link.ImportFieldBook || !m_Link.ImportFieldBook(path))
                return false;
            m_FileName = GetDefaultProjectName();
            m_NeedsNewName = true;
        } else {
            // A file that is not a project is never adopted as the project's file: saving would
            // overwrite it.
            const int id = opened == STG_E_DOCFILECORRUPT || opened == STG_E_NEWERFORMAT ? 1157 : 1156;
            brvMsgBox(m_MainWindow, LoadLangMessage(HInstance, id, path), AppTitle(),
                      MB_OK | MB_ICONERROR | MB_TOPMOST);
            return false;
        }
    } else {
        // The name is adopted only once the file is known to be one this program reads: a later
        // save must not overwrite a file that was refused.
        // Another copy that has the project open would overwrite what this one saves, and the
        // other way round: the user is told, and may open it all the same (every save then asks
        // before it overwrites a file changed elsewhere). This program's own mark does not count.
        if (!quiet) {
            if (m_KnownPath == AbsolutePath(path))
                StgUnmarkFileOpen(W(m_KnownPath));
            if (StgIsFileOpenElsewhere(W(path)) &&
                brvMsgBox(m_MainWindow, LoadLangMessage(HInstance, kMsgOpenElsewhere, path), AppTitle(),
                          MB_YESNO | MB_ICONWARNING | MB_TOPMOST) != IDYES)
                return false;
        }
        const QString previousName = m_FileName;
        m_FileName = path; // the messages of the checks name the file
        PrepareProgress();
        int32_t appId = 0;
        if (!ReadApplicationData(root.Get(), quiet, appId)) {
            m_FileName = previousName;
            root.Reset();
            FinishProgress();
            return false;
        }
        // The structure is checked before anything is adopted: a project whose documents or
        // module data cannot be placed would open empty, and its next save would lose them.
        SStorageSnapshot moduleData;
        if (!HasProjectStructure(root.Get()) || !TakeModuleData(root.Get(), moduleData)) {
            brvMsgBox(m_MainWindow, LoadLangMessage(HInstance, 1157, path), AppTitle(),
                      MB_OK | MB_ICONERROR | MB_TOPMOST);
            m_FileName = previousName;
            root.Reset();
            FinishProgress();
            return false;
        }
        m_OpenFileSystem = root.Get();
        TSmartRef<IStorage> documents;
        int problems = 0;
        TPostponedWindowOpenList postponed;
        QStringList unreadDrawings;
        QStringList linkFaultDrawings;
        if (SUCCEEDED(root->OpenStorage(PRJ_DOCUMENTS, STGM_READ_EXCLUSIVE, documents.Put()))) {
            m_OpenDocuments = documents.Get();
            std::vector<SStgElement> elements;
            documents->EnumElements(elements);
            g_unreadDrawings = &unreadDrawings;
            g_linkFaultDrawings = &linkFaultDrawings;
            for (const SStgElement& e : elements)
                if (e.type == STGTY_STORAGE)
                    LoadDocument(documents.Get(), QString::fromStdU16String(e.name), postponed, problems);
            g_unreadDrawings = nullptr;
            g_linkFaultDrawings = nullptr;
            m_OpenDocuments = nullptr;
        }
        for (const TPostponedWindow& w : postponed) {
            if (!w.viewRead || !w.token->Document || !w.token->Document->GetCadManager())
                continue;
            OpenWindow(w.token);
            if (w.token->Window && m_Link.SetViewFrame)
                m_Link.SetViewFrame(w.token->Window, w.frame);
        }
        // Such a drawing is shown as far as it can be: the user learns that the file is damaged.
        if (!quiet && !linkFaultDrawings.isEmpty())
            ShowWarning(m_MainWindow, LoadLangMessage(HInstance, kMsgDrawingLinksDamaged, path,
                                                      linkFaultDrawings.join(QStringLiteral(", "))));
        // The modules' data is kept whatever happened to the documents, so that a later save
        // gives it back unchanged.
        m_KeptModuleData = std::move(moduleData);
        LoadModulesData(root.Get(), problems == 0);
        LoadCadastreData(root.Get(), quiet);
        // A model that could not be read is empty in this session but its section is saved back
        // as it was: the project keeps its name, and the user is told once which models these are.
        std::vector<std::pair<QString, QString>> unread;
        for (int i = 0; SPrjToken* t = GetToken(i, true); ++i)
            if (t->Document && t->Document->GetCadManager())
                CollectUnreadTins(t->Document->GetCadManager(), unread);
        if (!quiet && unread.size() == 1) {
            ShowWarning(m_MainWindow, LoadLangMessage(HInstance, kMsgTinUnread, unread[0].first, unread[0].second));
        } else if (!quiet && unread.size() > 1) {
            QStringList lines;
            for (const auto& [name, why] : unread)
                lines << LoadLangMessage(HInstance, kMsgTinUnreadLine, name, why);
            ShowWarning(m_MainWindow, LoadLangMessage(HInstance, kMsgTinsUnread, lines.join(u'\n')));
        }
        // The images' pictures are not in the project: each is read again from its file. An
        // image whose file is gone keeps its frame, and the user is told once which files.
        QHash<QString, uint32_t> pictures;
        QStringList unreadImages;
        for (int i = 0; SPrjToken* t = GetToken(i, true); ++i)
            if (t->Document && t->Document->GetCadManager())
                ReloadImagePictures(t->Document->GetCadManager(), QFileInfo(path).absolutePath(), pictures,
                                    unreadImages);
        for (uint32_t handle : std::as_const(pictures))
            rasterRelease(handle);
        if (!quiet && unreadImages.size() == 1)
            ShowWarning(m_MainWindow, LoadLangMessage(HInstance, kMsgImageFileUnread, unreadImages[0]));
        else if (!quiet && unreadImages.size() > 1)
            ShowWarning(m_MainWindow, LoadLangMessage(HInstance, kMsgImageFilesUnread, unreadImages.join(u'\n')));
        m_OpenFileSystem = nullptr;
        root.Reset();
        RememberFile(path, readIdentity);
        if (problems > 0) {
            // A drawing that did not load stays empty in the project; saving it over the file
            // would lose the drawing the file still holds, so the project needs a new name. The
            // user learns this together with which drawings, before the save dialog comes.
            m_FileName = GetDefaultProjectName();
            m_NeedsNewName = true;
            if (!unreadDrawings.isEmpty()) {
                const int next = m_Link.SaveProjectWithDialog ? kMsgSaveDialogFollows : kMsgNewNameNeeded;
                brvMsgBox(m_MainWindow,
                          unreadDrawings.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n") + LoadLangString(next),
                          AppTitle(), MB_OK | MB_ICONERROR | MB_TOPMOST);
            }
        } else if (appId > PROJECT_APP_ID) {
            brvMsgBox(m_MainWindow, LoadLangMessage(HInstance, 1011, path), AppTitle(),
                      MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
            m_FileName = GetDefaultProjectName();
            m_NeedsNewName = true;
        }
    }
    if (m_NeedsNewName && m_Link.SaveProjectWithDialog)
        m_Link.SaveProjectWithDialog(this);
    for (int i = 0; SPrjToken* t = GetToken(i, true); ++i)
        if (t->Document && t->Document->GetCadManager()) {
            t->Document->GetCadManager()->DeleteLoadEUIDManager();
            RepairPointCodes(t);
        }
    FinishProgress();
    RefreshProjectTree(true, true);
    NotifyModules(XMQ_NOTIFY_PROJECT_LOADED);
    for (const char* name : {"xmq.fldbk.schema.survey.toggle", "xmq.fldbk.schema.pf.toggle",
                             "xmq.fldbk.schema.survey.toggle", "xmq.fldbk.schema.pf.toggle"})
        ExecuteCommandByName(QString::fromLatin1(name));
    return true;
}
