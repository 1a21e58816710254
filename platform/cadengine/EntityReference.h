#pragma once
#include "platform/cadengine/CadEntity.h"

class CEntityPLine;

// An insertion of another entity (by EUID, so a deleted source simply resolves to null).
class CEntityReference : public CCadEntity {
public:
    explicit CEntityReference(CCadManager* mgr) : CCadEntity(mgr) {}
    ECadObjType GetObjectID() const override { return ECadObjType::Reference; }

    CCadEntity* GetReferenced() const;
    bool IsAbsReferenced() const { return m_Abs; }
    void SetReferenced(CCadEntity* e, bool abs);
    void GetInsertionPoint(double& x, double& y, double& z) const
    {
        x = m_X;
        y = m_Y;
        z = m_Z;
    }
    void SetInsertionPoint(double x, double y, double z)
    {
        m_X = x;
        m_Y = y;
        m_Z = z;
        GeometryChanged();
    }
    void GetScale(double& sx, double& sy) const
    {
        sx = m_SX;
        sy = m_SY;
    }
    void SetScale(double sx, double sy)
    {
        m_SX = sx;
        m_SY = sy;
        GeometryChanged();
    }
    double GetRotation() const { return m_Rot; }
    void SetRotation(double r)
    {
        m_Rot = r;
        GeometryChanged();
    }
    CEntityPLine* GetPLineClipping() const;
    void SetPLineClipping(CEntityPLine* p);

    // Where a point of the referenced entity is drawn: scaled, rotated, then moved to the
    // insertion point.
    void MapPoint(double x, double y, double& ox, double& oy) const;
    bool GetExtents(double& minX, double& minY, double& maxX, double& maxY) const override;
    bool GetReferencePoint(double& x, double& y, double& z) const override;
    bool EngineGetProperty(int32_t id, SPropertyValue& out) override;
    bool EngineSetProperty(int32_t id, const SPropertyValue& value) override;
    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;

private:
    uint32_t m_Referenced = 0;
    uint32_t m_Clip = 0;
    bool m_Abs = false;
    double m_X = 0, m_Y = 0, m_Z = 0, m_SX = 1, m_SY = 1, m_Rot = 0;
};
