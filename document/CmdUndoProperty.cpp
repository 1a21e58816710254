/*
 * Performs the property swap shared by all the typed commands and builds those commands. One run
 * reads the entity's current value, writes the held one and then holds what it read. The typed
 * subclasses take part only through GetStoredValue and SetStoredValue, which convert between their
 * own member and the engine's SPropertyValue.
 */
#include "document/CmdUndoProperty.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/UpdateLock.h"

// Keeps the entity's EUID, not its pointer, so each run looks the entity up again. A null entity
// gives EUID 0, which DoExecute turns down.
CCmdUndoProperty_Base::CCmdUndoProperty_Base(CCadManager* manager, int32_t property, CBaseEntity* entity)
    : m_Property(property), m_EUID(entity ? entity->GetEUID() : 0), m_Manager(manager)
{
}

bool CCmdUndoProperty_Base::DoExecute()
{
    if (!m_Manager)
        return false;
    CBaseEntity* e = m_Manager->FindEntityByEUID(m_EUID);
    if (!m_EUID || !e)
        return false;
    TUpdateLock lock(m_Manager);
    // The current value must be read before SetProperty overwrites it. With 5 in the entity and 8
    // held, this run leaves 8 in the entity and 5 held, and the next run restores 5.
    SPropertyValue current;
    e->GetProperty(m_Property, current);
    SPropertyValue stored;
    GetStoredValue(stored);
    e->SetProperty(m_Property, stored);
    SetStoredValue(current);
    return true;
}

namespace {
template <class Cmd> Cmd* Make(CCadManager* m, int32_t id, CBaseEntity* e, const SPropertyValue& value)
{
    if (!e)
        return nullptr;
    auto* cmd = new Cmd(m, id, e);
    // The inherited constructor takes no value, so the one to write is put in here, before the
    // first run can swap it.
    cmd->SetStoredValue(value);
    return cmd;
}
} // namespace

CCmdUndoProperty_String* MakeUndoPropertyString(CCadManager* m, int32_t id, CBaseEntity* e, const QString& value)
{
    return Make<CCmdUndoProperty_String>(m, id, e, SPropertyValue::FromString(value));
}

CCmdUndoProperty_Bool* MakeUndoPropertyBool(CCadManager* m, int32_t id, CBaseEntity* e, bool value)
{
    return Make<CCmdUndoProperty_Bool>(m, id, e, SPropertyValue::FromBool(value));
}

CCmdUndoProperty_Long* MakeUndoPropertyLong(CCadManager* m, int32_t id, CBaseEntity* e, int32_t value)
{
    return Make<CCmdUndoProperty_Long>(m, id, e, SPropertyValue::FromInt(value));
}

CCmdUndoProperty_Double* MakeUndoPropertyDouble(CCadManager* m, int32_t id, CBaseEntity* e, double value)
{
    return Make<CCmdUndoProperty_Double>(m, id, e, SPropertyValue::FromDouble(value));
}

CCmdUndoProperty_Double* MakeUndoPropertyFloat(CCadManager* m, int32_t id, CBaseEntity* e, float value)
{
    return Make<CCmdUndoProperty_Double>(m, id, e, SPropertyValue::FromDouble(double(value)));
}

CCmdUndoProperty_Color* MakeUndoPropertyColor(CCadManager* m, int32_t id, CBaseEntity* e, const tagCOLORSTRUCT& value)
{
    return Make<CCmdUndoProperty_Color>(m, id, e, SPropertyValue::FromColor(value));
}

CCmdUndoProperty_EUID* MakeUndoPropertyEUID(CCadManager* m, int32_t id, CBaseEntity* e, uint32_t value)
{
    return Make<CCmdUndoProperty_EUID>(m, id, e, SPropertyValue::FromEUID(value));
}
