#pragma once
#include "platform/cadengine/CadEntity.h"

#include <QByteArray>

// The triangulation (TIN) entity's shell: the triangulation itself belongs to the tin layer,
// which stores it as an opaque block here until it attaches its manager.
class CEntityTriangles : public CCadEntity {
public:
    explicit CEntityTriangles(CCadManager* mgr, int creation = 0) : CCadEntity(mgr) { (void)creation; }
    ~CEntityTriangles() override;
    ECadObjType GetObjectID() const override { return ECadObjType::Triangles; }

    uint32_t GetTrgMode() const { return m_Mode; }
    void SetTrgMode(uint32_t m) { m_Mode = m; }
    const QByteArray& GetModelData() const { return m_Data; }
    void SetModelData(const QByteArray& d) { m_Data = d; }
    bool IsEmpty() const { return m_Data.isEmpty(); }

    bool GetExtents(double& minX, double& minY, double& maxX, double& maxY) const override;
    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;

private:
    uint32_t m_Mode = 1;
    QByteArray m_Data;
};
