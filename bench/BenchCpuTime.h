#pragma once
// CPU time of the calling thread: a benchmark and its floor run on one thread, and the machine
// may be shared, so wall time would measure the neighbours too.

#include <ctime>

inline double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
