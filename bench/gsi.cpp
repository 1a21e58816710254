// Import of a generated GSI16 job (about 20 MB, one station every 50 observations) from a file
// through the installed tsdrvOrvikB driver into the host job, with its JSON written to a file as
// drdtool writes it (indented, and compact), against a floor measured in the same run that reads
// the same file with read(2) and writes the same JSON bytes with write(2). The rounds of the two
// take turns (the order swapped every round); prints min / median / max of the ratio to the floor
// (in CPU time of the thread, the system's part included), the JSON's size against the file's,
// and the memory the import needs beyond the job's own records.
#include "bench/BenchCpuTime.h"
#include "bench/BenchDriver.h"
#include "bench/BenchMemory.h"
#include "bench/BenchRounds.h"
#include "platform/storage/Stream.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"
#include "tools/drdtool/JobJson.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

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

int OpenOutput(const std::string& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// The floor: the file read with read(2) into a buffer made beforehand, the JSON's bytes written
// with write(2) in the writer's chunks.
double FloorSeconds(const std::string& source, std::vector<char>& back, const std::string& target,
                    const std::string& json)
{
    const int out = OpenOutput(target);
    SettleFileSystem(target.substr(0, target.rfind('/')).c_str());
    const double a = CpuSeconds();
    ReadAllFd(source, back);
    benchmark::DoNotOptimize(back.data());
    constexpr size_t kChunk = 1 << 16;
    for (size_t at = 0; at < json.size(); at += kChunk)
        WriteAllFd(out, json.data() + at, std::min(kChunk, json.size() - at));
    const double s = CpuSeconds() - a;
    ::close(out);
    return s;
}

// The program: the file imported as drdtool imports it, the job's JSON written to the target.
// The JSON goes to json when given.
double ImportSeconds(benchmark::State& state, IDRInterface* session, const std::string& source,
                     const std::string& target, bool compact, std::string* json, size_t* observations)
{
    const int out = OpenOutput(target);
    SettleFileSystem(target.substr(0, target.rfind('/')).c_str());
    const double a = CpuSeconds();
    TSmartRef<IStream> stream;
    const std::u16string path(source.begin(), source.end());
    auto job = std::make_unique<TDRJobImp>();
    if (FAILED(StgOpenFile(path.c_str(), STGM_READ, 0, stream.Put())) ||
        session->Import(nullptr, stream.Get(), job.get(), 0) != S_OK)
        state.SkipWithError("import failed");
    {
        TJsonWriter w(
            [&](const char* b, size_t n) {
                WriteAllFd(out, b, n);
                if (json)
                    json->append(b, n);
            },
            compact);
        WriteJobJson(*job, w);
    }
    const double s = CpuSeconds() - a;
    ::close(out);
    if (observations) {
        *observations = 0;
        for (const auto& st : job->Stations())
            *observations += st->points.size();
    }
    return s;
}

void BM_ImportGsi16Job(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = MakeJob();
    QTemporaryDir dir;
    const std::string source = dir.filePath(QStringLiteral("job.gsi")).toStdString();
    const std::string target = dir.filePath(QStringLiteral("job.json")).toStdString();
    if (const int fd = OpenOutput(source); fd < 0 || !WriteAllFd(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size()) ||
                                           ::close(fd) != 0) {
        state.SkipWithError("cannot write the job file");
        return;
    }
    TSmartRef<TDRHostImp> host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
    TDRDriverLoader loader;
    const TSmartRef<IDRInterface> session =
        OpenInstalledSession(state, loader, host.Get(), QStringLiteral(GSI_BENCH_BIN_DIR), "tsdrvOrvikB.drd", 2);
    if (!session)
        return;
    std::vector<char> back(bytes.size());
    for (auto _ : state) {
        // the JSON the floor writes, and the memory of a first import
        std::string json[2];
        size_t observations = 0;
        const long before = RssKb();
        long peakKb = 0, jobKb = 0;
        size_t items = 0; // stations, observations and known points
        {
            TPeakRss peak;
            const auto stream = CreateMemoryStream(bytes);
            auto job = std::make_unique<TDRJobImp>();
            if (session->Import(nullptr, stream.Get(), job.get(), 0) != S_OK)
                state.SkipWithError("import failed");
            size_t size = 0;
            {
                TJsonWriter w([&size](const char*, size_t n) { size += n; });
                WriteJobJson(*job, w);
            }
            benchmark::DoNotOptimize(size);
            items = job->KnownPoints().size();
            for (const auto& s : job->Stations())
                items += 1 + s->points.size();
            peakKb = peak.StopKb() - before;
            jobKb = RssKb() - before;
        }
        for (int compact = 0; compact < 2; ++compact)
            ImportSeconds(state, session.Get(), source, target, compact, &json[compact], &observations);
        SRoundFigures ratio[2], ms[2], floorMs[2];
        const int rounds = BenchRounds();
        for (int round = 0; round < rounds; ++round)
            for (int compact = 0; compact < 2; ++compact) {
                double floor = 0, import = 0;
                if (round % 2)
                    floor = FloorSeconds(source, back, target, json[compact]);
                import = ImportSeconds(state, session.Get(), source, target, compact, nullptr, nullptr);
                if (round % 2 == 0)
                    floor = FloorSeconds(source, back, target, json[compact]);
                ratio[compact].Add(import / floor);
                ms[compact].Add(import * 1e3);
                floorMs[compact].Add(floor * 1e3);
            }
        const double mb = double(bytes.size()) / 1e6;
        std::printf("GSI16 job %.1f MB, %zu observations; JSON %.1f MB indented (%.2fx the file), %.1f MB compact "
                    "(%.2fx)\n",
                    mb, observations, double(json[0].size()) / 1e6, double(json[0].size()) / double(bytes.size()),
                    double(json[1].size()) / 1e6, double(json[1].size()) / double(bytes.size()));
        const char* form[2] = {"indented", "compact"};
        for (int compact = 0; compact < 2; ++compact) {
            const std::string key = form[compact];
            ReportRounds(state, key + "_ms", ms[compact], ("import + JSON " + key).c_str(), " ms");
            ReportRounds(state, key + "_floor_ms", floorMs[compact], ("floor (read + write) " + key).c_str(), " ms");
            ReportRounds(state, key + "_ratio", ratio[compact], ("ratio to the floor, " + key).c_str(), "x");
        }
        std::printf("memory: job records %.1f MB = %.0f bytes an item (aim: below 150), peak beyond them %.1f MB = "
                    "%.2fx the file (aim: below 2x)\n",
                    jobKb / 1024.0, jobKb * 1024.0 / double(std::max<size_t>(items, 1)), (peakKb - jobKb) / 1024.0,
                    (peakKb - jobKb) * 1024.0 / double(bytes.size()));
        state.counters["json_per_file_byte"] = double(json[0].size()) / double(bytes.size());
        state.counters["compact_json_per_file_byte"] = double(json[1].size()) / double(bytes.size());
        state.counters["job_bytes_per_item"] = jobKb * 1024.0 / double(std::max<size_t>(items, 1));
        state.counters["peak_over_job_per_file_byte"] = (peakKb - jobKb) * 1024.0 / double(bytes.size());
        state.counters["MB/s"] = mb / (ms[0].Median() / 1e3);
    }
}
BENCHMARK(BM_ImportGsi16Job)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
