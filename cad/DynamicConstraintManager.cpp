/*
 * Keeps the held constraints as owned pointers packed at the front of m_Slots. A resting pointer
 * passes the time gate in HoverTickActs, and HoverAt then finds the element under it and adds or
 * releases a constraint. A moving pointer goes through Apply to ConstrainPosition, which first
 * applies the angle setting and then the pulls of the held constraints. Switches and aperture are
 * read from the document's snap record on each call, so nothing has to be told when they change.
 * Apply fills in the pixel only after SetView has given it a view.
 */
#include "cad/DynamicConstraintManager.h"
#include "cad/DinamicConstraintCircle.h"
#include "cad/DinamicConstraintLinear.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/SVertex.h"

#include <QPainter>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

using namespace dyncon;

namespace {
// Stands both for "no limit" and for "nothing found yet". A construction that does not apply
// answers the same value, so it fails the strict comparison with the best so far.
constexpr double kMax = std::numeric_limits<double>::max();
// A reference point with a coordinate beyond this, in either direction, counts as undefined.
constexpr double kUndefinedAbove = 1e45;
} // namespace

TDynamicConstraintManager::TDynamicConstraintManager(CDocument* document) : m_Document(document)
{
    // The other methods use m_Document without testing it, so a null one has to stop here.
    if (!document)
        throw std::invalid_argument("DynamicConManager: m_Document != NULL");
}

TDynamicConstraintManager::~TDynamicConstraintManager()
{
    Clear();
}

CDinamicConstraint* TDynamicConstraintManager::Get(int index) const
{
    return index >= 0 && index < m_Count ? m_Slots[index] : nullptr;
}

int TDynamicConstraintManager::Add(CDinamicConstraint* constraint)
{
    // A null constraint gets the same -1 as a full array.
    if (!constraint || m_Count >= kMaxConstraints)
        return -1;
    m_Slots[m_Count] = constraint;
    // With three held, the new one goes into slot 3 and the count becomes 4.
    return m_Count++;
}

void TDynamicConstraintManager::Remove(CDinamicConstraint* constraint)
{
    for (int i = 0; i < m_Count; ++i) {
        if (m_Slots[i] != constraint)
            continue;
        delete constraint;
        // Keeps the array packed: with four held and slot 1 removed, the one in slot 3 moves to
        // slot 1. Indexes obtained earlier may therefore name another constraint afterwards. A
        // pointer that is not held is neither deleted nor reported.
        m_Slots[i] = m_Slots[--m_Count];
        m_Slots[m_Count] = nullptr;
        return;
    }
}

void TDynamicConstraintManager::Clear()
{
    for (int i = 0; i < m_Count; ++i) {
        delete m_Slots[i];
        m_Slots[i] = nullptr;
    }
    m_Count = 0;
}

CDinamicConstraint* TDynamicConstraintManager::Find(uint32_t entityId, const T_POINT2D* a, const T_POINT2D* b) const
{
    for (int i = 0; i < m_Count; ++i) {
        CDinamicConstraint* k = m_Slots[i];
        if (k->GetEntityId() != entityId)
            continue;
        // The entity id alone is not enough for polylines, which can have several segments held
        // under one id, nor for ghost segments, which share id 0.
        if (a && b && !k->IsSameSegment(*a, *b))
            continue;
        return k;
    }
    return nullptr;
}

double TDynamicConstraintManager::ApertureReal() const
{
    return m_Document->SnapData().ApertureReal;
}

bool TDynamicConstraintManager::HoverWanted() const
{
    const SSnapDataRecord& s = m_Document->SnapData();
    return s.DynOrtho || s.DynTangent || s.DynParallel || s.DynExtension;
}

bool TDynamicConstraintManager::FindIntersection(const T_POINT2D& p, T_POINT2D& result) const
{
    return FindIntersectionWithin(p, ApertureReal(), result);
}

bool TDynamicConstraintManager::FindIntersection(T_POINT2D& p, double tol)
{
    // The search clears its result before it reads the position, so passing p for both would lose
    // it. The separate x also leaves p as it was when nothing is found.
    T_POINT2D x;
    if (!FindIntersectionWithin(p, tol > 0 ? tol : ApertureReal(), x))
        return false;
    p = x;
    return true;
}

bool TDynamicConstraintManager::Apply(const T_POINT2D& ref, T_POINT2D& p, QPoint& pixel, CCadEntity*)
{
    if (!ConstrainPosition(ref, p, false))
        return false;
    // Without a view the pixel keeps the caller's value, although p has moved and the answer is
    // true.
    if (m_View)
        pixel = m_View->RealToPixel(p.X, p.Y);
    return true;
}

void TDynamicConstraintManager::Paint(QPainter& painter, const CGCadView& view)
{
    if (m_Count == 0)
        return;
    painter.save();
    painter.setPen(QPen(Qt::red, 1));
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < m_Count; ++i) {
        T_POINT2D a, b;
        // A constraint that gives no segment still gets its cross below.
        if (m_Slots[i]->GetSegment(a, b)) {
            const QPoint pa = view.RealToPixel(a.X, a.Y), pb = view.RealToPixel(b.X, b.Y);
            painter.drawLine(pa, pb);
            painter.drawEllipse(pa, 3, 3);
            painter.drawEllipse(pb, 3, 3);
        }
        const T_POINT2D& q = m_Slots[i]->GetAcquisitionPoint();
        const QPoint c = view.RealToPixel(q.X, q.Y);
        painter.drawLine(c + QPoint(-4, -4), c + QPoint(4, 4));
        painter.drawLine(c + QPoint(-4, 4), c + QPoint(4, -4));
    }
    painter.restore();
}

bool TDynamicConstraintManager::FindIntersectionWithin(const T_POINT2D& p, double aperture, T_POINT2D& result) const
{
    result = T_POINT2D{};
    if (!m_Document->SnapData().DynCharPoints)
        return false;
    // Distances are compared squared, and strictly: a crossing exactly at the aperture is not
    // taken.
    double best = aperture * aperture;
    bool found = false;
    for (int i = 0; i < m_Count; ++i) {
        // Starting at i + 1 tries each pair once, 28 pairs when eight are held.
        for (int j = i + 1; j < m_Count; ++j) {
            T_POINT2D a1, a2, b1, b2;
            SLine la, lb;
            if (!m_Slots[i]->GetSegment(a1, a2) || !m_Slots[j]->GetSegment(b1, b2) || !LineThrough(a1, a2, la) ||
                !LineThrough(b1, b2, lb))
                continue;
            T_POINT2D x;
            if (!Intersect(la, lb, x))
                continue;
            if (const double d = Dist2(x, p); d < best) {
                best = d;
                result = x;
                found = true;
            }
        }
    }
    return found;
}

bool TDynamicConstraintManager::ConstrainPosition(const T_POINT2D& ref, T_POINT2D& p, bool cursorConstraintHeld)
{
    if (std::fabs(ref.X) > kUndefinedAbove || std::fabs(ref.Y) > kUndefinedAbove)
        return false;
    if (cursorConstraintHeld)
        return false;
    const SSnapDataRecord& s = m_Document->SnapData();
    const double aperture = ApertureReal();
    // Without UseMaxDistance the pull works from however far away p is.
    const double limit = s.UseMaxDistance ? aperture : kMax;
    bool constrained = false;

    if (s.DynAngle) {
        switch (s.AngleMode) {
        case 0: {
            // Mode 0 locks the axis that p is nearer to. With ref (0, 0) and p (2, 9), dx is 2 and
            // dy 9, so p becomes (0, 9) if 2 is below the limit. Equal offsets take the horizontal
            // line.
            const double dx = std::fabs(p.X - ref.X), dy = std::fabs(p.Y - ref.Y);
            if (dx < dy) {
                if (dx < limit) {
                    p.X = ref.X;
                    constrained = true;
                }
            } else if (dy < limit) {
                p.Y = ref.Y;
                constrained = true;
            }
            break;
        }
        case 1:
            // Modes 1 and 2 pull without regard to the limit.
            p.Y = ref.Y;
            constrained = true;
            break;
        case 2:
            p.X = ref.X;
            constrained = true;
            break;
        case 3:
        case 4: {
            // 45 degrees in mode 3 and 5 degrees (pi/36) in mode 4, in radians.
            const double step = s.AngleMode == 3 ? std::numbers::pi / 4 : 0.0872664625997165;
            double az = Azimuth(ref, p);
            const double d = std::sqrt(Dist2(ref, p));
            // Adding half a step before the floor rounds to the nearest step. With 45 degrees, an
            // azimuth of 50 gives floor(72.5 / 45) = 1, so 45; one of 350 gives 8 steps, 360,
            // which points the same way as 0. The distance from ref is kept.
            az = std::floor((az + step / 2) / step) * step;
            const T_POINT2D q = Polar(ref, az, d);
            if (std::sqrt(Dist2(q, p)) <= limit) {
                p = q;
                constrained = true;
            }
            break;
        }
        default:
            break;
        }
    }

    double best = kMax;
    // Accepting a candidate overwrites p, so the constructions tried after it start from the
    // pulled position and must come closer than the best distance so far.
    auto consider = [&](const T_POINT2D& q, double d2) {
        // Turns the squared distance into a plain one, to compare with the limit. The largest
        // double, infinity and NaN skip the root and then fail d < best.
        const double d = std::isfinite(d2) && d2 >= -1e38 && d2 <= 1e38 ? std::sqrt(std::fabs(d2)) : d2;
        if (d < best && d < limit) {
            best = d;
            p = q;
            constrained = true;
        }
    };
    for (int i = 0; i < m_Count; ++i) {
        CDinamicConstraint* k = m_Slots[i];
        // Set again on each call, because the aperture may differ from the one at acquisition.
        k->SetCaptureDistance(aperture * aperture);
        k->SetCharacteristicPoints(s.DynCharPoints);
        double d2;
        if (s.DynOrtho) {
            const T_POINT2D q = k->Ortho(ref, p, d2);
            consider(q, d2);
        }
        if (s.DynParallel) {
            const T_POINT2D q = k->Parallel(ref, p, d2);
            consider(q, d2);
        }
        if (s.DynTangent) {
            const T_POINT2D q = k->Tangent(ref, p, d2);
            consider(q, d2);
        }
        if (s.DynExtension) {
            const T_POINT2D q = k->Extension(p, d2);
            consider(q, d2);
        }
    }
    return constrained;
}

bool TDynamicConstraintManager::HoverTickActs(uint64_t nowMs)
{
    // The first test keeps the unsigned subtraction from wrapping when the clock went back. After
    // an acting call at 1000, one at 1500 is refused and one at 1800 acts. A refused call does not
    // restart the wait.
    if (m_LastHoverTick < nowMs && nowMs - m_LastHoverTick < uint64_t(kHoverMs))
        return false;
    m_LastHoverTick = nowMs;
    return true;
}

TDynamicConstraintManager::EHover TDynamicConstraintManager::AddNew(CDinamicConstraint* c)
{
    c->SetCaptureDistance(ApertureReal() * ApertureReal());
    if (Add(c) < 0) {
        // A ninth acquisition is dropped without a word.
        delete c;
        return EHover::Nothing;
    }
    return EHover::Acquired;
}

TDynamicConstraintManager::EHover TDynamicConstraintManager::ReleaseIfNear(CDinamicConstraint* k, const T_POINT2D& q)
{
    // Away from the acquisition point the constraint stays held. Near it, Remove deletes k, so
    // callers must not use the pointer afterwards.
    if (!k->IsNear(q))
        return EHover::Nothing;
    Remove(k);
    return EHover::Released;
}

TDynamicConstraintManager::EHover TDynamicConstraintManager::HoverAt(const T_POINT2D& q, double pickAperture,
                                                                     const CGhostPLine* ghost, double ghostTolerance)
{
    CCadManager* mgr = m_Document->GetCadManager();
    // An entity found here shuts out the ghost, even when it is of a kind that cannot be acquired.
    CCadEntity* e = mgr ? mgr->FindNearestEntityObj(q.X, q.Y, pickAperture, m_Document->SelFilter()) : nullptr;
    if (e) {
        const uint32_t euid = e->GetEUID();
        switch (e->GetObjectID()) {
        case ECadObjType::PLine: {
            auto* pl = static_cast<CEntityPLine*>(e);
            // The segment nearest to q (the closing one of a closed polyline included).
            SVertex v;
            if (!pl->FirstVertex(v))
                return EHover::Nothing;
            T_POINT2D prev{v.X, v.Y}, a, b;
            double best = kMax;
            // Four vertices make three segments when open and four when closed; the closing one
            // relies on NextVertexEx coming round to the first vertex.
            const int segments = pl->GetVertexCount() - 1 + (pl->IsClosed() ? 1 : 0);
            for (int i = 0; i < segments && pl->NextVertexEx(v); ++i) {
                const T_POINT2D cur{v.X, v.Y};
                SLine l;
                double d2 = Dist2(prev, q);
                if (LineThrough(prev, cur, l)) {
                    const T_POINT2D f = Project(l, q);
                    // t places the foot of the perpendicular along the segment, 0 at prev and 1 at
                    // cur. For prev (0, 0), cur (10, 0) and q (12, 3), t is 1.2, so the distance
                    // is taken to cur: 4 + 9 = 13. A segment that gives no line keeps the distance
                    // to prev.
                    const double t = ((f.X - prev.X) * l.DX + (f.Y - prev.Y) * l.DY) / (l.DX * l.DX + l.DY * l.DY);
                    d2 = t <= 0 ? Dist2(prev, q) : t >= 1 ? Dist2(cur, q) : Dist2(f, q);
                }
                if (d2 < best) {
                    best = d2;
                    a = prev;
                    b = cur;
                }
                prev = cur;
            }
            // No segment was walked, as with an open polyline of one vertex.
            if (best == kMax)
                return EHover::Nothing;
            if (CDinamicConstraint* k = Find(euid, &a, &b))
                return ReleaseIfNear(k, q);
            return AddNew(new CDinamicConstraintLinear(euid, q, a, b));
        }
        case ECadObjType::Text: {
            // Texts and arcs are looked up by id alone, so each can be held once.
            if (CDinamicConstraint* k = Find(euid))
                return ReleaseIfNear(k, q);
            T_POINT2D corners[4];
            if (!static_cast<CEntityText*>(e)->GetTextBox(corners))
                return EHover::Nothing;
            return AddNew(new CDinamicConstraintLinear(euid, q, corners[0], corners[1]));
        }
        case ECadObjType::Arc: {
            if (CDinamicConstraint* k = Find(euid))
                return ReleaseIfNear(k, q);
            auto* arc = static_cast<CEntityArc*>(e);
            T_POINT2D c;
            arc->GetCenter(c.X, c.Y);
            return AddNew(new CDinamicConstraintCircle(euid, q, c, std::fabs(arc->GetRay())));
        }
        default:
            return EHover::Nothing;
        }
    }
    if (!ghost)
        return EHover::Nothing;
    const int seg = ghost->FindSegmentNear(q.X, q.Y, ghostTolerance);
    T_POINT2D a, b;
    double z;
    // Segment seg joins the vertices seg and seg + 1; a negative one means that none is near.
    if (seg < 0 || !ghost->GetVertex(seg, a.X, a.Y, z) || !ghost->GetVertex(seg + 1, b.X, b.Y, z))
        return EHover::Nothing;
    if (CDinamicConstraint* k = Find(0, &a, &b))
        return ReleaseIfNear(k, q);
    return AddNew(new CDinamicConstraintLinear(0, q, a, b));
}
