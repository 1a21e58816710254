#pragma once
// Figures of a benchmark's rounds: a shared machine makes single rounds noisy, so a bench runs
// its job and its floor in turns (interleaved, the order swapped every round) and reports the
// minimum, median and maximum of each figure.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

struct SRoundFigures {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    double Min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
    double Median() const
    {
        if (values.empty())
            return 0;
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
};

// Rounds of a bench: BENCH_ROUNDS in the environment, else the given number.
inline int BenchRounds(int fallback = 5)
{
    if (const char* e = std::getenv("BENCH_ROUNDS"))
        if (const int n = std::atoi(e); n > 0)
            return n;
    return fallback;
}

// One round of a job and its floor taken in turns: the job first in even rounds, the floor first
// in odd ones, so that neither always meets what the other left behind.
template <class Job, class Floor> void InTurns(int round, Job&& job, Floor&& floor)
{
    if (round % 2) {
        floor();
        job();
    } else {
        job();
        floor();
    }
}

// The counters name_min, name_median and name_max, and a line "what: min / median / max unit".
inline void ReportRounds(benchmark::State& state, const std::string& name, const SRoundFigures& f,
                         const char* what, const char* unit)
{
    state.counters[name + "_min"] = f.Min();
    state.counters[name + "_median"] = f.Median();
    state.counters[name + "_max"] = f.Max();
    std::printf("%s: %.3g / %.3g / %.3g%s (min / median / max of %zu rounds)\n", what, f.Min(), f.Median(), f.Max(),
                unit, f.values.size());
}

// The pending writes of the file system holding folder out, outside the clock, so that a timed
// step does not wait for the writeback of the one before it.
inline void SettleFileSystem(const char* folder)
{
    if (const int dfd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::syncfs(dfd);
        ::close(dfd);
    }
}

// Every byte of p to fd, through short writes and interruptions.
inline bool WriteAllFd(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// A floor's safe write, as the program's save does it: the bytes to a temporary file, synced,
// renamed over the target, the folder synced. False when any step failed.
inline bool FloorSafeWrite(const std::string& temp, const std::string& target, const std::string& folder,
                           const char* p, size_t n)
{
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0 && WriteAllFd(fd, p, n) && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ok = ok && ::fsync(dfd) == 0;
        ::close(dfd);
    }
    return ok;
}

// A floor's read: the file at path into back (made before the clock), through short reads and
// interruptions; the bytes read.
inline size_t ReadAllFd(const std::string& path, std::vector<char>& back)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t got = 0;
    while (fd >= 0 && got < back.size()) {
        const ssize_t r = ::read(fd, back.data() + got, back.size() - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += size_t(r);
    }
    if (fd >= 0)
        ::close(fd);
    return got;
}
