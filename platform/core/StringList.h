#pragma once
// IStringList: a list of texts that readers fill row by row and walk by index. Made through the
// core factory (brvCoreKAllocIntf with its id) or CreateStringList.

#include "platform/com/Factory.h"
#include "platform/com/SmartRef.h"
#include "platform/strings/WideStr.h"

#include <cstdint>

struct IStringList : IUnknown {
    GEMRA_INTERFACE_ID("{06C8D4C9-2F88-40F1-91EE-CD2B16C6B01D}");
    // Appends the text (null counts as empty); index, when given, gets its place.
    virtual HRESULT AppendString(const char16_t* text, int32_t* index) = 0;
    virtual int32_t GetCount() = 0;
    // The text at index, valid as long as the list; E_INVALIDARG for a place not in the list.
    virtual HRESULT GetString(int32_t index, const char16_t** text, uint32_t* length) = 0;
    virtual HRESULT SetString(int32_t index, const char16_t* text) = 0;
    virtual HRESULT DeleteString(int32_t index) = 0;
    // Makes room for count texts ahead of a long fill; the list itself does not change.
    virtual HRESULT PrepareRows(int32_t count) = 0;
};
GEMRA_COM_CREATOR_ANCHOR(StringList);

HRESULT CreateStringList(IStringList** out);
