// CDocument::Triangola over a survey-sized selection (a million points in a 1 km square and 200
// breakline polylines of 10 vertices) against the triangulation engine fed the same coordinates
// and breaklines directly, in the same run. vs_engine is Triangola's time over the engine's: the
// document's walk, filters and source list should cost well under the triangulation itself.
#include "bench/BenchProgram.h"

#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/com/SmartRef.h"
#include "platform/tin/ITrgManager.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Each inner vector of lines is one polyline in drawing order. Its vertices are not repeated in
// points, so both timed sides take 1,000,000 points plus 200 x 10 breakline vertices.
struct SInput {
    std::vector<STrgInputVertex> points;
    std::vector<std::vector<STrgInputVertex>> lines;
};

// The fixed seed gives the same coordinates on each run, so ratios from different runs compare the
// same work. Rounding to mm can make two points coincide, and such repeats are kept in the input.
SInput MakeInput(int n, int lines, int perLine)
{
    SInput in;
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> d(0, 1000);
    auto mm = [](double v) { return std::round(v * 1000) / 1000; };
    in.points.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        STrgInputVertex v;
        v.x = mm(500000 + d(rng)), v.y = mm(5000000 + d(rng)), v.z = mm(200 + d(rng) / 50);
        in.points.push_back(v);
    }
    std::uniform_real_distribution<double> step(-4, 4);
    for (int l = 0; l < lines; ++l) {
        std::vector<STrgInputVertex> line;
        // A line starts 50 to 950 m into the square. Each step adds 1 to 9 m in x and less than
        // about 4 m either way in y, so a line cannot double back on itself, though it can cross
        // others or run past the east edge: nine steps from 950 can reach 1031.
        double x = 500050 + d(rng) * 0.9, y = 5000050 + d(rng) * 0.9;
        for (int k = 0; k < perLine; ++k) {
            STrgInputVertex v;
            v.x = mm(x), v.y = mm(y), v.z = 210;
            line.push_back(v);
            x += 5 + step(rng), y += step(rng);
        }
        in.lines.push_back(std::move(line));
    }
    return in;
}

// The clock covers creating the engine object, feeding it and triangulating. The elapsed time is
// taken before m is released, so tearing the mesh down is not counted.
double EngineSeconds(const SInput& in)
{
    const auto t0 = Clock::now();
    TSmartRef<ITrgManager> m;
    GetTDIObject(m.Put());
    for (const STrgInputVertex& v : in.points)
        m->AddVertex(&v);
    for (const auto& line : in.lines) {
        STrgBreakline bl;
        const uint32_t b = m->AddBreakline(&bl);
        // The handle AddVertex returns goes straight into the breakline, so vertices must be added
        // in polyline order.
        for (const STrgInputVertex& v : line)
            m->AddBreaklineVertex(b, m->AddVertex(&v));
    }
    m->SetOption(4, 0);
    m->Triangulate(nullptr, nullptr);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_TriangolaVsEngine(benchmark::State& state)
{
    const SInput in = MakeInput(1000000, 200, 10);
    CDocument doc(nullptr, nullptr, nullptr, 1);
    doc.CreateCadManager(nullptr);
    CCadManager* mgr = doc.GetCadManager();
    // Filling the document stays outside the timed loop; both passes work on these same entities.
    for (const STrgInputVertex& v : in.points) {
        auto* p = new CEntityPoint(mgr);
        p->SetXYZ(v.x, v.y, v.z);
        p->AutoCreateEUID();
        p->SetUseInTriangulation(true);
    }
    for (const auto& line : in.lines) {
        auto* pl = new CEntityPLine(mgr);
        for (const STrgInputVertex& v : line)
            pl->AddVertex(gcVERTEXPOS_LAST, v.x, v.y, v.z);
        pl->SetTinFlags(1 | 2);
        pl->AutoCreateEUID();
    }
    double doc_s = 0, eng_s = 0;
    for (auto _ : state) {
        // The selection is renewed before the clock starts, so its cost stays out of Triangola's
        // time.
        mgr->SelectAllEntity(EPickMask::Points | EPickMask::PLines);
        const auto t0 = Clock::now();
        doc.Triangola(nullptr, QStringLiteral("Terreno"), QStringLiteral("TIN"), tagCOLORSTRUCT::Palette(3), 0.0004,
                      1 | 2 | 4, 0, false);
        const double d = std::chrono::duration<double>(Clock::now() - t0).count();
        // The engine runs once per pass, right after the document, so both sums cover the same
        // number of runs.
        const double e = EngineSeconds(in);
        doc_s += d;
        eng_s += e;
        state.SetIterationTime(d);
    }
    // The surface is looked up by the name given to Triangola; if there is none, the triangles
    // counter reads 0.
    CEntityTriangles* tin = mgr->GetTrianglesByName(QStringLiteral("Terreno"));
    TSmartRef<ITrgManager> m = tin ? TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject()) : nullptr;
    state.counters["triangles"] = m ? double(m->GetTriangleCount()) : 0.0;
    state.counters["triangola_s"] = doc_s / double(state.iterations());
    state.counters["engine_s"] = eng_s / double(state.iterations());
    // This is a ratio of sums, not a mean of ratios: 2.2 + 2.0 s against 2.0 + 2.0 s gives 1.05.
    state.counters["vs_engine"] = eng_s > 0 ? doc_s / eng_s : 0.0;
}
BENCHMARK(BM_TriangolaVsEngine)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
