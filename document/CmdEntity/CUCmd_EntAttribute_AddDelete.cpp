/*
 * Adds or removes one attribute, with undo running the opposite half. The constructor prepares a
 * detached copy, and both halves look the entity up again by EUID on each run. The index travels
 * between them: a removal records where the attribute stood, and the next add puts it back there.
 * An entity that no longer resolves counts as success, while a command without its copy fails.
 */
#include "document/CmdEntity/CUCmd_EntAttribute_AddDelete.h"

#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/CadManager.h"

CUCmd_EntAttribute_AddDelete::CUCmd_EntAttribute_AddDelete(bool add, CCadManager* mgr, CCadEntity* entity,
                                                           const gcENTITYATTRIBUTE* attribute, int32_t index)
    : CCmdEntityPerformer(cpfDefault, QString()), m_CadMgr(mgr), m_Add(add), m_Index(index)
{
    if (!entity || !attribute)
        return;
    m_EntityEUID = entity->GetEUID();
    CAttributesDB* db = entity->GetAttributesDB(add);
    // The copy is made the same way whether or not the entity has a database yet.
    m_Attribute = db ? db->CloneAttributeNoAdd(attribute) : new gcENTITYATTRIBUTE(*attribute);
    CAttributesDB::ResetAttributeRuntimeData(m_Attribute, 7);
    m_Attribute->runtimeFlags = 0;
    if (db)
        db->__Release();
}

CUCmd_EntAttribute_AddDelete::~CUCmd_EntAttribute_AddDelete()
{
    delete m_Attribute;
}

CCadEntity* CUCmd_EntAttribute_AddDelete::Entity() const
{
    return m_CadMgr && m_EntityEUID ? dynamic_cast<CCadEntity*>(m_CadMgr->FindEntityByEUID(m_EntityEUID)) : nullptr;
}

bool CUCmd_EntAttribute_AddDelete::AddAttribute()
{
    if (!m_Attribute)
        return false;
    CCadEntity* e = Entity();
    if (!e)
        return true;
    CAttributesDB* db = e->GetAttributesDB(true);
    if (!db)
        return true;
    db->AddCloneOfThisAttribute(m_Attribute);
    // The clone is expected last: with four attributes after adding, it moves from 3 to the kept
    // index, while -1 leaves it where it is.
    if (m_Index != -1)
        db->MoveAttributeToIndex(db->GetCount(gcEAC_ANY) - 1, m_Index);
    db->__Release();
    e->RefreshDynamicLabel();
    return true;
}

bool CUCmd_EntAttribute_AddDelete::RemoveAttribute()
{
    if (!m_Attribute)
        return false;
    CCadEntity* e = Entity();
    if (!e)
        return true;
    CAttributesDB* db = e->GetAttributesDB(false);
    if (!db)
        return true;
    // The database holds its own copy, so the match is by class and name, not by pointer.
    if (gcENTITYATTRIBUTE* a = db->Find(m_Attribute->Class, m_Attribute->Name)) {
        m_Index = db->GetAttributePosition(a, gcEAC_ANY);
        db->DeleteAt(gcEAC_ANY, m_Index);
    }
    db->__Release();
    e->RefreshDynamicLabel();
    return true;
}

bool CUCmd_EntAttribute_AddDelete::OnDiscard()
{
    delete m_Attribute;
    // Cleared so that the destructor does not delete the copy a second time.
    m_Attribute = nullptr;
    return true;
}
