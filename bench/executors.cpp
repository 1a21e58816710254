// One command-state refresh of a CAD window (its executor and the main window's rules it asks)
// on a drawing of 10 entities and on one of 1,000,000 with 100,000 selected, in the same run.
// The executor reads counts the engine keeps, so the large drawing should cost about what the
// small one does: prints the ratio (aim: 2 or less).
#include "bench/BenchDocument.h"
#include "bench/BenchProgram.h"
#include "CmdExecutors/CommandSetImp.h"
#include "cad/GCadForm.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "mainwindow/MainForm.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

CDocument* MakeDocument(TMainForm& w, int entities)
{
    return MakeBenchDocument(w, entities, 10, 1);
}

// Microseconds of one refresh, best of a few hundred.
double RefreshMicros(TGCadForm& window)
{
    auto enabled = TSmartRef<ICommandSet>::Adopt(new ICommandSetImp);
    auto checked = TSmartRef<ICommandSet>::Adopt(new ICommandSetImp);
    double best = 1e300;
    for (int round = 0; round < 300; ++round) {
        const auto t0 = Clock::now();
        enabled->Clear();
        checked->Clear();
        window.UpdateCommandSets(enabled.Get(), checked.Get());
        benchmark::DoNotOptimize(enabled->Contains(3803));
        const auto t1 = Clock::now();
        best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    return best;
}

void BM_CadWindowCommandStates(benchmark::State& state)
{
    TMainForm w;
    CDocument* small = MakeDocument(w, 10);
    CDocument* large = MakeDocument(w, 1'000'000);
    SCadWindowParams ps{small, QStringLiteral("GEMRA_VIEW")}, pl{large, QStringLiteral("GEMRA_VIEW")};
    auto smallWindow = std::make_unique<TGCadForm>(nullptr, &ps);
    auto largeWindow = std::make_unique<TGCadForm>(nullptr, &pl);
    for (auto _ : state) {
        const double s = RefreshMicros(*smallWindow);
        const double l = RefreshMicros(*largeWindow);
        const double ratio = l / s;
        std::printf("CAD window command states: 10 entities %.1f us, 1,000,000 entities (100,000 selected) %.1f us; "
                    "ratio %.2f (aim <= 2)\n",
                    s, l, ratio);
        state.counters["ratio"] = ratio;
    }
}
BENCHMARK(BM_CadWindowCommandStates)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
