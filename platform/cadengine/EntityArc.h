#pragma once
#include "platform/cadengine/CadEntity.h"

class CEntityPoint;

// An arc or circle kept by its build mode and defining vertices; centre, radius and angles are
// derived (angles in radians, counter-clockwise from the X axis; `invert` runs clockwise).
class CEntityArc : public CCadEntity {
public:
    explicit CEntityArc(CCadManager* mgr) : CCadEntity(mgr) {}
    ~CEntityArc() override;
    ECadObjType GetObjectID() const override { return ECadObjType::Arc; }

    EArcMode GetArcMode() const { return m_Mode; }
    bool IsCircle() const { return m_Circle; }
    bool GetInvert() const { return m_Invert; }
    void GetCenter(double& x, double& y) const
    {
        x = m_CX;
        y = m_CY;
    }
    double GetRay() const { return m_R; }
    double GetAlfa() const { return m_Alfa; }
    double GetBeta() const { return m_Beta; }
    int GetVertexCount() const;
    CCadVertex* PrivateGetVertex(int i) const { return i >= 0 && i < 3 ? m_V[i] : nullptr; }
    bool GetVertex_1(SVertex& v) const { return GetVertex(0, v); }
    bool GetVertex_2(SVertex& v) const { return GetVertex(1, v); }
    bool GetVertex_3(SVertex& v) const { return GetVertex(2, v); }
    void GetPtStart(double& x, double& y) const;
    void GetPtMiddle(double& x, double& y) const;
    void GetPtEnd(double& x, double& y) const;
    double GetSweep() const; // radians, > 0
    // Whether the direction `a` (radians) from the centre meets the arc.
    bool ContainsAngle(double a) const;
    // The angle swept from the start, along the arc's own direction, to the point's direction
    // from the centre: 0 to 2 pi. A circle is measured from its start angle counter-clockwise.
    double GetPointParam(double x, double y) const;
    double GetPerimetro() const;
    double GetArea() const;

    // Builders. Vertices with a point are linked to it. False (nothing changed) when the
    // geometry is degenerate (collinear points, zero radius).
    bool MakeBy_3Point(const SVertex& v1, const SVertex& v2, const SVertex& v3, bool invert, bool circle);
    bool MakeBy_Tan(const SVertex& v1, const SVertex& v2, const SVertex& v3, bool invert, bool circle);
    bool MakeBy_Orto(const SVertex& v1, const SVertex& v2, const SVertex& v3, bool invert, bool circle);
    bool MakeBy_Center(const SVertex& c, const SVertex& v2, const SVertex& v3, bool invert, bool circle);
    bool MakeBy_Ray(const SVertex& v1, const SVertex& v2, double r, bool invert, bool circle);
    bool MakeBy_Angle(const SVertex& c, double r, double alfa, double beta, bool invert, bool circle);

    // Derives centre, radius and angles again after a vertex was moved; false when degenerate.
    bool RecomputeFromVertices() { return Rebuild(); }

    bool GetExtents(double& minX, double& minY, double& maxX, double& maxY) const override;
    bool GetReferencePoint(double& x, double& y, double& z) const override;
    double GetLength() const override { return GetPerimetro(); }
    bool EngineGetProperty(int32_t id, SPropertyValue& out) override;
    bool EngineSetProperty(int32_t id, const SPropertyValue& value) override;
    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;
    void ResolveLinks() override;

private:
    bool GetVertex(int i, SVertex& v) const;
    void SetVertices(int n, const SVertex* const* vs);
    void ClearVertices();
    bool Rebuild(); // centre, radius, angles from mode and vertices

    EArcMode m_Mode = EArcMode::None;
    bool m_Circle = false;
    bool m_Invert = false;
    CCadVertex* m_V[3] = {};
    double m_CX = UNDEFINED_REAL, m_CY = UNDEFINED_REAL, m_R = 0, m_Alfa = 0, m_Beta = 0;
    uint32_t m_PendingPoints[3] = {};
};
