// Survey points on a 10,000-vertex polyline (its vertices and a point every metre) in a drawing
// of a million points, each new point first searched among the existing ones. The floor, measured
// in the same run, makes the same points from the same chainage work with no search for existing
// ones; "x_floor" is the run's time over the floor's (aim 3 or less).
#include "BenchProgram.h"

#include "document/CmdEntity/CUCmd_Point_Base.h"
#include "document/CommandPerformerGroup.h"
#include "document/CreatePointsParams.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {
constexpr int kVertices = 10000;
constexpr int kPoints = 1000000;

struct SJob {
    std::unique_ptr<CDocument> doc;
    CEntityPLine* pl = nullptr;

    SJob()
    {
        doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        doc->CreateCadManager(nullptr);
        CCadManager* m = doc->GetCadManager();
        // a million points over 20 x 50 km, clear of the line (it runs along y = 0 .. 40)
        for (int k = 0; k < kPoints; ++k) {
            auto* p = new CEntityPoint(m);
            p->SetXYZ(500000 + double((uint64_t(k) * 7919u) % 20000000u) / 1000.0,
                      5000100 + double((uint64_t(k) * 104729u) % 50000000u) / 1000.0, 100.0);
            p->AutoCreateEUID();
        }
        pl = new CEntityPLine(m);
        for (int i = 0; i < kVertices; ++i)
            pl->AddVertex(-3, 500000 + 2.37 * i, 5000000 + 20 * std::sin(i * 0.003), 100 + 0.01 * i);
        pl->AutoCreateEUID();
        pl->SetSelected(true);
        m->GetSpatialIndex(); // built once, as after a load
    }
};

SJob& Job()
{
    static SJob job;
    return job;
}

double Seconds(std::chrono::steady_clock::time_point a)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

SCreatePointsParams Options()
{
    SCreatePointsParams p;
    p.CharPoints = true;
    p.ByStep = true;
    p.Step = 1.0;
    return p;
}

// The same points with no search: every vertex and every step position gets its point.
double FloorSeconds(SJob& j)
{
    CDocument& doc = *j.doc;
    const SCreatePointsParams o = Options();
    double best = 1e9;
    for (int rep = 0; rep < 2; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        {
            auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault | cpfExecuteOnAdd, QString());
            SVertex v;
            for (bool ok = j.pl->FirstVertex(v); ok; ok = j.pl->NextVertex(v))
                doc.CreatePoint(group.get(), o.Color, v.X, v.Y, v.Z, o.SymbolSize, nullptr, v.hVertex, 0, nullptr,
                                nullptr, nullptr);
            const double length = j.pl->GetLength(), start = j.pl->GetProgStart();
            for (int64_t k = 0;; ++k) {
                const double c = double(k) * o.Step;
                if (!(c < length + o.Step / 3))
                    break;
                double x, y;
                if (j.pl->StrToAbs(start + c, 0, x, y))
                    doc.CreatePoint(group.get(), o.Color, x, y, doc.ElevationForNewPoint(j.pl, x, y, o), o.SymbolSize,
                                    nullptr, nullptr, 0, nullptr, nullptr, nullptr);
            }
            doc.AddCommand(group.release());
        }
        best = std::min(best, Seconds(t0));
        doc.Undo();
    }
    return best;
}

void BM_PointsOnPolyline(benchmark::State& state)
{
    SJob& j = Job();
    const double floor = FloorSeconds(j);
    double spent = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        j.doc->CreatePointsOnSelection(Options());
        spent += Seconds(t0);
        state.PauseTiming();
        j.doc->Undo();
        state.ResumeTiming();
    }
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["x_floor"] = spent / double(std::max<int64_t>(1, state.iterations())) / floor;
}
BENCHMARK(BM_PointsOnPolyline)->Unit(benchmark::kMillisecond)->Iterations(2);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
