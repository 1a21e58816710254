// The selection tool and the picks a caller reads (one position, one entity).
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DocumentBase.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/TrackGetOneClick.h"
#include "platform/cadengine/TrackGetOneEntity.h"
#include "platform/cadengine/TrackSel.h"

#include <algorithm>
#include <cmath>

namespace {
// Projects the point onto the line through a and b as a fraction t, then clamps t to the segment
// so that a point beyond an end measures to that end. For (13, 4) against (0, 0)-(10, 0), t is 130
// / 100 = 1.3, clamped to 1, and the distance is hypot(3, 4) = 5.
double SegmentDistance(double x, double y, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    // A segment of zero length would divide by zero; t = 0 measures to its single point.
    double t = l2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}
} // namespace

// ---- selection ----

CTrackSel::CTrackSel(CDocumentBase* doc, CGCadView* view)
    : CTrackRubberBox(doc, view, TRK_KIND_WORKING, TRK_TYPE_SELECTION, -2)
{
    m_Mode = 1;
}

// Modes 2 and 3 are tested before Shift, so Shift toggles an entity in mode 1 only. A plain click
// in mode 1 replaces the selection, and on empty ground just clears it.
bool CTrackSel::OnClick(const T_POINT2D& at)
{
    CCadManager* mgr = m_View ? m_View->GetCadManager() : nullptr;
    if (!mgr)
        return true;
    // Picks at m_Real, not at the position passed in.
    CCadEntity* e = PickEntity(m_Real.X, m_Real.Y);
    const bool add = (m_Shift & TRK_SHIFT) != 0;
    mgr->LockUpdate();
    if (m_Mode == 3) {
        if (e && e->ISSelected())
            e->SetSelected(false);
    } else if (m_Mode == 2) {
        if (e && !e->ISSelected())
            e->SetSelected(true);
    } else if (add) {
        if (e)
            e->SetSelected(!e->ISSelected());
    } else {
        mgr->UnselectAllEntity();
        if (e)
            e->SetSelected(true);
    }
    mgr->UnlockUpdate();
    mgr->DoRemakeDispListSel();
    return true;
}

void CTrackSel::OnBox(const T_POINT2D& a, const T_POINT2D& b, bool)
{
    CCadManager* mgr = m_View ? m_View->GetCadManager() : nullptr;
    if (!mgr || !m_Doc)
        return;
    // Corners go round the box, not crosswise: a = (0, 0) and b = (4, 2) give (0, 0), (4, 0), (4,
    // 2), (0, 2).
    const T_POINT2D corners[4] = {{a.X, a.Y}, {b.X, a.Y}, {b.X, b.Y}, {a.X, b.Y}};
    // Rightwards: wholly inside; leftwards: crossing.
    const bool whollyInside = b.X >= a.X;
    mgr->LockUpdate();
    // With Shift the earlier selection stays, and the box does not toggle as a click does.
    if (m_Mode == 1 && !(m_Shift & TRK_SHIFT))
        mgr->UnselectAllEntity();
    mgr->SelectEntityByRect(corners, 4, m_Doc->SelFilter(), m_Mode != 3, whollyInside);
    mgr->UnlockUpdate();
    mgr->DoRemakeDispListSel();
}

// ---- one position ----

CTrackGetOneClick::CTrackGetOneClick(CDocumentBase* doc, CGCadView* view)
    : CTrackerBase(doc, view, TRK_KIND_WORKING, TRK_TYPE_PICK, -2)
{
}

// m_Coords is not reset here: it keeps the previous pick until End.
void CTrackGetOneClick::Start()
{
    CTrackerBase::Start();
    m_Quota = -1e100;
    m_SnappedEUID = 0;
}

bool CTrackGetOneClick::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    m_Coords = snapped;
    // A click snapped onto a point entity measures at that point's own elevation.
    m_Quota = StepElevation();
    m_SnappedEUID = m_SnapEntity ? m_SnapEntity->GetEUID() : 0;
    SetLastPoint(snapped.X, snapped.Y);
    Finish(false);
    return true;
}

// ---- one entity ----

CTrackGetOneEntity::CTrackGetOneEntity(CDocumentBase* doc, CGCadView* view)
    : CTrackerBase(doc, view, TRK_KIND_WORKING, TRK_TYPE_PICK, -2)
{
}

void CTrackGetOneEntity::Start()
{
    CTrackerBase::Start();
    m_Entity = nullptr;
    m_A = SVertex{};
    m_B = SVertex{};
    m_StartVertex = -1;
}

// The tool finishes even when nothing is hit; the caller then finds a null entity and start vertex
// -1.
bool CTrackGetOneEntity::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    m_Entity = PickEntity(real.X, real.Y);
    m_A = SVertex{};
    m_B = SVertex{};
    m_StartVertex = -1;
    if (auto* pl = dynamic_cast<CEntityPLine*>(m_Entity)) {
        // The segment nearest to the click; a closed polyline's closing segment counts too.
        SVertex first, prev, v;
        double best = 1e300;
        int i = 0;
        if (pl->FirstVertex(first)) {
            prev = first;
            auto consider = [&](const SVertex& a, const SVertex& b, int index) {
                const double d = SegmentDistance(real.X, real.Y, a.X, a.Y, b.X, b.Y);
                // Strictly less, so a click equally near two segments, as at their shared vertex,
                // keeps the earlier one.
                if (d < best) {
                    best = d;
                    m_A = a;
                    m_B = b;
                    m_StartVertex = index;
                }
            };
            v = first;
            while (pl->NextVertex(v)) {
                consider(prev, v, i++);
                prev = v;
            }
            // Here i counts the open segments and is also the last vertex's index: with four
            // vertices i is 3, and the closing segment runs from vertex 3 to vertex 0. With two
            // vertices it would only retrace the single segment, hence i > 1.
            if (pl->IsClosed() && i > 1)
                consider(prev, first, i);
        }
    }
    // Comes after the results are stored, since callers read them once the tool has finished.
    Finish(false);
    return true;
}
