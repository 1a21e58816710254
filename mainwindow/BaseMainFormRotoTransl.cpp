// The main window's roto-translations: the 2D dialogs, then the models and the selection; the
// 3D dialog, then the selected points.

#include "mainwindow/BaseMainForm.h"

#include "document/Document.h"
#include "document/RotoTraslaApplyOptions.h"
#include "platform/crs/RefSysGeoRef3D.h"
#include "transform/rototransl/FormNewRotoTraslaByParams.h"
#include "transform/rototransl/ModalRunner.h"
#include "transform/rototransl/NewRTDialog.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"
#include "transform/rototransl3d/DlgRototraslazione3D.h"
#include "transform/rototransl3d/GeoRef3DResultAccess.h"

#include <memory>

namespace {
// Models change in place and cannot be undone: the history goes before them, and again after
// the selection's step, so that Undo never moves entities away from their models.
void Apply(CDocument* doc, CRotoTraslaBaseObj* t, const SRotoTraslaApplyOptions& o, const std::vector<I3DModel*>& models)
{
    if (!models.empty()) {
        doc->OnIrreversibleChangeAsk(false);
        doc->RotoTranslateModels(t, models, o);
    }
    doc->RotoTranslateSelection(t, o);
    if (!models.empty())
        doc->ClearUndo();
}

// The caller's couple object, or one made for this call.
CStandardRotoTraslaObj* GivenOrOwn(CStandardRotoTraslaObj* given, std::unique_ptr<CStandardRotoTraslaObj>& own)
{
    if (given)
        return given;
    own = std::make_unique<CStandardRotoTraslaObj>();
    return own.get();
}
} // namespace

bool TBaseMainForm::RotoTranslate(CDocument* document, CStandardRotoTraslaObj* object)
{
    if (!document)
        return false;
    std::unique_ptr<CStandardRotoTraslaObj> own;
    object = GivenOrOwn(object, own);
    TNewRTDialogParams params;
    params.document = document;
    params.rotoTrasla = object;
    TNewRTDialog dialog(this, &params);
    if (RunRotoTraslaModal(dialog) != QDialog::Accepted)
        return false;
    Apply(document, object, params.applyOptions, params.models);
    // A caller's object is the caller's to hand over; one made here goes to the field book when
    // a used source point is one of the book's.
    if (own && !params.noFieldBookPoints)
        document->ApplyRotoTranslation(object);
    return true;
}

bool TBaseMainForm::RotoTranslateByParams(CDocument* document, CStandardRotoTraslaObj* object)
{
    if (!document)
        return false;
    std::unique_ptr<CStandardRotoTraslaObj> own;
    object = GivenOrOwn(object, own);
    TFormNewRotoTraslaByParams dialog(this, document);
    dialog.SetRotoTraslaObj(object);
    if (RunRotoTraslaModal(dialog) != QDialog::Accepted)
        return false;
    const std::unique_ptr<CRotoTraslaBaseObj> t = dialog.MakeTransformation();
    if (!t)
        return false;
    Apply(document, t.get(), *dialog.GetApplyOptions(), dialog.GetModelsList());
    return true;
}

void TBaseMainForm::InitRotoTrasla3DParams(SGeoRef3DResult* record)
{
    InitGeoRef3DResult(record);
}

bool TBaseMainForm::RotoTranslate3D(CDocument* document)
{
    if (!document)
        return false;
    TDlgRototraslazione3DParams params;
    params.Document = document;
    params.Result.kind = 0;
    params.Result.error = 1;
    TBaseMainForm::InitRotoTrasla3DParams(&params.Result);
    TDlgRototraslazione3D dialog(this, &params);
    if (RunRotoTraslaModal(dialog) != QDialog::Accepted)
        return false;
    document->ApplyGeoRef3DToSelectedPoints(&params.Result);
    return true;
}
