// The entity property dialog on 1,000,000 selected points (codes, layers, symbols, a tenth linked
// to field-book records), each figure a ratio to a floor measured in the same run (vs_floor, aim:
// under 2):
// - load: the dialog built and shown (it loads twice) against two walks of the selection reading
//   every property id the dialog loads through the same property read, each value compared with
//   the first entity's;
// - confirm: a new point symbol confirmed against the same 1,000,000 property commands made and
//   run in one running group under an update lock, without the dialog.

#include "bench/BenchCpuTime.h"
#include "bench/BenchProgram.h"
#include "dialogs/FrameSelPointSymbol.h"
#include "dialogs/entityprops/FormProperty.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/fieldbook/FieldBook.h"

#include <QApplication>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int kPoints = 1'000'000;
constexpr uint32_t kFirstRecord = 500'000;

// CPU time of this thread: the machine is shared, and wall time would count the neighbours.
double Seconds(const std::function<void()>& work)
{
    const double t0 = CpuSeconds();
    work();
    return CpuSeconds() - t0;
}

struct TDrawing {
    std::unique_ptr<CDocument> Doc;
    std::vector<CPointSymbol*> Symbols;
};

// Points with codes, on four layers, with three symbols; every tenth linked to a field-book
// record. All selected.
TDrawing MakeDrawing(int n)
{
    TDrawing d;
    d.Doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
    d.Doc->CreateCadManager(nullptr);
    CCadManager* m = d.Doc->GetCadManager();
    CLayer* layers[4];
    for (int i = 0; i < 4; ++i) {
        layers[i] = new CLayer(m);
        layers[i]->SetName(QStringLiteral("Layer %1").arg(i));
        layers[i]->AutoCreateEUID();
    }
    for (int i = 0; i < 4; ++i) {
        auto* s = new CPointSymbol(nullptr, m);
        s->SetName(QStringLiteral("Simbolo %1").arg(i));
        s->AutoCreateEUID();
        d.Symbols.push_back(s);
    }
    for (int i = 0; i < n; ++i) {
        auto* p = new CEntityPoint(m);
        p->SetXYZ(double((int64_t(i) * 7919) % 100003) * 0.01, double((int64_t(i) * 104729) % 99991) * 0.01,
                  100.0 + i % 13);
        p->SetCode(QString::number(i % 50 + 1));
        p->SetLayer(layers[i % 4]);
        p->SetSymbol(d.Symbols[size_t(i % 3)]);
        if (i % 10 == 0) {
            const uint32_t uid = kFirstRecord + uint32_t(i / 10);
            fbCreatePoint(uid);
            p->SetFieldBookUID(uid);
        }
        p->AutoCreateEUID();
        p->SetSelected(true);
    }
    return d;
}

// What the dialog reads for a selection of survey points.
const int32_t kLoadedIds[] = {
    gcPROP_NAME, gcPROP_CODE, gcPROP_COLOR, gcPROP_PENTHICK, gcPROP_BRUSHTHICK, gcPROP_PENSYMBOLSIZE,
    gcPROP_BRUSHSYMBOLSIZE, gcPROP_BRUSHROTATION, gcPROP_BRUSHSCALE, gcPROP_LAYER, gcPROP_PENSYMBOL,
    gcPROP_BRUSHSYMBOL, gcPROP_VISIBLE, gcPROP_FROZEN, gcPROP_FB_TYPOLOGY, gcPROP_POINT_X, gcPROP_POINT_Y,
    gcPROP_POINT_Z, gcPROP_POINT_SYMBOLROTATION, gcPROP_POINT_SYMBOL, gcPROP_POINT_SYMBOLSIZE,
    gcPROP_POINT_USEINTIN, gcPROP_FB_QUALITY, gcPROP_FB_FLAGS, gcPROP_FB_PLANI_E, gcPROP_FB_PLANI_E + 1,
    gcPROP_FB_PLANI_E + 2, gcPROP_FB_PLANI_REL, gcPROP_FB_ALTI_REL, gcPROP_FB_COMMENT,
};
constexpr int kLoadedCount = int(std::size(kLoadedIds));

// One walk of the selection: every id read and compared with the first entity's value.
int FloorWalk(CCadManager* m)
{
    SPropertyValue first[kLoadedCount];
    bool have[kLoadedCount] = {};
    int differing = 0;
    SPropertyValue v;
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
        for (int k = 0; k < kLoadedCount; ++k) {
            v.Clear();
            if (!e->GetProperty(kLoadedIds[k], v))
                continue;
            if (!have[k]) {
                first[k] = v;
                have[k] = true;
            } else if (!v.Compare(first[k])) {
                ++differing;
            }
        }
    }
    return differing;
}

void BM_PropertyDialog(benchmark::State& state)
{
    // The dialog runs nowhere: the bench builds, shows and confirms it itself.
    TFormProperty::Runner() = [](TFormProperty&) {};
    for (auto _ : state) {
        TDrawing d = MakeDrawing(kPoints);
        CDocument* doc = d.Doc.get();
        CCadManager* m = doc->GetCadManager();

        int differing = 0;
        const double loadFloor = Seconds([&] {
            differing += FloorWalk(m);
            differing += FloorWalk(m);
        });
        benchmark::DoNotOptimize(differing);

        std::unique_ptr<TFormProperty> dlg;
        const double load = Seconds([&] {
            dlg = std::make_unique<TFormProperty>(nullptr, TFormPropertyParams{doc, m});
            dlg->show();
            QApplication::processEvents();
        });

        // A symbol none of the points has.
        dlg->ptSelPointSymbol->SetSymbol(d.Symbols[3]);
        const double confirm = Seconds([&] { dlg->ConfirmOk(); });
        const int steps = doc->GetUndoCount();
        dlg.reset();

        // The floor: the same commands, one per point, in one running group under an update lock.
        doc->Undo();
        const double confirmFloor = Seconds([&] {
            doc->BeginCommandGroup(true, QStringLiteral("simbolo"));
            m->LockUpdate();
            auto* group = new TCommandPerformerGroup(cpfDefault, QStringLiteral("simbolo"));
            const uint32_t euid = d.Symbols[3]->GetEUID();
            for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e))
                group->Add(MakeUndoPropertyEUID(m, gcPROP_POINT_SYMBOL, e, euid));
            doc->AddCommand(group);
            m->UnlockUpdate();
            doc->EndCommandGroup();
        });

        state.counters["load_s"] = load;
        state.counters["load_floor_s"] = loadFloor;
        state.counters["load_vs_floor"] = load / loadFloor;
        state.counters["confirm_s"] = confirm;
        state.counters["confirm_floor_s"] = confirmFloor;
        state.counters["confirm_vs_floor"] = confirm / confirmFloor;
        state.counters["vs_floor"] = std::max(load / loadFloor, confirm / confirmFloor);
        state.counters["steps"] = steps;
    }
}
BENCHMARK(BM_PropertyDialog)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
