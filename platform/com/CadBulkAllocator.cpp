#include "platform/com/CadBulkAllocator.h"

#include <sys/mman.h>

#include <cstdint>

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
} // namespace

void* CadBulkAllocate(size_t n)
{
    if (n < kMapFrom)
        return ::operator new(n);
    const size_t size = Rounded(n);
    void* p = MapAligned(size);
    if (!p)
        throw std::bad_alloc();
    // Huge pages where the system allows them, then everything resident at once. Advice only:
    // where refused, pages simply arrive on first touch.
    ::madvise(p, size, MADV_HUGEPAGE);
    ::madvise(p, size, MADV_POPULATE_WRITE);
    return p;
}

void CadBulkFree(void* p, size_t n) noexcept
{
    if (!p)
        return;
    if (n < kMapFrom)
        ::operator delete(p);
    else
        ::munmap(p, Rounded(n));
}
