// The earthworks' plane cut (lcVolumeMeshVsPlane) over a TIN of about 1,000,000 triangles from the
// real triangulation engine, read through the program's mesh adapter (TTrgManagerAdapter, which
// hands the corners by value as the pad design gets them), the plane of a 100% slope through a
// side in the middle of the model. The floor, in the same run:
// the same cut of the same triangles read straight through the manager's walks and records, the
// crossings chained into the same lines by the same chaining. Fails when the lines differ.
// Counter vs_floor (aim: within 2).
#include "bench/BenchCpuTime.h"
#include "bench/BenchProgram.h"
#include "bench/BenchTin.h"
#include "platform/com/SmartRef.h"
#include "platform/geometry/MeshPlaneCut.h"
#include "platform/numbers/RealValue.h"
#include "platform/tin/ITrgManager.h"
#include "terrain/earthworks/Ugemraadapter.h"

#include <cmath>
#include <vector>

namespace {

// Counts what it is handed: lines, points, and a sum of the coordinates.
class CCountingSink : public I3dContourLineSet {
public:
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool BeginLine() override
    {
        ++Lines;
        return true;
    }
    bool AddPoint(double x, double y, double z) override
    {
        ++Points;
        Sum += x + y + z;
        return true;
    }
    bool EndLine(bool closed) override
    {
        Closed += closed ? 1 : 0;
        return true;
    }
    int64_t Lines = 0, Points = 0, Closed = 0;
    double Sum = 0;
};

// The plane holding the middle side of the walk and rising 1 in 1 square to it.
T_PLANE PlaneThroughMiddleSide(ITrgManager* m)
{
    uint32_t h = m->FirstSide();
    for (uint32_t i = 0, n = m->GetSideCount() / 2; i < n && h; ++i)
        h = m->NextSide(h);
    STrgSide s;
    STrgVertex a, b;
    m->GetSide(h, &s);
    m->GetVertex(s.vertex[0], &a);
    m->GetVertex(s.vertex[1], &b);
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const double nx = -(b.y - a.y) / len, ny = (b.x - a.x) / len; // across the side, in plan
    // z = a.z + (p - a) . n  ->  nx x + ny y - z + (a.z - nx a.x - ny a.y) = 0
    return T_PLANE{nx, ny, -1, a.z - nx * a.x - ny * a.y};
}

void Floor(ITrgManager* m, const T_PLANE& plane, CCountingSink& sink)
{
    std::vector<SMeshCutPoint> ends;
    for (uint32_t h = m->FirstTriangle(); h; h = m->NextTriangle(h)) {
        STrgTriangle t; // the first 32 bytes: colour, vertices and sides
        if (m->GetTriangle(h, &t) < 0)
            continue;
        SMeshCutPoint c[3];
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
            STrgVertex v;
            ok = m->GetVertex(t.vertex[k], &v) >= 0 && IsUsableReal(v.x) && IsUsableReal(v.y) && IsUsableReal(v.z);
            c[k] = {v.x, v.y, v.z};
        }
        if (ok)
            lcPlaneCutTriangle(plane, c, ends);
    }
    lcChainPlaneCutPieces(ends, true, &sink);
}

void BM_MeshVsPlane(benchmark::State& state)
{
    TSmartRef<ITrgManager> m = MakeRollingTin(500000, 7);
    const T_PLANE plane = PlaneThroughMiddleSide(m.Get());
    for (auto _ : state) {
        CCountingSink ours, plain;
        auto* adapter = new TTrgManagerAdapter(m.Get());
        adapter->AddRef();
        const uint32_t options[6] = {LC_MVP_LINES, LC_MVP_JOINED, 0, 0, 0, 0};
        double t0 = CpuSeconds();
        const int32_t lines = lcVolumeMeshVsPlane(adapter, plane, options, nullptr, &ours, nullptr);
        const double cut = CpuSeconds() - t0;
        adapter->Release();
        t0 = CpuSeconds();
        Floor(m.Get(), plane, plain);
        const double floorTime = CpuSeconds() - t0;
        if (lines != plain.Lines || ours.Lines != plain.Lines || ours.Points != plain.Points ||
            std::fabs(ours.Sum - plain.Sum) > 1e-6 * std::fabs(plain.Sum)) {
            state.SkipWithError("the cut and the floor gave different lines");
            break;
        }
        state.counters["triangles"] = m->GetTriangleCount();
        state.counters["lines"] = double(ours.Lines);
        state.counters["points"] = double(ours.Points);
        state.counters["cut_ms"] = cut * 1000;
        state.counters["floor_ms"] = floorTime * 1000;
        state.counters["vs_floor"] = floorTime > 0 ? cut / floorTime : 0;
    }
}
BENCHMARK(BM_MeshVsPlane)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
