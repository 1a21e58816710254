#pragma once
// Create and delete commands of image correction grids. A grid comes back from its full point
// list, or from its four corners when only they are known.

#include "document/CmdEntity/CUCmd_EntityBase.h"

#include <vector>

struct CUCmd_ImageCorrRefGrid_CreateEntity_Params {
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
    bool Select = false;
    int32_t UserValue = 0;
    uint32_t Rows = 0;
    uint32_t Cols = 0;
    T_POINT2D Corner[4] = {};
    std::vector<T_POINT2D> Points; // row by row; empty, or one per node
};

class CUCmd_ImageCorrRefGrid_Base : public CUCmd_EntityBase {
protected:
    CUCmd_ImageCorrRefGrid_Base(CCadManager* mgr, bool create) : CUCmd_EntityBase(mgr, create) {}
    bool Rebuild() override;
    bool CaptureAndDelete() override;

    uint32_t m_Rows = 0;
    uint32_t m_Cols = 0;
    T_POINT2D m_Corner[4] = {};
    std::vector<T_POINT2D> m_Points;
};

class CUCmd_ImageCorrRefGrid_CreateEntity : public CUCmd_ImageCorrRefGrid_Base {
public:
    explicit CUCmd_ImageCorrRefGrid_CreateEntity(const CUCmd_ImageCorrRefGrid_CreateEntity_Params& p);
};

class CUCmd_ImageCorrRefGrid_DeleteEntity : public CUCmd_ImageCorrRefGrid_Base {
public:
    explicit CUCmd_ImageCorrRefGrid_DeleteEntity(CCadEntity* grid);
};
