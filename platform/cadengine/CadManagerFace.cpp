/*
 * Passes plug-in calls on to the CCadManager and wraps its entities in small objects that hold an
 * EUID instead of a pointer. An entity goes out through EntityInterface, which makes or reuses the
 * wrapper in m_Entities, and comes back through EntityOf. Calls that need the entity look it up
 * anew, so a deleted one shows as 0, null or E_FAIL rather than as a dangling pointer. The
 * interfaces are not reference counted: the face owns the wrappers, and a plug-in must not use
 * them after the manager is gone.
 */
#include "platform/cadengine/CadManagerFace.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"

HRESULT CCadManagerFace::CEntityFace::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = (riid == IGCADEntity::iid || riid == IUnknown::iid) ? static_cast<IGCADEntity*>(this) : nullptr;
    return *ppv ? S_OK : E_NOINTERFACE;
}

int32_t CCadManagerFace::CEntityFace::IGetObjectID()
{
    const CCadEntity* e = Entity();
    return e ? int32_t(e->GetObjectID()) : 0;
}

uint32_t CCadManagerFace::CEntityFace::IGetFieldBookUID()
{
    // The kind is checked before the static_cast; a missing entity and one that is not a point
    // both give 0.
    const CCadEntity* e = Entity();
    if (e && e->GetObjectID() == ECadObjType::Point)
        return uint32_t(static_cast<const CEntityPoint*>(e)->GetFieldBookUID());
    return 0;
}

// Only texts can answer with an owner. S_OK with a null owner means there is none to name, while
// E_FAIL means the entity itself no longer exists.
HRESULT CCadManagerFace::CEntityFace::IGetOwner(IGCADEntity** owner)
{
    if (!owner)
        return E_POINTER;
    *owner = nullptr;
    const CCadEntity* e = Entity();
    if (!e)
        return E_FAIL;
    if (e->GetObjectID() == ECadObjType::Text) {
        auto* parent = dynamic_cast<CCadEntity*>(static_cast<const CEntityText*>(e)->GetParent());
        *owner = m_Face->EntityInterface(parent);
    }
    return S_OK;
}

HRESULT CCadManagerFace::CEntityFace::IGetColor(uint8_t* kind, uint8_t* v1, uint8_t* v2, uint8_t* v3)
{
    const CCadEntity* e = Entity();
    if (!e)
        return E_FAIL;
    const tagCOLORSTRUCT c = e->GetColor();
    const uint8_t bytes[4] = {c.kind, c.value[0], c.value[1], c.value[2]};
    uint8_t* out[4] = {kind, v1, v2, v3};
    // A caller may pass null for the parts it does not want. When the entity is gone, none of the
    // outputs is written.
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = bytes[i];
    return S_OK;
}

CCadEntity* CCadManagerFace::CEntityFace::Entity() const
{
    // The lookup can also find objects that are not CCadEntity, such as symbols; the cast turns
    // those into null, like an unknown EUID.
    return dynamic_cast<CCadEntity*>(m_Face->m_Manager->FindEntityByEUID(m_EUID));
}

HRESULT CCadManagerFace::CEntityFace::Text(CLWideStr* out, bool code)
{
    if (!out)
        return E_POINTER;
    // Cleared before the lookup, so that a failed call leaves an empty text and not the one from
    // an earlier call.
    out->Clear();
    const CCadEntity* e = Entity();
    if (!e)
        return E_FAIL;
    out->Assign(code ? e->GetCode() : e->GetName());
    return S_OK;
}

CCadManagerFace::~CCadManagerFace() = default;

HRESULT CCadManagerFace::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = (riid == ICadManager::iid || riid == IUnknown::iid) ? static_cast<ICadManager*>(this) : nullptr;
    return *ppv ? S_OK : E_NOINTERFACE;
}

int32_t CCadManagerFace::IGetSelEntityCount(int32_t mask)
{
    // The step through uint32_t keeps the bits of a negative mask: -1 becomes 0xFFFFFFFF.
    return m_Manager->IGetSelEntityCount(EPickMask(uint32_t(mask)));
}

int32_t CCadManagerFace::IGetEntityCount(int32_t mask)
{
    return m_Manager->IGetEntityCount(EPickMask(uint32_t(mask)));
}

int32_t CCadManagerFace::IGetFontCount()
{
    return m_Manager->IGetFontCount();
}

int32_t CCadManagerFace::IGetLayerCount()
{
    return m_Manager->IGetLayerCount();
}

int32_t CCadManagerFace::IGetVisibleEntityCount()
{
    return m_Manager->IGetVisibleEntityCount();
}

HRESULT CCadManagerFace::ILockUpdate()
{
    m_Manager->LockUpdate();
    return S_OK;
}

HRESULT CCadManagerFace::IUnlockUpdate()
{
    m_Manager->UnlockUpdate();
    return S_OK;
}

HRESULT CCadManagerFace::IFindEntityByEUID(uint32_t euid, IGCADEntity** entity)
{
    if (!entity)
        return E_POINTER;
    *entity = EntityInterface(dynamic_cast<CCadEntity*>(m_Manager->FindEntityByEUID(euid)));
    return *entity ? S_OK : E_FAIL;
}

IGCADEntity* CCadManagerFace::EntityInterface(const CCadEntity* entity)
{
    if (!entity)
        return nullptr;
    // The index operator adds an empty slot for a new EUID, which is filled at once. Later
    // requests return the same address, and EntityOf relies on that.
    auto& slot = m_Entities[entity->GetEUID()];
    if (!slot)
        slot = std::make_unique<CEntityFace>(this, entity->GetEUID());
    return slot.get();
}

CCadEntity* CCadManagerFace::EntityOf(IGCADEntity* entity) const
{
    if (!entity)
        return nullptr;
    // The EUID is read through the pointer, so it must point to a live interface. The address
    // check then refuses a wrapper of another manager that happens to have the same EUID.
    auto it = m_Entities.find(entity->IGetEUID());
    if (it == m_Entities.end() || it->second.get() != entity)
        return nullptr;
    return dynamic_cast<CCadEntity*>(m_Manager->FindEntityByEUID(entity->IGetEUID()));
}

ICadManager* CCadManager::GetICadManager()
{
    if (!m_Face)
        m_Face = std::make_unique<CCadManagerFace>(this);
    return m_Face.get();
}

IGCADEntity* CCadManager::GetEntityInterface(const CCadEntity* e)
{
    // Called for its effect: it makes the face if there is none yet, so m_Face can be used below.
    GetICadManager();
    return m_Face->EntityInterface(e);
}

CCadEntity* CCadManager::GetCadEntityObject(IGCADEntity* e)
{
    // Without a face no interface was ever handed out, so there is nothing to find and no need to
    // make one.
    return m_Face ? m_Face->EntityOf(e) : nullptr;
}
