#pragma once
// The document as document drivers and add-on modules see it. The document is not reference
// counted: AddRef and Release answer 0, QueryInterface hands out nothing.

#include "platform/com/Unknown.h"

#include <cstdint>

struct IRav3OMain : IUnknown {
    // Marks the document changed and drops its undo history, asking first when told to; the
    // answer is whether the change may go ahead.
    virtual int32_t OnIrreversibleChange(int32_t ask) = 0;
    // OnIrreversibleChange without asking; 0.
    virtual HRESULT MarkIrreversibleChange() = 0;
    // The interface of an add-on module by its file name, asked for an interface id (null or the
    // IUnknown id: the module's own interface).
    virtual HRESULT GetModuleInterface(const char16_t* module, const GUID* iid, void** out) = 0;
    // Marks the document changed; 0.
    virtual HRESULT SetModified() = 0;

protected:
    ~IRav3OMain() = default;
};
