// The line-network cuts of parcel processing on a map of about 100,000 parcels (a jittered grid
// near E 500,000 N 5,000,000; coded corner points, pen 201, parcel data) crossed by 200 red lines.
// BM_NetworkCuts times the collectors as processing calls them (each red segment against the map
// extract, each map segment against the red lines) against a floor in the same run: a
// Boost.Geometry R-tree of the same segments, one query per segment and the same exact test of
// every candidate pair, the same crossings out (deduplicated and ordered alike). The bench fails
// when the two disagree. Counter vs_floor (aim: within 3).
// BM_ElaborateProposal times the whole processing (Catasto > Elabora) against a floor that does the
// same work on an identical map: the R-tree cuts above, the same graph and faces, the mother
// parcel of each face through an R-tree of the map's parcel boxes, and the same points, vertices,
// parcels, data and labels made by the document's creation operations in one group. Fails when the
// two proposals differ. Counter vs_floor (aim: within 2).

#include "bench/BenchCpuTime.h"
#include "bench/BenchProgram.h"
#include "bench/CadastreMap.h"
#include "cadastre/CatastoObject.h"
#include "cadastre/LineNetwork.h"
#include "cadastre/ParcelData.h"
#include "document/CmdEntity/CUCmd_PLine_Base.h"
#include "document/CmdEntity/CUCmd_Point_Base.h"
#include "document/CmdEntity/CUCmd_Vertex_Base.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PropertyValue.h"
#include "platform/geometry/GeometryPrimitives.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/MessageBox.h"
#include "survey/geometry/GrafoObject.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace cadastre_bench;
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BEntry = std::pair<BBox, uint32_t>; // index into the segment table

// The collectors' tolerances.
constexpr double kSharedEndTol = 0.00001, kCrossingTol = 0.001, kSplitTol = 0.0001;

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

template <class F> void EachSegment(CCadManager* m, CDrawing* d, F&& f)
{
    CAuxDataKey* key = ProcessFlagKey(m);
    for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::PLine); e; e = m->NextEntityObjByType(e, EWalkClass::PLine))
        if (e->GetObjectID() == ECadObjType::PLine && e->GetDrawing() == d && IsProcessablePolyline(e, key)) {
            auto* p = static_cast<CEntityPLine*>(e);
            WalkPLineSegments(p, [&](const SVertex& s, const SVertex& v) {
                if (IsUsableReal(s.X) && IsUsableReal(s.Y) && IsUsableReal(v.X) && IsUsableReal(v.Y))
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

// What a processing left in "Proposta": parcels, points, the sum of their SUP_CENS and of their
// vertices' coordinates, and their codes (a sum of the codes' hashes, whatever their order).
struct SProposal {
    int parcels = 0, points = 0;
    double supCens = 0, coords = 0;
    size_t codes = 0;
    bool operator==(const SProposal& o) const
    {
        return parcels == o.parcels && points == o.points && codes == o.codes &&
               std::fabs(supCens - o.supCens) < 1e-3 &&
               std::fabs(coords - o.coords) < 1e-3 * std::max(1.0, std::fabs(coords));
    }
    std::string Text() const
    {
        char t[160];
        std::snprintf(t, sizeof t, "%d parcels (SUP_CENS %.2f), %d points, codes %zx", parcels, supCens, points,
                      codes);
        return t;
    }
};

SProposal ProposalOf(SMap& map)
{
    CCadManager* m = map.doc.GetCadManager();
    SProposal r;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e)) {
        if (e->GetDrawing() != map.proposal)
            continue;
        if (e->GetObjectID() == ECadObjType::Point) {
            ++r.points;
        } else if (e->GetObjectID() == ECadObjType::PLine && static_cast<CEntityPLine*>(e)->IsClosed()) {
            ++r.parcels;
            r.codes += qHash(e->GetCode(), size_t(0));
            SDatiParticellaCatasto d;
            GetDatiParticellaCatasto(e, &d);
            r.supCens += d.SUP_CENS;
            SVertex v;
            auto* p = static_cast<CEntityPLine*>(e);
            for (bool ok = p->FirstVertex(v); ok; ok = p->NextVertex(v))
                r.coords += (v.X - kOriginX) + (v.Y - kOriginY);
        }
    }
    return r;
}

// The floor's processing: the steps of Elabora with the R-tree cuts and an R-tree of the map's
// parcel boxes in place of the drawing's index.
void FloorElaborate(SMap& map, const SFloor& f)
{
    CCadManager* m = map.doc.GetCadManager();
    CDocument* doc = &map.doc;
    m->LockUpdate();
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault | cpfExecuteOnAdd, QStringLiteral("floor"));
    const QString savedCode = m->GetLastCode(ECodeKind::Point);
    CLayer* labelLayer = doc->GetOrCreateLayer(QStringLiteral("PROPOSTA_LabelFigure"), nullptr);
    m->SetLastCode(ECodeKind::Point, QStringLiteral("1000#"));
    TPointList out;
    std::vector<uint32_t> hits;
    // The crossing points and vertices of the red lines.
    std::map<std::pair<int64_t, int64_t>, CEntityPoint*> made;
    std::vector<CEntityPLine*> reds;
    for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::PLine); e; e = m->NextEntityObjByType(e, EWalkClass::PLine))
        if (e->GetObjectID() == ECadObjType::PLine && e->GetDrawing() == map.proposal && IsProcessablePolyline(e))
            reds.push_back(static_cast<CEntityPLine*>(e));
    for (CEntityPLine* p : reds) {
        const uint32_t id = p->GetEUID();
        WalkPLineSegments(p, [&](const SVertex& s, const SVertex& v) {
            if (!IsRedSegment(p, v))
                return true;
            FloorQuery(f, true, {s.X, s.Y}, {v.X, v.Y}, out, hits);
            const int32_t position = p->GetVertexPosition(v.hVertex);
            for (const T_POINT3D& x : out) {
                CEntityPoint*& point = made[{std::llround(x.X * 1000), std::llround(x.Y * 1000)}];
                if (!point) {
                    CUCmd_Point_CreateEntity* c = doc->CreatePoint(
                        group.get(), m->GetDefaultColor(), x.X, x.Y, UNDEFINED_REAL, m->Defaults.PointSymbolSize,
                        m->GetPointSymbolSelected(), nullptr, 0, m->GetLayerSelected(), map.proposal, nullptr);
                    point = static_cast<CEntityPoint*>(m->FindEntityByEUID(c->GetEntity()));
                }
                group->Add(new CUCmd_Vertex_CreateForExistingPline(m, x.X, x.Y, UNDEFINED_REAL, position, id,
                                                                   point->GetEUID(), v.Color, v.Thick));
            }
            return true;
        });
    }
    // The graph: the map's segments cut at the red lines, and the red segments.
    CGrafoObject graph;
    for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::PLine); e; e = m->NextEntityObjByType(e, EWalkClass::PLine)) {
        if (e->GetObjectID() != ECadObjType::PLine ||
            (e->GetDrawing() != map.proposal && e->GetDrawing() != map.extract) || !IsProcessablePolyline(e))
            continue;
        auto* p = static_cast<CEntityPLine*>(e);
        const bool onMap = e->GetDrawing() == map.extract;
        WalkPLineSegments(p, [&](const SVertex& s, const SVertex& v) {
            const uint32_t colour = SegmentColor(p, v).Packed();
            const uint32_t thick = ThicknessToEdgeAttr(SegmentThickness(p, v));
            if (onMap) {
                FloorQuery(f, false, {s.X, s.Y}, {v.X, v.Y}, out, hits);
                for (size_t i = 0; i + 1 < out.size(); ++i)
                    graph.AddEdge(QString(), out[i], 0, QString(), out[i + 1], 0, colour, thick);
            } else if (IsRedSegment(p, v)) {
                auto name = [](const SVertex& x) { return x.pPoint ? x.pPoint->GetCode() : QString(); };
                graph.AddEdge(name(s), T_POINT3D{s.X, s.Y, s.Z}, 0, name(v), T_POINT3D{v.X, v.Y, v.Z}, 0, colour,
                              thick);
            }
            return true;
        });
    }
    // A red link laid over a map corner (its crossing there within the crossing tolerance of the
    // corner, so no vertex of its own) goes through the corner, as in processing.
    graph.SplitLinksAtNodes();
    for (CDrawing* d : {map.proposal, map.extract})
        for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::Point); e; e = m->NextEntityObjByType(e, EWalkClass::Point))
            if (e->GetDrawing() == d && e->GetObjectID() == ECadObjType::Point) {
                double x, y, z;
                if (e->GetReferencePoint(x, y, z))
                    graph.SetNodeDataAt({x, y}, e->GetEUID(), e->GetCode());
            }
    graph.FindFaces(nullptr, nullptr);
    // The parcels, each with its mother's data by the R-tree of the map's parcels.
    std::vector<CEntityPLine*> mapLines;
    std::vector<BEntry> boxes;
    for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::PLine); e; e = m->NextEntityObjByType(e, EWalkClass::PLine))
        if (e->GetObjectID() == ECadObjType::PLine && e->GetDrawing() == map.extract) {
            double x0, y0, x1, y1;
            e->GetExtents(x0, y0, x1, y1);
            boxes.emplace_back(BBox(BPoint(x0, y0), BPoint(x1, y1)), uint32_t(mapLines.size()));
            mapLines.push_back(static_cast<CEntityPLine*>(e));
        }
    const bgi::rtree<BEntry, bgi::quadratic<16>> parcels(boxes.begin(), boxes.end());
    doc->UnselectAll();
    for (CEntityPLine* p : reds)
        p->SetSelected(true, false);
    doc->DeleteSelection(group.get());
    doc->UnselectAll();
    CGhostPLine ghost(nullptr, 128, 128);
    std::map<const CEntityPLine*, int> counter;
    int unmatched = 0;
    for (int face = 0; face < graph.GetFaceCount(); ++face) {
        FaceToGhost(graph, face, ghost);
        T_POINT2D inner;
        graph.GetFaceInnerPoint(face, inner);
        const double faceArea = graph.GetFaceArea(face);
        hits.clear();
        parcels.query(bgi::intersects(BPoint(inner.X, inner.Y)),
                      boost::make_function_output_iterator([&](const BEntry& e) { hits.push_back(e.second); }));
        std::sort(hits.begin(), hits.end());
        CEntityPLine* mother = nullptr;
        double bestArea = DBL_MAX;
        for (uint32_t h : hits) {
            CEntityPLine* p = mapLines[h];
            if (!p->IsClosed() || !doc->IsPointInsidePLine(p, inner.X, inner.Y))
                continue;
            const double a = p->GetArea();
            if (a < bestArea && (a - faceArea > 0 || std::fabs(a - faceArea) < 0.01))
                mother = p, bestArea = a;
        }
        SDatiParticellaCatasto data;
        QString code;
        if (mother) {
            GetDatiParticellaCatasto(mother, &data);
            code = mother->GetCode() + u'$' + QString::number(++counter[mother]);
        } else {
            code = QStringLiteral("???$") + QString::number(++unmatched);
        }
        CUCmd_PLine_CreateEntity* c = doc->CreatePLineFromGhost(group.get(), &ghost, true, false, nullptr, nullptr,
                                                                false, false, true, map.proposal, &code, nullptr);
        auto* parcel = static_cast<CEntityPLine*>(m->FindEntityByEUID(c->GetEntity()));
        const double k = mother && bestArea > 0.001 ? faceArea / bestArea : 0.0;
        data.SUP_CENS *= k;
        data.SUP_CARTO *= k;
        data.REDDITO_A *= k;
        data.REDDITO_D *= k;
        data.AREA *= k;
        data.COD_P_MADRE = mother ? mother->GetCode() : QString();
        SetDatiParticellaCatasto(parcel, &data, true);
    }
    doc->AddLabelsToSelection(group.get(), labelLayer, m->GetFontSelected(), m->GetDefaultColor(), 0, 0,
                              QStringLiteral("[CODICE]"), 0, 2000.0f, 17, 0, false);
    doc->AddCommand(group.release());
    m->SetLastCode(ECodeKind::Point, savedCode);
    doc->UnselectAll();
    m->UnlockUpdate();
}

void BM_ElaborateProposal(benchmark::State& state)
{
    TMsgBoxHook old = SetMsgBoxHook([](const QString&, const QString&, unsigned) { return IDOK; });
    for (auto _ : state) {
        SMap ours, plain;
        BuildMap(ours);
        BuildMap(plain);
        // Both start from built indexes: the drawing's and the floor's trees.
        ours.doc.GetCadManager()->GetSpatialIndex();
        SFloor floor;
        BuildFloor(plain, floor);
        CCatastoObject object(&ours.doc);
        double t0 = CpuSeconds();
        object.ElaborateProposal(nullptr);
        const double elaborate = CpuSeconds() - t0;
        t0 = CpuSeconds();
        FloorElaborate(plain, floor);
        const double floorTime = CpuSeconds() - t0;
        const SProposal a = ProposalOf(ours), b = ProposalOf(plain);
        if (!(a == b)) {
            // Kept past the run, whatever the library does with the text.
            static std::string why;
            why = "the processing and the floor made different proposals: " + a.Text() + " against " + b.Text();
            state.SkipWithError(why.c_str());
            break;
        }
        state.counters["parcels"] = a.parcels;
        state.counters["sup_cens"] = a.supCens;
        state.counters["points"] = a.points;
        state.counters["elaborate_ms"] = elaborate * 1000;
        state.counters["floor_ms"] = floorTime * 1000;
        state.counters["vs_floor"] = floorTime > 0 ? elaborate / floorTime : 0;
    }
    SetMsgBoxHook(old);
}
BENCHMARK(BM_ElaborateProposal)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
