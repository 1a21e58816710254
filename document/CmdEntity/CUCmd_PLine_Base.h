#pragma once
// Create and delete commands of polylines. They carry no vertices: the vertex commands of the
// same group add and remove them, so a polyline is deleted vertex by vertex first.

#include "document/CmdEntity/CUCmd_EntityBase.h"

struct CUCmd_PLine_CreateEntity_Params {
    CCadManager* CadManager = nullptr;
    QString Name;
    QString Code;
    uint32_t PenSymbol = 0;
    uint32_t BrushSymbol = 0;
    uint32_t Layer = 0;
    gcTHICKNESSINMICRONS PenThick = 100.0f;
    gcTHICKNESSINMICRONS BrushThick = 100.0f;
    gcSYMBOLSIZEINMICRONS PenSymbolSize = 2000.0f;
    gcSYMBOLSIZEINMICRONS BrushSymbolSize = 5000.0f;
    tagCOLORSTRUCT Color = tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER);
    bool Closed = false;
    int32_t SmoothLevel = 0;
    int32_t SmoothParam = 0;
    uint32_t VertexDrawFlags = 0;
    gcSYMBOLSIZEINMICRONS VertexDrawSize = 2000.0f;
    // The polyline's triangulation flags: use in triangulation, breakline, hole, perimeter.
    uint8_t Flags[4] = {1, 0, 0, 0};
    bool Select = false;
    bool GuideLine = false;
    bool CDL = false;
    int32_t UserValue = 0;
    const gcUNIQUEID* IsoLineSource = nullptr;
};

class CUCmd_PLine_Base : public CUCmd_EntityBase {
protected:
    CUCmd_PLine_Base(CCadManager* mgr, bool create) : CUCmd_EntityBase(mgr, create) {}
    bool Rebuild() override;
    bool CaptureAndDelete() override;

    bool m_Closed = false;
    int32_t m_SmoothLevel = 0;
    int32_t m_SmoothParam = 0;
    uint8_t m_TinFlags = 1; // bits: use, breakline, hole, perimeter, contour line
    uint8_t m_DisplayFlags[4] = {};
    bool m_GuideLine = false;
    bool m_CDL = false;
    int32_t m_ExtrusionType = 0;
    double m_ExtrusionHeight = 0.0;
    uint32_t m_VertexDrawFlags = 0;
    gcSYMBOLSIZEINMICRONS m_VertexDrawSize = 2000.0f;
    gcUNIQUEID m_IsoLineSource = 0;
};

class CUCmd_PLine_CreateEntity : public CUCmd_PLine_Base {
public:
    explicit CUCmd_PLine_CreateEntity(const CUCmd_PLine_CreateEntity_Params& p);
};

class CUCmd_PLine_DeleteEntity : public CUCmd_PLine_Base {
public:
    explicit CUCmd_PLine_DeleteEntity(CCadEntity* pline);
};
