#pragma once
// The IUnknown-like base of every object that crosses a library or plug-in boundary.
//
// An interface is an abstract class deriving IUnknown (or another interface) whose virtual
// functions keep their designed slot order, and which names its id with GEMRA_INTERFACE_ID.
// Ownership rule: whoever receives an object with a reference releases it; an object made by
// TComObject starts with one reference, owned by its creator.

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

#include <atomic>
#include <cstdint>
#include <tuple>
#include <type_traits>

#define GEMRA_INTERFACE_ID(text) static constexpr GUID iid = MakeGuid(text)

struct IUnknown {
    GEMRA_INTERFACE_ID("{00000000-0000-0000-C000-000000000046}");
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default; // objects die through Release, never through an interface pointer
};

template <class T>
constexpr const GUID& IidOf()
{
    return T::iid;
}

// Reference counting and QueryInterface for an object implementing the interfaces Ifaces...
// (each must derive IUnknown). The first interface answers IID_IUnknown. An interface that
// derives from another one answers only its own id unless the object overrides QueryInterface.
template <class... Ifaces>
class TComObject : public Ifaces... {
    static_assert(sizeof...(Ifaces) > 0);

public:
    TComObject() = default;
    TComObject(const TComObject&) = delete;
    TComObject& operator=(const TComObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IUnknown::iid) {
            *ppv = static_cast<IUnknown*>(static_cast<FirstIface*>(this));
        } else {
            (void)(TryIface<Ifaces>(riid, ppv) || ...);
        }
        if (!*ppv)
            return QueryExtraInterface(riid, ppv);
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release() override
    {
        const uint32_t left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }
    uint32_t RefCount() const { return m_refCount.load(); }

protected:
    virtual ~TComObject() = default;
    // Interfaces answered besides Ifaces... (base interfaces, tear-offs); must AddRef what it gives.
    virtual HRESULT QueryExtraInterface(REFIID, void**) { return E_NOINTERFACE; }

private:
    using FirstIface = std::tuple_element_t<0, std::tuple<Ifaces...>>;
    template <class I>
    bool TryIface(REFIID riid, void** ppv)
    {
        if (riid == I::iid) {
            *ppv = static_cast<I*>(this);
            return true;
        }
        return false;
    }
    std::atomic<uint32_t> m_refCount{1};
};

// Objects that do not count references (singletons and objects owned by someone else):
// AddRef and Release answer 1 and never delete.
template <class... Ifaces>
class TComStatic : public TComObject<Ifaces...> {
public:
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
};
