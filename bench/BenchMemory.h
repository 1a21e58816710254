#pragma once
// The resident set of the benchmark process, for the memory figures the benchmarks print, and
// figures a fresh process of the benchmark measures.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

// Resident set in kB (Linux: /proc/self/statm, 4 kB pages).
inline long RssKb()
{
    std::ifstream f("/proc/self/statm");
    long pages = 0, rss = 0;
    f >> pages >> rss;
    return rss * 4;
}

// A value of /proc/self/status in bytes ("VmRSS", "VmHWM"), 0 when not there.
inline double StatusBytes(const char* key)
{
    std::ifstream f("/proc/self/status");
    const std::string want = std::string(key) + ":";
    std::string word;
    while (f >> word)
        if (word == want) {
            double kb = 0;
            f >> kb;
            return kb * 1024;
        }
    return 0;
}

// The peak resident set (VmHWM) starts again from the present one.
inline void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The figures a fresh process of this benchmark prints on its last line, run with the arguments
// given: what a step takes in memory without what the benchmark made before it.
inline std::vector<double> FreshProcessFigures(const std::string& args)
{
    std::vector<double> figures;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return figures;
    self[n] = 0;
    const std::string command = "'" + std::string(self) + "' " + args;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return figures;
    char line[4096];
    std::string last;
    while (std::fgets(line, sizeof line, p))
        last = line;
    ::pclose(p);
    std::istringstream in(last);
    for (double v; in >> v;)
        figures.push_back(v);
    return figures;
}
