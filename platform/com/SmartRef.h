#pragma once
// TSmartRef: a counting holder of a COM-style pointer (AddRef on copy, Release on reset).

#include "platform/com/Unknown.h"

#include <utility>

template <class T>
class TSmartRef {
public:
    TSmartRef() = default;
    TSmartRef(std::nullptr_t) {}
    // Takes a new reference on p.
    explicit TSmartRef(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    TSmartRef(const TSmartRef& o) : TSmartRef(o.m_p) {}
    TSmartRef(TSmartRef&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~TSmartRef() { Reset(); }

    TSmartRef& operator=(const TSmartRef& o)
    {
        T* p = o.m_p; // o may be *this
        if (p)
            p->AddRef();
        Reset();
        m_p = p;
        return *this;
    }
    TSmartRef& operator=(TSmartRef&& o) noexcept
    {
        if (this != &o) {
            Reset();
            m_p = std::exchange(o.m_p, nullptr);
        }
        return *this;
    }

    // Adopts a pointer that already carries a reference for us.
    static TSmartRef Adopt(T* p)
    {
        TSmartRef r;
        r.m_p = p;
        return r;
    }
    void Attach(T* p)
    {
        Reset();
        m_p = p;
    }
    T* Detach() { return std::exchange(m_p, nullptr); }
    void Reset()
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    // Out-parameter slot: releases what is held and gives the address to fill.
    T** Put()
    {
        Reset();
        return &m_p;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    // Asks another interface of the held object.
    template <class U>
    TSmartRef<U> As() const
    {
        TSmartRef<U> r;
        if (m_p)
            m_p->QueryInterface(U::iid, r.PutVoid());
        return r;
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};
