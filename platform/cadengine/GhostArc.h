#pragma once
// The rubber-band arc or circle of the arc tools: up to three defining vertices (with the EUID of
// the point each stands on, 0 = none), the build mode of EArcMode, the circle flag, the radius, the
// two angles (radians, counter-clockwise from the X axis) and the direction (true = clockwise).

#include "platform/cadengine/CadTypes.h"
#include "platform/cadengine/GhostObject.h"

class CGhostArc : public CGhostObject {
public:
    explicit CGhostArc(CViewObject* view = nullptr) : CGhostObject(view) {}

    void Clear();
    bool GetVertex(int i, double& x, double& y, double& z) const;
    bool SetVertex(int i, double x, double y, double z);
    uint32_t GetPointRef(int i) const { return Valid(i) ? m_Ref[i] : 0; }
    bool SetPointRef(int i, uint32_t euid);
    // How many of the three vertices have been set (in order).
    int GetVertexCount() const { return m_Count; }

    EArcMode GetMode() const { return m_Mode; }
    void SetMode(EArcMode mode);
    bool IsCircle() const { return m_Circle; }
    void SetCircle(bool circle);
    double GetRay() const { return m_Ray; }
    void SetRay(double r);
    double GetAlfa() const { return m_Alfa; }
    void SetAlfa(double a);
    double GetBeta() const { return m_Beta; }
    void SetBeta(double b);
    bool GetArcDirection() const { return m_Clockwise; }
    void SetArcDirection(bool clockwise);

    // Centre and two points (mode 6): the radius is the centre's distance to the first point, the
    // angles those of the two points seen from the centre. False, nothing changed, when the first
    // point lies on the centre or a coordinate is not finite.
    bool BuildFromCenter(double cx, double cy, double cz, double x1, double y1, double x2, double y2, bool clockwise);

    bool Snap(const SSnapDataRecord& snap, double& bestDist, T_POINT2D& p, int32_t& kind,
              double& elevation) const override;

private:
    static bool Valid(int i) { return i >= 0 && i < 3; }
    double m_X[3] = {}, m_Y[3] = {}, m_Z[3] = {};
    uint32_t m_Ref[3] = {};
    int m_Count = 0;
    EArcMode m_Mode = EArcMode::None;
    bool m_Circle = false;
    bool m_Clockwise = false;
    double m_Ray = 0, m_Alfa = 0, m_Beta = 0;
};
