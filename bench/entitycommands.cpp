// The document's undoable editing on big drawings: deleting 100,000 points, building a
// 100,000-vertex polyline from a ghost, moving and copying in place, each done, undone and
// redone. Each figure is a ratio to a floor measured in the same run: adding the same points
// (with their codes) straight to the engine (vs_engine), and the same work at twice the size
// (vs_half).

#include "bench/BenchMemory.h"
#include "bench/BenchCpuTime.h"
#include "bench/BenchProgram.h"
#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GhostPLine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {
// CPU time of this thread: the machine is shared, and wall time would count the neighbours.
double Seconds(const std::function<void()>& work)
{
    const double t0 = CpuSeconds();
    work();
    return CpuSeconds() - t0;
}

std::unique_ptr<CDocument> NewDocument()
{
    auto doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
    doc->CreateCadManager(nullptr);
    return doc;
}

// Survey points, each with its code (its number, as the copies get theirs), set without a string
// made so that the floor is the engine's work alone.
void AddPoints(CCadManager* m, int n)
{
    for (int i = 0; i < n; ++i) {
        auto* p = new CEntityPoint(m);
        p->SetXYZ(i % 1000, i / 1000, 100.0 + i % 7);
        char16_t code[12];
        qsizetype at = 12;
        for (unsigned v = unsigned(i) + 1; v; v /= 10)
            code[--at] = char16_t(u'0' + v % 10);
        p->SetCode(QStringView(code + at, 12 - at));
        p->AutoCreateEUID();
    }
}

// The floor: the points straight into the engine, and the memory a point takes there.
double EngineFloor(int n, double* bytesPerPoint = nullptr)
{
    auto doc = NewDocument();
    const long rss0 = RssKb();
    const double t = Seconds([&] { AddPoints(doc->GetCadManager(), n); });
    if (bytesPerPoint)
        *bytesPerPoint = double(RssKb() - rss0) * 1024.0 / n;
    return t;
}

struct TResult {
    double Seconds = 0;
    double UndoBytesPerPoint = 0;
};

// Do, undo and redo of one step on a drawing of n points (all selected).
TResult DeleteSelection(int n)
{
    auto doc = NewDocument();
    AddPoints(doc->GetCadManager(), n);
    doc->SelectAll();
    TResult r;
    long rss0 = 0, rss1 = 0;
    r.Seconds = Seconds([&] {
        rss0 = RssKb();
        doc->DeleteSelection(nullptr);
        rss1 = RssKb();
        doc->Undo();
        doc->Redo();
    });
    r.UndoBytesPerPoint = double(rss1 - rss0) * 1024.0 / n;
    return r;
}

TResult PLineFromGhost(int n)
{
    auto doc = NewDocument();
    CGhostPLine ghost(nullptr, n);
    for (int i = 0; i < n; ++i)
        ghost.AddVertex(i, std::sin(i * 0.001) * 100.0, 0);
    TResult r;
    r.Seconds = Seconds([&] {
        doc->CreatePLineFromTracker(&ghost, false, false);
        doc->Undo();
        doc->Redo();
    });
    return r;
}

TResult Move(int n)
{
    auto doc = NewDocument();
    AddPoints(doc->GetCadManager(), n);
    doc->SelectAll();
    TResult r;
    r.Seconds = Seconds([&] {
        doc->TranslateSelection(false, nullptr, 10.0, -5.0, UNDEFINED_REAL);
        doc->Undo();
        doc->Redo();
    });
    return r;
}

TResult CopyInPlace(int n)
{
    auto doc = NewDocument();
    AddPoints(doc->GetCadManager(), n);
    doc->SelectAll();
    TResult r;
    r.Seconds = Seconds([&] {
        auto* group = new TCommandPerformerGroup(cpfDefault, QStringLiteral("copia"));
        doc->CopySelectionInPlace(group);
        doc->AddCommand(group);
        doc->Undo();
        doc->Redo();
    });
    return r;
}

void Report(benchmark::State& state, TResult (*work)(int), bool memory)
{
    constexpr int kN = 100'000;
    for (auto _ : state) {
        // The best of a few runs of each: one figure over another, both as quick as they go.
        double engineBytes = 0;
        double floor = EngineFloor(kN, &engineBytes);
        for (int i = 0; i < 2; ++i)
            floor = std::min(floor, EngineFloor(kN));
        // Alternated, so that each size meets the allocator as the other left it: run one after
        // the other, the second size alone would find the first's memory still at hand.
        TResult small = work(kN);
        TResult big = work(2 * kN);
        const TResult smallAgain = work(kN);
        const TResult bigAgain = work(2 * kN);
        small.Seconds = std::min(small.Seconds, smallAgain.Seconds);
        big.Seconds = std::min(big.Seconds, bigAgain.Seconds);
        state.counters["seconds"] = small.Seconds;
        state.counters["vs_engine"] = small.Seconds / floor;
        state.counters["vs_half"] = big.Seconds / small.Seconds;
        if (memory && engineBytes > 0)
            state.counters["undo_bytes_vs_engine"] = small.UndoBytesPerPoint / engineBytes;
    }
}

void BM_DeleteSelection(benchmark::State& s)
{
    Report(s, DeleteSelection, true);
}
void BM_PLineFromGhost(benchmark::State& s)
{
    Report(s, PLineFromGhost, false);
}
void BM_Move(benchmark::State& s)
{
    Report(s, Move, false);
}
void BM_CopyInPlace(benchmark::State& s)
{
    Report(s, CopyInPlace, false);
}
BENCHMARK(BM_DeleteSelection)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PLineFromGhost)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyInPlace)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
