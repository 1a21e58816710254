#pragma once
// IStringList: the core library's list of texts that readers fill row by row and walk by index
// (rows added, inserted, found, read, changed and removed). Made through the core factory
// (brvCoreKAllocIntf with its id) or CreateStringList.

#include "platform/com/Factory.h"
#include "platform/com/SmartRef.h"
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
    // The row's text, owned by the list and valid as long as the list; null outside the list.
    virtual const char16_t* GetString(int32_t index) = 0;
    // The length of the row's text in UTF-16 units; -1 outside the list.
    virtual int32_t GetStringLength(int32_t index) = 0;
    virtual HRESULT SetString(int32_t index, const char16_t* text) = 0;
    // Removes the row; the rows after it move up.
    virtual HRESULT DeleteString(int32_t index) = 0;
    // Readies the rows for reading; the rows and their order stay as they are. A positive
    // capacity makes room for that many rows ahead of a long fill.
    virtual HRESULT PrepareRows(int32_t mode, int32_t capacity) = 0;
    // Appends a copy of the length UTF-16 units at text as the last row, NULs included: a file's
    // row as it was read, so that a damaged byte in it is seen by the reader instead of ending the
    // row there. GetStringLength gives that length; GetString's text is zero-ended after it.
    virtual HRESULT AppendText(const char16_t* text, int32_t length) = 0;
};
GEMRA_COM_CREATOR_ANCHOR(StringList);

HRESULT CreateStringList(IStringList** out);
