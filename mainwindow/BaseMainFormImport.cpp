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
#include <unordered_set>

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
    // None of the drivers asked for is installed: a file dialog without file types would only
    // lead to a refusal once the user has picked a file.
    if (dialog.Filter.isEmpty()) {
        brvMsgBox(this, LoadLangString(33024), QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
        return false;
    }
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
            brvMsgBox(this, LoadLangMessage(HInstance, 33021, path), QCoreApplication::applicationName(),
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
            brvMsgBox(this, LoadLangMessage(HInstance, 33021, path), QCoreApplication::applicationName(),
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
                      LoadLangMessage(HInstance, 33022, path,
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

CEntityPoint* PointByEUID(CCadManager* cad, uint32_t euid)
{
    CBaseEntity* e = euid ? cad->FindEntityByEUID(euid) : nullptr;
    return e && e->GetObjectID() == ECadObjType::Point ? static_cast<CEntityPoint*>(e) : nullptr;
}

// A pair of the duplicate list by EUIDs: the choice runs commands and dialogs, and a point is
// looked up again each time it is needed.
struct TDupPair {
    uint32_t E; // the point the drawing had
    uint32_t D; // the imported point with its code
};

// The pairs whose two points are there, in list order.
std::vector<TDupPair> DuplicatePairs(CCadManager* cad)
{
    std::vector<TDupPair> pairs;
    for (int i = 0; i < cad->PDupList_GetCount(); ++i) {
        CEntityPoint* e = cad->PDupList_GetExistPoint(i);
        CEntityPoint* d = cad->PDupList_GetDupPoint(i);
        if (e && d)
            pairs.push_back({e->GetEUID(), d->GetEUID()});
    }
    return pairs;
}

// One pair per point of the drawing: where the file repeats a code the drawing had, only its
// first point takes the drawing point's place or name; the others keep the free codes they took.
std::vector<TDupPair> FirstPairPerExisting(const std::vector<TDupPair>& pairs)
{
    std::vector<TDupPair> out;
    std::unordered_set<uint32_t> seen;
    for (const TDupPair& p : pairs)
        if (seen.insert(p.E).second)
            out.push_back(p);
    return out;
}

// The user's choice for the pairs of codes the import met. Answers how many points of the
// drawing the imported ones replaced.
int ApplyDuplicateChoice(TBaseMainForm* form, CDocument* doc, CCadManager* cad)
{
    const std::vector<TDupPair> pairs = DuplicatePairs(cad);
    TFormImportaLibrettoParams params;
    params.CadManager = cad;
    params.Info = LoadLangMessage(HInstance, 1320, int(pairs.size()));
    if (!TFormImportaLibretto::Execute(form, params))
        return 0;
    auto dropNew = [&] {
        for (const TDupPair& p : pairs) {
            CEntityPoint* e = PointByEUID(cad, p.E);
            CEntityPoint* d = PointByEUID(cad, p.D);
            if (!d)
                continue;
            if (e)
                doc->RenameFieldBookPoint(d, e->GetCode());
            doc->DeletePointWithFieldBookRecord(d);
        }
    };
    int replaced = 0;
    if (params.SkipDuplicates) {
        dropNew();
    } else if (params.UpdateExisting) {
        for (const TDupPair& p : FirstPairPerExisting(pairs)) {
            CEntityPoint* e = PointByEUID(cad, p.E);
            CEntityPoint* d = PointByEUID(cad, p.D);
            if (!e || !d)
                continue;
            const QString a = e->GetCode();
            const QString b = d->GetCode();
            e->SetCode(b + u'#');
            d->SetCode(a);
            doc->RenameFieldBookPoint(e, a);
            doc->DeletePointWithFieldBookRecord(e);
            ++replaced;
        }
    } else if (params.RenameExisting || params.RenameNew) {
        doc->UnselectAll();
        const std::vector<TDupPair> chosen = params.RenameExisting ? FirstPairPerExisting(pairs) : pairs;
        for (const TDupPair& p : chosen) {
            CEntityPoint* e = PointByEUID(cad, p.E);
            CEntityPoint* d = PointByEUID(cad, p.D);
            if (!e || !d)
                continue;
            if (params.RenameExisting) {
                const QString a = e->GetCode();
                e->SetCode(d->GetCode() + u'#');
                d->SetCode(a);
                e->SetSelected(true);
            } else {
                d->SetSelected(true);
            }
        }
        form->ExecuteCommand(nullptr, 3824, reinterpret_cast<intptr_t>(doc));
    } else if (params.JoinAllKnown || params.JoinOnlyKnown) {
        if (params.JoinOnlyKnown)
            doc->FilterSelFieldBookPoints();
        else
            doc->MarkFieldBookPoints(false);
        CStandardRotoTraslaObj object;
        for (const TDupPair& p : FirstPairPerExisting(pairs)) {
            CEntityPoint* e = PointByEUID(cad, p.E);
            CEntityPoint* d = PointByEUID(cad, p.D);
            if (!e || !d)
                continue;
            SRotoTraslaCouple c;
            c.srcEUID = p.D;
            c.srcX = d->GetX();
            c.srcY = d->GetY();
            c.dstEUID = p.E;
            c.dstX = e->GetX();
            c.dstY = e->GetY();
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
    return replaced;
}

int ResolveDuplicates(TBaseMainForm* form, CDocument* doc, CCadManager* cad)
{
    const int replaced = ApplyDuplicateChoice(form, doc, cad);
    // Whatever was chosen, also nothing, the drawing's field book catches up with its points.
    if (TSmartRef<IFBDocument> book = fbDocumentFromUID(cad->GetFieldBookDocUID()))
        book->Update(0);
    return replaced;
}

// What the import left in the drawing, for the information line: the points loaded, those that
// hold another code than the file gave them, those left out, and those of the drawing replaced.
QStringList ImportReport(CCadManager* cad, const QString& path, int replaced)
{
    int loaded = 0, leftOut = 0;
    for (const uint32_t euid : cad->PDupList_Imported()) {
        if (PointByEUID(cad, euid))
            ++loaded;
        else
            ++leftOut;
    }
    int renamed = 0;
    for (const CCadManager::SCodeRename& r : cad->PDupList_Renames())
        if (CEntityPoint* p = PointByEUID(cad, r.EUID); p && p->GetCode().compare(r.OldCode, Qt::CaseInsensitive) != 0)
            ++renamed;
    QStringList lines{LoadLangMessage(HInstance, 1324, QFileInfo(path).fileName(), loaded)};
    if (renamed)
        lines << LoadLangMessage(HInstance, 1325, renamed);
    if (leftOut)
        lines << LoadLangMessage(HInstance, 1326, leftOut);
    if (replaced)
        lines << LoadLangMessage(HInstance, 1327, replaced);
    return lines;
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
            brvMsgBox(this, LoadLangMessage(HInstance, 33021, path), QCoreApplication::applicationName(),
                      MB_OK | MB_ICONERROR);
        } else {
            cad->LockUpdate();
            document->SelectAll();
            const int before = cad->GetEntityCount();
            cad->PDupList_Begin();
            const bool ok = document->ImportFile(this, 4, path, index);
            // The codes that clashed are given free ones only now that the whole file is in.
            cad->PDupList_Settle();
            const QString error = dm->LastErrorText();
            document->InvertSelection();
            cad->UnlockUpdate();
            const bool added = cad->GetEntityCount() > before;
            // An import cannot be undone: the history goes, but only once something came in.
            if (added)
                document->ClearUndo();
            if (!ok)
                brvMsgBox(this, LoadLangMessage(HInstance, 33022, path, error), QCoreApplication::applicationName(),
                          MB_OK | MB_ICONERROR);
            else if (!error.isEmpty())
                brvMsgBox(this, LoadLangMessage(HInstance, 1323, path, error), QCoreApplication::applicationName(),
                          MB_OK | MB_ICONWARNING);
            int replaced = 0;
            if (cad->PDupList_GetCount() >= 1)
                replaced = ResolveDuplicates(this, document, cad);
            if (added)
                for (const QString& line : ImportReport(cad, path, replaced))
                    AddInfoLine(line, 0);
            cad->PDupList_End();
            if (auto* view = dynamic_cast<CGCadView*>(cad->GetViewByName(QStringLiteral("GEMRA_MAIN_VIEW"))))
                view->FitAll(10, 10);
        }
    }
    document->NotifyWindows(7);
    RefreshModelList();
    return cad != nullptr;
}
