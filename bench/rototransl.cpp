// Roto-translating the selection: a million selected points and a hundred thousand ten-vertex
// polylines go through RotoTranslateSelection with a solved point-couple transformation (kind
// 15), then undo and redo, against TranslateSelection of the same selection, undo and redo in
// the same run: the same commands in one step, so the ratio (vs_translate, aim: within 1.5)
// shows what the transformation object and the options cost on top of the move.

#include "bench/BenchCpuTime.h"
#include "bench/BenchProgram.h"
#include "document/CommandList.h"
#include "document/Document.h"
#include "document/RotoTraslaApplyOptions.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/numbers/RealValue.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

namespace {
constexpr int kPoints = 1000000;
constexpr int kPLines = 100000;

double Seconds(const std::function<void()>& work)
{
    const double t0 = CpuSeconds();
    work();
    return CpuSeconds() - t0;
}

void BM_RotoTranslateSelection(benchmark::State& state)
{
    CDocument doc(nullptr, nullptr, nullptr, 1);
    doc.CreateCadManager(nullptr);
    CCadManager* m = doc.GetCadManager();
    m->LockUpdate();
    for (int i = 0; i < kPoints; ++i) {
        auto* p = new CEntityPoint(m);
        p->SetXYZ(i % 1000, i / 1000, 0);
        p->AutoCreateEUID();
        p->SetSelected(true, false);
    }
    for (int i = 0; i < kPLines; ++i) {
        auto* l = new CEntityPLine(m);
        for (int k = 0; k < 10; ++k)
            l->AddVertex(gcVERTEXPOS_LAST, i % 300 + k, i / 300 + (k % 2), 0.0);
        l->AutoCreateEUID();
        l->SetSelected(true, false);
    }
    m->UnlockUpdate();
    CStandardRotoTraslaObj t;
    const double a = 0.3;
    for (const T_POINT2D s : {T_POINT2D{0, 0}, T_POINT2D{1000, 0}, T_POINT2D{1000, 1000}, T_POINT2D{0, 1000}}) {
        SRotoTraslaCouple c;
        c.srcX = s.X, c.srcY = s.Y;
        c.dstX = 5000 + 1.001 * (s.X * std::cos(a) - s.Y * std::sin(a));
        c.dstY = 7000 + 1.001 * (s.X * std::sin(a) + s.Y * std::cos(a));
        t.AddCouple(c);
    }
    if (!t.Compute(15)) {
        state.SkipWithError("the transformation did not solve");
        return;
    }
    TCommandList* undo = doc.GetUndoList();
    for (auto _ : state) {
        const double rt = Seconds([&] {
            doc.RotoTranslateSelection(&t, SRotoTraslaApplyOptions());
            undo->Undo(1);
            undo->Redo(1);
        });
        const double tr = Seconds([&] {
            doc.TranslateSelection(false, nullptr, 10, 20, UNDEFINED_REAL);
            undo->Undo(1);
            undo->Redo(1);
        });
        state.counters["rototransl_ms"] = rt * 1000;
        state.counters["translate_ms"] = tr * 1000;
        state.counters["vs_translate"] = tr > 0 ? rt / tr : 0;
    }
}
BENCHMARK(BM_RotoTranslateSelection)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
