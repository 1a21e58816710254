#pragma once
// Deletes a layer. Undo builds it again under its former EUID, at its former place in the layer
// list, and puts back on it the entities that were on it.

#include "document/CmdEntityPerformer.h"
#include "platform/cadengine/CadTypes.h"

#include <QString>

#include <vector>

class CCadManager;
class CLayer;

class CUCmd_DelLayer : public CCmdEntityPerformer {
public:
    CUCmd_DelLayer(CCadManager* mgr, CLayer* layer);

protected:
    bool DoExecute() override;
    bool DoUndo() override;

private:
    CCadManager* m_Mgr;
    uint32_t m_Layer = 0;
    bool m_Deleted = false;
    QString m_Name;
    QString m_Code;
    tagCOLORSTRUCT m_Color;
    gcTHICKNESSINMICRONS m_PenThick = 100.0f;
    bool m_Visible = true;
    bool m_Frozen = false;
    bool m_Printable = true;
    bool m_Ref = false;
    int m_Index = -1;
    bool m_Current = false;
    bool m_AutoLabel = false;
    std::vector<uint32_t> m_Entities; // on the layer when it was deleted
};
