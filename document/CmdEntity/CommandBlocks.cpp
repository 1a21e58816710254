/*
 * Serves blocks from one pool per size, or from the general heap for sizes without a pool. The
 * size alone decides, so a block must be freed with the size it was allocated with.
 */
#include "document/CmdEntity/CommandBlocks.h"

#include "platform/core/CadBlockPool.h"

#include <array>
#include <atomic>
#include <new>

namespace {
constexpr size_t kLargest = 1024;

// One pool per size, made on first use; they outlive static teardown, as commands may.
CCadBlockPool* PoolFor(size_t n)
{
    if (n == 0 || n > kLargest || n % 8)
        return nullptr;
    static std::array<std::atomic<CCadBlockPool*>, kLargest / 8 + 1> pools{};
    // A size of 136 uses slot 17; 140 is not a multiple of 8 and gets no pool.
    std::atomic<CCadBlockPool*>& slot = pools[n / 8];
    CCadBlockPool* pool = slot.load(std::memory_order_acquire);
    if (!pool) {
        auto* fresh = new CCadBlockPool(n);
        // When two threads make the same pool at once, the loser receives the winner's pool and
        // deletes its own.
        if (slot.compare_exchange_strong(pool, fresh, std::memory_order_acq_rel))
            pool = fresh;
        else
            delete fresh;
    }
    return pool;
}
} // namespace

void* AllocateCommandBlock(size_t n)
{
    CCadBlockPool* pool = PoolFor(n);
    return pool ? pool->AllocateSized(n) : ::operator new(n);
}

void FreeCommandBlock(void* p, size_t n) noexcept
{
    if (!p)
        return;
    if (CCadBlockPool* pool = PoolFor(n))
        pool->FreeSized(p, n);
    else
        ::operator delete(p);
}
