#pragma once
// Create and delete commands of hatches. A hatch's boundary paths are kept as the unique ids of
// the boundary entities (associative) or as the hatch's own path vertices, path by path.

#include "document/CmdEntity/CUCmd_EntityBase.h"
#include "platform/cadengine/AttributesDB.h"

#include <vector>

struct CUCmd_Hatch_Entity_Params {
    CCadManager* CadManager = nullptr;
    QString Name;
    QString Code;
    gcTHICKNESSINMICRONS PenThick = 100.0f;
    gcTHICKNESSINMICRONS BrushThick = 100.0f;
    gcSYMBOLSIZEINMICRONS PenSymbolSize = 2000.0f;
    gcSYMBOLSIZEINMICRONS BrushSymbolSize = 5000.0f;
    uint32_t PenSymbol = 0;
    double PatternScaling = 1.0;
    double PatternRotation = 0.0;
    tagCOLORSTRUCT Color = tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER);
    uint32_t Layer = 0;
    uint32_t Reserved = 0;
    uint32_t BrushSymbol = 0; // the pattern
    bool Associative = false;
    uint32_t FillMode = 0;
    std::vector<gcUNIQUEID> PathIDs;                          // one per path
    std::vector<std::vector<gcHATCHPATHVERTEX>> PathVertices; // per path, its own vertices
    // Per path, its flags as a hatch had them: given, every path takes its own vertices as they
    // are given, associative or not; empty, a new hatch's paths are made as described above.
    std::vector<uint32_t> PathFlags;
    // The hatch the new one replaces (an edit, still in the drawing when the command is made):
    // the new one takes its user value, kept flags, group and place in the drawing order.
    const CCadEntity* InPlaceOf = nullptr;
    uint32_t Drawing = 0;
    bool Select = false;
    // Attributes the new hatch starts with (a replacement keeps the old hatch's).
    std::vector<gcENTITYATTRIBUTE> Attributes;
};
using CUCmd_Hatch_CreateEntity_Params = CUCmd_Hatch_Entity_Params;

class CUCmd_Hatch_Base : public CUCmd_EntityBase {
public:
    bool OnDiscard() override;

protected:
    CUCmd_Hatch_Base(CCadManager* mgr, bool create) : CUCmd_EntityBase(mgr, create) {}
    bool Rebuild() override;
    bool CaptureAndDelete() override;

    bool m_Associative = false;
    uint32_t m_FillMode = 0;
    std::vector<gcUNIQUEID> m_PathIDs;
    std::vector<uint32_t> m_PathFlags;
    std::vector<std::vector<gcHATCHPATHVERTEX>> m_PathVertices;
    std::vector<gcENTITYATTRIBUTE> m_Attributes; // for the first build only
};

class CUCmd_Hatch_CreateEntity : public CUCmd_Hatch_Base {
public:
    explicit CUCmd_Hatch_CreateEntity(const CUCmd_Hatch_CreateEntity_Params& p);
};

class CUCmd_Hatch_DeleteEntity : public CUCmd_Hatch_Base {
public:
    explicit CUCmd_Hatch_DeleteEntity(CCadEntity* hatch);
};
