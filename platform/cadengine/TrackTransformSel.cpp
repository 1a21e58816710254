// The tools that rotate, scale and mirror the selection. Each shows its construction lines and
// the selection's box as it would end up, and hands the transform to the document at the click.
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DocumentBase.h"
#include "platform/cadengine/DrawSelParams.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/TrackMirrorSel.h"
#include "platform/cadengine/TrackRotateSel.h"
#include "platform/cadengine/TrackZoomSel.h"

#include <algorithm>
#include <cmath>

namespace {
// Same value StepElevation returns when it finds no elevation; the ghost's vertices carry it
// because the preview shows plan positions only.
constexpr double kUndefined = -1e100;

// Refuses NaN, infinities and magnitudes beyond 1e45, so a coordinate still holding the -1e100
// mark is refused as well.
bool Usable(const T_POINT2D& p)
{
    return std::isfinite(p.X) && std::isfinite(p.Y) && std::fabs(p.X) <= 1e45 && std::fabs(p.Y) <= 1e45;
}

// The plan box of the selected entities (min x, min y, max x, max y); false when none has one.
bool SelectionBox(CDocumentBase* doc, double box[4])
{
    // No document or no manager counts as no box: the tools still run, showing their construction
    // line alone.
    CCadManager* m = doc ? doc->GetCadManager() : nullptr;
    if (!m)
        return false;
    bool any = false;
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
        double x0, y0, x1, y1;
        if (!e->GetExtents(x0, y0, x1, y1) || !std::isfinite(x0) || !std::isfinite(y1))
            continue;
        // The caller's array means nothing until the first box is copied in, so only later boxes
        // are merged. Boxes (0, 0, 4, 2) and (3, -1, 6, 1) give (0, -1, 6, 2).
        if (!any) {
            box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y1;
            any = true;
        } else {
            box[0] = std::min(box[0], x0), box[1] = std::min(box[1], y0);
            box[2] = std::max(box[2], x1), box[3] = std::max(box[3], y1);
        }
    }
    return any;
}

// The ghost: the construction line through the given points, then the selection's box as the
// transform would leave it.
void Shape(CGhostPLine* ghost, std::initializer_list<T_POINT2D> line, const double box[4], bool hasBox,
           const SDrawSelParams* params)
{
    // The ghost is rebuilt from nothing at each move; without this the previous preview would stay
    // in it.
    ghost->Clear();
    for (const T_POINT2D& p : line)
        ghost->AddVertex(p.X, p.Y, kUndefined);
    if (!hasBox || !params)
        return;
    // Keeps the last construction point from being joined to the first corner of the box.
    ghost->AddSeparator();
    // The corners run round the box and the first comes again as the fifth, which closes the
    // outline. Each is transformed by itself, so a rotated box shows tilted instead of as a new
    // upright box.
    const double xs[5] = {box[0], box[2], box[2], box[0], box[0]};
    const double ys[5] = {box[1], box[1], box[3], box[3], box[1]};
    for (int i = 0; i < 5; ++i) {
        double x = xs[i], y = ys[i], z = 0;
        params->CALCULATE(x, y, z);
        ghost->AddVertex(x, y, kUndefined);
    }
}

// The angle is in radians, as AngleAt derives it from atan2; (X1, Y1) is the fixed centre.
SDrawSelParams RotateParams(const T_POINT2D& c, double angle)
{
    SDrawSelParams p;
    p.Operation = SDrawSelParams::Rotate;
    p.Angle = angle;
    p.X1 = c.X;
    p.Y1 = c.Y;
    return p;
}

// One factor serves both axes, so the selection keeps its proportions.
SDrawSelParams ScaleParams(const T_POINT2D& c, double factor)
{
    SDrawSelParams p;
    p.Operation = SDrawSelParams::Scale;
    p.ScaleX = p.ScaleY = factor;
    p.X1 = c.X;
    p.Y1 = c.Y;
    return p;
}

// The two points span the mirror axis. They must differ, which both callers check first.
SDrawSelParams MirrorParams(const T_POINT2D& a, const T_POINT2D& b)
{
    SDrawSelParams p;
    p.Operation = SDrawSelParams::Mirror;
    p.X1 = a.X;
    p.Y1 = a.Y;
    p.X2 = b.X;
    p.Y2 = b.Y;
    return p;
}
} // namespace

// ---- rotate ----

CTrackRotateSel::CTrackRotateSel(CDocumentBase* doc, CGCadView* view, const T_POINT2D& centre,
                                 const T_POINT2D& reference)
    : CTrackerBase(doc, view, TRK_KIND_WORKING, TRK_TYPE_PICK, -2), m_C(centre), m_R(reference),
      m_PLine(new CGhostPLine(view))
{
    // The base updates and deletes the ghost through m_Ghost. m_PLine is the same object under its
    // own type, for adding vertices, and must not be deleted separately.
    m_Ghost = m_PLine;
}

void CTrackRotateSel::Start()
{
    CTrackerBase::Start();
    // Taken once: the moves transform this stored box instead of walking the selection again, so
    // it does not follow a selection that changes while the tool runs.
    m_HasBox = SelectionBox(m_Doc, m_Box);
    // Constraints and polar input for the next click start from the centre, not from the reference
    // point.
    SetLastPoint(m_C.X, m_C.Y);
    m_Pole = m_C;
}

// The turn is the direction from the centre to p less the direction to the reference: centre (0,
// 0), reference (1, 0) and p (0, 2) give pi/2. The difference is not brought into one turn, so it
// can be -3pi/2 where pi/2 is the same rotation. On the centre p has no direction, hence the
// refusal.
bool CTrackRotateSel::AngleAt(const T_POINT2D& p, double& angle) const
{
    if (!Usable(p) || (p.X == m_C.X && p.Y == m_C.Y))
        return false;
    angle = std::atan2(p.Y - m_C.Y, p.X - m_C.X) - std::atan2(m_R.Y - m_C.Y, m_R.X - m_C.X);
    return std::isfinite(angle);
}

bool CTrackRotateSel::Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    double angle;
    if (!AngleAt(snapped, angle))
        return false;
    const SDrawSelParams p = RotateParams(m_C, angle);
    Shape(m_PLine, {m_R, m_C, snapped}, m_Box, m_HasBox, &p);
    // The base's Abort reports a cancellation only when this is set, so a tool aborted before its
    // first accepted move ends without calling OnFinish.
    m_Running = true;
    GhostChanged();
    return true;
}

bool CTrackRotateSel::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    double angle;
    // The angle comes from the click itself, not from the last preview. A refused click leaves
    // ghost and state alone, and the tool waits for another.
    if (!m_Doc || !AngleAt(snapped, angle))
        return false;
    SDrawSelParams p = RotateParams(m_C, angle);
    // The preview goes before the document changes, so it is not left standing over the
    // transformed selection.
    m_PLine->Clear();
    GhostChanged();
    m_Doc->DragTransformSelection(0, &p, false);
    // Comes last, so that an OnFinish handler finds the transform already handed over.
    Finish(false);
    return true;
}

void CTrackRotateSel::Abort()
{
    m_PLine->Clear();
    GhostChanged();
    CTrackerBase::Abort();
}

// ---- scale ----

CTrackZoomSel::CTrackZoomSel(CDocumentBase* doc, CGCadView* view, const T_POINT2D& centre, const T_POINT2D& reference)
    : CTrackerBase(doc, view, TRK_KIND_WORKING, TRK_TYPE_PICK, -2), m_C(centre), m_R(reference),
      m_PLine(new CGhostPLine(view))
{
    m_Ghost = m_PLine;
}

void CTrackZoomSel::Start()
{
    CTrackerBase::Start();
    m_HasBox = SelectionBox(m_Doc, m_Box);
    SetLastPoint(m_C.X, m_C.Y);
    m_Pole = m_C;
}

// Only distances count, not directions: with the centre at (0, 0), a reference at (3, 4) and p at
// (6, 8) give 10 / 5 = 2.
bool CTrackZoomSel::FactorAt(const T_POINT2D& p, double& factor) const
{
    if (!Usable(p))
        return false;
    const double ref = std::hypot(m_R.X - m_C.X, m_R.Y - m_C.Y);
    // A reference on the centre makes this a division by zero; the test of ref below refuses the
    // result. The output is written even then, so callers must look at the return value first.
    factor = std::hypot(p.X - m_C.X, p.Y - m_C.Y) / ref;
    // A factor of 0 would collapse the selection onto the centre.
    return ref > 0 && std::isfinite(factor) && factor > 0;
}

bool CTrackZoomSel::Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    double factor;
    if (!FactorAt(snapped, factor))
        return false;
    const SDrawSelParams p = ScaleParams(m_C, factor);
    // The line runs from the reference over the centre to the cursor, showing the two lengths
    // whose ratio is the factor.
    Shape(m_PLine, {m_R, m_C, snapped}, m_Box, m_HasBox, &p);
    m_Running = true;
    GhostChanged();
    return true;
}

bool CTrackZoomSel::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    double factor;
    if (!m_Doc || !FactorAt(snapped, factor))
        return false;
    SDrawSelParams p = ScaleParams(m_C, factor);
    m_PLine->Clear();
    GhostChanged();
    m_Doc->DragTransformSelection(0, &p, false);
    Finish(false);
    return true;
}

// The ghost is emptied whether or not a move was accepted; the base then decides whether to report
// the cancellation.
void CTrackZoomSel::Abort()
{
    m_PLine->Clear();
    GhostChanged();
    CTrackerBase::Abort();
}

// ---- mirror ----

CTrackMirrorSel::CTrackMirrorSel(CDocumentBase* doc, CGCadView* view, const T_POINT2D& first)
    : CTrackerBase(doc, view, TRK_KIND_WORKING, TRK_TYPE_PICK, -2), m_A(first), m_PLine(new CGhostPLine(view))
{
    m_Ghost = m_PLine;
}

void CTrackMirrorSel::Start()
{
    CTrackerBase::Start();
    m_HasBox = SelectionBox(m_Doc, m_Box);
    // The first axis point is where constraints for the second one start.
    SetLastPoint(m_A.X, m_A.Y);
    m_Pole = m_A;
}

bool CTrackMirrorSel::Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    // Two equal points span no axis. The comparison is exact, so a point however near the first
    // still counts as a second one.
    if (!Usable(snapped) || (snapped.X == m_A.X && snapped.Y == m_A.Y))
        return false;
    const SDrawSelParams p = MirrorParams(m_A, snapped);
    Shape(m_PLine, {m_A, snapped}, m_Box, m_HasBox, &p);
    m_Running = true;
    GhostChanged();
    return true;
}

bool CTrackMirrorSel::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    // The same test as in Continue, so a click is refused wherever the move would have shown no
    // new preview.
    if (!m_Doc || !Usable(snapped) || (snapped.X == m_A.X && snapped.Y == m_A.Y))
        return false;
    SDrawSelParams p = MirrorParams(m_A, snapped);
    m_PLine->Clear();
    GhostChanged();
    m_Doc->DragTransformSelection(0, &p, false);
    Finish(false);
    return true;
}

void CTrackMirrorSel::Abort()
{
    m_PLine->Clear();
    GhostChanged();
    CTrackerBase::Abort();
}
