/*
 * Serves both calls from the C heap.
 */
#include "platform/com/TaskMem.h"

#include <cstdlib>

void* CoTaskMemAlloc(size_t bytes)
{
    // malloc(0) may return null, which would look like a failure.
    return std::malloc(bytes ? bytes : 1);
}

void CoTaskMemFree(void* p)
{
    std::free(p);
}
