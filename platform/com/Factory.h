#pragma once
// The object factory by interface GUID: layers register a creator for an interface id, callers
// ask for an object by id (or its text) and receive it with one reference.

#include "platform/com/Unknown.h"

#include <functional>
#include <string_view>

// Creates an object answering the interface; window is the optional owner (a QWidget* for
// objects that bind to a window, such as a serial channel), else null.
using TComCreator = std::function<HRESULT(void** object, void* window)>;

// Registers (or replaces) the creator of an interface id. Thread-safe.
void ComRegisterCreator(const GUID& iid, TComCreator creator);
void ComUnregisterCreator(const GUID& iid);
bool ComHasCreator(const GUID& iid);

// The core library's factory: E_INVALIDARG for a malformed id text, E_POINTER for no out slot,
// REGDB_E_CLASSNOTREG for an id nobody registered, else the creator's result.
HRESULT brvCoreKAllocIntf(const GUID& iid, void** object, void* window = nullptr);
HRESULT brvCoreKAllocIntf(std::u16string_view iidText, void** object, void* window = nullptr);
HRESULT brvCoreKAllocIntf(std::string_view iidText, void** object, void* window = nullptr);

template <class T>
HRESULT ComCreate(T** object, void* window = nullptr)
{
    return brvCoreKAllocIntf(T::iid, reinterpret_cast<void**>(object), window);
}

// Registers a creator from a static object: put it in a source file that the layer's callers
// link anyway, since the linker drops unreferenced objects of a static library.
struct TComCreatorRegistrar {
    TComCreatorRegistrar(const GUID& iid, TComCreator creator) { ComRegisterCreator(iid, std::move(creator)); }
};

// Registration that always links: the source file defining the creator defines
// GEMRA_COM_CREATOR(Name, iid, creator), and the header declaring the interface says
// GEMRA_COM_CREATOR_ANCHOR(Name). Every file that includes the header then refers to the
// registrar, so the linker keeps it whenever someone can ask for the interface.
#define GEMRA_COM_CREATOR(Name, iid, creator)                                                                  \
    extern const TComCreatorRegistrar g_comCreator_##Name;                                                     \
    const TComCreatorRegistrar g_comCreator_##Name{iid, creator}
#define GEMRA_COM_CREATOR_ANCHOR(Name)                                                                         \
    extern const TComCreatorRegistrar g_comCreator_##Name;                                                     \
    [[maybe_unused, gnu::used]] static const TComCreatorRegistrar* const g_comAnchor_##Name = &g_comCreator_##Name
