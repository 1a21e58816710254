// One full command-state refresh of the main window (its own steps, the executors and the
// shared rules asked for the active document) on a document of 1,000 and one of 1,000,000
// entities, in the same run. The rules read counters kept by the engine, so the large document
// should cost about what the small one does: prints the ratio (aim: 2 or less).
#include "bench/BenchDocument.h"
#include "bench/BenchProgram.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "mainwindow/MainForm.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

CDocument* MakeDocument(TMainForm& w, int entities)
{
    return MakeBenchDocument(w, entities, 100, 0);
}

// Microseconds of one refresh, best of a few hundred, with every rule asked for the document.
double RefreshMicros(TMainForm& w, CDocument* d)
{
    double best = 1e300;
    for (int round = 0; round < 300; ++round) {
        const auto t0 = Clock::now();
        w.InvalidateCommandStates(true);
        bool e = false, c = false;
        benchmark::DoNotOptimize(w.IsCmdEnabledOffset(d) + w.IsCmdEnabledSelect(d, 2005) +
                                 w.IsCmdEnabledRotoTranslate(d) + w.IsCmdEnabledTinMerge(d) +
                                 w.IsCmdEnabledSlopeBarbs(d) + w.IsCmdEnabledZOrder(3300, d) +
                                 w.IsCmdEnabledRefMakeZoomed(d) + w.IsCmdEnabledImgGridMoveVertex(d));
        w.GetTinViewModeShaded(d, e, c);
        ICommandSet* enabled = nullptr;
        w.GetCommandSets(&enabled, nullptr);
        w.UpdateCadastreCommandStates(enabled, nullptr, d);
        const auto t1 = Clock::now();
        best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    return best;
}

void BM_CommandStateRefresh(benchmark::State& state)
{
    TMainForm w;
    CDocument* small = MakeDocument(w, 1'000);
    CDocument* large = MakeDocument(w, 1'000'000);
    for (auto _ : state) {
        const double s = RefreshMicros(w, small);
        const double l = RefreshMicros(w, large);
        const double ratio = l / s;
        std::printf("refresh: 1,000 entities %.1f us, 1,000,000 entities %.1f us; ratio %.2f (aim <= 2)\n", s, l,
                    ratio);
        state.counters["ratio"] = ratio;
    }
}
BENCHMARK(BM_CommandStateRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
