#pragma once
// The resident set of the benchmark process, for the memory figures the benchmarks print.

#include <fstream>

// Resident set in kB (Linux: /proc/self/statm, 4 kB pages).
inline long RssKb()
{
    std::ifstream f("/proc/self/statm");
    long pages = 0, rss = 0;
    f >> pages >> rss;
    return rss * 4;
}
