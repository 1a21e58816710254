// Import of a generated SDR33 job of 100,000 records (a station every 50 observations, coordinate
// records at the end) through the installed tsdrvSokkia driver, beside the floor measured in the
// same run: the same bytes from the same kind of stream read line by line by the storage layer's
// row reader, counting lines. Prints both in MB/s and the ratio of their times (aim: within 5x).
#include "bench/BenchCpuTime.h"
#include "bench/BenchDriver.h"
#include "bench/BenchRowFloor.h"
#include "platform/storage/Stream.h"
#include "platform/storage/TokenizedReader.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <string>

namespace {

// All lines of the job count towards this total: the two header lines, the station and observation
// records and the closing coordinate records.
constexpr int kRecords = 100'000;
constexpr int kObservationsPerStation = 50;
constexpr int kKnownPoints = 2'000;

// Pads the text with blanks on the right to 16 characters; a longer text is cut to 16, so the
// columns after it never shift.
std::string Field(const char* text)
{
    std::string f(text);
    f.resize(16, ' ');
    return f;
}

std::string Number(double v, int decimals)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return Field(buf);
}

// Right-aligns the prefix and number: ST0 in width 14 gets 11 leading blanks. A name longer than
// the width is returned whole, which would shift the columns after it.
std::string Name(const char* prefix, int n, size_t width)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%d", prefix, n);
    std::string s(buf);
    return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
}

std::vector<uint8_t> MakeJob()
{
    std::string text = "00NMSDR33 V04-04.02                     211111\r\n10NMBENCH           121111\r\n";
    // The two header lines are already in the text.
    int written = 2;
    int station = 0;
    const int body = kRecords - kKnownPoints;
    while (written < body) {
        const std::string st = Name("ST", station, 14);
        text += "02TP  " + st + Number(5000 + station, 3) + Number(1000 + station, 3) + Number(100, 3) +
                Number(1.55, 3) + "STN\r\n";
        text += "03NM1.300\r\n";
        written += 2;
        // Stops at body too, so the last station may be short: 1,884 stations of 52 records plus
        // the header make 97,970, and the next takes its two records and 28 observations to reach
        // 98,000.
        for (int k = 0; k < kObservationsPerStation && written < body; ++k, ++written) {
            // Runs on across stations, so no point name repeats: station 3, observation 5 gives
            // P155.
            const int i = station * kObservationsPerStation + k;
            // The last number is brought below 400 by subtracting whole multiples: i = 100 gives
            // 791.9, written as 391.9000.
            text += "09F1  " + st + Name("P", i, 16) + Number(10 + (i % 900) * 0.137, 3) +
                    Number(95 + (i % 97) * 0.1, 4) + Number((i * 7.919) - int(i * 7.919 / 400) * 400, 4) + "CODE\r\n";
        }
        ++station;
    }
    for (int k = 0; k < kKnownPoints; ++k)
        text += "08KI" + Name("K", k, 16) + Number(5000 + k * 0.5, 3) + Number(1000 + k * 0.25, 3) + Number(100, 3) +
                Field("CP") + "\r\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

const std::vector<uint8_t>& Job()
{
    // Built on the first call, which both benchmarks make before their measured work, and shared
    // so that both read identical bytes.
    static const std::vector<uint8_t> bytes = MakeJob();
    return bytes;
}

void BM_SdrRowReaderFloor(benchmark::State& state)
{
    RunRowReaderFloor(state, Job());
}
BENCHMARK(BM_SdrRowReaderFloor)->Unit(benchmark::kMillisecond);

void BM_ImportSdr33Job(benchmark::State& state)
{
    const auto& bytes = Job();
    TSmartRef<TDRHostImp> host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
    host->AddAnswer(QStringLiteral("*"), QStringLiteral("BENCH"));
    // Declared before the session, so the session reference is released before the loader and the
    // host go.
    TDRDriverLoader loader;
    const TSmartRef<IDRInterface> session =
        OpenInstalledSession(state, loader, host.Get(), QStringLiteral(SOKKIA_BENCH_BIN_DIR), "tsdrvSokkia.drd", 0);
    if (!session)
        return;
    state.counters["records"] = kRecords;
    // The lambda counts the points held by the job's stations; the generated text has 94,228
    // observation records to compare with.
    RunImportAgainstFloor<TDRJobImp>(state, session.Get(), bytes, "observations", [](const TDRJobImp& job) {
        size_t observations = 0;
        for (const auto& s : job.Stations())
            observations += s->points.size();
        return observations;
    });
}
BENCHMARK(BM_ImportSdr33Job)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
