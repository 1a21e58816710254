#include "platform/cadengine/CadBulkAllocator.h"

#include <sys/mman.h>

namespace {
// Below this the heap serves better (and reuses freed memory).
constexpr size_t kMapFrom = size_t(1) << 20;
constexpr size_t kPage = 4096;

size_t Rounded(size_t n)
{
    return (n + kPage - 1) & ~(kPage - 1);
}
} // namespace

void* CadBulkAllocate(size_t n)
{
    if (n < kMapFrom)
        return ::operator new(n);
    void* p = ::mmap(nullptr, Rounded(n), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    // Huge pages where the system allows them, then everything resident at once. Advice only:
    // where refused, pages simply arrive on first touch.
    ::madvise(p, Rounded(n), MADV_HUGEPAGE);
    ::madvise(p, Rounded(n), MADV_POPULATE_WRITE);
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
