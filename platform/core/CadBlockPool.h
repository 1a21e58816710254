#pragma once
// Fixed-size, 8-byte aligned blocks for objects held by the million (the points of a drawing or
// of an instrument job).
// Blocks come from 2 MB chunks whose pages are made resident at once. A chunk whose last block is
// freed is kept empty while the empty ones are no more than those in use (at least one), so that
// an undo and its redo of a big step reuse the same memory instead of having the system clear
// fresh pages again; beyond that it goes back to the system. Thread-safe.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

class CCadBlockPool {
public:
    explicit CCadBlockPool(size_t blockSize);
    CCadBlockPool(const CCadBlockPool&) = delete;
    CCadBlockPool& operator=(const CCadBlockPool&) = delete;

    size_t BlockSize() const { return m_BlockSize; }
    // A block of BlockSize() bytes; throws std::bad_alloc.
    void* Allocate();
    void Free(void* p) noexcept;
    // For a class's own operator new and delete: a block when n is the size the pool was made
    // for, else the general heap (a derived class of another size); FreeSized takes the same n.
    // Under the address sanitizer everything goes to the heap, whose checks find more faults.
    void* AllocateSized(size_t n);
    void FreeSized(void* p, size_t n) noexcept;
    // Room for about n more blocks, made ready by helper threads while the caller goes on (a
    // load that knows how many points it will make): the system clears fresh memory on other
    // cores instead of at each new chunk. Chunks the caller needs before they are ready it maps
    // itself; what is not used stays as spare chunks until EndPrefill.
    void Prefill(size_t n);
    // The job the prefills were for is done: the helpers stop (those making a chunk finish it),
    // and the chunks they made that no block was taken from go back to the system (a load that
    // met fewer points than it counted, or helpers a step behind, must not leave megabytes
    // resident for the life of the process).
    void EndPrefill() noexcept;

private:
    struct Chunk;
    static Chunk* NewChunk();
    void AddSpare(Chunk* c) noexcept;
    void Link(Chunk* c) noexcept;
    void Unlink(Chunk* c) noexcept;
    void Lock() noexcept;
    void Unlock() noexcept { m_Lock.store(false, std::memory_order_release); }

    size_t m_Requested;
    size_t m_BlockSize;
    uint32_t m_PerChunk;
    size_t m_FirstOffset;
    Chunk* m_Open = nullptr;  // chunks with a free block
    Chunk* m_Spare = nullptr; // empty chunks kept back, linked by Next
    size_t m_Spares = 0;
    size_t m_Chunks = 0; // mapped, the spare ones included
    std::atomic<bool> m_Lock{false};
    // Chunks a prefill still wants made; a chunk the caller maps itself counts too, so that
    // helpers behind it do not make more than were needed.
    std::atomic<long> m_Wanted{0};
    std::atomic<long> m_Making{0}; // chunks helpers are making now
    size_t m_Prefilled = 0;        // spare chunks helpers made that no block was taken from yet
};

// The pool of one kind of block for the life of the process: made in static storage on first use
// and never destroyed, so that blocks freed during static teardown still find it, and a plug-in
// unloaded before the end leaves nothing behind on the heap. One pool per Tag.
template <class Tag>
CCadBlockPool& LifetimeBlockPool(size_t blockSize)
{
    alignas(CCadBlockPool) static unsigned char storage[sizeof(CCadBlockPool)];
    static CCadBlockPool* pool = new (storage) CCadBlockPool(blockSize);
    return *pool;
}

// A class's own operator new and delete from the lifetime pool of its size:
//   void* T::operator new(size_t n) { return PooledNew<T>(n); }
//   void T::operator delete(void* p, size_t n) noexcept { PooledDelete<T>(p, n); }
// A derived class of another size takes the general heap.
template <class T> void* PooledNew(size_t n)
{
    return LifetimeBlockPool<T>(sizeof(T)).AllocateSized(n);
}
template <class T> void PooledDelete(void* p, size_t n) noexcept
{
    LifetimeBlockPool<T>(sizeof(T)).FreeSized(p, n);
}
