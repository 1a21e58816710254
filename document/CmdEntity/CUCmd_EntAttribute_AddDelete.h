#pragma once
// Adds or removes one attribute of an entity. The command owns a copy of the attribute; the
// entity's database only ever gets copies of that copy.

#include "document/CmdEntityPerformer.h"

class CCadManager;
class CCadEntity;
struct gcENTITYATTRIBUTE;

class CUCmd_EntAttribute_AddDelete : public CCmdEntityPerformer {
public:
    CUCmd_EntAttribute_AddDelete(bool add, CCadManager* mgr, CCadEntity* entity, const gcENTITYATTRIBUTE* attribute,
                                 int32_t index);
    ~CUCmd_EntAttribute_AddDelete() override;
    uint32_t GetEntity() const override { return m_EntityEUID; }
    bool OnDiscard() override;

protected:
    bool DoExecute() override { return m_Add ? AddAttribute() : RemoveAttribute(); }
    bool DoUndo() override { return m_Add ? RemoveAttribute() : AddAttribute(); }

private:
    bool AddAttribute();
    bool RemoveAttribute();
    CCadEntity* Entity() const;

    CCadManager* m_CadMgr;
    uint32_t m_EntityEUID = 0;
    bool m_Add;
    gcENTITYATTRIBUTE* m_Attribute = nullptr;
    int32_t m_Index;
};
