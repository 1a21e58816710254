#pragma once
// A transient shape over a CAD panel (not an entity): a polygon in drawing units, filled
// translucent. Shapes form a chain; deleting a shape deletes the rest of the chain after it.

#include <QPoint>

class QPainter;

class CShapeObj {
public:
    CShapeObj(const void* key, CShapeObj* next) : m_Key(key), m_Next(next) {}
    virtual ~CShapeObj();
    CShapeObj(const CShapeObj&) = delete;
    CShapeObj& operator=(const CShapeObj&) = delete;

    const void* GetKey() const { return m_Key; }
    CShapeObj* GetNext() const { return m_Next; }
    void SetNext(CShapeObj* next) { m_Next = next; }
    // Links the shape after the last of this chain.
    void Append(CShapeObj* shape);

    virtual int GetCount() const = 0;
    virtual void GetVertex(int i, double& x, double& y) const = 0;
    virtual bool SetVertex(int i, double x, double y) = 0;
    virtual bool SetScreenPoint(int i, int px, int py) = 0;
    virtual void Draw(QPainter& p) const = 0;

    static constexpr unsigned kFillRgb = 0xFAFAC8; // RGB(250, 250, 200)
    static constexpr int kFillAlpha = 0x80;

protected:
    // Fills the polygon through the screen points (alternate fill, no outline).
    static void FillPolygon(QPainter& p, const QPoint* pts, int n);

private:
    const void* m_Key;
    CShapeObj* m_Next;
};
