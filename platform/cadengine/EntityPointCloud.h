#pragma once
#include "platform/cadengine/CadEntity.h"

#include <QByteArray>

// The point cloud entity's shell; the points are saved apart (point-cloud storage) by the tin
// layer.
class CEntityPointCloud : public CCadEntity {
public:
    explicit CEntityPointCloud(CCadManager* mgr) : CCadEntity(mgr) {}
    ~CEntityPointCloud() override;
    ECadObjType GetObjectID() const override { return ECadObjType::PointCloud; }
    const QByteArray& GetModelData() const { return m_Data; }
    void SetModelData(const QByteArray& d) { m_Data = d; }

    bool GetExtents(double& minX, double& minY, double& maxX, double& maxY) const override;
    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;

private:
    QByteArray m_Data;
};
