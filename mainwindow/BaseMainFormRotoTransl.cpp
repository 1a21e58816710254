// The main window's 2D roto-translations: the dialogs, then the models and the selection.

#include "mainwindow/BaseMainForm.h"

#include "document/Document.h"
#include "document/RotoTraslaApplyOptions.h"
#include "platform/crs/RefSysGeoRef3D.h"
#include "transform/rototransl/FormNewRotoTraslaByParams.h"
#include "transform/rototransl/ModalRunner.h"
#include "transform/rototransl/NewRTDialog.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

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
    // The field book takes the transformation only from an object made here, once
    // CDocument::ApplyRotoTranslation is there to take it.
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
    if (!record)
        return;
    for (int k = 0; k < 16; ++k)
        record->matrix[k] = k % 5 == 0 ? 1.0 : 0.0;
    double* v = record->values;
    switch (record->kind) {
    case 1:
        std::fill(v, v + 6, 0.0);
        v[6] = 1.0;
        break;
    case 2:
        std::fill(v + 1, v + 7, 0.0);
        v[7] = v[8] = v[9] = 1.0;
        break;
    case 3:
    case 4:
        std::fill(v, v + 6, 0.0);
        break;
    default:
        break;
    }
}
