// Import of a generated GSI16 job (about 20 MB, one station every 50 observations) through the
// installed tsdrvOrvikB driver into the host job, with its JSON written as drdtool writes it,
// against a floor measured in the same run: reading the same bytes line by line. Prints the
// ratio to the floor (in CPU time of the thread) and the memory the import needs beyond the
// job's own records.
#include "bench/BenchCpuTime.h"
#include "bench/BenchDriver.h"
#include "bench/BenchMemory.h"
#include "platform/storage/Stream.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"
#include "tools/drdtool/JobJson.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr int kRows = 140'000;

// The highest resident set seen while it lives, sampled every millisecond.
class TPeakRss {
public:
    TPeakRss()
        : m_peak(RssKb()), m_thread([this] {
              while (!m_stop) {
                  m_peak = std::max<long>(m_peak, RssKb());
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    long StopKb()
    {
        m_stop = true;
        m_thread.join();
        return std::max<long>(m_peak, RssKb());
    }

private:
    std::atomic<long> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::string Word(const char* index, const char* info, long long data)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%s%c%016lld ", index, info, data < 0 ? '-' : '+', data < 0 ? -data : data);
    return buf;
}

std::vector<uint8_t> MakeJob()
{
    std::string text;
    for (int i = 0; i < kRows; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%04d", i % 10000);
        std::string row = "*11" + std::string(name) + "+";
        if (i % 50 == 0) {
            std::snprintf(name, sizeof name, "%016d", i);
            row += std::string(name) + " " + Word("84", "..00", 1000000 + i) + Word("85", "..00", 2000000 + i) +
                   Word("86", "..00", 100000) + Word("88", "..00", 1550);
        } else {
            std::snprintf(name, sizeof name, "%016d", i);
            row += std::string(name) + " " + Word("21", ".102", (i * 7919LL) % 40000000) +
                   Word("22", ".102", 9000000 + i % 2000000) + Word("31", "..00", 10000 + i) +
                   Word("87", "..00", 1300) + Word("71", "....", i % 100);
        }
        text += row + "\r\n";
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The floor: every line of the bytes, one at a time, as a copy.
size_t ReadLines(const std::vector<uint8_t>& bytes)
{
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    size_t total = 0;
    while (std::getline(in, line))
        total += line.size();
    return total;
}

void BM_ImportGsi16Job(benchmark::State& state)
{
    std::vector<uint8_t> bytes = MakeJob();
    TSmartRef<TDRHostImp> host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
    TDRDriverLoader loader;
    const TSmartRef<IDRInterface> session =
        OpenInstalledSession(state, loader, host.Get(), QStringLiteral(GSI_BENCH_BIN_DIR), "tsdrvOrvikB.drd", 2);
    if (!session)
        return;
    const auto stream = CreateMemoryStream(bytes);
    double floor = 1e9, import = 1e9;
    size_t observations = 0, json = 0;
    long peakKb = 0, jobKb = 0;
    bool first = true;
    for (auto _ : state) {
        double t0 = CpuSeconds();
        benchmark::DoNotOptimize(ReadLines(bytes));
        double t1 = CpuSeconds();
        floor = std::min(floor, t1 - t0);

        const long before = RssKb();
        std::unique_ptr<TPeakRss> peak;
        if (first)
            peak = std::make_unique<TPeakRss>();
        t0 = CpuSeconds();
        auto job = std::make_unique<TDRJobImp>();
        if (session->Import(nullptr, stream.Get(), job.get(), 0) != S_OK)
            state.SkipWithError("import failed");
        json = 0;
        {
            TJsonWriter w([&json](const char*, size_t n) { json += n; });
            WriteJobJson(*job, w);
        }
        t1 = CpuSeconds();
        import = std::min(import, t1 - t0);
        if (first) {
            peakKb = peak->StopKb() - before;
            jobKb = RssKb() - before;
            first = false;
        }
        observations = 0;
        for (const auto& s : job->Stations())
            observations += s->points.size();
        job.reset();
    }
    const double mb = double(bytes.size()) / 1e6;
    std::printf(
        "GSI16 job %.1f MB, %zu observations, JSON %.1f MB\n"
        "floor (lines) %.1f ms, %.0f MB/s; import + JSON %.1f ms, %.1f MB/s; ratio to the floor %.1fx (aim: 10x)\n"
        "memory: job records %.1f MB, peak beyond them %.1f MB = %.2fx the file (aim: below 2x)\n",
        mb, observations, double(json) / 1e6, floor * 1e3, mb / floor, import * 1e3, mb / import, import / floor,
        jobKb / 1024.0, (peakKb - jobKb) / 1024.0, (peakKb - jobKb) * 1024.0 / double(bytes.size()));
    state.counters["ratio_to_floor"] = import / floor;
    state.counters["peak_over_job_per_file_byte"] = (peakKb - jobKb) * 1024.0 / double(bytes.size());
    state.counters["MB/s"] = mb / import;
}
BENCHMARK(BM_ImportGsi16Job)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
