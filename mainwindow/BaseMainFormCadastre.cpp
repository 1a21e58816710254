// The main window's cadastre operations: the building flag of the selected parcels.

#include "cadastre/CatastoObject.h"
#include "cadastre/CmdSetFabbricato.h"
#include "cadastre/ParcelData.h"
#include "app/core/LangSupport.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "mainwindow/BaseMainForm.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/UpdateLock.h"

#include <vector>

namespace {

constexpr int kMsgDefineBuilding = 3061;
constexpr int32_t kPropColor = 3;
constexpr int32_t kPropBrush = 7;

// Moves each label of e to just before ref in the drawing order; ref may be e itself, which is how
// the labels of a point or an inner polyline are placed against their own entity.
void LabelsBefore(CCadManager* m, CCadEntity* e, CCadEntity* ref)
{
    for (CEntityText* t = e->GetFirstLabel(); t; t = e->GetNextLabel(t))
        m->ZOBefore(t, ref);
}

} // namespace

// A null document stands for the active one, and without a drawing manager nothing is done. All
// changes of flag, colour and brush for the whole selection go into one group, so they reach the
// document as a single command.
void TBaseMainForm::DefineBuilding(CDocument* document, int mode)
{
    CDocument* d = document ? document : GetActiveDocument();
    CCadManager* m = d ? d->GetCadManager() : nullptr;
    if (!m)
        return;
    // Held until the function returns, so it covers both the reordering done while the group is
    // filled and the handing over of the group.
    TUpdateLock lock(m);
    auto* group = new TCommandPerformerGroup(cpfDefault, LoadLangString(kMsgDefineBuilding));
    AddBuildingCommands(d, mode, group);
    d->AddCommand(group);
}

// Fills the caller's group without adding it to the document. Mode 0 clears the flag, 1 sets it
// and 2 inverts it; another value keeps each parcel's flag and only applies the matching look
// again.
void TBaseMainForm::AddBuildingCommands(CDocument* d, int mode, TCommandPerformerGroup* group)
{
    CCadManager* m = d ? d->GetCadManager() : nullptr;
    if (!m || !group)
        return;
    auto* extract =
        dynamic_cast<CDrawing*>(m->GetObjectByName(QString::fromLatin1(kDrawingEstratto), EObjectList::Drawings));
    auto* proposal =
        dynamic_cast<CDrawing*>(m->GetObjectByName(QString::fromLatin1(kDrawingProposta), EObjectList::Drawings));
    // The entity's drawing is tested for null first: when one of the two drawings is missing its
    // pointer is null, and an entity without a drawing would otherwise match it.
    auto inDrawings = [&](const CCadEntity* e) {
        return e->GetDrawing() && (e->GetDrawing() == extract || e->GetDrawing() == proposal);
    };
    // The parcels are taken first: the order changes below must not disturb the walk.
    std::vector<CEntityPLine*> parcels;
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::PLine); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::PLine))
        if (e->GetObjectID() == ECadObjType::PLine && inDrawings(e))
            parcels.push_back(static_cast<CEntityPLine*>(e));
    // Selected or not, every polyline of the two drawings is a candidate for lying inside a
    // parcel.
    std::vector<CEntityPLine*> all;
    for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::PLine); e;
         e = m->NextEntityObjByType(e, EWalkClass::PLine))
        if (e->GetObjectID() == ECadObjType::PLine && inDrawings(e))
            all.push_back(static_cast<CEntityPLine*>(e));

    for (CEntityPLine* parcel : parcels) {
        SDatiParticellaCatasto data;
        GetDatiParticellaCatasto(parcel, &data);
        bool b = data.FABBRICATO;
        // Inversion works parcel by parcel: flags true and false in one selection become false and
        // true.
        if (mode == 2)
            b = !b;
        else if (mode == 0)
            b = false;
        else if (mode == 1)
            b = true;
        // Without the symbol the brush commands are left out, while flag and colour are still set.
        CBaseEntity* symbol = m->FindEntityByEUID(b ? 301 : 300);
        const tagCOLORSTRUCT colour = tagCOLORSTRUCT::Palette(b ? 2 : 3);
        group->Add(new CCmdSetFabbricato(parcel, b));
        group->Add(MakeUndoPropertyColor(m, kPropColor, parcel, colour));
        if (symbol)
            group->Add(MakeUndoPropertyEUID(m, kPropBrush, parcel, symbol->GetEUID()));

        LabelsBefore(m, parcel, parcel);
        for (const CCadVertex* v = parcel->VertexAt(0); v; v = v->Next)
            if (v->Point) {
                m->ZOBefore(v->Point, parcel);
                LabelsBefore(m, v->Point, v->Point);
            }

        const double area = parcel->GetArea();
        for (CEntityPLine* other : all) {
            double x = 0, y = 0;
            // A polyline counts as inner when its inner point falls in the parcel and its area is
            // smaller by more than 0.01. With a parcel of 100, one of 80 passes, while one of
            // 99.995 differs by 0.005 and is skipped, as is a larger one around the parcel.
            if (other == parcel || !other->GetInnerPoint(x, y) || !parcel->CheckPointInner(x, y) ||
                !(area - other->GetArea() > 0.01))
                continue;
            m->ZOBefore(other, parcel);
            LabelsBefore(m, other, other);
            if (symbol)
                group->Add(MakeUndoPropertyEUID(m, kPropBrush, other, symbol->GetEUID()));
            group->Add(MakeUndoPropertyColor(m, kPropColor, other, tagCOLORSTRUCT::Palette(b ? 254 : 7)));
        }
    }
}
