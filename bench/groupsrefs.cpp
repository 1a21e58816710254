// Grouping and exploding the selection. A million selected points are grouped and the group is
// exploded, against the same points grouped and exploded as ten groups of a hundred thousand in
// the same run: the same work in smaller groups, so the ratio (vs_tenth, aim: within 1.5) shows
// whether a step of the group walk grows with the group's size.

#include "bench/BenchCpuTime.h"
#include "bench/BenchProgram.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityPoint.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int kPoints = 1000000;
constexpr int kParts = 10;

double Seconds(const std::function<void()>& work)
{
    const double t0 = CpuSeconds();
    work();
    return CpuSeconds() - t0;
}

// Groups and explodes points [from, to) of the list: the selection is made outside the time.
double GroupAndExplode(CDocument& doc, const std::vector<CEntityPoint*>& points, int from, int to)
{
    CCadManager* m = doc.GetCadManager();
    m->LockUpdate();
    m->UnselectAllEntity();
    for (int i = from; i < to; ++i)
        points[size_t(i)]->SetSelected(true, false);
    m->UnlockUpdate();
    double s = Seconds([&] { doc.GroupSelection(); });
    m->LockUpdate();
    m->UnselectAllEntity();
    CCadEntity* g = m->FirstEntityObjByType(EWalkClass::Group);
    if (g)
        g->SetSelected(true, false);
    m->UnlockUpdate();
    s += Seconds([&] { doc.ExplodeSelectedGroups(); });
    if (m->GetEntityCountByType(ECadObjType::Group) != 0 || !g)
        return -1;
    return s;
}

void BM_GroupExplodeMillion(benchmark::State& state)
{
    CDocument doc(nullptr, nullptr, nullptr, 1);
    doc.CreateCadManager(nullptr);
    CCadManager* m = doc.GetCadManager();
    std::vector<CEntityPoint*> points;
    points.reserve(kPoints);
    m->LockUpdate();
    for (int i = 0; i < kPoints; ++i) {
        auto* p = new CEntityPoint(m);
        p->SetXYZ(i % 1000, i / 1000, 0);
        p->AutoCreateEUID();
        points.push_back(p);
    }
    m->UnlockUpdate();
    // Once untimed: a point's first group gives it the record that holds its group links, which
    // both sides then find made.
    GroupAndExplode(doc, points, 0, kPoints);
    for (auto _ : state) {
        double parts = 0;
        for (int k = 0; k < kParts; ++k)
            parts += GroupAndExplode(doc, points, k * (kPoints / kParts), (k + 1) * (kPoints / kParts));
        const double whole = GroupAndExplode(doc, points, 0, kPoints);
        state.counters["whole_ms"] = whole * 1000;
        state.counters["tenths_ms"] = parts * 1000;
        state.counters["vs_tenth"] = parts > 0 ? whole / parts : 0;
    }
}
BENCHMARK(BM_GroupExplodeMillion)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
