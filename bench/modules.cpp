// The idle refresh of the module tools: every tool's enable rule, each asking the drawing's counts,
// for 50 tools with three conditions each. The figure is the time on a drawing of 1,000,000
// points (some selected) as a ratio to the same on an empty drawing, measured in the same run
// (vs_empty, aim: within 2): the rules must not walk the drawing. The first pass on the big
// drawing, where the engine counts it once, is shown apart (first_pass_seconds).

#include "app/XMQManager.h"
#include "bench/BenchCpuTime.h"
#include "bench/BenchProgram.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {
double Seconds(const std::function<void()>& work)
{
    const double t0 = CpuSeconds();
    work();
    return CpuSeconds() - t0;
}

std::unique_ptr<CDocument> Drawing(int points)
{
    auto doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
    doc->CreateCadManager(nullptr);
    CCadManager* m = doc->GetCadManager();
    for (int i = 0; i < points; ++i) {
        auto* p = new CEntityPoint(m);
        p->SetXYZ(i % 1000, i / 1000, 100.0);
        p->AutoCreateEUID();
        if (i % 100 == 0)
            p->SetSelected(true, false);
    }
    return doc;
}

// The rules of every tool, as many times as an idle minute asks them.
int Refresh(CXMQManager& host, CDocument* doc, int rounds)
{
    int enabled = 0;
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < host.GetToolCount(); ++i)
            enabled += host.IsToolEnabled(i, doc);
    return enabled;
}

void BM_ToolRules(benchmark::State& state)
{
    CXMQManager host(nullptr, nullptr);
    if (!host.LoadModule(QStringLiteral(BENCH_XMQ_DIR "/BenchTools.xmq")) || host.GetToolCount() != 50) {
        state.SkipWithError("BenchTools.xmq did not load");
        return;
    }
    const auto empty = Drawing(0);
    const auto big = Drawing(1000000);
    const int rounds = 300;
    // The engine counts the entities of a freshly built drawing by type once, at the first question;
    // that pass is shown on its own, the idle passes after it are the figure.
    int sink = Refresh(host, empty.get(), 1);
    const double first = Seconds([&] { sink += Refresh(host, big.get(), 1); });
    state.counters["first_pass_seconds"] = first;
    for (auto _ : state) {
        const double floor = Seconds([&] { sink += Refresh(host, empty.get(), rounds); });
        const double t = Seconds([&] { sink += Refresh(host, big.get(), rounds); });
        benchmark::DoNotOptimize(sink);
        state.counters["seconds"] = t;
        state.counters["vs_empty"] = t / floor;
    }
}
} // namespace

BENCHMARK(BM_ToolRules)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
