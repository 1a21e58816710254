/*
 * Hands point, pen and brush symbols to plug-ins as interfaces and turns such interfaces back into
 * symbols. SymbolInterface picks the wrapper type by the symbol's kind and keeps the wrapper in
 * m_Symbols under its EUID; SymbolOf searches that map by address. A wrapper stores only the
 * manager and the EUID, so it may outlive its symbol. The two free functions at the end reach the
 * same map through the manager, which makes its face if needed.
 */
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadManagerFace.h"
#include "platform/cadengine/CadSymbol.h"
#include "platform/cadengine/IGCADSymbol.h"
#include "platform/cadengine/SymbolFaces.h"

// A base without a template parameter lets one map hold all three wrapper kinds. The class is
// complete only in this file, yet the face is destroyed elsewhere: that works because a shared_ptr
// remembers its deleter from make_shared, which a unique_ptr would not.
class CSymbolFace {
public:
    virtual ~CSymbolFace() = default;
    virtual IGCADSymbol* Interface() = 0;
};

namespace {
// One body serves the three interfaces. The parameter must derive from IGCADSymbol and have its
// own iid, as Interface and QueryInterface need both.
template <class I> class TSymbolFace final : public CSymbolFace, public I {
public:
    TSymbolFace(CCadManager* manager, uint32_t euid) : m_Manager(manager), m_EUID(euid) {}

    IGCADSymbol* Interface() override { return this; }
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = (riid == I::iid || riid == IUnknown::iid) ? static_cast<I*>(this) : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    uint32_t IGetEUID() override { return m_EUID; }
    int32_t IGetObjectID() override
    {
        const CCadSymbol* s = Symbol();
        return s ? int32_t(s->GetObjectID()) : 0;
    }
    HRESULT IGetName(CLWideStr* name) override
    {
        if (!name)
            return E_POINTER;
        const CCadSymbol* s = Symbol();
        if (!s)
            return E_FAIL;
        name->Assign(s->GetName());
        return S_OK;
    }
    uint32_t IGetSymbolID() override
    {
        const CCadSymbol* s = Symbol();
        return s ? s->GetSymbolID() : 0;
    }

private:
    // Gives null once the symbol is deleted; the callers above then answer 0 or E_FAIL.
    CCadSymbol* Symbol() const { return dynamic_cast<CCadSymbol*>(m_Manager->FindEntityByEUID(m_EUID)); }

    CCadManager* m_Manager;
    uint32_t m_EUID;
};
} // namespace

IGCADSymbol* CCadManagerFace::SymbolInterface(const CCadSymbol* symbol)
{
    if (!symbol)
        return nullptr;
    std::shared_ptr<CSymbolFace>& slot = m_Symbols[symbol->GetEUID()];
    if (!slot) {
        switch (symbol->GetObjectID()) {
        case ECadObjType::PointSymbol:
            slot = std::make_shared<TSymbolFace<IGCADPointSymbol>>(m_Manager, symbol->GetEUID());
            break;
        case ECadObjType::PenSymbol:
            slot = std::make_shared<TSymbolFace<IGCADPenSymbol>>(m_Manager, symbol->GetEUID());
            break;
        case ECadObjType::BrushSymbol:
            slot = std::make_shared<TSymbolFace<IGCADBrushSymbol>>(m_Manager, symbol->GetEUID());
            break;
        default:
            // The index operator above has already added an empty slot, which must go again:
            // SymbolOf calls every face in the map without a null check. The slot reference is
            // dead after the erase, hence the immediate return.
            m_Symbols.erase(symbol->GetEUID());
            return nullptr;
        }
    }
    return slot->Interface();
}

// The search is linear in the number of interfaces handed out. A known interface whose symbol has
// been deleted gives null too.
CCadSymbol* CCadManagerFace::SymbolOf(const void* symbolInterface) const
{
    if (!symbolInterface)
        return nullptr;
    // Compared by address only: a pointer the face did not hand out is never read.
    for (const auto& [euid, face] : m_Symbols)
        if (static_cast<const void*>(face->Interface()) == symbolInterface)
            return dynamic_cast<CCadSymbol*>(m_Manager->FindEntityByEUID(euid));
    return nullptr;
}

IGCADSymbol* GetSymbolInterface(CCadManager* manager, const CCadSymbol* symbol)
{
    if (!manager || !symbol)
        return nullptr;
    // The manager's plug-in face is the only ICadManager the engine makes.
    return static_cast<CCadManagerFace*>(manager->GetICadManager())->SymbolInterface(symbol);
}

CCadSymbol* GetCadSymbolObject(CCadManager* manager, const void* symbolInterface)
{
    if (!manager)
        return nullptr;
    // SymbolOf deals with a null interface. If the face is first made by this call, its map is
    // empty and the answer is null.
    return static_cast<CCadManagerFace*>(manager->GetICadManager())->SymbolOf(symbolInterface);
}
