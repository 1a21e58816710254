// Bringing outside files into the project through the document drivers: the file choice, a file
// as a new document, and a file loaded into a document with the resolution of the point codes
// the document already had.

#include "mainwindow/BaseMainForm.h"

#include "app/core/AppFolders.h"
#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "dialogs/FormImportaLibretto.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/PrjToken.h"
#include "mainwindow/DocDriverNames.h"
#include "mainwindow/MCOpenDialog.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DriversManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GCadView.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/ui/MessageBox.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int FolderProgram = 0;

// The list without its "matchext:" prefix; match tells whether it had one.
QString StripMatchExt(const QString& list, bool& match)
{
    match = list.startsWith(DocDriverNames::MatchExtPrefix);
    return match ? list.mid(DocDriverNames::MatchExtPrefix.size()) : list;
}

bool Names(const QString& list, std::initializer_list<QString> drivers)
{
    for (const QString& name : list.split(u',', Qt::SkipEmptyParts))
        for (const QString& d : drivers)
            if (name.trimmed().compare(d, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

} // namespace

bool TBaseMainForm::ChooseImportFile(const QString& drivers, QString& path)
{
    path.clear();
    CDriversManager* dm = GetDriversManager();
    if (!dm)
        return false;
    dm->ExcludeOrIncludeDrivers(drivers);
    TMCOpenDialog dialog(this);
    dialog.Filter = dm->MakeFilter(CDriversManager::dkImport);
    dialog.Title = LoadLangString(20131).remove(u'&').remove(u'.');
    dialog.FilterIndex = dm->GetDrvIndexByGUID(CDriversManager::dkImport, m_DefaultDrivers[dkImport]) + 1;
    dialog.InitialDir = m_DefaultDirs[dkImport];
    dialog.DefaultExt = QFileInfo(dm->AddFileNameExtension(CDriversManager::dkImport, std::max(dialog.FilterIndex, 1),
                                                           QStringLiteral("dummy.ext")))
                            .suffix();
    if (!dialog.Execute())
        return false;
    path = dialog.FileName;
    m_ImportFilterIndex = dialog.FilterIndex;
    m_DefaultDrivers[dkImport] = dm->GetDrvGUIDByIndex(CDriversManager::dkImport, dialog.FilterIndex - 1);
    const QString folder = QFileInfo(path).absolutePath();
    if (!folder.contains(QStringLiteral("/Temporary Internet Files/")))
        m_DefaultDirs[dkImport] = folder;
    TIniManager* ini = GetIniManager();
    ini->SetIniString(QStringLiteral("Default Directory"), QStringLiteral("Import"), m_DefaultDirs[dkImport]);
    ini->SetIniString(QStringLiteral("Default Driver"), QStringLiteral("Import"),
                      QString::fromStdString(GuidToString(m_DefaultDrivers[dkImport])));
    return true;
}

bool TBaseMainForm::ImportAsNewDocument(const QString& drivers, const QString& givenPath, bool noActivate)
{
    bool match = false;
    const QString list = StripMatchExt(drivers, match);
    QString path = givenPath;
    CDriversManager* dm = GetDriversManager();
    if (!path.isEmpty()) {
        if (dm)
            dm->ExcludeOrIncludeDrivers(list);
    } else {
        match = false;
        if (!ChooseImportFile(list, path)) {
            UpdateCaption();
            RefreshModelList();
            return false;
        }
    }
    int32_t kind = 2;
    CB3DProject* project = GetProject(false);
    const bool hadTokens = project && project->GetTokenCount(true) > 0;
    if (!project) {
        project = GetProject(true);
        kind = 1;
    }
    if (!hadTokens)
        kind = 1;
    if (!project || !dm) {
        UpdateCaption();
        RefreshModelList();
        return true;
    }
    project->SetWorkingFolder(GetAppFolder(FolderProgram));
    SPrjToken* token = nullptr;
    using namespace DocDriverNames;
    if (list.compare(FieldBook, Qt::CaseInsensitive) == 0) {
        if (!dm->SetSelectedByName(CDriversManager::dkImport, FieldBook))
            brvMsgBox(this, LoadLangMessage(HInstance, 1321, path), QCoreApplication::applicationName(),
                      MB_OK | MB_ICONERROR);
        else
            token = project->OpenDocument(
                kind, path, dm->GetDrvIndexByGUID(CDriversManager::dkImport, dm->GetDriverGUID(dm->GetSelected())));
    } else if (hadTokens && kind == 2 && !list.startsWith(u'-') && Names(list, {Gps1, Gps2, Kml, LandXML})) {
        ImportFile(project->GetActiveTokenDocument(), list, noActivate, path);
    } else {
        int index = m_ImportFilterIndex - 1;
        bool found = true;
        if (match) {
            found = dm->SetSelectedByDocFileExt(path, CDriversManager::dkImport);
            index = found ? dm->GetDrvIndexByGUID(CDriversManager::dkImport, dm->GetDriverGUID(dm->GetSelected())) : -1;
        } else {
            found = dm->SetSelectedRel(CDriversManager::dkImport, index);
        }
        if (!found)
            brvMsgBox(this, LoadLangMessage(HInstance, 1321, path), QCoreApplication::applicationName(),
                      MB_OK | MB_ICONERROR);
        else
            token = project->OpenDocument(kind, path, index);
    }
    if (token && token->Document) {
        CDocument* doc = token->Document;
        CCadManager* cad = doc->GetCadManager();
        const QString error = dm->LastErrorText();
        // A document that the file brought nothing into is not kept: only the error remains.
        if (cad && cad->GetEntityCount() == 0) {
            project->CloseToken(token);
            token = nullptr;
            brvMsgBox(this,
                      LoadLangMessage(HInstance, 1322, path,
                                      error.isEmpty() ? QStringLiteral("the file holds nothing to load") : error),
                      QCoreApplication::applicationName(), MB_OK | MB_ICONERROR);
        } else if (!error.isEmpty()) {
            brvMsgBox(this, LoadLangMessage(HInstance, 1323, path, error), QCoreApplication::applicationName(),
                      MB_OK | MB_ICONWARNING);
        }
    }
    if (token)
        if (CDocument* active = GetActiveDocument())
            active->NotifyWindows(7);
    UpdateCaption();
    RefreshModelList();
    return true;
}

namespace {

// The user's choice for the pairs of codes the import met: the new point of each pair and the
// existing one it met.
void ApplyDuplicateChoice(TBaseMainForm* form, CDocument* doc, CCadManager* cad)
{
    TFormImportaLibrettoParams params;
    params.CadManager = cad;
    params.Info = LoadLangMessage(HInstance, 1320, cad->PDupList_GetCount());
    if (!TFormImportaLibretto::Execute(form, params))
        return;
    struct TPair {
        CEntityPoint* E;
        CEntityPoint* D;
    };
    std::vector<TPair> pairs;
    for (int i = 0; i < cad->PDupList_GetCount(); ++i) {
        CEntityPoint* e = cad->PDupList_GetExistPoint(i);
        CEntityPoint* d = cad->PDupList_GetDupPoint(i);
        if (e && d)
            pairs.push_back({e, d});
    }
    auto dropNew = [&] {
        for (const TPair& p : pairs) {
            doc->RenameFieldBookPoint(p.D, p.E->GetCode());
            doc->DeletePointWithFieldBookRecord(p.D);
        }
    };
    if (params.SkipDuplicates) {
        dropNew();
    } else if (params.UpdateExisting) {
        for (const TPair& p : pairs) {
            const QString a = p.E->GetCode();
            const QString b = p.D->GetCode();
            p.E->SetCode(b + u'#');
            p.D->SetCode(a);
            doc->RenameFieldBookPoint(p.E, a);
            doc->DeletePointWithFieldBookRecord(p.E);
        }
    } else if (params.RenameExisting || params.RenameNew) {
        doc->UnselectAll();
        for (const TPair& p : pairs) {
            if (params.RenameExisting) {
                const QString a = p.E->GetCode();
                p.E->SetCode(p.D->GetCode() + u'#');
                p.D->SetCode(a);
                p.E->SetSelected(true);
            } else {
                p.D->SetSelected(true);
            }
        }
        form->ExecuteCommand(nullptr, 3824, reinterpret_cast<intptr_t>(doc));
    } else if (params.JoinAllKnown || params.JoinOnlyKnown) {
        if (params.JoinOnlyKnown)
            doc->FilterSelFieldBookPoints();
        else
            doc->MarkFieldBookPoints(false);
        CStandardRotoTraslaObj object;
        for (const TPair& p : pairs) {
            SRotoTraslaCouple c;
            c.srcEUID = p.D->GetEUID();
            c.srcX = p.D->GetX();
            c.srcY = p.D->GetY();
            c.dstEUID = p.E->GetEUID();
            c.dstX = p.E->GetX();
            c.dstY = p.E->GetY();
            c.weight = 1.0;
            c.residE = -1e100;
            c.residN = -1e100;
            c.residual = 0;
            object.AddCouple(c);
        }
        // The new points go only once they have served the join: a cancelled join keeps them.
        if (form->RotoTranslate(doc, &object))
            dropNew();
    }
}

void ResolveDuplicates(TBaseMainForm* form, CDocument* doc, CCadManager* cad)
{
    ApplyDuplicateChoice(form, doc, cad);
    // Whatever was chosen, also nothing, the drawing's field book catches up with its points.
    if (TSmartRef<IFBDocument> book = fbDocumentFromUID(cad->GetFieldBookDocUID()))
        book->Update(0);
}

} // namespace

bool TBaseMainForm::ImportFile(CDocument* document, const QString& drivers, bool noActivate, const QString& givenPath)
{
    CDriversManager* dm = GetDriversManager();
    if (!dm || !document)
        return false;
    bool match = false;
    const QString list = StripMatchExt(drivers, match);
    using namespace DocDriverNames;
    if (!list.isEmpty() && !list.startsWith(u'-') && Names(list, {Gps1, Gps2, LandXML}) && m_Project)
        if (CDocument* current = m_Project->GetActiveTokenDocument())
            document = current;
    if (m_Project && !noActivate)
        if (SPrjToken* token = m_Project->FindTokenByDocument(document)) {
            BeginUpdate();
            m_Project->OpenWindow(token);
            EndUpdate();
        }
    QString path = givenPath;
    if (path.isEmpty()) {
        match = false;
        if (!ChooseImportFile(list, path))
            return false;
    } else {
        dm->ExcludeOrIncludeDrivers(list);
    }
    CCadManager* cad = document->GetCadManager();
    if (cad) {
        int index = m_ImportFilterIndex - 1;
        const bool found = match ? dm->SetSelectedByDocFileExt(path, CDriversManager::dkImport)
                                 : dm->SetSelectedRel(CDriversManager::dkImport, index);
        if (match && found)
            index = dm->GetDrvIndexByGUID(CDriversManager::dkImport, dm->GetDriverGUID(dm->GetSelected()));
        if (!found) {
            brvMsgBox(this, LoadLangMessage(HInstance, 1321, path), QCoreApplication::applicationName(),
                      MB_OK | MB_ICONERROR);
        } else {
            cad->LockUpdate();
            document->SelectAll();
            const int before = cad->GetEntityCount();
            cad->PDupList_Begin();
            const bool ok = document->ImportFile(this, 4, path, index);
            const QString error = dm->LastErrorText();
            document->InvertSelection();
            cad->UnlockUpdate();
            const bool added = cad->GetEntityCount() > before;
            // An import cannot be undone: the history goes, but only once something came in.
            if (added)
                document->ClearUndo();
            if (!ok)
                brvMsgBox(this, LoadLangMessage(HInstance, 1322, path, error), QCoreApplication::applicationName(),
                          MB_OK | MB_ICONERROR);
            else if (!error.isEmpty())
                brvMsgBox(this, LoadLangMessage(HInstance, 1323, path, error), QCoreApplication::applicationName(),
                          MB_OK | MB_ICONWARNING);
            if (cad->PDupList_GetCount() >= 1)
                ResolveDuplicates(this, document, cad);
            cad->PDupList_End();
            if (auto* view = dynamic_cast<CGCadView*>(cad->GetViewByName(QStringLiteral("GEMRA_MAIN_VIEW"))))
                view->FitAll(10, 10);
        }
    }
    document->NotifyWindows(7);
    RefreshModelList();
    return cad != nullptr;
}
