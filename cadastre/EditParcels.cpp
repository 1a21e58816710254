// Deleting parcels with the points only they use, discarding the proposal, renumbering parcels.

#include "app/core/LangSupport.h"
#include "cadastre/CatastoObject.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/fieldbook/FieldBook.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <vector>

namespace {

constexpr int kMsgRenumberName = 3054;
constexpr int32_t kPropCode = 2;
constexpr int32_t kProposalBlock = 12;

// The selected polylines of the map extract or the proposal, in selection order.
std::vector<CEntityPLine*> SelectedCadastrePLines(CCadManager* m, const CDrawing* a, const CDrawing* b)
{
    std::vector<CEntityPLine*> out;
    // The object ID is tested before the static_cast, which relies on it. An entity must also have
    // a drawing: a or b is null when that drawing is absent, and an entity without one would then
    // compare equal to it.
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::PLine); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::PLine))
        if (e->GetObjectID() == ECadObjType::PLine && e->GetDrawing() && (e->GetDrawing() == a || e->GetDrawing() == b))
            out.push_back(static_cast<CEntityPLine*>(e));
    return out;
}

// No vertex of an unselected entity refers to the point.
bool UsedOnlyBySelected(const CEntityPoint* point)
{
    // A vertex without an owner does not count as a use, and a point with no vertices gives true.
    for (const CCadVertex* v = point->GetFirstVertex(); v; v = v->NextLinked)
        if (v->Owner && !v->Owner->ISSelected())
            return false;
    return true;
}

} // namespace

void CCatastoObject::DeleteSelectedParcels()
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!m)
        return;
    TUpdateLock lock(m);
    std::vector<CEntityPoint*> alsoDeleted;
    for (CEntityPLine* p : SelectedCadastrePLines(m, GetDrawing(kDrawingEstratto), GetDrawing(kDrawingProposta))) {
        for (int i = 0; i < p->GetVertexCount(); ++i) {
            SVertex v;
            // A corner shared by two selected parcels enters the list twice, which merely selects
            // it twice.
            if (p->GetVertexByPosition(i, v) && v.pPoint && !v.pPoint->ISSelected() && UsedOnlyBySelected(v.pPoint))
                alsoDeleted.push_back(v.pPoint);
        }
    }
    // Selected only after the walk, so that a point does not count as a selected owner.
    for (CEntityPoint* p : alsoDeleted)
        p->SetSelected(true, false);
    if (!m_Document->IsSelectionEmpty())
        m_Document->DeleteSelection(nullptr);
}

void CCatastoObject::DeleteProposal()
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!m)
        return;
    m_bOriented = false;
    m_Orientation.reset();
    ClearDrawingAndBlock(kDrawingProposta, kProposalBlock);
}

void CCatastoObject::ClearDrawingAndBlock(const char* name, int32_t block)
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!m)
        return;
    // The deletion below takes the whole selection, so whatever was selected before has to be let
    // go first.
    m_Document->UnselectAll();
    if (CDrawing* drawing = GetDrawing(name)) {
        TUpdateLock lock(m);
        for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
            if (e->GetDrawing() == drawing)
                e->SetSelected(true, false);
    }
    if (!m_Document->IsSelectionEmpty())
        m_Document->DeleteSelection(nullptr);
    TSmartRef<IFBProject> project = m_Document->GetFieldBookProject();
    TSmartRef<IFBDocument> book;
    // Reached even when the drawing is missing or held nothing, so the rows of the block go in
    // either case.
    if (project && SUCCEEDED(project->GetDocument(0, book.Put())) && book) {
        book->BeginChange();
        book->ClearSection(block);
        book->EndChange(nullptr);
    }
}

void CCatastoObject::RenumberSelectedParcels(const QString& start)
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!m)
        return;
    TUpdateLock lock(m);
    // A setting of the manager, not of this call: it is forced off while the codes are made and
    // put back after the loop. A return added in between would leave it changed for everyone else.
    const bool numericOnly = m->m_IncrementNumericPartOnly;
    m->m_IncrementNumericPartOnly = false;
    auto* group = new TCommandPerformerGroup(cpfDefault | cpfExecuteOnAdd, LoadLangString(kMsgRenumberName));
    QString code = start;
    for (CEntityPLine* p : SelectedCadastrePLines(m, GetDrawing(kDrawingEstratto), GetDrawing(kDrawingProposta))) {
        // The code is used first and advanced in place afterwards, so the first selected parcel
        // gets `start` itself and the next one its successor.
        group->Add(MakeUndoPropertyString(m, kPropCode, p, code));
        m->MakeNextIncrementalCode(code, ECodeKind::PLine);
    }
    m->m_IncrementNumericPartOnly = numericOnly;
    // Only a group given to AddCommand passes to the document; an empty one is deleted here, so no
    // undo step without effect appears.
    if (group->GetCount() == 0) {
        delete group;
        return;
    }
    m_Document->AddCommand(group);
}
