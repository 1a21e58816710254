/*
 * Presents a list of streams as one stream: a call such as Read, Write or Seek goes through FanOut
 * to the members in the order they were added. A failing member does not stop the others, and the
 * first failure is the result. The list owns one reference to each entry, taken in AddStream and
 * given back on removal or destruction. CopyTo is built on Read instead of being passed on.
 */
#include "drivers/framework/MultiFileStream.h"

#include <atomic>
#include <vector>

namespace {

class IMultiFileStreamImp final : public IMultiFileStream, public IStream {
public:
    IMultiFileStreamImp() = default;
    IMultiFileStreamImp(const IMultiFileStreamImp&) = delete;
    IMultiFileStreamImp& operator=(const IMultiFileStreamImp&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // IUnknown is reached through both bases, so one path is fixed: callers that compare
        // IUnknown pointers to tell objects apart must get the same one each time.
        if (riid == IUnknown::iid)
            *ppv = static_cast<IUnknown*>(static_cast<IMultiFileStream*>(this));
        else if (riid == ISequentialStream::iid)
            *ppv = static_cast<ISequentialStream*>(this);
        else if (riid == IStream::iid)
            *ppv = static_cast<IStream*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return m_refCount.fetch_add(1) + 1; }
    uint32_t Release() override
    {
        // The count is taken from the result of the subtraction, not read again, so that only one
        // thread can see 0 and delete.
        const uint32_t left = m_refCount.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT AddStream(IStream* stream) override
    {
        if (!stream)
            return E_INVALIDARG;
        if (m_members.size() >= MULTIFILESTREAM_MAX_MEMBERS)
            return E_OUTOFMEMORY;
        // A stream added twice has two entries, gets each call twice and holds two references.
        stream->AddRef();
        m_members.push_back(stream);
        return S_OK;
    }
    HRESULT RemoveStream(uint32_t index) override
    {
        if (index >= m_members.size())
            return E_INVALIDARG;
        IStream* s = m_members[index];
        // The entry leaves the list before its reference goes, since Release may destroy the
        // stream. Later members move down: after removing index 0, the former index 1 is 0.
        m_members.erase(m_members.begin() + index);
        s->Release();
        return S_OK;
    }
    HRESULT RemoveAllStreams() override
    {
        std::vector<IStream*> gone;
        gone.swap(m_members);
        for (IStream* s : gone)
            s->Release();
        return S_OK;
    }
    uint32_t GetStreamCount() override { return static_cast<uint32_t>(m_members.size()); }
    IStream* GetStream(uint32_t index) override
    {
        if (index >= m_members.size())
            return nullptr;
        // The caller gets a reference of its own and must release it, so the stream outlives its
        // removal from the list.
        m_members[index]->AddRef();
        return m_members[index];
    }

    // Fan-out: every member gets the call; out-arguments are the last member's.
    HRESULT Read(void* pv, uint32_t cb, uint32_t* read) override
    {
        return FanOut([&](IStream* s) { return s->Read(pv, cb, read); });
    }
    HRESULT Write(const void* pv, uint32_t cb, uint32_t* written) override
    {
        return FanOut([&](IStream* s) { return s->Write(pv, cb, written); });
    }
    HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override
    {
        return FanOut([&](IStream* s) { return s->Seek(move, origin, newPosition); });
    }
    HRESULT SetSize(uint64_t newSize) override
    {
        return FanOut([&](IStream* s) { return s->SetSize(newSize); });
    }
    // Copies in chunks of at most 4096 bytes: a cb of 10000 asks for 4096, 4096 and 1808 when the
    // reads are full. Reading through Read moves the other members on too, though the bytes
    // written are the last member's. A null target skips the loop and still sets both totals to 0.
    HRESULT CopyTo(IStream* target, uint64_t cb, uint64_t* read, uint64_t* written) override
    {
        uint64_t totalRead = 0, totalWritten = 0;
        HRESULT hr = S_OK;
        if (!target)
            hr = STG_E_INVALIDPOINTER;
        uint8_t chunk[4096];
        while (target && cb > 0) {
            const uint32_t want = static_cast<uint32_t>(cb < sizeof chunk ? cb : sizeof chunk);
            // Must start at 0: without members, Read succeeds and leaves it untouched, and the
            // loop then ends.
            uint32_t got = 0;
            hr = Read(chunk, want, &got);
            totalRead += got;
            if (FAILED(hr) || got == 0)
                break;
            uint32_t put = 0;
            hr = target->Write(chunk, got, &put);
            totalWritten += put;
            if (FAILED(hr))
                break;
            cb -= got;
        }
        if (read)
            *read = totalRead;
        if (written)
            *written = totalWritten;
        return hr;
    }
    HRESULT Commit(uint32_t flags) override
    {
        return FanOut([&](IStream* s) { return s->Commit(flags); });
    }
    HRESULT Revert() override
    {
        return FanOut([&](IStream* s) { return s->Revert(); });
    }
    HRESULT LockRegion(uint64_t offset, uint64_t cb, uint32_t lockType) override
    {
        return FanOut([&](IStream* s) { return s->LockRegion(offset, cb, lockType); });
    }
    HRESULT UnlockRegion(uint64_t offset, uint64_t cb, uint32_t lockType) override
    {
        return FanOut([&](IStream* s) { return s->UnlockRegion(offset, cb, lockType); });
    }
    HRESULT Stat(STATSTG*, uint32_t) override { return STG_E_UNIMPLEMENTEDFUNCTION; }
    // The copy has its own list but the same member streams, so a Seek through either object moves
    // both.
    HRESULT Clone(IStream** out) override
    {
        if (!out)
            return STG_E_INVALIDPOINTER;
        auto* copy = new IMultiFileStreamImp;
        for (IStream* s : m_members)
            copy->AddStream(s);
        *out = static_cast<IStream*>(copy);
        return S_OK;
    }

private:
    // Private, so that the object can only end through Release and cannot be made on the stack.
    ~IMultiFileStreamImp() { RemoveAllStreams(); }

    template <class Call> HRESULT FanOut(Call call)
    {
        // Success codes other than S_OK are dropped: S_FALSE, E_FAIL, E_POINTER gives E_FAIL, and
        // S_FALSE alone gives S_OK. The call must not add or remove members, as the loop runs over
        // the list itself.
        HRESULT first = S_OK;
        bool failed = false;
        for (IStream* s : m_members) {
            const HRESULT hr = call(s);
            if (FAILED(hr) && !failed) {
                first = hr;
                failed = true;
            }
        }
        return first;
    }

    std::atomic<uint32_t> m_refCount{1};
    std::vector<IStream*> m_members;
};

} // namespace

// The new object already counts one reference, which passes to the caller.
HRESULT CreateMultiFileStream(IMultiFileStream** out)
{
    if (!out)
        return E_POINTER;
    *out = new IMultiFileStreamImp;
    return S_OK;
}
