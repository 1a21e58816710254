// Hatched parcels in a CAD view: a full redraw into 1920x1080 of a map of 100k closed parcels
// (6-12 vertices), a third hatched with the building pattern and a third with diagonal lines,
// at full extent (the patterns too fine: flat tints) and at 1:500 (the patterns' lines), against
// a bare QPainter loop drawing the same outlines, pattern lines and tints, prepared before timing
// (counter vs_floor). Then single hatches whose outlines cross themselves all over. Each paint and
// its floor take turns over rounds (BENCH_ROUNDS, the order swapped every round): min / median /
// max of the times and ratios.
#include "bench/BenchCpuTime.h"
#include "bench/BenchRounds.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/HatchRegistry.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {
// One paint of the view into img from nothing kept: what a paint after an edit costs.
void PaintAfresh(CGCadView& view, QImage& img)
{
    view.RegenerateAll();
    QPainter p(&img);
    view.Paint(p);
}

constexpr int kW = 1920, kH = 1080;
constexpr int kParcels = 100'000;

struct Map {
    CCadManager m;
    std::vector<std::vector<QPointF>> rings; // drawing units
    std::vector<CEntityHatch*> hatches;      // per parcel, or null
    double side = 0;
};

std::unique_ptr<Map> MakeMap()
{
    auto d = std::make_unique<Map>();
    CBrushSymbolBrevant* building = d->m.ICreateACADBrushSymbol(QStringLiteral("EDIFICATO"));
    CBrushSymbolBrevant* lines = d->m.ICreateACADBrushSymbol(QStringLiteral("DIAG45"));
    const int perRow = int(std::sqrt(double(kParcels)));
    const double cell = 30.0;
    d->side = perRow * cell;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> radius(8, 14), jitter(-0.2, 0.2);
    std::uniform_int_distribution<int> corners(6, 12);
    for (int i = 0; i < kParcels; ++i) {
        const double cx = (i % perRow + 0.5) * cell, cy = (i / perRow + 0.5) * cell;
        const int n = corners(rng);
        auto* pl = new CEntityPLine(&d->m);
        std::vector<QPointF> ring;
        for (int k = 0; k < n; ++k) {
            const double a = (k + 0.5 + jitter(rng)) * 2 * M_PI / n, r = radius(rng);
            ring.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
            pl->AddVertex(gcVERTEXPOS_LAST, ring.back().x(), ring.back().y(), 0);
        }
        pl->SetClosed(true);
        pl->SetPenThick(0);
        CEntityHatch* h = nullptr;
        if (i % 3 != 2) {
            h = new CEntityHatch(&d->m);
            h->AddPath(pl->GetGCADUniqueID(), 0);
            for (const QPointF& q : ring)
                h->AddPathVertex(0, {q.x(), q.y(), 0, 0});
            h->SetBrushSymbol(i % 3 == 0 ? building : lines);
            h->SetACADBrushSymbolScaling(2.0);
            h->SetBrushThick(0);
            h->SetColor(tagCOLORSTRUCT::Rgb(200, 0, 0));
        }
        d->rings.push_back(std::move(ring));
        d->hatches.push_back(h);
    }
    return d;
}

// What the floor draws, in pixels: per parcel its outline, then its hatch's lines or tint.
struct Prepared {
    QVector<QLineF> outline;
    QVector<QLineF> pattern;
    QPolygonF tint;
};

std::vector<Prepared> Prepare(const Map& d, const QTransform& t, IHatchRegistry* reg)
{
    std::vector<Prepared> out(d.rings.size());
    const QRectF screen(-2, -2, kW + 4, kH + 4);
    for (size_t i = 0; i < d.rings.size(); ++i) {
        QPolygonF px;
        for (const QPointF& q : d.rings[i])
            px.append(t.map(q));
        if (!px.boundingRect().intersects(screen))
            continue;
        Prepared& p = out[i];
        for (int k = 0; k < px.size(); ++k)
            p.outline.append(QLineF(px[k], px[(k + 1) % px.size()]));
        if (const CEntityHatch* h = d.hatches[i]) {
            SHatchRenderRequest rq;
            rq.Pattern = reg->FindPattern(h->GetBrushSymbol()->GetHatchPatternName(), nullptr);
            rq.Outline = {px};
            const QPointF o = t.map(QPointF(0, 0)), x1 = t.map(QPointF(1, 0));
            rq.Scale = h->GetACADBrushSymbolScaling() * std::hypot(x1.x() - o.x(), x1.y() - o.y());
            rq.Origin = o;
            rq.YDown = true;
            rq.MinSpacing = 2.0;
            rq.MaxPrimitives = 400000;
            rq.Sink = [&p](const SHatchPrimitive& prim) { p.pattern.append(QLineF(prim.P1, prim.P2)); };
            if (reg->Render(rq) == kHatchTint)
                p.tint = px;
        }
    }
    return out;
}

void Floor(const std::vector<Prepared>& prepared, QImage& img)
{
    img.fill(Qt::white);
    QPainter p(&img);
    QPen black(Qt::black, 0), red(QColor(200, 0, 0), 0);
    black.setCapStyle(Qt::FlatCap);
    red.setCapStyle(Qt::FlatCap);
    QColor tint(200, 0, 0, 110);
    for (const Prepared& q : prepared) {
        if (q.outline.isEmpty())
            continue;
        p.setPen(black);
        p.drawLines(q.outline);
        if (!q.pattern.isEmpty()) {
            p.setPen(red);
            p.drawLines(q.pattern);
        }
        if (!q.tint.isEmpty()) {
            QPainterPath path;
            path.setFillRule(Qt::OddEvenFill);
            path.addPolygon(q.tint);
            path.closeSubpath();
            p.fillPath(path, tint);
        }
    }
}

void Run(benchmark::State& state, bool detail)
{
    gcSetFolder(2, QStringLiteral(GEMRA_PATTERN_FOLDER));
    auto d = MakeMap();
    CGCadView view(&d->m, "BENCH");
    view.SetClientSize(kW, kH);
    if (detail) {
        // 1:500 on a 96 dpi screen: 1920 pixels are 254 m.
        const double w = kW / 96.0 * 0.0254 * 500, h = kH / 96.0 * 0.0254 * 500;
        const double cx = d->side / 2, cy = d->side / 2;
        view.FitWindowEx({cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2});
    } else {
        view.FitAll(0, 0);
    }
    d->m.GetSpatialIndex();
    THatchRegistryRef reg;
    const std::vector<Prepared> prepared = Prepare(*d, view.WorldToPixel(), reg.get());
    QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
    SRoundFigures engine, bare, ratio;
    // every paint once before the rounds: the caches each fills are made here, not in round one
    PaintAfresh(view, img);
    Floor(prepared, img);
    for (auto _ : state) {
        for (int round = 0, rounds = BenchRounds(); round < rounds; ++round) {
            double e = 0, b = 0;
            InTurns(
                round,
                [&] {
                    const double t0 = CpuSeconds();
                    PaintAfresh(view, img);
                    e = CpuSeconds() - t0;
                },
                [&] {
                    const double t0 = CpuSeconds();
                    Floor(prepared, img);
                    b = CpuSeconds() - t0;
                });
            engine.Add(e * 1e3);
            bare.Add(b * 1e3);
            ratio.Add(b > 0 ? e / b : 0);
        }
    }
    const char* what = detail ? "at 1:500" : "at full extent";
    std::printf("hatched map %s:\n", what);
    ReportRounds(state, "paint_ms", engine, "  paint", " ms");
    ReportRounds(state, "floor_ms", bare, "  floor", " ms");
    ReportRounds(state, "vs_floor", ratio, "  paint against the floor", "x");
    state.counters["vs_floor"] = ratio.Median();
}

void BM_HatchedMapFullExtent(benchmark::State& s)
{
    Run(s, false);
}
void BM_HatchedMap1to500(benchmark::State& s)
{
    Run(s, true);
}

// A star of n corners whose sides jump nearly half the circle (each crosses almost every other),
// or with step 1 the plain polygon of the same corners.
std::vector<QPointF> Star(int n, int step, QPointF centre, double radius)
{
    std::vector<QPointF> out;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * double((int64_t(k) * step) % n) / n;
        out.emplace_back(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a));
    }
    return out;
}

// One paint of a view of hatches whose outlines cross themselves (range(0) corners a star;
// range(1) stars in one hatch, combined by fill mode 1 when two), against a bare QPainter filling
// plain polygons of the same corners in the same places (counter vs_floor), and against the view
// painting a hatch of those plain polygons (counter vs_plain_hatch: the same drawing work less
// the crossings).
void BM_SelfCrossingHatch(benchmark::State& state)
{
    const int n = int(state.range(0)), paths = int(state.range(1));
    CCadManager m, pm;
    auto* h = new CEntityHatch(&m);
    auto* ph = new CEntityHatch(&pm);
    std::vector<QPolygonF> plain;
    for (int i = 0; i < paths; ++i) {
        const QPointF centre(60.0 * i, 20.0 * i);
        h->AddPath(0, 0);
        for (const QPointF& q : Star(n, (n - 1) / 2, centre, 100))
            h->AddPathVertex(i, {q.x(), q.y(), 0, 0});
        const std::vector<QPointF> ring = Star(n, 1, centre, 100);
        plain.emplace_back(QPolygonF(ring.begin(), ring.end()));
        ph->AddPath(0, 0);
        for (const QPointF& q : ring)
            ph->AddPathVertex(i, {q.x(), q.y(), 0, 0});
    }
    for (CEntityHatch* e : {h, ph}) {
        e->SetHatchFillMode(paths > 1 ? 1 : 0);
        e->SetColor(tagCOLORSTRUCT::Rgb(200, 0, 0));
    }
    CGCadView view(&m, "BENCH"), plainView(&pm, "BENCH");
    for (CGCadView* v : {&view, &plainView}) {
        v->SetClientSize(kW, kH);
        v->FitAll(10, 10);
    }
    const QTransform t = view.WorldToPixel();
    for (QPolygonF& ring : plain)
        ring = t.map(ring);
    QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
    auto timed = [](auto&& paint) {
        const double t0 = CpuSeconds();
        paint();
        return CpuSeconds() - t0;
    };
    SRoundFigures engine, bare, plainHatch, vsFloor, vsPlain;
    // every paint once before the rounds: the caches each fills are made here, not in round one
    PaintAfresh(view, img);
    PaintAfresh(plainView, img);
    for (auto _ : state) {
        for (int round = 0, rounds = BenchRounds(); round < rounds; ++round) {
            double e = 0, b = 0, ph = 0;
            // the hatch first in even rounds, the two floors first in odd ones
            InTurns(
                round, [&] { e = timed([&] { PaintAfresh(view, img); }); },
                [&] {
                    ph = timed([&] { PaintAfresh(plainView, img); });
                    b = timed([&] {
                        img.fill(Qt::white);
                        QPainter p(&img);
                        QPainterPath path;
                        path.setFillRule(Qt::OddEvenFill);
                        for (const QPolygonF& ring : plain)
                            path.addPolygon(ring), path.closeSubpath();
                        p.fillPath(path, QColor(200, 0, 0));
                    });
                });
            engine.Add(e * 1e3);
            bare.Add(b * 1e3);
            plainHatch.Add(ph * 1e3);
            vsFloor.Add(b > 0 ? e / b : 0);
            vsPlain.Add(ph > 0 ? e / ph : 0);
        }
    }
    std::printf("self-crossing hatch, %d corners, %d path(s):\n", n, paths);
    ReportRounds(state, "paint_ms", engine, "  paint", " ms");
    ReportRounds(state, "floor_ms", bare, "  floor", " ms");
    ReportRounds(state, "plain_hatch_ms", plainHatch, "  plain hatch", " ms");
    ReportRounds(state, "vs_floor", vsFloor, "  paint against the floor", "x");
    ReportRounds(state, "vs_plain_hatch", vsPlain, "  paint against the plain hatch", "x");
    state.counters["vs_floor"] = vsFloor.Median();
    state.counters["vs_plain_hatch"] = vsPlain.Median();
}
} // namespace

BENCHMARK(BM_HatchedMapFullExtent)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HatchedMap1to500)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelfCrossingHatch)
    ->Args({2001, 1})
    ->Args({20001, 1})
    ->Args({2001, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The floors draw on one thread: so do the views (the multithreaded drawing is off).
    gcSetGlobalOption(2, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
