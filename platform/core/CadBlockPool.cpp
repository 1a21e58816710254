#include "platform/core/CadBlockPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

namespace {
constexpr size_t kChunk = size_t(2) << 20;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
} // namespace

struct CCadBlockPool::Chunk {
    Chunk* Prev = nullptr;
    Chunk* Next = nullptr;
    void* Free = nullptr; // freed blocks
    uint32_t Carved = 0;  // blocks handed out from the untouched tail so far
    uint32_t Live = 0;
    bool Open = false; // in m_Open
};

CCadBlockPool::CCadBlockPool(size_t blockSize)
    : m_Requested(blockSize), m_BlockSize((std::max<size_t>(blockSize, sizeof(void*)) + 7) & ~size_t(7)),
      m_FirstOffset((sizeof(Chunk) + 63) & ~size_t(63))
{
    m_PerChunk = uint32_t((kChunk - m_FirstOffset) / m_BlockSize);
}

void CCadBlockPool::Lock() noexcept
{
    while (m_Lock.exchange(true, std::memory_order_acquire))
        std::this_thread::yield();
}

CCadBlockPool::Chunk* CCadBlockPool::NewChunk()
{
    // Aligned to its size, so a block finds its chunk by masking its address.
    void* raw = ::mmap(nullptr, 2 * kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t at = (uintptr_t(raw) + kChunk - 1) & ~uintptr_t(kChunk - 1);
    if (at > uintptr_t(raw))
        ::munmap(raw, at - uintptr_t(raw));
    if (uintptr_t(raw) + 2 * kChunk > at + kChunk)
        ::munmap(reinterpret_cast<void*>(at + kChunk), uintptr_t(raw) + 2 * kChunk - at - kChunk);
    ::madvise(reinterpret_cast<void*>(at), kChunk, MADV_HUGEPAGE); // one TLB entry for the chunk
    ::madvise(reinterpret_cast<void*>(at), kChunk, MADV_POPULATE_WRITE);
    return new (reinterpret_cast<void*>(at)) Chunk;
}

void CCadBlockPool::Link(Chunk* c) noexcept
{
    c->Open = true;
    c->Prev = nullptr;
    c->Next = m_Open;
    if (m_Open)
        m_Open->Prev = c;
    m_Open = c;
}

void CCadBlockPool::Unlink(Chunk* c) noexcept
{
    c->Open = false;
    (c->Prev ? c->Prev->Next : m_Open) = c->Next;
    if (c->Next)
        c->Next->Prev = c->Prev;
    c->Prev = c->Next = nullptr;
}

void* CCadBlockPool::Allocate()
{
    Lock();
    Chunk* c = m_Open;
    if (!c) {
        if ((c = m_Spare)) {
            m_Spare = c->Next;
            c->Next = nullptr;
            --m_Spares;
            if (m_Prefilled)
                --m_Prefilled;
        } else if ((c = NewChunk())) {
            ++m_Chunks;
            if (m_Wanted.load(std::memory_order_relaxed) > 0)
                m_Wanted.fetch_sub(1, std::memory_order_relaxed);
        } else {
            Unlock();
            throw std::bad_alloc();
        }
        Link(c);
    }
    void* p;
    if (c->Free) {
        p = c->Free;
        c->Free = *static_cast<void**>(p);
    } else {
        p = reinterpret_cast<char*>(c) + m_FirstOffset + size_t(c->Carved++) * m_BlockSize;
    }
    if (++c->Live == m_PerChunk)
        Unlink(c);
    Unlock();
    return p;
}

void CCadBlockPool::Free(void* p) noexcept
{
    if (!p)
        return;
    auto* c = reinterpret_cast<Chunk*>(uintptr_t(p) & ~uintptr_t(kChunk - 1));
    Lock();
    *static_cast<void**>(p) = c->Free;
    c->Free = p;
    if (!c->Open)
        Link(c);
    Chunk* drop = nullptr; // chunks to unmap, linked by Next
    if (--c->Live == 0) {
        Unlink(c);
        // Kept empty and untouched-looking: the next chunk request takes it as new.
        c->Free = nullptr;
        c->Carved = 0;
        c->Next = m_Spare;
        m_Spare = c;
        ++m_Spares;
        // Empty ones no more than those in use: as this one was in use, at most two go.
        const size_t inUse = m_Chunks - m_Spares;
        for (int i = 0; i < 2 && m_Spares > std::max<size_t>(1, inUse); ++i) {
            Chunk* s = m_Spare;
            m_Spare = s->Next;
            --m_Spares;
            --m_Chunks;
            s->Next = drop;
            drop = s;
        }
    }
    Unlock();
    while (drop) {
        Chunk* next = drop->Next;
        ::munmap(drop, kChunk);
        drop = next;
    }
}

void CCadBlockPool::AddSpare(Chunk* c) noexcept
{
    Lock();
    c->Next = m_Spare;
    m_Spare = c;
    ++m_Spares;
    ++m_Chunks;
    ++m_Prefilled;
    m_Making.fetch_sub(1, std::memory_order_relaxed);
    Unlock();
}

void CCadBlockPool::EndPrefill() noexcept
{
    // Both in one order for all threads: a helper either sees no chunk wanted, or is seen making
    // one (and waited for).
    m_Wanted.store(0, std::memory_order_seq_cst);
    while (m_Making.load(std::memory_order_seq_cst) > 0)
        std::this_thread::yield();
    Lock();
    Chunk* drop = nullptr;
    for (; m_Prefilled && m_Spare; --m_Prefilled) {
        Chunk* s = m_Spare;
        m_Spare = s->Next;
        --m_Spares;
        --m_Chunks;
        s->Next = drop;
        drop = s;
    }
    m_Prefilled = 0;
    Unlock();
    while (drop) {
        Chunk* next = drop->Next;
        ::munmap(drop, kChunk);
        drop = next;
    }
}

void CCadBlockPool::Prefill(size_t n)
{
    if (!kPooled || n == 0)
        return;
    Lock();
    // The room there is already: the spare chunks, those being made and the untouched tail of
    // the open ones.
    size_t room = (m_Spares + size_t(std::max<long>(m_Making.load(std::memory_order_relaxed), 0))) * m_PerChunk;
    for (Chunk* c = m_Open; c; c = c->Next)
        room += m_PerChunk - c->Carved;
    Unlock();
    if (room >= n)
        return;
    const size_t chunks = (n - room + m_PerChunk - 1) / m_PerChunk;
    // A few chunks are not worth a thread; the helpers take the rest one at a time.
    if (chunks < 8)
        return;
    const size_t helpers = std::min<size_t>(3, std::max(1u, std::thread::hardware_concurrency()) - 1);
    if (helpers == 0)
        return;
    m_Wanted.store(long(chunks), std::memory_order_relaxed);
    for (size_t h = 0; h < helpers; ++h) {
        try {
            std::thread([this] {
                for (;;) {
                    // counted as being made before it is claimed, so that EndPrefill waits for it
                    m_Making.fetch_add(1, std::memory_order_seq_cst);
                    Chunk* c = m_Wanted.fetch_sub(1, std::memory_order_seq_cst) > 0 ? NewChunk() : nullptr;
                    if (!c) {
                        m_Making.fetch_sub(1, std::memory_order_relaxed);
                        return;
                    }
                    AddSpare(c); // no longer being made
                }
            }).detach();
        } catch (const std::system_error&) {
            return; // without helpers the chunks come as they are needed
        }
    }
}

void* CCadBlockPool::AllocateSized(size_t n)
{
    return kPooled && n == m_Requested ? Allocate() : ::operator new(n);
}

void CCadBlockPool::FreeSized(void* p, size_t n) noexcept
{
    if (kPooled && n == m_Requested)
        Free(p);
    else
        ::operator delete(p);
}
