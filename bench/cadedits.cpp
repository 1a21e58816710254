// Cutting 100,000 selected two-vertex polylines (random in a 10 km square, about three crossings
// each) at their mutual crossings, sources deleted, in one undo step. The floor, measured in the
// same run, does the same work plainly: an R-tree of the segments, each segment's crossings found
// with the same primitives and tolerances and sorted along it, the same pieces made and the
// sources deleted in one step. "vs_floor" is the run's time over the floor's (aim 1.5); the bench
// fails when the two make a different number of pieces.
#include "app/core/LangSupport.h"
#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/geometry/GeometryPrimitives.h"
#include "platform/geometry/PlaneGeometry.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using TPt = bg::model::point<double, 2, bg::cs::cartesian>;
using TBox = bg::model::box<TPt>;
using TValue = std::pair<TBox, size_t>;

constexpr int kLines = 100000;
constexpr double kSide = 10000;
constexpr double kLength = 68.6; // about three crossings a line

std::unique_ptr<CDocument> MakeJob()
{
    auto doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
    doc->CreateCadManager(nullptr);
    CCadManager* m = doc->GetCadManager();
    std::mt19937_64 rng(59);
    std::uniform_real_distribution<double> at(0, kSide), turn(0, 6.283185307179586);
    m->LockUpdate();
    for (int i = 0; i < kLines; ++i) {
        const double x = at(rng), y = at(rng), a = turn(rng);
        auto* p = new CEntityPLine(m);
        p->AddVertex(gcVERTEXPOS_LAST, x, y, 100.0);
        p->AddVertex(gcVERTEXPOS_LAST, x + kLength * std::cos(a), y + kLength * std::sin(a), 101.0);
        p->AutoCreateEUID();
        p->SetSelected(true, false);
    }
    m->UnlockUpdate();
    return doc;
}

int CountPLines(CCadManager* m)
{
    int n = 0;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        n += e->GetObjectID() == ECadObjType::PLine;
    return n;
}

double Seconds(std::chrono::steady_clock::time_point a)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// The plain way: the same pieces with the same primitives, one R-tree query per segment.
void PlainCut(CDocument* doc)
{
    CCadManager* m = doc->GetCadManager();
    struct SSeg {
        CEntityPLine* P;
        T_POINT3D A, B;
    };
    std::vector<SSeg> segs;
    std::vector<TValue> boxes;
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
        auto* p = static_cast<CEntityPLine*>(e);
        const CCadVertex* a = p->VertexAt(0);
        const CCadVertex* b = a->Next;
        segs.push_back({p, {a->X, a->Y, a->Z}, {b->X, b->Y, b->Z}});
        boxes.push_back({TBox(TPt(std::min(a->X, b->X) - 0.001, std::min(a->Y, b->Y) - 0.001),
                              TPt(std::max(a->X, b->X) + 0.001, std::max(a->Y, b->Y) + 0.001)),
                         segs.size() - 1});
    }
    bgi::rtree<TValue, bgi::rstar<16>> tree(boxes.begin(), boxes.end());
    m->LockUpdate();
    auto group = std::make_unique<TCommandPerformerGroup>(0x33, doc->GetUndoName(3053));
    std::vector<TValue> hits;
    CGhostPLine found, piece;
    for (size_t i = 0; i < segs.size(); ++i) {
        const SSeg& s = segs[i];
        hits.clear();
        tree.query(bgi::intersects(boxes[i].first), std::back_inserter(hits));
        std::sort(hits.begin(), hits.end(), [](const TValue& x, const TValue& y) { return x.second < y.second; });
        found.Clear();
        T_STRAIGHTLINE l1, l2;
        const T_POINT2D a{s.A.X, s.A.Y}, b{s.B.X, s.B.Y};
        lcCalcStraightLine(a, b, l1);
        for (const TValue& h : hits) {
            if (h.second == i)
                continue;
            const SSeg& o = segs[h.second];
            const T_POINT2D c{o.A.X, o.A.Y}, d{o.B.X, o.B.Y};
            T_POINT2D x;
            if (lcCalcStraightLine(c, d, l2) && lcCalcSLIntersection(l1, l2, x) == 0 && lcCheckPtInRectEx(a, b, x, 0.001) &&
                lcCheckPtInRectEx(c, d, x, 0.001))
                found.AddVertex(x.X, x.Y, InterpolateElevationOnSegment(a, b, x, s.A.Z, s.B.Z));
        }
        found.SortByDist(a.X, a.Y);
        piece.Clear();
        piece.AddVertex(s.A.X, s.A.Y, s.A.Z);
        auto makePiece = [&] {
            const auto* v0 = piece.VertexAt(0);
            const auto* v1 = piece.VertexAt(1);
            if (v1 && (std::fabs(v0->X - v1->X) >= 0.0001 || std::fabs(v0->Y - v1->Y) >= 0.0001))
                doc->CreatePLineFromGhost(group.get(), &piece, false, false, nullptr, s.P, false, false, false, nullptr,
                                          nullptr, nullptr);
        };
        for (const auto& x : found.Vertices()) {
            piece.AddVertex(x.X, x.Y, x.Z);
            makePiece();
            piece.Clear();
            piece.AddVertex(x.X, x.Y, x.Z);
        }
        piece.AddVertex(s.B.X, s.B.Y, s.B.Z);
        makePiece();
        doc->AddEntityDeleteCommands(group.get(), s.P, true);
    }
    doc->AddCommand(group.release());
    m->UnlockUpdate();
}

void BM_TrimPLines(benchmark::State& state)
{
    double run = 1e300, floor = 1e300;
    int runPieces = 0, floorPieces = 0;
    for (auto _ : state) {
        // Each way twice, alternating, the best of each kept: the first documents take their
        // memory fresh from the system, the later ones reuse it.
        for (int round = 0; round < 2; ++round) {
            {
                std::unique_ptr<CDocument> doc = MakeJob();
                const auto t = std::chrono::steady_clock::now();
                PlainCut(doc.get());
                floor = std::min(floor, Seconds(t));
                floorPieces = CountPLines(doc->GetCadManager());
            }
            {
                std::unique_ptr<CDocument> doc = MakeJob();
                const auto t = std::chrono::steady_clock::now();
                doc->TrimPLines(nullptr, true, 1, 0, nullptr);
                run = std::min(run, Seconds(t));
                runPieces = CountPLines(doc->GetCadManager());
            }
        }
    }
    if (runPieces != floorPieces) {
        state.SkipWithError("the cut and the floor made different pieces");
        return;
    }
    state.counters["pieces"] = runPieces;
    state.counters["run_s"] = run;
    state.counters["floor_s"] = floor;
    state.counters["vs_floor"] = floor > 0 ? run / floor : 0;
}
BENCHMARK(BM_TrimPLines)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char** argv)
{
    // The undo step's name comes from the message file beside the program.
    LoadMessageFile(QStringLiteral(GEMRA_BENCH_LANG), 1040);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
