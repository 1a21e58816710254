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
    // False (and nothing changes) when the entity leads back to this reference (a reference that
    // shows itself has no end), or when it would stand deeper among groups and references than a
    // drawing is drawn, counting this reference and the groups that hold it (see CadNestsTooDeep).
    bool SetReferenced(CCadEntity* e, bool abs);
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
    // The point of the referenced entity that lands on the insertion point: a relative reference
    // follows the entity's node as it is now, an absolute one keeps the node the entity had when
    // the reference was made. References of drawings that had no nodes keep the origin.
    void GetMappedNode(double& x, double& y) const;
    bool GetKeptNode(double& x, double& y) const
    {
        x = m_NodeX;
        y = m_NodeY;
        return m_NodeMapped;
    }
    void SetKeptNode(double x, double y)
    {
        m_NodeMapped = true;
        m_NodeX = x;
        m_NodeY = y;
        GeometryChanged();
    }
    CEntityPLine* GetPLineClipping() const;
    void SetPLineClipping(CEntityPLine* p);

    // Where a point of the referenced entity is drawn: taken from the mapped node, scaled,
    // rotated, then moved to the insertion point.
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
    bool m_NodeMapped = false;
    double m_NodeX = 0, m_NodeY = 0;
    double m_X = 0, m_Y = 0, m_Z = 0, m_SX = 1, m_SY = 1, m_Rot = 0;
};
