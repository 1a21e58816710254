#include "platform/core/CadBlockPool.h"
#include "platform/com/CadBulkAllocator.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {
constexpr size_t kChunkBytes = size_t(2) << 20;

struct TBlock {
    void* Where;
    uint64_t Mark;
};

// Each block holds its mark at both ends, so that an overlap or a block handed out twice shows.
void Stamp(const TBlock& b, size_t size)
{
    std::memcpy(b.Where, &b.Mark, sizeof b.Mark);
    std::memcpy(static_cast<char*>(b.Where) + size - sizeof b.Mark, &b.Mark, sizeof b.Mark);
}

bool Intact(const TBlock& b, size_t size)
{
    uint64_t head = 0, tail = 0;
    std::memcpy(&head, b.Where, sizeof head);
    std::memcpy(&tail, static_cast<const char*>(b.Where) + size - sizeof tail, sizeof tail);
    return head == b.Mark && tail == b.Mark;
}

long RssKb()
{
    std::ifstream f("/proc/self/statm");
    long pages = 0, rss = 0;
    f >> pages >> rss;
    return rss * 4;
}
} // namespace

// Blocks over several chunks, freed in part, wholly and in undo/redo see-saws, then handed out
// again: every live block keeps its bytes, none is handed out twice, all are aligned.
TEST(CadBlockPoolTest, BlocksStayDistinctThroughFreeAndReuseCycles)
{
    for (size_t size : {size_t(24), size_t(184), size_t(328)}) {
        SCOPED_TRACE(size);
        CCadBlockPool pool(size);
        const size_t n = kChunkBytes / size * 3 + 17; // a few chunks and a part of one
        uint64_t next = 1;
        std::vector<TBlock> live;
        auto allocate = [&](size_t count) {
            for (size_t i = 0; i < count; ++i) {
                TBlock b{pool.Allocate(), next++};
                ASSERT_EQ(reinterpret_cast<uintptr_t>(b.Where) % 8, 0u);
                Stamp(b, size);
                live.push_back(b);
            }
        };
        auto check = [&] {
            std::vector<uintptr_t> at;
            for (const TBlock& b : live) {
                ASSERT_TRUE(Intact(b, size));
                at.push_back(reinterpret_cast<uintptr_t>(b.Where));
            }
            std::sort(at.begin(), at.end());
            for (size_t i = 1; i < at.size(); ++i)
                ASSERT_GE(at[i] - at[i - 1], size);
        };

        allocate(n);
        check();
        // Every other block, then the newest third wholly (empty chunks).
        std::vector<TBlock> kept;
        for (size_t i = 0; i < live.size(); ++i) {
            if (i % 2 && i < 2 * n / 3)
                pool.Free(live[i].Where);
            else if (i >= 2 * n / 3)
                pool.Free(live[i].Where);
            else
                kept.push_back(live[i]);
        }
        live = kept;
        check();
        allocate(n);
        check();
        // Undo and redo of a big step: the newest blocks go and come back, again and again.
        for (int round = 0; round < 4; ++round) {
            const size_t keep = live.size() - n;
            for (size_t i = live.size(); i-- > keep;)
                pool.Free(live[i].Where);
            live.resize(keep);
            check();
            allocate(n);
            check();
        }
        for (const TBlock& b : live)
            pool.Free(b.Where);
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Empty chunks are kept only while there are as many in use: freeing everything gives the memory
// back to the system but for one chunk.
TEST(CadBlockPoolTest, FreeingEverythingGivesTheChunksBack)
{
    CCadBlockPool pool(184);
    const long before = RssKb();
    std::vector<void*> blocks(kChunkBytes / 184 * 8);
    for (void*& p : blocks)
        p = pool.Allocate();
    EXPECT_GE(RssKb() - before, long(7 * kChunkBytes / 1024));
    for (void* p : blocks)
        pool.Free(p);
    EXPECT_LE(RssKb() - before, long(2 * kChunkBytes / 1024));
}

// A prefill for more blocks than are then taken leaves nothing resident once its job is done:
// the chunks made for the blocks not taken go back to the system, while the blocks taken keep
// their bytes and the empty chunks frees left (kept for an undo) stay.
TEST(CadBlockPoolTest, AnEndedPrefillGivesBackTheChunksNoBlockWasTakenFrom)
{
    constexpr size_t kBlock = 184;
    constexpr size_t kPerChunk = kChunkBytes / kBlock;
    CCadBlockPool pool(kBlock);
    const long before = RssKb();
    // eight chunks in use, four of them freed whole: four empty ones kept
    std::vector<TBlock> blocks(kPerChunk * 8);
    blocks.reserve(kPerChunk * 16); // the test's own memory made before it counts
    for (size_t i = 0; i < blocks.size(); ++i) {
        blocks[i] = {pool.Allocate(), i * 7919 + 1};
        Stamp(blocks[i], kBlock);
    }
    for (size_t i = 0; i < blocks.size() / 2; ++i)
        pool.Free(blocks[i].Where);
    blocks.erase(blocks.begin(), blocks.begin() + long(blocks.size() / 2));
    const long kept = RssKb() - before;
    pool.Prefill(kPerChunk * 40);
    // the helpers at work (a busy machine may hold them back a while)
    for (int wait = 0; wait < 400 && RssKb() - before < kept + long(10 * kChunkBytes / 1024); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (size_t i = 0; i < kPerChunk * 6; ++i) {
        blocks.push_back({pool.Allocate(), i * 104729 + 3});
        Stamp(blocks.back(), kBlock);
    }
    pool.EndPrefill();
    // the kept ones and the six chunks the new blocks fill, less the empty ones they took (and
    // what the helpers' threads left)
    EXPECT_LE(RssKb() - before, kept + long(7 * kChunkBytes / 1024));
    EXPECT_GE(RssKb() - before, kept + long(1 * kChunkBytes / 1024));
    for (const TBlock& b : blocks)
        ASSERT_TRUE(Intact(b, kBlock));
    for (const TBlock& b : blocks)
        pool.Free(b.Where);
}
#endif

// Big blocks of the bulk allocator, of every size around the huge page boundaries (those a little
// short of whole huge pages are made up to them and start on one): each holds all its bytes, and
// a table grown through them keeps its entries.
TEST(CadBulkAllocatorTest, BlocksAroundHugePageSizesHoldTheirBytes)
{
    constexpr size_t kHuge = size_t(2) << 20;
    for (size_t n :
         {size_t(1) << 20, kHuge - 4096 * 3, kHuge - 1, kHuge, kHuge + 1, 2 * kHuge - 8, 3 * kHuge + 12345}) {
        SCOPED_TRACE(n);
        auto* p = static_cast<unsigned char*>(CadBulkAllocate(n));
        ASSERT_NE(p, nullptr);
        if (n >= kHuge - kHuge / 9) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kHuge, 0u);
        }
        std::memset(p, 0xA5, n);
        EXPECT_EQ(p[0], 0xA5);
        EXPECT_EQ(p[n - 1], 0xA5);
        CadBulkFree(p, n);
    }
    std::vector<uintptr_t, TCadBulkAllocator<uintptr_t>> table;
    for (uintptr_t i = 0; i < 700000; ++i)
        table.push_back(i * 7);
    for (uintptr_t i = 0; i < table.size(); i += 997)
        ASSERT_EQ(table[i], i * 7);
}

// Whether every page of the range is mapped in the process.
static bool Mapped(const void* p, size_t n)
{
    std::vector<unsigned char> pages((n + 4095) / 4096);
    return ::mincore(const_cast<void*>(p), n, pages.data()) == 0;
}

// While a load or save is under way, the biggest blocks given back are kept for the next request
// of about their size (fresh memory costs more than the work done in it): the newest two stay
// mapped, a request up to a quarter smaller takes one whole and gives it back whole, and an older
// one goes back to the system, as does a block too big to keep. When the load or save ends, every
// kept block goes back; none is kept outside one.
TEST(CadBulkAllocatorTest, BigBlocksGivenBackServeTheNextRequestsOfTheirSize)
{
    constexpr size_t kMB = size_t(1) << 20;
    {
        void* outside = CadBulkAllocate(48 * kMB);
        std::memset(outside, 0x21, 48 * kMB);
        CadBulkFree(outside, 48 * kMB);
        EXPECT_FALSE(Mapped(outside, 48 * kMB)) << "given back at once outside a load or save";
        EXPECT_EQ(CadBulkKeptBytes(), 0u);
    }
    std::optional<SCadBulkKeep> load(std::in_place);
    const size_t na = 48 * kMB, nb = 80 * kMB, nc = 200 * kMB;
    void* a = CadBulkAllocate(na);
    void* b = CadBulkAllocate(nb);
    void* c = CadBulkAllocate(nc);
    for (auto [p, n] : {std::pair{a, na}, std::pair{b, nb}, std::pair{c, nc}})
        std::memset(p, 0x5A, n);
    CadBulkFree(a, na);
    EXPECT_TRUE(Mapped(a, na)) << "kept";
    CadBulkFree(b, nb);
    CadBulkFree(c, nc);
    EXPECT_FALSE(Mapped(a, na)) << "the oldest of three goes back to the system";
    EXPECT_TRUE(Mapped(b, nb));
    EXPECT_TRUE(Mapped(c, nc));

    const size_t nd = 70 * kMB; // b is at most a quarter bigger, c much more
    auto* d = static_cast<unsigned char*>(CadBulkAllocate(nd));
    EXPECT_EQ(static_cast<void*>(d), b);
    std::memset(d, 0x33, nd);
    EXPECT_EQ(d[nd - 1], 0x33);
    CadBulkFree(d, nd);
    EXPECT_TRUE(Mapped(b, nb)) << "given back whole, beyond the smaller request too";
    auto* e = static_cast<unsigned char*>(CadBulkAllocate(nb));
    EXPECT_EQ(static_cast<void*>(e), b);
    std::memset(e, 0x44, nb);
    EXPECT_EQ(e[nb - 1], 0x44);
    CadBulkFree(e, nb);

    const size_t huge = 300 * kMB; // beyond what is worth keeping
    void* f = CadBulkAllocate(huge);
    std::memset(f, 0x11, huge);
    CadBulkFree(f, huge);
    EXPECT_FALSE(Mapped(f, huge));

    // a load inside the save keeps what is kept until the outer one ends
    EXPECT_EQ(CadBulkKeptBytes(), nb + nc);
    std::optional<SCadBulkKeep> inner(std::in_place);
    inner.reset();
    EXPECT_TRUE(Mapped(b, nb));
    load.reset();
    EXPECT_EQ(CadBulkKeptBytes(), 0u);
    EXPECT_FALSE(Mapped(b, nb)) << "kept past the end of the load";
    EXPECT_FALSE(Mapped(c, nc));
}

// A set whose bucket array grows past a huge page onto the bulk blocks and shrinks back to the
// heap's keeps exactly what was put in and not taken out, through growth, erasure and rehash.
TEST(CadBulkAllocatorTest, ASetGrownPastAHugePageKeepsItsMembers)
{
    std::unordered_set<uintptr_t, std::hash<uintptr_t>, std::equal_to<uintptr_t>, TCadHugeAllocator<uintptr_t>> set;
    constexpr uintptr_t kCount = 400000; // buckets beyond 2 MB
    for (uintptr_t i = 0; i < kCount; ++i)
        set.insert(i * 16);
    EXPECT_GE(set.bucket_count() * sizeof(void*), SCadBulkHuge::From);
    for (uintptr_t i = 0; i < kCount; i += 3)
        set.erase(i * 16);
    size_t expected = 0;
    for (uintptr_t i = 0; i < kCount; ++i) {
        const bool kept = i % 3 != 0;
        expected += kept;
        ASSERT_EQ(set.count(i * 16), size_t(kept)) << i;
    }
    EXPECT_EQ(set.size(), expected);
    set.rehash(0); // back to a small bucket array
    set.clear();
    set.rehash(0);
    set.insert(5);
    EXPECT_EQ(set.count(5), 1u);
}
