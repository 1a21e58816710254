// The entity list on a drawing of 1,000,000 entities (points, polylines and texts mixed): a
// screen after a scroll, one entity added, one deleted, and select all. Each figure is a ratio
// to the same operation in the point list on the same drawing in the same run (vs_pointlist,
// aim: 1.5 or less; the screen per cell and select all per entity, as the point list does less).
// Then the list sorted by a column (X from the drawing's order; code from the order by X, as the
// drawing's codes go up in drawing order) against a floor that makes the same keys of the same
// rows and orders them with std::sort by the same comparison (the number, the code, then the
// row); the two take turns, and min / median / max of the rounds are printed.

#include "bench/BenchCpuTime.h"
#include "bench/BenchProgram.h"
#include "bench/BenchRounds.h"
#include "dialogs/FormEntityList.h"
#include "document/Document.h"
#include "document/EntitySortComparators.h"
#include "document/VirtualListEntity.h"
#include "mainwindow/VirtualListModel.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Layer.h"
#include "platform/ui/VirtualTreeView.h"
#include "survey/pointlist/FormElencoPunti.h"
#include "survey/pointlist/PointListModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <memory>

namespace {
// CPU time of this thread: the machine is shared, and wall time would count the neighbours.
double Seconds(const std::function<void()>& work)
{
    const double t0 = CpuSeconds();
    work();
    return CpuSeconds() - t0;
}

double Best(int runs, const std::function<void()>& work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, Seconds(work));
    return best;
}

// Half points, a quarter polylines, a quarter texts.
std::unique_ptr<CDocument> MakeDrawing(int n)
{
    auto doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
    doc->CreateCadManager(nullptr);
    CCadManager* m = doc->GetCadManager();
    CLayer* layers[4];
    for (int i = 0; i < 4; ++i) {
        layers[i] = new CLayer(m);
        layers[i]->SetName(QStringLiteral("Layer %1").arg(i));
        layers[i]->AutoCreateEUID();
    }
    for (int i = 0; i < n; ++i) {
        const double x = double((int64_t(i) * 7919) % 100003) * 0.01;
        const double y = double((int64_t(i) * 104729) % 99991) * 0.01;
        CCadEntity* e = nullptr;
        if (i % 4 < 2) {
            auto* p = new CEntityPoint(m);
            p->SetXYZ(x, y, 100.0 + i % 13);
            e = p;
        } else if (i % 4 == 2) {
            auto* pl = new CEntityPLine(m);
            pl->AddVertex(gcVERTEXPOS_LAST, x, y, 0.0);
            pl->AddVertex(gcVERTEXPOS_LAST, x + 1, y + 1, 0.0);
            e = pl;
        } else {
            auto* t = new CEntityText(m);
            t->SetText(QStringLiteral("T%1").arg(i));
            t->SetXYZ(x, y, 0);
            e = t;
        }
        e->SetCode(QString::number(i + 1));
        e->SetLayer(layers[i % 4]);
        e->AutoCreateEUID();
    }
    return doc;
}

struct TFigures {
    double Screen = 0, Add = 0, Delete = 0, SelectAll = 0;
    int Cells = 0;    // cells on the screen measured
    int Selected = 0; // entities select all selected
};

// The cells a screen of the grid paints: the visible columns that reach into the viewport times
// the rows it holds.
int CellsOnScreen(TVirtualTreeView* g)
{
    const QHeaderView* h = g->header();
    int columns = 0;
    for (int i = 0; i < h->count(); ++i)
        if (!h->isSectionHidden(i) && h->sectionViewportPosition(i) < g->viewport()->width() &&
            h->sectionViewportPosition(i) + h->sectionSize(i) > 0)
            ++columns;
    const int rowHeight = std::max(1, g->visualRect(g->indexAt(QPoint(1, 1))).height());
    return columns * ((g->viewport()->height() + rowHeight - 1) / rowHeight);
}

double Screen(TVirtualTreeView* g, QAbstractItemModel* model, int row)
{
    g->scrollTo(model->index(row, 0), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    QImage img(g->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    return Best(5, [&] {
        QPainter p(&img);
        g->viewport()->render(&p);
    });
}

// The operations on one window; `selectAll` is its select-all.
TFigures Measure(CDocument* doc, TVirtualTreeView* grid, QAbstractItemModel* model, int deepRow,
                 const std::function<void()>& selectAll)
{
    TFigures f;
    CCadManager* m = doc->GetCadManager();
    f.Screen = Screen(grid, model, deepRow);
    f.Cells = CellsOnScreen(grid);
    // One entity added and deleted, the best of five: a single step takes microseconds, and one
    // measure would be the neighbours' noise.
    f.Add = f.Delete = 1e9;
    for (int i = 0; i < 5; ++i) {
        CEntityPoint* added = nullptr;
        f.Add = std::min(f.Add, Seconds([&] {
                             added = new CEntityPoint(m);
                             added->SetXYZ(1, 2, 3);
                             added->SetCode(QStringLiteral("nuovo"));
                             added->AutoCreateEUID();
                             QApplication::processEvents();
                         }));
        f.Delete = std::min(f.Delete, Seconds([&] {
                                delete added;
                                QApplication::processEvents();
                            }));
    }
    f.SelectAll = Seconds([&] {
        selectAll();
        QApplication::processEvents();
    });
    f.Selected = m->GetSelEntityCount();
    doc->UnselectAll();
    QApplication::processEvents();
    return f;
}

// The floor of a sort: each row's key made once (its number, as the list reads it, and its code
// taken apart), then std::sort of the keys themselves by number, code and place.
double FloorSortSeconds(EEntitySortKey key, const std::vector<CCadEntity*>& items)
{
    struct SRow {
        double Num;
        SCodeKey Code;
        uint32_t Row;
    };
    std::vector<SRow> rows(items.size());
    std::vector<double> nums;
    const double t = Seconds([&] {
        MakeSortNumbers(key, items, nums);
        for (uint32_t i = 0; i < rows.size(); ++i)
            rows[i] = {nums[i], SCodeKey::Of(items[i]->GetCodeView()), i};
        std::sort(rows.begin(), rows.end(), [](const SRow& a, const SRow& b) {
            if (a.Num != b.Num)
                return a.Num < b.Num;
            if (const int c = CompareCodeKeys(a.Code, b.Code))
                return c < 0;
            return a.Row < b.Row;
        });
    });
    benchmark::DoNotOptimize(rows.data());
    return t;
}

// The list sorted by one column at a time against the floor, in turns; every round starts
// from the same order.
void MeasureSorts(benchmark::State& state, TFormEntityList* form)
{
    const struct {
        const char* name;
        const char* what;
        int column;
        EEntitySortKey key;
        int from; // the column the list is sorted by first, outside the clock; -1: none
    } columns[] = {{"sort_x", "sort by X", 12, EEntitySortKey::RefX, -1},
                   {"sort_code", "sort by code", 1, EEntitySortKey::Code, 12}};
    CVirtualListEntity* list = form->GetList();
    for (const auto& c : columns) {
        SRoundFigures listMs, floorMs, ratio;
        for (int round = 0, rounds = BenchRounds(); round < rounds; ++round) {
            form->CancelSort();
            if (c.from >= 0)
                form->SortByColumnId(c.from);
            QApplication::processEvents();
            std::vector<CCadEntity*> items(size_t(list->GetCount()));
            for (int i = 0; i < list->GetCount(); ++i)
                items[size_t(i)] = list->GetItem(i);
            double l = 0, f = 0;
            auto sortList = [&] {
                l = Seconds([&] {
                    form->SortByColumnId(c.column);
                    QApplication::processEvents();
                });
            };
            InTurns(round, sortList, [&] { f = FloorSortSeconds(c.key, items); });
            listMs.Add(l * 1e3);
            floorMs.Add(f * 1e3);
            ratio.Add(l / f);
        }
        ReportRounds(state, std::string(c.name) + "_ms", listMs, c.what, " ms");
        ReportRounds(state, std::string(c.name) + "_floor_ms", floorMs, "its floor (std::sort of the same keys)", " ms");
        ReportRounds(state, std::string(c.name) + "_vs_floor", ratio, "ratio", "x");
    }
    form->CancelSort();
}

void BM_EntityList(benchmark::State& state)
{
    for (auto _ : state) {
        const int n = 1'000'000;
        auto doc = MakeDrawing(n);
        TFigures points, entities;
        {
            auto form = std::make_unique<TFormElencoPunti>(nullptr, SFormElencoPuntiParams{doc.get(), 0, nullptr});
            form->resize(1200, 800);
            form->show();
            QApplication::processEvents();
            points = Measure(doc.get(), form->Grid(), form->Model(), n / 2 - 100, [&] { form->SelectAllListed(); });
        }
        {
            auto form = std::make_unique<TFormEntityList>(nullptr, TFormEntityListParams{doc.get(), 0, 0});
            form->resize(1200, 800);
            form->show();
            QApplication::processEvents();
            state.counters["rows"] = form->Model()->rowCount();
            entities = Measure(doc.get(), form->DGLista, form->Model(), n - 200, [&] { doc->SelectAll(); });
            MeasureSorts(state, form.get());
        }
        state.counters["screen_vs_pointlist"] = entities.Screen / points.Screen;
        // The point list lists the points alone, in fewer and wider columns: its screen paints
        // fewer cells and its select all selects fewer entities. Per cell and per entity, the
        // two do the same work.
        state.counters["cells_vs_pointlist"] = double(entities.Cells) / std::max(1, points.Cells);
        state.counters["screen_per_cell_vs_pointlist"] =
            (entities.Screen / std::max(1, entities.Cells)) / (points.Screen / std::max(1, points.Cells));
        state.counters["selected_vs_pointlist"] = double(entities.Selected) / std::max(1, points.Selected);
        state.counters["selectall_per_entity_vs_pointlist"] =
            (entities.SelectAll / std::max(1, entities.Selected)) / (points.SelectAll / std::max(1, points.Selected));
        state.counters["add_vs_pointlist"] = entities.Add / points.Add;
        state.counters["delete_vs_pointlist"] = entities.Delete / points.Delete;
        state.counters["selectall_vs_pointlist"] = entities.SelectAll / points.SelectAll;
    }
}
BENCHMARK(BM_EntityList)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
