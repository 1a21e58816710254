#pragma once
// The area of a polyline highlighted over the panel: up to a capacity of vertices fixed at
// construction.

#include "cad/ShapeObj.h"

#include <vector>

class CShapeArea : public CShapeObj {
public:
    CShapeArea(int capacity, const void* key, CShapeObj* next);
    // Stores a vertex and its screen point while below the capacity; returns the count.
    int AddPoint(int px, int py, double x, double y);
    int GetCapacity() const { return int(m_X.size()); }
    int GetCount() const override { return m_Count; }
    // An index outside the capacity gives vertex 0.
    void GetVertex(int i, double& x, double& y) const override;
    bool SetVertex(int i, double x, double y) override;
    bool SetScreenPoint(int i, int px, int py) override;
    void Draw(QPainter& p) const override;

private:
    bool Valid(int i) const { return i >= 0 && i < GetCapacity(); }
    int m_Count = 0;
    std::vector<double> m_X, m_Y;
    std::vector<QPoint> m_Screen;
};
