/*
 * Builds a straight line from two or three picks in the drawing and then projects the pointer onto
 * it. Pick() reduces the chosen element to points A and B, asks for a through point C and passes
 * them to MakeLine(), which stores C and a unit direction. Apply() uses that line only once it is
 * valid and the set-up state is Ready, so the picks themselves are not bent by a half-built
 * constraint.
 */
#include "cad/ConstraintLine.h"
#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "cad/GCADPanel.h"
#include "document/Document.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/TrackGetOneClick.h"
#include "platform/cadengine/TrackGetOneEntity.h"

#include <cmath>
#include <memory>

T_POINT2D CConstraintLine::Apply(const T_POINT2D& p) const
{
    if (!m_Valid || m_State != Ready)
        return p;
    // m_D has length 1, so t is directly the distance along the line. With the point (0,0),
    // direction (0.6,0.8) and p (5,0), t is 3 and the foot is (1.8,2.4).
    const double t = (p.X - m_P.X) * m_D.X + (p.Y - m_P.Y) * m_D.Y;
    const T_POINT2D foot{m_P.X + t * m_D.X, m_P.Y + t * m_D.Y};
    return std::isfinite(foot.X) && std::isfinite(foot.Y) ? foot : p;
}

bool CConstraintLine::MakeLine(bool arc, const T_POINT2D& a, const T_POINT2D& b, const T_POINT2D& c)
{
    // Cleared first, so a failed attempt cannot leave the previous line in effect.
    m_Valid = false;
    double dx = 0, dy = 0;
    if (arc) {
        // Orthogonal: through the centre and C; tangent: at C, across the radius to C.
        const double rx = c.X - a.X, ry = c.Y - a.Y;
        if (rx == 0 && ry == 0)
            return false; // C on the centre: neither line exists
        if (m_Kind == 0)
            dx = rx, dy = ry;
        else if (m_Kind == 1)
            dx = -ry, dy = rx;
        else
            return false;
    } else {
        // Kind 1 takes the direction A to B, kind 0 turns it by 90 degrees. For A (0,0) and B
        // (3,4) the stored direction is (0.6,0.8) or (-0.8,0.6).
        const double ex = b.X - a.X, ey = b.Y - a.Y;
        if (ex == 0 && ey == 0)
            return false;
        if (m_Kind == 0)
            dx = -ey, dy = ex;
        else if (m_Kind == 1)
            dx = ex, dy = ey;
        else
            return false;
    }
    const double len = std::hypot(dx, dy);
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(len > 0) || !std::isfinite(len) || !std::isfinite(c.X) || !std::isfinite(c.Y))
        return false;
    m_P = c;
    m_D = T_POINT2D{dx / len, dy / len};
    m_Valid = true;
    return true;
}

bool CConstraintLine::Pick()
{
    m_Valid = false;
    TCadWindowBase* w = m_Window;
    if (!w || !w->GetMainCADPanel())
        return false;
    CDocument* doc = w->GetDocument();
    CGCadView* view = w->GetMainCADPanel()->GetView();
    auto picker = std::make_unique<CTrackGetOneEntity>(doc, view);
    w->AddInfo(LoadLangString(m_Kind == 0 ? 300 : 301), 1);
    w->AddInfo(LoadLangString(302), 0);
    // Only 0 means a finished pick; Enter, Escape or a deferred action ends the whole set-up with
    // the line invalid.
    if (w->RUN_Modal_Tracker(w, false, -1, picker.get(), 31, false) != 0)
        return false;
    CCadEntity* e = picker->GetEntitySel();
    if (!e)
        return false;
    // Message ids of the type names: point, polyline, text, arc.
    static const int kTypeNames[] = {312, 311, 314, 313};
    const int type = int(e->GetObjectID());
    // The table covers type ids 10 to 13; another type shows an empty name here.
    const int name = type >= 10 && type <= 13 ? kTypeNames[type - 10] : 0;
    w->AddInfo(LoadLangString(303).arg(name ? LoadLangString(name) : QString()).arg(e->GetCode()).arg(e->GetName()), 0);
    const T_POINT2D click = picker->GetRealPos();
    T_POINT2D a{}, b{};
    bool arc = false;
    switch (e->GetObjectID()) {
    case ECadObjType::PLine:
        a = T_POINT2D{picker->GetSegmentStart().X, picker->GetSegmentStart().Y};
        b = T_POINT2D{picker->GetSegmentEnd().X, picker->GetSegmentEnd().Y};
        break;
    case ECadObjType::Arc:
        static_cast<CEntityArc*>(e)->GetCenter(a.X, a.Y);
        b = click;
        arc = true;
        break;
    case ECadObjType::Text: {
        auto* t = static_cast<CEntityText*>(e);
        a = T_POINT2D{t->GetX(), t->GetY()};
        // The escapement is in tenths of a degree: 900 gives pi/2, a vertical text. The 100 units
        // below only set B apart from A, since MakeLine() normalizes the length.
        const double angle = t->GetEscapement() * M_PI / 1800.0;
        b = T_POINT2D{a.X + 100 * std::cos(angle), a.Y + 100 * std::sin(angle)};
        break;
    }
    // A point has no direction of its own, so a second click supplies B.
    case ECadObjType::Point: {
        auto* p = static_cast<CEntityPoint*>(e);
        a = T_POINT2D{p->GetX(), p->GetY()};
        w->AddInfo(LoadLangString(304), 0);
        CTrackGetOneClick second(doc, view);
        if (w->RUN_Modal_Tracker(w, false, -1, &second, 31, false) != 0)
            return false;
        b = second.GetCoords();
        break;
    }
    default:
        w->AddInfo(LoadLangString(305), 3);
        return false;
    }
    w->AddInfo(LoadLangString(306), 0);
    // From here on a, b and arc hold all that MakeLine() needs, so the entity picker can go before
    // the last pick starts.
    picker.reset();
    CTrackGetOneClick through(doc, view);
    if (w->RUN_Modal_Tracker(w, false, -1, &through, 31, false) != 0)
        return false;
    if (!MakeLine(arc, a, b, through.GetCoords())) {
        // An arc picked on its centre gives no tangent: refused, not a line of no direction.
        w->AddInfo(LoadLangString(305), 3);
        return false;
    }
    w->AddInfo(LoadLangString(307), 0);
    return true;
}
