/*
 * Fills highlight polygons over a panel and keeps them in a linked chain that is deleted through
 * its head. Each shape holds its vertices twice, in drawing units and in screen pixels. Drawing
 * uses only the pixels, so whoever changes a vertex or the view must also supply new screen
 * points.
 */
#include "cad/ShapeArea.h"
#include "cad/ShapeTriangle.h"

#include <QPainter>

#include <algorithm>

CShapeObj::~CShapeObj()
{
    // The chain is deleted iteratively, so that a long chain cannot exhaust the stack.
    CShapeObj* n = m_Next;
    m_Next = nullptr;
    while (n) {
        CShapeObj* after = n->m_Next;
        // Unlinked before the delete, so the destructor of n finds no chain and does not recurse.
        n->m_Next = nullptr;
        delete n;
        n = after;
    }
}

void CShapeObj::Append(CShapeObj* shape)
{
    CShapeObj* last = this;
    while (last->m_Next)
        last = last->m_Next;
    // Linking a shape to itself would close a ring, and the walk above would never end.
    if (shape != this)
        last->m_Next = shape;
}

void CShapeObj::FillPolygon(QPainter& p, const QPoint* pts, int n)
{
    if (n < 1)
        return;
    p.save();
    p.setPen(Qt::NoPen);
    QColor fill = QColor::fromRgb(kFillRgb);
    fill.setAlpha(kFillAlpha);
    p.setBrush(fill);
    p.drawPolygon(pts, n, Qt::OddEvenFill);
    p.restore();
}

void CShapeTriangle::GetVertex(int i, double& x, double& y) const
{
    if (i < 0 || i > 2)
        i = 0;
    x = m_X[i];
    y = m_Y[i];
}

bool CShapeTriangle::SetVertex(int i, double x, double y)
{
    if (i < 0 || i > 2)
        return false;
    m_X[i] = x;
    m_Y[i] = y;
    return true;
}

bool CShapeTriangle::SetScreenPoint(int i, int px, int py)
{
    if (i < 0 || i > 2)
        return false;
    m_Screen[i] = QPoint(px, py);
    return true;
}

void CShapeTriangle::Draw(QPainter& p) const
{
    FillPolygon(p, m_Screen, 3);
}

// A negative capacity becomes 0; cast directly to size_t it would be enormous.
CShapeArea::CShapeArea(int capacity, const void* key, CShapeObj* next)
    : CShapeObj(key, next), m_X(size_t(std::max(0, capacity))), m_Y(size_t(std::max(0, capacity))),
      m_Screen(size_t(std::max(0, capacity)))
{
}

// When full, the point is dropped: with capacity 3 a fourth call still returns 3.
int CShapeArea::AddPoint(int px, int py, double x, double y)
{
    if (m_Count < GetCapacity()) {
        m_X[size_t(m_Count)] = x;
        m_Y[size_t(m_Count)] = y;
        m_Screen[size_t(m_Count)] = QPoint(px, py);
        ++m_Count;
    }
    return m_Count;
}

void CShapeArea::GetVertex(int i, double& x, double& y) const
{
    if (!Valid(i))
        i = 0;
    x = GetCapacity() ? m_X[size_t(i)] : 0;
    y = GetCapacity() ? m_Y[size_t(i)] : 0;
}

// Accepts an index up to the capacity, but Draw shows only the vertices counted by AddPoint.
bool CShapeArea::SetVertex(int i, double x, double y)
{
    if (!Valid(i))
        return false;
    m_X[size_t(i)] = x;
    m_Y[size_t(i)] = y;
    return true;
}

bool CShapeArea::SetScreenPoint(int i, int px, int py)
{
    if (!Valid(i))
        return false;
    m_Screen[size_t(i)] = QPoint(px, py);
    return true;
}

void CShapeArea::Draw(QPainter& p) const
{
    if (m_Count > 0)
        FillPolygon(p, m_Screen.data(), m_Count);
}
