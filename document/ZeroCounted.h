#pragma once
// The IUnknown slots of the document's adapters for the advanced calculations: counted from 0
// (the receiver adds the first reference), a release at 0 does nothing, the last release deletes
// the object; no other interface is offered.

#include "platform/com/Unknown.h"

template <class I> class TZeroCounted : public I {
public:
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        if (m_Refs == 0)
            return 0;
        if (--m_Refs == 0) {
            delete this;
            return 0;
        }
        return m_Refs;
    }
    uint32_t GetRefCount() const { return m_Refs; }

protected:
    virtual ~TZeroCounted() = default;

private:
    uint32_t m_Refs = 0;
};
