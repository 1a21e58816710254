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
