// The document's raster image operations: placing an image from a file, from a point-pair
// transformation or a new georeference, unlocking, the correction grid and scaling by factors,
// each one undo step.

#include "document/CmdEntity/CUCmd_ImageCorrRefGrid_Base.h"
#include "document/CmdEntity/CUCmd_Image_Base.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"
#include "document/CreationStyle.h"
#include "document/Document.h"
#include "document/DocumentImages.h"
#include "document/DocumentRepaint.h"
#include "document/ImageTransform.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/raster/LImage.h"
#include "platform/geometry/RotoTransSolver.h"
#include "platform/raster/RasterImage.h"

#include <memory>

namespace {
constexpr int32_t kPropPosLock = gcPROP_POSLOCK;
constexpr int32_t kPropFontSize = gcPROP_TEXT_HEIGHT;

// The next code of a kind, made the kind's last code.
QString NextCode(CCadManager* m, ECodeKind kind)
{
    QString code = m->GetLastCode(kind);
    m->MakeNextIncrementalCode(code, kind);
    return code;
}

// The placement a solved transformation gives the image: its centre, rotation and scales for the
// similarity kinds, the affine coefficients for kind 17. False for another kind or a transform
// that cannot be read.
bool PlacementFromTransform(KImgMgr::ILImage* image, IGfxRotoTrans* t, double afterCentre,
                            gcIMAGEPARAMS2& out, uint32_t& kind)
{
    GfxRotoTransStreamableCoeffs coeffs;
    if (!image || !t || t->IsSolved() != S_OK || t->GetParameters(&coeffs) != S_OK)
        return false;
    kind = coeffs.kind;
    gcIMAGEPARAMS2 p;
    p.hImage = image->ShareHandle();
    switch (kind) {
    case GFXRT_KIND_BARY_ISOTROPIC:
    case GFXRT_KIND_BARY_ANISOTROPIC_2:
    case GFXRT_KIND_CLASSIC_ISOTROPIC:
    case GFXRT_KIND_CLASSIC_ANISOTROPIC:
    case GFXRT_KIND_BARY_ANISOTROPIC: {
        T_POINT2D centre{};
        double rotation = 0, scaleY = 100, scaleX = 100;
        ComputeImageTransformFromRotoTrasla(image, t, centre, rotation, scaleY, scaleX);
        p.Mode = 0;
        p.OriginX = centre.X;
        p.OriginY = centre.Y;
        p.D28 = p.D36 = afterCentre;
        p.InvScaleX = scaleX;
        p.InvScaleY = scaleY;
        p.NegRotation = -rotation;
        break;
    }
    case GFXRT_KIND_AFFINE: {
        using Rec = GfxRotoTransStreamableCoeffs;
        p.Mode = 1;
        p.OriginX = coeffs.Real(Rec::AF_A);
        p.OriginY = coeffs.Real(Rec::AF_B);
        p.D28 = coeffs.Real(Rec::AF_C);
        p.D36 = coeffs.Real(Rec::AF_D);
        p.InvScaleX = coeffs.Real(Rec::AF_E);
        p.InvScaleY = coeffs.Real(Rec::AF_F);
        break;
    }
    default:
        rasterRelease(p.hImage);
        return false;
    }
    out = p;
    return true;
}

// Hands a group to the document; false when the undo list dropped it (its commands are gone).
bool Commit(CDocument* doc, TCommandPerformerGroup* group)
{
    const bool pending = doc->HasCommandGroup();
    doc->AddCommand(group);
    return pending || (doc->GetUndoList() && doc->GetUndoList()->GetUndoItem(0) == group);
}

// The image entity of an id; none when the step that made it was dropped.
CEntityImage* ImageByEuid(CCadManager* m, uint32_t euid)
{
    CBaseEntity* e = euid ? m->FindEntityByEUID(euid) : nullptr;
    return e && e->GetObjectID() == ECadObjType::Image ? static_cast<CEntityImage*>(e) : nullptr;
}

// One step creating an image under the others: the image kind's next code, the selected layer.
// The new image's id, 0 when the undo list dropped the step.
uint32_t CreateImageStep(CDocument* doc, CCadManager* m, int undoName, const QString& path,
                         const gcIMAGEPARAMS2& params, uint32_t imageFlags)
{
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, doc->GetUndoName(undoName));
    const QString code = NextCode(m, ECodeKind::Image);
    TUpdateLock lock(m);
    CUCmd_Image_CreateEntity_Params p;
    p.CadManager = m;
    p.Name = doc->GetCreationName();
    p.Code = code;
    p.FileName = path;
    p.Layer = EuidOrZero(m->GetLayerSelected());
    p.Params = params;
    p.Flags = imageFlags;
    p.FlagByte = 0;
    p.UserValue = doc->GetCreationTag();
    auto* cmd = new CUCmd_Image_CreateEntity(p);
    group->Add(cmd);
    return Commit(doc, group.release()) ? cmd->GetEntity() : 0;
}

// Gives back the reference a placement built here holds on its picture.
struct TParamsHold {
    gcIMAGEPARAMS2& P;
    ~TParamsHold() { rasterRelease(P.hImage); }
};
} // namespace

CEntityImage* CreateImageEntity(CDocument* doc, const QString& path, const gcIMAGEPARAMS2& params,
                                uint32_t imageFlags, bool fitView)
{
    CCadManager* m = doc ? doc->GetCadManager() : nullptr;
    if (!m || !doc->GetUndoList() || path.isEmpty() || params.Size != sizeof(gcIMAGEPARAMS2))
        return nullptr;
    const uint32_t euid = CreateImageStep(doc, m, 3024, path, params, imageFlags);
    RepaintAllViews(m);
    // The image this step made (a new image goes under the others, so it is not the drawing's
    // last one).
    auto* image = ImageByEuid(m, euid);
    SCadBox box;
    if (fitView && image && image->GetExtents(box.MinX, box.MinY, box.MaxX, box.MaxY))
        if (auto* view = dynamic_cast<CGCadView*>(m->GetViewByName(QStringLiteral("GEMRA_MAIN_VIEW"))))
            view->FitWindowEx(box, 0, 0);
    return image;
}

CCadEntity* CreateImageCorrRefGrid(CDocument* doc, CGhostPLine* ghost)
{
    CCadManager* m = doc ? doc->GetCadManager() : nullptr;
    // The tool always hands four corners; anything else makes no grid.
    if (!m || !doc->GetUndoList() || !ghost || ghost->GetVertexCount() != 4)
        return nullptr;
    uint32_t euid = 0;
    {
        TUpdateLock lock(m);
        auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, doc->GetUndoName(3077));
        CUCmd_ImageCorrRefGrid_CreateEntity_Params p;
        p.CadManager = m;
        p.Name = doc->GetCreationName();
        p.Code = NextCode(m, ECodeKind::PLine);
        TakeCurrentStyle(p, m);
        p.Select = true;
        p.UserValue = doc->GetCreationTag();
        p.Rows = 4;
        p.Cols = 4;
        for (int i = 0; i < 4; ++i) {
            double z = 0;
            ghost->GetVertex(i, p.Corner[i].X, p.Corner[i].Y, z);
        }
        auto* cmd = new CUCmd_ImageCorrRefGrid_CreateEntity(p);
        group->Add(cmd);
        if (Commit(doc, group.release()))
            euid = cmd->GetEntity();
    }
    RepaintAllViews(m);
    // None when the step was dropped or waits in the caller's pending group.
    CBaseEntity* e = euid ? m->FindEntityByEUID(euid) : nullptr;
    return e && e->GetObjectID() == ECadObjType::ImageCorrRefGrid ? static_cast<CCadEntity*>(e) : nullptr;
}

CCadEntity* CDocument::CreateImageCorrRefGrid(CGhostPLine* ghost)
{
    return ::CreateImageCorrRefGrid(this, ghost);
}

void ScaleTextOrImage(CDocument* doc, CCadEntity* e, double factor1, double factor2)
{
    CCadManager* m = doc ? doc->GetCadManager() : nullptr;
    if (!e || !m || !doc->GetUndoList())
        return;
    {
        TUpdateLock lock(m);
        auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, doc->GetUndoName(3036));
        if (e->GetObjectID() == ECadObjType::Text) {
            const double factor = factor1 > factor2 ? factor1 : factor2;
            const double size = static_cast<CEntityText*>(e)->GetFontSize();
            if (auto* cmd = MakeUndoPropertyFloat(m, kPropFontSize, e, float(size * factor)))
                group->Add(cmd);
        } else if (e->GetObjectID() == ECadObjType::Image && factor1 != 0 && factor2 != 0) {
            gcIMAGEPARAMS2 p;
            static_cast<CEntityImage*>(e)->GetParamsEx(&p);
            if (p.Mode == 0) {
                p.InvScaleX /= factor1;
                p.InvScaleY /= factor2;
                group->Add(new CUCmd_Image_ChangeGeoRef(e, p));
            }
        }
        doc->AddCommand(group.release()); // an empty group leaves no undo step
    }
    RepaintAllViews(m);
}

bool CDocument::ScaleTextOrImage(CCadEntity* e, double factorX, double factorY)
{
    if (!GetCadManager() || !GetUndoList())
        return false;
    ::ScaleTextOrImage(this, e, factorX, factorY);
    return true;
}

void CreateGeoreferencedImage(CDocument* doc, const QString& path, KImgMgr::ILImage* image, int32_t imageFlags,
                              IGfxRotoTrans* transform)
{
    CCadManager* m = doc ? doc->GetCadManager() : nullptr;
    if (!m || !doc->GetUndoList() || !image || !transform || path.isEmpty())
        return;
    gcIMAGEPARAMS2 params;
    uint32_t kind = 0;
    if (!PlacementFromTransform(image, transform, 1.0, params, kind))
        return; // the window offers only the kinds that place an image
    TParamsHold hold{params};
    const uint32_t euid = CreateImageStep(doc, m, 3033, path, params, uint32_t(imageFlags));
    // The new image comes selected.
    if (CCadEntity* created = ImageByEuid(m, euid)) {
        TUpdateLock lock(m);
        created->SetSelected(true, false);
    }
    RepaintAllViews(m);
}

void GeoreferenceSelectedImage(CDocument* doc, IGfxRotoTrans* transform)
{
    CCadManager* m = doc ? doc->GetCadManager() : nullptr;
    if (!m || !doc->GetUndoList() || !transform)
        return;
    {
        TUpdateLock lock(m);
        auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, doc->GetUndoName(3032));
        auto* e = static_cast<CEntityImage*>(m->FirstSelectEntityObjByType(EWalkClass::Image));
        TSmartRef<KImgMgr::ILImage> image;
        if (e)
            imgAttachHandle(e->GetImage(), image.Put());
        gcIMAGEPARAMS2 params;
        uint32_t kind = 0;
        if (e && image && PlacementFromTransform(image.Get(), transform, 0.0, params, kind)) {
            TParamsHold hold{params};
            if (kind == GFXRT_KIND_AFFINE) {
                group->Add(new CUCmd_Image_ChangeGeoRef(e, params));
            } else {
                // Moved by its couples, the image is locked where they put it.
                if (auto* unlock = MakeUndoPropertyBool(m, kPropPosLock, e, false))
                    group->Add(unlock);
                group->Add(new CUCmd_Image_ChangeGeoRef(e, params));
                if (auto* relock = MakeUndoPropertyBool(m, kPropPosLock, e, true))
                    group->Add(relock);
            }
        }
        doc->AddCommand(group.release());
    }
    RepaintAllViews(m);
}

void UnlockSelectedImages(CDocument* doc)
{
    CCadManager* m = doc ? doc->GetCadManager() : nullptr;
    if (!m || !doc->GetUndoList())
        return;
    {
        TUpdateLock lock(m);
        auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, doc->GetUndoName(3050));
        for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::Image); e;
             e = m->NextSelectEntityObjByType(e, EWalkClass::Image))
            if (static_cast<CEntityImage*>(e)->GetFlags() & CEntityImage::FlagLocked)
                if (auto* cmd = MakeUndoPropertyBool(m, kPropPosLock, e, false))
                    group->Add(cmd);
        doc->AddCommand(group.release()); // nothing locked: no undo step
    }
    RepaintAllViews(m);
}
