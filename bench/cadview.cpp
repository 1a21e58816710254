// CAD views on big drawings, each against a floor measured in the same run:
// - full redraw and a 32-pixel pan of 1M points (8-pixel crosses) and of 100k ten-vertex
//   polylines into a 1920x1080 image, against a bare QPainter loop drawing the same primitives
//   from plain arrays (counter vs_bare); the bare pan draws only the primitives of the strip that
//   came into view, found in columns of the drawing made beforehand, as the view finds them in
//   its spatial index;
// - full redraw of a 1M-triangle TIN with its sides, against the same sides drawn from plain
//   arrays, and of a 10M-point cloud drawn one point in five, against drawPoints of those 2M
//   points from plain arrays (counter vs_bare);
// - FindNearestEntityObj and a SelectEntityByRect of about 1,000 entities at 1M entities,
//   against the same at 1,000 entities (counter vs_1k).
// The drawings' rounds take turns with their floors (the order swapped every round) and print
// min / median / max of the ratio.
#include "bench/BenchCpuTime.h"
#include "bench/BenchRounds.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/GCadView.h"
#include "platform/com/SmartRef.h"
#include "platform/tin/TinMesh.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {
constexpr int kW = 1920, kH = 1080;

struct Drawing {
    CCadManager m;
    std::vector<QPointF> pts;              // the points, as the bare loop gets them
    std::vector<std::vector<QPointF>> pls; // the polylines, likewise
    std::vector<QLineF> sides;             // a TIN's sides, in drawing coordinates
    std::vector<QPointF> dots;             // the cloud's points drawn, likewise
};

std::unique_ptr<Drawing> Points(int n, double side)
{
    auto d = std::make_unique<Drawing>();
    // The default symbol (a cross of 2 mm) at 8 pixels on a 96 dpi screen.
    d->m.SetPointSymbolSizeScale(8.0 / 96 * 25400 / CEntityPoint::kDefaultSymbolSize);
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0, side);
    for (int i = 0; i < n; ++i) {
        auto* p = new CEntityPoint(&d->m);
        const double x = u(rng), y = u(rng);
        p->SetXYZ(x, y, 0);
        d->pts.emplace_back(x, y);
    }
    return d;
}

std::unique_ptr<Drawing> PLines(int n, double side)
{
    auto d = std::make_unique<Drawing>();
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(0, side), step(-side / 200, side / 200);
    for (int i = 0; i < n; ++i) {
        auto* l = new CEntityPLine(&d->m);
        double x = u(rng), y = u(rng);
        std::vector<QPointF> v;
        for (int k = 0; k < 10; ++k) {
            l->AddVertex(gcVERTEXPOS_LAST, x, y, 0);
            v.emplace_back(x, y);
            x += step(rng);
            y += step(rng);
        }
        d->pls.push_back(std::move(v));
    }
    return d;
}

std::unique_ptr<Drawing> Tin(int vertices, double side)
{
    auto d = std::make_unique<Drawing>();
    auto* t = new CEntityTriangles(&d->m, 7);
    t->AutoCreateEUID();
    t->SetColor(tagCOLORSTRUCT::Rgb(0, 0, 0));
    t->SetHiliteConstraints(false);
    TSmartRef<ITrgManager> mgr;
    GetTDIObject(mgr.Put());
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(0, side);
    for (int i = 0; i < vertices; ++i) {
        STrgInputVertex v;
        v.x = u(rng), v.y = u(rng), v.z = 100 + v.x * 0.01;
        mgr->AddVertex(&v);
    }
    mgr->Triangulate(nullptr, nullptr);
    t->SetTRGManagerObject(mgr.Get());
    const tin::CTinMesh* mesh = mgr->Mesh();
    for (uint32_t tr = 0; tr < mesh->TriangleSlots(); ++tr) {
        if (!mesh->TriangleAlive(tr))
            continue;
        for (int i = 0; i < 3; ++i)
            if (mesh->IsCanonicalSide(3 * tr + i)) {
                const tin::SVertex& a = mesh->Vertex(mesh->Corner(tr, (i + 1) % 3));
                const tin::SVertex& b = mesh->Vertex(mesh->Corner(tr, (i + 2) % 3));
                d->sides.emplace_back(a.x, a.y, b.x, b.y);
            }
    }
    return d;
}

std::unique_ptr<Drawing> Cloud(int points, double side)
{
    auto d = std::make_unique<Drawing>();
    auto* c = new CEntityPointCloud(&d->m);
    c->AutoCreateEUID();
    c->SetColor(tagCOLORSTRUCT::Rgb(0, 0, 0));
    c->SetDrawOnePointAnyX(5);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, side);
    std::vector<tin::SCloudPoint> block;
    block.reserve(1 << 16);
    for (int i = 0; i < points; ++i) {
        block.push_back({u(rng), u(rng), 50.0, -1});
        if (block.size() == block.capacity()) {
            c->AddPoints(block.data(), block.size());
            block.clear();
        }
    }
    c->AddPoints(block.data(), block.size());
    for (uint64_t i = 0; i < c->GetPointCount(); i += 5) {
        tin::SCloudPoint p;
        c->Store().GetPoint(i, p);
        d->dots.emplace_back(p.x, p.y);
    }
    return d;
}

// The floor: the same primitives, mapped and drawn straight from arrays with the view's pen (a
// hairline with flat ends), so that it paints the pixels the view paints.
void Bare(const Drawing& d, const QTransform& t, QImage& img)
{
    img.fill(Qt::white);
    QPainter p(&img);
    QPen pen(Qt::black, 0);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    QVector<QLineF> lines;
    lines.reserve(8192);
    auto flush = [&] {
        p.drawLines(lines);
        lines.clear();
    };
    for (const QPointF& w : d.pts) {
        const QPointF c = t.map(w);
        lines.append(QLineF(c.x() - 4, c.y(), c.x() + 4, c.y()));
        lines.append(QLineF(c.x(), c.y() + 4, c.x(), c.y() - 4));
        if (lines.size() >= 8192)
            flush();
    }
    for (const auto& pl : d.pls) {
        for (size_t k = 1; k < pl.size(); ++k)
            lines.append(QLineF(t.map(pl[k - 1]), t.map(pl[k])));
        if (lines.size() >= 8192)
            flush();
    }
    for (const QLineF& l : d.sides) {
        lines.append(QLineF(t.map(l.p1()), t.map(l.p2())));
        if (lines.size() >= 8192)
            flush();
    }
    flush();
    if (!d.dots.empty()) {
        QVector<QPointF> mapped;
        mapped.reserve(qsizetype(d.dots.size()));
        for (const QPointF& w : d.dots)
            mapped.append(t.map(w));
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        p.drawPoints(mapped.constData(), int(mapped.size()));
    }
}

// The floor's own index for a pan: the drawing's x range cut into columns, each listing the
// points in it and the polylines that reach into it.
struct Columns {
    double x0 = 0, width = 1;
    std::vector<std::vector<QPointF>> pts;
    std::vector<std::vector<uint32_t>> pls;
    mutable std::vector<uint32_t> stamp; // a polyline drawn in this strip already
    mutable uint32_t round = 0;
    int Of(double x) const { return std::clamp(int((x - x0) / width), 0, int(pts.size()) - 1); }
};

Columns MakeColumns(const Drawing& d, int count)
{
    Columns c;
    double lo = 1e300, hi = -1e300;
    for (const QPointF& p : d.pts)
        lo = std::min(lo, p.x()), hi = std::max(hi, p.x());
    for (const auto& pl : d.pls)
        for (const QPointF& p : pl)
            lo = std::min(lo, p.x()), hi = std::max(hi, p.x());
    c.x0 = lo;
    c.width = std::max(hi - lo, 1e-9) / count;
    c.pts.resize(size_t(count));
    c.pls.resize(size_t(count));
    for (const QPointF& p : d.pts)
        c.pts[size_t(c.Of(p.x()))].push_back(p);
    for (uint32_t i = 0; i < d.pls.size(); ++i) {
        double a = 1e300, b = -1e300;
        for (const QPointF& p : d.pls[i])
            a = std::min(a, p.x()), b = std::max(b, p.x());
        for (int k = c.Of(a); k <= c.Of(b); ++k)
            c.pls[size_t(k)].push_back(i);
    }
    c.stamp.assign(d.pls.size(), 0);
    return c;
}

// The bare pan: the strip of pixels [0, 32) drawn from the columns it covers (a cross's half
// width besides), the rest left to the clip.
void BareStrip(const Drawing& d, const Columns& c, const QTransform& t, QImage& strip)
{
    strip.fill(Qt::white);
    QPainter p(&strip);
    QPen pen(Qt::black, 0);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    const QTransform inv = t.inverted();
    const double wa = inv.map(QPointF(-5, 0)).x(), wb = inv.map(QPointF(strip.width() + 5, 0)).x();
    const int k0 = c.Of(std::min(wa, wb)), k1 = c.Of(std::max(wa, wb));
    ++c.round;
    QVector<QLineF> lines;
    lines.reserve(8192);
    auto flush = [&] {
        p.drawLines(lines);
        lines.clear();
    };
    for (int k = k0; k <= k1; ++k) {
        for (const QPointF& w : c.pts[size_t(k)]) {
            const QPointF m = t.map(w);
            lines.append(QLineF(m.x() - 4, m.y(), m.x() + 4, m.y()));
            lines.append(QLineF(m.x(), m.y() + 4, m.x(), m.y() - 4));
            if (lines.size() >= 8192)
                flush();
        }
        for (uint32_t i : c.pls[size_t(k)]) {
            if (c.stamp[i] == c.round)
                continue;
            c.stamp[i] = c.round;
            const auto& pl = d.pls[i];
            for (size_t j = 1; j < pl.size(); ++j)
                lines.append(QLineF(t.map(pl[j - 1]), t.map(pl[j])));
            if (lines.size() >= 8192)
                flush();
        }
    }
    flush();
}

void RunDraw(benchmark::State& state, std::unique_ptr<Drawing> d, bool pan)
{
    CGCadView view(&d->m, "BENCH");
    view.SetClientSize(kW, kH);
    view.FitAll(0, 0);
    QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
    QImage strip(32, kH, QImage::Format_ARGB32_Premultiplied);
    d->m.GetSpatialIndex();
    const Columns columns = pan ? MakeColumns(*d, 4096) : Columns{};
    {
        // A pan follows a drawn view (and a redraw replaces one).
        QPainter p(&img);
        view.Paint(p);
    }
    auto engine = [&] {
        const double t0 = CpuSeconds();
        if (pan) {
            view.StartPan();
            view.ScrollTo(32, 0);
            view.EndPan();
        } else {
            view.RegenerateAll();
        }
        QPainter p(&img);
        view.Paint(p);
        p.end();
        return CpuSeconds() - t0;
    };
    auto bare = [&] {
        const double t0 = CpuSeconds();
        if (pan)
            BareStrip(*d, columns, view.WorldToPixel(), strip);
        else
            Bare(*d, view.WorldToPixel(), img);
        return CpuSeconds() - t0;
    };
    SRoundFigures ratio;
    for (auto _ : state) {
        for (int round = 0, rounds = BenchRounds(); round < rounds; ++round) {
            double e = 0, b = 0;
            InTurns(round, [&] { e = engine(); }, [&] { b = bare(); });
            ratio.Add(b > 0 ? e / b : 0);
        }
    }
    state.counters["vs_bare"] = ratio.Median();
    ReportRounds(state, "vs_bare", ratio, pan ? "pan against the bare strip" : "redraw against the bare loop", "x");
}

void BM_RedrawPoints(benchmark::State& s)
{
    RunDraw(s, Points(1'000'000, 10000), false);
}
void BM_PanPoints(benchmark::State& s)
{
    RunDraw(s, Points(1'000'000, 10000), true);
}
void BM_RedrawPLines(benchmark::State& s)
{
    RunDraw(s, PLines(100'000, 10000), false);
}
void BM_PanPLines(benchmark::State& s)
{
    RunDraw(s, PLines(100'000, 10000), true);
}

// The multithreaded drawing of the CAD options: the same redraw in bands on several threads
// against one thread, by the wall clock (the work is spread, not saved). vs_one_thread below 1 is
// what a user gains in waiting.
void BM_RedrawPointsBanded(benchmark::State& state)
{
    auto d = Points(1'000'000, 10000);
    CGCadView view(&d->m, "BENCH");
    view.SetClientSize(kW, kH);
    view.FitAll(0, 0);
    d->m.GetSpatialIndex();
    QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
    auto redraw = [&](bool banded) {
        gcSetGlobalOption(2, banded ? 1 : 0);
        const auto t0 = std::chrono::steady_clock::now();
        view.RegenerateAll();
        QPainter p(&img);
        view.Paint(p);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    double one = 0, banded = 0;
    for (auto _ : state) {
        one += redraw(false);
        banded += redraw(true);
    }
    state.counters["bands"] = view.GetLastRenderBands();
    gcSetGlobalOption(2, 0);
    state.counters["vs_one_thread"] = one > 0 ? banded / one : 0;
}

void BM_RedrawTin(benchmark::State& s)
{
    // About 500k vertices make 1M triangles and 1.5M sides.
    RunDraw(s, Tin(500'000, 10000), false);
}
void BM_RedrawCloud(benchmark::State& s)
{
    RunDraw(s, Cloud(10'000'000, 10000), false);
}

// Queries on a drawing of n points spread so that a fixed-size rectangle holds about 1,000.
double QueryCost(int n, int rounds)
{
    const double side = std::sqrt(double(n)) * 10; // one point per 100 square units
    auto d = Points(n, side);
    d->m.GetSpatialIndex();
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, side - 320);
    double t = 0;
    int selected = 0;
    for (int r = 0; r < rounds; ++r) {
        const double x = u(rng), y = u(rng);
        const double t0 = CpuSeconds();
        benchmark::DoNotOptimize(d->m.FindNearestEntityObj(x, y, 20));
        const T_POINT2D rect[4] = {{x, y}, {x + 316, y}, {x + 316, y + 316}, {x, y + 316}};
        selected += d->m.SelectEntityByRect(rect, 4, EPickMask::All, true, true);
        d->m.UnselectAllEntity();
        t += CpuSeconds() - t0;
    }
    benchmark::DoNotOptimize(selected);
    return t / rounds;
}

void BM_Queries(benchmark::State& state)
{
    double big = 0, small = 0;
    for (auto _ : state) {
        big = QueryCost(1'000'000, 50);
        small = QueryCost(1'000, 50);
    }
    state.counters["vs_1k"] = small > 0 ? big / small : 0;
}
} // namespace

BENCHMARK(BM_RedrawPoints)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanPoints)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawPLines)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanPLines)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawPointsBanded)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawTin)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawCloud)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Queries)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The floors draw on one thread: so do the views (the multithreaded drawing is off).
    gcSetGlobalOption(2, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
