#pragma once
// The core library's list of texts: rows added, inserted, found, read, changed and removed by
// index. Readers that need a file's rows more than once keep them here.

#include "platform/com/Factory.h"
#include "platform/strings/WideStr.h"

#include <cstdint>

struct IStringList : IUnknown {
    GEMRA_INTERFACE_ID("{06C8D4C9-2F88-40F1-91EE-CD2B16C6B01D}");
    // Appends a copy of the text (null counts as empty) as the last row.
    virtual HRESULT AppendString(const char16_t* text) = 0;
    // Inserts a copy of the text before the row at index (0: at the top; the count: at the end).
    virtual HRESULT InsertString(int32_t index, const char16_t* text) = 0;
    // The first row equal to the text, or -1.
    virtual int32_t FindString(const char16_t* text) = 0;
    virtual int32_t GetCount() = 0;
    // The row's text, owned by the list and valid until the row changes; null outside the list.
    virtual const char16_t* GetString(int32_t index) = 0;
    virtual HRESULT SetString(int32_t index, const char16_t* text) = 0;
    // Removes the row; the rows after it move up.
    virtual HRESULT DeleteString(int32_t index) = 0;
    // Readies the rows for reading; the rows and their order stay as they are.
    virtual HRESULT PrepareRows(int32_t mode, int32_t reserved) = 0;
};
GEMRA_COM_CREATOR_ANCHOR(StringList);
