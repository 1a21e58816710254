#pragma once
// Frees a label from the entity it labels; undo attaches it again at its former place among the
// entity's labels.

#include "document/CommandPerformer.h"

#include <cstdint>

class CCadManager;
class CCadEntity;

class CUCmd_FreeLabel : public TCommandPerformer {
public:
    explicit CUCmd_FreeLabel(CCadEntity* label);

protected:
    bool DoExecute() override;
    bool DoUndo() override;

private:
    uint32_t m_Label = 0;
    uint32_t m_Parent = 0;
    int m_Position = -1;
    CCadManager* m_Mgr = nullptr;
};
