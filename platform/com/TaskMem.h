#pragma once
// Memory handed across a boundary for the receiver to free (the name of IStream::Stat).
#include <cstddef>

void* CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void* p);
