// One million points: add, find each by EUID, select by rectangle, save and load the drawing.
// Prints times and the memory a point costs (resident set growth / points).
#include "bench/BenchMemory.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/storage/Stream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>

namespace {
constexpr int kPoints = 1'000'000;

// Point i lands on a 1000 by 1000 unit grid: i = 2500 gives x 500, y 2 (integer division) and z
// 101, so no two points share a position.
void Fill(CCadManager& m, std::vector<uint32_t>& ids)
{
    // Reserved up front so the vector doesn't regrow and copy itself during the timed add.
    ids.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        auto* p = new CEntityPoint(&m);
        p->SetXYZ(i % 1000, i / 1000, 100.0 + i % 7);
        ids.push_back(p->AutoCreateEUID());
    }
}

void BM_MillionPoints(benchmark::State& state)
{
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        auto ms = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        // Read before the manager and ids exist, so the growth also includes the id list, 4 bytes
        // a point.
        const long rss0 = RssKb();
        auto m = std::make_unique<CCadManager>();
        std::vector<uint32_t> ids;
        auto t0 = Clock::now();
        Fill(*m, ids);
        auto t1 = Clock::now();
        const long rss1 = RssKb();
        size_t found = 0;
        for (uint32_t id : ids)
            found += m->FindEntityByEUID(id) != nullptr;
        auto t2 = Clock::now();
        // Points with x or y of exactly 500 lie on the rectangle's edge; the -1 sides keep row and
        // column 0 clear of it.
        const T_POINT2D rect[4] = {{-1, -1}, {500, -1}, {500, 500}, {-1, 500}};
        const int sel = m->SelectEntityByRect(rect, 4, EPickMask::All, true, true);
        auto t3 = Clock::now();
        // Done between t3 and t4, so neither the selection nor the save time includes it.
        m->UnselectAllEntity();
        auto s = CreateMemoryStream();
        auto t4 = Clock::now();
        m->SaveToStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
        auto t5 = Clock::now();
        // Saving leaves the position after the written data; loading has to start from the
        // beginning.
        s->Seek(0, STREAM_SEEK_SET, nullptr);
        CCadManager loaded;
        auto t6 = Clock::now();
        const int32_t res = loaded.LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
        auto t7 = Clock::now();
        std::printf("add %.0f ms, find %.1f ms (%zu), select-rect %.1f ms (%d), save %.0f ms (%zu MB), load %.0f ms "
                    "(result %d, %d entities); save+load %.0f ms; %.0f bytes/point (RSS growth)\n",
                    ms(t0, t1), ms(t1, t2), found, ms(t2, t3), sel, ms(t4, t5),
                    MemoryStreamBytes(s.Get())->size() >> 20, ms(t6, t7), res, loaded.GetEntityCount(),
                    ms(t4, t5) + ms(t6, t7), (rss1 - rss0) * 1024.0 / kPoints);
        state.counters["save_load_ms"] = ms(t4, t5) + ms(t6, t7);
        state.counters["bytes_per_point"] = (rss1 - rss0) * 1024.0 / kPoints;
    }
    // The peak covers the whole process, including the moment when both drawings and the stream
    // are in memory. Linux gives ru_maxrss in kilobytes, hence the division by 1024.
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak RSS %ld MB\n", ru.ru_maxrss / 1024);
}
BENCHMARK(BM_MillionPoints)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
