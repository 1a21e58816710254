#include "platform/com/CadBulkAllocator.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {
// Below this the heap serves better (and reuses freed memory).
constexpr size_t kMapFrom = size_t(1) << 20;
constexpr size_t kPage = 4096;

constexpr size_t kHuge = size_t(2) << 20;

// The system backs only whole, aligned huge pages with one: a block a little short of a whole
// number of them (the EUID index grows to 2 MB less a few entries) is made up to it, which
// costs little; a block that would grow by more than an eighth keeps small pages.
size_t Rounded(size_t n)
{
    const size_t pages = (n + kPage - 1) & ~(kPage - 1);
    const size_t huge = (n + kHuge - 1) & ~(kHuge - 1);
    return huge - pages <= pages / 8 ? huge : pages;
}

// A block of at least a huge page starts on a huge page boundary, so that its whole huge pages
// can be huge pages; every small page is faulted in on its first touch, even after the
// populate advice, and a big table made of them costs more to fill than the work done on it.
void* MapAligned(size_t size)
{
    if (size < kHuge) {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
    void* raw = ::mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t at = (uintptr_t(raw) + kHuge - 1) & ~uintptr_t(kHuge - 1);
    if (at > uintptr_t(raw))
        ::munmap(raw, at - uintptr_t(raw));
    if (uintptr_t(raw) + size + kHuge > at + size)
        ::munmap(reinterpret_cast<void*>(at + size), uintptr_t(raw) + size + kHuge - at - size);
    return reinterpret_cast<void*>(at);
}

// The biggest blocks are kept while a load or save is under way (an SCadBulkKeep is held): its
// steps want blocks of about the same size again, and making fresh memory resident costs the
// system more than the read or write done in it. The system may take a kept block's pages back
// under pressure (then they come fresh again). A block handed out again holds what it held
// before: every user writes its bytes before reading them. Blocks beyond kKeepUpTo go back at
// once, and all kept ones when the last SCadBulkKeep goes.
constexpr size_t kKeepFrom = size_t(16) << 20;
constexpr size_t kKeepUpTo = size_t(256) << 20;
constexpr int kKeptMax = 2;
struct SBlock {
    void* P = nullptr;
    size_t Size = 0;
};
// Plain arrays, no destructors: blocks are given back during the program's static teardown too.
std::mutex g_keptMutex;
SBlock g_kept[kKeptMax];     // newest first
SBlock g_lent[2 * kKeptMax]; // kept blocks handed out for a smaller request, with their true size
int g_keeping = 0;           // SCadBulkKeep held

// A kept block of size to a quarter more, for a request of size; none when none fits.
SBlock TakeKept(size_t size)
{
    const std::lock_guard<std::mutex> lock(g_keptMutex);
    int best = -1;
    for (int i = 0; i < kKeptMax; ++i)
        if (g_kept[i].P && g_kept[i].Size >= size && g_kept[i].Size - size <= size / 4 &&
            (best < 0 || g_kept[i].Size < g_kept[best].Size))
            best = i;
    if (best < 0)
        return {};
    const SBlock b = g_kept[best];
    if (b.Size != size) {
        SBlock* free = std::find_if(std::begin(g_lent), std::end(g_lent), [](const SBlock& l) { return !l.P; });
        if (free == std::end(g_lent))
            return {};
        *free = b;
    }
    for (int i = best; i + 1 < kKeptMax; ++i)
        g_kept[i] = g_kept[i + 1];
    g_kept[kKeptMax - 1] = {};
    return b;
}

// The true size of a block handed out for a request of size.
size_t TrueSize(void* p, size_t size)
{
    if (size < kKeepFrom)
        return size;
    const std::lock_guard<std::mutex> lock(g_keptMutex);
    for (SBlock& l : g_lent)
        if (l.P == p) {
            const size_t n = l.Size;
            l = {};
            return n;
        }
    return size;
}

// Keeps the block given back as the newest while a load or save is under way; the oldest kept
// one goes back to the system, as the block itself does when none is.
void Keep(SBlock b)
{
    SBlock out;
    {
        const std::lock_guard<std::mutex> lock(g_keptMutex);
        if (g_keeping == 0) {
            out = b;
            b = {};
        } else {
            ::madvise(b.P, b.Size, MADV_FREE);
            out = g_kept[kKeptMax - 1];
        }
        if (b.P) {
            for (int i = kKeptMax - 1; i > 0; --i)
                g_kept[i] = g_kept[i - 1];
            g_kept[0] = b;
        }
    }
    if (out.P)
        ::munmap(out.P, out.Size);
}
} // namespace

SCadBulkKeep::SCadBulkKeep()
{
    const std::lock_guard<std::mutex> lock(g_keptMutex);
    ++g_keeping;
}

SCadBulkKeep::~SCadBulkKeep()
{
    SBlock out[kKeptMax];
    {
        const std::lock_guard<std::mutex> lock(g_keptMutex);
        if (--g_keeping > 0)
            return;
        for (int i = 0; i < kKeptMax; ++i) {
            out[i] = g_kept[i];
            g_kept[i] = {};
        }
    }
    for (const SBlock& b : out)
        if (b.P)
            ::munmap(b.P, b.Size);
}

size_t CadBulkKeptBytes()
{
    const std::lock_guard<std::mutex> lock(g_keptMutex);
    size_t n = 0;
    for (const SBlock& b : g_kept)
        n += b.Size;
    return n;
}

void* CadBulkAllocate(size_t n)
{
    if (n < kMapFrom)
        return ::operator new(n);
    const size_t size = Rounded(n);
    if (size >= kKeepFrom) {
        if (const SBlock b = TakeKept(size); b.P) {
            // Resident again at once where the system took pages back; the others are reused.
            ::madvise(b.P, b.Size, MADV_POPULATE_WRITE);
            return b.P;
        }
    }
    void* p = MapAligned(size);
    if (!p)
        throw std::bad_alloc();
    // Huge pages where the system allows them, then everything resident at once. Advice only:
    // where refused, pages simply arrive on first touch.
    ::madvise(p, size, MADV_HUGEPAGE);
    ::madvise(p, size, MADV_POPULATE_WRITE);
    return p;
}

void* CadBulkGrow(void* p, size_t used, size_t had, size_t cap)
{
    void* bigger = CadBulkAllocate(cap);
    if (used)
        std::memcpy(bigger, p, used);
    CadBulkFree(p, had);
    return bigger;
}

void CadBulkFree(void* p, size_t n) noexcept
{
    if (!p)
        return;
    if (n < kMapFrom) {
        ::operator delete(p);
        return;
    }
    const size_t size = TrueSize(p, Rounded(n));
    if (size >= kKeepFrom && size <= kKeepUpTo)
        Keep({p, size});
    else
        ::munmap(p, size);
}
