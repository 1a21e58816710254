#pragma once
// Replaces all vertices of a polyline with an edited list (the vertex list dialog's changes);
// undo puts the former list back. Vertices keep their unique ids both ways.

#include "document/CmdEntityPerformer.h"
#include "platform/cadengine/CadTypes.h"
#include "platform/numbers/RealValue.h"

#include <memory>
#include <vector>

class CCadManager;

struct PlineEditParams_Vertex {
    uint32_t Flags = 0; // bit 0 belongs to the vertex list dialog
    double X = UNDEFINED_REAL;
    double Y = UNDEFINED_REAL;
    double Z = UNDEFINED_REAL;
    uint32_t Point = 0;
    tagCOLORSTRUCT Color = tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY);
    double Thick = 0.0001; // metres
    int32_t FormerIndex = -1;
    gcUNIQUEID UniqueID = 0;
};

struct PlineEditParams {
    uint32_t PLine = 0;
    int32_t FormerCount = 0;
    std::vector<PlineEditParams_Vertex> Former;
    int32_t EditedCount = 0;
    std::vector<PlineEditParams_Vertex> Edited;
};

// Fills the former rows from the polyline as it stands; false when it is missing or its vertex
// count is not the record's former count (the rows are then left as they were).
bool FillPlineEditRecord(CCadManager* mgr, PlineEditParams* record);

class CUCmd_PlineEdit : public CCmdEntityPerformer {
public:
    // Takes ownership of the record.
    CUCmd_PlineEdit(CCadManager* mgr, PlineEditParams* record);
    uint32_t GetEntity() const override { return m_Record ? m_Record->PLine : 0; }
    bool OnDiscard() override;

protected:
    bool DoExecute() override { return m_Record && Apply(m_Record->Edited); }
    bool DoUndo() override { return m_Record && Apply(m_Record->Former); }

private:
    bool Apply(std::vector<PlineEditParams_Vertex>& rows);
    CCadManager* m_Mgr;
    std::unique_ptr<PlineEditParams> m_Record;
};
