// A computed 2D roto-translation applied to the selection (one undo step) and to 3D models (in
// place).

#include "document/Document.h"

#include "app/core/LangSupport.h"
#include "document/CmdEntity/CUCmd_Image_Base.h"
#include "document/CmdToggles.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"
#include "document/CopySelOptions.h"
#include "document/RotoTraslaApplyOptions.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/crs/RefSysGeoRef3D.h"
#include "platform/numbers/RealValue.h"
#include "platform/tin/ITrgManager.h"
#include "platform/tin/TrgRecords.h"
#include "transform/rototransl/RotoTraslaBaseObj.h"

#include <algorithm>
#include <memory>

namespace {
// Escapements are tenths of a degree; this factor is the designed one, not 1800/pi.
constexpr double kTenthsPerRadian = 572.9578;

// The makers of property commands can return null; nothing is added then, so callers may nest the
// two calls without a test.
void AddIf(TCommandPerformerGroup* group, TCommandPerformer* cmd)
{
    if (cmd)
        group->Add(cmd);
}

// The result starts as the input, so a point that the transformation leaves unwritten stays in
// place.
T_POINT2D Image(const CRotoTraslaBaseObj* t, double x, double y)
{
    T_POINT2D out{x, y};
    t->TransformPoint(T_POINT2D{x, y}, out);
    return out;
}

void AddVertex(TCommandPerformerGroup* group, CCadManager* m, const CRotoTraslaBaseObj* t, const SVertex& v)
{
    // A vertex on a selected point follows the point.
    if (v.pPoint && v.pPoint->ISSelected())
        return;
    const T_POINT2D p = Image(t, v.X, v.Y);
    // Only the plan position changes; the vertex keeps its elevation.
    group->Add(new CCmdSetVertexCoord(m, v, nullptr, p.X, p.Y, v.Z));
}

// Sizes go through TransformLength, so they follow the scale of the transformation and not its
// shift.
void AddFloat(TCommandPerformerGroup* group, CCadManager* m, int32_t id, CCadEntity* e, const CRotoTraslaBaseObj* t,
              double value)
{
    AddIf(group, MakeUndoPropertyFloat(m, id, e, float(t->TransformLength(value))));
}

// Adds the commands that carry one entity through the transformation. Positions are handled in
// each supported type, while sizes and the text angle change only when their option is set; other
// types get no command.
void AddEntity(TCommandPerformerGroup* group, CCadManager* m, const CRotoTraslaBaseObj* t, CCadEntity* e,
               const SRotoTraslaApplyOptions& o)
{
    const ECadObjType type = e->GetObjectID();
    switch (type) {
    case ECadObjType::Arc: {
        auto* a = static_cast<CEntityArc*>(e);
        const EArcMode mode = a->GetArcMode();
        // An arc held by angles does not follow from its vertices alone, so its start and end
        // angles are turned too. The radius is scaled for the modes by radius and by angle; in
        // other modes the moved vertices have to do.
        if (mode == EArcMode::ByAngle) {
            AddIf(group, MakeUndoPropertyDouble(m, gcPROP_ARC_START, a, t->TransformAngle(a->GetAlfa())));
            AddIf(group, MakeUndoPropertyDouble(m, gcPROP_ARC_END, a, t->TransformAngle(a->GetBeta())));
        }
        if (mode == EArcMode::ByRay || mode == EArcMode::ByAngle)
            AddIf(group, MakeUndoPropertyDouble(m, gcPROP_ARC_RADIUS, a, t->TransformLength(a->GetRay())));
        for (int i = 0; i < a->GetVertexCount(); ++i) {
            SVertex v;
            // Index 0 and 1 read the first two vertices and any higher index the third, so the
            // count decides how many are moved.
            if (i == 0 ? a->GetVertex_1(v) : i == 1 ? a->GetVertex_2(v) : a->GetVertex_3(v))
                AddVertex(group, m, t, v);
        }
        break;
    }
    case ECadObjType::PLine: {
        auto* pl = static_cast<CEntityPLine*>(e);
        SVertex v;
        for (bool ok = pl->FirstVertex(v); ok; ok = pl->NextVertex(v))
            AddVertex(group, m, t, v);
        break;
    }
    case ECadObjType::Point: {
        auto* pt = static_cast<CEntityPoint*>(e);
        double x, y, z;
        pt->GetXYZ(x, y, z);
        const T_POINT2D p = Image(t, x, y);
        group->Add(new CCmdPointSetPosition(pt, p.X, p.Y, z));
        if (o.pointSymbolSize)
            AddFloat(group, m, gcPROP_POINT_SYMBOLSIZE, pt, t, pt->GetSymbolSize());
        break;
    }
    case ECadObjType::Text: {
        auto* tx = static_cast<CEntityText*>(e);
        // A label keeps its place beside its parent.
        if (!tx->GetParent()) {
            double x, y, z;
            tx->GetXYZ(x, y, z);
            const T_POINT2D p = Image(t, x, y);
            group->Add(new CCmdTextSetPosition(tx, p.X, p.Y, z));
        }
        if (o.textSize)
            AddFloat(group, m, gcPROP_TEXT_HEIGHT, tx, t, tx->GetFontSize());
        if (o.textAngle) {
            // With 900 tenths and a transformation that adds 30 degrees, 1.5708 becomes 2.0944
            // radians and then 1200 tenths. The angle is brought into 0 to 2 pi before the cast,
            // because uint16_t cannot hold a negative value: -100 would turn into 65436.
            const double angle = angRound0_2PIGRE(t->TransformAngle(tx->GetEscapement() / kTenthsPerRadian));
            group->Add(new CCmdSetTextEscapement(tx, uint16_t(int32_t(angle * kTenthsPerRadian))));
        }
        break;
    }
    case ECadObjType::Image: {
        gcIMAGEPARAMS2 p;
        // The record states its own size before GetParamsEx fills it. A command is added only if
        // the transformation could handle the parameters.
        p.Size = sizeof(gcIMAGEPARAMS2);
        static_cast<CEntityImage*>(e)->GetParamsEx(&p);
        if (t->TransformImageParams(&p))
            group->Add(new CUCmd_Image_ChangeGeoRef(e, p));
        break;
    }
    default:
        break;
    }
    if (type == ECadObjType::PLine || type == ECadObjType::Arc) {
        if (o.lineSymbolSize)
            AddFloat(group, m, gcPROP_PENSYMBOLSIZE, e, t, e->GetPenSymbolSize());
        if (o.fillSymbolSize)
            AddFloat(group, m, gcPROP_BRUSHSYMBOLSIZE, e, t, e->GetBrushSymbolSize());
        if (o.lineThickness)
            AddFloat(group, m, gcPROP_PENTHICK, e, t, e->GetPenThick());
        if (o.fillLineThickness)
            AddFloat(group, m, gcPROP_BRUSHTHICK, e, t, e->GetBrushThick());
    }
}

// Compares addresses without following the given pointer, so a model that no longer exists can be
// asked about.
bool IsModelOf(CCadManager* m, const I3DModel* model)
{
    for (int32_t i = 0, n = m->I3DModelsList_GetCount(); i < n; ++i)
        if (m->I3DModelsList_GetModelByIndex(i, nullptr) == model)
            return true;
    return false;
}

// The drawing that receives the copies; made at once, outside the history, when missing.
CDrawing* CopiesDrawing(CCadManager* m, const QString& name)
{
    // A drawing that already has the name is reused, so repeated runs collect their copies in one
    // place.
    if (auto* d = dynamic_cast<CDrawing*>(m->GetObjectByName(name, EObjectList::Drawings)))
        return d;
    auto* d = new CDrawing(m, 6);
    d->AutoCreateEUID();
    d->SetName(name);
    return d;
}

void MoveTinInPlan(CEntityTriangles* tin, const CRotoTraslaBaseObj* t)
{
    TSmartRef<ITrgManager> trg = TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject());
    if (!trg)
        return;
    // A vertex handle of 0 ends the walk. Vertices that cannot be read are skipped and the others
    // still move.
    for (uint32_t h = trg->FirstVertex(); h; h = trg->NextVertex(h)) {
        STrgVertex v;
        if (FAILED(trg->GetVertex(h, &v)))
            continue;
        const T_POINT2D p = Image(t, v.x, v.y);
        // Only x and y are replaced; the rest of the record, its height included, is written back
        // as it was read.
        v.x = p.X;
        v.y = p.Y;
        trg->SetVertex(h, &v);
    }
    tin->Invalidate();
}

// A new georeference fitted to at most 64 samples of the cloud and their images; the cloud keeps
// its own when it has fewer than three points or the fit fails.
void RefitCloud(CEntityPointCloud* cloud, const CRotoTraslaBaseObj* t)
{
    tin::gcPTCLOUD3DTRANSFORMPARAMS old;
    const bool georeferenced = cloud->Get3DTransformParams(old) && old.flagValid && old.flagActive;
    TSmartRef<CRefSysGeoRef3D> solver;
    if (FAILED(refsysAllocGeoRef3D(solver.Put())))
        return;
    solver->SetMode(1);
    const uint64_t n = cloud->GetPointCount();
    // Spreads the samples over the whole cloud: 640 points give a step of 10 and 64 samples, while
    // 50 points give a step of 1 and are all used.
    const uint64_t step = std::max<uint64_t>(1, n / 64);
    for (uint64_t i = 0, taken = 0; i < n && taken < 64; i += step, ++taken) {
        tin::SCloudPoint w;
        if (!cloud->Store().GetPoint(i, w))
            break;
        // The new georeference replaces the old one, so it must lead from the cloud's local
        // coordinates straight to the moved place. Without an active georeference the stored point
        // serves as the source itself.
        tin::SCloudPoint l = w;
        if (georeferenced && !cloud->Store().GetLocal(i, l))
            break;
        SGeoRef3DCouple c;
        c.src[0] = l.x;
        c.src[1] = l.y;
        c.src[2] = l.z;
        const T_POINT2D p = Image(t, w.x, w.y);
        c.dst[0] = p.X;
        c.dst[1] = p.Y;
        c.dst[2] = w.z;
        solver->AddCouple(&c);
    }
    if (solver->GetCoupleCount() < 3)
        return;
    const SGeoRef3DResult* r = solver->Solve();
    if (!r || r->error != 0)
        return;
    // The cloud's matrix M is the transpose of Rx(A) Ry(B) Rz(C), that is Rz(-C) Ry(-B) Rx(-A):
    // the solver's XYZ rotation (a, b, c) is M with A = -a, B = -b, C = -c.
    tin::gcPTCLOUD3DTRANSFORMPARAMS p;
    p.flagValid = 1;
    p.flagActive = 1;
    // The solver's values hold the three shifts first, then the three rotations, then one scale,
    // which is used for all three axes.
    for (int k = 0; k < 3; ++k) {
        p.translation[k] = r->values[k];
        p.rotation[k] = -r->values[3 + k];
        p.scale[k] = r->values[6];
    }
    cloud->Set3DTransformParams(p);
}
} // namespace

// Transforms the selected entities as one undo step, between a notice before and one after. The
// null checks come before the first notice, so listeners get both or none.
void CDocument::RotoTranslateSelection(CRotoTraslaBaseObj* t, SRotoTraslaApplyOptions options)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !t)
        return;
    TUpdateLock lock(m);
    m->Notify(gcNOTIFY_BEFORE_TRANSFORM, m, 1);
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3031));
    // The copies are queued ahead of the moves, so that they are taken from the entities at their
    // old places.
    if (options.copy) {
        SCopySelOptions copy;
        copy.KeepCodes = true;
        copy.Drawing = CopiesDrawing(m, LoadLangString(1018));
        CopySelectionToDrawing(group.get(), copy);
    }
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e))
        AddEntity(group.get(), m, t, e, options);
    AddCommand(group.release());
    m->Notify(gcNOTIFY_AFTER_TRANSFORM, m, 1);
}

// Changes the models directly, without a command group, so there is no undo step for it. Triangle
// models have their vertices moved, point clouds get a new georeference, and other kinds are left
// alone.
void CDocument::RotoTranslateModels(CRotoTraslaBaseObj* t, const std::vector<I3DModel*>& models,
                                    SRotoTraslaApplyOptions)
{
    CCadManager* m = GetCadManager();
    if (!m || !t || models.empty())
        return;
    {
        TUpdateLock lock(m);
        for (I3DModel* model : models) {
            // Only models of this drawing: a stale or foreign pointer is never followed.
            if (!model || !IsModelOf(m, model))
                continue;
            if (CEntityTriangles* tin = model->I3DModel_CastToTriangles())
                MoveTinInPlan(tin, t);
            else if (CEntityPointCloud* cloud = model->I3DModel_CastToPointCloud())
                RefitCloud(cloud, t);
        }
    }
    // The lock's block has ended here, so listeners are told once, after the last model and with
    // updates released.
    m->Notify(gcNOTIFY_AFTER_TRANSFORM, m, 1);
}

// Applies a solved 3D georeference to the selected points, changing all three coordinates, unlike
// the plan transformation above. Other selected entities are not touched.
void CDocument::ApplyGeoRef3DToSelectedPoints(const SGeoRef3DResult* result)
{
    CCadManager* m = GetCadManager();
    if (!m || !GetUndoList() || !result)
        return;
    TSmartRef<CRefSysGeoRef3DApplier> applier;
    // The applier is made ready before the first notice, so a failure leaves no "before" without
    // its "after".
    if (FAILED(refsysAllocGeoRef3DApplier(applier.Put())) || !applier->Init(result))
        return;
    TUpdateLock lock(m);
    m->Notify(gcNOTIFY_BEFORE_TRANSFORM, m, 1);
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3031));
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
        if (e->GetObjectID() != ECadObjType::Point)
            continue;
        double in[3], out[3];
        static_cast<CEntityPoint*>(e)->GetXYZ(in[0], in[1], in[2]);
        if (applier->Apply(in, out))
            group->Add(new CCmdPointSetPosition(e, out[0], out[1], out[2]));
    }
    // When no point could be transformed the empty group is dropped and no undo step appears; the
    // closing notice is still sent to match the first.
    if (group->GetCount() > 0)
        AddCommand(group.release());
    m->Notify(gcNOTIFY_AFTER_TRANSFORM, m, 1);
}
