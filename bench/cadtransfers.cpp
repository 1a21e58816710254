// The map extract's way into the field book and the adaptation of the proposal, on the map of the
// cadastre benchmarks (about 100,000 parcels).
// BM_ConfirmMapExtract times Catasto > Conferma estratto (the rows of block 11 made and written
// into the project's book) against a floor that formats the same rows, numbers included, in one
// pass over the same points and parcels (their final order listed before the clock) into a fresh
// block. Fails when the two blocks differ. Counter vs_floor (aim: within 3).
// BM_AdaptProposal times the adaptation of 20,000 red-line ends (10,000 short red lines through
// points of the proposal) onto the map extract at 1 m against a floor on an identical map: the
// ends listed before the clock, an R-tree of the map's segments (its vertices are their ends), one
// query per end with the same answers, and the same point moves in one undo step. Fails when the
// two leave the proposal's points differently. Counter vs_floor (aim: within 3); floor_tree_ms is
// the part of the floor spent building its tree.

#include "bench/BenchCpuTime.h"
#include "bench/BenchProgram.h"
#include "bench/CadastreMap.h"
#include "cadastre/CatastoObject.h"
#include "cadastre/LineNetwork.h"
#include "document/CmdToggles.h"
#include "document/CommandPerformerGroup.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/MessageBox.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using namespace cadastre_bench;
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BEntry = std::pair<BBox, uint32_t>;

constexpr uint32_t kBookUID = 900, kFreshBookUID = 901;
constexpr int32_t kBlock = 11;

// ---- BM_ConfirmMapExtract ----

// Free memory handed back before each side's clock, so that neither writes its rows into pages
// the other (or the map's building) left warm: both pay for the pages they touch.
void HandBackFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// What the floor writes, in the order of block 11: the points that are vertices of the map's
// lines, then the parcels largest first (of equal areas the first in the drawing).
struct SRowOrder {
    std::vector<const CEntityPoint*> points;
    std::vector<std::pair<const CEntityPLine*, double>> parcels;
};

SRowOrder ListRowOrder(SMap& map)
{
    CCadManager* m = map.doc.GetCadManager();
    SRowOrder order;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e)) {
        if (e->GetDrawing() != map.extract)
            continue;
        if (e->GetObjectID() == ECadObjType::Point) {
            auto* p = static_cast<const CEntityPoint*>(e);
            for (const CCadVertex* v = p->GetFirstVertex(); v; v = v->NextLinked)
                if (v->Owner && v->Owner->GetObjectID() == ECadObjType::PLine && v->Owner->GetDrawing() == map.extract) {
                    order.points.push_back(p);
                    break;
                }
        } else if (e->GetObjectID() == ECadObjType::PLine) {
            auto* p = static_cast<const CEntityPLine*>(e);
            const CPenSymbol* pen = p->GetPenSymbol();
            if (p->IsClosed() && pen && pen->GetEUID() == gcEUID_PEN_SOLID && p->GetArea() > 0)
                order.parcels.emplace_back(p, p->GetArea());
        }
    }
    std::stable_sort(order.parcels.begin(), order.parcels.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return order;
}

void Append(QString& row, double v)
{
    char16_t buffer[127];
    row += QString::fromUtf16(_Double2StrEx(v, buffer, 127, NUM_KIND_PLAIN, false));
}

// The floor: the rows formatted in one pass and written into a fresh book's block.
void FloorRows(const SRowOrder& order, IFBDocument* book)
{
    auto add = [&](const QString& row) { book->AddSectionRow(kBlock, reinterpret_cast<const char16_t*>(row.utf16())); };
    book->SetHeaderRow(u"0|AUTOALLESTITO|0|0|0|0|0|0|0|0|");
    book->BeginChange();
    book->ClearSection(kBlock);
    add(QStringLiteral("6|ESTRATTO DI MAPPA|"));
    QString row;
    for (const CEntityPoint* p : order.points) {
        row = QStringLiteral("8|");
        row += p->GetCode();
        row += u'|';
        Append(row, p->GetY());
        row += u'|';
        Append(row, p->GetX());
        row += u'|';
        add(row);
    }
    for (const auto& entry : order.parcels) {
        // Named copies: clang 14 lets no lambda capture a structured binding.
        const auto* line = entry.first;
        const double area = entry.second;
        const int n = line->GetVertexCount();
        const int count = n + 1;
        const QString code = line->GetCode();
        row = QStringLiteral("7|%1|").arg(count);
        int inRow = 0;
        bool first = true;
        QChar letter;
        auto close = [&] {
            row += letter;
            row += u'C';
            row += u'|';
            if (first) {
                row += QStringLiteral("%1|%1|%2|").arg(code).arg(qint64(std::floor(area + 0.5)));
                first = false;
            }
            add(row);
            row = QStringLiteral("7|0|");
            inRow = 0;
        };
        SVertex v;
        for (int walked = 0; walked < count; ++walked) {
            line->GetVertexByPosition(walked % n, v);
            letter = ColorLetter(line, v.Color);
            if (letter == u'V')
                letter = u'N';
            row += v.pPoint->GetCode();
            row += u'|';
            if (++inRow == 10)
                close();
        }
        if (inRow > 0)
            close();
    }
    book->EndChange(nullptr);
}

QStringList BlockRows(IFBDocument* book)
{
    QStringList out;
    CLWideStr text;
    book->GetHeaderRow(&text);
    out.append(text.ToQString());
    for (int32_t i = 0; i < book->GetSectionRowCount(kBlock); ++i) {
        book->GetSectionRow(kBlock, i, &text);
        out.append(text.ToQString());
    }
    return out;
}

void BM_ConfirmMapExtract(benchmark::State& state)
{
    TMsgBoxHook old = SetMsgBoxHook([](const QString&, const QString&, unsigned) { return IDOK; });
    for (auto _ : state) {
        SMap map;
        BuildMap(map, false);
        TFieldBookHost host;
        host.Attach(&map.doc, kBookUID);
        const SRowOrder order = ListRowOrder(map);
        TSmartRef<IFBDocument> fresh = fbCreateDocument(kFreshBookUID);
        CCatastoObject object(&map.doc);
        HandBackFreeMemory();
        double t0 = CpuSeconds();
        const bool confirmed = object.ConfirmMapExtract(nullptr);
        const double confirm = CpuSeconds() - t0;
        HandBackFreeMemory();
        t0 = CpuSeconds();
        FloorRows(order, fresh.Get());
        const double floorTime = CpuSeconds() - t0;
        const QStringList ours = BlockRows(host.Book()), plain = BlockRows(fresh.Get());
        fbRemoveUID(kFreshBookUID);
        if (!confirmed || ours != plain) {
            state.SkipWithError("the confirmation and the floor wrote different rows");
            break;
        }
        state.counters["rows"] = double(ours.size() - 1);
        state.counters["confirm_ms"] = confirm * 1000;
        state.counters["floor_ms"] = floorTime * 1000;
        state.counters["vs_floor"] = floorTime > 0 ? confirm / floorTime : 0;
    }
    SetMsgBoxHook(old);
}
BENCHMARK(BM_ConfirmMapExtract)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- BM_AdaptProposal ----

constexpr int kRedLineCount = 10000; // 20,000 ends
constexpr double kDistMax = 1.0;
constexpr double kCoordLimit = 1e45, kValidLimit = 1e38;

bool Within(double v, double limit)
{
    return std::isfinite(v) && std::fabs(v) <= limit;
}

// The map with short red lines between two new points of the proposal, spread over it.
void BuildAdaptMap(SMap& map)
{
    BuildMap(map, false);
    CCadManager* m = map.doc.GetCadManager();
    m->LockUpdate();
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> across(0.0, kGrid * kCell), turn(0.0, 6.283185307179586);
    auto point = [&](double x, double y) {
        auto* p = new CEntityPoint(m);
        p->SetXYZ(x, y, 0);
        p->AutoCreateEUID();
        p->SetDrawing(map.proposal);
        return p;
    };
    for (int k = 0; k < kRedLineCount; ++k) {
        const double x = kOriginX + across(rng), y = kOriginY + across(rng), a = turn(rng);
        auto* red = new CEntityPLine(m);
        red->AddVertex(gcVERTEXPOS_LAST, point(x, y));
        red->AddVertex(gcVERTEXPOS_LAST, point(x + 3 * std::cos(a), y + 3 * std::sin(a)));
        red->AutoCreateEUID();
        SetParcelLook(red, 1, map.proposal);
    }
    m->UnlockUpdate();
}

// The red-line ends: the proposal's points with one red neighbour and no black one.
std::vector<CEntityPoint*> ListEnds(SMap& map)
{
    CCadManager* m = map.doc.GetCadManager();
    std::vector<CEntityPoint*> ends;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        if (e->GetObjectID() == ECadObjType::Point && e->GetDrawing() == map.proposal)
            ends.push_back(static_cast<CEntityPoint*>(e));
    return ends;
}

// The floor: the map's segments in drawing order in an R-tree, one box query per end, the
// nearest vertex within the distance, else the nearest foot.
struct SAdaptFloor {
    std::vector<std::pair<T_POINT2D, T_POINT2D>> segs;
    bgi::rtree<BEntry, bgi::quadratic<16>> tree;

    void Build(SMap& map)
    {
        CCadManager* m = map.doc.GetCadManager();
        std::vector<BEntry> entries;
        // the drawing's order, which decides between two segments equally near
        for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e)) {
            if (e->GetObjectID() != ECadObjType::PLine || e->GetDrawing() != map.extract)
                continue;
            auto* line = static_cast<const CEntityPLine*>(e);
            const int n = line->GetVertexCount();
            SVertex v;
            T_POINT2D b{};
            bool prevValid = false;
            for (int k = 0; k < n + (line->IsClosed() && n > 1 ? 1 : 0); ++k) {
                line->GetVertexByPosition(k % n, v);
                const T_POINT2D c{v.X, v.Y};
                if (prevValid && Within(c.X, kCoordLimit) && Within(c.Y, kCoordLimit)) {
                    entries.emplace_back(BBox(BPoint(std::min(b.X, c.X), std::min(b.Y, c.Y)),
                                              BPoint(std::max(b.X, c.X), std::max(b.Y, c.Y))),
                                         uint32_t(segs.size()));
                    segs.push_back({b, c});
                }
                b = c;
                prevValid = Within(c.X, kValidLimit) && Within(c.Y, kValidLimit);
            }
        }
        tree = decltype(tree)(entries.begin(), entries.end());
    }

    bool Find(double x, double y, T_POINT2D& out, std::vector<uint32_t>& hits) const
    {
        hits.clear();
        const double r = kDistMax * (1 + 1e-9) + 1e-9;
        tree.query(bgi::intersects(BBox(BPoint(x - r, y - r), BPoint(x + r, y + r))),
                   boost::make_function_output_iterator([&](const BEntry& e) { hits.push_back(e.second); }));
        std::sort(hits.begin(), hits.end());
        double bestVertex = DBL_MAX, bestFoot = DBL_MAX;
        T_POINT2D vertex{}, foot{};
        for (uint32_t h : hits) {
            for (const T_POINT2D& q : {segs[h].first, segs[h].second})
                if (const double d = std::hypot(q.X - x, q.Y - y); d < bestVertex)
                    bestVertex = d, vertex = q;
            T_POINT2D f;
            if (lcOrthogonalIntersection({x, y}, segs[h].first, segs[h].second, f) == LC_FOOT_INSIDE)
                if (const double d = std::hypot(f.X - x, f.Y - y); d < bestFoot)
                    bestFoot = d, foot = f;
        }
        out = bestVertex < kDistMax ? vertex : foot;
        return bestVertex < kDistMax || bestFoot < kDistMax;
    }
};

void FloorAdapt(SMap& map, SAdaptFloor& floor, const std::vector<CEntityPoint*>& ends, double& treeSeconds)
{
    const double t0 = CpuSeconds();
    floor.Build(map);
    treeSeconds = CpuSeconds() - t0;
    CCadManager* m = map.doc.GetCadManager();
    m->LockUpdate();
    auto* group = new TCommandPerformerGroup(cpfDefault, QStringLiteral("floor"));
    std::vector<uint32_t> hits;
    T_POINT2D to;
    for (CEntityPoint* p : ends)
        if (floor.Find(p->GetX(), p->GetY(), to, hits))
            group->Add(new CCmdPointSetPosition(p, to.X, to.Y, p->GetZ()));
    map.doc.AddCommand(group);
    m->UnlockUpdate();
}

std::vector<T_POINT2D> Positions(const std::vector<CEntityPoint*>& ends)
{
    std::vector<T_POINT2D> out;
    for (const CEntityPoint* p : ends)
        out.push_back({p->GetX(), p->GetY()});
    return out;
}

void BM_AdaptProposal(benchmark::State& state)
{
    for (auto _ : state) {
        SMap ours, plain;
        BuildAdaptMap(ours);
        BuildAdaptMap(plain);
        const std::vector<CEntityPoint*> ourEnds = ListEnds(ours), plainEnds = ListEnds(plain);
        const std::vector<T_POINT2D> before = Positions(ourEnds);
        CCatastoObject object(&ours.doc);
        int markers = 0;
        double t0 = CpuSeconds();
        object.AdaptProposalToMapExtract(nullptr, kDistMax, markers);
        const double adapt = CpuSeconds() - t0;
        SAdaptFloor floor;
        double treeSeconds = 0;
        t0 = CpuSeconds();
        FloorAdapt(plain, floor, plainEnds, treeSeconds);
        const double floorTime = CpuSeconds() - t0;
        const std::vector<T_POINT2D> a = Positions(ourEnds), b = Positions(plainEnds);
        int moved = 0;
        bool same = a.size() == b.size() && a.size() == size_t(2 * kRedLineCount);
        for (size_t i = 0; same && i < a.size(); ++i) {
            same = a[i].X == b[i].X && a[i].Y == b[i].Y;
            moved += a[i].X != before[i].X || a[i].Y != before[i].Y;
        }
        if (!same) {
            state.SkipWithError("the adaptation and the floor moved the ends differently");
            break;
        }
        state.counters["ends"] = double(a.size());
        state.counters["moved"] = moved;
        state.counters["adapt_ms"] = adapt * 1000;
        state.counters["floor_ms"] = floorTime * 1000;
        state.counters["floor_tree_ms"] = treeSeconds * 1000;
        state.counters["vs_floor"] = floorTime > 0 ? adapt / floorTime : 0;
    }
}
BENCHMARK(BM_AdaptProposal)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
