// A generated GSI16 job of 100,000 points with coordinates (a station every 50 points) loaded into
// a document through the installed tsdrvOrvikB driver, against drdtool's import of the same file
// to JSON measured in the same run (driver loaded, file read, job written as JSON). Prints the
// ratio of the two in CPU time of the thread; aim: within 2x.
#include "app/core/LangSupport.h"
#include "bench/BenchCpuTime.h"
#include "document/Document.h"
#include "modules/Fldbk/FldbkJobImport.h"
#include "modules/Fldbk/FldbkMessages.h"
#include "platform/cadengine/CadManager.h"
#include "platform/storage/Stream.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"
#include "tools/drdtool/JobJson.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Writes the generated job to a temporary folder, then in each of three rounds imports it twice:
// straight through the driver, then by CFldbkJobImport into a new document. Both paths name the
// same driver file and model index 2, so they must be changed together. The lowest time of each
// path is kept across the rounds, and the ratio divides these two minima.
constexpr int kPoints = 100'000;
const QString kBin = QStringLiteral(JOBIMPORT_BENCH_BIN_DIR);

// The sign is written apart from the 16 zero-padded digits, so a negative value keeps the same
// width. Word("21", ".102", 7919) gives "21.102+0000000000007919 ", 24 characters with the closing
// space.
std::string Word(const char* index, const char* info, long long data)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%s%c%016lld ", index, info, data < 0 ? '-' : '+', data < 0 ? -data : data);
    return buf;
}

QByteArray MakeJob()
{
    std::string text;
    text.reserve(size_t(kPoints) * 170);
    char name[32];
    // Point 0 is a station, so every observation has one before it. The block number wraps to stay
    // at four digits while the 16-digit name stays unique: point 12345 gets block 2345.
    for (int i = 0; i < kPoints; ++i) {
        std::snprintf(name, sizeof name, "*11%04d+%016d ", i % 10000, i);
        std::string row = name;
        if (i % 50 == 0) {
            row += Word("84", "..00", 1000000 + i) + Word("85", "..00", 2000000 + i) + Word("86", "..00", 100000) +
                   Word("88", "..00", 1550);
        } else {
            row += Word("21", ".102", (i * 7919LL) % 40000000) + Word("22", ".102", 9000000 + i % 2000000) +
                   Word("31", "..00", 10000 + i) + Word("81", "..00", 1000000 + 3 * i) +
                   Word("82", "..00", 2000000 + 5 * i) + Word("83", "..00", 100000 + i % 977);
        }
        text += row + "\r\n";
    }
    return QByteArray::fromStdString(text);
}

// drdtool's import: the driver loaded, the file read into the job, the job written as JSON.
size_t DrdtoolImport(const QString& file)
{
    TSmartRef<TDRHostImp> host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
    // Locals are destroyed in reverse order, so the session and model declared below go before the
    // loader, and the loader before the host.
    TDRDriverLoader loader;
    const QString lang = kBin + QStringLiteral("/Lang");
    if (!loader.Load(kBin + QStringLiteral("/DRD/tsdrvOrvikB.drd"), host.Get(), &lang, 1033))
        return 0;
    TSmartRef<IDRModelInterface> model;
    TSmartRef<IDRInterface> session;
    SessionId id{};
    if (loader.Driver()->GetModel(2, model.Put()) != S_OK || model->CreateSession(id, session.Put()) != S_OK)
        return 0;
    TSmartRef<IStream> source;
    if (FAILED(StgOpenFile(reinterpret_cast<const char16_t*>(file.utf16()), STGM_READ, 0, source.Put())))
        return 0;
    TDRJobImp job;
    if (session->Import(nullptr, source.Get(), &job, 0) != S_OK)
        return 0;
    size_t json = 0;
    // The sink only adds up lengths, so the timing holds the formatting but no output file.
    TJsonWriter w([&json](const char*, size_t n) { json += n; });
    WriteJobJson(job, w);
    return json;
}

void BM_JobIntoDocument(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.gsi"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(MakeJob()) < 0) {
            state.SkipWithError("cannot write the job");
            return;
        }
    }
    FldbkSetLang(kBin + QStringLiteral("/Lang"), 1033);
    double floor = 1e9, import = 1e9;
    int64_t placed = 0;
    for (auto _ : state) {
        double t0 = CpuSeconds();
        const size_t json = DrdtoolImport(file);
        double t1 = CpuSeconds();
        if (!json)
            state.SkipWithError("drdtool's import failed");
        floor = std::min(floor, t1 - t0);

        // The document is built before the clock starts and destroyed after it stops, so only the
        // import is timed.
        auto doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        doc->CreateCadManager(nullptr);
        TFldbkImportChoice choice;
        choice.driverPath = kBin + QStringLiteral("/DRD/tsdrvOrvikB.drd");
        choice.modelIndex = 2;
        choice.file = file;
        t0 = CpuSeconds();
        const TFldbkImportResult r = CFldbkJobImport::Run(doc.get(), choice, nullptr);
        t1 = CpuSeconds();
        if (!r.placed)
            state.SkipWithError(qPrintable(r.error));
        import = std::min(import, t1 - t0);
        placed = r.record.placed;
        doc.reset();
    }
    // At 171 bytes an observation row and 123 a station row, the file is 17.0 MB.
    std::printf("GSI16 job of %d points (%.1f MB): %lld points placed\n"
                "drdtool import to JSON %.1f ms; into the document %.1f ms; ratio %.2fx (aim: within 2x)\n",
                kPoints, double(QFileInfo(file).size()) / 1e6, static_cast<long long>(placed), floor * 1e3,
                import * 1e3, import / floor);
    state.counters["ratio_to_drdtool"] = import / floor;
}
BENCHMARK(BM_JobIntoDocument)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin when QApplication is constructed, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LoadMessageFile(kBin + QStringLiteral("/Lang"), 1040);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
