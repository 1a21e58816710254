#pragma once
// Memory for the engine's big arrays (the EUID index, stream buffers). Large blocks are mapped
// with their pages made resident in one go: touching fresh pages one fault at a time costs far
// more than the work done on them when a million-entity drawing is built or read.

#include <cstddef>
#include <new>

// At least n bytes; throws std::bad_alloc. Free with the same n.
void* CadBulkAllocate(size_t n);
void CadBulkFree(void* p, size_t n) noexcept;

template <class T> struct TCadBulkAllocator {
    using value_type = T;
    TCadBulkAllocator() = default;
    template <class U> TCadBulkAllocator(const TCadBulkAllocator<U>&) noexcept {}
    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(CadBulkAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { CadBulkFree(p, n * sizeof(T)); }
    template <class U> bool operator==(const TCadBulkAllocator<U>&) const noexcept { return true; }
};

// For tables that are mostly small but may grow past a huge page (the bucket array of a set of
// a few hundred thousand entities): from 2 MB on, blocks of CadBulkAllocate, which the system
// can give as huge pages; below, the heap, which reuses freed memory.
inline constexpr size_t kCadHugeFrom = size_t(2) << 20;

template <class T> struct TCadHugeAllocator {
    using value_type = T;
    TCadHugeAllocator() = default;
    template <class U> TCadHugeAllocator(const TCadHugeAllocator<U>&) noexcept {}
    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        const size_t bytes = n * sizeof(T);
        return static_cast<T*>(bytes >= kCadHugeFrom ? CadBulkAllocate(bytes) : ::operator new(bytes));
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (n * sizeof(T) >= kCadHugeFrom)
            CadBulkFree(p, n * sizeof(T));
        else
            ::operator delete(p);
    }
    template <class U> bool operator==(const TCadHugeAllocator<U>&) const noexcept { return true; }
};
