// The main window's image loading: a raster image file placed by its world file or by the
// new-image dialog, then georeferenced at once when the dialog asks for it.

#include "mainwindow/MainImageLoad.h"

#include "document/DocumentImages.h"
#include "mainwindow/BaseMainForm.h"

#include "CmdExecutors/InOutIntObject.h"
#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "document/Document.h"
#include "document/Tfwsupport.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/com/SmartRef.h"
#include "platform/raster/LImage.h"
#include "platform/raster/RasterImage.h"
#include "platform/raster/TFWGeoRef.h"
#include "platform/raster/TFWManager.h"
#include "platform/ui/MessageBox.h"
#include "transform/images/FormImageFromFile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>

namespace {
// Command that LoadImage runs on the new image when the dialog ends with ResultGeoRef; it must
// match the id the command is registered under.
constexpr int32_t CmdImageGeoRef = 3202;

// The hourglass while a picture loads; the cursor comes back however the load ends.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The affine placement a world file gives the picture; false when its coefficients cannot place it.
bool PlacementFromWorldFile(const STFWParams& tfw, KImgMgr::ILImage* image, gcIMAGEPARAMS2& out)
{
    const double* v = tfw.Values; // A, E, D, B, C, F
    // Reorders the values to A, B, D, E, C, F, as the matrix assignments below read them back.
    // With Values = {1, 2, 3, 4, 5, 6} the array becomes {1, 4, 3, 2, 5, 6}: B is taken from index
    // 3 and E from index 1.
    double abdecf[6] = {v[0], v[3], v[2], v[1], v[4], v[5]};
    if (!imgAdjustTFWGeoRefParams(0, abdecf))
        return false;
    TFWMatrixData m;
    // Filled from the array that went through imgAdjustTFWGeoRefParams, not from tfw, so any
    // adjustment made there is kept.
    m.A = abdecf[0];
    m.B = abdecf[1];
    m.D = abdecf[2];
    m.E = abdecf[3];
    m.C = abdecf[4];
    m.F = abdecf[5];
    GfxRotoTransStreamableCoeffs coeffs;
    // The picture's pixel size takes part in the conversion, so the image must be loaded first. On
    // failure out is still unwritten.
    if (!CTFWManager::GeoRefFromTFWData(&m, GFXRT_KIND_AFFINE, image->GetWidth(), image->GetHeight(), &coeffs))
        return false;
    using Rec = GfxRotoTransStreamableCoeffs;
    out = gcIMAGEPARAMS2{};
    // In this mode the six fields carry the affine coefficients AF_A to AF_F in order, whatever
    // their names say: OriginX holds AF_A and InvScaleX holds AF_E. The image handle is left for
    // the caller to set.
    out.Mode = 1;
    out.OriginX = coeffs.Real(Rec::AF_A);
    out.OriginY = coeffs.Real(Rec::AF_B);
    out.D28 = coeffs.Real(Rec::AF_C);
    out.D36 = coeffs.Real(Rec::AF_D);
    out.InvScaleX = coeffs.Real(Rec::AF_E);
    out.InvScaleY = coeffs.Real(Rec::AF_F);
    return true;
}
} // namespace

void LoadImage(TBaseMainForm* form, CDocument* document, const QString& path, bool fitToImage, bool quietWorldFile)
{
    if (!form)
        return;
    CDocument* doc = document ? document : form->GetActiveDocument();
    CCadManager* cad = doc ? doc->GetCadManager() : nullptr;
    if (!cad)
        return;
    // May be null, which matters only for the fit at the very end; the image is loaded all the
    // same.
    auto* mainView = dynamic_cast<CGCadView*>(cad->GetViewByName(QStringLiteral("GEMRA_MAIN_VIEW")));
    QString file = path;
    if (file.isEmpty()) {
        IImgOpenDlg* dlg = imgCreateOpenDlg(form);
        const bool chosen = dlg->Show();
        file = chosen ? dlg->GetFileName() : QString();
        // Released before the name is tested, so a cancelled dialog is released too. Cancelling
        // leaves the name empty and ends the load without a message.
        dlg->Release();
        if (file.isEmpty())
            return;
    }
    TSmartRef<KImgMgr::ILImage> image;
    HRESULT hr = E_FAIL;
    {
        // The inner block ends the hourglass before a message box or dialog can open.
        TWaitCursor wait;
        hr = imgLoadFromFile(file, image.Put());
    }
    // The image reference decides success; hr only chooses between the out-of-memory text and the
    // general one.
    if (!image) {
        brvMsgBox(form, FormatLangString(hr == E_OUTOFMEMORY ? 1309 : 1308, QDir::toNativeSeparators(file)),
                  QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
        return;
    }
    STFWParams tfw;
    gcIMAGEPARAMS2 params;
    // From here placed selects the route: true creates the entity from the world file, false falls
    // through to the dialog, also after a refused world file.
    bool placed = ReadWorldFile(file, tfw, quietWorldFile);
    if (placed && !PlacementFromWorldFile(tfw, image.Get(), params)) {
        // Each value usable but the picture's far corner out of range: refused as a bad file is.
        placed = false;
        if (!quietWorldFile)
            brvMsgBox(form, FormatLangString(1306, QDir::toNativeSeparators(FindWorldFile(file))),
                      QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
    }
    if (placed) {
        // The handle taken here is given back by rasterRelease right after the call, whether or
        // not an entity was created.
        params.hImage = image->ShareHandle();
        CreateImageEntity(doc, file, params, 0, fitToImage);
        rasterRelease(params.hImage);
    } else if (auto* window = dynamic_cast<TCadWindowBase*>(form->GetActiveCadForm())) {
        TFormImageFromFileParams p;
        p.Document = doc;
        p.CadWindow = window;
        // A borrowed pointer: the smart reference in this function keeps the image alive while the
        // dialog runs.
        p.Image = image.Get();
        CInOutIntObject input(form, doc);
        int result = TFormImageFromFile::ResultCancel;
        {
            // The block destroys the dialog before the entity is created and the georeferencing
            // command runs; its answers stay behind in p and result.
            TFormImageFromFile dlg(form, &p, &input);
            result = dlg.exec();
        }
        const bool georef = result == TFormImageFromFile::ResultGeoRef;
        // A zero scale would put the picture nowhere.
        if ((result == TFormImageFromFile::ResultOk || georef) && p.ScaleX != 0 && p.ScaleY != 0) {
            params = gcIMAGEPARAMS2{};
            params.hImage = image->ShareHandle();
            // Unlike the world-file route, this mode is given a centre, reciprocal scales and a
            // separate rotation, with both D terms zero.
            params.Mode = 0;
            params.OriginX = p.CenterX;
            params.OriginY = p.CenterY;
            params.D28 = params.D36 = 0;
            // The entity takes reciprocals: a ScaleX of 4 is stored as 0.25. This division is why
            // zero scales are turned away above.
            params.InvScaleX = 1.0 / p.ScaleX;
            params.InvScaleY = 1.0 / p.ScaleY;
            params.NegRotation = p.Rotation;
            CEntityImage* created = CreateImageEntity(doc, file, params, 0, fitToImage);
            rasterRelease(params.hImage);
            if (georef && created) {
                // The old selection is cleared first so that the new image is the only thing
                // selected when the command starts.
                doc->UnselectAll();
                {
                    // The lock covers the selection change alone and is gone before the command
                    // executes.
                    TUpdateLock lock(cad);
                    created->SetSelected(true, false);
                }
                // The selection has just changed, so the command states are refreshed before the
                // command is run.
                form->InvalidateCommandStates(true);
                form->ExecuteCommand(nullptr, CmdImageGeoRef, 0);
            }
        }
    }
    // Also reached when the dialog was cancelled or no CAD window was active; only the early
    // returns above skip it.
    if (!fitToImage && mainView)
        mainView->FitAll(10, 10);
}
