#pragma once
// Commands that add or remove one vertex of a polyline. Vertices removed last to first come back
// first to last at their former places, each with its former unique id. A vertex whose point is
// gone by the time it comes back is added free at its kept coordinates.

#include "document/CmdEntity/CommandBlocks.h"
#include "document/CmdEntityPerformer.h"
#include "platform/cadengine/CadTypes.h"
#include "platform/cadengine/SVertex.h"

class CCadManager;

class CUCmd_Vertex_Base : public CCmdEntityPerformer, public TPooledCommand {
public:
    // From then on the point is the entity of that command (same group, run before this one).
    void SetPointRefCommand(CCmdEntityPerformer* command) { m_PointCmd = command; }

protected:
    CUCmd_Vertex_Base(CCadManager* mgr, bool create);
    bool DoExecute() override;
    bool DoUndo() override;
    bool AddVertex();
    bool RemoveVertex();
    // The vertex record of the adding commands.
    void Keep(double x, double y, double z, int32_t position, uint32_t pointEuid, tagCOLORSTRUCT color,
              gcTHICKNESSINMICRONS thick);

    CCmdEntityPerformer* m_PLineCmd = nullptr;
    CCmdEntityPerformer* m_PointCmd = nullptr;
    CCadManager* m_Mgr;
    double m_X = UNDEFINED_REAL;
    double m_Y = UNDEFINED_REAL;
    double m_Z = UNDEFINED_REAL;
    gcUNIQUEID m_VertexUID = 0;
    int32_t m_Position = -1;
    uint32_t m_PointEUID = 0;
    uint32_t m_PLineEUID = 0;
    tagCOLORSTRUCT m_Color = tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY);
    gcTHICKNESSINMICRONS m_Thick = 100.0f;
    bool m_Create;
};

// Adds a vertex to the polyline that a create command of the same group builds.
class CUCmd_Vertex_Create : public CUCmd_Vertex_Base {
public:
    CUCmd_Vertex_Create(CCadManager* mgr, double x, double y, double z, int32_t position,
                        CCmdEntityPerformer* plineCommand, uint32_t pointEuid, tagCOLORSTRUCT color,
                        gcTHICKNESSINMICRONS thick);
};

// Adds a vertex to a polyline that exists already.
class CUCmd_Vertex_CreateForExistingPline : public CUCmd_Vertex_Base {
public:
    CUCmd_Vertex_CreateForExistingPline(CCadManager* mgr, double x, double y, double z, int32_t position,
                                        uint32_t plineEuid, uint32_t pointEuid, tagCOLORSTRUCT color,
                                        gcTHICKNESSINMICRONS thick);
};

// Removes a vertex.
class CUCmd_Vertex_Delete : public CUCmd_Vertex_Base {
public:
    CUCmd_Vertex_Delete(CCadManager* mgr, const SVertex& vertex);
};
