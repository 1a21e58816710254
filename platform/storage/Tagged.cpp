/*
 * Stores named values as a flat run of binary items over an IStream and reads them back one at a
 * time. After an 8-byte header each item is a kind byte, a 16-bit name length, the UTF-16 name and
 * a payload whose size follows from the kind or a length of its own. Sections are only begin and
 * end items, so nesting exists in their order alone. The writer collects an item in m_buf and
 * sends it with one Write; the reader pulls it field by field. Both remember a failure and refuse
 * to go on.
 */
#include "platform/storage/Tagged.h"

#include "platform/storage/VirtualFileSystem.h"

#include <cstring>
#include <vector>

namespace {

constexpr char kMagic[4] = {'G', 'T', 'A', 'G'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kMaxText = 16 * 1024 * 1024; // units; anything longer is damage

class CTaggedWriter : public TComObject<ITaggedWriter> {
public:
    explicit CTaggedWriter(IStream* s) : m_stream(s) {}

    HRESULT WriteHeader()
    {
        Put(kMagic, 4);
        PutU32(kVersion);
        return Flush();
    }
    HRESULT WriteRoot(const char16_t* name) override { return Item(ETagItem::Root, name); }
    HRESULT BeginSection(const char16_t* name) override
    {
        ++m_depth;
        return Item(ETagItem::SectionBegin, name);
    }
    HRESULT EndSection() override
    {
        if (m_depth == 0)
            return E_UNEXPECTED;
        --m_depth;
        return Item(ETagItem::SectionEnd, u"");
    }
    HRESULT WriteText(const char16_t* name, const char16_t* value) override
    {
        const std::u16string v = value ? value : u"";
        // The reader takes longer text for damage, so it is refused here, before Begin puts part
        // of the item into m_buf.
        if (v.size() > kMaxText)
            return E_INVALIDARG;
        Begin(ETagItem::Text, name);
        PutU32(uint32_t(v.size()));
        Put(v.data(), v.size() * 2);
        return Flush();
    }
    HRESULT WriteInt(const char16_t* name, int32_t value) override
    {
        Begin(ETagItem::Int32, name);
        PutU32(uint32_t(value));
        return Flush();
    }
    HRESULT WriteDouble(const char16_t* name, double value) override
    {
        Begin(ETagItem::Double, name);
        Put(&value, 8);
        return Flush();
    }
    HRESULT WriteBool(const char16_t* name, bool value) override
    {
        Begin(ETagItem::Bool, name);
        const uint8_t b = value ? 1 : 0;
        Put(&b, 1);
        return Flush();
    }
    HRESULT WriteGuid(const char16_t* name, const GUID& value) override
    {
        Begin(ETagItem::Guid, name);
        Put(&value, sizeof(GUID));
        return Flush();
    }

private:
    HRESULT Item(ETagItem kind, const char16_t* name)
    {
        Begin(kind, name);
        return Flush();
    }
    void Begin(ETagItem kind, const char16_t* name)
    {
        const std::u16string n = name ? name : u"";
        const uint8_t k = uint8_t(kind);
        Put(&k, 1);
        // The length field has 16 bits, so a longer name is cut to its first 65535 units. The name
        // A with an int value makes 1 + 2 + 2 + 4 = 9 bytes.
        const uint16_t len = uint16_t(std::min<size_t>(n.size(), 0xFFFF));
        Put(&len, 2);
        Put(n.data(), size_t(len) * 2);
    }
    // Numbers go out in the machine's own byte order, and the reader copies them back the same
    // way.
    void Put(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        m_buf.insert(m_buf.end(), b, b + n);
    }
    void PutU32(uint32_t v) { Put(&v, 4); }
    HRESULT Flush()
    {
        // A failed write may have left part of an item in the stream, and what follows it could
        // not be read back; from then on calls return the first error.
        if (FAILED(m_failed))
            return m_failed;
        const HRESULT hr = StreamWriteAll(m_stream.Get(), m_buf.data(), uint32_t(m_buf.size()));
        m_buf.clear();
        if (FAILED(hr))
            m_failed = hr;
        return hr;
    }

    TSmartRef<IStream> m_stream;
    std::vector<uint8_t> m_buf;
    int m_depth = 0;
    HRESULT m_failed = S_OK;
};

class CTaggedReader : public TComObject<ITaggedReader> {
public:
    explicit CTaggedReader(IStream* s) : m_stream(s) {}

    HRESULT ReadHeader()
    {
        char magic[4];
        uint32_t version = 0;
        // A short stream and a wrong magic give the same result; a newer version gets its own, so
        // the caller can tell it from damage.
        if (StreamReadExact(m_stream.Get(), magic, 4) != S_OK || std::memcmp(magic, kMagic, 4) != 0 ||
            StreamReadExact(m_stream.Get(), &version, 4) != S_OK)
            return STG_E_INVALIDHEADER;
        if (version > kVersion)
            return STG_E_NEWERFORMAT;
        return S_OK;
    }

    HRESULT ReadItem(STagItem& item) override
    {
        item = STagItem{};
        // Once reading has ended, repeated calls give the same answer: S_FALSE after a regular
        // end, STG_E_DOCFILECORRUPT after damage.
        if (m_done)
            return m_error;
        uint8_t kind = 0;
        uint32_t got = 0;
        // Only here, before the kind byte, may the stream end. The plain Read shows that as got ==
        // 0, while StreamReadExact would report a failure.
        if (FAILED(m_stream->Read(&kind, 1, &got)))
            return Fail();
        if (got == 0) {
            m_done = true;
            return S_FALSE;
        }
        uint16_t len = 0;
        if (StreamReadExact(m_stream.Get(), &len, 2) != S_OK)
            return Fail();
        item.name.resize(len);
        if (len && StreamReadExact(m_stream.Get(), item.name.data(), uint32_t(len) * 2) != S_OK)
            return Fail();
        item.kind = ETagItem(kind);
        switch (item.kind) {
        case ETagItem::Root:
        case ETagItem::SectionBegin:
        case ETagItem::SectionEnd: return S_OK;
        case ETagItem::Text: {
            uint32_t n = 0;
            // The limit keeps n * 2 within 32 bits for the read below, and Holds stops a false
            // length before memory is taken: a count of 1000 with 500 bytes left needs 2000 and
            // fails.
            if (StreamReadExact(m_stream.Get(), &n, 4) != S_OK || n > kMaxText || !Holds(uint64_t(n) * 2))
                return Fail();
            item.text.resize(n);
            if (n && StreamReadExact(m_stream.Get(), item.text.data(), n * 2) != S_OK)
                return Fail();
            return S_OK;
        }
        case ETagItem::Int32: return Read(&item.intValue, 4);
        case ETagItem::Double: return Read(&item.doubleValue, 8);
        case ETagItem::Bool: {
            // Read as a byte first, so that any value but 0 becomes true.
            uint8_t b = 0;
            const HRESULT hr = Read(&b, 1);
            item.boolValue = b != 0;
            return hr;
        }
        case ETagItem::Guid: return Read(&item.guidValue, sizeof(GUID));
        default: return Fail(); // an unknown kind has an unknown size: cannot skip it
        }
    }
    // Expects the section's begin item to have been read already, hence the depth of 1; begin,
    // end, end then takes it to 2, 1, 0. A stream that ends inside the section is corrupt, so
    // S_FALSE becomes an error.
    HRESULT SkipSection() override
    {
        int depth = 1;
        STagItem item;
        while (depth > 0) {
            const HRESULT hr = ReadItem(item);
            if (hr != S_OK)
                return FAILED(hr) ? hr : STG_E_DOCFILECORRUPT;
            if (item.kind == ETagItem::SectionBegin)
                ++depth;
            else if (item.kind == ETagItem::SectionEnd)
                --depth;
        }
        return S_OK;
    }

private:
    // Whether the stream still holds n bytes, asked before a declared length sizes anything.
    // A stream that cannot tell its size or position is taken at its word: its read then fails
    // short instead.
    bool Holds(uint64_t n)
    {
        uint64_t left = 0;
        return !StreamBytesLeft(m_stream.Get(), left) || left >= n;
    }
    HRESULT Read(void* p, uint32_t n) { return StreamReadExact(m_stream.Get(), p, n) == S_OK ? S_OK : Fail(); }
    // Damage is final, because the place where the next item starts is no longer known.
    HRESULT Fail()
    {
        m_done = true;
        m_error = STG_E_DOCFILECORRUPT;
        return m_error;
    }

    TSmartRef<IStream> m_stream;
    bool m_done = false;
    HRESULT m_error = S_FALSE;
};

} // namespace

namespace {
// Links a tagged object of type T to a stream after checking the arguments and the header.
template <class I, class T, class Start>
HRESULT LinkTagged(IStream* stream, uint32_t kind, I** out, Start start)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!stream)
        return STG_E_INVALIDPOINTER;
    if (kind != STG_TAGGED_BINARY)
        return E_INVALIDARG;
    auto obj = TSmartRef<T>::Adopt(new T(stream));
    // On failure obj drops the new object and the caller's pointer stays null, but the stream has
    // already moved by what the header step read or wrote.
    if (HRESULT hr = start(*obj); FAILED(hr))
        return hr;
    *out = obj.Detach();
    return S_OK;
}
} // namespace

HRESULT StgLinkTaggedWriterToBinary(IStream* stream, uint32_t kind, ITaggedWriter** out)
{
    return LinkTagged<ITaggedWriter, CTaggedWriter>(stream, kind, out, [](CTaggedWriter& w) { return w.WriteHeader(); });
}

HRESULT StgLinkTaggedReaderToBinary(IStream* stream, uint32_t kind, ITaggedReader** out)
{
    return LinkTagged<ITaggedReader, CTaggedReader>(stream, kind, out, [](CTaggedReader& r) { return r.ReadHeader(); });
}
