/*
 * Declares the arc commands and the records that callers fill for them. Creating and deleting
 * share CUCmd_Arc_Base, which supplies the rebuild and capture halves that CUCmd_EntityBase runs
 * in opposite order for the two. Changing the parameters needs no snapshot, because the arc stays
 * in the drawing, and one exchange serves both execute and undo.
 */
#pragma once
// Create and delete commands of arcs and circles.

#include "document/CmdEntity/ArcBuildParams.h"
#include "document/CmdEntity/CUCmd_EntityBase.h"

struct CUCmd_Arc_CreateEntity_Params {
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
    SVertex Vertex1, Vertex2, Vertex3; // the point entity given as a pointer
    // Holds an EArcMode value as a plain integer; a value without a builder makes
    // TArcBuildParams::Apply return false.
    int32_t Mode = 6;
    bool Circle = false;
    // The radius is used when building by ray or by angle, the two angles only by angle.
    double Radius = 1.0;
    double StartAngle = 0.0;
    double EndAngle = 3.14159265358979323846;
    bool Invert = false;
    bool Select = false;
    int32_t UserValue = 0;
};

class CUCmd_Arc_Base : public CUCmd_EntityBase {
protected:
    CUCmd_Arc_Base(CCadManager* mgr, bool create) : CUCmd_EntityBase(mgr, create) {}
    bool Rebuild() override;
    bool CaptureAndDelete() override;

    TArcBuildParams m_Build;
};

class CUCmd_Arc_CreateEntity : public CUCmd_Arc_Base {
public:
    explicit CUCmd_Arc_CreateEntity(const CUCmd_Arc_CreateEntity_Params& p);
};

class CUCmd_Arc_DeleteEntity : public CUCmd_Arc_Base {
public:
    explicit CUCmd_Arc_DeleteEntity(CCadEntity* arc);
};

// Replaces the build parameters of an arc; undo swaps them back.
class CUCmd_Arc_SetBuildParam : public CCmdEntityPerformer {
public:
    struct Params {
        CCadManager* CadManager = nullptr;
        // EUID of the arc to change; zero makes the swap fail.
        uint32_t Arc = 0;
        SVertex Vertex1, Vertex2, Vertex3;
        int32_t Mode = 6;
        bool Circle = false;
        double Radius = 1.0;
        double StartAngle = 0.0;
        double EndAngle = 3.14159265358979323846;
        bool Invert = false;
    };
    explicit CUCmd_Arc_SetBuildParam(const Params& p);
    uint32_t GetEntity() const override { return m_Arc; }

protected:
    bool DoExecute() override { return Swap(); }
    bool DoUndo() override { return Swap(); }

private:
    // Exchanges the arc's present parameters with m_Build, which makes it its own reverse.
    bool Swap();
    CCadManager* m_Mgr;
    uint32_t m_Arc;
    TArcBuildParams m_Build;
};
