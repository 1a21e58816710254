// The triangulation engine on survey-sized input: a million points in a 1 km square at
// E 500,000 N 5,000,000 rounded to mm with 2,000 breakline segments (some crossing), timed from
// the first AddVertex to the end of Triangulate, against CGAL's constrained Delaunay on the same
// input when it is installed, else against sorting the points by x then y. Also a 1000 x 1000
// grid, saving and loading the million-point TIN, and ten million cloud points.
#include "platform/tin/PointCloudStore.h"
#include "platform/tin/TinMesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <random>
#include <vector>

#ifdef GEMRA_TIN_BENCH_CGAL
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

long RssKb()
{
    std::ifstream f("/proc/self/statm");
    long pages = 0, rss = 0;
    f >> pages >> rss;
    return rss * 4;
}

struct SInput {
    std::vector<tin::SVertex> pts;
    std::vector<std::pair<uint32_t, uint32_t>> segs; // indexes into pts
};

SInput MakeInput(int n, int segments)
{
    SInput in;
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> d(0, 1000);
    in.pts.reserve(n);
    for (int i = 0; i < n; ++i)
        in.pts.push_back({std::round((500000.0 + d(rng)) * 1000) / 1000, std::round((5000000.0 + d(rng)) * 1000) / 1000,
                          std::round((200 + d(rng) / 50) * 1000) / 1000});
    // segments of 20-60 m in random directions: many cross each other
    std::uniform_real_distribution<double> ang(0, 2 * M_PI), len(20, 60);
    for (int s = 0; s < segments; ++s) {
        const double x = 500000.0 + 50 + d(rng) * 0.9, y = 5000000.0 + 50 + d(rng) * 0.9, a = ang(rng), l = len(rng);
        in.pts.push_back({std::round(x * 1000) / 1000, std::round(y * 1000) / 1000, 210});
        in.pts.push_back(
            {std::round((x + l * std::cos(a)) * 1000) / 1000, std::round((y + l * std::sin(a)) * 1000) / 1000, 211});
        in.segs.push_back({uint32_t(in.pts.size() - 2), uint32_t(in.pts.size() - 1)});
    }
    return in;
}

double OurTime(const SInput& in, tin::CTinMesh& m)
{
    const auto t0 = Clock::now();
    std::vector<uint32_t> h(in.pts.size());
    for (size_t i = 0; i < in.pts.size(); ++i)
        h[i] = m.AddVertex(in.pts[i].x, in.pts[i].y, in.pts[i].z);
    for (const auto& [a, b] : in.segs) {
        const uint32_t bl = m.AddBreakline(tin::kBreakline);
        m.AddBreaklineVertex(bl, h[a]);
        m.AddBreaklineVertex(bl, h[b]);
    }
    m.Triangulate(nullptr, nullptr);
    return Ms(t0, Clock::now());
}

double PeerTime(const SInput& in, const char** name)
{
#ifdef GEMRA_TIN_BENCH_CGAL
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, CGAL::Default, CGAL::Exact_intersections_tag>;
    *name = "vs_cgal";
    const auto t0 = Clock::now();
    CDT cdt;
    std::vector<K::Point_2> p;
    p.reserve(in.pts.size());
    for (const auto& v : in.pts)
        p.emplace_back(v.x, v.y);
    cdt.insert(p.begin(), p.end());
    for (const auto& [a, b] : in.segs)
        cdt.insert_constraint(p[a], p[b]);
    benchmark::DoNotOptimize(cdt.number_of_faces());
    return Ms(t0, Clock::now());
#else
    *name = "vs_sort";
    const auto t0 = Clock::now();
    std::vector<std::pair<double, double>> xy;
    xy.reserve(in.pts.size());
    for (const auto& v : in.pts)
        xy.push_back({v.x, v.y});
    std::sort(xy.begin(), xy.end());
    benchmark::DoNotOptimize(xy.data());
    return Ms(t0, Clock::now());
#endif
}

double SortTime(const std::vector<tin::SVertex>& pts)
{
    const auto t0 = Clock::now();
    std::vector<std::pair<double, double>> xy;
    xy.reserve(pts.size());
    for (const auto& v : pts)
        xy.push_back({v.x, v.y});
    std::sort(xy.begin(), xy.end());
    benchmark::DoNotOptimize(xy.data());
    return Ms(t0, Clock::now());
}

void BM_MillionPointsBreaklines(benchmark::State& state)
{
    const SInput in = MakeInput(1'000'000 - 4000, 2000);
    for (auto _ : state) {
        const char* peerName = nullptr;
        const double peer = PeerTime(in, &peerName);
        const long rss0 = RssKb();
        double ours;
        uint32_t verts, tris, crossings;
        {
            tin::CTinMesh m;
            ours = OurTime(in, m);
            verts = m.VertexCount();
            tris = m.TriangleCount();
            crossings = m.Stats().crossings;
            state.counters["bytes_per_vertex"] = (RssKb() - rss0) * 1024.0 / verts;
        }
        state.counters["ours_ms"] = ours;
        state.counters["peer_ms"] = peer;
        state.counters[peerName] = ours / peer;
        state.counters["triangles"] = tris;
        state.counters["crossings"] = crossings;
    }
}
BENCHMARK(BM_MillionPointsBreaklines)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Grid1000(benchmark::State& state)
{
    SInput in;
    for (int i = 0; i < 1000; ++i)
        for (int j = 0; j < 1000; ++j)
            in.pts.push_back({500000.0 + i, 5000000.0 + j, 200.0 + (i ^ j) % 7});
    for (auto _ : state) {
        const double peer = SortTime(in.pts);
        tin::CTinMesh m;
        const double ours = OurTime(in, m);
        state.counters["ours_ms"] = ours;
        state.counters["grid_vs_sort"] = ours / peer;
        state.counters["triangles"] = m.TriangleCount();
    }
}
BENCHMARK(BM_Grid1000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SaveLoadMillion(benchmark::State& state)
{
    const SInput in = MakeInput(1'000'000 - 4000, 2000);
    tin::CTinMesh m;
    OurTime(in, m);
    for (auto _ : state) {
        const double peer = SortTime(in.pts);
        const auto t0 = Clock::now();
        std::vector<uint8_t> data;
        m.Save(data);
        tin::CTinMesh back;
        back.Load(data.data(), data.size(), nullptr);
        const double ours = Ms(t0, Clock::now());
        state.counters["save_load_ms"] = ours;
        state.counters["save_load_vs_sort"] = ours / peer;
        state.counters["stream_MB"] = data.size() / 1e6;
    }
}
BENCHMARK(BM_SaveLoadMillion)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TenMillionCloudPoints(benchmark::State& state)
{
    constexpr uint64_t kN = 10'000'000;
    for (auto _ : state) {
        const long rss0 = RssKb();
        tin::CPointCloudStore c;
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> d(0, 1000);
        const auto t0 = Clock::now();
        std::vector<tin::SCloudPoint> chunk(65536);
        for (uint64_t i = 0; i < kN; i += chunk.size()) {
            for (auto& p : chunk)
                p = {500000.0 + d(rng), 5000000.0 + d(rng), 200 + d(rng) / 100, int32_t(rng() & 0xFFFFFF)};
            c.AddPoints(chunk.data(), std::min<uint64_t>(chunk.size(), kN - i));
        }
        const auto t1 = Clock::now();
        const double bytesPerPoint = (RssKb() - rss0) * 1024.0 / kN;
        // saved and loaded block by block, as the project storage does
        tin::CPointCloudStore back;
        std::vector<uint8_t> block;
        for (uint32_t b = 0; b < c.BlockCount(); ++b) {
            c.SaveBlock(b, block);
            back.LoadBlock(block.data(), block.size());
        }
        const auto t2 = Clock::now();
        double sum = 0;
        back.Enumerate([&](const tin::SCloudPoint& p, uint64_t) {
            sum += p.z;
            return true;
        });
        benchmark::DoNotOptimize(sum);
        const auto t3 = Clock::now();
        state.counters["add_ms"] = Ms(t0, t1);
        state.counters["save_load_ms"] = Ms(t1, t2);
        state.counters["enumerate_ms"] = Ms(t2, t3);
        state.counters["bytes_per_point"] = bytesPerPoint;
    }
}
BENCHMARK(BM_TenMillionCloudPoints)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
