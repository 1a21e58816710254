#pragma once
#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/I3DModel.h"
#include "platform/tin/PointCloudStore.h"

#include <memory>
#include <vector>

struct IStorage;

// How a cloud is drawn in simplified form.
struct gcPTCLOUDSIMPLIFIEDDRAWOPTIONS {
    uint8_t showAsReducedDem = 0;
    uint8_t reserved[3] = {};
    float demSpacing = 0; // 0 automatic
    uint8_t showVertices = 0;
    uint8_t showEdges = 0;
    uint8_t shading = 0;
    uint8_t demIn3DView = 0;
};
static_assert(sizeof(gcPTCLOUDSIMPLIFIEDDRAWOPTIONS) == 12);

// The reduced DEM as a mesh: vertices (x, y, z floats relative to the origin), edges and
// triangles as vertex indexes.
struct SPtCloudSimplifiedMesh {
    double originX = 0, originY = 0, originZ = 0;
    uint32_t color = 0;
    std::vector<float> vertices;
    std::vector<uint32_t> edges;
    std::vector<uint32_t> triangles;
};

struct SPtCloudEnum {
    uint64_t next = 0;
};

// A point cloud: its points (local coordinates and georeference), display settings. The points
// are saved apart, in the project's point-cloud storage; the entity record keeps the rest.
class CEntityPointCloud : public CCadEntity, public I3DModel {
public:
    explicit CEntityPointCloud(CCadManager* mgr);
    ~CEntityPointCloud() override;
    ECadObjType GetObjectID() const override { return ECadObjType::PointCloud; }

    // Adds points in local coordinates (importers); answers how many were taken.
    uint64_t AddPoints(const tin::SCloudPoint* pts, uint64_t count, uint64_t* refused = nullptr);
    uint64_t GetPointCount() const { return m_Store.GetPointCount(); }
    void BeginEnumPoints(SPtCloudEnum& e) const { e.next = 0; }
    // Drawing coordinates; colour -1 none. False at the end.
    bool ContinueEnumPoints(SPtCloudEnum& e, double& x, double& y, double& z, int32_t& color, uint64_t& index) const;
    bool GetPointNormal(uint64_t index, double& nx, double& ny, double& nz) const;

    double GetEstimatedAvgPointsDistance() const { return m_AvgDist; }
    void SetEstimatedAvgPointsDistance(double d) { m_AvgDist = d; }
    double EstimateAvgPointsDistance();
    gcPTCLOUDSIMPLIFIEDDRAWOPTIONS GetSimplifiedDrawOptions() const { return m_DrawOptions; }
    void SetSimplifiedDrawOptions(const gcPTCLOUDSIMPLIFIEDDRAWOPTIONS& o);
    double GetProfileMaxPtsSearchDist() const { return m_ProfDist; }
    void SetProfileMaxPtsSearchDist(double d) { m_ProfDist = d; }
    uint32_t GetDrawOnePointAnyX() const { return m_OnePtAnyX; }
    void SetDrawOnePointAnyX(uint32_t n) { m_OnePtAnyX = n ? n : 1; }
    uint32_t GetDotSizeInPixels() const { return m_DotSize; }
    void SetDotSizeInPixels(uint32_t n) { m_DotSize = n; }

    bool Get3DTransformParams(tin::gcPTCLOUD3DTRANSFORMPARAMS& p) const;
    bool Set3DTransformParams(const tin::gcPTCLOUD3DTRANSFORMPARAMS& p);

    const tin::SReducedDem& GetReducedDem() const;
    bool GetSimplifiedMesh(SPtCloudSimplifiedMesh& mesh) const;

    // The points in a storage of their own: blocks written and released in turn.
    HRESULT SavePoints(IStorage* storage) const;
    HRESULT LoadPoints(IStorage* storage, QString* error);
    const tin::CPointCloudStore& Store() const { return m_Store; }

    bool GetExtents(double& minX, double& minY, double& maxX, double& maxY) const override;
    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;

    // I3DModel
    int32_t I3DModel_GetKind() const override { return KindPointCloud; }
    QString I3DModel_GetName() const override { return GetName(); }
    ITrgManager* I3DModel_GetTrgManager() const override { return nullptr; }
    CEntityTriangles* I3DModel_CastToTriangles() override { return nullptr; }
    CEntityPointCloud* I3DModel_CastToPointCloud() override { return this; }
    bool I3DModel_GetPlanExtents(double& minX, double& minY, double& maxX, double& maxY) const override;
    bool I3DModel_Get3DExtents(double& minX, double& minY, double& minZ, double& maxX, double& maxY,
                               double& maxZ) const override;
    double I3DModel_GetElevation(double x, double y) const override;
    bool I3DModel_Translate(double dx, double dy, double dz) override;
    void I3DModel_ResetColors() override {}
    bool I3DModel_IsLockedAgainstChange() const override { return IsNoChange() || IsPositionLocked(); }
    HRESULT I3DModel_Export(const tin::S3DModelExportRequest& request, QString* error) override;

private:
    void Changed();

    tin::CPointCloudStore m_Store;
    double m_AvgDist = 0.5;
    double m_ProfDist = 1.5;
    uint32_t m_OnePtAnyX = 5;
    uint32_t m_DotSize = 1;
    gcPTCLOUDSIMPLIFIEDDRAWOPTIONS m_DrawOptions;
    mutable std::unique_ptr<tin::SReducedDem> m_Dem;
    mutable bool m_ExtentsValid = false;
    mutable double m_Ext[6] = {};
};
