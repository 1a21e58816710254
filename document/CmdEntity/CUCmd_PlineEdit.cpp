/*
 * Rewrites a polyline's whole vertex list from a record holding the former and the edited rows.
 * FillPlineEditRecord must have filled the former rows before the first execute, because undo
 * feeds them to the same Apply that execute uses. The polyline is looked up by id each time, so
 * the command survives its being deleted and built again under that id.
 */
#include "document/CmdEntity/CUCmd_PlineEdit.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"

namespace {
CEntityPLine* FindPLine(const CCadManager* mgr, uint32_t euid)
{
    CBaseEntity* e = mgr && euid ? mgr->FindEntityByEUID(euid) : nullptr;
    return e && e->GetObjectID() == ECadObjType::PLine ? static_cast<CEntityPLine*>(e) : nullptr;
}
} // namespace

bool FillPlineEditRecord(CCadManager* mgr, PlineEditParams* record)
{
    CEntityPLine* p = record ? FindPLine(mgr, record->PLine) : nullptr;
    // This check also bounds the loop below: the rows are sized to FormerCount, and the walk
    // writes one per vertex.
    if (!p || p->GetVertexCount() != record->FormerCount)
        return false;
    record->Former.resize(size_t(record->FormerCount));
    int i = 0;
    for (const CCadVertex* v = p->VertexAt(0); v; v = v->Next, ++i) {
        PlineEditParams_Vertex& row = record->Former[size_t(i)];
        row.Flags &= ~1u;
        row.Point = v->Point ? v->Point->GetEUID() : 0;
        row.X = v->GetX();
        row.Y = v->GetY();
        row.Z = v->GetZ();
        row.Color = v->Color;
        // Micrometres to metres: 100 is stored as 0.0001, and Apply multiplies it back.
        row.Thick = double(v->Thick) * 0.000001;
        row.FormerIndex = i;
        row.UniqueID = v->UniqueID;
    }
    return true;
}

CUCmd_PlineEdit::CUCmd_PlineEdit(CCadManager* mgr, PlineEditParams* record)
    : CCmdEntityPerformer(cpfDefault, QString()), m_Mgr(mgr), m_Record(record)
{
}

bool CUCmd_PlineEdit::Apply(std::vector<PlineEditParams_Vertex>& rows)
{
    CEntityPLine* p = FindPLine(m_Mgr, m_Record->PLine);
    if (!p)
        return false;
    // Sent only once the polyline is found, so a before notice is always followed by its after
    // notice.
    m_Mgr->Notify(gcNOTIFY_BEFORE_PLINEEDIT, m_Mgr, 1);
    p->RemoveAllVertex();
    int index = 0;
    for (PlineEditParams_Vertex& row : rows) {
        CBaseEntity* point = row.Point ? m_Mgr->FindEntityByEUID(row.Point) : nullptr;
        CCadVertex* v = point && point->GetObjectID() == ECadObjType::Point
                            ? p->AddVertex(index, static_cast<CEntityPoint*>(point))
                            : p->AddVertex(index, row.X, row.Y, row.Z); // a lost point: free, not dropped
        if (!v)
            continue;
        // Advances only for a vertex that was added, so a refused row leaves no gap in the
        // numbering.
        ++index;
        v->Color = row.Color;
        v->Thick = float(row.Thick * 1000000.0);
        // A row without an id takes the one the engine gave and keeps it in the record, so a redo
        // after an undo yields the same id.
        if (row.UniqueID)
            v->UniqueID = row.UniqueID;
        else
            row.UniqueID = v->UniqueID;
    }
    m_Mgr->Notify(gcNOTIFY_AFTER_PLINEEDIT, m_Mgr, 1);
    return true;
}

bool CUCmd_PlineEdit::OnDiscard()
{
    m_Record.reset();
    return true;
}
