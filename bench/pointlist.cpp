// The point list on a million coded points, some linked to field-book records: opening it, a
// screen of cells at the top and at row 900,000, sorting, going back to the drawing's order,
// select all and invert with the grid in step, and one point changed, added and deleted. Each
// figure is a ratio to a floor measured in the same run:
//   screen_vs_1k     a screen at 1M against the same screen at 1,000 points (aim: 1.5)
//   sort_vs_keysort  a sort against std::sort of the same precomputed keys (aim: 3)
//   one_vs_screen    one entity's change (or add, or delete) against one screen (aim: 2)
//   select_vs_walk   select all / invert against one plain walk of the list (aim: 3)

#include "bench/BenchCpuTime.h"
#include "bench/BenchProgram.h"
#include "document/Document.h"
#include "document/EntitySortComparators.h"
#include "document/VirtualListEntity.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/ui/VirtualTreeView.h"
#include "survey/pointlist/FormElencoPunti.h"
#include "survey/pointlist/PointListModel.h"

#include <QApplication>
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

// The best of a few runs, for the short figures.
double Best(int runs, const std::function<void()>& work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, Seconds(work));
    return best;
}

struct TJob {
    std::unique_ptr<CDocument> Doc;
    std::unique_ptr<TFormElencoPunti> Form;
    double OpenSeconds = 0;
};

TJob MakeJob(int n)
{
    TJob j;
    j.Doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
    j.Doc->CreateCadManager(nullptr);
    CCadManager* m = j.Doc->GetCadManager();
    CLayer* layers[4];
    for (int i = 0; i < 4; ++i) {
        layers[i] = new CLayer(m);
        layers[i]->SetName(QStringLiteral("Layer %1").arg(i));
        layers[i]->AutoCreateEUID();
    }
    CPointSymbol* symbols[3];
    for (int i = 0; i < 3; ++i) {
        symbols[i] = new CPointSymbol(nullptr, m);
        symbols[i]->SetName(QStringList({"Croce", "Picchetto", "Spigolo"})[i]);
        symbols[i]->AutoCreateEUID();
    }
    fbClearAll();
    for (int i = 0; i < n; ++i) {
        auto* p = new CEntityPoint(m);
        p->SetXYZ(double((int64_t(i) * 7919) % 100003) * 0.01, double((int64_t(i) * 104729) % 99991) * 0.01,
                  100.0 + i % 13);
        p->SetCode(QString::number(i + 1));
        p->SetLayer(layers[i % 4]);
        if (i % 5 != 0)
            p->SetSymbol(symbols[i % 3]);
        p->SetColor(i % 7 == 0 ? tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER) : tagCOLORSTRUCT::Palette(uint8_t(1 + i % 9)));
        if (i % 11 == 0)
            p->SetPositionLocked(true);
        if (i % 10 == 0) {
            const uint32_t uid = uint32_t(i + 1);
            p->SetFieldBookUID(uid);
            TSmartRef<IFBPoint> fb = fbCreatePoint(uid);
            fb->SetQuality(i % 4);
            SFBPointListData d;
            d.MeasureCount = i % 3;
            d.Mismatch = i % 20 == 0;
            d.FlagWord = i % 30 == 0 ? 0x3 : 0;
            d.East = p->GetX();
            d.North = p->GetY();
            d.Z = p->GetZ();
            fbSetPointListData(uid, d);
        }
        p->AutoCreateEUID();
    }
    j.OpenSeconds = Seconds([&] {
        j.Form = std::make_unique<TFormElencoPunti>(nullptr, SFormElencoPuntiParams{j.Doc.get(), 0, nullptr});
        j.Form->resize(1200, 800);
        j.Form->show();
        QApplication::processEvents();
    });
    return j;
}

// One screen of the grid painted at a row (the view asks for the cells it shows, no more).
double Screen(TJob& j, int row)
{
    TVirtualTreeView* g = j.Form->Grid();
    g->scrollTo(j.Form->Model()->index(row, 0), QAbstractItemView::PositionAtTop);
    QImage img(g->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    return Best(5, [&] {
        QPainter p(&img);
        g->viewport()->render(&p);
    });
}

// std::sort of the keys the list would compute, computed beforehand: the floor of a sort.
double KeySortFloor(CVirtualListEntity* list, TEntityComparator less)
{
    std::vector<CCadEntity*> items;
    for (int i = 0; i < list->GetCount(); ++i)
        items.push_back(list->GetItem(i));
    const EEntitySortKey key = SortKeyOfComparator(less);
    std::vector<SEntitySortKey> keys;
    MakeSortKeys(key, items, keys);
    std::vector<uint32_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = uint32_t(i);
    return Seconds([&] {
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            if (const int c = CompareSortKeys(key, keys[a], keys[b]))
                return c < 0;
            return a < b;
        });
    });
}

double Walk(CVirtualListEntity* list)
{
    volatile int n = 0;
    return Best(3, [&] {
        int s = 0;
        for (int i = 0, c = list->GetCount(); i < c; ++i)
            s += list->GetItem(i)->ISSelected();
        n = s;
    });
}

void BM_PointList(benchmark::State& state)
{
    for (auto _ : state) {
        TJob small = MakeJob(1000);
        const double screen1k = Screen(small, 0);
        small.Form.reset();
        small.Doc.reset();

        TJob j = MakeJob(1'000'000);
        CVirtualListEntity* list = j.Form->GetList();
        state.counters["open_s"] = j.OpenSeconds;
        const double top = Screen(j, 0);
        const double deep = Screen(j, 900'000);
        state.counters["screen_top_vs_1k"] = top / screen1k;
        state.counters["screen_900k_vs_1k"] = deep / screen1k;

        struct {
            const char* name;
            int column;
            TEntityComparator less;
        } sorts[] = {{"code", pcCode, LessByCode}, {"y", pcY, LessByRefY}, {"layer", pcLayer, LessByLayer}};
        for (const auto& s : sorts) {
            const double t = Seconds([&] { j.Form->SortByColumnId(s.column, true); });
            const double floor = KeySortFloor(list, s.less);
            state.counters[std::string("sort_") + s.name + "_vs_keysort"] = t / floor;
        }
        state.counters["cadorder_s"] = Seconds([&] { j.Form->CancelSort(); });

        const double walk = Walk(list);
        const double all = Seconds([&] {
            j.Form->SelectAllListed();
            QApplication::processEvents();
        });
        const double invert = Seconds([&] {
            j.Form->InvertListedSelection();
            QApplication::processEvents();
        });
        state.counters["selectall_vs_walk"] = all / walk;
        state.counters["invert_vs_walk"] = invert / walk;

        j.Form->SortByColumnId(pcY, true);
        const double screen = Screen(j, 0);
        CCadManager* m = j.Doc->GetCadManager();
        auto* p = static_cast<CEntityPoint*>(list->GetItem(500'000));
        const double change = Best(3, [&] {
            p->SetProperty(gcPROP_NAME,
                           SPropertyValue::FromString(p->GetName() == QStringLiteral("a") ? QStringLiteral("b")
                                                                                          : QStringLiteral("a")));
            QApplication::processEvents();
        });
        CEntityPoint* added = nullptr;
        const double add = Seconds([&] {
            added = new CEntityPoint(m);
            added->SetXYZ(1, 2, 3);
            added->SetCode(QStringLiteral("nuovo"));
            added->AutoCreateEUID();
            QApplication::processEvents();
        });
        const double del = Seconds([&] {
            delete added;
            QApplication::processEvents();
        });
        state.counters["change_vs_screen"] = change / screen;
        state.counters["add_vs_screen"] = add / screen;
        state.counters["delete_vs_screen"] = del / screen;
        j.Form.reset();
    }
}
BENCHMARK(BM_PointList)->Iterations(1)->Unit(benchmark::kMillisecond);

// "--show": the million points sorted by Y in a window of their own, to look at (and to use);
// it runs until the window is closed.
int ShowList(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    QApplication app(argc, argv);
    TAppStartupRecord record;
    record.programFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    record.flags |= APPFOLDERS_SILENT;
    BuildFolderTable(record);
    InitIniManager();
    LoadMessageFile(record.programFolder + QStringLiteral("/Lang"), 1040);
    TJob j = MakeJob(1'000'000);
    j.Form->setAttribute(Qt::WA_DeleteOnClose, false);
    j.Form->SortByColumnId(pcY, true);
    j.Form->resize(1260, 780);
    j.Form->show();
    return app.exec();
}
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--show")
            return ShowList(argc, argv);
    return RunBenchmarksInProgram(argc, argv);
}
