#pragma once
// A stream that gives some bytes and then fails as a broken file or a pulled card would: for
// the readers' tests of a stream that cannot be read to its end.

#include "platform/storage/Stream.h"

#include <cstring>
#include <string>
#include <utility>

// A stream whose second read fails, as a broken file would; the first gives the bytes (at most
// as many as asked for).
class TFailingStream final : public TComObject<IStream> {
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
    HRESULT Write(const void*, uint32_t, uint32_t*) override { return E_NOTIMPL; }
    HRESULT Seek(int64_t, uint32_t, uint64_t* pos) override
    {
        if (pos)
            *pos = 0;
        return S_OK;
    }
    HRESULT SetSize(uint64_t) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*) override { return E_NOTIMPL; }
    HRESULT Commit(uint32_t) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, uint32_t) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

private:
    std::string m_bytes;
    int m_reads = 0;
};
