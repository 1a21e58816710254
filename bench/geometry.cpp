// Planar graph on a network of about 10,000 segments: a 70 x 70 grid of slightly irregular parcels.
#include "survey/geometry/GrafoObject.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kCells = 70; // 2 * 70 * 71 = 9,940 segments

T_POINT3D GridPoint(int i, int j)
{
    // A little jitter so the parcels are not all alike; far from the origin like survey coordinates.
    const double jx = 0.3 * std::sin(i * 12.9898 + j * 78.233), jy = 0.3 * std::cos(i * 39.425 + j * 11.135);
    return {500000 + 10.0 * i + jx, 5000000 + 10.0 * j + jy, 100};
}

void BuildGrid(CGrafoObject& g)
{
    for (int i = 0; i <= kCells; ++i)
        for (int j = 0; j < kCells; ++j) {
            g.AddEdge("", GridPoint(i, j), 0, "", GridPoint(i, j + 1), 0, 1, 0);
            g.AddEdge("", GridPoint(j, i), 0, "", GridPoint(j + 1, i), 0, 1, 0);
        }
}

void BM_BuildGraph(benchmark::State& state)
{
    for (auto _ : state) {
        CGrafoObject g;
        BuildGrid(g);
        benchmark::DoNotOptimize(g.GetNodeCount());
    }
}
BENCHMARK(BM_BuildGraph)->Unit(benchmark::kMillisecond);

void BM_FindFaces(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        CGrafoObject g;
        BuildGrid(g);
        state.ResumeTiming();
        const int faces = g.FindFaces(nullptr, nullptr);
        if (faces != kCells * kCells || g.GetSearchOutcome() != CGrafoObject::ESearchOutcome::Finished)
            state.SkipWithError("wrong face count");
    }
}
BENCHMARK(BM_FindFaces)->Unit(benchmark::kMillisecond);

void BM_FindFaceAroundPoint(benchmark::State& state)
{
    const T_POINT3D c = GridPoint(kCells / 2, kCells / 2);
    const T_POINT2D target{c.X + 5, c.Y + 5};
    for (auto _ : state) {
        state.PauseTiming();
        CGrafoObject g;
        BuildGrid(g);
        state.ResumeTiming();
        benchmark::DoNotOptimize(g.FindFaces(&target, nullptr));
    }
}
BENCHMARK(BM_FindFaceAroundPoint)->Unit(benchmark::kMillisecond);

void BM_FindOuterBoundary(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        CGrafoObject g;
        BuildGrid(g);
        state.ResumeTiming();
        benchmark::DoNotOptimize(g.FindOuterBoundary());
    }
}
BENCHMARK(BM_FindOuterBoundary)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
