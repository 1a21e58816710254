/*
 * Holds the data of a rubber-band arc or circle and derives radius and angles from three points on
 * request. Each change that is accepted goes through Touch, which raises the count a view
 * compares; a refused index or input leaves the ghost as it was. The plain setters do not keep
 * vertices, radius and angles in step with each other.
 */
#include "platform/cadengine/GhostArc.h"

#include <cmath>

void CGhostArc::Clear()
{
    for (int i = 0; i < 3; ++i)
        m_X[i] = m_Y[i] = m_Z[i] = 0, m_Ref[i] = 0;
    m_Count = 0;
    m_Mode = EArcMode::None;
    m_Circle = m_Clockwise = false;
    m_Ray = m_Alfa = m_Beta = 0;
    Touch();
}

bool CGhostArc::GetVertex(int i, double& x, double& y, double& z) const
{
    if (!Valid(i))
        return false;
    x = m_X[i];
    y = m_Y[i];
    z = m_Z[i];
    return true;
}

bool CGhostArc::SetVertex(int i, double x, double y, double z)
{
    if (!Valid(i))
        return false;
    m_X[i] = x;
    m_Y[i] = y;
    m_Z[i] = z;
    // The count is one past the highest index set: setting vertex 2 on a cleared ghost makes it 3.
    if (i + 1 > m_Count)
        m_Count = i + 1;
    Touch();
    return true;
}

bool CGhostArc::SetPointRef(int i, uint32_t euid)
{
    if (!Valid(i))
        return false;
    m_Ref[i] = euid;
    Touch();
    return true;
}

void CGhostArc::SetMode(EArcMode mode)
{
    m_Mode = mode;
    Touch();
}

void CGhostArc::SetCircle(bool circle)
{
    m_Circle = circle;
    Touch();
}

void CGhostArc::SetRay(double r)
{
    m_Ray = r;
    Touch();
}

void CGhostArc::SetAlfa(double a)
{
    m_Alfa = a;
    Touch();
}

void CGhostArc::SetBeta(double b)
{
    m_Beta = b;
    Touch();
}

void CGhostArc::SetArcDirection(bool clockwise)
{
    m_Clockwise = clockwise;
    Touch();
}

bool CGhostArc::BuildFromCenter(double cx, double cy, double cz, double x1, double y1, double x2, double y2,
                                bool clockwise)
{
    const double r = std::hypot(x1 - cx, y1 - cy);
    // A non-finite centre or first point shows up in r.
    if (!std::isfinite(r) || !std::isfinite(x2) || !std::isfinite(y2) || !(r > 0))
        return false;
    m_X[0] = cx, m_Y[0] = cy, m_Z[0] = cz;
    m_X[1] = x1, m_Y[1] = y1, m_Z[1] = cz;
    m_X[2] = x2, m_Y[2] = y2, m_Z[2] = cz;
    m_Count = 3;
    m_Mode = EArcMode::ByCenter;
    m_Ray = r;
    m_Alfa = std::atan2(y1 - cy, x1 - cx);
    // The second point gives only an angle: centre (0,0) with (2,0) and (0,5) yields radius 2,
    // angles 0 and pi/2.
    m_Beta = std::atan2(y2 - cy, x2 - cx);
    m_Clockwise = clockwise;
    Touch();
    return true;
}
