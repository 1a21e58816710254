#pragma once
// Create and delete commands of survey points. A deleted point's linked vertices (of other
// entities) are linked to it again when it comes back, and its field-book point follows it:
// marked deleted, present again, removed for good when a command that still has it deleted is
// discarded.

#include "document/CmdEntity/CUCmd_EntityBase.h"
#include "document/CmdEntity/CommandBlocks.h"

#include <memory>
#include <vector>

class CEntityPoint;

struct CUCmd_Point_CreateEntity_Params {
    CCadManager* CadManager = nullptr;
    CCadVertex* CreationVertex = nullptr; // a vertex to link the new point to; null for none
    QString Name;
    QString Code;
    double X = UNDEFINED_REAL;
    double Y = UNDEFINED_REAL;
    double Z = UNDEFINED_REAL;
    tagCOLORSTRUCT Color = tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER);
    gcTHICKNESSINMICRONS PenThick = 100.0f;
    gcSYMBOLSIZEINMICRONS SymbolSize = 2000.0f;
    uint8_t PointFlag = 1;
    bool UseInTriangulation = true; // a new point takes part in terrain models unless told
    uint32_t PointSymbol = 0;
    uint32_t Layer = 0;
    bool Select = false;
    int32_t UserValue = 0;
};

class CUCmd_Point_Base : public CUCmd_EntityBase, public TPooledCommand {
public:
    bool OnDiscard() override;

protected:
    CUCmd_Point_Base(CCadManager* mgr, bool create) : CUCmd_EntityBase(mgr, create) {}
    bool Rebuild() override;
    bool CaptureAndDelete() override;

    // What few points have, kept apart: a step that copies or deletes a survey keeps one command
    // per point, and a plain point's stays small.
    struct SRare {
        double SymbolRotation = 0.0;
        QString Typology;               // shared with the engine's text table
        std::vector<TVertexRef> Linked; // front first, as they are linked again
        TVertexRef CreationVertex;
    };
    SRare& Rare();

    // Ordered against padding.
    uint32_t m_PointSymbol = 0;
    double m_X = UNDEFINED_REAL;
    double m_Y = UNDEFINED_REAL;
    double m_Z = UNDEFINED_REAL;
    std::unique_ptr<SRare> m_Rare;
    gcSYMBOLSIZEINMICRONS m_SymbolSize = 2000.0f;
    uint32_t m_FieldBookUID = 0;
    uint8_t m_PointFlag = 1;
    bool m_UseInTriangulation = true;
};

class CUCmd_Point_CreateEntity : public CUCmd_Point_Base {
public:
    explicit CUCmd_Point_CreateEntity(const CUCmd_Point_CreateEntity_Params& p);
};

class CUCmd_Point_DeleteEntity : public CUCmd_Point_Base {
public:
    explicit CUCmd_Point_DeleteEntity(CCadEntity* point);
};
