// The main-window executor's document rows: undo and redo, selections and edits when no CAD
// window takes them, images, drawing order, symbols and the CAD functions handled here. A row
// whose dialog or document operation the program does not have yet shows warning 3101 and
// counts as handled.

#include "CmdExecutors/CmdExecutor_MainWnd.h"

#include "CmdExecutors/InOutIntObject.h"
#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "dialogs/entityprops/FormEditPLineVertex.h"
#include "dialogs/FormArrayCopy.h"
#include "dialogs/DlgSelectEntitiesByRules.h"
#include "dialogs/FormDrawings.h"
#include "dialogs/FormEntityList.h"
#include "dialogs/FormFindEntity.h"
#include "dialogs/FormEditPaletta.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/DocumentImages.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainImageLoad.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/ui/MessageBox.h"
#include "survey/pointdialogs/PointDialogCommands.h"
#include "survey/sortbyprj/SortPtsByPrjCommand.h"
#include "terrain/earthworks/FormDlgBarbette.h"
#include "transform/images/DlgEditImageTransparency.h"
#include "transform/images/DlgImagesMgr.h"
#include "transform/images/FormGeoreferenzia.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"
#include "platform/raster/LImage.h"
#include "platform/com/SmartRef.h"
#include "transform/images/EditImgCorrRefGridDialog.h"
#include "transform/translate/FormTraslaSel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>

namespace {
// Ids of the CAD window's own selection commands (no names of their own).
constexpr int32_t CadSelectAll = 2043;
constexpr int32_t CadInvertSelection = 2045;

TCommandMDIChildForm* ActiveCad(TMainForm* f)
{
    return dynamic_cast<TCommandMDIChildForm*>(f->GetActiveCadForm());
}
} // namespace

namespace {
// The georeferencing window on a picture with a new couple object; true on OK (the object then
// holds the solution).
bool RunGeoreferencing(TMainForm* f, CDocument* doc, KImgMgr::ILImage* image, CStandardRotoTraslaObj& object)
{
    CInOutIntObject input(f, doc); // the window's picks in the drawing
    TFormGeoreferenziaParams params;
    params.Document = doc;
    params.CadManager = doc->GetCadManager();
    params.Image = image;
    params.RotoTrasla = &object;
    params.InOut = &input;
    TFormGeoreferenzia dlg(f, &params);
    return dlg.exec() == TFormGeoreferenzia::ResultOk;
}

void LoadAndGeoreferenceImage(TMainForm* f, CDocument* doc)
{
    IImgOpenDlg* open = imgCreateOpenDlg(f);
    const QString file = open->Show() ? open->GetFileName() : QString();
    open->Release();
    if (file.isEmpty())
        return;
    TSmartRef<KImgMgr::ILImage> image;
    HRESULT hr = E_FAIL;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    hr = imgLoadFromFile(file, image.Put());
    QApplication::restoreOverrideCursor();
    if (!image) {
        brvMsgBox(f, FormatLangString(hr == E_OUTOFMEMORY ? 1309 : 1308, QDir::toNativeSeparators(file)),
                  QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
        return;
    }
    CStandardRotoTraslaObj object;
    if (RunGeoreferencing(f, doc, image.Get(), object))
        CreateGeoreferencedImage(doc, file, image.Get(), 0, object.Solver());
    doc->NotifyWindows(DOCCHANGED_ALL);
}

// The image given, else the first selected one; its picture as the entity holds it, else read
// again from its file.
void GeoreferenceImage(TMainForm* f, CDocument* doc, CEntityImage* given)
{
    CCadManager* cad = doc->GetCadManager();
    // A given entity counts only when it is an image of this drawing.
    bool known = false;
    for (CCadEntity* i = cad->FirstEntityObjByType(EWalkClass::Image); i && given && !known;
         i = cad->NextEntityObjByType(i, EWalkClass::Image))
        known = i == given;
    if (!known)
        given = nullptr;
    CEntityImage* e = given ? given : static_cast<CEntityImage*>(cad->FirstSelectEntityObjByType(EWalkClass::Image));
    if (!e)
        return;
    TSmartRef<KImgMgr::ILImage> image;
    imgAttachHandle(e->GetImage(), image.Put());
    if (!image) {
        const HRESULT hr = imgLoadFromFile(e->GetFileName(), image.Put());
        if (!image) {
            brvMsgBox(f, FormatLangString(hr == E_OUTOFMEMORY ? 1309 : 1308, QDir::toNativeSeparators(e->GetFileName())),
                      QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
            return;
        }
    }
    CStandardRotoTraslaObj object;
    if (!RunGeoreferencing(f, doc, image.Get(), object))
        return;
    // The document's operation works on the selection: the image alone is selected.
    if (given) {
        cad->UnselectAllEntity();
        given->SetSelected(true, false);
    }
    GeoreferenceSelectedImage(doc, object.Solver());
    doc->NotifyWindows(DOCCHANGED_ALL);
}
} // namespace

void CCmdExecutor_MainWnd::NotAvailable()
{
    brvMsgBox(m_MainForm, LoadLangString(3101), QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
}

bool CCmdExecutor_MainWnd::HandleEdit(int32_t id, intptr_t parameter)
{
    TMainForm* f = m_MainForm;
    CDocument* doc = f->GetActiveDocument();
    CCadManager* cad = doc ? doc->GetCadManager() : nullptr;
    switch (id) {
    case 2000:
    case 2001:
        if (doc) {
            id == 2000 ? doc->Undo() : doc->Redo();
            doc->NotifyWindows(DOCCHANGED_ALL);
        }
        return true;
    case 2005:
    case 2007:
        if (TCommandMDIChildForm* window = ActiveCad(f))
            window->ExecuteCommand(nullptr, id == 2005 ? CadSelectAll : CadInvertSelection, 0);
        else if (doc)
            id == 2005 ? doc->SelectAll() : doc->InvertSelection();
        return true;
    case 2006:
        if (doc)
            doc->UnselectAll();
        return true;
    case 2017:
        if (doc)
            doc->SelectOnlyLabels();
        return true;
    case 2030:
        if (doc)
            doc->SelectLabels();
        return true;
    case 2041:
        if (doc)
            doc->ExcludeLabelsFromSelection();
        return true;
    case 2032:
        if (doc)
            doc->ShowLayersDialog(nullptr, true);
        return true;
    case 2016:
        OpenEntityList(f, f->GetProject(false), doc);
        return true;
    case 2025:
        ShowFindDialog(doc, f);
        return true;
    case 2026:
        EditDrawings(doc, f);
        return true;
    case 2038:
        SelectEntitiesByRules(doc, f);
        return true;
    case 3300:
    case 3301:
    case 3302:
    case 3303:
        if (!cad)
            return true;
        if (id == 3300 || id == 3301) {
            CCadEntity* first = cad->FirstSelectEntityObj();
            if (!first)
                return true;
            id == 3300 ? cad->ZOPrev(first) : cad->ZONext(first);
        } else {
            id == 3302 ? cad->ZOTopSelected() : cad->ZOBottomSelected();
        }
        // The drawing order is saved with the drawing.
        doc->SetModifiedFlag();
        cad->DoRemakeDispList();
        return true;
    case 3401:
    case 3402:
        SymbolsFile(id == 3402);
        return true;
    case 3208:
        // The PDF image extractor has no counterpart on this system; its control is hidden.
        return true;
    case 3209:
        // An image file named by the parameter (optionally "FitRaster:" first).
        if (doc) {
            QString file = CommandParameterText(parameter).trimmed();
            const QString fit = QStringLiteral("FitRaster:");
            const bool fitting = file.startsWith(fit, Qt::CaseInsensitive);
            if (fitting)
                file = file.mid(fit.size());
            if (!file.isEmpty())
                LoadImage(f, doc, file, true, fitting);
        }
        return true;
    case 3200:
        if (doc)
            LoadImage(f, doc, QString(), true, false);
        return true;
    case 3204:
        if (doc)
            UnlockSelectedImages(doc);
        return true;
    case 3206:
        // The first selected image; the settings are saved with the drawing, outside undo.
        if (cad)
            if (auto* image = static_cast<CEntityImage*>(cad->FirstSelectEntityObjByType(EWalkClass::Image))) {
                TDlgEditImageTransparency dlg(f, image, [doc] { doc->SetModifiedFlag(); });
                dlg.exec();
            }
        return true;
    case 3207:
        if (cad) {
            TDlgImagesMgrParams params;
            params.Document = doc;
            params.CadManager = cad;
            TDlgImagesMgr dlg(f, &params);
            if (dlg.exec() == TDlgImagesMgr::ResultGeoRef && params.GeoRefImage) {
                f->ExecuteLocal(nullptr, 3202, false, intptr_t(params.GeoRefImage));
            }
        }
        return true;
    case 2018:
        if (doc)
            doc->GroupSelection();
        return true;
    case 2019:
        if (doc)
            doc->ExplodeSelectedGroups();
        return true;
    case 3400:
        if (doc)
            doc->CreateSymbolFromSelection();
        return true;
    case 3801:
    case 3802:
        if (doc) {
            CInOutIntObject input(f, doc); // the dialog's picks
            RunArrayCopyDialog(f, doc, id == 3802, &input);
            doc->NotifyWindows(DOCCHANGED_ALL);
        }
        return true;
    case 2015:
        if (doc && cad) {
            // The palette is saved with the drawing but outside undo: a change marks the document.
            TFormEditPalettaParams params;
            params.CadManager = cad;
            params.Palette = &cad->GetPalette();
            params.MarkModified = [doc] { doc->SetModifiedFlag(); };
            TFormEditPaletta dlg(f, params);
            if (dlg.exec() == QDialog::Accepted)
                doc->NotifyWindows(DOCCHANGED_ALL);
        }
        return true;
    case 3835:
        if (doc)
            RunSortPointsByProjection(doc, CInOutIntObject::FindCadWindow(doc, false), f);
        return true;
    case 2013:
        if (doc)
            TFormEditPLineVertex::RunStandalone(f, doc);
        return true;
    case 2014:
        if (doc)
            doc->InvertVertexOrderOfSelection();
        return true;
    // The active document's notice: not on this system.
    case 2002:
    case 2003:
    case 2004:
    case 2028:
    case 3205:
        if (doc)
            NotAvailable();
        return true;
    case 2042:
        // The first selected correction grid, while the main window allows it (the grid module
        // loaded); its counts change outside undo.
        if (cad && f->IsCmdEnabledImgGridSize(doc))
            if (auto* grid = static_cast<CEntityImageCorrRefGrid*>(
                    cad->FirstSelectEntityObjByType(EWalkClass::ImageCorrRefGrid))) {
                TEditImgCorrRefGridDialog dlg(f, doc, grid);
                dlg.exec();
                doc->NotifyWindows(DOCCHANGED_ALL);
            }
        return true;
    case 3201:
        if (cad)
            LoadAndGeoreferenceImage(f, doc);
        return true;
    case 3202:
        if (cad)
            GeoreferenceImage(f, doc, reinterpret_cast<CEntityImage*>(parameter));
        return true;
    case 3800:
        if (cad)
            ExecuteTraslaSelDialog(f, doc);
        return true;
    case 3812:
        if (doc)
            f->RotoTranslate(doc, nullptr);
        return true;
    case 3837:
        if (doc)
            f->RotoTranslateByParams(doc, nullptr);
        return true;
    case 3836:
        if (doc)
            f->RotoTranslate3D(doc);
        return true;
    case 3807:
        if (cad)
            RunParallels(f, doc);
        return true;
    case 3830:
        if (cad)
            RunSlopeBarbs(f, doc);
        return true;
    case 3806:
        AddLabelDialog();
        return true;
    case 3824:
        RenameCodesDialog();
        return true;
    // Dialogs that open also without a document.
    case 2012:
    case 2035:
        OptionsDialog(id == 2035);
        return true;
    case 2046:
        GlobalCadOptions();
        return true;
    default:
        return false;
    }
}
