#pragma once
// Memory for the engines' big arrays (the CAD engine's EUID index and stream buffers, the TIN
// engine's vertices and triangles). Large blocks are mapped
// with their pages made resident in one go: touching fresh pages one fault at a time costs far
// more than the work done on them when a million-entity drawing is built or read.

#include <cstddef>
#include <new>

// At least n bytes; throws std::bad_alloc. Free with the same n.
void* CadBulkAllocate(size_t n);
void CadBulkFree(void* p, size_t n) noexcept;
// A block of cap bytes holding the first used bytes of p (a block of had bytes, or none), which
// goes back; throws std::bad_alloc, leaving p as it was.
void* CadBulkGrow(void* p, size_t used, size_t had, size_t cap);

// While one is held (by a drawing's load or save), the biggest blocks given back are kept for
// the next requests of about their size: within one load or save, memory already resident is
// used again instead of fresh memory being cleared. When the last one held goes, the kept blocks
// go back to the system, so that what a load or save used does not stay with the process.
struct SCadBulkKeep {
    SCadBulkKeep();
    ~SCadBulkKeep();
    SCadBulkKeep(const SCadBulkKeep&) = delete;
    SCadBulkKeep& operator=(const SCadBulkKeep&) = delete;
};
// The bytes of the blocks kept now.
size_t CadBulkKeptBytes();

// Which blocks of an allocator go through CadBulkAllocate: all of them (which leaves the small
// ones to the heap itself), or only those of a huge page and more, for tables that are mostly
// small but may grow past one (the bucket array of a set of a few hundred thousand entities);
// below, the heap, which reuses freed memory.
struct SCadBulkAll {
    static constexpr size_t From = 0;
};
struct SCadBulkHuge {
    static constexpr size_t From = size_t(2) << 20;
};

template <class T, class Blocks = SCadBulkAll> struct TCadBulkAllocator {
    using value_type = T;
    TCadBulkAllocator() = default;
    template <class U> TCadBulkAllocator(const TCadBulkAllocator<U, Blocks>&) noexcept {}
    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        const size_t bytes = n * sizeof(T);
        return static_cast<T*>(bytes >= Blocks::From ? CadBulkAllocate(bytes) : ::operator new(bytes));
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (n * sizeof(T) >= Blocks::From)
            CadBulkFree(p, n * sizeof(T));
        else
            ::operator delete(p);
    }
    template <class U> bool operator==(const TCadBulkAllocator<U, Blocks>&) const noexcept { return true; }
};

template <class T> using TCadHugeAllocator = TCadBulkAllocator<T, SCadBulkHuge>;
