// Planar graph on a network of about 10,000 segments: a 70 x 70 grid of slightly irregular parcels.
// Each search is printed beside a plain pass over the same graph's edges, measured in the same run:
// "x_edge_pass" is the search's time over that pass's (aim for the face search: 50 or less).
#include "survey/geometry/GrafoObject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The floor: one pass over every link of every node, reading both ends' positions.
double EdgePassSeconds(const CGrafoObject& g)
{
    double best = 1e9, sum = 0;
    for (int rep = 0; rep < 5; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < g.GetNodeCount(); ++i) {
            const CNodeObject* n = g.GetNode(i);
            const T_POINT2D a = n->GetPlanPosition();
            for (int l = 0; l < n->GetLinkCount(); ++l) {
                const T_POINT2D b = n->GetLinkedNode(l)->GetPlanPosition();
                sum += std::atan2(b.Y - a.Y, b.X - a.X);
            }
        }
        benchmark::DoNotOptimize(sum);
        best = std::min(best, Seconds(t0, std::chrono::steady_clock::now()));
    }
    return best;
}

// Runs search on a fresh grid per iteration, checks its result, and reports its ratio to the floor.
template <class FSearch, class FCheck> void RunSearch(benchmark::State& state, FSearch search, FCheck check)
{
    double searchSeconds = 0, floorSeconds = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        CGrafoObject g;
        BuildGrid(g);
        floorSeconds = std::min(floorSeconds, EdgePassSeconds(g));
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        search(g);
        searchSeconds += Seconds(t0, std::chrono::steady_clock::now());
        state.PauseTiming();
        if (const char* wrong = check(g)) {
            state.SkipWithError(wrong);
            break;
        }
        state.ResumeTiming();
    }
    state.counters["edge_pass_ms"] = floorSeconds * 1e3;
    state.counters["x_edge_pass"] = searchSeconds / double(std::max<int64_t>(1, state.iterations())) / floorSeconds;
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
    RunSearch(
        state, [](CGrafoObject& g) { g.FindFaces(nullptr, nullptr); },
        [](CGrafoObject& g) -> const char* {
            if (g.GetFaceCount() != kCells * kCells || g.GetSearchOutcome() != CGrafoObject::ESearchOutcome::Finished)
                return "wrong face count";
            for (int f = 0; f < g.GetFaceCount(); ++f)
                if (g.GetFaceNodeCount(f) != 4 || std::fabs(g.GetFaceArea(f) - 100) > 10)
                    return "a face is not a parcel";
            return nullptr;
        });
}
BENCHMARK(BM_FindFaces)->Unit(benchmark::kMillisecond);

void BM_FindFaceAroundPoint(benchmark::State& state)
{
    const T_POINT3D c = GridPoint(kCells / 2, kCells / 2);
    const T_POINT2D target{c.X + 5, c.Y + 5};
    RunSearch(
        state, [&](CGrafoObject& g) { g.FindFaces(&target, nullptr); },
        [&](CGrafoObject& g) -> const char* {
            if (g.GetFaceCount() != 1 || g.GetSearchOutcome() != CGrafoObject::ESearchOutcome::Finished)
                return "no face around the point";
            T_POINT3D p;
            uintptr_t user;
            uint32_t a1, a2;
            for (int k = 0; k < g.GetFaceNodeCount(0); ++k)
                if (!g.GetFaceNode(0, k, p, user, a1, a2) || std::fabs(p.X - target.X) > 6 ||
                    std::fabs(p.Y - target.Y) > 6)
                    return "the face found is not the parcel around the point";
            return g.GetFaceNodeCount(0) == 4 ? nullptr : "the face found is not the parcel around the point";
        });
}
BENCHMARK(BM_FindFaceAroundPoint)->Unit(benchmark::kMillisecond);

void BM_FindOuterBoundary(benchmark::State& state)
{
    RunSearch(
        state, [](CGrafoObject& g) { g.FindOuterBoundary(); },
        [](CGrafoObject& g) -> const char* {
            return g.GetFaceCount() == 1 && g.GetFaceNodeCount(0) == 4 * kCells ? nullptr : "wrong outline";
        });
}
BENCHMARK(BM_FindOuterBoundary)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
