// Guide lines through picked points and entities, the main panel's static cursor constraint and
// the document's snap settings.
#include "CmdExecutors/CmdExecutor_CadWnd.h"

#include "dialogs/FormGLineStep.h"
#include "cad/FormSnap.h"
#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "document/Document.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/TrackGetOneClick.h"
#include "platform/cadengine/TrackGetOneEntity.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/ui/WindowMessages.h"

#include <cmath>

namespace {
// Drops whatever a vertex holds beyond X and Y, since the geometry calls below work in the plane.
T_POINT2D At(const SVertex& v)
{
    return {v.X, v.Y};
}

// A null entity is of no kind, so the cases below can test a picked entity without checking the
// pointer first.
bool IsKind(const CCadEntity* e, ECadObjType t)
{
    return e && e->GetObjectID() == t;
}

// The point at distance 1 from p along the line; false when the library refuses.
bool OneAlong(const T_STRAIGHTLINE& line, const T_POINT2D& p, T_POINT2D& q)
{
    return lcCalcPointCoordsFromP0(line, p, 1.0, q);
}
} // namespace

// A pick abandoned by Escape cancels the command at any step: no line and no report (the pick
// itself has said it was cancelled); past the picks the command reports itself done.
void CCmdExecutor_CadWnd::DoCmd_GuideLine(int32_t id)
{
    if (!HasCadManager())
        return;
    CDocument* d = m_Document;
    // The document gets a guide as two points on it, the clicked point last. Where a case knows a
    // direction rather than a second point, it makes one first, either with OneAlong or by a fixed
    // offset.
    auto line = [d](const T_POINT2D& q, const T_POINT2D& p) { d->AddLineThroughPoints(true, q, p); };
    CTrackGetOneClick click(d, MainView());
    CTrackGetOneEntity pick(d, MainView());
    T_POINT2D p1, p2, p3;
    SEntityPick e1, e2;

    switch (id) {
    case 3500:
        // Clearing the guides needs no pick and returns past the closing report.
        d->DeleteAllGuideLines();
        return;
    case 3501:
    case 3502:
        Prompts(id == 3501 ? 431 : 429, 430);
        if (!PickPoint(click, p1))
            return;
        // The second point lies one unit to the side or above, which fixes the direction: a click
        // at (5, 2) gives (6, 2) and a horizontal guide for 3501, or (5, 3) and a vertical one for
        // 3502.
        line(id == 3501 ? T_POINT2D{p1.X + 1, p1.Y} : T_POINT2D{p1.X, p1.Y + 1}, p1);
        break;
    case 3503:
        Prompts(432, 433);
        if (!PickPoint(click, p1))
            return;
        Prompt(434);
        if (!PickPoint(click, p2))
            return;
        line(p2, p1);
        break;
    case 3504:
        Prompts(435, 436);
        if (!PickEntity(pick, kFilterPLines, e1))
            return;
        // The guide runs through both ends of the picked segment, not through the whole polyline.
        // Another kind of entity gets message 499, and the command still ends normally.
        if (IsKind(e1.Entity, ECadObjType::PLine))
            line(At(e1.SegmentEnd), At(e1.SegmentStart));
        else
            Prompt(499, 3);
        break;
    case 3505: {
        Prompts(437, 433);
        if (!PickPoint(click, p1))
            return;
        Prompt(434);
        if (!PickPoint(click, p2))
            return;
        Prompt(439);
        if (!PickPoint(click, p3))
            return;
        T_STRAIGHTLINE l;
        T_POINT2D q;
        // The line l passes through p3 at right angles to p1-p2. With p1 (0, 0), p2 (4, 0) and p3
        // (1, 5) it is the vertical x = 1, and OneAlong then supplies the second point the guide
        // needs.
        if (!lcCalcPerpendicularSLP(p1, p2, p3, l))
            Prompt(499, 3);
        else if (OneAlong(l, p3, q))
            line(q, p3);
        break;
    }
    case 3506: {
        Prompts(440, 441);
        if (!PickEntity(pick, kFilterPLines, e1))
            return;
        if (!IsKind(e1.Entity, ECadObjType::PLine))
            return;
        Prompt(442);
        if (!PickEntity(pick, kFilterPLines, e2))
            return;
        if (!IsKind(e2.Entity, ECadObjType::PLine))
            break;
        // The picks carry the ends of the segment that was hit, so the corner is sought between
        // those two segments, extended as straight lines; they need not touch.
        const T_POINT2D a1 = At(e1.SegmentStart), b1 = At(e1.SegmentEnd);
        const T_POINT2D a2 = At(e2.SegmentStart), b2 = At(e2.SegmentEnd);
        T_STRAIGHTLINE l1, l2, bis;
        T_POINT2D x, q;
        // Parallel segments have no corner: nothing is made.
        if (!lcCalcStraightLine(a1, b1, l1) || !lcCalcStraightLine(a2, b2, l2) || lcCalcSLIntersection(l1, l2, x) != 0)
            break;
        // Each direction from an end point away from the corner.
        auto nearX = [&x](const T_POINT2D& p) { return std::fabs(p.X - x.X) < 1e-7 && std::fabs(p.Y - x.Y) < 1e-7; };
        // The corner itself would give no direction, so an end lying on it is swapped for the
        // other end. Segments (0, 0)-(4, 0) and (0, 0)-(0, 3) meet at (0, 0), so d1 is (4, 0), d2
        // is (0, 3) and the guide runs at 45 degrees between them. When neither start is at the
        // corner both starts are used, so for crossing segments the vertex order decides which of
        // the two bisectors is drawn.
        const T_POINT2D d1 = nearX(a1) ? b1 : a1;
        const T_POINT2D d2 = nearX(a2) ? b2 : a2;
        if (lcCalcStraightLineBisector(x, d1, d2, bis) && OneAlong(bis, x, q))
            line(q, x);
        break;
    }
    case 3508: {
        Prompts(443, 438);
        if (!PickEntity(pick, kFilterPLinesArcs, e1))
            return;
        const bool isPLine = IsKind(e1.Entity, ECadObjType::PLine);
        const bool isArc = IsKind(e1.Entity, ECadObjType::Arc);
        // The kind is settled before the point is asked for; from here on, an entity that is not a
        // polyline is an arc, which the cast in the else branch below relies on.
        if (!isPLine && !isArc) {
            Prompt(499, 3);
            break;
        }
        Prompt(439);
        if (!PickPoint(click, p1))
            return;
        T_STRAIGHTLINE l;
        T_POINT2D q;
        if (isPLine) {
            const T_POINT2D a = At(e1.SegmentStart), b = At(e1.SegmentEnd);
            // A vertical segment has no slope and would divide by zero below, so its parallel is
            // built directly; the 10 just sets the second point apart from the first.
            if (a.X == b.X) {
                line({p1.X, p1.Y + 10}, p1);
            } else {
                // The slope is the same whichever end comes first: (0, 0) and (4, 2) give -2 / -4
                // = 0.5. The guide is then the parallel through the clicked point.
                const double m = (a.Y - b.Y) / (a.X - b.X);
                if (lcCalcStraightLineTan(p1, m, 1, l) && OneAlong(l, p1, q))
                    line(q, p1);
            }
        } else {
            T_POINT2D c;
            static_cast<CEntityArc*>(e1.Entity)->GetCenter(c.X, c.Y);
            // Tangent to the circle through the clicked point; when the click is the centre
            // itself, the direction comes from the picked position.
            const T_POINT2D& toward = (c.X != p1.X || c.Y != p1.Y) ? p1 : e1.Position;
            // The guide stands at right angles to the radius direction, at the click. With the
            // centre at (0, 0) and a click at (3, 0) it is the vertical x = 3, even if the arc's
            // own radius is not 3.
            if (lcCalcPerpendicularSLP(c, toward, p1, l) && OneAlong(l, p1, q))
                line(q, p1);
        }
        break;
    }
    case 3509:
        Prompts(444, 438);
        if (!PickEntity(pick, kFilterPLinesArcs, e1))
            return;
        if (IsKind(e1.Entity, ECadObjType::PLine) || IsKind(e1.Entity, ECadObjType::Arc)) {
            // The step dialog gets the segment ends for a polyline and null pointers for an arc,
            // where the entity alone has to do. Both points are locals of this block, so the
            // pointers must not be kept beyond it.
            const T_POINT2D a{e1.SegmentStart.X, e1.SegmentStart.Y}, b{e1.SegmentEnd.X, e1.SegmentEnd.Y};
            const bool pline = IsKind(e1.Entity, ECadObjType::PLine);
            TFormGLineStep::Execute(m_Wnd, m_Document, MainView(), e1.Entity, pline ? &a : nullptr,
                                    pline ? &b : nullptr);
        }
        break;
    default:
        return;
    }
    // Each case that leaves its switch by break arrives here, including those that made no line,
    // such as parallel segments or a pick of the wrong kind.
    ShowCommandEnd(true);
}

// Works on the main panel and does nothing without one. Command 3601 flips just the on flag and
// leaves the rest of the constraint as it is, whereas 3600 removes it.
void CCmdExecutor_CadWnd::DoCmd_Constraint(int32_t id)
{
    TGCADPanel* p = MainPanel();
    if (!p)
        return;
    switch (id) {
    case 3600:
        p->RemoveConstraint();
        break;
    case 3601:
        p->m_CursorConstraintOn = !p->m_CursorConstraintOn;
        break;
    case 3602:
        // The old constraint goes before the message is posted, so the window starts on the new
        // one from a cleared state. The same order holds for the tangent constraint.
        p->RemoveConstraint();
        PostMessage(m_CadWnd, TGCadForm::WM_CONSTRAINT_ORTHO);
        break;
    case 3603:
        p->RemoveConstraint();
        PostMessage(m_CadWnd, TGCadForm::WM_CONSTRAINT_TANGENT);
        break;
    default:
        break;
    }
}

void CCmdExecutor_CadWnd::DoCmd_Snap(int32_t id)
{
    // A reference to the document's own record: each change below takes effect in the document at
    // once, with no write back at the end.
    SSnapDataRecord& s = m_Document->SnapData();
    // Decides whether the CAD window is told of changed settings at the end. Cases that do not
    // need this clear it, but a change of cursor further down can set it again.
    bool refresh = true;
    // The snap switch or kind this command switched on, if any.
    bool switchedOn = false;
    // Records the new value, not the fact of a change: turning a kind from off to on leaves
    // switchedOn true, turning it off leaves it false.
    auto flip = [&switchedOn](bool& f) {
        f = !f;
        switchedOn = f;
    };
    switch (id) {
    case 3700:
        flip(s.RefOrigin);
        break;
    case 3701:
        flip(s.TinVertices);
        break;
    case 3702:
        // Snapping on/off, the reference origin, the angle settings and the dynamic constraints stay.
        s.Point = s.Vertex = s.Intersection = s.PLineIntersection = s.Nearest = s.Text = s.Center = s.Midpoint =
            s.ArcsAsCircles = s.Grid = s.Quadrants = s.ImageCorners = s.TinVertices = false;
        break;
    case 3703:
        flip(s.SnapOn);
        // The master switch asks for no refresh by itself; when turned on, it still gets one if
        // the cursor choice below reports true.
        refresh = false;
        break;
    case 3704:
        flip(s.Vertex);
        break;
    case 3705:
        flip(s.Point);
        break;
    case 3706:
        flip(s.Intersection);
        break;
    case 3707:
        flip(s.PLineIntersection);
        break;
    case 3708:
        flip(s.Nearest);
        break;
    case 3709:
        flip(s.Midpoint);
        break;
    case 3710:
        flip(s.Center);
        break;
    case 3711:
        flip(s.Quadrants);
        break;
    case 3712:
        flip(s.ArcsAsCircles);
        break;
    case 3713:
        flip(s.Text);
        break;
    case 3714:
        flip(s.ImageCorners);
        break;
    case 3715:
        flip(s.Grid);
        break;
    default:
        // Ids from 3716 on share this branch so that one line can turn the refresh off for them;
        // an unknown id lands here too and changes nothing.
        refresh = false;
        switch (id) {
        case 3716:
            flip(s.DynAngle);
            break;
        case 3717:
            flip(s.DynOrtho);
            break;
        case 3718:
            flip(s.DynTangent);
            break;
        case 3719:
            flip(s.DynParallel);
            break;
        case 3720:
            flip(s.DynExtension);
            break;
        case 3721:
            flip(s.DynCharPoints);
            break;
        case 3722:
            flip(s.UseMaxDistance);
            break;
        // The modes do not follow the order of the ids: 3724 sets 2 and 3725 sets 1, so the value
        // cannot be computed from the id.
        case 3723:
            s.AngleMode = 0;
            break;
        case 3724:
            s.AngleMode = 2;
            break;
        case 3725:
            s.AngleMode = 1;
            break;
        case 3726:
            s.AngleMode = 3;
            break;
        case 3727:
            s.AngleMode = 4;
            break;
        default:
            break;
        }
        switchedOn = false; // the constraints and angle steps are no snap kinds
    }
    // The cursor is chosen only after something was switched on, as the left operand is tested
    // first. A true result repaints the main panel and forces the refresh.
    if (switchedOn && ChooseCursorForSnapping(s)) {
        refresh = true;
        if (TGCADPanel* panel = m_CadWnd->GetMainCADPanel())
            panel->update();
    }
    if (refresh)
        m_CadWnd->CadSettingsChanged();
}
