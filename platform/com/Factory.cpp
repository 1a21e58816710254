/*
 * Maps interface ids to creator functions in one shared table and runs the matching creator on
 * request. The text overloads parse the id and pass it to the GUID overload, which does the
 * look-up. Each access to the table holds its mutex.
 */
#include "platform/com/Factory.h"

#include <mutex>
#include <unordered_map>

namespace {
struct Registry {
    std::mutex mutex;
    std::unordered_map<GUID, TComCreator, GuidHash> creators;
};
Registry& TheRegistry()
{
    static Registry r; // built on first use, so static registrars may run in any order
    return r;
}
} // namespace

void ComRegisterCreator(const GUID& iid, TComCreator creator)
{
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // A second registration of the same id replaces the first, so the last one wins.
    r.creators[iid] = std::move(creator);
}

void ComUnregisterCreator(const GUID& iid)
{
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.creators.erase(iid);
}

bool ComHasCreator(const GUID& iid)
{
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.creators.count(iid) != 0;
}

HRESULT brvCoreKAllocIntf(const GUID& iid, void** object, void* window)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // A copy outlives the lock, so the creator stays callable even if another thread replaces or
    // unregisters it meanwhile.
    TComCreator creator;
    {
        auto& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.creators.find(iid);
        if (it == r.creators.end())
            return REGDB_E_CLASSNOTREG;
        creator = it->second; // called unlocked: a creator may ask the factory for other objects
    }
    return creator(object, window);
}

HRESULT brvCoreKAllocIntf(std::u16string_view iidText, void** object, void* window)
{
    auto g = GuidFromString(iidText);
    if (!g) {
        // The text is checked before the slot, so a malformed id with a null slot gives
        // E_INVALIDARG, not E_POINTER.
        if (object)
            *object = nullptr;
        return E_INVALIDARG;
    }
    return brvCoreKAllocIntf(*g, object, window);
}

HRESULT brvCoreKAllocIntf(std::string_view iidText, void** object, void* window)
{
    auto g = GuidFromString(iidText);
    if (!g) {
        if (object)
            *object = nullptr;
        return E_INVALIDARG;
    }
    return brvCoreKAllocIntf(*g, object, window);
}
