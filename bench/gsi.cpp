// Import of a generated GSI16 job of 100,000 rows (one station every 50 observations) through the
// installed tsdrvOrvikB driver; prints the throughput in MB/s.
#include "platform/storage/Stream.h"
#include "tools/drdtool/DrHost.h"
#include "tools/drdtool/DrJob.h"
#include "tools/drdtool/DrLoader.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kRows = 100'000;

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

void BM_ImportGsi16Job(benchmark::State& state)
{
    static const std::vector<uint8_t> bytes = MakeJob();
    TSmartRef<TDRHostImp> host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
    TDRDriverLoader loader;
    const QString bin = QStringLiteral(GSI_BENCH_BIN_DIR);
    const QString lang = bin + QStringLiteral("/Lang");
    if (!loader.Load(bin + QStringLiteral("/DRD/tsdrvOrvikB.drd"), host.Get(), &lang, 1040)) {
        state.SkipWithError(qPrintable(loader.Error()));
        return;
    }
    TSmartRef<IDRModelInterface> model;
    loader.Driver()->GetModel(2, model.Put());
    SessionId id{};
    TSmartRef<IDRInterface> session;
    model->CreateSession(id, session.Put());
    size_t observations = 0;
    for (auto _ : state) {
        const auto stream = CreateMemoryStream(bytes);
        TDRJobImp job;
        if (session->Import(nullptr, stream.Get(), &job, 0) != S_OK)
            state.SkipWithError("import failed");
        observations = 0;
        for (const auto& s : job.Stations())
            observations += s->points.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["rows"] = kRows;
    state.counters["observations"] = double(observations);
    state.counters["MB/s"] = benchmark::Counter(double(bytes.size()) / 1e6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportGsi16Job)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
