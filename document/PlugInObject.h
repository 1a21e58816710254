#pragma once
// The reference count of the objects the document hands to plug-ins: it starts at 0 (the
// document's hand-out adds the first reference), a Release at 0 changes nothing, and the object
// goes with the Release that brings the count to 0. QueryInterface hands out nothing.

#include "platform/com/Unknown.h"

#include <atomic>

template <class I> class TPlugInObject : public I {
public:
    TPlugInObject() = default;
    TPlugInObject(const TPlugInObject&) = delete;
    TPlugInObject& operator=(const TPlugInObject&) = delete;
    virtual ~TPlugInObject() = default;

    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return S_OK;
    }
    uint32_t AddRef() override { return uint32_t(++m_Refs); }
    uint32_t Release() override
    {
        int32_t now = m_Refs.load();
        if (now <= 0)
            return uint32_t(now);
        now = --m_Refs;
        if (now == 0)
            delete this;
        return uint32_t(now);
    }
    int32_t RefCount() const { return m_Refs.load(); }

private:
    std::atomic<int32_t> m_Refs{0};
};
