// Points sorted by projection: 20,000 points on a 5,000-vertex polyline. Each measure is printed
// beside a floor measured in the same run: "x_floor" is its time over the floor's.
// - Recompute (projection, sort, partial chainages, deflections) against a plain brute-force
//   projection of every point on every segment (aim 1.5 or less);
// - the CSV export with all 16 fields against writing the same bytes with QFile (aim 3 or less).
#include "BenchProgram.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "survey/sortbyprj/SortPtsByPrjCsv.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace {
constexpr int kVertices = 5000;
// With 4,999 segments, one pass of the floor makes 99,980,000 point-to-segment tests.
constexpr int kPoints = 20000;

// The data both benchmarks share. The rows live in owned, and rows holds plain pointers to them,
// which stay valid as owned grows because only the unique_ptrs move. The ordering works on the
// pointers.
struct SJob {
    CCadManager m;
    CEntityPLine* pl = nullptr;
    std::vector<std::unique_ptr<SSortPtsByPrjRow>> owned;
    std::vector<SSortPtsByPrjRow*> rows;
    // Plan coordinates of the vertices, kept apart so that the floor reads plain arrays and not
    // the entity.
    std::vector<double> vx, vy;

    SJob()
    {
        pl = new CEntityPLine(&m);
        for (int i = 0; i < kVertices; ++i) {
            // X grows by 2 at each vertex, so no segment has zero length, while Y swings 15 either
            // side of its base.
            const double x = 500000 + 2.0 * i, y = 5000000 + 15.0 * std::sin(i * 0.01);
            pl->AddVertex(-3, x, y, 100 + 0.01 * i);
            vx.push_back(x);
            vy.push_back(y);
        }
        pl->AutoCreateEUID();
        for (int k = 0; k < kPoints; ++k) {
            // scattered along the line, out of order
            const int i = int((uint64_t(k) * 7919u) % uint64_t(kVertices - 1));
            auto* p = new CEntityPoint(&m);
            p->SetXYZ(vx[size_t(i)] + 0.7, vy[size_t(i)] + 1.5 * std::cos(k), 100.5);
            p->SetCode(QString::number(k + 1));
            // Names run from PZ#-0.10 to PZ#-0.99, with a number after the hash to suit the
            // ZOFS_AFTER_HASH mode used below.
            p->SetName(QStringLiteral("PZ#-0.%1").arg(k % 90 + 10));
            p->AutoCreateEUID();
            auto r = std::make_unique<SSortPtsByPrjRow>();
            r->point = p;
            // Keeps the creation order, which the sort does not preserve in rows.
            r->SelPos = k;
            p->GetXYZ(r->X, r->Y, r->Z);
            rows.push_back(r.get());
            owned.push_back(std::move(r));
        }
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

// Projects each point on every segment and returns the faster of two passes, in seconds.
double BruteForceSeconds(const SJob& j)
{
    double best = 1e9;
    for (int rep = 0; rep < 2; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        double sum = 0;
        for (const SSortPtsByPrjRow* r : j.rows) {
            double bestD = 1e300, bestC = 0, prog = 0;
            for (size_t i = 0; i + 1 < j.vx.size(); ++i) {
                const double dx = j.vx[i + 1] - j.vx[i], dy = j.vy[i + 1] - j.vy[i];
                const double l2 = dx * dx + dy * dy;
                // Position of the foot along the segment, held to 0..1 so that a point beyond an
                // end falls on that vertex. The division needs l2 above zero, which the spacing in
                // X guarantees.
                const double t = std::clamp(((r->X - j.vx[i]) * dx + (r->Y - j.vy[i]) * dy) / l2, 0.0, 1.0);
                const double ex = j.vx[i] + t * dx - r->X, ey = j.vy[i] + t * dy - r->Y;
                const double d = ex * ex + ey * ey;
                const double len = std::sqrt(l2);
                // Squared distances are enough for comparing. The strict test keeps the earlier
                // segment on a tie, and prog is the length of the segments already passed.
                if (d < bestD)
                    bestD = d, bestC = prog + t * len;
                prog += len;
            }
            sum += bestC;
        }
        // Uses the sum, so that the compiler cannot drop the loops as dead work.
        benchmark::DoNotOptimize(sum);
        best = std::min(best, Seconds(t0));
    }
    return best;
}

void BM_Recompute(benchmark::State& state)
{
    SJob& j = Job();
    const double floor = BruteForceSeconds(j);
    double spent = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // The order matters: the sort needs the chainages from the projection, and partial
        // chainages are taken between rows already in sorted order.
        ComputeProjections(j.rows, *j.pl, 0, ZOFS_AFTER_HASH);
        SortRowsByChainage(j.rows);
        ComputePartialChainages(j.rows);
        ComputeDeflections(j.rows);
        spent += Seconds(t0);
    }
    state.counters["floor_ms"] = floor * 1e3;
    // Mean time of an iteration over the floor: 0.6 s in 2 iterations against a floor of 0.2 s
    // gives 1.5.
    state.counters["x_floor"] = spent / double(std::max<int64_t>(1, state.iterations())) / floor;
}
BENCHMARK(BM_Recompute)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CsvExport(benchmark::State& state)
{
    SJob& j = Job();
    // The rows are prepared here again, untimed, so this benchmark also works when run alone
    // through a filter.
    ComputeProjections(j.rows, *j.pl, 0, ZOFS_AFTER_HASH);
    SortRowsByChainage(j.rows);
    ComputePartialChainages(j.rows);
    ComputeDeflections(j.rows);
    TOutputFieldDefs defs;
    LoadDefaultSortPtsFields(defs);
    for (SOutputFieldDef& f : defs.Fields)
        f.Shown = true;
    const SSortPtsValueContext ctx{0, -1, {}};
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.csv");
    const QString floorPath = dir.path() + QStringLiteral("/floor.csv");
    // The floor keeps its fastest write, so it starts at a value that the first measurement
    // replaces; the export time is summed and averaged instead.
    double spent = 0, floor = 1e9;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!WriteSortPtsCsv(path, j.rows, defs, ctx)) {
            state.SkipWithError("export failed");
            break;
        }
        spent += Seconds(t0);
        // Reading the export back and writing the floor file stay out of the library's own timing;
        // spent has already been updated.
        state.PauseTiming();
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        in.close();
        // Started after the read, so the floor covers only opening, writing and closing a file of
        // the same bytes.
        const auto t1 = std::chrono::steady_clock::now();
        QFile out(floorPath);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(bytes);
        out.close();
        floor = std::min(floor, Seconds(t1));
        state.ResumeTiming();
    }
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["x_floor"] = spent / double(std::max<int64_t>(1, state.iterations())) / floor;
}
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
