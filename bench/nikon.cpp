// Import of a generated Nikon RAW file (100,000 rows: unit comments, coordinate rows, a station
// every 50 observations) through the installed tsdrvNikon driver (model 14) into the host job,
// against a floor measured in the same run: the same bytes from the same kind of stream read
// row by row by the storage layer's row reader. Prints both in MB/s and their ratio (in CPU
// time of the thread; aim: within 5x).
#include "bench/BenchCpuTime.h"
#include "bench/BenchDriver.h"
#include "platform/storage/Stream.h"
#include "platform/storage/TokenizedReader.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kRows = 100'000;
constexpr int kCoordinateRows = 10'000;
constexpr int kModelIndex = 7; // model 14

std::vector<uint8_t> MakeRawFile()
{
    std::string text = "CO,Nikon RAW data format V2.00\r\nCO,Dist Units: Metres\r\nCO,Angle Units: Gons\r\n"
                       "CO,Coord Order: ENZ\r\n";
    char row[160];
    for (int i = 0; i < kCoordinateRows; ++i) {
        std::snprintf(row, sizeof row, "UP,K%d,,%.3f,%.3f,%.3f,CP\r\n", i, 1000.0 + i * 0.731, 5000.0 + i * 0.377,
                      100.0 + (i % 97) * 0.01);
        text += row;
    }
    for (int i = 4 + kCoordinateRows, k = 0; i < kRows; ++i, ++k) {
        if (k % 51 == 0)
            std::snprintf(row, sizeof row, "ST,S%d,,K%d,,1.%03d,%.4f\r\n", k / 51, k % kCoordinateRows, k % 1000,
                          (k % 4000) * 0.1);
        else
            std::snprintf(row, sizeof row, "SS,P%d,1.600,%.3f,%.4f,%.4f,10:%02d:%02d,CODE%d\r\n", k,
                          10.0 + (k % 500) * 0.25, (k * 7919 % 4000000) / 10000.0, 95.0 + (k % 1000) * 0.001,
                          k / 60 % 60, k % 60, k % 30);
        text += row;
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The floor: every row of the stream through the storage layer's row reader.
size_t ReadRows(IStream* stream)
{
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    TSmartRef<ITokenizedTextStream> reader;
    if (FAILED(StgLinkTokenizedReaderToBinary(stream, nullptr, 0, reader.Put())))
        return 0;
    size_t total = 0;
    uint32_t length = 0;
    const char16_t* row = nullptr;
    while (reader->ReadRow(&length, &row) == S_OK)
        total += length;
    return total;
}

void BM_ImportNikonRaw(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = MakeRawFile();
    TSmartRef<TDRHostImp> host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
    TDRDriverLoader loader;
    // NIKON_BENCH_BIN_DIR in the environment points at another program folder (a copy kept of an
    // earlier build), so that two builds of the driver can be timed in turn on the same machine
    const QString binDir = qEnvironmentVariableIsEmpty("NIKON_BENCH_BIN_DIR")
                               ? QStringLiteral(NIKON_BENCH_BIN_DIR)
                               : qEnvironmentVariable("NIKON_BENCH_BIN_DIR");
    const TSmartRef<IDRInterface> session =
        OpenInstalledSession(state, loader, host.Get(), binDir, "tsdrvNikon.drd", kModelIndex);
    if (!session)
        return;
    const auto floorStream = CreateMemoryStream(bytes);
    double floor = 1e9, import = 1e9;
    size_t observations = 0;
    for (auto _ : state) {
        double t0 = CpuSeconds();
        benchmark::DoNotOptimize(ReadRows(floorStream.Get()));
        double t1 = CpuSeconds();
        floor = std::min(floor, t1 - t0);

        const auto stream = CreateMemoryStream(bytes);
        auto job = std::make_unique<TDRJobImp>();
        t0 = CpuSeconds();
        if (session->Import(nullptr, stream.Get(), job.get(), 0) != S_OK)
            state.SkipWithError("import failed");
        t1 = CpuSeconds();
        import = std::min(import, t1 - t0);
        observations = 0;
        for (const auto& s : job->Stations())
            observations += s->points.size();
        job.reset();
    }
    const double mb = double(bytes.size()) / 1e6;
    std::printf("Nikon RAW file %.1f MB, %d rows, %zu observations\n"
                "floor (row reader) %.1f ms, %.0f MB/s; import %.1f ms, %.1f MB/s; ratio to the floor %.1fx "
                "(aim: within 5x)\n",
                mb, kRows, observations, floor * 1e3, mb / floor, import * 1e3, mb / import, import / floor);
    state.counters["ratio_to_floor"] = import / floor;
    state.counters["MB/s"] = mb / import;
}
BENCHMARK(BM_ImportNikonRaw)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
