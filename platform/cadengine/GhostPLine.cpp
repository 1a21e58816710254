/*
 * Keeps a growable list of vertices with point reference, colour and thickness, in which separator
 * vertices split the list into pieces. Changes that succeed raise the change count through Touch,
 * while a bad index returns false and alters nothing. The segment search steps over separators,
 * and the cursor's vertex is simply the last one in the list.
 */
#include "platform/cadengine/GhostPLine.h"

#include <algorithm>
#include <cmath>

CGhostPLine::CGhostPLine(CViewObject* view, int reserve, int /*grow*/) : CGhostObject(view)
{
    // The lower bound matters because a negative count cast to size_t would ask for an enormous
    // buffer.
    m_V.reserve(static_cast<size_t>(std::clamp(reserve, 0, 1 << 20)));
}

void CGhostPLine::Clear()
{
    m_V.clear();
    Touch();
}

int CGhostPLine::AddVertex(double x, double y, double z, uint32_t pointRef, tagCOLORSTRUCT color,
                           gcTHICKNESSINMICRONS thick)
{
    m_V.push_back({x, y, z, pointRef, color, thick});
    Touch();
    return static_cast<int>(m_V.size()) - 1;
}

bool CGhostPLine::InsertVertex(int i, double x, double y, double z, uint32_t pointRef)
{
    if (i < 0 || static_cast<size_t>(i) > m_V.size())
        return false;
    // Colour and thickness keep the defaults of SGhostVertex, since the caller passes none.
    SGhostVertex v;
    v.X = x;
    v.Y = y;
    v.Z = z;
    v.PointRef = pointRef;
    m_V.insert(m_V.begin() + i, v);
    Touch();
    return true;
}

bool CGhostPLine::GetVertex(int i, double& x, double& y, double& z) const
{
    if (!Valid(i))
        return false;
    const SGhostVertex& v = m_V[static_cast<size_t>(i)];
    x = v.X;
    y = v.Y;
    z = v.Z;
    return true;
}

bool CGhostPLine::SetVertex(int i, double x, double y, double z)
{
    if (!Valid(i))
        return false;
    SGhostVertex& v = m_V[static_cast<size_t>(i)];
    v.X = x;
    v.Y = y;
    v.Z = z;
    Touch();
    return true;
}

bool CGhostPLine::DeleteVertex(int i)
{
    if (!Valid(i))
        return false;
    m_V.erase(m_V.begin() + i);
    Touch();
    return true;
}

bool CGhostPLine::IsSeparator(int i) const
{
    if (!Valid(i))
        return false;
    const SGhostVertex& v = m_V[static_cast<size_t>(i)];
    // All three coordinates must match: FollowCursor writes SEPARATOR into Z alone, and that
    // vertex is still a real one. Exact comparison works because AddSeparator stores the same
    // constant.
    return v.X == SEPARATOR && v.Y == SEPARATOR && v.Z == SEPARATOR;
}

bool CGhostPLine::SetPointRef(int i, uint32_t euid)
{
    if (!Valid(i))
        return false;
    m_V[static_cast<size_t>(i)].PointRef = euid;
    Touch();
    return true;
}

tagCOLORSTRUCT CGhostPLine::GetColor(int i) const
{
    return Valid(i) ? m_V[static_cast<size_t>(i)].Color : tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY);
}

bool CGhostPLine::SetColor(int i, tagCOLORSTRUCT color)
{
    if (!Valid(i))
        return false;
    m_V[static_cast<size_t>(i)].Color = color;
    Touch();
    return true;
}

bool CGhostPLine::SetThick(int i, gcTHICKNESSINMICRONS thick)
{
    if (!Valid(i))
        return false;
    m_V[static_cast<size_t>(i)].Thick = thick;
    Touch();
    return true;
}

void CGhostPLine::SortByDist(double x, double y)
{
    // Squared distance gives the same order as distance without the root; Z plays no part.
    auto d2 = [x, y](const SGhostVertex& v) { return (v.X - x) * (v.X - x) + (v.Y - y) * (v.Y - y); };
    std::stable_sort(m_V.begin(), m_V.end(),
                     [&](const SGhostVertex& a, const SGhostVertex& b) { return d2(a) < d2(b); });
    Touch();
}

int CGhostPLine::FindSegmentNear(double x, double y, double tol, double* dist) const
{
    int best = -1;
    double bestD = tol;
    for (int i = 0; i + 1 < GetVertexCount(); ++i) {
        if (IsSeparator(i) || IsSeparator(i + 1))
            continue;
        const SGhostVertex& a = m_V[static_cast<size_t>(i)];
        const SGhostVertex& b = m_V[static_cast<size_t>(i) + 1];
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        const double len2 = dx * dx + dy * dy;
        // Projects the point on the segment: from (0,0) to (10,0), the point (12,3) gives t = 1.2,
        // clamped to 1, so the distance is taken to the end (10,0). A segment of no length uses
        // its first vertex.
        double t = len2 > 0 ? ((x - a.X) * dx + (y - a.Y) * dy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double d = std::hypot(x - (a.X + t * dx), y - (a.Y + t * dy));
        // With <=, a segment at exactly tol still counts, and of two equally near ones the later
        // wins.
        if (std::isfinite(d) && d <= bestD) {
            bestD = d;
            best = i;
        }
    }
    if (dist != nullptr && best >= 0)
        *dist = bestD;
    return best;
}

bool CGhostPLine::MoveCurrentPoint(double x, double y, double z)
{
    if (m_V.empty())
        return false;
    return SetVertex(GetVertexCount() - 1, x, y, z);
}
