// The triangulation engine on survey-sized input: random points in a 1 km square at
// E 500,000 N 5,000,000 rounded to mm (100,000, 1,000,000 and 5,000,000 of them without
// breaklines, a million with 2,000 breakline segments, some crossing), timed in CPU from the
// points going in (all at once, as the engine takes a model's points) to the end of Triangulate,
// against CGAL's constrained Delaunay on the same input in the same run when the build found it,
// else against sorting the points by x then y; the counter peer_cgal or peer_std_sort says which,
// and so does the configure. The rounds take turns with the peer (the order swapped every round)
// and print min / median / max of the ratio. The result of the first round is checked exactly:
// every triangle counter-clockwise, every unconstrained edge locally Delaunay, the links
// consistent, every breakline a chain of edges (counter check_failures, 0 when all is well). Also
// a 1000 x 1000 grid, saving and loading the million-point TIN, and ten million cloud points.
#include "bench/BenchCpuTime.h"
#include "bench/BenchRounds.h"
#include "platform/tin/PointCloudStore.h"
#include "platform/tin/TinMesh.h"
#include "platform/tin/TinPredicates.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#ifdef GEMRA_TIN_BENCH_CGAL
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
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

// CPU milliseconds of the calling thread: the machine is shared.
double CpuMs()
{
    return CpuSeconds() * 1000.0;
}

double OurTime(const SInput& in, tin::CTinMesh& m, std::vector<uint32_t>* handles = nullptr)
{
    const double t0 = CpuMs();
    std::vector<uint32_t> h(in.pts.size());
    // TIN_BENCH_ONE_BY_ONE=1: the points one AddVertex at a time, as a caller without the
    // whole set at hand gives them
    static const bool oneByOne = std::getenv("TIN_BENCH_ONE_BY_ONE") != nullptr;
    if (oneByOne)
        for (size_t i = 0; i < in.pts.size(); ++i)
            h[i] = m.AddVertex(in.pts[i].x, in.pts[i].y, in.pts[i].z);
    else
        m.AddVertices(in.pts.data(), in.pts.size(), h.data());
    for (const auto& [a, b] : in.segs) {
        const uint32_t bl = m.AddBreakline(tin::kBreakline);
        m.AddBreaklineVertex(bl, h[a]);
        m.AddBreaklineVertex(bl, h[b]);
    }
    m.Triangulate(nullptr, nullptr);
    const double t1 = CpuMs();
    if (handles)
        handles->swap(h);
    return t1 - t0;
}

double PeerTime(const SInput& in, const char** name)
{
#ifdef GEMRA_TIN_BENCH_CGAL
    // CGAL at its best: the points in one range (spatially sorted inside); with constraints each
    // point keeps its index and the constraints go in between vertex handles, so no end point is
    // looked for again
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    *name = "cgal";
    const double t0 = CpuMs();
    if (in.segs.empty()) {
        CGAL::Constrained_Delaunay_triangulation_2<K, CGAL::Default, CGAL::Exact_intersections_tag> cdt;
        std::vector<K::Point_2> p;
        p.reserve(in.pts.size());
        for (const auto& v : in.pts)
            p.emplace_back(v.x, v.y);
        cdt.insert(p.begin(), p.end());
        benchmark::DoNotOptimize(cdt.number_of_faces());
        return CpuMs() - t0;
    }
    using Vb = CGAL::Triangulation_vertex_base_with_info_2<uint32_t, K>;
    using Fb = CGAL::Constrained_triangulation_face_base_2<K>;
    using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
    using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_intersections_tag>;
    CDT cdt;
    std::vector<std::pair<K::Point_2, uint32_t>> p;
    p.reserve(in.pts.size());
    for (const auto& v : in.pts)
        p.emplace_back(K::Point_2(v.x, v.y), uint32_t(p.size()));
    cdt.insert(p.begin(), p.end());
    std::vector<CDT::Vertex_handle> vh(in.pts.size());
    for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v)
        vh[v->info()] = v;
    for (size_t i = 0; i < vh.size(); ++i)
        if (vh[i] == CDT::Vertex_handle()) // a repeated point: the vertex kept for it
            vh[i] = cdt.insert(p[i].first);
    for (const auto& [a, b] : in.segs)
        cdt.insert_constraint(vh[a], vh[b]);
    benchmark::DoNotOptimize(cdt.number_of_faces());
    return CpuMs() - t0;
#else
    *name = "std_sort";
    const double t0 = CpuMs();
    std::vector<std::pair<double, double>> xy;
    xy.reserve(in.pts.size());
    for (const auto& v : in.pts)
        xy.push_back({v.x, v.y});
    std::sort(xy.begin(), xy.end());
    benchmark::DoNotOptimize(xy.data());
    return CpuMs() - t0;
#endif
}

double SortTime(const std::vector<tin::SVertex>& pts)
{
    const double t0 = CpuMs();
    std::vector<std::pair<double, double>> xy;
    xy.reserve(pts.size());
    for (const auto& v : pts)
        xy.push_back({v.x, v.y});
    std::sort(xy.begin(), xy.end());
    benchmark::DoNotOptimize(xy.data());
    return CpuMs() - t0;
}

// Exact plane predicates of the check: CGAL's when it is there (independent of the engine),
// else the engine's own exact evaluations (never its filters).
int CheckOrient(const tin::SVertex& a, const tin::SVertex& b, const tin::SVertex& c)
{
#ifdef GEMRA_TIN_BENCH_CGAL
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    return int(CGAL::orientation(K::Point_2(a.x, a.y), K::Point_2(b.x, b.y), K::Point_2(c.x, c.y)));
#else
    return tin::Orient2DExact(a.x, a.y, b.x, b.y, c.x, c.y);
#endif
}

int CheckInCircle(const tin::SVertex& a, const tin::SVertex& b, const tin::SVertex& c, const tin::SVertex& d)
{
#ifdef GEMRA_TIN_BENCH_CGAL
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    return int(CGAL::side_of_oriented_circle(K::Point_2(a.x, a.y), K::Point_2(b.x, b.y), K::Point_2(c.x, c.y),
                                             K::Point_2(d.x, d.y)));
#else
    return tin::InCircleExact(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
#endif
}

// Faults of the answered mesh: links, orientation, local Delaunay, breaklines as chains of edges.
uint32_t CheckMesh(const tin::CTinMesh& m, const SInput& in, const std::vector<uint32_t>& handles)
{
    uint32_t faults = 0;
    std::unordered_map<uint32_t, std::vector<uint32_t>> adj; // constrained edges
    for (uint32_t t = 0; t < m.TriangleSlots(); ++t) {
        if (!m.TriangleAlive(t))
            continue;
        const tin::SVertex &a = m.Vertex(m.Corner(t, 0)), &b = m.Vertex(m.Corner(t, 1)), &c = m.Vertex(m.Corner(t, 2));
        faults += CheckOrient(a, b, c) <= 0;
        for (int i = 0; i < 3; ++i) {
            const uint32_t n = m.Neighbor(t, i);
            if (m.EdgeConstrained(t, i) && (n == tin::kNone || n / 3 > t)) {
                const uint32_t u = m.Corner(t, (i + 1) % 3), w = m.Corner(t, (i + 2) % 3);
                adj[u].push_back(w);
                adj[w].push_back(u);
            }
            if (n == tin::kNone)
                continue;
            const uint32_t t2 = n / 3, j = n % 3;
            if (!m.TriangleAlive(t2) || m.Neighbor(t2, j) != 3 * t + i ||
                m.Corner(t2, (j + 1) % 3) != m.Corner(t, (i + 2) % 3) ||
                m.Corner(t2, (j + 2) % 3) != m.Corner(t, (i + 1) % 3) ||
                m.EdgeConstrained(t, i) != m.EdgeConstrained(t2, j)) {
                ++faults;
                continue;
            }
            if (!m.EdgeConstrained(t, i) && CheckInCircle(a, b, c, m.Vertex(m.Corner(t2, j))) > 0)
                ++faults;
        }
    }
    // each segment: constrained edges from one end to the other along it (made crossing vertices
    // lie on it within rounding)
    for (const auto& [ia, ib] : in.segs) {
        const uint32_t from = handles[ia], to = handles[ib];
        const tin::SVertex &A = m.Vertex(from), &B = m.Vertex(to);
        const double len = std::hypot(B.x - A.x, B.y - A.y);
        uint32_t cur = from, prev = 0;
        for (int guard = 0; guard < 100000 && cur != to; ++guard) {
            uint32_t next = 0;
            double best = -1;
            for (uint32_t w : adj[cur]) {
                const tin::SVertex& W = m.Vertex(w);
                const double dist = std::fabs((B.x - A.x) * (W.y - A.y) - (B.y - A.y) * (W.x - A.x)) / len;
                const double along = ((W.x - A.x) * (B.x - A.x) + (W.y - A.y) * (B.y - A.y)) / len;
                if (w != prev && dist < 1e-6 && along > best) {
                    best = along;
                    next = w;
                }
            }
            if (!next)
                break;
            prev = cur;
            cur = next;
        }
        faults += cur != to;
    }
    return faults;
}

// Rounds of the peer and ours on the same input, taking turns, in CPU time; the first round's
// mesh is checked.
void PointsAgainstPeer(benchmark::State& state, int points, int segments)
{
    const SInput in = MakeInput(points - 2 * segments, segments);
    for (auto _ : state) {
        const char* peerName = nullptr;
        SRoundFigures ratio, oursMs, peerMs;
        const int rounds = BenchRounds();
        for (int round = 0; round < rounds; ++round) {
            double peer = 0, ours = 0;
            if (round % 2)
                peer = PeerTime(in, &peerName);
            {
                tin::CTinMesh m;
                std::vector<uint32_t> handles;
                const long rss0 = RssKb();
                ours = OurTime(in, m, &handles);
                if (round == 0) {
                    state.counters["bytes_per_vertex"] = (RssKb() - rss0) * 1024.0 / m.VertexCount();
                    state.counters["triangles"] = m.TriangleCount();
                    state.counters["crossings"] = m.Stats().crossings;
                    state.counters["check_failures"] = CheckMesh(m, in, handles);
                }
            }
            if (round % 2 == 0)
                peer = PeerTime(in, &peerName);
            ratio.Add(ours / peer);
            oursMs.Add(ours);
            peerMs.Add(peer);
        }
        state.counters[std::string("peer_") + peerName] = 1;
        std::printf("%d points, %d breakline segments, peer %s:\n", points, segments, peerName);
        ReportRounds(state, "ours_ms", oursMs, "  ours", " ms");
        ReportRounds(state, "peer_ms", peerMs, "  peer", " ms");
        ReportRounds(state, "ratio", ratio, "  ours / peer", "x");
    }
}

void BM_PointsNoBreaklines(benchmark::State& state)
{
    PointsAgainstPeer(state, int(state.range(0)), 0);
}
BENCHMARK(BM_PointsNoBreaklines)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(5'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_MillionPointsBreaklines(benchmark::State& state)
{
    PointsAgainstPeer(state, 1'000'000, 2000);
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
        const double t0 = CpuMs();
        std::vector<uint8_t> data;
        m.Save(data);
        tin::CTinMesh back;
        back.Load(data.data(), data.size(), nullptr);
        const double ours = CpuMs() - t0;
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
