// The line-network cuts of parcel processing on a map of about 100,000 parcels (a jittered grid
// near E 500,000 N 5,000,000; coded corner points, pen 201, parcel data) crossed by 200 red lines.
// BM_NetworkCuts times the collectors as processing calls them (each red segment against the map
// extract, each map segment against the red lines) against a floor in the same run: a
// Boost.Geometry R-tree of the same segments, one query per segment and the same exact test of
// every candidate pair, the same crossings out (deduplicated and ordered alike). The bench fails
// when the two disagree. Counter vs_floor (aim: within 3).

#include "bench/BenchCpuTime.h"
#include "bench/BenchProgram.h"
#include "cadastre/CatastoObject.h"
#include "cadastre/LineNetwork.h"
#include "cadastre/ParcelData.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/PropertyValue.h"
#include "platform/geometry/GeometryPrimitives.h"
#include "platform/geometry/PlaneGeometry.h"
#include "tests/cadastre/MapGrid.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BEntry = std::pair<BBox, uint32_t>; // index into the segment table

constexpr int kGrid = 316;     // 316 x 316 = 99,856 parcels
constexpr int kRedLines = 200;
constexpr double kOriginX = 500000, kOriginY = 5000000, kCell = 10;
// The collectors' tolerances.
constexpr double kSharedEndTol = 0.00001, kCrossingTol = 0.001, kSplitTol = 0.0001;

struct SMap {
    CDocument doc{nullptr, nullptr, nullptr, 1};
    CDrawing* extract = nullptr;
    CDrawing* proposal = nullptr;
};

void BuildMap(SMap& map)
{
    map.doc.CreateCadManager(nullptr);
    CCadManager* m = map.doc.GetCadManager();
    m->LockUpdate();
    map.extract = MakeCadastreDrawing(m, kDrawingEstratto);
    map.proposal = MakeCadastreDrawing(m, kDrawingProposta);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> jitter(-2.0, 2.0);
    BuildParcelGrid(m, map.extract, kGrid, kOriginX, kOriginY, kCell, [&] { return jitter(rng); });
    // Red lines across the middles of rows spread over the map, slightly tilted.
    for (int k = 0; k < kRedLines; ++k) {
        const double row = (k + 0.5) * kGrid / kRedLines;
        const double y = kOriginY + row * kCell;
        AddRedLine(m, map.proposal, kOriginX - 5, y, kOriginX + kGrid * kCell + 5, y + 0.7);
    }
    m->UnlockUpdate();
}

// What processing asks of the collectors in its first two steps.
struct SCuts {
    size_t points = 0;
    double sum = 0;
    bool operator==(const SCuts& o) const { return points == o.points && std::fabs(sum - o.sum) < 1e-3; }
};

void Add(SCuts& c, const TPointList& pts)
{
    c.points += pts.size();
    for (const T_POINT3D& p : pts)
        c.sum += (p.X - kOriginX) + (p.Y - kOriginY);
}

bool Usable(double v)
{
    return std::isfinite(v) && std::fabs(v) <= 1e45 && !IsUndefinedReal(v);
}

template <class F> void EachSegment(CCadManager* m, CDrawing* d, F&& f)
{
    for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::PLine); e; e = m->NextEntityObjByType(e, EWalkClass::PLine))
        if (e->GetObjectID() == ECadObjType::PLine && e->GetDrawing() == d && IsProcessablePolyline(e)) {
            auto* p = static_cast<CEntityPLine*>(e);
            WalkPLineSegments(p, [&](const SVertex& s, const SVertex& v) {
                if (Usable(s.X) && Usable(s.Y) && Usable(v.X) && Usable(v.Y))
                    f(p, s, v);
                return true;
            });
        }
}

SCuts CollectorCuts(SMap& map)
{
    CCadManager* m = map.doc.GetCadManager();
    SCuts c;
    TPointList out;
    EachSegment(m, map.proposal, [&](CEntityPLine* p, const SVertex& s, const SVertex& v) {
        if (!IsRedSegment(p, v))
            return;
        out.clear();
        CollectCrossingPoints(m, map.extract, out, {v.X, v.Y, v.Z}, {s.X, s.Y, s.Z});
        Add(c, out);
    });
    EachSegment(m, map.extract, [&](CEntityPLine*, const SVertex& s, const SVertex& v) {
        out.clear();
        CollectRedLineSplitPoints(m, map.proposal, out, {v.X, v.Y, v.Z}, {s.X, s.Y, s.Z});
        Add(c, out);
    });
    return c;
}

// The floor's segment table: the map's segments and the red ones, in drawing order.
struct SSeg {
    T_POINT2D a, b;
};
struct SFloor {
    std::vector<SSeg> mapSegs, redSegs;
    bgi::rtree<BEntry, bgi::quadratic<16>> mapTree, redTree;
};

void BuildFloor(SMap& map, SFloor& f)
{
    CCadManager* m = map.doc.GetCadManager();
    auto box = [](const SSeg& s) {
        return BBox(BPoint(std::min(s.a.X, s.b.X), std::min(s.a.Y, s.b.Y)),
                    BPoint(std::max(s.a.X, s.b.X), std::max(s.a.Y, s.b.Y)));
    };
    std::vector<BEntry> entries;
    EachSegment(m, map.extract, [&](CEntityPLine*, const SVertex& s, const SVertex& v) {
        f.mapSegs.push_back({{s.X, s.Y}, {v.X, v.Y}});
        entries.emplace_back(box(f.mapSegs.back()), uint32_t(f.mapSegs.size() - 1));
    });
    f.mapTree = decltype(f.mapTree)(entries.begin(), entries.end());
    entries.clear();
    EachSegment(m, map.proposal, [&](CEntityPLine* p, const SVertex& s, const SVertex& v) {
        if (!IsRedSegment(p, v))
            return;
        f.redSegs.push_back({{s.X, s.Y}, {v.X, v.Y}});
        entries.emplace_back(box(f.redSegs.back()), uint32_t(f.redSegs.size() - 1));
    });
    f.redTree = decltype(f.redTree)(entries.begin(), entries.end());
}

// One query segment S-E against a tree: the collectors' test of every candidate, their
// deduplication and their order from S.
void FloorQuery(const SFloor& f, bool crossing, const T_POINT2D& S, const T_POINT2D& E, TPointList& out,
                std::vector<uint32_t>& hits)
{
    const double tol = crossing ? kCrossingTol : kSplitTol;
    out.clear();
    if (!crossing)
        out.push_back({S.X, S.Y, 0});
    T_STRAIGHTLINE l;
    if (!lcCalcStraightLine(S, E, l))
        return;
    const auto& tree = crossing ? f.mapTree : f.redTree;
    const auto& segs = crossing ? f.mapSegs : f.redSegs;
    hits.clear();
    const BBox q(BPoint(std::min(S.X, E.X) - tol, std::min(S.Y, E.Y) - tol),
                 BPoint(std::max(S.X, E.X) + tol, std::max(S.Y, E.Y) + tol));
    tree.query(bgi::intersects(q), boost::make_function_output_iterator([&](const BEntry& e) {
                   hits.push_back(e.second);
               }));
    std::sort(hits.begin(), hits.end()); // drawing order
    for (uint32_t h : hits) {
        const T_POINT2D A = segs[h].a, B = segs[h].b;
        if (PointsEqual2D(A, S, kSharedEndTol) || PointsEqual2D(B, E, kSharedEndTol) ||
            PointsEqual2D(A, E, kSharedEndTol) || PointsEqual2D(B, S, kSharedEndTol))
            continue;
        T_STRAIGHTLINE ml;
        if (!lcCalcStraightLine(A, B, ml))
            continue;
        T_POINT2D x;
        if (lcCalcSLIntersection(l, ml, x) != 0)
            continue;
        if (crossing && (PointsEqual2D(x, A, kCrossingTol) || PointsEqual2D(x, B, kCrossingTol) ||
                         PointsEqual2D(x, E, kCrossingTol) || PointsEqual2D(x, S, kCrossingTol)))
            continue;
        if (!lcCheckPtInRectEx(S, E, x, tol) || !lcCheckPtInRectEx(A, B, x, tol))
            continue;
        bool seen = false;
        for (size_t i = 0; i < out.size() && !seen; ++i)
            seen = PointsEqual2D({out[i].X, out[i].Y}, x, tol);
        if (!seen)
            out.push_back({x.X, x.Y, UNDEFINED_REAL});
    }
    if (!crossing)
        out.push_back({E.X, E.Y, 0});
    std::stable_sort(out.begin(), out.end(), [&](const T_POINT3D& a, const T_POINT3D& b) {
        return lcCalcSqrtDistance(S, {a.X, a.Y}) < lcCalcSqrtDistance(S, {b.X, b.Y});
    });
}

SCuts FloorCuts(const SFloor& f)
{
    SCuts c;
    TPointList out;
    std::vector<uint32_t> hits;
    for (const SSeg& s : f.redSegs) {
        FloorQuery(f, true, s.a, s.b, out, hits);
        Add(c, out);
    }
    for (const SSeg& s : f.mapSegs) {
        FloorQuery(f, false, s.a, s.b, out, hits);
        Add(c, out);
    }
    return c;
}

void BM_NetworkCuts(benchmark::State& state)
{
    SMap map;
    BuildMap(map);
    SFloor floor;
    BuildFloor(map, floor);
    for (auto _ : state) {
        SCuts ours, plain;
        double t0 = CpuSeconds();
        ours = CollectorCuts(map);
        const double collectors = CpuSeconds() - t0;
        t0 = CpuSeconds();
        plain = FloorCuts(floor);
        const double floorTime = CpuSeconds() - t0;
        if (!(ours == plain)) {
            state.SkipWithError("the collectors and the floor found different crossings");
            break;
        }
        state.counters["crossings"] = double(ours.points);
        state.counters["collectors_ms"] = collectors * 1000;
        state.counters["floor_ms"] = floorTime * 1000;
        state.counters["vs_floor"] = floorTime > 0 ? collectors / floorTime : 0;
    }
}
BENCHMARK(BM_NetworkCuts)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
