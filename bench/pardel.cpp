// Import of a generated comma job file of 100,000 points through the installed tsdrvPardel
// driver (job-file model 3) into the host's job, beside the floor measured in the same run: the
// same bytes read line by line by the storage layer's row reader. Prints both in MB/s and the
// ratio of their times (aim: within 5x).
#include "bench/BenchCpuTime.h"
#include "bench/BenchDriver.h"
#include "bench/BenchRowFloor.h"
#include "drivers/host/DrJob.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kPoints = 100'000;

// A job file as the writer makes it: the JOB header, then one padded A row a point.
std::vector<uint8_t> MakeJob()
{
    std::string text = " JOB3, 100000, 100000, 2,1.000000,2,1,1,1,1,  23,1013.0,";
    text.resize(126, ' ');
    text += "\r\n";
    char row[300];
    for (int i = 0; i < kPoints; ++i) {
        int n = std::snprintf(row, sizeof row, "A,P%-13d,%0.4f,%0.4f,%0.4f,", i, 5000 + i * 0.125,
                              1000 + (i % 977) * 0.37, 100 + (i % 31) * 0.01);
        std::string r(row, size_t(n));
        r.resize(254, ' ');
        text += r + "\r\n";
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

const std::vector<uint8_t>& Job()
{
    static const std::vector<uint8_t> bytes = MakeJob();
    return bytes;
}

void BM_PardelRowReaderFloor(benchmark::State& state)
{
    RunRowReaderFloor(state, Job());
}
BENCHMARK(BM_PardelRowReaderFloor)->Unit(benchmark::kMillisecond);

void BM_ImportPardelCommaJob(benchmark::State& state)
{
    const auto& bytes = Job();
    TSmartRef<TDRHostImp> host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
    TDRDriverLoader loader;
    const TSmartRef<IDRInterface> session =
        OpenInstalledSession(state, loader, host.Get(), QStringLiteral(PARDEL_BENCH_BIN_DIR), "tsdrvPardel.drd", 2);
    if (!session)
        return;
    RunImportAgainstFloor<TDRJobImp>(state, session.Get(), bytes, "points",
                                     [](const TDRJobImp& job) { return job.KnownPoints().size(); });
}
BENCHMARK(BM_ImportPardelCommaJob)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
