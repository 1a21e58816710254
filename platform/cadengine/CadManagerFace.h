#pragma once
// ICadManager and IGCADEntity over a CCadManager: what plug-ins may do with the drawing. The face
// belongs to its manager and lives as long as it; entity interfaces are made on first request,
// one per EUID, and find their entity again on every call.

#include "platform/cadengine/ICadManager.h"
#include "platform/cadengine/IGCADEntity.h"

#include <memory>
#include <unordered_map>

class CCadManager;
class CCadEntity;
class CCadSymbol;
class CSymbolFace;
struct IGCADSymbol;

class CCadManagerFace final : public ICadManager {
public:
    explicit CCadManagerFace(CCadManager* manager) : m_Manager(manager) {}
    ~CCadManagerFace();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    int32_t IGetSelEntityCount(int32_t mask) override;
    int32_t IGetEntityCount(int32_t mask) override;
    int32_t IGetFontCount() override;
    int32_t IGetLayerCount() override;
    int32_t IGetVisibleEntityCount() override;
    HRESULT ILockUpdate() override;
    HRESULT IUnlockUpdate() override;
    HRESULT IFindEntityByEUID(uint32_t euid, IGCADEntity** entity) override;
    HRESULT IAddPoint(double x, double y, double z, const char16_t* code, const char16_t* name,
                      uint32_t* euid) override;
    HRESULT IAddPointWithValue(double x, double y, double z, const char16_t* code, const char16_t* name,
                               const char16_t* codeValue, uint32_t* euid) override;
    HRESULT IBeginDuplicateList() override;
    HRESULT IEndDuplicateList() override;
    int32_t IGetDuplicateCount() override;
    HRESULT IGetDuplicate(int32_t index, CLWideStr* existingCode, CLWideStr* newCode) override;
    HRESULT IRemoveEntity(uint32_t euid) override;

    // The interface of an entity (null for null); kept until the manager goes.
    IGCADEntity* EntityInterface(const CCadEntity* entity);
    // The entity an interface of this manager names, when it still exists.
    CCadEntity* EntityOf(IGCADEntity* entity) const;
    // The interface of a symbol, of its kind's id (null for null); kept until the manager goes.
    IGCADSymbol* SymbolInterface(const CCadSymbol* symbol);
    // The symbol a symbol interface of this manager names, when it still exists; any other
    // pointer (never read) gives null.
    CCadSymbol* SymbolOf(const void* symbolInterface) const;

private:
    class CEntityFace final : public IGCADEntity {
    public:
        CEntityFace(CCadManagerFace* face, uint32_t euid) : m_Face(face), m_EUID(euid) {}
        ~CEntityFace() = default;
        HRESULT QueryInterface(REFIID riid, void** ppv) override;
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
        uint32_t IGetEUID() override { return m_EUID; }
        int32_t IGetObjectID() override;
        uint32_t IGetFieldBookUID() override;
        HRESULT IGetOwner(IGCADEntity** owner) override;
        HRESULT IGetColor(uint8_t* kind, uint8_t* value1, uint8_t* value2, uint8_t* value3) override;
        HRESULT IGetName(CLWideStr* name) override { return Text(name, false); }
        HRESULT IGetCode(CLWideStr* code) override { return Text(code, true); }

    private:
        CCadEntity* Entity() const;
        HRESULT Text(CLWideStr* out, bool code);
        CCadManagerFace* m_Face;
        uint32_t m_EUID;
    };
    CCadManager* m_Manager;
    std::unordered_map<uint32_t, std::unique_ptr<CEntityFace>> m_Entities;
    std::unordered_map<uint32_t, std::shared_ptr<CSymbolFace>> m_Symbols;
    QString m_LastName; // rows of a table repeat their description: the points share one text
};
