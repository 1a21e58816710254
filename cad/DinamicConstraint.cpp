/*
 * Supplies plane geometry helpers and, on top of them, the dynamic constraints of a straight
 * segment and of a circle. Each constraint method takes the pointer p and returns the constrained
 * point, with its squared distance from p in dist2, so results can be compared by that distance. A
 * constraint that cannot apply returns p itself with the largest double. Angles are azimuths,
 * measured from the positive Y axis towards positive X.
 */
#include "cad/DinamicConstraint.h"
#include "cad/DinamicConstraintCircle.h"
#include "cad/DinamicConstraintLinear.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace dyncon {
namespace {
constexpr double kMax = std::numeric_limits<double>::max();
} // namespace

bool LineThrough(const T_POINT2D& a, const T_POINT2D& b, SLine& out)
{
    // Only exactly equal points are refused, and out is then left unchanged. The direction is not
    // normalized, so users of SLine must allow for its length.
    if (a.X == b.X && a.Y == b.Y)
        return false;
    out = SLine{a, b.X - a.X, b.Y - a.Y};
    return true;
}

SLine Perpendicular(const SLine& l, const T_POINT2D& through)
{
    return SLine{through, -l.DY, l.DX};
}

T_POINT2D Project(const SLine& l, const T_POINT2D& p)
{
    const double len2 = l.DX * l.DX + l.DY * l.DY;
    if (len2 == 0)
        return p;
    // Dividing by the squared length makes any direction length work. For a line from (0,0) along
    // (2,0) and p (3,5), t is 6/4 = 1.5 and the foot is (3,0).
    const double t = ((p.X - l.P.X) * l.DX + (p.Y - l.P.Y) * l.DY) / len2;
    return T_POINT2D{l.P.X + t * l.DX, l.P.Y + t * l.DY};
}

bool Intersect(const SLine& a, const SLine& b, T_POINT2D& out)
{
    const double den = a.DX * b.DY - a.DY * b.DX;
    const double scale = std::hypot(a.DX, a.DY) * std::hypot(b.DX, b.DY);
    // The determinant is the product of both lengths and the sine of the angle between the lines.
    // Scaling the limit by the lengths makes the parallel test depend on the angle alone.
    if (scale == 0 || std::fabs(den) <= 1e-12 * scale)
        return false;
    const double t = ((b.P.X - a.P.X) * b.DY - (b.P.Y - a.P.Y) * b.DX) / den;
    out = T_POINT2D{a.P.X + t * a.DX, a.P.Y + t * a.DY};
    return true;
}

double Dist2(const T_POINT2D& a, const T_POINT2D& b)
{
    const double dx = a.X - b.X, dy = a.Y - b.Y;
    return dx * dx + dy * dy;
}

double Normalize2Pi(double a)
{
    constexpr double twoPi = 2 * std::numbers::pi;
    // fmod keeps the sign, so -pi/2 needs a full turn added to become 3pi/2. A tiny negative angle
    // can round up to 2pi itself, which the last line turns into 0.
    a = std::fmod(a, twoPi);
    if (a < 0)
        a += twoPi;
    return a >= twoPi ? 0 : a;
}

double Azimuth(const T_POINT2D& a, const T_POINT2D& b)
{
    // The swapped atan2 arguments give 0 for straight up and pi/2 for right. Coincident points
    // give 0. Polar() is the inverse and uses sine for X for the same reason.
    return Normalize2Pi(std::atan2(b.X - a.X, b.Y - a.Y));
}

T_POINT2D Polar(const T_POINT2D& o, double azimuth, double distance)
{
    return T_POINT2D{o.X + distance * std::sin(azimuth), o.Y + distance * std::cos(azimuth)};
}
} // namespace dyncon

using namespace dyncon;

namespace {
T_POINT2D NotApplicable(const T_POINT2D& p, double& dist2)
{
    dist2 = std::numeric_limits<double>::max();
    return p;
}

T_POINT2D ProjectOnto(const SLine& l, const T_POINT2D& p, double& dist2)
{
    const T_POINT2D q = Project(l, p);
    dist2 = Dist2(q, p);
    return q;
}

// The projection of p onto the line through a and b; not applicable when they coincide.
T_POINT2D ProjectOnto(const T_POINT2D& a, const T_POINT2D& b, const T_POINT2D& p, double& dist2)
{
    SLine l;
    if (!LineThrough(a, b, l))
        return NotApplicable(p, dist2);
    return ProjectOnto(l, p, dist2);
}

// The projection of p onto the line through ref along the direction a -> b.
T_POINT2D ParallelThrough(const T_POINT2D& ref, const T_POINT2D& a, const T_POINT2D& b, const T_POINT2D& p,
                          double& dist2)
{
    if (a.X == b.X && a.Y == b.Y)
        return NotApplicable(p, dist2);
    return ProjectOnto(SLine{ref, b.X - a.X, b.Y - a.Y}, p, dist2);
}
} // namespace

bool CDinamicConstraint::IsNear(const T_POINT2D& p) const
{
    // The distance is squared, so m_Capture is in squared units too: a value of 25 captures within
    // 5.
    return Dist2(m_Acquired, p) < m_Capture;
}

bool CDinamicConstraint::IsSameSegment(const T_POINT2D& a, const T_POINT2D& b) const
{
    T_POINT2D s1, s2;
    if (!GetSegment(s1, s2))
        return false;
    auto same = [](const T_POINT2D& u, const T_POINT2D& v) {
        return std::fabs(u.X - v.X) <= 1e-6 && std::fabs(u.Y - v.Y) <= 1e-6;
    };
    // The order of the ends matters: the same segment given from its other end does not match.
    // Each coordinate may differ by 1e-6.
    return same(s1, a) && same(s2, b);
}

// ---- linear ----

CDinamicConstraintLinear::CDinamicConstraintLinear(uint32_t entityId, const T_POINT2D& q, const T_POINT2D& p1,
                                                   const T_POINT2D& p2)
    : CDinamicConstraint(entityId), m_P1(p1), m_P2(p2)
{
    SLine l;
    // When p1 and p2 coincide there is no line to project on, and m_Acquired stays as the base
    // class left it.
    if (LineThrough(p1, p2, l))
        m_Acquired = Project(l, q);
}

bool CDinamicConstraintLinear::GetSegment(T_POINT2D& first, T_POINT2D& second) const
{
    first = m_P1;
    second = m_P2;
    return true;
}

T_POINT2D CDinamicConstraintLinear::Ortho(const T_POINT2D& ref, const T_POINT2D& p, double& dist2) const
{
    SLine l;
    if (!LineThrough(m_P1, m_P2, l))
        return NotApplicable(p, dist2);
    const SLine perp = Perpendicular(l, ref);
    T_POINT2D x;
    // The foot of the perpendicular on the segment's line wins when p is close to it. For a
    // segment along the X axis, ref (4,6), p (4.5,0.5) and m_Capture 1, the squared distance 0.5
    // gives (4,0). With m_Capture 0.25 the result slides along the perpendicular to (4,0.5).
    if (m_CharPoints && Intersect(l, perp, x) && Dist2(x, p) < m_Capture) {
        dist2 = Dist2(x, p);
        return x;
    }
    return ProjectOnto(perp, p, dist2);
}

T_POINT2D CDinamicConstraintLinear::Tangent(const T_POINT2D&, const T_POINT2D& p, double& dist2) const
{
    return NotApplicable(p, dist2);
}

T_POINT2D CDinamicConstraintLinear::Parallel(const T_POINT2D& ref, const T_POINT2D& p, double& dist2) const
{
    return ParallelThrough(ref, m_P1, m_P2, p, dist2);
}

T_POINT2D CDinamicConstraintLinear::Extension(const T_POINT2D& p, double& dist2) const
{
    // The line is endless here: the projection may fall between the end points as well as beyond
    // them.
    return ProjectOnto(m_P1, m_P2, p, dist2);
}

// ---- circle ----

CDinamicConstraintCircle::CDinamicConstraintCircle(uint32_t entityId, const T_POINT2D& q, const T_POINT2D& c, double r)
    : CDinamicConstraint(entityId), m_C(c), m_R(std::fabs(r))
{
    // q is moved along its radius onto the circle; a q on the centre has azimuth 0 and gives the
    // topmost point. The radius to this point is the segment that GetSegment(), Parallel() and
    // Extension() work with.
    m_Acquired = Polar(c, Azimuth(c, q), m_R);
}

bool CDinamicConstraintCircle::GetSegment(T_POINT2D& first, T_POINT2D& second) const
{
    first = m_C;
    second = m_Acquired;
    return true;
}

T_POINT2D CDinamicConstraintCircle::Ortho(const T_POINT2D& ref, const T_POINT2D& p, double& dist2) const
{
    // A line that meets a circle at a right angle passes through its centre, so the line from the
    // centre through ref is enough. With ref on the centre there is no such line.
    return ProjectOnto(m_C, ref, p, dist2);
}

T_POINT2D CDinamicConstraintCircle::Tangent(const T_POINT2D& ref, const T_POINT2D& p, double& dist2) const
{
    // For a ref outside the circle, t is the tangent length and alpha the angle at the centre
    // between ref and a touching point. With centre (0,0), radius 3 and ref (0,5), h is 16, t is
    // 4, and the touching points are (2.4,1.8) and (-2.4,1.8).
    const double h = Dist2(ref, m_C) - m_R * m_R;
    const double t = std::fabs(h) > 1e-7 ? std::sqrt(std::fabs(h)) : 0.0;
    // A circle of radius 0 has no tangent direction: atan(t / 0) is a right angle.
    const double alpha = Normalize2Pi(std::fabs(m_R > 0 ? std::atan(t / m_R) : std::numbers::pi / 2));
    const double az = Azimuth(m_C, ref);
    const T_POINT2D t1 = Polar(m_C, az + alpha, m_R);
    const T_POINT2D t2 = Polar(m_C, az - alpha, m_R);
    // The touching points are tried before the tangent lines, and t1 wins if p is within reach of
    // both.
    if (m_CharPoints) {
        if (Dist2(p, t1) < m_Capture) {
            dist2 = Dist2(p, t1);
            return t1;
        }
        if (Dist2(p, t2) < m_Capture) {
            dist2 = Dist2(p, t2);
            return t2;
        }
    }
    double d1, d2;
    const T_POINT2D q1 = ProjectOnto(ref, t1, p, d1);
    const T_POINT2D q2 = ProjectOnto(ref, t2, p, d2);
    // The nearer tangent line is taken. If neither line exists, both distances are the largest
    // double and the second branch returns p unchanged.
    if (d1 < d2) {
        dist2 = d1;
        return q1;
    }
    dist2 = d2;
    return q2;
}

T_POINT2D CDinamicConstraintCircle::Parallel(const T_POINT2D& ref, const T_POINT2D& p, double& dist2) const
{
    return ParallelThrough(ref, m_C, m_Acquired, p, dist2);
}

T_POINT2D CDinamicConstraintCircle::Extension(const T_POINT2D& p, double& dist2) const
{
    return ProjectOnto(m_C, m_Acquired, p, dist2);
}
