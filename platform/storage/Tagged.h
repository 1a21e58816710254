#pragma once
// Tagged streams: a root element, named sections that open and close, and named values (wide
// text, 32-bit integer, double, boolean, GUID). Readers walk the items in order and look them
// up by name, skipping what they do not know, so a file from a newer program with more items
// still reads. The bytes: "GTAG", a 32-bit format version, then items of one kind byte, a
// UTF-16 name (16-bit length) and the value; all little-endian.

#include "platform/com/SmartRef.h"
#include "platform/storage/Stream.h"

#include <string>

inline constexpr uint32_t STG_TAGGED_BINARY = 130;

enum class ETagItem : uint8_t {
    End = 0, // no more items (not stored)
    Root = 1,
    SectionBegin = 2,
    SectionEnd = 3,
    Text = 4,
    Int32 = 5,
    Double = 6,
    Bool = 7,
    Guid = 8,
};

struct STagItem {
    ETagItem kind = ETagItem::End;
    std::u16string name;
    std::u16string text;
    int32_t intValue = 0;
    double doubleValue = 0;
    bool boolValue = false;
    GUID guidValue{};
};

struct ITaggedWriter : IUnknown {
    GEMRA_INTERFACE_ID("{6E0C9F51-3B8A-4D27-9C1E-2A5F7B4D8E10}");
    virtual HRESULT WriteRoot(const char16_t* name) = 0;
    virtual HRESULT BeginSection(const char16_t* name) = 0;
    virtual HRESULT EndSection() = 0;
    virtual HRESULT WriteText(const char16_t* name, const char16_t* value) = 0;
    virtual HRESULT WriteInt(const char16_t* name, int32_t value) = 0;
    virtual HRESULT WriteDouble(const char16_t* name, double value) = 0;
    virtual HRESULT WriteBool(const char16_t* name, bool value) = 0;
    virtual HRESULT WriteGuid(const char16_t* name, const GUID& value) = 0;
};

struct ITaggedReader : IUnknown {
    GEMRA_INTERFACE_ID("{A4D2E7B3-61C0-4F8E-B5A9-0D3C7E1F2B64}");
    // The next item: S_OK, or S_FALSE at the end (item.kind End). A damaged or cut stream gives
    // STG_E_DOCFILECORRUPT and the reader stays at the end.
    virtual HRESULT ReadItem(STagItem& item) = 0;
    // Skips the rest of the section just opened (after its SectionBegin), nested ones included.
    virtual HRESULT SkipSection() = 0;
};

// Links a writer to a stream (kind 130): writes the header at once.
HRESULT StgLinkTaggedWriterToBinary(IStream* stream, uint32_t kind, ITaggedWriter** out);
// Links a reader to a stream (kind 130): checks the header; STG_E_INVALIDHEADER when it is not a
// tagged stream, STG_E_NEWERFORMAT (platform/storage/VirtualFileSystem.h) for a newer version.
HRESULT StgLinkTaggedReaderToBinary(IStream* stream, uint32_t kind, ITaggedReader** out);
