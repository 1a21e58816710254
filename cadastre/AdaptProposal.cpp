// Moving the ends of the proposal's red lines onto the map extract: the nearest map-extract vertex
// within the distance, else the nearest foot on a map-extract line; what finds nothing is marked.
//
// The map extract's segments are indexed once by their boxes, so each end looks only at the
// segments near it; of equal distances the first segment of the drawing still wins, as a walk of
// the whole map would find it.

#include "cad/GCADPanel.h"
#include "cad/PositionMarker.h"
#include "cadastre/CatastoObject.h"
#include "cadastre/LineNetwork.h"
#include "document/CmdToggles.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/geometry/PlaneGeometry.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kListedTol = 0.0001;
constexpr double kMarkerTol = 0.001;
constexpr double kCoordLimit = 1e45;
constexpr double kValidLimit = 1e38;

bool Within(double v, double limit)
{
    // NaN and infinities fail for any limit.
    return std::isfinite(v) && std::fabs(v) <= limit;
}

// The vertex of `line` before (step -1) or after (+1) position i, closing round a closed line.
bool Neighbour(const CEntityPLine* line, int i, int step, SVertex& out)
{
    const int n = line->GetVertexCount();
    int j = i + step;
    if (j < 0 || j >= n) {
        if (!line->IsClosed() || n < 2)
            return false;
        // In a closed line of 4 vertices, position 0 with step -1 gives (-1 + 4) % 4 = 3, and
        // position 3 with step +1 gives 8 % 4 = 0.
        j = (j + n) % n;
    }
    return line->GetVertexByPosition(j, out);
}

} // namespace

bool IsPositionListed(const std::vector<T_POINT2D>& list, double x, double y)
{
    for (const T_POINT2D& p : list)
        if (std::fabs(p.X - x) < kListedTol && std::fabs(p.Y - y) < kListedTol)
            return true;
    return false;
}

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BEntry = std::pair<BBox, uint32_t>; // index into the segment table

// Beyond this a distance reaches every segment: no box is asked for.
constexpr double kWholeMap = 1e30;

// The map extract's segments in drawing order, and their boxes in an R-tree.
class CSnapIndex {
public:
    // Coordinates are copied, so the index shows the map extract as it was when built and does not
    // follow later changes.
    CSnapIndex(CCadManager* m, CDrawing* extract)
    {
        std::vector<BEntry> entries;
        for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e)) {
            if (e->GetObjectID() != ECadObjType::PLine || e->GetDrawing() != extract)
                continue;
            const auto* line = static_cast<const CEntityPLine*>(e);
            const int n = line->GetVertexCount();
            // A closed line is walked one step further to get its closing segment: 4 vertices give
            // 4 segments closed and 3 open.
            const int walk = n + (line->IsClosed() && n > 1 ? 1 : 0);
            bool prevValid = false;
            T_POINT2D b{};
            for (int k = 0; k < walk; ++k) {
                SVertex v;
                if (!line->GetVertexByPosition(k % n, v))
                    continue;
                const T_POINT2D c{v.X, v.Y};
                if (Within(c.X, kCoordLimit) && Within(c.Y, kCoordLimit) && prevValid) {
                    // The entry carries the position its segment is about to take in m_Segs, so it
                    // must be made before the push_back below.
                    entries.emplace_back(BBox(BPoint(std::min(b.X, c.X), std::min(b.Y, c.Y)),
                                              BPoint(std::max(b.X, c.X), std::max(b.Y, c.Y))),
                                         uint32_t(m_Segs.size()));
                    m_Segs.push_back({b, c});
                }
                b = c;
                // The limit for starting a segment is tighter than for ending one: a vertex at
                // 1e40 can end a segment but does not begin the next.
                prevValid = Within(c.X, kValidLimit) && Within(c.Y, kValidLimit);
            }
        }
        m_Tree = decltype(m_Tree)(entries.begin(), entries.end());
    }

    // A vertex within the distance wins over any foot, even a nearer one: with distance 1, a
    // vertex at 0.9 is taken before a foot at 0.2. Both must be strictly nearer than the distance,
    // whose sign is ignored. On false, out may hold undefined values or a foot too far away and
    // must not be used.
    bool Find(double x, double y, double maxDistance, T_POINT2D& out)
    {
        const double limit = std::fabs(maxDistance);
        out = {UNDEFINED_REAL, UNDEFINED_REAL};
        // Written as a negation so that NaN is refused along with 0.
        if (!(limit > 0))
            return false;
        // Only a segment whose box comes within the distance can hold a vertex or foot nearer.
        m_Hits.clear();
        if (limit < kWholeMap) {
            // a little wider than the distance, so rounding of the box leaves nothing out
            const double r = limit + 1e-12 * (limit + std::fabs(x) + std::fabs(y));
            // The query is a square, so it also returns segments beyond the distance near its
            // corners; the comparisons at the end sort those out.
            const BBox q(BPoint(x - r, y - r), BPoint(x + r, y + r));
            m_Tree.query(bgi::intersects(q), boost::make_function_output_iterator(
                                                 [&](const BEntry& e) { m_Hits.push_back(e.second); }));
            // The tree returns hits in no useful order. Ascending indices bring back drawing
            // order, and with the strict comparisons below the first of equally distant segments
            // wins.
            std::sort(m_Hits.begin(), m_Hits.end());
        } else {
            m_Hits.resize(m_Segs.size());
            for (size_t i = 0; i < m_Segs.size(); ++i)
                m_Hits[i] = uint32_t(i);
        }
        const T_POINT2D p{x, y};
        double bestVertex = DBL_MAX, bestFoot = DBL_MAX;
        T_POINT2D vertex{UNDEFINED_REAL, UNDEFINED_REAL}, foot{UNDEFINED_REAL, UNDEFINED_REAL};
        for (uint32_t h : m_Hits) {
            const T_POINT2D& b = m_Segs[h].first;
            const T_POINT2D& c = m_Segs[h].second;
            for (const T_POINT2D& q : {b, c}) {
                const double d = std::hypot(q.X - x, q.Y - y);
                if (d < bestVertex) {
                    bestVertex = d;
                    vertex = q;
                }
            }
            T_POINT2D f;
            // A foot counts only when it falls inside the segment; beyond its ends, the vertices
            // above stand for it.
            if (lcOrthogonalIntersection(p, b, c, f) == LC_FOOT_INSIDE) {
                const double d = std::hypot(f.X - x, f.Y - y);
                if (d < bestFoot) {
                    bestFoot = d;
                    foot = f;
                }
            }
        }
        if (bestVertex < limit) {
            out = vertex;
            return true;
        }
        out = foot;
        return bestFoot < limit;
    }

private:
    std::vector<std::pair<T_POINT2D, T_POINT2D>> m_Segs;
    bgi::rtree<BEntry, bgi::quadratic<16>> m_Tree;
    std::vector<uint32_t> m_Hits;
};

} // namespace

// Builds the whole index for a single query. For many points, build one CSnapIndex and reuse it,
// as AdaptProposalToMapExtract does.
bool CCatastoObject::FindSnapPointOnMapExtract(double x, double y, double maxDistance, T_POINT2D& out) const
{
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    CDrawing* extract = GetDrawing(kDrawingEstratto);
    if (!m || !extract)
        return false;
    return CSnapIndex(m, extract).Find(x, y, maxDistance, out);
}

// Walks the proposal's points, picks those where its red lines end by the colours of the segments
// meeting there, and collects a move for each that finds a snap point. The others get a marker,
// and count returns the number of markers added.
void CCatastoObject::AdaptProposalToMapExtract(TGCADPanel* panel, double maxDistance, int& count)
{
    count = 0;
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    CDrawing* proposal = GetDrawing(kDrawingProposta);
    if (!m || !proposal)
        return;
    TUpdateLock lock(m);
    CDrawing* extract = GetDrawing(kDrawingEstratto);
    // Without a map extract the index stays null, and each chosen point is treated as having found
    // nothing.
    std::unique_ptr<CSnapIndex> index = extract ? std::make_unique<CSnapIndex>(m, extract) : nullptr;
    auto* group = new TCommandPerformerGroup(cpfDefault, QStringLiteral("Catasto adatta"));
    std::vector<T_POINT2D> listed;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e)) {
        if (e->GetObjectID() != ECadObjType::Point || e->GetDrawing() != proposal)
            continue;
        auto* point = static_cast<CEntityPoint*>(e);
        listed.clear();
        int black = 0, red = 0;
        auto countSide = [&](const CEntityPLine* owner, const SVertex& end, const SVertex& other) {
            // Segments leading to the same neighbouring position count once, with the colour of
            // the first one met.
            if (IsPositionListed(listed, other.X, other.Y))
                return;
            const QChar letter = ColorLetter(owner, end.Color);
            black += letter == u'N';
            red += letter == u'R';
            listed.push_back({other.X, other.Y});
        };
        for (CCadVertex* cv = point->GetFirstVertex(); cv; cv = cv->NextLinked) {
            auto* line = dynamic_cast<CEntityPLine*>(cv->Owner);
            if (!line || line->GetDrawing() != proposal || !IsProcessablePolyline(line))
                continue;
            const int i = line->GetVertexPosition(cv);
            SVertex v, b, w;
            if (i < 0 || !line->GetVertexByPosition(i, v))
                continue;
            // A segment's colour is read from its later vertex: the segment arriving here takes it
            // from v, the one leaving takes it from w.
            if (Neighbour(line, i, -1, b))
                countSide(line, v, b);
            if (Neighbour(line, i, +1, w))
                countSide(line, w, w);
        }
        // Chosen are points where black and red meet, or where a single red segment ends free. Two
        // black and one red qualify; two red alone, or black alone, do not.
        if (!((black > 0 && red > 0) || (black == 0 && red == 1)))
            continue;
        T_POINT2D to;
        if (index && index->Find(point->GetX(), point->GetY(), maxDistance, to)) {
            // A target outside the limit leaves the point neither moved nor marked.
            if (Within(to.X, kCoordLimit) && Within(to.Y, kCoordLimit))
                group->Add(new CCmdPointSetPosition(point, to.X, to.Y, point->GetZ()));
        } else if (panel && Within(point->GetX(), kCoordLimit) && Within(point->GetY(), kCoordLimit) &&
                   !panel->FindNearestPositionMarker(point->GetX(), point->GetY(), kMarkerTol)) {
            // Reached only with a panel and when no marker lies within 0.001 of the point, so a
            // point already marked is not counted again. The marker is a blue circle with a half
            // size of 5 pixels.
            ++count;
            panel->AddPositionMarker(QStringLiteral("PT_%1").arg(count),
                                     new SShapePositionMarker(PositionMarkerType::PMT_CIRCLE, 1, 3, point->GetX(),
                                                              point->GetY()));
        }
    }
    // Adapted only once the moves are handed over.
    if (group->GetCount() > 0)
        m_Document->AddCommand(group);
    else
        delete group;
    // Set even when no point moved, but not after the early return above.
    m_bAdapted = true;
}
