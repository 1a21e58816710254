#pragma once
// The floor of the driver import benchmarks: the same bytes from the same kind of stream read
// line by line by the storage layer's row reader, counting lines.

#include "bench/BenchCpuTime.h"
#include "platform/storage/Stream.h"
#include "platform/storage/TokenizedReader.h"
#include "drivers/framework/DriverInterface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

inline size_t CountRows(const std::vector<uint8_t>& bytes)
{
    const auto stream = CreateMemoryStream(bytes);
    TSmartRef<ITokenizedTextStream> reader;
    if (FAILED(StgLinkTokenizedReaderToBinary(stream.Get(), nullptr, 0, reader.Put())))
        return 0;
    size_t rows = 0;
    uint32_t length = 0;
    const char16_t* row = nullptr;
    while (reader->ReadRow(&length, &row) == S_OK)
        ++rows;
    return rows;
}

// The best CPU time of runs reads of the floor.
inline double BestFloorSeconds(const std::vector<uint8_t>& bytes, int runs)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const double a = CpuSeconds();
        benchmark::DoNotOptimize(CountRows(bytes));
        best = std::min(best, CpuSeconds() - a);
    }
    return best;
}

// The floor as a benchmark of its own: rows and MB/s.
inline void RunRowReaderFloor(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    size_t rows = 0;
    for (auto _ : state)
        rows = CountRows(bytes);
    state.counters["rows"] = double(rows);
    state.counters["MB/s"] =
        benchmark::Counter(double(bytes.size()) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Imports the bytes through the session in every iteration into a fresh job, and prints the
// best time as MB/s beside the floor's and their ratio; count(job) of the last job goes to the
// counter named countName.
template <class TJob, class TCount>
void RunImportAgainstFloor(benchmark::State& state, IDRInterface* session, const std::vector<uint8_t>& bytes,
                           const char* countName, TCount count)
{
    double counted = 0;
    double best = 1e300;
    for (auto _ : state) {
        const double a = CpuSeconds();
        const auto stream = CreateMemoryStream(bytes);
        TJob job;
        if (session->Import(nullptr, stream.Get(), &job, 0) != S_OK)
            state.SkipWithError("import failed");
        best = std::min(best, CpuSeconds() - a);
        state.PauseTiming();
        counted = double(count(job));
        state.ResumeTiming();
    }
    const double floor = BestFloorSeconds(bytes, 5);
    const double mb = double(bytes.size()) / 1e6;
    state.counters[countName] = counted;
    state.counters["MB/s"] = mb / best;
    state.counters["floor MB/s"] = mb / floor;
    state.counters["ratio"] = best / floor;
}
