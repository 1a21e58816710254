#pragma once
// A triangle of a terrain model highlighted over the panel.

#include "cad/ShapeObj.h"

class CShapeTriangle : public CShapeObj {
public:
    CShapeTriangle(const void* key, CShapeObj* next) : CShapeObj(key, next) {}
    int GetCount() const override { return 3; }
    // An index outside 0-2 gives vertex 0.
    void GetVertex(int i, double& x, double& y) const override;
    bool SetVertex(int i, double x, double y) override;
    bool SetScreenPoint(int i, int px, int py) override;
    void Draw(QPainter& p) const override;

private:
    double m_X[3] = {}, m_Y[3] = {};
    QPoint m_Screen[3];
};
