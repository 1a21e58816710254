// Deleting entities as undo steps: each entity by the delete commands of its kind, a selection in
// passes that put labels before their parents and references before what they show.

#include "document/Document.h"

#include "document/CmdEntity/CUCmd_Arc_Base.h"
#include "document/CmdEntity/CUCmd_FreeLabel.h"
#include "document/CmdEntity/CUCmd_Hatch_Base.h"
#include "document/CmdEntity/CUCmd_ImageCorrRefGrid_Base.h"
#include "document/CmdEntity/CUCmd_Image_Base.h"
#include "document/CmdEntity/CUCmd_Reference.h"
#include "document/CmdEntity/CUCmd_PLine_Base.h"
#include "document/CmdEntity/CUCmd_Point_Base.h"
#include "document/CmdEntity/CUCmd_Text_Base.h"
#include "document/CmdEntity/CUCmd_Vertex_Base.h"
#include "document/CommandPerformerGroup.h"
#include "document/CopySelOptions.h"
#include "document/VertexDeleteCommands.h"
#include "platform/cadengine/DrawSelParams.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/Font.h"
#include "platform/raster/RasterImage.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/UpdateLock.h"

#include <memory>
#include <optional>

// Turns entities into undo commands and leaves running them to the group that receives them.
// DeleteSelection walks the selection in ordered passes and sends each entity through
// AddEntityDeleteCommands, which picks the command by kind, puts a polyline's vertices ahead of
// the polyline and hands the remaining kinds to AddOtherDeleteCommands. The passes share one inner
// group, which joins the caller's group or a new undo step at the end. CopyImage and
// AddImageTransformCommand add image commands to a given group in the same way.
void AddVertexDeleteCommands(TCommandPerformerGroup* group, CCadManager* m, CEntityPLine* pline)
{
    if (!m || !group || !pline)
        return;
    SVertex v;
    for (bool ok = pline->LastVertex(v); ok;) {
        SVertex prev = v;
        // The previous vertex is read before the command for v is added, since a group may run a
        // command as soon as it is added. Vertices 1, 2, 3 give commands for 3, 2, 1; an empty
        // polyline gives none.
        const bool more = pline->PrevVertex(prev);
        group->Add(new CUCmd_Vertex_Delete(m, v));
        v = prev;
        ok = more;
    }
}

// An entity marked as not deletable is passed over silently, with its labels. DeleteSelection
// passes freeLabels as false because it deletes the labels itself.
void CDocument::AddEntityDeleteCommands(TCommandPerformerGroup* group, CCadEntity* entity, bool freeLabels)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m || !group || !entity || entity->IsNoDelete())
        return;
    // These commands come before the delete of the entity, while its labels can still be reached
    // through it.
    if (freeLabels) {
        for (CEntityText* t = entity->GetFirstLabel(); t; t = entity->GetNextLabel(t))
            group->Add(new CUCmd_FreeLabel(t));
    }
    switch (entity->GetObjectID()) {
    case ECadObjType::Point:
        group->Add(new CUCmd_Point_DeleteEntity(entity));
        break;
    case ECadObjType::PLine: {
        AddVertexDeleteCommands(group, m, static_cast<CEntityPLine*>(entity));
        group->Add(new CUCmd_PLine_DeleteEntity(entity));
        break;
    }
    case ECadObjType::Text:
        group->Add(new CUCmd_Text_DeleteEntity(entity));
        break;
    case ECadObjType::Arc:
        group->Add(new CUCmd_Arc_DeleteEntity(entity));
        break;
    default:
        AddOtherDeleteCommands(group, entity);
        break;
    }
}

// With a null group the deletion becomes an undo step of its own under an update lock; with a
// given group, the commands just join it and the caller looks after both.
void CDocument::DeleteSelection(TCommandPerformerGroup* group)
{
    CCadManager* m = GetCadManager();
    if (!m_UndoList || !m)
        return;
    // Declared before the group so that the lock outlasts it and still holds during AddCommand.
    std::optional<TUpdateLock> lock;
    std::unique_ptr<TCommandPerformerGroup> own;
    if (!group) {
        lock.emplace(m);
        own = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3001));
        group = own.get();
    }
    // Sent before the first walk, while the selection is still whole; its counterpart follows once
    // the selection is cleared.
    m->Notify(gcNOTIFY_BEFORE_DELETESEL, m, 1);
    auto inner = std::make_unique<TCommandPerformerGroup>(cpfDefault, QString());
    TCommandPerformerGroup* g = inner.get();
    // A: the labels of every selected entity, selected or not.
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
        for (CEntityText* t = e->GetFirstLabel(); t; t = e->GetNextLabel(t))
            AddEntityDeleteCommands(g, t, false);
    }
    // B: selected labels whose parent stays.
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::Text); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::Text)) {
        auto* parent = dynamic_cast<CCadEntity*>(static_cast<CEntityText*>(e)->GetParent());
        // A label whose parent is selected already got its command in pass A, and a second one
        // would delete it twice.
        if (parent && !parent->ISSelected())
            AddEntityDeleteCommands(g, e, false);
    }
    // C: references, before whatever they show.
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::Reference); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::Reference))
        AddEntityDeleteCommands(g, e, false);
    // D: the rest.
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
        // Skips what earlier passes took. For a selected point with a selected label, A adds the
        // label, B and D pass it over, and D adds the point. Texts without a parent are first
        // handled here.
        const ECadObjType t = e->GetObjectID();
        if (t == ECadObjType::Reference)
            continue;
        if (t == ECadObjType::Text && static_cast<CEntityText*>(e)->GetParent())
            continue;
        AddEntityDeleteCommands(g, e, false);
    }
    // Only now, since all four walks read the selection.
    UnselectAll();
    m->Notify(gcNOTIFY_AFTER_DELETESEL, m, 1);
    // Ownership passes to the group here, and for a step of its own from there to AddCommand.
    group->Add(inner.release());
    if (own)
        AddCommand(own.release());
}

// Reached from the default case of AddEntityDeleteCommands, so that a kind unknown to both adds no
// command.
void CDocument::AddOtherDeleteCommands(TCommandPerformerGroup* group, CCadEntity* entity)
{
    switch (entity->GetObjectID()) {
    case ECadObjType::Image:
        group->Add(new CUCmd_Image_DeleteEntity(entity));
        break;
    case ECadObjType::Reference:
        group->Add(new CUCmd_Reference(entity));
        break;
    case ECadObjType::Hatch:
        group->Add(new CUCmd_Hatch_DeleteEntity(entity));
        break;
    case ECadObjType::ImageCorrRefGrid:
        group->Add(new CUCmd_ImageCorrRefGrid_DeleteEntity(entity));
        break;
    default:
        break; // kinds without a delete command (groups among them) stay
    }
}

// The entity must be an image, as the cast is unchecked. The code is given by the caller, so the
// copy does not take the source's.
void CDocument::CopyImage(TCommandPerformerGroup* group, CCadEntity* image, const SCopySelOptions& options,
                          const QString& code)
{
    auto* im = static_cast<CEntityImage*>(image);
    CUCmd_Image_CreateEntity_Params p;
    p.CadManager = GetCadManager();
    p.Name = im->GetName();
    p.Code = code;
    p.FileName = im->GetFileName();
    p.Layer = EuidOrZero(im->GetLayer());
    im->GetParamsEx(&p.Params);
    // The copy shares the picture; an image whose picture is not read (after a load) is copied
    // by its file and placement all the same.
    const uint32_t own = im->GetImage();
    // GetImage hands out a counted reference. A second one is taken for the parameters before the
    // first is released, so the picture keeps an owner throughout.
    p.Params.hImage = rasterShare(own);
    rasterRelease(own);
    p.Flags = im->GetFlags();
    p.FlagByte = im->GetDisplayByte();
    p.UserValue = m_CreationTag;
    auto* cmd = new CUCmd_Image_CreateEntity(p);
    rasterRelease(p.Params.hImage); // the command holds its own reference
    if (options.Drawing)
        cmd->SetDrawing(options.Drawing->GetEUID());
    group->Add(cmd);
    double px = 0, py = 0, pz = 0;
    // A label of a new parent is placed by its offset: with the image at (100, 200) and the label
    // at (110, 195) it gets (10, -5) and height 0. Without a reference point its own coordinates
    // stay.
    const bool placed = im->GetReferencePoint(px, py, pz);
    for (CEntityText* t = im->GetFirstLabel(); t; t = im->GetNextLabel(t)) {
        if (!t->ISSelected())
            continue;
        CUCmd_Text_CreateEntity_Params r;
        // The parent is named by its command, which was added to the group before its labels.
        r.ParentCommand = cmd;
        r.CadManager = GetCadManager();
        r.Name = t->GetName();
        r.Code = im->GetCode();
        r.Text = t->GetUnparsedText();
        t->GetXYZ(r.X, r.Y, r.Z);
        if (placed) {
            r.X -= px;
            r.Y -= py;
            r.Z = 0;
        }
        r.Color = im->GetColor();
        r.Escapement = t->GetEscapement();
        r.FontSize = t->GetFontSize();
        r.Alignment = t->GetTextAlign();
        r.TextFlags = t->GetTextFlags();
        r.Font = EuidOrZero(t->GetFont());
        r.Layer = EuidOrZero(t->GetLayer());
        r.Select = true;
        r.UserValue = m_CreationTag;
        auto* label = new CUCmd_Text_CreateEntity(r);
        if (options.Drawing)
            label->SetDrawing(options.Drawing->GetEUID());
        group->Add(label);
    }
}

// The current parameters are read, changed by the transformation and stored as a georeference
// command; when the calculation returns false nothing is added. The entity must be an image.
void CDocument::AddImageTransformCommand(TCommandPerformerGroup* group, CCadEntity* image, const SDrawSelParams& params)
{
    gcIMAGEPARAMS2 p;
    static_cast<CEntityImage*>(image)->GetParamsEx(&p);
    if (params.CALCULATE_IMAGEPARAMS(p))
        group->Add(new CUCmd_Image_ChangeGeoRef(image, p));
}
