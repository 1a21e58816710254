#pragma once
// Streams that fail or cannot go back as a broken file, a pulled card or a transfer would: for
// the readers' tests of a stream that cannot be read to its end or read again.

#include "platform/storage/Stream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

// What a test stream does not do, answered as by a stream that cannot do it: a test stream
// gives its own Read, Write and Seek.
class TTestStreamBase : public TComObject<IStream> {
public:
    HRESULT Read(void*, uint32_t, uint32_t*) override { return E_NOTIMPL; }
    HRESULT Write(const void*, uint32_t, uint32_t*) override { return E_NOTIMPL; }
    HRESULT Seek(int64_t, uint32_t, uint64_t*) override { return E_NOTIMPL; }
    HRESULT SetSize(uint64_t) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*) override { return E_NOTIMPL; }
    HRESULT Commit(uint32_t) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, uint32_t) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }
};

// A stream whose second read fails, as a broken file would; the first gives the bytes (at most
// as many as asked for).
class TFailingStream final : public TTestStreamBase {
public:
    explicit TFailingStream(std::string bytes = "abc") : m_bytes(std::move(bytes)) {}
    HRESULT Read(void* pv, uint32_t cb, uint32_t* read) override
    {
        if (m_reads++ > 0)
            return STG_E_READFAULT;
        const uint32_t n = cb < m_bytes.size() ? cb : uint32_t(m_bytes.size());
        std::memcpy(pv, m_bytes.data(), n);
        if (read)
            *read = n;
        return S_OK;
    }
    HRESULT Seek(int64_t, uint32_t, uint64_t* pos) override
    {
        if (pos)
            *pos = 0;
        return S_OK;
    }

private:
    std::string m_bytes;
    int m_reads = 0;
};

// A stream read front to back only, as a transfer from an instrument arrives: it cannot seek.
class TForwardOnlyStream final : public TTestStreamBase {
public:
    explicit TForwardOnlyStream(std::string bytes) : m_bytes(std::move(bytes)) {}
    HRESULT Read(void* pv, uint32_t cb, uint32_t* read) override
    {
        const uint32_t n = uint32_t(std::min<size_t>(cb, m_bytes.size() - m_at));
        std::memcpy(pv, m_bytes.data() + m_at, n);
        m_at += n;
        if (read)
            *read = n;
        return S_OK;
    }

private:
    std::string m_bytes;
    size_t m_at = 0;
};
