#pragma once
// Memory for the commands a big step makes one per point or vertex (a hundred thousand of them
// when a survey is copied or a long polyline is built): blocks of the command's size from the
// engine's block pool, so that making and freeing them costs no search of the general heap.

#include <cstddef>

void* AllocateCommandBlock(size_t n);
void FreeCommandBlock(void* p, size_t n) noexcept;

// A base that gives a command class those blocks.
struct TPooledCommand {
    static void* operator new(size_t n) { return AllocateCommandBlock(n); }
    static void operator delete(void* p, size_t n) noexcept { FreeCommandBlock(p, n); }
};
