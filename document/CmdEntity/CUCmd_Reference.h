#pragma once
// Creates or deletes a reference (an insertion of another entity, optionally clipped by a
// polyline). It cannot come back once the entity it shows is gone.

#include "document/CmdEntity/CUCmd_EntityBase.h"

class CUCmd_Reference : public CUCmd_EntityBase {
public:
    // Delete direction.
    explicit CUCmd_Reference(CCadEntity* reference);
    // Create direction; the clipping polyline may be built by a command of the same group.
    CUCmd_Reference(CCadManager* mgr, bool absolute, const QString& name, const QString& code, uint32_t referenced,
                    CCmdEntityPerformer* clipCommand, uint32_t penSymbol, uint32_t brushSymbol, uint32_t layer,
                    gcTHICKNESSINMICRONS penThick, gcTHICKNESSINMICRONS brushThick, gcSYMBOLSIZEINMICRONS penSymbolSize,
                    gcSYMBOLSIZEINMICRONS brushSymbolSize, tagCOLORSTRUCT color, double x, double y, double z,
                    double scaleX, double scaleY, double rotation, int32_t userValue);

protected:
    bool DoExecute() override;
    bool Rebuild() override;
    bool CaptureAndDelete() override;

private:
    uint32_t m_Referenced = 0;
    bool m_Absolute = false;
    double m_X = 0, m_Y = 0, m_Z = 0;
    double m_ScaleX = 1, m_ScaleY = 1;
    double m_Rotation = 0;
    uint32_t m_Clip = 0;
    // The node an absolute reference keeps, given back when it comes back.
    bool m_HasNode = false;
    double m_NodeX = 0, m_NodeY = 0;
    CCmdEntityPerformer* m_ClipCommand = nullptr; // same group, runs first
};
