/*
 * Turns a pad's perimeter and side slopes into slope lines on the terrain model, or into one
 * outline around the pad. DesignPadSlopes drives the work: for each side BuildSideSlopeLines
 * intersects the cut and fill planes with the model, the lines are trimmed at the side, and
 * SelectStraySlopeLines marks the pieces to delete. Then the lines of all sides are trimmed
 * against each other and BuildPadOutline may trace their outer edge. The steps find each other's
 * polylines in the drawing by tag, one tag per side, so the tags must stay distinct and the order
 * must hold.
 */
#include "terrain/earthworks/ScaviSpianamenti.h"

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "document/PendingCommandGroup.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/I3DModel.h"
#include "platform/cadengine/SVertex.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/com/ProgressInterface.h"
#include "platform/com/SmartRef.h"
#include "platform/geometry/MeshPlaneCut.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/ui/MessageBox.h"
#include "terrain/earthworks/FormPiazzola.h"
#include "terrain/earthworks/Ugemraadapter.h"

#include <QCoreApplication>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>

namespace {
// Coordinates beyond this size count as not set, and their points or segments are passed over.
constexpr double kLimit = 1e45;

// Written as "not above the limit holds", so a NaN fails too: any comparison with NaN is false.
bool Finite2(double x, double y)
{
    return std::fabs(x) <= kLimit && std::fabs(y) <= kLimit;
}

bool Finite3(const T_POINT3D& p)
{
    return Finite2(p.X, p.Y) && std::fabs(p.Z) <= kLimit;
}

// The polylines of the drawing whose tag lies in [from, to], in drawing order.
template <class F> void ForTaggedPLines(CCadManager* m, int32_t from, int32_t to, F f)
{
    for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::PLine); e;
         e = m->NextEntityObjByType(e, EWalkClass::PLine))
        if (e->GetTag() >= from && e->GetTag() <= to)
            f(static_cast<CEntityPLine*>(e));
}

std::vector<T_POINT3D> Vertices(const CEntityPLine* p)
{
    std::vector<T_POINT3D> v;
    SVertex s;
    for (bool more = p->FirstVertex(s); more; more = p->NextVertex(s))
        v.push_back({s.X, s.Y, s.Z});
    return v;
}

// Where the segments a-b and c-d meet inside both extents (tolerance 0.001).
bool SegmentsMeet(const T_POINT2D& a, const T_POINT2D& b, const T_POINT2D& c, const T_POINT2D& d, T_POINT2D& at)
{
    T_STRAIGHTLINE l1, l2;
    return lcCalcStraightLine(a, b, l1) && lcCalcStraightLine(c, d, l2) && lcCalcSLIntersection(l1, l2, at) == 0 &&
           lcCheckPtInRectEx(a, b, at, 0.001) && lcCheckPtInRectEx(c, d, at, 0.001);
}

// Whether a crossing lies on a perimeter corner, within the crossing tolerance.
bool AtCorner(const T_POINT2D& at, const T_POINT2D& corner)
{
    return std::fabs(at.X - corner.X) <= 0.001 && std::fabs(at.Y - corner.Y) <= 0.001;
}
} // namespace

void BuildSideSlopeLines(I3DModel* model, CDocument* document, const SLatoRecord& side, const SPadSideParams& params)
{
    if (!document || !model)
        return;
    // Slopes are percentages and their sign is dropped: 200 gives atan(2), about 63.4 degrees, and
    // 0 gives a level plane. Cut and fill differ only in the sign of the angle.
    const double cutAngle = std::atan(std::fabs(side.CutSlope) * 0.01);
    const double fillAngle = -std::atan(std::fabs(side.FillSlope) * 0.01);
    bool above = false, below = false;
    document->CountModelPointsAboveBelowSegment(model, above, params.A.X, params.A.Y, params.A.Z, params.B.X,
                                                params.B.Y, params.B.Z, below);
    // A cut plane is worth making only where the model has points above the side, a fill plane
    // only where it has points below. Index 0 is cut and 1 is fill, as in the loop below.
    const bool passes[2] = {side.CutOn && above, side.FillOn && below};
    if (!passes[0] && !passes[1])
        return;
    TSmartRef<ITrgManager> manager = TSmartRef<ITrgManager>::Adopt(model->I3DModel_GetTrgManager());
    if (!manager)
        return;
    // The adapter and the progress object are reference counted and held by raw pointers. The loop
    // therefore leaves by break, never by return, so that the two Release calls at the end are
    // reached.
    auto* mesh = new TTrgManagerAdapter(manager.Get());
    mesh->AddRef();
    auto* work = new TIWorkInProgress(params.Progress);
    work->AddRef();
    static const uint32_t options[6] = {LC_MVP_LINES, LC_MVP_JOINED, 0, 0, 0, 0};
    for (int pass = 0; pass < 2; ++pass) {
        if (!passes[pass])
            continue;
        T_PLANE plane;
        const double angle = pass == 0 ? cutAngle : fillAngle;
        // The order of the two points decides to which side the plane slopes. Swapping them for
        // Inside lets perimeters walked in either direction get slopes that lead away from the
        // pad.
        const bool made = params.Inside ? lcMakePlaneFrom2PtRightSlope(plane, params.B, params.A, angle)
                                        : lcMakePlaneFrom2PtRightSlope(plane, params.A, params.B, angle);
        if (!made)
            break;
        auto* sink = new TI3dContourLineSet(document, params.SideTag, tagCOLORSTRUCT::Palette(pass == 0 ? 1 : 3));
        sink->AddRef();
        // The sink is released before the result is tested, so a failed pass does not leave it
        // behind. A failed cut pass also ends the loop before the fill pass.
        const int32_t result = lcVolumeMeshVsPlane(mesh, plane, options, nullptr, sink, work);
        sink->Release(); // the last reference: the lines become polylines
        if (result < 0)
            break;
    }
    work->Release();
    mesh->Release();
}

// Expects lines already trimmed at their own side. The piece within the pad then has its first
// segment's midpoint inside the ring and is selected, while the outer piece is kept. A line that
// meets both its own side and another one is selected as well; one that meets only other sides is
// left alone. With fewer than three corners there is no ring and nothing is selected.
void SelectStraySlopeLines(CCadManager* m, const std::vector<T_POINT2D>& perimeter, int32_t sideTag, int sideIndex)
{
    if (!m || perimeter.size() < 3)
        return;
    std::vector<T_POINT2D> ring = perimeter;
    // Repeating the first corner lets edge j run from ring[j] to ring[j + 1] without wrapping:
    // with 4 corners, edge 3 goes from ring[3] to ring[4], which is corner 0.
    ring.push_back(perimeter.front());
    const int edges = int(perimeter.size());
    const bool ownSide = sideIndex >= 0 && sideIndex < edges;
    ForTaggedPLines(m, sideTag, sideTag, [&](CEntityPLine* line) {
        const std::vector<T_POINT3D> v = Vertices(line);
        if (v.size() < 2) {
            m->SelectOneEntity(line);
            return;
        }
        bool own = false, foreign = false;
        // Both flags settle the matter, so the two loops stop as soon as each kind of crossing has
        // been seen.
        for (size_t i = 0; i + 1 < v.size() && !(own && foreign); ++i) {
            if (!Finite2(v[i].X, v[i].Y) || !Finite2(v[i + 1].X, v[i + 1].Y))
                continue;
            const T_POINT2D a{v[i].X, v[i].Y}, b{v[i + 1].X, v[i + 1].Y};
            for (int j = 0; j < edges && !(own && foreign); ++j) {
                const T_POINT2D& c = ring[size_t(j)];
                const T_POINT2D& d = ring[size_t(j) + 1];
                T_POINT2D at;
                if (!Finite2(c.X, c.Y) || !Finite2(d.X, d.Y) || !SegmentsMeet(a, b, c, d, at))
                    continue;
                // A line from one of its own side's corners meets the next side there: on a
                // perimeter lying on the terrain every slope line starts so. That is no crossing.
                const bool atOwnCorner =
                    ownSide && (AtCorner(at, ring[size_t(sideIndex)]) || AtCorner(at, ring[size_t(sideIndex) + 1]));
                (j == sideIndex || atOwnCorner ? own : foreign) = true;
            }
        }
        if (own && foreign) {
            m->SelectOneEntity(line);
            return;
        }
        if (!foreign) {
            // The midpoint is tested and not an end, because the end of a trimmed piece can lie on
            // the perimeter itself, where inside and outside are hard to tell apart.
            const T_POINT2D mid{(v[0].X + v[1].X) / 2, (v[0].Y + v[1].Y) / 2};
            if (lcInPolyL(mid, ring.data(), int(ring.size()), false))
                m->SelectOneEntity(line);
        }
    });
}

// Sends a ray from the centre through each slope line vertex, in order of azimuth, and adds to
// Ghost the nearest slope line crossing beyond the perimeter. A ray gives at most one vertex, so
// the outline runs once around the centre. Every ray is tested against all segments, so the time
// grows with points times segments.
void BuildPadOutline(CCadManager* m, int32_t firstTag, int32_t lastTag, const SPadOutlineParams& params)
{
    if (!m || !params.Ghost)
        return;
    struct SPt {
        T_POINT3D p;
        double azimuth;
    };
    std::vector<SPt> pts;
    std::vector<std::vector<T_POINT3D>> lines;
    const T_POINT2D c = params.Centre;
    ForTaggedPLines(m, firstTag, lastTag, [&](CEntityPLine* line) {
        // The vertices are copied once, so the search below works without touching the drawing's
        // entities.
        lines.push_back(Vertices(line));
        for (const T_POINT3D& p : lines.back())
            pts.push_back({p, lcAzimut(c, T_POINT2D{p.X, p.Y})});
    });
    // Equal azimuths keep their drawing order, as the search needs.
    std::stable_sort(pts.begin(), pts.end(), [](const SPt& a, const SPt& b) { return a.azimuth < b.azimuth; });

    IProgressInterface* progress = params.Progress;
    if (progress) {
        const std::u16string title = LoadLangString(21901).toStdU16String();
        const std::u16string line = LoadLangString(21902).toStdU16String();
        progress->SetTitle(title.c_str());
        progress->SetMessageLineCount(1);
        progress->SetMessageLine(0, line.c_str());
        progress->Begin();
    }
    const std::vector<T_POINT2D>& per = params.Perimeter;
    for (size_t j = 0; j < pts.size(); ++j) {
        bool stop = false;
        if (progress)
            progress->SetPercent(int(j * 100 / pts.size()), &stop);
        // A stop ends the search but not the function: progress is still closed below, and Ghost
        // keeps the vertices added so far.
        if (stop)
            break;
        const T_POINT3D& p = pts[j].p;
        if (!Finite2(p.X, p.Y))
            continue;
        const T_POINT2D q{p.X, p.Y};
        T_STRAIGHTLINE ray, forward;
        if (!lcCalcStraightLine(c, q, ray) || !lcCalcPerpendicularSL(q, c, forward))
            continue;
        // The ray's forward half: the side of the test line the point itself lies on.
        const int forwardSide = lcGetPointPos(q, forward);
        // A ray is computed as a full line and would also hit what lies behind the centre. With
        // the centre at (0,0) and the point at (5,0), a crossing at (-10,0) falls on the other
        // side of the test line and is dropped.
        auto counts = [&](const T_POINT2D& x) { return lcGetPointPos(x, forward) == forwardSide; };
        double h = DBL_MAX;
        for (size_t e = 0; e < per.size(); ++e) {
            const T_POINT2D& a = per[e];
            const T_POINT2D& b = per[(e + 1) % per.size()];
            T_STRAIGHTLINE edge;
            T_POINT2D at;
            if (!Finite2(a.X, a.Y) || !Finite2(b.X, b.Y) || !lcCalcStraightLine(a, b, edge) ||
                lcCalcSLIntersection(edge, ray, at) != 0 || !counts(at) || !lcCheckPtInRectEx(a, b, at, 0.001))
                continue;
            // The 0.001 lets a slope line that starts exactly on the perimeter still count: an
            // edge at distance 10 gives 9.999, so a crossing at 10 passes the v > h test below.
            h = lcCalcSqrtDistance(c, at) - 0.001;
        }
        if (h == DBL_MAX)
            continue; // no perimeter edge ahead: no outline vertex from this ray
        double best = DBL_MAX;
        T_POINT3D found{};
        bool any = false;
        for (const auto& line : lines)
            for (size_t i = 0; i + 1 < line.size(); ++i) {
                const T_POINT3D& s0 = line[i];
                const T_POINT3D& s1 = line[i + 1];
                if (!Finite2(s0.X, s0.Y) || !Finite2(s1.X, s1.Y))
                    continue;
                const T_POINT2D a{s0.X, s0.Y}, b{s1.X, s1.Y};
                T_STRAIGHTLINE seg;
                T_POINT2D at;
                if (!lcCalcStraightLine(a, b, seg) || lcCalcSLIntersection(seg, ray, at) != 0 || !counts(at) ||
                    !lcCheckPtInRectEx(a, b, at, 0.001))
                    continue;
                const double v = lcCalcSqrtDistance(c, at);
                if (!(v > h && v < best))
                    continue;
                best = v;
                any = true;
                T_POINT2D pos = at;
                // A crossing almost on the perimeter is moved outwards along the ray. With h =
                // 9.999 a crossing at 10 goes to 10.001, while one at 12 stays. The azimuth runs
                // from the Y axis towards X, hence sine for X and cosine for Y.
                if (v < h + 0.002) {
                    const double az = pts[j].azimuth;
                    pos = {c.X + std::sin(az) * (h + 0.002), c.Y + std::cos(az) * (h + 0.002)};
                }
                const double d0 = lcCalcSqrtDistance(a, at), d1 = lcCalcSqrtDistance(b, at);
                double z;
                // Near an end its own elevation is used. Otherwise the elevation is shared out by
                // distance: Z 100 and 104 with d0 = 1 and d1 = 3 give 101. Both distances then
                // exceed 0.001, so the divisor is not zero.
                if (d0 <= 0.001)
                    z = s0.Z;
                else if (d1 <= 0.001)
                    z = s1.Z;
                else
                    z = s0.Z + (s1.Z - s0.Z) * d0 / (d0 + d1);
                found = {pos.X, pos.Y, z};
            }
        if (any)
            params.Ghost->AddVertex(found.X, found.Y, found.Z);
    }
    if (progress) {
        bool stop = false;
        progress->SetPercent(100, &stop);
        progress->End();
    }
}

// Checks everything that can refuse the design before the drawing is changed, then does all the
// drawing work inside one command group. Record k of the dialog, walk side k and tag firstTag + k
// belong together throughout.
bool DesignPadSlopes(CGCadView* view, CDocument* document, I3DModel* model, CEntityPLine* perimeter, bool outlineWanted,
                     const TFormPiazzola* dialog)
{
    CCadManager* m = document ? document->GetCadManager() : nullptr;
    if (!m || !model || !perimeter || perimeter->GetVertexCount() < 2)
        return false;
    // The walk: a closed perimeter yields its first vertex again, so the closing side is walked.
    std::vector<T_POINT3D> walk;
    SVertex v;
    // The size test caps the walk at one more than the vertex count. A closed perimeter of 4
    // vertices gives 5 entries and 4 sides, an open one 4 entries and 3 sides.
    for (bool more = perimeter->FirstVertex(v); more && int(walk.size()) <= perimeter->GetVertexCount();
         more = perimeter->NextVertexEx(v))
        walk.push_back({v.X, v.Y, v.Z});
    const int sides = int(walk.size()) - 1;
    int32_t t = 0;
    document->GetMaxEntityTag(&t);
    // Every side needs a tag of its own above the drawing's largest.
    if (int64_t(t) + 2 + std::max(sides, 1) - 1 > std::numeric_limits<int32_t>::max()) {
        brvMsgBox(nullptr, LoadLangString(21904), LoadLangString(69000), MB_OK | MB_ICONWARNING);
        return false;
    }
    // With a largest tag of 100 and 4 sides, the helper segments get 101 and the sides 102 to 105,
    // so selecting by tag cannot catch older entities.
    const int32_t edgeTag = t + 1, firstTag = t + 2;
    std::vector<T_POINT2D> plan;
    // Unlike walk, plan holds each vertex once, as the ring and the outline close themselves.
    for (int i = 0; i < perimeter->GetVertexCount() && i < int(walk.size()); ++i)
        plan.push_back({walk[size_t(i)].X, walk[size_t(i)].Y});
    IProgressInterface* progressPtr = nullptr;
    document->CreateProgressObject(&progressPtr);
    std::unique_ptr<IProgressInterface> progress(progressPtr);

    // Sides with an end of no elevation have no slope to start from: they are left out, and said.
    int unheighted = 0;
    bool made = false;
    {
        // The block closes the update lock and then the command group before the message boxes
        // below appear.
        TPendingCommandGroup group(document, true, LoadLangString(21903));
        TUpdateLock lock(m);

        T_POINT2D centre{0, 0};
        for (const T_POINT2D& p : plan)
            centre.X += p.X, centre.Y += p.Y;
        centre.X /= double(plan.size());
        centre.Y /= double(plan.size());
        T_STRAIGHTLINE first;
        // Decided once, from the mean of the vertices and the first side, and then used for all
        // sides.
        const bool inside = lcCalcStraightLine(plan[0], plan[1], first) && lcGetPointPos(centre, first) == 1;

        int handled = 0;
        for (int k = 0; k < sides; ++k, ++handled) {
            const T_POINT3D& start = walk[size_t(k)];
            const T_POINT3D& end = walk[size_t(k) + 1];
            const SLatoRecord* record = GetPadSideRecord(dialog, k);
            // A side without a record, as when no dialog is given, is counted here too. Its tag
            // stays unused, so the numbering of later sides does not shift.
            if (!Finite3(start) || !Finite3(end) || !record) {
                ++unheighted;
                continue;
            }
            SPadSideParams side;
            side.Progress = progress.get();
            side.Inside = inside;
            side.SideTag = firstTag + k;
            side.A = end;
            side.B = start;
            BuildSideSlopeLines(model, document, *record, side);
            // The helper tag is on only while this segment is made. The segment serves as the
            // cutting edge for the trim below and is deleted after the loop.
            document->SetCreationTag(edgeTag);
            CEntityPLine* segment = document->CreateSegment3D(nullptr, end.X, end.Y, end.Z, start.X, start.Y, start.Z);
            document->SetCreationTag(0);
            // The side's lines cut where they cross the side: the pieces keep the side's tag.
            document->UnselectAll();
            document->SelectByTag(side.SideTag, side.SideTag);
            if (segment)
                document->TrimPLines(segment, true, 1, 0.0, nullptr);
            // The side's lines were selected for the trim. Without this the deletion below would
            // take the good lines along with the strays.
            document->UnselectAll();
            SelectStraySlopeLines(m, plan, side.SideTag, k);
            document->DeleteSelection(nullptr);
            document->UnselectAll();
        }
        const int32_t lastTag = firstTag + std::max(handled, 1) - 1;
        document->UnselectAll();
        // The helper segments go before the lines are trimmed against each other and before the
        // outline is traced.
        document->SelectByTag(edgeTag, edgeTag);
        document->DeleteSelection(nullptr);
        document->UnselectAll();
        // The slope lines of all sides cut where they cross each other.
        document->SelectByTag(firstTag, lastTag);
        document->TrimPLines(nullptr, true, 1, 0.0, nullptr);
        document->UnselectAll();

        if (outlineWanted) {
            auto ghost = std::make_unique<CGhostPLine>(view, 256, 256);
            SPadOutlineParams outline;
            outline.Progress = progress.get();
            outline.Ghost = ghost.get();
            outline.Perimeter = plan;
            outline.Centre = centre;
            BuildPadOutline(m, firstTag, lastTag, outline);
            // The slope lines are deleted only once the outline has vertices to replace them; with
            // none, the lines stay in the drawing.
            if (ghost->GetVertexCount() > 0) {
                made = true;
                document->CreatePLineEntityFromGhost(ghost.get(), true, false, nullptr, false, nullptr);
                document->UnselectAll();
                document->SelectByTag(firstTag, lastTag);
                document->DeleteSelection(nullptr);
            }
        }
        // Any slope line still in the drawing counts as a result, whether or not an outline was
        // wanted.
        ForTaggedPLines(m, firstTag, lastTag, [&](CEntityPLine*) { made = true; });
        document->UnselectAll();
    }
    if (unheighted > 0)
        brvMsgBox(nullptr, LoadLangMessage(HInstance, 21905, unheighted), LoadLangString(69000), MB_OK | MB_ICONWARNING);
    // Sides designed and nothing made: the slope planes never reached the model.
    if (!made && unheighted < sides)
        brvMsgBox(nullptr, LoadLangString(21906), LoadLangString(69000), MB_OK | MB_ICONWARNING);
    // True says that the design ran, not that it drew anything; an empty result has been reported
    // above.
    return true;
}
