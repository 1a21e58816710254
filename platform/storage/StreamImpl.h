#pragma once
// Stream pieces shared inside the storage layer: the memory stream, which the file system's
// streams extend, and the generic CopyTo.

#include "platform/storage/Stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace gemra_storage_detail {

HRESULT CopyStream(IStream* from, IStream* target, uint64_t cb, uint64_t* read, uint64_t* written);
HRESULT NewPosition(int64_t base, int64_t move, uint64_t& pos);

// The Seek of every stream: moves pos by origin and move; size() gives the stream's size (asked
// only for STREAM_SEEK_END, negative when it cannot be had).
template <class SizeFn>
HRESULT SeekFrom(uint64_t& pos, int64_t move, uint32_t origin, SizeFn size, uint64_t* newPosition)
{
    int64_t base = 0;
    switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = int64_t(pos); break;
    case STREAM_SEEK_END:
        base = size();
        if (base < 0)
            return STG_E_READFAULT;
        break;
    default: return STG_E_INVALIDPARAMETER;
    }
    uint64_t to;
    if (HRESULT hr = NewPosition(base, move, to); FAILED(hr))
        return hr;
    pos = to;
    if (newPosition)
        *newPosition = pos;
    return S_OK;
}

// The name a Stat hands out, in memory the caller frees with CoTaskMemFree.
inline void SetStatName(STATSTG* stat, const std::u16string& name)
{
    stat->pwcsName = static_cast<char16_t*>(CoTaskMemAlloc((name.size() + 1) * sizeof(char16_t)));
    std::memcpy(stat->pwcsName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
}

class CStreamBase : public TComObject<IStream> {
public:
    // What most streams do alike: copying goes through Read and Write, and a stream whose bytes
    // need no flushing commits, reverts and locks as a no-op (the file stream answers otherwise).
    HRESULT CopyTo(IStream* target, uint64_t cb, uint64_t* read, uint64_t* written) override
    {
        return CopyStream(this, target, cb, read, written);
    }
    HRESULT Commit(uint32_t) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(uint64_t, uint64_t, uint32_t) override { return S_OK; }
    HRESULT UnlockRegion(uint64_t, uint64_t, uint32_t) override { return S_OK; }
    // A stream whose position cannot be shared refuses a clone.
    HRESULT Clone(IStream** out) override
    {
        if (out)
            *out = nullptr;
        return STG_E_UNIMPLEMENTEDFUNCTION;
    }

protected:
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override
    {
        if (riid == ISequentialStream::iid) {
            *ppv = static_cast<ISequentialStream*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
};

// Memory streams share their buffer with their clones, like COM's HGLOBAL streams. The bytes
// are a vector of uint8_t; its allocator is the stream's choice (a file system's stream keeps a
// drawing of a hundred megabytes in memory the system hands over in huge pages).
template <class TBytes> struct TMemBuffer {
    TBytes bytes;
};

template <class TBytes> class TMemoryStream : public CStreamBase {
public:
    explicit TMemoryStream(std::shared_ptr<TMemBuffer<TBytes>> buf) : m_buf(std::move(buf)) {}

    HRESULT Read(void* pv, uint32_t cb, uint32_t* read) override
    {
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        const auto& b = m_buf->bytes;
        const uint64_t avail = m_pos < b.size() ? b.size() - m_pos : 0;
        const uint32_t n = uint32_t(std::min<uint64_t>(cb, avail));
        if (n)
            std::memcpy(pv, b.data() + m_pos, n);
        m_pos += n;
        if (read)
            *read = n;
        return n == cb ? S_OK : S_FALSE;
    }
    HRESULT Write(const void* pv, uint32_t cb, uint32_t* written) override
    {
        if (m_readOnly)
            return STG_E_ACCESSDENIED;
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        auto& b = m_buf->bytes;
        const auto* src = static_cast<const uint8_t*>(pv);
        // What lands inside the bytes is copied over them; the rest is appended, so that a big
        // stream written at once is not cleared first only to be overwritten.
        const size_t inside = m_pos < b.size() ? std::min<size_t>(cb, b.size() - m_pos) : 0;
        try {
            if (m_pos > b.size())
                b.resize(m_pos); // a seek past the end leaves zeros
            if (inside < cb)
                b.insert(b.end(), src + inside, src + cb);
        } catch (const std::bad_alloc&) {
            if (written)
                *written = 0;
            return E_OUTOFMEMORY;
        }
        if (inside)
            std::memcpy(b.data() + m_pos, src, inside);
        m_changed = true;
        m_pos += cb;
        if (written)
            *written = cb;
        return S_OK;
    }
    HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override
    {
        return SeekFrom(m_pos, move, origin, [this] { return int64_t(m_buf->bytes.size()); }, newPosition);
    }
    HRESULT SetSize(uint64_t size) override
    {
        if (m_readOnly)
            return STG_E_ACCESSDENIED;
        try {
            m_buf->bytes.resize(size);
            m_changed = true;
        } catch (const std::exception&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    HRESULT Stat(STATSTG* stat, uint32_t) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->cbSize = m_buf->bytes.size();
        stat->grfMode = STGM_READWRITE;
        return S_OK;
    }
    HRESULT Clone(IStream** out) override
    {
        if (!out)
            return STG_E_INVALIDPOINTER;
        auto* c = new TMemoryStream(m_buf);
        c->m_pos = m_pos;
        *out = c;
        return S_OK;
    }
    const TBytes& Bytes() const { return m_buf->bytes; }
    void SetReadOnly(bool ro) { m_readOnly = ro; }

protected:
    // Hands the memory of the bytes back (a stream that moved its bytes elsewhere).
    void ReleaseBytes()
    {
        TBytes().swap(m_buf->bytes);
        m_pos = 0;
    }
    bool m_changed = false;
    bool m_readOnly = false;

private:
    std::shared_ptr<TMemBuffer<TBytes>> m_buf;
    uint64_t m_pos = 0;
};

using MemBuffer = TMemBuffer<std::vector<uint8_t>>;
using CMemoryStream = TMemoryStream<std::vector<uint8_t>>;

} // namespace gemra_storage_detail
